// SPDX-License-Identifier: MIT
#include "tests/lib/recording.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace graviks::recording {
namespace {

// Reads `size` bytes from `at` as an unsigned little-endian number, taking the last byte first and
// shifting it up; the caller keeps `at + size` within `bytes` and `size` at most 4. For example,
// bytes 0x34 0x12 with size 2 give 0x1234.
std::uint32_t little(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// The cast to a signed 16-bit value makes 0xFF 0xFF read as -1, not 65535.
int sample(std::string_view bytes, std::size_t at) {
  return static_cast<std::int16_t>(little(bytes, at, 2));
}

// Keeps each side of a summed frame within the signed 16-bit range, so expected values can be
// compared with recorded ones.
Frame clip(Frame f) {
  return {std::clamp(f.left, -32768, 32767), std::clamp(f.right, -32768, 32767)};
}

}  // namespace

// Each frame is 4 bytes, left sample then right; the division drops a trailing partial frame, so
// 10 bytes give 2 frames.
Frames recordedFrames(std::string_view bytes) {
  Frames frames(bytes.size() / 4);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i] = {sample(bytes, 4 * i), sample(bytes, 4 * i + 2)};
  }
  return frames;
}

std::optional<Frames> waveFrames(std::string_view bytes, std::string& why) {
  // A RIFF header is 12 bytes: "RIFF", a 4-byte size that is not checked, then "WAVE".
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    why = "not a RIFF wave file";
    return std::nullopt;
  }
  std::uint32_t channels = 0, rate = 0, bits = 0, format = 0;
  // Walks the chunks, each an 8-byte header (id, little-endian size) and then its body; the walk
  // stops when fewer than 8 bytes remain.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view id = bytes.substr(at, 4);
    const std::size_t size = little(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    // A chunk claiming more bytes than remain ends the walk, and the file is reported as having no
    // data chunk.
    if (body + size > bytes.size()) break;
    // The fmt body holds the format code at 0, the channels at 2, the rate at 4 and the bits per
    // sample at 14; a shorter fmt chunk is passed over.
    if (id == "fmt " && size >= 16) {
      format = little(bytes, body, 2);
      channels = little(bytes, body + 2, 2);
      rate = little(bytes, body + 4, 4);
      bits = little(bytes, body + 14, 2);
    } else if (id == "data") {
      // The values checked are those of the last fmt chunk before data; a data chunk with no fmt
      // before it leaves format 0 and is refused here.
      if (format != 1 || bits != 16 || rate != kRecordingRate || (channels != 1 && channels != 2)) {
        why = "not 16-bit PCM at 44100 Hz, mono or stereo";
        return std::nullopt;
      }
      // Each frame takes 2 bytes per channel: 8 bytes give 2 stereo frames or 4 mono ones, and a
      // trailing partial frame is dropped.
      Frames frames(size / (2 * channels));
      for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::size_t first = body + 2 * channels * i;
        frames[i].left = sample(bytes, first);
        frames[i].right = channels == 2 ? sample(bytes, first + 2) : frames[i].left;
      }
      return frames;
    }
    // Chunk bodies are padded to an even length, so an odd size skips one byte more.
    at = body + size + size % 2;
  }
  why = "no data chunk after its format chunk";
  return std::nullopt;
}

bool near(Frame a, Frame b, int tolerance) {
  return std::abs(a.left - b.left) <= tolerance && std::abs(a.right - b.right) <= tolerance;
}

Verdict compareMix(const Frames& recording, const std::vector<Frames>& sounds, int tolerance) {
  using State = Verdict::State;
  // The sum of the sounds placed so far, before clipping.
  Frames sum(recording.size());
  const auto expected = [&](std::size_t i) { return clip(sum[i]); };
  // `from` is where the previous sound was placed, and each search starts there; `end` is the
  // furthest frame reached by any placed sound.
  std::size_t from = 0, end = 0;
  for (std::size_t k = 0; k < sounds.size(); ++k) {
    const Frames& sound = sounds[k];
    const std::string which = "sound " + std::to_string(k + 1);
    const auto firstHeard = std::find_if(sound.begin(), sound.end(),
                                         [&](Frame f) { return !near(f, Frame{}, tolerance); });
    // The number of leading frames within tolerance of silence; a sound that is silent throughout
    // gives its whole size.
    const auto lead = static_cast<std::size_t>(firstHeard - sound.begin());
    std::size_t first = from;
    while (first < recording.size() && near(recording[first], expected(first), tolerance)) {
      ++first;
    }
    if (first == recording.size()) return {State::kNotYet, which + " not heard"};
    // For example, with the previous sound placed at 100 and a lead of 50, a first difference at
    // 120 would put this sound's start at 70, before the previous one started.
    if (first < from + lead) {
      return {State::kWrong, "frame " + std::to_string(first) + ": something sounds before " +
                                 which + " can have started"};
    }
    // For example, a first difference at 500 with a lead of 20 places the sound at 480.
    const std::size_t start = first - lead;
    if (start + sound.size() > recording.size()) {
      return {State::kNotYet, which + " not heard to its end"};
    }
    // The sum stays unclipped here, so overlapping sounds add up before `expected` clips them.
    for (std::size_t i = 0; i < sound.size(); ++i) {
      sum[start + i].left += sound[i].left;
      sum[start + i].right += sound[i].right;
    }
    from = start;
    end = std::max(end, start + sound.size());
  }
  // The whole recording is checked against the clipped sum, which catches anything extra and any
  // placed sound whose later frames differ.
  for (std::size_t i = 0; i < recording.size(); ++i) {
    if (!near(recording[i], expected(i), tolerance)) {
      const Frame want = expected(i);
      return {State::kWrong,
              "frame " + std::to_string(i) + " is (" + std::to_string(recording[i].left) + ", " +
                  std::to_string(recording[i].right) + "), not (" + std::to_string(want.left) +
                  ", " + std::to_string(want.right) + "): the recording holds something else"};
    }
  }
  // 44100 / 10 is 4410 frames: a last sound ending at frame 10000 needs a recording of at least
  // 14410 frames.
  if (recording.size() < end + kRecordingRate / 10) {
    return {State::kNotYet, "no silence after the sounds"};
  }
  return {State::kMatch, ""};
}

}  // namespace graviks::recording
