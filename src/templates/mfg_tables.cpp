// Manufacturing updates of the firmware tables: port handlers that admit
// an adapter by its family code and chip kind, all-adapter handlers that
// walk the device list, the manufacturing FC board configuration and jump
// area writers, and the RISC clock display.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <mutex>

#include "../config/adapter_lock.h"
#include "../core/reqfile.h"
#include "../flashupdate/flashupdate.h"
#include "../inventory/inventory.h"
#include "fwtables.h"
#include "nvram_image.h"

namespace {

// One admitted pair of family code and chip kind; kind 0 admits any.
struct Admit {
    uint32_t family, kind;
};

template <size_t N>
bool admitted(const Admit (&rows)[N], uint32_t family, uint32_t kind)
{
    for (const Admit &a : rows)
        if (a.family == family && (a.kind == 0 || a.kind == kind))
            return true;
    return false;
}

const Admit kPometPreload[] = {{3, 21}, {3, 24}, {7, 25}, {9, 27}};
const Admit kFcPreload[] = {{5, 12}};
const Admit kBoardConfig[] = {{3, 21}, {3, 24}, {7, 25}, {8, 25}, {9, 27}};
const Admit kJumpArea[] = {{3, 21}, {3, 24}, {7, 25}, {9, 27}};
const Admit kSerdesArea[] = {{3, 12}};

// The all-adapter handlers' own admissions.
const Admit kAllPometPreload[] = {{3, 21}, {3, 24}, {7, 25}};
const Admit kAllBoardConfig[] = {{3, 21}, {3, 24}, {7, 25}};
const Admit kAllSerdesArea[] = {{3, 0}};

using Writer = uint32_t (*)(CoreDevice *dev, const char *path);

template <size_t N>
uint32_t port_handler(CoreDevice *dev, const char *path, uint32_t family, const Admit (&rows)[N], Writer write,
                      uint32_t refusal)
{
    if (dev == nullptr) {
        fwt_show(kFwtNoAdapter, true);
        return refusal;
    }
    if (isVirtualPortHBA(dev) != 0 || !admitted(rows, family, CoreGetKZPType(dev)))
        return refusal;
    return write(dev, path);
}

uint32_t board_writer(CoreDevice *dev, const char *path) { return UpdateFCBoardCfgFromDatFile(dev, FWT_BOARD, path); }

using PortHandler = uint32_t (*)(CoreDevice *dev, const char *path, uint32_t family);

template <size_t N>
uint32_t all_handler(const char *path, uint32_t family, uint32_t ssdid_filter, const Admit (&rows)[N],
                     PortHandler handler, uint32_t failure)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        fwt_show(kFwtNoHba, true);
        return FWT_ERR_NO_DEVICE;
    }
    uint32_t rc = fwt_check_file(path);
    if (rc != 0)
        return rc;
    bool failed = false;
    for (CoreDevice *dev = list->DeviceHead; dev != nullptr; dev = dev->Next) {
        if (isVirtualPortHBA(dev) != 0 || !admitted(rows, family, CoreGetKZPType(dev)))
            continue;
        if (ssdid_filter != 0xFFFF) {
            uint32_t ssvid = core_nvram_image_value(dev, CoreImage::Current, 127);
            uint32_t ssdid = core_nvram_image_value(dev, CoreImage::Current, 128);
            if (ssdid != ssdid_filter) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Skipping HBA 0x%4X 0x%4X", ssvid, ssdid);
                continue;
            }
        }
        uint32_t status = CheckAdapterFlashUpdateStatus(dev, 0);
        if (status != 1 && status != 3)
            continue;
        rc = handler(dev, path, family);
        if (rc != 0)
            failed = true;
    }
    return failed ? failure : rc;
}

} // namespace

ZC_EXPORT uint32_t PDWKUpdateFirmwarePreloadTableFromFileToPometHBAPort(CoreDevice *dev, const char *path,
                                                                      uint32_t family)
{
    return port_handler(dev, path, family, kPometPreload, UpdateAdapterFirmwareTableFromFile, FWT_ERR_PRELOAD);
}

ZC_EXPORT uint32_t PDWKUpdateFirmwarePreloadTableFromFileToFCHBAPort(CoreDevice *dev, const char *path,
                                                                   uint32_t family)
{
    return port_handler(dev, path, family, kFcPreload, UpdateAdapterFirmwareTableFromFile, FWT_ERR_PRELOAD);
}

ZC_EXPORT uint32_t PDWKUpdateFirmwarePreloadTableFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t family)
{
    if (dev == nullptr || isVirtualPortHBA(dev) != 0) {
        fwt_show(kFwtNoAdapter, true);
        return FWT_ERR_PRELOAD;
    }
    if (family == 3 || family == 7 || family == 9)
        return PDWKUpdateFirmwarePreloadTableFromFileToPometHBAPort(dev, path, family);
    if (family == 5)
        return PDWKUpdateFirmwarePreloadTableFromFileToFCHBAPort(dev, path, family);
    return FWT_ERR_PRELOAD;
}

ZC_EXPORT uint32_t PDWKUpdateFCBoardConfigFromFileToHBAPort(const CoreDevice *dev, const char *path,
                                                             uint32_t family)
{
    // The board writer changes nothing in the record.
    return port_handler(const_cast<CoreDevice *>(dev), path, family, kBoardConfig, board_writer, FWT_ERR_SERDES);
}

ZC_EXPORT uint32_t PDWKUpdatePreloadTableJumpAreaFromFileToHBAPort(CoreDevice *dev, const char *path,
                                                                 uint32_t family)
{
    return port_handler(dev, path, family, kJumpArea, UpdateAdapterFlashJumpTableFromFile, FWT_ERR_JUMP);
}

ZC_EXPORT uint32_t PDWKUpdateFCSerdesAreaFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t family)
{
    return port_handler(dev, path, family, kSerdesArea, UpdateAdapterSerdesRegionFromFile, FWT_ERR_SERDES);
}

ZC_EXPORT uint32_t PDWKUpdateFirmwarePreloadTableFromFileToAllPometHBAs(const char *path, uint32_t family,
                                                                      uint32_t ssdid)
{
    return all_handler(path, family, ssdid, kAllPometPreload, PDWKUpdateFirmwarePreloadTableFromFileToPometHBAPort,
                       FWT_ERR_PRELOAD);
}

ZC_EXPORT uint32_t PDWKUpdateFirmwarePreloadTableFromFileToAllFCHBAs(const char *path, uint32_t family,
                                                                   uint32_t ssdid)
{
    return all_handler(path, family, ssdid, kFcPreload, PDWKUpdateFirmwarePreloadTableFromFileToFCHBAPort,
                       FWT_ERR_PRELOAD);
}

ZC_EXPORT uint32_t PDWKUpdateFirmwarePreloadTableFromFileToAllHBAs(const char *path, uint32_t family, uint32_t ssdid)
{
    if (GetMyDeviceList() == nullptr || GetMyDeviceList()->DeviceHead == nullptr) {
        fwt_show(kFwtNoHba, true);
        return FWT_ERR_NO_DEVICE;
    }
    uint32_t rc = fwt_check_file(path);
    if (rc != 0)
        return rc;
    if (family == 5)
        return PDWKUpdateFirmwarePreloadTableFromFileToAllFCHBAs(path, family, ssdid);
    if (family == 3 || family == 7)
        return PDWKUpdateFirmwarePreloadTableFromFileToAllPometHBAs(path, family, ssdid);
    return rc;
}

ZC_EXPORT uint32_t PDWKUpdateFCBoardConfigFromFileToAllHBAs(const char *path, uint32_t family, uint32_t ssdid)
{
    return all_handler(
        path, family, ssdid, kAllBoardConfig,
        [](CoreDevice *d, const char *p, uint32_t f) { return PDWKUpdateFCBoardConfigFromFileToHBAPort(d, p, f); },
        FWT_ERR_SERDES);
}

ZC_EXPORT uint32_t PDWKUpdatePreloadTableJumpAreaFromFileToAllHBAs(const char *path, uint32_t family,
                                                                 uint32_t ssdid)
{
    return all_handler(path, family, ssdid, kJumpArea, PDWKUpdatePreloadTableJumpAreaFromFileToHBAPort,
                       FWT_ERR_SERDES);
}

ZC_EXPORT uint32_t PDWKUpdateFCSerdesAreaFromFileToAllHBAs(const char *path, uint32_t family, uint32_t ssdid)
{
    return all_handler(path, family, ssdid, kAllSerdesArea, PDWKUpdateFCSerdesAreaFromFileToHBAPort,
                       FWT_ERR_SERDES);
}

ZC_EXPORT uint32_t UpdateFCBoardCfgFromDatFile(const CoreDevice *dev, uint32_t region, const char *path)
{
    if (dev == nullptr)
        return FWT_ERR_NO_DEVICE;
    if (isVirtualPortHBA(dev) != 0)
        return FWT_ERR_VIRTUAL;
    if (isAdapterSupported(dev, nullptr) == 0)
        return FWT_ERR_NOT_SUPPORTED;
    uint32_t rc = fwt_check_file_quiet(path);
    if (rc != 0)
        return rc;
    AdapterConfigLock config(dev);
    std::lock_guard<std::recursive_mutex> flash(FlashWriteLock());
    FwtBuffer table;
    rc = fwt_read_copy(dev, region, table);
    if (rc == FWT_ERR_NO_MEMORY)
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateFCBoardCfgFromDatFile: Unable to allocate memory for flash buffer!");
    if (rc != 0)
        return rc;
    rc = updatePometFCBoardCfgBuffer(dev, path, table.data, table.size, region);
    if (rc != 0)
        return rc;
    tavpPrint(fwt_format("Updating FC board config of HBA instance %u (%s)...", dev->DeviceInstance,
                         fwt_model(dev).c_str())
                  .c_str());
    SDStatus st = AppUpdateOptionRomEx2(dev, table.data, region, table.size, 1);
    tavpDiagnosticsPrint(st == SD_OK || st == SD_ERR_NOT_ACTIVATED ? "Success" : "Failed");
    if (st == SD_OK)
        return 0;
    return st == SD_ERR_NOT_ACTIVATED ? FWT_REBOOT : st;
}

ZC_EXPORT uint32_t UpdateAdapterFlashJumpTableFromFile(CoreDevice *dev, const char *path)
{
    uint32_t kind = CoreGetKZPType(dev);
    uint32_t rc =
        fwt_refusal(dev, kFwtNoAdapter, kFwtOptionVirtual, kind == 21 || kind == 24 || kind == 25 || kind == 27, false);
    if (rc != 0)
        return rc;
    rc = fwt_check_file(path);
    if (rc != 0)
        return rc;
    uint32_t region = kind == 25 ? FWT_JUMP_K25 : FWT_JUMP;
    AdapterConfigLock config(dev);
    std::lock_guard<std::recursive_mutex> flash(FlashWriteLock());
    FwtBuffer table;
    rc = fwt_read_for_update(dev, region, path, table);
    if (rc != 0)
        return rc;
    rc = updateFlashJumpTableBuffer(dev, path, table.data, table.size, region);
    if (rc != 0) {
        static const FwtOutcome own[] = {{12, {nullptr, FwtArgs::None}}};
        fwt_show(fwt_outcome(rc, dev, path, own, {"Unable to read file %s (Read error) !", FwtArgs::File}), true);
        return rc;
    }
    fwt_print(fwt_format("Updating FC Preload Table Jump Area of HBA instance %u - %s...", dev->DeviceInstance,
                         fwt_model(dev).c_str()));
    SDStatus st = AppUpdateOptionRomEx2(dev, table.data, region, table.size, 0);
    if (st == SD_OK || st == SD_ERR_NOT_ACTIVATED) {
        fwt_show("Success", false, 1);
        return 0;
    }
    fwt_show(fwt_write_failure("FC Preload table jump area", dev, st), true);
    return FWT_ERR_JUMP;
}

namespace {

// Leaves the region in "VRD907FWA.bin" of the working directory: a new
// file of this process (0600, no link followed) renamed over the name.
uint32_t leave_region_file(const uint8_t *data, uint32_t size)
{
    char tmp[] = "VRD907FWA.bin.XXXXXX";
    int fd = mkstemp(tmp);
    if (fd < 0) {
        WEXOLogMessage(CORE_MSG_ERROR, "Unable to open file '%s' for writing!", "VRD907FWA.bin");
        return 1;
    }
    bool ok = core_write_all(fd, data, size);
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp, "VRD907FWA.bin") == 0)
        return 0;
    unlink(tmp);
    WEXOLogMessage(CORE_MSG_ERROR, "Unable to open file '%s' for writing!", "VRD907FWA.bin");
    return 1;
}

} // namespace

ZC_EXPORT uint32_t GetAdapterCoreSpeedInfo(CoreDevice *dev)
{
    if (dev == nullptr) {
        fwt_show(kFwtNoHba, true);
        return FWT_ERR_NO_DEVICE;
    }
    if (fwt_no_tables(CoreGetKZPType(dev)))
        return FWT_ERR_KIND;
    uint32_t region = fwt_preload_region(dev);
    FwtSharedRelease release;
    uint32_t size = 0;
    uint32_t rc = fwt_read_shared(dev, region, &size);
    if (rc != 0)
        return rc;
    // The clock is read from the region in memory; the file is only left
    // behind, as the display always did.
    rc = leave_region_file(g_ptrOptionROMData, size);
    if (rc != 0)
        return rc;
    PrintHBAHeader(dev);
    rc = RetrieveFwPreloadSignature(dev, g_ptrOptionROMData, 0, size);
    if (rc != 0) {
        tavpPrint("RISC Clock (Mhz): Unknown");
        return rc;
    }
    rc = RetrieveFwPreloadVersion(dev, g_ptrOptionROMData, 0, size);
    if (rc != 0)
        return rc;
    if (GetFwPreloadVersion() == nullptr)
        return FWT_ERR_PRELOAD_NO_RECORD;
    if (size < 92) {
        tavpPrint("RISC Clock (Mhz): Unknown");
        return 0;
    }
    const uint8_t *c = g_ptrOptionROMData + 88;
    uint32_t clock = (uint32_t)c[0] | (uint32_t)c[1] << 8 | (uint32_t)c[2] << 16 | (uint32_t)c[3] << 24;
    std::string line = clock == 0 ? "RISC Clock (Mhz): *" : fwt_format("RISC Clock (Mhz): %u", clock);
    tavpPrint(line.c_str());
    return 0;
}

ZC_EXPORT uint32_t DisplayAllAdaptersCoreSpeedInfo(void)
{
    if (bXmlOutPut != 0)
        return FWT_ERR_XML_MODE;
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        fwt_show(kFwtNoAdapter, true);
        return FWT_ERR_NO_DEVICE;
    }
    uint32_t result = 0;
    char previous[33] = {0};
    for (CoreDevice *dev = list->DeviceHead; dev != nullptr; dev = dev->Next) {
        if (isVirtualPortHBA(dev) != 0)
            continue;
        char serial[64] = {0};
        GetAdapterSerialNo(dev, serial);
        serial[32] = '\0';
        if (strcmp(serial, previous) == 0)
            continue;
        memcpy(previous, serial, sizeof previous);
        uint32_t rc = GetAdapterCoreSpeedInfo(dev);
        if (rc != 0)
            result = rc;
    }
    return result;
}
