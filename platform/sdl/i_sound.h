// SPDX-License-Identifier: MIT
// The wave player on SDL's audio device: plays short wave files, mixed by the game itself, without
// ever making the caller wait.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

namespace graviks {

class SdlWavePlayer {
 public:
  // How long closing waits for the worker; it may be stuck inside the sound system (a sound server
  // that never answers, a device that never takes its samples) for good.
  static constexpr std::chrono::milliseconds kCloseWait{400};

  SdlWavePlayer();
  // Closes the player if close() has not, leaving a stuck worker behind.
  ~SdlWavePlayer();
  SdlWavePlayer(const SdlWavePlayer&) = delete;
  SdlWavePlayer& operator=(const SdlWavePlayer&) = delete;

  // Starts the named wave file playing and returns at once. A file that cannot be found, read or
  // decoded, or a machine with no sound device, means no sound and nothing else. A request that
  // waits long because the worker is held up in the sound system is dropped, not played late.
  void play(std::string_view file);
  // The level of the sounds started from now on, 0 to 1 (as the files have them, the default).
  void setLevel(double level) { level_ = level; }

  // Stops the worker and waits at most kCloseWait for it to close the device. Returns false when
  // it did not finish: it is left running, and the sound system must not be shut down under it
  // (no SDL_Quit); the program should end without waiting on it.
  bool close();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;  // shared with the worker, which may outlive the player
  std::jthread worker_;
  double level_ = 1;
};

}  // namespace graviks
