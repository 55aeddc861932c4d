// SPDX-License-Identifier: MIT
// kept-game EDITION FILE: reads a kept game as the programs do (the recording it carries left out)
// and prints its state as the headless driver's `dump` prints it, so that a shell test can hold it
// to a recording's final state. Exits with 1 and the reader's message when the game cannot be
// continued, with 3 when the file is empty (a game that ended), with 2 for a bad command line or a
// file that cannot be read.
#include <iostream>
#include <string>

#include "editions/edition.h"
#include "platform/keeper.h"
#include "script/dump.h"
#include "script/saved_game.h"
#include "tests/lib/files.h"
#include "tests/lib/quiet_host.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kept-game EDITION FILE\n";
    return 2;
  }
  const graviks::Edition* edition = graviks::findEdition(argv[1]);
  const std::optional<std::string> text = graviks::test_files::readFile(argv[2]);
  if (edition == nullptr || !text) {
    std::cerr << "kept-game: no edition " << argv[1] << " or no file " << argv[2] << '\n';
    return 2;
  }
  if (text->empty()) return 3;
  try {
    const graviks::script::SavedGame saved =
        graviks::script::readSavedGame(*edition, graviks::platform::splitKeptDocument(*text).game);
    graviks::test::QuietHost host;
    graviks::Game game(*edition, host);
    game.form = saved.form;
    game.vars = saved.vars;
    std::string out;
    graviks::script::appendDump(out, game, saved.outer, saved.draws);
    std::cout << out << '\n';
    return 0;
  } catch (const graviks::script::BadSave& bad) {
    std::cerr << "kept-game: " << bad.message << '\n';
    return 1;
  }
}
