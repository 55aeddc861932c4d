// SPDX-License-Identifier: MIT
#include "hall/submission.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>

#include "game/state/floating_charconv.h"
#include "game/state/form.h"
#include "hall/hex.h"
#include "script/bad_line.h"
#include "script/json.h"
#include "script/record.h"
#include "script/timer_names.h"
#include "script/words.h"

namespace graviks::hall {
namespace {

// Desktop scales up to this: a window pixel is then 15 / scale twips.
constexpr int kMaxPointerScale = 8;

[[noreturn]] void refuse(std::size_t line, const std::string& why) {
  throw Refusal("line " + std::to_string(line) + ": " + why);
}

// A number exactly as the recorder writes it, or nothing.
std::optional<double> canonicalNumber(std::string_view word) {
  // The parse must use the whole word and give a finite value. The value is then printed again
  // with script::appendNumber, and the word must match that text byte for byte. So each value has
  // exactly one accepted spelling, and any other spelling of the same number is refused.
  double v = 0;
  const auto [end, ec] = fromChars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc{} || end != word.data() + word.size() || !std::isfinite(v)) return {};
  std::string again;
  script::appendNumber(again, v);
  if (again != word) return {};
  return v;
}

// A whole number 2..max written without sign or leading zeros.
std::optional<std::int64_t> count(std::string_view word, std::int64_t lo, std::int64_t max) {
  // Accepts only lo..max, whatever the comment above says. Printing the value again with
  // std::to_string refuses leading zeros: "007" parses to 7 but prints as "7".
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  if (ec != std::errc{} || end != word.data() + word.size() || n < lo || n > max) return {};
  if (std::to_string(n) != word) return {};
  return n;
}

// A pointer position lies on a pixel of the window at some whole scale.
bool wholePixel(double twips) {
  // Tries every scale from 1 to kMaxPointerScale. A coordinate of half a kTwipsPerPixel, for
  // example, fails at scale 1 and passes at scale 2.
  for (int scale = 1; scale <= kMaxPointerScale; ++scale) {
    const double pixels = twips * scale / kTwipsPerPixel;
    if (pixels == std::floor(pixels)) return true;
  }
  return false;
}

// Reads the text line by line, checking each line and building the Submission as it goes. It
// hashes every header and every accepted event line with SHA-256 to form the id; `# final` lines
// are not hashed. It owns the OpenSSL digest context and frees it on destruction, so it cannot be
// copied.
class Reader {
 public:
  // A missing digest throws std::runtime_error, not Refusal, so callers can tell a fault of the
  // hall from a bad recording.
  explicit Reader(std::string_view text) : text_(text) {
    hasher_ = EVP_MD_CTX_new();
    if (hasher_ == nullptr || EVP_DigestInit_ex(hasher_, EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("no SHA-256");
    }
  }
  ~Reader() { EVP_MD_CTX_free(hasher_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The text must end in '\n'. That check means find() inside the loop always finds a newline, so
  // end is never npos. Lines are numbered from 1.
  Submission read() {
    if (text_.empty()) throw Refusal("the recording is empty");
    if (text_.back() != '\n') throw Refusal("the recording ends part-way through a line");
    std::size_t at = 0;
    while (at < text_.size()) {
      const std::size_t end = text_.find('\n', at);
      ++number_;
      line(text_.substr(at, end - at));
      at = end + 1;
    }
    if (inPiece_) refuse(number_, "the recording ends before its `# final` line");
    // This is reached only when no recording ever reached its `# final` line.
    if (!ended_) throw Refusal("the recording is empty");
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned size = 0;
    // SHA-256 gives 32 bytes; only the first 20 form the id.
    EVP_DigestFinal_ex(hasher_, digest.data(), &size);
    // 160 bits: no two games share an id by chance.
    out_.id = hex(digest.data(), 20);
    return std::move(out_);
  }

 private:
  void hash(std::string_view line) {
    // The newline is hashed after each line, so line breaks count toward the id, not just the text
    // between them.
    EVP_DigestUpdate(hasher_, line.data(), line.size());
    EVP_DigestUpdate(hasher_, "\n", 1);
  }

  void line(std::string_view line) {
    // `# final` lines are checked first because they have their own, much larger length limit,
    // kMaxFinalLine.
    if (line.starts_with(script::kFinalLineStart)) return final(line);
    if (line.size() > kMaxEventLine) refuse(number_, "longer than any line of a recording");
    if (!inPiece_) return header(line);
    const auto words = script::splitWords(line);
    if (words.empty() || script::isBlank(words) || words[0].starts_with("#")) {
      refuse(number_, "not a line a recording holds");
    }
    // A `cut-at-box` admits exactly one event after it. The cut line leaves cutEvent_ false, the
    // next event sets it true, and any later line is refused here.
    if (cutAt_ != 0 && cutEvent_) {
      refuse(number_, "`cut-at-box` stands only before a recording's last event");
    }
    cutEvent_ = cutAt_ != 0;
    const std::string_view cmd = words[0];
    if (cmd == "outer") {
      outer(words);
    } else if (!outer_) {
      refuse(number_, "an event before the window's size");
    } else if (cmd == "tick") {
      tick(words);
    } else if (cmd == "move") {
      position(words, 1, false);
      ++out_.moves;
    } else if (cmd == "down") {
      if (words.size() != 4) refuse(number_, "not `down B X Y`");
      // Codes 1 to 16 with a single bit set are accepted: 1, 2, 4, 8 or 16.
      const auto button = count(words[1], 1, 16);
      if (!button || std::popcount(static_cast<unsigned>(*button)) != 1) {
        refuse(number_, "no mouse button has the code " + script::quoted(words[1]));
      }
      position(words, 2, true);
      ++out_.presses;
    } else if (cmd == "cut-at-box") {
      if (words.size() != 2 || !count(words[1], 1, 64)) refuse(number_, "not `cut-at-box N`");
      if (cutAt_ != 0) refuse(number_, "`cut-at-box` stands only before a recording's last event");
      cutAt_ = number_;
      cutEvent_ = false;
    } else {
      refuse(number_, script::quoted(cmd) + " is not a line a recording holds");
    }
    // A line joins the script and the hash only after every check above has passed.
    piece_.script += line;
    piece_.script += '\n';
    ++piece_.lines;
    hash(line);
  }

  void header(std::string_view line) {
    if (!script::isRecordingHeader(line)) {
      refuse(number_, ended_ ? "after the game's end comes only another recording of it"
                             : "not the header of a recording of a version this hall knows");
    }
    // The edition's name is the text between the last ", " and the trailing " edition". A header
    // ending ", X edition" looks up "X".
    const std::size_t comma = line.rfind(", ");
    const Edition* edition = findEdition(
        line.substr(comma + 2, line.size() - comma - 2 - std::string_view(" edition").size()));
    // A second recording in the same submission continues the game and must name the same edition.
    if (out_.edition != nullptr && out_.edition != edition) {
      refuse(number_, "a continued game stays in its edition");
    }
    out_.edition = edition;
    inPiece_ = true;
    // The window size and the cut belong to one piece, so each new header clears them.
    outer_.reset();
    cutAt_ = 0;
    cutEvent_ = false;
    hash(line);
  }

  void final(std::string_view line) {
    if (!inPiece_ || !outer_) refuse(number_, "a `# final` line with no game before it");
    if (line.size() > kMaxFinalLine) refuse(number_, "longer than any line of a recording");
    // A cut stands just before the last event.
    if (cutAt_ != 0 && !cutEvent_) {
      refuse(cutAt_, "`cut-at-box` stands only before a recording's last event");
    }
    piece_.final = line.substr(script::kFinalLineStart.size());
    // Moving piece_ out and then resetting it leaves a clean Piece for a recording that may
    // follow.
    out_.pieces.push_back(std::move(piece_));
    piece_ = {};
    inPiece_ = false;
    ended_ = true;
  }

  void outer(const std::vector<std::string_view>& words) {
    if (words.size() != 3) refuse(number_, "not `outer W H`");
    const auto w = canonicalNumber(words[1]);
    const auto h = canonicalNumber(words[2]);
    // Each side must be canonical, a whole number of pixels, and between 1 and kMaxWindowPixels
    // pixels.
    const auto fits = [](std::optional<double> v) {
      return v && *v >= kTwipsPerPixel && *v <= kMaxWindowPixels * kTwipsPerPixel &&
             std::fmod(*v, kTwipsPerPixel) == 0;
    };
    if (!fits(w) || !fits(h))
      refuse(number_, "no window has the outer size " + std::string(words[1]) + " x " +
                          std::string(words[2]));
    outer_ = OuterSize{static_cast<float>(*w), static_cast<float>(*h)};
    // Width and height are tracked apart across all pieces, so largest may pair one piece's width
    // with another's height.
    out_.largest.width = std::max(out_.largest.width, outer_->width);
    out_.largest.height = std::max(out_.largest.height, outer_->height);
  }

  void tick(const std::vector<std::string_view>& words) {
    if (words.size() != 2 && words.size() != 3) refuse(number_, "not `tick rocks|shots|ship [N]`");
    const auto& names = script::kTimerNames;
    const auto name = std::find(names.begin(), names.end(), words[1]);
    if (name == names.end()) refuse(number_, "no timer is called " + script::quoted(words[1]));
    std::int64_t n = 1;
    if (words.size() == 3) {
      // A count, when present, runs from 2 to kMaxTicksALine, so `tick ship 1` is refused. A
      // single tick is written with no count.
      const auto c = count(words[2], 2, kMaxTicksALine);
      if (!c) refuse(number_, "not a count of ticks a recording writes");
      n = *c;
    }
    // The timer's place in kTimerNames is its index in ticks.
    out_.ticks[name - names.begin()] += static_cast<std::uint64_t>(n);
  }

  // X and Y at words[from], words[from + 1]: whole pixels, and for a press, inside the window.
  void position(const std::vector<std::string_view>& words, std::size_t from, bool inside) {
    if (words.size() != from + 2) refuse(number_, "wrong number of words");
    const auto x = canonicalNumber(words[from]);
    const auto y = canonicalNumber(words[from + 1]);
    if (!x || !y || !wholePixel(*x) || !wholePixel(*y)) {
      refuse(number_, "not a pixel's position");
    }
    // outer_ is always set here, because line() refuses any event before an `outer` line.
    const double w = outer_->width, h = outer_->height;
    // A press must lie in [0, w) x [0, h). A move may reach twice the window's size from the
    // origin, in either direction.
    const bool within = inside ? *x >= 0 && *y >= 0 && *x < w && *y < h
                               : std::abs(*x) <= 2 * w && std::abs(*y) <= 2 * h;
    if (!within) refuse(number_, "a position outside the window");
  }

  // This is a view, not a copy: the text must outlive the Reader.
  std::string_view text_;
  EVP_MD_CTX* hasher_ = nullptr;
  Submission out_;
  Piece piece_;
  std::size_t number_ = 0;
  bool inPiece_ = false, ended_ = false;
  std::optional<OuterSize> outer_;
  std::size_t cutAt_ = 0;  // the line of a `cut-at-box` in this piece, if any
  bool cutEvent_ = false;  // the event after it has come
};

}  // namespace

Submission readSubmission(std::string_view text) {
  // The temporary Reader lives until the full expression ends, so the returned Submission is
  // complete before its digest context is freed.
  return Reader(text).read();
}

}  // namespace graviks::hall
