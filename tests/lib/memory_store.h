// SPDX-License-Identifier: MIT
// A store of documents held in memory, as a page keeps them (nothing else writes them meanwhile),
// that counts every write and every document put aside.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace graviks::test
