// SPDX-License-Identifier: MIT
// Reading what SDL's disk audio driver records (44100 Hz, signed 16-bit little-endian, stereo)
// and the 16-bit PCM wave files that should be in it, and telling whether a recording holds
// exactly some sounds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace graviks::recording {

constexpr std::size_t kRecordingRate = 44100;

struct Frame {
  int left = 0, right = 0;
  bool operator==(const Frame&) const = default;
};
using Frames = std::vector<Frame>;

// Whole frames only: the driver may be in the middle of writing one.
Frames recordedFrames(std::string_view bytes);

// A 16-bit PCM wave file at 44100 Hz, mono or stereo, as the stereo frames it plays as; or
// nothing, with the reason in why.
std::optional<Frames> waveFrames(std::string_view bytes, std::string& why);

// Whether two frames are the same give or take `tolerance` on each side.
bool near(Frame a, Frame b, int tolerance);

struct Verdict {
  enum class State { kMatch, kNotYet, kWrong } state;
  std::string why;
};

// Whether the recording holds exactly these sounds, started in this order, mixed over silence,
// and then at least 0.1 s of silence; kNotYet while it is too short to tell. Each sound is
// placed where the recording first differs from the sounds placed before it, less the sound's
// own leading silence; overlapping sounds add up and clip as the mixer clips them. Samples may
// be off by `tolerance`.
Verdict compareMix(const Frames& recording, const std::vector<Frames>& sounds, int tolerance);

}  // namespace graviks::recording
