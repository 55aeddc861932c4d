// SPDX-License-Identifier: MIT
#include "platform/web/i_watch.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/frame.h"
#include "platform/runner.h"
#include "platform/watch.h"
#include "platform/web/i_main.h"
#include "platform/web/i_sound.h"
#include "platform/web/i_video.h"

namespace graviks::platform {
namespace {

// clang-format off
// The recording's bytes in the program's memory (*size of them), or 0: with *size 0 when the
// address asks for none, with *size -1 when it failed to load and the page has said why.
EM_ASYNC_JS(char*, gk_watch_bytes, (int* size), {
  let text;
  try {
    text = await Module.graviksWatch();
  } catch (error) {
    Module.graviksFailure(error.message);
    setValue(size, -1, 'i32');
    return 0;
  }
  setValue(size, 0, 'i32');
  if (text === null) return 0;
  const bytes = new TextEncoder().encode(text);
  const copy = _malloc(Math.max(bytes.length, 1));
  HEAPU8.set(bytes, copy);
  setValue(size, bytes.length, 'i32');
  return copy;
});

// Asked without waiting: a page that plays a game starts as soon as it would without a watch.
EM_JS(int, gk_watch_asked, (), {
  return new URLSearchParams(location.search).has('watch') ? 1 : 0;
});

EM_JS(void, gk_watch_refused, (const char* why), {
  Module.graviksWatchRefused(UTF8ToString(why));
});

EM_JS(void, gk_watch_ended, (), {
  window.graviksWatchEnded = true;
});
// The text of the recording dropped on the page or chosen, in the program's memory.
EM_JS(char*, gk_dropped_bytes, (int* size), {
  const bytes = new TextEncoder().encode(Module.graviksDropped);
  Module.graviksDropped = null;
  const copy = _malloc(Math.max(bytes.length, 1));
  HEAPU8.set(bytes, copy);
  setValue(size, bytes.length, 'i32');
  return copy;
});

EM_JS(void, gk_watch_named, (const char* what), {
  Module.graviksWatchFile = UTF8ToString(what);
});

EM_JS(void, gk_watch_started, (), {
  document.getElementById('failure').hidden = true;
  window.graviksWatchEnded = false;
});
// clang-format on

// The watch's key of the page's key name (KeyboardEvent.key), if it is one.
std::optional<WatchPlayer::Key> keyOf(std::string_view key) {
  if (key == " " || key == "p" || key == "P" || key == "Pause") return WatchPlayer::Key::kPause;
  if (key == ".") return WatchPlayer::Key::kStep;
  if (key == "1") return WatchPlayer::Key::kSpeed1;
  if (key == "2") return WatchPlayer::Key::kSpeed2;
  if (key == "4") return WatchPlayer::Key::kSpeed4;
  if (key == "8") return WatchPlayer::Key::kSpeed8;
  if (key == "Escape") return WatchPlayer::Key::kStop;
  return std::nullopt;
}

// The recording played in the canvas, at the pace of the game's timers, on the animation frames.
// It keeps nothing in the page's storage.
class PageWatch final : public Port {
 public:
  // `back`: begun from the best scores, which come back when it is stopped or has ended.
  PageWatch(const Edition& edition, RecordedGame game, bool back = false)
      : back_(back),
        game_(std::move(game)),
        runner_(edition, *this),
        player_(game_, runner_, input_, intervalsOf(edition), Clock::now()) {
    runner_.recordNothing();
    if (back_) player_.escapeAtEnd = "Escape: back to the best scores";
    if (edition.sounds) sound_.emplace();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, false, onKey);
    emscripten_request_animation_frame_loop(onFrame, this);
  }

  OuterSize outerSize() override { return input_.outer; }
  Frame frameOf(const Form1& form) override {
    Frame frame = platform::frameOf(form, kClientPixelsWide, kClientPixelsHigh);
    player_.decorate(frame);
    return frame;
  }
  void show(const Frame& frame, const Frame&) override { canvas_.draw(frame); }
  void playSound(std::string_view file) override {
    if (sound_) sound_->play(file);
  }
  void messageBox(std::string_view prompt) override {
    input_.boxShown();
    player_.boxShown(prompt, Clock::now());
  }
  [[noreturn]] void end() override { throw RecordedInput::GameEnded{}; }

  // Another recording takes this one's place: its keys stop at once, before the other's start (a
  // handler left would run on a watch deleted); it goes at its next animation frame, once nothing
  // of it runs, or now when its frames have stopped (Escape).
  void retire() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false, nullptr);
    if (framesEnded_) {
      delete this;
    } else {
      retired_ = true;
    }
  }
  void runTimers(bool) override {}
  void soundLevel(double) override {}
  bool back() const { return back_; }

 private:
  static EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* self) {
    auto& watch = *static_cast<PageWatch*>(self);
    if (e->repeat || e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    const std::optional<WatchPlayer::Key> key = keyOf(e->key);
    if (!key) return EM_FALSE;
    // Escape stops the watch where it stands.
    if (!watch.player_.key(*key, Clock::now())) watch.stopped_ = true;
    return EM_TRUE;
  }

  static EM_BOOL onFrame(double, void* self) {
    auto& watch = *static_cast<PageWatch*>(self);
    if (watch.retired_) {
      delete &watch;
      return EM_FALSE;
    }
    if (!watch.stopped_) watch.player_.runDue(Clock::now());
    // From the best scores the end shows as long as a box's text, then the scores come back.
    if (watch.back_ && watch.player_.ended()) {
      if (!watch.endedAt_) watch.endedAt_ = Clock::now();
      if (Clock::now() >= *watch.endedAt_ + kBoxShown) watch.stopped_ = true;
    }
    const bool changed = watch.player_.takeChanged();
    watch.runner_.present(watch.canvas_.refitted() || changed);
    if (watch.player_.ended() && !watch.said_) {
      watch.said_ = true;
      gk_watch_ended();
    }
    watch.framesEnded_ = watch.stopped_;
    if (watch.stopped_ && watch.back_) {
      endWatch();
      return EM_FALSE;
    }
    return watch.stopped_ ? EM_FALSE : EM_TRUE;
  }

  bool back_;
  std::optional<Clock::time_point> endedAt_;  // when a watch from the best scores ended
  RecordedGame game_;
  RecordedInput input_;
  GameRunner runner_;
  WatchPlayer player_;
  Canvas canvas_;
  std::optional<WebAudioPlayer> sound_;  // the sound edition's
  bool stopped_ = false;
  bool said_ = false;
  bool retired_ = false;
  bool framesEnded_ = false;  // onFrame runs no more
};

PageWatch* watch = nullptr;
const Edition* pageEdition = nullptr;

}  // namespace

bool startWatch(const Edition& edition) {
  pageEdition = &edition;
  if (gk_watch_asked() == 0) return false;
  int size = 0;
  const std::unique_ptr<char, decltype(&std::free)> bytes(gk_watch_bytes(&size), &std::free);
  if (size < 0) return true;
  if (!bytes) return false;
  try {
    // It lives as long as the page.
    watch = new PageWatch(
        edition,
        readRecording(edition, std::string_view(bytes.get(), static_cast<std::size_t>(size))));
  } catch (const BadRecording& bad) {
    gk_watch_refused(bad.message.c_str());
  }
  return true;
}

namespace {

// Says why a recording cannot be watched where the player chose it: on the best scores, or over
// the page.
void refuse(const std::string& why) {
  if (!sayOnScores("The recording cannot be watched: " + why)) gk_watch_refused(why.c_str());
}

// Watches the text in place of the game in play, the best scores or the recording watched; the
// page has named it (Module.graviksWatchFile).
void watchText(std::string_view text) {
  try {
    RecordedGame game = readRecording(*pageEdition, text);
    const bool back = leaveGame();
    if (watch != nullptr) watch->retire();
    gk_watch_started();
    watch = new PageWatch(*pageEdition, std::move(game), back);
  } catch (const BadRecording& bad) {
    refuse(bad.message);
  }
}

}  // namespace

void watchRecording(std::string_view what, std::string_view text) {
  gk_watch_named(std::string(what).c_str());
  watchText(text);
}

void endWatch() {
  if (watch == nullptr || !watch->back()) return;
  // Its keys go before the page's come back.
  watch->retire();
  watch = nullptr;
  backToScores();
}

}  // namespace graviks::platform

// A file dropped on the page or chosen, before it is read, or a recording kept for a best score as
// it is read: 1 when it is small enough to be a recording, else 0, refused as a recording too
// large.
extern "C" EMSCRIPTEN_KEEPALIVE int graviks_watch_size(double bytes) {
  using namespace graviks::platform;
  try {
    checkWatchedSize(static_cast<std::uint64_t>(bytes));
    return 1;
  } catch (const BadRecording& bad) {
    refuse(bad.message);
    return 0;
  }
}

// A recording dropped on the page or chosen (Module.graviksDropped): checked first, then watched
// in place of the game in play or of the recording watched, or refused with the line at fault
// while the page goes on as it was.
extern "C" EMSCRIPTEN_KEEPALIVE void graviks_watch_dropped() {
  using namespace graviks::platform;
  int size = 0;
  const std::unique_ptr<char, decltype(&std::free)> bytes(gk_dropped_bytes(&size), &std::free);
  watchText(std::string_view(bytes.get(), static_cast<std::size_t>(size)));
}

// A recording the page could not read to watch (one kept for a best score), and why.
extern "C" EMSCRIPTEN_KEEPALIVE void graviks_watch_failed(const char* why) {
  graviks::platform::refuse(why);
}
