// SPDX-License-Identifier: MIT
#include "platform/web/i_main.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/frame.h"
#include "platform/keeper.h"
#include "platform/player_game.h"
#include "platform/runner.h"
#include "platform/scale.h"
#include "platform/web/i_hall.h"
#include "platform/web/i_pointer.h"
#include "platform/web/i_shelf.h"
#include "platform/web/i_sound.h"
#include "platform/web/i_store.h"
#include "platform/web/i_system.h"
#include "platform/web/i_timer.h"
#include "platform/web/i_video.h"
#include "platform/web/i_watch.h"
#include "script/line_reader.h"
#include "script/saved_game.h"

namespace graviks::platform {
namespace {

constexpr const char* kField = "#field";

// The game's name for a button of the page's numbering (0 left, 1 middle, 2 right, 3 and 4 the
// side buttons); buttons past the side ones share the second side button's.
MouseButton mouseButton(unsigned short button) {
  switch (button) {
    case 0:
      return MouseButton::kLeft;
    case 1:
      return MouseButton::kMiddle;
    case 2:
      return MouseButton::kRight;
    case 3:
      return MouseButton::kX1;
    default:
      return MouseButton::kX2;
  }
}

// The player's key of the page's key name (KeyboardEvent.key), if it is one.
std::optional<Key> keyOf(std::string_view key) {
  if (key == "p" || key == "P" || key == "Pause") return Key::kPause;
  if (key == "F2") return Key::kNewGame;
  // The notice names it as on the desktop; the browser's own help stays off it here.
  if (key == "F1") return Key::kControls;
  if (key == "m" || key == "M") return Key::kSoundOnOff;
  if (key == "-") return Key::kVolumeDown;
  // Plus shares its key with = on many keyboards.
  if (key == "+" || key == "=") return Key::kVolumeUp;
  return std::nullopt;
}

// A pixel of the game in twips.
float twips(int pixel) {
  return twipsAt(pixel, 1);
}

// The game in the page. Draws at most once per display refresh, and only when what the field
// shows has changed.
class Program final : public Port {
 public:
  explicit Program(const Edition& edition)
      : edition_(edition),
        store_(edition.program),
        apart_(edition.program),
        shelf_(edition.program),
        game_(edition, *this),
        timers_(intervalsOf(edition)),
        touch_(touchScreen()),
        canvas_(touch_) {
    if (edition_.sounds) sound_.emplace();
    PlayerGame::Setup setup;
    // Both editions: the player's pointer keys are settings too.
    setup.settings = &store_;
    // The page's storage is small: the kept game's recording is kept apart, in IndexedDB.
    setup.store = &store_;
    setup.recordingsApart = &apart_;
    setup.shelf = &shelf_;
    setup.writes = GameKeeper::Writes::kAtOnce;
    // A game waits for the player; tests that drive it from the start say so.
    setup.startAtOnce = startAtOnce();
    game_.setUp(std::move(setup));
    // The game kept from the last visit waits for the Continue button until a game is played
    // here; one that cannot be continued is put aside by the store, which says why.
    kept_ = game_.kept();
    showContinue(kept_.has_value());
    hall_ = PageHall::open(edition_, runner_, store_);
    setPageTitle(edition_.title);
    showControls(edition_);
  }

  // Applies the page's test fixture, if any (in normal use there is none, and on a published site
  // none can be asked for). False when it cannot be loaded or applied: the page says why, and the
  // game does not start, as on the desktop.
  bool applyFixture() {
    // A byte past the longest line and its '\r': enough for the script to tell a line too long.
    const PageFixture asked = fixture(script::kMaxLineBytes + 2);
    if (!asked.asked) return true;
    // A test game: the page says so, and offers no kept game in its place.
    dropKept();
    if (!asked.text) return false;
    if (const std::string error = runner_.applyFixture(*asked.text); !error.empty()) {
      std::fprintf(stderr, "%.*s: test fixture: %s\n", static_cast<int>(edition_.program.size()),
                   edition_.program.data(), error.c_str());
      showFixtureFailed(error);
      return false;
    }
    return true;
  }

  // Shows the first frame, then lets the timers, the mouse and the keys in.
  void start() {
    runner_.start();
    present();
    listen();
    started_ = true;
    showState(edition_, runner_.paused(), runner_.settings().soundOn);
    if (!runner_.paused()) {
      dropKept();
      timers_.run(true);
    }
  }

  // One of the page's buttons. Play again, while a game is watched from the best scores, brings
  // them back first.
  void key(Key key) {
    if (key == Key::kNewGame) endWatch();
    if (!ended_) runner_.key(key);
  }
  // The button to watch the game just ended, on the best scores.
  void watchThis() {
    endWatch();
    if (!ended_) runner_.scoresKey(GameRunner::ScoresKey::kWatchThis);
  }

  // The Continue button: the kept game in place of this one, waiting for the player.
  void continueKept() {
    if (ended_ || !kept_) return;
    game_.continueFrom(*kept_);
    dropKept();
    runner_.waitForPlayer();
  }

  // A recording is watched in its place (leaveGame); true when the best scores come back after.
  bool leave() {
    if (ended_) return awayFromScores_;
    runner_.keepNow();
    timers_.run(false);
    stopInput();
    awayFromScores_ = runner_.onScoresScreen();
    return awayFromScores_;
  }

  // A recording asked for from the best scores that cannot be watched is said on them.
  bool sayOnScores(const std::string& text) {
    if (ended_ || !runner_.onScoresScreen()) return false;
    runner_.scoresNotice(text);
    present();
    return true;
  }

  // A watch begun from the best scores has been stopped: they are shown again, whole, as the
  // watch drew over them.
  void backToScores() {
    if (!awayFromScores_) return;
    awayFromScores_ = false;
    ended_ = false;
    listen();
    runner_.present(true);
  }

  // The page is hidden or left: the game in play is written now.
  void keep() {
    if (!ended_) runner_.keepNow();
  }

  // The browser's full screen began or ended: the word for it over the field.
  void fullScreen(bool on) {
    if (!ended_) runner_.fullScreen(on);
  }

  // Runs the ticks that are due; returns the milliseconds to the next deadline.
  double wake() {
    runner_.runDueTicks(timers_.schedule(), [](Timer timer, Clock::time_point) {
      if (PageTimers::recording()) PageTimers::record(timer);
    });
    return timers_.untilNext();
  }

  // The page has no window frame and cannot be resized by the game's player: the outer size
  // stays that of the desktop window as it opens.
  OuterSize outerSize() override { return kDefaultOuterSize; }
  void show(const Frame& frame, const Frame&) override {
    canvas_.draw(frame);
    // The page's buttons follow the best scores' screen: play again and watch this game on it,
    // the pause in a game.
    if (runner_.onScoresScreen() != scoresShown_) {
      scoresShown_ = !scoresShown_;
      showScoresChoices(scoresShown_);
      if (hall_) hall_->screen(scoresShown_);
    }
  }
  void playSound(std::string_view file) override {
    if (sound_) sound_->play(file);
  }
  void messageBox(std::string_view prompt) override {
    // What the handlers have changed so far is shown under the box.
    present();
    showMessageBox(edition_, prompt);
  }
  void showScores(std::string_view table) override {
    showBestScores(table, recordingPrefix(edition_));
  }
  // The best scores' screen over the field once the game-over box has closed, in place of the
  // page's end; a game watched from it plays in the canvas and comes back to it.
  bool showsScoresScreen() override { return true; }
  void watchAsked(std::string_view name, const std::string* recording) override {
    if (recording != nullptr) {
      watchRecording("this game", *recording);
    } else {
      shelf_.watch(name);
    }
  }
  void runTimers(bool run) override {
    if (!started_) return;
    // A game in play here: the kept one is no longer offered in its place.
    if (run) dropKept();
    timers_.run(run);
    showState(edition_, !run, runner_.settings().soundOn);
  }
  bool touch() override { return touch_; }
  void soundLevel(double gain) override {
    if (sound_) sound_->setLevel(gain);
    if (started_) showState(edition_, runner_.paused(), gain > 0);
  }
  [[noreturn]] void end() override {
    // No handler runs again: the mouse, the keys and the frames stop here, the timer with the
    // runtime.
    stopInput();
    showGameEnded();
    emscripten_force_exit(0);
  }

 private:
  // The mouse, the keys, the pointer and the frames drive the game.
  void listen() {
    emscripten_set_mousemove_callback(kField, this, false, onMouse);
    emscripten_set_mousedown_callback(kField, this, false, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, false, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, false, onKey);
    startPointer();
    // The frames of before go on where they have not yet seen the input stopped.
    if (!framing_) emscripten_request_animation_frame_loop(onFrame, this);
    framing_ = true;
  }

  // No handler of the player's runs again: the mouse, the keys and the pointer stop here.
  void stopInput() {
    emscripten_set_mousemove_callback(kField, nullptr, false, nullptr);
    emscripten_set_mousedown_callback(kField, nullptr, false, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false, nullptr);
    pointer_.reset();
    ended_ = true;
  }
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& program = *static_cast<Program*>(self);
    // With a box open the runner drops what the mouse does, rather than act on it late.
    if (program.ended_) return EM_TRUE;
    if (program.runner_.onScoresScreen()) {
      if (type != EMSCRIPTEN_EVENT_MOUSEDOWN) return EM_FALSE;
      program.pressScores(e);
      return EM_TRUE;
    }
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      const int x = Canvas::pixelAcross(e->targetX), y = Canvas::pixelDown(e->targetY);
      if (program.pointer_) program.pointer_->mouseMoved(x, y);
      program.runner_.mouseMove(twips(x), twips(y));
      return EM_FALSE;
    }
    program.runner_.mouseDown(mouseButton(e->button), twips(Canvas::pixelAcross(e->targetX)),
                              twips(Canvas::pixelDown(e->targetY)));
    return EM_TRUE;  // no focus change, no text selection
  }

  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto& program = *static_cast<Program*>(self);
    const std::string_view name = e->key;
    // The pointer's keys are held and let go, and neither scroll the page nor act twice.
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // The hall's name field takes every key while it has them.
    if (PageHall::typing()) return EM_FALSE;
    // While F2 asks, Enter and Escape answer, Enter before the pointer's fly key.
    if (down && !program.ended_ && !e->repeat && program.runner_.asking() &&
        (name == "Enter" || name == "Escape")) {
      program.runner_.answer(name == "Enter");
      return EM_TRUE;
    }
    const bool browsers =
        (e->ctrlKey && name != "Control") || (e->altKey && name != "Alt") || e->metaKey;
    // The best scores take their own keys, before the pointer's.
    if (!program.ended_ && !browsers && down && program.runner_.onScoresScreen() &&
        program.scoresKey(name, e->repeat != 0)) {
      return EM_TRUE;
    }
    if (!program.ended_ && !browsers && program.pointer_ &&
        program.pointer_->key(name, down, e->repeat != 0)) {
      return EM_TRUE;
    }
    if (!down) return EM_FALSE;
    // A key held down acts once; the browser's own keys (with Ctrl, Alt or Meta) stay its own.
    if (program.ended_ || e->repeat || e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    if (name == "Shift" || name == "Control" || name == "Alt" || name == "Meta") return EM_FALSE;
    if (const std::optional<Key> key = keyOf(name)) {
      program.runner_.key(*key);
      return EM_TRUE;
    }
    program.runner_.otherKey();
    return EM_FALSE;
  }

  // A key on the best scores' screen: true when it is theirs (the sound's keys and F2 are the
  // game's, Escape and Q nothing: a page is left as any page is).
  bool scoresKey(std::string_view name, bool repeat) {
    using ScoresKey = GameRunner::ScoresKey;
    std::optional<ScoresKey> key;
    if (name == "Enter") key = ScoresKey::kEnter;
    if (name == "ArrowUp") key = ScoresKey::kUp;
    if (name == "ArrowDown") key = ScoresKey::kDown;
    if (name == "w" || name == "W") key = ScoresKey::kWatchThis;
    if ((name == "h" || name == "H") && hall_) {
      if (!repeat) hall_->asked();
      return true;
    }
    if (!key) return false;
    // Held down, only the selection moves on.
    if (!repeat || key == ScoresKey::kUp || key == ScoresKey::kDown) runner_.scoresKey(*key);
    return true;
  }

  // A press on the best scores' screen: on a row as the page lays them out, watches that row's
  // game; elsewhere, plays again.
  void pressScores(const EmscriptenMouseEvent* e) {
    const DrawItem* screen = canvas_.scoresShown();
    const std::optional<std::size_t> row =
        Canvas::scoreRowAt(Canvas::pixelAcross(e->targetX), Canvas::pixelDown(e->targetY));
    if (screen == nullptr || !row || *row >= screen->rows.size()) {
      runner_.key(Key::kNewGame);
      return;
    }
    // The runner finds the row where its own layout has it.
    const PixelRect at = scoreRowRect(*screen, *row);
    runner_.mouseDown(mouseButton(e->button), twips(at.x + at.w / 2), twips(at.y + at.h / 2));
  }

  static EM_BOOL onFrame(double, void* self) {
    auto& program = *static_cast<Program*>(self);
    if (program.ended_) {
      program.framing_ = false;
      return EM_FALSE;
    }
    if (program.pointer_) program.pointer_->frame();
    if (!program.runner_.boxOpen()) program.present();
    return EM_TRUE;
  }

  // The keys of the settings, with a line on the console for each bad one.
  void startPointer() {
    std::vector<std::string> messages;
    PointerKeys keys = PointerKeys::fromLines(runner_.settings().keyLines, messages);
    for (const std::string& message : messages) {
      std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(edition_.program.size()),
                   edition_.program.data(), message.c_str());
    }
    pointer_.emplace(runner_, std::move(keys));
  }

  void present() { runner_.present(canvas_.refitted()); }

  // The last visit's game is no longer offered; it stays kept until the game here is.
  void dropKept() {
    if (!kept_) return;
    kept_.reset();
    showContinue(false);
  }

  const Edition& edition_;
  PageStore store_;           // the best scores, the game in play; the sound edition's settings
  PageRecordingApart apart_;  // the game in play's recording
  std::optional<script::SavedGame> kept_;  // the last visit's game, until a game is played
  PageShelf shelf_;                        // the recordings of the best scores' games
  PlayerGame game_;
  GameRunner& runner_ = game_.runner();
  std::unique_ptr<PageHall> hall_;  // with a hall of fame only
  PageTimers timers_;
  bool touch_;  // the page plays on a touch screen
  Canvas canvas_;
  std::optional<WebAudioPlayer> sound_;  // the sound edition's
  std::optional<PagePointer> pointer_;   // the keys' and the gamepad's, once the input is let in
  bool started_ = false;                 // the first frame is shown and the input let in
  bool ended_ = false;
  bool framing_ = false;         // the animation frames call onFrame
  bool scoresShown_ = false;     // the page's buttons are those of the best scores
  bool awayFromScores_ = false;  // a game is watched from the best scores, which come back after
};

Program* program = nullptr;

}  // namespace

void startProgram(const Edition& edition) {
  // ?watch=URL: a recording in place of a game.
  if (startWatch(edition)) return;
  // It lives as long as the page.
  program = new Program(edition);
  if (program->applyFixture()) program->start();
}

bool leaveGame() {
  return program != nullptr && program->leave();
}

void backToScores() {
  if (program != nullptr) program->backToScores();
}

bool sayOnScores(const std::string& text) {
  return program != nullptr && program->sayOnScores(text);
}

}  // namespace graviks::platform

extern "C" EMSCRIPTEN_KEEPALIVE double graviks_wake() {
  return graviks::platform::program->wake();
}

// The page's buttons: 0 pause or play on, 1 a new game (play again), 2 the sound off or on,
// 3 continue the kept game, 4 watch the game just ended.
extern "C" EMSCRIPTEN_KEEPALIVE void graviks_button(int button) {
  using graviks::platform::Key;
  constexpr Key kButtons[] = {Key::kPause, Key::kNewGame, Key::kSoundOnOff};
  if (graviks::platform::program == nullptr) return;
  if (button >= 0 && button < 3) graviks::platform::program->key(kButtons[button]);
  if (button == 3) graviks::platform::program->continueKept();
  if (button == 4) graviks::platform::program->watchThis();
}

// The browser's full screen began (1) or ended (0) (fullscreenchange).
extern "C" EMSCRIPTEN_KEEPALIVE void graviks_full_screen(int on) {
  if (graviks::platform::program != nullptr) graviks::platform::program->fullScreen(on != 0);
}

// The page is hidden or left (visibilitychange, pagehide).
extern "C" EMSCRIPTEN_KEEPALIVE void graviks_keep() {
  if (graviks::platform::program != nullptr) graviks::platform::program->keep();
}
