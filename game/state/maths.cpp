// SPDX-License-Identifier: MIT
#include "game/state/maths.h"

// Built from glibc's sources in third_party/glibc-libm under these names.
extern "C" double graviks_glibc_atan(double x);
extern "C" double graviks_glibc_sin(double x);

namespace graviks::maths {

double atan(double x) {
  return graviks_glibc_atan(x);
}
double sin(double x) {
  return graviks_glibc_sin(x);
}

}  // namespace graviks::maths
