// SPDX-License-Identifier: MIT
#include "tests/fuzz/harness.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "editions/edition.h"
#include "game/state/counters.h"
#include "platform/headless/driver.h"
#include "script/saved_game.h"
#include "script/words.h"

namespace graviks::fuzz {
namespace {

// The lines of a script as std::getline reads them: split at '\n', a final line without its
// '\n' counted too. Each keeps its carriage return, if any.
std::vector<std::string_view> linesOf(std::string_view script) {
  std::vector<std::string_view> lines;
  while (!script.empty()) {
    const std::size_t end = std::min(script.find('\n'), script.size());
    lines.push_back(script.substr(0, end));
    script.remove_prefix(std::min(end + 1, script.size()));
  }
  return lines;
}

// The line as the driver reads it: one carriage return dropped from its end.
std::string_view command(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The line with a bounded cost, or nothing when it stays as it is.
class Bounds {
 public:
  std::optional<std::string> rewrite(std::string_view line) {
    const std::vector<std::string_view> words = script::splitWords(line);
    if (script::isBlank(words)) return std::nullopt;
    if (words[0] == "tick") return tick(words);
    if (words[0] == "dump" && words.size() == 1) {
      if (dumps_ == 0) return "# dump";
      --dumps_;
      return std::nullopt;
    }
    if (words[0] == "set" && words.size() >= 4 && words[1] == "caption" && words[2] == "Level") {
      // The caption is the rest of the line, read as the game reads a counter.
      Label level;
      level.caption =
          std::string(line.substr(static_cast<std::size_t>(words[3].data() - line.data())));
      if (number(level) > kMaxLevel) return "set caption Level " + text(kMaxLevel);
    }
    return std::nullopt;
  }

 private:
  std::optional<std::string> tick(const std::vector<std::string_view>& words) {
    if (words.size() != 2 && words.size() != 3) return std::nullopt;
    if (words[1] != "rocks" && words[1] != "shots" && words[1] != "ship") return std::nullopt;
    long n = 1;
    if (words.size() == 3) {
      try {
        n = static_cast<long>(script::parseWhole(words[2], "count", 0, INT32_MAX));
      } catch (const script::BadLine&) {
        return std::nullopt;  // the driver rejects it as it is
      }
    }
    const long allowed = std::min(n, ticks_);
    ticks_ -= allowed;
    if (allowed == n) return std::nullopt;
    return "tick " + std::string(words[1]) + " " + std::to_string(allowed);
  }

  long ticks_ = kTickBudget;
  long dumps_ = kDumpBudget;
};

std::optional<std::string> problemWithRun(std::string_view edition,
                                          const std::vector<std::string_view>& lines,
                                          const Outcome& r) {
  const std::string where = std::string(edition) + " edition: ";
  if (r.status != 0 && r.status != 2) {
    return where + "exit status " + std::to_string(r.status);
  }
  if (r.status == 0 && !r.err.empty()) return where + "success with an error: " + r.err;
  if (r.status == 2) {
    // One line, "graviks-headless: line N: WHAT", N a command line of the script.
    constexpr std::string_view kPrefix = "graviks-headless: line ";
    const std::string_view err = r.err;
    if (!err.starts_with(kPrefix) || err.find('\n') != err.size() - 1) {
      return where + "the error is not one line naming a line: " + r.err;
    }
    std::size_t n = 0;
    const char* first = err.data() + kPrefix.size();
    const auto [end, ec] = std::from_chars(first, err.data() + err.size(), n);
    if (ec != std::errc() || n == 0 || n > lines.size() ||
        !std::string_view(end, err.data() + err.size()).starts_with(": ") ||
        err.size() - static_cast<std::size_t>(end - err.data()) <= 3) {
      return where + "the error names no line of the script: " + r.err;
    }
    if (script::isBlank(script::splitWords(command(lines[n - 1])))) {
      return where + "the error names a line with no command: " + r.err;
    }
  }
  std::istringstream out(r.out);
  bool ended = false;
  for (std::string line; std::getline(out, line);) {
    if (ended) return where + "output after the end of the program: " + line;
    nlohmann::json value;
    try {
      value = nlohmann::json::parse(line);
    } catch (const nlohmann::json::exception& e) {
      return where + "an output line is not JSON (" + e.what() + "): " + line;
    }
    if (!value.is_object()) return where + "an output line is not an object: " + line;
    ended = value.contains("event") && value["event"] == "end";
  }
  if (!r.out.empty() && r.out.back() != '\n') return where + "the output ends mid-line";
  return std::nullopt;
}

}  // namespace

std::string bounded(std::string_view script) {
  Bounds bounds;
  std::string result;
  for (const std::string_view line : linesOf(script)) {
    const std::optional<std::string> cheaper = bounds.rewrite(command(line));
    result += cheaper ? std::string_view(*cheaper) : line;
    result += '\n';
  }
  // A script without a final line end keeps it that way.
  if (!script.empty() && script.back() != '\n') result.pop_back();
  return result;
}

Outcome runOn(std::string_view edition, std::string_view script) {
  std::istringstream in{std::string(script)};
  std::ostringstream out, err;
  Outcome r;
  r.status = platform::runScript(*findEdition(edition), in, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::optional<std::string> problemWith(std::string_view script) {
  const std::vector<std::string_view> lines = linesOf(script);
  for (const std::string_view edition : {"sound", "silent"}) {
    if (auto problem = problemWithRun(edition, lines, runOn(edition, script))) return problem;
  }
  return std::nullopt;
}

std::optional<std::string> problemWithSavedGame(std::string_view text) {
  // Every way of playing on: the three ticks, aiming, firing and flying, and the state at the end.
  constexpr std::string_view kPlayOn =
      "tick rocks 2\ntick shots 2\ntick ship 2\nmove 9000 3000\ndown 1 9000 3000\n"
      "down 2 9000 3000\nclick-rock 0\ntick shots 3\ntick ship 3\ntick rocks 2\ndump\n";
  for (const Edition* edition : {&kSoundEdition, &kSilentEdition}) {
    const std::string where = std::string(edition->id) + " edition: ";
    script::SavedGame saved;
    try {
      saved = script::readSavedGame(*edition, text);
    } catch (const script::BadSave& bad) {
      if (bad.message.empty()) return where + "a refusal without a message";
      continue;
    }
    std::istringstream nothing;
    std::ostringstream out, err;
    std::string again;
    platform::runScriptSaving(*edition, &saved, nothing, out, err, again);
    if (again != text) return where + "accepted, and written back otherwise:\n" + again;
    const bool cheap = number(saved.form.Level) <= kMaxLevel && saved.form.rock.size() <= 4096 &&
                       saved.draws <= (1u << 16);
    if (!cheap) continue;
    std::istringstream playOn{std::string(kPlayOn)};
    std::string last;
    Outcome r;
    r.status = platform::runScriptSaving(*edition, &saved, playOn, out, err, last);
    r.out = out.str();
    r.err = err.str();
    // Clicking rock 0 is a bad line when there is none; the lines before it still ran.
    if (auto problem = problemWithRun(edition->id, linesOf(kPlayOn), r)) return problem;
  }
  return std::nullopt;
}

}  // namespace graviks::fuzz
