// Firmware dumps and the firmware trace buffer of the FC_ layer: the
// buffers are sized from the access library's answer and handed to the
// caller, who releases them with ZELTA_FreeMem.
#include <string.h>

#include "../zelta/zelta.h"

namespace {

// The first dump call only learns the size, or the dump file's path.
const uint32_t kDumpProbeSize = 260;
const SDStatus kDumpInFile = 0x20000110u;

CoreDevice *device_by_handle(uint32_t handle)
{
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (d->DeviceHandle == handle)
            return d;
    return nullptr;
}

uint32_t translate_dump_status(SDStatus st)
{
    switch (st) {
    case SD_ERR_BUFFER_TOO_SMALL:
        return ZELTA_ERR_BUFFER_TOO_SMALL;
    case SD_ERR_NOT_SUPPORTED:
        return ZELTA_ERR_NOT_SUPPORTED;
    case SD_ERR_OUT_OF_MEMORY:
        return ZELTA_ERR_NO_MEMORY;
    case 0x2000007Bu:
        return ZELTA_ERR_ADAPTER_NOT_READY;
    case 0x200000AEu:
        return ZELTA_ERR_FWDUMP_DISABLED;
    case 0x200000A8u:
        return ZELTA_ERR_NO_FWDUMP;
    default:
        return 0xFFFFFFFFu;
    }
}

// The driver wrote the dump into a file whose path starts the buffer:
// the buffer is replaced by the file's contents.
uint32_t read_dump_file(uint8_t **p, uint32_t *s)
{
    char path[kDumpProbeSize];
    memcpy(path, *p, sizeof(path) - 1);
    path[sizeof(path) - 1] = '\0';
    CoreFree(*p);
    *p = nullptr;
    uint32_t length = 0;
    if (CoreReadFileToBuffer(p, path, &length) != 0)
        return 0xFFFFFFFFu;
    *s = length;
    return 0;
}

} // namespace

ZC_EXPORT uint32_t FC_SDGetFwDump(uint32_t handle, uint16_t port, void *buffer, uint32_t *size)
{
    ZeltaProfile p("FC_SDGetFwDump");
    ZLOG_D("FC_SDGetFwDump() : SDGetFwDump() Device = %u", handle);
    SDStatus st = SDGetFwDump(handle, port, buffer, size);
    if (st != SD_OK)
        ZLOG_D("FC_SDGetFwDump(): SDGetFwDump() call returned failure = %u", st);
    return st;
}

ZC_EXPORT uint32_t FC_SDGetFwDump2(uint32_t handle, uint16_t port, uint8_t **buffer, uint32_t *size)
{
    ZeltaProfile prof("FC_SDGetFwDump2");
    CoreDevice *d = device_by_handle(handle);
    if (d == nullptr) {
        ZLOG_D("FC_SDGetFwDump2: DeviceNumber '%u' is not found!", handle);
        return ZELTA_ERR_NULL_PORT;
    }
    if (CoreGetKZPType(d) < 16) {
        ZLOG_D("FC_SDGetFwDump2: Option is unsupported with selected HBA (Instance %d - %s)!", (int)d->DeviceInstance,
               d->DeviceNodeProperty.Model);
        return ZELTA_ERR_ADAPTER_UNSUPPORTED;
    }
    if (buffer == nullptr || size == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    *size = kDumpProbeSize;
    *buffer = static_cast<uint8_t *>(CoreZMalloc(kDumpProbeSize));
    if (*buffer == nullptr) {
        ZLOG_E("FC_SDGetFwDump2(): Could not allocate enough memory");
        return ZELTA_ERR_NO_MEMORY;
    }
    SDStatus st = SDGetFwDump(handle, port, *buffer, size);
    if (st == kDumpInFile) {
        uint32_t result = read_dump_file(buffer, size);
        if (result == 0)
            ZLOG_D("FC_SDGetFwDump2(): SDGetFwDump call ret = %u, *pBufferSize = %u, returning ZELTA_SCUCCESS", st,
                   *size);
        return result;
    }
    if (st != SD_OK && st != SD_ERR_BUFFER_TOO_SMALL) {
        ZLOG_D("FC_SDGetFwDump2(): SDGetFwDump call failed with ret = %u", st);
        return translate_dump_status(st);
    }
    ZLOG_D("FC_SDGetFwDump2(): pBufferSize = %u, ret = %X", *size, st);
    CoreFree(*buffer);
    // A dump of no bytes still gets a block, so that the second call and
    // the caller see a buffer.
    *buffer = static_cast<uint8_t *>(CoreZMalloc(*size != 0 ? *size : 1));
    if (*buffer == nullptr) {
        ZLOG_E("FC_SDGetFwDump2(): Could not allocate enough memory");
        return ZELTA_ERR_NO_MEMORY;
    }
    st = SDGetFwDump(handle, port, *buffer, size);
    if (st == SD_OK && *size == 0) {
        // The driver answered, but it holds no dump for the port.
        ZLOG_D("FC_SDGetFwDump2(): no firmware dump available");
        return ZELTA_ERR_NO_FWDUMP;
    }
    if (st == SD_OK)
        return 0;
    if (st == kDumpInFile)
        return read_dump_file(buffer, size);
    ZLOG_D("FC_SDGetFwDump2(): SDGetFwDump() call returned failure = %u", st);
    return translate_dump_status(st);
}

ZC_EXPORT uint32_t FC_SDGetTraceBuffer(uint32_t handle, uint8_t **buffer, uint32_t *size)
{
    ZeltaProfile prof("FC_SDGetTraceBuffer");
    if (buffer == nullptr || size == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    ZLOG_D("FC_SDGetTraceBuffer() : SDGetFwDump() Device = %u", handle);
    ZLOG_D("FC_SDGetTraceBuffer(): pBufferSize = %u", *size);
    *buffer = static_cast<uint8_t *>(CoreZMalloc(*size));
    if (*buffer == nullptr) {
        ZLOG_E("FC_SDGetTraceBuffer(): Could not allocate enough memory for org size");
        return ZELTA_ERR_NO_MEMORY;
    }
    SDStatus st = SDGetTraceBuffer(handle, *buffer, size);
    if (st != SD_ERR_BUFFER_TOO_SMALL)
        return st;
    CoreFree(*buffer);
    ZLOG_D("FC_SDGetTraceBuffer(): New pBufferSize = %u", *size);
    *buffer = static_cast<uint8_t *>(CoreZMalloc(*size));
    if (*buffer == nullptr) {
        ZLOG_E("FC_SDGetTraceBuffer(): Could not allocate enough memory for new size");
        return st;
    }
    st = SDGetTraceBuffer(handle, *buffer, size);
    if (st != SD_OK)
        ZLOG_D("FC_SDGetTraceBuffer(): SDGetTraceBuffer() call returned failure = %u", st);
    return st;
}

ZC_EXPORT uint32_t FC_SDGetMPIFwDump(uint32_t handle)
{
    ZeltaProfile prof("FC_SDGetMPIFwDump");
    CoreDevice *d = device_by_handle(handle);
    if (d == nullptr) {
        ZLOG_D("FC_SDGetMPIFwDump: DeviceNumber '%u' is not found!", handle);
        return ZELTA_ERR_NULL_PORT;
    }
    if (CoreGetKZPType(d) < 16) {
        ZLOG_D("FC_SDGetMPIFwDump: Option is unsupported with selected HBA (Instance %d - %s)!",
               (int)d->DeviceInstance, d->DeviceNodeProperty.Model);
        return ZELTA_ERR_ADAPTER_UNSUPPORTED;
    }
    ZLOG_D("FC_SDGetMPIFwDump() WWNN = %s", ZeltaWwnText(d->DeviceNodeProperty.WWNN).text);
    ZLOG_D("FC_SDGetMPIFwDump() WWPN = %s", ZeltaWwnText(d->DevicePortProperty.WWPN).text);
    return 0;
}
