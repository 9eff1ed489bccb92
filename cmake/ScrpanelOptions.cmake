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
