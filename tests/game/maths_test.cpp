// SPDX-License-Identifier: MIT
// The game's sine and arctangent: glibc 2.36's, rounded as its build with fused multiply-adds
// rounds them. On the desktop they equal the C library's own, bit for bit.
#include "game/state/maths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

namespace {

using graviks::maths::atan;
using graviks::maths::sin;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHalfPi = std::numbers::pi / 2;

std::string hex(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

struct KnownValue {
  const char* what;
  double (*function)(double);
  double x, expected;
};

// Where glibc's FMA build rounds otherwise than the same code without fused multiply-adds, in
// each of the functions' ranges that has such inputs, and at the edges.
TEST(Maths, KnownValues) {
  const KnownValue cases[] = {
      {"atan below 1/16", atan, 0x1.9e176431de67p-5, 0x1.9dbd3dfa968efp-5},
      {"atan below 1", atan, 0x1.00c42148542ffp-1, 0x1.dc000f185b9d3p-2},
      {"atan below 16", atan, -0x1.d7a2862939c37p+2, -0x1.6f9894ec8cbf7p+0},
      {"sin below 0.855", sin, -0x1.752d6660de9d4p-3, -0x1.731d9e7cece89p-3},
      {"sin below 2.426", sin, -0x1.8cd7ea058ea2ap+0, -0x1.ffe41e2df88d5p-1},
      {"sin reduced by pi/2", sin, 0x1.6ab5c01c98cbcp+19, 0x1.a20f794c0730bp-2},
      {"sin of a huge argument", sin, 0x1.cea97c7da0d9bp+319, -0x1.9f0439b694ebcp-2},
      {"atan of 0", atan, 0.0, 0.0},
      {"atan of -0", atan, -0.0, -0.0},
      {"atan of a subnormal", atan, 0x1p-1070, 0x1p-1070},
      {"atan of 1", atan, 1.0, 0x1.921fb54442d18p-1},
      {"atan of a huge argument", atan, -1e300, -0x1.921fb54442d18p0},
      {"atan of infinity", atan, kInf, 0x1.921fb54442d18p0},
      {"atan of -infinity", atan, -kInf, -0x1.921fb54442d18p0},
      {"sin of 0", sin, 0.0, 0.0},
      {"sin of -0", sin, -0.0, -0.0},
      {"sin of a subnormal", sin, -0x1p-1070, -0x1p-1070},
      {"sin of pi/2", sin, kHalfPi, 1.0},
      {"sin of -pi/2", sin, -kHalfPi, -1.0},
  };
  for (const KnownValue& c : cases) {
    const double y = c.function(c.x);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(y), std::bit_cast<std::uint64_t>(c.expected))
        << c.what << ": " << hex(c.x) << " gives " << hex(y) << ", not " << hex(c.expected);
  }
  EXPECT_TRUE(std::isnan(atan(kNaN)));
  EXPECT_TRUE(std::isnan(sin(kNaN)));
  EXPECT_TRUE(std::isnan(sin(kInf)));
  EXPECT_TRUE(std::isnan(sin(-kInf)));
}

// glibc 2.36 on x86-64 runs its FMA build of sin and atan on a processor with FMA and AVX2; only
// there are the C library's results the ones the game's must be.
bool libraryRoundsAsTheGame() {
#if defined(__GLIBC__) && defined(__x86_64__)
  return std::string(gnu_get_libc_version()) == "2.36" && __builtin_cpu_supports("fma") &&
         __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// Counts the inputs on which the game's functions and the C library's differ in any bit.
class Comparison {
 public:
  void both(double x) {
    check("atan", x, atan(x), std::atan(opaque(x)));
    check("sin", x, sin(x), std::sin(opaque(x)));
  }
  void check(const char* name, double x, double ours, double library) {
    if (std::bit_cast<std::uint64_t>(ours) == std::bit_cast<std::uint64_t>(library)) return;
    if (differences_++ < 10) {
      first_ += std::string(name) + "(" + hex(x) + "): " + hex(ours) + ", the C library " +
                hex(library) + "\n";
    }
  }
  long differences() const { return differences_; }
  const std::string& first() const { return first_; }

 private:
  // Keeps the compiler from working out the C library's answer itself, to another rounding.
  static double opaque(double x) {
    volatile double v = x;
    return v;
  }
  long differences_ = 0;
  std::string first_;
};

TEST(Maths, EqualsTheCLibraryBitForBit) {
  if (!libraryRoundsAsTheGame()) {
    GTEST_SKIP() << "the C library here is not glibc 2.36 running its FMA build";
  }
  Comparison compare;
  std::mt19937_64 random(2036);

  // The aim's slopes s / sqrt(1 - s^2) for a sine s anywhere in [-1, 1], and the angles their
  // arctangents give.
  std::uniform_real_distribution<double> sine(-1, 1);
  for (int i = 0; i < 1'000'000; ++i) {
    const double s = sine(random);
    const double slope = s / std::sqrt(-s * s + 1);
    compare.both(slope);
    compare.both(atan(slope));
  }
  // The slopes of targets whole twips away, as the pointer gives them.
  std::uniform_int_distribution<int> twips(-20000, 20000);
  for (int i = 0; i < 500'000; ++i) {
    const auto dx = static_cast<float>(twips(random)), dy = static_cast<float>(twips(random));
    const double dist = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const double s = dy / dist;
    compare.both(s / std::sqrt(-s * s + 1));
  }
  // Angles anywhere in [-pi/2, pi/2].
  std::uniform_real_distribution<double> angle(-kHalfPi, kHalfPi);
  for (int i = 0; i < 1'000'000; ++i) compare.both(angle(random));
  // Every kind of double: any sign and exponent, subnormals, huge arguments, NaNs.
  for (int i = 0; i < 1'000'000; ++i) compare.both(std::bit_cast<double>(random()));
  // The edges, and the bounds between the functions' ranges with their neighbours.
  for (const double x : {0.0, -0.0, kInf, -kInf, kNaN, -kNaN, 0x1p-1074, 0x1p-1022, 0x1p-26,
                         0x1.bb67ap-27, 0.0625, 1.0, 16.0, 0x1.49ff2p52, 0.126, 0x1.b6p-1,
                         0x1.368fdp1, 0x1.921fbp26, std::numeric_limits<double>::max()}) {
    for (const double near : {std::nextafter(x, -kInf), x, std::nextafter(x, kInf)}) {
      compare.both(near);
      compare.both(-near);
    }
  }
  EXPECT_EQ(compare.differences(), 0) << compare.first();
}

}  // namespace
