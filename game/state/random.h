// SPDX-License-Identifier: MIT
// The game's one random source: the same fixed sequence on every run, never reseeded.
#pragma once

#include <cstdint>
#include <random>

namespace graviks {

class RandomSource {
 public:
  RandomSource() = default;
  // The source as it stands after `draws` numbers: a saved game's position.
  explicit RandomSource(std::uint64_t draws) : draws_(draws) { engine_.discard(draws); }

  // Uniform in [0, 1), exact in single precision.
  float next() {
    ++draws_;
    return static_cast<float>(engine_() >> 8) * 0x1p-24f;
  }
  std::uint64_t draws() const { return draws_; }

 private:
  std::mt19937 engine_;  // default seed
  std::uint64_t draws_ = 0;
};

}  // namespace graviks
