// SPDX-License-Identifier: MIT
#include "script/fixture.h"

#include <algorithm>
#include <fstream>
#include <ios>

#include "script/bad_line.h"
#include "script/line_reader.h"
#include "script/set_forms.h"
#include "script/words.h"

namespace graviks::script {
namespace {

// Applies one line of a fixture: blank, a comment or a `set` line. Throws BadLine.
void applyFixtureLine(Game& game, std::string_view line, std::vector<std::string>* applied) {
  const auto words = splitWords(line);
  if (isBlank(words)) return;
  if (words[0] != "set") throw BadLine{"only 'set' lines belong in a fixture"};
  applySet(game, words, line);
  if (applied != nullptr) applied->emplace_back(line);
}

}  // namespace

// Splits the text itself: a string stream would bring the whole of iostreams into the browser
// build, which applies fixtures from text only.
std::string applyFixture(Game& game, std::string_view text) {
  long lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
      if (line.size() > kMaxLineBytes) throw BadLine{"line too long"};
      applyFixtureLine(game, line, nullptr);
    } catch (const BadLine& bad) {
      return "line " + std::to_string(lineNumber) + ": " + bad.message;
    }
  }
  return {};
}

// Qualified below: std::quoted, found for a std::string by argument lookup, would be ambiguous.
std::string applyFixtureFile(Game& game, const std::string& path,
                             std::vector<std::string>* applied) {
  std::ifstream file(path);
  if (!file) return "cannot open fixture " + script::quoted(path);
  LineReader reader(*file.rdbuf());
  std::string line;
  try {
    while (reader.next(line)) applyFixtureLine(game, line, applied);
  } catch (const BadLine& bad) {
    return "line " + std::to_string(reader.number()) + ": " + bad.message;
  } catch (const std::ios_base::failure& e) {
    return "cannot read fixture " + script::quoted(path) + ": " + e.code().message();
  }
  return {};
}

}  // namespace graviks::script
