// SPDX-License-Identifier: MIT
// A game in play, as every platform runs one: the game and its random source, the test fixture
// and the recording, the player's mouse and the timers' ticks on their way to the handlers, and
// whether a new frame must be shown. The desktop window, the page and the headless driver each
// give it a Port and feed it input and ticks, so that all three run the same code.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editions/edition.h"
#include "game/state/game.h"
#include "game/state/host.h"
#include "game/state/random.h"
#include "game/state/timer.h"
#include "platform/controls.h"
#include "platform/frame.h"
#include "platform/keeper.h"
#include "platform/scores.h"
#include "platform/settings.h"
#include "platform/shelf.h"
#include "platform/store.h"
#include "platform/tick_schedule.h"
#include "script/record.h"

namespace graviks::platform {

// What a test fixture may leave, so that no tick it leads to costs much more than one among the
// largest crowd the benchmarks play, 800 small rocks in a band with 3295 pairs overlapping (a
// Level of 65533 once held a page for 90 s): at most that many rock elements, at most 4096 pairs
// of visible rocks overlapping (each turns a drift slot at every drift tick: 800 rocks on one
// spot took 68 ms a tick in the page), and a Level counter whose next level starts with at most
// 128 rocks (which land anywhere on the field, about a fifth of their pairs overlapping).
inline constexpr std::int64_t kMaxFixtureRocks = 800;
inline constexpr std::int64_t kMaxFixtureOverlaps = 4096;
inline constexpr std::int64_t kMaxFixtureLevelRocks = 128;

// How long the word for a setting just changed (the sound, full screen) stays over the field.
inline constexpr std::chrono::milliseconds kSayingShown{1500};

// A game's recording longer than this goes on into the store rather than in memory: about an
// hour and a half of play (an hour's recording is about 10 MB).
inline constexpr std::size_t kRecordingInMemory = std::size_t{16} << 20;

// What a platform does for the game in play: the handful of things the runner cannot do itself.
class Port {
 public:
  virtual ~Port() = default;

  // The window's outer size now, frame and title bar included, in twips; kDefaultOuterSize where
  // nothing measures one.
  virtual OuterSize outerSize() = 0;
  // The frame of the form at the output's size in pixels (frameOf in platform/frame.h): the
  // client area's at scale 1 unless the platform's output has another size or it draws more over
  // the game (a watch's marks).
  virtual Frame frameOf(const Form1& form) {
    return platform::frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  }
  // Shows the frame; `shown` is the one on screen, unless the platform lost what it showed.
  virtual void show(const Frame& frame, const Frame& shown) = 0;
  // Starts the wave file playing and returns at once; whether it plays changes nothing.
  virtual void playSound(std::string_view file) = 0;
  // A modal box with the prompt and one OK button, titled with the program's name; returns when
  // it is closed. The platform draws the game under it (present()) and goes on serving its
  // window meanwhile; the runner drops the mouse's events and the platform runs no ticks.
  virtual void messageBox(std::string_view prompt) = 0;
  // Shows the player the best scores (their text) at the rules' game over, before end(). Only a
  // platform that keeps them (GameRunner::bestScoresIn) is asked.
  virtual void showScores(std::string_view /*table*/) {}
  // Whether the platform shows the best scores' screen once the game-over box has closed, in
  // place of end(): a frame with a DrawItem::kScores over the field as it stood, and the
  // player's choices (GameRunner::scoresKey, a press). Asked only where scores are kept.
  virtual bool showsScoresScreen() { return false; }
  // From the best scores' screen, the player asks to watch a game: the one just ended
  // (`recording`, its whole text) or a row's (`recording` null; `name` is its recording's on the
  // shelf, recordingName()). The platform plays it in its window and goes back to the screen when
  // it ends or is stopped; one it cannot play it says with GameRunner::scoresNotice().
  virtual void watchAsked(std::string_view /*name*/, const std::string* /*recording*/) {}
  // Ends the program; the runner has finished the game before.
  [[noreturn]] virtual void end() = 0;
  // The timers stop (a pause) or start afresh from now, with no tick of the time they stood.
  // They run from the start unless the runner stops them.
  virtual void runTimers(bool run) = 0;
  // The level the sounds play at from now on, 0 (silent) to 1 (as the rules made them).
  virtual void soundLevel(double gain) = 0;
  // Whether the player plays on a touch screen, whose notices name touches, not clicks and keys.
  virtual bool touch() { return false; }
};

class GameRunner final : private Host {
 public:
  // Loads a game of the edition (Form_Load) for the platform.
  GameRunner(const Edition& edition, Port& port);
  GameRunner(const GameRunner&) = delete;
  GameRunner& operator=(const GameRunner&) = delete;

  // At the rules' game over, as its box opens, the game's score goes into the best scores kept in
  // `store`; after the box the port shows them. The driver keeps none, and neither does a test
  // (below).
  void bestScoresIn(Store& store) {
    if (!test_) scores_ = &store;
  }
  // Each game that makes the best scores has its whole recording kept on `shelf`
  // (platform/shelf.h) under recordingName(), and the recordings of the entries that fell off the
  // table are dropped, beside the loop as the scores are written. A test keeps none.
  void keepRecordingsOn(RecordingShelf& shelf) {
    if (!test_) shelf_ = &shelf;
  }
  // Every game is recorded in memory from its start (script/record.h), so that it can be
  // watched once it has ended; recordedGame() is the recording of the game last finished.
  // recordAlso() writes the recording of this game to `sink` as well (a file for a test or a bug
  // report), from the start, the fixture's lines included; `overflow` is where a recording longer
  // than kRecordingInMemory goes on (the store), if anywhere. The driver, which replays
  // recordings, and a watch record nothing.
  void recordAlso(std::unique_ptr<script::RecordSink> sink) { also_ = std::move(sink); }
  void recordOverflowInto(script::MemorySink::Overflow overflow, void* context) {
    overflow_ = overflow;
    overflowContext_ = context;
  }
  void recordNothing() { recordsGames_ = false; }
  const script::MemorySink* recordedGame() const { return recorded_.get(); }
  // Applies a test fixture of `set` lines from a file or a text; returns what went wrong, if
  // anything ("line N: ...", or a crowd past kMaxFixtureRocks). From then on the program plays a
  // test: no score is taken and no game kept (nor continued), whatever bestScoresIn() and
  // keepWith() say.
  std::string applyFixtureFile(const std::string& path);
  std::string applyFixture(std::string_view text);
  // Applies one `set` line split into words; throws script::BadLine for a bad one.
  void set(const std::vector<std::string_view>& words, std::string_view line);
  // What of the game lies past the bounds a fixture may set (kMaxFixtureRocks and the rest), if
  // anything: `set` lines from elsewhere (a recording) are held to them too.
  std::string pastFixtureBounds() const;
  // Keeps the game in play with `keeper` from now on (platform/keeper.h): written every few
  // seconds (offer(), the game alone), when the program finishes and when the player leaves a game
  // played for a new one (with its recording so far), dropped as the rules end the game. A new game
  // takes the kept one's place only once the player has started or pressed in it. The keeper's
  // writer writes the best scores and the settings too: without a keeper they are written at once.
  // A test keeps no game.
  void keepWith(GameKeeper& keeper) {
    if (!test_) keeper_ = keeperGiven_ = &keeper;
    writer_ = &keeper.writer();
  }
  // Plays on from a kept game in place of the loaded one; its recording goes on from the lines
  // recorded before it was kept, when it carried them (GameKeeper::keptRecording). Before start(),
  // or after it while the loaded game waits for the player (the page's Continue button): its
  // recording, which then holds nothing played, is dropped, with the sink of recordAlso().
  void continueFrom(const script::SavedGame& saved,
                    std::optional<std::string> recordedSoFar = std::nullopt);
  // Between two handlers, from the platform's loop: the keeper writes the game when it is time.
  void offer(std::chrono::steady_clock::time_point now);
  // Runs the ticks of `schedule` that are due now (TickSchedule::due), in the order of kTimers,
  // then offers the game to the keeper (offer()). `ticking`, if given, hears of each tick before
  // it runs, with the deadline it was due at.
  void runDueTicks(TickSchedule& schedule,
                   const std::function<void(Timer timer, Clock::time_point due)>& ticking = {});
  // Writes the game in play now, as finish() does, and goes on keeping it: the page is hidden or
  // left, and may come back.
  void keepNow();
  // Play begins: a recording starts from the outer size before any event.
  void start();
  // The game waits, paused, for the player's first press or key. Platforms begin a game so
  // unless a test asks for the game at once; the driver never waits.
  void waitForPlayer();
  // The player's settings are kept in `store` from now on; those kept are in force at once.
  void settingsIn(Store& store);
  // The player has chosen a name for the hall of fame: kept with the settings.
  void keepHallName(std::string name);
  // The page was given a hall of fame to send to (or none, empty): kept with the settings, as
  // the desktop's "hall = " line.
  void keepHall(std::string address);

  // A key of the player's (keyUses() in platform/controls.h), pressed at `now`. Dropped while a
  // message box is open. Full screen is the platform's own: it reaches the runner only to start
  // a waiting game. A key that changes a setting says what it did over the field for
  // kSayingShown. F2 starts a new game at once while the game waits for the player; in a game
  // in play it asks first (asking()), the game paused meanwhile, and F2 again gives the game up.
  void key(Key key, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  // Any other key in the window: starts a game that waits for the player.
  void otherKey();
  // Whether F2 asks, in a game in play, whether to give it up for a new one: the platform sends
  // the answer's keys (Enter and Escape on the desktop) to answer().
  bool asking() const { return pause_ == Pause::kAsking; }
  // The answer to F2's question: give the game up for a new game, whose entry goes into the best
  // scores as at the rules' game over and which is no longer kept, or play on.
  void answer(bool giveUp);
  // A new game at once: the rules' start-up state, as the program starts, waiting for the
  // player. A recording ends with the game it recorded; the game left stays the one kept.
  void newGame();
  // The platform's full screen started or ended at `now`: the word for it goes over the field.
  void fullScreen(bool on,
                  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  // When the word for a setting leaves the field, if one shows: the platform presents then.
  std::optional<std::chrono::steady_clock::time_point> sayingUntil() const;

  // The best scores' screen, where the port shows one (Port::showsScoresScreen): the rules' end
  // does not end the program but leaves the field as it stood, with the table over it, its rows
  // as data, this game's marked. No row is selected at first, so that Enter plays again as F2
  // and a click do; Down selects the first row, Up the last, each the next row on from there,
  // and Up from the first selects none again; Enter then watches the selected row's game, as a
  // click on a row does. W watches this game; Escape and Q end the program (Port::end). The
  // mouse's moves and the timers do nothing meanwhile; F2 (key) and a press elsewhere than on
  // a row play again.
  bool onScoresScreen() const { return screen_.has_value(); }
  enum class ScoresKey { kEnter, kWatchThis, kUp, kDown, kQuit };
  void scoresKey(ScoresKey key);
  // A line on the screen saying what went wrong (a recording that cannot be watched), until the
  // next choice.
  void scoresNotice(std::string text);
  // What the screen says of the hall of fame (platform/hall_choice.h), under the table; none
  // without a hall. Dropped as the screen goes.
  void hallLines(std::vector<std::string> lines);

  // The player's mouse, in twips of the client area, routed to the control under the point.
  // Dropped while a message box is open or the game is paused; a press starts a game that waits
  // for the player, and is not acted on.
  void mouseMove(float x, float y);
  void mouseDown(MouseButton button, float x, float y);
  // A press of the button on rock picture `index`, wherever it lies.
  void pressRock(MouseButton button, std::int64_t index);
  // One tick of the timer.
  void tick(Timer timer);
  // The keyboard's or the gamepad's pointer shows as a mark at game pixel (x, y) over everything,
  // or, with none, is hidden (the mouse moved).
  void pointerMark(std::optional<std::pair<int, int>> at);

  // Shows the game's frame if it may have changed since the one on screen. A frame is built and
  // compared only when `whole` (the platform lost what it showed, or its output changed size),
  // when the pause or the controls' notice changed, when the word for a setting came or went
  // (by `now`), or when a handler or a fixture ran and left the form unlike the one of the frame
  // on screen. `refreshed` says whether the platform can show a frame now (false until a display
  // refresh has passed since its last): when it cannot, none is built, and present() returns
  // false if one is due, to be called again once it can.
  bool present(bool whole, bool refreshed = true,
               std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

  // The game is over for the program: the recording gets its last event and final state, and the
  // game in play is handed to be kept (as last written, when a box is open: its handler is
  // half-way; not at all once the rules have ended it). Every way the program ends comes here
  // first; a second call does nothing.
  void finish();
  // Waits until the writes handed to the store are done, or until `deadline`; true when they are.
  bool writesDone(std::chrono::steady_clock::time_point deadline);

  const Game& game() const { return game_; }
  // How many random numbers the game has drawn.
  std::uint64_t draws() const { return random_.draws(); }
  bool boxOpen() const { return boxOpen_; }
  bool paused() const { return pause_ != Pause::kPlaying; }
  const Settings& settings() const { return settings_; }

 private:
  struct ScoresScreen {
    ScoreTable table;
    std::optional<std::size_t> marked;  // this game's row
    std::size_t selected = kNoRow;
    std::string notice;
    DrawItem shown;  // the screen as last built, for a press's row
  };
  float random() override { return random_.next(); }
  OuterSize outerSize() override;
  void playSound(std::string_view file) override { port_.playSound(file); }
  void messageBox(std::string_view prompt) override;
  void gameOver() override;
  [[noreturn]] void endProgram() override;
  // Writes a document of the store's beside the loop, or at once without a writer.
  void write(std::string document, std::function<void()> job);
  // The settings as they stand now, written so, where they are kept.
  void saveSettingsLater();
  // kAsking: F2 asks whether to give the game in play up.
  enum class Pause { kPlaying, kPaused, kWaiting, kAsking };
  void pause(Pause pause);
  // The recording's end, at the end of the program or of a game.
  void finishRecording();
  // The game's recording, started at its first use; null when nothing is recorded.
  script::Recorder* recorder();
  // Acts on the sound setting: a changed one is kept and heard at once, and said.
  void changeSound(Key key, std::chrono::steady_clock::time_point now);
  // The word over the field until kSayingShown after `now`.
  void say(std::string word, std::chrono::steady_clock::time_point now);
  // The best scores take the game's entry, as the rules end it or the player gives it up: the
  // table with it, once written; nothing valid where no scores are kept.
  std::future<TakenScore> takeEntry();
  // The rules' start-up state, waiting for the player, with a recording of its own.
  void startAfresh();
  // True when the input only starts a game that waits for the player, or is dropped for a
  // pause or a box.
  bool inputDropped(bool starts);
  // A fixture makes the program a test; what went wrong with it, if anything.
  std::string fixtureApplied(std::string error);
  // Runs a handler of the rules' that may end the game: one that shows the best scores' screen
  // unwinds to here.
  template <typename Handler>
  void runHandler(Handler handler);
  // The game that made the table has its recording kept, and those that fell off it dropped.
  void shelve(const ScoreTable& table, std::size_t place);
  // Leaves the screen for the game's own frame, and what follows it.
  void leaveScoresScreen();
  // Asks the port to watch row `row`'s game.
  void watchRow(std::size_t row);

  Port& port_;
  RandomSource random_;
  Game game_;
  bool recordsGames_ = true;
  std::unique_ptr<script::Recorder> recorder_;     // the game's, once started
  std::unique_ptr<script::RecordSink> also_;       // for recordAlso(), until the recording starts
  std::optional<std::string> continuedRecording_;  // lines the continued game's recording holds
  bool recordingEnded_ = false;  // this game's recording has its end: nothing more is recorded
  std::unique_ptr<script::MemorySink> recorded_;  // the last game finished
  script::MemorySink::Overflow overflow_ = nullptr;
  void* overflowContext_ = nullptr;
  Store* scores_ = nullptr;              // null where nothing is kept
  RecordingShelf* shelf_ = nullptr;      // null where no recording is kept with the scores
  GameKeeper* keeper_ = nullptr;         // none where nothing can be kept, or the game is over
  GameKeeper* keeperGiven_ = nullptr;    // keepWith()'s, for the games played after one ended
  Writer* writer_ = nullptr;             // none: the store's writes are done at once
  std::future<TakenScore> scoresTaken_;  // the best scores with the game's entry, once over
  std::optional<ScoresScreen> screen_;   // the best scores' screen is up
  std::vector<std::string> hallLines_;   // under the screen
  std::future<TakenScore> givenUp_;      // likewise for a game given up, shown once written
  bool played_ = false;  // the player has started or pressed in this game, or continued it
  std::optional<OuterSize> lastRead_;  // the outer size the game read last
  Frame shown_;
  Form1 formShown_;      // the form shown_ was made of
  bool changed_ = true;  // the notice, or all that shows, may differ from shown_
  bool ran_ = false;     // a handler or a fixture ran since: the form may differ from formShown_
  bool boxOpen_ = false;
  Pause pause_ = Pause::kPlaying;
  bool controlsShown_ = false;  // the edition's controls over the field (F1)
  std::optional<std::pair<int, int>> pointerMark_;
  // The word for a setting just changed, and when it goes.
  std::string saying_;
  std::chrono::steady_clock::time_point sayingUntil_{};
  Settings settings_;
  Store* settingsStore_ = nullptr;  // none: the settings are not kept
  bool test_ = false;               // a fixture was applied
};

}  // namespace graviks::platform
