# The project's warnings for every target; with CORVANE_WARNINGS_AS_ERRORS
# (the CI presets) any warning fails the build. Tests, benchmarks and fuzz
# targets see the whole tree; a part of the product (PRODUCT) sees only the
# rooms it links (corvane_room).
#   corvane_target(<target> [PRODUCT])
function(corvane_target target)
  cmake_parse_arguments(TARGET "PRODUCT" "" "" ${ARGN})
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${CORVANE_WARNINGS_AS_ERRORS}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             $<$<BOOL:${CORVANE_WARNINGS_AS_ERRORS}>:-Werror>)
    # GCC 12 reports -Wrestrict inside std::string's own code at -O3 where
    # nothing overlaps (GCC bug 105651); the warning is off for that compiler.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
  endif()
  if(NOT TARGET_PRODUCT)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()
