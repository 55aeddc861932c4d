// SPDX-License-Identifier: MIT
#include "platform/sdl/i_args.h"

#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/sdl/i_scores.h"

namespace graviks::platform {
namespace {

// Writes to whichever stream it is handed: standard output for --help, standard error after a
// refused argument. The controls' lines come from the edition itself.
void printUsage(const Edition& edition, std::ostream& out) {
  out << "Usage: " << edition.program << " [--continue] [--fullscreen]\n"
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
      << "default); --scores prints it.\n"
      << "A game stopped before its end (window closed, logout, display lost) is kept there\n"
      << "too, written every few seconds in play; --continue goes on with it.\n"
      << "\n"
      << "Every game is recorded. --watch FILE plays a recording (GRAVIKS_RECORD) in the\n"
      << "window at the game's own pace, the recorded mouse shown as a cross: Space or P\n"
      << "pauses, . plays the next event while paused, 1, 2, 4 and 8 set the speed and\n"
      << "Escape stops. A recording of the other edition, a damaged one or one whose\n"
      << "replay does not end in its final state is refused. A watch keeps nothing.\n";
  // The paragraph on the sound's setting is printed only for an edition with sounds.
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
  // A failed write earlier on leaves the stream's failure state set, so the flush's result also
  // covers everything written before it, not only what was still buffered.
  if (out.flush()) return 0;
  err << edition.program << ": cannot write to standard output\n";
  return 3;
}

}  // namespace

// Returns nothing when the program should go on to play, with `play` filled in, or else the exit
// status. The options of how to play are read first. Only when one is refused does it look for a
// lone --version, --help or --scores.
std::optional<int> handleArguments(const Edition& edition, std::span<const char* const> args,
                                   std::ostream& out, std::ostream& err, PlayOptions& play) {
  // With no arguments at all, `play` keeps whatever the caller put in it.
  if (args.empty()) return std::nullopt;
  // The options of how to play go together, in any order, each once.
  PlayOptions asked;
  // The first option the loop cannot take. It stays null only when every argument was a playing
  // option.
  const char* refused = nullptr;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char* const option = args[i];
    const std::string_view name = option;
    // --watch takes the file after it; it goes with --fullscreen only.
    if (name == "--watch" && asked.watch == nullptr && !asked.continueGame && i + 1 < args.size()) {
      asked.watch = args[++i];
      continue;
    }
    // Checked before the flag lookup, which would otherwise take this --continue as a flag like
    // any other.
    if (name == "--continue" && asked.watch != nullptr) {
      refused = option;
      break;
    }
    // The field the option sets, or null for any name other than the two flags.
    bool* const flag = name == "--fullscreen" ? &asked.fullScreen
                       : name == "--continue" ? &asked.continueGame
                                              : nullptr;
    // An unknown name, or a flag already set: "--fullscreen --fullscreen" refuses the second one.
    if (flag == nullptr || *flag) {
      refused = option;
      break;
    }
    *flag = true;
  }
  // `play` is written only when every argument was taken, so a refused command line leaves the
  // caller's options as they were.
  if (refused == nullptr) {
    play = asked;
    return std::nullopt;
  }
  // The printing options must stand alone. "--fullscreen --help" refuses "--help", but two
  // arguments fail the checks below, so it ends as an unexpected argument.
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
  // Names the refused option, which need not be the first argument. The usage goes to standard
  // error, and the status is 2.
  err << edition.program << ": unexpected argument '" << refused << "'\n";
  printUsage(edition, err);
  return 2;
}

}  // namespace graviks::platform
