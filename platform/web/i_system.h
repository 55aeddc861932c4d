// The page's dealings with the player outside the field: message boxes and the end of the game.
#pragma once

#include <string>
#include <string_view>

#include "editions/edition.h"

namespace graviks::platform {

// The page's title.
void setPageTitle(std::string_view title);

// A modal box over the page with the prompt and one OK button, titled with the program's name.
// Returns when it is closed; meanwhile the program waits and the page runs on.
void showMessageBox(const Edition& edition, std::string_view prompt);

// Tells the player that the game has ended and offers another (a reload of the page).
void showGameEnded();

// The text of the test fixture the page was asked for (?fixture=FILE), empty when none.
std::string fixtureText();

}  // namespace graviks::platform
