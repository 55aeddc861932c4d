# What the browser build adds to Emscripten's C++ library, for every target of that build: its
# <charconv> reads and writes integers only, so floating-point to_chars and from_chars come from
# floating_charconv.h, included in every source file. The driver and the script language throw,
# so exceptions are on.

# fmt and fast_float are header-only and come from Debian's libfmt-dev and libfast-float-dev;
# their folders are linked into the build tree rather than putting the host's /usr/include, with
# its C library, on the browser build's include path.
set(web_include ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${web_include})
foreach(library fmt fast_float)
  if(NOT EXISTS /usr/include/${library})
    message(FATAL_ERROR "/usr/include/${library} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK /usr/include/${library} ${web_include}/${library} SYMBOLIC)
endforeach()

add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(graviks_floating_charconv STATIC ${CMAKE_CURRENT_LIST_DIR}/floating_charconv.cpp)
target_include_directories(graviks_floating_charconv PRIVATE ${CMAKE_SOURCE_DIR})
target_include_directories(graviks_floating_charconv SYSTEM PRIVATE ${web_include})

# C++ only: the game's sine and arctangent are C.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-include${CMAKE_CURRENT_LIST_DIR}/floating_charconv.h>)
link_libraries(graviks_floating_charconv)
