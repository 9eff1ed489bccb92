# SPDX-License-Identifier: MIT
# Tests of the tree as a whole, added after the test programs exist.

# The tree is as clang-format writes it.
add_test(NAME format COMMAND ${PROJECT_SOURCE_DIR}/cmake/check_format.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(format PROPERTIES LABELS format SKIP_RETURN_CODE 77)

# With SCRPANEL_VALGRIND, every unit test program also runs once under
# valgrind memcheck (label valgrind): a memory error, a definite leak or a
# failing test fails it. A test program that replaces operator new (to count
# or to fail allocations) keeps its own: valgrind then follows the malloc
# beneath it.
option(SCRPANEL_VALGRIND "Add a valgrind memcheck run of every unit test program" OFF)
if(SCRPANEL_VALGRIND AND NOT SCRPANEL_SANITIZE)
  find_program(VALGRIND valgrind REQUIRED)
  get_property(unit_test_programs DIRECTORY ${PROJECT_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
  foreach(program IN LISTS unit_test_programs)
    get_target_property(type ${program} TYPE)
    if(NOT type STREQUAL EXECUTABLE OR NOT program MATCHES "_test$")
      continue()
    endif()
    add_test(NAME valgrind.${program}
             COMMAND ${VALGRIND} --quiet --error-exitcode=99 --leak-check=full
                     --errors-for-leak-kinds=definite --soname-synonyms=somalloc=nouserintercepts
                     --suppressions=${PROJECT_SOURCE_DIR}/valgrind.supp
                     $<TARGET_FILE:${program}> --gtest_brief=1)
    set_tests_properties(valgrind.${program} PROPERTIES LABELS valgrind TIMEOUT 1800)
  endforeach()
endif()
