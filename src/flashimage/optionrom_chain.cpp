// The PCI expansion-ROM image chain of boot code: field access, the image
// predicates, one step of the chain walk with its bounds, the headers read
// from an open file and the end of the chain.
#include <string.h>

#include "fi_log.h"
#include "../core/core.h"
#include "bootcode.h"
#include "bytes.h"
#include "fcm/zastrel_ids.h"

namespace {

const uint32_t kPcirVendor = 4;
const uint32_t kPcirDevice = 6;
const uint32_t kPcirLength = 10;
const uint32_t kPcirImageLength = 16;
const uint32_t kPcirRevision = 18;
const uint32_t kPcirCodeType = 20;
const uint32_t kPcirIndicator = 21;

bool rom_signature(const uint8_t *image, uint32_t size)
{
    return image != nullptr && size >= 2 && image[0] == 0x55 && image[1] == 0xAA;
}

// The image's data structure when header and "PCIR" structure lie inside
// size bytes, else null.
const uint8_t *pcir_of(const uint8_t *image, uint32_t size)
{
    if (image == nullptr || size < FI_ROM_HEADER_SIZE)
        return nullptr;
    uint32_t off = fi_le16(image + 24);
    if (!fi_fits(size, off, FI_PCIR_SIZE))
        return nullptr;
    const uint8_t *data = image + off;
    return CompareSignature(data, "PCIR") != 0 ? data : nullptr;
}

// Both signatures present: the data structure, else null.
const uint8_t *signed_pcir(const uint8_t *image, uint32_t size)
{
    return rom_signature(image, size) ? pcir_of(image, size) : nullptr;
}

bool boot_code_type(const uint8_t *data)
{
    return IsBiosImage(data) != 0 || IsPXEImage(data) != 0 || IsFcodeImage(data) != 0 || IsEfiImage(data) != 0;
}

const char *device_id_name(uint16_t id)
{
    switch (id) {
    case 1:
        return "(VPD data)";
    case 2:
        return "(2G RISC firmware)";
    case 3:
        return "(4G RISC firmware)";
    default:
        return "";
    }
}

const char *code_type_name(uint8_t type)
{
    static const char *const names[] = {"(Intel X86 PC compatible)", "(PCI Open firmware)", "(HP PA RISC)",
                                        "(EFI driver)"};
    return type < 4 ? names[type] : "";
}

} // namespace

ZC_EXPORT uint16_t xovpci_chg_endian(const uint8_t *field, uint32_t count)
{
    if (field == nullptr || count == 0)
        return 0;
    uint8_t scratch[8] = {0};
    uint32_t n = count < sizeof(scratch) ? count : sizeof(scratch);
    for (uint32_t i = 0; i < n; i++)
        scratch[i] = field[n - 1 - i];
    return (uint16_t)((uint16_t)scratch[0] << 8 | scratch[1]);
}

ZC_EXPORT uint32_t CompareSignature(const uint8_t *p, const char *signature)
{
    if (p == nullptr || signature == nullptr)
        return 0;
    return memcmp(p, signature, strlen(signature)) == 0 ? 1 : 0;
}

ZC_EXPORT uint16_t GetDataOffset(const uint8_t *image) { return xovpci_chg_endian(image + 24, 2); }
ZC_EXPORT uint16_t GetDataLength(const uint8_t *data) { return xovpci_chg_endian(data + kPcirLength, 2); }
ZC_EXPORT uint32_t GetImageLength(const uint8_t *data)
{
    return (uint32_t)xovpci_chg_endian(data + kPcirImageLength, 2) * 512u;
}
ZC_EXPORT uint32_t IsVendorImage(const uint8_t *data)
{
    return xovpci_chg_endian(data + kPcirVendor, 2) == ZASTREL_PCI_VENDOR_ID ? 1 : 0;
}
ZC_EXPORT uint32_t IsDriverImage(const uint8_t *data)
{
    uint16_t id = xovpci_chg_endian(data + kPcirDevice, 2);
    return id != 1 && id != 2 && id != 3 ? 1 : 0;
}
ZC_EXPORT uint32_t IsBiosImage(const uint8_t *data) { return data[kPcirCodeType] == FI_PCIR_CODE_BIOS ? 1 : 0; }
ZC_EXPORT uint32_t IsFcodeImage(const uint8_t *data) { return data[kPcirCodeType] == FI_PCIR_CODE_FCODE ? 1 : 0; }
ZC_EXPORT uint32_t IsPXEImage(const uint8_t *data) { return data[kPcirCodeType] == FI_PCIR_CODE_PXE ? 1 : 0; }
ZC_EXPORT uint32_t IsEfiImage(const uint8_t *data) { return data[kPcirCodeType] == FI_PCIR_CODE_EFI ? 1 : 0; }
ZC_EXPORT uint32_t IsLastImage(const uint8_t *data) { return (data[kPcirIndicator] & 0x80) != 0 ? 1 : 0; }

ZC_EXPORT uint32_t IsThisPciImage(const uint8_t *image, uint32_t size)
{
    uint32_t result = 0;
    if (image == nullptr || size < 2)
        return 0;
    // The utility's copy writes no lines.
    bool quiet = fi_for_utility();
    if (!quiet)
        fi_log(CORE_MSG_DEBUG, "IsThisPciImage: 0x%x%x", image[0], image[1]);
    if (!rom_signature(image, size))
        return 0;
    if (!quiet)
        fi_log(CORE_MSG_DEBUG, "IsThisPciImage: PCI header OK");
    const uint8_t *data = pcir_of(image, size);
    if (data == nullptr)
        return 0;
    if (!quiet)
        fi_log(CORE_MSG_DEBUG, "IsThisPciImage: PCI signature OK");
    if (IsDriverImage(data) == 0)
        return 0;
    if (IsBiosImage(data) != 0 || IsFcodeImage(data) != 0 || IsEfiImage(data) != 0)
        result = 1;
    else if (IsPXEImage(data) != 0)
        result = 1;
    if (!quiet)
        fi_log(CORE_MSG_DEBUG, "IsThisPciImage: return %d", result);
    return result;
}

ZC_EXPORT uint32_t IsPciBiosImage(const uint8_t *image, uint32_t size)
{
    const uint8_t *data = signed_pcir(image, size);
    return data != nullptr && IsBiosImage(data) != 0 ? 1 : 0;
}

ZC_EXPORT uint32_t IsPciEfiImage(const uint8_t *image, uint32_t size)
{
    const uint8_t *data = signed_pcir(image, size);
    return data != nullptr && IsEfiImage(data) != 0 ? 1 : 0;
}

ZC_EXPORT uint32_t IsPciFcodeImage(const uint8_t *image, uint32_t size)
{
    const uint8_t *data = signed_pcir(image, size);
    return data != nullptr && IsFcodeImage(data) != 0 ? 1 : 0;
}

ZC_EXPORT uint32_t IsPciLastImage(const uint8_t *image, uint32_t size)
{
    const uint8_t *data = signed_pcir(image, size);
    return data != nullptr && IsLastImage(data) != 0 ? 1 : 0;
}

// The ROM signature is not tested here; the walks test it first.
ZC_EXPORT uint32_t IsPciPXEImage(const uint8_t *image, uint32_t size)
{
    const uint8_t *data = pcir_of(image, size);
    return data != nullptr && IsPXEImage(data) != 0 ? 1 : 0;
}

ZC_EXPORT uint32_t GetPciImageLength(const uint8_t *image, uint32_t size)
{
    const uint8_t *data = signed_pcir(image, size);
    return data != nullptr ? GetImageLength(data) : 0;
}

ZC_EXPORT uint32_t CheckNicImageId(const uint8_t *image, uint16_t expected, uint32_t size)
{
    const uint8_t *data = pcir_of(image, size);
    if (data == nullptr)
        return FI_NIC_NO_PCIR;
    if (expected == zastrel::kNicWildcardChip)
        return 0;
    if (xovpci_chg_endian(data + kPcirDevice, 2) != expected)
        return FI_NOT_FOR_ADAPTER;
    return 0;
}

ZC_EXPORT uint32_t GetHeaderAndData(const uint8_t *image, const uint8_t **header, const uint8_t **data,
                                    uint32_t size)
{
    if (header != nullptr)
        *header = image;
    if (!rom_signature(image, size))
        return 0;
    const uint8_t *pcir = pcir_of(image, size);
    if (pcir == nullptr) {
        // The data pointer is set once the ROM signature is there, where the
        // structure lies inside the buffer.
        if (data != nullptr && size >= FI_ROM_HEADER_SIZE && fi_fits(size, GetDataOffset(image), FI_PCIR_SIZE))
            *data = image + GetDataOffset(image);
        return 0;
    }
    if (data != nullptr)
        *data = pcir;
    return IsDriverImage(pcir) != 0 && boot_code_type(pcir) ? 1 : 0;
}

ZC_EXPORT uint32_t GetFileImageHeader(FILE *file, uint8_t *header, uint8_t *data, uint32_t offset)
{
    if (file == nullptr || header == nullptr || data == nullptr)
        return 0;
    if (fseeko(file, (off_t)offset, SEEK_SET) != 0) {
        fi_log(CORE_MSG_ERROR, "Failed to wind file to header!");
        return 0;
    }
    if (fread(header, 1, 32, file) != 32) {
        fi_log(CORE_MSG_ERROR, "Failed to read header from file!");
        return 0;
    }
    if (!rom_signature(header, 32)) {
        fi_log(CORE_MSG_ERROR, "Failed to recognize header signature!");
        return 0;
    }
    if (fseeko(file, (off_t)offset + GetDataOffset(header), SEEK_SET) != 0) {
        fi_log(CORE_MSG_ERROR, "Failed to wind file to data!");
        return 0;
    }
    if (fread(data, 1, 32, file) != 32) {
        fi_log(CORE_MSG_ERROR, "Failed to read data from file!");
        return 0;
    }
    if (CompareSignature(data, "PCIR") == 0) {
        fi_log(CORE_MSG_ERROR, "Failed to recognize data signature!");
        return 0;
    }
    return 1;
}

ZC_EXPORT void PrintDataStructure(const uint8_t *, const uint8_t *data, uint32_t index)
{
    if (data == nullptr)
        return;
    uint16_t id = xovpci_chg_endian(data + kPcirDevice, 2);
    fi_log(CORE_MSG_DEBUG, "Image %d  %s", index, IsLastImage(data) != 0 ? "(Last)" : "(More)");
    fi_log(CORE_MSG_DEBUG, "Signature %.4s", reinterpret_cast<const char *>(data));
    fi_log(CORE_MSG_DEBUG, "Vendor Id %04X", xovpci_chg_endian(data + kPcirVendor, 2));
    fi_log(CORE_MSG_DEBUG, "Device Id %04X %s", id, device_id_name(id));
    fi_log(CORE_MSG_DEBUG, "Revision  %02d.%02d", data[kPcirRevision + 1], data[kPcirRevision]);
    if (fi_for_utility()) {
        fi_log(CORE_MSG_DEBUG, "Length    %ld bytes", (long)GetImageLength(data));
        fi_log(CORE_MSG_DEBUG, "Code Type %02X  %s", data[kPcirCodeType], code_type_name(data[kPcirCodeType]));
        return;
    }
    fi_log(CORE_MSG_DEBUG, "Length    %d bytes", GetImageLength(data));
    fi_log(CORE_MSG_DEBUG, "Code Type %02x  %s", data[kPcirCodeType], code_type_name(data[kPcirCodeType]));
}

bool fi_chain_image(const uint8_t *chain, uint32_t size, uint32_t offset, FiChainImage *out)
{
    if (chain == nullptr || offset >= size)
        return false;
    const uint8_t *image = chain + offset;
    uint32_t room = size - offset;
    if (IsThisPciImage(image, room) == 0)
        return false;
    const uint8_t *data = signed_pcir(image, room);
    uint32_t length = GetImageLength(data);
    bool last = IsLastImage(data) != 0;
    if (length > room || (length == 0 && !last))
        return false;
    *out = FiChainImage{image, data, offset, room, length, last};
    return true;
}

ZC_EXPORT const uint8_t *GetBootCodeEnd(const uint8_t *chain, uint32_t size)
{
    FiChainImage img;
    for (uint32_t at = 0; fi_chain_image(chain, size, at, &img); at += img.length)
        if (img.last)
            return img.image + img.length;
    return nullptr;
}

void fi_hardware_type(uint16_t device_id, char *out, size_t size) { snprintf(out, size, "KZP%04X", device_id); }
void fi_chip_number(uint16_t device_id, char *out, size_t size) { snprintf(out, size, "%04X", device_id); }
