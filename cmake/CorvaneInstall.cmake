# Install layout: the programs in bin, and on Linux the desktop entry, the
# icon in every size, the AppStream metadata, the manual pages, the systemd
# unit with its logrotate file and the package's copyright and changelog,
# where desktops, man, systemd and logrotate look for them.
include(GNUInstallDirs)
set(CORVANE_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/corvaneconvert)

# A program in bin. A stripping install (cpack, cmake --install --strip) also
# drops the compiler's .comment and .note sections, as Debian's own packages
# are stripped.
function(corvane_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(UNIX AND NOT APPLE AND CMAKE_STRIP)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
endfunction()

# A file of packaging/linux installed compressed, as Debian keeps manual
# pages and changelogs: gzip -9 -n leaves the name and time out, so the
# package is the same on every build. Without gzip it is installed as it is.
find_program(CORVANE_GZIP gzip)
function(corvane_install_compressed file destination)
  set(source ${PROJECT_SOURCE_DIR}/packaging/linux/${file})
  if(NOT CORVANE_GZIP)
    install(FILES ${source} DESTINATION ${destination})
    return()
  endif()
  set(compressed ${CMAKE_BINARY_DIR}/packaging/${file}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
                     COMMAND ${CORVANE_GZIP} -9 -n -c ${source} > ${compressed}
                     DEPENDS ${source} VERBATIM)
  string(MAKE_C_IDENTIFIER ${file} name)
  add_custom_target(corvane-compress-${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

corvane_install_program(corvane-convert)

# The desktop program exists only in builds with the GUI; its menu entry,
# icon, metadata and manual page come with it. The rule runs at the end of
# the top-level CMakeLists.txt, so it sees the program's target wherever and
# whenever that is defined.
function(corvane_install_desktop_program)
  if(NOT TARGET CorvaneConvert)
    return()
  endif()
  corvane_install_program(CorvaneConvert)
  if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/corvaneconvert.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/corvaneconvert.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size 16 32 48 64 128 256)
      install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/corvaneconvert-${size}.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
              RENAME corvaneconvert.png)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/corvaneconvert.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    corvane_install_compressed(CorvaneConvert.1 ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL corvane_install_desktop_program)

if(UNIX AND NOT APPLE)
  corvane_install_compressed(corvane-convert.1 ${CMAKE_INSTALL_MANDIR}/man1)
  corvane_install_compressed(changelog ${CORVANE_PACKAGE_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/copyright DESTINATION ${CORVANE_PACKAGE_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME corvaneconvert)
  # The watch as a system service: the unit template, where systemd looks
  # for a package's units, and an example of its settings.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/corvane-convert@.service DESTINATION lib/systemd/system)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/corvane-convert.conf DESTINATION ${CORVANE_PACKAGE_DOCDIR}/examples)
  # The service's logs are rotated by logrotate, which reads /etc/logrotate.d:
  # the system's configuration folder for the prefix /usr, decided when
  # installing, since cpack installs into /usr whatever the build's prefix.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(corvane_sysconfdir /etc)
    else()
      set(corvane_sysconfdir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}\")
    endif()
    file(INSTALL DESTINATION \"\${corvane_sysconfdir}/logrotate.d\" TYPE FILE RENAME corvane-convert
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         FILES \"${PROJECT_SOURCE_DIR}/packaging/linux/corvane-convert.logrotate\")")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/CorvanePackaging.cmake)
