// Ported from fdlibm as FreeBSD's msun and musl carry it (s_atan.c, s_sin.c, k_sin.c, k_cos.c,
// e_rem_pio2.c), step for step, so that the results are fdlibm's to the last bit.
//
// Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//
// Developed at SunPro, a Sun Microsystems, Inc. business.
// Permission to use, copy, modify, and distribute this
// software is freely granted, provided that this notice
// is preserved.
#include "game/state/fdlibm.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace graviks::fdlibm {
namespace {

// The bits of x (std::bit_cast is missing from the browser build's C++ library).
std::uint64_t bitsOf(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

std::uint32_t highWord(double x) {
  return static_cast<std::uint32_t>(bitsOf(x) >> 32);
}

constexpr double kAtanHi[] = {
    4.63647609000806093515e-01,  // atan(0.5)hi
    7.85398163397448278999e-01,  // atan(1.0)hi
    9.82793723247329054082e-01,  // atan(1.5)hi
    1.57079632679489655800e+00,  // atan(inf)hi
};
constexpr double kAtanLo[] = {
    2.26987774529616870924e-17,  // atan(0.5)lo
    3.06161699786838301793e-17,  // atan(1.0)lo
    1.39033110312309984516e-17,  // atan(1.5)lo
    6.12323399573676603587e-17,  // atan(inf)lo
};
constexpr double kAt[] = {
    3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
    -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
    6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
    -3.65315727442169155270e-02, 1.62858201153657823623e-02,
};

// sin(x + y) for |x| <= pi/4, y the tail of x (used when tail is set).
double kernelSin(double x, double y, bool tail) {
  constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                   S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                   S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double w = z * z;
  const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  const double v = z * x;
  if (!tail) return x + v * (S1 + z * r);
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x| <= pi/4, y the tail of x.
double kernelCos(double x, double y) {
  constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                   C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                   C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  const double z = x * x;
  double w = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// x less n quarter turns, as y[0] + y[1]; returns n. For pi/4 < |x| <= 3pi/4.
int reduceQuarterTurns(double x, double y[2]) {
  constexpr double kToInt = 1.5 / std::numeric_limits<double>::epsilon();
  constexpr double kPio4 = 0x1.921fb54442d18p-1;
  constexpr double kInvPio2 = 6.36619772367581382433e-01;  // 53 bits of 2/pi
  constexpr double kPio2_1 = 1.57079632673412561417e+00;   // first 33 bits of pi/2
  constexpr double kPio2_1t = 6.07710050650619224932e-11;  // pi/2 - kPio2_1
  constexpr double kPio2_2 = 6.07710050630396597660e-11;   // second 33 bits of pi/2
  constexpr double kPio2_2t = 2.02226624879595063154e-21;  // pi/2 - (kPio2_1 + kPio2_2)
  constexpr double kPio2_3 = 2.02226624871116645580e-21;   // third 33 bits of pi/2
  constexpr double kPio2_3t = 8.47842766036889956997e-32;  // pi/2 - (kPio2_1 + ... + kPio2_3)

  const std::uint32_t ix = highWord(x) & 0x7fffffff;
  // Near pi/2 one subtraction cancels too much: the careful path below takes those.
  if ((ix & 0xfffff) != 0x921fb) {
    if (!std::signbit(x)) {
      const double z = x - kPio2_1;
      y[0] = z - kPio2_1t;
      y[1] = (z - y[0]) - kPio2_1t;
      return 1;
    }
    const double z = x + kPio2_1;
    y[0] = z + kPio2_1t;
    y[1] = (z - y[0]) + kPio2_1t;
    return -1;
  }
  double fn = x * kInvPio2 + kToInt - kToInt;  // rint(x / (pi/2))
  int n = static_cast<int>(fn);
  double r = x - fn * kPio2_1;
  double w = fn * kPio2_1t;
  if (r - w < -kPio4) {
    --n;
    fn -= 1;
    r = x - fn * kPio2_1;
    w = fn * kPio2_1t;
  } else if (r - w > kPio4) {
    ++n;
    fn += 1;
    r = x - fn * kPio2_1;
    w = fn * kPio2_1t;
  }
  y[0] = r - w;
  const auto exponent = [](double v) { return static_cast<int>((bitsOf(v) >> 52) & 0x7ff); };
  const int ex = static_cast<int>(ix >> 20);
  if (ex - exponent(y[0]) > 16) {  // a second round, good to 118 bits
    double t = r;
    w = fn * kPio2_2;
    r = t - w;
    w = fn * kPio2_2t - ((t - r) - w);
    y[0] = r - w;
    if (ex - exponent(y[0]) > 49) {  // a third, good to 151 bits
      t = r;
      w = fn * kPio2_3;
      r = t - w;
      w = fn * kPio2_3t - ((t - r) - w);
      y[0] = r - w;
    }
  }
  y[1] = (r - y[0]) - w;
  return n;
}

}  // namespace

double atan(double x) {
  const std::uint32_t high = highWord(x);
  const bool negative = (high >> 31) != 0;
  const std::uint32_t ix = high & 0x7fffffff;
  int id = -1;
  if (ix >= 0x44100000) {  // |x| >= 2^66
    if (std::isnan(x)) return x;
    const double z = kAtanHi[3] + static_cast<double>(0x1p-120f);
    return negative ? -z : z;
  }
  if (ix < 0x3fdc0000) {            // |x| < 0.4375
    if (ix < 0x3e400000) return x;  // |x| < 2^-27
  } else {
    x = std::fabs(x);
    if (ix < 0x3ff30000) {    // |x| < 1.1875
      if (ix < 0x3fe60000) {  // 7/16 <= |x| < 11/16
        id = 0;
        x = (2.0 * x - 1.0) / (2.0 + x);
      } else {  // 11/16 <= |x| < 19/16
        id = 1;
        x = (x - 1.0) / (x + 1.0);
      }
    } else if (ix < 0x40038000) {  // |x| < 2.4375
      id = 2;
      x = (x - 1.5) / (1.0 + 1.5 * x);
    } else {  // 2.4375 <= |x| < 2^66
      id = 3;
      x = -1.0 / x;
    }
  }
  const double z = x * x;
  const double w = z * z;
  // The sum of kAt[i] z^(i+1) for i = 0 to 10, split into its odd and even terms.
  const double s1 =
      z * (kAt[0] + w * (kAt[2] + w * (kAt[4] + w * (kAt[6] + w * (kAt[8] + w * kAt[10])))));
  const double s2 = w * (kAt[1] + w * (kAt[3] + w * (kAt[5] + w * (kAt[7] + w * kAt[9]))));
  if (id < 0) return x - x * (s1 + s2);
  const auto i = static_cast<std::size_t>(id);
  const double result = kAtanHi[i] - (x * (s1 + s2) - kAtanLo[i] - x);
  return negative ? -result : result;
}

double sin(double x) {
  const std::uint32_t ix = highWord(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) {           // |x| <~ pi/4
    if (ix < 0x3e500000) return x;  // |x| < 2^-26
    return kernelSin(x, 0.0, false);
  }
  if (ix >= 0x7ff00000) return x - x;                                    // infinite or NaN
  if (ix > 0x4002d97c) return std::numeric_limits<double>::quiet_NaN();  // |x| >~ 3pi/4
  double y[2];
  switch (reduceQuarterTurns(x, y) & 3) {
    case 0:
      return kernelSin(y[0], y[1], true);
    case 1:
      return kernelCos(y[0], y[1]);
    case 2:
      return -kernelSin(y[0], y[1], true);
    default:
      return -kernelCos(y[0], y[1]);
  }
}

}  // namespace graviks::fdlibm
