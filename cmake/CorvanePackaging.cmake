# CPack: a Debian package, corvaneconvert_<version>_<arch>.deb, whose library
# dependencies (Qt 6 and the C++ runtime) are read off the installed programs
# by dpkg-shlibdeps (package dpkg-dev), so apt-get install pulls them in.
set(CPACK_PACKAGE_NAME corvaneconvert)
set(CPACK_PACKAGE_VENDOR "CorvaneConvert")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "CorvaneConvert maintainers <maintainers@corvaneconvert.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts GC/MS reports and method libraries for Corvane4")
# The extended description, wrapped as dpkg shows it.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "CorvaneConvert moves laboratory results from a GC/MS data system to the\n"
  "PC reporting software Corvane4: each report file (epatemp.txt) becomes a\n"
  "tab-separated data file, and a method library (lib8261.ini) a PC library.\n"
  "\n"
  "This package holds the desktop program CorvaneConvert, with its menu\n"
  "entry, and the batch command corvane-convert.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY CorvaneConvert)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # An NSIS installer (makensis, Debian package nsis) for a lab's IT: per
  # machine into Program Files, a Start-menu entry with the program's icon,
  # an uninstall entry, and /S for silent installs and uninstalls. Beside it
  # a portable zip of the two programs.
  if(NOT CPACK_GENERATOR)
    set(CPACK_GENERATOR NSIS ZIP)
  endif()
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_FILE_NAME CorvaneConvert-${PROJECT_VERSION}-win64)
  set(CPACK_NSIS_PACKAGE_NAME CorvaneConvert)
  set(CPACK_NSIS_DISPLAY_NAME "CorvaneConvert ${PROJECT_VERSION}")
  # A 64-bit installer: it runs where only 64-bit programs run (wine64 too),
  # and writes the 64-bit view of the registry.
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY CorvaneConvert)
  set(CPACK_PACKAGE_EXECUTABLES CorvaneConvert CorvaneConvert)
  set(CPACK_NSIS_INSTALLED_ICON_NAME [[bin\\CorvaneConvert.exe]])
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/corvaneconvert.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/packaging/windows/corvaneconvert.ico)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # The installer keeps its folder under the vendor's key: both go.
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [[DeleteRegKey SHCTX 'Software\\CorvaneConvert\\CorvaneConvert'
  DeleteRegKey /ifempty SHCTX 'Software\\CorvaneConvert']])
  set(CPACK_NSIS_MODIFY_PATH OFF)
  set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
  set(CPACK_NSIS_URL_INFO_ABOUT "https://corvaneconvert.example")
  set(CPACK_NSIS_CONTACT "${CPACK_PACKAGE_CONTACT}")
  include(CPack)
  return()
endif()

if(NOT CPACK_GENERATOR)
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
