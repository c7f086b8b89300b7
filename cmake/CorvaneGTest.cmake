# GoogleTest for the tests: the installed package on a native build; when
# cross-compiling, built here from Debian's googletest sources, since the
# installed libraries are for the build machine.
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  set(CORVANE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross-builds")
  if(NOT EXISTS ${CORVANE_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${CORVANE_GTEST_SOURCE_DIR} (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # Defines GTest::gtest and GTest::gtest_main, as the installed package does.
  add_subdirectory(${CORVANE_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()

# Registers the tests of one GoogleTest program. Natively each test is found
# and run on its own. A cross-built program cannot run at build time, so it
# runs whole as one test, through CMAKE_CROSSCOMPILING_EMULATOR (wine).
function(corvane_register_gtests target fixtures)
  if(CMAKE_CROSSCOMPILING)
    # The fixtures as a Windows path; wine shows the host's root as drive Z:.
    string(REPLACE "/" "\\" native_fixtures "${fixtures}")
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      set(native_fixtures "Z:${native_fixtures}")
    endif()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "CORVANE_FIXTURES=${native_fixtures}")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "CORVANE_FIXTURES=${fixtures}")
  endif()
endfunction()
