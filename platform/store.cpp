// SPDX-License-Identifier: MIT
#include "platform/store.h"

#include <stdexcept>
#include <string>

namespace graviks::platform {
namespace {

void checkName(std::string_view name) {
  if (!validDocumentName(name)) {
    throw std::invalid_argument("not a document name: " + std::string(name));
  }
}

std::string twoDigits(unsigned v) {
  return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

std::string utcDate(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const sys_days day = floor<days>(t);
  const year_month_day date(day);
  const hh_mm_ss time(floor<seconds>(t - day));
  return std::to_string(int(date.year())) + "-" + twoDigits(unsigned(date.month())) + "-" +
         twoDigits(unsigned(date.day())) + "T" +
         twoDigits(static_cast<unsigned>(time.hours().count())) + ":" +
         twoDigits(static_cast<unsigned>(time.minutes().count())) + ":" +
         twoDigits(static_cast<unsigned>(time.seconds().count())) + "Z";
}

std::string asideName(std::string_view name, std::chrono::system_clock::time_point t, int attempt) {
  // The date without its separators, which some file systems and tools dislike in names.
  std::string date = utcDate(t);
  std::erase(date, '-');
  std::erase(date, ':');
  std::string aside = std::string(name) + ".damaged-" + date;
  if (attempt > 1) aside += "-" + std::to_string(attempt);
  return aside;
}

std::string keptAsideMessage(std::string_view program, std::string_view where, std::string_view why,
                             std::string_view aside) {
  return std::string(program) + ": " + std::string(where) + " cannot be used (" + std::string(why) +
         "): kept aside as " + std::string(aside);
}

Document Store::read(std::string_view name) {
  checkName(name);
  return load(name);
}

bool Store::replace(std::string_view name, std::string_view text) {
  return update(name, [&](const Document&) { return Change{std::nullopt, std::string(text)}; });
}

bool Store::keepAside(std::string_view name, std::string_view why) {
  return update(name, [&](const Document&) { return Change{std::string(why), std::nullopt}; });
}

bool Store::update(std::string_view name, const Merge& merge) {
  checkName(name);
  return exclusive(name, [&] {
    const Document document = load(name);
    Change change = merge(document);
    // Nothing unreadable is ever overwritten: it may be all the player has.
    if (document.kind == Document::Kind::kUnreadable && !change.damaged) {
      change.damaged = document.text;
    }
    if (change.damaged && document.kind != Document::Kind::kNone &&
        !putAside(name, *change.damaged)) {
      return false;
    }
    return !change.text || save(name, *change.text);
  });
}

}  // namespace graviks::platform
