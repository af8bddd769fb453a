// Adapter features and versions of the FC_ layer: firmware preload table
// version, beacon, UUID and MBI version of the I2C VPD, the EDC chip's
// versions, status and settings, flash image and adapter versions, flash
// component versions, port number, pending reboot, mezzanine and boot
// image flags.
#include <stdio.h>
#include <string.h>

#include "../config/config.h"
#include "../flashimage/flashimage.h"
#include "../flashupdate/flashupdate.h"
#include "../inventory/inventory.h"
#include "../stats/port_stats.h"
#include "../templates/templates.h"
#include "../zelta/zelta.h"

namespace {

// State 1 is on; every other state, 2 (off) included, the off word that
// the inventory writes and reads back.
const uint32_t kBeaconOffWord = BEACON_STATUS_OFF;
// A second off word that the status read accepts beside kBeaconOffWord. FC_GetOSBeaconDefine does
// not hand it out, so it matters for reading only.
const uint32_t kBeaconLegacyOffWord = 0x01ED0000u;

// I2C VPD of the two boards that keep their UUID and MBI version there.
const uint16_t kI2cVpdDevice = 0xA0;
const uint16_t kUuidOffset = 0x9F;
const uint16_t kUuidLength = 16;
const uint16_t kMbiOffset = 0x406;
const uint16_t kMbiLength = 36;
// Room for the hex form of the UUID: 16 bytes give 32 digits and a terminator, 33 characters in
// all. The caller is told the full 128, not the text length.
const uint32_t kUuidTextSize = 128;

// EDC chip registers.
const uint16_t kEdcVersionOption = 0xC000;
const uint16_t kEdcStatusOption = 0x8000;
const uint16_t kEdcVersionA = 0x01;
const uint16_t kEdcVersionB = 0x37;
const uint16_t kEdcStatusRegister = 0x00;
const uint32_t kEdcVersionTextSize = 64;
// Size of the block handed to the caller. The status read fills its first 3 bytes only; the rest
// stays as allocated.
const uint32_t kEdcStatusSize = 68;
const uint32_t kEdcStatusWaitMs = 100;

// These codes go back to the caller of the two EDC functions as they stand, without a mapping to
// the ZELTA_ names.
enum : uint32_t {
    kEdcNoDevice = 8,
    kEdcVirtualPort = 286,
    kEdcNotSupported = 434,
    kEdcStatusError = 435,
    kEdcVersionReadFailed = 439,
    kEdcStatusReadFailed = 440,
};

// The null test comes first, so a missing device gets 0x1000 and isGlapoHBA is not called with
// null.
uint16_t i2c_vpd_option(const CoreDevice *d) { return d != nullptr && isGlapoHBA(d) ? 0x2000 : 0x1000; }

// The refusals of the two I2C VPD reads; 0 when the board keeps them.
uint32_t i2c_vpd_refusal(const CoreDevice *d)
{
    // Tested before the board type, so a virtual port gets its own code whatever board it sits on.
    if (d != nullptr && isVirtualPortHBA(d))
        return ZELTA_ERR_VIRTUAL_PORT;
    // A null device also ends here. That makes a result of 0 proof that the device exists, and
    // i2c_vpd_text relies on it when it hands the pointer on.
    if (d == nullptr || (!isGlapoHBA(d) && !CoreGetKZP16GbKavrelType(d)))
        return ZELTA_FUNCTION_NOT_APPLICABLE;
    return 0;
}

// The EDC checks after the outputs are allocated; 0 when the chip answers.
uint32_t edc_refusal(const CoreDevice *d)
{
    // The order decides the code: the null test has to come before the two tests that take the
    // device, and a virtual port on a board without the EDC update gets 434, not 286.
    if (d == nullptr)
        return kEdcNoDevice;
    if (!isVitesseEDCUpdateSupported(d))
        return kEdcNotSupported;
    if (isVirtualPortHBA(d))
        return kEdcVirtualPort;
    return 0;
}

// The callers count on zeroed memory. The MBI text, for one, gets its terminator from the
// allocation and from nowhere else.
char *alloc_text(uint32_t size) { return static_cast<char *>(CoreZMalloc(size)); }

// The steps before both I2C VPD reads: the argument check, the refusals and
// the text of `room` bytes handed out as `reported`. Gives the device, or
// null with the status.
CoreDevice *i2c_vpd_text(const ZeltaDevice *r, char **text, uint32_t *size, uint32_t room, uint32_t reported,
                         uint32_t *status)
{
    // Checked before the device lookup, so bad arguments win over every refusal and the two
    // outputs are not touched.
    if (text == nullptr || size == nullptr) {
        *status = ZELTA_ERR_INVALID_ARGUMENT;
        return nullptr;
    }
    CoreDevice *d = GetNLXDevice(r);
    *status = i2c_vpd_refusal(d);
    if (*status != 0)
        return nullptr;
    // Allocated only after the refusals have passed, so a refused call leaves the caller's outputs
    // as they were. Once they are set, the text belongs to the caller even if the read that
    // follows fails.
    char *out = alloc_text(room);
    if (out == nullptr) {
        *status = ZELTA_ERR_NO_MEMORY;
        return nullptr;
    }
    *text = out;
    *size = reported;
    return d;
}

} // namespace

ZC_EXPORT uint32_t FC_GetFwPreloadTablesVersion(const ZeltaDevice *r, char **text, uint32_t *size)
{
    ZeltaProfile p("FC_GetFwPreloadTablesVersion");
    if (text == nullptr || size == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    CoreDevice *d = GetNLXDevice(r);
    // This call loads the version that GetFwPreloadVersion hands out below, so the two must stay
    // in this order. A missing device and a failed load give the same code.
    if (d == nullptr || GetFwPreloadVersionFromAdapter(d) != 0)
        return ZELTA_ERR_GENERAL;
    const FwPreloadVersion *v = GetFwPreloadVersion();
    if (v == nullptr)
        return ZELTA_ERR_GENERAL;
    // The loaded version is still held at this point, so the failure path below has to release it
    // as the normal path does.
    char *out = alloc_text(64);
    if (out == nullptr) {
        FreeFwPreloadVersion();
        return ZELTA_ERR_NO_MEMORY;
    }
    // The three numbers are formatted while the version is still held, since v must not be read
    // after FreeFwPreloadVersion. Values 1, 2 and 3 give "1.2.3".
    snprintf(out, 64, "%d.%d.%d", v->AdapterVersion[0], v->AdapterVersion[1], v->AdapterVersion[2]);
    *text = out;
    *size = 64;
    FreeFwPreloadVersion();
    return 0;
}

// The mapping is not a full inverse of FC_GetAdapterBeaconStatus: that function reports an unknown
// word as state 0, and passing 0 back in here selects the off word.
ZC_EXPORT uint32_t FC_GetOSBeaconDefine(uint32_t state) { return state == 1 ? BEACON_STATUS_ON : kBeaconOffWord; }

ZC_EXPORT uint32_t FC_UpdateAdapterBeaconStatus(const ZeltaDevice *r, uint32_t state)
{
    ZeltaProfile p("FC_UpdateAdapterBeaconStatus");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    // The state becomes the adapter's word first. Whatever code the update fails with, the caller
    // sees only ZELTA_ERR_GENERAL.
    return UpdateAdapterBeacon(d, FC_GetOSBeaconDefine(state)) == 0 ? 0 : ZELTA_ERR_GENERAL;
}

ZC_EXPORT uint32_t FC_GetAdapterBeaconStatus(const ZeltaDevice *r, uint32_t *state)
{
    ZeltaProfile p("FC_GetAdapterBeaconStatus");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr || state == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    uint32_t word = 0;
    // On failure the caller's state is left unwritten, so it is valid only with a return of 0.
    if (GetAdapterBeaconStatus(d, &word) != 0)
        return ZELTA_ERR_GENERAL;
    ZLOG_D("GetAdapterBeaconStatus: Beacon status=0x%0x\n", word);
    // Turns the word into the states of the FC_ layer: 1 for on, 2 for either off word, 0 for a
    // word that is none of the three. The unknown word is not an error; the call still returns 0.
    if (word == BEACON_STATUS_ON)
        *state = 1;
    else if (word == kBeaconOffWord || word == kBeaconLegacyOffWord)
        *state = 2;
    else
        *state = 0;
    return 0;
}

ZC_EXPORT uint32_t FC_GetUUIDFromI2CVPD(const ZeltaDevice *r, char **text, uint32_t *size)
{
    ZeltaProfile p("FC_GetUUIDFromI2CVPD");
    uint32_t status = 0;
    // Room and reported size are the same here, since 33 characters at most are used out of 128.
    CoreDevice *d = i2c_vpd_text(r, text, size, kUuidTextSize, kUuidTextSize, &status);
    if (d == nullptr)
        return status;
    char *out = *text;
    uint8_t uuid[kUuidLength] = {};
    // A failed read returns the SD status unchanged and skips the formatting. The caller then
    // still owns the allocated text.
    uint32_t st = SDReadSFPData(r->DeviceHandle, 0, kI2cVpdDevice, uuid, kUuidLength, kUuidOffset, i2c_vpd_option(d));
    // Byte i becomes two digits at offset 2 * i, and the terminator written after them is
    // overwritten by the next byte. With uuid[1] = 0x0A, "0A" lands at offsets 2 and 3; the last
    // byte lands at 30 and 31 and its terminator at 32.
    if (st == SD_OK)
        for (uint32_t i = 0; i < kUuidLength; i++)
            snprintf(out + 2 * i, kUuidTextSize - 2 * i, "%02X", uuid[i]);
    return st;
}

ZC_EXPORT uint32_t FC_GetMBIVersionString(const ZeltaDevice *r, char **text, uint32_t *size)
{
    ZeltaProfile p("FC_GetMBIVersionString");
    uint32_t status = 0;
    // One byte beyond the reported size keeps a full-length text terminated.
    CoreDevice *d = i2c_vpd_text(r, text, size, kMbiLength + 1, kMbiLength, &status);
    if (d == nullptr)
        return status;
    // The bytes go straight into the caller's text with no conversion, and the SD status is
    // returned unchanged. The read is limited to 36 bytes, so the 37th stays out of its reach.
    return SDReadSFPData(r->DeviceHandle, 0, kI2cVpdDevice, *text, kMbiLength, kMbiOffset, i2c_vpd_option(d));
}

ZC_EXPORT uint32_t FC_GetEDCChipsetVersion(const ZeltaDevice *r, uint16_t address, char **versionA, uint32_t *sizeA,
                                           char **versionB, uint32_t *sizeB)
{
    ZeltaProfile p("FC_GetEDCChipsetVersion");
    if (versionA == nullptr || sizeA == nullptr || versionB == nullptr || sizeB == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    // Both texts are allocated and handed out before the device is examined. A refusal or a failed
    // read therefore still leaves the caller owning two texts of 64 bytes.
    char *a = alloc_text(kEdcVersionTextSize);
    char *b = alloc_text(kEdcVersionTextSize);
    // One of the two may have succeeded, so both are given back. The outputs are set only after
    // this test and so do not point at freed memory.
    if (a == nullptr || b == nullptr) {
        CoreFree(a);
        CoreFree(b);
        return ZELTA_ERR_NO_MEMORY;
    }
    *versionA = a;
    *sizeA = kEdcVersionTextSize;
    *versionB = b;
    *sizeB = kEdcVersionTextSize;
    CoreDevice *d = GetNLXDevice(r);
    uint32_t refusal = edc_refusal(d);
    if (refusal != 0)
        return refusal;
    uint8_t reg[2] = {};
    // Version B is read first. If this read fails, the function ends before version A is read and
    // that text stays empty.
    uint32_t st = SDReadSFPData(d->DeviceHandle, 0, address, reg, 2, kEdcVersionB, kEdcVersionOption);
    // Formatted before the status is tested, so B holds a text even after a failed read. Bytes
    // 0x01 and 0x1A give "01.1a".
    snprintf(b, kEdcVersionTextSize, "%02x.%02x", reg[0], reg[1]);
    if (st != SD_OK)
        return kEdcVersionReadFailed;
    // Clears the bytes of version B, which would otherwise show up in the text of version A if the
    // second read failed without writing.
    memset(reg, 0, sizeof(reg));
    st = SDReadSFPData(d->DeviceHandle, 0, address, reg, 2, kEdcVersionA, kEdcVersionOption);
    snprintf(a, kEdcVersionTextSize, "%02x.%02x", reg[0], reg[1]);
    if (st != SD_OK)
        return kEdcVersionReadFailed;
    ZLOG_D("HBA instance %d:Read edc firmware version completed successfully.", (int)d->DeviceInstance);
    return 0;
}

ZC_EXPORT uint32_t FC_GetAdapterEDCChipsetStatus(const ZeltaDevice *r, uint16_t address, uint8_t **status,
                                                 uint32_t *size)
{
    ZeltaProfile p("FC_GetAdapterEDCChipsetStatus");
    if (status == nullptr || size == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    // The block is handed out before the checks, as in FC_GetEDCChipsetVersion, so the caller owns
    // it on refusals and read errors too.
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(kEdcStatusSize));
    if (buf == nullptr)
        return ZELTA_ERR_NO_MEMORY;
    *status = buf;
    *size = kEdcStatusSize;
    CoreDevice *d = GetNLXDevice(r);
    uint32_t refusal = edc_refusal(d);
    if (refusal != 0)
        return refusal;
    // A busy chip gets a second look 100 ms later.
    for (int round = 0; round < 2; round++) {
        // The first round reads at once; only the second one waits.
        if (round > 0)
            OSSMSleep(kEdcStatusWaitMs);
        // A failed read ends the call at once, without a second round. The second round writes
        // over the same 3 bytes, so the caller sees the latest answer.
        if (SDReadSFPData(d->DeviceHandle, 0, address, buf, 3, kEdcStatusRegister, kEdcStatusOption) != SD_OK)
            return kEdcStatusReadFailed;
        // The first byte alone decides: zero ends the call with success, and the other two are
        // only passed on and logged.
        if (buf[0] == 0)
            return 0;
    }
    // Reached only when both reads gave a nonzero first byte. With the wait between the rounds,
    // this outcome takes at least 200 ms, which the calling thread spends asleep.
    OSSMSleep(kEdcStatusWaitMs);
    ZLOG_D("Status error count is nonzero  %x (%x %x)!", buf[0], buf[1], buf[2]);
    return kEdcStatusError;
}

ZC_EXPORT uint32_t FC_GetAdapterEDCSettings(const ZeltaDevice *r, uint8_t *settings)
{
    ZeltaProfile p("FC_GetAdapterEDCSettings");
    // The lookup result is not tested here: a null device or a null settings pointer is passed on,
    // and the status comes back unchanged.
    return GetAdapterEDCSettings(GetNLXDevice(r), settings);
}

ZC_EXPORT uint32_t FC_GetFlashImageVersion(uint8_t *record, const uint8_t *image, uint32_t size)
{
    ZeltaProfile p("FC_GetFlashImageVersion");
    if (image == nullptr || record == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    // The record must have room for a whole FlashVersionTexts, although its type is only a byte
    // pointer. It is cleared up front, so a failed parse leaves zeros and no old versions.
    memset(record, 0, sizeof(FlashVersionTexts));
    fcXOVFUInit();
    // The versions are collected in a local copy and reach the caller only after success, so a
    // parse that stops halfway does not leave a mixed record.
    FlashVersionTexts local;
    memset(&local, 0, sizeof(local));
    uint32_t st = xovfuGetFirmwareImageVersion(&local, size, image);
    if (st != 0) {
        ZLOG_E("cnaGetFlashImageVersion: xovfuGetFirmwareImageVersion() returns error: %u", st);
        return fcXOVFUStatusToCNAStatus(st);
    }
    // The precision stops the log after 23 characters, even if the field carries no terminator.
    ZLOG_D("FC_GetFlashImageVersion(): MultiBootVersionF2 = %.23s", local.MultiBootVersionF2);
    memcpy(record, &local, sizeof(local));
    return 0;
}

// Works like FC_GetFlashImageVersion, with the same record layout and the same status translation,
// but reads from the adapter. It uses the caller's r directly, with no lookup through
// GetNLXDevice.
ZC_EXPORT uint32_t FC_GetAdapterVersions(ZeltaDevice *r, uint8_t *record)
{
    ZeltaProfile p("FC_GetAdapterVersions");
    if (record == nullptr || r == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    memset(record, 0, sizeof(FlashVersionTexts));
    fcXOVFUInit();
    FlashVersionTexts local;
    memset(&local, 0, sizeof(local));
    uint32_t st = xovfuGetFlashVersions(r, r->DeviceChipProperty.DeviceId, r->DeviceChipProperty.ChipRevision, &local);
    if (st != 0) {
        ZLOG_E("cnaGetFlashImageVersion: xovfuGetFlashVersions() returns error: %u", st);
        return fcXOVFUStatusToCNAStatus(st);
    }
    ZLOG_D("FC_GetAdapterVersions(): MultiBootVersionF2 = %.23s", local.MultiBootVersionF2);
    memcpy(record, &local, sizeof(local));
    return 0;
}

ZC_EXPORT uint32_t FC_GetFlashImageSupportedAdaptersV4(uint8_t **list, uint32_t *count, char **text,
                                                       const uint8_t *image, uint32_t size)
{
    ZeltaProfile p("FC_GetFlashImageSupportedAdaptersV4");
    if (list == nullptr || count == nullptr || text == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    *list = nullptr;
    *count = 0;
    *text = nullptr;
    XovfuSupportedAdapter *ulist = nullptr;
    uint32_t ucount = 0;
    char *utext = nullptr;
    // The library allocates the list and the text. They are copied into blocks of this function
    // and released on every path, so the caller does not receive the library's memory. The outputs
    // were set to null and 0 above, so they stay that way on failure.
    uint32_t st = xovfuGetFirmwareImageSupportedAdaptersV3(&ulist, &ucount, &utext, image, size);
    if (st != 0) {
        CoreFree(ulist);
        CoreFree(utext);
        // This status is passed on as it is, unlike in the two version functions, which run theirs
        // through fcXOVFUStatusToCNAStatus.
        return st;
    }
    // Bytes copied for one XovfuSupportedAdapter. It has to match the size of that struct, or the
    // copy would shift or cut the entries; 3 adapters take 48 bytes.
    const size_t entry = 16;
    size_t tlen = utext != nullptr ? strlen(utext) : 0;
    // An empty list still gets one byte, so a null pointer here can only mean that memory ran out.
    // The caller then gets a non-null list with a count of 0.
    uint8_t *mine = static_cast<uint8_t *>(CoreZMalloc(ucount != 0 ? entry * ucount : 1));
    // The extra byte is the terminator: the copy below moves tlen characters only and relies on
    // the zeroed allocation. A missing text becomes an empty one.
    char *mtext = static_cast<char *>(CoreZMalloc(tlen + 1));
    if (mine == nullptr || mtext == nullptr) {
        ZLOG_E("Memory allocation for FC_GetFlashImageSupportedAdaptersV4 failed!");
        CoreFree(mine);
        CoreFree(mtext);
        CoreFree(ulist);
        CoreFree(utext);
        // Running out of memory is reported as ZELTA_ERR_GENERAL here, while other functions of
        // the layer use ZELTA_ERR_NO_MEMORY.
        return ZELTA_ERR_GENERAL;
    }
    if (ulist != nullptr)
        memcpy(mine, ulist, entry * ucount);
    if (utext != nullptr)
        memcpy(mtext, utext, tlen);
    CoreFree(ulist);
    CoreFree(utext);
    *list = mine;
    *count = ucount;
    *text = mtext;
    return 0;
}

ZC_EXPORT uint32_t FC_GetFlashComponentVersion(const ZeltaDevice *r, uint8_t *record)
{
    ZeltaProfile p("FC_GetFlashComponentVersion");
    // The same record is passed for each device the walk visits, so a later device would write
    // over what an earlier one left.
    return fc_EachSameNames(r, [&](CoreDevice *d) {
        uint32_t result = GetAdapterFlashComponentsVersion(d, record);
        ZLOG_D("FC_GetFlashComponentVersion return %u", result);
        return result;
    });
}

ZC_EXPORT uint32_t FC_GetPortIndex(const ZeltaDevice *r, uint32_t *index)
{
    ZeltaProfile p("FC_GetPortIndex");
    // A null port and an unknown port are told apart: null gives ZELTA_ERR_ADAPTER_NOT_FOUND and
    // an index of 0, an unknown one ZELTA_ERR_INVALID_ARGUMENT with the index left unwritten.
    if (r == nullptr) {
        ZLOG_D("FC_GetPortIndex: pDevice is NULL");
        if (index != nullptr)
            *index = 0;
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    }
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr) {
        ZLOG_D("FC_GetPortIndex: Device not found");
        return ZELTA_ERR_INVALID_ARGUMENT;
    }
    if (index == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    *index = GetPortIndex(d);
    return 0;
}

ZC_EXPORT uint32_t FC_IsRebootRequired(uint8_t *required)
{
    ZeltaProfile p("FC_IsRebootRequired");
    // The answer goes through the pointer and the return value only tells whether the call worked.
    // The helper asks the opposite question, so its result is turned round, and any answer other
    // than exactly 1 counts as a reboot being required.
    if (required == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    *required = IsNoRebootRequired() == 1 ? 0 : 1;
    return 0;
}

ZC_EXPORT uint32_t FC_IsMezzAdapter(const ZeltaDevice *r, uint8_t *mezz)
{
    ZeltaProfile p("FC_IsMezzAdapter");
    CoreDevice *d = GetNLXDevice(r);
    // The null test must stay ahead of isVirtualPortHBA, which takes the device. Virtual ports get
    // the plain argument error here, not ZELTA_ERR_VIRTUAL_PORT.
    if (d == nullptr || isVirtualPortHBA(d) || mezz == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    *mezz = isMezzHBA(d) ? 1 : 0;
    return 0;
}

namespace {

// Shared body of the BIOS and EFI queries, which differ only in the test they pass in. The flag is
// written only when 0 is returned.
uint32_t boot_image_flag(const ZeltaDevice *r, uint8_t *flag, uint32_t (*test)(const CoreDevice *))
{
    if (r == nullptr)
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    CoreDevice *d = GetNLXDevice(r);
    // A null flag is noticed only after the device lookup, so a null port with a null flag reports
    // the missing adapter.
    if (d == nullptr || isVirtualPortHBA(d) || flag == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    *flag = test(d) == 1 ? 1 : 0;
    return 0;
}

} // namespace

ZC_EXPORT uint32_t FC_IsBiosAvailableWithAdapter(const ZeltaDevice *r, uint8_t *available)
{
    ZeltaProfile p("FC_IsBiosAvailableWithAdapter");
    return boot_image_flag(r, available, CoreIsBiosAvailableWithAdapter);
}

ZC_EXPORT uint32_t FC_IsEfiAvailableWithAdapter(const ZeltaDevice *r, uint8_t *available)
{
    ZeltaProfile p("FC_IsEfiAvailableWithAdapter");
    return boot_image_flag(r, available, CoreIsEfiAvailableWithAdapter);
}

// Adds only a log line to the inner call: the missing-device case and the status are passed
// through unchanged.
ZC_EXPORT uint32_t FC_GetAdapterAsicBoardTemperature(const ZeltaDevice *r, uint16_t *record)
{
    ZeltaProfile p("FC_GetAdapterAsicBoardTemperature");
    uint32_t st = GetAdapterAsicBoardTemperature(GetNLXDevice(r), record);
    if (st != 0)
        ZLOG_D("FC_GetAdapterAsicBoardTemperature(): GetAdapterAsicBoardTemperature: Failed status=%d", (int)st);
    return st;
}

namespace {

// A lockdown query's code as the status field reports it; false leaves
// the field and the flag alone.
struct LockdownMap {
    uint32_t from;
    uint32_t to;
};
const LockdownMap kLockdownStatus[] = {
    {0, 0},
    {LOCKDOWN_ERR_NO_MPI, ZELTA_ERR_GENERAL},
    {LOCKDOWN_ERR_FW, ZELTA_ERR_LOCKDOWN_UNSUPPORTED},
    {LOCKDOWN_ERR_DRIVER, ZELTA_ERR_COMMAND_ABORTED},
    {STATS_ERR_NO_DEVICE, ZELTA_ERR_INVALID_ARGUMENT},
    {STATS_ERR_UNSUPPORTED_HBA, ZELTA_ERR_ADAPTER_UNSUPPORTED},
};

// Searches the table from the top and takes the first match, so a code must not be listed twice
// with different results. The row for 0 is needed: without it a successful query would fall
// through to ZELTA_ERR_GENERAL.
uint32_t lockdown_status(uint32_t code)
{
    for (const LockdownMap &m : kLockdownStatus)
        if (m.from == code)
            return m.to;
    // A code the table does not know still tells that nothing was learnt.
    return ZELTA_ERR_GENERAL;
}

} // namespace

ZC_EXPORT uint32_t FC_GetLockdownStatus(const ZeltaDevice *r, ZeltaLockdownStatus *state)
{
    ZeltaProfile p("FC_GetLockdownStatus");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr || state == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    // The flags are cleared first because the loop writes them only for queries that succeed. A
    // failed query thus reads as not locked, and its status field tells that the 0 is no answer.
    state->ConfigLocked = state->FirmwareLocked = state->MpiLocked = 0;
    // Ties each mode to the flag and status fields it fills, so a further mode needs one more row
    // and no change to the loop.
    const struct {
        uint32_t mode;
        uint8_t *flag;
        uint32_t *status;
    } queries[] = {
        {LOCKDOWN_MODE_CONFIG, &state->ConfigLocked, &state->ConfigStatus},
        {LOCKDOWN_MODE_FW_UPDATE, &state->FirmwareLocked, &state->FirmwareStatus},
        {LOCKDOWN_MODE_MPI, &state->MpiLocked, &state->MpiStatus},
    };
    // Each mode is asked even if an earlier one failed. The function returns 0 in any case, so a
    // caller has to look at the three status fields to learn which flags hold.
    for (const auto &q : queries) {
        uint8_t flag = 0;
        // The flag counts only with code 0 and is reduced to 0 or 1, so a raw value of 4 is stored
        // as 1.
        uint32_t code = GetAdapterLockdownMode(d, q.mode, &flag);
        if (code == 0)
            *q.flag = flag != 0 ? 1 : 0;
        *q.status = lockdown_status(code);
    }
    return 0;
}

ZC_EXPORT uint32_t FC_GetFWPrivateStats(const ZeltaDevice *r, ZeltaNamedStatistic **stats, uint32_t *count)
{
    // Runs the paced form below to its end through core_run_paced, which supplies the pace object.
    // The work itself is written once, there.
    return core_run_paced([&](ZeltaStatsPace *pace) { return FC_GetFWPrivateStatsPaced(r, stats, count, pace); });
}

ZC_EXPORT uint32_t FC_GetFWPrivateStatsPaced(const ZeltaDevice *r, ZeltaNamedStatistic **stats, uint32_t *count,
                                             ZeltaStatsPace *pace)
{
    // Carries the name of the unpaced form, so both appear under one name in the profile.
    ZeltaProfile p("FC_GetFWPrivateStats");
    if (stats == nullptr || count == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    *count = 0;
    FwPrivStatsRecord rec;
    memset(&rec, 0, sizeof(rec));
    CoreDevice *d = fc_FirstSameNames(r);
    if (d == nullptr)
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    // The record is local and starts from zero on each call, so nothing read in one paced call is
    // kept here for the next.
    uint32_t st = GetAdapterFwPrivateStatsDataPaced(d, &rec, sizeof(rec), pace);
    if (st != 0) {
        ZLOG_D("GetAdapterFwPrivateStatsData returned failure return code %u", st);
        return st;
    }
    // A nonzero Wait means the data is not there yet. The call returns 0 with a count of 0 and
    // leaves the stats pointer unwritten, so a paced caller must test Wait before using the
    // outputs. The pace pointer itself must not be null.
    if (pace->Wait != 0)
        return 0;
    // Two named values, allocated only once the data is complete. The block passes to the caller,
    // and the count of 2 set below must match the entries filled here.
    ZeltaNamedStatistic *out = static_cast<ZeltaNamedStatistic *>(CoreZMalloc(2 * sizeof(ZeltaNamedStatistic)));
    if (out == nullptr)
        return ZELTA_ERR_NO_MEMORY;
    snprintf(out[0].Name, sizeof(out[0].Name), "%s", "FECCorrErr");
    out[0].Value = rec.SyStatFECCorrErr;
    snprintf(out[1].Name, sizeof(out[1].Name), "%s", "FECUncorrErr");
    out[1].Value = rec.SyStatFECUncorrErr;
    *stats = out;
    *count = 2;
    return 0;
}
