// Firmware preload table versions: the per-thread version record filled
// from a table read from the adapter or built from a ".dat" file, the
// comparison of the two and their display.
#include <string.h>

#include "../core/reqfile.h"
#include "fwtables.h"

namespace {

// The record of this thread, freed with it.
struct RecordOwner {
    FwPreloadVersion *record = nullptr;
    ~RecordOwner()
    {
        if (record != nullptr)
            CoreFree(record);
    }
};
thread_local RecordOwner t_preload;

FwPreloadVersion *record_or_new()
{
    if (t_preload.record == nullptr)
        t_preload.record = static_cast<FwPreloadVersion *>(CoreZMalloc(sizeof(FwPreloadVersion)));
    return t_preload.record;
}

// Where a chip kind keeps its version bytes (major, minor, sub) and ids.
struct PreloadLayout {
    bool known;
    uint32_t major, minor, sub;
    bool ids;
    uint32_t ids_at;
};

PreloadLayout layout_of(uint32_t kind)
{
    if (kind == 12)
        return {true, 26, 25, 24, false, 0};
    if (kind == 15)
        return {true, 50, 49, 48, false, 0};
    if (kind == 21 || kind == 24)
        return {true, 7, 6, 5, true, 10744};
    if (kind >= 25)
        return {true, 7, 6, 5, true, 16};
    return {false, 0, 0, 0, false, 0};
}

uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

} // namespace

ZC_EXPORT uint32_t RetrieveFwPreloadVersion(const CoreDevice *dev, const uint8_t *table, uint32_t side,
                                            uint32_t size)
{
    if (dev == nullptr)
        return FWT_ERR_NO_DEVICE;
    WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveFwPreloadVersion: chip revision %u", GetAdapterChipRevision(dev));
    FwPreloadVersion *v = record_or_new();
    if (v == nullptr)
        return FWT_ERR_NO_MEMORY;
    uint32_t kind = CoreGetKZPType(dev);
    PreloadLayout l = layout_of(kind);
    // Nothing is recorded from bytes the table does not hold.
    if (!l.known || table == nullptr || l.major >= size) {
        WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveFwPreloadVersion: nothing recorded (chip kind %u, %u bytes)", kind,
                       size);
        return 0;
    }
    const uint8_t version[3] = {table[l.major], table[l.minor], table[l.sub]};
    // Chip kind 12 and the first revision of 15 know no other side.
    bool two_sided = kind == 12 || (kind == 15 && GetAdapterChipRevision(dev) == 1);
    if (side == 0) {
        memcpy(v->AdapterVersion, version, 3);
        if (l.ids && (uint64_t)l.ids_at + 4 <= size) {
            v->SubVendorId = le16(table + l.ids_at);
            v->SubSystemId = le16(table + l.ids_at + 2);
        }
    } else if (side == 1 || two_sided) {
        memcpy(v->FileVersion, version, 3);
    }
    return 0;
}

ZC_EXPORT uint32_t RetrieveFwPreloadSignature(const CoreDevice *dev, const uint8_t *table, uint32_t side,
                                              uint32_t size)
{
    if (dev == nullptr)
        return FWT_ERR_NO_DEVICE;
    FwPreloadVersion *v = record_or_new();
    if (v == nullptr)
        return FWT_ERR_NO_MEMORY;
    if ((side == 0 || side == 1) && table != nullptr && size >= 4)
        memcpy(&v->Signature, table, 4);
    return 0;
}

ZC_EXPORT FwPreloadVersion *GetFwPreloadVersion(void) { return t_preload.record; }

ZC_EXPORT void FreeFwPreloadVersion(void)
{
    if (t_preload.record != nullptr)
        CoreFree(t_preload.record);
    t_preload.record = nullptr;
}

ZC_EXPORT uint32_t GetFwPreloadSignatureFromFile(void)
{
    return t_preload.record != nullptr ? t_preload.record->Signature : 0;
}

ZC_EXPORT uint32_t GetFwPreloadVersionFromAdapter(CoreDevice *dev)
{
    if (dev == nullptr)
        return FWT_ERR_NO_DEVICE;
    if (fwt_no_tables(CoreGetKZPType(dev)))
        return FWT_ERR_KIND;
    uint32_t region = fwt_preload_region(dev);
    FwtSharedRelease release;
    CoreKeptBytes table;
    uint32_t rc = fwt_read_view(dev, region, &table);
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFwPreloadVersionFromAdapter: region 0x%x of HBA %u: %u", region,
                       dev->DeviceInstance, rc);
        return rc;
    }
    rc = RetrieveFwPreloadVersion(dev, table.data.get(), 0, table.size);
    if (rc == 0 && GetFwPreloadVersion() == nullptr)
        rc = FWT_ERR_PRELOAD_NO_RECORD;
    return rc;
}

ZC_EXPORT uint32_t GetFwPreloadVersionFromFile(CoreDevice *dev, const char *path)
{
    if (dev == nullptr)
        return FWT_ERR_NO_DEVICE;
    FILE *f = core_open_request_file(path);
    if (f == nullptr)
        return 1;
    fclose(f);
    uint32_t kind = CoreGetKZPType(dev), size = 0;
    if (kind == 12)
        size = 0x10000;
    else if (kind == 15 || kind == 21 || kind == 24 || kind == 25 || kind == 27)
        size = 0x40000;
    else
        return FWT_ERR_KIND;
    // The file side is always built as the primary copy.
    uint32_t rc = PopulateFwPreloadTableBufferReadFromFile(dev, FWT_PRELOAD, size, path);
    if (rc != 0)
        return rc;
    const uint8_t *table = GetOptionRomBufferReadFromFile();
    if (table == nullptr)
        return FWT_ERR_PRELOAD_FILE;
    rc = RetrieveFwPreloadVersion(dev, table, 1, size);
    if (rc == 0)
        rc = RetrieveFwPreloadSignature(dev, table, 1, size);
    if (rc == 0 && GetFwPreloadVersion() == nullptr)
        rc = FWT_ERR_PRELOAD_FILE;
    FreeOptionRomBufferReadFromFile();
    return rc;
}

ZC_EXPORT int32_t CompareFwPreloadVersion(void)
{
    const FwPreloadVersion *v = t_preload.record;
    if (v == nullptr)
        return 0;
    // Compared as texts, character by character, as callers expect.
    char adapter[32], file[32];
    snprintf(adapter, sizeof adapter, "%x.%x.%x", v->AdapterVersion[0], v->AdapterVersion[1], v->AdapterVersion[2]);
    snprintf(file, sizeof file, "%x.%x.%x", v->FileVersion[0], v->FileVersion[1], v->FileVersion[2]);
    int c = strcmp(adapter, file);
    WEXOLogMessage(CORE_MSG_DEBUG, "CompareFwPreloadVersion: adapter %s file %s: %d", adapter, file, c);
    return c;
}

namespace {

void print_version(const char *heading, const uint8_t *version, bool no_table)
{
    tavpPrint(heading);
    if (no_table) {
        tavpPrint("\tCurrent Version: N/A\n");
        return;
    }
    if (version == nullptr)
        tavpPrint("N/A");
    else
        tavpPrint(fwt_format("\tCurrent Version: %d.%02d.%02d", version[0], version[1], version[2]).c_str());
}

} // namespace

ZC_EXPORT void PrintFwPreloadVersionFromAdapter(const CoreDevice *dev)
{
    if (dev == nullptr)
        return;
    const FwPreloadVersion *v = t_preload.record;
    print_version("\n    Adapter Firmware Preload Table: ", v != nullptr ? v->AdapterVersion : nullptr,
                  fwt_no_tables(CoreGetKZPType(dev)));
}

ZC_EXPORT void PrintFwPreloadVersionFromFile(const CoreDevice *dev)
{
    const FwPreloadVersion *v = t_preload.record;
    print_version("\n    Firmware Preload Table (File): ", v != nullptr ? v->FileVersion : nullptr,
                  dev != nullptr && fwt_no_tables(CoreGetKZPType(dev)));
}

ZC_EXPORT uint32_t DisplayAdapterFwPreloadTablesVersion(CoreDevice *dev)
{
    if (dev == nullptr) {
        fwt_show("Adapter not found!", true);
        return FWT_ERR_NO_DEVICE;
    }
    uint32_t rc = GetFwPreloadVersionFromAdapter(dev);
    const FwPreloadVersion *v = GetFwPreloadVersion();
    if (rc != 0 || v == nullptr) {
        fwt_print(fwt_format("Unable to query fw preload area version of HBA instance %u (%s)", dev->DeviceInstance,
                             fwt_model(dev).c_str()));
    } else {
        const uint8_t *a = v->AdapterVersion;
        fwt_print(fwt_format("Fw preload area version of HBA instance %u (%s) is %d.%02d.%02d (%x.%x.%x)",
                             dev->DeviceInstance, fwt_model(dev).c_str(), a[0], a[1], a[2], a[0], a[1], a[2]));
    }
    FreeFwPreloadVersion();
    return rc;
}
