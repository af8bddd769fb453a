// Converged adapters: personality, DCBX parameters, the MPI configuration
// parameters with their cache in the tree record, DCE statistics, primary
// FCF VLAN settings and the FCoE general information of a port.
#include <mutex>
#include <string.h>

#include <fcm/zastrel_ids.h>

#include "../cli/cna_params.h"
#include "../cna/cna.h"
#include "../config/config_areas.h"
#include "../mfg/mfg.h"
#include "../templates/templates.h"
#include "../zelta/zelta.h"

namespace {

const uint32_t kDcbxSize = 256;
const uint32_t kCnaPortData = 128;
const uint32_t kRegionEntries = 10;
const uint32_t kRegionEntrySize = 24;
// An 8-byte header and ten entries of 24 bytes make 248 bytes. take_versions walks all ten
// entries, so the buffer must grow together with kRegionEntries.
const uint32_t kRegionBuffer = 8 + kRegionEntries * kRegionEntrySize;
const uint16_t kRegionNicMpi = 0x40;
const uint16_t kRegionEdcPhy = 0x45;
// FC_GetFCoEGeneralInfo still reads the region entries when the query ends with this status.
const SDStatus kBufferTooSmall = 0x20000072;

// Of the two ids of chip kind 21, the lower reads the E-port configuration.
static_assert(ZDEV_CNA_G3_FC < ZDEV_CNA_G3_FCOE, "the lower id of chip kind 21");
const uint16_t kEPortChip = ZDEV_CNA_G3_FC;

// Builds the value from single bytes, so neither alignment nor host byte order matters: bytes
// 0x34, 0x12 give 0x1234.
uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

// Decides by chip kind alone, and only for FC_GetFCoEGeneralInfo; the MPI and DCE functions ask
// isFCoECNA instead.
bool converged_kind(uint32_t kind) { return kind == 15 || kind == 17 || kind == 21 || kind == 26; }

// The MPI parameters read from the adapter by its chip kind; 36 when the
// port has none.
uint32_t read_mpi_params(const ZeltaDevice *r, CoreDevice *d, uint8_t *params)
{
    uint32_t port = GetPortIndex(d);
    uint32_t kind = GetKZPType(d);
    if (isVirtualPortHBA(d) != 0)
        return ZELTA_FUNCTION_NOT_APPLICABLE;
    uint16_t chip = 0;
    // The chip kind picks the branch first, and a port that fails the inner test does not fall
    // through to the generic reader: a kind 17 port that is no FCoE CNA ends at the final return
    // as not applicable.
    if (kind == 17 || kind == 26) {
        if (isAdapterSupported(d, &chip) != 0 && isFCoECNA(d) != 0)
            return GetV9MMpiConfigTableParams(d, params);
    } else if (kind == 21) {
        // Kind 21 covers two device ids, and only kEPortChip has parameters to read here; the
        // other id is answered as not applicable.
        if (isAdapterSupported(d, &chip) != 0 && r->DeviceChipProperty.DeviceId == kEPortChip)
            return GetPometEPortConfigTableParams(d, params);
    } else if (isFCoECNA(d) != 0) {
        // GetPortIndex counts from 1 and this reader takes a port counted from 0, so index 2 is
        // passed as 1.
        return GetMpiConfigTableParams(d, params, port - 1);
    }
    return ZELTA_FUNCTION_NOT_APPLICABLE;
}

// The DCE statistics buffers of one call, released on every path with
// the process-wide pointers cleared; the caller holds the statistics lock.
struct DceBuffers {
    // Only this buffer belongs to the object alone; the other three are reached through
    // process-wide pointers, so two live objects would overwrite each other's.
    uint8_t *stats = nullptr;
    DceBuffers()
    {
        stats = static_cast<uint8_t *>(CoreZMalloc(CNA_STAT_BUFFER_SIZE));
        g_pCurrentStatBuffer = static_cast<uint8_t *>(CoreZMalloc(CNA_STAT_BUFFER_SIZE));
        g_pPreviousRateStatBuffer = static_cast<uint8_t *>(CoreZMalloc(CNA_STAT_BUFFER_SIZE));
        g_pBaseLineStatBuffer = static_cast<uint8_t *>(CoreZMalloc(CNA_STAT_BUFFER_SIZE));
    }
    // One failed allocation is enough to refuse the call. The destructor still runs then and frees
    // the buffers that were obtained.
    bool ok() const
    {
        return stats != nullptr && g_pCurrentStatBuffer != nullptr && g_pPreviousRateStatBuffer != nullptr &&
               g_pBaseLineStatBuffer != nullptr;
    }
    ~DceBuffers()
    {
        // The sorted table is allocated later by FC_GetDCEStatistics but released here too, so the
        // early returns there need no cleanup of their own.
        for (void *p : {(void *)stats, (void *)g_pCurrentStatBuffer, (void *)g_pPreviousRateStatBuffer,
                        (void *)g_pBaseLineStatBuffer, (void *)g_pSorted64BitStatTable})
            if (p != nullptr)
                CoreFree(p);
        // Cleared after the free so that no later user of these globals finds a stale pointer, or
        // an entry count without its table.
        g_pCurrentStatBuffer = g_pPreviousRateStatBuffer = g_pBaseLineStatBuffer = nullptr;
        g_pSorted64BitStatTable = nullptr;
        g_MaxStatEntryNum = 0;
    }
    DceBuffers(const DceBuffers &) = delete;
    DceBuffers &operator=(const DceBuffers &) = delete;
};

// Running-version entries of the region answer, at most three bytes each.
void take_versions(const uint8_t *region, FCoEGeneralInfo *info)
{
    for (uint32_t i = 0; i < kRegionEntries; i++) {
        const uint8_t *e = region + 8 + i * kRegionEntrySize;
        // Each entry holds its code at byte 0, the running mark at byte 4, the byte count at byte
        // 6 and the version bytes from byte 8.
        uint16_t code = le16(e), running = le16(e + 4), count = le16(e + 6);
        uint16_t *out = nullptr;
        if (code == kRegionNicMpi && running != 0)
            out = info->NicMpiVersion;
        else if (code == kRegionEdcPhy && running != 0)
            out = info->EdcPhyVersion;
        // Entries with another code, or not marked as running, are passed over. If two running
        // entries share a code, the later one overwrites the earlier.
        if (out == nullptr)
            continue;
        // The count comes from the adapter, so it is capped: a count of 5 copies three bytes. With
        // a count of 2 the third element keeps the zero set by FC_GetFCoEGeneralInfo.
        for (uint32_t k = 0; k < count && k < 3; k++)
            out[k] = e[8 + k];
    }
}

} // namespace

// One mutex guards the cached MPI parameters of all device records. As a function-local static it
// is built on first use, so it does not depend on the initialisation order of other source files.
std::mutex &fc_MpiCacheMutex()
{
    static std::mutex m;
    return m;
}

// The return value carries the answer itself, 1 or 0, rather than a status; ZELTA_ERR_VIRTUAL_PORT
// comes back through the same value, so a caller must tell it apart from the answer.
ZC_EXPORT uint32_t FC_CheckPometPersonalityChangeOption(const ZeltaDevice *r)
{
    ZeltaProfile p("FC_CheckPometPersonalityChangeOption");
    CoreDevice *d = GetNLXDevice(r);
    if (isVirtualPortHBA(d) != 0)
        return ZELTA_ERR_VIRTUAL_PORT;
    uint32_t option = CheckPometPersonalityChangeOption(d);
    ZLOG_D("FC_CheckPometPersonalityChangeOption: %s",
           option == 1 ? "POMET_PERSONAILTY_USER_CHANGE_OPTION_ENABLE" : "POMET_PERSONAILTY_USER_CHANGE_OPTION_DISABLE");
    return option == 1 ? 1 : 0;
}

ZC_EXPORT uint32_t FC_GetPersonalityType(const ZeltaDevice *r, uint8_t *personality)
{
    ZeltaProfile p("FC_GetPersonalityType");
    CoreDevice *d = GetNLXDevice(r);
    if (isVirtualPortHBA(d) != 0)
        return ZELTA_ERR_VIRTUAL_PORT;
    uint32_t st = GetAdapterFeatureConfigArea(d, personality);
    if (st != 0)
        ZLOG_D("GetAdapterFeatureConfigArea: Failed, status=%d", (int)st);
    else
        ZLOG_D("GetAdapterFeatureConfigArea: Successful!");
    // The status of the configuration area is passed on unmapped, unlike the congestion functions,
    // which translate theirs.
    return st;
}

ZC_EXPORT uint32_t FC_ChangePersonalityType(const ZeltaDevice *r, uint8_t personality)
{
    ZeltaProfile p("FC_ChangePersonalityType");
    CoreDevice *d = GetNLXDevice(r);
    if (isVirtualPortHBA(d) != 0)
        return ZELTA_ERR_VIRTUAL_PORT;
    uint32_t st = SetAdapterFeatureConfigArea(d, personality);
    if (st != 0)
        ZLOG_D("SetAdapterFeatureConfigArea: Failed, status=%d", (int)st);
    else
        ZLOG_D("SetAdapterFeatureConfigArea: Successful!");
    return st;
}

// *buffer is cleared before the port is checked, so a virtual port or a failed allocation leaves
// it null. Once allocated, the buffer belongs to the caller even when the query fails, because it
// is handed over before the query runs.
ZC_EXPORT uint32_t FC_GetDCBXParams(const ZeltaDevice *r, uint8_t **buffer, uint32_t *size)
{
    ZeltaProfile p("FC_GetDCBXParams");
    if (r == nullptr || buffer == nullptr || size == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    *buffer = nullptr;
    CoreDevice *d = GetNLXDevice(r);
    if (isVirtualPortHBA(d) != 0)
        return ZELTA_ERR_VIRTUAL_PORT;
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(kDcbxSize));
    if (buf == nullptr)
        return ZELTA_ERR_NO_MEMORY;
    *buffer = buf;
    *size = kDcbxSize;
    // size goes in as the room, 256 bytes, and is the same variable the query may update. The port
    // is passed counted from 0.
    uint32_t st = SDGetCnaPortData(r->DeviceHandle, GetPortIndex(d) - 1, 2, buf, size);
    if (st == 0)
        ZLOG_D("FC_GetDCBXParams: Successfully get DCBX Parameters, BufferSize=%d!", (int)*size);
    else
        ZLOG_D("FC_GetDCBXParams: Failed to get DCBX parameters, status=%d", (int)st);
    return st;
}

ZC_EXPORT uint32_t FC_GetMpiConfigTableParams(ZeltaDevice *r, uint8_t *params)
{
    ZeltaProfile p("FC_GetMpiConfigTableParams");
    if (r == nullptr)
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    if (params == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    {
        // The flag and the bytes are read under one lock, so a caller never sees the flag set
        // while another thread is still filling the cache.
        std::lock_guard<std::mutex> lock(fc_MpiCacheMutex());
        if (r->MpiConfigCached != 0) {
            memcpy(params, r->MpiConfigCache, sizeof(r->MpiConfigCache));
            return 0;
        }
    }
    uint8_t read[MPI_CONFIG_PARAMS_SIZE] = {0};
    // The lock is not held while the adapter is read. Two first callers may therefore both read
    // it, and each then stores a complete copy.
    uint32_t st = read_mpi_params(r, GetNLXDevice(r), read);
    if (st == ZELTA_FUNCTION_NOT_APPLICABLE) {
        ZLOG_D("FC_GetMpiConfigTableParams returns ZELTA_FUNCTION_NOT_APPLICABLE");
        return st;
    }
    // Reached for success and for read errors alike, so params is overwritten in both cases; only
    // the not-applicable return above leaves it untouched. Only a success is cached, so a failed
    // read is tried again at the next call.
    memcpy(params, read, sizeof(read));
    if (st == 0) {
        std::lock_guard<std::mutex> lock(fc_MpiCacheMutex());
        memcpy(r->MpiConfigCache, read, sizeof(r->MpiConfigCache));
        r->MpiConfigCached = 1;
    }
    return st;
}

ZC_EXPORT uint32_t FC_GetDCEStatistics(const ZeltaDevice *r, ZeltaNamedStatistic **stats, uint32_t *count)
{
    ZeltaProfile p("FC_GetDCEStatistics");
    if (stats == nullptr || count == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    *stats = nullptr;
    *count = 0;
    CoreDevice *d = GetNLXDevice(r);
    if (isVirtualPortHBA(d) != 0 || isFCoECNA(d) == 0) {
        ZLOG_D("FC_GetDCEStatistics returns ZELTA_FUNCTION_NOT_APPLICABLE");
        return ZELTA_FUNCTION_NOT_APPLICABLE;
    }
    // The statistics state and the engine's answer are process-wide: one
    // query, load, sort and copy-out at a time.
    CnaStatisticsGuard lock;
    // Declared after the guard, so it is destroyed first: the globals are freed and cleared while
    // the statistics lock is still held. Swapping the two declarations would break that.
    DceBuffers b;
    if (!b.ok())
        return ZELTA_ERR_NO_MEMORY;
    uint32_t st = GetCnaStatisticsInfo(d, b.stats, CNA_STAT_BUFFER_SIZE);
    if (st != 0) {
        ZLOG_D("GetCnaStatisticsInfo() returns sdmResult = %u", st);
        return st;
    }
    // The table's field count sizes both the sorted table and the answer. A count of 0 is a
    // success with a null list and *count of 0.
    uint16_t n = GetCnaStatMaxFieldNum(DCE_64BitStatTable);
    if (n == 0)
        return 0;
    g_pSorted64BitStatTable =
        static_cast<Sorted64BitStatEntry *>(CoreZMalloc((size_t)n * sizeof(Sorted64BitStatEntry)));
    if (g_pSorted64BitStatTable == nullptr)
        return ZELTA_ERR_NO_MEMORY;
    // SortCnaStatTable takes no arguments and works on the process-wide table, so the table and
    // its entry count must be in place before the load, and the load must come before the sort.
    g_MaxStatEntryNum = n;
    LoadCnaStatTableStructure(b.stats, CNA_STAT_BUFFER_SIZE, DCE_64BitStatTable);
    SortCnaStatTable();
    ZeltaNamedStatistic *out = static_cast<ZeltaNamedStatistic *>(CoreZMalloc((size_t)n * sizeof(ZeltaNamedStatistic)));
    if (out == nullptr)
        return ZELTA_ERR_NO_MEMORY;
    // Copies the rows in sorted order into memory that outlives the globals, which are freed on
    // return. strnlen keeps the copy within the row's name field even when the name fills it
    // without a terminator.
    for (uint32_t i = 0; i < n; i++) {
        const Sorted64BitStatEntry &row = g_pSorted64BitStatTable[i];
        size_t len = strnlen(row.Name, sizeof(row.Name));
        memcpy(out[i].Name, row.Name, len);
        out[i].Value = row.Value;
    }
    *stats = out;
    *count = n;
    return 0;
}

ZC_EXPORT uint32_t FC_GetFCFPrimVLANConfig(const ZeltaDevice *r, uint32_t *vlan, uint8_t *flag)
{
    ZeltaProfile p("FC_GetFCFPrimVLANConfig");
    if (vlan == nullptr || flag == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    CoreDevice *d = GetNLXDevice(r);
    if (isVirtualPortHBA(d) != 0)
        return ZELTA_ERR_VIRTUAL_PORT;
    return getFCFPrimVLANConfig(d, vlan, flag);
}

ZC_EXPORT uint32_t FC_SetFCFPrimVLANConfig(const ZeltaDevice *r, uint32_t vlan, uint8_t flag)
{
    ZeltaProfile p("FC_SetFCFPrimVLANConfig");
    CoreDevice *d = GetNLXDevice(r);
    if (isVirtualPortHBA(d) != 0)
        return ZELTA_ERR_VIRTUAL_PORT;
    // A VLAN id has 12 bits; the command line checks the same range.
    if (vlan > 4095)
        return ZELTA_ERR_INVALID_ARGUMENT;
    // The setter below receives only the device, so both values have to be stored as user
    // parameters before it is called. The range check comes first, so a refused VLAN id such as
    // 4096 is never stored.
    AddUserFcFParamConfig("SE", flag);
    AddUserFcFParamConfig("VI", vlan);
    uint32_t rc = SetFCFPrimaryVLanIdSettings(d);
    // Values a refused port left behind must not reach the next call.
    InitUserFcFParamConfig();
    // The result is saved before the parameters are reset, so the reset runs after success and
    // failure alike.
    return rc;
}

ZC_EXPORT uint32_t FC_GetFCoEGeneralInfo(const ZeltaDevice *r, FCoEGeneralInfo *info)
{
    ZeltaProfile p("FC_GetFCoEGeneralInfo");
    if (info == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    // Cleared before the adapter is looked up, so each later return leaves zeros in the fields
    // that were not read.
    memset(info, 0, sizeof(*info));
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr || !converged_kind(CoreGetKZPType(d)))
        return ZELTA_FUNCTION_NOT_APPLICABLE;
    uint8_t port[kCnaPortData] = {0};
    uint32_t len = sizeof(port);
    uint32_t st = SDGetCnaPortData(d->DeviceHandle, 0, 1, port, &len);
    // A failure here does not end the call: VLAN, MAC and addressing mode stay zero and the
    // versions are still queried. The returned status is that of the second query.
    if (st == 0) {
        info->VlanId = le16(port);
        memcpy(info->VnPortMac, port + 2, sizeof(info->VnPortMac));
        info->AddressingMode = le16(port + 8);
    }
    uint8_t *region = static_cast<uint8_t *>(CoreZMalloc(kRegionBuffer));
    if (region == nullptr)
        return ZELTA_ERR_NO_MEMORY;
    const uint32_t entries = kRegionEntries;
    // The request starts with the number of entries the buffer has room for, written into the
    // header before the query.
    memcpy(region, &entries, sizeof(entries));
    len = kRegionBuffer;
    st = SDGetCnaPortData(d->DeviceHandle, 0, 3, region, &len);
    if (st == 0 || st == kBufferTooSmall)
        take_versions(region, info);
    CoreFree(region);
    // kBufferTooSmall is returned as it is although the versions were taken, so a nonzero status
    // can come with filled fields.
    return st;
}
