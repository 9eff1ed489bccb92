# SPDX-License-Identifier: MIT
# Warnings for the project's own code, and the sanitizer builds.
add_library(scrpanel_warnings INTERFACE)
target_compile_options(scrpanel_warnings INTERFACE -Wall -Wextra)
if(SCRPANEL_WERROR)
  target_compile_options(scrpanel_warnings INTERFACE -Werror)
endif()

if(SCRPANEL_SANITIZE)
  string(REPLACE ";" "," scrpanel_sanitizers "${SCRPANEL_SANITIZE}")
  add_compile_options(-fsanitize=${scrpanel_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${scrpanel_sanitizers})
endif()

# Coverage instrumentation for libFuzzer, on everything the fuzzers reach.
if(SCRPANEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The flags a Debian package is built with (fortify, stack protector, relro),
# as dpkg-buildflags gives them here.
if(SCRPANEL_DPKG_BUILDFLAGS)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${DPKG_BUILDFLAGS} --get ${kind} OUTPUT_VARIABLE flags
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(scrpanel_dpkg_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  add_compile_options(${scrpanel_dpkg_CPPFLAGS} ${scrpanel_dpkg_CXXFLAGS})
  add_link_options(${scrpanel_dpkg_LDFLAGS})
  message(STATUS "dpkg-buildflags: ${scrpanel_dpkg_CPPFLAGS} ${scrpanel_dpkg_CXXFLAGS} ${scrpanel_dpkg_LDFLAGS}")
endif()
