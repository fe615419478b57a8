# The registry of client programs. Every client is declared once, in its
# own folder's CMakeLists.txt:
#
#   remcalc_add_client(<folder> <program> OPERATIONS <operation>...)
#
# builds it from the folder's <folder>_operation.cpp (the operation table,
# whose function is remcalc::<folder>Operation() in <folder>_operation.h),
# main.cpp (which names the table) and <folder>_operation_test.cpp: the
# library <folder>_operation, the program <program> on the real SOAP
# component and window (when those are built), and the table's unit test.
# On Windows the program is a GUI-subsystem program with a wide entry point
# (no console window beside the status window). It records the client in the
# global property REMCALC_CLIENTS (its program name) and in
# REMCALC_CLIENT_<program>_FOLDER / _OPERATIONS / _SOURCE_DIR.
#
# Every list of clients is derived from that property, once all client
# folders are added, by remcalc_write_registry():
#   - the library remcalc_registry (registeredClients(), every table by
#     program and by operation name) and its test;
#   - BUILD/clients/clients.json, the machine-readable description read by
#     the end-to-end harness, the package checks and the example job:
#       {"clients": [{"program", "folder", "operations", "path",
#                     "fileName", "examples"}]}
#     with "path" the built program ("" when the program is not built) and
#     "examples" the folder's example workspaces (example*/ folders holding
#     TEMPORAL and TXT.txt).
# Fuzz targets and package tests read the property directly.
function(remcalc_add_client folder program)
  cmake_parse_arguments(PARSE_ARGV 2 C "" "" "OPERATIONS")
  if(NOT C_OPERATIONS)
    message(FATAL_ERROR "remcalc_add_client(${folder} ${program}): no OPERATIONS")
  endif()
  set(lib ${folder}_operation)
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

  set_property(GLOBAL APPEND PROPERTY REMCALC_CLIENTS ${program})
  set_property(GLOBAL PROPERTY REMCALC_CLIENT_${program}_FOLDER ${folder})
  set_property(GLOBAL PROPERTY REMCALC_CLIENT_${program}_OPERATIONS ${C_OPERATIONS})
  set_property(GLOBAL PROPERTY REMCALC_CLIENT_${program}_SOURCE_DIR
               ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# remcalc_registered_clients(<out-var>): the program names, in the order the
# folders were added.
function(remcalc_registered_clients out)
  get_property(clients GLOBAL PROPERTY REMCALC_CLIENTS)
  set(${out} ${clients} PARENT_SCOPE)
endfunction()

function(remcalc_write_registry)
  remcalc_registered_clients(clients)
  set(includes "")
  set(entries "")
  set(json "")
  set(libraries "")
  foreach(program IN LISTS clients)
    get_property(folder GLOBAL PROPERTY REMCALC_CLIENT_${program}_FOLDER)
    get_property(operations GLOBAL PROPERTY REMCALC_CLIENT_${program}_OPERATIONS)
    get_property(source GLOBAL PROPERTY REMCALC_CLIENT_${program}_SOURCE_DIR)
    list(APPEND libraries ${folder}_operation)
    string(APPEND includes "#include \"${folder}/${folder}_operation.h\"\n")
    list(JOIN operations "\", \"" quoted)
    string(APPEND entries
           "      {\"${program}\", \"${folder}\", {\"${quoted}\"}, &${folder}Operation},\n")

    file(GLOB examples LIST_DIRECTORIES true CONFIGURE_DEPENDS ${source}/example*)
    set(example_list "")
    foreach(example IN LISTS examples)
      if(IS_DIRECTORY ${example})
        list(APPEND example_list "\"${example}\"")
      endif()
    endforeach()
    list(JOIN example_list ", " example_json)
    if(TARGET ${program})
      set(path "$<TARGET_FILE:${program}>")
      set(file_name "$<TARGET_FILE_NAME:${program}>")
    else()
      set(path "")
      set(file_name "${program}${CMAKE_EXECUTABLE_SUFFIX}")
    endif()
    if(json)
      string(APPEND json ",\n")
    endif()
    string(APPEND json
           "  {\"program\": \"${program}\", \"folder\": \"${folder}\", "
           "\"operations\": [\"${quoted}\"], \"path\": \"${path}\", "
           "\"fileName\": \"${file_name}\", \"examples\": [${example_json}]}")
  endforeach()

  set(REMCALC_CATALOG ${CMAKE_BINARY_DIR}/clients/clients.json
      CACHE INTERNAL "The registered clients, as JSON")
  file(GENERATE OUTPUT ${REMCALC_CATALOG}
       CONTENT "{\"clients\": [\n${json}\n]}\n")

  set(REMCALC_REGISTRY_INCLUDES "${includes}")
  set(REMCALC_REGISTRY_ENTRIES "${entries}")
  set(generated ${CMAKE_BINARY_DIR}/clients/registered_clients.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/clients/common/registered_clients.cpp.in
                 ${generated} @ONLY)
  add_library(remcalc_registry STATIC ${generated})
  target_link_libraries(remcalc_registry PUBLIC client_common ${libraries})
  orovela_target(remcalc_registry)

  add_executable(remcalc_registry_test
                 ${PROJECT_SOURCE_DIR}/clients/common/registry_test.cpp)
  target_link_libraries(remcalc_registry_test PRIVATE remcalc_registry
                        GTest::gtest_main)
  orovela_target(remcalc_registry_test)
  orovela_gtest(remcalc_registry_test PROPERTIES LABELS clients)
endfunction()
