// SPDX-License-Identifier: MIT
// The page's store: each document an item of the browser's local storage, "graviks/NAME". A page
// is one thread and its storage writes each item whole, so an update needs no lock.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store.h"

namespace graviks::platform {

class PageStore final : public Store {
 public:
  // Messages go to standard error (the browser's console), each starting with the program's name;
  // a document kept aside is told on the page too.
  explicit PageStore(std::string_view program) : program_(program) {}
  // The names of the documents kept that start with `prefix`, in order.
  std::vector<std::string> names(std::string_view prefix) const;

 private:
  Document load(std::string_view name) override;
  bool save(std::string_view name, std::string_view text) override;
  bool putAside(std::string_view name, std::string_view why) override;
  bool exclusive(std::string_view, const std::function<bool()>& steps) override { return steps(); }

  std::string program_;
};

}  // namespace graviks::platform
