// SPDX-License-Identifier: MIT
// sound-match RECORDING WAVE...
//
// Tells whether a recording of SDL's disk audio driver holds exactly the given wave files,
// started in this order, mixed over silence, and then at least 0.1 s of silence. Samples may be
// off by two: a mono file reaches stereo through SDL's conversion to floats and back, which
// brings a loud sample back one step off, and two sounds may overlap.
//
// Exit status: 0 it does; 1 it does not; 3 not yet: the recording is too short to tell; 2 bad
// arguments or an unreadable file.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/lib/files.h"
#include "tests/lib/recording.h"

using namespace graviks::recording;
using graviks::test_files::readFile;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: sound-match RECORDING WAVE...\n";
    return 2;
  }
  const std::optional<std::string> recorded = readFile(argv[1]);
  if (!recorded) {
    std::cerr << "sound-match: cannot read " << argv[1] << '\n';
    return 2;
  }
  std::vector<Frames> sounds;
  for (int i = 2; i < argc; ++i) {
    std::string why;
    const std::optional<std::string> bytes = readFile(argv[i]);
    std::optional<Frames> sound = bytes ? waveFrames(*bytes, why) : std::nullopt;
    if (!sound) {
      std::cerr << "sound-match: " << argv[i] << ": " << (bytes ? why : "cannot read") << '\n';
      return 2;
    }
    sounds.push_back(std::move(*sound));
  }
  const Verdict verdict = compareMix(recordedFrames(*recorded), sounds, 2);
  switch (verdict.state) {
    case Verdict::State::kMatch:
      return 0;
    case Verdict::State::kNotYet:
      std::cout << "not yet: " << verdict.why << '\n';
      return 3;
    case Verdict::State::kWrong:
      break;
  }
  std::cout << verdict.why << '\n';
  return 1;
}
