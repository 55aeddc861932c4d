# SPDX-License-Identifier: MIT
# What the browser build needs beside Emscripten's C++ library, for every target of that build:
# fmt and fast_float, for the game's floating-point <charconv> (game/state/floating_charconv.h),
# as the library's reads and writes integers only; exceptions, which the driver and the script
# language throw; and link-time optimisation, for the size of what a visitor downloads.

# fmt, fast_float and nlohmann's JSON (the hall of fame's answers, platform/hall.cpp) are
# header-only and come from Debian's libfmt-dev, libfast-float-dev and nlohmann-json3-dev;
# their folders are linked into the build tree rather than putting the host's /usr/include, with
# its C library, on the browser build's include path.
set(web_include ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${web_include})
foreach(library fmt fast_float nlohmann)
  if(NOT EXISTS /usr/include/${library})
    message(FATAL_ERROR "/usr/include/${library} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK /usr/include/${library} ${web_include}/${library} SYMBOLIC)
endforeach()

add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Every byte of the pages' programs is downloaded: link-time optimisation lets the linker inline
# across files and drop what no page calls, about a quarter of each program.
add_compile_options(-flto)
add_link_options(-flto)
