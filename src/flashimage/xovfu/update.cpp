// Flash updates of the converged adapters: the update sequences, the
// check of an image against an adapter, the option-ROM write wrappers and
// the V9M, Pomet and Drune drivers, which combine the image for the
// adapter and write its regions in the sequence's order. Every component
// is written only when it lies inside the image and fits its flash
// region; the first failed region ends the writes.
#include <stdlib.h>
#include <string.h>

#include <fcm/zastrel_ids.h>

#include "../ilt.h"
#include "xovfu_internal.h"

namespace {

const uint32_t kDefaultsSize = 0x40000;

const uint32_t kPometSequence[] = {0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97};
const uint32_t kPometVpd[] = {0x81, 0x14, 0x16};
const uint32_t kDruneSequence[] = {0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0x97, 0xA3, 0xB1, 0x81};

uint32_t v9m_firmware_region(uint16_t rev)
{
    if (rev == 0x54)
        return XOVFU_REGION_V9M_FW;
    if (rev == 0x58 || rev > 0x5B)
        return XOVFU_REGION_FW;
    return 0;
}

} // namespace

ZC_EXPORT void xovfuInitV9MFlashUpdateSequence(uint32_t *sequence, uint32_t *length, uint32_t chip_rev,
                                               uint32_t without_vpd)
{
    const uint32_t codes[] = {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, v9m_firmware_region((uint16_t)chip_rev), 0x81};
    uint32_t n = without_vpd != 0 ? 7 : 8;
    if (sequence != nullptr)
        memcpy(sequence, codes, sizeof(uint32_t) * n);
    if (length != nullptr)
        *length = n;
}

ZC_EXPORT void xovfuInitPometFlashUpdateSequence(uint32_t *sequence, uint32_t *length, uint32_t without_vpd)
{
    uint32_t n = 10;
    if (sequence != nullptr) {
        memcpy(sequence, kPometSequence, sizeof(kPometSequence));
        if (without_vpd == 0)
            memcpy(sequence + 10, kPometVpd, sizeof(kPometVpd));
    }
    if (without_vpd == 0)
        n = 13;
    if (length != nullptr)
        *length = n;
}

ZC_EXPORT void xovfuInitDruneFlashUpdateSequence(uint32_t *sequence, uint32_t *length)
{
    if (sequence != nullptr)
        memcpy(sequence, kDruneSequence, sizeof(kDruneSequence));
    if (length != nullptr)
        *length = 10;
}

ZC_EXPORT uint32_t xovfuValidateFlash(uint32_t device_id, uint32_t ssdid, uint32_t ssvid, uint32_t chip_rev,
                                      uint32_t size, const uint8_t *image, FlashImageVersionInfo *versions,
                                      uint16_t *card_type)
{
#define VF "xovfuValidateFlash: "
    FlashImageVersionInfo local;
    memset(&local, 0, sizeof(local));
    uint16_t rev = (uint16_t)chip_rev;
    xovfuLogMessage(0, VF "call xovfuValidateILTImageHeader");
    uint32_t st = xovfuValidateILTImageHeader(device_id, ssdid, ssvid, image, size);
    xovfuLogMessage(0, VF "xovfuValidateILTImageHeader returns %d", st);
    if (st != 0)
        return st;
    uint16_t type = (uint16_t)xovfuILT_V9MCardTypeList_GetMyCardTypeFromCardList(image, device_id, ssdid, ssvid);
    xovfuLogMessage(0, VF "Adapter CardType=%d", (int16_t)type);
    if (type == 0xFFFF) {
        xovfuLogMessage(0, VF "Unable to find card type that matches current adapter (ssdid=0x%x ssvid=0x%x)!", ssdid,
                        ssvid);
        return XOVFU_STATUS_NOT_FOR_ADAPTER;
    }
    int8_t images = (int8_t)xovfuHowManyImagesForCardType(image, type, rev);
    xovfuLogMessage(0, VF "numberOfImagesForCardType=%d", images);
    uint32_t validated = xovfuValidateImageComponents(device_id, rev, image, (uint32_t)images, type, &local, size);
    if ((uint8_t)validated != (uint8_t)images) {
        xovfuLogMessage(0, VF "Failed to verify all images!");
        return XOVFU_STATUS_INVALID;
    }
    uint32_t sequence[13] = {0}, length = 0;
    int32_t id = (int32_t)device_id;
    if (xovfuIsV9MDevice(id) != 0)
        xovfuInitV9MFlashUpdateSequence(sequence, &length, rev, 1);
    else if (xovfuIsPometDevice(id) != 0)
        xovfuInitPometFlashUpdateSequence(sequence, &length, 1);
    else if (xovfuIsDruneDevice(id) != 0)
        xovfuInitDruneFlashUpdateSequence(sequence, &length);
    else {
        xovfuLogMessage(3, VF "xovfuValidateFlashUpdateSequence() return error %u", XOVFU_STATUS_UNKNOWN_DEVICE);
        return XOVFU_STATUS_UNKNOWN_DEVICE;
    }
    uint16_t n = xovfuILT_Header_GetNumOfRegionEntries(image);
    if (n == 0) {
        xovfuLogMessage(3, VF "xovfuValidateFlashUpdateSequence() return error %u", XOVFU_STATUS_ILT_CORRUPT);
        return XOVFU_STATUS_ILT_CORRUPT;
    }
    uint32_t found = 0;
    for (uint32_t s = 0; s < length; s++) {
        bool here = false;
        for (int32_t i = 0; i <= (int32_t)n - 2 && !here; i++) {
            const ILT_Region_t *r = xovfuILT_Region_GetRegionByIndex(image, (uint16_t)i);
            here = r != nullptr && ilt_region_code(r) == sequence[s];
        }
        if (here)
            found++;
        else
            xovfuLogMessage(2, "xovfuValidateFlashUpdateSequence() expected region %2.2x not found in flash ILT",
                            sequence[s]);
    }
    if (found == 0) {
        xovfuLogMessage(2, "xovfuValidateFlashUpdateSequence() At least ONE expected region must be found in flash ILT");
        xovfuLogMessage(3, VF "xovfuValidateFlashUpdateSequence() return error %u", XOVFU_STATUS_REGION_NOT_FOUND);
        return XOVFU_STATUS_REGION_NOT_FOUND;
    }
    if (card_type != nullptr)
        *card_type = type;
    if (versions != nullptr)
        *versions = local;
    return 0;
#undef VF
}

ZC_EXPORT uint32_t xovfuValidateFirmwareImage(uint32_t device_id, uint32_t ssdid, uint32_t ssvid, uint32_t chip_rev,
                                              uint32_t size, const uint8_t *image)
{
    if (image == nullptr)
        return XOVFU_STATUS_FAILURE;
    xovfu_select(device_id);
    int32_t id = (int32_t)device_id;
    if (xovfuIsWandrelDevice(id) == 0 && xovfuIsV9MDevice(id) == 0 && xovfuIsPometDevice(id) == 0 &&
        xovfuIsDruneDevice(id) == 0)
        return XOVFU_STATUS_UNKNOWN_DEVICE;
    FlashImageVersionInfo versions;
    memset(&versions, 0, sizeof(versions));
    uint16_t card_type = 0xFFFF;
    return xovfuValidateFlash(device_id, ssdid, ssvid, chip_rev & 0xFFFF, size, image, &versions, &card_type);
}

namespace {

XovfuDeviceUpdateFunctions *at(int32_t position)
{
    return position >= 0 && position < gDeviceUpdateFunctionCount && position < XOVFU_MAX_DEVICES
               ? &gDeviceUpdateFunctions[position]
               : nullptr;
}

uint32_t write_region(void *device, int32_t position, uint32_t region, uint32_t size, uint8_t *buffer)
{
    XovfuDeviceUpdateFunctions *e = at(position);
    return e != nullptr && e->WriteFlashRegion != nullptr ? e->WriteFlashRegion(device, region, size, buffer) : 1;
}

} // namespace

ZC_EXPORT uint32_t xovfuEthernetUpdateV9MOptionRom(void *device, int32_t position, uint8_t *buffer, uint32_t region,
                                                   uint32_t size)
{
    if (buffer == nullptr)
        return 0;
    if (region != XOVFU_REGION_NIC_BOOT && region != 0x7A && region != 0x7B)
        return 0;
    xovfuLogMessage(0, "EthernetUpdateV9MOptionRom: Updating Region=%x Size=0x%x...", region, size);
    return write_region(device, position, region, size, buffer);
}

ZC_EXPORT uint32_t xovfuFCUpdateV9MOptionRom(void *device, int32_t position, uint32_t chip_rev, uint8_t *buffer,
                                             uint32_t region, uint32_t size)
{
    if (buffer == nullptr)
        return 1;
    uint32_t firmware = (chip_rev & 0xFFFF) == 0x54 ? XOVFU_REGION_V9M_FW : XOVFU_REGION_FW;
    const uint32_t allowed[] = {firmware, 0x07, 0x4F, 0x70, 0x72, 0x73, 0x81};
    for (uint32_t code : allowed) {
        if (code != region)
            continue;
        xovfuLogMessage(0, "FCUpdateV9MOptionRom: Updating Region=%x Size=0x%x to HBA port...", region, size);
        return write_region(device, position, region, size, buffer);
    }
    return 1;
}

ZC_EXPORT uint32_t xovfuFCUpdatePometOptionRom(void *device, int32_t position, uint32_t chip_rev, uint8_t *buffer,
                                               uint32_t region, uint32_t size)
{
    return xovfuFCUpdateV9MOptionRom(device, position, chip_rev, buffer, region, size);
}

namespace {

enum class Kind { V9M, Pomet, Drune };
enum class Writer { Callback, FcOptionRom, EthernetOptionRom };

// One flash region a driver writes: its stage, whether the image layout
// table is appended and the adapter's defaults carried over, and the
// status a failed write gives (0: the update error code of the region).
struct Rule {
    uint32_t code;
    int32_t stage;
    bool table;
    bool defaults;
    uint32_t failure;
    Writer writer;
};

const Rule kV9MRules[] = {
    {0x07, 2, true, true, 23, Writer::FcOptionRom},   {0x4F, 3, true, false, 22, Writer::FcOptionRom},
    {0x2E, 4, true, false, 21, Writer::EthernetOptionRom}, {0x70, 5, false, false, 20, Writer::FcOptionRom},
    {0x72, 6, false, false, 19, Writer::FcOptionRom}, {0x73, 7, false, false, 11, Writer::FcOptionRom},
    {0x74, 8, false, false, 24, Writer::FcOptionRom}, {0x97, 8, false, false, 24, Writer::FcOptionRom},
};
const Rule kPometRules[] = {
    {0x07, 11, true, true, 29, Writer::Callback},  {0x2E, 4, true, false, 21, Writer::Callback},
    {0xA2, 2, true, true, 23, Writer::Callback},   {0x4F, 3, true, false, 22, Writer::Callback},
    {0x70, 5, false, false, 20, Writer::Callback}, {0x72, 6, false, false, 19, Writer::Callback},
    {0x73, 7, false, false, 11, Writer::Callback}, {0xA4, 12, false, false, 31, Writer::Callback},
    {0x01, 13, false, false, 30, Writer::Callback}, {0x97, 8, false, false, 24, Writer::Callback},
};
const Rule kDruneRules[] = {
    {0x2E, 4, true, false, 0, Writer::Callback},   {0xA2, 2, true, true, 0, Writer::Callback},
    {0x4F, 3, true, true, 0, Writer::Callback},    {0x70, 5, false, false, 0, Writer::Callback},
    {0x72, 6, false, false, 0, Writer::Callback},  {0x73, 7, false, false, 0, Writer::Callback},
    {0x97, 8, false, false, 0, Writer::Callback},  {0xA3, 16, false, false, 0, Writer::Callback},
    {0xB1, 17, false, false, 0, Writer::Callback},
};

using CombineFn = uint32_t (*)(uint8_t *, const uint8_t *, uint32_t, int16_t, XovfuAdapterInfo);

struct Family {
    Kind kind;
    const char *name;
    const Rule *rules;
    size_t count;
    CombineFn combine;
};
const Family kV9M = {Kind::V9M, "xovfuFlashUpdateV9M", kV9MRules, sizeof(kV9MRules) / sizeof(kV9MRules[0]),
                     xovfuCombineV9MImageComponentsInBuffer};
const Family kPomet = {Kind::Pomet, "xovfuFlashUpdatePomet", kPometRules, sizeof(kPometRules) / sizeof(kPometRules[0]),
                       xovfuCombinePometImageComponentsInBuffer};
const Family kDrune = {Kind::Drune, "xovfuFlashUpdateDrune", kDruneRules, sizeof(kDruneRules) / sizeof(kDruneRules[0]),
                       xovfuCombineDruneImageComponentsInBuffer};

// One run of a driver.
struct Run {
    const Family &f;
    void *device;
    int32_t position;
    uint32_t device_id;
    uint16_t chip_rev;
    uint32_t size;
    XovfuProgressCallback progress;
    uint8_t *update = nullptr;
    uint8_t *defaults = nullptr;
    uint32_t *table = nullptr;
    uint32_t entries = 0;

    void stage(int32_t s) const
    {
        if (progress != nullptr)
            progress(s);
    }
    uint32_t flt_code(uint32_t i) const { return table[2 + 2 * i]; }
    uint32_t flt_size(uint32_t i) const { return table[3 + 2 * i]; }
    void release()
    {
        free(update);
        free(defaults);
        if (table != nullptr)
            CoreFree(table);
        update = defaults = nullptr;
        table = nullptr;
    }
};

#define LOG(r, fmt, ...) xovfuLogMessage(0, "%s: " fmt, (r).f.name, ##__VA_ARGS__)

const Rule *rule_of(const Family &f, uint32_t code)
{
    for (size_t i = 0; i < f.count; i++)
        if (f.rules[i].code == code)
            return &f.rules[i];
    return nullptr;
}

uint32_t failure_of(const Run &r, const Rule &rule, uint32_t code)
{
    return rule.failure != 0 ? rule.failure : xovfuGetUpdateErrorCode(code, r.device_id);
}

// Writes one flash layout table entry (code C, size S) from the ILT
// entry's component; the write's status (0 when written).
uint32_t write_entry(Run &r, const Rule &rule, uint32_t c, uint32_t s, const ILT_Region_t *entry)
{
    bool drune = r.f.kind == Kind::Drune;
    uint32_t o = ilt_region_offset(entry), l = ilt_region_size(entry);
    uint32_t failure = failure_of(r, rule, c);
    r.stage(rule.stage);
    if (drune) {
        LOG(r, "Region No=0x%02x ROM RegionSize=0x%x ILT Offset=0x%x ILT RegionSize=0x%x", c, s, o, l);
    } else {
        LOG(r, "Region No=0x%02x Region Size=0x%x (%d)", c, s, s);
        LOG(r, "**** low=0x%x, hi=0x%x", ilt_region_off_low(entry), ilt_region_off_high(entry));
        LOG(r, "**** iOffset=0x%x regionLen=0x%x", o, l);
    }
    uint32_t t = rule.table ? xovfuILT_Header_GetTableLength(r.update) : 0;
    // The component must lie inside the update buffer and, with the table,
    // fit the flash region.
    if (!fi_fits(r.size, o, l) || (uint64_t)l + t > s || t > r.size) {
        xovfuLogMessage(3, "%s: Region 0x%x component (0x%x bytes) does not fit its flash region (0x%x bytes)",
                        r.f.name, c, l + t, s);
        return failure;
    }
    bool boot_defaults = rule.defaults;
    if (boot_defaults && s > kDefaultsSize) {
        xovfuLogMessage(3, "%s: Region 0x%x is larger than the defaults buffer", r.f.name, c);
        return failure;
    }
    XovfuDeviceUpdateFunctions *e = at(r.position);
    if (boot_defaults && drune) {
        memset(r.defaults, 0, kDefaultsSize);
        if (e->ReadFlashRegion == nullptr || e->ReadFlashRegion(r.device, c, s, r.defaults) != 0) {
            LOG(r, "Region No=0x%02x xovfuReadFlashRegion() failed", c);
            return failure;
        }
        uint32_t span = s < r.size - o ? s : r.size - o;
        if (xovfuPreserveKZPDefaults(r.defaults, r.update + o, span) != 0)
            LOG(r, "Region No=0x%02x xovfuPreserveKZPDefaults() failed", c);
    }
    uint8_t *buf = static_cast<uint8_t *>(malloc(s != 0 ? s : 1));
    if (buf == nullptr) {
        xovfuLogMessage(3, "%s: ERROR_MEMORY_ALLOC_FAILURE", r.f.name);
        return XOVFU_STATUS_NO_MEMORY;
    }
    memset(buf, 0xFF, s);
    memcpy(buf, r.update + o, l);
    uint32_t written = l;
    if (rule.table || (!drune && (c == 0x74 || c == 0x97)))
        LOG(r, "***** iltLen=0x%x", xovfuILT_Header_GetTableLength(r.update));
    if (rule.table) {
        memcpy(buf + l, r.update, t);
        written = l + t;
        LOG(r, "***** regionLen+iltLen=0x%x", written);
    }
    uint32_t st = 0;
    bool pomet_boot = r.f.kind == Kind::Pomet && rule.table;
    if (boot_defaults && !drune) {
        memset(r.defaults, 0, kDefaultsSize);
        if (e->ReadFlashRegion == nullptr || e->ReadFlashRegion(r.device, c, s, r.defaults) != 0) {
            xovfuLogMessage(3, "%s: Region 0x%x boot code in flash cannot be read", r.f.name, c);
            st = failure;
        } else if (xovfuPreserveKZPDefaults(r.defaults, buf, s) != 0) {
            st = failure;
        }
    }
    if (st == 0) {
        LOG(r, "Updating region code=0x%x size=%x (%x)", c, s, written);
        uint32_t w = 0;
        switch (rule.writer) {
        case Writer::FcOptionRom:
            w = xovfuFCUpdateV9MOptionRom(r.device, r.position, r.chip_rev, buf, c, s);
            break;
        case Writer::EthernetOptionRom:
            w = xovfuEthernetUpdateV9MOptionRom(r.device, r.position, buf, c, s);
            break;
        case Writer::Callback:
            w = write_region(r.device, r.position, c, s, buf);
            break;
        }
        if (w == 0) {
            LOG(r, "Region 0x%x successfully updated.", c);
        } else {
            if (drune)
                LOG(r, "Region 0x%x write failed with error %u", c, w);
            st = failure;
        }
    }
    if (pomet_boot)
        LOG(r, "Region 0x%x sleep 2", c);
    xovfuOSSSleep(2);
    free(buf);
    if (pomet_boot) {
        LOG(r, "Region 0x%x free pFlashImageFileBuffer", c);
        LOG(r, "Region 0x%x NULL pFlashImageFileBuffer", c);
    }
    return st;
}

uint32_t write_sequence(Run &r, const uint32_t *sequence, uint32_t length, uint16_t card_type)
{
    uint32_t status = 0;
    uint16_t n = xovfuILT_Header_GetNumOfRegionEntries(r.update);
    for (uint32_t k = 0; k < length; k++) {
        uint32_t code = sequence[k];
        LOG(r, "uCurRegion sequence %d=0x%x", k, code);
        if (status != 0)
            continue;
        const Rule *rule = rule_of(r.f, code);
        for (int32_t i = 0; i <= (int32_t)n - 2 && status == 0; i++) {
            const ILT_Region_t *e = xovfuILT_Region_GetRegionByIndex(r.update, (uint16_t)i);
            if (e == nullptr)
                continue;
            uint16_t ecode = ilt_region_code(e), rev = ilt_region_chip_rev(e);
            if (ecode != code) {
                LOG(r, "Skipping ILT region 0x%x", ecode);
                continue;
            }
            if (rev != 0 && rev != r.chip_rev) {
                LOG(r, "Skipping ILT region 0x%x - invalid chiprevision 0x%x, sb 0x%x )", code, rev, r.chip_rev);
                continue;
            }
            if (xovfuCardTypeCompare(ilt_region_card_type(e), card_type) == 0)
                continue;
            if (rule == nullptr)
                continue; // not a region this driver writes
            switch (r.f.kind) {
            case Kind::V9M:
                LOG(r, "Updating Region 0x%x...  ChipRevision 0x%x", code, rev);
                break;
            case Kind::Pomet:
                LOG(r, "Updating Region 0x%x...  ILTRegion->chipRevision=0x%x", code, rev);
                break;
            case Kind::Drune:
                LOG(r, "Updating Region 0x%x... ILTRegion->chipRevision=0x%x ILTRegion->size=0x%x "
                       "ILTRegion->offset=0x%x",
                    code, rev, ilt_region_size(e), ilt_region_offset(e));
                break;
            }
            if (r.f.kind != Kind::Drune) {
                xovfuLogMessage(0, "%s: Region size low=0x%x", "xovfuFlashUpdateV9M", ilt_region_len_low(e));
                xovfuLogMessage(0, "%s: Region size hi=0x%x", "xovfuFlashUpdateV9M", ilt_region_len_high(e));
            }
            for (uint32_t j = 0; j < r.entries && status == 0; j++)
                if (r.flt_code(j) == ecode)
                    status = write_entry(r, *rule, r.flt_code(j), r.flt_size(j), e);
        }
    }
    return status;
}

struct VpdStep {
    uint32_t code;
    int32_t stage;
    const char *failed;
    uint32_t status;
};

// The VPD regions rewritten after the writes; the VPD status.
uint32_t vpd_step(Run &r, const FlashImageVersionInfo &versions, uint32_t *returned)
{
    if (r.f.kind == Kind::V9M) {
        for (uint32_t j = 0; j < r.entries; j++) {
            if (r.flt_code(j) != XOVFU_REGION_VPD)
                continue;
            LOG(r, "Region No=0x%02x Region Size=0x%x (%d)", r.flt_code(j), r.flt_size(j), r.flt_size(j));
            r.stage(9);
            uint32_t st = xovfuUpdateAndRestoreV9MVPD(r.device, r.position, r.device_id, &versions, r.flt_size(j));
            if (st == 0)
                return 0;
            LOG(r, "Unable to UpdateAndRestoreV9MVPD (error=%d)", 39);
            return 39;
        }
        LOG(r, "VPD Region not found");
        return XOVFU_STATUS_VPD_REGION_MISSING;
    }
    static const VpdStep kPometSteps[] = {
        {0x81, 9, "Unable to UpdateAndRestoreV9MVPD (error=%d)", 39},
        {0x14, 14, "Unable to UpdateAndRestorePometVPD(FC_0) (error=%d)", 40},
        {0x16, 15, "Unable to UpdateAndRestorePometVPD(FC_1) (error=%d)", 41},
    };
    uint32_t vpd = 0;
    for (uint32_t j = 0; j < r.entries; j++) {
        uint32_t code = r.flt_code(j), s = r.flt_size(j);
        if (r.f.kind == Kind::Drune) {
            if (code != XOVFU_REGION_VPD)
                continue;
            LOG(r, "Region No=0x%02x Region Size=0x%x (%d)", code, s, s);
            r.stage(9);
            if (xovfuUpdateAndRestoreV9MVPD(r.device, r.position, r.device_id, &versions, s) == 0) {
                LOG(r, "Region 0x%x successfully updated.", code);
            } else {
                LOG(r, "Unable to UpdateAndRestoreV9MVPD (error=%d)", 39);
                *returned = 39;
            }
            continue;
        }
        for (const VpdStep &v : kPometSteps) {
            if (v.code != code)
                continue;
            LOG(r, "Region No=0x%02x Region Size=0x%x (%d)", code, s, s);
            r.stage(v.stage);
            uint32_t st = code == XOVFU_REGION_VPD
                              ? xovfuUpdateAndRestoreV9MVPD(r.device, r.position, r.device_id, &versions, s)
                              : xovfuUpdateAndRestorePometVPD(r.device, r.position, r.device_id, &versions, code, s);
            vpd = st == 0 ? 0 : v.status;
            if (st != 0) {
                char line[160];
                snprintf(line, sizeof(line), v.failed, v.status);
                LOG(r, "%s", line);
            }
        }
    }
    return vpd;
}

uint32_t drive(const Family &f, void *device, int32_t position, uint32_t device_id, uint32_t ssdid, uint32_t ssvid,
               uint16_t chip_rev, const char *model, int32_t image_size, const uint8_t *image,
               XovfuProgressCallback progress)
{
    bool drune = f.kind == Kind::Drune;
    Run r{f, device, position, device_id, chip_rev, (uint32_t)(image_size > 0 ? image_size : 0), progress};
    LOG(r, "Enter...");
    XovfuAdapterInfo adapter;
    memset(&adapter, 0, sizeof(adapter));
    adapter.SubsystemVendorId = ssvid & 0xFFFF;
    adapter.SubsystemDeviceId = ssdid & 0xFFFF;
    adapter.DeviceId = (uint16_t)device_id;
    adapter.ChipRevision = chip_rev;
    if (model != nullptr)
        snprintf(adapter.Model, sizeof(adapter.Model), "%.255s", model);
    FlashImageVersionInfo versions;
    memset(&versions, 0, sizeof(versions));
    uint16_t card_type = 0;
    uint32_t sequence[13] = {0}, length = 0;
    if (f.kind == Kind::V9M)
        xovfuInitV9MFlashUpdateSequence(sequence, &length, chip_rev, 0);
    else if (f.kind == Kind::Pomet)
        xovfuInitPometFlashUpdateSequence(sequence, &length, 0);
    else
        xovfuInitDruneFlashUpdateSequence(sequence, &length);
    XovfuDeviceUpdateFunctions *e = at(position);
    if (e == nullptr || image == nullptr || r.size == 0)
        return XOVFU_STATUS_FAILURE;
    r.update = static_cast<uint8_t *>(xovfuZMalloc(r.size));
    r.defaults = r.update != nullptr ? static_cast<uint8_t *>(xovfuZMalloc(kDefaultsSize)) : nullptr;
    if (r.update == nullptr || r.defaults == nullptr) {
        r.release();
        xovfuLogMessage(drune ? 3 : 0, "%s: ERROR_MEMORY_ALLOC_FAILURE", f.name);
        return XOVFU_STATUS_NO_MEMORY;
    }
    uint32_t bytes = 0;
    uint32_t st = e->GetFlashLayoutTable != nullptr ? e->GetFlashLayoutTable(device, &r.table, &bytes) : 1;
    if (st != 0 || r.table == nullptr || bytes < 8) {
        if (drune)
            xovfuLogMessage(3, st != 0 ? "%s: FAIL - xovfuGetFlashLayoutTable() failed"
                                       : "%s: FAIL - xovfuGetFlashLayoutTable() failed with empty response",
                            f.name);
        else
            LOG(r, "xovfuGetFlashLayoutTable() failed");
        r.release();
        return XOVFU_STATUS_FAILURE;
    }
    r.entries = r.table[1] < (bytes - 8) / 8 ? r.table[1] : (bytes - 8) / 8;
    uint32_t status = 0, vpd = 0;
    bool ran_writes = false;
    if (drune) {
        if (r.entries == 0) {
            xovfuLogMessage(3, "%s: No valid region", f.name);
            r.release();
            return XOVFU_STATUS_FAILURE;
        }
        LOG(r, "xovfuGetFlashLayoutTable() returned Region Count=%d", r.entries);
        for (uint32_t j = 0; j < r.entries; j++)
            xovfuLogMessage(3, "%s: Region No=0x%02x Size=0x%x (%d)", f.name, r.flt_code(j), r.flt_size(j),
                            r.flt_size(j));
    } else {
        if (f.kind == Kind::V9M)
            LOG(r, "Region Count=%d", r.entries);
        for (uint32_t j = 0; j < r.entries; j++) {
            LOG(r, "Region No=0x%02x Size=0x%x (%d)", r.flt_code(j), r.flt_size(j), r.flt_size(j));
            if (f.kind == Kind::V9M && r.flt_code(j) == 0xFF)
                break;
        }
        if (f.kind == Kind::Pomet)
            LOG(r, "Region Count=%d", r.entries);
        if (r.entries == 0) {
            LOG(r, "No valid region");
            status = XOVFU_STATUS_NO_REGIONS;
        }
    }
    if (status == 0) {
        r.stage(1);
        status = xovfuValidateFlash(device_id, ssdid, ssvid, chip_rev, r.size, image, &versions, &card_type);
        if (!drune)
            LOG(r, "xovfuValidateFlash returns %d", status);
        else if (status != 0)
            LOG(r, "FAIL - xovfuValidateFlash returns %d", status);
    }
    if (status == 0) {
        int16_t images = (int16_t)(int8_t)xovfuHowManyImagesForCardType(image, card_type, chip_rev);
        uint32_t combined = f.combine(r.update, image, r.size, (int16_t)card_type, adapter);
        if ((uint16_t)combined != (uint16_t)images) {
            LOG(r, "Failed to modify all images!");
            status = XOVFU_STATUS_COMBINE;
        }
    }
    if (status == 0) {
        ran_writes = true;
        status = write_sequence(r, sequence, length, card_type);
        xovfuOSSSleep(1);
        if (status == 0)
            vpd = vpd_step(r, versions, &status);
    }
    if (drune) {
        if (ran_writes)
            xovfuOSSSleep(1);
        r.stage(10);
        r.release();
        if (ran_writes)
            LOG(r, "exit response=%d", status);
        return status;
    }
    r.stage(10);
    r.release();
    // A failed VPD rewrite is the run's status.
    if (status == 0 && (vpd == 39 || vpd == 40 || vpd == 41))
        status = vpd;
    xovfuLogMessage(0, "%s: exit (FlashUpdStat=%d, VpdUpdStat=%d)", "xovfuFlashUpdateV9M", status, vpd);
    return status;
}

} // namespace

#define XOVFU_DRIVER(name, family)                                                                                 \
    ZC_EXPORT uint32_t name(void *device, int32_t position, uint32_t device_id, uint32_t ssdid, uint32_t ssvid,    \
                            uint16_t chip_rev, const char *model, int32_t size, const uint8_t *image,              \
                            XovfuProgressCallback progress)                                                        \
    {                                                                                                              \
        return drive(family, device, position, device_id, ssdid, ssvid, chip_rev, model, size, image, progress);   \
    }
XOVFU_DRIVER(xovfuFlashUpdateV9M, kV9M)
XOVFU_DRIVER(xovfuFlashUpdatePomet, kPomet)
XOVFU_DRIVER(xovfuFlashUpdateDrune, kDrune)
#undef XOVFU_DRIVER

ZC_EXPORT uint32_t xovfuUpdateFirmwareImage2(void *device, uint32_t device_id, uint32_t chip_rev, uint32_t ssdid,
                                             uint32_t ssvid, const char *model, int32_t size, const uint8_t *image,
                                             XovfuProgressCallback progress)
{
    int32_t position = xovfu_position(device_id);
    if (position < 0) {
        xovfuLogMessage(3, "xovfuUpdateFirmwareImage2: deviceID %4.4x not found in XOVFU", device_id);
        return XOVFU_STATUS_UNKNOWN_DEVICE;
    }
    xovfu_select(device_id);
    uint16_t rev = (uint16_t)chip_rev;
    int32_t id = (int32_t)device_id;
    uint32_t st = 0;
    if (xovfuIsWandrelDevice(id) != 0)
        st = 0;
    else if (xovfuIsV9MDevice(id) != 0)
        st = rev == 0x50 || rev == 0x54 || rev == 0x58 || rev >= 0x5C ? 0 : XOVFU_STATUS_CHIP_REVISION;
    else if (xovfuIsPometDevice(id) != 0)
        st = rev == 1 || rev == 2 ? 0 : XOVFU_STATUS_CHIP_REVISION;
    else if (xovfuIsDruneDevice(id) != 0)
        st = rev != 0 ? 0 : XOVFU_STATUS_CHIP_REVISION;
    else
        st = XOVFU_STATUS_UNKNOWN_DEVICE;
    if (st != 0) {
        xovfuLogMessage(3, "xovfuValidateChipRevision( %4.4x, %u ) fails with error %u", device_id, rev, st);
        return st;
    }
    st = xovfuValidateILTChipVersion(rev, image, size > 0 ? (uint32_t)size : 0);
    if (st != 0)
        return st;
    if (xovfuIsV9MDevice(id) != 0)
        return xovfuFlashUpdateV9M(device, position, device_id, ssdid, ssvid, rev, model, size, image, progress);
    if (xovfuIsPometDevice(id) != 0)
        return xovfuFlashUpdatePomet(device, position, device_id, ssdid, ssvid, rev, model, size, image, progress);
    if (xovfuIsDruneDevice(id) != 0)
        return xovfuFlashUpdateDrune(device, position, device_id, ssdid, ssvid, rev, model, size, image, progress);
    return XOVFU_STATUS_UNKNOWN_DEVICE;
}

ZC_EXPORT uint32_t xovfuUpdateFirmwareImage(void *device, uint32_t device_id, uint32_t chip_rev, uint32_t ssdid,
                                            uint32_t ssvid, const char *model, int32_t size, const uint8_t *image)
{
    return xovfuUpdateFirmwareImage2(device, device_id, chip_rev, ssdid, ssvid, model, size, image, nullptr);
}
