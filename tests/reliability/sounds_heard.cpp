// SPDX-License-Identifier: MIT
// sounds-heard RECORDING NAME=WAVE...: names, in order, the sounds that SDL's disk audio driver
// recorded from a program's run, each recognised as the samples of one of the given wave files,
// played alone. Prints the names on one line, separated by spaces. Exits 1, naming the place,
// when the recording holds anything else.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/lib/files.h"
#include "tests/lib/recording.h"

using namespace graviks::recording;
using graviks::test_files::readFile;

namespace {

// SDL turns a mono sound into stereo through floating point, so a recorded sample may be off by
// a unit or two from the file's.
constexpr int kTolerance = 2;

struct Sound {
  std::string name;
  Frames frames;
  std::size_t lead = 0;  // frames of silence before the first sound
};

std::size_t leadingSilence(const Frames& frames, std::size_t from) {
  while (from < frames.size() && frames[from] == Frame{}) ++from;
  return from;
}

bool matchesAt(const Frames& recording, std::size_t at, const Frames& sound) {
  if (at + sound.size() > recording.size()) return false;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    if (!near(recording[at + i], sound[i], kTolerance)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sounds-heard RECORDING NAME=WAVE...\n");
    return 2;
  }
  std::vector<Sound> sounds;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    std::string why;
    const std::optional<std::string> bytes =
        eq == std::string::npos ? std::nullopt : readFile(arg.substr(eq + 1));
    const std::optional<Frames> frames = bytes ? waveFrames(*bytes, why) : std::nullopt;
    if (!frames || leadingSilence(*frames, 0) == frames->size()) {
      std::fprintf(stderr, "sounds-heard: '%s' is not NAME=WAVE of a 16-bit sound\n", argv[i]);
      return 2;
    }
    sounds.push_back({arg.substr(0, eq), *frames, leadingSilence(*frames, 0)});
  }
  const Frames recording = recordedFrames(readFile(argv[1]).value_or(""));

  std::string heard;
  for (std::size_t at = leadingSilence(recording, 0); at < recording.size();) {
    const Sound* found = nullptr;
    for (const Sound& sound : sounds) {
      if (at >= sound.lead && matchesAt(recording, at - sound.lead, sound.frames)) found = &sound;
    }
    if (found == nullptr) {
      std::printf("%s\n", heard.c_str());
      std::fprintf(stderr, "sounds-heard: at %.3f s the recording holds none of the sounds alone\n",
                   static_cast<double>(at) / kRecordingRate);
      return 1;
    }
    heard += (heard.empty() ? "" : " ") + found->name;
    at = leadingSilence(recording, at - found->lead + found->frames.size());
  }
  std::printf("%s\n", heard.c_str());
  return 0;
}
