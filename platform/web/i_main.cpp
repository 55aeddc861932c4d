#include "platform/web/i_main.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/frame.h"
#include "platform/runner.h"
#include "platform/scale.h"
#include "platform/web/i_sound.h"
#include "platform/web/i_store.h"
#include "platform/web/i_system.h"
#include "platform/web/i_timer.h"
#include "platform/web/i_video.h"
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
class Program final : public Port {
 public:
  explicit Program(const Edition& edition)
      : edition_(edition),
        scores_(edition.program),
        runner_(edition, *this),
        timers_(intervalsOf(edition)) {
    runner_.keepScores(scores_);
    if (edition_.sounds) sound_.emplace();
    setPageTitle(edition_.title);
    showControls(edition_);
  }

  // Applies the page's test fixture, if any (in normal use there is none). False when it cannot
  // be loaded or applied: the page says why, and the game does not start, as on the desktop.
  bool applyFixture() {
    // A byte past the longest line and its '\r': enough for the script to tell a line too long.
    const PageFixture asked = fixture(script::kMaxLineBytes + 2);
    if (!asked.asked) return true;
    if (!asked.text) return false;
    if (const std::string error = runner_.applyFixture(*asked.text); !error.empty()) {
      std::fprintf(stderr, "%.*s: test fixture: %s\n", static_cast<int>(edition_.program.size()),
                   edition_.program.data(), error.c_str());
      showFixtureFailed(error);
      return false;
    }
    return true;
  }

  // Shows the first frame, then lets the timers and the mouse in.
  void start() {
    runner_.start();
    present();
    emscripten_set_mousemove_callback(kField, this, false, onMouse);
    emscripten_set_mousedown_callback(kField, this, false, onMouse);
    emscripten_request_animation_frame_loop(onFrame, this);
    PageTimers::start();
  }

  // Runs the ticks that are due; returns the milliseconds to the next deadline.
  double wake() {
    const std::bitset<kTimerCount> due = timers_.due();
    for (const Timer timer : kTimers) {
      if (!due.test(indexOf(timer))) continue;
      if (PageTimers::recording()) PageTimers::record(timer);
      runner_.tick(timer);
    }
    return timers_.untilNext();
  }

  // The page has no window frame and cannot be resized by the game's player: the outer size
  // stays that of the desktop window as it opens.
  OuterSize outerSize() override { return kDefaultOuterSize; }
  Frame frameOf(const Form1& form) override {
    return platform::frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  }
  bool show(const Frame& frame, const Frame&) override {
    canvas_.draw(frame);
    return true;
  }
  void playSound(std::string_view file) override {
    if (sound_) sound_->play(file);
  }
  void messageBox(std::string_view prompt) override {
    // What the handlers have changed so far is shown under the box.
    present();
    showMessageBox(edition_, prompt);
  }
  void showScores(std::string_view table) override { showBestScores(table); }
  [[noreturn]] void end() override {
    // No handler runs again: the mouse and the frames stop here, the timer with the runtime.
    emscripten_set_mousemove_callback(kField, nullptr, false, nullptr);
    emscripten_set_mousedown_callback(kField, nullptr, false, nullptr);
    ended_ = true;
    showGameEnded();
    emscripten_force_exit(0);
  }

 private:
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& program = *static_cast<Program*>(self);
    // With a box open the runner drops what the mouse does, rather than act on it late.
    if (program.ended_) return EM_TRUE;
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      program.runner_.mouseMove(twips(Canvas::pixelAcross(e->targetX)),
                                twips(Canvas::pixelDown(e->targetY)));
      return EM_FALSE;
    }
    program.runner_.mouseDown(mouseButton(e->button), twips(Canvas::pixelAcross(e->targetX)),
                              twips(Canvas::pixelDown(e->targetY)));
    return EM_TRUE;  // no focus change, no text selection
  }

  static EM_BOOL onFrame(double, void* self) {
    auto& program = *static_cast<Program*>(self);
    if (program.ended_) return EM_FALSE;
    if (!program.runner_.boxOpen()) program.present();
    return EM_TRUE;
  }

  void present() { runner_.present(canvas_.refitted()); }

  const Edition& edition_;
  PageStore scores_;  // the best scores
  GameRunner runner_;
  PageTimers timers_;
  Canvas canvas_;
  std::optional<WebAudioPlayer> sound_;  // the sound edition's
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
