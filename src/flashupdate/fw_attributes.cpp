// Services of the online flash update: the attribute words of a RISC
// firmware image (handed to the driver for its activation check), the
// activation of newly written images with its waits while the adapter
// resets, and the management port of a multi-port adapter.
#include <string.h>

#include <vector>

#include "../flashimage/ilt.h"
#include "fu_internal.h"
#include "read_scope.h"

namespace {

const uint32_t kNullBuffer = 520;
const int kActivateTries = 30;
const uint32_t kActivateWaitSeconds = 20;

uint32_t header_word(const RiscFwHeader &h, int i)
{
    const uint8_t *p = h.Bytes + 4 * i;
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

bool is_mgmt_port(uint32_t port) { return port == 1 || port == 3; }

} // namespace

ZC_EXPORT uint32_t GetFirmwareAttribute(const uint8_t *image, uint32_t expected, uint64_t *attributes, uint32_t size)
{
    if (image == nullptr)
        return kNullBuffer;
    // A buffer too short for the header reads as a zeroed one: no chip
    // matches it.
    RiscFwHeader h;
    GetFirmwareHeader(&h, image, size);
    static const char *const names[] = {"Preamble0",    "Preamble1",  "StartAddress", "AddressLength",
                                        "Major",        "Minor",      "Subminor",     "Attributes",
                                        "SupportedChip", "ExtAttributes"};
    for (int i = 0; i < 10; i++)
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFirmwareAttribute: %s = 0x%x", names[i], header_word(h, i));
    WEXOLogMessage(CORE_MSG_DEBUG, "GetFirmwareAttribute: PostAmble = 0x%x", header_word(h, 29));
    if (header_word(h, 8) == expected && attributes != nullptr)
        *attributes = (uint64_t)header_word(h, 9) << 32 | header_word(h, 7);
    return 0;
}

ZC_EXPORT uint32_t ReadFirmwareHeaderFile(const char *path, uint32_t expected)
{
    if (path == nullptr)
        return 0;
    uint32_t size = 0;
    uint32_t st = getFileSize(path, &size);
    if (size < 1)
        return st;
    std::vector<uint8_t> file;
    st = fu_read_image_file(path, file);
    if (st == FU_ERR_NO_MEMORY)
        return 0;
    if (st != 0)
        return FU_ERR_OPEN;
    uint64_t attributes = 0;
    st = GetFirmwareAttribute(file.data(), expected, &attributes, (uint32_t)file.size());
    WEXOLogMessage(CORE_MSG_DEBUG, "ReadFirmwareFile: Firmware attributes = 0x%x", (uint32_t)attributes);
    return st;
}

ZC_EXPORT SDStatus AppActivateOnlineFlashUpdate(CoreDevice *dev)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    SDStatus st = SD_OK;
    for (int tries = 1; tries <= kActivateTries; tries++) {
        st = SDOnlineActivateFlashUpdate(dev->DeviceHandle);
        core_scope_forget();
        if (st == SD_OK) {
            WEXOLogMessage(CORE_MSG_DEBUG, "AppActivateOnlineFlashUpdate: Activated successfully.");
            return st;
        }
        if (st == SD_ERR_NOT_ACTIVATED)
            return st;
        if (st != 0x20000067u && st != SD_ERR_UNKNOWN) {
            WEXOLogMessage(CORE_MSG_DEBUG, "AppActivateOnlineFlashUpdate: Error (0x%x - %s).\n", st,
                           SDGetErrorString(st));
            return st;
        }
        // The chip or its management processor resets: wait and ask again.
        WEXOLogMessage(CORE_MSG_DEBUG, "AppActivateOnlineFlashUpdate: Try %d, status 0x%x (%s)", tries, st,
                       SDGetErrorString(st));
        OSSSleep(kActivateWaitSeconds);
    }
    return st;
}

ZC_EXPORT CoreDevice *GetAdapterMgmtPort(CoreDevice *dev)
{
    if (dev == nullptr)
        return nullptr;
    if (is_mgmt_port(GetPortIndex(dev)))
        return dev;
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr)
        return nullptr;
    char serial[64] = {0}, other[64] = {0};
    GetAdapterSerialNo(dev, serial);
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        memset(other, 0, sizeof other);
        GetAdapterSerialNo(d, other);
        if (strcmp(serial, other) == 0 && is_mgmt_port(GetPortIndex(d))) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterMgmtPort: Found management port.");
            return d;
        }
    }
    return nullptr;
}
