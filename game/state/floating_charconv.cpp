// SPDX-License-Identifier: MIT
// The browser build's floating_charconv.h, for a C++ library whose <charconv> reads and writes
// integers only. Compiled natively too, for its test against libstdc++'s.
#include "game/state/floating_charconv.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#define FMT_HEADER_ONLY
#include <fmt/format.h>

namespace graviks {
namespace {

// The shortest digits that read back as the value, and where they sit: the value is
// 0.d1 d2 ... times 10^(point), read as d1.d2... times 10^(point - 1) in scientific form.
struct Decimal {
  std::string digits;
  int point = 0;
};

template <typename T>
Decimal shortest(T v) {
  if (v == 0) return {"0", 1};
  const auto decimal = fmt::detail::dragonbox::to_decimal(v);
  Decimal d{std::to_string(decimal.significand), 0};
  d.point = decimal.exponent + static_cast<int>(d.digits.size());
  return d;
}

// The decimal digits of a whole number v >= 0, exactly: the mantissa doubled digit by digit in
// base 10^9 for every power of two beyond it.
std::string wholeDigits(double v) {
  if (v < 0x1p64) return std::to_string(static_cast<std::uint64_t>(v));
  int exponent = 0;
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(v, &exponent), 53));
  constexpr std::uint32_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs = {static_cast<std::uint32_t>(mantissa % kBase),
                                      static_cast<std::uint32_t>(mantissa / kBase % kBase),
                                      static_cast<std::uint32_t>(mantissa / kBase / kBase)};
  for (int i = 53; i < exponent; ++i) {
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint32_t doubled = limb * 2 + carry;
      carry = doubled >= kBase ? 1 : 0;
      limb = doubled - carry * kBase;
    }
    if (carry != 0) limbs.push_back(carry);
  }
  while (limbs.back() == 0) limbs.pop_back();
  std::string digits = std::to_string(limbs.back());
  for (auto limb = limbs.rbegin() + 1; limb != limbs.rend(); ++limb) {
    const std::string part = std::to_string(*limb);
    digits += std::string(9 - part.size(), '0') + part;
  }
  return digits;
}

// v (not negative) in fixed form, d its shortest digits.
std::string fixedText(double v, const Decimal& d) {
  const auto n = static_cast<int>(d.digits.size());
  if (d.point <= 0) return "0." + std::string(static_cast<std::size_t>(-d.point), '0') + d.digits;
  // A whole number whose shortest digits stop before the point is written out exactly, as
  // printf's %.0f has it, not padded with zeros: 1e23 is 99999999999999991611392.
  if (d.point > n) return wholeDigits(v);
  if (d.point == n) return d.digits;
  const auto p = static_cast<std::size_t>(d.point);
  return d.digits.substr(0, p) + "." + d.digits.substr(p);
}

std::string scientificText(const Decimal& d) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  const int exponent = d.point - 1;
  const std::string magnitude = std::to_string(std::abs(exponent));
  text += exponent < 0 ? "e-" : "e+";
  if (magnitude.size() < 2) text += '0';
  return text + magnitude;
}

std::to_chars_result put(char* first, char* last, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(last - first))
    return {last, std::errc::value_too_large};
  return {std::copy(text.begin(), text.end(), first), std::errc()};
}

enum class Form { kPlain, kFixed, kScientific, kGeneral };

template <typename T>
std::to_chars_result write(char* first, char* last, T v, Form form) {
  std::string text = std::signbit(v) ? "-" : "";
  if (std::isnan(v)) return put(first, last, text + "nan");
  if (std::isinf(v)) return put(first, last, text + "inf");
  const T magnitude = std::fabs(v);
  const Decimal d = shortest(magnitude);
  const int exponent = d.point - 1;
  switch (form) {
    case Form::kFixed:
      text += fixedText(magnitude, d);
      break;
    case Form::kScientific:
      text += scientificText(d);
      break;
    case Form::kGeneral:
      // As printf's %g with its default precision of 6.
      text += exponent >= -4 && exponent < 6 ? fixedText(magnitude, d) : scientificText(d);
      break;
    case Form::kPlain: {
      // Whichever form is shorter; fixed when they tie.
      const std::string fixed = fixedText(magnitude, d), scientific = scientificText(d);
      text += fixed.size() <= scientific.size() ? fixed : scientific;
      break;
    }
  }
  return put(first, last, text);
}

}  // namespace

std::to_chars_result toChars(char* first, char* last, double v) {
  return write(first, last, v, Form::kPlain);
}

std::to_chars_result toChars(char* first, char* last, float v) {
  return write(first, last, v, Form::kPlain);
}

std::to_chars_result toChars(char* first, char* last, double v, std::chars_format format) {
  switch (format) {
    case std::chars_format::fixed:
      return write(first, last, v, Form::kFixed);
    case std::chars_format::scientific:
      return write(first, last, v, Form::kScientific);
    case std::chars_format::general:
      return write(first, last, v, Form::kGeneral);
    default:
      return {last, std::errc::invalid_argument};
  }
}

std::from_chars_result fromChars(const char* first, const char* last, double& v,
                                 std::chars_format format) {
  fast_float::chars_format accepted = fast_float::chars_format::general;
  if (format == std::chars_format::fixed) accepted = fast_float::chars_format::fixed;
  if (format == std::chars_format::scientific) accepted = fast_float::chars_format::scientific;
  if (format == std::chars_format::hex) return {first, std::errc::invalid_argument};
  double read = 0;
  const fast_float::from_chars_result result = fast_float::from_chars(first, last, read, accepted);
  if (result.ec != std::errc()) return {result.ptr, result.ec};
  const std::string_view text(first, static_cast<std::size_t>(result.ptr - first));
  const bool infinityWritten = text.find_first_of("iI") != std::string_view::npos;
  const bool nonZeroDigits =
      text.substr(0, text.find_first_of("eE")).find_first_of("123456789") != std::string_view::npos;
  if ((std::isinf(read) && !infinityWritten) || (read == 0 && nonZeroDigits)) {
    return {result.ptr, std::errc::result_out_of_range};
  }
  v = read;
  return {result.ptr, std::errc()};
}

}  // namespace graviks
