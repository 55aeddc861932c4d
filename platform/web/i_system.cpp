#include "platform/web/i_system.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace graviks::platform {
namespace {

// clang-format off
EM_JS(void, gk_set_title, (const char* title), {
  document.title = UTF8ToString(title);
});

EM_ASYNC_JS(void, gk_message_box, (const char* title, const char* prompt), {
  const box = document.getElementById('box');
  document.getElementById('box-title').textContent = UTF8ToString(title);
  document.getElementById('box-text').textContent = UTF8ToString(prompt);
  await new Promise(closed => {
    box.addEventListener('close', closed, {once: true});
    box.showModal();
  });
});

EM_JS(void, gk_game_ended, (), {
  document.getElementById('ended').hidden = false;
  document.getElementById('again').focus();
});

EM_JS(char*, gk_fixture_text, (), {
  const text = Module.graviksFixture;
  if (!text) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});
// clang-format on

}  // namespace

void setPageTitle(std::string_view title) {
  gk_set_title(std::string(title).c_str());
}

void showMessageBox(const Edition& edition, std::string_view prompt) {
  gk_message_box(std::string(edition.program).c_str(), std::string(prompt).c_str());
}

void showGameEnded() {
  gk_game_ended();
}

std::string fixtureText() {
  const std::unique_ptr<char, decltype(&std::free)> text(gk_fixture_text(), &std::free);
  return text ? std::string(text.get()) : std::string();
}

}  // namespace graviks::platform
