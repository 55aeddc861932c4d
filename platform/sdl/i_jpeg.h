// Decoding the game's baseline JPEG pictures with libjpeg, into SDL surfaces.
#pragma once

#include <span>

#include "platform/sdl/i_video.h"

namespace graviks::platform {

// The picture as a 24-bit RGB surface, with the pixels libjpeg gives by default. std::runtime_error
// when the data is not a picture libjpeg can decode.
SurfacePtr decodeJpeg(std::span<const unsigned char> jpeg);

}  // namespace graviks::platform
