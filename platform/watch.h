// SPDX-License-Identifier: MIT
// Watching a recorded game: the recording read and checked whole before anything is shown, by
// replaying it with the game's own code to its `# final` state, then played event by event on a
// runner whose port shows it. Every platform that watches shares this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editions/edition.h"
#include "game/state/host.h"
#include "game/state/timer.h"
#include "platform/runner.h"
#include "platform/tick_schedule.h"

namespace graviks::platform {

// The largest recording watched: about a day of busy play.
inline constexpr std::size_t kMaxWatchedBytes = std::size_t{256} << 20;
// The most ticks a recording watched holds: a day of play has about eight million. It bounds the
// time its check takes, whatever a hostile recording's tick counts say.
inline constexpr std::size_t kMaxWatchedTicks = std::size_t{1} << 24;

// One line of a recording, as the runner is given it.
struct RecordedEvent {
  enum class Kind : std::uint8_t { kTick, kMove, kDown, kOuter, kSet };
  Kind kind = Kind::kTick;
  Timer timer = Timer::MoveRocks;  // kTick
  std::int16_t button = 0;         // kDown: the MouseButton's code
  std::int32_t count = 1;          // kTick: the ticks in a row
  std::int32_t cutAtBox = 0;       // the event stops at this message box, as the game did; 0 never
  float x = 0, y = 0;              // kMove, kDown: twips; kOuter: the outer size
  std::uint32_t line = 0;          // its line in the recording, from 1
  std::uint32_t set = 0;           // kSet: its place in RecordedGame::setLines
};

// A recording that cannot be watched: the message names the line at fault.
struct BadRecording {
  std::string message;
};

struct RecordedGame {
  std::vector<RecordedEvent> events;
  std::vector<std::string> setLines;
  std::string finalState;  // the `# final` line's state, as the driver's `dump` prints it
};

// The port of a runner that plays a recording reads the outer size from here, tells boxes and
// the program's end here, and plays events through play().
class RecordedInput {
 public:
  // The rules' game over ended the program: no event of the recording comes after it.
  struct GameEnded {};

  OuterSize outer = kDefaultOuterSize;  // the size the recording last said

  // From the port's messageBox(): throws EventCut at the box the recorded game stopped at (the
  // program ended with it open): the rest of the event never ran.
  struct EventCut {};
  void boxShown() {
    if (cutAtBox_ > 0 && --cutAtBox_ == 0) throw EventCut{};
  }

  // Plays one step of the event on the runner: one tick of a tick line, or the event. Throws
  // GameEnded when the port's end() does (the rules' game over).
  void play(GameRunner& runner, const RecordedGame& game, const RecordedEvent& event);

 private:
  std::int32_t cutAtBox_ = 0;
};

// Reads a recording of the edition and replays it with no window; returns it when it ends in its
// own `# final` state. Throws BadRecording for a recording of another edition or version, a
// damaged or cut one, or one whose replay ends elsewhere.
RecordedGame readRecording(const Edition& edition, std::string_view text);

// Throws BadRecording for a file of this many bytes past kMaxWatchedBytes: checked before the
// file is read.
void checkWatchedSize(std::uint64_t bytes);

// A checked recording played on a runner at the pace of the game's own timers: each tick one
// interval of its timer after the one before, divided by the speed; the other events at once
// after the event before them. The runner's port shows the frames and reports boxes and the end
// to `input`.
class WatchPlayer {
 public:
  WatchPlayer(const RecordedGame& game, GameRunner& runner, RecordedInput& input,
              const Intervals& intervals, Clock::time_point start);

  // When the next step is due; none while paused or once the recording has ended.
  std::optional<Clock::time_point> next() const;
  // Runs every step due at `now`.
  void runDue(Clock::time_point now);
  // Hears each tick played, with the moment it was due (the timing log).
  std::function<void(Timer, Clock::time_point)> ticked;
  // What the end's notice says Escape does: a watch started from the best scores' screen goes
  // back to it.
  std::string escapeAtEnd = "Escape: close the window";
  // Pauses, or plays on from now.
  void pause(Clock::time_point now);
  bool paused() const { return paused_.has_value(); }
  // While paused: runs the next step (one tick of a tick line, or one event) at once.
  void stepOne();
  // The speed from now on: 1, 2, 4 or 8 times the game's own.
  void speed(int times, Clock::time_point now);
  int speed() const { return speed_; }
  // The recording has been played to its end (its last event, or the rules' game over).
  bool ended() const { return ended_; }
  // Where the recorded mouse was last, in twips of the client area; none before it moved.
  std::optional<std::pair<float, float>> pointer() const { return pointer_; }
  // A message box of the rules, from the port's messageBox() after input.boxShown(): a watch
  // shows its text over the field for kBoxShown (divided by the speed), the game standing, and
  // then goes on, as the recording's next event says the box had closed. A modal box would stop
  // the watch until someone closed it.
  void boxShown(std::string_view prompt, Clock::time_point now);
  // A key of the watch's: false for Stop, which ends the watch.
  enum class Key { kPause, kStep, kSpeed1, kSpeed2, kSpeed4, kSpeed8, kStop };
  bool key(Key key, Clock::time_point now);
  // What the frame shows besides the game: the pointer mark, the notice of a pause, a box or the
  // end.
  void decorate(Frame& frame) const;
  // Whether that may have changed since the last call: the frame must be built again.
  bool takeChanged() { return std::exchange(changed_, false); }

 private:
  // Runs the next step, due at `due`.
  void step(Clock::time_point due);

  const RecordedGame& game_;
  GameRunner& runner_;
  RecordedInput& input_;
  Intervals intervals_;
  std::size_t event_ = 0;         // the event played next
  std::int32_t tickOfEvent_ = 0;  // of a tick line: the ticks of it played so far
  std::array<std::optional<Clock::time_point>, kTimerCount> lastTick_{};
  Clock::time_point last_;                   // when the last step was due
  std::optional<Clock::time_point> paused_;  // since when
  int speed_ = 1;
  bool ended_ = false;
  std::optional<std::pair<float, float>> pointer_;
  std::string box_;  // the text of the box shown last, until the next step
  bool changed_ = true;
};

// How long a watch shows a message box's text, at speed 1.
inline constexpr std::chrono::milliseconds kBoxShown{2000};

}  // namespace graviks::platform
