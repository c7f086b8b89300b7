# The Windows installer: packaging/windows/installer.nsi, built by makensis
# into CorvaneConvert-<version>-win64.exe with `cmake --build --target
# installer`. Beside the programs it installs the README (the Windows user's
# guide, docs/windows-guide.md) and the manual as text files, which the
# portable zip holds too.
find_program(CORVANE_GROFF groff)
set(docs ${CMAKE_BINARY_DIR}/docs)
set(readme ${docs}/README.txt)
set(manual_text ${docs}/corvane-convert.txt)
set(guide ${PROJECT_SOURCE_DIR}/docs/windows-guide.md)
add_custom_command(OUTPUT ${readme}
                   COMMAND ${CMAKE_COMMAND} -DIN=${guide} -DOUT=${readme}
                           -P ${PROJECT_SOURCE_DIR}/cmake/CorvaneTextFile.cmake
                   DEPENDS ${guide} ${PROJECT_SOURCE_DIR}/cmake/CorvaneTextFile.cmake VERBATIM)
set(doc_files ${readme})
if(CORVANE_GROFF)
  # The manual page as plain text, as man shows it, without overstriking.
  add_custom_command(OUTPUT ${manual_text}
                     COMMAND ${CORVANE_GROFF} -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/packaging/linux/corvane-convert.1
                             > ${docs}/corvane-convert.1.txt
                     COMMAND ${CMAKE_COMMAND} -DIN=${docs}/corvane-convert.1.txt -DOUT=${manual_text}
                             -P ${PROJECT_SOURCE_DIR}/cmake/CorvaneTextFile.cmake
                     DEPENDS ${PROJECT_SOURCE_DIR}/packaging/linux/corvane-convert.1 VERBATIM)
  list(APPEND doc_files ${manual_text})
endif()
add_custom_target(corvane-docs ALL DEPENDS ${doc_files})
install(FILES ${doc_files} DESTINATION bin)

find_program(CORVANE_MAKENSIS makensis)
if(CORVANE_MAKENSIS AND CORVANE_GROFF AND TARGET CorvaneConvert)
  set(installer ${CMAKE_BINARY_DIR}/CorvaneConvert-${PROJECT_VERSION}-win64.exe)
  set(script ${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi)
  add_custom_command(OUTPUT ${installer}
                     COMMAND ${CORVANE_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION}
                             -DGUI_PROGRAM=$<TARGET_FILE:CorvaneConvert> -DBATCH_PROGRAM=$<TARGET_FILE:corvane-convert>
                             -DREADME=${readme} -DMANUAL=${manual_text}
                             -DICON=${PROJECT_SOURCE_DIR}/packaging/windows/corvaneconvert.ico
                             -DOUTFILE=${installer} ${script}
                     DEPENDS ${script} ${doc_files} CorvaneConvert corvane-convert VERBATIM)
  add_custom_target(installer DEPENDS ${installer})
endif()
