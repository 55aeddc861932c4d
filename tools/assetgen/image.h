// SPDX-License-Identifier: MIT
// An RGB picture being painted, and its baseline JPEG encoding.
#pragma once

#include <cstddef>
#include <vector>

namespace graviks::assetgen {

struct Rgb {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};

inline Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator*(Rgb a, double k) {
  return {a.r * k, a.g * k, a.b * k};
}
inline Rgb mix(Rgb a, Rgb b, double t) {
  return a * (1.0 - t) + b * t;
}

// Channels in [0, 1]; values outside are clamped when encoded.
class Image {
 public:
  Image(int width, int height, Rgb fill);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) { return pixels_[index(x, y)]; }
  const Rgb& at(int x, int y) const { return pixels_[index(x, y)]; }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

// Baseline (sequential, not progressive) JPEG, which every decoder the game may meet can read.
std::vector<unsigned char> encodeBaselineJpeg(const Image& image, int quality);

}  // namespace graviks::assetgen
