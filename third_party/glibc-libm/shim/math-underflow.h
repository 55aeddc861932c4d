/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* These only raise the underflow flag for tiny arguments, which the game never reads.  */
#define math_check_force_underflow(x)
#define math_check_force_underflow_nonneg(x)
