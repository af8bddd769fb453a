// Target link speed (iIDMA): the rate a port uses toward one target, read
// with its retries and set within the chip kind's limits.
#include <algorithm>
#include <string.h>

#include "inventory.h"

namespace {

// Bounds the waits of GetFCTargetLinkSpeedPaced: ten waits of five seconds, so a target that keeps
// failing is given up after 50 seconds of waiting.
constexpr uint32_t kReadTries = 10;
constexpr unsigned kRetryWaitSeconds = 5;

FcAddress target_address(const CoreTarget *tgt)
{
    FcAddress a;
    // Clears the bytes the two assignments below leave alone, so the driver call gets no stack
    // leftovers.
    memset(&a, 0, sizeof(a));
    a.AddressType = SD_ADDRESS_WWPN;
    memcpy(a.Name, tgt->DiscTargetProperty.WWPN, 8);
    return a;
}

struct SpeedLimit {
    // Codes carry the rate in their hexadecimal digits (0x16 is 16 Gbps), so comparing codes
    // numerically also orders the rates.
    uint32_t highest; // 0: no limit
    // Needed because 0x10 is below 0x16 and would pass the upper limit alone.
    bool refuse_10g;
};

SpeedLimit limit_of(const CoreDevice *dev, bool rate_test)
{
    switch (CoreGetKZPType(dev)) {
    case 10:
    case 11:
    case 13:
        return {0x04, false};
    case 12:
        return {0x08, false};
    case 15:
    case 17:
    case 26:
        return {0x10, false};
    case 21:
    case 24:
        return {0x16, true};
    case 25:
        return {0x32, true};
    case 27:
        // Without the rate test the short circuit skips the adapter query and gives 0x64. With it,
        // 0x64 needs the query to answer 1, otherwise the limit drops to 0x32.
        return {!rate_test || GetSupportedDataRateSetting(dev, 7) == 1 ? 0x64u : 0x32u, true};
    default:
        // A chip kind not listed passes every code.
        return {0, false};
    }
}

} // namespace

bool inv_iidma_allowed(const CoreDevice *dev, uint32_t code, bool rate_test)
{
    SpeedLimit lim = limit_of(dev, rate_test);
    // On kind 21, 0x08 passes, 0x10 is refused by the flag and 0x32 by the limit; on kind 15, 0x10
    // equals the limit and passes.
    return !((lim.highest != 0 && code > lim.highest) || (lim.refuse_10g && code == 0x10));
}

ZC_EXPORT uint32_t GetFCTargetIIDMA(const CoreDevice *dev, const CoreTarget *tgt, uint32_t *speed)
{
    if (dev == nullptr || tgt == nullptr)
        return SD_ERR_NOT_SUPPORTED;
    FcAddress addr = target_address(tgt);
    uint32_t st = SDGetTargetIDMALinkSpeed(dev->DeviceHandle, 0, &addr, speed);
    CoreLogMessage(CORE_MSG_DEBUG, "GetFCTargetIIDMA: SDGetTargetLinkSpeed returned 0x%x (%s)", st,
                   SDGetErrorString(st));
    return st;
}

ZC_EXPORT uint32_t GetFCTargetLinkSpeed(const CoreDevice *dev, const CoreTarget *tgt, uint32_t *speed)
{
    // The lambda captures by reference, so a successful try writes straight to the caller's
    // *speed.
    return core_run_paced([&](ZeltaStatsPace *pace) { return GetFCTargetLinkSpeedPaced(dev, tgt, speed, pace); });
}

ZC_EXPORT uint32_t GetFCTargetLinkSpeedPaced(const CoreDevice *dev, const CoreTarget *tgt, uint32_t *speed,
                                             ZeltaStatsPace *pace)
{
    ZeltaPaceStart(pace);
    if (dev == nullptr || speed == nullptr)
        return 230;
    uint32_t result;
    // Tested before the target, so an unsupported chip answers 235 even when tgt is null.
    if (CoreGetKZPType(dev) <= 9) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFCTargetLinkSpeed: iiDMA not supported with HBA instance %d - %.32s",
                       dev->DeviceInstance, dev->DeviceNodeProperty.Model);
        *speed = 0;
        result = 235;
    } else if (tgt == nullptr) {
        *speed = 0;
        result = 232;
    } else {
        uint32_t local = 0;
        // Stands as the result when Waited is already 10 and the loop body never runs.
        result = SD_ERR_TARGET_GET_FAILED;
        // A call makes the try after the waits made so far and answers the
        // wait after it in the pace; the call after the tenth wait makes
        // none and answers the driver's failure.
        for (uint32_t i = pace->Waited; i < kReadTries; i++) {
            // Every path through the body leaves the loop or the function, so one call makes at
            // most one try; with Waited at 3, only i = 3 runs.
            uint32_t st = GetFCTargetIIDMA(dev, tgt, &local);
            if (st == 0) {
                *speed = local;
                result = 0;
                break;
            }
            // Only this one failure is worth waiting on; another status ends the query at once
            // with 230.
            if (st != SD_ERR_TARGET_GET_FAILED) {
                *speed = 0;
                result = 230;
                break;
            }
            pace->Wait = kRetryWaitSeconds;
            // This 0 means "call again after the wait", not success, so a caller must check the
            // pace before using *speed.
            return 0;
        }
        const uint8_t *w = tgt->DiscTargetProperty.WWPN;
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "GetFCTargetLinkSpeed: Target %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x iidma=0x%x Gbps", w[0],
                       w[1], w[2], w[3], w[4], w[5], w[6], w[7], local);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetFCTargetLinkSpeed: return %d (speed=0x%x)", result, *speed);
    return result;
}

ZC_EXPORT uint32_t SetFCTargetIIDMA(const CoreDevice *dev, const CoreTarget *tgt, uint32_t code)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SetFCTargetIIDMA: Enter with iiDMA=0x%x", code);
    if (dev == nullptr || tgt == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFCTargetIIDMA: Adapter not found.");
        return 8;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "SetFCTargetIIDMA: kzpType=%d Speed=0x%x", CoreGetKZPType(dev), code);
    // Refuses the code before the driver is touched; passing true makes kind 27 prove its 0x64
    // support.
    if (!inv_iidma_allowed(dev, code, true))
        return 233;
    WEXOLogMessage(CORE_MSG_DEBUG, "SetFCTargetIIDMA: making a request...");
    FcAddress addr = target_address(tgt);
    uint32_t st = SDSetTargetIDMALinkSpeed(dev->DeviceHandle, 0, 1, &addr, code);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetFCTargetIIDMA: SDSetTargetIDMALinkSpeed returned 0x%x (%s)", st,
                   SDGetErrorString(st));
    // Callers see only 231 for a driver failure; the status itself goes just to the log.
    return st == 0 ? 0 : 231;
}
