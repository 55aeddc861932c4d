// sound-match RECORDING WAVE...
//
// Tells whether a recording of SDL's disk audio driver (44100 Hz, signed 16-bit little-endian,
// stereo) holds exactly the given wave files, started in this order, mixed over silence, and
// then at least 0.1 s of silence. Each sound is placed where the recording first differs from
// the sounds placed before it; overlapping sounds add up and clip as the mixer clips them.
// Samples may be off by kTolerance: a mono file reaches stereo through SDL's conversion to floats
// and back, which brings a loud sample back one step off, and two sounds may overlap.
//
// Exit status: 0 it does; 1 it does not; 3 not yet: the recording is too short to tell; 2 bad
// arguments or an unreadable file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kRate = 44100;
constexpr int kTolerance = 2;

struct Frame {
  int left = 0, right = 0;
};

bool near(Frame a, Frame b) {
  return std::abs(a.left - b.left) <= kTolerance && std::abs(a.right - b.right) <= kTolerance;
}
using Frames = std::vector<Frame>;

std::optional<std::string> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

int sample(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(little(bytes, at, 2));
}

// Whole frames only: the driver may be in the middle of writing one.
Frames readRecording(const std::string& bytes) {
  Frames frames(bytes.size() / 4);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i] = {sample(bytes, 4 * i), sample(bytes, 4 * i + 2)};
  }
  return frames;
}

// A 16-bit PCM wave file at 44100 Hz, mono or stereo, as the stereo frames it plays as.
std::optional<Frames> readWave(const std::string& bytes, std::string& why) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    why = "not a RIFF wave file";
    return std::nullopt;
  }
  std::uint32_t channels = 0, rate = 0, bits = 0, format = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view id(bytes.data() + at, 4);
    const std::size_t size = little(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    if (body + size > bytes.size()) break;
    if (id == "fmt " && size >= 16) {
      format = little(bytes, body, 2);
      channels = little(bytes, body + 2, 2);
      rate = little(bytes, body + 4, 4);
      bits = little(bytes, body + 14, 2);
    } else if (id == "data") {
      if (format != 1 || bits != 16 || rate != kRate || (channels != 1 && channels != 2)) {
        why = "not 16-bit PCM at 44100 Hz, mono or stereo";
        return std::nullopt;
      }
      Frames frames(size / (2 * channels));
      for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::size_t first = body + 2 * channels * i;
        frames[i].left = sample(bytes, first);
        frames[i].right = channels == 2 ? sample(bytes, first + 2) : frames[i].left;
      }
      return frames;
    }
    at = body + size + size % 2;
  }
  why = "no data chunk after its format chunk";
  return std::nullopt;
}

int clip(int value) {
  return std::clamp(value, -32768, 32767);
}

}  // namespace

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
  const Frames recording = readRecording(*recorded);
  std::vector<Frames> sounds;
  for (int i = 2; i < argc; ++i) {
    std::string why;
    const std::optional<std::string> bytes = readFile(argv[i]);
    std::optional<Frames> sound = bytes ? readWave(*bytes, why) : std::nullopt;
    if (!sound) {
      std::cerr << "sound-match: " << argv[i] << ": " << (bytes ? why : "cannot read") << '\n';
      return 2;
    }
    sounds.push_back(std::move(*sound));
  }

  // The sum of the sounds placed so far, before clipping.
  std::vector<Frame> sum(recording.size());
  const auto expected = [&](std::size_t i) { return Frame{clip(sum[i].left), clip(sum[i].right)}; };
  std::size_t from = 0, end = 0;
  for (std::size_t k = 0; k < sounds.size(); ++k) {
    const Frames& sound = sounds[k];
    const std::size_t lead = static_cast<std::size_t>(
        std::find_if(sound.begin(), sound.end(), [](Frame f) { return !near(f, Frame{}); }) -
        sound.begin());
    std::size_t first = from;
    while (first < recording.size() && near(recording[first], expected(first))) ++first;
    if (first == recording.size()) {
      std::cout << "not yet: sound " << k + 1 << " (" << argv[k + 2] << ") not heard\n";
      return 3;
    }
    if (first < from + lead) {
      std::printf("frame %zu: something sounds before sound %zu (%s) can have started\n", first,
                  k + 1, argv[k + 2]);
      return 1;
    }
    const std::size_t start = first - lead;
    if (start + sound.size() > recording.size()) {
      std::cout << "not yet: sound " << k + 1 << " (" << argv[k + 2] << ") not heard to its end\n";
      return 3;
    }
    for (std::size_t i = 0; i < sound.size(); ++i) {
      sum[start + i].left += sound[i].left;
      sum[start + i].right += sound[i].right;
    }
    std::printf("sound %zu starts at frame %zu\n", k + 1, start);
    from = start;
    end = std::max(end, start + sound.size());
  }
  for (std::size_t i = 0; i < recording.size(); ++i) {
    if (!near(recording[i], expected(i))) {
      std::printf("frame %zu is (%d, %d), not (%d, %d): the recording holds something else\n", i,
                  recording[i].left, recording[i].right, expected(i).left, expected(i).right);
      return 1;
    }
  }
  if (recording.size() < end + kRate / 10) {
    std::cout << "not yet: no silence after the sounds\n";
    return 3;
  }
  return 0;
}
