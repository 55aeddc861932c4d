// SPDX-License-Identifier: MIT
// The game's two pictures, painted from fixed seeds.
#pragma once

#include "tools/assetgen/image.h"

namespace graviks::assetgen {

// The colour of empty space; the rock picture's background uses it so the rectangle around the
// rock blends into the field.
inline constexpr Rgb kSpace{0.016, 0.020, 0.055};

// The field: near-black blue sky, a faint nebula and stars.
Image paintSpace(int width, int height);

// A grey cratered rock filling the picture, lit from the upper left, on empty space.
Image paintRock(int width, int height);

}  // namespace graviks::assetgen
