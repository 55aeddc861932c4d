/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The little of glibc's internal math_private.h that these files use.  */
#include <errno.h>

#define __set_errno(value) (errno = (value))
/* Nothing here is exported from a shared library.  */
#define attribute_hidden
#ifndef __always_inline
# define __always_inline __inline __attribute__ ((__always_inline__))
#endif
