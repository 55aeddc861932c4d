// SPDX-License-Identifier: MIT
#include "platform/watch.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "game/state/mouse_button.h"
#include "platform/frame.h"
#include "script/bad_line.h"
#include "script/dump.h"
#include "script/line_reader.h"
#include "script/record.h"
#include "script/timer_names.h"
#include "script/words.h"

namespace graviks::platform {
namespace {

using script::BadLine;
using script::expectWords;
using script::parseSingle;
using script::parseWhole;
using script::quoted;

[[noreturn]] void refuse(std::size_t line, const std::string& why) {
  throw BadRecording{"line " + std::to_string(line) + ": " + why};
}

// Why a first line that is not this edition's own header is refused.
std::string refusedHeader(const Edition& edition, std::string_view header) {
  // The exact header has already been refused. If it still matches this edition's program and id
  // pattern, only the version differs; if it matches the other edition's, it points the player to
  // that program.
  for (const Edition* named : {&kSoundEdition, &kSilentEdition}) {
    const std::string program(named->program);
    const std::string id(named->id);
    if (!header.starts_with("# " + program + " version ") ||
        !header.ends_with(", " + id + " edition")) {
      continue;
    }
    if (named == &edition) return "a recording of another version of " + program;
    return "a recording of the " + id + " edition; watch it with " + program;
  }
  return "not a recording of this game (its first line names no program, version and edition)";
}

RecordedEvent parseEvent(const std::vector<std::string_view>& words, std::string_view line,
                         RecordedGame& game) {
  RecordedEvent e;
  const std::string_view cmd = words[0];
  // The caller never passes blank lines, so words[0] always exists. The timer is the name's
  // position in kTimerNames. A missing count means 1, and a given count must be at least 1.
  if (cmd == "tick") {
    if (words.size() != 2 && words.size() != 3) {
      throw BadLine{"wrong number of words (expected 'tick rocks|shots|ship [N]')"};
    }
    const auto& names = script::kTimerNames;
    const auto name = std::find(names.begin(), names.end(), words[1]);
    if (name == names.end()) throw BadLine{"unknown timer " + quoted(words[1])};
    e.timer = static_cast<Timer>(name - names.begin());
    e.count = words.size() == 3
                  ? static_cast<std::int32_t>(
                        parseWhole(words[2], "count", 1, std::numeric_limits<std::int32_t>::max()))
                  : 1;
  } else if (cmd == "move" || cmd == "outer") {
    // For "outer", x and y carry the width and height.
    expectWords(words, 3, cmd == "move" ? "move X Y" : "outer W H");
    e.kind = cmd == "move" ? RecordedEvent::Kind::kMove : RecordedEvent::Kind::kOuter;
    e.x = parseSingle(words[1]);
    e.y = parseSingle(words[2]);
  } else if (cmd == "down") {
    expectWords(words, 4, "down B X Y");
    e.kind = RecordedEvent::Kind::kDown;
    e.button = static_cast<std::int16_t>(parseWhole(words[1], "button",
                                                    std::numeric_limits<std::int16_t>::min(),
                                                    std::numeric_limits<std::int16_t>::max()));
    e.x = parseSingle(words[2]);
    e.y = parseSingle(words[3]);
  } else if (cmd == "set") {
    // A copy of the whole line is kept in game.setLines, and the event holds only its index; the
    // line is split into words again when played.
    e.kind = RecordedEvent::Kind::kSet;
    e.set = static_cast<std::uint32_t>(game.setLines.size());
    game.setLines.emplace_back(line);
  } else {
    throw BadLine{quoted(cmd) + " is no event of a recorded game"};
  }
  return e;
}

// A port with no window: replays the recording to check where it ends.
class CheckPort final : public Port {
 public:
  // Boxes go to input_.boxShown, so an event cut at a box stops there as it did in the recorded
  // game. end throws GameEnded out of play. The outer size is the one the recording last set.
  explicit CheckPort(RecordedInput& input) : input_(input) {}
  OuterSize outerSize() override { return input_.outer; }
  void show(const Frame&, const Frame&) override {}
  void playSound(std::string_view) override {}
  void messageBox(std::string_view) override { input_.boxShown(); }
  [[noreturn]] void end() override { throw RecordedInput::GameEnded{}; }
  void runTimers(bool) override {}
  void soundLevel(double) override {}

 private:
  RecordedInput& input_;
};

}  // namespace

void RecordedInput::play(GameRunner& runner, const RecordedGame& game, const RecordedEvent& event) {
  // The box count applies to this event only and is cleared after it. EventCut is swallowed here;
  // GameEnded and BadLine pass on to the caller.
  cutAtBox_ = event.cutAtBox;
  try {
    switch (event.kind) {
      case RecordedEvent::Kind::kTick:
        runner.tick(event.timer);
        break;
      case RecordedEvent::Kind::kMove:
        runner.mouseMove(event.x, event.y);
        break;
      case RecordedEvent::Kind::kDown:
        runner.mouseDown(static_cast<MouseButton>(event.button), event.x, event.y);
        break;
      case RecordedEvent::Kind::kOuter:
        // Only changes the size the port reports from now on; the runner is not called.
        outer = {event.x, event.y};
        break;
      case RecordedEvent::Kind::kSet: {
        const std::string& line = game.setLines[event.set];
        runner.set(script::splitWords(line), line);
        break;
      }
    }
  } catch (const EventCut&) {
    // The rest of the event never ran in the recorded game.
  }
  cutAtBox_ = 0;
}

void checkWatchedSize(std::uint64_t bytes) {
  if (bytes > kMaxWatchedBytes) {
    // kMaxWatchedBytes >> 20 gives 256 in the message.
    throw BadRecording{"it is larger than " + std::to_string(kMaxWatchedBytes >> 20) +
                       " MiB, which no recording of this game is"};
  }
}

RecordedGame readRecording(const Edition& edition, std::string_view text) {
  RecordedGame game;
  std::size_t number = 0;
  std::size_t pos = 0;
  std::int32_t cutAtBox = 0;
  std::size_t ticks = 0;
  bool final = false;
  // Pass one parses every line; pass two replays the events. Every line, the last included, must
  // end in '\n'.
  while (pos < text.size()) {
    ++number;
    const std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) refuse(number, "the recording ends part-way through a line");
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // A line longer than the driver reads is no line of a recording.
    if (line.size() > script::kMaxLineBytes) refuse(number, "line too long");
    if (number == 1) {
      // The first line must equal the edition's header exactly; refusedHeader only picks the
      // message.
      if (line != script::recordingHeader(edition)) refuse(number, refusedHeader(edition, line));
      continue;
    }
    if (final) refuse(number, "a line after the recording's final state");
    // The final line must be the recording's last. Its text after the prefix is the state the
    // replay must reach.
    if (line.starts_with(script::kFinalLineStart)) {
      game.finalState = line.substr(script::kFinalLineStart.size());
      final = true;
      continue;
    }
    try {
      const std::vector<std::string_view> words = script::splitWords(line);
      if (script::isBlank(words)) continue;
      if (words[0] == "cut-at-box") {
        expectWords(words, 2, "cut-at-box N");
        // The count is held for the next event. A second cut-at-box line before any event replaces
        // the first.
        cutAtBox = static_cast<std::int32_t>(
            parseWhole(words[1], "box", 1, std::numeric_limits<std::int32_t>::max()));
        continue;
      }
      RecordedEvent e = parseEvent(words, line, game);
      e.line = static_cast<std::uint32_t>(number);
      // std::exchange hands the pending count to this event and clears it, so a cut-at-box affects
      // exactly one event.
      e.cutAtBox = std::exchange(cutAtBox, 0);
      if (e.kind == RecordedEvent::Kind::kTick) {
        ticks += static_cast<std::size_t>(e.count);
        // The counts are summed before any replay, which bounds the check's time. A single "tick
        // rocks 16777216" passes; 16777217 in all is refused.
        if (ticks > kMaxWatchedTicks) refuse(number, "more ticks than a day of play holds");
      }
      game.events.push_back(e);
    } catch (const BadLine& bad) {
      refuse(number, bad.message);
    }
  }
  // Reached only for empty text, since any text makes at least one line.
  if (number == 0) refuse(1, "the recording is empty");
  if (!final) refuse(number, "the recording has no final state (it was cut short)");

  // Replayed with the game's own code, it must end in its final state: a recording that would
  // play otherwise is never shown.
  RecordedInput input;
  CheckPort port(input);
  GameRunner runner(edition, port);
  // recordNothing stops this check's replay from being recorded itself.
  runner.recordNothing();
  std::size_t ended = 0;  // the line of the event that ended the game, if any
  for (auto e = game.events.begin(); e != game.events.end(); ++e) {
    // Once an event has ended the game, any event after it is refused.
    if (ended != 0)
      refuse(e->line, "an event after the game's end (at line " + std::to_string(ended) + ")");
    try {
      // A tick line plays its count of ticks. GameEnded part-way through skips the rest of them.
      for (std::int32_t i = 0; i < e->count; ++i) input.play(runner, game, *e);
    } catch (const RecordedInput::GameEnded&) {
      ended = e->line;
    } catch (const BadLine& bad) {
      refuse(e->line, bad.message);  // a `set` line the game cannot apply
    }
    // `set` lines may make no crowd a fixture may not: its ticks would take hours to replay.
    const auto next = std::next(e);
    // Bounds are checked once after each run of consecutive set lines, at its last one, so the
    // states between the set lines of a run are not checked.
    if (e->kind == RecordedEvent::Kind::kSet &&
        (next == game.events.end() || next->kind != RecordedEvent::Kind::kSet)) {
      if (const std::string past = runner.pastFixtureBounds(); !past.empty()) refuse(e->line, past);
    }
  }
  std::string state;
  // The replayed game is dumped and compared byte for byte with the final line, whether it ran out
  // of events or reached the rules' game over.
  script::appendDump(state, runner.game(), input.outer, runner.draws());
  if (state != game.finalState) {
    refuse(number, "the game replayed does not end in the recording's final state");
  }
  return game;
}

WatchPlayer::WatchPlayer(const RecordedGame& game, GameRunner& runner, RecordedInput& input,
                         const Intervals& intervals, Clock::time_point start)
    : game_(game), runner_(runner), input_(input), intervals_(intervals), last_(start) {
  // A recording with no events counts as ended from the start.
  ended_ = game_.events.empty();
}

std::optional<Clock::time_point> WatchPlayer::next() const {
  if (ended_ || paused_) return std::nullopt;
  const RecordedEvent& e = game_.events[event_];
  // Any event but a tick is due at once, at the moment the step before it was due.
  if (e.kind != RecordedEvent::Kind::kTick) return last_;
  // Example: an interval of 100 ms at speed 2 gives 50 ms. With this timer's last tick at 1000 and
  // last_ at 1030, 1000 is not before 980, so the tick is due at 1050. With the last tick at 900,
  // it counts from last_ and is due at 1080.
  const std::optional<Clock::time_point>& before = lastTick_[indexOf(e.timer)];
  // A timer that was off meanwhile (the ship's, between flights) ticks one interval after the
  // event before it.
  const Clock::time_point from =
      before && *before >= last_ - intervals_[indexOf(e.timer)] / speed_ ? *before : last_;
  return from + intervals_[indexOf(e.timer)] / speed_;
}

void WatchPlayer::runDue(Clock::time_point now) {
  // Each step moves event_ or tickOfEvent_ on, or ends the recording, so the loop stops at the
  // first step due after now. A pause or the end also stops it, since next then gives none.
  while (const std::optional<Clock::time_point> due = next()) {
    if (*due > now) break;
    step(*due);
  }
}

void WatchPlayer::step(Clock::time_point due) {
  const RecordedEvent& e = game_.events[event_];
  // Taking `due` rather than the wake-up time as last_ keeps late wake-ups from delaying every
  // later step.
  last_ = due;
  if (!box_.empty()) changed_ = true;
  box_.clear();
  if (e.kind == RecordedEvent::Kind::kTick) {
    lastTick_[indexOf(e.timer)] = due;
    if (ticked) ticked(e.timer, due);
  }
  if (e.kind == RecordedEvent::Kind::kMove || e.kind == RecordedEvent::Kind::kDown) {
    pointer_ = std::pair{e.x, e.y};
    changed_ = true;
  }
  // The increment runs only for ticks. With a count of 3, the third tick resets the counter and
  // moves on to the next event.
  const bool lastOfEvent = e.kind != RecordedEvent::Kind::kTick || ++tickOfEvent_ == e.count;
  if (lastOfEvent) {
    tickOfEvent_ = 0;
    // event_ moves on before play, so an event that throws GameEnded still counts as played.
    ++event_;
  }
  try {
    input_.play(runner_, game_, e);
  } catch (const RecordedInput::GameEnded&) {
    ended_ = true;
  }
  if (event_ == game_.events.size()) ended_ = true;
  if (ended_) changed_ = true;
}

void WatchPlayer::pause(Clock::time_point now) {
  changed_ = true;
  // The first call pauses; the second plays on.
  if (!paused_) {
    paused_ = now;
    return;
  }
  // The schedule moves on by the time it stood.
  const Clock::duration stood = now - *paused_;
  // Example: paused at 5000 and played on at 7000, a tick that was due at 5040 is now due at 7040.
  last_ += stood;
  for (std::optional<Clock::time_point>& t : lastTick_) {
    if (t) *t += stood;
  }
  paused_.reset();
}

void WatchPlayer::stepOne() {
  if (!paused_ || ended_) return;
  // The step is given the moment the pause began, so when play resumes and that moment is shifted,
  // its timing stays with the rest of the schedule.
  step(*paused_);
}

void WatchPlayer::speed(int times, Clock::time_point now) {
  speed_ = times;
  // The next ticks come at the new pace from now.
  last_ = std::max(last_, now);
  lastTick_.fill(std::nullopt);
}

void WatchPlayer::boxShown(std::string_view prompt, Clock::time_point now) {
  box_ = prompt;
  changed_ = true;
  // Example: at speed 2, a box at 10000 ms holds the schedule until 11000. With last_ at 9990,
  // 1010 ms is added to last_ and to each last tick. With last_ already past 11000, the shift is
  // 0.
  const Clock::time_point until = now + kBoxShown / speed_;
  const Clock::duration shift = until - std::min(until, last_);
  last_ += shift;
  for (std::optional<Clock::time_point>& t : lastTick_) {
    if (t) *t += shift;
  }
}

bool WatchPlayer::key(Key key, Clock::time_point now) {
  // Every key but Stop returns true.
  switch (key) {
    case Key::kPause:
      pause(now);
      break;
    case Key::kStep:
      stepOne();
      break;
    case Key::kSpeed1:
      speed(1, now);
      break;
    case Key::kSpeed2:
      speed(2, now);
      break;
    case Key::kSpeed4:
      speed(4, now);
      break;
    case Key::kSpeed8:
      speed(8, now);
      break;
    case Key::kStop:
      return false;
  }
  return true;
}

void WatchPlayer::decorate(Frame& frame) const {
  std::vector<std::string> lines;
  // At most one notice shows: the end comes first, then a box, then a pause.
  if (ended_) {
    lines = {"The recording has ended", escapeAtEnd};
  } else if (!box_.empty()) {
    lines = {box_};
  } else if (paused_) {
    lines = {"Paused", "Space or P: play on; full stop: the next event"};
  }
  if (!lines.empty()) frame.items.push_back(noticeItem(lines, frame.width, frame.height));
  // At the end the field shows as the game left it.
  if (pointer_ && !ended_) {
    // pointerItem may give no mark, and then none is drawn.
    if (std::optional<DrawItem> mark = pointerItem(pointer_->first, pointer_->second)) {
      frame.items.push_back(*mark);
    }
  }
}

}  // namespace graviks::platform
