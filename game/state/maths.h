// SPDX-License-Identifier: MIT
#pragma once

// The game's own sine and arctangent of a double: glibc 2.36's, rounded to the last bit as Debian
// 12's C library rounds them on a processor with fused multiply-add, whatever the platform, its C
// library or its processor. The aim and the flight depend on those last bits.
namespace graviks::maths {

double atan(double x);
double sin(double x);

}  // namespace graviks::maths
