// Reading script lines: words, numbers, and the `set` forms that put test fixtures in place.
// The headless driver runs whole scripts; the games read fixture files of `set` lines for tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "game/state/game.h"

namespace graviks::script {

// A bad script line; the message says what is wrong with it.
struct BadLine {
  std::string message;
};

// A word as messages show it: control bytes and bytes that are not UTF-8 escaped (`\x00`), cut
// to its first 64 characters followed by an ellipsis.
std::string shown(std::string_view word);
// The word shown in quotes.
std::string quoted(std::string_view word);

// The longest script line, in bytes, not counting its line ending.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// Reads a script line by line, holding no more than one line of at most kMaxLineBytes at a time.
class LineReader {
 public:
  explicit LineReader(std::streambuf& in) : in_(in) {}

  // Reads the next line into `line`, without its line ending ("\n" or "\r\n"). Returns false at
  // the end of the input. Throws BadLine ("line too long") for a longer line, and what the stream
  // buffer throws (std::ios_base::failure for a file) when reading fails.
  bool next(std::string& line);
  // The number of the line last read, from 1.
  long number() const { return number_; }
  // Whether the line last read had a line ending: only the last line of the input may lack one.
  bool ended() const { return ended_; }

 private:
  std::streambuf& in_;
  long number_ = 0;
  bool ended_ = false;
};

// The game's timers as scripts name them.
enum class Timer { kRocks, kShots, kShip };
inline constexpr std::array<std::string_view, 3> kTimerNames = {"rocks", "shots", "ship"};
// One tick of the timer's handler.
void tick(Game& game, Timer timer);

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> splitWords(std::string_view line);
// True for a line with no command: blank, or a comment starting with '#'.
bool isBlank(const std::vector<std::string_view>& words);

// A decimal number (`-12`, `7087.5`, `1e3`).
double parseNumber(std::string_view word);
// A decimal number stored into a single-precision property.
float parseSingle(std::string_view word);
// A whole number from lo to hi; `what` names it in the message.
std::int64_t parseWhole(std::string_view word, std::string_view what, std::int64_t lo,
                        std::int64_t hi);

void expectWords(const std::vector<std::string_view>& words, std::size_t n, std::string_view usage);
// The index of an existing rock element.
std::size_t rockIndex(const Game& game, std::string_view word);

// Applies the text of a fixture, `set` lines, after start-up, with a file's limits (lines of at
// most kMaxLineBytes). Returns an empty string, or what went wrong ("line N: ...").
std::string applyFixture(Game& game, std::string_view text);
// Applies a file of `set` lines after start-up, putting each line applied in `applied` if given.
// Returns an empty string, or what went wrong ("line N: ...", or that the file cannot be read).
std::string applyFixtureFile(Game& game, const std::string& path,
                             std::vector<std::string>* applied = nullptr);

}  // namespace graviks::script
