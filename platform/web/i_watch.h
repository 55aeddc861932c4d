// SPDX-License-Identifier: MIT
// The page's watch: `?watch=URL` plays a recording of the site's own in the canvas, in place of a
// game; so does a recording dropped on the page or chosen (graviks_watch_dropped).
#pragma once

#include "editions/edition.h"

namespace graviks::platform {

// True when the address asks for a recording to watch: the page then plays it, or says why it
// cannot (it did not load, or is refused, naming the line). False: the page plays a game.
// Called first thing, whatever the address: a dropped recording is of this edition too.
bool startWatch(const Edition& edition);

}  // namespace graviks::platform
