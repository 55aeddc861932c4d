// SPDX-License-Identifier: MIT
#include "script/dump.h"

#include <array>
#include <string>
#include <utility>

#include "script/json.h"
#include "script/timer_names.h"

namespace graviks::script {
namespace {

// Writes a fixed-size array as a JSON array, passing each element through appendNumber, so float
// and double arrays each print in their own precision.
template <typename T, std::size_t N>
void appendArray(std::string& out, const std::array<T, N>& values) {
  out += '[';
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += ',';
    appendNumber(out, values[i]);
  }
  out += ']';
}

// A box's place, and its size if asked; the closing bracket is the caller's.
void appendBox(std::string& out, const Box& b, bool withSize) {
  out += '[';
  appendNumber(out, b.left);
  out += ',';
  appendNumber(out, b.top);
  if (withSize) {
    out += ',';
    appendNumber(out, b.width);
    out += ',';
    appendNumber(out, b.height);
  }
}

}  // namespace

// Writes the fields in a fixed order, so equal states give equal text. `outer` and `draws` come
// from the caller, because they are the host's values.
void appendDump(std::string& out, const Game& game, OuterSize outer, std::uint64_t draws) {
  const Edition& e = game.edition;
  const Form1& f = game.form;
  const WindowVariables& v = game.vars;
  out += R"({"edition":)";
  appendString(out, e.id);
  out += R"(,"title":)";
  appendString(out, e.title);
  out += R"(,"intervals":{)";
  // One key per timer, named from kTimerNames in kTimers order, whose value is the edition's
  // interval for that timer. The comma goes before every timer except the first.
  for (const Timer timer : kTimers) {
    if (timer != kTimers.front()) out += ',';
    appendString(out, kTimerNames[indexOf(timer)]);
    out += ':' + std::to_string(e.intervalMs[timer]);
  }
  out += R"(},"outer":[)";
  appendNumber(out, outer.width);
  out += ',';
  appendNumber(out, outer.height);
  out += R"(],"ship":)";
  // The ship's box is left open and is closed by the `]` that begins the next literal.
  appendBox(out, f.Shape1, true);
  out += R"(],"line":)";
  appendArray(out, std::array<float, 4>{f.Line1.x1, f.Line1.y1, f.Line1.x2, f.Line1.y2});
  out += R"(,"bullets":[)";
  for (std::size_t i = 0; i < f.bullet.size(); ++i) {
    if (i > 0) out += ',';
    // A bullet shows only its place, as [left,top].
    appendBox(out, f.bullet[i], false);
    out += ']';
  }
  out += R"(],"rocks":[)";
  for (std::size_t i = 0; i < f.rock.size(); ++i) {
    if (i > 0) out += ',';
    appendBox(out, f.rock[i], true);
    // A rock adds a visible flag after its box, 1 or 0: [left,top,width,height,1].
    out += f.rock[i].visible ? ",1]" : ",0]";
  }
  out += R"(],"captions":{)";
  // The caption keys appear in this order.
  const std::pair<const char*, const Label*> captions[] = {{"rocks", &f.rocks},
                                                           {"Ghosts", &f.Ghosts},
                                                           {"Score", &f.Score},
                                                           {"Kills", &f.Kills},
                                                           {"Level", &f.Level}};
  bool first = true;
  for (const auto& [name, label] : captions) {
    if (!first) out += ',';
    first = false;
    appendString(out, name);
    out += ':';
    appendString(out, label->caption);
  }
  out += R"(},"levelPending":)" + std::to_string(v.levelPending) + R"(,"nextShot":)" +
         std::to_string(v.nextShot) + R"(,"shotStepX":)";
  appendArray(out, v.shotStepX);
  out += R"(,"shotStepY":)";
  appendArray(out, v.shotStepY);
  out += R"(,"flightTarget":)";
  appendArray(out, std::array<double, 2>{v.flightTargetX, v.flightTargetY});
  out += R"(,"flightStep":)";
  appendArray(out, std::array<double, 2>{v.flightStepX, v.flightStepY});
  out += R"(,"driftA":)";
  appendArray(out, v.driftTableA);
  out += R"(,"driftB":)";
  appendArray(out, v.driftTableB);
  // No line end here: Recorder::finish writes kFinalLineStart before the dump and '\n' after it.
  out += R"(,"draws":)" + std::to_string(draws) + "}";
}

}  // namespace graviks::script
