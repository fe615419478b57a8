# Building extension modules for every host from the same sources.
#
# Include this file from a module's CMakeLists.txt:
#   include(${PROJECT_SOURCE_DIR}/extensions/host/ExtensionModule.cmake)
#
# orovela_add_extension_module(NAME <name> SOURCES <files...>
#                              [INCLUDE_DIRS <dirs...>] [DEPENDS <files...>]
#                              [COMPILE_OPTIONS <options...>])
#   Builds, from SOURCES (relative to the calling directory or absolute):
#   - <name>_octave: GNU Octave's module ${OROVELA_MEX_DIR}/<name>.mex, with
#     mkoctfile --mex against Octave's own mex.h. Built with Octave's own
#     flags and never with the sanitizers (Octave itself is not built with
#     them), so the Octave tests run the same in every build.
#   - <name>_matlab: MATLAB's module <name>.<mexext>, with matlab_add_mex,
#     only when find_package(Matlab) finds a MATLAB.
#   - <name>_embedded: a static library for our embedded host (mexhost),
#     compiled with -DmexFunction=<name>_mexFunction. Linking it adds a
#     small registration source to the program, so that
#     orovela::mexhost::call("<name>", ...) finds the module.
#   - <name>_module: the module file, ${OROVELA_MODULE_DIR}/<name>.dll on
#     Windows, <name>.so elsewhere. On Windows it is the module that ships:
#     a PE32 DLL for the host's 32-bit runtime, importing that runtime's C
#     interface from libmx.dll and libmex.dll (runtime_api.h,
#     module_imports_windows.cpp) through import libraries made from our
#     own libmx.def and libmex.def; our embedded host loads it with the test
#     runtime's DLLs of those names beside it (standin/). Elsewhere it is for
#     the embedded host only and reaches it through the table the loading
#     program exports (host_interface.h, module_imports_posix.cpp).
#     Either way orovela::mexhost::loadModule loads it.
#   The Octave module is built on Linux only (never in a cross build).
#   Every module file exports mexFunction only (module_exports.map on
#   Linux, module_exports.def on Windows).
#   Every build of the module carries the string table (entries 100 and
#   101): on Linux in the section .rsrc_strings, on Windows as a resource.
#   DEPENDS names further files (headers) whose change must rebuild the
#   Octave module; the headers beside the sources are added on their own.
#   COMPILE_OPTIONS are given to the compiler in all three builds (e.g.
#   -ffp-contract=off where results must not depend on fused operations).
#
# orovela_add_octave_test(NAME <test> SCRIPT <file.m> [MODULES <names...>]
#                         [LABELS <labels...>] [PREFIX <shell words>])
#   A CTest case that runs SCRIPT in octave-cli with ${OROVELA_MEX_DIR} on
#   the path, inside a private working directory, and fails when the script
#   raises an error. PREFIX, if given, is a shell command prefix the
#   octave-cli command line is appended to (e.g. limits set with ulimit); it
#   is run by bash.
#
# orovela_add_module_checks: see below.

set(OROVELA_EXTENSION_HOST_DIR ${CMAKE_CURRENT_LIST_DIR})
set(OROVELA_MEX_DIR ${CMAKE_BINARY_DIR}/mex)
set(OROVELA_MODULE_DIR ${CMAKE_BINARY_DIR}/modules)
# The import libraries of the host runtime's libmx.dll and libmex.dll
# (Windows; made by extensions/host/CMakeLists.txt, target
# orovela_host_runtime_imports).
set(OROVELA_HOST_RUNTIME_IMPORTS ${CMAKE_BINARY_DIR}/host-runtime/libmx.dll.a
                                 ${CMAKE_BINARY_DIR}/host-runtime/libmex.dll.a)
if(WIN32)
  set(OROVELA_EXTENSION_PLATFORM windows)
else()
  set(OROVELA_EXTENSION_PLATFORM posix)
endif()
# Octave here is a Linux program loading Linux modules: a cross build for
# another system builds and tests none.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(OROVELA_MKOCTFILE mkoctfile)
  find_program(OROVELA_OCTAVE_CLI octave-cli)
endif()
if(NOT DEFINED OROVELA_MATLAB_CHECKED)
  find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
  set(OROVELA_MATLAB_FOUND ${Matlab_FOUND} CACHE INTERNAL "")
  set(OROVELA_MATLAB_CHECKED TRUE CACHE INTERNAL "")
  if(NOT Matlab_FOUND)
    message(STATUS "MATLAB not found: the MATLAB modules (matlab_add_mex) are not built")
  endif()
endif()
if(OROVELA_MATLAB_FOUND)
  find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
endif()

function(orovela_add_extension_module)
  cmake_parse_arguments(PARSE_ARGV 0 MOD "" "NAME" "SOURCES;INCLUDE_DIRS;DEPENDS;COMPILE_OPTIONS")
  if(NOT MOD_NAME OR NOT MOD_SOURCES)
    message(FATAL_ERROR "orovela_add_extension_module: NAME and SOURCES are required")
  endif()
  set(name ${MOD_NAME})
  set(host ${OROVELA_EXTENSION_HOST_DIR})

  set(sources "")
  set(header_deps ${MOD_DEPENDS})
  foreach(src IN LISTS MOD_SOURCES)
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${abs})
    get_filename_component(dir ${abs} DIRECTORY)
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.hpp)
    list(APPEND header_deps ${headers})
  endforeach()
  list(REMOVE_DUPLICATES header_deps)
  # Every build sees the module-side headers (module/module_error.h).
  set(include_flags -I${host}/module)
  list(APPEND header_deps ${host}/module/module_error.h)
  foreach(dir IN LISTS MOD_INCLUDE_DIRS)
    get_filename_component(abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND include_flags -I${abs})
  endforeach()
  if(WIN32)
    set(resource_source ${host}/module_resources.rc)
  else()
    set(resource_source ${host}/module_resources.cpp)
  endif()

  # Octave.
  if(OROVELA_MKOCTFILE)
    set(out ${OROVELA_MEX_DIR}/${name}.mex)
    list(JOIN MOD_COMPILE_OPTIONS " " extra_flags)
    set(cxxflags "-std=c++20 -O2 -g -Wall -Wextra ${extra_flags}")
    set(oct_sources ${sources})
    set(link_flags "")
    if(NOT WIN32)
      list(APPEND oct_sources ${resource_source})
      # The entry is the one symbol the module exports.
      set(link_flags -Wl,--version-script=${host}/module_exports.map)
    endif()
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${OROVELA_MEX_DIR}
      COMMAND ${CMAKE_COMMAND} -E env "CXXFLAGS=${cxxflags}"
              --unset=LDFLAGS --unset=CPPFLAGS
              ${OROVELA_MKOCTFILE} --mex ${include_flags} ${link_flags} -o ${out} ${oct_sources}
      DEPENDS ${oct_sources} ${header_deps} ${host}/module_exports.map
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      COMMENT "Building the Octave module ${name}.mex"
      VERBATIM)
    add_custom_target(${name}_octave ALL DEPENDS ${out})
    if(NOT WIN32)
      orovela_install_module_files(${out})
    endif()
  else()
    message(STATUS "No Octave for this build: the Octave module ${name} is not built")
  endif()

  # MATLAB, where one is installed: on Windows .mexw64, with the string
  # table as a resource.
  if(OROVELA_MATLAB_FOUND AND COMMAND matlab_add_mex)
    matlab_add_mex(NAME ${name}_matlab SRC ${sources} ${resource_source}
                   OUTPUT_NAME ${name})
    target_include_directories(${name}_matlab PRIVATE ${host}/module ${MOD_INCLUDE_DIRS})
    target_compile_options(${name}_matlab PRIVATE ${MOD_COMPILE_OPTIONS})
    orovela_install_module(${name}_matlab)
  endif()

  # The module file for the embedded host's loader.
  if(WIN32)
    set(export_list ${host}/module_exports.def)
  else()
    set(export_list "")
  endif()
  if(WIN32)
    set(host_side ${host}/module_imports_windows.cpp)
  else()
    set(host_side ${host}/module_imports_posix.cpp ${host}/host_lookup_posix.cpp)
  endif()
  add_library(${name}_module MODULE ${sources} ${resource_source} ${export_list} ${host_side})
  set_target_properties(${name}_module PROPERTIES
                        OUTPUT_NAME ${name} PREFIX ""
                        LIBRARY_OUTPUT_DIRECTORY ${OROVELA_MODULE_DIR}
                        RUNTIME_OUTPUT_DIRECTORY ${OROVELA_MODULE_DIR})
  target_include_directories(${name}_module PRIVATE ${host}/include ${host} ${host}/module
                                                    ${MOD_INCLUDE_DIRS})
  target_compile_options(${name}_module PRIVATE ${MOD_COMPILE_OPTIONS})
  if(WIN32)
    target_link_libraries(${name}_module PRIVATE ${OROVELA_HOST_RUNTIME_IMPORTS})
    set_property(TARGET ${name}_module APPEND PROPERTY LINK_DEPENDS ${OROVELA_HOST_RUNTIME_IMPORTS})
    # The import libraries first; the test runtime beside the module for
    # the tests that load it.
    add_dependencies(${name}_module orovela_host_runtime_imports libmx_standin libmex_standin)
  else()
    target_link_options(${name}_module PRIVATE
                        LINKER:--version-script=${host}/module_exports.map)
    target_link_libraries(${name}_module PRIVATE ${CMAKE_DL_LIBS})
    set_property(TARGET ${name}_module APPEND PROPERTY LINK_DEPENDS ${host}/module_exports.map)
  endif()
  orovela_target(${name}_module)
  # On Windows this is the module that ships (for the Windows host).
  if(WIN32)
    orovela_install_module(${name}_module)
  endif()

  # The embedded host.
  add_library(${name}_embedded STATIC ${sources} ${resource_source})
  target_compile_definitions(${name}_embedded PRIVATE mexFunction=${name}_mexFunction)
  target_include_directories(${name}_embedded PRIVATE ${host}/module ${MOD_INCLUDE_DIRS})
  target_compile_options(${name}_embedded PRIVATE ${MOD_COMPILE_OPTIONS})
  target_link_libraries(${name}_embedded PUBLIC mexhost)
  orovela_target(${name}_embedded)
  set(OROVELA_MODULE_NAME ${name})
  set(registration ${CMAKE_CURRENT_BINARY_DIR}/${name}_registration.cpp)
  configure_file(${host}/module_registration.cpp.in ${registration} @ONLY)
  # An INTERFACE source is compiled into each program that links the
  # library, so the registration cannot be dropped by the linker the way an
  # unreferenced object of a static archive would be.
  target_sources(${name}_embedded INTERFACE ${registration})
endfunction()

function(orovela_add_octave_test)
  cmake_parse_arguments(PARSE_ARGV 0 T "" "NAME;SCRIPT;PREFIX" "MODULES;LABELS")
  if(NOT T_NAME OR NOT T_SCRIPT)
    message(FATAL_ERROR "orovela_add_octave_test: NAME and SCRIPT are required")
  endif()
  if(NOT OROVELA_OCTAVE_CLI)
    message(STATUS "No Octave for this build: test ${T_NAME} is not added")
    return()
  endif()
  get_filename_component(script ${T_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.work)
  file(MAKE_DIRECTORY ${workdir})
  # run() would change into the script's directory; source() keeps the
  # working directory, so files the script makes stay in the private one.
  # The closing line is printed only when the script ran to its end without
  # an error, which guards against a command line that silently ran less.
  set(done "octave test finished: ${T_NAME}")
  set(eval "addpath('${OROVELA_MEX_DIR}'); source('${script}'); disp('${done}');")
  if(T_PREFIX)
    add_test(NAME ${T_NAME}
             COMMAND bash -c "${T_PREFIX} \"$0\" -q -f -H --eval \"$1\""
                     ${OROVELA_OCTAVE_CLI} "${eval}"
             WORKING_DIRECTORY ${workdir})
  else()
    add_test(NAME ${T_NAME}
             COMMAND ${OROVELA_OCTAVE_CLI} -q -f -H --eval "${eval}"
             WORKING_DIRECTORY ${workdir})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
                       PASS_REGULAR_EXPRESSION "octave test finished: ${T_NAME}")
  set(labels ${T_LABELS})
  if(NOT labels)
    set(labels extensions)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${labels}")
  foreach(module IN LISTS T_MODULES)
    if(NOT TARGET ${module}_octave)
      message(WARNING "orovela_add_octave_test(${T_NAME}): no Octave module ${module}")
    endif()
  endforeach()
endfunction()

# orovela_add_module_checks(NAME <module> [LABELS <labels...>])
#   CTest cases on the built module files: each exports mexFunction only and
#   carries the string table. <module>_module_checks checks the Octave
#   .mex and the embedded host's .so with check_module.sh; in a Windows
#   build it checks the DLL's machine type, exports and imports with
#   check_module_pe.sh (PE32 i386; libmx.dll and libmex.dll by the names of
#   libmx.def and libmex.def, KERNEL32.dll and msvcrt.dll, nothing else),
#   and its exports and string table as Windows reads them with
#   check_module_windows.exe (LoadStringW).
function(orovela_add_module_checks)
  cmake_parse_arguments(PARSE_ARGV 0 C "" "NAME" "LABELS")
  set(labels ${C_LABELS})
  if(NOT labels)
    set(labels extensions)
  endif()
  if(WIN32)
    if(TARGET check_module_windows AND TARGET ${C_NAME}_module)
      add_test(NAME ${C_NAME}_module_checks
               COMMAND bash -c "bash \"$0\" \"$1\" \"$2\" \"$3\" && \"$4\" \"$5\" \"$3\""
                       ${OROVELA_EXTENSION_HOST_DIR}/check_module_pe.sh ${CMAKE_OBJDUMP}
                       ${OROVELA_EXTENSION_HOST_DIR} $<TARGET_FILE:${C_NAME}_module>
                       ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:check_module_windows>)
      set_tests_properties(${C_NAME}_module_checks PROPERTIES LABELS "${labels}")
    endif()
    return()
  endif()
  set(files $<TARGET_FILE:${C_NAME}_module>)
  if(TARGET ${C_NAME}_octave)
    list(APPEND files ${OROVELA_MEX_DIR}/${C_NAME}.mex)
  endif()
  add_test(NAME ${C_NAME}_module_checks
           COMMAND bash ${OROVELA_EXTENSION_HOST_DIR}/check_module.sh ${files})
  set_tests_properties(${C_NAME}_module_checks PROPERTIES LABELS "${labels}")
endfunction()
