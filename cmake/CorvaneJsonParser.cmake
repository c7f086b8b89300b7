# A JSON parser for the tests and fuzz targets that read the conversion log
# back: nlohmann/json (Debian's nlohmann-json3-dev), header-only, as the
# target corvane_json_parser. A cross-build takes the headers alone, through
# a folder that holds nothing else: the build machine's /usr/include would
# hide the cross compiler's own headers.
if(NOT TARGET corvane_json_parser)
  add_library(corvane_json_parser INTERFACE)
  if(CMAKE_CROSSCOMPILING)
    set(CORVANE_JSON_HEADERS /usr/include/nlohmann CACHE PATH "The nlohmann/json headers (Debian package nlohmann-json3-dev)")
    if(NOT EXISTS ${CORVANE_JSON_HEADERS}/json.hpp)
      message(FATAL_ERROR "nlohmann/json not found in ${CORVANE_JSON_HEADERS} (Debian package nlohmann-json3-dev)")
    endif()
    set(root ${CMAKE_BINARY_DIR}/json_parser)
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CORVANE_JSON_HEADERS} ${root}/nlohmann SYMBOLIC)
    target_include_directories(corvane_json_parser SYSTEM INTERFACE ${root})
  else()
    find_package(nlohmann_json 3 REQUIRED)
    target_link_libraries(corvane_json_parser INTERFACE nlohmann_json::nlohmann_json)
  endif()
endif()
