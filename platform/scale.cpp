// SPDX-License-Identifier: MIT
#include "platform/scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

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

namespace {

// The first of `shownSize` device pixels that shows game pixel g of `fieldSize`.
int startOf(std::int64_t g, std::int64_t fieldSize, std::int64_t shownSize) {
  return static_cast<int>(g * shownSize / fieldSize);
}

// The last game pixel whose first device pixel is at or before p, of those shown: g with
// g * shown / field <= p, that is g * shown < (p + 1) * field.
std::optional<int> gameAt(std::int64_t p, std::int64_t fieldSize, std::int64_t shownSize) {
  if (p < 0 || p >= shownSize) return std::nullopt;
  return static_cast<int>(((p + 1) * fieldSize - 1) / shownSize);
}

}  // namespace

Letterbox::Letterbox(int fieldWidth, int fieldHeight, int outputWidth, int outputHeight)
    : fieldW_(std::max(fieldWidth, 1)), fieldH_(std::max(fieldHeight, 1)) {
  const std::int64_t ow = std::max(outputWidth, 1), oh = std::max(outputHeight, 1);
  // The output's width bounds the scale when ow / fieldW <= oh / fieldH; the other side is then
  // the field's in proportion, rounded down so that it fits.
  int w = 0, h = 0;
  if (ow * fieldH_ <= oh * fieldW_) {
    w = static_cast<int>(ow);
    h = static_cast<int>(std::max<std::int64_t>(ow * fieldH_ / fieldW_, 1));
  } else {
    h = static_cast<int>(oh);
    w = static_cast<int>(std::max<std::int64_t>(oh * fieldW_ / fieldH_, 1));
  }
  shown_ = {static_cast<int>((ow - w) / 2), static_cast<int>((oh - h) / 2), w, h};
}

int Letterbox::columnStart(int g) const {
  return shown_.x + startOf(g, fieldW_, shown_.w);
}

int Letterbox::rowStart(int g) const {
  return shown_.y + startOf(g, fieldH_, shown_.h);
}

PixelRect Letterbox::shownOf(const PixelRect& area) const {
  const int x = columnStart(area.x), y = rowStart(area.y);
  return {x, y, columnStart(area.x + area.w) - x, rowStart(area.y + area.h) - y};
}

std::optional<int> Letterbox::columnAt(int p) const {
  return gameAt(static_cast<std::int64_t>(p) - shown_.x, fieldW_, shown_.w);
}

std::optional<int> Letterbox::rowAt(int p) const {
  return gameAt(static_cast<std::int64_t>(p) - shown_.y, fieldH_, shown_.h);
}

}  // namespace graviks::platform
