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
  # The portable zip of the programs through CPack; the installer is our own
  # NSIS script (packaging/windows/installer.nsi), built by the target
  # `installer` with makensis (Debian package nsis).
  if(NOT CPACK_GENERATOR)
    set(CPACK_GENERATOR ZIP)
  endif()
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_FILE_NAME CorvaneConvert-${PROJECT_VERSION}-win64)
  include(${CMAKE_CURRENT_LIST_DIR}/CorvaneInstaller.cmake)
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
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://corvaneconvert.example)
# The files under /etc that dpkg keeps as the admin changed them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/linux/conffiles)
# 0644 whatever the checkout's umask gave the file.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
