// SPDX-License-Identifier: MIT
#include "platform/web/i_shelf.h"

#include <emscripten.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

// The kept game's document in the program's memory (*size bytes of it; the caller frees it), or 0
// with *kind 0 when none is kept, or 0 and the words why it cannot be used with *kind 2 (damaged)
// or read now (3); *kind 1 with the document.
EM_ASYNC_JS(char*, gk_apart_read, (const char* name, double bound, int* kind, int* size), {
  let bytes;
  let code = 1;
  try {
    bytes = await Module.graviksShelf.readKept(UTF8ToString(name), bound);
    if (bytes === null) code = 0;
  } catch (error) {
    code = error.damaged ? 2 : 3;
    bytes = new TextEncoder().encode(error.message || String(error));
  }
  setValue(kind, code, 'i32');
  setValue(size, bytes ? bytes.length : 0, 'i32');
  if (!bytes) return 0;
  const copy = _malloc(Math.max(bytes.length, 1));
  HEAPU8.set(bytes, copy);
  return copy;
});

// The bytes are copied before the call returns.
EM_JS(void, gk_apart_put, (const char* program, const char* name, const char* text, int size), {
  Module.graviksShelf.keep(UTF8ToString(program), UTF8ToString(name),
                           HEAPU8.slice(text, text + size));
});

EM_JS(void, gk_apart_drop, (const char* name), {
  Module.graviksShelf.dropKept(UTF8ToString(name));
});

// Under the field, as the store's lines are.
EM_JS(void, gk_apart_note, (const char* line), {
  Module.graviksNote(UTF8ToString(line));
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

Document PageRecordingApart::read(std::string_view name) {
  int kind = 0;
  int size = 0;
  const std::unique_ptr<char, decltype(&std::free)> bytes(
      gk_apart_read(std::string(name).c_str(), static_cast<double>(kMaxDocumentBytes), &kind,
                    &size),
      &std::free);
  std::string text = bytes ? std::string(bytes.get(), static_cast<std::size_t>(size)) : "";
  switch (kind) {
    case 1:
      return {Document::Kind::kText, std::move(text)};
    case 2:
      return {Document::Kind::kUnreadable, std::move(text)};
    case 3:
      return {Document::Kind::kFailed, std::move(text)};
    default:
      return {};
  }
}

void PageRecordingApart::put(std::string_view name, std::string document) {
  gk_apart_put(program_.c_str(), std::string(name).c_str(), document.data(),
               static_cast<int>(document.size()));
}

void PageRecordingApart::drop(std::string_view name) {
  gk_apart_drop(std::string(name).c_str());
}

void PageRecordingApart::say(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  gk_apart_note(line.c_str());
}

}  // namespace graviks::platform
