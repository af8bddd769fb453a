// One named firmware data region written from a ".dat" file: on one
// adapter, or on every eligible adapter of the device list.
#include <string.h>

#include <mutex>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../config/adapter_lock.h"
#include "../flashupdate/flashupdate.h"
#include "fwarea_internal.h"
#include "fwtables.h"

namespace {

const char *const kRetrieveText = "Unable to retrieve firmware area data of this HBA %u (%s)!";

// The build failure's message: 35 by region, the rows not used taking the
// fallback.
std::string build_failure(uint32_t rc, const CoreDevice *dev, const char *path, uint32_t region,
                          std::initializer_list<uint32_t> unused)
{
    FwtOutcome own[8];
    size_t n = 0;
    own[n++] = {35, {region == FWT_PRELOAD ? "Incorrect input data file for HBA %u (%s)!"
                                            : "Incorrect FC board config file for HBA %u (%s)!",
                     FwtArgs::Hba}};
    for (uint32_t s : unused)
        if (n < sizeof own / sizeof own[0])
            own[n++] = {s, {nullptr, FwtArgs::None}};
    return fwt_outcome(rc, dev, path, own, n, {"Unable to read file %s (Read error) !", FwtArgs::File});
}

// The preload table's family test of the all-adapter form.
bool family_signature(uint32_t kind, uint32_t sig)
{
    return fw_preload_signature_ok(kind, sig) == 1;
}

// The version read failure texts of the all-adapter form.
std::string version_failure(uint32_t rc, const CoreDevice *dev, const char *path)
{
    static const FwtOutcome own[] = {
        {1, {"Unable to open file '%s' for reading!", FwtArgs::File}},
        {120, {"Command aborted (Unsupported OS or driver)!", FwtArgs::None}},
        {353, {"Unable to read version from file!", FwtArgs::None}},
        {2, {nullptr, FwtArgs::None}},   {5, {nullptr, FwtArgs::None}},  {6, {nullptr, FwtArgs::None}},
        {7, {nullptr, FwtArgs::None}},   {80, {nullptr, FwtArgs::None}}, {115, {nullptr, FwtArgs::None}},
        {194, {nullptr, FwtArgs::None}},
    };
    bool listed = false;
    std::string text = fwt_outcome(rc, dev, path, own, {"", FwtArgs::None}, &listed);
    return listed ? text : fwt_format("File validation return with error %d!", (int)rc);
}

} // namespace

ZC_EXPORT uint32_t UpdateSpecificFlashRegionFromFile(CoreDevice *dev, uint32_t region, const char *path)
{
    uint32_t kind = CoreGetKZPType(dev);
    uint32_t rc = fwt_refusal(dev, kFwtNoAdapter, kFwtOptionVirtual, kind != 17 && kind >= 12, true);
    if (rc != 0)
        return rc;
    rc = fwt_check_file(path);
    if (rc != 0)
        return rc;
    bool serdes = region == FWT_SERDES || region == FWT_BOARD;
    struct SerdesRelease {
        bool on;
        ~SerdesRelease()
        {
            if (on)
                FreeSerdesVersion();
        }
    } release{serdes};
    AdapterConfigLock config(dev);
    std::lock_guard<std::recursive_mutex> flash(FlashWriteLock());
    FwtBuffer table;
    rc = fwt_read_for_update(dev, region, path, table);
    if (rc != 0)
        return rc;
    if (region == FWT_SERDES)
        RetrieveSerdesVersion(dev, table.data, 0, table.size);
    // Chip kind 15 and the others without a builder here write the region
    // back as it was read.
    if (kind == 12)
        rc = updateFwAreaBuffer(dev, path, table.data, table.size, region);
    else if (kind == 21 || kind == 24 || kind == 25 || kind == 27)
        rc = updatePometSerdesTableBuffer(dev, path, table.data, table.size, region);
    if (rc != 0) {
        fwt_show(build_failure(rc, dev, path, region, {7, 12, 194, 354}), true);
        return rc;
    }
    if (serdes) {
        rc = RetrieveSerdesVersion(dev, table.data, 1, table.size);
        if (rc != 0)
            return rc;
    }
    fwt_print(fwt_format("Updating selected flash sector of HBA %u - %s...", dev->DeviceInstance,
                         fwt_model(dev).c_str()));
    SDStatus st = AppUpdateOptionRomEx2(dev, table.data, region, table.size, 0);
    const char *done = "Successful, please reboot for the change to take effect.";
    if (st == SD_OK) {
        fwt_show(done, false, 1);
        return 0;
    }
    if (st == SD_ERR_NOT_ACTIVATED) {
        fwt_show(done, true);
        return FWT_REBOOT;
    }
    fwt_show(fwt_write_failure(region == FWT_PRELOAD ? "Firmware Preload Table" : "Serdes Table", dev, st), true);
    return FWT_ERR_UPDATE;
}

namespace {

// The all-adapter forms; `reboot_201` makes the twin's 201 of a write not
// activated and its release of the SerDes record.
uint32_t update_all_adapters(uint32_t region, const char *path, bool reboot_201)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        fwt_show(kFwtNoHba, true);
        return FWT_ERR_NO_DEVICE;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    struct Foot {
        ~Foot()
        {
            if (bXmlOutPut != 0)
                XML_EmitMainFooter();
        }
    } foot;
    uint32_t rc = fwt_check_file(path, bXmlOutPut != 0 ? list->DeviceHead : nullptr);
    if (rc != 0)
        return rc;
    uint32_t last = 0;
    for (CoreDevice *dev = list->DeviceHead; dev != nullptr; dev = dev->Next) {
        uint32_t kind = CoreGetKZPType(dev);
        if (fwt_refused_in_pass(dev, fwt_table_kind(kind)))
            continue;
        uint32_t status = CheckAdapterFlashUpdateStatus(dev, 0);
        if (status != 1 && status != 3)
            continue;
        if (region != FWT_PRELOAD && region != FWT_SERDES && region != FWT_MPI_CFG)
            continue;
        if (region == FWT_PRELOAD) {
            FreeFwPreloadVersion();
            rc = GetFwPreloadVersionFromFile(dev, path);
            if (rc != 0) {
                fwt_show_in_hba(dev, version_failure(rc, dev, path), true);
                last = rc;
                continue;
            }
            if (!family_signature(kind, GetFwPreloadSignatureFromFile())) {
                fwt_show_in_hba(dev, fwt_fill({"Incorrect input data file for HBA %u (%s)!", FwtArgs::Hba}, dev, path),
                                true);
                last = FWAREA_ERR_SIGNATURE;
                continue;
            }
        }
        if (isAdapterSupported(dev, nullptr) == 0) {
            fwt_show_in_hba(dev, fwt_fill({"Operation is not supported with current HBA %u (%s)!", FwtArgs::HbaRaw},
                                          dev, path),
                            true);
            last = FWT_ERR_NOT_SUPPORTED;
            continue;
        }
        AdapterConfigLock config(dev);
        std::lock_guard<std::recursive_mutex> flash(FlashWriteLock());
        // The region's own size is built and written: a file whose fields
        // run past it is refused by the builder (15).
        FwtBuffer table, before;
        rc = fwt_read_copy(dev, region, table);
        if (rc == FWT_ERR_NO_MEMORY || (rc == 0 && !before.alloc(table.size)))
            return FWT_ERR_NO_MEMORY;
        if (rc != 0) {
            fwt_show_in_hba(dev, fwt_fill({kRetrieveText, FwtArgs::Hba}, dev, path), true);
            last = rc;
            continue;
        }
        memcpy(before.data, table.data, table.size);
        if (region == FWT_SERDES)
            RetrieveSerdesVersion(dev, table.data, 0, table.size);
        FwAreaBuilt built;
        rc = fw_build_area(dev, path, table.data, table.size, region, &built);
        if (rc != 0) {
            fwt_show_in_hba(dev, build_failure(rc, dev, path, region, {7, 12}), true);
            last = rc;
            continue;
        }
        if (region == FWT_PRELOAD && kind == 15 && table.size >= 164) {
            // The adapter's 16 bytes stay, under a sum stored again.
            PreserveFirmwarePreloadData(table.data, before.data);
            if (built.has_checksum)
                fw_store_checksum(table.data, table.size, built.checksum_at, 0, built.end);
        }
        if (region == FWT_SERDES && (rc = RetrieveSerdesVersion(dev, table.data, 1, table.size)) != 0) {
            last = rc;
            continue;
        }
        fwt_print(fwt_format(region == FWT_PRELOAD ? "Updating FW preload of HBA %u - %s..."
                                                   : "Updating FC board config of HBA %u - %s...",
                             dev->DeviceInstance, fwt_model(dev).c_str()));
        SDStatus st = AppUpdateOptionRomEx2(dev, table.data, region, table.size, 0);
        if (st == SD_OK || st == SD_ERR_NOT_ACTIVATED) {
            fwt_show_in_hba(dev, "Successful, please reboot for the change to take effect.", false);
            last = st == SD_OK ? 0 : reboot_201 ? FWT_REBOOT : st;
        } else {
            bool preload = region == FWT_PRELOAD;
            fwt_show_in_hba(dev, fwt_write_failure(preload ? "Firmware Preload Table" : "Serdes Table", dev, st),
                            true);
            last = preload ? FWT_ERR_PRELOAD : FWT_ERR_SERDES;
        }
    }
    if (reboot_201 && (region == FWT_SERDES || region == FWT_BOARD))
        FreeSerdesVersion();
    return last;
}

} // namespace

ZC_EXPORT uint32_t UpdateFirmwareTableFromFileToAllAdapters(uint32_t region, const char *path)
{
    return update_all_adapters(region, path, false);
}

ZC_EXPORT uint32_t UpdateAllHBAsWithSpecificFlashRegionFromFile(uint32_t region, const char *path)
{
    return update_all_adapters(region, path, true);
}
