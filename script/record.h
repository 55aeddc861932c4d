// SPDX-License-Identifier: MIT
// Recording a real game as a script of the driver's own language: the events in the order the game
// handled them, the outer sizes it read, and at the end the state it reached. Replayed by
// graviks-headless, a recording must end in exactly that state.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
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
// What starts a recording's last line, before the state its game ended in as `dump` prints it.
inline constexpr std::string_view kFinalLineStart = "# final ";

// Where a recording's text goes: a file, memory, a store. It takes whole lines, in order.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Appends the lines. Nothing when they went in; otherwise why not, and the sink takes nothing
  // more: what it holds ends at its last whole line.
  virtual std::optional<std::string> append(std::string_view lines) = 0;
  // The recording as the player's messages name it: "the recording 'PATH'".
  virtual std::string name() const = 0;
};

// A recording written to the file at path, created or emptied. Throws std::runtime_error, saying
// why, when the file cannot be created, or when it is the file `fixture` (the test fixture the
// game is about to read, if any), which it would destroy. A path the player names may be anything
// written to (a pipe, a terminal); a file the game keeps in the player's folders is a plain file,
// and a symbolic link or anything else found there is refused, never followed.
class FileSink final : public RecordSink {
 public:
  enum class Kind : std::uint8_t { kNamedByPlayer, kKeptByGame };
  FileSink(const std::string& path, const char* fixture, Kind kind = Kind::kNamedByPlayer);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  std::optional<std::string> append(std::string_view lines) override;
  std::string name() const override;

 private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t written_ = 0;  // the bytes of whole lines in the file
};

// A recording kept in memory, up to `limit` bytes: a longer one goes on into the sink that
// `overflow` makes (the store, as it grows), with what memory held written first. Without an
// overflow, or when it cannot make one, the recording stops at the limit.
class MemorySink final : public RecordSink {
 public:
  using Overflow = std::unique_ptr<RecordSink> (*)(void* context);
  explicit MemorySink(std::size_t limit, Overflow overflow = nullptr, void* context = nullptr)
      : limit_(limit), overflow_(overflow), context_(context) {}
  std::optional<std::string> append(std::string_view lines) override;
  std::string name() const override;
  // What memory holds: the whole recording, unless it went on into the overflow's sink.
  const std::string& text() const { return text_; }
  // The sink the recording went on into, past the limit; null until then.
  const RecordSink* overflowed() const { return spilled_.get(); }

 private:
  std::size_t limit_;
  Overflow overflow_;
  void* context_;
  std::string text_;
  std::unique_ptr<RecordSink> spilled_;
};

// Lines a continued game's recording holds already (the part played before the game was kept,
// cut between two events, without a final state), and the outer size the game last read then.
struct RecordedSoFar {
  std::string_view lines;
  OuterSize outer;
};

class Recorder {
 public:
  // Starts a recording into memory and, if given, into `also` as well (a file for a test or a
  // bug report), its first line naming the program, its version and edition; or, given `before`,
  // goes on with a continued game's recording: its lines go into the sinks first.
  Recorder(const Edition& edition, std::unique_ptr<MemorySink> memory,
           std::unique_ptr<RecordSink> also = nullptr,
           std::optional<RecordedSoFar> before = std::nullopt);
  // Starts a recording into the file at path only (FileSink).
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
  // The lines recorded so far, without a final state, as a game kept now carries them: called
  // between two events, with no box open. Nothing when memory no longer holds the whole
  // recording (it went on into the store, or stopped).
  std::optional<std::string> soFar() const;
  // The recording in memory, taken away once it is finished; null when there is none.
  std::unique_ptr<MemorySink> takeMemory() { return std::move(memory_); }

 private:
  void begin(std::string event);
  // Writes out all that is recorded before the event being handled.
  void flush();
  // Moves the event just handled into the recording, merging ticks of one timer.
  void settle();
  void writeTicks();
  void write();

  // Writes the buffer into the sink; false, with a message, when it could not.
  bool writeTo(RecordSink& sink);

  std::unique_ptr<MemorySink> memory_;  // null once it has stopped, or never given
  std::unique_ptr<RecordSink> also_;    // likewise
  std::string_view program_;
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
