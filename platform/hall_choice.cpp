// SPDX-License-Identifier: MIT
#include "platform/hall_choice.h"

#include "platform/hall.h"

namespace graviks::platform {
namespace {

// A UTF-8 continuation byte has 10 as its top two bits, and every other byte starts a character,
// so characters() counts the bytes that are not continuations.
bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    if (!continuation(c)) ++n;
  }
  return n;
}

}  // namespace

void TextField::type(std::string_view typed, std::size_t longest) {
  std::string clean;
  for (const char c : typed) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
  }
  // Whole characters only, as many as fit.
  std::size_t room = longest - std::min(longest, characters(text_));
  std::size_t end = 0;
  while (end < clean.size()) {
    std::size_t next = end + 1;
    while (next < clean.size() && continuation(clean[next])) ++next;
    if (room == 0) break;
    --room;
    end = next;
  }
  // Only the first `end` bytes go in, so the cursor moved past them still stands at a character's
  // start.
  text_.insert(cursor_, clean, 0, end);
  cursor_ += end;
}

void TextField::edit(Edit edit) {
  // Steps back over continuation bytes to the previous character's start; at 0 it stays at 0.
  const auto back = [&](std::size_t at) {
    while (at > 0 && continuation(text_[--at])) {
    }
    return at;
  };
  const auto forth = [&](std::size_t at) {
    if (at < text_.size()) ++at;
    while (at < text_.size() && continuation(text_[at])) ++at;
    return at;
  };
  switch (edit) {
    case Edit::kLeft:
      cursor_ = back(cursor_);
      break;
    case Edit::kRight:
      cursor_ = forth(cursor_);
      break;
    case Edit::kHome:
      cursor_ = 0;
      break;
    case Edit::kEnd:
      cursor_ = text_.size();
      break;
    // At the start, `from` equals the cursor and nothing is erased; Delete at the end likewise
    // erases zero bytes.
    case Edit::kBackspace: {
      const std::size_t from = back(cursor_);
      text_.erase(from, cursor_ - from);
      cursor_ = from;
      break;
    }
    case Edit::kDelete:
      text_.erase(cursor_, forth(cursor_) - cursor_);
      break;
  }
}

std::string TextField::shown() const {
  return text_.substr(0, cursor_) + "|" + text_.substr(cursor_);
}

bool HallChoice::send() {
  // Once is enough: the hall has the game, or the outbox keeps it until it has.
  if (field_ || (sent_ && !name_.empty())) return false;
  if (name_.empty()) {
    field_.emplace();
    fieldError_.clear();
    return false;
  }
  sent_ = true;
  return true;
}

void HallChoice::type(std::string_view typed) {
  if (field_) field_->type(typed, kLongestHallName);
}

void HallChoice::edit(TextField::Edit edit) {
  if (field_) field_->edit(edit);
}

bool HallChoice::enter() {
  if (!field_) return false;
  // A name longer than 24 characters never gets here: type() has already cut it to that length.
  if (!validHallName(field_->text())) {
    fieldError_ = "1 to 24 characters, not starting or ending with a space";
    return false;
  }
  name_ = field_->text();
  fieldError_.clear();
  // Closing the field while the name is kept makes every later send() return false.
  field_.reset();
  sent_ = true;
  return true;
}

bool HallChoice::enter(std::string_view name) {
  // Any field that is open is replaced, so this name passes the same filtering and cut as typed
  // keys.
  field_.emplace();
  type(name);
  return enter();
}

void HallChoice::escape() {
  // Escape keeps name_ and sent_ as they were.
  field_.reset();
}

std::vector<std::string> HallChoice::lines(const std::optional<std::string>& standing, bool board,
                                           const std::optional<std::string>& nameRefusal) const {
  // An open field hides the standing and the refusal.
  if (field_) {
    std::vector<std::string> lines{"Your name in the hall of fame:", field_->shown()};
    if (!fieldError_.empty()) lines.push_back(fieldError_);
    lines.emplace_back("Enter: send the game   Escape: not now");
    return lines;
  }
  std::vector<std::string> lines;
  // Without a standing, even a sent game shows the H offer again.
  if (sent_ && standing) {
    lines.push_back("Hall of fame: " + *standing);
    if (board) lines.emplace_back("B: open the board");
  } else {
    lines.emplace_back("H: send this game to the hall of fame");
  }
  if (nameRefusal) {
    lines.push_back("The hall did not take the name (" + *nameRefusal + "):");
    lines.emplace_back("H: choose another");
  }
  return lines;
}

}  // namespace graviks::platform
