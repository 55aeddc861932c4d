// SPDX-License-Identifier: MIT
// The hall of fame on the best scores' screen, as every platform shows it: H sends the game just
// played, the first time after the player has typed a name into a field the game draws itself;
// then where the game stands, and B for its board once it is listed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace graviks::platform {

// A line of text the player edits: UTF-8, the cursor between two characters.
class TextField {
 public:
  enum class Edit { kLeft, kRight, kHome, kEnd, kBackspace, kDelete };

  explicit TextField(std::string text = {}) : text_(std::move(text)), cursor_(text_.size()) {}
  // Typed text goes in at the cursor, up to `longest` characters in all; control characters are
  // dropped.
  void type(std::string_view typed, std::size_t longest);
  void edit(Edit edit);
  const std::string& text() const { return text_; }
  // The text with a bar where the cursor stands.
  std::string shown() const;

 private:
  std::string text_;
  std::size_t cursor_;  // a byte offset at a character's start
};

class HallChoice {
 public:
  // `name`: the player's name for the hall, empty until chosen.
  explicit HallChoice(std::string name) : name_(std::move(name)) {}

  // H: true when the game is to be sent now; otherwise the name field opens first.
  bool send();
  // Whether the name field is open: it takes the typed text and the editing keys.
  bool naming() const { return field_.has_value(); }
  void type(std::string_view typed);
  void edit(TextField::Edit edit);
  // Enter in the field: true, the name chosen, when the hall could take it; the game is to be
  // sent then. Escape closes the field and sends nothing.
  bool enter();
  // A name typed into a field of the platform's own (the page's form): as the game's field
  // holding it and Enter.
  bool enter(std::string_view name);
  void escape();
  // Why the last Enter did not take the name; empty when it did.
  const std::string& fieldError() const { return fieldError_; }
  // Whether this game has gone, or is on its way, to the hall.
  bool sent() const { return sent_; }
  // The game went without asking (the settings say every game goes).
  void sentAlready() { sent_ = true; }
  // The hall did not take the name: the next H asks for another.
  void nameRefused() { name_.clear(); }
  // The name chosen, to keep in the settings and give to the hall.
  const std::string& name() const { return name_; }

  // The screen's lines for the hall: the choice, or the field, or where the sent game stands
  // (`standing`), with B when the board can be opened, and why the hall refused the name.
  std::vector<std::string> lines(const std::optional<std::string>& standing, bool board,
                                 const std::optional<std::string>& nameRefusal) const;

 private:
  std::string name_;
  std::optional<TextField> field_;
  bool sent_ = false;
  std::string fieldError_;  // why Enter did not take the name
};

}  // namespace graviks::platform
