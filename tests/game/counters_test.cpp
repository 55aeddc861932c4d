// SPDX-License-Identifier: MIT
// Counters kept as caption text: read as a double, written back as plain decimal text.
#include "game/state/counters.h"

#include <string>

#include "tests/game/fixture.h"

namespace graviks::test {
namespace {

// The same pair is checked both ways: the value must be written as exactly this text, and this
// text must be read back as exactly this value.
struct TextCase {
  double value;
  const char* text;
};

class CounterText : public ::testing::TestWithParam<TextCase> {};

// Every case must round-trip: even 1e22 and -2.5e-7 are written out in full decimal digits with no
// exponent, and fractions such as 1132.5 keep only the digits they need.
TEST_P(CounterText, WritesThePlainDecimalTextAndReadsItBack) {
  const TextCase& c = GetParam();
  EXPECT_EQ(text(c.value), c.text);
  Label label;
  label.caption = c.text;
  EXPECT_EQ(number(label), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CounterText,
    ::testing::Values(TextCase{0, "0"}, TextCase{2, "2"}, TextCase{30, "30"}, TextCase{110, "110"},
                      TextCase{2000, "2000"}, TextCase{9600, "9600"}, TextCase{32768, "32768"},
                      TextCase{-5, "-5"}, TextCase{2.5, "2.5"}, TextCase{1132.5, "1132.5"},
                      TextCase{123456789012, "123456789012"}, TextCase{1e15, "1000000000000000"},
                      TextCase{1e22, "10000000000000000000000"}, TextCase{-2.5e-7, "-0.00000025"}));

// -0.0 equals 0 as a double, but its text must carry no minus sign.
TEST(CounterText, NegativeZeroIsWrittenAsZero) {
  EXPECT_EQ(text(-0.0), "0");
}

// counterIndex hands back 32768, 40000 and 3000000000 unchanged, so a value read from a counter is
// not cut to sixteen bits, and -1 passes through as well.
TEST(CounterIndex, IndicesFromCountersReachPastTheSixteenBitRange) {
  EXPECT_EQ(counterIndex(4096), 4096);
  EXPECT_EQ(counterIndex(32767), 32767);
  EXPECT_EQ(counterIndex(32768), 32768);
  EXPECT_EQ(counterIndex(40000), 40000);
  EXPECT_EQ(counterIndex(3000000000.0), 3000000000);
  EXPECT_EQ(counterIndex(-1), -1);  // the bound of a loop over no rocks
}

}  // namespace
}  // namespace graviks::test
