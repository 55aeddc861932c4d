// SPDX-License-Identifier: MIT
// The browser build's floating-point <charconv> against the native library's, on the numbers the
// game and the driver print and read: both must give the same text for the same value, and the same
// value (or the same refusal) for the same text.
#include "game/state/floating_charconv.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Turns a conversion's result into one comparable string: the written characters on success, or
// "error" and the errc code, so two refusals match only when both refuse with the same code.
std::string text(std::to_chars_result r, char* first) {
  if (r.ec != std::errc()) return "error " + std::to_string(static_cast<int>(r.ec));
  return std::string(first, r.ptr);
}

// Doubles of every kind: random bit patterns (every exponent, subnormals, NaNs, infinities),
// whole numbers, counters' sums, twips, and the edges.
std::vector<double> doubles() {
  // Fixed edge values, including pairs where the shortest form switches between fixed and
  // scientific: 0.0001 prints as "0.0001" but 1e-5 as "1e-05", and 123456 stays fixed while 1e5
  // becomes "1e+05".
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                0.1,
                                1e5,
                                123456,
                                1234567,
                                1e15,
                                1e16,
                                1e22,
                                1e23,
                                0.0001,
                                1e-5,
                                7087.5,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN()};
  // A fixed seed gives every run the same values, so a failure reproduces.
  std::mt19937_64 random(14);
  // Random 64-bit patterns reach every exponent, subnormals, infinities and NaNs with assorted
  // payloads and signs.
  for (int i = 0; i < 50000; ++i) values.push_back(std::bit_cast<double>(random()));
  for (int i = 0; i < 100000; ++i) {
    // Shifting by 0 to 63 bits spreads whole numbers over every size; at shift 0 most exceed 53
    // bits and are rounded when converted to double.
    values.push_back(static_cast<double>(random() >> (random() % 64)));
    // Eighths from -100000 to 149999.875, passed through float first, like the game's twip
    // positions such as 7087.5.
    values.push_back(static_cast<double>(static_cast<float>(random() % 2000000) / 8 - 100000));
  }
  // Repeated multiplying by ten gives about 309 powers and their reciprocals; past 1e22 the
  // products carry rounding and need not be the nearest double to the exact power.
  for (double p = 1; p < 1e308; p *= 10) {
    values.push_back(p);
    values.push_back(1 / p);
  }
  return values;
}

TEST(FloatingCharconv, WritesDoublesAsTheNativeLibraryDoes) {
  // 400 characters hold the longest plain fixed text here, the negative maximum's 309 digits plus
  // sign, and denorm_min's 326 characters.
  char mine[400], theirs[400];
  for (const double v : doubles()) {
    EXPECT_EQ(text(graviks::toChars(mine, mine + sizeof mine, v), mine),
              text(std::to_chars(theirs, theirs + sizeof theirs, v), theirs))
        << std::hexfloat << v;
    // Each explicit format without a precision must match too, not only the default shortest form.
    for (const auto format :
         {std::chars_format::fixed, std::chars_format::scientific, std::chars_format::general}) {
      // ASSERT stops at the first mismatch instead of reporting thousands.
      ASSERT_EQ(text(graviks::toChars(mine, mine + sizeof mine, v, format), mine),
                text(std::to_chars(theirs, theirs + sizeof theirs, v, format), theirs))
          << std::hexfloat << v << " format " << static_cast<int>(format);
    }
  }
}

// Even steps take random bit patterns; odd steps take quarters from -20000 to 79999.75, which a
// float holds exactly.
TEST(FloatingCharconv, WritesSinglesAsTheNativeLibraryDoes) {
  char mine[100], theirs[100];
  std::mt19937 random(14);
  for (int i = 0; i < 300000; ++i) {
    const float v = i % 2 == 0 ? std::bit_cast<float>(static_cast<std::uint32_t>(random()))
                               : static_cast<float>(random() % 400000) / 4 - 20000;
    ASSERT_EQ(text(graviks::toChars(mine, mine + sizeof mine, v), mine),
              text(std::to_chars(theirs, theirs + sizeof theirs, v), theirs))
        << std::hexfloat << v;
  }
}

// "12345" needs five characters, so both must refuse a three-character buffer with the same error
// and the same end pointer.
TEST(FloatingCharconv, TooSmallABufferIsRefusedAlike) {
  char mine[3], theirs[3];
  const auto a = graviks::toChars(mine, mine + sizeof mine, 12345.0);
  const auto b = std::to_chars(theirs, theirs + sizeof theirs, 12345.0);
  EXPECT_EQ(a.ec, b.ec);
  EXPECT_EQ(a.ptr - mine, b.ptr - theirs);
}

TEST(FloatingCharconv, ReadsAsTheNativeLibraryDoes) {
  // Texts at the edges of parsing: a leading plus or space, a bare exponent, hex without the hex
  // format, out-of-range exponents, values on either side of the smallest subnormal's rounding
  // boundary, and infinity and NaN spellings.
  std::vector<std::string> inputs = {"0",
                                     "-0",
                                     "1",
                                     "+1",
                                     " 1",
                                     "1e",
                                     "1.",
                                     ".5",
                                     ".",
                                     "-",
                                     "",
                                     "1e+5",
                                     "1E-5",
                                     "0x10",
                                     "1e-3x",
                                     "00001",
                                     "1e400",
                                     "-1e400",
                                     "1e-400",
                                     "2e-324",
                                     "3e-324",
                                     "0e9999",
                                     "inf",
                                     "-Inf",
                                     "INFINITY",
                                     "infinit",
                                     "nan",
                                     "-nan",
                                     "nan(12)",
                                     "nan(",
                                     "e5",
                                     "--1",
                                     "1.7976931348623157e308",
                                     "1.7976931348623159e308",
                                     "4.9406564584124654e-324",
                                     "2.4703282292062328e-324",
                                     "2.4703282292062327e-324",
                                     "7087.5",
                                     "9000",
                                     "4327.5",
                                     "123456789012345678901234567890",
                                     "0.000000000000000000000000000000000001e-300"};
  std::mt19937_64 random(14);
  char buf[400];
  // Random doubles written in all three formats with precisions from 0 to 24, so the reader also
  // meets rounded and long fixed texts.
  for (int i = 0; i < 100000; ++i) {
    const double v = std::bit_cast<double>(random());
    const auto format = i % 3 == 0   ? std::chars_format::fixed
                        : i % 3 == 1 ? std::chars_format::scientific
                                     : std::chars_format::general;
    auto r = std::to_chars(buf, buf + sizeof buf, v, format, static_cast<int>(random() % 25));
    inputs.emplace_back(buf, r.ptr);
  }
  for (const std::string& input : inputs) {
    const char* first = input.data();
    const char* last = first + input.size();
    // Both start at -7 so a refusal that leaves the value untouched matches, while one that writes
    // into it does not.
    double mine = -7, theirs = -7;
    const auto a = graviks::fromChars(first, last, mine);
    const auto b = std::from_chars(first, last, theirs);
    ASSERT_EQ(a.ec, b.ec) << input;
    ASSERT_EQ(a.ptr - first, b.ptr - first) << input;
    // Bit patterns are compared, since == would call NaNs unequal and 0 equal to -0.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(mine), std::bit_cast<std::uint64_t>(theirs)) << input;
  }
}

}  // namespace
