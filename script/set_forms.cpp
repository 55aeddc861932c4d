// SPDX-License-Identifier: MIT
#include "script/set_forms.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "game/state/counters.h"
#include "script/bad_line.h"
#include "script/words.h"

namespace graviks::script {
namespace {

// The name picks one of the box's four float fields and is checked before the value is parsed, so
// a line with both a bad name and a bad value reports the name.
void setBox(Box& box, std::string_view property, std::string_view value) {
  float* field = property == "left"     ? &box.left
                 : property == "top"    ? &box.top
                 : property == "width"  ? &box.width
                 : property == "height" ? &box.height
                                        : nullptr;
  if (field == nullptr) throw BadLine{"unknown property " + quoted(property)};
  *field = parseSingle(value);
}

// `set WHAT I X Y`: entry I of two tables side by side. Every word is read before anything changes.
template <typename T, std::size_t N>
void setEntries(const SetWords& words, std::string_view what, std::array<T, N>& xs,
                std::array<T, N>& ys) {
  const auto i = static_cast<std::size_t>(parseWhole(words[2], what, 0, N - 1));
  const auto x = static_cast<T>(parseNumber(words[3]));
  const auto y = static_cast<T>(parseNumber(words[4]));
  xs[i] = x;
  ys[i] = y;
}

// applySet has already checked for exactly four words, so words[2] and words[3] exist.
void setShip(Game& game, const SetWords& words, std::string_view) {
  setBox(game.form.Shape1, words[2], words[3]);
}

void setLine(Game& game, const SetWords& words, std::string_view) {
  Line& line = game.form.Line1;
  // Same lookup as setBox, but over the line's end points.
  float* field = words[2] == "x1"   ? &line.x1
                 : words[2] == "y1" ? &line.y1
                 : words[2] == "x2" ? &line.x2
                 : words[2] == "y2" ? &line.y2
                                    : nullptr;
  if (field == nullptr) throw BadLine{"unknown line property " + quoted(words[2])};
  *field = parseSingle(words[3]);
}

void setBullet(Game& game, const SetWords& words, std::string_view) {
  // The index is parsed before the property is checked, so a bad index is reported first.
  Shape& b = game.form.bullet[static_cast<std::size_t>(parseWhole(words[2], "bullet", 0, 7))];
  // Only left and top are open here, narrower than setBox's four: `set bullet 0 width 5` fails
  // with "unknown bullet property".
  if (words[3] != "left" && words[3] != "top") {
    throw BadLine{"unknown bullet property " + quoted(words[3])};
  }
  setBox(b, words[3], words[4]);
}

void setRock(Game& game, const SetWords& words, std::string_view) {
  // rockIndex throws for an index past the last element, or for any index when there are no rocks.
  Picture& r = game.form.rock[rockIndex(game, words[2])];
  if (words[3] == "visible") {
    // Only 0 and 1 are accepted; 1 shows the rock.
    r.visible = parseWhole(words[4], "visible", 0, 1) == 1;
    return;
  }
  setBox(r, words[3], words[4]);
}

void setRocks(Game& game, const SetWords& words, std::string_view) {
  const auto n = parseWhole(words[2], "rocks", 0, 32767);
  // Growing keeps the existing elements and fills the new ones with newRockElement(); shrinking
  // drops the last ones. For example, `set rocks 3` with five elements removes elements 3 and 4.
  game.form.rock.resize(static_cast<std::size_t>(n), newRockElement());
  game.form.rocks.caption = text(static_cast<double>(n));
}

void setCaption(Game& game, const SetWords& words, std::string_view line) {
  Form1& f = game.form;
  Label* label = words[2] == "Ghosts"  ? &f.Ghosts
                 : words[2] == "Score" ? &f.Score
                 : words[2] == "Kills" ? &f.Kills
                 : words[2] == "Level" ? &f.Level
                                       : nullptr;
  if (label == nullptr) throw BadLine{"unknown caption " + quoted(words[2])};
  // The text is the rest of the line from its first word on, spaces after it included.
  const auto start = static_cast<std::size_t>(words[3].data() - line.data());
  label->caption = std::string(line.substr(start));
}

void setLevelPending(Game& game, const SetWords& words, std::string_view) {
  const auto p = parseWhole(words[2], "levelPending", std::numeric_limits<std::int16_t>::min(),
                            std::numeric_limits<std::int16_t>::max());
  // Any 16-bit value is accepted, and only zero means false: `set levelPending 5` stores kTrue,
  // just as -1 does.
  game.vars.levelPending = p != 0 ? kTrue : kFalse;
}

void setNextShot(Game& game, const SetWords& words, std::string_view) {
  game.vars.nextShot = static_cast<std::int16_t>(parseWhole(words[2], "nextShot", 0, 7));
}

void setShotStep(Game& game, const SetWords& words, std::string_view) {
  setEntries(words, "shot", game.vars.shotStepX, game.vars.shotStepY);
}

void setFlight(Game& game, const SetWords& words, std::string_view) {
  // All four numbers are parsed before any field is written, so a bad SY leaves the whole flight
  // unchanged.
  const double values[] = {parseNumber(words[2]), parseNumber(words[3]), parseNumber(words[4]),
                           parseNumber(words[5])};
  WindowVariables& v = game.vars;
  v.flightTargetX = values[0];
  v.flightTargetY = values[1];
  v.flightStepX = values[2];
  v.flightStepY = values[3];
}

void setDrift(Game& game, const SetWords& words, std::string_view) {
  setEntries(words, "drift entry", game.vars.driftTableA, game.vars.driftTableB);
}

// The word counts include "set" itself: `set ship left 5` is four words. Caption's 4 is a minimum,
// because its text may contain spaces.
constexpr std::array<SetForm, 11> kSetForms = {{
    {"ship", "set ship left|top|width|height V", "the ship's box", 4, false, setShip},
    {"line", "set line x1|y1|x2|y2 V", "an end of the aim line", 4, false, setLine},
    {"bullet", "set bullet I left|top V", "where shot I (0 to 7) is", 5, false, setBullet},
    {"rock", "set rock I left|top|width|height|visible V",
     "rock element I's box, or whether it shows (0 or 1)", 5, false, setRock},
    {"rocks", "set rocks N",
     "the number of rock elements, the rocks caption with it; new elements are hidden", 3, false,
     setRocks},
    {"caption", "set caption NAME TEXT",
     "the caption Ghosts, Score, Kills or Level: the rest of the line", 4, true, setCaption},
    {"levelPending", "set levelPending 0|-1", "whether a new level waits for the mouse", 3, false,
     setLevelPending},
    {"nextShot", "set nextShot N", "the next shot to fire (0 to 7)", 3, false, setNextShot},
    {"shotStep", "set shotStep I X Y", "shot I's step per shot tick", 5, false, setShotStep},
    {"flight", "set flight TX TY SX SY", "the ship's flight target and step per ship tick", 6,
     false, setFlight},
    {"drift", "set drift I A B", "drift slot I (0 to 15): its steps across and down", 5, false,
     setDrift},
}};

}  // namespace

// The span views the constant table, so it stays valid for the whole run.
std::span<const SetForm> setForms() {
  return kSetForms;
}

void applySet(Game& game, const SetWords& words, std::string_view line) {
  // Checked first so that words[1] can be read below.
  if (words.size() < 2) throw BadLine{"wrong number of words (expected 'set WHAT ...')"};
  // The forms are found by a linear match on the word after `set`; the names in the table are
  // distinct.
  const auto form = std::find_if(kSetForms.begin(), kSetForms.end(),
                                 [&](const SetForm& f) { return f.what == words[1]; });
  if (form == kSetForms.end()) throw BadLine{"unknown set form " + quoted(words[1])};
  // A text form needs at least its count, and every other form needs exactly its count. `set
  // caption Score` (three words) fails, while `set caption Score a b` passes.
  if (form->restIsText ? words.size() < form->words : words.size() != form->words) {
    throw BadLine{"wrong number of words (expected '" + std::string(form->usage) + "')"};
  }
  // Because of the count check, each apply function can index words up to form->words − 1 without
  // checking them again.
  form->apply(game, words, line);
}

}  // namespace graviks::script
