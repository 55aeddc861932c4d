// SPDX-License-Identifier: MIT
// Seeded randomness for the generated pictures and sounds: the same bytes on every run.
#pragma once

#include <random>
#include <vector>

namespace graviks::assetgen {

// Uniform in [0, 1). Done by hand because the standard distributions may differ between
// standard libraries, while std::mt19937 itself is the same everywhere.
inline double unit(std::mt19937& rng) {
  return static_cast<double>(rng()) * 0x1p-32;
}

inline double between(std::mt19937& rng, double low, double high) {
  return low + (high - low) * unit(rng);
}

// Smooth random field over the plane, in [0, 1]: random values on a square lattice, blended with
// a smoothstep. Summing a few octaves gives clouds and bumpy surfaces.
class ValueNoise {
 public:
  ValueNoise(std::mt19937& rng, int cells);

  // x and y in lattice cells; the field wraps around every `cells` cells.
  double at(double x, double y) const;

  // Sum of `octaves` layers, each twice as fine and half as strong as the one before.
  double fractal(double x, double y, int octaves) const;

 private:
  double lattice(int x, int y) const;

  int cells_;
  std::vector<double> values_;
};

}  // namespace graviks::assetgen
