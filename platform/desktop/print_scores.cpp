// SPDX-License-Identifier: MIT
#include "platform/desktop/print_scores.h"

#include <optional>

#include "platform/desktop/player_folders.h"
#include "platform/scores.h"

namespace graviks::platform {

void printBestScores(const Edition& edition, std::ostream& out, std::ostream& err) {
  std::optional<FolderStore> store = playerStore(edition.program, err);
  // Without a store an empty ScoreTable is printed; the store's own messages went to err, so out
  // holds only the table.
  out << scoresText(edition, store ? loadScores(*store, edition) : ScoreTable(), std::nullopt);
}

}  // namespace graviks::platform
