// sounds-heard RECORDING NAME=WAVE...: names, in order, the sounds that SDL's disk audio driver
// recorded (44100 Hz, signed 16-bit, stereo) from a program's run, each recognised as the exact
// samples of one of the given 16-bit PCM wave files, played alone. Prints the names on one line,
// separated by spaces. Exits 1, naming the place, when the recording holds anything else.
// SDL turns a mono sound into stereo through floating point, so a recorded sample may be off by a
// unit or two from the file's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Frame {
  std::int16_t left = 0, right = 0;
  bool operator==(const Frame&) const = default;
};
using Frames = std::vector<Frame>;

constexpr int kTolerance = 2;

struct Sound {
  std::string name;
  Frames frames;
  std::size_t lead = 0;  // frames of silence before the first sound
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t little(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) {
    v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

Frame frame(std::uint32_t left, std::uint32_t right) {
  return {static_cast<std::int16_t>(left), static_cast<std::int16_t>(right)};
}

bool near(const Frame& heard, const Frame& played) {
  return std::abs(heard.left - played.left) <= kTolerance &&
         std::abs(heard.right - played.right) <= kTolerance;
}

// The frames of a 16-bit PCM wave file at 44100 Hz, mono sounds heard on both sides.
std::optional<Frames> waveFrames(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    return std::nullopt;
  }
  std::uint32_t channels = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view id = bytes.substr(at, 4);
    const std::size_t size = little(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    if (body + size > bytes.size()) return std::nullopt;
    if (id == "fmt " && size >= 16) {
      channels = little(bytes, body + 2, 2);
      if (little(bytes, body, 2) != 1 || little(bytes, body + 4, 4) != 44100 ||
          little(bytes, body + 14, 2) != 16 || (channels != 1 && channels != 2)) {
        return std::nullopt;
      }
    }
    if (id == "data" && channels != 0) {
      Frames frames;
      for (std::size_t i = body; i + 2 * channels <= body + size; i += 2 * channels) {
        const std::uint32_t left = little(bytes, i, 2);
        frames.push_back(frame(left, channels == 2 ? little(bytes, i + 2, 2) : left));
      }
      return frames;
    }
    at = body + size + size % 2;
  }
  return std::nullopt;
}

std::size_t leadingSilence(const Frames& frames, std::size_t from) {
  while (from < frames.size() && frames[from] == Frame{}) ++from;
  return from;
}

bool matchesAt(const Frames& recording, std::size_t at, const Frames& sound) {
  if (at + sound.size() > recording.size()) return false;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    if (!near(recording[at + i], sound[i])) return false;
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
    const std::optional<Frames> frames =
        eq == std::string::npos ? std::nullopt : waveFrames(readFile(arg.substr(eq + 1)));
    if (!frames || leadingSilence(*frames, 0) == frames->size()) {
      std::fprintf(stderr, "sounds-heard: '%s' is not NAME=WAVE of a 16-bit sound\n", argv[i]);
      return 2;
    }
    sounds.push_back({arg.substr(0, eq), *frames, leadingSilence(*frames, 0)});
  }
  const std::string raw = readFile(argv[1]);
  Frames recording;
  for (std::size_t i = 0; i + 4 <= raw.size(); i += 4) {
    recording.push_back(frame(little(raw, i, 2), little(raw, i + 2, 2)));
  }

  std::string heard;
  for (std::size_t at = leadingSilence(recording, 0); at < recording.size();) {
    const Sound* found = nullptr;
    for (const Sound& sound : sounds) {
      if (at >= sound.lead && matchesAt(recording, at - sound.lead, sound.frames)) found = &sound;
    }
    if (found == nullptr) {
      std::printf("%s\n", heard.c_str());
      std::fprintf(stderr, "sounds-heard: at %.3f s the recording holds none of the sounds alone\n",
                   static_cast<double>(at) / 44100);
      return 1;
    }
    heard += (heard.empty() ? "" : " ") + found->name;
    at = leadingSilence(recording, at - found->lead + found->frames.size());
  }
  std::printf("%s\n", heard.c_str());
  return 0;
}
