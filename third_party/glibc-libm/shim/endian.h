/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* What glibc's own include/endian.h adds for its libm: which 32-bit half of a double holds the
   sign and the exponent.  */
#include_next <endian.h>

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
# define LITTLE_ENDI 1
# define HIGH_HALF 1
# define LOW_HALF 0
#else
# define BIG_ENDI 1
# define HIGH_HALF 0
# define LOW_HALF 1
#endif
