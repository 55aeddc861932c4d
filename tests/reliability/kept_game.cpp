// SPDX-License-Identifier: MIT
// kept-game EDITION FILE: reads a kept game as the programs do (the recording it carries left out)
// and prints its state as the headless driver's `dump` prints it, so that a shell test can hold it
// to a recording's final state. Exits with 1 and the reader's message when the game cannot be
// continued, with 3 when the file is empty (a game that ended), with 2 for a bad command line or a
// file that cannot be read.
//
// kept-game EDITION FILE --make FIXTURE: writes FILE as the kept game of a new game given the
// fixture's `set` lines, for a test that continues a game from a state play would take long to
// reach (a game that ran a test fixture itself keeps nothing and takes no score). The state must be
// one the programs continue: otherwise it exits with 1 and the reader's message, writing nothing.
// With --carry as well, the kept game carries its recording so far, the fixture's lines, as a game
// the program kept does: the continued game's recording then replays from its start and can be
// watched.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition.h"
#include "platform/keeper.h"
#include "script/dump.h"
#include "script/fixture.h"
#include "script/record.h"
#include "script/saved_game.h"
#include "tests/lib/files.h"
#include "tests/lib/quiet_host.h"

namespace {

int make(const graviks::Edition& edition, const char* path, const char* fixture, bool carry) {
  graviks::test::QuietHost host;
  graviks::Game game(edition, host);
  graviks::Form_Load(game);
  std::vector<std::string> applied;
  if (const std::string error = graviks::script::applyFixtureFile(game, fixture, &applied);
      !error.empty()) {
    std::cerr << "kept-game: " << fixture << ": " << error << '\n';
    return 2;
  }
  std::string text = graviks::script::writeSavedGame(game, host.outer, host.draws());
  if (carry) {
    graviks::script::Recorder recording(edition,
                                        std::make_unique<graviks::script::MemorySink>(1 << 20));
    for (const std::string& line : applied) recording.fixtureLine(line);
    recording.outerRead(host.outer);
    text += recording.soFar().value_or("");
  }
  try {
    graviks::script::readSavedGame(edition, graviks::platform::splitKeptDocument(text).game);
  } catch (const graviks::script::BadSave& bad) {
    std::cerr << "kept-game: " << bad.message << '\n';
    return 1;
  }
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "kept-game: cannot write " << path << '\n';
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool carry = argc == 6 && std::string_view(argv[5]) == "--carry";
  if ((argc == 5 || carry) && std::string_view(argv[3]) == "--make") {
    const graviks::Edition* edition = graviks::findEdition(argv[1]);
    if (edition == nullptr) {
      std::cerr << "kept-game: no edition " << argv[1] << '\n';
      return 2;
    }
    return make(*edition, argv[2], argv[4], carry);
  }
  if (argc != 3) {
    std::cerr << "usage: kept-game EDITION FILE [--make FIXTURE [--carry]]\n";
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
