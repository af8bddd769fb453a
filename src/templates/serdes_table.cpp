// The FC board configuration (SerDes) table: its per-thread version
// record, the comparison and display of the versions, the save to a
// ".dat" file and the update from one (on chip kind 27 into the inactive
// copy, which then becomes the active one).
#include <string.h>

#include <mutex>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../config/adapter_lock.h"
#include "../flashimage/flashimage.h"
#include "../flashupdate/flashupdate.h"
#include "fwarea_internal.h"
#include "fwtables.h"

namespace {

struct RecordOwner {
    SerdesVersionPair *record = nullptr;
    ~RecordOwner()
    {
        if (record != nullptr)
            CoreFree(record);
    }
};
thread_local RecordOwner t_serdes;

// Where a chip kind keeps its version bytes and entry count.
struct SerdesLayout {
    bool known;
    uint32_t major, minor, sub, count_at;
};

SerdesLayout layout_of(uint32_t kind)
{
    if (kind == 12 || kind == 15)
        return {true, 5, 4, 4, 8}; // the sub number repeats the minor
    if (kind == 21 || kind == 24)
        return {true, 7, 6, 5, 2058};
    if (kind == 25 || kind == 27)
        return {true, 7, 6, 5, 4630};
    return {false, 0, 0, 0, 0};
}

// The table's region and the size a file-built table gets.
struct SerdesRegion {
    uint32_t region, size;
};

SerdesRegion region_of(uint32_t kind)
{
    if (kind == 21 || kind == 24)
        return {FWT_BOARD, 0x3000};
    if (kind == 25 || kind == 27)
        return {FWT_BOARD, 0x20000};
    return {FWT_SERDES, 0x8000};
}

uint32_t template_kind(uint32_t kind, const SerdesVersionPair *v)
{
    if (kind == 21 || kind == 24)
        return FWAREA_TMPL_SERDES_POMET;
    if (kind == 25)
        return FWAREA_TMPL_BOARD_K4;
    if (kind == 27)
        return FWAREA_TMPL_BOARD_K5;
    return v != nullptr && v->EntryCount >= 17 ? FWAREA_TMPL_SERDES_32 : FWAREA_TMPL_SERDES;
}

// The board configuration copy in force on chip kind 27, by the
// active-region record; false when the record cannot be read or names
// neither copy.
bool active_board(CoreDevice *dev, ActiveRegionsInfo &active, uint32_t *region)
{
    memset(&active, 0, sizeof active);
    if (CoreGetActiveRegions(dev, &active) != 0 || (active.ActiveBoardConfig != 1 && active.ActiveBoardConfig != 2))
        return false;
    *region = active.ActiveBoardConfig == 1 ? FWT_BOARD : FWT_BOARD_2;
    return true;
}

// The region a pending option-ROM request carries, storing `region` in it
// first when `store`.
uint32_t through_request(uint32_t region, bool store)
{
    if (g_ptrOptionROMRequest == nullptr)
        return region;
    if (store)
        g_ptrOptionROMRequest->Region = region;
    return g_ptrOptionROMRequest->Region;
}

// The outcome of a SerDes table update: the success line, or the table's
// message (a status without a row: 360, or in the all-adapter pass 34
// with the status in the text).
uint32_t update_outcome(const CoreDevice *dev, const char *path, uint32_t rc, bool all)
{
    if (rc == 0) {
        std::string done = fwt_format("FC board config updated successfully (HBA instance %u - %s). Please reboot "
                                      "the system.",
                                      dev->DeviceInstance, fwt_model(dev).c_str());
        if (all)
            fwt_show_in_hba(dev, done, false);
        else
            fwt_show(done, false, 0);
        return 0;
    }
    static const FwtOutcome own[] = {
        {7, {"Operation is not supported with current HBA %u (%s)!", FwtArgs::HbaRaw}},
        {8, {"Adapter not found!", FwtArgs::None}},
        {35, {"Incorrect FC board config file for HBA %u (%s)!", FwtArgs::Hba}},
        {12, {nullptr, FwtArgs::None}},
        {194, {nullptr, FwtArgs::None}},
        {354, {nullptr, FwtArgs::None}},
    };
    bool listed = false;
    std::string text =
        fwt_outcome(rc, dev, path, own, {"Failed to update FC board config table of HBA %u (%s)!", FwtArgs::Hba},
                    &listed);
    if (!all) {
        fwt_show(text, true);
        return listed ? rc : FWT_ERR_SERDES;
    }
    if (!listed)
        text = fwt_write_failure("Serdes Table", dev, rc);
    fwt_show_in_hba(dev, text, true);
    return listed ? rc : FWT_ERR_UPDATE;
}

} // namespace

ZC_EXPORT uint32_t RetrieveSerdesVersion(const CoreDevice *dev, const uint8_t *table, uint32_t side, uint32_t size)
{
    if (dev == nullptr)
        return FWT_ERR_NO_DEVICE;
    if (t_serdes.record == nullptr)
        t_serdes.record = static_cast<SerdesVersionPair *>(CoreZMalloc(sizeof(SerdesVersionPair)));
    SerdesVersionPair *v = t_serdes.record;
    if (v == nullptr)
        return FWT_ERR_NO_MEMORY;
    SerdesLayout l = layout_of(CoreGetKZPType(dev));
    if (!l.known)
        return FWT_ERR_NOT_SUPPORTED;
    // Nothing is recorded from bytes the table does not hold.
    if (table == nullptr || (uint64_t)l.count_at + 2 > size) {
        WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveSerdesVersion: table of %u bytes too short", size);
        return 0;
    }
    uint8_t *sig = side == 0 ? v->AdapterSignature : v->FileSignature;
    uint8_t *version = side == 0 ? v->Adapter : v->File;
    memcpy(sig, table, 4);
    version[0] = table[l.major];
    version[1] = table[l.minor];
    version[2] = table[l.sub];
    v->EntryCount = (uint16_t)(table[l.count_at] | table[l.count_at + 1] << 8);
    return 0;
}

ZC_EXPORT SerdesVersionPair *GetSerdesVersion(void) { return t_serdes.record; }

ZC_EXPORT void FreeSerdesVersion(void)
{
    if (t_serdes.record != nullptr)
        CoreFree(t_serdes.record);
    t_serdes.record = nullptr;
}

ZC_EXPORT uint32_t GetSerdesVersionFromAdapter(const CoreDevice *dev)
{
    if (dev == nullptr)
        return FWT_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    if (fwt_no_tables(kind))
        return FWT_ERR_KIND;
    FwtSharedRelease release;
    CoreKeptBytes table;
    uint32_t rc = fwt_read_view(dev, region_of(kind).region, &table);
    if (rc != 0)
        return rc;
    rc = RetrieveSerdesVersion(dev, table.data.get(), 0, table.size);
    if (rc == 0 && GetSerdesVersion() == nullptr)
        rc = FWT_ERR_SERDES_NO_RECORD;
    return rc;
}

ZC_EXPORT uint32_t GetSerdesVersionFromFile(const CoreDevice *dev, const char *path)
{
    if (dev == nullptr)
        return FWT_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    if (fwt_no_tables(kind) || path == nullptr)
        return FWT_ERR_KIND;
    SerdesRegion r = region_of(kind);
    uint32_t rc = PopulateFwPreloadTableBufferReadFromFile(dev, r.region, r.size, path);
    if (rc != 0)
        return rc;
    const uint8_t *table = GetOptionRomBufferReadFromFile();
    if (table == nullptr)
        return FWT_ERR_SERDES_FILE;
    rc = RetrieveSerdesVersion(dev, table, 1, r.size);
    if (rc == 0 && GetSerdesVersion() == nullptr)
        rc = FWT_ERR_SERDES_FILE;
    FreeOptionRomBufferReadFromFile();
    return rc;
}

ZC_EXPORT int32_t CompareSerdesTableVersion(void)
{
    const SerdesVersionPair *v = t_serdes.record;
    if (v == nullptr)
        return 0;
    // Compared as texts, character by character, as callers expect.
    char adapter[8], file[8];
    snprintf(adapter, sizeof adapter, "%d.%d", v->Adapter[0], v->Adapter[1]);
    snprintf(file, sizeof file, "%d.%d", v->File[0], v->File[1]);
    return strcmp(file, adapter);
}

namespace {

void print_serdes(const CoreDevice *dev, const char *heading, const uint8_t *version)
{
    tavpPrint(heading);
    uint32_t kind = CoreGetKZPType(dev);
    if (fwt_no_tables(kind))
        tavpPrint("\tCurrent Version: N/A\n");
    else if (version == nullptr)
        tavpPrint("N/A\n");
    else if (kind == 12 || kind == 15)
        tavpPrint(fwt_format("\tCurrent Version: v%d.%d\n", version[0], version[1]).c_str());
    else
        tavpPrint(fwt_format("\tCurrent Version: v%d.%d.%d\n", version[0], version[1], version[2]).c_str());
}

} // namespace

ZC_EXPORT void PrintSerdesPreloadVersionFromAdapter(const CoreDevice *dev)
{
    if (dev != nullptr)
        print_serdes(dev, "\n    Adapter Firmware Serdes Table: ",
                     t_serdes.record != nullptr ? t_serdes.record->Adapter : nullptr);
}

ZC_EXPORT void PrintSerdesPreloadVersionFromFile(const CoreDevice *dev)
{
    if (dev != nullptr)
        print_serdes(dev, "\n    Firmware Serdes Table (File): ",
                     t_serdes.record != nullptr ? t_serdes.record->File : nullptr);
}

ZC_EXPORT uint32_t DisplayAdapterSerdesTablesVersion(CoreDevice *dev)
{
    if (dev == nullptr) {
        fwt_show("Adapter not found!", true);
        return FWT_ERR_NO_DEVICE;
    }
    uint32_t rc = GetSerdesVersionFromAdapter(dev);
    const SerdesVersionPair *v = GetSerdesVersion();
    if (rc == 0 && v != nullptr) {
        uint32_t kind = CoreGetKZPType(dev);
        const uint8_t *a = v->Adapter;
        std::string model = fwt_raw_model(dev);
        if (kind == 12 || kind == 15)
            fwt_print(fwt_format("FC board config version of HBA instance %u (%s) is %d.%02d (%x.%02x)",
                                 dev->DeviceInstance, model.c_str(), a[0], a[1], a[0], a[1]));
        else
            fwt_print(fwt_format("FC board config version of HBA instance %u (%s) is %d.%02d.%02d (%x.%02x.%02x)",
                                 dev->DeviceInstance, model.c_str(), a[0], a[1], a[2], a[0], a[1], a[2]));
        FreeSerdesVersion();
    }
    return rc;
}

ZC_EXPORT uint32_t SaveSerdesParametersToDatFile(CoreDevice *dev, uint32_t region, const char *path)
{
    uint32_t ssvid = 0, ssdid = 0;
    uint32_t rc = fwt_save_checks(dev, FWT_ERR_SAVE_UNSUPPORTED, &ssvid, &ssdid);
    if (rc != 0)
        return rc;
    uint32_t kind = CoreGetKZPType(dev);
    FwtBuffer table;
    uint32_t rsize = 0;
    if (GetOptionROMRegionSize(dev, region, &rsize) == 0) {
        if (fwt_read_copy(dev, region, table) != 0)
            return FWT_ERR_REGION_READ;
    } else {
        // No such region in the list: the table's place in the flash.
        uint32_t offset = kind == 25 ? 0x9D0000 : kind == 15 ? 0x360000 : 0x140000;
        uint32_t count = kind == 25 ? 0x20000 : 0x10000;
        FwtBuffer raw;
        if (!raw.alloc(count))
            return FWT_ERR_NO_MEMORY;
        SDStatus st = SDGetOptionRomOffset(dev->DeviceHandle, 0, raw.data, offset, count);
        if (st != SD_OK) {
            WEXOLogMessage(CORE_MSG_DEBUG, "SaveSerdesParametersToDatFile: failed 0x%x (%s)", st,
                           SDGetErrorString(st));
            return FWT_ERR_REGION_READ;
        }
        uint32_t from = 0, keep = count;
        if (kind == 21 || kind == 24)
            keep = 0x3000;
        else if (kind == 25 || kind == 27)
            keep = 0x20000;
        else
            from = 0x8000, keep = 0x8000;
        if (from + keep > count)
            keep = count > from ? count - from : 0;
        if (!table.alloc(keep))
            return FWT_ERR_NO_MEMORY;
        memcpy(table.data, raw.data + from, keep);
    }
    RetrieveSerdesVersion(dev, table.data, 0, table.size);
    uint32_t tkind = template_kind(kind, GetSerdesVersion());
    FreeSerdesVersion();
    char tmpl[256] = {0};
    rc = FindFWAreaTemplateDir(tmpl, ssdid, ssvid, tkind);
    if (rc == 0)
        rc = ValidateFwAreaBufferForSaveToFileOperation(dev, tmpl, table.data, table.size, region);
    if (rc == 0) {
        fwt_print(fwt_format("Saving current FC board config of HBA %u - %s to %s...", dev->DeviceInstance,
                             fwt_model(dev).c_str(), path != nullptr ? path : ""));
        rc = WriteFwAreaBufferToFile(table.data, tmpl, path, ssdid, ssvid, table.size);
    }
    return rc;
}

ZC_EXPORT uint32_t SaveAdapterSerdesRegionToFile(CoreDevice *dev, const char *path)
{
    uint32_t rc = fwt_refusal(dev, kFwtNoHba, kFwtIgnoredVirtual, true, false);
    if (rc != 0)
        return rc;
    uint32_t kind = CoreGetKZPType(dev), region = FWT_SERDES;
    if (kind == 21 || kind == 24 || kind == 25) {
        region = FWT_BOARD;
    } else if (kind > 26) {
        ActiveRegionsInfo active;
        if (!active_board(dev, active, &region))
            region = FWT_BOARD;
    }
    region = through_request(region, true);
    rc = SaveSerdesParametersToDatFile(dev, region, path);
    if (rc == 0) {
        fwt_show(fwt_format("Current FC board config table of HBA %u has been saved to file %s.", dev->DeviceInstance,
                            path != nullptr ? path : ""),
                 false, 0);
        return 0;
    }
    static const FwtOutcome own[] = {
        {6, {"Incorrect FC board config file for HBA %u (%s)!", FwtArgs::Hba}},
        {11, {"HBA ssdid (Instance %u - %s) does not match with the template used!", FwtArgs::Hba}},
        {20, {"Flash save option is unsupported with this HBA %u (%s)!", FwtArgs::Hba}},
        {12, {nullptr, FwtArgs::None}},
        {35, {nullptr, FwtArgs::None}},
        {194, {nullptr, FwtArgs::None}},
        {354, {nullptr, FwtArgs::None}},
    };
    fwt_show(fwt_outcome(rc, dev, path, own, {"Failed to save FC board config table of HBA %u (%s)!",
                                              FwtArgs::InstanceFile}),
             true);
    return rc;
}

ZC_EXPORT uint32_t UpdateSerdesTableFromDatFile(CoreDevice *dev, uint32_t region, const char *path)
{
    if (dev == nullptr)
        return FWT_ERR_NO_DEVICE;
    if (isVirtualPortHBA(dev) != 0)
        return FWT_ERR_VIRTUAL;
    // From the first read to the last write nothing else changes the
    // adapter's regions.
    AdapterConfigLock config(dev);
    std::lock_guard<std::recursive_mutex> flash(FlashWriteLock());
    uint32_t kind = CoreGetKZPType(dev), target = region;
    ActiveRegionsInfo active;
    memset(&active, 0, sizeof active);
    if (kind > 26) {
        uint32_t in_force = 0;
        // Without the record the copy in force is unknown: writing a guess
        // could overwrite it.
        if (!active_board(dev, active, &in_force))
            return FWT_ERR_SERDES;
        target = in_force == FWT_BOARD ? FWT_BOARD_2 : FWT_BOARD;
    }
    if (isAdapterSupported(dev, nullptr) == 0)
        return FWT_ERR_NOT_SUPPORTED;
    uint32_t rc = fwt_check_file_quiet(path);
    if (rc != 0)
        return rc;
    FwtBuffer table;
    rc = fwt_read_copy(dev, region, table);
    if (rc != 0)
        return rc;
    RetrieveSerdesVersion(dev, table.data, 0, table.size);
    if (target == FWT_SERDES)
        rc = updateFwAreaBuffer(dev, path, table.data, table.size, region);
    else if (target == FWT_BOARD || target == FWT_BOARD_2)
        rc = updatePometSerdesTableBuffer(dev, path, table.data, table.size, target);
    if (rc != 0)
        return rc;
    RetrieveSerdesVersion(dev, table.data, 1, table.size);
    SDStatus st = AppUpdateOptionRomEx2(dev, table.data, target, table.size, 1);
    if (st != SD_OK && st != SD_ERR_NOT_ACTIVATED) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateSerdesTableFromDatFile: region 0x%x write 0x%x", target, st);
        return FWT_ERR_SERDES;
    }
    if (kind > 26)
        return core_aux_record_written(dev, &active, 1, 1);
    return 0;
}

ZC_EXPORT uint32_t UpdateAdapterSerdesRegionFromFile(CoreDevice *dev, const char *path)
{
    if (dev == nullptr) {
        fwt_show(kFwtNoHba, true);
        return FWT_ERR_NO_DEVICE;
    }
    uint32_t kind = CoreGetKZPType(dev);
    if (!fwt_table_kind(kind)) {
        fwt_show(fwt_fill({"Operation not supported or disabled with current HBA %u (%s)!", FwtArgs::Hba}, dev, path),
                 true);
        return FWT_ERR_KIND;
    }
    if (isVirtualPortHBA(dev) != 0) {
        fwt_show(fwt_virtual_text(dev, kFwtIgnoredVirtual), true);
        return FWT_ERR_VIRTUAL;
    }
    uint32_t region = FWT_SERDES;
    if (kind == 21 || kind == 24 || kind == 25) {
        region = FWT_BOARD;
    } else if (kind == 27) {
        ActiveRegionsInfo active;
        if (!active_board(dev, active, &region))
            region = FWT_BOARD;
    }
    region = through_request(region, kind != 12 && kind != 15);
    fwt_print(fwt_format("Updating FC board config of HBA %u - %s...", dev->DeviceInstance, fwt_model(dev).c_str()));
    uint32_t rc = UpdateSerdesTableFromDatFile(dev, region, path);
    FreeSerdesVersion();
    return update_outcome(dev, path, rc, false);
}

ZC_EXPORT uint32_t UpdateSerdesTableToAllHBAsFromFile(const char *path)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        fwt_show(kFwtNoHba, true);
        return FWT_ERR_NO_DEVICE;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    uint32_t rc = fwt_check_file(path);
    uint32_t last = 0;
    for (CoreDevice *dev = list->DeviceHead; rc == 0 && dev != nullptr; dev = dev->Next) {
        uint32_t kind = CoreGetKZPType(dev);
        if (fwt_refused_in_pass(dev, kind > 11 && kind != 17))
            continue;
        uint32_t status = CheckAdapterFlashUpdateStatus(dev, 0);
        if (status != 1 && status != 3)
            continue;
        fwt_print(fwt_format("Updating FC board config of HBA %u - %s...", dev->DeviceInstance,
                             fwt_model(dev).c_str()));
        bool board = kind == 21 || kind == 24 || kind == 25 || kind == 27;
        uint32_t region = through_request(board ? FWT_BOARD : FWT_SERDES, board);
        last = update_outcome(dev, path, UpdateSerdesTableFromDatFile(dev, region, path), true);
    }
    if (bXmlOutPut != 0)
        XML_EmitMainFooter();
    FreeSerdesVersion();
    return rc != 0 ? rc : last;
}
