// The personality of the converged adapter family: Fibre Channel (0) or
// converged (1), kept in the adapter's feature configuration area.
#include "prvdr.h"

using namespace krbn_prvdr;

namespace {

constexpr uint32_t kUnsupportedHba = 121;

// The device of the adapter's first FC port; false with the answer when
// the operation ends here (the resolver's status, or 0 without protocol
// entry).
bool adapterDevice(uint64_t adapterHandle, ZeltaDevice **device, KRBN_FC_PRVDR_STATUS *answer)
{
    ProtocolEntry *protocol = nullptr;
    *device = nullptr;
    *answer = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(adapterHandle, nullptr, nullptr, &protocol, true);
    if (*answer != 0 || protocol == nullptr)
        return false;
    *device = &protocol->ZeltaDevice;
    return true;
}

} // namespace

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPersonalityType(uint32_t, uint64_t adapterHandle, uint8_t *personality)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ZeltaDevice *d = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (personality == nullptr) {
        st = KRBN_FC_PRVDR_INVALID_PARAMETER;
    } else if (adapterDevice(adapterHandle, &d, &st)) {
        if (!CoreIsPomet(d)) {
            *personality = 0;
        } else {
            st = ZELTA_GetPersonalityType(d, personality);
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: ZELTA_GetPersonalityType status = %u, personality = %u", __func__,
                     __LINE__, st, *personality);
        }
    }
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetPersonalityType(uint32_t, uint64_t adapterHandle, uint8_t personality)
{
    PRVDR_ENTER();
    // The change rewrites the adapter's feature area under the records the
    // listings read.
    KrbnFcTreeWriteGuard tree;
    ZeltaDevice *d = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (adapterDevice(adapterHandle, &d, &st)) {
        if (!CoreIsPomet(d)) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Unsupported HBA", __func__, __LINE__);
            st = kUnsupportedHba;
        } else {
            const uint32_t option = ZELTA_CheckPometPersonalityChangeOption(d);
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: ZELTA_CheckPometPersonalityChangeOption = %u", __func__, __LINE__,
                     option);
            if ((option & 0xFF) == 0) {
                LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Personality change not allowed", __func__, __LINE__);
                st = kUnsupportedHba;
            } else if ((option & 0xFF) == 1) {
                st = ZELTA_ChangePersonalityType(d, personality);
            } else {
                // No permission value (a virtual port): its answer, nothing changed.
                st = option;
            }
        }
    }
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: status = %u", __func__, __LINE__, st);
    PRVDR_EXIT();
    return st;
}
