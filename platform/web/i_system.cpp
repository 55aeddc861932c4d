// SPDX-License-Identifier: MIT
#include "platform/web/i_system.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/controls.h"

namespace graviks::platform {
namespace {

// clang-format off
EM_JS(void, gk_set_title, (const char* title), {
  document.title = UTF8ToString(title);
});

// Asyncify suspends the C++ caller until the dialog fires its close event, and the once option
// removes the listener after that single close.
EM_ASYNC_JS(void, gk_message_box, (const char* title, const char* prompt), {
  const box = document.getElementById('box');
  document.getElementById('box-title').textContent = UTF8ToString(title);
  document.getElementById('box-text').textContent = UTF8ToString(prompt);
  await new Promise(closed => {
    box.addEventListener('close', closed, {once: true});
    box.showModal();
  });
});

EM_JS(void, gk_set_controls, (const char* text), {
  document.getElementById('controls').textContent = UTF8ToString(text);
});

// Each button names the action it would take, not the current state: paused shows 'Play on', and
// sound on shows 'Sound off'. The sound button is hidden when the edition has no sounds.
EM_JS(void, gk_show_state, (int paused, int sounds, int soundOn), {
  document.getElementById('pause').textContent = paused ? 'Play on' : 'Pause';
  const sound = document.getElementById('sound');
  sound.hidden = !sounds;
  sound.textContent = soundOn ? 'Sound off' : 'Sound on';
});

EM_JS(void, gk_show_continue, (int shown), {
  document.getElementById('continue').hidden = !shown;
});

// While the scores' choices show, Pause is hidden, the new-game button reads 'Play again', and the
// watch button appears; hiding them restores the game's set.
EM_JS(void, gk_show_scores_choices, (int shown), {
  document.getElementById('pause').hidden = !!shown;
  document.getElementById('new-game').textContent = shown ? 'Play again' : 'New game';
  document.getElementById('watch-this').hidden = !shown;
});

// A coarse main pointer, such as a finger, counts as a touch screen.
EM_JS(int, gk_touch_screen, (), {
  return matchMedia('(pointer: coarse)').matches ? 1 : 0;
});

EM_JS(int, gk_start_at_once, (), {
  return new URLSearchParams(location.search).has('start-at-once') ? 1 : 0;
});

EM_JS(void, gk_show_scores, (const char* scores, const char* recordings), {
  Module.graviksShowScores(UTF8ToString(scores), UTF8ToString(recordings));
});

// Focus moves to the 'again' control so a key press can start another game at once.
EM_JS(void, gk_game_ended, (), {
  // The game's own buttons have nothing left to act on; full screen still works.
  for (const id of ['continue', 'pause', 'new-game', 'sound', 'watch-this']) {
    document.getElementById(id).hidden = true;
  }
  document.getElementById('ended').hidden = false;
  document.getElementById('again').focus();
});

// The fixture's bytes in the program's memory (*size of them), or 0 with *size 0 when none is
// asked for, or 0 with *size -1 when it failed to load and the page has said why.
EM_ASYNC_JS(char*, gk_fixture_bytes, (int lineBound, int* size), {
  let bytes;
  try {
    // Null means no fixture was asked for; a rejection means loading failed. For an empty fixture,
    // _malloc still gets one byte, so the returned pointer is non-null and fixture() reports it as
    // asked with empty text.
    bytes = await Module.graviksFixture(lineBound);
  } catch (error) {
    Module.graviksFailure(error.message);
    // A size of -1 tells fixture() that a fixture was asked for but has no text.
    setValue(size, -1, 'i32');
    return 0;
  }
  setValue(size, 0, 'i32');
  if (bytes === null) return 0;
  const copy = _malloc(Math.max(bytes.length, 1));
  HEAPU8.set(bytes, copy);
  setValue(size, bytes.length, 'i32');
  return copy;
});

EM_JS(void, gk_fixture_failed, (const char* error), {
  Module.graviksFixtureFailed(UTF8ToString(error));
});
// clang-format on

}  // namespace

void setPageTitle(std::string_view title) {
  // The copy supplies the terminating null that a string_view need not have.
  gk_set_title(std::string(title).c_str());
}

void showControls(const Edition& edition) {
  // Whichever mouse button the edition names as fireButton fires; the other flies.
  const auto action = [&](MouseButton button) {
    return std::string(button == edition.fireButton ? "fire" : "fly");
  };
  const std::string left = action(MouseButton::kLeft);
  const std::string right = action(MouseButton::kRight);
  std::string text = "Mouse: point to aim, left button to " + left + ", right button to " + right +
                     ". Touch: slide a finger to aim and lift it to " + left + "; to " + right +
                     ", tap a second finger while the first is down. A game waits for the first "
                     "click, touch or key. Keys:";
  // The browser has its own full screen, and the controls are always here.
  for (const KeyUse& use : keyUses()) {
    // Full screen and the controls keys are left out, and so are sound keys in an edition without
    // sounds.
    if (use.key == Key::kControls || use.key == Key::kFullScreen ||
        use.key == Key::kLeaveFullScreen || (use.soundOnly && !edition.sounds)) {
      continue;
    }
    text += " " + std::string(use.keys) + ", " + std::string(use.does) + ";";
  }
  // This turns the last key's ';' into a full stop; if no key was listed, it turns the ':' after
  // "Keys" into one instead.
  text.back() = '.';
  text += " Without a mouse:";
  for (const std::string& line : pointerLines()) text += " " + line + ".";
  gk_set_controls(text.c_str());
}

void showMessageBox(const Edition& edition, std::string_view prompt) {
  // The box's title is the edition's program name.
  gk_message_box(std::string(edition.program).c_str(), std::string(prompt).c_str());
}

void showState(const Edition& edition, bool paused, bool soundOn) {
  gk_show_state(paused ? 1 : 0, edition.sounds ? 1 : 0, soundOn ? 1 : 0);
}

void showContinue(bool shown) {
  gk_show_continue(shown ? 1 : 0);
}

void showScoresChoices(bool shown) {
  gk_show_scores_choices(shown ? 1 : 0);
}

bool touchScreen() {
  return gk_touch_screen() != 0;
}

bool startAtOnce() {
  return gk_start_at_once() != 0;
}

void showBestScores(std::string_view table, std::string_view recordings) {
  gk_show_scores(std::string(table).c_str(), std::string(recordings).c_str());
}

void showGameEnded() {
  gk_game_ended();
}

PageFixture fixture(std::size_t lineBound) {
  int size = 0;
  // The unique_ptr frees the buffer that gk_fixture_bytes allocated with _malloc, whichever way
  // this returns. lineBound is narrowed to int for the script call.
  const std::unique_ptr<char, decltype(&std::free)> bytes(
      gk_fixture_bytes(static_cast<int>(lineBound), &size), &std::free);
  // Failure comes first because its pointer is null too; otherwise it would read as "not asked".
  if (size < 0) return {true, std::nullopt};
  if (!bytes) return {false, std::string()};
  // The text is built from the explicit size, so a fixture containing zero bytes keeps its full
  // length.
  return {true, std::string(bytes.get(), static_cast<std::size_t>(size))};
}

void showFixtureFailed(const std::string& error) {
  gk_fixture_failed(error.c_str());
}

}  // namespace graviks::platform
