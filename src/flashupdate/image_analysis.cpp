// Combined flash image files checked against an adapter without writing
// anything: the layout table's header, card types and component versions,
// printed short or in full; and the image-status mask and the region
// mapping of the two image sets of the newest family.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "../cli/state/option_state.h"
#include "../flashimage/flashimage.h"
#include "../flashimage/ilt.h"
#include "flashupdate.h"
#include "fu_internal.h"
#include "image_sets.h"

namespace {

const char kRule30[] = "==============================";
const char kRule22[] = "======================";

void say(const char *line)
{
    if (bXmlOutPut == 0)
        tavpPrint(line);
}

void sayf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void sayf(const char *fmt, ...)
{
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    say(line);
}

uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

SubsysInfoRecord identity_of(CoreDevice *dev)
{
    SubsysInfoRecord r;
    memset(&r, 0, sizeof r);
    r.SubsysVendorId = dev->DeviceChipProperty.SubVendorId;
    r.SubsysDeviceId = dev->DeviceChipProperty.SubSystemId;
    r.Instance = dev->DeviceInstance;
    r.RequestedRegion = 0;
    r.FcDeviceId = dev->DeviceChipProperty.DeviceId;
    r.ChipRevision = (uint16_t)GetAdapterChipRevision(dev);
    snprintf(r.Model, sizeof r.Model, "%s", dev->DeviceNodeProperty.Model);
    return r;
}

const char *list_heading(uint16_t type)
{
    switch (type) {
    case 0: return "\n======== Common List (0x%X)=======";
    case 1: return "======== CardType List (0x%X)======";
    case 2: return "======== CardType List (0x%X)=========";
    case 4: return "======== VJ Marbek List (0x%X)======";
    default: return "======== Unknown List (0x%X)=======";
    }
}

// The header fields, the region entries and the card-type lists; 0 when a
// list member carries the adapter's subsystem ids, else 520.
uint32_t print_table(const uint8_t *t, const SubsysInfoRecord &ids)
{
    say(kRule30);
    say("Image Layout Table Info: ");
    say(kRule30);
    uint16_t entries = ILT_Header_GetNumOfRegionEntries(t);
    uint16_t lists = ILT_CardType_Header_GetNumOfCardTypeList(t);
    sayf("Signature: 0x%X", (uint32_t)t[0] | t[1] << 8 | t[2] << 16 | (uint32_t)t[3] << 24);
    sayf("Table Version: 0x%X", ILT_Header_GetTableVersion(t));
    sayf("Table Length: 0x%X", ILT_Header_GetTableLength(t));
    sayf("Table CheckSum: 0x%X", ILT_Header_GetTableCheckSum(t));
    sayf("Number of Entries: %d", entries);
    sayf("Number of Card Type: %d", lists);
    sayf("Image Version: %02d.%02d.%02d", t[13], t[14], t[15]);
    if (t[21] == 0 && t[22] == 0 && t[23] == 0 && t[24] == 0)
        say("FFV Version: N/A");
    else
        sayf("FFV Version: %02d.%02d.%02d.%02d", t[21], t[22], t[23], t[24]);
    sayf("Build Date: %02d/%02d/%04d", t[16], t[17], le16(t + 18));
    for (uint16_t i = 0; entries > 0 && i + 1 < entries; i++) {
        const ILT_Region_t *r = ILT_Region_GetRegionByIndex(t, i);
        if (r == nullptr)
            break;
        const uint8_t *e = ilt_bytes(r);
        say(kRule22);
        sayf("Region Type: 0x%X", ilt_region_code(r));
        sayf("Version Length: 0x%X", ilt_region_ver_len(r));
        sayf("Version Major: %02d", ilt_region_ver(r, 0));
        sayf("Version Minor: %02d", ilt_region_ver(r, 1));
        sayf("Version Subminor: %02d", ilt_region_ver(r, 2));
        sayf("Offset Low: 0x%X", ilt_region_off_low(r));
        sayf("Offset Hi: 0x%X", ilt_region_off_high(r));
        sayf("Size Low: 0x%X", ilt_region_len_low(r));
        sayf("Size Hi: 0x%X", ilt_region_len_high(r));
        sayf("Version: %02d", e[18]);
        sayf("SwapMode Card Type: 0x%04X", ilt_region_card_type(r));
        sayf("Chip Revision: 0x%X", ilt_region_chip_rev(r));
    }
    uint32_t result = 520;
    for (uint16_t i = 0; i < lists; i++) {
        const uint8_t *l = ilt_bytes(ILT_CardTypeList_GetCardTypeListByIndex(t, i));
        if (l == nullptr)
            break;
        uint16_t type = le16(l);
        sayf(list_heading(type), type);
        say("");
        uint16_t members = le16(l + 2);
        for (uint16_t m = 0; m < members; m++) {
            const uint8_t *e = l + ILT_CARD_LIST_SIZE + ILT_CARD_ENTRY_SIZE * (size_t)m;
            sayf("Vendor ID: 0x%04X", le16(e));
            sayf("Device ID: 0x%04X", le16(e + 2));
            sayf("Subsystem Vendor ID: 0x%04X", le16(e + 4));
            sayf("Subsystem Device ID: 0x%04X\n", le16(e + 6));
            if (le16(e + 6) == (uint16_t)ids.SubsysDeviceId && le16(e + 4) == (uint16_t)ids.SubsysVendorId)
                result = 0;
        }
    }
    return result;
}

} // namespace

ZC_EXPORT uint32_t ReadImageComponents(const void *table, FlashComponentVersions *record,
                                       const SubsysInfoRecord *ids, uint32_t size)
{
    if (table == nullptr || record == nullptr || !ilt_entries_fit(table, size))
        return 0;
    const uint8_t *t = ilt_bytes(table);
    memcpy(record->Mbi, t + 13, 3);
    memcpy(record->Ffv, t + 21, 4);
    record->BuildMonth = t[16];
    record->BuildDay = t[17];
    record->BuildYear = le16(t + 18);
    sayf("MBI Version: %02d.%02d.%02d", record->Mbi[0], record->Mbi[1], record->Mbi[2]);
    sayf("FFV Version: %02d.%02d.%02d.%02d", record->Ffv[0], record->Ffv[1], record->Ffv[2], record->Ffv[3]);
    sayf("Image Build Date: %04d%02d%02d", record->BuildYear, record->BuildMonth, record->BuildDay);
    uint16_t entries = ILT_Header_GetNumOfRegionEntries(table);
    for (uint16_t i = 0; entries > 0 && i + 1 < entries; i++) {
        const ILT_Region_t *r = ILT_Region_GetRegionByIndex(table, i);
        if (r != nullptr)
            (void)GetFlashImageComponentVersion(r, table, record, ids, size);
    }
    return 0;
}

ZC_EXPORT uint32_t ReadFlashImageILT(const void *table, const SubsysInfoRecord *ids, FlashComponentVersions *record,
                                     uint32_t verbose, uint32_t size)
{
    if (table == nullptr || ids == nullptr)
        return 520;
    // Lists or entries past the image cannot be read: the file is not one.
    if (size < ILT_HEADER_SIZE || ILT_Header_CompareSignature(table) == 0 || !ilt_table_fits(table, size))
        return ILT_ERR_SIGNATURE;
    say(kRule30);
    say("Flash Image Info: ");
    say(kRule30);
    if (record != nullptr)
        ReadImageComponents(table, record, ids, size);
    if (verbose == 0) {
        uint32_t type = ILT_PometCardTypeList_GetMyCardTypeFromCardList(table, (uint16_t)ids->SubsysDeviceId,
                                                                          (uint16_t)ids->SubsysVendorId);
        return type == CORE_FAIL ? 520 : 0;
    }
    return print_table(ilt_bytes(table), *ids);
}

ZC_EXPORT uint32_t AnalyzeFlashImageFile(CoreDevice *dev, const char *path, uint32_t verbose)
{
    if (dev == nullptr)
        return FU_ERR_NOT_APPLICABLE;
    SubsysInfoRecord ids = identity_of(dev);
    uint32_t file_size = 0;
    uint32_t rc = getFileSize(path, &file_size);
    if (rc != 0 || file_size == 0)
        return rc;
    char model[64];
    fu_model_text(dev, model, sizeof model);
    char outcome[256] = {0};

    std::vector<uint8_t> file;
    rc = fu_read_image_file(path, file);
    if (rc == FU_ERR_OPEN)
        return rc;
    if (rc == FU_ERR_NO_MEMORY) {
        say("Unable to allocate memory for read buffer!");
        return rc;
    }
    if (rc != 0 || file.size() < file_size) {
        fu_format(outcome, sizeof outcome, "Selected file (%s) appears to be corrupted!", path);
        say(outcome);
        return 6;
    }
    // A package header that leaves no image behind it is no package.
    if (fu_skip_pldm_header(file) != 0) {
        fu_format(outcome, sizeof outcome, "Invalid file %s. Unable to validate signature!", path);
        say(outcome);
        return ILT_ERR_SIGNATURE;
    }
    const uint8_t *image = file.data();
    uint32_t size = (uint32_t)file.size();

    uint32_t kind = CoreGetKZPType(dev);
    if (kind < 21) {
        fu_format(outcome, sizeof outcome, "Unsupported option with current HBA %u (%s)", dev->DeviceInstance, model);
        say(outcome);
        return 121;
    }
    if (bXmlOutPut == 0)
        tavpDiagnosticsPrint("Analyzing flash image file..., ");
    std::vector<uint8_t> copy(image, image + size);
    if (kind == 25)
        rc = ValidateFenokILTImageHeader(ids.SubsysDeviceId, ids.SubsysVendorId, copy.data(), size, ids.ChipRevision);
    else if (kind == 27)
        rc = ValidateTulpILTImageHeader(ids.SubsysDeviceId, ids.SubsysVendorId, copy.data(), size, ids.ChipRevision);
    if (rc != 0)
        return rc;
    // Kinds without a header check still need a table that lies inside the
    // image before its lists are searched.
    if (size < ILT_HEADER_SIZE || ILT_Header_CompareSignature(copy.data()) == 0 || !ilt_table_fits(copy.data(), size)) {
        fu_format(outcome, sizeof outcome, "Invalid file %s. Unable to validate signature!", path);
        say(outcome);
        return ILT_ERR_SIGNATURE;
    }
    uint32_t type = ILT_PometCardTypeList_GetMyCardTypeFromCardList(copy.data(), (uint16_t)ids.SubsysDeviceId,
                                                                      (uint16_t)ids.SubsysVendorId);
    if (type == CORE_FAIL) {
        say("Done.");
        fu_format(outcome, sizeof outcome, "Unable to find matching card type of flash image file %s!", path);
        say(outcome);
        return 520;
    }
    say("Done");
    FlashComponentVersions record;
    memset(&record, 0, sizeof record);
    uint32_t verified = ValidateGenericImageComponents(copy.data(), &record, &ids, size);
    uint32_t images = HowManyImagesForCardTypeGeneric(copy.data(), type, ids.ChipRevision);
    WEXOLogMessage(CORE_MSG_DEBUG, "AnalyzeFlashImageFile: components verified=%u, images for card type 0x%x=%u",
                   verified, type, images);
    memset(&record, 0, sizeof record);
    rc = ReadFlashImageILT(copy.data(), &ids, &record, verbose, size);
    if (rc == 0) {
        fu_format(outcome, sizeof outcome, "Flash image file %s is compatible with HBA %u (%s)", path,
                  dev->DeviceInstance, model);
    } else if (rc == 520) {
        fu_format(outcome, sizeof outcome, "Flash image file %s is incompatible with HBA %u (%s)!", path,
                  dev->DeviceInstance, model);
        rc = 5;
    } else {
        fu_format(outcome, sizeof outcome, "Invalid file %s. Unable to validate signature!", path);
    }
    say(outcome);
    return rc;
}

ZC_EXPORT uint32_t GetAdapterImageStatusMask(CoreDevice *dev, uint32_t set, uint8_t *mask)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind < 25)
        return FU_ERR_NOT_APPLICABLE;
    uint32_t region = set == 2 ? IMAGE_STATUS_REGION_SEC : IMAGE_STATUS_REGION_PRI;
    uint32_t size = 0;
    if (GetOptionROMRegionSize(dev, region, &size) != 0 || size < sizeof(ImageStatusRecord))
        return FU_ERR_NO_DEVICE;
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(size));
    if (buf == nullptr)
        return FU_ERR_NO_MEMORY;
    if (getHBAOptionROMInfos(dev, buf, region, size) != 0) {
        CoreFree(buf);
        return FU_ERR_REGION_READ;
    }
    const ImageStatusRecord *rec = reinterpret_cast<const ImageStatusRecord *>(buf);
    uint32_t signature = kind == 25 ? IMAGE_STATUS_SIGNATURE_K25 : IMAGE_STATUS_SIGNATURE_K27;
    if (CoreIsImageStatusRegionValid(rec, signature) == 0) {
        CoreFree(buf);
        return 22;
    }
    if (mask != nullptr)
        *mask = CoreGetImageStatusMask(rec) == 1 ? 1 : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterImageStatusMask: region 0x%x generation %u checksum 0x%x", region,
                   CoreGetImageStatusGenerationNumber(rec), (uint32_t)buf[8] | buf[9] << 8 | buf[10] << 16 |
                                                                (uint32_t)buf[11] << 24);
    CoreFree(buf);
    return 0;
}

ZC_EXPORT uint32_t GetActiveRegionNumber(uint32_t region, uint32_t *out, uint32_t set)
{
    static const uint32_t kCopies[][2] = {
        {0x01, 0x02},  {0x07, 0x09},   {0x11, 0x0A},   {0x13, 0x107},  {0x9E, 0x9F},
        {0xBA, 0x10B}, {0xCF, 0x106},  {0xD1, 0xF1},   {0xD2, 0x105},  {0xD3, 0xF0},
        {0x101, 0x108}, {0x102, 0x109}, {0x103, 0x10A},
    };
    uint32_t result = region;
    if (set != 1)
        for (const auto &c : kCopies)
            if (c[0] == region)
                result = c[1];
    if (out != nullptr)
        *out = result;
    return result;
}
