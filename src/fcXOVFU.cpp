// Glue between the flash utility library and the rest of the management
// library: the device update table and the callbacks registered in it,
// through which the utility reads and writes flash regions, reads the
// region list, logs and learns the running firmware version.
#include <stdio.h>
#include <string.h>

#include <mutex>

#include <fcm/zastrel_ids.h>

#include "flashupdate/flashupdate.h"
#include "zelta/zelta.h"
#include "flashimage/flashimage.h"

XovfuDeviceUpdateFunctions gDeviceUpdateFunctions[XOVFU_MAX_DEVICES];
int32_t gDeviceUpdateFunctionCount = 0;

namespace {

std::mutex g_registration;

const ZeltaDevice *zdev(const void *device) { return static_cast<const ZeltaDevice *>(device); }

// The region writer takes a device record; only the handle and instance
// of the port are needed.
void core_view(const ZeltaDevice *zd, CoreDevice *out)
{
    memset(out, 0, sizeof(*out));
    out->DeviceHandle = zd->DeviceHandle;
    out->DeviceInstance = zd->Instance;
}

} // namespace

ZC_EXPORT uint32_t fcXOVFUReadFlashRegion(void *device, uint32_t region, uint32_t size, uint8_t *buffer)
{
    ZeltaProfile p("fcXOVFUReadFlashRegion");
    ZLOG_D("fcXOVFUReadFlashRegion: (  region=%d, bufsize=%d .. )", (int)region, (int)size);
    if (device == nullptr)
        return 1;
    SDStatus st = SDGetOptionRomEx(zdev(device)->DeviceHandle, 0, buffer, size, region);
    if (st != SD_OK) {
        ZLOG_W("fcXOVFUReadFlashRegion: SDGetOptionRomEx( 0x%X, %u ) failed with error %u", region, size, st);
        return 1;
    }
    return 0;
}

ZC_EXPORT uint32_t fcXOVFUWriteFlashRegion(void *device, uint32_t region, uint32_t size, uint8_t *buffer)
{
    ZeltaProfile p("fcXOVFUWriteFlashRegion");
    ZLOG_D("fcXOVFUWriteFlashRegion: Write Flash Region call xov_v9m_write_flash_region( 0x%2.2x, %u, ..)", region,
           size);
    if (device == nullptr)
        return 1;
    CoreDevice view;
    core_view(zdev(device), &view);
    SDStatus st = AppUpdateOptionRomEx2(&view, buffer, region, size, 1);
    if (st != SD_OK) {
        ZLOG_W("fcXOVFUWriteFlashRegion: AppUpdateOptionRomEx2( x%X, %u ) failed with error %u", region, size, st);
        return 1;
    }
    ZLOG_D("fcXOVFUWriteFlashRegion: Write Flash Region 0x%2.2x Success", region);
    return 0;
}

ZC_EXPORT uint32_t fcXOVFUGetFlashLayoutTable(void *device, uint32_t **table, uint32_t *size)
{
    if (table != nullptr)
        *table = nullptr;
    if (size != nullptr)
        *size = 0;
    ZeltaProfile p("fcXOVFUGetFlashLayoutTable");
    if (device == nullptr || table == nullptr || size == nullptr)
        return 1;
    uint32_t handle = zdev(device)->DeviceHandle;
    uint32_t probe[4] = {0, 0, 0, 0};
    SDStatus st = SDGetOptionRomLayout(handle, 0, probe);
    if (st != SD_OK && st != SD_ERR_BUFFER_TOO_SMALL) {
        ZLOG_W("fcXOVFUGetFlashLayoutTable: SDGetOptionRomLayout( ) failed with error %u", st);
        return 1;
    }
    uint32_t count = probe[1];
    uint64_t bytes = 8 + 8 * (uint64_t)count;
    uint32_t *t = static_cast<uint32_t *>(CoreZMalloc(bytes));
    if (t == nullptr)
        return 1;
    t[1] = count;
    st = SDGetOptionRomLayout(handle, 0, t);
    if (st != SD_OK) {
        ZLOG_W("fcXOVFUGetFlashLayoutTable: SDGetOptionRomLayout( ) -2- failed with error %u", st);
        CoreFree(t);
        return 1;
    }
    *table = t;
    *size = (uint32_t)bytes;
    return 0;
}

// The text arrives formatted: it is logged as it is, never as a format.
ZC_EXPORT void fcXOVFULogMsg(int32_t level, const char *text)
{
    if (text == nullptr)
        return;
    switch (level) {
    case 0:
        LogDebug(__FILE__, __LINE__, "%s", text);
        break;
    case 1:
        LogInfo(__FILE__, __LINE__, "%s", text);
        break;
    case 2:
        LogWarning(__FILE__, __LINE__, "%s", text);
        break;
    case 3:
        LogError(__FILE__, __LINE__, "%s", text);
        break;
    default:
        break;
    }
}

ZC_EXPORT uint32_t fcXOVFUGetRunningFirmwareVersion(void *device, uint32_t *major, uint32_t *minor, uint32_t *sub)
{
    uint32_t parts[3] = {0, 0, 0};
    int got = 0;
    if (device != nullptr) {
        char text[sizeof(zdev(device)->DeviceNodeProperty.FirmwareVersion) + 1];
        memcpy(text, zdev(device)->DeviceNodeProperty.FirmwareVersion, sizeof(text) - 1);
        text[sizeof(text) - 1] = '\0';
        got = sscanf(text, "%u.%u.%u", &parts[0], &parts[1], &parts[2]);
    }
    if (major != nullptr)
        *major = parts[0];
    if (minor != nullptr)
        *minor = parts[1];
    if (sub != nullptr)
        *sub = parts[2];
    return got == 3 ? 0 : 1;
}

ZC_EXPORT void fcXOVFUInit(void)
{
    std::lock_guard<std::mutex> g(g_registration);
    for (uint16_t id : zastrel::kFlashUtilityDevices) {
        bool known = false;
        for (int32_t i = 0; i < gDeviceUpdateFunctionCount; i++)
            known = known || gDeviceUpdateFunctions[i].DeviceId == id;
        if (known || gDeviceUpdateFunctionCount >= XOVFU_MAX_DEVICES)
            continue;
        XovfuDeviceUpdateFunctions &e = gDeviceUpdateFunctions[gDeviceUpdateFunctionCount];
        e.DeviceId = id;
        e.ReadFlashRegion = fcXOVFUReadFlashRegion;
        e.WriteFlashRegion = fcXOVFUWriteFlashRegion;
        e.GetFlashLayoutTable = fcXOVFUGetFlashLayoutTable;
        e.LogMessage = fcXOVFULogMsg;
        e.GetRunningFirmwareVersion = fcXOVFUGetRunningFirmwareVersion;
        gDeviceUpdateFunctionCount++;
    }
}
