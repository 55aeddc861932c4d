// Sine and arctangent as fdlibm computes them, in the game's own code rather than the C library's:
// C libraries round the last bit of these differently (glibc against the musl of the browser
// build), and the aim and the flight must come out the same wherever the game runs.
#pragma once

namespace graviks::fdlibm {

// The arctangent, for every double.
double atan(double x);

// The sine for |x| <= 3 pi / 4, which holds every arctangent; NaN elsewhere and for NaN.
double sin(double x);

}  // namespace graviks::fdlibm
