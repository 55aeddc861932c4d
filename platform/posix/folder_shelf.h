// SPDX-License-Identifier: MIT
// The desktop's shelf of the best scores' recordings: each a file of the player's data folder,
// beside the table, written as the folder's store writes its documents (atomically, under the
// document's lock), so that a crash leaves the old recording or the new one whole.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/folder_store.h"
#include "platform/shelf.h"
#include "platform/store.h"

namespace graviks::platform {

class FolderShelf final : public RecordingShelf {
 public:
  // Messages go to `messages`, each one line that starts with the program's name, as the store's.
  FolderShelf(FolderStore& store, std::string_view program, std::ostream& messages);

  // A write that fails (a full disk) costs the recording only: the store says why, and the table
  // and the kept game, other documents, are untouched.
  void put(std::string_view name, std::string text) override;
  // Removes the files of the folder named as the edition's recordings (`prefix`, then letters,
  // digits and '-') that are not in `keep`, with their lock files; a recording kept aside as
  // damaged is the player's to look at, and stays.
  void keepOnly(std::string_view prefix, const std::vector<std::string>& keep) override;
  // The recording kept under `name`, as the store reads it: kNone when none is kept.
  Document read(std::string_view name);

 private:
  FolderStore& store_;
  std::string program_;
  std::ostream& messages_;
};

}  // namespace graviks::platform
