// Reading and writing floating-point numbers as the C++ standard's <charconv> does, for the web
// build: Emscripten's C++ library has std::to_chars and std::from_chars for integers only. The
// web build includes this header in every source file, so the game, the script language and the
// driver call the standard names unchanged there; native builds use their own library's and can
// compare the two (tests/web/floating_charconv_test.cpp).
//
// Shortest digits come from fmt's Dragonbox, reading from fast_float, the one libstdc++ uses too.
#pragma once

#include <charconv>
#include <system_error>

namespace graviks::web {

// std::to_chars for the shortest text that reads back as v: plain (fixed or scientific, whichever
// is shorter), fixed, scientific or general. Hexadecimal is not offered.
std::to_chars_result toChars(char* first, char* last, double v);
std::to_chars_result toChars(char* first, char* last, float v);
std::to_chars_result toChars(char* first, char* last, double v, std::chars_format format);

// std::from_chars for decimal text. A value beyond the doubles' range, or one that rounds to zero
// from non-zero digits, is result_out_of_range and leaves v alone, as libstdc++ has it.
std::from_chars_result fromChars(const char* first, const char* last, double& v,
                                 std::chars_format format = std::chars_format::general);

}  // namespace graviks::web

#ifdef __EMSCRIPTEN__
namespace std {
inline to_chars_result to_chars(char* first, char* last, double v) {
  return graviks::web::toChars(first, last, v);
}
inline to_chars_result to_chars(char* first, char* last, float v) {
  return graviks::web::toChars(first, last, v);
}
inline to_chars_result to_chars(char* first, char* last, double v, chars_format format) {
  return graviks::web::toChars(first, last, v, format);
}
inline from_chars_result from_chars(const char* first, const char* last, double& v,
                                    chars_format format = chars_format::general) {
  return graviks::web::fromChars(first, last, v, format);
}
}  // namespace std
#endif
