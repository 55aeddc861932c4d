// SPDX-License-Identifier: MIT
// The game program: one window, its event loop, and the game reaching the platform through it.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "editions/edition.h"

namespace graviks::platform {

// What plays the sound edition's sounds. Only the sound edition's program is built with one, so
// that the silent edition neither links nor loads the sound libraries.
class Sounds {
 public:
  virtual ~Sounds() = default;
  // Starts the named wave file playing and returns at once.
  virtual void play(std::string_view file) = 0;
  // The level the sounds play at from now on, 0 to 1 (as the wave files have them).
  virtual void setLevel(double level) = 0;
  // Stops playing and closes the device. False when the sound system did not let go in time: the
  // program must then end without shutting SDL down or running exit handlers that wait on it.
  virtual bool close() = 0;
};
using OpenSounds = std::unique_ptr<Sounds> (*)();

// The wave player, from the library graviks_sound.
std::unique_ptr<Sounds> openWavePlayer();

// Runs the program of the edition with the command-line arguments after its name, its sounds
// opened with openSounds (null for none). Returns its exit status, or does not return when the
// game ends the program.
int runProgram(const Edition& edition, std::span<const char* const> args, OpenSounds openSounds);

}  // namespace graviks::platform
