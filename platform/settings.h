// SPDX-License-Identifier: MIT
// The player's settings, kept between runs in a store of their own (the desktop's configuration
// folder, the page's local storage): the sound edition's sound, on or off, and its volume, the
// player's own pointer keys, and the hall of fame the player sends games to.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store.h"

namespace graviks::platform {

// The volume in steps from silent to full; the sound as it always was is the full one.
inline constexpr int kVolumeSteps = 10;

struct Settings {
  Settings() = default;
  Settings(bool on, int level, std::vector<std::string> keys = {},
           std::vector<std::string> others = {})
      : soundOn(on), volume(level), keyLines(std::move(keys)), otherLines(std::move(others)) {}

  bool soundOn = true;
  int volume = kVolumeSteps;  // 0 to kVolumeSteps
  // The player's own keys for the pointer, "key ACTION NAME..." (platform/pointer.h), kept as
  // written: a bad one costs its own key only, with a message when the pointer reads it.
  std::vector<std::string> keyLines;
  // The hall of fame's address as the player wrote it ("hall = https://..."), judged where it is
  // used (platform/hall.h): empty for none, and then nothing of the hall shows.
  std::string hall;
  // The name the player chose for the hall ("hall-name = ..."), empty until chosen.
  std::string hallName;
  // Every finished game goes to the hall without asking ("hall-send = every-game"); off unless
  // the player sets it.
  bool sendEveryGame = false;
  // The lines this version does not read: settings of a later version ("NAME ..." or
  // "NAME = ..."), and the player's comments ("# ..."). Kept as written and written back, so that
  // a run of this version loses nothing the later one set.
  std::vector<std::string> otherLines;

  // The level the sounds play at, 0 to 1.
  double gain() const { return soundOn ? static_cast<double>(volume) / kVolumeSteps : 0; }
  bool operator==(const Settings&) const = default;
};

// The document's name in the store.
inline constexpr std::string_view kSettingsDocument = "settings";

// The settings as kept, and back: "graviks-settings 1", then "sound on|off" and "volume N", then
// the key lines, the hall's lines and the other lines, if any.
std::string settingsText(const Settings& settings);
// Throws std::invalid_argument, saying what is wrong, for a text no version of the game wrote.
Settings parseSettings(std::string_view text);

// The kept settings; the defaults when there are none, or when they are damaged: those are kept
// aside and the player is told, by the store.
Settings loadSettings(Store& store);
// Keeps the settings; a write that fails costs the setting only, with a message.
void saveSettings(Store& store, const Settings& settings);

}  // namespace graviks::platform
