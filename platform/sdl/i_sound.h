// The wave player: plays short wave files without ever making the caller wait.
#pragma once

#include <memory>
#include <string_view>

namespace graviks {

class WavePlayer {
 public:
  WavePlayer();
  ~WavePlayer();
  WavePlayer(const WavePlayer&) = delete;
  WavePlayer& operator=(const WavePlayer&) = delete;

  // Starts the named wave file playing and returns at once. A file that cannot be found, read or
  // decoded, or a machine with no sound device, means no sound and nothing else.
  void play(std::string_view file);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace graviks
