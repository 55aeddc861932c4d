// SPDX-License-Identifier: MIT
#include "tests/lib/files.h"

#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace graviks::test_files {

// Returns an empty string on success, or the failing step with strerror's text. unshare gives the
// process its own mount namespace, and making "/" recursively private keeps the tmpfs, capped at
// bytes and inodes, from reaching other namespaces.
std::string mountSmallFileSystem(const std::string& folder, std::size_t bytes, int inodes) {
  if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("making the mounts private: ") + std::strerror(errno);
  }
  const std::string options =
      "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(inodes);
  if (mount("graviks-full", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string("mount: ") + std::strerror(errno);
  }
  return {};
}

// Reads bytes unchanged in binary mode; a file that cannot be opened gives nullopt, and an empty
// file gives an empty string.
std::optional<std::string> readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

// Lists only the folder's direct entries ending in ".script", sorted so callers see a fixed order.
std::vector<std::filesystem::path> scriptsIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".script") scripts.push_back(entry.path());
  }
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

}  // namespace graviks::test_files
