// SPDX-License-Identifier: MIT
// Decoding the game's pictures into SDL surfaces: the baseline JPEGs with libjpeg, the icon's PNG
// with libpng (both loaded already by the font library's dependencies or needed anyway), without
// the many libraries that SDL2_image brings for other formats.
#pragma once

#include <span>

#include "platform/sdl/i_video.h"

namespace graviks::platform {

// The picture as a 24-bit RGB surface, with the pixels libjpeg gives by default. std::runtime_error
// when the data is not a picture libjpeg can decode.
SurfacePtr decodeJpeg(std::span<const unsigned char> jpeg);

// The picture as a 32-bit RGBA surface. std::runtime_error when the data is not a PNG.
SurfacePtr decodePng(std::span<const unsigned char> png);

}  // namespace graviks::platform
