#include "platform/web/i_main.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "game/orders/routing.h"
#include "game/state/game.h"
#include "game/state/random.h"
#include "platform/frame.h"
#include "platform/scale.h"
#include "platform/scores.h"
#include "platform/web/i_sound.h"
#include "platform/web/i_store.h"
#include "platform/web/i_system.h"
#include "platform/web/i_timer.h"
#include "platform/web/i_video.h"
#include "script/fixture.h"
#include "script/line_reader.h"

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

// A pixel of the game in twips.
float twips(int pixel) {
  return twipsAt(pixel, 1);
}

// The game in the page. Draws at most once per display refresh, and only when what the field
// shows has changed.
class Program final : public Host {
 public:
  explicit Program(const Edition& edition)
      : edition_(edition), game_(edition, *this), timers_(intervalsOf(edition)) {
    if (edition_.sounds) sound_.emplace();
    setPageTitle(edition_.title);
    showControls(edition_);
    Form_Load(game_);
  }

  // Applies the page's test fixture, if any (in normal use there is none). False when it cannot
  // be loaded or applied: the page says why, and the game does not start, as on the desktop.
  bool applyFixture() {
    // A byte past the longest line and its '\r': enough for the script to tell a line too long.
    const PageFixture asked = fixture(script::kMaxLineBytes + 2);
    if (!asked.asked) return true;
    if (!asked.text) return false;
    if (const std::string error = script::applyFixture(game_, *asked.text); !error.empty()) {
      std::fprintf(stderr, "%.*s: test fixture: %s\n", static_cast<int>(edition_.program.size()),
                   edition_.program.data(), error.c_str());
      showFixtureFailed(error);
      return false;
    }
    return true;
  }

  // Shows the first frame, then lets the timers and the mouse in.
  void start() {
    present();
    emscripten_set_mousemove_callback(kField, this, false, onMouse);
    emscripten_set_mousedown_callback(kField, this, false, onMouse);
    emscripten_request_animation_frame_loop(onFrame, this);
    PageTimers::start();
  }

  // Runs the ticks that are due; returns the milliseconds to the next deadline.
  double wake() {
    const std::bitset<kTimerCount> due = timers_.due();
    for (std::size_t i = 0; i < kTimerCount; ++i) {
      if (due.test(i)) tick(static_cast<TimerId>(i));
    }
    return timers_.untilNext();
  }

  float random() override { return random_.next(); }
  // The page has no window frame and cannot be resized by the game's player: the outer size
  // stays that of the desktop window as it opens.
  OuterSize outerSize() override { return kDefaultOuterSize; }
  void playSound(std::string_view file) override {
    if (sound_) sound_->play(file);
  }
  void messageBox(std::string_view prompt) override {
    // What the handlers have changed so far is shown under the box.
    present();
    modal_ = true;
    showMessageBox(edition_, prompt);
    modal_ = false;
  }
  [[noreturn]] void endProgram() override {
    // No handler runs again: the mouse and the frames stop here, the timer with the runtime.
    emscripten_set_mousemove_callback(kField, nullptr, false, nullptr);
    emscripten_set_mousedown_callback(kField, nullptr, false, nullptr);
    ended_ = true;
    // The game's score is taken at the rules' game over, after its box. (This belongs in the game
    // runner that every platform shares, once there is one.)
    PageStore store(edition_.program);
    showGameEnded(scoresAtGameEnd(store, edition_, game_.form, std::chrono::system_clock::now()));
    emscripten_force_exit(0);
  }

 private:
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& program = *static_cast<Program*>(self);
    // The box is modal: what the mouse does meanwhile is dropped, not acted on late.
    if (program.modal_ || program.ended_) return EM_TRUE;
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      routeMouseMove(program.game_, twips(Canvas::pixelAcross(e->targetX)),
                     twips(Canvas::pixelDown(e->targetY)));
      return EM_FALSE;
    }
    routeMouseDown(program.game_, mouseButton(e->button), twips(Canvas::pixelAcross(e->targetX)),
                   twips(Canvas::pixelDown(e->targetY)));
    return EM_TRUE;  // no focus change, no text selection
  }

  static EM_BOOL onFrame(double, void* self) {
    auto& program = *static_cast<Program*>(self);
    if (program.ended_) return EM_FALSE;
    if (!program.modal_) program.present();
    return EM_TRUE;
  }

  void tick(TimerId timer) {
    if (PageTimers::recording()) PageTimers::record(timer);
    script::tick(game_, kScriptTimers[timer]);
  }

  void present() {
    Frame frame = frameOf(game_.form, kClientPixelsWide, kClientPixelsHigh);
    if (!canvas_.refitted() && frame == shown_) return;
    canvas_.draw(frame);
    shown_ = std::move(frame);
  }

  const Edition& edition_;
  RandomSource random_;
  Game game_;
  PageTimers timers_;
  Canvas canvas_;
  std::optional<WebAudioPlayer> sound_;  // the sound edition's
  Frame shown_;
  bool modal_ = false;
  bool ended_ = false;
};

Program* program = nullptr;

}  // namespace

void startProgram(const Edition& edition) {
  // It lives as long as the page.
  program = new Program(edition);
  if (program->applyFixture()) program->start();
}

}  // namespace graviks::platform

extern "C" EMSCRIPTEN_KEEPALIVE double graviks_wake() {
  return graviks::platform::program->wake();
}
