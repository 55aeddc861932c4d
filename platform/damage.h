// SPDX-License-Identifier: MIT
// Which parts of the window two frames draw differently, so that only those are drawn again.
#pragma once

#include <vector>

#include "platform/frame.h"

namespace graviks::platform {

// Rectangles inside the output that hold every pixel the two frames would draw differently, a
// few nearby boxes merged into one. The whole output when the frames differ in size, when one
// does not list its items in stacking order (stackPlaceOf), or when most of it changed; nothing
// when the two look the same.
std::vector<PixelRect> changedAreas(const Frame& before, const Frame& after);

}  // namespace graviks::platform
