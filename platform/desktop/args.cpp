// SPDX-License-Identifier: MIT
#include "platform/desktop/args.h"

#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/desktop/print_scores.h"

namespace graviks::platform {
namespace {

// Writes the same text to either stream: to out for --help, and to err after a refused argument.
// The keys come from controlsLines, and the paragraph on the sound's setting appears only for an
// edition with sounds.
void printUsage(const Edition& edition, std::ostream& out) {
  out << "Usage: " << edition.program << " [--continue] [--fullscreen] [--hall URL]\n"
      << "  or:  " << edition.program << " --watch FILE [--fullscreen]\n"
      << "  or:  " << edition.program << " --help | --version | --scores\n"
      << "Starts the game in a window, or full screen with --fullscreen (the same game,\n"
      << "its field as large as the screen holds). The game waits, paused, for the first\n"
      << "click or key in the window.\n"
      << "\n";
  for (const std::string& line : controlsLines(edition)) out << "  " << line << '\n';
  out << "\n"
      << "When a game ends, or is given up with F2, its score goes into the table of the\n"
      << "ten best games, kept in $XDG_DATA_HOME/graviks (~/.local/share/graviks by\n"
      << "default) with each game's recording; --scores prints it. After the game-over box\n"
      << "the window shows the table: Enter, F2 or a click plays again, W watches the game\n"
      << "just ended, Up and Down choose a row and Enter (or a click on the row) watches\n"
      << "its game, Escape or Q quits. Enter plays again until a row is chosen.\n"
      << "A game stopped before its end (window closed, logout, display lost) is kept there\n"
      << "too, written every few seconds in play; --continue goes on with it.\n"
      << "\n"
      << "Every game is recorded. --watch FILE plays a recording (GRAVIKS_RECORD) in the\n"
      << "window at the game's own pace, the recorded mouse shown as a cross: Space or P\n"
      << "pauses, . plays the next event while paused, 1, 2, 4 and 8 set the speed and\n"
      << "Escape stops. A recording of the other edition, a damaged one or one whose\n"
      << "replay does not end in its final state is refused. A watch keeps nothing.\n"
      << "\n"
      << "With a hall of fame (--hall URL, or a line \"hall = URL\" in the settings below),\n"
      << "H on the best scores' screen sends the game just played; the first time, the\n"
      << "game asks for the name to show on the hall's boards. A line \"hall-send =\n"
      << "every-game\" sends every finished game without asking. A game waits in\n"
      << "$XDG_DATA_HOME/graviks/outbox until the hall has answered. Nothing is sent\n"
      << "without a hall.\n";
  if (edition.sounds) {
    out << "The sound's setting is kept in $XDG_CONFIG_HOME/graviks (~/.config/graviks by\n"
        << "default).\n";
  }
  out << "Other keys for the pointer: the file settings in $XDG_CONFIG_HOME/graviks, its\n"
      << "lines \"graviks-settings 1\", \"sound on\", \"volume 10\", then one line an action:\n"
      << "\"key ACTION KEY...\", ACTION up, down, left, right, fire or fly, KEY a letter\n"
      << "(not P or M), a digit, Up, Down, Left, Right, Space, Enter, Shift, Ctrl, Alt,\n"
      << "Tab, Backspace, Insert, Delete, Home, End, PageUp or PageDown.\n";
}

// The exit status once an option has printed what it prints: 3 when it could not be written.
int written(const Edition& edition, std::ostream& out, std::ostream& err) {
  // The stream's truth test is false once any earlier write or this flush has failed, so a failure
  // anywhere in the printed text, such as a closed pipe, gives 3.
  if (out.flush()) return 0;
  err << edition.program << ": cannot write to standard output\n";
  return 3;
}

}  // namespace

// Every argument is first read as an option of how to play. Only when one is refused are the lone
// --version, --help and --scores tried. Those three are never play options, so on their own they
// are always refused first and reach those checks.
std::optional<int> handleArguments(const Edition& edition, std::span<const char* const> args,
                                   std::ostream& out, std::ostream& err, PlayOptions& play) {
  // No arguments: `play` keeps whatever the caller set, and the game starts.
  if (args.empty()) return std::nullopt;
  // The options of how to play go together, in any order, each once.
  PlayOptions asked;
  // The first argument not accepted; the loop stops at it, so any later ones are never looked at.
  const char* refused = nullptr;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char* const option = args[i];
    const std::string_view name = option;
    // --watch takes the file after it; it goes with --fullscreen only.
    if (name == "--watch" && asked.watch == nullptr && !asked.continueGame &&
        asked.hall == nullptr && i + 1 < args.size()) {
      // Skips the file name, so "--watch rec --fullscreen" sets watch to "rec" and then
      // fullScreen. A --watch that is last has no file: it falls through to the flags and is
      // refused.
      asked.watch = args[++i];
      continue;
    }
    // --hall takes the address after it, for a game played.
    if (name == "--hall" && asked.hall == nullptr && asked.watch == nullptr &&
        i + 1 < args.size()) {
      asked.hall = args[++i];
      continue;
    }
    // --continue after --watch is refused here. --watch after --continue, or after --hall, fails
    // the test above and is refused below, so either order is refused.
    if (name == "--continue" && asked.watch != nullptr) {
      refused = option;
      break;
    }
    // Anything else, including --version, --help and --scores, gets no flag and is refused.
    bool* const flag = name == "--fullscreen" ? &asked.fullScreen
                       : name == "--continue" ? &asked.continueGame
                                              : nullptr;
    // A repeated flag is refused: in "--fullscreen --fullscreen" the second one is.
    if (flag == nullptr || *flag) {
      refused = option;
      break;
    }
    *flag = true;
  }
  // `play` is written only when every argument was accepted; after a refusal it is left as it was.
  if (refused == nullptr) {
    play = asked;
    return std::nullopt;
  }
  // The informational options count only when they stand alone. In "--version --fullscreen",
  // --version is refused first, there are two arguments, and the error names '--version' with exit
  // status 2.
  const std::string_view arg = args.front();
  if (args.size() == 1 && arg == "--version") {
    out << edition.productName << '\n'
        << "Version " << edition.version << '\n'
        << "File version " << edition.fileVersion << '\n'
        << edition.description << '\n';
    if (!edition.comment.empty()) out << edition.comment << '\n';
    return written(edition, out, err);
  }
  if (args.size() == 1 && arg == "--help") {
    printUsage(edition, out);
    return written(edition, out, err);
  }
  if (args.size() == 1 && arg == "--scores") {
    printBestScores(edition, out, err);
    return written(edition, out, err);
  }
  err << edition.program << ": unexpected argument '" << refused << "'\n";
  printUsage(edition, err);
  return 2;
}

}  // namespace graviks::platform
