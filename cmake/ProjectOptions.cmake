# Warnings and sanitizers shared by every target of the project.
add_library(orovela_options INTERFACE)
target_compile_options(orovela_options INTERFACE -Wall -Wextra -Wpedantic)

if(OROVELA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# orovela_target(<target>): applies the project's warning set to a target.
function(orovela_target target)
  target_link_libraries(${target} PRIVATE orovela_options)
endfunction()

# orovela_gtest(<target> [TEST_FILTER <filter>] [PROPERTIES ...] [other
# gtest_discover_tests arguments]): registers a GoogleTest program. Built
# natively, every test case becomes its own CTest entry; cross-built, the
# program runs once as a whole under the emulator, since starting Wine per
# case would cost more than the cases.
function(orovela_gtest target)
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${target} ${ARGN})
    return()
  endif()
  cmake_parse_arguments(G "" "TEST_FILTER;DISCOVERY_MODE;TEST_PREFIX" "PROPERTIES;EXTRA_ARGS" ${ARGN})
  set(args ${G_EXTRA_ARGS})
  if(G_TEST_FILTER)
    list(APPEND args --gtest_filter=${G_TEST_FILTER})
  endif()
  add_test(NAME ${G_TEST_PREFIX}${target} COMMAND ${target} ${args})
  if(G_PROPERTIES)
    set_tests_properties(${G_TEST_PREFIX}${target} PROPERTIES ${G_PROPERTIES})
  endif()
endfunction()
