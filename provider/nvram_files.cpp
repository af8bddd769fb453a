// A port's NVRAM image saved to and restored from a file. The library
// makes and reads the file itself; the path is checked here first.
#include "prvdr.h"

namespace {

// The port's device, or null with the status to answer.
ZeltaDevice *portOf(uint64_t portHandle, const char *path, KRBN_FC_PRVDR_STATUS *status)
{
    uint8_t present = 0;
    *status = KRBN_FC_PRVDR_CheckIfFileAlreadyPresent(path, &present);
    if (*status != 0)
        return nullptr;
    ProtocolEntry *protocol = nullptr;
    *status = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, &protocol, false);
    return *status == 0 && protocol != nullptr ? &protocol->ZeltaDevice : nullptr;
}

} // namespace

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_PortConfigNVRAMToFile(uint32_t, uint64_t portHandle, const char *path)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    KRBN_FC_PRVDR_STATUS st = 0;
    ZeltaDevice *dev = portOf(portHandle, path, &st);
    if (dev != nullptr)
        st = ZELTA_SaveSingleAdapterNVRAMToFile(dev, path);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: status = %u", __func__, __LINE__, st);
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_PortUpdateNVRAMFromFile(uint32_t, uint64_t portHandle, const char *path)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    KRBN_FC_PRVDR_STATUS st = 0;
    ZeltaDevice *dev = portOf(portHandle, path, &st);
    if (dev != nullptr)
        st = ZELTA_UpdateAdapterNVRAMFromFile(dev, path);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: status = %u", __func__, __LINE__, st);
    PRVDR_EXIT();
    return st;
}
