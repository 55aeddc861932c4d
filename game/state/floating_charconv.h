// SPDX-License-Identifier: MIT
// Floating-point numbers to and from text, as the C++ standard's <charconv> writes and reads them.
// The game, the script language and the platforms call these rather than the standard's names:
// Emscripten's C++ library has std::to_chars and std::from_chars for integers only. Native builds
// forward to the standard library (floating_charconv_std.cpp); the browser build has its own
// (floating_charconv.cpp: fmt's Dragonbox and fast_float, the one libstdc++ uses too), which
// tests/web/floating_charconv_test.cpp holds to libstdc++'s.
#pragma once

#include <charconv>
#include <system_error>

namespace graviks {

// std::to_chars for the shortest text that reads back as v: plain (fixed or scientific, whichever
// is shorter), fixed, scientific or general. Hexadecimal is not offered.
std::to_chars_result toChars(char* first, char* last, double v);
std::to_chars_result toChars(char* first, char* last, float v);
std::to_chars_result toChars(char* first, char* last, double v, std::chars_format format);

// std::from_chars for decimal text. A value beyond the doubles' range, or one that rounds to zero
// from non-zero digits, is result_out_of_range and leaves v alone, as libstdc++ has it.
std::from_chars_result fromChars(const char* first, const char* last, double& v,
                                 std::chars_format format = std::chars_format::general);

}  // namespace graviks
