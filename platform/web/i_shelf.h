// SPDX-License-Identifier: MIT
// The page's shelf of the best scores' recordings: each gzip-compressed in the site's IndexedDB
// (the page's `shelf`), apart from the local storage that holds the scores and the kept game, and
// too small for recordings (a ten-minute game is 1.7 MB of text, about 220 kB compressed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/keeper.h"
#include "platform/shelf.h"
#include "platform/store.h"

namespace graviks::platform {

class PageShelf final : public RecordingShelf {
 public:
  // A recording that cannot be kept is said on the page and on the console, starting with the
  // program's name.
  explicit PageShelf(std::string_view program) : program_(program) {}

  // Both return at once: the page compresses and writes beside the game, one write after the
  // other in the order asked, each recording in one transaction, there whole or not at all.
  void put(std::string_view name, std::string text) override;
  void keepOnly(std::string_view prefix, const std::vector<std::string>& keep) override;
  // Reads the recording kept under `name` and watches it, as a file dropped on the page; returns
  // at once. One that cannot be read is said on the page.
  static void watch(std::string_view name);

 private:
  std::string program_;
};

// The kept game's recording, in the same IndexedDB beside the best scores' recordings, under the
// kept game's name: the local storage that holds the game is too small for it. Written as the page
// is hidden or left, when a page being left does nothing more after the event: its text is handed
// to the browser at once, and compressed in its place while the page goes on.
class PageRecordingApart final : public RecordingApart {
 public:
  // A write that fails is said on the page and on the console, starting with the program's name.
  explicit PageRecordingApart(std::string_view program) : program_(program) {}

  // Waits for the browser's answer: the program waits meanwhile, as for the test fixture.
  Document read(std::string_view name) override;
  void put(std::string_view name, std::string document) override;
  void drop(std::string_view name) override;
  void say(const std::string& line) override;

 private:
  std::string program_;
};

}  // namespace graviks::platform
