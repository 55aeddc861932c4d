#include "game/state/counters.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace graviks {

double number(const Label& label) {
  const std::string& s = label.caption;
  const char* first = s.data();
  const char* last = first + s.size();
  while (first < last && (*first == ' ' || *first == '\t')) ++first;
  while (last > first && (last[-1] == ' ' || last[-1] == '\t')) --last;
  double v = 0;
  auto [end, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || end != last) return 0;
  return v;
}

std::string text(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
    return std::to_string(static_cast<long long>(v));
  }
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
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
