// SPDX-License-Identifier: MIT
// The desktop's way to a hall of fame: the outbox in the player's data folder, and libcurl on a
// thread of its own, so that the game plays on at its usual pace whatever the hall does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "editions/edition.h"
#include "platform/hall.h"
#include "platform/hall_choice.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/folder_store.h"
#include "platform/runner.h"
#include "platform/settings.h"

union SDL_Event;

namespace graviks::platform {

class HallPost {
 public:
  // `hall` as hallAddress() made it; `dataFolder` the player's (playerDataFolder): the key is
  // kept there and the outbox in its folder "outbox". Games of the edition waiting in the outbox
  // from an earlier run go at once; `name`, the player's name for the hall if chosen, is given to
  // the hall before the first of them.
  HallPost(std::string hall, const Edition& edition, const std::string& dataFolder,
           std::ostream& messages, std::string name);
  // A request in flight is cut short: its game stays in the outbox, for the next run.
  ~HallPost();
  HallPost(const HallPost&) = delete;
  HallPost& operator=(const HallPost&) = delete;

  // Readable when what standing() says has changed; read() empties it.
  int descriptor() const { return wake_.get(); }
  void read();

  // Puts the game just played in the outbox and sends it, the player's name given to the hall
  // first when it is new. The game is the one standing() tells of from then on.
  void send(std::string recording, std::string name);
  // Where the game last sent stands, for the screen; none before one was sent.
  std::optional<std::string> standing() const;
  // The board's page of the game last sent, once listed.
  std::optional<std::string> board() const;
  // Why the hall did not take the player's name (taken, say): the player chooses another.
  std::optional<std::string> nameRefused() const;

 private:
  void run();
  // Reads the outbox's games of the edition; damaged ones are kept aside with a message.
  void scan();
  // Puts a new game in the outbox: the one standing() tells of from then on.
  void keep(std::string recording);
  bool ensureKey();
  HallAnswer carry(const HallRequest& request);
  void publish();

  std::string hall_;
  const Edition& edition_;
  FolderStore data_;
  FolderStore outbox_;
  Descriptor wake_;  // an eventfd the loop waits on

  mutable std::mutex mutex_;
  std::condition_variable work_;
  bool stopping_ = false;
  std::atomic<bool> stop_{false};          // read by the transfer's progress
  std::optional<std::string> newGame_;     // handed by send(), not yet in the outbox
  std::optional<std::string> nameToGive_;  // handed by send()
  std::optional<std::string> standing_, board_, nameRefused_;  // published to the loop

  // The thread's own.
  std::map<std::string, OutboxEntry> entries_;
  std::string current_;  // the entry of the game last sent
  std::string key_;
  std::thread thread_;  // last: it uses the rest
};

// The hall on the best scores' screen of the desktop: H sends the game just played (asking for
// the player's name the first time, in a field the game draws, with the usual editing keys), the
// answer is shown under the table as it comes, and B opens the board's page with the desktop's own
// opener (xdg-open).
class HallOnScreen {
 public:
  HallOnScreen(std::unique_ptr<HallPost> post, GameRunner& runner, const Edition& edition)
      : post_(std::move(post)), runner_(runner), edition_(edition) {}

  // What the loop waits on for the hall's news.
  int descriptor() const { return post_->descriptor(); }
  // After each turn of the loop: the news read when `news`, the screen's lines brought up to
  // date; a game that ends goes at once when the settings say every game goes.
  void update(bool news);
  // A key or typed text while the best scores' screen is up: true when the hall's part took it.
  bool event(const SDL_Event& e);

 private:
  void send(std::string name);
  void openBoard();

  std::unique_ptr<HallPost> post_;
  GameRunner& runner_;
  const Edition& edition_;
  std::optional<HallChoice> choice_;  // while the screen is up
  std::string note_;                  // why this game cannot be sent, if it cannot
};

// The way to the hall the player asked for (`asked`, --hall) or the settings name; none without
// one, or, with a message, when the address is no hall's or the player has no data folder.
std::unique_ptr<HallPost> openHall(const Edition& edition, const char* asked,
                                   const Settings& settings, std::ostream& messages);

}  // namespace graviks::platform
