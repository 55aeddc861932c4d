// SPDX-License-Identifier: MIT
#include "platform/scores.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "game/state/counters.h"

namespace graviks::platform {
namespace {

// The format's name and the version this program writes; a later one is kept aside unread.
constexpr std::string_view kFormatName = "graviks-scores";
constexpr std::uint64_t kFormatVersion = 1;

// Whether `a` goes before `b`: the higher score, then the earlier game. Dates compare as text.
bool better(const ScoreEntry& a, const ScoreEntry& b) {
  if (a.score != b.score) return a.score > b.score;
  return a.date < b.date;
}

// Reads the text line by line, each ended by '\n', and says on which line a fault lies.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  // The text after the last line read.
  bool done() const { return rest_.empty(); }
  std::string_view next() {
    ++number_;
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) fault("missing or not ended (the file cut short?)");
    const std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    return line;
  }
  // A fault of the last line read, or of the one after it.
  [[noreturn]] void fault(std::string_view why, int after = 0) const {
    throw BadScores("line " + std::to_string(number_ + after) + ": " + std::string(why));
  }

 private:
  std::string_view rest_;
  int number_ = 0;
};

// Splits a line at single spaces.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  for (;;) {
    const std::size_t space = line.find(' ');
    found.push_back(line.substr(0, space));
    if (space == std::string_view::npos) return found;
    line.remove_prefix(space + 1);
  }
}

// A whole number in [low, high] written plainly: digits only, no leading zero.
std::optional<std::uint64_t> whole(std::string_view word, std::uint64_t low, std::uint64_t high) {
  if (word.empty() || (word.size() > 1 && word[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (error != std::errc() || end != word.data() + word.size() || v < low || v > high) {
    return std::nullopt;
  }
  return v;
}

// A date as utcDate writes it, of a real day and time.
bool validDate(std::string_view date) {
  // 2026-12-13T15:07:38Z
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (date.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = date[i] >= '0' && date[i] <= '9';
    if (kShape[i] == 'd' ? !digit : date[i] != kShape[i]) return false;
  }
  const auto field = [&](std::size_t at, std::size_t size) {
    unsigned v = 0;
    std::from_chars(date.data() + at, date.data() + at + size, v);
    return v;
  };
  using namespace std::chrono;
  const year_month_day day{year(static_cast<int>(field(0, 4))), month(field(5, 2)),
                           std::chrono::day(field(8, 2))};
  return day.ok() && field(11, 2) < 24 && field(14, 2) < 60 && field(17, 2) < 60;
}

// A counter's caption as a whole number in [low, kMaxCounter].
std::optional<std::uint64_t> counter(const Label& label, std::uint64_t low) {
  const double v = number(label);
  if (!(v >= static_cast<double>(low) && v <= static_cast<double>(kMaxCounter)) ||
      v != std::floor(v)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(v);
}

}  // namespace

std::optional<std::size_t> ScoreTable::add(ScoreEntry entry) {
  // After every entry at least as good: a tie goes below the games already in the table.
  std::size_t place = 0;
  while (place < entries_.size() && !better(entry, entries_[place])) ++place;
  if (place >= kBestScores) return std::nullopt;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(place), std::move(entry));
  if (entries_.size() > kBestScores) entries_.pop_back();
  return place;
}

std::string formatScores(const ScoreTable& table) {
  std::string text = std::string(kFormatName) + " " + std::to_string(kFormatVersion) + "\n" +
                     "entries " + std::to_string(table.entries().size()) + "\n";
  for (const ScoreEntry& e : table.entries()) {
    text += std::to_string(e.score) + " " + std::to_string(e.level) + " " +
            std::to_string(e.vaporised) + " " + e.date + "\n";
  }
  return text;
}

ScoreTable parseScores(std::string_view text) {
  Lines lines(text);
  const std::vector<std::string_view> header = words(lines.next());
  if (header.size() != 2 || header[0] != kFormatName) lines.fault("not a table of best scores");
  const std::optional<std::uint64_t> version = whole(header[1], 1, UINT64_MAX);
  if (!version) lines.fault("not a version of the format");
  if (*version > kFormatVersion) {
    lines.fault("written by a later version of the game (format " + std::string(header[1]) + ")");
  }
  const std::vector<std::string_view> count = words(lines.next());
  std::optional<std::uint64_t> entries;
  if (count.size() == 2 && count[0] == "entries") entries = whole(count[1], 0, kBestScores);
  if (!entries) lines.fault("not a number of entries from 0 to 10");
  ScoreTable table;
  for (std::uint64_t i = 0; i < *entries; ++i) {
    const std::vector<std::string_view> w = words(lines.next());
    if (w.size() != 4) lines.fault("not an entry: score, level, pieces vaporised, date");
    ScoreEntry e;
    const std::optional<std::uint64_t> score = whole(w[0], 0, kMaxCounter);
    const std::optional<std::uint64_t> level = whole(w[1], 1, kMaxCounter);
    const std::optional<std::uint64_t> vaporised = whole(w[2], 0, kMaxCounter);
    if (!score) lines.fault("not a score");
    if (!level) lines.fault("not a level");
    if (!vaporised) lines.fault("not a number of pieces vaporised");
    if (!validDate(w[3])) lines.fault("not a date");
    e = {*score, *level, *vaporised, std::string(w[3])};
    if (!table.entries().empty() && better(e, table.entries().back())) {
      lines.fault("out of order");
    }
    table.add(std::move(e));
  }
  if (!lines.done()) lines.fault("more than the entries the table says it has", 1);
  return table;
}

std::optional<ScoreEntry> entryOf(const Form1& form, std::string date) {
  const std::optional<std::uint64_t> score = counter(form.Score, 0);
  const std::optional<std::uint64_t> level = counter(form.Level, 1);
  const std::optional<std::uint64_t> vaporised = counter(form.Kills, 0);
  if (!score || !level || !vaporised) return std::nullopt;
  return ScoreEntry{*score, *level, *vaporised, std::move(date)};
}

std::string scoresDocument(const Edition& edition) {
  return "scores-" + std::string(edition.id);
}

namespace {

// The table a document holds: none is an empty table, and so is a damaged one, whose fault goes
// into `change` to have it kept aside.
ScoreTable tableOf(const Document& document, Change& change) {
  if (document.kind != Document::Kind::kText) return {};
  try {
    return parseScores(document.text);
  } catch (const BadScores& e) {
    change.damaged = e.what();
    return {};
  }
}

}  // namespace

ScoreTable loadScores(Store& store, const Edition& edition) {
  const std::string name = scoresDocument(edition);
  Change unused;
  const Document document = store.read(name);
  if (document.kind == Document::Kind::kNone || document.kind == Document::Kind::kFailed) return {};
  ScoreTable table = tableOf(document, unused);
  if (!unused.damaged && document.kind == Document::Kind::kText) return table;
  // Kept aside under the lock, if it is still damaged then.
  store.update(name, [&](const Document& d) {
    Change change;
    table = tableOf(d, change);
    return change;
  });
  return table;
}

TakenScore takeScore(Store& store, const Edition& edition, const ScoreEntry& entry) {
  const std::string name = scoresDocument(edition);
  TakenScore taken;
  bool merged = false;
  store.update(name, [&](const Document& d) {
    merged = true;
    Change change;
    taken.table = tableOf(d, change);
    taken.place = taken.table.add(entry);
    if (taken.place) change.text = formatScores(taken.table);
    return change;
  });
  if (!merged) {
    // The store could not take the entry (and said why): the player still sees where the game
    // stands among those kept.
    Change unused;
    taken.table = tableOf(store.read(name), unused);
    taken.place = taken.table.add(entry);
  }
  return taken;
}

TakenScore scoresAtGameEnd(Store& store, const Edition& edition,
                           const std::optional<ScoreEntry>& entry) {
  if (!entry) return {loadScores(store, edition), std::nullopt};
  return takeScore(store, edition, *entry);
}

std::string scoresText(const Edition& edition, const ScoreTable& table,
                       std::optional<std::size_t> marked) {
  std::string text = "Best scores of " + std::string(edition.program) + ":\n";
  if (table.entries().empty()) return text + "  none yet\n";
  char line[160];
  std::snprintf(line, sizeof line, "%4s %16s %8s %10s  %s\n", "", "Score", "Level", "Vaporised",
                "Date (UTC)");
  text += line;
  for (std::size_t i = 0; i < table.entries().size(); ++i) {
    const ScoreEntry& e = table.entries()[i];
    // 2026-12-13T15:07:38Z as 2026-12-13 15:07
    const std::string date = e.date.substr(0, 10) + " " + e.date.substr(11, 5);
    std::snprintf(line, sizeof line, "%3zu. %16llu %8llu %10llu  %s%s\n", i + 1,
                  static_cast<unsigned long long>(e.score),
                  static_cast<unsigned long long>(e.level),
                  static_cast<unsigned long long>(e.vaporised), date.c_str(),
                  marked == i ? "  <- this game" : "");
    text += line;
  }
  return text;
}

}  // namespace graviks::platform

namespace graviks::platform {

std::string localDate(std::string_view utc) {
  if (!validDate(utc)) return std::string(utc);
  std::tm t{};
  const auto field = [&](std::size_t at, std::size_t size) {
    int v = 0;
    std::from_chars(utc.data() + at, utc.data() + at + size, v);
    return v;
  };
  t.tm_year = field(0, 4) - 1900;
  t.tm_mon = field(5, 2) - 1;
  t.tm_mday = field(8, 2);
  t.tm_hour = field(11, 2);
  t.tm_min = field(14, 2);
  t.tm_sec = field(17, 2);
  const std::time_t moment = timegm(&t);
  std::tm local{};
  char text[32];
  if (localtime_r(&moment, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0) {
    return std::string(utc);
  }
  return text;
}

std::string recordingPrefix(const Edition& edition) {
  return "best-" + std::string(edition.id) + "-";
}

std::string recordingName(const Edition& edition, const ScoreEntry& entry) {
  std::string date;
  for (const char c : entry.date) {
    if (c >= '0' && c <= '9') date += c;
    if (c >= 'A' && c <= 'Z') date += static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') date += c;
  }
  return recordingPrefix(edition) + date + "-" + std::to_string(entry.score) + "-" +
         std::to_string(entry.level) + "-" + std::to_string(entry.vaporised);
}

}  // namespace graviks::platform
