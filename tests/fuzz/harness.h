// SPDX-License-Identifier: MIT
// The fuzz harness over whole scripts of the headless driver: what it bounds and what it checks.
// The libFuzzer target and the regression test share it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace graviks::fuzz {

// Limits that keep one input cheap. Large counts are legal and merely slow, so the harness, not
// the driver, holds them down.
inline constexpr long kTickBudget = 256;  // timer ticks over the whole script
inline constexpr long kDumpBudget = 8;    // dumps over the whole script
inline constexpr double kMaxLevel = 16;   // a level change builds level + 3 rocks, each compared
                                          // with all before it, up to 10 000 moves apiece

// The script with its costs bounded, line for line, so that line numbers stay as they were:
// tick counts past the budget shrink, dumps past theirs become comments, and a Level caption
// above kMaxLevel becomes kMaxLevel. Every other line, good or bad, is left exactly as it was.
std::string bounded(std::string_view script);

// How a run of the driver ended.
struct Outcome {
  int status = 0;
  std::string out, err;
};

// Runs the script on both editions through the driver's library function. Returns what is wrong
// with either run, if anything: a status other than 0 or 2, anything on standard error after
// success, an error that is not one line naming a line of the script, an output line that is not
// a JSON object, or output after the end of the program.
std::optional<std::string> problemWith(std::string_view script);

// Reads the bytes as a saved game of each edition. Returns what is wrong, if anything: a refusal
// without a message, a text accepted that is not exactly what the writer writes for the game it
// holds, or a game continued from it whose run breaks a rule of the driver's output. Only a cheap
// game is continued (kMaxLevel, a few thousand rocks and draws of the random source).
std::optional<std::string> problemWithSavedGame(std::string_view text);

// Runs the script on the named edition ("sound" or "silent").
Outcome runOn(std::string_view edition, std::string_view script);

}  // namespace graviks::fuzz
