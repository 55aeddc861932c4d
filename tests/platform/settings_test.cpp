// SPDX-License-Identifier: MIT
// The player's settings: their text read strictly, and kept in a real folder, damaged or not.
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/posix/folder_store.h"

namespace graviks::platform {
namespace {

namespace fs = std::filesystem;

TEST(SettingsFormat, ReadsBackWhatItWrites) {
  for (const Settings& s :
       {Settings{}, Settings{false, 0}, Settings{true, 3}, Settings{false, 10}}) {
    EXPECT_EQ(parseSettings(settingsText(s)), s) << settingsText(s);
  }
  EXPECT_EQ(settingsText(Settings{false, 4}), "graviks-settings 1\nsound off\nvolume 4\n");
  // The player's key lines are kept as written, whatever they say: the pointer judges them.
  const Settings keys{true, 6, {"key fire Ctrl", "key jump  "}};
  EXPECT_EQ(settingsText(keys),
            "graviks-settings 1\nsound on\nvolume 6\nkey fire Ctrl\nkey jump  \n");
  EXPECT_EQ(parseSettings(settingsText(keys)), keys);
  // Blank lines a player left when editing the file by hand say nothing, wherever they are.
  EXPECT_EQ(parseSettings("graviks-settings 1\nsound on\nvolume 6\n\nkey fire Ctrl\n\n"
                          "key jump  \n\n"),
            keys);
  EXPECT_EQ(Settings{}.gain(), 1);
  EXPECT_EQ((Settings{true, 5}.gain()), 0.5);
  EXPECT_EQ((Settings{false, 5}.gain()), 0);
}

TEST(SettingsFormat, RejectsAnythingElse) {
  for (const char* text : {
           "",
           "graviks-settings 1\nsound on\nvolume 10",  // cut short
           "graviks-settings 2\nsound on\nvolume 10\n",
           "graviks-settings 1\nsound yes\nvolume 10\n",
           "graviks-settings 1\nsound on\nvolume 11\n",
           "graviks-settings 1\nsound on\nvolume -1\n",
           "graviks-settings 1\nsound on\nvolume \n",
           "graviks-settings 1\nsound on\nvolume 5x\n",
           "graviks-settings 1\nsound on\nloudness 5\n",
           // Past the first three lines: bytes of another file, or a line no version writes.
           "graviks-settings 1\nsound on\nvolume 5\n\x7f\x45LF\x02\x01\n",
           "graviks-settings 1\nsound on\nvolume 5\nhall = http://x/\x1b[2J\n",
           "graviks-settings 1\nsound on\nvolume 5\nhall = http://x/\r\n",
           "graviks-settings 1\nsound on\nvolume 5\n# a note\x03\n",
           "graviks-settings 1\nsound on\nvolume 5\n= 5\n",
           "graviks-settings 1\nsound on\nvolume 5\n%PDF-1.4\n",
           "graviks-settings 1\nsound on\nvolume 5\n9lives on\n",
           "graviks-settings 1\nsound on\nvolume 5\n\xc3\xa9t\xc3\xa9 = 5\n",
           // The sound's lines are the second and third, once.
           "graviks-settings 1\nsound on\nvolume 5\nsound off\n",
           "graviks-settings 1\nsound on\nvolume 5\nkey fire F\nvolume=2\n",
       }) {
    EXPECT_THROW(parseSettings(text), std::invalid_argument) << text;
  }
}

TEST(SettingsFormat, KeepsTheLinesOfALaterVersionAndComments) {
  // A later version's settings, however it writes them, and a player's notes: harmless here,
  // kept as written and written back after the key lines. A line starting with "key" is the
  // pointer's to judge.
  const Settings read = parseSettings(
      "graviks-settings 1\nsound off\nvolume 3\n# my keys\ntheme = dark\n"
      "key fire F\nmore\n \t\nkeys up W\nkey\tfly G\nzoom_level 2\n");
  const Settings want{
      false,
      3,
      {"key fire F", "key\tfly G"},
      {"# my keys", "theme = dark", "more", "keys up W", "zoom_level 2"}};
  EXPECT_EQ(read, want);
  EXPECT_EQ(settingsText(read),
            "graviks-settings 1\nsound off\nvolume 3\nkey fire F\nkey\tfly G\n# my keys\n"
            "theme = dark\nmore\nkeys up W\nzoom_level 2\n");
  EXPECT_EQ(parseSettings(settingsText(read)), read);
}

TEST(KeptSettings, KeptBetweenRunsAndDefaultsWhenDamaged) {
  std::string pattern = (fs::temp_directory_path() / "graviks-settings-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  std::ostringstream messages;
  FolderStore store{folder.string(), "Graviks-Sound", messages};
  EXPECT_EQ(loadSettings(store), Settings{});
  saveSettings(store, {false, 7});
  EXPECT_EQ(loadSettings(store), (Settings{false, 7}));
  EXPECT_EQ(messages.str(), "");
  // A damaged file: the defaults, one line to the player, the file kept aside whole.
  std::ofstream(folder / "settings", std::ios::binary)
      << "graviks-settings 1\nsound maybe\nvolume 5\n";
  EXPECT_EQ(loadSettings(store), Settings{});
  const std::string told = messages.str();
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_NE(told.find("sound line"), std::string::npos) << told;
  EXPECT_FALSE(fs::exists(folder / "settings"));
  int asides = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().starts_with("settings.damaged-")) ++asides;
  }
  EXPECT_EQ(asides, 1);
  fs::remove_all(folder);
}

TEST(KeptSettings, ALaterVersionsLinesAreNoDamageAndOutliveAWrite) {
  std::string pattern = (fs::temp_directory_path() / "graviks-settings-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  std::ostringstream messages;
  FolderStore store{folder.string(), "Graviks-Sound", messages};
  std::ofstream(folder / "settings", std::ios::binary)
      << "graviks-settings 1\nsound on\nvolume 5\ntheme = dark\n";
  Settings settings = loadSettings(store);
  EXPECT_EQ(settings, (Settings{true, 5, {}, {"theme = dark"}}));
  settings.volume = 4;
  saveSettings(store, settings);
  std::ifstream in(folder / "settings", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "graviks-settings 1\nsound on\nvolume 4\ntheme = dark\n");
  EXPECT_EQ(messages.str(), "");
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    EXPECT_FALSE(e.path().filename().string().starts_with("settings.damaged-")) << e.path();
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace graviks::platform
