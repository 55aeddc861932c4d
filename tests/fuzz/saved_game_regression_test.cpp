// SPDX-License-Identifier: MIT
// Saved games that the loader's fuzzer starts from, and inputs that once got past a check, run
// through the harness's checks. A file's name says what must become of it: "refused-*" is refused
// by both editions, "sound-*" and "silent-*" are read by that edition.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editions/edition.h"
#include "script/saved_game.h"
#include "tests/fuzz/harness.h"
#include "tests/lib/files.h"

namespace graviks::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> savedGames() {
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(GRAVIKS_SAVED_GAMES)) {
    if (entry.path().extension() == ".save") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string nameOf(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = fs::path(info.param).stem().string();
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

bool reads(const Edition& edition, const std::string& text) {
  try {
    script::readSavedGame(edition, text);
    return true;
  } catch (const script::BadSave&) {
    return false;
  }
}

class SavedGameRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(SavedGameRegression, IsReadOrRefusedAsItsNameSays) {
  const std::string text = test_files::readFile(GetParam()).value_or("");
  ASSERT_FALSE(text.empty());
  const std::string name = fs::path(GetParam()).stem().string();
  EXPECT_EQ(problemWithSavedGame(text), std::nullopt);
  EXPECT_EQ(reads(kSoundEdition, text), name.starts_with("sound-"));
  EXPECT_EQ(reads(kSilentEdition, text), name.starts_with("silent-"));
}

INSTANTIATE_TEST_SUITE_P(SavedGames, SavedGameRegression, ::testing::ValuesIn(savedGames()),
                         nameOf);

}  // namespace
}  // namespace graviks::fuzz
