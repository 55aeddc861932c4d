// SPDX-License-Identifier: MIT
#include "tools/assetgen/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <string_view>

#include "tools/assetgen/noise.h"

namespace graviks::assetgen {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

std::size_t sampleCount(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

double timeOf(std::size_t i) {
  return static_cast<double>(i) / kSampleRate;
}

// A quick rise, then an exponential fall, and a short fade to exact silence at the end so the
// sound never stops with a click.
double envelope(double t, double length, double attack, double decay) {
  const double rise = std::min(1.0, t / attack);
  const double fall = std::exp(-t / decay);
  const double fadeOut = std::clamp((length - t) / 0.012, 0.0, 1.0);
  return rise * fall * fadeOut;
}

// Scales the loudest sample to `peak` of full scale and converts to 16 bits.
Samples toPcm(const std::vector<double>& wave, double peak) {
  double loudest = 0.0;
  for (double v : wave) loudest = std::max(loudest, std::abs(v));
  const double gain = loudest > 0.0 ? peak * 32767.0 / loudest : 0.0;
  Samples pcm;
  pcm.reserve(wave.size());
  for (double v : wave) pcm.push_back(static_cast<std::int16_t>(std::lround(v * gain)));
  return pcm;
}

void putText(std::vector<unsigned char>& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<unsigned char>(c));
}

// Wave files are little-endian whatever machine writes them.
void putLittle(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

Samples laserBlip() {
  constexpr double kLength = 0.15;
  std::vector<double> wave(sampleCount(kLength));
  double phase = 0.0;
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double t = timeOf(i);
    // The pitch drops fast from high to low: the "pew".
    const double frequency = 280.0 + 1700.0 * std::exp(-t / 0.035);
    phase += kTwoPi * frequency / kSampleRate;
    // A softly clipped sine is brighter than a pure one and cuts through the crunches.
    const double tone = std::tanh(2.5 * std::sin(phase));
    wave[i] = tone * envelope(t, kLength, 0.003, 0.06);
  }
  return toPcm(wave, 0.7);
}

Samples crunch() {
  constexpr double kLength = 0.3;
  std::mt19937 rng(4411);
  std::vector<double> wave(sampleCount(kLength));
  double rumble = 0.0;
  double grit = 0.0;
  double thumpPhase = 0.0;
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double t = timeOf(i);
    // Noise through a low-pass filter that closes over time: a bright crack turning into rumble.
    const double cutoff = 300.0 + 5000.0 * std::exp(-t / 0.04);
    const double pole = 1.0 - std::exp(-kTwoPi * cutoff / kSampleRate);
    rumble += pole * (between(rng, -1.0, 1.0) - rumble);
    // Held noise values, changed at random moments, give the crunchy crackle of breaking stone.
    if (unit(rng) < 0.08) grit = between(rng, -1.0, 1.0);
    // A falling low tone gives the hit its weight.
    thumpPhase += kTwoPi * (45.0 + 90.0 * std::exp(-t / 0.05)) / kSampleRate;
    const double thump = std::sin(thumpPhase) * std::exp(-t / 0.09);
    wave[i] = (1.0 * rumble + 0.35 * grit * std::exp(-t / 0.06) + 0.8 * thump) *
              envelope(t, kLength, 0.002, 0.11);
  }
  return toPcm(wave, 0.8);
}

std::vector<unsigned char> encodeWave(const Samples& samples) {
  constexpr std::uint32_t kChannels = 1;
  constexpr std::uint32_t kBytesPerSample = 2;
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBytesPerSample);

  std::vector<unsigned char> out;
  putText(out, "RIFF");
  putLittle(out, 36 + dataBytes, 4);
  putText(out, "WAVE");
  putText(out, "fmt ");
  putLittle(out, 16, 4);  // size of the format block
  putLittle(out, 1, 2);   // PCM
  putLittle(out, kChannels, 2);
  putLittle(out, kSampleRate, 4);
  putLittle(out, kSampleRate * kChannels * kBytesPerSample, 4);  // bytes per second
  putLittle(out, kChannels * kBytesPerSample, 2);                // bytes per frame
  putLittle(out, 8 * kBytesPerSample, 2);                        // bits per sample
  putText(out, "data");
  putLittle(out, dataBytes, 4);
  for (std::int16_t s : samples) putLittle(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

}  // namespace graviks::assetgen
