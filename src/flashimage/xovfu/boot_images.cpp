// The flash utility library's boot-image routines: the PCI option-ROM
// chain and the BIOS, EFI and FCode image routines run through the
// utility's route (its sink, its names, its older chip tables), the few
// that decide differently, and the carrying of an adapter's defaults from
// the boot code in flash into the boot code about to be written.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "../bootcode.h"
#include "../bytes.h"
#include "xovfu_internal.h"

namespace {

const uint32_t kCodeType = 20;

// The "PCIR" structure of the image inside size bytes, or null.
const uint8_t *pcir_in(const uint8_t *image, uint32_t size)
{
    if (image == nullptr || size < FI_ROM_HEADER_SIZE)
        return nullptr;
    uint32_t off = fi_le16(image + 24);
    if (!fi_fits(size, off, FI_PCIR_SIZE) || memcmp(image + off, "PCIR", 4) != 0)
        return nullptr;
    return image + off;
}

} // namespace

ZC_EXPORT uint32_t xovfustriscmp(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return 0xFFFFFFFFu;
    if (a[0] == '\0')
        return 0xFFFFFFFEu;
    if (b[0] == '\0')
        return 0xFFFFFFFDu;
    if (strlen(a) != strlen(b))
        return 0xFFFFFFFCu;
    for (size_t i = 0; a[i] != '\0'; i++)
        if (toupper((unsigned char)a[i]) != toupper((unsigned char)b[i]))
            return 0xFFFFFFFFu;
    return 0;
}

ZC_EXPORT char *xovfuRightTrim(const char *text, uint32_t count)
{
    if (text == nullptr || text[0] == '\0')
        return nullptr;
    size_t len = strlen(text);
    size_t n = count < len ? count : len;
    char *out = static_cast<char *>(malloc(n + 1));
    if (out == nullptr)
        return nullptr;
    memcpy(out, text + len - n, n);
    out[n] = '\0';
    return out;
}

// Chain field access and predicates.
ZC_EXPORT uint16_t xovfu_xovpci_chg_endian(const uint8_t *field, uint32_t count)
{
    return xovpci_chg_endian(field, count);
}
ZC_EXPORT uint32_t xovfuCompareSignature(const uint8_t *p, const char *signature)
{
    return CompareSignature(p, signature);
}
ZC_EXPORT uint32_t xovfuIsVendorImage(const uint8_t *data) { return IsVendorImage(data); }
ZC_EXPORT uint32_t xovfuIsDriverImage(const uint8_t *data) { return IsDriverImage(data); }
ZC_EXPORT uint16_t xovfuGetDataOffset(const uint8_t *image) { return fi_le16(image + 24); }
ZC_EXPORT uint16_t xovfuGetDataLength(const uint8_t *data) { return fi_le16(data + 10); }
ZC_EXPORT uint32_t xovfuGetImageLength(const uint8_t *data) { return (uint32_t)fi_le16(data + 16) * 512u; }
ZC_EXPORT uint32_t xovfuIsBIOSImage(const uint8_t *data) { return IsBiosImage(data); }
ZC_EXPORT uint32_t xovfuIsBiosImage(const uint8_t *data) { return IsBiosImage(data); }
ZC_EXPORT uint32_t xovfuIsFcodeImage(const uint8_t *data) { return IsFcodeImage(data); }
ZC_EXPORT uint32_t xovfuIsEfiImage(const uint8_t *data) { return IsEfiImage(data); }
ZC_EXPORT uint32_t xovfuIsLastImage(const uint8_t *data) { return IsLastImage(data); }
// Bit 1 of the code type is not looked at: BIOS images count as PXE.
ZC_EXPORT uint32_t xovfuIsPXEImage(const uint8_t *data) { return (data[kCodeType] & ~2u) == 0 ? 1 : 0; }

#define XOVFU_CHECKED(copy, twin)                                                                                  \
    ZC_EXPORT uint32_t copy(const uint8_t *image, uint32_t size)                                                   \
    {                                                                                                              \
        XOVFU_TWIN;                                                                                                \
        return twin(image, size);                                                                                  \
    }
XOVFU_CHECKED(xovfuIsThisPciImage, IsThisPciImage)
XOVFU_CHECKED(xovfuIsPciBiosImage, IsPciBiosImage)
XOVFU_CHECKED(xovfuIsPciEfiImage, IsPciEfiImage)
XOVFU_CHECKED(xovfuIsPciFcodeImage, IsPciFcodeImage)
XOVFU_CHECKED(xovfuIsPciLastImage, IsPciLastImage)
XOVFU_CHECKED(xovfuIsPciPXEImage, IsPciPXEImage)
XOVFU_CHECKED(xovfuGetPciImageLength, GetPciImageLength)
#undef XOVFU_CHECKED

// 1 without a data structure or for another device id, 0 for the id;
// there is no wildcard id.
ZC_EXPORT uint32_t xovfuCheckNicImageId(const uint8_t *image, uint16_t expected, uint32_t size)
{
    const uint8_t *data = pcir_in(image, size);
    return data != nullptr && fi_le16(data + 6) == expected ? 0 : 1;
}

ZC_EXPORT uint32_t xovfuGetHeaderAndData(const uint8_t *image, const uint8_t **header, const uint8_t **data,
                                         uint32_t size)
{
    XOVFU_TWIN;
    return GetHeaderAndData(image, header, data, size);
}

ZC_EXPORT uint32_t xovfuGetFileImageHeader(FILE *file, uint8_t *header, uint8_t *data, uint32_t offset)
{
    FiRouteScope scope(xovfu_route_quiet_errors());
    return GetFileImageHeader(file, header, data, offset);
}

ZC_EXPORT void xovfuPrintDataStructure(const uint8_t *header, const uint8_t *data, uint32_t index)
{
    XOVFU_TWIN;
    PrintDataStructure(header, data, index);
}

ZC_EXPORT uint32_t xovfuValidateFCoEPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size)
{
    XOVFU_TWIN;
    return ValidateFCoEPciHeaders(chain, expected, size);
}

ZC_EXPORT uint32_t xovfuValidateiSCSIPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size)
{
    XOVFU_TWIN;
    return ValidateiSCSIPciHeaders(chain, expected, size);
}

// Only an EFI image for another chip fails the walk; for the other boot
// images the device id decides only whether their OK line is written.
ZC_EXPORT uint32_t xovfuValidateNICPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size)
{
    XOVFU_TWIN;
    static const char *fn = "ValidateNICPciHeaders";
    char chip[9];
    fi_chip_number(expected, chip, sizeof(chip));
    xovfuLogMessage(0, "%s: Entry for %s!", fn, chip);
    FiChainImage img;
    for (uint32_t at = 0; fi_chain_image(chain, size, at, &img); at += img.length) {
        const char *what = nullptr;
        bool ok = true;
        if (IsBiosImage(img.data) != 0 || IsPXEImage(img.data) != 0) {
            what = "BIOS";
            xovfuLogMessage(0, "%s: Validate NIC/BIOS Image...", fn);
            ok = xovfuCheckNicImageId(img.image, expected, img.room) == 0;
        } else if (IsEfiImage(img.data) != 0) {
            what = "EFI";
            xovfuLogMessage(0, "%s: Validate NIC/EFI Image...", fn);
            if (ValidateEFI(img.image, chip, 0, img.room) == FI_ID_MISMATCH) {
                xovfuLogMessage(0, "%s: Invalid SSID", fn);
                return 0;
            }
        } else if (IsFcodeImage(img.data) != 0) {
            what = "FCODE";
            xovfuLogMessage(0, "%s: Validate NIC/FCODE Image...", fn);
            ok = xovfuCheckNicImageId(img.image, expected, img.room) == 0;
        }
        if (what != nullptr && ok)
            xovfuLogMessage(0, "%s: NIC/%s Image OK", fn, what);
        if (img.last)
            return 1;
    }
    xovfuLogMessage(0, "%s: Last Image not found\n", fn);
    return 0;
}

ZC_EXPORT uint32_t xovfuValidateNICPartitionPciHeaders(const uint8_t *chain, uint16_t device_id, uint32_t size)
{
    XOVFU_TWIN;
    return ValidateNICPartitionPciHeaders(chain, device_id, size);
}

ZC_EXPORT uint32_t xovfuUpdateAllPciHeaders(uint8_t *chain, uint16_t ssvid, uint16_t ssdid, uint16_t device_id,
                                            const char *model, uint32_t size)
{
    XOVFU_TWIN;
    return UpdateAllPciHeaders(chain, ssvid, ssdid, device_id, model, size);
}

ZC_EXPORT uint32_t xovfuUpdateiSCSIPciHeaders(uint8_t *chain, uint16_t ssvid, uint16_t ssdid, uint16_t device_id,
                                              const char *model, uint32_t size)
{
    XOVFU_TWIN;
    return UpdateiSCSIPciHeaders(chain, ssvid, ssdid, device_id, model, size);
}

ZC_EXPORT const uint8_t *xovfuGetBootCodeEnd(const uint8_t *chain, uint32_t size)
{
    XOVFU_TWIN;
    return GetBootCodeEnd(chain, size);
}

// BIOS, EFI and FCode images.
ZC_EXPORT uint32_t xovfuComputeChecksum(uint32_t update, uint8_t *buffer, uint32_t offset, uint32_t size)
{
    XOVFU_TWIN;
    return ComputeChecksum(update, buffer, offset, size);
}

ZC_EXPORT uint32_t xovfuIsCommonBIOSImage(const uint8_t *buffer, uint32_t offset, uint32_t size)
{
    XOVFU_TWIN;
    return isCommonBIOSImage(buffer, offset, size);
}

ZC_EXPORT uint32_t xovfuUpdateImage(uint16_t ssdid, uint16_t ssvid, uint8_t *buffer, const char *model,
                                    const char *hwtype, uint32_t offset, uint32_t size)
{
    XOVFU_TWIN;
    return UpdateImage(ssdid, ssvid, buffer, model, hwtype, offset, size);
}

ZC_EXPORT uint32_t xovfuUpdateiSCSIImage(uint16_t ssdid, uint16_t ssvid, uint8_t *buffer, const char *model,
                                         const char *hwtype, uint32_t offset, uint32_t size)
{
    XOVFU_TWIN;
    return UpdateiSCSIImage(ssdid, ssvid, buffer, model, hwtype, offset, size);
}

ZC_EXPORT uint32_t xovfuValidate(uint8_t *buffer, const char *chip, uint32_t offset, uint32_t size)
{
    XOVFU_TWIN;
    return Validate(buffer, chip, offset, size);
}

ZC_EXPORT uint32_t xovfuIsCommonEFIImage(const uint8_t *buffer, const char *chip)
{
    XOVFU_TWIN;
    return isCommonEFIImage(buffer, chip);
}

ZC_EXPORT uint32_t xovfuIsCommonFCodeImage(const uint8_t *buffer, const char *chip)
{
    XOVFU_TWIN;
    return isCommonFCodeImage(buffer, chip);
}

ZC_EXPORT uint32_t xovfuValidateEFI(const uint8_t *buffer, const char *chip, uint32_t offset, uint32_t size)
{
    XOVFU_TWIN;
    return ValidateEFI(buffer, chip, offset, size);
}

ZC_EXPORT uint32_t xovfuUpdateImageEFI(uint32_t ssdid, uint32_t ssvid, uint8_t *buffer, const char *hwtype,
                                       uint32_t offset, uint32_t size)
{
    XOVFU_TWIN;
    return UpdateImageEFI(ssdid, ssvid, buffer, hwtype, offset, size);
}

ZC_EXPORT uint32_t xovfuValidateFCode(const uint8_t *buffer, const char *chip, uint32_t sbus, uint32_t offset,
                                      uint32_t size)
{
    XOVFU_TWIN;
    return validateFCode(buffer, chip, sbus, offset, size);
}

ZC_EXPORT uint32_t xovfuUpdateImageFCode(uint32_t ssdid, uint32_t ssvid, uint8_t *buffer, const char *hwtype,
                                         uint32_t offset, uint32_t size)
{
    XOVFU_TWIN;
    return updateImageFCode(ssdid, ssvid, buffer, hwtype, offset, size);
}

namespace {

const uint32_t kDefaultsLength = 512;
const char kMarker[] = "MEKZP "; // six bytes; the block starts at its K

// The position of the marker at or after from within len bytes, or -1.
int64_t find_marker(const uint8_t *buf, uint32_t from, uint32_t len)
{
    for (uint64_t p = from; p + 6 <= len; p++)
        if (memcmp(buf + p, kMarker, 6) == 0)
            return (int64_t)p;
    return -1;
}

bool has_svid(const uint8_t *image, uint32_t room) { return room >= 34 && memcmp(image + 28, "SVID", 4) == 0; }

// The subsystem vendor id after the "SVID" tag, from the old buffer's
// first image into the new image at `at`.
void carry_svid(const uint8_t *old_chain, uint8_t *new_chain, uint32_t size, uint32_t at)
{
    uint8_t *image = new_chain + at;
    if (has_svid(old_chain, size) && has_svid(image, size - at)) {
        image[32] = old_chain[32];
        image[33] = old_chain[33];
    }
}

// Carries the defaults block into the image at `at` (length L, inside the
// new buffer) and fixes its checksum.
void carry(const uint8_t *old_chain, uint8_t *new_chain, uint32_t size, uint32_t at, uint32_t length)
{
    uint8_t *image = new_chain + at;
    int64_t o = find_marker(old_chain, 0, size);
    int64_t n = find_marker(new_chain, at, size);
    if (o < 0 || n < 0)
        return;
    uint64_t src = (uint64_t)o + 2, dst = (uint64_t)n + 2;
    if (!fi_fits(size, src, kDefaultsLength) || !fi_fits(size, dst, kDefaultsLength))
        return;
    memcpy(new_chain + dst, old_chain + src, kDefaultsLength);
    uint8_t sum = 0;
    for (uint32_t i = 0; i + 2 < length; i++)
        sum = (uint8_t)(sum + image[i]);
    image[length - 1] = (uint8_t)(0u - sum);
}

} // namespace

ZC_EXPORT uint32_t xovfuPreserveKZPDefaults(const uint8_t *old_chain, uint8_t *new_chain, uint32_t size)
{
    XOVFU_TWIN;
    if (old_chain == nullptr || new_chain == nullptr || size < FI_ROM_HEADER_SIZE)
        return 0xFFFFFFFFu;
    const uint8_t *first = pcir_in(new_chain, size);
    if (first != nullptr && IsBiosImage(first) != 0) {
        carry_svid(old_chain, new_chain, size, 0);
        uint32_t length = (uint32_t)new_chain[2] * 512u;
        xovfuLogMessage(0, "initial BIOS Image size is %d.\n", length);
        if (length == 0 || length > size) {
            xovfuLogMessage(3, "Skipping initial image with length %d.\n", length);
            return 0xFFFFFFFFu;
        }
        carry(old_chain, new_chain, size, 0, length);
    }
    FiChainImage img;
    uint32_t at = 0;
    if (!fi_chain_image(new_chain, size, at, &img) || img.last)
        return 0;
    for (at += img.length; fi_chain_image(new_chain, size, at, &img); at += img.length) {
        if (IsBiosImage(img.data) != 0) {
            uint32_t length = (uint32_t)img.image[2] * 512u;
            xovfuLogMessage(0, "next BIOS Image size is %d.\n", length);
            if (length == 0 || length > size - at) {
                xovfuLogMessage(3, "Skipping next image with length %d.\n", length);
                return 0xFFFFFFFFu;
            }
            carry_svid(old_chain, new_chain, size, at);
            carry(old_chain, new_chain, size, at, length);
        }
        if (img.last)
            break;
    }
    return 0;
}
