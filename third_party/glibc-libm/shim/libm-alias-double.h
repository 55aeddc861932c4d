/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* No public aliases: the entry points keep the names given to them on the compile line, so that
   they never stand in for the C library's sin and atan.  */
#define libm_alias_double(from, to)
