// SPDX-License-Identifier: MIT
// Recording a real game as a script of the driver's own language: the events in the order the game
// handled them, the outer sizes it read, and at the end the state it reached. Replayed by
// graviks-headless, a recording must end in exactly that state.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editions/edition.h"
#include "game/state/game.h"
#include "game/state/host.h"
#include "game/state/timer.h"

namespace graviks::script {

// A recording's first line: a comment naming the program, its version and edition. The driver
// knows a recording by it, and that a recording is written in whole lines.
std::string recordingHeader(const Edition& edition);
bool isRecordingHeader(std::string_view line);

class Recorder {
 public:
  // Starts a recording into the file at path, its first line naming the program, its version and
  // edition. Throws std::runtime_error, saying why, when the file cannot be created, or when it is
  // the file `fixture` (the test fixture the game is about to read, if any), which it would
  // destroy.
  Recorder(const std::string& path, const Edition& edition, const char* fixture);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // A `set` line of the fixture applied after start-up.
  void fixtureLine(std::string_view line);

  // The event the game handles next; it is written once it has been handled, after any outer size
  // that the game reads while handling it.
  void tick(Timer timer);
  void move(float x, float y);
  void down(MouseButton button, float x, float y);
  // The game has read the window's outer size; written when it differs from the last one written.
  void outerRead(OuterSize size);

  // The game shows a message box while handling the event: all that is recorded before the event
  // is written out, as the box may stay open for long. boxClosed() when it has been closed (or
  // could not be shown).
  void boxOpened();
  void boxClosed();
  // The program ends: the last event, then `# final ` and the state as the driver's `dump` prints
  // it. Nothing is recorded after it. An event whose handler has a message box open is written
  // after a `cut-at-box N` line, so that its replay stops where the game stopped.
  void finish(const Game& game, std::uint64_t draws);

 private:
  void begin(std::string event);
  // Writes out all that is recorded before the event being handled.
  void flush();
  // Moves the event just handled into the recording, merging ticks of one timer.
  void settle();
  void writeTicks();
  void write();

  std::string path_;
  std::string_view program_;
  int fd_ = -1;                     // -1 once the recording has stopped
  std::uint64_t written_ = 0;       // the bytes of whole lines in the file
  std::string buffer_;              // whole lines not yet written to the file
  std::optional<Timer> tickTimer_;  // consecutive ticks handled and not yet in buffer_
  long tickCount_ = 0;
  std::optional<Timer> currentTick_;  // the event being handled: a tick, or
  std::string currentLine_;           // a mouse event's line
  std::optional<OuterSize> outer_;    // the last outer size written
  int boxes_ = 0;                     // the message boxes the event has shown so far
  bool boxOpen_ = false;              // the last of them is open
  std::chrono::steady_clock::time_point lastWrite_ = std::chrono::steady_clock::now();
};

}  // namespace graviks::script
