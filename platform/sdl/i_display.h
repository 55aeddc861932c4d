// SPDX-License-Identifier: MIT
// The display the game window lives on: whether there is one, the descriptor its input arrives
// on, and its loss.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

struct _XDisplay;

namespace graviks::platform {

// Why SDL's video has no display to open the game window on, or nothing when it has one. Call it
// after SDL_Init. With no display SDL quietly picks a driver that shows nothing; a driver the
// user named in SDL_VIDEODRIVER is taken as meant.
std::optional<std::string> missingDisplay();

// While it lives, what libwayland would print on standard error is held instead. SDL's start
// tries Wayland whenever X is not there, and libwayland then prints its own line (no
// XDG_RUNTIME_DIR over ssh, say) before the program's: a failed start says one line, which may
// quote these words. Afterwards libwayland prints on standard error again, as by default.
class WaylandWordsHeld {
 public:
  WaylandWordsHeld();
  ~WaylandWordsHeld();
  WaylandWordsHeld(const WaylandWordsHeld&) = delete;
  WaylandWordsHeld& operator=(const WaylandWordsHeld&) = delete;

  // What libwayland said meanwhile, its lines joined by "; ", or "" when it said nothing.
  std::string words() const;
};

// The file descriptor on which input from the display arrives (X11 or Wayland), or nothing when
// the video driver has none to give.
std::optional<int> displayDescriptor(SDL_Window* window);

// What the program does when the connection to its display breaks (the X server or the Wayland
// compositor ended): it must neither return nor use the display again.
class DisplayLoss {
 public:
  [[noreturn]] virtual void displayLost() = 0;

 protected:
  ~DisplayLoss() = default;
};

// Has loss.displayLost() called when the window's X connection breaks, instead of Xlib's own
// message and exit. A broken Wayland connection comes as SDL_QUIT: see displayGone().
void onDisplayLoss(SDL_Window* window, DisplayLoss& loss);

// Whether the window's Wayland connection has broken.
bool displayGone(SDL_Window* window);

// Input the display's client library has already read from the connection, where waiting on the
// descriptor cannot see it (Xlib reads events while it waits for a reply). Under X, Xlib's queue
// is looked at without a system call; under other drivers the answer is always "maybe".
class DisplayQueue {
 public:
  explicit DisplayQueue(SDL_Window* window);
  // Also sends the requests the library holds, as pumping SDL's events would.
  bool mayHoldInput() const;

 private:
  ::_XDisplay* x_ = nullptr;  // Xlib's Display
};

}  // namespace graviks::platform
