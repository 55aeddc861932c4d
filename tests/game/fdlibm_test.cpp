// The game's own sine and arctangent: the C library's to within one unit in the last place, the
// same at the edges, and fdlibm's own results where a reference value is known to the last bit.
#include "game/state/fdlibm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using graviks::fdlibm::atan;
using graviks::fdlibm::sin;

// How many doubles lie between a and b.
double ulps(double a, double b) {
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b));
}

TEST(Fdlibm, AgreesWithTheCLibraryToTheLastPlace) {
  std::mt19937_64 random(14);
  std::uniform_real_distribution<double> slope(-8, 8), angle(-2.35, 2.35);
  for (int i = 0; i < 200000; ++i) {
    const double t = i % 2 == 0 ? slope(random) : std::ldexp(slope(random), i % 130 - 65);
    EXPECT_LE(ulps(atan(t), std::atan(t)), 1) << std::hexfloat << t;
    const double x = angle(random);
    EXPECT_LE(ulps(sin(x), std::sin(x)), 1) << std::hexfloat << x;
  }
}

TEST(Fdlibm, Edges) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(atan(inf), 0x1.921fb54442d18p0);  // pi/2 rounded
  EXPECT_EQ(atan(-inf), -0x1.921fb54442d18p0);
  EXPECT_EQ(atan(1.0), 0x1.921fb54442d18p-1);
  EXPECT_EQ(std::signbit(atan(-0.0)), true);
  EXPECT_EQ(atan(1e-300), 1e-300);
  EXPECT_TRUE(std::isnan(atan(NAN)));
  // The aim's two extremes: straight up and straight down.
  EXPECT_EQ(sin(atan(inf)), 1.0);
  EXPECT_EQ(sin(atan(-inf)), -1.0);
  EXPECT_EQ(sin(0.0), 0.0);
  EXPECT_TRUE(std::isnan(sin(NAN)));
  EXPECT_TRUE(std::isnan(sin(inf)));
  EXPECT_TRUE(std::isnan(sin(3.0)));  // beyond 3pi/4, which no arctangent reaches
}

}  // namespace
