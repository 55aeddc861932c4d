/* No public aliases: the entry points keep the names given to them on the compile line, so that
   they never stand in for the C library's sin and atan.  */
#define libm_alias_double(from, to)
