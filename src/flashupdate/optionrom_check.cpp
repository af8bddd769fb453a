// Checks of boot-code and multi-boot image files against an adapter: how
// an option-ROM update applies to its chip kind, the file read, the
// single-image and multi-boot walks that validate and patch the common
// images for this adapter, and the small file helpers around them.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "../core/reqfile.h"
#include "../flashimage/bootcode.h"
#include "../flashimage/bytes.h"
#include "fu_internal.h"

namespace {

// The OEM board whose chip texts carry a trailing "s".
const uint16_t kOemSsvid = ZSSVID_DELL;
const uint16_t kOemSsdid = ZSUBSYS_OEM_S_CHIPS;

struct ChipTexts {
    char name[16]; // "KZP%04X", what the firmware check and the patchers match
    char id[16];   // "%04X", what the image validators match
};

ChipTexts chip_texts(uint16_t device_id, uint16_t ssvid, uint16_t ssdid)
{
    ChipTexts t{};
    const char *s = (ssvid == kOemSsvid && ssdid == kOemSsdid) ? "s" : "";
    snprintf(t.name, sizeof t.name, "KZP%04X%s", device_id, s);
    snprintf(t.id, sizeof t.id, "%04X%s", device_id, s);
    return t;
}

// The PCI data structure's fields of the image at off of a buffer.
struct ImageAt {
    uint8_t code;
    uint32_t length;
    bool last;
    uint8_t major, minor;
};

// 0 and the fields; 22 without the 0x55 0xAA header, 23 without "PCIR",
// both also when the structure does not lie inside the buffer.
uint32_t image_at(const uint8_t *buf, uint32_t size, uint32_t off, ImageAt *out)
{
    if (!fi_fits(size, off, 26) || buf[off] != 0x55 || buf[off + 1] != 0xAA)
        return FI_NOT_AN_IMAGE;
    uint64_t pcir = (uint64_t)off + fi_le16(buf + off + 24);
    if (!fi_fits(size, pcir, FI_PCIR_SIZE) || memcmp(buf + pcir, "PCIR", 4) != 0)
        return FI_BAD_HEADER;
    const uint8_t *d = buf + pcir;
    out->code = d[20];
    out->length = (uint32_t)fi_le16(d + 16) * 512u;
    out->last = (d[21] & 0x80) != 0;
    out->major = d[19];
    out->minor = d[18];
    return 0;
}

// The single-image check's header fields as read from the file.
struct FileImage {
    uint8_t header[32];
    uint8_t data[32];
    uint8_t code() const { return data[20]; }
    uint32_t length() const { return (uint32_t)fi_le16(data + 16) * 512u; }
    bool last() const { return (data[21] & 0x80) != 0; }
};

// A common BIOS image patched for this adapter: validated, patched,
// checksum rewritten and validated again. done is set when the walk ends
// with the result.
uint32_t patch_bios(uint8_t *buf, uint32_t size, uint32_t off, uint16_t ssdid, uint16_t ssvid, const char *model,
                    const ChipTexts &t, bool *done)
{
    uint32_t rc = Validate(buf, t.id, off, size);
    if (rc != 0) {
        *done = true;
        return rc;
    }
    char m[19] = {0};
    snprintf(m, sizeof m, "%s", model != nullptr ? model : "");
    char hw[9] = {0};
    memcpy(hw, t.name, sizeof hw - 1);
    rc = UpdateImage(ssdid, ssvid, buf, m, hw, off, size);
    if (rc != 0) {
        *done = true;
        return rc;
    }
    uint32_t c = ComputeChecksum(1, buf, off, size);
    return c == 1 ? Validate(buf, t.id, off, size) : c;
}

} // namespace

ZC_EXPORT uint32_t doKZPCheckForOptionROM(const CoreDevice *dev)
{
    uint16_t chip = 0;
    if (dev == nullptr || isAdapterSupported(dev, &chip) == 0)
        return 7;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind > 27)
        return 6;
    bool ia64 = isHostSystemType("IA64") != 0 || isHostSystemType("ia64") != 0;
    switch (kind) {
    case 0:
    case 14:
        return 7;
    case 1:
        return 4;
    case 2:
    case 3:
    case 4:
        return ia64 ? 5 : 2;
    case 5:
        return 8;
    case 6:
    case 7:
        return ia64 ? 5 : 3;
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
        return 1;
    case 12:
        return fu_inbox_driver(dev) ? 120 : 1;
    case 15:
        return 9;
    case 17:
        return 10;
    case 21:
    case 24:
        return 11;
    case 25:
        return 13;
    case 26:
        return 12;
    case 27:
        return 14;
    default: // 16, 18, 19, 20, 22, 23
        return 6;
    }
}

ZC_EXPORT uint32_t disableOptionROMCmdOnHBA(const CoreDevice *dev)
{
    uint16_t chip = 0;
    if (dev == nullptr || isAdapterSupported(dev, &chip) == 0)
        return 19;
    return CheckAdapterFlashUpdateStatus(dev, 1);
}

ZC_EXPORT uint32_t validateOptionROMFile(const char *path, uint8_t *buffer, int32_t *max_size)
{
    if (buffer == nullptr || max_size == nullptr || *max_size < 0)
        return 2;
    FILE *f = core_open_request_file(path);
    if (f == nullptr)
        return 1;
    // One read into the buffer; one byte more than the maximum tells a
    // larger file.
    size_t max = (size_t)*max_size;
    size_t got = fread(buffer, 1, max, f);
    bool error = ferror(f) != 0;
    uint8_t extra = 0;
    bool longer = !error && got == max && fread(&extra, 1, 1, f) == 1;
    error = error || ferror(f) != 0;
    fclose(f);
    if (error)
        return 2;
    if (longer)
        return 6;
    return 0;
}

ZC_EXPORT uint32_t validateUpdateOptionROM(FILE *file, uint16_t ssdid, uint16_t ssvid, uint8_t *image, uint32_t size,
                                           const char *model, uint16_t device_id, uint32_t fcode_option)
{
    ChipTexts t = chip_texts(device_id, ssvid, ssdid);
    const UserOptionROMRequest *req = getUserOptionROMReq();
    if (req != nullptr && req->Region == 1) {
        uint32_t rc = validateFirmware(image, t.name, size, 1);
        if (rc == FI_FW_BAD_CHECKSUM || rc == FI_FW_NOT_FOR_ADAPTER || rc == FI_FW_VALID)
            return rc;
    }
    FileImage cur;
    if (GetFileImageHeader(file, cur.header, cur.data, 0) != 1)
        return FI_FW_BAD_CHECKSUM;
    uint32_t result = 1;
    bool done = false;
    if (cur.code() == FI_PCIR_CODE_BIOS) {
        if (isCommonBIOSImage(image, 0, size) == 0)
            return Validate(image, t.id, 0, size);
        result = patch_bios(image, size, 0, ssdid, ssvid, model, t, &done);
        if (done)
            return result;
    }
    uint64_t off = 0;
    while (!cur.last()) {
        if (cur.length() == 0)
            return FI_BAD_HEADER; // would never move on
        off += cur.length();
        if (!fi_fits(size, off, 26))
            return FI_BAD_HEADER;
        if (GetFileImageHeader(file, cur.header, cur.data, (uint32_t)off) != 1)
            break;
        uint32_t o = (uint32_t)off;
        switch (cur.code()) {
        case FI_PCIR_CODE_BIOS:
            if (isCommonBIOSImage(image, o, size) == 0)
                break;
            result = patch_bios(image, size, o, ssdid, ssvid, model, t, &done);
            if (done)
                return result;
            break;
        case FI_PCIR_CODE_FCODE: {
            if (isCommonFCodeImage(image + o, t.id) == 0)
                break;
            uint32_t rc = validateFCode(image, t.id, fcode_option, o, size);
            if (rc == 0)
                rc = updateImageFCode(ssdid, ssvid, image, t.name, o, size);
            if (rc != 0)
                return rc;
            result = validateFCode(image, t.id, fcode_option, o, size);
            break;
        }
        case FI_PCIR_CODE_EFI: {
            if (isCommonEFIImage(image + o, t.id) == 0)
                break;
            uint32_t rc = ValidateEFI(image, t.id, o, size);
            if (rc == 0)
                rc = UpdateImageEFI(ssdid, ssvid, image, t.name, o, size);
            if (rc != 0)
                return rc;
            result = ValidateEFI(image, t.id, o, size);
            break;
        }
        default:
            break;
        }
    }
    return result;
}

ZC_EXPORT uint32_t validateUpdateMultibootOptionROM(uint16_t ssdid, uint16_t ssvid, uint8_t *image, uint32_t size,
                                                    const char *model, uint16_t device_id, uint32_t fcode_option)
{
    ChipTexts t = chip_texts(device_id, ssvid, ssdid);
    UserOptionROMRequest *req = getUserOptionROMReq();
    uint32_t region = req != nullptr ? req->Region : FU_REGION_ALL;
    uint32_t result = FI_NOT_FOR_ADAPTER;
    if (region == FU_REGION_BOOT) {
        if (size != 0x40000)
            return FU_ERR_BOOT_SIZE;
    } else if (region == 1) {
        if (size > 0x40000)
            return FU_ERR_FW_SIZE;
        uint32_t rc = validateFirmware(image, t.name, size, 1);
        if (rc == FI_FW_NOT_FOR_ADAPTER || rc == FI_FW_VALID || rc == FI_FW_BAD_CHECKSUM)
            return rc;
        result = rc;
    } else {
        // Region 0 and unknown codes mean the whole multi-boot image.
        bool checked = region == FU_REGION_ALL || region == FU_REGION_OPTION_ROM;
        region = FU_REGION_ALL;
        if (req != nullptr)
            req->Region = region;
        if (checked && size != 0x100000)
            return FU_ERR_IMAGE_SIZE;
    }
    uint32_t off = 0;
    for (;;) {
        ImageAt im;
        uint32_t rc = image_at(image, size, off, &im);
        if (rc != 0)
            return rc;
        bool stop = false;
        switch (im.code) {
        case FI_PCIR_CODE_FCODE:
            if (isCommonFCodeImage(image + off, t.id) == 0)
                break;
            if (validateFCode(image, t.id, fcode_option, off, size) != 0) {
                stop = true;
                break;
            }
            rc = updateImageFCode(ssdid, ssvid, image, t.name, off, size);
            if (rc != 0)
                return rc;
            result = validateFCode(image, t.id, fcode_option, off, size);
            break;
        case FI_PCIR_CODE_EFI:
            if (isCommonEFIImage(image + off, t.id) == 0)
                break;
            if (ValidateEFI(image, t.id, off, size) != 0) {
                stop = true;
                break;
            }
            rc = UpdateImageEFI(ssdid, ssvid, image, t.name, off, size);
            if (rc != 0)
                return rc;
            result = ValidateEFI(image, t.id, off, size);
            break;
        case FI_PCIR_CODE_BIOS: {
            if (isCommonBIOSImage(image, off, size) == 0)
                break;
            uint32_t v = Validate(image, t.id, off, size);
            if (v == FI_NOT_FOR_ADAPTER || v == FI_ID_MISMATCH) {
                result = v;
                stop = true;
                break;
            }
            char m[19] = {0};
            snprintf(m, sizeof m, "%s", model != nullptr ? model : "");
            char hw[9] = {0};
            memcpy(hw, t.name, sizeof hw - 1);
            if (UpdateImage(ssdid, ssvid, image, m, hw, off, size) != 0) {
                stop = true;
                break;
            }
            uint32_t c = ComputeChecksum(1, image, off, size);
            result = c == 1 ? Validate(image, t.id, off, size) : c;
            break;
        }
        default:
            break;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "validateUpdateMultibootOptionROM: image type %u version %d.%02d", im.code,
                       im.major, im.minor);
        if (stop || im.last)
            break;
        if (im.length == 0)
            return FI_BAD_HEADER; // would never move on
        if ((uint64_t)off + im.length > size)
            return FI_NOT_AN_IMAGE;
        off += im.length;
    }
    return result;
}

ZC_EXPORT uint32_t ReadImagePciHeader(const CoreDevice *dev, const uint8_t *image, uint32_t size)
{
    uint32_t off = 0;
    for (int n = 0;; n++) {
        ImageAt im;
        uint32_t rc = image_at(image, size, off, &im);
        if (rc != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "ReadImagePciHeader: HBA %u image %d at 0x%x: %u",
                           dev != nullptr ? dev->DeviceInstance : 0, n, off, rc);
            return rc;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "ReadImagePciHeader: image %d at 0x%x type %u length 0x%x%s", n, off, im.code,
                       im.length, im.code == FI_PCIR_CODE_BIOS ? " (BIOS)" : (im.code > 3 ? " (unknown)" : ""));
        if (im.last)
            return 0;
        if (im.length == 0)
            return FI_BAD_HEADER;
        if ((uint64_t)off + im.length > size)
            return FI_NOT_AN_IMAGE;
        off += im.length;
    }
}

ZC_EXPORT uint32_t scanOptionROMFile(const void *, const char *path)
{
    FILE *f = core_open_request_file(path);
    if (f == nullptr)
        return 1;
    FileImage cur;
    uint64_t off = 0;
    while (GetFileImageHeader(f, cur.header, cur.data, (uint32_t)off) == 1) {
        WEXOLogMessage(CORE_MSG_DEBUG, "scanOptionROMFile: image at 0x%x type %u length 0x%x", (unsigned)off,
                       cur.code(), cur.length());
        if (cur.last() || cur.length() == 0)
            break;
        off += cur.length();
        if (off > 0xFFFFFFFFull)
            break;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "scanOptionROMFile: firmware address 0x%x", (unsigned)(off + cur.length()));
    fclose(f);
    return 0;
}

ZC_EXPORT uint32_t dumpFlashBufferToFile(const void *, uint8_t *buffer, uint32_t length, const char *path)
{
    if (buffer == nullptr)
        return 170;
    int fd = core_create_request_file(path);
    if (fd < 0)
        return 170;
    bool ok = core_write_all(fd, buffer, length);
    ok = close(fd) == 0 && ok;
    if (!ok)
        return 170;
    memset(buffer, 0, length);
    FILE *f = core_open_request_file(path);
    if (f == nullptr)
        return 1;
    size_t got = fread(buffer, 1, length, f);
    fclose(f);
    return got == length ? 0 : 1;
}
