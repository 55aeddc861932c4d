// SPDX-License-Identifier: MIT
#include "tools/assetgen/pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "tools/assetgen/noise.h"

namespace graviks::assetgen {
namespace {

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// ---- Space ----

// Darker towards the bottom, so the status line reads well over it.
void paintSky(Image& image) {
  for (int y = 0; y < image.height(); ++y) {
    const double t = static_cast<double>(y) / (image.height() - 1);
    const Rgb row = mix(Rgb{0.022, 0.028, 0.075}, kSpace * 0.6, t);
    for (int x = 0; x < image.width(); ++x) image.at(x, y) = row;
  }
}

// A faint violet and teal cloud along a diagonal band: enough to give the field depth without
// competing with the rocks.
void paintNebula(Image& image, std::mt19937& rng) {
  const ValueNoise density(rng, 16);
  const ValueNoise tint(rng, 16);
  const double scale = 5.0 / image.width();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const double u = static_cast<double>(x) / image.width();
      const double v = static_cast<double>(y) / image.height();
      const double offBand = (v - (0.75 - 0.55 * u)) / 0.28;
      const double band = std::exp(-offBand * offBand);
      const double cloud = smoothstep(0.42, 0.80, density.fractal(x * scale, y * scale, 5));
      const double amount = band * cloud;
      const Rgb colour = mix(Rgb{0.16, 0.06, 0.22}, Rgb{0.03, 0.12, 0.18},
                             tint.fractal(x * scale * 0.7, y * scale * 0.7, 3));
      image.at(x, y) = image.at(x, y) + colour * (0.55 * amount);
    }
  }
}

// Adds a round glow of `radius` pixels (a Gaussian's sigma) centred between pixels as given.
void splat(Image& image, double cx, double cy, double radius, Rgb light) {
  const int reach = static_cast<int>(std::ceil(radius * 3.0));
  const int x0 = static_cast<int>(std::floor(cx));
  const int y0 = static_cast<int>(std::floor(cy));
  for (int y = std::max(0, y0 - reach); y <= std::min(image.height() - 1, y0 + reach); ++y) {
    for (int x = std::max(0, x0 - reach); x <= std::min(image.width() - 1, x0 + reach); ++x) {
      const double dx = x + 0.5 - cx;
      const double dy = y + 0.5 - cy;
      const double fall = std::exp(-(dx * dx + dy * dy) / (2.0 * radius * radius));
      image.at(x, y) = image.at(x, y) + light * fall;
    }
  }
}

// Slightly blue or slightly yellow white, as real stars are.
Rgb starColour(std::mt19937& rng) {
  return mix(Rgb{0.75, 0.85, 1.0}, Rgb{1.0, 0.92, 0.75}, unit(rng));
}

// Many faint pin-points, fewer soft ones, and a handful of bright stars with a halo and rays.
void paintStars(Image& image, std::mt19937& rng) {
  const double w = image.width();
  const double h = image.height();
  const auto place = [&] { return std::array{between(rng, 0.0, w), between(rng, 0.0, h)}; };

  for (int i = 0; i < 1100; ++i) {
    const auto [x, y] = place();
    const double brightness = 0.15 + 0.55 * std::pow(unit(rng), 3.0);
    splat(image, x, y, 0.45, starColour(rng) * brightness);
  }
  for (int i = 0; i < 110; ++i) {
    const auto [x, y] = place();
    splat(image, x, y, 0.7, starColour(rng) * between(rng, 0.5, 0.9));
  }
  for (int i = 0; i < 9; ++i) {
    const auto [x, y] = place();
    const Rgb colour = starColour(rng);
    splat(image, x, y, 0.9, colour * 1.2);
    splat(image, x, y, 3.5, colour * 0.07);
    for (int step = 2; step <= 9; ++step) {
      const double fade = 0.18 * std::exp(-step / 3.0);
      splat(image, x + step, y, 0.5, colour * fade);
      splat(image, x - step, y, 0.5, colour * fade);
      splat(image, x, y + step, 0.5, colour * fade);
      splat(image, x, y - step, 0.5, colour * fade);
    }
  }
}

// ---- Rock ----

struct Crater {
  double x;
  double y;
  double radius;
};

// The rock's lumpy outline: for each direction, how far the edge lies relative to a plain ellipse.
class Outline {
 public:
  explicit Outline(std::mt19937& rng) {
    for (int k = 0; k < kHarmonics; ++k) {
      amplitude_[static_cast<std::size_t>(k)] = between(rng, 0.02, 0.09) / (1.0 + 0.35 * k);
      phase_[static_cast<std::size_t>(k)] = between(rng, 0.0, 2.0 * std::numbers::pi);
    }
  }

  double at(double angle) const {
    double r = 1.0;
    for (int k = 0; k < kHarmonics; ++k) {
      const auto i = static_cast<std::size_t>(k);
      r += amplitude_[i] * std::sin((k + 2) * angle + phase_[i]);
    }
    return r;
  }

  // The smallest box around the outline, as {left, top, right, bottom}.
  std::array<double, 4> bounds() const {
    std::array<double, 4> box{};
    for (int i = 0; i < 3600; ++i) {
      const double angle = i * std::numbers::pi / 1800.0;
      const double u = at(angle) * std::cos(angle);
      const double v = at(angle) * std::sin(angle);
      box = {std::min(box[0], u), std::min(box[1], v), std::max(box[2], u), std::max(box[3], v)};
    }
    return box;
  }

 private:
  static constexpr int kHarmonics = 5;
  std::array<double, kHarmonics> amplitude_{};
  std::array<double, kHarmonics> phase_{};
};

// Height of the rock surface in pixels at (x, y): a squashed dome, roughened, with bowl-shaped
// craters inside raised rims.
class RockSurface {
 public:
  RockSurface(int width, int height, std::mt19937& rng) : outline_(rng), bumps_(rng, 8) {
    // The rock fills its picture as far as its lumps allow, so the rectangle that moves about the
    // field looks like rock; a margin of two pixels keeps the soft edge whole.
    constexpr double kMargin = 2.0;
    const auto [left, top, right, bottom] = outline_.bounds();
    rx_ = (width - 2.0 * kMargin) / (right - left);
    ry_ = (height - 2.0 * kMargin) / (bottom - top);
    cx_ = kMargin - left * rx_;
    cy_ = kMargin - top * ry_;
    placeCraters(rng);
  }

  // 0 at the centre, 1 on the edge, above 1 outside.
  double reach(double x, double y) const {
    const double u = (x - cx_) / rx_;
    const double v = (y - cy_) / ry_;
    return std::sqrt(u * u + v * v) / outline_.at(std::atan2(v, u));
  }

  double radius() const { return std::min(rx_, ry_); }

  double height(double x, double y) const {
    const double d = std::min(reach(x, y), 1.0);
    double h = 0.55 * radius() * std::sqrt(1.0 - d * d);
    h += 6.0 * (bumps_.fractal(x / 22.0, y / 22.0, 4) - 0.5);
    for (const Crater& c : craters_) {
      const double s = std::hypot(x - c.x, y - c.y) / c.radius;
      if (s < 1.0) h -= 0.45 * c.radius * (1.0 - s * s);
      const double rim = (s - 1.0) / 0.25;
      h += 0.12 * c.radius * std::exp(-rim * rim);
    }
    return h;
  }

  // How far inside a crater's bowl (x, y) lies, 0 outside every crater.
  double inCrater(double x, double y) const {
    double deepest = 0.0;
    for (const Crater& c : craters_) {
      const double s = std::hypot(x - c.x, y - c.y) / c.radius;
      deepest = std::max(deepest, 1.0 - smoothstep(0.6, 1.0, s));
    }
    return deepest;
  }

 private:
  // Mostly small craters, a few big ones, kept off the rim and from piling onto each other.
  void placeCraters(std::mt19937& rng) {
    for (int attempt = 0; attempt < 1000 && craters_.size() < 10; ++attempt) {
      const double u = between(rng, -0.75, 0.75);
      const double v = between(rng, -0.75, 0.75);
      const Crater crater{cx_ + u * rx_, cy_ + v * ry_, 4.0 + 15.0 * std::pow(unit(rng), 1.5)};
      if (reach(crater.x, crater.y) > 0.72) continue;
      const auto crowded = [&](const Crater& other) {
        return std::hypot(crater.x - other.x, crater.y - other.y) <
               1.1 * (crater.radius + other.radius);
      };
      if (std::none_of(craters_.begin(), craters_.end(), crowded)) craters_.push_back(crater);
    }
  }

  Outline outline_;
  ValueNoise bumps_;
  double cx_ = 0.0;
  double cy_ = 0.0;
  double rx_ = 0.0;
  double ry_ = 0.0;
  std::vector<Crater> craters_;
};

}  // namespace

Image paintSpace(int width, int height) {
  std::mt19937 rng(1006);
  Image image(width, height, kSpace);
  paintSky(image);
  paintNebula(image, rng);
  paintStars(image, rng);
  return image;
}

Image paintRock(int width, int height) {
  std::mt19937 rng(2613);
  const RockSurface surface(width, height, rng);
  const ValueNoise grain(rng, 32);
  const double lx = -0.55, ly = -0.6, lz = 0.58;  // towards the light, upper left and in front
  const double lightLength = std::sqrt(lx * lx + ly * ly + lz * lz);

  Image image(width, height, kSpace);
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      const double x = px + 0.5;
      const double y = py + 0.5;
      // Soft edge one pixel wide, so the outline is not jagged.
      const double edge = (1.0 - surface.reach(x, y)) * surface.radius();
      const double cover = std::clamp(edge + 0.5, 0.0, 1.0);
      if (cover <= 0.0) continue;

      const double dx = surface.height(x + 0.5, y) - surface.height(x - 0.5, y);
      const double dy = surface.height(x, y + 0.5) - surface.height(x, y - 0.5);
      const double normal = std::sqrt(dx * dx + dy * dy + 1.0);
      const double lit = (-dx * lx - dy * ly + lz) / (normal * lightLength);
      const double shade = 0.14 + 0.86 * std::max(0.0, lit);

      const double speckle = grain.fractal(x / 3.0, y / 3.0, 2) - 0.5;
      const double albedo = 0.62 + 0.22 * speckle - 0.12 * surface.inCrater(x, y);
      const Rgb stone = Rgb{0.98, 0.95, 0.91} * (albedo * shade);
      image.at(px, py) = mix(kSpace, stone, cover);
    }
  }
  return image;
}

}  // namespace graviks::assetgen
