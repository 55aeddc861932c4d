// SPDX-License-Identifier: MIT
#include "platform/web/i_store.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace graviks::platform {
namespace {

// clang-format off
// Each answers with a string of the wasm heap, copied there by Emscripten's own allocateUTF8 (with
// malloc: the caller frees it).
// The item's text after a 'T'; empty when there is none, or no storage (off in some private
// windows), which holds nothing.
EM_JS(char*, gk_store_get, (const char* key), {
  let result = "";
  try {
    const text = window.localStorage.getItem(UTF8ToString(key));
    if (text !== null) result = "T" + text;
  } catch (e) {
  }
  return allocateUTF8(result);
});

// Empty when the item was written, else why not (the storage full or off). A full storage keeps
// the item as it was.
EM_JS(char*, gk_store_set, (const char* key, const char* text), {
  let result = "";
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
  } catch (e) {
    result = e.name === "QuotaExceededError" ? "the storage of this site is full"
                                             : e.message || String(e);
  }
  return allocateUTF8(result);
});

// Moves an item to a new key: empty when moved, 'exists' when the new key is taken, else why not.
EM_JS(char*, gk_store_move, (const char* from, const char* to), {
  let result = "";
  try {
    const storage = window.localStorage;
    const text = storage.getItem(UTF8ToString(from));
    if (storage.getItem(UTF8ToString(to)) !== null) {
      result = "exists";
    } else if (text !== null) {
      storage.setItem(UTF8ToString(to), text);
      storage.removeItem(UTF8ToString(from));
    }
  } catch (e) {
    result = e.name === "QuotaExceededError" ? "the storage of this site is full"
                                             : e.message || String(e);
  }
  return allocateUTF8(result);
});
// The names of the items whose keys start with the prefix, one a line, sorted.
EM_JS(char*, gk_store_names, (const char* prefix), {
  const start = UTF8ToString(prefix);
  const names = [];
  try {
    for (let i = 0; i < window.localStorage.length; ++i) {
      const name = window.localStorage.key(i);
      if (name.startsWith(start)) names.push(name.slice(start.length));
    }
  } catch (e) {
  }
  return allocateUTF8(names.sort().join('\n'));
});
// A line the player should read without opening the console, under the field.
EM_JS(void, gk_store_note, (const char* line), {
  Module.graviksNote(UTF8ToString(line));
});
// clang-format on

using Text = std::unique_ptr<char, decltype(&std::free)>;

std::string key(std::string_view name) {
  return "graviks/" + std::string(name);
}

}  // namespace

Document PageStore::load(std::string_view name) {
  const Text got(gk_store_get(key(name).c_str()), &std::free);
  const std::string_view result = got.get();
  if (result.empty()) return {};
  if (result.size() - 1 > kMaxDocumentBytes) {
    return {Document::Kind::kUnreadable, "larger than any the game writes"};
  }
  return {Document::Kind::kText, std::string(result.substr(1))};
}

std::vector<std::string> PageStore::names(std::string_view prefix) const {
  const std::string start = key("");
  const Text got(gk_store_names((start + std::string(prefix)).c_str()), &std::free);
  std::vector<std::string> names;
  std::string_view rest = got.get();
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    names.push_back(std::string(prefix) + std::string(rest.substr(0, end)));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return names;
}

bool PageStore::save(std::string_view name, std::string_view text) {
  const Text why(gk_store_set(key(name).c_str(), std::string(text).c_str()), &std::free);
  if (*why == '\0') return true;
  // On the page too: a player who loses what the game keeps should learn it there.
  const std::string message =
      program_ + ": cannot keep " + key(name) + " in the browser's storage: " + why.get();
  std::fprintf(stderr, "%s\n", message.c_str());
  gk_store_note(message.c_str());
  return false;
}

bool PageStore::putAside(std::string_view name, std::string_view why) {
  const auto now = std::chrono::system_clock::now();
  for (int attempt = 1;; ++attempt) {
    const std::string aside = key(asideName(name, now, attempt));
    const Text moved(gk_store_move(key(name).c_str(), aside.c_str()), &std::free);
    const std::string_view error = moved.get();
    if (error.empty()) {
      const std::string message =
          keptAsideMessage(program_, "the browser's " + key(name), why, aside);
      std::fprintf(stderr, "%s\n", message.c_str());
      gk_store_note(message.c_str());
      return true;
    }
    if (error != "exists" || attempt == 1000) {
      // Said on the page too: what cannot be put aside stays, and nothing else (the best scores,
      // the settings) is dropped to make room; the player should know why nothing is kept.
      const std::string message = program_ + ": cannot put aside the browser's " + key(name) +
                                  " (" + std::string(why) + "): " + moved.get();
      std::fprintf(stderr, "%s\n", message.c_str());
      gk_store_note(message.c_str());
      return false;
    }
  }
}

}  // namespace graviks::platform
