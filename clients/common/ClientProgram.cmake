# remcalc_add_client(<operation> <program>)
# Builds one client from its folder's <operation>_operation.cpp (the
# operation table), main.cpp (which names the table) and
# <operation>_operation_test.cpp: the library <operation>_operation, the
# program <program> on the real SOAP component and window (when those are
# built), and the table's unit test.
#
# On Windows the program is a GUI-subsystem program with a wide entry point
# (no console window beside the status window).
function(remcalc_add_client operation program)
  set(lib ${operation}_operation)
  add_library(${lib} STATIC ${lib}.cpp)
  target_link_libraries(${lib} PUBLIC client_common)
  orovela_target(${lib})

  if(TARGET client_main)
    if(WIN32)
      set(entry program_main_windows.cpp)
    else()
      set(entry program_main_posix.cpp)
    endif()
    add_executable(${program} main.cpp
                   ${PROJECT_SOURCE_DIR}/clients/common/${entry})
    target_link_libraries(${program} PRIVATE ${lib} client_main)
    if(WIN32)
      target_link_options(${program} PRIVATE -mwindows -municode)
    endif()
    orovela_target(${program})
    orovela_install_program(${program})
  endif()

  add_executable(${lib}_test ${lib}_test.cpp)
  target_link_libraries(${lib}_test PRIVATE ${lib} client_testing
                        GTest::gtest_main)
  orovela_target(${lib}_test)
  orovela_gtest(${lib}_test PROPERTIES LABELS clients)
endfunction()
