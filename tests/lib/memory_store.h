// SPDX-License-Identifier: MIT
// A store of documents held in memory, as a page keeps them (nothing else writes them meanwhile),
// that counts every write and every document put aside; and the page's place for the kept game's
// recording, in memory too.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keeper.h"
#include "platform/store.h"

namespace graviks::test {

class MemoryStore final : public platform::Store {
 public:
  std::map<std::string, std::string, std::less<>> documents;
  std::vector<std::string> writes;  // the texts written, in order
  std::vector<std::string> asides;  // why each document was put aside
  bool refuse = false;              // every write fails, as on a full disk

 private:
  platform::Document load(std::string_view name) override {
    const auto found = documents.find(name);
    if (found == documents.end()) return {};
    return {platform::Document::Kind::kText, found->second};
  }
  bool save(std::string_view name, std::string_view text) override {
    if (refuse) return false;
    writes.emplace_back(text);
    documents[std::string(name)] = text;
    return true;
  }
  bool putAside(std::string_view name, std::string_view why) override {
    asides.emplace_back(why);
    documents.erase(documents.find(name));
    return true;
  }
  bool exclusive(std::string_view, const std::function<bool()>& steps) override { return steps(); }
};

// What it holds, what it was asked and what it said.
class MemoryApart final : public platform::RecordingApart {
 public:
  platform::Document read(std::string_view name) override {
    reads.emplace_back(name);
    const auto found = documents.find(name);
    return found == documents.end() ? platform::Document{} : found->second;
  }
  void put(std::string_view name, std::string document) override {
    ++puts;
    documents[std::string(name)] = {platform::Document::Kind::kText, std::move(document)};
  }
  void drop(std::string_view name) override { documents.erase(std::string(name)); }
  void say(const std::string& line) override { said.push_back(line); }

  std::map<std::string, platform::Document, std::less<>> documents;
  std::vector<std::string> reads;
  int puts = 0;
  std::vector<std::string> said;
};

}  // namespace graviks::test
