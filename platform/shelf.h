// SPDX-License-Identifier: MIT
// Where the recordings of the best scores' games are kept, beside the table: one per entry, named
// by recordingName() (platform/scores.h). Kept apart from the store's small documents: a
// ten-minute game is about 1.7 MB of text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace graviks::platform {

class RecordingShelf {
 public:
  virtual ~RecordingShelf() = default;
  // Keeps the recording under `name`, replacing whole any kept under that name. A failure (a full
  // disk or storage) costs this recording only, never the scores or the kept game, and is said.
  virtual void put(std::string_view name, std::string text) = 0;
  // Drops every recording of the edition whose name starts with `prefix` and is not in `keep`.
  virtual void keepOnly(std::string_view prefix, const std::vector<std::string>& keep) = 0;
};

}  // namespace graviks::platform
