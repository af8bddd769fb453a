// The option-ROM update of a port: the device chosen to flash, the flash
// update engine's run and its status translation, the adapter tree's
// version texts refreshed afterwards and the payload files (firmware
// preload table, PEP and FC board configuration) applied after success.
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "../cli/cli.h"
#include "../config/config_areas.h"
#include "../flashupdate/flashupdate.h"
#include "../inventory/inventory.h"
#include "../templates/templates.h"
#include "../zelta/zelta.h"
#include "nvram_image.h"

namespace {

const uint32_t kNoPreloadFile = 350;
const uint32_t kNoPepFile = 211;
const uint32_t kNoFcBoardFile = 360;
const uint32_t kPayloadPath = 260;

// Engine statuses and the Zelta status each one gives; any other is 6.
struct EngineRow {
    uint32_t engine;
    uint32_t zelta;
};
const EngineRow kEngineStatus[] = {
    {0, ZELTA_SUCCESS},
    {201, ZELTA_SUCCESS_REBOOT_REQUIRED},
    {115, ZELTA_ERR_NO_MEMORY},
    {27, ZELTA_ERR_CONFIG_FILE},
    {30, ZELTA_ERR_CONFIG_FILE},
    {31, ZELTA_ERR_CONFIG_FILE},
    {32, ZELTA_ERR_CONFIG_FILE},
    {520, ZELTA_ERR_CONFIG_FILE},
    {9, ZELTA_ERR_FILE_FOR_ADAPTER},
    {33, ZELTA_ERR_FILE_CORRUPTED},
    {12, ZELTA_ERR_CHECKSUM},
    {25, ZELTA_ERR_CHECKSUM},
    {29, ZELTA_ERR_CHECKSUM},
    {80, ZELTA_ERR_SERIAL_NUMBER},
    {19, ZELTA_ERR_ADAPTER_UNSUPPORTED},
    {8, ZELTA_ERR_ADAPTER_NOT_FOUND},
    {20, ZELTA_ERR_DISABLED},
    {286, ZELTA_ERR_DISABLED},
    {24, ZELTA_ERR_LOCKDOWN},
    {467, ZELTA_ERR_LOCKDOWN},
    {522, ZELTA_UPDATE_ERROR_VALIDATE_FLASH_IMAGE_COMPONENTS},
};

uint32_t translate_engine(uint32_t s)
{
    for (const EngineRow &row : kEngineStatus)
        if (row.engine == s)
            return row.zelta;
    return ZELTA_ERR_OPERATION_FAILED;
}

// Payload base name of the firmware preload table by chip kind.
const char *preload_file(uint32_t kind)
{
    switch (kind) {
    case 12: return "fwarea.dat";
    case 15: return "fwaream5.dat";
    case 17: return "fwaream7.dat";
    case 21:
    case 24: return "FWAm8xxB.DAT";
    case 25: return "Zk4FWA.dat";
    case 27: return "Zk5FWA.dat";
    default: return nullptr;
    }
}

struct ModelText {
    char text[sizeof(DeviceNodeProperty::Model) + 1];
    explicit ModelText(const CoreDevice *d)
    {
        memcpy(text, d->DeviceNodeProperty.Model, sizeof(d->DeviceNodeProperty.Model));
        text[sizeof(text) - 1] = '\0';
    }
};

// The payload file's size check: 1 when it cannot be opened, 13 when it
// is corrupted (each with its console message), else 0.
uint32_t payload_size_check(const char *who, const char *path)
{
    uint32_t size = 0;
    uint32_t st = getFileSize(path, &size);
    ZLOG_D("%s: getFileSize returns %d with status %d", who, (int)size, (int)st);
    char msg[kPayloadPath + 64];
    if (st == 1) {
        snprintf(msg, sizeof(msg), "Unable to open file '%s' for reading!", path);
        tavpPrint(msg);
        return 1;
    }
    if (st == 13) {
        snprintf(msg, sizeof(msg), "Selected file (%s) appears to be corrupted!", path);
        tavpPrint(msg);
        return 13;
    }
    return 0;
}

// One board configuration payload: PEP or FC.
struct BoardPayload {
    const char *who;
    const char *skip;
    int32_t max_kind;
    uint32_t not_done;
    bool ids_from_nvram;
    uint32_t (*update)(const CoreDevice *, const char *, uint32_t, uint32_t);
    bool (*done)(uint32_t);
};

uint32_t board_payload(const BoardPayload &b, CoreDevice *d, const char *base, int32_t kind)
{
    ZLOG_D("%s: Enter...", b.who);
    uint32_t result = 0;
    uint32_t chip = CoreGetKZPType(d);
    if (d != nullptr && isVirtualPortHBA(d) == 0 && (chip == 25 || chip == 27) && kind >= 7 && kind <= b.max_kind) {
        uint32_t ssvid, ssdid;
        if (b.ids_from_nvram) {
            ssvid = core_nvram_image_value(d, CoreImage::Current, 127);
            ssdid = core_nvram_image_value(d, CoreImage::Current, 128);
        } else {
            ssvid = d->DeviceChipProperty.SubVendorId;
            ssdid = d->DeviceChipProperty.SubSystemId;
        }
        char path[kPayloadPath] = {0};
        if (FindMatchingPayloadFile(base, path, sizeof(path), ssdid, ssvid) == 0) {
            ZLOG_D(b.skip, (int)d->DeviceInstance, ModelText(d).text);
            result = b.not_done;
        } else {
            ZLOG_D("%s: HBA %d %s ssvid=0x%04X, ssdid=0x%04X file=%s", b.who, (int)d->DeviceInstance,
                   ModelText(d).text, ssvid, ssdid, path);
            uint32_t st = payload_size_check(b.who, path);
            if (st != 0)
                return st;
            st = b.update(d, path, 0, (uint32_t)kind);
            result = b.done(st) ? 0 : b.not_done;
        }
    }
    ZLOG_D("%s: returns %d", b.who, (int)result);
    return result;
}

bool pep_done(uint32_t st) { return st == 0 || st == 214 || st == 215 || st == 32769; }
bool fc_board_done(uint32_t st) { return st == 0 || st == 214 || st == 215; }

const BoardPayload kPepPayload = {
    "UpdatePEPBoardConfigFromFileToAllHBAs",
    "UpdatePEPBoardConfigFromFileToAllHBAs: Skipping PEP board config of HBA %d (%s) - Found no matching file!",
    9,
    kNoPepFile,
    false,
    UpdateAdapterPEPBoardConfigFromFile,
    pep_done,
};
const BoardPayload kFcBoardPayload = {
    "UpdateFCBoardConfigFromFileToAllHBAs",
    "UpdateFCBoardConfigFromFileToAllHBAs: Skipping FC board config update of HBA %d (%s) - Found no matching file!",
    8,
    kNoFcBoardFile,
    true,
    UpdateAdapterFCBoardConfigFromFile,
    fc_board_done,
};

// The device of the list to flash for record `r`: same adapter serial
// number and names, a physical FC function, and on the chip kinds whose
// ports share one flash the even-numbered port only.
CoreDevice *device_to_flash(const ZeltaDevice *r, const char *serial)
{
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        char other[64] = {0};
        GetAdapterSerialNo(d, other);
        other[sizeof(other) - 1] = '\0';
        if (strcasecmp(other, serial) != 0 || !fc_SameNames(d, r))
            continue;
        if (isVirtualPortHBA(d) != 0 || isFCOeHBA(d) != 0)
            continue;
        uint32_t kind = GetKZPType(d);
        if ((kind == 17 || kind == 26) && GetPhyPortNumber(d) % 2 != 0)
            continue;
        return d;
    }
    return nullptr;
}

// The adapter tree entry's version texts and the multi-boot version are
// rewritten under the library lock.
void refresh_versions(const CoreDevice *d, const char *serial)
{
    ZLOG_D("FC_doOptionROMUpdate(): Refreshing different versions");
    ZLOG_D("FC_doOptionROMUpdate(): pSerialNo = %s", serial);
    ZeltaLockGuard lock(getZELTAMutexID());
    AdapterEntry *entry = FindAdapterEntryUsingSerialNo(ZELTA_GetAdapterList(), serial);
    if (entry == nullptr)
        return;
    ZLOG_D("FC_doOptionROMUpdate(): Found Adapter Entry with SerialNo = %s", serial);
    ZLOG_D("FC_doOptionROMUpdate(): Getting different option ROM versions");
    GetHBAOptionROMVersions(entry, d);
    ZLOG_D("FC_doOptionROMUpdate(): Successfully refreshed option ROM versions");
}

void log_payload(const char *name, uint32_t st)
{
    if (st == 0 || st == 201)
        ZLOG_D("FC_doOptionROMUpdate(): %s call succeeded", name);
    else
        ZLOG_E("FC_doOptionROMUpdate(): %s call failed, return code = %d", name, (int)st);
}

} // namespace

ZC_EXPORT uint32_t FC_UpdateFWPreloadTableToHBA(CoreDevice *d)
{
    if (d == nullptr)
        return 215;
    uint32_t result = 0;
    const char *base = preload_file(CoreGetKZPType(d));
    if (base != nullptr) {
        uint16_t ssvid = d->DeviceChipProperty.SubVendorId, ssdid = d->DeviceChipProperty.SubSystemId;
        char path[kPayloadPath] = {0};
        if (FindMatchingPayloadFile(base, path, sizeof(path), ssdid, ssvid) == 0) {
            ZLOG_D("UpdateFWPreloadTableToAllHBAs: Skipping Fw preload table update of HBA %d (%s) - Found no "
                   "matching file!",
                   (int)d->DeviceInstance, ModelText(d).text);
            result = kNoPreloadFile;
        } else {
            ZLOG_D("UpdateFWPreloadTableToAllHBAs: HBA %d %s ssvid=0x%04X, ssdid=0x%04X file=%s",
                   (int)d->DeviceInstance, ModelText(d).text, ssvid, ssdid, path);
            uint32_t st = payload_size_check("UpdateFWPreloadTableToAllHBAs", path);
            if (st != 0)
                return st;
            if (GetFwPreloadVersionFromAdapter(d) == 0)
                GetFwPreloadVersionFromFile(d, path);
            // Forced, or the adapter's table is older than the file's.
            if (GetForceUpdateOption() != 0 || CompareFwPreloadVersion() < 0)
                result = UpdateAdapterFirmwareTableFromFile(d, path) == 0 ? 0 : kNoPreloadFile;
        }
    }
    ZLOG_D("UpdateFWPreloadTableToAllHBAs: returns %d", (int)result);
    return result;
}

ZC_EXPORT uint32_t FC_UpdatePEPBoardConfigFromFileToHBA(CoreDevice *d, const char *base, int32_t kind)
{
    return board_payload(kPepPayload, d, base, kind);
}

ZC_EXPORT uint32_t FC_UpdateFCBoardConfigFromFileToHBA(CoreDevice *d, const char *base, int32_t kind)
{
    return board_payload(kFcBoardPayload, d, base, kind);
}

ZC_EXPORT uint32_t FC_doOptionROMUpdate(const ZeltaDevice *r, const char *file, uint32_t option)
{
    ZeltaProfile p("FC_doOptionROMUpdate");
    if (r == nullptr)
        return ZELTA_ERR_OPERATION_FAILED;
    char serial[64] = {0};
    GetAdapterSerialNo(GetNLXDevice(r), serial);
    serial[sizeof(serial) - 1] = '\0';
    CoreDevice *d = device_to_flash(r, serial);
    if (d == nullptr) {
        ZLOG_E("FC_doOptionROMUpdate(): Success doing flash update");
        return 0;
    }
    ZLOG_D("FC_doOptionROMUpdate() WWNN = %s", ZeltaWwnText(d->DeviceNodeProperty.WWNN).text);
    ZLOG_D("FC_doOptionROMUpdate() WWPN = %s", ZeltaWwnText(d->DevicePortProperty.WWPN).text);
    ZLOG_D("FC_doOptionROMUpdate(): about to call doOptionROMUpdate() with ROMFileName = %s", file);
    addUserOptionROMRequest("all", file);
    uint16_t count = 0;
    uint32_t s = updateOptionROMSingleHBA(d, file, &count, 0, option == 0 ? 1 : 0);
    if (s == 0 || s == 201) {
        refresh_versions(d, serial);
        log_payload("FC_UpdateFWPreloadTableToHBA", FC_UpdateFWPreloadTableToHBA(d));
        log_payload("FC_UpdatePEPBoardConfigFromFileToHBA", FC_UpdatePEPBoardConfigFromFileToHBA(d, "PEPk4BC.dat", 7));
        log_payload("FC_UpdateFCBoardConfigFromFileToHBA", FC_UpdateFCBoardConfigFromFileToHBA(d, "Zk4FBC.dat", 8));
    } else {
        ZLOG_E("FC_doOptionROMUpdate(): doOptionROMUpdate call failed, return code = %d", (int)s);
    }
    uint32_t result = translate_engine(s);
    if (s == 0)
        ZLOG_E("FC_doOptionROMUpdate(): Success doing flash update");
    else if (s == 201)
        ZLOG_D("FC_doOptionROMUpdate(): doOptionROMUpdate call completed, return code as reboot required = %d", (int)s);
    else if (s == 24 || s == 467)
        ZLOG_E("FC_doOptionROMUpdate(): doOptionROMUpdate call failed, return code as FW lockdown state = %d", (int)s);
    else if (s == 522)
        ZLOG_E("FC_doOptionROMUpdate(): doOptionROMUpdate call failed, return code as "
               "ZELTA_UPDATE_ERROR_VALIDATE_FLASH_IMAGE_COMPONENTS = %d",
               (int)s);
    return result;
}
