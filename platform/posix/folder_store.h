// SPDX-License-Identifier: MIT
// The desktop's store: each document a file in the player's data folder. POSIX calls only, so
// the browser build leaves this folder out.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "platform/store.h"

namespace graviks::platform {

// Each document is the file of its name in the folder, created with its missing parents (0700)
// at the first write. A write goes to a temporary file beside it, is flushed to the disk and
// renamed over the document, so that a crash at any moment leaves the old or the new one whole.
// Writers of a document take an exclusive lock (flock) on its lock file, ".NAME.lock", so that
// updates from several processes come one after the other; a lock held elsewhere for longer than
// kLockWait costs that write, and a lock file that is a link or no plain file is refused.
// Messages go to `messages`, each one line that starts with the program's name, and each failure
// of a document is told once, until a write of it succeeds again.
class FolderStore final : public Store {
 public:
  FolderStore(std::string folder, std::string_view program, std::ostream& messages);

  const std::string& folder() const { return folder_; }

 private:
  class Lock;
  Document load(std::string_view name) override;
  bool save(std::string_view name, std::string_view text) override;
  bool putAside(std::string_view name, std::string_view why) override;
  bool exclusive(std::string_view name, const std::function<bool()>& steps) override;

  std::string path(std::string_view name) const;
  // Tells the player what could not be done with the document and why, unless that was told
  // since its last write; returns false.
  bool fail(std::string_view name, std::string_view what, std::string_view why);

  std::string folder_;
  std::string program_;
  std::ostream& messages_;
  std::mutex toldMutex_;  // the writer's thread and the loop's start-up both tell
  std::map<std::string, std::set<std::string>> told_;  // what was told of each document
};

}  // namespace graviks::platform
