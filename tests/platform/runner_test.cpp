// The game runner against a port that counts what the runner asks of it: when a frame is built
// and shown, and what the mouse does while a box is open.
#include "platform/runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "script/words.h"

namespace graviks::platform {
namespace {

struct Ended {};

class CountingPort final : public Port {
 public:
  OuterSize outerSize() override { return kDefaultOuterSize; }
  Frame frameOf(const Form1& form) override {
    ++built;
    return platform::frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  }
  bool show(const Frame&, const Frame&) override {
    if (!ready) return false;
    ++shown;
    return true;
  }
  void playSound(std::string_view) override {}
  void messageBox(std::string_view prompt) override {
    boxes.push_back(std::string(prompt));
    if (whileBoxOpen) whileBoxOpen();
  }
  void showScores(std::string_view table) override { scores.push_back(std::string(table)); }
  [[noreturn]] void end() override { throw Ended{}; }

  int built = 0, shown = 0;
  std::vector<std::string> scores;
  bool ready = true;  // false: a display refresh has not passed
  std::vector<std::string> boxes;
  std::function<void()> whileBoxOpen;
};

// After each step, how many frames present() built and showed.
struct Step {
  const char* what;
  std::function<void(GameRunner&, CountingPort&)> before;
  bool whole;
  int built, shown;
};

TEST(GameRunner, BuildsAFrameOnlyAfterTheGameChangedOrTheScreenWasLost) {
  CountingPort port;
  GameRunner runner(kSoundEdition, port);
  const auto nothing = [](GameRunner&, CountingPort&) {};
  const std::vector<Step> steps = {
      {"the first frame", nothing, false, 1, 1},
      {"nothing happened", nothing, false, 0, 0},
      {"the screen lost its contents", nothing, true, 1, 1},
      // The first ship tick re-aims the aim line.
      {"a tick that moves the line", [](auto& r, auto&) { r.tick(Timer::Timer1); }, false, 1, 1},
      {"a tick that shows no change", [](auto& r, auto&) { r.tick(Timer::Timer1); }, false, 1, 0},
      {"after it, nothing", nothing, false, 0, 0},
      {"a move, and the ship tick re-aims the line",
       [](auto& r, auto&) {
         r.mouseMove(9000, 2000);
         r.tick(Timer::Timer1);
       },
       false, 1, 1},
      {"a refresh has not passed",
       [](auto& r, auto& p) {
         r.mouseMove(3000, 6000);
         r.tick(Timer::Timer1);
         p.ready = false;
       },
       false, 1, 0},
      {"so the frame is offered again", [](auto&, auto& p) { p.ready = true; }, false, 1, 1},
      {"a fixture line", [](auto& r, auto&) { r.set(script::splitWords("set nextShot 3"), ""); },
       false, 1, 0},
  };
  for (const Step& step : steps) {
    port.built = port.shown = 0;
    step.before(runner, port);
    runner.present(step.whole);
    EXPECT_EQ(port.built, step.built) << step.what;
    EXPECT_EQ(port.shown, step.shown) << step.what;
  }
}

TEST(GameRunner, DropsTheMouseWhileABoxIsOpenAndEndsThroughThePort) {
  CountingPort port;
  GameRunner runner(kSilentEdition, port);
  // A rock over the ship: the next drift tick ends the game with a box.
  for (const char* line : {"set rock 0 left 6000", "set rock 0 top 3000"}) {
    runner.set(script::splitWords(line), line);
  }
  const Game& game = runner.game();
  port.whileBoxOpen = [&] {
    EXPECT_TRUE(runner.boxOpen());
    const float aimX = game.form.Line1.x2, aimY = game.form.Line1.y2;
    runner.mouseMove(100, 100);
    runner.mouseDown(kSilentEdition.fireButton, 100, 100);
    runner.pressRock(kSilentEdition.fireButton, 0);
    EXPECT_EQ(game.form.Line1.x2, aimX);
    EXPECT_EQ(game.form.Line1.y2, aimY);
    EXPECT_EQ(game.vars.nextShot, 0);
  };
  EXPECT_THROW(runner.tick(Timer::MoveRocks), Ended);
  ASSERT_EQ(port.boxes.size(), 1u);
  EXPECT_NE(port.boxes[0].find("Destroying"), std::string::npos) << port.boxes[0];
  EXPECT_FALSE(runner.boxOpen());
}

// Documents kept in memory, as a page keeps them: nothing else writes them meanwhile.
class MemoryStore final : public Store {
 public:
  std::map<std::string, std::string, std::less<>> documents;

 private:
  Document load(std::string_view name) override {
    const auto found = documents.find(name);
    if (found == documents.end()) return {};
    return {Document::Kind::kText, found->second};
  }
  bool save(std::string_view name, std::string_view text) override {
    documents[std::string(name)] = text;
    return true;
  }
  bool putAside(std::string_view, std::string_view) override { return false; }
  bool exclusive(std::string_view, const std::function<bool()>& steps) override { return steps(); }
};

TEST(GameRunner, TakesTheScoreAtTheGameOverWhereScoresAreKept) {
  // Game over at the first drift tick, after 2 levels, 7 pieces and a score of 4321.
  const std::vector<std::string> fixture = {"set rock 0 left 6000", "set rock 0 top 3000",
                                            "set caption Level 2", "set caption Kills 7",
                                            "set caption Score 4321"};
  MemoryStore store;
  for (const bool kept : {true, false}) {
    CountingPort port;
    GameRunner runner(kSoundEdition, port);
    if (kept) runner.keepScores(store);
    for (const std::string& line : fixture) runner.set(script::splitWords(line), line);
    EXPECT_THROW(runner.tick(Timer::MoveRocks), Ended);
    if (!kept) {
      // The driver's runner: nothing kept, nothing shown.
      EXPECT_TRUE(port.scores.empty());
      continue;
    }
    ASSERT_EQ(port.scores.size(), 1u);
    EXPECT_NE(port.scores[0].find(" 4321        2          7  "), std::string::npos)
        << port.scores[0];
    EXPECT_NE(port.scores[0].find("<- this game"), std::string::npos) << port.scores[0];
    EXPECT_EQ(store.documents["scores-sound"].rfind("graviks-scores 1\nentries 1\n4321 2 7 ", 0),
              0u)
        << store.documents["scores-sound"];
  }
  EXPECT_EQ(store.documents.size(), 1u);
}

}  // namespace
}  // namespace graviks::platform
