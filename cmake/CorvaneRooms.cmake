# A room of the product: a library whose headers, the ones directly in
# `folder`, are all it shows to what links it. Its include folder in the
# build tree holds a link to each of those headers at its path from the
# source root, so "pipeline/progress.h" is found by the library itself and
# by whatever links it, and by nothing else: a room that includes a header
# of a room it does not link fails to compile.
#   corvane_room(<target> <folder> [STATIC | INTERFACE] [SOURCES ...])
function(corvane_room target folder)
  cmake_parse_arguments(ROOM "INTERFACE" "" "SOURCES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/rooms/${target})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC COPY_ON_ERROR)
  endforeach()
  if(ROOM_INTERFACE)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
  else()
    add_library(${target} STATIC ${ROOM_SOURCES})
    corvane_target(${target} PRODUCT)
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
