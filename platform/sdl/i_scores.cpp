#include "platform/sdl/i_scores.h"

#include <chrono>
#include <optional>

#include "platform/posix/folder_store.h"
#include "platform/scores.h"

namespace graviks::platform {

void printBestScores(const Edition& edition, std::ostream& out, std::ostream& err) {
  std::optional<FolderStore> store = playerStore(edition.program, err);
  out << scoresText(edition, store ? loadScores(*store, edition) : ScoreTable(), std::nullopt);
}

void showGameScores(const Edition& edition, const Form1& form, std::ostream& out,
                    std::ostream& err) {
  std::optional<FolderStore> store = playerStore(edition.program, err);
  if (!store) return;
  out << scoresAtGameEnd(*store, edition, form, std::chrono::system_clock::now()) << std::flush;
}

}  // namespace graviks::platform
