/* These only raise the underflow flag for tiny arguments, which the game never reads.  */
#define math_check_force_underflow(x)
#define math_check_force_underflow_nonneg(x)
