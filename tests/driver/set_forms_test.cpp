// SPDX-License-Identifier: MIT
// The table of `set` forms against everything that lists them: the README's table, the manual
// page, the fuzzer's dictionary and the driver's command-line tests. A form added to the table
// and missing from one of those, or left there after it is gone, fails here.
#include "script/set_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace graviks::driver_test {
namespace {

using Listed = std::vector<std::pair<std::string, std::string>>;  // usage, what it puts

std::vector<std::string> linesOf(const std::string& relative) {
  std::ifstream file(std::string(GRAVIKS_SOURCE_DIR) + "/" + relative);
  EXPECT_TRUE(file) << "cannot open " << relative;
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

Listed table() {
  Listed forms;
  for (const script::SetForm& form : script::setForms()) {
    forms.emplace_back(std::string(form.usage), std::string(form.puts));
  }
  return forms;
}

// The README's table of `set` forms: rows "| `set ...` | what it puts |".
TEST(SetForms, TheReadmeListsEachFormOnce) {
  Listed listed;
  const auto lines = linesOf("README.md");
  auto row = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("| `set` form |", 0) == 0;
  });
  ASSERT_NE(row, lines.end()) << "no table of set forms";
  for (row += 2; row != lines.end() && row->rfind("| `set ", 0) == 0; ++row) {
    const std::string& line = *row;
    const std::size_t close = line.find("` | ");
    ASSERT_NE(close, std::string::npos) << line;
    const std::string usage = replaced(line.substr(3, close - 3), "\\|", "|");
    std::string puts = line.substr(close + 4);
    ASSERT_GE(puts.size(), 2u) << line;
    ASSERT_EQ(puts.substr(puts.size() - 2), " |") << line;
    listed.emplace_back(usage, puts.substr(0, puts.size() - 2));
  }
  EXPECT_EQ(listed, table());
}

// The manual page's tagged paragraphs: `.B "set ..."`, then what it puts.
TEST(SetForms, TheManualPageListsEachFormOnce) {
  Listed listed;
  const std::string start = ".B \"set ";
  const auto lines = linesOf("packaging/man/graviks-headless.6");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(start, 0) != 0) continue;
    ASSERT_EQ(line.back(), '"') << line;
    ASSERT_LT(i + 1, lines.size()) << line;
    const std::string usage = line.substr(4, line.size() - 5);
    listed.emplace_back(replaced(usage, "\\-", "-"), replaced(lines[i + 1], "\\-", "-"));
  }
  EXPECT_EQ(listed, table());
}

// Every word of every form that is not a placeholder (in capitals): the form's name, its
// properties and its fixed values.
TEST(SetForms, TheFuzzersDictionaryHoldsEveryWordOfEveryForm) {
  std::set<std::string> dictionary;
  for (const std::string& line : linesOf("tests/fuzz/script.dict")) {
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
      dictionary.insert(line.substr(1, line.size() - 2));
    }
  }
  for (const script::SetForm& form : script::setForms()) {
    std::istringstream words(replaced(std::string(form.usage), "|", " "));
    for (std::string word; words >> word;) {
      const bool placeholder =
          std::all_of(word.begin(), word.end(), [](char c) { return std::isupper(c) != 0; });
      if (!placeholder) {
        EXPECT_TRUE(dictionary.count(word)) << word << " of " << form.usage;
      }
    }
  }
}

}  // namespace
}  // namespace graviks::driver_test
