// SPDX-License-Identifier: MIT
#include "platform/web/i_shelf.h"

#include <emscripten.h>

#include <cstddef>
#include <string>

namespace graviks::platform {
namespace {

// clang-format off
// The bytes are copied before the call returns: the page's work on them comes later.
EM_JS(void, gk_shelf_put, (const char* program, const char* name, const char* text, int size), {
  Module.graviksShelf.put(UTF8ToString(program), UTF8ToString(name),
                          HEAPU8.slice(text, text + size));
});

// `keep` holds one name a line.
EM_JS(void, gk_shelf_keep_only, (const char* program, const char* prefix, const char* keep), {
  const names = UTF8ToString(keep);
  Module.graviksShelf.keepOnly(UTF8ToString(program), UTF8ToString(prefix),
                               names ? names.split('\n') : []);
});

EM_JS(void, gk_shelf_watch, (const char* name), {
  Module.graviksWatchKept(UTF8ToString(name));
});
// clang-format on

}  // namespace

void PageShelf::put(std::string_view name, std::string text) {
  gk_shelf_put(program_.c_str(), std::string(name).c_str(), text.data(),
               static_cast<int>(text.size()));
}

void PageShelf::keepOnly(std::string_view prefix, const std::vector<std::string>& keep) {
  std::string names;
  for (const std::string& name : keep) names += (names.empty() ? "" : "\n") + name;
  gk_shelf_keep_only(program_.c_str(), std::string(prefix).c_str(), names.c_str());
}

void PageShelf::watch(std::string_view name) {
  gk_shelf_watch(std::string(name).c_str());
}

}  // namespace graviks::platform
