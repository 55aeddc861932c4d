// SPDX-License-Identifier: MIT
// The native builds' floating_charconv.h: their C++ library has it all.
#include "game/state/floating_charconv.h"

namespace graviks {

std::to_chars_result toChars(char* first, char* last, double v) {
  return std::to_chars(first, last, v);
}

std::to_chars_result toChars(char* first, char* last, float v) {
  return std::to_chars(first, last, v);
}

std::to_chars_result toChars(char* first, char* last, double v, std::chars_format format) {
  return std::to_chars(first, last, v, format);
}

std::from_chars_result fromChars(const char* first, const char* last, double& v,
                                 std::chars_format format) {
  return std::from_chars(first, last, v, format);
}

}  // namespace graviks
