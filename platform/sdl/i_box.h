// SPDX-License-Identifier: MIT
// The game's message box: a small window of its own over the game window, with the prompt and one
// OK button, served by the game's own event loop so that the game window stays alive meanwhile.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sdl/i_font.h"
#include "platform/sdl/i_video.h"

namespace graviks::platform {

class MessageBox {
 public:
  // Opens the box, titled `title`, centred over `owner` and modal to it, laid out at the desktop's
  // scale as the game window is. std::runtime_error, saying why, when it cannot be shown.
  MessageBox(SDL_Window* owner, int scale, std::string_view title, std::string_view prompt,
             const std::optional<FontFile>& font);
  ~MessageBox();
  MessageBox(const MessageBox&) = delete;
  MessageBox& operator=(const MessageBox&) = delete;

  // Takes the events that are the box's: those of its window, and the keys, which close it
  // wherever the focus is (Enter, Escape, Space). Returns false for any other event.
  bool take(const SDL_Event& e);
  // Whether the player has closed it.
  bool closed() const { return closed_; }

 private:
  void draw();
  bool onButton(int x, int y) const;

  WindowPtr window_;
  RendererPtr renderer_;
  TexturePtr text_;
  TexturePtr ok_;
  SDL_Rect textBox_{}, button_{}, okBox_{};
  int edge_ = 1;  // the button's edge, in pixels
  Uint32 id_ = 0;
  bool ttf_ = false;
  SDL_Keycode pressedKey_ = 0;  // a key that closes the box, pressed while it is open
  bool pressedOnButton_ = false;
  bool closed_ = false;
};

}  // namespace graviks::platform
