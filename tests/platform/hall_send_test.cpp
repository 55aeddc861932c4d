// SPDX-License-Identifier: MIT
// Sending a game to a hall of fame: the hall's address, the key, the outbox's documents read
// strictly, and what each of the hall's answers makes of a game.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "editions/edition.h"
#include "platform/hall.h"
#include "platform/hall_choice.h"
#include "platform/settings.h"
#include "script/record.h"
#include "tests/lib/memory_store.h"

namespace graviks::platform {
namespace {

// Builds a minimal recording from the edition's header, two event lines and a final line holding
// an empty JSON object. The request tests compare bodies against this exact text.
std::string recording() {
  return script::recordingHeader(kSoundEdition) + "\nouter 13740 9225\ntick rocks\n" +
         std::string(script::kFinalLineStart) + "{}\n";
}

// A sound-edition entry holding that recording, with every other field left at its default. Its
// text reads back as state waiting, tries 0 and next 0, which the damage cases build on.
OutboxEntry waiting() {
  OutboxEntry entry;
  entry.edition = "sound";
  entry.recording = recording();
  return entry;
}

// Wraps a status, a body and an optional retry wait as a kAnswered reply. With no retry,
// applyAnswer computes its own wait; with one, such as 30, the next try becomes now + 30.
HallAnswer answered(long status, std::string body, std::optional<std::int64_t> retry = {}) {
  HallAnswer answer;
  answer.kind = HallAnswer::Kind::kAnswered;
  answer.status = status;
  answer.body = std::move(body);
  answer.retryAfter = retry;
  return answer;
}

// Accepted addresses come back with trailing slashes removed, even doubled ones. Anything without
// an http or https scheme or a host, or with user info, a query, a fragment, a space or a newline,
// yields nullopt.
TEST(HallAddress, PlainHttpOrHttpsOnly) {
  EXPECT_EQ(hallAddress("https://hall.example.org"), "https://hall.example.org");
  EXPECT_EQ(hallAddress("http://127.0.0.1:8080/"), "http://127.0.0.1:8080");
  EXPECT_EQ(hallAddress("https://example.org/graviks//"), "https://example.org/graviks");
  for (const char* bad : {"", "hall.example.org", "ftp://example.org", "https://", "https:///path",
                          "https://:80", "http://user@host", "http://h/?q=1", "http://h/#x",
                          "http://h b", "file:///etc/passwd", "http://h\n"}) {
    EXPECT_EQ(hallAddress(bad), std::nullopt) << bad;
  }
}

// 32 bytes are 256 bits; 43 base64 characters carry 258 bits, and one '=' pads the text to a
// multiple of four, so every key is 44 characters long.
TEST(HallKey, Base64OfTheRandomBits) {
  std::array<unsigned char, 32> bits{};
  EXPECT_EQ(keyText(bits), std::string(43, 'A') + "=");
  // Byte i is set to 255 - 7i, giving 255, 248, 241 and so on down to 38.
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<unsigned char>(255 - i * 7);
  const std::string key = keyText(bits);
  EXPECT_EQ(key.size(), 44U);
  EXPECT_TRUE(validKey(key)) << key;
  // Each rejected text differs from a valid key in one way: it is empty, it is short, it has 44
  // characters with no '=', it has a '-', or it carries a trailing newline.
  for (const char* bad : {"", "short=", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                          "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA-=",
                          "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n"}) {
    EXPECT_FALSE(validKey(bad)) << bad;
  }
}

TEST(HallKey, MadeOnceAndKept) {
  test::MemoryStore store;
  int draws = 0;
  // Each draw fills every byte with its own count, so successive draws give different keys, and
  // draws records how many keys were made.
  const auto random = [&](std::array<unsigned char, 32>& bits) {
    bits.fill(static_cast<unsigned char>(++draws));
    return true;
  };
  // With no key document yet, the call draws once, stores the key text under kHallKeyDocument and
  // returns it.
  const std::optional<std::string> made = keptKey(store, random);
  ASSERT_TRUE(made);
  EXPECT_TRUE(validKey(*made));
  EXPECT_EQ(store.documents[std::string(kHallKeyDocument)], *made);
  EXPECT_EQ(keptKey(store, random), made);  // read back, not made again
  EXPECT_EQ(draws, 1);
  // A damaged key is kept aside and another made; none when nothing can be kept or drawn.
  store.documents[std::string(kHallKeyDocument)] = "not a key";
  const std::optional<std::string> again = keptKey(store, random);
  ASSERT_TRUE(again);
  EXPECT_NE(again, made);
  EXPECT_EQ(store.asides, std::vector<std::string>{"not a key"});
  store.documents.clear();
  // A failing random source yields no key. So does a store that refuses writes, and then nothing
  // is stored, so a key that cannot be kept is not handed out.
  EXPECT_FALSE(keptKey(store, [](std::array<unsigned char, 32>&) { return false; }));
  store.refuse = true;
  EXPECT_FALSE(keptKey(store, random));
  EXPECT_TRUE(store.documents.empty());
}

// The 24-character name passes and the 25-character one fails, which fixes the length limit. An
// empty name, a leading or trailing space, or a tab is refused.
TEST(HallName, WhatTheHallCouldTake) {
  for (const char* good : {"A", "Ada Lovelace", "Zoë", "x23456789012345678901234"}) {
    EXPECT_TRUE(validHallName(good)) << good;
  }
  for (const char* bad : {"", " Ada", "Ada ", "a\tb", "x234567890123456789012345"}) {
    EXPECT_FALSE(validHallName(bad)) << bad;
  }
}

// The hall fields follow the older settings lines as "name = value" lines, and parsing the written
// text gives back an equal Settings.
TEST(HallSettings, KeptWithTheOtherSettings) {
  Settings s{false, 3, {"key fire F"}};
  s.hall = "https://hall.example.org";
  s.hallName = "Ada L";
  s.sendEveryGame = true;
  const std::string text = settingsText(s);
  EXPECT_EQ(text,
            "graviks-settings 1\nsound off\nvolume 3\nkey fire F\nhall = https://hall.example.org\n"
            "hall-name = Ada L\nhall-send = every-game\n");
  EXPECT_EQ(parseSettings(text), s);
  // Asked is the default; an address the hall code cannot use is kept as written, judged there.
  Settings t = parseSettings(
      "graviks-settings 1\nsound on\nvolume 10\nhall = not an address\nhall-send = asked\n");
  EXPECT_EQ(t.hall, "not an address");
  EXPECT_FALSE(t.sendEveryGame);
  EXPECT_THROW(parseSettings("graviks-settings 1\nsound on\nvolume 10\nhall-send = sometimes\n"),
               std::invalid_argument);
}

TEST(Outbox, ReadsBackWhatItWrites) {
  OutboxEntry queued = waiting();
  queued.state = OutboxEntry::State::kQueued;
  queued.id = "0123456789abcdef0123456789abcdef01234567";
  queued.tries = 2;
  // nextTry is measured on the same clock as the now handed to applyAnswer, which sets it to now
  // plus a wait.
  queued.nextTry = 1765700000;
  OutboxEntry failed = waiting();
  failed.tries = 3;
  failed.why = "no connection: Connection refused";
  OutboxEntry listed;
  listed.edition = "silent";
  listed.state = OutboxEntry::State::kListed;
  listed.id = "ab";
  // The listed line writes score, level, pieces, rank, of and board in that order. The entry's
  // recording is not written at all.
  listed.score = 1234;
  listed.level = 5;
  listed.pieces = 77;
  listed.rank = 12;
  listed.of = 3402;
  listed.board = "large";
  OutboxEntry refused;
  refused.edition = "sound";
  refused.state = OutboxEntry::State::kRefused;
  refused.id = "cd";
  refused.why = "line 3: edited";
  // Every entry shape must compare equal after passing through outboxText and parseOutboxEntry.
  // The text is streamed into the message on failure.
  for (const OutboxEntry& e : {waiting(), queued, failed, listed, refused}) {
    EXPECT_EQ(parseOutboxEntry(outboxText(e)), e) << outboxText(e);
  }
  // An answered game keeps its answer only: the recording is kept beside the best scores.
  EXPECT_EQ(outboxText(listed),
            "graviks-outbox 1\nedition silent\nstate listed\ntries 0\nnext 0\nid ab\n"
            "listed 1234 5 77 12 3402 large\n");
}

TEST(Outbox, RecordingKeptApart) {
  // The page keeps the recording elsewhere: the document holds the rest, and says so, so that
  // neither kind of document passes for the other.
  OutboxEntry queued = waiting();
  queued.state = OutboxEntry::State::kQueued;
  queued.id = "0123456789abcdef0123456789abcdef01234567";
  for (OutboxEntry e : {waiting(), queued}) {
    // With kApart, the text ends with a "recording apart" marker and has no final recording line.
    // Reading it back needs kApart as well.
    const std::string apart = outboxText(e, OutboxRecording::kApart);
    EXPECT_TRUE(apart.ends_with("\nrecording apart\n")) << apart;
    EXPECT_EQ(apart.find("# final"), std::string::npos) << apart;
    // The apart text does not carry the recording, so the expected entry has an empty one.
    e.recording.clear();
    EXPECT_EQ(parseOutboxEntry(apart, OutboxRecording::kApart), e) << apart;
    // Reading apart text in the default mode throws, as does any line after the marker, or an
    // ordinary text read in kApart mode. Neither kind of text is taken for the other.
    EXPECT_THROW(parseOutboxEntry(apart), std::invalid_argument);
    EXPECT_THROW(parseOutboxEntry(apart + "more\n", OutboxRecording::kApart),
                 std::invalid_argument);
  }
  EXPECT_THROW(parseOutboxEntry(outboxText(waiting()), OutboxRecording::kApart),
               std::invalid_argument);
}

TEST(Outbox, DamageIsNamedByItsLine) {
  const std::string good = outboxText(waiting());
  const std::string head = "graviks-outbox 1\nedition sound\nstate waiting\ntries 0\nnext 0\n";
  const struct {
    std::string text;
    const char* line;
  } cases[] = {
      {"", "line 1"},
      {"graviks-outbox 2\n", "line 1"},
      {good.substr(0, good.size() - 1), "line 6"},  // the recording's last line cut
      {good.substr(0, 40), "line"},
      {"graviks-outbox 1\nedition loud\n", "line 2"},
      {"graviks-outbox 1\nedition sound\nstate lost\n", "line 3"},
      {"graviks-outbox 1\nedition sound\nstate waiting\ntries -1\n", "line 4"},
      {"graviks-outbox 1\nedition sound\nstate waiting\ntries 0\nnext 01\n", "line 5"},
      {head + "id XYZ\n", "line 6"},
      {head + "recording\nnot a recording\n", "line 6"},
      {head + "recording\n" + script::recordingHeader(kSoundEdition) + "\ntick rocks\n", "line 6"},
      {"graviks-outbox 1\nedition sound\nstate queued\ntries 0\nnext 0\nrecording\n", "line 6"},
      {"graviks-outbox 1\nedition sound\nstate listed\ntries 0\nnext 0\nlisted 1 2 3\n", "line 6"},
      {"graviks-outbox 1\nedition sound\nstate refused\ntries 0\nnext 0\n", "line 6"},
      {"graviks-outbox 1\nedition sound\nstate refused\ntries 0\nnext 0\nwhy x\nmore\n", "line 6"},
  };
  for (const auto& c : cases) {
    try {
      parseOutboxEntry(c.text);
      ADD_FAILURE() << "read: " << c.text;
    } catch (const std::invalid_argument& e) {
      // rfind with position 0 finds only a match at the very start, so this checks the message
      // begins with the line text.
      EXPECT_EQ(std::string(e.what()).rfind(c.line, 0), 0U) << e.what() << "\n" << c.text;
    }
  }
}

TEST(HallAnswers, ListedQueuedRefusedOrLater) {
  const std::int64_t now = 1765700000;
  const std::string id = "0123456789abcdef0123456789abcdef01234567";
  // Sent and queued: asked again soon, with the hall's id.
  OutboxEntry e = waiting();
  // A waiting entry is sent as a POST of its recording to /v1/games under the hall address.
  EXPECT_EQ(requestFor(e, "http://h", "K").method, "POST");
  EXPECT_EQ(requestFor(e, "http://h", "K").url, "http://h/v1/games");
  EXPECT_EQ(requestFor(e, "http://h", "K").body, recording());
  // A 202 naming an id with status queued moves the entry to kQueued and keeps the id. The next
  // try is set to now + retryWait(1), and from then on the request becomes a GET of
  // /v1/games/<id>.
  applyAnswer(e, answered(202, R"({"id":")" + id + R"(","status":"queued"})"), now);
  EXPECT_EQ(e.state, OutboxEntry::State::kQueued);
  EXPECT_EQ(e.id, id);
  EXPECT_EQ(e.nextTry, now + retryWait(1));
  EXPECT_EQ(requestFor(e, "http://h", "K").method, "GET");
  EXPECT_EQ(requestFor(e, "http://h", "K").url, "http://h/v1/games/" + id);
  // Listed: its standing, the recording no longer kept.
  applyAnswer(e,
              answered(200, R"({"id":")" + id +
                                R"(","status":"listed","score":120,"level":2,"pieces":9,)"
                                R"("rank":12,"of":3402,"board":"window","field":"918x640"})"),
              now + 1);
  EXPECT_EQ(e.state, OutboxEntry::State::kListed);
  EXPECT_EQ(e.score, 120);
  EXPECT_TRUE(e.recording.empty());
  EXPECT_EQ(standingText(e), "12th of 3 402 in the sound edition");
  EXPECT_EQ(boardAddress("http://h", e), "http://h/boards/sound");

  // Refused: its reason kept, never sent again.
  OutboxEntry r = waiting();
  // A 422 moves the entry to kRefused, and standingText quotes the error message after "Refused by
  // the hall: ".
  applyAnswer(r, answered(422, R"({"error":"line 2: not a line a recording writes"})"), now);
  EXPECT_EQ(r.state, OutboxEntry::State::kRefused);
  EXPECT_EQ(standingText(r), "Refused by the hall: line 2: not a line a recording writes");

  // No connection, a timeout, the hall busy or failing, garbage: later, with growing waits.
  OutboxEntry later = waiting();
  // An answer with only an error set counts as no connection. The entry stays waiting, one try is
  // counted and the wait is retryWait(1).
  HallAnswer none;
  none.error = "Connection refused";
  applyAnswer(later, none, now);
  EXPECT_EQ(later.state, OutboxEntry::State::kWaiting);
  EXPECT_EQ(later.nextTry, now + retryWait(1));
  EXPECT_EQ(standingText(later),
            "Not sent yet (no connection: Connection refused): tried again later");
  HallAnswer timeout;
  timeout.kind = HallAnswer::Kind::kTimeout;
  // Each failure counts one more try, and the wait uses the new count, so this second failure
  // waits retryWait(2).
  applyAnswer(later, timeout, now);
  EXPECT_EQ(later.nextTry, now + retryWait(2));
  // A retry value from the hall replaces the computed wait, and the error message becomes why.
  applyAnswer(later, answered(503, R"({"error":"busy"})", 30), now);
  EXPECT_EQ(later.nextTry, now + 30);
  EXPECT_EQ(later.why, "busy");
  // A 200 that is not JSON, and a queued answer whose id "../x" is not taken, both count as
  // failures and leave the entry waiting.
  applyAnswer(later, answered(200, "<html>not json</html>"), now);
  EXPECT_EQ(later.state, OutboxEntry::State::kWaiting);
  applyAnswer(later, answered(202, R"({"id":"../x","status":"queued"})"), now);
  EXPECT_EQ(later.state, OutboxEntry::State::kWaiting);
  // Six failed answers make six tries. retryWait grows with the count, stops growing by 30 tries
  // and stays at or below 600.
  applyAnswer(later, answered(500, ""), now);
  EXPECT_EQ(later.tries, 6);
  EXPECT_GT(retryWait(2), retryWait(1));
  EXPECT_EQ(retryWait(50), retryWait(30));
  EXPECT_LE(retryWait(50), 600);
}

TEST(HallNames, RefusalsSaid) {
  // The name goes as a PUT to /v1/players/me in a JSON body, with its quotes escaped.
  const HallRequest put = nameRequest("https://h", "KEY", "Zoë \"Z\"");
  EXPECT_EQ(put.method, "PUT");
  EXPECT_EQ(put.url, "https://h/v1/players/me");
  EXPECT_EQ(put.body, R"({"name":"Zoë \"Z\""})");
  // A 200 gives no refusal. A 409 "taken" becomes "the name is taken", and a 400 message passes
  // through as written.
  EXPECT_EQ(nameRefusal(answered(200, "{}")), std::nullopt);
  EXPECT_EQ(nameRefusal(answered(409, R"({"error":"taken"})")), "the name is taken");
  EXPECT_EQ(nameRefusal(answered(400, R"({"error":"a name of 1 to 24 characters"})")),
            "a name of 1 to 24 characters");
}

// The suffix follows the last digit, so 21 is "21st" and 102 is "102nd", except that 11, 12, 13
// and 111 take "th". Digits are grouped in threes with spaces.
TEST(HallNumbers, OrdinalsAndGroups) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {1, "1st"},     {2, "2nd"},     {3, "3rd"},        {4, "4th"},
      {11, "11th"},   {12, "12th"},   {13, "13th"},      {21, "21st"},
      {102, "102nd"}, {111, "111th"}, {1000, "1 000th"}, {1234567, "1 234 567th"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(ordinal(n), text) << n;
  EXPECT_EQ(grouped(3402), "3 402");
  EXPECT_EQ(grouped(999), "999");
}

TEST(NameField, TheUsualEditingKeys) {
  using Edit = TextField::Edit;
  TextField field;
  // type's second argument is the limit in characters. shown() marks the cursor with '|', and each
  // edit moves over or removes a whole character, including the two-byte one.
  field.type("Zoe", 24);
  field.edit(Edit::kLeft);
  field.edit(Edit::kBackspace);  // the o
  field.type("\xc3\xb6", 24);    // ö, two bytes, one character
  EXPECT_EQ(field.shown(), "Z\xc3\xb6|e");
  field.edit(Edit::kLeft);
  EXPECT_EQ(field.shown(),
            "Z|\xc3\xb6"
            "e");
  field.edit(Edit::kDelete);
  EXPECT_EQ(field.shown(), "Z|e");
  field.edit(Edit::kHome);
  // Text typed at Home goes in before the cursor, with control characters dropped. Right at the
  // end leaves the cursor where it is.
  field.type("A\t\n", 24);  // control characters dropped
  field.edit(Edit::kEnd);
  field.edit(Edit::kRight);
  EXPECT_EQ(field.shown(), "AZe|");
  field.edit(Edit::kHome);
  // Backspace at the start removes nothing, and Left at the start stays put.
  field.edit(Edit::kBackspace);
  field.edit(Edit::kLeft);
  EXPECT_EQ(field.shown(), "|AZe");
  // Full: whole characters only, as many as fit.
  field.edit(Edit::kEnd);
  // Three characters plus a limit of 5 leave room for two of the three two-byte characters; the
  // third is not split but left out.
  field.type("\xc3\xb6\xc3\xb6\xc3\xb6", 5);
  EXPECT_EQ(field.text(), "AZe\xc3\xb6\xc3\xb6");
}

TEST(HallChoice, NameFirstThenSendOnce) {
  // With no name, send() opens the field instead of sending. enter() on an empty field fails and
  // shows the rule under it.
  HallChoice choice("");
  EXPECT_EQ(choice.lines(std::nullopt, false, std::nullopt),
            std::vector<std::string>{"H: send this game to the hall of fame"});
  EXPECT_FALSE(choice.send());  // no name yet: the field opens
  EXPECT_TRUE(choice.naming());
  EXPECT_FALSE(choice.enter());  // empty
  EXPECT_EQ(choice.lines(std::nullopt, false, std::nullopt)[2],
            "1 to 24 characters, not starting or ending with a space");
  choice.type("Ada");
  EXPECT_EQ(choice.lines(std::nullopt, false, std::nullopt)[1], "Ada|");
  // Entering a good name also sends, so a later send() returns false.
  EXPECT_TRUE(choice.enter());
  EXPECT_EQ(choice.name(), "Ada");
  EXPECT_FALSE(choice.naming());
  EXPECT_FALSE(choice.send());  // sent already
  EXPECT_EQ(choice.lines("12th of 3 402 in the sound edition", true, std::nullopt),
            (std::vector<std::string>{"Hall of fame: 12th of 3 402 in the sound edition",
                                      "B: open the board"}));
  // The name taken: H asks for another, and sends again with it.
  choice.nameRefused();
  EXPECT_EQ(choice.lines("Sending...", false, "the name is taken").back(), "H: choose another");
  EXPECT_FALSE(choice.send());
  choice.type("Ada 2");
  EXPECT_TRUE(choice.enter());
  // A name chosen before: H sends at once; Escape in the field sends nothing.
  HallChoice named("Bob");
  EXPECT_TRUE(named.send());
  HallChoice later("");
  EXPECT_FALSE(later.send());
  later.escape();
  EXPECT_FALSE(later.naming());
  EXPECT_EQ(later.name(), "");
  // A name from a field of the platform's own: judged as the game's field judges it, each try
  // afresh.
  HallChoice page("");
  EXPECT_FALSE(page.send());
  EXPECT_FALSE(page.enter(" Ada"));
  EXPECT_EQ(page.fieldError(), "1 to 24 characters, not starting or ending with a space");
  EXPECT_FALSE(page.sent());
  EXPECT_TRUE(page.enter("Ada\n"));
  EXPECT_EQ(page.name(), "Ada");
  EXPECT_EQ(page.fieldError(), "");
  EXPECT_TRUE(page.sent());
  EXPECT_FALSE(page.naming());
}

}  // namespace
}  // namespace graviks::platform
