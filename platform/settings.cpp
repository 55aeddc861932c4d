// SPDX-License-Identifier: MIT
#include "platform/settings.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace graviks::platform {
namespace {

constexpr std::string_view kHeader = "graviks-settings 1";
constexpr std::string_view kHall = "hall = ", kHallName = "hall-name = ",
                           kHallSend = "hall-send = ";
constexpr std::string_view kEveryGame = "every-game", kAsked = "asked";

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) throw std::invalid_argument("its last line is cut off");
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The first word of a setting's line: its name, ended by a space, a tab or '='.
std::string_view settingName(std::string_view line) {
  return line.substr(0, line.find_first_of(" \t="));
}

// A name as the game gives its settings: a lower-case letter, then lower-case letters, digits, '-'
// and '_'.
bool isSettingName(std::string_view name) {
  if (name.empty() || name[0] < 'a' || name[0] > 'z') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Control characters (a tab aside) are in no line the game or a player's editor writes: bytes
// of another file, or of a damaged one.
bool hasControl(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
  });
}

}  // namespace

std::string settingsText(const Settings& settings) {
  std::string text = std::string(kHeader) + "\nsound " + (settings.soundOn ? "on" : "off") +
                     "\nvolume " + std::to_string(settings.volume) + "\n";
  for (const std::string& line : settings.keyLines) text += line + "\n";
  if (!settings.hall.empty()) text += std::string(kHall) + settings.hall + "\n";
  if (!settings.hallName.empty()) text += std::string(kHallName) + settings.hallName + "\n";
  if (settings.sendEveryGame) text += std::string(kHallSend) + std::string(kEveryGame) + "\n";
  for (const std::string& line : settings.otherLines) text += line + "\n";
  return text;
}

Settings parseSettings(std::string_view text) {
  const std::vector<std::string_view> lines = linesOf(text);
  if (lines.size() < 3 || lines[0] != kHeader) {
    throw std::invalid_argument("it is not a settings file of this version");
  }
  Settings settings;
  if (lines[1] == "sound on") {
    settings.soundOn = true;
  } else if (lines[1] == "sound off") {
    settings.soundOn = false;
  } else {
    throw std::invalid_argument("its sound line is neither \"sound on\" nor \"sound off\"");
  }
  constexpr std::string_view kVolume = "volume ";
  const std::string_view number = lines[2].substr(0, kVolume.size()) == kVolume
                                      ? lines[2].substr(kVolume.size())
                                      : std::string_view();
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), settings.volume);
  if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
      settings.volume < 0 || settings.volume > kVolumeSteps) {
    throw std::invalid_argument("its volume line is not \"volume\" and a whole number from 0 to " +
                                std::to_string(kVolumeSteps));
  }
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::string where = "its line " + std::to_string(i + 1);
    if (hasControl(line)) throw std::invalid_argument(where + " holds a control character");
    // A player editing the file by hand may leave a blank line: nothing is said there.
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (line.starts_with("#")) {
      settings.otherLines.emplace_back(line);
      continue;
    }
    const std::string_view name = settingName(line);
    // What a key line says is the pointer's to judge: a bad one costs that key only. The hall's
    // address is judged where it is used, likewise.
    if (name == "key") {
      settings.keyLines.emplace_back(line);
    } else if (name == "sound" || name == "volume") {
      throw std::invalid_argument(where + " sets the " + std::string(name) + " a second time");
    } else if (line.starts_with(kHall)) {
      settings.hall = line.substr(kHall.size());
    } else if (line.starts_with(kHallName)) {
      settings.hallName = line.substr(kHallName.size());
    } else if (line == std::string(kHallSend) + std::string(kEveryGame) ||
               line == std::string(kHallSend) + std::string(kAsked)) {
      settings.sendEveryGame = line.ends_with(kEveryGame);
    } else if (name == "hall-send") {
      throw std::invalid_argument(where + " says neither " + std::string(kEveryGame) + " nor " +
                                  std::string(kAsked));
    } else if (isSettingName(name)) {
      settings.otherLines.emplace_back(line);
    } else {
      throw std::invalid_argument(where + " is neither a setting nor a comment");
    }
  }
  return settings;
}

Settings loadSettings(Store& store) {
  const Document document = store.read(kSettingsDocument);
  // None, or none that can be read now (the store has said why): the defaults, the file left as
  // it is.
  if (document.kind == Document::Kind::kNone || document.kind == Document::Kind::kFailed) return {};
  if (document.kind == Document::Kind::kText) {
    try {
      return parseSettings(document.text);
    } catch (const std::invalid_argument&) {
    }
  }
  // Put aside under the lock, if it is still damaged then.
  Settings settings;
  store.update(kSettingsDocument, [&](const Document& d) {
    Change change;
    if (d.kind == Document::Kind::kText) {
      try {
        settings = parseSettings(d.text);
      } catch (const std::invalid_argument& e) {
        change.damaged = e.what();
      }
    }
    return change;
  });
  return settings;
}

void saveSettings(Store& store, const Settings& settings) {
  store.replace(kSettingsDocument, settingsText(settings));
}

}  // namespace graviks::platform
