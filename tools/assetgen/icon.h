// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace graviks::assetgen {

// The desktop icon as SVG text: the ship's circle and aim line before a grey rock, on the
// field's dark blue.
std::string iconSvg();

// The pixel sizes of the PNG icons that desktops pick from when they do not draw the SVG.
inline constexpr std::array kIconSizes = {16, 22, 24, 32, 48, 64, 128, 192, 256, 512};

// The SVG drawn as a square PNG picture of `size` pixels, or nothing if it cannot be drawn.
std::optional<std::vector<unsigned char>> renderPng(const std::string& svg, int size);

}  // namespace graviks::assetgen
