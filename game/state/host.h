// SPDX-License-Identifier: MIT
// What the game needs of the machine it runs on. The real window and the headless driver each
// provide one; the game reaches the outside world through nothing else.
#pragma once

#include <string_view>

#include "game/state/form.h"

namespace graviks {

struct OuterSize {
  float width = 0, height = 0;  // twips, frame and title bar included
};

// The client area in a frame 8 pixels wider and 27 pixels higher: the outer size wherever no real
// window measures one (the headless driver, tests and benchmarks).
inline constexpr OuterSize kDefaultOuterSize{kClientWidth + 8 * kTwipsPerPixel,
                                             kClientHeight + 27 * kTwipsPerPixel};

class Host {
 public:
  virtual ~Host() = default;

  // The next number of the game's one random source, uniform in [0, 1).
  virtual float random() = 0;
  // The window's outer size as it is now.
  virtual OuterSize outerSize() = 0;
  // Starts a wave file playing and returns at once; whether it plays changes nothing.
  virtual void playSound(std::string_view file) = 0;
  // A modal box with the prompt and one OK button; returns when it is closed.
  virtual void messageBox(std::string_view prompt) = 0;
  // The game is over: the box that comes next is its last, and the program ends after it. Nothing
  // of the game changes from here.
  virtual void gameOver() {}
  // Ends the program at once; no further handler runs.
  [[noreturn]] virtual void endProgram() = 0;
};

}  // namespace graviks
