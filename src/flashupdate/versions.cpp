// The versions installed on an adapter as one converged-image version
// record: from the firmware region's version block on the older FC chips,
// from the flash memo block on the newest, from the VPD otherwise; and the
// multi-boot version text made from it.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../config/vpd.h"
#include "../flashimage/flashimage.h"
#include "../flashimage/ilt.h"
#include "flashupdate.h"
#include "fu_internal.h"

namespace {

const uint32_t kVpdText = 256;

// Decimal digits of a text, in order.
std::string digits_of(const char *text, size_t n)
{
    std::string d;
    for (size_t i = 0; i < n && text[i] != '\0'; i++)
        if (isdigit((unsigned char)text[i]))
            d += text[i];
    return d;
}

uint8_t two_digits(const std::string &d, size_t at)
{
    if (at >= d.size())
        return 0;
    return (uint8_t)atoi(d.substr(at, 2).c_str());
}

// Characters from..from+len-1 (1-based) as a decimal number.
uint8_t number_at(const char *text, size_t from, size_t len)
{
    char part[8] = {0};
    size_t n = strnlen(text, kVpdText);
    if (from - 1 >= n)
        return 0;
    memcpy(part, text + from - 1, len < n - (from - 1) ? len : n - (from - 1));
    return (uint8_t)atoi(part);
}

uint32_t read_field(const CoreDevice *dev, const char *keyword, char *text)
{
    memset(text, 0, kVpdText);
    uint32_t rc = retrieveSpecificVpdField(dev, keyword, text, kVpdText);
    text[kVpdText - 1] = '\0';
    if (rc != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "GetExistingCNAFlashImageVersions: Unable to read VPD field %s (%u)", keyword,
                       rc);
    return rc;
}

// "V1", "V4", "V5": major at characters 1-2, minor at 4-5.
void two_part(const CoreDevice *dev, const char *keyword, uint8_t *out)
{
    char text[kVpdText];
    if (read_field(dev, keyword, text) != 0) {
        out[0] = out[1] = 0;
        return;
    }
    out[0] = number_at(text, 1, 2);
    out[1] = number_at(text, 4, 2);
}

void firmware_parts(const CoreDevice *dev, uint8_t *out)
{
    char text[kVpdText];
    out[0] = out[1] = out[2] = 0;
    if (read_field(dev, "V3", text) != 0)
        return;
    size_t n = strlen(text);
    if (n == 8) {
        out[0] = number_at(text, 1, 2);
        out[1] = number_at(text, 4, 2);
        out[2] = number_at(text, 7, 2);
    } else if (n == 11) {
        out[0] = number_at(text, 1, 3);
        out[1] = number_at(text, 5, 3);
        out[2] = number_at(text, 9, 3);
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "GetExistingCNAFlashImageVersions: Detected Firmware Version in variable length format!");
        char copy[kVpdText];
        core_copy(copy, sizeof(copy), text);
        char *save = nullptr;
        char *tok = strtok_r(copy, ".", &save);
        for (int i = 0; i < 3 && tok != nullptr; i++, tok = strtok_r(nullptr, ".", &save))
            out[i] = (uint8_t)atoi(tok);
    }
}

uint32_t vpd_versions(const CoreDevice *dev, CnaImageVersions *v)
{
    two_part(dev, "V1", v->ExistingFcEfi);
    firmware_parts(dev, v->ExistingFcFirmware);
    two_part(dev, "V4", v->ExistingFcBios);
    two_part(dev, "V5", v->ExistingFcFCode);

    char text[kVpdText];
    uint32_t rc = 0;
    bool read = false;
    for (const char *kw : {"VV", "RM", "V9"}) {
        rc = read_field(dev, kw, text);
        if (rc == 0) {
            read = true;
            break;
        }
    }
    memset(v->ExistingMbi, 0, sizeof(v->ExistingMbi));
    if (read) {
        bool blank = true;
        for (uint32_t i = 0; i < kVpdText; i++)
            blank = blank && text[i] == 0;
        if (!blank) {
            std::string d = digits_of(text, kVpdText);
            v->ExistingMbi[0] = two_digits(d, 0);
            v->ExistingMbi[1] = two_digits(d, 2);
            v->ExistingMbi[2] = two_digits(d, 4);
        }
    }
    if (read_field(dev, "VA", text) == 0) {
        std::string d = digits_of(text, kVpdText);
        v->ExistingFfvMajor = two_digits(d, 0);
        v->ExistingFfvMinor = two_digits(d, 2);
        v->ExistingFfvBuild = two_digits(d, 4);
    }
    return read ? 0 : rc;
}

} // namespace

ZC_EXPORT uint32_t getMBImageVersionInFirmwareFromAdapter(const CoreDevice *dev, CnaImageVersions *versions)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    if (isVirtualPortHBA(dev) != 0)
        return FU_ERR_VIRTUAL_PORT;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind != 10 && kind != 11 && kind != 12)
        return 0;
    uint32_t size = kind == 12 ? 0x80000u : 0x40000u;
    uint32_t known = 0;
    if (GetOptionROMRegionSize(dev, FU_FIRMWARE_REGION, &known) == 0) {
        size = known;
        uint8_t *region = static_cast<uint8_t *>(CoreZMalloc(size != 0 ? size : 1));
        if (region == nullptr)
            return 0;
        uint32_t got = size != 0 ? size : 1;
        uint32_t rc = GetOptionROMRegionData(dev, region, FU_FIRMWARE_REGION, &got);
        if (rc != 0) {
            // Zeroed bytes are no version: the record stays as it was.
            WEXOLogMessage(CORE_MSG_DEBUG, "getMBImageVersionInFirmwareFromAdapter: GetOptionROMRegionData %u", rc);
            CoreFree(region);
            return FU_ERR_REGION_READ;
        }
        // A region too short to hold the version block has none.
        if (size >= FU_MBI_BLOCK_OFFSET + FU_MBI_BLOCK_SIZE && versions != nullptr)
            getMBImageVersionInFirmware(region + FU_MBI_BLOCK_OFFSET, versions);
        CoreFree(region);
        return 0;
    }
    uint8_t block[FU_MBI_BLOCK_SIZE];
    memset(block, 0, sizeof(block));
    SDStatus st = SDGetOptionRomOffset(dev->DeviceHandle, 0, block, FU_MBI_BLOCK_OFFSET, sizeof(block));
    if (st != SD_OK) {
        WEXOLogMessage(CORE_MSG_DEBUG, "failed 0x%x (%s)", st, SDGetErrorString(st));
        return FU_ERR_REGION_READ;
    }
    if (versions != nullptr)
        getMBImageVersionInFirmware(block, versions);
    return 0;
}

ZC_EXPORT uint32_t GetExistingCNAFlashImageVersions(const CoreDevice *dev, CnaImageVersions *versions)
{
    if (dev == nullptr || versions == nullptr)
        return FU_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetExistingCNAFlashImageVersions: chip kind %u", kind);
    if (kind == 10 || kind == 11 || kind == 12)
        return getMBImageVersionInFirmwareFromAdapter(dev, versions);
    if (kind > 24) {
        uint8_t block[sizeof(SFlashMemoBlock)];
        memset(block, 0, sizeof(block));
        uint32_t rc = GetAdapterFlashMemoBlock(const_cast<CoreDevice *>(dev), block);
        if (rc == 0)
            memcpy(versions->ExistingMbi, block + offsetof(SFlashMemoBlock, MultiBootVersion), 3);
        return rc;
    }
    return vpd_versions(dev, versions);
}

ZC_EXPORT uint32_t RetrieveFirmwareMBImageVersionFromAdapter(const CoreDevice *dev, char *text, int32_t size)
{
    if (dev == nullptr)
        return 0;
    return fu_version_text(text, size, "%d.%02d.%02d", offsetof(CnaImageVersions, ExistingMbi),
                           [dev](CnaImageVersions *v) { return getMBImageVersionInFirmwareFromAdapter(dev, v); });
}

ZC_EXPORT uint32_t GetExistingAndNewFlashImageVersions(const CoreDevice *dev, const char *path,
                                                       CnaImageVersions *versions)
{
    static const char *fn = "GetExistingAndNewFlashImageVersions";
    if (versions == nullptr)
        return FU_ERR_NO_MEMORY;
    if (dev != nullptr) {
        uint32_t rc = GetExistingCNAFlashImageVersions(dev, versions);
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: GetExistingCNAFlashImageVersions returns %u", fn, rc);
    }
    if (path == nullptr)
        return FU_ERR_OPEN;
    uint32_t size = 0;
    uint32_t rc = getFileSize(path, &size);
    if (rc != 0)
        return rc;
    std::vector<uint8_t> file;
    rc = fu_read_image_file(path, file);
    if (rc != 0)
        return rc;
    const uint8_t *table = file.data();
    size_t left = file.size();
    // A PLDM package header in front is skipped; the layout table follows.
    const size_t kPldmProbe = 64;
    if (left >= kPldmProbe && CoreIsPLDMFwImage(table) != 0) {
        size_t skip = CoreGetPLDMFwImageHeaderSize(table);
        skip = skip < left ? skip : left;
        table += skip;
        left -= skip;
    }
    if (left >= 32 && ILT_Header_CompareSignature(table) != 0) {
        rc = GetILTImageBuildDate(table, versions, (uint32_t)left);
        memcpy(versions->NewMbi, table + 13, 3);
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT signature not match!", fn);
        rc = 450;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: New Flash Image Version : %02d%02d%02d", fn, versions->NewMbi[0],
                   versions->NewMbi[1], versions->NewMbi[2]);
    return rc;
}

ZC_EXPORT int32_t GetFlashImageVersionPreUpdateInfo(const CoreDevice *dev, const char *path,
                                                   CnaImageVersions *versions)
{
    uint32_t rc = GetExistingAndNewFlashImageVersions(dev, path, versions);
    if (rc == FU_ERR_OPEN)
        return -1;
    if (rc != 0)
        return -2;
    const uint8_t *e = versions->ExistingMbi, *n = versions->NewMbi;
    // An older image counts as a change too.
    bool differs = memcmp(e, n, 3) != 0;
    WEXOLogMessage(CORE_MSG_DEBUG,
                   differs ? "GetFlashImageVersionPreUpdateInfo: Updating from the current version v%02d%02d%02d to "
                             "the new version v%02d%02d%02d"
                           : "GetFlashImageVersionPreUpdateInfo: Updating from the current version v%02d%02d%02d to "
                             "the same version v%02d%02d%02d",
                   e[0], e[1], e[2], n[0], n[1], n[2]);
    return differs ? 1 : 0;
}

// The two multi-boot versions compared as their "%02d%02d%02d" texts.
ZC_EXPORT int32_t CompareCNAFlashImageVersion(const CnaImageVersions *versions)
{
    if (versions == nullptr)
        return 0;
    char existing[16], fresh[16];
    snprintf(existing, sizeof(existing), "%02d%02d%02d", versions->ExistingMbi[0], versions->ExistingMbi[1],
             versions->ExistingMbi[2]);
    snprintf(fresh, sizeof(fresh), "%02d%02d%02d", versions->NewMbi[0], versions->NewMbi[1], versions->NewMbi[2]);
    return strcmp(fresh, existing);
}

namespace {

void version_line(const char *label, const uint8_t *v, int parts)
{
    char text[32], line[96];
    if (parts == 2)
        snprintf(text, sizeof(text), "%d.%02d", v[0], v[1]);
    else
        snprintf(text, sizeof(text), "%d.%02d.%02d", v[0], v[1], v[2]);
    snprintf(line, sizeof(line), "%-34s: %s", label, text);
    tavpPrint(line);
}

} // namespace

ZC_EXPORT uint32_t DisplayFlashComponentVersions(const CnaImageVersions *v)
{
    if (v == nullptr)
        return 0;
    version_line("BIOS Version", v->NewFcBios, 2);
    version_line("FCode Version", v->NewFcFCode, 2);
    version_line("UEFI Version", v->NewFcEfi, 2);
    version_line("Firmware Version", v->NewFcFirmware, 3);
    version_line("PXE Boot Version", v->NewPxeBoot, 2);
    version_line("NIC FCode Version", v->NewNicFCode, 2);
    version_line("NIC EFI Version", v->NewNicEfi, 2);
    version_line("MPI Version", v->NewMpiFirmware, 3);
    version_line("EDC Version", v->NewEdcFirmware, 3);
    return 0;
}

ZC_EXPORT uint32_t DisplayCNAV9MFlashComponentVersions(const CnaImageVersions *v)
{
    return DisplayFlashComponentVersions(v);
}

ZC_EXPORT void PrintCNAFlashImageVersionFromAdapter(const CoreDevice *dev)
{
    if (dev == nullptr)
        return;
    tavpPrint("\n    Flash Image (CNA): ");
    // Only the first converged family keeps its version where this reads.
    if (CoreGetKZPType(dev) != 15) {
        tavpPrint("\tCurrent Version: N/A\n");
        return;
    }
    CnaImageVersions v;
    memset(&v, 0, sizeof(v));
    if (GetExistingCNAFlashImageVersions(dev, &v) != 0) {
        tavpPrint("N/A\n");
        return;
    }
    char line[64];
    snprintf(line, sizeof(line), "\tCurrent Version: v%02d%02d%02d\n", v.ExistingMbi[0], v.ExistingMbi[1],
             v.ExistingMbi[2]);
    tavpPrint(line);
}
