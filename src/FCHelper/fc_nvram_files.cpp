// The management API's NVRAM, flash region and configuration file members:
// each finds the live port of the command-line device list by its node and
// port names, calls the configuration store or firmware table function that
// does the work and maps its status. The global NVRAM update runs over all
// adapters with the configuration store's global flag raised.
#include <string.h>

#include "../cli/state/option_state.h"
#include "../config/config_areas.h"
#include "../config/nvram_text.h"
#include "../templates/templates.h"
#include "../zelta/zelta.h"

namespace {

// The members that share the status table, one bit each.
enum Member : uint32_t {
    UFT = 1u << 0, // firmware table update
    USF = 1u << 1, // specific flash region (SerDes) update
    UMP = 1u << 2, // MPI configuration update
    UPE = 1u << 3, // PEP configuration update
    SSD = 1u << 4, // SerDes save
    SFT = 1u << 5, // firmware table save
    SMP = 1u << 6, // MPI configuration save
    SNV = 1u << 7, // NVRAM save
    RDN = 1u << 8, // restore defaults
    NVR = 1u << 9, // NVRAM update: every failure is one code
};
constexpr uint32_t kAllButRDN = UFT | USF | UMP | UPE | SSD | SFT | SMP | SNV;
constexpr uint32_t kAll = kAllButRDN | RDN;

struct Translation {
    uint32_t work;
    uint32_t zelta;
    uint32_t members;
};

const Translation kTranslations[] = {
    {1, ZELTA_ERR_OPEN_FILE, kAllButRDN},
    {2, ZELTA_ERR_READ_FILE, kAllButRDN},
    {5, ZELTA_ERR_CONFIG_FILE, kAllButRDN},
    {6, ZELTA_ERR_FILE_SIZE, kAllButRDN},
    {7, ZELTA_ERR_DISABLED, kAllButRDN},
    {8, ZELTA_ERR_ADAPTER_NOT_FOUND, USF | RDN},
    {10, ZELTA_ERR_SUBSYSTEM_MISMATCH, RDN},
    {11, ZELTA_ERR_FILE_FOR_ADAPTER, UFT | USF | UMP | SSD | SFT | SMP},
    {12, ZELTA_ERR_FILE_FOR_ADAPTER, UFT},
    {13, ZELTA_ERR_FILE_CORRUPTED, kAllButRDN},
    {14, ZELTA_ERR_CHECKSUM, kAllButRDN},
    {15, ZELTA_ERR_INVALID_DATA, kAllButRDN},
    {20, ZELTA_ERR_FLASH_SAVE_UNSUPPORTED, SSD},
    {24, ZELTA_ERR_LOCKDOWN, UFT | USF | UPE},
    {35, ZELTA_ERR_INPUT_DATA_FILE, UFT | USF | UMP | UPE | SFT | SMP},
    {63, ZELTA_ERR_RESTORE_DEFAULTS, RDN},
    {80, ZELTA_ERR_SERIAL_NUMBER, kAllButRDN},
    {81, ZELTA_ERR_HBA_PARAMS, RDN},
    {115, ZELTA_ERR_NO_MEMORY, kAll & ~SNV},
    {120, ZELTA_ERR_COMMAND_ABORTED, RDN},
    {121, ZELTA_ERR_ADAPTER_UNSUPPORTED, UFT | USF | RDN},
    {194, ZELTA_ERR_TEMPLATE_NOT_FOUND, UFT | UMP | UPE | SFT | SMP},
    {286, ZELTA_ERR_VPORT_NOT_APPLICABLE, kAll & ~USF},
    {354, ZELTA_ERR_PRELOAD_DATA_FILE, UFT},
    {467, ZELTA_ERR_LOCKDOWN, UFT | USF | UPE},
};

// What one member is: its names, its lines and its fixed answers.
struct MemberInfo {
    Member member;
    const char *fn;
    const char *work;
    const char *success;
    uint32_t null_record;
    uint32_t other_failure;
};

const MemberInfo kNvramUpdate = {NVR, "FC_UpdateAdapterNVRAMFromFile", "UpdateAdapterNVRAMFromFile",
                                 "Success doing nvram update", ZELTA_ERR_NVRAM_UPDATE, ZELTA_ERR_NVRAM_UPDATE};
const MemberInfo kTableUpdate = {UFT, "FC_UpdateAdapterFirmwareTableFromFile", "UpdateAdapterFirmwareTableFromFile",
                                 "Success doing firmware table update", ZELTA_ERR_PRELOAD_UPDATE,
                                 ZELTA_ERR_PRELOAD_UPDATE};
const MemberInfo kRegionUpdate = {USF, "FC_UpdateSpecificFlashRegionFromFile", "UpdateAdapterSerdesRegionFromFile",
                                  "Success doing specific flash region update", ZELTA_ERR_REGION_UPDATE,
                                  ZELTA_ERR_REGION_UPDATE};
const MemberInfo kMpiUpdate = {UMP, "FC_UpdateAdapterMpiCfgFromDatFile", "UpdateAdapterMpiCfgFromDatFile",
                               "Success doing specific flash region update", ZELTA_ERR_REGION_UPDATE,
                               ZELTA_ERR_REGION_UPDATE};
const MemberInfo kPepUpdate = {UPE, "FC_UpdateAdapterPEPCfgFromFile", "FC_UpdateAdapterPEPBoardConfigFromFile",
                               "Success doing PEP Config update", ZELTA_ERR_PEP_UPDATE, ZELTA_ERR_PEP_UPDATE};
const MemberInfo kSerdesSave = {SSD, "FC_SaveAdapterSerdesRegionToFile", "SaveAdapterSerdesRegionToFile",
                                "Success doing specific flash region update", ZELTA_ERR_REGION_UPDATE,
                                ZELTA_ERR_SERDES_SAVE};
const MemberInfo kTableSave = {SFT, "FC_SaveAdapterFirmwareTableToFile", "SaveAdapterFirmwareTableToFile",
                               "Success doing specific flash region update", ZELTA_ERR_REGION_UPDATE,
                               ZELTA_ERR_PRELOAD_SAVE};
const MemberInfo kMpiSave = {SMP, "FC_SaveAdapterMpiCfgToDatFile", "SaveAdapterMpiCfgToDatFile",
                             "Success doing specific flash region update", ZELTA_ERR_REGION_UPDATE,
                             ZELTA_ERR_MPI_SAVE};
const MemberInfo kNvramSave = {SNV, "FC_SaveSingleAdapterNVRAMToFile", "SaveSingleAdapterNVRAMToFile",
                               "Success doing specific flash region update", ZELTA_ERR_REGION_UPDATE,
                               ZELTA_ERR_NVRAM_SAVE};
const MemberInfo kRestore = {RDN, "FC_RestoreDefaultNVRAM", "RestoreDefaultNVRAM", "Success restoring nvram defaults",
                             ZELTA_ERR_NVRAM_UPDATE, ZELTA_ERR_NVRAM_UPDATE};

uint32_t translate(const MemberInfo &m, uint32_t st)
{
    for (const Translation &t : kTranslations)
        if (t.work == st && (t.members & m.member) != 0)
            return t.zelta;
    return m.other_failure;
}

// The PEP work function's answers that count as done: updated, already up
// to date, or a newer version left alone.
bool pep_done(uint32_t st) { return st == 0 || st == 214 || st == 32769; }

// One member over the port of record `r`; `file` is null for the restore.
template <typename Work>
uint32_t file_member(const MemberInfo &m, const ZeltaDevice *r, const char *file, Work work)
{
    ZeltaProfile p(m.fn);
    if (r == nullptr)
        return m.null_record;
    CoreDevice *d = fc_FirstSameNames(r);
    if (d == nullptr) {
        ZLOG_E("%s(): %s", m.fn, m.success);
        return 0;
    }
    ZLOG_D("%s() WWNN = %s", m.fn, ZeltaWwnText(r->DeviceNodeProperty.WWNN).text);
    ZLOG_D("%s() WWPN = %s", m.fn, ZeltaWwnText(r->DevicePortProperty.WWPN).text);
    if (m.member == RDN)
        ZLOG_D("%s(): about to call %s()", m.fn, m.work);
    else
        ZLOG_D("%s(): about to call %s() with %s = %s", m.fn, m.work, m.member == NVR ? "ROMFileName" : "FileName",
               file != nullptr ? file : "(null)");
    if (m.member == UFT && CoreGetKZPType(d) == 27) {
        ZLOG_E("%s() : Operation not supported on TULP adapter", m.fn);
        return ZELTA_ERR_ADAPTER_UNSUPPORTED;
    }
    uint32_t st = work(d);
    if (st == 0 || (m.member == UPE && pep_done(st))) {
        ZLOG_E("%s(): %s", m.fn, m.success);
        return 0;
    }
    if (m.member == UPE)
        ZLOG_D("%s(): %s() call failed, return code = %d", m.fn, m.work, (int)st);
    else
        ZLOG_E("%s(): %s call failed, return code = %d", m.fn, m.work, (int)st);
    return m.member == NVR ? m.other_failure : translate(m, st);
}

// Board kind of the PEP board configuration: 9 for chip kind 27, else 7.
uint32_t pep_board_kind(const CoreDevice *d) { return CoreGetKZPType(d) == 27 ? 9 : 7; }

} // namespace

ZC_EXPORT uint32_t FC_UpdateAdapterNVRAMFromFile(const ZeltaDevice *r, const char *file)
{
    return file_member(kNvramUpdate, r, file, [&](CoreDevice *d) { return UpdateAdapterNVRAMFromFile(d, file); });
}

ZC_EXPORT uint32_t FC_UpdateAdapterFirmwareTableFromFile(const ZeltaDevice *r, const char *file)
{
    return file_member(kTableUpdate, r, file,
                       [&](CoreDevice *d) { return UpdateAdapterFirmwareTableFromFile(d, file); });
}

ZC_EXPORT uint32_t FC_UpdateSpecificFlashRegionFromFile(const ZeltaDevice *r, const char *file)
{
    return file_member(kRegionUpdate, r, file,
                       [&](CoreDevice *d) { return UpdateAdapterSerdesRegionFromFile(d, file); });
}

ZC_EXPORT uint32_t FC_UpdateAdapterMpiCfgFromDatFile(const ZeltaDevice *r, const char *file)
{
    return file_member(kMpiUpdate, r, file, [&](CoreDevice *d) { return UpdateAdapterMpiCfgFromDatFile(d, file); });
}

ZC_EXPORT uint32_t FC_UpdateAdapterPEPCfgFromFile(const ZeltaDevice *r, const char *file)
{
    return file_member(kPepUpdate, r, file, [&](CoreDevice *d) {
        return UpdateAdapterPEPBoardConfigFromFile(d, file, 0, pep_board_kind(d));
    });
}

ZC_EXPORT uint32_t FC_SaveAdapterSerdesRegionToFile(const ZeltaDevice *r, const char *file)
{
    return file_member(kSerdesSave, r, file, [&](CoreDevice *d) { return SaveAdapterSerdesRegionToFile(d, file); });
}

ZC_EXPORT uint32_t FC_SaveAdapterFirmwareTableToFile(const ZeltaDevice *r, const char *file)
{
    return file_member(kTableSave, r, file, [&](CoreDevice *d) { return SaveAdapterFirmwareTableToFile(d, file); });
}

ZC_EXPORT uint32_t FC_SaveAdapterMpiCfgToDatFile(const ZeltaDevice *r, const char *file)
{
    return file_member(kMpiSave, r, file, [&](CoreDevice *d) { return SaveAdapterMpiCfgToDatFile(d, file); });
}

ZC_EXPORT uint32_t FC_SaveSingleAdapterNVRAMToFile(const ZeltaDevice *r, const char *file)
{
    return file_member(kNvramSave, r, file, [&](CoreDevice *d) { return SaveSingleAdapterNVRAMToFile(d, file); });
}

ZC_EXPORT uint32_t FC_RestoreDefaultNVRAM(const ZeltaDevice *r)
{
    return file_member(kRestore, r, nullptr, [](CoreDevice *d) { return RestoreDefaultNVRAM(d); });
}

ZC_EXPORT uint32_t FC_DoGlobalNVRAMUpdateAll(const char *file)
{
    ZeltaProfile p("FC_DoGlobalNVRAMUpdateAll");
    bUpdateGlobalNVRAM = 1;
    uint32_t st = DoGlobalNVRAMUpdateAll(file);
    bUpdateGlobalNVRAM = 0;
    if (st != 0) {
        ZLOG_D("FC_DoGlobalNVRAMUpdateAll(): DoGlobalNVRAMUpdateAll() call failed with ret = %d.", (int)st);
        return ZELTA_ERR_NVRAM_UPDATE;
    }
    ZLOG_D("FC_DoGlobalNVRAMUpdateAll(): DoGlobalNVRAMUpdateAll() call succeeded.");
    return 0;
}
