// SPDX-License-Identifier: MIT
// Files the tests read whole: scripts, expectations, recordings, wave files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace graviks::test_files {

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

// Mounts a tmpfs of `bytes` with room for `inodes` files on the folder, seen by this process only
// (a mount namespace of its own, which needs root). Returns why it cannot, or nothing.
std::string mountSmallFileSystem(const std::string& folder, std::size_t bytes, int inodes);

// The .script files of a folder, in name order.
std::vector<std::filesystem::path> scriptsIn(const std::filesystem::path& folder);

}  // namespace graviks::test_files
