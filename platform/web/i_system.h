// SPDX-License-Identifier: MIT
// The page's dealings with the player outside the field: message boxes, the end of the game, and
// the test fixture with what went wrong with it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "editions/edition.h"

namespace graviks::platform {

// The page's title.
void setPageTitle(std::string_view title);

// The controls line under the field: which mouse button, touch and key does what in the edition.
void showControls(const Edition& edition);
// The page's buttons say what they would do: play on or pause, the sound on or off (the sound
// edition's).
void showState(const Edition& edition, bool paused, bool soundOn);
// The Continue button, shown while a game kept from the last visit can be continued: until a game
// is played on the page.
void showContinue(bool shown);
// The page's buttons for the best scores' screen (play again, watch this game) or for a game (the
// pause, a new game).
void showScoresChoices(bool shown);
// Whether the page plays on a touch screen: its main pointer is a finger.
bool touchScreen();
// Whether the page's address asks for the game at once (?start-at-once), as tests do, rather
// than a game that waits for the player's first press or key.
bool startAtOnce();

// A modal box over the page with the prompt and one OK button, titled with the program's name.
// Returns when it is closed; meanwhile the program waits and the page runs on.
void showMessageBox(const Edition& edition, std::string_view prompt);

// Shows the best scores (their text) under the field, with a Watch button on each row whose
// recording is on the page's shelf under a name starting with `recordings` (recordingPrefix).
void showBestScores(std::string_view table, std::string_view recordings);

// Tells the player that the game has ended and offers another (a reload of the page) in place of
// the game's own buttons.
void showGameEnded();

// The test fixture the page's address asks for (?fixture=FILE), if any.
struct PageFixture {
  bool asked;
  // Its bytes, read up to the first line longer than the bound given; none when it could not be
  // loaded, and the page has said why.
  std::optional<std::string> text;
};
// Loads the test fixture; the program waits meanwhile (as a message box, while the page runs on).
PageFixture fixture(std::size_t lineBound);
// Tells the player that the test fixture cannot be applied, and why (the script's words).
void showFixtureFailed(const std::string& error);

}  // namespace graviks::platform
