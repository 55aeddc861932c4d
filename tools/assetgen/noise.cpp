// SPDX-License-Identifier: MIT
#include "tools/assetgen/noise.h"

#include <cmath>
#include <cstddef>

namespace graviks::assetgen {

// Fills a cells-by-cells grid, row by row, from the caller's generator. Its state advances, so the
// order in which noise objects are made decides their values.
ValueNoise::ValueNoise(std::mt19937& rng, int cells) : cells_(cells) {
  values_.resize(static_cast<std::size_t>(cells) * static_cast<std::size_t>(cells));
  for (double& v : values_) v = unit(rng);
}

double ValueNoise::lattice(int x, int y) const {
  // Wraps negative coordinates too, so the noise tiles with period `cells`. With cells 8 and x -1:
  // -1 % 8 is -1, plus 8 is 7, and 7 % 8 is 7.
  const int wx = ((x % cells_) + cells_) % cells_;
  const int wy = ((y % cells_) + cells_) % cells_;
  return values_[static_cast<std::size_t>(wy * cells_ + wx)];
}

// Bilinear blend of the four surrounding lattice values. The weights are eased by t²(3−2t), whose
// zero slope at 0 and 1 hides the cell edges; t 0.5 stays 0.5.
double ValueNoise::at(double x, double y) const {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const auto smooth = [](double t) { return t * t * (3.0 - 2.0 * t); };
  const double tx = smooth(x - fx);
  const double ty = smooth(y - fy);
  const double top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * tx;
  const double bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

// Each octave doubles the frequency and halves the strength. Dividing by the summed strengths
// gives a weighted mean: with 3 octaves the weights are 1, 0.5 and 0.25, so the sum is divided by
// 1.75.
double ValueNoise::fractal(double x, double y, int octaves) const {
  double sum = 0.0;
  double weight = 0.0;
  double strength = 1.0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave is shifted so the lattice points of the layers do not line up.
    sum += strength * at(x + 17.3 * i, y + 31.7 * i);
    weight += strength;
    x *= 2.0;
    y *= 2.0;
    strength *= 0.5;
  }
  return sum / weight;
}

}  // namespace graviks::assetgen
