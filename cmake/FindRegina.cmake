# SPDX-License-Identifier: MIT
# Regina, the REXX interpreter behind RexxStart. regina-config names its
# header and library; the plain search is the fallback. Sets Regina_FOUND,
# and makes Regina::regina when it is found: the caller decides whether a
# missing Regina is an error.
find_program(REGINA_CONFIG regina-config)
if(REGINA_CONFIG)
  execute_process(COMMAND ${REGINA_CONFIG} --cflags OUTPUT_VARIABLE regina_cflags
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${REGINA_CONFIG} --libs OUTPUT_VARIABLE regina_libs
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCHALL "-I[^ ]+" regina_include_flags "${regina_cflags}")
  string(REGEX MATCHALL "-L[^ ]+" regina_lib_flags "${regina_libs}")
  string(REPLACE "-I" "" regina_include_hints "${regina_include_flags}")
  string(REPLACE "-L" "" regina_lib_hints "${regina_lib_flags}")
endif()
find_path(REGINA_INCLUDE_DIR rexxsaa.h HINTS ${regina_include_hints})
find_library(REGINA_LIBRARY NAMES regina HINTS ${regina_lib_hints})
if(REGINA_INCLUDE_DIR AND REGINA_LIBRARY)
  set(Regina_FOUND TRUE)
  add_library(Regina::regina UNKNOWN IMPORTED)
  set_target_properties(Regina::regina PROPERTIES
    IMPORTED_LOCATION ${REGINA_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${REGINA_INCLUDE_DIR})
else()
  set(Regina_FOUND FALSE)
endif()
