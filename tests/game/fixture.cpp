// SPDX-License-Identifier: MIT
#include "tests/game/fixture.h"

#include <cmath>
#include <iomanip>
#include <random>
#include <sstream>

#include "game/shots/shots.h"
#include "game/state/counters.h"

namespace graviks::test {

// Scripted draws are used first, in queue order, and source_ is used once they run out. Every
// value handed out is appended to draws so that tests can check what was consumed.
float FakeHost::random() {
  float r = 0;
  if (scriptedDraws.empty()) {
    r = source_.next();
  } else {
    r = scriptedDraws.front();
    scriptedDraws.pop_front();
  }
  draws.push_back(r);
  return r;
}

// The file is recorded before onSound runs, so the hook sees the game state at the moment the
// sound starts.
void FakeHost::playSound(std::string_view file) {
  sounds.emplace_back(file);
  if (onSound) onSound();
}

// The prompt is recorded before onBox runs, so the hook can inspect or act on the game state while
// the box is up.
void FakeHost::messageBox(std::string_view prompt) {
  boxes.emplace_back(prompt);
  if (onBox) onBox();
}

// Sets ended and then throws ProgramEnded, so no game code after the call runs; a test that
// reaches it must catch the exception.
void FakeHost::endProgram() {
  ended = true;
  throw ProgramEnded{};
}

// Form_Load runs in the constructor, so every LoadedGame starts in its loaded state.
LoadedGame::LoadedGame(const Edition& edition) : game(edition, host) {
  Form_Load(game);
}

// resize keeps the existing rocks and fills new ones with newRockElement. The count caption is
// written through text so that it matches what the game reads back.
void GameTest::setRockCount(std::size_t n) {
  game.form.rock.resize(n, newRockElement());
  game.form.rocks.caption = text(static_cast<double>(n));
}

void GameTest::hideRocks() {
  for (Picture& r : game.form.rock) r.visible = false;
}

// Besides setting the box, the rock is made visible, undoing hideRocks for this rock.
void GameTest::putRock(std::size_t i, float left, float top, float width, float height) {
  Picture& r = rock(i);
  r.left = left;
  r.top = top;
  r.width = width;
  r.height = height;
  r.visible = true;
}

void GameTest::setSlot(int k, double a, double b) {
  game.vars.driftTableA[static_cast<std::size_t>(k)] = a;
  game.vars.driftTableB[static_cast<std::size_t>(k)] = b;
}

// Bullet 0 is placed one twip inside the rock's top-left corner with a zero step, and the fire
// tick runs once so that the bullet hits the rock.
void GameTest::shootRock(std::size_t i) {
  game.form.bullet[0].left = rock(i).left + 1;
  game.form.bullet[0].top = rock(i).top + 1;
  game.vars.shotStepX[0] = 0;
  game.vars.shotStepY[0] = 0;
  tmrFire_Timer(game);
}

// Shoots the first visible rock again and again until levelPending turns true or no rock is
// visible, and returns the number of shots fired.
int GameTest::shootEveryPiece() {
  int ticks = 0;
  while (game.vars.levelPending == kFalse) {
    std::size_t i = 0;
    while (i < game.form.rock.size() && !rock(i).visible) ++i;
    if (i == game.form.rock.size()) break;
    shootRock(i);
    ++ticks;
  }
  return ticks;
}

std::vector<float> referenceDraws(std::size_t n) {
  std::mt19937 engine;
  std::vector<float> out(n);
  // With a default-seeded mt19937, the top 24 bits times 2^-24 give floats in [0, 1) that a float
  // holds exactly.
  for (float& r : out) r = std::ldexp(static_cast<float>(engine() >> 8), -24);
  return out;
}

::testing::AssertionResult hasBox(const Box& b, float left, float top, float width, float height) {
  // Compares exactly. On failure, 9 significant digits are printed, enough to tell any two
  // distinct floats apart.
  if (b.left == left && b.top == top && b.width == width && b.height == height) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << std::setprecision(9) << "box is (" << b.left << ", " << b.top << ", " << b.width << ", "
         << b.height << "), expected (" << left << ", " << top << ", " << width << ", " << height
         << ")";
}

namespace {

void box(std::ostream& out, const char* name, const Box& b) {
  out << name << ' ' << b.left << ' ' << b.top << ' ' << b.width << ' ' << b.height << '\n';
}

template <typename Array>
void values(std::ostream& out, const char* name, const Array& a) {
  out << name;
  for (const auto& x : a) out << ' ' << x;
  out << '\n';
}

}  // namespace

// The whole game state is written in a fixed order with 17 significant digits, so any two distinct
// doubles print differently and equal text means equal state.
std::string stateText(const Game& game) {
  std::ostringstream out;
  out << std::setprecision(17);
  const Form1& f = game.form;
  box(out, "Shape1", f.Shape1);
  out << "Line1 " << f.Line1.x1 << ' ' << f.Line1.y1 << ' ' << f.Line1.x2 << ' ' << f.Line1.y2
      << '\n';
  for (const Shape& b : f.bullet) box(out, "bullet", b);
  for (const Picture& r : f.rock) {
    box(out, r.visible ? "rock visible" : "rock hidden", r);
  }
  for (const Label* l : f.labels()) {
    box(out, "label", *l);
    out << "caption '" << l->caption << "'\n";
  }
  const WindowVariables& v = game.vars;
  out << "levelPending " << v.levelPending << "\nnextShot " << v.nextShot << '\n';
  values(out, "shotStepX", v.shotStepX);
  values(out, "shotStepY", v.shotStepY);
  out << "flightTarget " << v.flightTargetX << ' ' << v.flightTargetY << "\nflightStep "
      << v.flightStepX << ' ' << v.flightStepY << '\n';
  values(out, "driftTableA", v.driftTableA);
  values(out, "driftTableB", v.driftTableB);
  out << "driftIndex " << v.driftIndex << "\nloop counters " << v.rockIndex << ' '
      << v.otherRockIndex << ' ' << v.shotIndex << ' ' << v.rockLoopIndex << '\n';
  return out.str();
}

}  // namespace graviks::test
