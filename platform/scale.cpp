// SPDX-License-Identifier: MIT
#include "platform/scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "game/state/floating_charconv.h"

namespace graviks::platform {
namespace {

constexpr double kUnscaledDpi = 96;

// Rounds a / b to the nearest whole number, halves up; b > 0.
int roundedQuotient(int a, int b) {
  return static_cast<int>(std::floor((a + b / 2.0) / b));
}

}  // namespace

int desktopScale(std::optional<std::string_view> gdkScale, std::optional<std::string_view> xftDpi) {
  if (gdkScale) {
    int scale = 0;
    const char* end = gdkScale->data() + gdkScale->size();
    const auto [stop, error] = std::from_chars(gdkScale->data(), end, scale);
    if (error == std::errc() && stop == end && scale >= 1 && scale <= kMaxScale) return scale;
  }
  if (xftDpi) {
    double dpi = 0;
    const char* end = xftDpi->data() + xftDpi->size();
    const auto [stop, error] = fromChars(xftDpi->data(), end, dpi);
    if (error == std::errc() && stop == end && std::isfinite(dpi) && dpi > 0) {
      const double scale = std::floor(dpi / kUnscaledDpi + 0.5);
      if (scale >= kMaxScale) return kMaxScale;
      if (scale >= 1) return static_cast<int>(scale);
    }
  }
  return 1;
}

int fittingScale(int asked, int areaWidth, int areaHeight) {
  int scale = asked;
  while (scale > 1 &&
         (kClientPixelsWide * scale > areaWidth || kClientPixelsHigh * scale > areaHeight)) {
    --scale;
  }
  return std::max(scale, 1);
}

float twipsAt(int devicePixels, int scale) {
  const int pixels = static_cast<int>(std::floor(static_cast<double>(devicePixels) / scale));
  return static_cast<float>(pixels * kTwipsPerPixel);
}

OuterSize outerSizeAt(int outerDeviceWidth, int outerDeviceHeight, int scale) {
  return {static_cast<float>(roundedQuotient(outerDeviceWidth, scale) * kTwipsPerPixel),
          static_cast<float>(roundedQuotient(outerDeviceHeight, scale) * kTwipsPerPixel)};
}

PixelRect scaled(const PixelRect& rect, int scale) {
  return {rect.x * scale, rect.y * scale, rect.w * scale, rect.h * scale};
}

}  // namespace graviks::platform
