// The image layout table of a combined flash image: header and entry
// accessors, the card-type lists with the adapter's card-type lookup, the
// card-type and revision matches, the component counts and the time stamp
// of a newly assembled table.
#include <string.h>

#include "fi_log.h"
#include "fcm/seams.h"
#include "fcm/zastrel_ids.h"
#include "flashimage.h"
#include "ilt.h"

namespace {

const char kSigV1[4] = {'Z', 'F', 'I', 'M'};
const char kSigV2[4] = {'Z', 'I', 'L', 'T'};

uint16_t entry_count(const void *header) { return fi_le16(ilt_bytes(header) + 10); }

const uint8_t *entry_at(const void *header, uint32_t index) { return ilt_bytes(header) + ILT_ENTRY_SIZE * index; }

uint16_t list_card_type(const ILT_CardTypeList_t *l) { return fi_le16(ilt_bytes(l)); }
uint16_t list_entries(const ILT_CardTypeList_t *l) { return fi_le16(ilt_bytes(l) + 2); }
const ILT_CardTypeList_Entry_t *list_entry(const ILT_CardTypeList_t *l, uint32_t i)
{
    return reinterpret_cast<const ILT_CardTypeList_Entry_t *>(ilt_bytes(l) + ILT_CARD_LIST_SIZE +
                                                              ILT_CARD_ENTRY_SIZE * (size_t)i);
}

const uint8_t *first_list(const void *header)
{
    return ilt_bytes(header) + ILT_ENTRY_SIZE * ((size_t)entry_count(header) + 1) + ILT_CARD_HEADER_SIZE;
}

struct EntryIds {
    uint16_t vendor, device, ssvid, ssdid;
};
EntryIds ids_of(const ILT_CardTypeList_Entry_t *e)
{
    const uint8_t *b = ilt_bytes(e);
    return EntryIds{fi_le16(b), fi_le16(b + 2), fi_le16(b + 4), fi_le16(b + 6)};
}

bool is_function(const EntryIds &e, uint16_t a, uint16_t b)
{
    return e.vendor == ZASTREL_PCI_VENDOR_ID && (e.device == a || e.device == b);
}

bool wildcard_match(uint16_t image, uint16_t adapter) { return image == 0xFFFF || image == adapter; }

using CompareFn = uint32_t (*)(const ILT_CardTypeList_Entry_t *, uint16_t, uint16_t);

// The lookup of the three forms, with fn's name in front of its lines.
uint32_t my_card_type(const char *fn, CompareFn compare, const void *header, uint16_t ssdid, uint16_t ssvid)
{
    uint16_t lists = ILT_CardType_Header_GetNumOfCardTypeList(header);
    fi_log(CORE_MSG_DEBUG, "%s: numberOfCardType=%x", fn, lists);
    for (uint16_t i = 0; i < lists; i++) {
        const ILT_CardTypeList_t *l = ILT_CardTypeList_GetCardTypeListByIndex(header, i);
        if (l == nullptr)
            continue;
        if (list_card_type(l) == 0 && lists != 1)
            continue;
        fi_log(CORE_MSG_DEBUG, "%s: i=%x list->noEntriesInList=%x", fn, i, list_entries(l));
        for (uint32_t e = 0; e < list_entries(l); e++) {
            fi_log(CORE_MSG_DEBUG, "%s: CardType=%x Entry=%x", fn, list_card_type(l), e);
            if (compare(list_entry(l, e), ssdid, ssvid) != 0) {
                uint32_t type = (uint32_t)(int32_t)(int16_t)list_card_type(l);
                fi_log(CORE_MSG_DEBUG, "%s: returns with card type=%x", fn, type);
                return type;
            }
        }
    }
    fi_log(CORE_MSG_DEBUG, "%s: returns with card type=%x", fn, CORE_FAIL);
    return CORE_FAIL;
}

} // namespace

bool ilt_entries_fit(const void *image, uint64_t size)
{
    if (image == nullptr || size < ILT_HEADER_SIZE)
        return false;
    uint64_t n = entry_count(image);
    // Header and entries end where the time stamp starts, at 32 x N.
    return n <= ILT_MAX_ENTRIES && fi_fits(size, ILT_ENTRY_SIZE * n, ILT_ENTRY_SIZE) &&
           fi_fits(size, 0, ILT_HEADER_SIZE);
}

bool ilt_table_fits(const void *image, uint64_t size)
{
    if (!ilt_entries_fit(image, size))
        return false;
    uint64_t at = ILT_ENTRY_SIZE * ((uint64_t)entry_count(image) + 1);
    if (!fi_fits(size, at, ILT_CARD_HEADER_SIZE))
        return false;
    uint16_t lists = fi_le16(ilt_bytes(image) + at);
    at += ILT_CARD_HEADER_SIZE;
    for (uint32_t i = 0; i < lists; i++) {
        if (!fi_fits(size, at, ILT_CARD_LIST_SIZE))
            return false;
        uint64_t e = fi_le16(ilt_bytes(image) + at + 2);
        if (e > ILT_MAX_LIST_ENTRIES || !fi_fits(size, at + ILT_CARD_LIST_SIZE, ILT_CARD_ENTRY_SIZE * e))
            return false;
        at += ILT_CARD_LIST_SIZE + ILT_CARD_ENTRY_SIZE * e;
    }
    return true;
}

const uint8_t *ilt_component(const void *image, uint64_t size, const ILT_Region_t *region, uint64_t need)
{
    if (image == nullptr || region == nullptr)
        return nullptr;
    uint64_t off = ilt_region_offset(region), len = ilt_region_size(region);
    if (len < need || !fi_fits(size, off, len))
        return nullptr;
    return ilt_bytes(image) + off;
}

ZC_EXPORT uint32_t ILT_Header_GetImageHeaderSize(const void *) { return 22; }

ZC_EXPORT uint32_t ILT_Header_CompareSignature(const void *header)
{
    const uint8_t *b = ilt_bytes(header);
    bool same = true;
    for (int i = 0; i < 4; i++) {
        fi_log(CORE_MSG_DEBUG, "ILT_Header_CompareSignature: header->signature[%d]=0x%x", i, b[i]);
        fi_log(CORE_MSG_DEBUG, "ILT_Header_CompareSignature: ILT_HEADER[%d]=0x%x", i, kSigV1[i]);
        same = same && b[i] == (uint8_t)kSigV1[i];
    }
    if (same)
        return 1;
    same = true;
    for (int i = 0; i < 4; i++) {
        fi_log(CORE_MSG_DEBUG, "ILT_Header_CompareSignature: header->signature[%d]=0x%x", i, b[i]);
        fi_log(CORE_MSG_DEBUG, "ILT_Header_CompareSignature: ILT_HEADER_V2[%d]=0x%x", i, kSigV2[i]);
        same = same && b[i] == (uint8_t)kSigV2[i];
    }
    return same ? 1 : 0;
}

ZC_EXPORT uint16_t ILT_Header_GetTableVersion(const void *header) { return fi_le16(ilt_bytes(header) + 4); }

ZC_EXPORT uint32_t ILT_Header_IsTableVersionMatched(const void *header, uint16_t version)
{
    uint16_t table = ILT_Header_GetTableVersion(header);
    fi_log(CORE_MSG_DEBUG, "ILT_Header_IsTableVersionMatched: Minimum Version=0x%x", version);
    fi_log(CORE_MSG_DEBUG, "ILT_Header_IsTableVersionMatched: ILT_TableVer=0x%x", table);
    return table <= version ? 1 : 0;
}

ZC_EXPORT uint16_t ILT_Header_GetTableLength(const void *header) { return fi_le16(ilt_bytes(header) + 6); }
ZC_EXPORT uint16_t ILT_Header_GetTableCheckSum(const void *header) { return fi_le16(ilt_bytes(header) + 8); }

ZC_EXPORT uint16_t ILT_Header_GetNumOfRegionEntries(const void *header)
{
    uint16_t n = entry_count(header);
    fi_log(CORE_MSG_DEBUG, "ILT_Header_GetNumOfRegionEntries: Number of region entries = %d", n);
    return n;
}

ZC_EXPORT char *ILT_Header_GetImageVersion(const void *header, char *text)
{
    const uint8_t *b = ilt_bytes(header);
    char version[32];
    snprintf(version, sizeof(version), "%02d.%02d.%02d", b[13], b[14], b[15]);
    memcpy(text, version, strlen(version) + 1);
    return text;
}

ZC_EXPORT uint32_t ILT_Header_GetImageVersionNoSeparator(const void *header, char *text)
{
    const uint8_t *b = ilt_bytes(header);
    char version[32];
    int n = snprintf(version, sizeof(version), "%02d%02d%02d", b[13], b[14], b[15]);
    memcpy(text, version, (size_t)n);
    return 0;
}

ZC_EXPORT const ILT_Region_t *ILT_Region_GetRegionByIndex(const void *header, uint16_t index)
{
    if ((int32_t)index > (int32_t)entry_count(header) - 2) {
        fi_log(CORE_MSG_DEBUG, "ILT_Region_GetRegionByIndex: invalid index %d", index);
        return nullptr;
    }
    return reinterpret_cast<const ILT_Region_t *>(entry_at(header, (uint32_t)index + 1));
}

ZC_EXPORT const ILT_Timestamp_t *ILT_Region_GetTimeStampEntry(const void *header)
{
    return reinterpret_cast<const ILT_Timestamp_t *>(entry_at(header, entry_count(header)));
}

ZC_EXPORT const ILT_CardTypeHeader_t *ILT_CardType_Header_GetCardListHeader(const void *header)
{
    return reinterpret_cast<const ILT_CardTypeHeader_t *>(entry_at(header, (uint32_t)entry_count(header) + 1));
}

ZC_EXPORT uint16_t ILT_CardType_Header_GetNumOfCardTypeList(const void *header)
{
    return fi_le16(ilt_bytes(ILT_CardType_Header_GetCardListHeader(header)));
}

ZC_EXPORT const ILT_CardTypeList_t *ILT_CardTypeList_GetCardTypeListByIndex(const void *header, uint16_t index)
{
    const uint8_t *at = first_list(header);
    if (index == 0)
        return reinterpret_cast<const ILT_CardTypeList_t *>(at);
    if (index >= ILT_CardType_Header_GetNumOfCardTypeList(header))
        return nullptr;
    for (uint16_t i = 0; i < index; i++)
        at += ILT_CARD_LIST_SIZE + ILT_CARD_ENTRY_SIZE * (size_t)fi_le16(at + 2);
    return reinterpret_cast<const ILT_CardTypeList_t *>(at);
}

ZC_EXPORT uint32_t ILT_CardTypeList_CompareSignature(const ILT_CardTypeList_Entry_t *entry, uint16_t ssdid,
                                                     uint16_t ssvid)
{
    static const char *fn = "ILT_CardTypeList_CompareSignature";
    fi_log(CORE_MSG_DEBUG, "%s: Enter...", fn);
    fi_log(CORE_MSG_DEBUG, "%s: Adapter ssdid=0x%04x ssvid=0x%04x", fn, ssdid, ssvid);
    uint32_t result = 0;
    if (entry != nullptr) {
        EntryIds e = ids_of(entry);
        fi_log(CORE_MSG_DEBUG, "%s: Image KZP deviceID=0x%x vendorID=0x%x", fn, e.device, e.vendor);
        fi_log(CORE_MSG_DEBUG, "%s: Image ssdid=0x%x ssvid=0x%x", fn, e.ssdid, e.ssvid);
        bool wild = wildcard_match(e.ssdid, ssdid) && wildcard_match(e.ssvid, ssvid);
        if (is_function(e, zastrel::kIltWandrelNic, zastrel::kIltWandrelFcoe)) {
            if (wild) {
                fi_log(CORE_MSG_DEBUG, "%s: Matched Wandrel card type", fn);
                result = 1;
            }
        } else if (is_function(e, zastrel::kIltV9MNic, zastrel::kIltV9MFcoe)) {
            if (wild) {
                fi_log(CORE_MSG_DEBUG, "%s: Matched V9M card type", fn);
                result = 1;
            }
        } else if (e.ssdid == ssdid && e.ssvid == ssvid) {
            fi_log(CORE_MSG_DEBUG, "%s: Matched card type", fn);
            result = 1;
        }
    }
    fi_log(CORE_MSG_DEBUG, "%s: return %d", fn, result);
    return result;
}

ZC_EXPORT uint32_t ILT_PometCardTypeList_CompareSignature(const ILT_CardTypeList_Entry_t *entry, uint16_t ssdid,
                                                          uint16_t ssvid)
{
    static const char *fn = "ILT_PometCardTypeList_CompareSignature";
    uint32_t result = 0;
    if (entry != nullptr) {
        EntryIds e = ids_of(entry);
        if (e.ssdid == ssdid && e.ssvid == ssvid) {
            result = 1;
            if (is_function(e, zastrel::kIltPometNic, zastrel::kIltPometFcoe))
                fi_log(CORE_MSG_DEBUG, "%s: Found matching Pomet CNA card type", fn);
            else if (is_function(e, zastrel::kIltPometFc, zastrel::kIltPometFc))
                fi_log(CORE_MSG_DEBUG, "%s: Found matching Pomet FC card type", fn);
            else if (is_function(e, zastrel::kIltDruneFcoe, zastrel::kIltDruneFcoe))
                fi_log(CORE_MSG_DEBUG, "%s: Found matching Drune CNA card type", fn);
            else
                fi_log(CORE_MSG_DEBUG, "%s: Found matching card type", fn);
        }
    }
    fi_log(CORE_MSG_DEBUG, "%s: return %d", fn, result);
    return result;
}

ZC_EXPORT uint32_t ILT_CardTypeList_SearchSignatureInDefaultCardList(const void *header, uint16_t ssdid,
                                                                     uint16_t ssvid)
{
    uint16_t lists = ILT_CardType_Header_GetNumOfCardTypeList(header);
    fi_log(CORE_MSG_DEBUG, "SearchSignatureInDefaultCardList: NumberOfCardTypeList=%d", lists);
    uint32_t result = 0;
    for (uint16_t i = 0; i < lists; i++) {
        const ILT_CardTypeList_t *l = ILT_CardTypeList_GetCardTypeListByIndex(header, i);
        if (l == nullptr)
            continue;
        fi_log(CORE_MSG_DEBUG, "SearchSignatureInDefaultCardList: ListForCardType=0x%x", list_card_type(l));
        if (list_card_type(l) != 0)
            continue;
        for (uint32_t e = 0; e < list_entries(l); e++) {
            fi_log(CORE_MSG_DEBUG, "Searching List for CardType : CardType=0x%x Entry=0x%x",
                           list_card_type(l), e);
            if (ILT_CardTypeList_CompareSignature(list_entry(l, e), ssdid, ssvid) != 0) {
                result = 1;
                break;
            }
        }
    }
    fi_log(CORE_MSG_DEBUG, "SearchSignatureInDefaultCardList: return %d", result);
    return result;
}

ZC_EXPORT uint32_t ILT_CardTypeList_GetMyCardTypeFromCardList(const void *header, uint16_t ssdid, uint16_t ssvid)
{
    return my_card_type("ILT_CardTypeList_GetMyCardTypeFromCardList", ILT_CardTypeList_CompareSignature, header,
                        ssdid, ssvid);
}

ZC_EXPORT uint32_t ILT_V9MCardTypeList_GetMyCardTypeFromCardList(const void *header, uint16_t ssdid,
                                                                 uint16_t ssvid)
{
    return my_card_type("ILT_V9MCardTypeList_GetMyCardTypeFromCardList", ILT_CardTypeList_CompareSignature, header,
                        ssdid, ssvid);
}

ZC_EXPORT uint32_t ILT_PometCardTypeList_GetMyCardTypeFromCardList(const void *header, uint16_t ssdid,
                                                                   uint16_t ssvid)
{
    if (header == nullptr)
        return CORE_FAIL;
    return my_card_type("ILT_PometCardTypeList_GetMyCardTypeFromCardList", ILT_PometCardTypeList_CompareSignature,
                        header, ssdid, ssvid);
}

ZC_EXPORT void ResetSwapBit(uint16_t *card_type)
{
    if (card_type != nullptr)
        *card_type = (uint16_t)(*card_type & ~ILT_SWAP_BIT);
}

ZC_EXPORT uint32_t CardTypeComapre(uint32_t region_card_type, uint32_t card_type)
{
    uint16_t region = (uint16_t)region_card_type, mine = (uint16_t)card_type;
    ResetSwapBit(&region);
    ResetSwapBit(&mine);
    if (region == 0)
        return 1;
    for (int bit = 0; bit < 15; bit++) {
        if ((region & mine & (1u << bit)) != 0) {
            fi_log(CORE_MSG_DEBUG, "CardTypeComapre: %d vs %d passed", region, mine);
            return 1;
        }
    }
    fi_log(CORE_MSG_DEBUG, "CardTypeComapre: %d vs %d failed", region, mine);
    return 0;
}

ZC_EXPORT uint32_t HwRevComapre(uint32_t revision, uint32_t region_revision)
{
    uint16_t region = (uint16_t)region_revision;
    return region == 0 || region == (uint16_t)revision ? 1 : 0;
}

namespace {

uint32_t count_images(const void *header, uint32_t card_type, bool generic, uint32_t revision)
{
    uint16_t type = (uint16_t)card_type;
    if ((type & ILT_SWAP_BIT) != 0)
        type = 0;
    uint32_t count = 0;
    int32_t last = (int32_t)entry_count(header) - 2;
    for (int32_t i = 0; i <= last; i++) {
        const ILT_Region_t *r = reinterpret_cast<const ILT_Region_t *>(entry_at(header, (uint32_t)i + 1));
        if (CardTypeComapre(ilt_region_card_type(r), type) == 0)
            continue;
        if (generic && HwRevComapre(revision, ilt_region_chip_rev(r)) == 0)
            continue;
        count++;
    }
    return count;
}

} // namespace

ZC_EXPORT uint32_t HowManyImagesForCardType(const void *header, uint32_t card_type)
{
    fi_log(CORE_MSG_DEBUG, "HowManyImagesForCardType: for cardtype %d", card_type);
    uint32_t count = count_images(header, card_type, false, 0);
    fi_log(CORE_MSG_DEBUG, "HowManyImagesForCardType: %d images for cardtype %d", count, card_type);
    return count;
}

ZC_EXPORT uint32_t HowManyImagesForCardTypeGeneric(const void *header, uint32_t card_type, uint32_t revision)
{
    fi_log(CORE_MSG_DEBUG, "HowManyImagesForCardTypeGeneric: Enter...");
    uint32_t count = count_images(header, card_type, true, revision);
    fi_log(CORE_MSG_DEBUG, "HowManyImagesForCardTypeGeneric: Found %d images for cardtype %d", count,
                   card_type);
    return count;
}

// The table is copied as far as its header's length says; the time stamp
// is written only when its entry lies in the buffers. The word 0x1400 goes
// with the local time, or always with `word_always`.
uint32_t ilt_stamp_table(void *destination, const void *source, uint32_t size, bool word_always)
{
    if (source == nullptr || destination == nullptr || size < ILT_HEADER_SIZE)
        return 0;
    uint32_t length = ILT_Header_GetTableLength(source);
    uint64_t stamp = (uint64_t)ILT_ENTRY_SIZE * entry_count(source);
    if (length > size || !fi_fits(size, stamp, ILT_ENTRY_SIZE)) {
        fi_log(CORE_MSG_DEBUG, "UdpateTimeStamp: table does not fit the image (%u bytes)", size);
        return 0;
    }
    uint8_t *dst = static_cast<uint8_t *>(destination);
    memmove(dst, source, length);
    fi_put_le16(dst + 8, 0);
    uint8_t *ts = dst + stamp;
    struct tm now;
    bool dated = fcm::local_now(&now);
    if (dated) {
        fi_put_le16(ts + 6, (uint16_t)(now.tm_year + 1900));
        ts[8] = (uint8_t)(now.tm_mon + 1);
        ts[9] = (uint8_t)now.tm_mday;
        ts[10] = (uint8_t)now.tm_hour;
        ts[11] = (uint8_t)now.tm_min;
    }
    if (dated || word_always)
        fi_put_le16(ts + 12, 0x1400);
    fi_put_le16(dst + 8, (uint16_t)CalculateChksum(dst, length / 2));
    fi_log(CORE_MSG_DEBUG, "UdpateTimeStamp: %02d/%02d/%04d %02d:%02d", ts[8], ts[9], fi_le16(ts + 6), ts[10],
           ts[11]);
    return 1;
}

ZC_EXPORT uint32_t UdpateTimeStamp(void *destination, const void *source, uint32_t size)
{
    return ilt_stamp_table(destination, source, size, false);
}

ZC_EXPORT uint32_t GetImageTimeStamp(const void *header)
{
    const uint8_t *ts = ilt_bytes(ILT_Region_GetTimeStampEntry(header));
    fi_log(CORE_MSG_DEBUG, "GetImageTimeStamp: %02d/%02d/%04d %02d:%02d", ts[8], ts[9], fi_le16(ts + 6),
                   ts[10], ts[11]);
    return 0;
}
