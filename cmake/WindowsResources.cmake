# The Windows resources of every shipped program and module, applied by the
# install functions (cmake/Install.cmake), so that nothing ships without
# them:
#   - a VERSIONINFO with the project's version as file and product version;
#   - for programs, the application manifest: the Windows versions the
#     programs are written for, long path awareness, and system DPI
#     awareness (the windows size themselves from the screen's DPI).
#
#   orovela_windows_resources(<target> [DESCRIPTION <text>])
# Does nothing outside Windows.

# Windows 7, 8, 8.1 and 10/11, the versions the programs are built for.
set(OROVELA_SUPPORTED_OS_IDS
    35138b9a-5d96-4fbd-8e2d-a2440225f93a
    4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38
    1f676c76-80e1-4239-95bb-83d0f6d0da78
    8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a)

function(orovela_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 R "" "DESCRIPTION" "")
  get_target_property(type ${target} TYPE)
  get_target_property(dir ${target} BINARY_DIR)
  set(OROVELA_RC_NAME ${target})
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(output_name)
    set(OROVELA_RC_NAME ${output_name})
  endif()
  if(R_DESCRIPTION)
    set(OROVELA_RC_DESCRIPTION "${R_DESCRIPTION}")
  else()
    set(OROVELA_RC_DESCRIPTION "Orovela companions: ${OROVELA_RC_NAME}")
  endif()
  set(OROVELA_RC_VERSION_DOTS ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  string(REPLACE "." "," OROVELA_RC_VERSION_COMMAS ${OROVELA_RC_VERSION_DOTS})
  set(OROVELA_RC_MANIFEST "")
  if(type STREQUAL "EXECUTABLE")
    set(OROVELA_RC_FILETYPE VFT_APP)
    set(OROVELA_RC_FILE ${OROVELA_RC_NAME}.exe)
    set(OROVELA_RC_SUPPORTED_OS "")
    foreach(id IN LISTS OROVELA_SUPPORTED_OS_IDS)
      string(APPEND OROVELA_RC_SUPPORTED_OS "      <supportedOS Id=\"{${id}}\"/>\n")
    endforeach()
    string(STRIP "${OROVELA_RC_SUPPORTED_OS}" OROVELA_RC_SUPPORTED_OS)
    set(OROVELA_RC_SUPPORTED_OS "      ${OROVELA_RC_SUPPORTED_OS}")
    set(manifest ${dir}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in
                   ${manifest} @ONLY)
    # 1 is the manifest Windows reads when it starts the program; 24 is
    # RT_MANIFEST.
    set(OROVELA_RC_MANIFEST "1 24 \"${manifest}\"")
  else()
    set(OROVELA_RC_FILETYPE VFT_DLL)
    get_target_property(suffix ${target} SUFFIX)
    if(NOT suffix)
      set(suffix .dll)
    endif()
    set(OROVELA_RC_FILE ${OROVELA_RC_NAME}${suffix})
  endif()
  set(rc ${dir}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
