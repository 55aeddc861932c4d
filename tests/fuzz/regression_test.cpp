// SPDX-License-Identifier: MIT
// Scripts that once made the driver misbehave, and the seed scripts the fuzzer starts from, run
// through the fuzz harness's checks. A regression script's first line says how its run ends:
// "# expect exit 0", or "# expect exit 2 line N" for a bad line N.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/harness.h"
#include "tests/lib/files.h"

namespace graviks::fuzz {
namespace {

namespace fs = std::filesystem;

// The scripts of a folder as the tests' parameters: their paths.
std::vector<std::string> scriptsIn(const fs::path& folder) {
  std::vector<std::string> paths;
  for (const fs::path& script : test_files::scriptsIn(folder)) paths.push_back(script.string());
  return paths;
}

std::string readFile(const std::string& path) {
  return test_files::readFile(path).value_or("");
}

std::string nameOf(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = fs::path(info.param).stem().string();
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

class Regression : public ::testing::TestWithParam<std::string> {};

TEST_P(Regression, EndsAsItsFirstLineSays) {
  const std::string script = readFile(GetParam());
  const std::string header = script.substr(0, script.find('\n'));
  std::istringstream words(header);
  std::string hash, expect, exit;
  int status = -1;
  words >> hash >> expect >> exit >> status;
  ASSERT_EQ(hash + " " + expect + " " + exit, "# expect exit") << "first line: " << header;
  std::string lineWord;
  long line = 0;
  if (status == 2) {
    words >> lineWord >> line;
    ASSERT_EQ(lineWord, "line") << "first line: " << header;
  }
  EXPECT_EQ(problemWith(script), std::nullopt);
  for (const char* edition : {"sound", "silent"}) {
    const Outcome r = runOn(edition, script);
    EXPECT_EQ(r.status, status) << edition << ": " << r.err;
    if (status == 2) {
      EXPECT_TRUE(r.err.starts_with("graviks-headless: line " + std::to_string(line) + ": "))
          << edition << ": " << r.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Regression, ::testing::ValuesIn(scriptsIn(GRAVIKS_REGRESSIONS)),
                         nameOf);

// The seeds, whole and bounded, pass the checks the fuzzer makes.
class Seed : public ::testing::TestWithParam<std::string> {};

TEST_P(Seed, PassesTheChecks) {
  const std::string script = readFile(GetParam());
  EXPECT_EQ(problemWith(script), std::nullopt);
  EXPECT_EQ(problemWith(bounded(script)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Seed, ::testing::ValuesIn(scriptsIn(GRAVIKS_SEEDS)), nameOf);

// Bounding keeps every line in its place and leaves cheap lines alone.
struct Bounding {
  const char* label;
  std::string script;
  std::string expected;
};

class BoundedTest : public ::testing::TestWithParam<Bounding> {};

TEST_P(BoundedTest, RewritesOnlyCostlyLines) {
  EXPECT_EQ(bounded(GetParam().script), GetParam().expected);
}

std::string labelOf(const ::testing::TestParamInfo<Bounding>& row) {
  return row.param.label;
}

std::string repeated(const std::string& line, long n) {
  std::string s;
  for (long i = 0; i < n; ++i) s += line;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BoundedTest,
    ::testing::Values(
        Bounding{"CheapLinesKept", "tick rocks 3\r\nmove 1 2\n\n# x\nset caption Level 16",
                 "tick rocks 3\r\nmove 1 2\n\n# x\nset caption Level 16"},
        Bounding{"TicksShareOneBudget", "tick shots 200\ntick ship 100\ntick rocks\n",
                 "tick shots 200\ntick ship 56\ntick rocks 0\n"},
        Bounding{"HugeCountBounded", "tick rocks 2000000000", "tick rocks 256"},
        Bounding{"BadCountsKept", "tick rocks -1\ntick rocks 1e10\ntick rocks x\ntick moon 5\n",
                 "tick rocks -1\ntick rocks 1e10\ntick rocks x\ntick moon 5\n"},
        Bounding{"DumpsBounded", repeated("dump\n", kDumpBudget + 2),
                 repeated("dump\n", kDumpBudget) + "# dump\n# dump\n"},
        Bounding{"HighLevelsBounded",
                 "set caption Level 1e9\nset caption Level inf\nset caption Level  17 \n"
                 "set caption Level -1e9\nset caption Level 2 x\n",
                 "set caption Level 16\nset caption Level 16\nset caption Level 16\n"
                 "set caption Level -1e9\nset caption Level 2 x\n"}),
    labelOf);

}  // namespace
}  // namespace graviks::fuzz
