// SPDX-License-Identifier: MIT
#include "platform/posix/folder_shelf.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace graviks::platform {

FolderShelf::FolderShelf(FolderStore& store, std::string_view program, std::ostream& messages)
    : store_(store), program_(program), messages_(messages) {}

void FolderShelf::put(std::string_view name, std::string text) {
  // A name validDocumentName refuses is reported and the text dropped. Others go to
  // store_.replace, which reports its own failures.
  if (!validDocumentName(name)) {
    // Counters past any game's reach make a name too long for the store.
    messages_ << program_ << ": the game's recording is not kept: " << name
              << " is no name the store takes\n"
              << std::flush;
    return;
  }
  store_.replace(name, text);
}

void FolderShelf::keepOnly(std::string_view prefix, const std::vector<std::string>& keep) {
  // The handle is closed by closedir on every return.
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(store_.folder().c_str()), ::closedir);
  if (!folder) {
    // No folder yet: nothing is kept to drop.
    if (errno != ENOENT) {
      messages_ << program_ << ": cannot look for recordings to drop in " << store_.folder() << ": "
                << std::strerror(errno) << '\n'
                << std::flush;
    }
    return;
  }
  std::vector<std::string> dropped;
  // Names are gathered first and removed after the listing, so the unlinks do not change what
  // readdir returns partway through.
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    // Only names with the prefix that validDocumentName accepts are candidates.
    if (name.substr(0, prefix.size()) != prefix || !validDocumentName(name)) continue;
    if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    dropped.emplace_back(name);
  }
  for (const std::string& name : dropped) {
    const std::string path = store_.folder() + "/" + name;
    // ENOENT means the file is already gone, which counts as dropped. On any other failure the
    // lock file stays too.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      messages_ << program_ << ": cannot drop the recording " << path << ": "
                << std::strerror(errno) << '\n'
                << std::flush;
      continue;
    }
    ::unlink((store_.folder() + "/." + name + ".lock").c_str());
  }
}

Document FolderShelf::read(std::string_view name) {
  // An invalid name reads as an empty Document, the same as none kept, without touching the store.
  if (!validDocumentName(name)) return {};
  return store_.read(name);
}

}  // namespace graviks::platform
