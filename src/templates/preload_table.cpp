// The firmware preload table saved to a ".dat" file and written back from
// one, a region dump converted to a ".dat" file, and the pass that brings
// every adapter up to its payload file.
#include <string.h>

#include <mutex>

#include "../config/adapter_lock.h"
#include "../config/config_areas.h"
#include "../core/reqfile.h"
#include "../flashupdate/flashupdate.h"
#include "fwarea_internal.h"
#include "fwtables.h"

namespace {

uint32_t preload_template(const CoreDevice *dev)
{
    switch (CoreGetKZPType(dev)) {
    case 12: return FWAREA_TMPL_FWAREA;
    case 15: return GetAdapterChipRevision(dev) == 1 ? FWAREA_TMPL_WANDREL_A0 : FWAREA_TMPL_WANDREL;
    case 21:
    case 24: return FWAREA_TMPL_FWAREA_M8;
    case 25: return FWAREA_TMPL_PRELOAD_K4;
    default: return FWAREA_TMPL_PRELOAD_K5;
    }
}

// The expected size of a chip kind's table; only logged.
uint32_t expected_size(uint32_t kind)
{
    switch (kind) {
    case 12: return 0x10000;
    case 15: return 0x40000;
    case 21:
    case 24: return 0x30000;
    default: return 0x20000;
    }
}

} // namespace

ZC_EXPORT uint32_t SaveFwAreaDataToFile(CoreDevice *dev, const char *path)
{
    uint32_t ssvid = 0, ssdid = 0;
    uint32_t rc = fwt_save_checks(dev, FWT_ERR_KIND, &ssvid, &ssdid);
    if (rc != 0)
        return rc;
    uint32_t kind = CoreGetKZPType(dev);
    uint32_t region = fwt_preload_region(dev);
    FwtBuffer table;
    rc = fwt_read_copy(dev, region, table);
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SaveFwAreaDataToFile: Unable to get current firmware area of HBA instance %d!",
                       (int)dev->DeviceInstance);
        return rc;
    }
    // A chip kind without a template goes on with no name, which the check
    // cannot open.
    char tmpl[256] = {0};
    if (fwt_table_kind(kind)) {
        rc = FindFWAreaTemplateDir(tmpl, ssdid, ssvid, preload_template(dev));
        if (rc != 0)
            return rc;
    }
    rc = ValidateFwAreaBufferForSaveToFileOperation(dev, tmpl, table.data, table.size, region);
    if (rc != 0)
        return rc;
    fwt_print(fwt_format("Saving current FW preload table of HBA %u - %s to %s...", dev->DeviceInstance,
                         fwt_model(dev).c_str(), path != nullptr ? path : ""));
    rc = WriteFwAreaBufferToFile(table.data, tmpl, path, ssdid, ssvid, table.size);
    if (rc != 0)
        return rc;
    rc = RetrieveFwPreloadVersion(dev, table.data, 1, table.size);
    if (rc == 0 && GetFwPreloadVersion() == nullptr)
        rc = FWT_ERR_PRELOAD_FILE;
    return rc;
}

ZC_EXPORT uint32_t SaveAdapterFirmwareTableToFile(CoreDevice *dev, const char *path)
{
    uint32_t rc = fwt_refusal(dev, kFwtNoHba, kFwtIgnoredVirtual, true, false);
    if (rc != 0)
        return rc;
    rc = SaveFwAreaDataToFile(dev, path);
    if (rc == 0) {
        const FwPreloadVersion *v = GetFwPreloadVersion();
        if (CoreGetKZPType(dev) < 12 || v == nullptr)
            fwt_show(fwt_format("Firmware preload table of HBA %u saved successfully.", dev->DeviceInstance), false, 0);
        else
            fwt_show(fwt_format("Firmware preload table %d.%02d.%02d of HBA %u saved successfully.",
                                v->FileVersion[0], v->FileVersion[1], v->FileVersion[2], dev->DeviceInstance),
                     false, 0);
        return 0;
    }
    static const FwtMessage fallback = {"Unable to save firmware preload settings of HBA %u to %s!",
                                        FwtArgs::InstanceFile};
    static const FwtOutcome own[] = {{12, {nullptr, FwtArgs::None}}, {354, {nullptr, FwtArgs::None}}};
    bool above = rc > 80 && rc != 115 && rc != 194;
    fwt_show(above ? fwt_fill(fallback, dev, path) : fwt_outcome(rc, dev, path, own, fallback), true);
    return rc;
}

ZC_EXPORT uint32_t SaveDbgFwAreaDataToFile(CoreDevice *dev, uint32_t region, const char *dump, const char *path)
{
    if (dev == nullptr)
        return FWT_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev), size = 0, tkind = 0;
    if (region == FWT_PRELOAD) {
        if (kind == 12) {
            size = 0x10000;
        } else if (kind == 15) {
            size = 0x40000;
            tkind = GetAdapterChipRevision(dev) == 1 ? FWAREA_TMPL_WANDREL_A0 : FWAREA_TMPL_WANDREL;
        } else if (kind == 21 || kind == 24 || kind == 25) {
            size = 0x40000;
            tkind = FWAREA_TMPL_FWAREA_M8;
        }
    } else if (region == FWT_SERDES) {
        size = 0x8000;
        const SerdesVersionPair *v = GetSerdesVersion();
        tkind = v == nullptr ? 0 : v->EntryCount < 17 ? FWAREA_TMPL_SERDES : FWAREA_TMPL_SERDES_32;
    } else if (region == FWT_BOARD) {
        size = 0x3000;
        tkind = GetSerdesVersion() != nullptr ? FWAREA_TMPL_SERDES_POMET : 0;
    }
    if (isAdapterSupported(dev, nullptr) == 0)
        return FWT_ERR_NOT_SUPPORTED;
    uint32_t ssvid = 0, ssdid = 0;
    uint32_t rc = fw_adapter_ids(dev, &ssvid, &ssdid);
    if (rc != 0)
        return rc;
    FwtBuffer area;
    if (!area.alloc(size))
        return FWT_ERR_NO_MEMORY;
    FILE *f = core_open_request_file(dump);
    if (f == nullptr)
        return 1;
    size_t got = fread(area.data, 1, size, f);
    // The dump holds exactly the region's bytes.
    bool longer = fgetc(f) != EOF;
    fclose(f);
    if (got != size || longer)
        return 6;
    char tmpl[256] = {0};
    rc = FindFWAreaTemplateDir(tmpl, ssdid, ssvid, tkind);
    if (rc != 0)
        return rc;
    fwt_print(fwt_format("Saving current FW preload table of HBA %u - %s to %s...", dev->DeviceInstance,
                         fwt_model(dev).c_str(), path != nullptr ? path : ""));
    return WriteFwAreaBufferToFile(area.data, tmpl, path, ssdid, ssvid, size);
}

ZC_EXPORT uint32_t UpdateAdapterFirmwareTableFromFile(CoreDevice *dev, const char *path)
{
    uint32_t rc = fwt_refusal(dev, kFwtNoAdapter, kFwtOptionVirtual, fwt_table_kind(CoreGetKZPType(dev)), true);
    if (rc != 0)
        return rc;
    uint32_t kind = CoreGetKZPType(dev);
    rc = fwt_check_file(path);
    if (rc != 0)
        return rc;
    // From the read to the write nothing else changes the adapter's regions.
    AdapterConfigLock config(dev);
    std::lock_guard<std::recursive_mutex> flash(FlashWriteLock());
    uint32_t region = fwt_preload_region(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterFirmwareTableFromFile: region 0x%x, expected size 0x%x", region,
                   expected_size(kind));
    FwtBuffer table;
    rc = fwt_read_for_update(dev, region, path, table);
    if (rc != 0)
        return rc;
    FwtBuffer scratch, before;
    if (!scratch.alloc(table.size, 0xFF) || !before.alloc(table.size))
        return FWT_ERR_NO_MEMORY;
    memcpy(before.data, table.data, table.size);
    rc = ValidateFirmwareDataFile(dev, region, path, scratch.data, scratch.size);
    FwAreaBuilt built;
    if (rc == 0)
        rc = fw_build_area(dev, path, table.data, table.size, region, &built);
    if (rc == 0 && kind == 15 && table.size >= 164) {
        // The adapter's own 16 bytes stay; the table's sum is stored again
        // so that it covers them.
        PreserveFirmwarePreloadData(table.data, before.data);
        if (built.has_checksum)
            rc = fw_store_checksum(table.data, table.size, built.checksum_at, 0, built.end);
    }
    if (rc != 0) {
        fwt_show(fwt_outcome(rc, dev, path, nullptr, 0, {"Unable to read file %s (Read error) !", FwtArgs::File}),
                 true);
        return rc;
    }
    fwt_print(fwt_format("Updating FW preload of HBA %u - %s...", dev->DeviceInstance, fwt_model(dev).c_str()));
    SDStatus st = AppUpdateOptionRomEx2(dev, table.data, region, table.size, 0);
    if (st == SD_OK || st == SD_ERR_NOT_ACTIVATED) {
        fwt_show("Successful, please reboot for the change to take effect.", false, 1);
        return st == SD_OK ? 0 : FWT_REBOOT;
    }
    fwt_show(fwt_write_failure("Firmware Preload Table", dev, st), true);
    return FWT_ERR_PRELOAD;
}

ZC_EXPORT uint32_t UpdateFWPreloadTableToAllHBAs(const char *name, uint32_t selector, uint32_t ssdid_filter)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        fwt_show(kFwtNoHba, true);
        return FWT_ERR_NO_ADAPTERS;
    }
    bool admitted = selector == 1 || selector == 3 || selector == 5 || selector == 7 || selector == 8;
    uint32_t considered = 0, done = 0, failed = 0;
    for (CoreDevice *dev = list->DeviceHead; admitted && dev != nullptr; dev = dev->Next) {
        if (isVirtualPortHBA(dev) != 0 || CoreGetKZPType(dev) < 12)
            continue;
        uint32_t ssvid = 0, ssdid = 0;
        if (fw_adapter_ids(dev, &ssvid, &ssdid) != 0) {
            considered++;
            failed++;
            continue;
        }
        if (ssdid_filter != 0xFFFF && ssdid != ssdid_filter)
            continue;
        considered++;
        char path[260] = {0};
        if (FindMatchingPayloadFile(name, path, sizeof path, ssdid, ssvid) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "UpdateFWPreloadTableToAllHBAs: no payload file for HBA %u",
                           dev->DeviceInstance);
            continue;
        }
        uint32_t rc = fwt_check_file(path);
        if (rc != 0)
            return rc;
        // Each adapter is compared from a record of its own; a version
        // that cannot be read counts as a failure, not as up to date.
        FreeFwPreloadVersion();
        rc = GetFwPreloadVersionFromAdapter(dev);
        if (rc == 0)
            rc = GetFwPreloadVersionFromFile(dev, path);
        if (rc != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "UpdateFWPreloadTableToAllHBAs: HBA %u versions unreadable (%u)",
                           dev->DeviceInstance, rc);
            failed++;
        } else if (CompareFwPreloadVersion() < 0) {
            rc = UpdateAdapterFirmwareTableFromFile(dev, path);
            if (rc == 0 || rc == FWT_REBOOT)
                done++;
            else
                failed++;
        } else {
            done++;
        }
        FreeFwPreloadVersion();
    }
    return failed == 0 && done == considered ? 0 : FWT_ERR_PRELOAD;
}
