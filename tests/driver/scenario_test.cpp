// SPDX-License-Identifier: MIT
// Scenarios kept as data: scenarios/NAME.script is run by graviks-headless and its output checked
// against scenarios/NAME.expect. scenarios/README.md describes the expectation lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver/run.h"
#include "tests/lib/files.h"

namespace graviks::driver_test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Each scenario is named by the stem of its script file, so scenarios/a-b.script gives "a-b".
std::vector<std::string> scenarioNames() {
  std::vector<std::string> names;
  for (const fs::path& script : test_files::scriptsIn(GRAVIKS_SCENARIOS)) {
    names.push_back(script.stem().string());
  }
  return names;
}

// A missing or unreadable file reads as empty.
std::string readFile(const fs::path& path) {
  return test_files::readFile(path).value_or("");
}

// The first word of `line` and the rest after the blanks that follow it.
std::pair<std::string, std::string> firstWord(const std::string& line) {
  // A line starting with a blank gives an empty first word, which the expectation loop skips. For
  // example, "count 2 x y" gives {"count", "2 x y"} and "exit" gives {"exit", ""}.
  const auto end = line.find_first_of(" \t");
  if (end == std::string::npos) return {line, ""};
  const auto rest = line.find_first_not_of(" \t", end);
  return {line.substr(0, end), rest == std::string::npos ? "" : line.substr(rest)};
}

// Splits at any whitespace, so runs of blanks yield no empty words.
std::vector<std::string> words(const std::string& text) {
  std::istringstream s(text);
  std::vector<std::string> out;
  for (std::string w; s >> w;) out.push_back(w);
  return out;
}

// The named properties of a dump that `check` lines ask for.
bool overlapsShip(const json& ship, const json& rock) {
  const auto f = [](const json& v) { return v.get<float>(); };
  return f(ship[0]) + f(ship[2]) > f(rock[0]) && f(rock[0]) + f(rock[2]) > f(ship[0]) &&
         f(ship[1]) + f(ship[3]) > f(rock[1]) && f(rock[1]) + f(rock[3]) > f(ship[1]);
}

::testing::AssertionResult holds(const std::string& name, const json& dump) {
  // A dump without "rocks" makes at() throw, and every check relies on it. Only rock elements
  // whose fifth value is 1 are held against the ship.
  const json& rocks = dump.at("rocks");
  if (name == "ship-clear") {
    for (std::size_t i = 0; i < rocks.size(); ++i) {
      if (rocks[i][4] == 1 && overlapsShip(dump.at("ship"), rocks[i])) {
        return ::testing::AssertionFailure() << "rock " << i << " overlaps the ship";
      }
    }
  } else if (name == "rocks-match-caption") {
    // The count is compared as text, so a caption of "04" fails against 4 elements.
    const std::string caption = dump.at("captions").at("rocks");
    if (std::to_string(rocks.size()) != caption) {
      return ::testing::AssertionFailure()
             << rocks.size() << " rock elements, caption \"" << caption << "\"";
    }
  } else if (name == "rocks-full-size") {
    for (std::size_t i = 0; i < rocks.size(); ++i) {
      if (rocks[i][2] != 2355 || rocks[i][3] != 2265 || rocks[i][4] != 1) {
        return ::testing::AssertionFailure() << "rock " << i << " is " << rocks[i];
      }
    }
  } else {
    // A misspelt check name fails instead of passing unnoticed.
    return ::testing::AssertionFailure() << "unknown check '" << name << "'";
  }
  return ::testing::AssertionSuccess();
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, MatchesItsExpectations) {
  const fs::path base = fs::path(GRAVIKS_SCENARIOS) / GetParam();
  const fs::path expectPath = fs::path(base).replace_extension(".expect");
  ASSERT_TRUE(fs::exists(expectPath)) << expectPath << " is missing";
  std::vector<std::string> expectLines;
  {
    std::istringstream s(readFile(expectPath));
    for (std::string line; std::getline(s, line);) expectLines.push_back(line);
  }

  // The run's settings come first, whatever their place in the file.
  std::vector<std::string> options;
  // Options have to be known before the single run, so this first pass gathers them from anywhere
  // in the file.
  for (const std::string& line : expectLines) {
    const auto [word, rest] = firstWord(line);
    if (word == "option") {
      const auto w = words(rest);
      options.insert(options.end(), w.begin(), w.end());
    }
  }
  const Outcome run = runScript(readFile(fs::path(base).replace_extension(".script")), options);

  std::vector<std::string> events;
  std::vector<json> dumps;
  for (const std::string& line : run.lines()) {
    // Parsing without exceptions marks bad JSON as discarded. Each output line is either an event,
    // when it has an "event" key, or a dump.
    const json value = json::parse(line, nullptr, false);
    ASSERT_FALSE(value.is_discarded()) << "not JSON: " << line;
    if (value.contains("event")) {
      events.push_back(line);
    } else {
      dumps.push_back(value);
    }
  }

  // By default the run is expected to exit with 0 and print nothing on standard error.
  int status = 0;
  std::string stderrStart;
  bool eventsListed = false;
  std::vector<std::string> expectedEvents;
  for (std::size_t n = 0; n < expectLines.size(); ++n) {
    const std::string& line = expectLines[n];
    SCOPED_TRACE(expectPath.filename().string() + ":" + std::to_string(n + 1) + ": " + line);
    const auto [word, rest] = firstWord(line);
    // Blank lines, comment lines and the option lines already used are skipped.
    if (word.empty() || word[0] == '#' || word == "option") continue;
    if (word == "exit") {
      status = std::stoi(rest);
    } else if (word == "stderr") {
      stderrStart = rest;
    } else if (word == "event") {
      eventsListed = true;
      expectedEvents.push_back(rest);
    } else if (word == "count") {
      const auto [times, text] = firstWord(rest);
      // Counts events whose whole line equals the text after the number, as in "count 2 {...}".
      EXPECT_EQ(std::count(events.begin(), events.end(), text), std::stol(times));
    } else if (word == "dumps") {
      EXPECT_EQ(dumps.size(), std::stoul(rest));
    } else if (word == "check") {
      ASSERT_FALSE(dumps.empty()) << "no dump";
      // The check, length and pointer lines all look only at the last dump.
      EXPECT_TRUE(holds(rest, dumps.back()));
    } else if (word == "length") {
      ASSERT_FALSE(dumps.empty()) << "no dump";
      const auto w = words(rest);
      ASSERT_EQ(w.size(), 2u) << "expected 'length /POINTER N'";
      // For example, "length /rocks 4" expects the value at /rocks to have 4 members.
      EXPECT_EQ(dumps.back().at(json::json_pointer(w[0])).size(), std::stoul(w[1]));
    } else if (word[0] == '/') {
      ASSERT_FALSE(dumps.empty()) << "no dump";
      // A missing pointer makes at() throw. "= VALUE" compares parsed JSON exactly, and "~ VALUE
      // TOLERANCE" compares numbers within the tolerance.
      const json& actual = dumps.back().at(json::json_pointer(word));
      const auto [op, value] = firstWord(rest);
      if (op == "=") {
        EXPECT_EQ(actual, json::parse(value));
      } else if (op == "~") {
        const auto w = words(value);
        ASSERT_EQ(w.size(), 2u) << "expected '/POINTER ~ VALUE TOLERANCE'";
        ASSERT_TRUE(actual.is_number()) << actual;
        EXPECT_NEAR(actual.get<double>(), std::stod(w[0]), std::stod(w[1]));
      } else {
        ADD_FAILURE() << "expected '=' or '~' after the pointer";
      }
    } else {
      ADD_FAILURE() << "unknown expectation '" << word << "'";
    }
  }
  // The status is compared after every line is read, with standard error shown when it differs.
  EXPECT_EQ(run.status, status) << run.err;
  if (stderrStart.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    // rfind at 0 tests for a prefix, and exactly one '\n' means standard error holds a single
    // line.
    EXPECT_EQ(run.err.rfind(stderrStart, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // Events are compared in full and in order only when at least one event line is listed;
  // otherwise any events pass.
  if (eventsListed) {
    EXPECT_EQ(events, expectedEvents);
  }
}

// Test names in gtest may not contain '-', so "a-b" becomes "a_b".
INSTANTIATE_TEST_SUITE_P(Scenarios, Scenario, ::testing::ValuesIn(scenarioNames()),
                         [](const auto& p) {
                           std::string name = p.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace graviks::driver_test
