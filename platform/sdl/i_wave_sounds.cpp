// SPDX-License-Identifier: MIT
// The sound edition's sounds: the wave player behind the program's Sounds.
#include "platform/sdl/i_main.h"
#include "platform/sdl/i_sound.h"

namespace graviks::platform {
namespace {

class WaveSounds final : public Sounds {
 public:
  void play(std::string_view file) override { player_.play(file); }
  void setLevel(double level) override { player_.setLevel(level); }
  bool close() override { return player_.close(); }

 private:
  SdlWavePlayer player_;
};

}  // namespace

std::unique_ptr<Sounds> openWavePlayer() {
  return std::make_unique<WaveSounds>();
}

}  // namespace graviks::platform
