// SPDX-License-Identifier: MIT
// The game's two sound effects, synthesised from fixed seeds, and their wave file format.
#pragma once

#include <cstdint>
#include <vector>

namespace graviks::assetgen {

inline constexpr int kSampleRate = 44100;

// Mono samples at kSampleRate.
using Samples = std::vector<std::int16_t>;

// A shot leaving the ship: a short "pew", a falling laser blip of about 0.15 s.
Samples laserBlip();

// A rock being hit: a noisy crunch with a low thump, about 0.3 s.
Samples crunch();

// The bytes of a RIFF WAVE file holding `samples` as 16-bit PCM.
std::vector<unsigned char> encodeWave(const Samples& samples);

}  // namespace graviks::assetgen
