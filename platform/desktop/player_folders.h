// SPDX-License-Identifier: MIT
// The player's own folders on the desktop, as the XDG base directories name them, and the stores
// in them.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/posix/folder_store.h"

namespace graviks::platform {

// The folder the game keeps a player's data in, as the XDG base directories have it:
// $XDG_DATA_HOME/graviks, or ~/.local/share/graviks when XDG_DATA_HOME is unset, empty or not an
// absolute path. Nothing when there is no home folder either.
std::optional<std::string> playerDataFolder();
// The folder of the player's settings, the same way: $XDG_CONFIG_HOME/graviks, or
// ~/.config/graviks.
std::optional<std::string> playerConfigFolder();

// The store in the player's data folder, or in the folder of the player's settings; nothing, with
// a message, when there is none.
enum class PlayerFolder { kData, kConfig };
std::optional<FolderStore> playerStore(std::string_view program, std::ostream& messages,
                                       PlayerFolder which = PlayerFolder::kData);

}  // namespace graviks::platform
