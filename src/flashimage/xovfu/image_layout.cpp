// The flash utility library's image layout table routines: the table
// accessors and card-type lookups run through the utility's route, the
// card-type entry compare that also matches the adapter's device family,
// the header check, the complemented word sums and the time stamp of an
// assembled table.
#include <string.h>

#include <fcm/zastrel_ids.h>

#include "../ilt.h"
#include "xovfu_internal.h"

namespace {

uint16_t entries_of(const void *header) { return fi_le16(ilt_bytes(header) + 10); }

const uint8_t *list_at(const void *header, uint16_t index)
{
    return ilt_bytes(ILT_CardTypeList_GetCardTypeListByIndex(header, index));
}

using CompareFn = uint32_t (*)(const ILT_CardTypeList_Entry_t *, uint32_t, uint32_t, uint32_t);

const ILT_CardTypeList_Entry_t *entry_of(const uint8_t *list, uint32_t i)
{
    return reinterpret_cast<const ILT_CardTypeList_Entry_t *>(list + ILT_CARD_LIST_SIZE + ILT_CARD_ENTRY_SIZE * i);
}

// The card type of the first used list with an entry for the adapter;
// the default list (type 0) is used only when it is the only list, or
// always with `all`.
uint32_t my_card_type(const void *header, bool all, uint32_t device_id, uint32_t ssdid, uint32_t ssvid)
{
    if (header == nullptr)
        return 0xFFFFFFFFu;
    uint16_t lists = ILT_CardType_Header_GetNumOfCardTypeList(header);
    for (uint16_t i = 0; i < lists; i++) {
        const uint8_t *l = list_at(header, i);
        if (l == nullptr)
            continue;
        uint16_t type = fi_le16(l);
        if (type == 0 && lists != 1 && !all)
            continue;
        for (uint32_t e = 0; e < fi_le16(l + 2); e++)
            if (xovfuILT_CardTypeList_CompareSignature(entry_of(l, e), device_id, ssdid, ssvid) != 0)
                return (uint32_t)(int32_t)(int16_t)type;
    }
    return 0xFFFFFFFFu;
}

bool wild(uint16_t image, uint16_t adapter) { return image == 0xFFFF || adapter == 0xFFFF || image == adapter; }

struct Family {
    int32_t (*is)(int32_t);
    const char *matched;
};
const Family kFamilies[] = {
    {xovfuIsWandrelDevice, "ILT_CardTypeList_CompareSignature: Matched Wandrel card type"},
    {xovfuIsV9MDevice, "ILT_CardTypeList_CompareSignature: Matched V9M card type"},
    {xovfuIsPometDevice, "ILT_CardTypeList_CompareSignature: Matched Pomet card type"},
    {xovfuIsDruneDevice, "ILT_CardTypeList_CompareSignature: Matched Drune card type"},
};

} // namespace

ZC_EXPORT uint32_t xovfuILT_Header_GetImageHeaderSize(const void *) { return ILT_HEADER_SIZE; }

ZC_EXPORT uint32_t xovfuILT_Header_CompareSignature(const void *header)
{
    if (header == nullptr)
        return 0;
    uint32_t word = fi_le32(ilt_bytes(header));
    return word == fi_le32(reinterpret_cast<const uint8_t *>("ZFIM")) ||
                   word == fi_le32(reinterpret_cast<const uint8_t *>("ZILT"))
               ? 1
               : 0;
}

ZC_EXPORT uint16_t xovfuILT_Header_GetTableVersion(const void *header) { return ILT_Header_GetTableVersion(header); }
ZC_EXPORT uint16_t xovfuILT_Header_GetTableLength(const void *header) { return ILT_Header_GetTableLength(header); }
ZC_EXPORT uint16_t xovfuILT_Header_GetTableCheckSum(const void *header)
{
    return ILT_Header_GetTableCheckSum(header);
}
ZC_EXPORT uint16_t xovfuILT_Header_GetNumOfRegionEntries(const void *header) { return entries_of(header); }
ZC_EXPORT char *xovfuILT_Header_GetImageVersion(const void *header, char *text)
{
    return ILT_Header_GetImageVersion(header, text);
}
ZC_EXPORT uint32_t xovfuILT_Header_GetImageVersionNoSeparator(const void *header, char *text)
{
    return ILT_Header_GetImageVersionNoSeparator(header, text);
}
ZC_EXPORT const ILT_Region_t *xovfuILT_Region_GetRegionByIndex(const void *header, uint16_t index)
{
    XOVFU_TWIN;
    return ILT_Region_GetRegionByIndex(header, index);
}
ZC_EXPORT const void *xovfuILT_Region_GetTimeStampEntry(const void *header)
{
    return ILT_Region_GetTimeStampEntry(header);
}
ZC_EXPORT const void *xovfuILT_CardType_Header_GetCardListHeader(const void *header)
{
    return ILT_CardType_Header_GetCardListHeader(header);
}
ZC_EXPORT uint16_t xovfuILT_CardType_Header_GetNumOfCardTypeList(const void *header)
{
    return ILT_CardType_Header_GetNumOfCardTypeList(header);
}
ZC_EXPORT const void *xovfuILT_CardTypeList_GetCardTypeListByIndex(const void *header, uint16_t index)
{
    return ILT_CardTypeList_GetCardTypeListByIndex(header, index);
}

ZC_EXPORT uint32_t xovfuILT_CardTypeList_CompareSignature(const ILT_CardTypeList_Entry_t *entry, uint32_t device_id,
                                                          uint32_t ssdid, uint32_t ssvid)
{
    xovfuLogMessage(0, "ILT_CardTypeList_CompareSignature: Enter...");
    xovfuLogMessage(0, "ILT_CardTypeList_CompareSignature: Adapter did=0x%04x ssdid=0x%04x ssvid=0x%04x", device_id,
                    ssdid, ssvid);
    uint32_t result = 0;
    if (entry != nullptr) {
        const uint8_t *b = ilt_bytes(entry);
        uint16_t vendor = fi_le16(b), device = fi_le16(b + 2), essvid = fi_le16(b + 4), essdid = fi_le16(b + 6);
        xovfuLogMessage(0, "ILT_CardTypeList_CompareSignature: Image KZP deviceID=0x%x vendorID=0x%x", device,
                        vendor);
        xovfuLogMessage(0, "ILT_CardTypeList_CompareSignature: Image ssdid=0x%x ssvid=0x%x", essdid, essvid);
        for (const Family &f : kFamilies) {
            if (f.is((int32_t)device_id) == 0 || f.is(device) == 0 || vendor != ZASTREL_PCI_VENDOR_ID)
                continue;
            if (wild(essdid, (uint16_t)ssdid) && wild(essvid, (uint16_t)ssvid)) {
                xovfuLogMessage(0, "%s", f.matched);
                result = 1;
            }
        }
    }
    xovfuLogMessage(0, "ILT_CardTypeList_CompareSignature: return %d", result);
    return result;
}

ZC_EXPORT uint32_t xovfuILT_CardTypeList_SearchSignatureInDefaultCardList(const void *header, uint32_t device_id,
                                                                          uint32_t ssdid, uint32_t ssvid)
{
    if (header == nullptr)
        return 0;
    uint16_t lists = ILT_CardType_Header_GetNumOfCardTypeList(header);
    for (uint16_t i = 0; i < lists; i++) {
        const uint8_t *l = list_at(header, i);
        if (l == nullptr || fi_le16(l) != 0)
            continue;
        for (uint32_t e = 0; e < fi_le16(l + 2); e++)
            if (xovfuILT_CardTypeList_CompareSignature(entry_of(l, e), device_id, ssdid, ssvid) != 0)
                return 1;
    }
    return 0;
}

ZC_EXPORT uint32_t xovfuILT_CardTypeList_GetMyCardTypeFromCardList(const void *header, uint32_t device_id,
                                                                   uint32_t ssdid, uint32_t ssvid)
{
    return my_card_type(header, false, device_id, ssdid, ssvid);
}

ZC_EXPORT uint32_t xovfuILT_V9MCardTypeList_GetMyCardTypeFromCardList(const void *header, uint32_t device_id,
                                                                      uint32_t ssdid, uint32_t ssvid)
{
    return my_card_type(header, true, device_id, ssdid, ssvid);
}

ZC_EXPORT void xovfuResetSwapBit(uint16_t *card_type) { ResetSwapBit(card_type); }

ZC_EXPORT uint32_t xovfuCardTypeCompare(uint32_t region_card_type, uint32_t card_type)
{
    XOVFU_TWIN;
    return CardTypeComapre(region_card_type, card_type);
}

ZC_EXPORT uint32_t xovfuHowManyImagesForCardType(const void *header, uint32_t card_type, uint32_t chip_rev)
{
    XOVFU_TWIN;
    xovfuLogMessage(0, "HowManyImagesForCardType: for cardtype %d", card_type);
    uint32_t count = 0;
    if (header != nullptr) {
        int32_t last = (int32_t)entries_of(header) - 2;
        for (int32_t i = 0; i <= last; i++) {
            const ILT_Region_t *r = ILT_Region_GetRegionByIndex(header, (uint16_t)i);
            if (r != nullptr && CardTypeComapre(ilt_region_card_type(r), card_type) != 0 &&
                HwRevComapre(chip_rev, ilt_region_chip_rev(r)) != 0)
                count++;
        }
    }
    xovfuLogMessage(0, "HowManyImagesForCardType: %d images for cardtype %d", count, card_type);
    return count;
}

// The table is copied over its length when it and the time-stamp entry
// lie inside both buffers' size bytes (0 when they do not); the word
// 0x1400 is stored even without the local time.
ZC_EXPORT uint32_t xovfuUdpateTimeStamp(void *destination, const void *source, uint32_t size)
{
    XOVFU_TWIN;
    return ilt_stamp_table(destination, source, size, true);
}

ZC_EXPORT uint16_t xovfuHLPR_Sum16(const void *buffer, uint32_t count)
{
    xovfuLogMessage(0, "HLPR_Sum16: size=%u (short) words", count);
    const uint8_t *p = static_cast<const uint8_t *>(buffer);
    uint16_t sum = 0;
    for (uint32_t i = 0; p != nullptr && i < count; i++)
        sum = (uint16_t)(sum + fi_le16(p + 2 * (size_t)i));
    xovfuLogMessage(0, "HLPR_Sum16: raw sum=%x", sum);
    uint16_t result = (uint16_t)(0u - sum);
    xovfuLogMessage(0, "HLPR_Sum16: result = two's complement of sum=%x", result);
    return result;
}

ZC_EXPORT uint32_t xovfuHLPR_Sum32(const void *buffer, uint32_t count)
{
    xovfuLogMessage(0, "xovfuHLPR_Sum32: size=%u (4byte) words", count);
    const uint8_t *p = static_cast<const uint8_t *>(buffer);
    uint32_t sum = 0;
    for (uint32_t i = 0; p != nullptr && i < count; i++)
        sum += fi_le32(p + 4 * (size_t)i);
    xovfuLogMessage(0, "xovfuHLPR_Sum32: raw sum=%x", sum);
    uint32_t result = 0u - sum;
    xovfuLogMessage(0, "xovfuHLPR_Sum32: result = two's complement of sum=%x", result);
    return result;
}

ZC_EXPORT uint32_t xovfuCalculateChksum(const void *buffer, uint32_t count)
{
    return 0u - (uint32_t)xovfuHLPR_Sum16(buffer, count);
}

ZC_EXPORT uint32_t xovfuHLPR_GetDoubleWord(uint16_t low, uint16_t high) { return HLPR_GetDoubleWord(low, high); }
ZC_EXPORT uint32_t xovfuHLPR_GetByte0(uint32_t value) { return HLPR_GetByte0(value); }
ZC_EXPORT uint32_t xovfuHLPR_GetByte1(uint32_t value) { return HLPR_GetByte1(value); }
ZC_EXPORT uint32_t xovfuHLPR_GetByte2(uint32_t value) { return HLPR_GetByte2(value); }
ZC_EXPORT uint32_t xovfuHLPR_GetByte3(uint32_t value) { return HLPR_GetByte3(value); }
ZC_EXPORT uint32_t xovfuHLPR_BEndian4(const void *p) { return HLPR_BEndian4(p); }

// The signature in exactly these four letters, and the eight words summing
// to 0.
ZC_EXPORT uint32_t xovfuValidateFLTLocator(const void *locator)
{
    if (locator == nullptr || memcmp(locator, "ZFLT", 4) != 0)
        return 0;
    const uint8_t *p = static_cast<const uint8_t *>(locator);
    uint16_t sum = 0;
    for (int i = 0; i < 8; i++)
        sum = (uint16_t)(sum + fi_le16(p + 2 * i));
    return sum == 0 ? 1 : 0;
}

ZC_EXPORT uint32_t xovfuValidateV9MFLTLocator(const void *locator)
{
    XOVFU_TWIN;
    return ValidateV9MFLTLocator(locator);
}

ZC_EXPORT uint32_t xovfuGetSpecificImageComponentInBuffer(uint8_t *destination, const void *image,
                                                          const ILT_Region_t *region, uint32_t size,
                                                          uint32_t capacity)
{
    if (region != nullptr)
        xovfuLogMessage(0, "xovfuGetSpecificImageComponentInBuffer: iOffset=0x%x", ilt_region_offset(region));
    const uint8_t *c = ilt_component(image, size, region, 0);
    if (destination == nullptr || c == nullptr || ilt_region_size(region) > capacity)
        return 0xFFFFFFFFu;
    memcpy(destination, c, ilt_region_size(region));
    return 0;
}

ZC_EXPORT uint32_t xovfuValidateILTImageHeader(uint32_t device_id, uint32_t ssdid, uint32_t ssvid, const void *image,
                                               uint32_t size)
{
#define VH "xovfuValidateILTImageHeader: "
    xovfuLogMessage(0, VH "Enter...");
    uint32_t result = 0;
    if (image == nullptr || size < ILT_HEADER_SIZE) {
        xovfuLogMessage(0, VH "Image buffer too small");
        return XOVFU_STATUS_NOT_FOR_ADAPTER;
    }
    if (xovfuILT_Header_CompareSignature(image) == 0) {
        xovfuLogMessage(0, VH "ILT signature not match!");
        return XOVFU_STATUS_ILT_SIGNATURE;
    }
    xovfuLogMessage(0, VH "ILT signature OK");
    xovfuLogMessage(0, VH "ILT header size=0x%hx", (unsigned short)xovfuILT_Header_GetImageHeaderSize(image));
    uint16_t version = xovfuILT_Header_GetTableVersion(image);
    if (version != 1 && version != 2) {
        xovfuLogMessage(0, VH "Unsupported ILT tableVersion=0x%hx", version);
        return XOVFU_STATUS_ILT_CORRUPT;
    }
    // The table's structure must lie inside the image before it is walked.
    if (!ilt_table_fits(image, size)) {
        xovfuLogMessage(0, VH "Image buffer too small");
        return XOVFU_STATUS_NOT_FOR_ADAPTER;
    }
    uint16_t length = xovfuILT_Header_GetTableLength(image);
    xovfuLogMessage(0, VH "ILT tableVersion=0x%hx", version);
    xovfuLogMessage(0, VH "ILT tableLength=0x%x", length);
    xovfuLogMessage(0, VH "ILT tableCheckSum=0x%hx", xovfuILT_Header_GetTableCheckSum(image));
    for (int32_t i = 0; i <= (int32_t)entries_of(image) - 2; i++)
        xovfuLogMessage(0, VH "RegionType=0x%02x", ilt_region_code(reinterpret_cast<const ILT_Region_t *>(
                                                       ilt_bytes(image) + ILT_ENTRY_SIZE * (i + 1))));
    uint32_t words = (length <= size ? length : size) / 2;
    uint16_t sum = xovfuHLPR_Sum16(image, words);
    if (sum != 0)
        xovfuLogMessage(0, VH "ILT Buffer Checksum is %u, instead of zero", sum);
    for (uint16_t i = 0; i < ILT_CardType_Header_GetNumOfCardTypeList(image); i++)
        xovfuLogMessage(0, VH "NoEntriesInList=%d", fi_le16(list_at(image, i) + 2));
    if (xovfuILT_CardTypeList_SearchSignatureInDefaultCardList(image, device_id, ssdid, ssvid) == 0) {
        xovfuLogMessage(0, VH "No matching card type (Signature not OK)");
        result = XOVFU_STATUS_NOT_FOR_ADAPTER;
    } else {
        xovfuLogMessage(0, VH "Signature OK");
        uint32_t type = xovfuILT_CardTypeList_GetMyCardTypeFromCardList(image, device_id, ssdid, ssvid);
        if (type == 0xFFFFFFFFu) {
            xovfuLogMessage(0, VH "No matching card type!");
            result = XOVFU_STATUS_NOT_FOR_ADAPTER;
        } else {
            xovfuLogMessage(0, VH "Current card type=0x%x", type);
        }
    }
    char text[32];
    xovfuLogMessage(0, "Image version=%s", xovfuILT_Header_GetImageVersion(image, text));
    xovfuLogMessage(0, VH "return %d", result);
    return result;
#undef VH
}
