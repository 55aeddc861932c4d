// SPDX-License-Identifier: MIT
// The page's way to a hall of fame: where the hall is, the outbox in the page's storage (each
// entry in the store, its recording gzipped in the site's IndexedDB beside the best scores'),
// the requests sent with fetch beside the game, and the hall's part of the best scores' screen
// (a button and H, the name's form field, where the game stands and a link to its board).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "editions/edition.h"
#include "platform/hall.h"
#include "platform/hall_choice.h"
#include "platform/runner.h"
#include "platform/web/i_store.h"

namespace graviks::platform {

class PageHall {
 public:
  // The page's hall: its own origin when a hall serves the page, else the one the address gives
  // (?hall=URL, kept in the settings; ?hall= with nothing forgets it) or the settings keep. None
  // without one, and then nothing of it shows and no request is made. Games of the edition left
  // in the outbox by an earlier visit go at once.
  static std::unique_ptr<PageHall> open(const Edition& edition, GameRunner& runner,
                                        PageStore& store);
  PageHall(std::string hall, const Edition& edition, GameRunner& runner, PageStore& store);
  PageHall(const PageHall&) = delete;
  PageHall& operator=(const PageHall&) = delete;

  // The best scores' screen has come (true) or gone.
  void screen(bool shown);
  // H or the page's button on the screen: sends the game just played, or asks for a name first.
  void asked();
  // The name's field: a name typed and sent, or closed ("Not now").
  void named(std::string_view name);
  void notNow();
  // Whether the name's field has the keys: the game's keys are not the game's while it has.
  static bool typing();

  // The answer to the request in flight; -1 as `kind` when the entry's recording is no longer
  // kept.
  void answered(int kind, long status, std::string body, std::int64_t retryAfter,
                std::string error);
  // A wait for the next try is over.
  void due();

 private:
  // Reads the outbox's entries of the edition; damaged ones are kept aside with a message.
  void scan();
  void send(std::string name);
  bool ensureKey();
  // Sends the next request that is due, if none is in flight; else waits for the next that will
  // be.
  void pump();
  void carry(const HallRequest& request, const std::string& recording);
  // The entry changed: kept, and its recording dropped once answered.
  void keep(const std::string& name);
  void showOnPage();

  std::string hall_;
  const Edition& edition_;
  GameRunner& runner_;
  PageStore& store_;
  std::map<std::string, OutboxEntry> entries_;
  std::string current_;  // the entry of the game sent from this screen
  std::string key_;
  std::optional<HallChoice> choice_;       // while the screen is up
  std::optional<std::string> nameToGive_;  // given to the hall before the next game
  std::optional<std::string> nameRefused_;
  std::string note_;  // why this game cannot be sent, if it cannot
  // The request in flight: for the name (empty) or an entry.
  std::optional<std::string> inFlight_;
  bool naming_ = false;  // the request in flight gives the hall the player's name
  int timer_ = 0;        // the page's timeout until the next try, if one is set
};

}  // namespace graviks::platform
