// SPDX-License-Identifier: MIT
// Files the tests read whole: scripts, expectations, recordings, wave files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace graviks::test_files {

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

// The .script files of a folder, in name order.
std::vector<std::filesystem::path> scriptsIn(const std::filesystem::path& folder);

}  // namespace graviks::test_files
