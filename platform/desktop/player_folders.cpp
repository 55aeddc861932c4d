// SPDX-License-Identifier: MIT
#include "platform/desktop/player_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace graviks::platform {
namespace {

// $VARIABLE/graviks, or the home folder's `fallback`/graviks.
std::optional<std::string> xdgFolder(const char* variable, const char* fallback) {
  const char* set = std::getenv(variable);
  // Only an absolute value is taken. An empty or relative one falls back to the home folder, as
  // the XDG base directories ask.
  if (set != nullptr && set[0] == '/') return std::string(set) + "/graviks";
  const char* home = std::getenv("HOME");
  std::string homeFolder = home != nullptr ? home : "";
  if (homeFolder.empty()) {
    // A session without HOME still has a home folder in the password database.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir != nullptr) {
      homeFolder = found->pw_dir;
    }
  }
  // A relative HOME is refused like a missing one, so the folder is always an absolute path.
  if (homeFolder.empty() || homeFolder[0] != '/') return std::nullopt;
  return homeFolder + "/" + fallback + "/graviks";
}

}  // namespace

std::optional<std::string> playerDataFolder() {
  return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> playerConfigFolder() {
  return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::optional<FolderStore> playerStore(std::string_view program, std::ostream& messages,
                                       PlayerFolder which) {
  std::optional<std::string> folder =
      which == PlayerFolder::kData ? playerDataFolder() : playerConfigFolder();
  if (!folder) {
    messages << program << ": nothing can be kept between games: no home folder (HOME is not set)"
             << std::endl;
    return std::nullopt;
  }
  // The folder's path is moved into the store, which keeps it.
  return std::make_optional<FolderStore>(std::move(*folder), program, messages);
}

}  // namespace graviks::platform
