#include "platform/runner.h"

#include <chrono>
#include <cstdlib>

#include "game/orders/orders.h"
#include "game/orders/routing.h"
#include "game/timers/tick.h"
#include "platform/scores.h"
#include "script/fixture.h"
#include "script/set_forms.h"

namespace graviks::platform {

GameRunner::GameRunner(const Edition& edition, Port& port) : port_(port), game_(edition, *this) {
  Form_Load(game_);
}

std::string GameRunner::applyFixtureFile(const std::string& path) {
  changed_ = true;
  std::vector<std::string> applied;
  std::string error = script::applyFixtureFile(game_, path, &applied);
  if (recorder_) {
    for (const std::string& line : applied) recorder_->fixtureLine(line);
  }
  return error;
}

std::string GameRunner::applyFixture(std::string_view text) {
  changed_ = true;
  return script::applyFixture(game_, text);
}

void GameRunner::set(const std::vector<std::string_view>& words, std::string_view line) {
  changed_ = true;
  script::applySet(game_, words, line);
}

void GameRunner::start() {
  if (recorder_) outerSize();
}

void GameRunner::mouseMove(float x, float y) {
  if (boxOpen_) return;
  changed_ = true;
  if (recorder_) recorder_->move(x, y);
  routeMouseMove(game_, x, y);
}

void GameRunner::mouseDown(MouseButton button, float x, float y) {
  if (boxOpen_) return;
  changed_ = true;
  if (recorder_) recorder_->down(button, x, y);
  routeMouseDown(game_, button, x, y);
}

void GameRunner::pressRock(MouseButton button, std::int64_t index) {
  if (boxOpen_) return;
  changed_ = true;
  graviks::pressRock(game_, button, index);
}

void GameRunner::tick(Timer timer) {
  changed_ = true;
  if (recorder_) recorder_->tick(timer);
  graviks::tick(game_, timer);
}

void GameRunner::present(bool whole) {
  if (!changed_ && !whole) return;
  Frame frame = port_.frameOf(game_.form);
  if (!whole && frame == shown_) {
    changed_ = false;
    return;
  }
  if (!port_.show(frame, shown_)) return;
  shown_ = std::move(frame);
  changed_ = false;
}

void GameRunner::finish() {
  if (recorder_) recorder_->finish(game_, random_.draws());
  recorder_.reset();
}

OuterSize GameRunner::outerSize() {
  const OuterSize outer = port_.outerSize();
  if (recorder_) recorder_->outerRead(outer);
  return outer;
}

void GameRunner::messageBox(std::string_view prompt) {
  if (recorder_) recorder_->boxOpened();
  boxOpen_ = true;
  port_.messageBox(prompt);
  boxOpen_ = false;
  if (recorder_) recorder_->boxClosed();
}

void GameRunner::endProgram() {
  finish();
  if (scores_) {
    port_.showScores(
        scoresAtGameEnd(*scores_, game_.edition, game_.form, std::chrono::system_clock::now()));
  }
  port_.end();
  // The compiler does not hold a virtual call to its [[noreturn]]; the handlers rely on it.
  std::abort();
}

}  // namespace graviks::platform
