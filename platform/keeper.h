// SPDX-License-Identifier: MIT
// The game in play, kept in the player's store so that a game stopped any way but its end can be
// continued exactly: written beside the loop every few seconds while it changes, when the program
// stops and when the player abandons it for a new game, and dropped when the rules end the game.
// Its recording goes with it only when the program stops or the player leaves it.
// Every platform keeps its game through this.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editions/edition.h"
#include "game/state/game.h"
#include "platform/store.h"
#include "script/record.h"
#include "script/saved_game.h"

namespace graviks::platform {

// How often a game in play is written at most: a power cut costs at most this much of it.
inline constexpr std::chrono::seconds kKeepEvery{3};

// The store's document that holds the edition's game in play ("game-sound", "game-silent").
std::string keptGameName(const Edition& edition);

// A kept game's document: the saved game, then the recording it carries, if it carries one.
struct KeptDocument {
  std::string_view game;
  std::optional<std::string_view> recording;
};
KeptDocument splitKeptDocument(std::string_view text);

// Where the kept game's recording goes when the store is too small for it (the page's local
// storage): a document of its own under the kept game's name, the saved game and then the
// recording (the document a store large enough holds), so that it goes with that game only.
class RecordingApart {
 public:
  virtual ~RecordingApart() = default;
  // The document kept under `name`: none, its text, or why it cannot be used (kUnreadable) or
  // read now (kFailed).
  virtual Document read(std::string_view name) = 0;
  // Keeps `document` under `name` in place of any kept before; a failure costs the recording
  // only, and is said.
  virtual void put(std::string_view name, std::string document) = 0;
  // Drops the document kept under `name`, if any.
  virtual void drop(std::string_view name) = 0;
  // Tells the player a line (why a kept recording was dropped).
  virtual void say(const std::string& line) = 0;
};

class GameKeeper {
 public:
  // Where the writes happen: on the writer's thread, so that neither a flush to the disk nor a
  // lock held elsewhere holds up the timers, or at once, where writing costs next to nothing (the
  // page's storage).
  using Writes = Writer::Mode;

  // A kept game that cannot be continued is reported by the store, which tells the player why.
  GameKeeper(Store& store, const Edition& edition, Writes writes);
  GameKeeper(const GameKeeper&) = delete;
  GameKeeper& operator=(const GameKeeper&) = delete;

  // The kept game, read and checked, or nothing when there is none. One that cannot be continued
  // (damaged, cut short, hostile, of a later version) is kept aside by the store, which tells the
  // player why, and nothing is returned; one that cannot be read now stays as it is. The game
  // returned is the one this keeper keeps from then on: a game that continues it ends it.
  std::optional<script::SavedGame> kept();
  // The recording the kept game carries (its lines so far, from its start), read by kept(); none
  // when it carries none.
  std::optional<std::string> keptRecording() const { return keptRecording_; }
  // The kept game carries its recording so far, in the same document, written with it by keep()
  // (never by offer(), which would rewrite the whole of it every few seconds): a game continued any
  // number of times after clean stops then replays from its start. One kept by an offer alone (a
  // power cut) carries none, and its recording starts where it continues.
  void carryRecordings() { carryRecordings_ = true; }
  // The same where the store is too small for a recording (the page): keep() hands the store the
  // game alone and puts the whole document, the game and its recording so far, on `apart`; kept()
  // takes that recording only when the game in it is the store's game, byte for byte. One kept
  // with another game or an earlier moment of this one (the page stopped before it was written),
  // a damaged one or none is dropped with a line to the player: the game continues, recorded from
  // there.
  void carryRecordingsApart(RecordingApart& apart) {
    carryRecordings_ = true;
    apart_ = &apart;
  }

  // The game as it stands, between two handlers, without its recording. Every kKeepEvery it is
  // handed to the writer if it differs from what was handed last, or if that write failed: the
  // caller pays for its text only.
  void offer(const Game& game, OuterSize outer, std::uint64_t draws,
             std::chrono::steady_clock::time_point now);
  // The program stops with the game in play, the page is hidden or left, or the player leaves the
  // game for a new one: hands it as it stands (if given; otherwise what was written last stays),
  // with its recording so far when recordings are carried.
  // Offers after it are written as before.
  void keep(const Game* game, OuterSize outer, std::uint64_t draws,
            const script::Recorder* recording = nullptr);
  // The game is over: nothing is left to continue.
  void gameOver();

  // The writer of the keeper's writes, which the player's other documents may share.
  Writer& writer() { return writer_; }

 private:
  void hand(std::string text);
  // The recording kept apart for the game read from the store as `game`, if it goes with it.
  void takeRecordingApart(std::string_view game);
  // The game's document apart: the game and its recording so far, or none (dropped).
  void putApart(const std::string& game, const std::optional<std::string>& recording);

  Store& store_;
  const Edition& edition_;
  std::string name_;
  std::chrono::steady_clock::time_point nextOffer_{};
  std::string handed_;               // the text last handed to the writer; the loop's own
  std::atomic<bool> failed_{false};  // a write failed: the next offer writes even an unchanged game
  bool carryRecordings_ = false;
  std::optional<std::string> keptRecording_;
  RecordingApart* apart_ = nullptr;
  // The hash of the document apart as last put or read (the hash of "" once dropped); none when
  // not known.
  std::optional<std::size_t> apartHash_;
  Writer writer_;  // last: its writes, which use the rest, are done before the rest goes
};

}  // namespace graviks::platform
