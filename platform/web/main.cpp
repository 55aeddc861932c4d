// SPDX-License-Identifier: MIT
// The entry point of both pages; GRAVIKS_EDITION, set by the build, names the edition's row of
// the editions table.
#include "editions/edition.h"
#include "platform/web/i_main.h"

int main() {
  graviks::platform::startProgram(graviks::GRAVIKS_EDITION);
  // The runtime stays alive after main returns: the page's events run the game from here on.
  return 0;
}
