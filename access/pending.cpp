// Functions the load calls that wait for their own code. Each answers the
// nearest failure its caller knows and nothing else.
#include "xov_internal.h"

// Waits for the flash region update.
XOV_EXPORT SDStatus SDUpdateOptionRomEx2(uint32_t, uint32_t, void *, uint32_t, uint32_t) { return SD_ERR_NOT_SUPPORTED; }
// Waits for the CT, ELS, RNID and mailbox pass-through.
XOV_EXPORT SDStatus SDSendCTPassThru(uint32_t, const void *, uint32_t, void *, uint32_t) { return SD_ERR_NOT_SUPPORTED; }
// Waits for the CT, ELS, RNID and mailbox pass-through.
XOV_EXPORT SDStatus SDSendElsPassThru(uint32_t, uint32_t, FcAddress *, const void *, uint32_t, void *, uint32_t *,
                                      uint8_t)
{
    return SD_ERR_NOT_SUPPORTED;
}
