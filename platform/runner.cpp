// SPDX-License-Identifier: MIT
#include "platform/runner.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cstdlib>

#include "game/orders/orders.h"
#include "game/orders/routing.h"
#include "game/state/counters.h"
#include "game/state/form.h"
#include "game/state/overlap.h"
#include "game/timers/tick.h"
#include "platform/scores.h"
#include "script/fixture.h"
#include "script/set_forms.h"

namespace graviks::platform {
namespace {

// Thrown by the rules' end where the best scores' screen takes the program's place: the handler
// that ended the game runs no further, as the rules have it.
struct ScoresShown {};

}  // namespace

template <typename Handler>
void GameRunner::runHandler(Handler handler) {
  try {
    handler();
  } catch (const ScoresShown&) {
  }
}

GameRunner::GameRunner(const Edition& edition, Port& port) : port_(port), game_(edition, *this) {
  Form_Load(game_);
}

std::string GameRunner::applyFixtureFile(const std::string& path) {
  ran_ = true;
  std::vector<std::string> applied;
  std::string error = script::applyFixtureFile(game_, path, &applied);
  if (script::Recorder* const recording = recorder()) {
    for (const std::string& line : applied) recording->fixtureLine(line);
  }
  return fixtureApplied(std::move(error));
}

std::string GameRunner::applyFixture(std::string_view text) {
  ran_ = true;
  return fixtureApplied(script::applyFixture(game_, text));
}

std::string GameRunner::fixtureApplied(std::string error) {
  test_ = true;
  scores_ = nullptr;
  shelf_ = nullptr;
  keeper_ = keeperGiven_ = nullptr;
  if (!error.empty()) return error;
  return pastFixtureBounds();
}

std::string GameRunner::pastFixtureBounds() const {
  const auto rocks = static_cast<std::int64_t>(game_.form.rock.size());
  if (rocks > kMaxFixtureRocks) {
    return std::to_string(rocks) + " rock elements, more than a fixture may hold (" +
           std::to_string(kMaxFixtureRocks) + ")";
  }
  std::int64_t overlapping = 0;
  for (auto i = game_.form.rock.begin(); i != game_.form.rock.end(); ++i) {
    if (!i->visible) continue;
    overlapping += std::count_if(game_.form.rock.begin(), i, [&](const Picture& other) {
      return other.visible && overlaps(other, *i);
    });
  }
  if (overlapping > kMaxFixtureOverlaps) {
    return std::to_string(overlapping) +
           " pairs of rocks overlapping, more than a fixture may hold (" +
           std::to_string(kMaxFixtureOverlaps) + ")";
  }
  if (number(game_.form.Level) + 3 > kMaxFixtureLevelRocks) {
    return "level " + game_.form.Level.caption + ", past the last a fixture may set (" +
           std::to_string(kMaxFixtureLevelRocks - 3) + ")";
  }
  return {};
}

void GameRunner::set(const std::vector<std::string_view>& words, std::string_view line) {
  ran_ = true;
  script::applySet(game_, words, line);
}

void GameRunner::continueFrom(const script::SavedGame& saved,
                              std::optional<std::string> recordedSoFar) {
  ran_ = true;
  // Without the part played before (a game kept by an earlier version), the recording starts
  // here, and its replay cannot reach the continued game's state: a watch refuses it.
  continuedRecording_ = std::move(recordedSoFar);
  game_.form = saved.form;
  game_.vars = saved.vars;
  random_ = RandomSource(saved.draws);
  lastRead_ = saved.outer;
  played_ = true;
  // The page offers its kept game while the loaded one, started, waits for the player: the
  // recording begun for it holds nothing played, and the continued game's takes its place.
  if (recorder_) {
    recorder_.reset();
    start();
  }
}

void GameRunner::offer(std::chrono::steady_clock::time_point now) {
  if (keeper_ == nullptr || !played_ || boxOpen_ || pause_ != Pause::kPlaying) return;
  keeper_->offer(game_, lastRead_.value_or(kDefaultOuterSize), random_.draws(), now);
}

void GameRunner::runDueTicks(
    TickSchedule& schedule,
    const std::function<void(Timer timer, Clock::time_point due)>& ticking) {
  std::array<Clock::time_point, kTimerCount> deadlines{};
  for (const Timer timer : kTimers) deadlines[indexOf(timer)] = schedule.deadline(timer);
  const std::bitset<kTimerCount> fired = schedule.due(Clock::now());
  for (const Timer timer : kTimers) {
    if (!fired.test(indexOf(timer))) continue;
    if (ticking) ticking(timer, deadlines[indexOf(timer)]);
    tick(timer);
  }
  offer(Clock::now());
}

void GameRunner::start() {
  if (recorder()) outerSize();
}

void GameRunner::waitForPlayer() {
  pause(Pause::kWaiting);
}

void GameRunner::settingsIn(Store& store) {
  settingsStore_ = &store;
  settings_ = loadSettings(store);
  port_.soundLevel(settings_.gain());
}

void GameRunner::keepHallName(std::string name) {
  if (name == settings_.hallName) return;
  settings_.hallName = std::move(name);
  saveSettingsLater();
}

void GameRunner::keepHall(std::string address) {
  if (address == settings_.hall) return;
  settings_.hall = std::move(address);
  saveSettingsLater();
}

void GameRunner::saveSettingsLater() {
  if (settingsStore_ != nullptr) {
    write(std::string(kSettingsDocument),
          [store = settingsStore_, kept = settings_] { saveSettings(*store, kept); });
  }
}

void GameRunner::pause(Pause pause) {
  if (pause == pause_) return;
  changed_ = true;
  if (pause_ == Pause::kPlaying || pause == Pause::kPlaying) {
    port_.runTimers(pause == Pause::kPlaying);
  }
  // Only the player ends a pause: the game is theirs from then on.
  if (pause == Pause::kPlaying) played_ = true;
  pause_ = pause;
}

bool GameRunner::inputDropped(bool starts) {
  if (boxOpen_) return true;
  if (pause_ == Pause::kPlaying) return false;
  if (starts && pause_ == Pause::kWaiting) pause(Pause::kPlaying);
  return true;
}

void GameRunner::key(Key key, std::chrono::steady_clock::time_point now) {
  if (boxOpen_) return;
  // On the scores' screen F2 plays again; the pause and the controls belong to a game in play.
  if (screen_ && (key == Key::kPause || key == Key::kControls)) return;
  switch (key) {
    case Key::kPause:
      pause(pause_ == Pause::kPlaying ? Pause::kPaused : Pause::kPlaying);
      break;
    case Key::kNewGame:
      // A game that waits has not been played, and one on the best scores' screen has ended:
      // nothing to ask.
      if (screen_ || pause_ == Pause::kWaiting) {
        newGame();
      } else if (pause_ == Pause::kAsking) {
        answer(true);
      } else {
        pause(Pause::kAsking);
      }
      break;
    case Key::kControls:
      controlsShown_ = !controlsShown_;
      changed_ = true;
      break;
    case Key::kFullScreen:
    case Key::kLeaveFullScreen:
      break;
    case Key::kSoundOnOff:
    case Key::kVolumeDown:
    case Key::kVolumeUp:
      changeSound(key, now);
      break;
  }
}

void GameRunner::answer(bool giveUp) {
  if (pause_ != Pause::kAsking) return;
  if (!giveUp) {
    pause(Pause::kPlaying);
    return;
  }
  // Given up, the game has ended as surely as at the rules' game over: its score is taken and
  // nothing of it is left to continue.
  givenUp_ = takeEntry();
  if (keeper_ != nullptr) keeper_->gameOver();
  finishRecording();
  startAfresh();
}

void GameRunner::fullScreen(bool on, std::chrono::steady_clock::time_point now) {
  say(fullScreenWords(on), now);
}

void GameRunner::say(std::string word, std::chrono::steady_clock::time_point now) {
  saying_ = std::move(word);
  sayingUntil_ = now + kSayingShown;
  changed_ = true;
}

std::optional<std::chrono::steady_clock::time_point> GameRunner::sayingUntil() const {
  if (saying_.empty()) return std::nullopt;
  return sayingUntil_;
}

void GameRunner::otherKey() {
  inputDropped(true);
}

void GameRunner::changeSound(Key key, std::chrono::steady_clock::time_point now) {
  if (!game_.edition.sounds) return;
  Settings changed = settings_;
  if (key == Key::kSoundOnOff) {
    changed.soundOn = !changed.soundOn;
  } else {
    // Turning the sound up or down turns it on.
    changed.soundOn = true;
    changed.volume += key == Key::kVolumeUp ? 1 : -1;
    changed.volume = std::clamp(changed.volume, 0, kVolumeSteps);
  }
  // Said even at the end of the scale, where the key changes nothing.
  say(soundWords(changed.soundOn, changed.volume, key == Key::kSoundOnOff), now);
  if (changed == settings_) return;
  settings_ = changed;
  port_.soundLevel(settings_.gain());
  saveSettingsLater();
}

void GameRunner::write(std::string document, std::function<void()> job) {
  if (writer_ != nullptr) {
    writer_->hand(std::move(document), std::move(job));
  } else {
    job();
  }
}

void GameRunner::newGame() {
  leaveScoresScreen();
  // The game left is kept as the player left it, not as last written a few seconds before: until
  // the new one is played, it is the one to continue.
  keepNow();
  finishRecording();
  startAfresh();
}

void GameRunner::startAfresh() {
  // The new game has a recording of its own, in memory.
  recordingEnded_ = false;
  played_ = false;  // the game kept stays until the player starts the new one
  random_ = RandomSource();
  game_.form = Form1();
  game_.vars = WindowVariables();
  Form_Load(game_);
  changed_ = true;
  pause(Pause::kWaiting);
}

void GameRunner::mouseMove(float x, float y) {
  if (screen_ || inputDropped(false)) return;
  ran_ = true;
  if (script::Recorder* const recording = recorder()) recording->move(x, y);
  runHandler([&] { routeMouseMove(game_, x, y); });
}

void GameRunner::mouseDown(MouseButton button, float x, float y) {
  if (screen_) {
    const std::optional<std::size_t> row = scoreRowAt(
        screen_->shown, static_cast<int>(x) / kTwipsPerPixel, static_cast<int>(y) / kTwipsPerPixel);
    if (row) {
      watchRow(*row);
    } else {
      newGame();
    }
    return;
  }
  if (inputDropped(true)) return;
  ran_ = true;
  played_ = true;
  if (script::Recorder* const recording = recorder()) recording->down(button, x, y);
  runHandler([&] { routeMouseDown(game_, button, x, y); });
}

void GameRunner::pressRock(MouseButton button, std::int64_t index) {
  if (screen_ || inputDropped(true)) return;
  ran_ = true;
  played_ = true;
  runHandler([&] { graviks::pressRock(game_, button, index); });
}

void GameRunner::tick(Timer timer) {
  // The rules' end runs no handler again.
  if (screen_) return;
  ran_ = true;
  if (script::Recorder* const recording = recorder()) recording->tick(timer);
  runHandler([&] { graviks::tick(game_, timer); });
}

void GameRunner::scoresKey(ScoresKey key) {
  if (!screen_) return;
  const std::size_t rows = screen_->table.entries().size();
  std::size_t& selected = screen_->selected;
  switch (key) {
    case ScoresKey::kEnter:
      if (selected == kNoRow) {
        newGame();
      } else {
        watchRow(selected);
      }
      return;
    case ScoresKey::kWatchThis:
      screen_->notice.clear();
      changed_ = true;
      if (recorded_ == nullptr || recorded_->overflowed() != nullptr) {
        // Longer than memory holds, it went on into the store's file, which the next game's
        // recording may begin afresh.
        scoresNotice("This game's recording is not kept");
        return;
      }
      port_.watchAsked({}, &recorded_->text());
      return;
    case ScoresKey::kUp:
      if (rows == 0) return;
      selected = selected == kNoRow ? rows - 1 : selected == 0 ? kNoRow : selected - 1;
      break;
    case ScoresKey::kDown:
      if (rows == 0) return;
      selected = selected == kNoRow ? 0 : std::min(selected + 1, rows - 1);
      break;
    case ScoresKey::kQuit:
      port_.end();
      // The compiler does not hold a virtual call to its [[noreturn]].
      std::abort();
  }
  screen_->notice.clear();
  changed_ = true;
}

void GameRunner::scoresNotice(std::string text) {
  if (!screen_) return;
  screen_->notice = std::move(text);
  changed_ = true;
}

void GameRunner::hallLines(std::vector<std::string> lines) {
  if (!screen_ || lines == hallLines_) return;
  hallLines_ = std::move(lines);
  changed_ = true;
}

void GameRunner::watchRow(std::size_t row) {
  screen_->selected = row;
  screen_->notice.clear();
  changed_ = true;
  port_.watchAsked(recordingName(game_.edition, screen_->table.entries().at(row)), nullptr);
}

void GameRunner::leaveScoresScreen() {
  if (!screen_) return;
  screen_.reset();
  hallLines_.clear();
  // The next game is kept as the first was.
  if (!test_) keeper_ = keeperGiven_;
  changed_ = true;
}

void GameRunner::shelve(const ScoreTable& table, std::size_t place) {
  if (shelf_ == nullptr || recorded_ == nullptr || recorded_->overflowed() != nullptr) return;
  std::vector<std::string> names;
  for (const ScoreEntry& kept : table.entries()) {
    names.push_back(recordingName(game_.edition, kept));
  }
  // Two writes, in this order, each under its own name so that neither gives way to the other.
  write(names.at(place),
        [shelf = shelf_, name = names.at(place), text = recorded_->text()]() mutable {
          shelf->put(name, std::move(text));
        });
  const std::string prefix = recordingPrefix(game_.edition);
  write(prefix,
        [shelf = shelf_, prefix, names = std::move(names)] { shelf->keepOnly(prefix, names); });
}

void GameRunner::pointerMark(std::optional<std::pair<int, int>> at) {
  if (at == pointerMark_) return;
  pointerMark_ = at;
  changed_ = true;
}

bool GameRunner::present(bool whole, bool refreshed, std::chrono::steady_clock::time_point now) {
  if (!saying_.empty() && now >= sayingUntil_) {
    saying_.clear();
    changed_ = true;
  }
  // Written beside the loop, the table of a game given up shows once it is there, and the game's
  // recording goes beside it if it made the table.
  if (givenUp_.valid() && givenUp_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    const TakenScore taken = givenUp_.get();
    port_.showScores(scoresText(game_.edition, taken.table, taken.place));
    if (taken.place) shelve(taken.table, *taken.place);
  }
  // The frame is made of the form and the notice only: most ticks change neither what the form
  // shows nor the notice, and comparing the form costs far less than building its frame.
  if (!whole && !changed_) {
    if (!ran_) return true;
    if (game_.form == formShown_) {
      ran_ = false;
      return true;
    }
  }
  if (!refreshed) return false;
  Frame frame = port_.frameOf(game_.form);
  if (screen_) {
    std::vector<ScoreRow> rows;
    const std::vector<ScoreEntry>& entries = screen_->table.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ScoreEntry& e = entries[i];
      rows.push_back(
          {i + 1, e.score, e.level, e.vaporised, localDate(e.date), screen_->marked == i});
    }
    screen_->shown =
        scoresItem("Best scores of " + std::string(game_.edition.program), screen_->notice,
                   std::move(rows), screen_->selected, port_.touch(), frame.width, frame.height);
    frame.items.push_back(screen_->shown);
    if (!hallLines_.empty()) {
      frame.items.push_back(noticeUnder(hallLines_, screen_->shown, frame.width, frame.height));
    }
  }
  // The platform's words go over the field, and under a box of the rules, which the platform
  // draws over everything.
  if (!screen_ && (pause_ != Pause::kPlaying || controlsShown_ || !saying_.empty())) {
    std::vector<std::string> lines;
    if (!saying_.empty()) lines.push_back(saying_);
    const auto gap = [&] {
      if (!lines.empty()) lines.emplace_back();
    };
    // The port's own notice (a watch's) joins these: one notice over the field.
    const auto own = std::find_if(frame.items.begin(), frame.items.end(), [](const DrawItem& item) {
      return item.kind == DrawItem::kNotice;
    });
    if (own != frame.items.end()) {
      gap();
      for (std::size_t start = 0, end; (end = own->caption.find('\n', start)) != std::string::npos;
           start = end + 1) {
        lines.push_back(own->caption.substr(start, end - start));
      }
      frame.items.erase(own);
    }
    if (pause_ == Pause::kAsking) {
      gap();
      for (std::string& line : newGameLines(port_.touch())) lines.push_back(std::move(line));
    } else if (pause_ != Pause::kPlaying) {
      gap();
      for (std::string& line : pausedLines(pause_ == Pause::kWaiting, port_.touch())) {
        lines.push_back(std::move(line));
      }
    }
    if (controlsShown_) {
      gap();
      for (std::string& line : controlsLines(game_.edition)) lines.push_back(std::move(line));
    }
    // Under a watch's pointer mark, which lies over everything.
    const auto mark =
        std::find_if(frame.items.begin(), frame.items.end(),
                     [](const DrawItem& item) { return item.kind == DrawItem::kPointer; });
    frame.items.insert(mark, noticeItem(lines, frame.width, frame.height));
  }
  if (pointerMark_ && !screen_) {
    if (std::optional<DrawItem> mark =
            pointerItem(static_cast<float>(pointerMark_->first * kTwipsPerPixel),
                        static_cast<float>(pointerMark_->second * kTwipsPerPixel))) {
      frame.items.push_back(*mark);
    }
  }
  if (whole || !(frame == shown_)) {
    port_.show(frame, shown_);
    shown_ = std::move(frame);
  }
  formShown_ = game_.form;
  changed_ = ran_ = false;
  return true;
}

script::Recorder* GameRunner::recorder() {
  if (recorder_ || !recordsGames_ || recordingEnded_) return recorder_.get();
  auto memory =
      std::make_unique<script::MemorySink>(kRecordingInMemory, overflow_, overflowContext_);
  std::optional<script::RecordedSoFar> before;
  if (continuedRecording_) {
    before = script::RecordedSoFar{*continuedRecording_, lastRead_.value_or(kDefaultOuterSize)};
  }
  recorder_ = std::make_unique<script::Recorder>(game_.edition, std::move(memory), std::move(also_),
                                                 before);
  continuedRecording_.reset();
  return recorder_.get();
}

void GameRunner::finishRecording() {
  if (recorder_) {
    recorder_->finish(game_, random_.draws());
    recorded_ = recorder_->takeMemory();
  }
  recorder_.reset();
  recordingEnded_ = true;
}

void GameRunner::keepNow() {
  if (keeper_ == nullptr) return;
  keeper_->keep(played_ && !boxOpen_ ? &game_ : nullptr, lastRead_.value_or(kDefaultOuterSize),
                random_.draws(), recorder_.get());
}

void GameRunner::finish() {
  // The game kept carries its recording so far, without the end.
  keepNow();
  finishRecording();
  keeper_ = nullptr;
}

bool GameRunner::writesDone(std::chrono::steady_clock::time_point deadline) {
  return writer_ == nullptr || writer_->wait(deadline);
}

OuterSize GameRunner::outerSize() {
  const OuterSize outer = port_.outerSize();
  if (recorder_) recorder_->outerRead(outer);
  lastRead_ = outer;
  return outer;
}

void GameRunner::messageBox(std::string_view prompt) {
  if (recorder_) recorder_->boxOpened();
  boxOpen_ = true;
  port_.messageBox(prompt);
  boxOpen_ = false;
  if (recorder_) recorder_->boxClosed();
}

void GameRunner::gameOver() {
  // The rules have ended the game: whatever stops the program from here (its box closed, the
  // window closed, a signal), nothing is left to continue and the score is taken.
  if (keeper_ != nullptr) keeper_->gameOver();
  keeper_ = nullptr;
  scoresTaken_ = takeEntry();
}

std::future<TakenScore> GameRunner::takeEntry() {
  if (scores_ == nullptr) return {};
  std::promise<TakenScore> taken;
  std::future<TakenScore> table = taken.get_future();
  write(scoresDocument(game_.edition),
        [store = scores_, &edition = game_.edition,
         entry = entryOf(game_.form, utcDate(std::chrono::system_clock::now())),
         taken = std::make_shared<std::promise<TakenScore>>(std::move(taken))] {
          taken->set_value(scoresAtGameEnd(*store, edition, entry));
        });
  return table;
}

void GameRunner::endProgram() {
  finish();
  // The entry was taken as the box opened; a store that has not answered by now (a disk that
  // hangs) costs the table's showing, never the end.
  if (scoresTaken_.valid() && scoresTaken_.wait_until(std::chrono::steady_clock::now() +
                                                      kEndWait) == std::future_status::ready) {
    TakenScore taken = scoresTaken_.get();
    port_.showScores(scoresText(game_.edition, taken.table, taken.place));
    if (taken.place) shelve(taken.table, *taken.place);
    if (port_.showsScoresScreen()) {
      port_.runTimers(false);
      screen_ = ScoresScreen{std::move(taken.table), taken.place, kNoRow, {}, {}};
      changed_ = true;
      throw ScoresShown{};
    }
  }
  port_.end();
  // The compiler does not hold a virtual call to its [[noreturn]]; the handlers rely on it.
  std::abort();
}

}  // namespace graviks::platform
