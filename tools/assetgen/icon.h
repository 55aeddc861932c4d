#pragma once

#include <string>

namespace graviks::assetgen {

// The desktop icon as SVG text: the ship's circle and aim line before a grey rock, on the
// field's dark blue.
std::string iconSvg();

}  // namespace graviks::assetgen
