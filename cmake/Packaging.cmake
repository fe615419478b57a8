# The release packages, made by CPack from the install rules
# (cmake/Install.cmake):
#   Windows: orovela-companions-<version>-win32.zip (32-bit programs and
#            modules, for the host's 32-bit runtime; they run on 64-bit
#            Windows too)
#   Linux:   orovela-companions-<version>-linux-<machine>.tar.gz
# Each unpacks into one folder of that name, laid out as Install.cmake says.
#
#   cpack --config <build>/CPackConfig.cmake -B <output dir>

set(CPACK_PACKAGE_NAME orovela-companions)
set(CPACK_PACKAGE_VENDOR "Orovela")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Companion programs and extension modules of the Orovela terrain modeller")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# One package with everything; no per-component archives.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
# The programs ship without their debugging information.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "linux-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()
set(OROVELA_PACKAGE_FILE_NAME
    ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_FILE_NAME ${OROVELA_PACKAGE_FILE_NAME})

include(CPack)
