// SPDX-License-Identifier: MIT
#include "script/json.h"

#include <algorithm>
#include <cmath>

#include "game/state/floating_charconv.h"

namespace graviks::script {
namespace {

template <typename T>
void appendFloating(std::string& out, T v) {
  // JSON has no literal for NaN or infinity, so these are written as the strings "nan", "inf" and
  // "-inf"; finite values go through toChars.
  if (std::isnan(v)) {
    out += "\"nan\"";
  } else if (std::isinf(v)) {
    out += v > 0 ? "\"inf\"" : "\"-inf\"";
  } else {
    char buf[40];
    auto [end, ec] = toChars(buf, buf + sizeof buf, v);
    out.append(buf, end);
  }
}

}  // namespace

// s must not be empty, because s[0] is read unchecked; both callers here pass the rest of a string
// from an index inside it. For example, E2 82 AC gives 3, while C0, C1, F5 to FF, a lone
// continuation byte, or a sequence cut short by the end of s give 0.
std::size_t utf8SequenceLength(std::string_view s) {
  const auto byte = [s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range: no overlong forms, no
                                          // surrogates, nothing past U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return n;
}

void appendNumber(std::string& out, float v) {
  appendFloating(out, v);
}
void appendNumber(std::string& out, double v) {
  appendFloating(out, v);
}

void appendString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // The checks run in order: quote and backslash first, then control bytes, then ill-formed bytes.
  // DEL (0x7F) passes through unchanged.
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    const auto u = static_cast<unsigned char>(c);
    const std::size_t n = utf8SequenceLength(s.substr(i));
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else if (n == 0) {
      out += "\\ufffd";  // JSON text is UTF-8: a stray byte shows as the replacement character
    } else {
      out.append(s, i, n);
    }
    i += std::max<std::size_t>(n, 1);
  }
  out += '"';
}

}  // namespace graviks::script
