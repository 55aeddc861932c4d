// SPDX-License-Identifier: MIT
#include "platform/desktop/desktop_player.h"

#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "platform/desktop/player_folders.h"

namespace graviks::platform {
namespace {

// Tests and benchmarks start the game at once, as it started before a game waited for the
// player, with GRAVIKS_START_AT_ONCE=1.
bool startAtOnce() {
  const char* set = std::getenv("GRAVIKS_START_AT_ONCE");
  return set != nullptr && std::string_view(set) == "1";
}

}  // namespace

DesktopPlayer::DesktopPlayer(const Edition& edition, std::ostream& messages)
    : edition_(edition),
      messages_(messages),
      data_(playerStore(edition.program, messages)),
      config_(playerStore(edition.program, messages, PlayerFolder::kConfig)) {}

std::unique_ptr<script::RecordSink> DesktopPlayer::openOverflow(void* self) {
  const auto& player = *static_cast<const DesktopPlayer*>(self);
  const std::string path = player.data_->folder() + "/recording-" + std::string(player.edition_.id);
  try {
    return std::make_unique<script::FileSink>(path, nullptr, script::FileSink::Kind::kKeptByGame);
  } catch (const std::exception& e) {
    player.messages_ << player.edition_.program << ": " << e.what() << '\n';
    return nullptr;
  }
}

std::optional<int> DesktopPlayer::setUp(PlayerGame& game, const PlayOptions& play) {
  PlayerGame::Setup setup;
  if (config_) setup.settings = &*config_;
  const char* fixture = std::getenv("GRAVIKS_TEST_FIXTURE");
  // Recordings for tests and bug reports, replayed by the headless driver.
  if (const char* path = std::getenv("GRAVIKS_RECORD")) {
    try {
      setup.recordAlso = std::make_unique<script::FileSink>(path, fixture);
    } catch (const std::exception& e) {
      messages_ << edition_.program << ": " << e.what() << '\n';
      return 1;
    }
  }
  if (data_) {
    setup.store = &*data_;
    shelf_.emplace(*data_, edition_.program, messages_);
    setup.shelf = &*shelf_;
    // The game in play is kept too, to be continued after any stop but its end, with its
    // recording.
    setup.writes = GameKeeper::Writes::kInBackground;
    setup.carryRecordings = true;
    setup.overflow = &DesktopPlayer::openOverflow;
    setup.overflowContext = this;
  }
  setup.continueKept = play.continueGame;
  // Window tests start the game in a state of their choosing.
  if (fixture != nullptr) setup.fixtureFile = fixture;
  setup.startAtOnce = startAtOnce();
  const PlayerGame::Outcome outcome = game.setUp(std::move(setup));
  if (play.continueGame && !outcome.continued) {
    messages_ << edition_.program << ": no game to continue: a new game starts\n";
  }
  if (!outcome.fixtureError.empty()) {
    messages_ << edition_.program << ": test fixture: " << outcome.fixtureError << '\n';
    return 2;
  }
  if (fixture != nullptr) {
    messages_ << edition_.program << ": test fixture " << fixture
              << " in force: a test game, whose score is not taken and which is not kept\n";
  }
  return std::nullopt;
}

}  // namespace graviks::platform
