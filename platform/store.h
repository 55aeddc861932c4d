// SPDX-License-Identifier: MIT
// The store of what the game keeps for a player between runs: small text documents by name. The
// desktop keeps them as files in the player's data folder (platform/posix/folder_store.h), the
// page in the browser's local storage. Whatever happens, a document is the old one or the new
// one, whole; a damaged one is put aside, never overwritten; a write that fails costs that write
// only, with a message, never the game; a document that cannot be read at the moment (too many
// open files, a permission refused, a read error) is left where it is.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "script/saved_game.h"

namespace graviks::platform {

// A document as read.
struct Document {
  enum class Kind {
    kNone,        // nothing kept under the name yet
    kText,        // text: the document
    kUnreadable,  // text: why it cannot be used (damage: no document the game wrote)
    kFailed,      // text: why it could not be read now; the document stays as it is
  };
  Kind kind = Kind::kNone;
  std::string text;
};

// What an update makes of the document it read.
struct Change {
  // Why the document read is damaged (unreadable, or of a later version): it is kept aside before
  // the new text goes in its place. If it cannot be kept aside, nothing is written.
  std::optional<std::string> damaged;
  // The document's new text; none leaves it as it is.
  std::optional<std::string> text;
};
using Merge = std::function<Change(const Document&)>;

// Names are the game's own: lower-case letters, digits and '-', at most kMaxNameLength of them.
inline constexpr std::size_t kMaxNameLength = 64;
constexpr bool validDocumentName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}
// A document larger than the longest kept game, the largest the game writes, is not one the game
// wrote: it reads as unreadable.
inline constexpr std::size_t kMaxDocumentBytes = script::kMaxSavedGameBytes;

// How long a writer waits for a document's lock that another program holds (a second copy of the
// game in the middle of a write holds it for milliseconds): a lock not had by then costs that
// write.
inline constexpr std::chrono::milliseconds kLockWait{500};
// How long the end of the program waits for the writes handed before it. A lock held elsewhere is
// given up on after kLockWait; a disk slower than this costs the last write, never the ending.
inline constexpr std::chrono::milliseconds kEndWait{1500};

// The moment in UTC, to the second: 2026-12-13T15:07:38Z.
std::string utcDate(std::chrono::system_clock::time_point t);
// The name a damaged document is kept aside under, from the moment: NAME.damaged-20261213T150738Z,
// then with -2, -3, ... (`attempt`) while an earlier one has that name.
std::string asideName(std::string_view name, std::chrono::system_clock::time_point t, int attempt);
// The line that tells the player a document was kept aside.
std::string keptAsideMessage(std::string_view program, std::string_view where, std::string_view why,
                             std::string_view aside);

class Store {
 public:
  virtual ~Store() = default;

  // The names are the game's own (validDocumentName); another is std::invalid_argument.
  Document read(std::string_view name);
  // Replaces the document whole. False, with a message to the player, when it could not.
  bool replace(std::string_view name, std::string_view text);
  // Puts the document aside under a name of its own (asideName, never over an earlier one) and
  // tells the player on one line, with `why`. False, with a message, when it could not.
  bool setAside(std::string_view name, std::string_view why);
  // Reads the document, lets `merge` say what becomes of it, and does that, with no other update
  // of the same document in between, even from another process: two games that end at once both
  // get their change. An unreadable document is kept aside before anything is written over it;
  // one that could not be read now stays, and nothing is written. False, with a message, when
  // what was wanted did not happen.
  bool update(std::string_view name, const Merge& merge);

 protected:
  // What each kind of store does, for names already checked.
  // Reads the document; tells the player why when it could not be read now (kFailed).
  virtual Document load(std::string_view name) = 0;
  // Replaces the document whole, or leaves the old one and says why not; false then.
  virtual bool save(std::string_view name, std::string_view text) = 0;
  // Moves the document to a name of asideName's and tells the player, or says why not.
  virtual bool putAside(std::string_view name, std::string_view why) = 0;
  // Runs `steps` while no other writer can change the document; false, with a message, when
  // that cannot be arranged within kLockWait (and `steps` did not run), else what `steps` returns.
  virtual bool exclusive(std::string_view name, const std::function<bool()>& steps) = 0;
};

// Writes to the stores beside the game's loop, one after another on a thread of the writer's own,
// so that neither a lock held elsewhere nor a slow disk ever holds up a tick, the close or a
// signal. Of the writes of one document still waiting, only the last handed is done. Where writing
// costs next to nothing (the page's storage, one thread) every write is done at once instead.
class Writer {
 public:
  enum class Mode { kInBackground, kAtOnce };
  explicit Writer(Mode mode) : mode_(mode) {}
  // Does the writes still waiting first.
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Hands over a write of `document`; one of the same document still waiting gives way to it.
  void hand(std::string document, std::function<void()> write);
  // Waits until every write handed so far is done, or until `deadline`; true when they are.
  bool wait(std::chrono::steady_clock::time_point deadline);

 private:
  void run();  // the thread

  Mode mode_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a write handed, or the writer stopping
  std::condition_variable idle_;  // every write done
  std::deque<std::pair<std::string, std::function<void()>>> waiting_;
  bool writing_ = false;
  bool stopping_ = false;
  std::thread thread_;  // started at the first write in the background
};

}  // namespace graviks::platform
