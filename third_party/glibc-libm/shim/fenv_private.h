/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* glibc switches to rounding to nearest, in double precision, for the length of each call. The
   game never leaves rounding to nearest, and x86-64 and WebAssembly compute doubles in double
   precision, so there is nothing to switch.  */
#define SET_RESTORE_ROUND(mode)
#define SET_RESTORE_ROUND_53BIT(mode)
