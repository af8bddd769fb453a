// The flash utility library's frame: the lookup in the device update
// table with its log sink, the status map to the management library's
// codes, the update error of a region, the region buffer sized from the
// adapter's flash layout table, the family and function predicates, and
// the log, allocation and sleep services.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fcm/seams.h>
#include <fcm/zastrel_ids.h>

#include "../../core/core.h"
#include "xovfu_internal.h"

// The log callback of the entry selected last, or none.
XovfuLogFn g_xovfuLogMsg = nullptr;

namespace {

// Management-library codes of the statuses 0 to 35.
const uint32_t kCnaStatus[36] = {0,  37, 38, 39, 40, 41, 42, 43, 37, 44, 52, 45, 46, 47, 48, 47, 49, 50,
                                 51, 52, 53, 54, 55, 56, 57, 58, 59, 37, 37, 37, 37, 37, 37, 37, 60, 61};

struct RegionError {
    uint32_t region;
    uint32_t status;
};
const RegionError kUpdateErrors[] = {
    {XOVFU_REGION_FC_FW, 30},       {XOVFU_REGION_BOOT_07, 23},    {XOVFU_REGION_POMET_VPD_FC0, 33},
    {XOVFU_REGION_POMET_VPD_FC1, 33}, {XOVFU_REGION_VPD, 33},      {XOVFU_REGION_NIC_BOOT, 21},
    {XOVFU_REGION_ISCSI_BOOT, 22},  {XOVFU_REGION_CRBINIT, 20},    {XOVFU_REGION_BOOTLOADER, 19},
    {XOVFU_REGION_PEGTUNE, 11},     {XOVFU_REGION_V9M_FW, 24},     {XOVFU_REGION_FW, 24},
    {XOVFU_REGION_FCOE_BOOT, 23},   {XOVFU_REGION_MINIDUMP, 34},   {XOVFU_REGION_FCOE_FW, 31},
    {XOVFU_REGION_RESET_SEQ, 35},
};

void to_sink(int32_t level, const char *text)
{
    XovfuLogFn sink = g_xovfuLogMsg;
    if (sink != nullptr && level != 5)
        sink(level, text);
}

// The image routines' lines renamed to the utility's copies.
const FiRename kRenames[] = {
    {"ComputeChecksum", "xovfuComputeChecksum"},
    {"isCommonBIOSImage", "xovfuIsCommonBIOSImage"},
    {"UpdateImage", "xovfuUpdateImage"},
    {"isCommonEFIImage", "xovfuIsCommonEFIImage"},
    {"isCommonFCodeImage", "xovfuIsCommonFCodeImage"},
    {"ValidateEFI", "xovfuValidateEFI"},
    {"UpdateImageEFI", "xovfuUpdateImageEFI"},
    {"validateFCode", "xovfuValidateFCode"},
    {"updateImageFCode", "xovfuUpdateImageFCode"},
    {"ILT_Region_GetRegionByIndex", "xovfuILT_Region_GetRegionByIndex"},
    {"CardTypeComapre", "CardTypeCompare"},
};
const FiRoute kRoute = {to_sink, kRenames, sizeof(kRenames) / sizeof(kRenames[0]), false};
const FiRoute kQuietErrors = {to_sink, kRenames, sizeof(kRenames) / sizeof(kRenames[0]), true};

bool in_block(int32_t id, uint32_t base, uint32_t count)
{
    return id >= 0 && (uint32_t)id >= base && (uint32_t)id < base + count;
}

} // namespace

const FiRoute *xovfu_route() { return &kRoute; }
const FiRoute *xovfu_route_quiet_errors() { return &kQuietErrors; }

XovfuDeviceUpdateFunctions *xovfu_entry(uint32_t device_id)
{
    int32_t i = xovfu_position(device_id);
    return i < 0 ? nullptr : &gDeviceUpdateFunctions[i];
}

int32_t xovfu_position(uint32_t device_id)
{
    int32_t n = gDeviceUpdateFunctionCount;
    for (int32_t i = 0; i < n && i < XOVFU_MAX_DEVICES; i++)
        if (gDeviceUpdateFunctions[i].DeviceId == device_id)
            return i;
    return -1;
}

XovfuDeviceUpdateFunctions *xovfu_select(uint32_t device_id)
{
    XovfuDeviceUpdateFunctions *e = xovfu_entry(device_id);
    if (e != nullptr)
        g_xovfuLogMsg = e->LogMessage;
    return e;
}

uint32_t xovfu_read_region(XovfuDeviceUpdateFunctions *e, void *device, uint32_t device_id, uint32_t region,
                           uint8_t **buffer, uint32_t *size)
{
    *buffer = nullptr;
    *size = 0;
    uint32_t st = xovfuMakeFlashRegionBuffer(device, device_id, region, size, buffer);
    if (st != 0)
        return st;
    st = e->ReadFlashRegion != nullptr ? e->ReadFlashRegion(device, region, *size, *buffer) : 1;
    if (st != 0) {
        free(*buffer);
        *buffer = nullptr;
    }
    return st;
}

void xovfu_text(char *field, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(field, 24, fmt, ap);
    va_end(ap);
}

ZC_EXPORT uint32_t fcXOVFUStatusToCNAStatus(uint32_t status) { return status > 35 ? 37 : kCnaStatus[status]; }

ZC_EXPORT uint32_t xovfuGetUpdateErrorCode(uint32_t region, uint32_t)
{
    for (const RegionError &r : kUpdateErrors)
        if (r.region == region)
            return r.status;
    return XOVFU_STATUS_FAILURE;
}

ZC_EXPORT uint32_t xovfuMakeFlashRegionBuffer(void *device, uint32_t device_id, uint32_t region, uint32_t *size,
                                              uint8_t **buffer)
{
    if (size == nullptr || buffer == nullptr)
        return XOVFU_STATUS_MISSING_ARGUMENT;
    XovfuDeviceUpdateFunctions *e = xovfu_select(device_id);
    if (e == nullptr)
        return XOVFU_STATUS_UNKNOWN_DEVICE;
    uint32_t *table = nullptr, bytes = 0;
    uint32_t st = e->GetFlashLayoutTable != nullptr ? e->GetFlashLayoutTable(device, &table, &bytes) : 1;
    if (st != 0) {
        if (table != nullptr)
            CoreFree(table);
        return st;
    }
    // Entries past the table's own size are not read.
    uint32_t count = table != nullptr && bytes >= 8 ? table[1] : 0;
    if (table != nullptr && count > (bytes - 8) / 8)
        count = (bytes - 8) / 8;
    bool found = false;
    uint32_t length = 0;
    for (uint32_t i = 0; i < count && !found; i++) {
        uint32_t code = table[2 + 2 * i];
        xovfuLogMessage(0, "xovfuMakeFlashRegionBuffer (pFLT->Region[x].Region=%x region=%x", code, region);
        if (code == region) {
            found = true;
            length = table[3 + 2 * i];
        }
    }
    if (table != nullptr)
        CoreFree(table);
    if (!found)
        return XOVFU_STATUS_REGION_NOT_FOUND;
    uint8_t *b = static_cast<uint8_t *>(xovfuZMalloc(length != 0 ? length : 1));
    if (b == nullptr)
        return XOVFU_STATUS_NO_MEMORY;
    *size = length;
    *buffer = b;
    return 0;
}

ZC_EXPORT int32_t xovfuIsV9MDevice(int32_t id) { return in_block(id, ZDEV_FU_V9M_BASE, 4) ? 1 : 0; }
ZC_EXPORT int32_t xovfuIsPometDevice(int32_t id)
{
    return in_block(id, ZDEV_FU_POMET_BASE, 4) || id == (int32_t)ZDEV_FU_POMET_FC ? 1 : 0;
}
ZC_EXPORT int32_t xovfuIsDruneDevice(int32_t id) { return in_block(id, ZDEV_FU_DRUNE_BASE, 5) ? 1 : 0; }
ZC_EXPORT int32_t xovfuIsWandrelDevice(int32_t id) { return in_block(id, ZDEV_WANDREL_A, 2) ? 1 : 0; }
ZC_EXPORT int32_t xovfuIsNICDevice(int32_t id) { return (id & 0xF) == 0 ? 1 : 0; }
ZC_EXPORT int32_t xovfuIsFCOEDevice(int32_t id) { return (id & 0xF) == 1 ? 1 : 0; }
ZC_EXPORT int32_t xovfuIsISCSIDevice(int32_t id) { return (id & 0xF) == 2 ? 1 : 0; }
ZC_EXPORT int32_t xovfuIsRDMADevice(int32_t id) { return (id & 0xF) == 3 ? 1 : 0; }
ZC_EXPORT int32_t xovfuIsFCDevice(int32_t id) { return id == (int32_t)ZDEV_FU_POMET_FC ? 1 : 0; }

ZC_EXPORT void xovfuLogMessage(int32_t level, const char *format, ...)
{
    if (g_xovfuLogMsg == nullptr || level == 5 || format == nullptr)
        return;
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    to_sink(level, text);
}

ZC_EXPORT void *xovfuZMalloc(size_t size) { return calloc(1, size); }

ZC_EXPORT uint32_t xovfuOSSSleep(uint32_t seconds)
{
    fcm::sleep_us((unsigned long long)seconds * 1000000ULL);
    return 0;
}
