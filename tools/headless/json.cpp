/*
 * Appends JSON text to a string: floats and doubles in to_chars's shortest form, NaN and
 * infinities as the strings "nan", "inf" and "-inf" because JSON has no literals for them, and
 * strings quoted with escapes.
 */
#include "tools/headless/json.h"

#include <charconv>
#include <cmath>

namespace graviks::headless {
namespace {

template <typename T>
void appendFloating(std::string& out, T v) {
  if (std::isnan(v)) {
    out += "\"nan\"";
  } else if (std::isinf(v)) {
    out += v > 0 ? "\"inf\"" : "\"-inf\"";
  } else {
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
  }
}

}  // namespace

void appendNumber(std::string& out, float v) {
  appendFloating(out, v);
}
void appendNumber(std::string& out, double v) {
  appendFloating(out, v);
}

void appendString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace graviks::headless
