# Install layout: the programs in bin, and on Linux the desktop entry, the
# icon in every size and the manual page, where desktops and man look for them.
include(GNUInstallDirs)

install(TARGETS corvane-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop program exists only in builds with the GUI; its menu entry and
# icon come with it. The rule runs at the end of the top-level CMakeLists.txt,
# so it sees the program's target wherever and whenever that is defined.
function(corvane_install_desktop_program)
  if(NOT TARGET CorvaneConvert)
    return()
  endif()
  install(TARGETS CorvaneConvert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/corvaneconvert.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 16 32 48 64 128 256)
      install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/corvaneconvert-${size}.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
              RENAME corvaneconvert.png)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/corvaneconvert.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL corvane_install_desktop_program)

if(UNIX AND NOT APPLE)
  # Debian keeps manual pages compressed; -n leaves the name and time out, so
  # the package is the same on every build.
  find_program(CORVANE_GZIP gzip)
  set(manual ${PROJECT_SOURCE_DIR}/packaging/linux/corvane-convert.1)
  if(CORVANE_GZIP)
    set(manual_gz ${CMAKE_CURRENT_BINARY_DIR}/corvane-convert.1.gz)
    add_custom_command(OUTPUT ${manual_gz}
                       COMMAND ${CORVANE_GZIP} -9 -n -c ${manual} > ${manual_gz}
                       DEPENDS ${manual} VERBATIM)
    add_custom_target(corvane-manual ALL DEPENDS ${manual_gz})
    install(FILES ${manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  # The watch as a system service: the unit template, where systemd looks
  # for a package's units, and an example of its settings.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/corvane-convert@.service DESTINATION lib/systemd/system)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/corvane-convert.conf
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvaneconvert/examples)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/CorvanePackaging.cmake)
