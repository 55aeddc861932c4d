// SPDX-License-Identifier: MIT
#include "platform/settings.h"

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

}  // namespace

std::string settingsText(const Settings& settings) {
  std::string text = std::string(kHeader) + "\nsound " + (settings.soundOn ? "on" : "off") +
                     "\nvolume " + std::to_string(settings.volume) + "\n";
  for (const std::string& line : settings.keyLines) text += line + "\n";
  if (!settings.hall.empty()) text += std::string(kHall) + settings.hall + "\n";
  if (!settings.hallName.empty()) text += std::string(kHallName) + settings.hallName + "\n";
  if (settings.sendEveryGame) text += std::string(kHallSend) + std::string(kEveryGame) + "\n";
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
    // A player editing the file by hand may leave a blank line: nothing is said there.
    if (lines[i].empty()) continue;
    // What a key line says is the pointer's to judge: a bad one costs that key only. The hall's
    // address is judged where it is used, likewise.
    const std::string_view line = lines[i];
    if (line.starts_with("key ")) {
      settings.keyLines.emplace_back(line);
    } else if (line.starts_with(kHall)) {
      settings.hall = line.substr(kHall.size());
    } else if (line.starts_with(kHallName)) {
      settings.hallName = line.substr(kHallName.size());
    } else if (line == std::string(kHallSend) + std::string(kEveryGame) ||
               line == std::string(kHallSend) + std::string(kAsked)) {
      settings.sendEveryGame = line.ends_with(kEveryGame);
    } else {
      throw std::invalid_argument("its line " + std::to_string(i + 1) +
                                  " is not a \"key\" line, nor one of the hall's");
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
