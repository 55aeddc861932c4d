// SPDX-License-Identifier: MIT
// The page's watch: `?watch=URL` plays a recording of the site's own in the canvas, in place of a
// game; so does a recording dropped on the page or chosen (graviks_watch_dropped).
#pragma once

#include <string_view>

#include "editions/edition.h"

namespace graviks::platform {

// True when the address asks for a recording to watch: the page then plays it, or says why it
// cannot (it did not load, or is refused, naming the line). False: the page plays a game.
// Called first thing, whatever the address: a dropped recording is of this edition too.
bool startWatch(const Edition& edition);
// Watches a recording's text, `what` in what the page says of it, in place of the game in play or
// of the best scores, as a dropped file is; one that cannot be watched is refused with the line at
// fault, and the page goes on as it was.
void watchRecording(std::string_view what, std::string_view text);
// Ends the watch begun from the best scores, if one plays: they come back.
void endWatch();

}  // namespace graviks::platform
