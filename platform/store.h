// The store of what the game keeps for a player between runs: small text documents by name. The
// desktop keeps them as files in the player's data folder (platform/posix/folder_store.h), the
// page in the browser's local storage. Whatever happens, a document is the old one or the new
// one, whole; a damaged one is put aside, never overwritten; a write that fails costs that write
// only, with a message, never the game.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace graviks::platform {

// A document as read.
struct Document {
  enum class Kind {
    kNone,        // nothing kept under the name yet
    kText,        // text: the document
    kUnreadable,  // text: why it could not be read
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
// A document larger than this is not one the game wrote: it reads as unreadable.
inline constexpr std::size_t kMaxDocumentBytes = 1 << 20;

class Store {
 public:
  virtual ~Store() = default;

  virtual Document read(std::string_view name) = 0;
  // Replaces the document whole. False, with a message to the player, when it could not.
  virtual bool replace(std::string_view name, std::string_view text) = 0;
  // Puts the document aside under a name of its own (never over an earlier one) and tells the
  // player on one line, with `why`. False, with a message, when it could not.
  virtual bool keepAside(std::string_view name, std::string_view why) = 0;
  // Reads the document, lets `merge` say what becomes of it, and does that, with no other update
  // of the same document in between, even from another process: two games that end at once both
  // get their change. False, with a message, when a write was wanted and did not happen.
  virtual bool update(std::string_view name, const Merge& merge) = 0;
};

}  // namespace graviks::platform
