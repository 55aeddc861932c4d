// SPDX-License-Identifier: MIT
// The mouse buttons, as the window's mouse handlers receive them.
#pragma once

#include <cstdint>

namespace graviks {

// The mouse buttons by the codes the window's mouse handlers receive.
enum class MouseButton : std::int16_t {
  kLeft = 1,
  kRight = 2,
  kMiddle = 4,
  kX1 = 8,  // the side buttons: no order uses them
  kX2 = 16,
};

}  // namespace graviks
