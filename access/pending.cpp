// Functions the load calls that wait for their own code. Each answers the
// nearest failure its caller knows and nothing else.
#include "xov_internal.h"

