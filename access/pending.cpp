// Functions the load calls that wait for their own code. Each answers the
// nearest failure its caller knows and nothing else.
#include "xov_internal.h"

// Waits for the flash region update.
XOV_EXPORT SDStatus SDUpdateOptionRomEx2(uint32_t, uint32_t, void *, uint32_t, uint32_t) { return SD_ERR_NOT_SUPPORTED; }
