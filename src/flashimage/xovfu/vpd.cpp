// The flash utility library's VPD routines: blank and tag checks, the
// in-place keyword update with its checksum, the VPD information record
// and its keyword descriptions, the region read through the callbacks and
// the rewrite of the version keywords after an update. Every read of a
// VPD is bounded by its buffer.
#include <stdlib.h>

#include <algorithm>
#include <string.h>

#include "../bytes.h"
#include "xovfu_internal.h"

namespace {

const uint8_t kStartTag = 0x82;
const uint8_t kEndTag = 0x78;

struct Description {
    const char *keyword;
    const char *text;
};
const Description kDescriptions[] = {
    {"PN", "Part Number"},        {"00", "Description"},
    {"CC", "Custom Card Identification"}, {"EC", "Engineering Date Code"},
    {"SN", "Serial Number"},      {"V0", "Misc. Information"},
    {"V2", "Manufacturing Date Code"}, {"MN", "Manufacturing Id"},
    {"RV", "Checksum & Reserved"}, {"V1", "EFI Driver Version"},
    {"V3", "Firmware Version"},   {"V4", "BIOS Version"},
    {"V5", "FCode Version"},      {"YA", "Asset Tag"},
    {"RW", "Remaining RW Data"},  {"RM", "Flash Image Version"},
    {"FF", "Flash Image Version"}, {"V9", "Flash Image Version"},
    {"FN", "FRU Number"},         {"FC", "FC Code"},
};

// Copies up to n bytes, stopping at a zero byte, into a text of room bytes.
void copy_text(char *out, size_t room, const uint8_t *from, size_t n)
{
    size_t i = 0;
    for (; i < n && i + 1 < room && from[i] != 0; i++)
        out[i] = (char)from[i];
    out[i] = '\0';
}

void set_entry(XovfuVpdInfoEntry &e, const char *keyword, const char *data)
{
    snprintf(e.Keyword, sizeof(e.Keyword), "%.2s", keyword);
    // The record keeps the first 127 characters of a field (up to 255).
    snprintf(e.Data, sizeof(e.Data), "%.*s", (int)sizeof(e.Data) - 1, data);
    snprintf(e.Description, sizeof(e.Description), "%s", xovfuGetVPDFieldDescripton(keyword));
}

} // namespace

ZC_EXPORT const char *xovfuGetVPDFieldDescripton(const char *keyword)
{
    if (keyword != nullptr)
        for (const Description &d : kDescriptions)
            if (strncmp(keyword, d.keyword, 2) == 0)
                return d.text;
    return "UNKNOWN";
}

ZC_EXPORT uint32_t xovfuIsBlankVpd(const uint8_t *buffer, uint32_t size)
{
    xovfuLogMessage(0, "IsBlankVpd: Enter");
    uint32_t blank = 1;
    if (buffer != nullptr && size != 0) {
        uint8_t first = buffer[0];
        if (first != 0x00 && first != 0xFF)
            blank = 0;
        for (uint32_t i = 1; blank != 0 && i < size; i++)
            blank = buffer[i] == first ? 1 : 0;
    }
    xovfuLogMessage(0, "IsBlankVpd: Exit, bVpdIsBlank=%d", blank);
    return blank;
}

ZC_EXPORT uint32_t xovfuVerifyVpdStartTag(const uint8_t *buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return XOVFU_STATUS_VPD_TAG;
    return memchr(buffer, kStartTag, size) != nullptr ? 0 : XOVFU_STATUS_VPD_TAG;
}

ZC_EXPORT uint32_t xovfuVerifyVpdEndTag(const uint8_t *buffer, uint32_t *position, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return XOVFU_STATUS_VPD_TAG;
    const void *at = memchr(buffer, kEndTag, size);
    if (at == nullptr)
        return XOVFU_STATUS_VPD_TAG;
    if (position != nullptr)
        *position = (uint32_t)(static_cast<const uint8_t *>(at) - buffer);
    return 0;
}

ZC_EXPORT uint32_t xovfuUpdateVpdField(uint8_t *buffer, uint32_t size, const char *keyword, const char *data,
                                       uint32_t length)
{
    xovfuLogMessage(0, "UpdateVpdField: Enter opcode=%s, Field data=%s", keyword != nullptr ? keyword : "",
                    data != nullptr ? data : "");
    if (keyword == nullptr || data == nullptr)
        return XOVFU_STATUS_VPD_MALFORMED;
    if (xovfuVerifyVpdStartTag(buffer, size) != 0) {
        xovfuLogMessage(0, "UpdateVpdField: No start tag found");
        return XOVFU_STATUS_VPD_MALFORMED;
    }
    if (xovfuVerifyVpdEndTag(buffer, nullptr, size) != 0) {
        xovfuLogMessage(0, "UpdateVpdField: No end tag found");
        return XOVFU_STATUS_VPD_MALFORMED;
    }
    if (size < 3) {
        xovfuLogMessage(0, "UpdateVpdField: VPD Buffer too small");
        return XOVFU_STATUS_VPD_MALFORMED;
    }
    uint64_t id_len = fi_le16(buffer + 1);
    if (id_len + 3 > (uint64_t)size - 3) {
        xovfuLogMessage(0, "UpdateVpdField: VPD Buffer too small");
        return XOVFU_STATUS_VPD_MALFORMED;
    }
    uint64_t ro_len = fi_le16(buffer + id_len + 4);
    uint64_t end = id_len + 6 + ro_len;
    if (size <= end) {
        xovfuLogMessage(0, "UpdateVpdField: VPD Buffer too small");
        return XOVFU_STATUS_VPD_MALFORMED;
    }
    bool updated = false;
    int64_t checksum_at = -1;
    for (uint64_t p = id_len + 6; p + 3 < end; p += 3 + (uint64_t)buffer[p + 2]) {
        uint32_t n = buffer[p + 2];
        if (memcmp(buffer + p, keyword, 2) == 0) {
            if (n != length) {
                xovfuLogMessage(0,
                                "UpdateVpdField: tag [%s] FOUND but not updated as field size may not change "
                                "(without fixing code)",
                                keyword);
                continue;
            }
            if (p + 3 + n >= size) {
                xovfuLogMessage(0, "UpdateVpdField: tag [%s] VPD Buffer too small", keyword);
                return XOVFU_STATUS_VPD_MALFORMED;
            }
            memcpy(buffer + p + 3, data, n);
            updated = true;
        } else if (memcmp(buffer + p, "RV", 2) == 0) {
            checksum_at = (int64_t)p + 3;
            xovfuLogMessage(0, "UpdateVpdField: tag [%s] found tag RV", keyword);
        } else {
            xovfuLogMessage(0, "UpdateVpdField: tag [%s] Skipping tag [%2.2s] vpdFieldLen=0x%x", keyword,
                            reinterpret_cast<const char *>(buffer + p), n);
        }
    }
    if (!updated) {
        xovfuLogMessage(0, "UpdateVpdField: Unable to find and update VPD data!");
        return XOVFU_STATUS_VPD_FIELD;
    }
    if (checksum_at < 0) {
        xovfuLogMessage(0, "UpdateVpdField: Unable to find and update VPD checksum!");
        return XOVFU_STATUS_VPD_TAG;
    }
    uint8_t sum = 0;
    for (int64_t i = 0; i < checksum_at; i++)
        sum = (uint8_t)(sum + buffer[i]);
    xovfuLogMessage(0, "UpdateVpdField: Computing checksum..., ichecksum=0x%x", (uint32_t)checksum_at);
    xovfuLogMessage(0, "UpdateVpdField: Checksum before compute=%x", buffer[checksum_at]);
    buffer[checksum_at] = (uint8_t)(0u - sum);
    xovfuLogMessage(0, "UpdateVpdField: Checksum after compute=%x", buffer[checksum_at]);
    xovfuLogMessage(0, "UpdateVpdField: Exit, status=%d", 0);
    return 0;
}

ZC_EXPORT uint32_t xovfuVpdHasKeyword(const XovfuVpdInfo *info, const char *keyword)
{
    if (info == nullptr || keyword == nullptr)
        return 0;
    uint32_t n = info->Count < XOVFU_VPD_ENTRIES ? info->Count : XOVFU_VPD_ENTRIES;
    for (uint32_t i = 0; i < n; i++)
        if (strcmp(info->Entries[i].Keyword, keyword) == 0)
            return 1;
    return 0;
}

ZC_EXPORT uint32_t xovfuFindEmbeddedFFVTag(const uint8_t *vpd, uint32_t size, char *keyword)
{
    xovfuLogMessage(0, "xovfuFindEmbeddedFFVTag() searching for FFV in %d bytes", size);
    if (vpd == nullptr || size < 6)
        return XOVFU_STATUS_VPD_MALFORMED;
    for (uint32_t p = 0; p + 6 <= size; p++) {
        if (vpd[p + 3] != 'F' || vpd[p + 4] != 'F' || vpd[p + 5] != 'V')
            continue;
        xovfuLogMessage(0, "xovfuFindEmbeddedFFVTag() FFV found");
        if (vpd[p + 2] >= 3 && vpd[p] == 'V' && vpd[p + 1] >= 'A' && vpd[p + 1] <= 'Z') {
            if (keyword != nullptr) {
                keyword[0] = 'V';
                keyword[1] = (char)vpd[p + 1];
                keyword[2] = '\0';
            }
            xovfuLogMessage(0, "xovfuFindEmbeddedFFVTag() returns [%s]", keyword != nullptr ? keyword : "");
            return 0;
        }
    }
    return XOVFU_STATUS_VPD_MALFORMED;
}

// The fields are read while they lie inside the buffer; the walk stops at
// the end tag, the read-only section's end or the buffer's end, and keeps
// at most the record's 30 entries.
ZC_EXPORT uint32_t xovfuGetVPDInfoFromBuf(const uint8_t *vpd, uint32_t size, XovfuVpdInfo *info)
{
    uint32_t st = xovfuVerifyVpdStartTag(vpd, size);
    if (st != 0) {
        xovfuLogMessage(3, "xovfuGetVPDInfoFromBuf() : No start tag found");
        return st;
    }
    uint32_t end_data = 0;
    st = xovfuVerifyVpdEndTag(vpd, &end_data, size);
    if (st != 0) {
        xovfuLogMessage(3, "xovfuGetVPDInfoFromBuf() : No end tag found");
        return st;
    }
    if (info == nullptr)
        return XOVFU_STATUS_MISSING_ARGUMENT;
    xovfuLogMessage(0, "xovfuGetVPDInfoFromBuf() : endData @ %d", end_data);
    memset(info, 0, sizeof(*info));
    uint64_t id_len = size >= 3 ? fi_le16(vpd + 1) : 0;
    char ident[256] = {0};
    if (size > 3)
        copy_text(ident, sizeof(ident), vpd + 3, (size_t)std::min<uint64_t>(id_len, size - 3));
    set_entry(info->Entries[0], "00", ident);
    xovfuLogMessage(0, "xovfuGetVPDInfoFromBuf: Tag:00, Field:%s", info->Entries[0].Data);
    uint32_t count = 1;
    uint64_t ro_len = fi_fits(size, id_len + 4, 2) ? fi_le16(vpd + id_len + 4) : 0;
    uint64_t i = id_len + 6, ro_end = id_len + 6 + ro_len;
    if (i < size)
        xovfuLogMessage(0, "xovfuGetVPDInfoFromBuf: vpdBuffer[indx]=0x%x, indx=%d, endData=%d", vpd[i], (int)i,
                        end_data);
    while (fi_fits(size, i, 3) && vpd[i] != kEndTag && i < ro_end) {
        char kw[3] = {(char)vpd[i], (char)vpd[i + 1], '\0'};
        uint32_t n = vpd[i + 2];
        char data[256];
        copy_text(data, sizeof(data), vpd + i + 3, (size_t)std::min<uint64_t>(n, size - (i + 3)));
        i += 3 + n;
        xovfuLogMessage(0, "xovfuGetVPDInfoFromBuf: i=%d len=%d Tag:%s, Field:%s", (int)i, n, kw, data);
        if (count < XOVFU_VPD_ENTRIES)
            set_entry(info->Entries[count++], kw, data);
        if (i < size)
            xovfuLogMessage(0, "xovfuGetVPDInfoFromBuf: vpdBuffer[indx]=0x%x, indx=%d, endData=%d", vpd[i], (int)i,
                            end_data);
    }
    info->Count = count;
    if (xovfuVpdHasKeyword(info, "RM") == 0 && xovfuVpdHasKeyword(info, "V9") == 0) {
        for (uint32_t e = 0; e < count; e++) {
            const XovfuVpdInfoEntry &x = info->Entries[e];
            if (x.Keyword[0] != 'V' || strncmp(x.Data, "FFV", 3) != 0 || strlen(x.Data) < 11)
                continue;
            char version[7] = {x.Data[3], x.Data[4], x.Data[6], x.Data[7], x.Data[9], x.Data[10], '\0'};
            xovfuLogMessage(0, "xovfuGetVPDInfoFromBuf: ThisTag=%s, BeforeStr=%s, TrimStr=%s", x.Keyword, x.Data,
                            version);
            if (count < XOVFU_VPD_ENTRIES)
                set_entry(info->Entries[count++], "RM", version);
            info->Count = count;
            break;
        }
    }
    xovfuLogMessage(0, "xovfuGetVPDInfoFromBuf: Num VPD Entries Total=%d", info->Count);
    for (uint32_t e = 0; e < info->Count; e++)
        xovfuLogMessage(0, "Tag: %.3s=Descripion: %sData: %s \n", info->Entries[e].Keyword,
                        info->Entries[e].Description, info->Entries[e].Data);
    return 0;
}

// Every copy of the region is read into the buffer; a region larger than
// the buffer's room is refused with 1.
ZC_EXPORT uint32_t xovfuGetHBAOptionROMInfos(void *device, int32_t position, uint8_t *buffer, uint32_t region,
                                             uint32_t room)
{
    if (position < 0 || position >= gDeviceUpdateFunctionCount || buffer == nullptr)
        return XOVFU_STATUS_FAILURE;
    XovfuDeviceUpdateFunctions &e = gDeviceUpdateFunctions[position];
    uint32_t *table = nullptr, bytes = 0;
    uint32_t st = e.GetFlashLayoutTable != nullptr ? e.GetFlashLayoutTable(device, &table, &bytes) : 1;
    if (st != 0 || table == nullptr || bytes == 0) {
        xovfuLogMessage(0, "getHBAOptionROMInfos: xovfuGetFlashLayoutTable() failed");
        if (table != nullptr)
            CoreFree(table);
        return XOVFU_STATUS_FAILURE;
    }
    uint32_t count = bytes >= 8 ? table[1] : 0;
    if (count > (bytes - 8) / 8)
        count = (bytes - 8) / 8;
    if (count == 0) {
        xovfuLogMessage(0, "getHBAOptionROMInfos: No OptionROM Regions!");
        CoreFree(table);
        return XOVFU_STATUS_NO_REGIONS;
    }
    xovfuLogMessage(0, "getHBAOptionROMInfos: Number of Region Count: %d.", count);
    bool found = false;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t code = table[2 + 2 * i], length = table[3 + 2 * i];
        if (!found && code != region)
            xovfuLogMessage(0, "getHBAOptionROMInfos: Index=%d Region=0x%x Size=0x%x (%d)", i, code, length, length);
        if (code != region)
            continue;
        if (!found)
            xovfuLogMessage(0, "getHBAOptionROMInfos: Found Region=0x%x Size=0x%x (%d)", code, length, length);
        found = true;
        if (length > room || e.ReadFlashRegion == nullptr || e.ReadFlashRegion(device, code, length, buffer) != 0) {
            xovfuLogMessage(0, "getHBAOptionROMInfos: Unable to get Region Data!");
            CoreFree(table);
            return XOVFU_STATUS_FAILURE;
        }
        xovfuLogMessage(0, "getHBAOptionROMInfos: Retrieve data completed successfully.");
    }
    CoreFree(table);
    return 0;
}

namespace {

struct VersionField {
    const char *keyword;
    const char *new_line;
    const char *missing_line; // null: none
    const char *failed_line;
};
const VersionField kVersionFields[] = {
    {"V1", "UpdateV9MVpdRegion: New FCoE EFI Version=%s",
     "UpdateV9MVpdRegion: FC EFI Version field does not exist and not updated",
     "UpdateV9MVpdRegion: Failed to update FC EFI Version, status=%d"},
    {"V3", "UpdateV9MVpdRegion: New FCoE Firmware Version=%s",
     "UpdateV9MVpdRegion: FCoE Firmware Version field does not exist and not updated",
     "UpdateV9MVpdRegion: Failed to update FC Firmware Version, status=%d"},
    {"V4", "UpdateV9MVpdRegion: New FC BIOS Version=%s",
     "UpdateV9MVpdRegion: FC BIOS Version field does not exist and not updated",
     "UpdateV9MVpdRegion: Failed to update FC BIOS Version, status=%d"},
    {"V5", "UpdateV9MVpdRegion: New FC FCODE Version=%s", nullptr,
     "UpdateV9MVpdRegion: Failed to update FC FCODE Version, status=%d"},
};

void version_text(int which, const FlashImageVersionInfo *v, char *out, size_t room)
{
    switch (which) {
    case 0:
        snprintf(out, room, "%02d.%02d", v->NewFcEfi[0], v->NewFcEfi[1]);
        break;
    case 1:
        if (v->NewFcFirmware[0] <= 99)
            snprintf(out, room, "%02d.%02d.%02d", v->NewFcFirmware[0], v->NewFcFirmware[1], v->NewFcFirmware[2]);
        else
            snprintf(out, room, "%03d.%03d.%03d", v->NewFcFirmware[0], v->NewFcFirmware[1], v->NewFcFirmware[2]);
        break;
    case 2:
        snprintf(out, room, "%02d.%02d", v->NewFcBios[0], v->NewFcBios[1]);
        break;
    default:
        snprintf(out, room, "%02d.%02d", v->NewFcFCode[0], v->NewFcFCode[1]);
        break;
    }
}

uint32_t exit_with(uint8_t *buffer, uint32_t status)
{
    free(buffer);
    xovfuLogMessage(0, "UpdateV9MVpdRegion: Exit, status=%d", status);
    return status;
}

} // namespace

ZC_EXPORT uint32_t xovfuUpdateV9MVpdRegion(void *device, int32_t position, uint32_t device_id,
                                           const FlashImageVersionInfo *versions, uint32_t region,
                                           uint32_t region_size, uint8_t *save)
{
    xovfuLogMessage(0, "UpdateV9MVpdRegion: Enter, iRegionNo=0x%X", region);
    if (region != XOVFU_REGION_POMET_VPD_FC0 && region != XOVFU_REGION_POMET_VPD_FC1 && region != XOVFU_REGION_VPD) {
        xovfuLogMessage(0, "UpdateV9MVpdRegion: Detected invalid region number, iRegionNo=0x%X", region);
        return XOVFU_STATUS_NOT_VPD_REGION;
    }
    if (versions == nullptr || position < 0 || position >= gDeviceUpdateFunctionCount)
        return XOVFU_STATUS_MISSING_ARGUMENT;
    uint8_t *vpd = static_cast<uint8_t *>(xovfuZMalloc(region_size != 0 ? region_size : 1));
    if (vpd == nullptr) {
        xovfuLogMessage(0, "UpdateV9MVpdRegion:: Unable to allocate memory for VPD!");
        return XOVFU_STATUS_NO_MEMORY;
    }
    uint32_t st = xovfuGetHBAOptionROMInfos(device, position, vpd, region, region_size);
    if (st != 0) {
        xovfuLogMessage(0, "UpdateV9MVpdRegion: getHBAOptionROMInfos failed, returns %d", st);
        return exit_with(vpd, st);
    }
    xovfuLogMessage(0, "UpdateV9MVpdRegion: Get VPD completed successfully!");
    if (xovfuIsBlankVpd(vpd, region_size) != 0) {
        xovfuLogMessage(0, "UpdateV9MVpdRegion: Detected a blank VPD!");
        return exit_with(vpd, XOVFU_STATUS_VPD_BLANK);
    }
    if (xovfuVerifyVpdStartTag(vpd, region_size) != 0) {
        xovfuLogMessage(0, "UpdateV9MVpdRegion: No start tag found");
        return exit_with(vpd, XOVFU_STATUS_VPD_TAG);
    }
    if (xovfuVerifyVpdEndTag(vpd, nullptr, region_size) != 0) {
        xovfuLogMessage(0, "UpdateV9MVpdRegion: No end tag found");
        return exit_with(vpd, XOVFU_STATUS_VPD_TAG);
    }
    for (int k = 0; k < 4; k++) {
        const VersionField &f = kVersionFields[k];
        char text[32] = {0};
        version_text(k, versions, text, sizeof(text));
        xovfuLogMessage(0, f.new_line, text);
        st = xovfuUpdateVpdField(vpd, region_size, f.keyword, text, (uint32_t)strlen(text));
        if (st == XOVFU_STATUS_VPD_FIELD) {
            if (f.missing_line != nullptr)
                xovfuLogMessage(0, "%s", f.missing_line);
        } else if (st != 0) {
            xovfuLogMessage(0, f.failed_line, st);
            return exit_with(vpd, st);
        }
    }
    char text[32] = {0};
    const uint8_t *mbi = versions->NewMbi;
    snprintf(text, sizeof(text), "%02d%02d%02d", mbi[0], mbi[1], mbi[2]);
    xovfuLogMessage(0, "UpdateV9MVpdRegion: New Flash Image Version=%s", text);
    st = xovfuUpdateVpdField(vpd, region_size, "RM", text, (uint32_t)strlen(text));
    if (st != 0 && (xovfuIsPometDevice((int32_t)device_id) != 0 || xovfuIsDruneDevice((int32_t)device_id) != 0))
        st = xovfuUpdateVpdField(vpd, region_size, "V9", text, (uint32_t)strlen(text));
    if (st != 0) {
        char keyword[4] = {0};
        if (xovfuFindEmbeddedFFVTag(vpd, region_size, keyword) != 0) {
            xovfuLogMessage(0, "UpdateV9MVpdRegion: No Flash Image Version tag found (both checked)");
            xovfuLogMessage(0, "UpdateV9MVpdRegion: UpdateVpdField failed, returns %d", XOVFU_STATUS_VPD_MALFORMED);
            return exit_with(vpd, XOVFU_STATUS_VPD_MALFORMED);
        }
        snprintf(text, sizeof(text), "FFV%02d.%02d.%02d", mbi[0], mbi[1], mbi[2]);
        xovfuLogMessage(0, "UpdateV9MVpdRegion: Use alternage Flash Image Version tag %s=%s", keyword, text);
        st = xovfuUpdateVpdField(vpd, region_size, keyword, text, (uint32_t)strlen(text));
        if (st != 0) {
            xovfuLogMessage(0, "UpdateV9MVpdRegion: Failed to update Flash Image Version, status=%d", st);
            return exit_with(vpd, st);
        }
    }
    xovfuLogMessage(0, "UpdateV9MVpdRegion: Updating Region=0x%X to HBA...", region);
    XovfuDeviceUpdateFunctions &e = gDeviceUpdateFunctions[position];
    st = e.WriteFlashRegion != nullptr ? e.WriteFlashRegion(device, region, region_size, vpd) : 1;
    if (st != 0) {
        xovfuLogMessage(0, "UpdateV9MVpdRegion: Unable to flash VPD (0x%X).\n", st);
        return exit_with(vpd, st);
    }
    xovfuLogMessage(0, "UpdateV9MVpdRegion: VPD update completes successfully!");
    if (save != nullptr) {
        memcpy(save, vpd, region_size);
        xovfuLogMessage(0, "UpdateV9MVpdRegion: VPD data was saved for restore!");
    }
    return exit_with(vpd, 0);
}

namespace {

uint32_t update_and_restore(void *device, int32_t position, uint32_t device_id, const FlashImageVersionInfo *versions,
                            uint32_t region, uint32_t region_size)
{
    xovfuLogMessage(0, "UpdateAndRestoreV9MVPD: Enter");
    uint8_t *save = static_cast<uint8_t *>(xovfuZMalloc(region_size != 0 ? region_size : 1));
    if (save == nullptr) {
        xovfuLogMessage(0, "UpdateAndRestoreV9MVPD:: Unable to allocate memory for VPD!");
        return XOVFU_STATUS_NO_MEMORY;
    }
    uint32_t st = xovfuUpdateV9MVpdRegion(device, position, device_id, versions, region, region_size, save);
    if (st != 0)
        xovfuLogMessage(0, "UpdateV9MVpdRegion: Unable to update PD (0x%X).\n", st);
    else
        xovfuLogMessage(0, "UpdateAndRestoreV9MVPD: V9M VPD updated successfully");
    free(save);
    xovfuLogMessage(0, "UpdateAndRestoreV9MVPD: Exit, status=%d", st);
    return st;
}

} // namespace

ZC_EXPORT uint32_t xovfuUpdateAndRestoreV9MVPD(void *device, int32_t position, uint32_t device_id,
                                               const FlashImageVersionInfo *versions, uint32_t region_size)
{
    return update_and_restore(device, position, device_id, versions, XOVFU_REGION_VPD, region_size);
}

ZC_EXPORT uint32_t xovfuUpdateAndRestorePometVPD(void *device, int32_t position, uint32_t device_id,
                                                 const FlashImageVersionInfo *versions, uint32_t region,
                                                 uint32_t region_size)
{
    return update_and_restore(device, position, device_id, versions, region, region_size);
}
