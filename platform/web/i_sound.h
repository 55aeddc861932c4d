// SPDX-License-Identifier: MIT
// The page's sound player: Web Audio, each file fetched and decoded once.
#pragma once

#include <string_view>

namespace graviks::platform {

class WebAudioPlayer {
 public:
  // Browsers let a page make sound only after a gesture: the audio starts on the first press of
  // a mouse button anywhere on the page.
  WebAudioPlayer();

  // Starts the named wave file (beside the page) playing and returns at once; the first time, as
  // soon as it has been fetched and decoded. A file that is missing or cannot be decoded, or a
  // page with no audio yet, means no sound and nothing else. Voices overlap, and a limiter keeps
  // their sum from clipping.
  void play(std::string_view file);
  // The level of the sounds from now on, 0 to 1 (as the files have them, the default).
  void setLevel(double level);
};

}  // namespace graviks::platform
