// SPDX-License-Identifier: MIT
#include "game/state/counters.h"

#include <cmath>

#include "game/state/floating_charconv.h"

namespace graviks {

double number(const Label& label) {
  const std::string& s = label.caption;
  const char* first = s.data();
  const char* last = first + s.size();
  while (first < last && (*first == ' ' || *first == '\t')) ++first;
  while (last > first && (last[-1] == ' ' || last[-1] == '\t')) --last;
  double v = 0;
  auto [end, ec] = fromChars(first, last, v);
  if (ec != std::errc() || end != last) return 0;
  return v;
}

std::string text(double v) {
  if (v == 0) return "0";  // minus zero too
  // Plain decimals, never an exponent: the shortest digits that read back as the same double.
  // The longest, for the smallest doubles, take some 330 characters.
  char buf[400];
  const auto format = std::isfinite(v) ? std::chars_format::fixed : std::chars_format::general;
  auto [end, ec] = toChars(buf, buf + sizeof buf, v, format);
  return std::string(buf, ec == std::errc() ? end : buf);
}

std::int64_t counterIndex(double v) {
  constexpr double kLimit = 9.0e18;
  if (std::isnan(v)) return -1;  // no index: loops bounded by it run no pass
  if (v >= kLimit) return static_cast<std::int64_t>(kLimit);
  if (v <= -kLimit) return -static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(v);
}

}  // namespace graviks
