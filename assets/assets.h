// SPDX-License-Identifier: MIT
// The game's pictures, compiled into the programs.
#pragma once

#include <span>

namespace graviks::assets {

std::span<const unsigned char> backgroundJpeg();  // 917 x 578 pixels
std::span<const unsigned char> rockJpeg();        // 159 x 181 pixels
std::span<const unsigned char> iconPng();         // 64 x 64 pixels, the window's icon

}  // namespace graviks::assets
