// Whole boot-code chains: the validators that check every image against
// the adapter (FCoE, iSCSI, NIC, NIC partition) and the updaters that
// patch every boot image of a common file for it. Each walks the chain
// within the region's length.
#include <string.h>
#include <strings.h>

#include "fi_log.h"
#include "../core/core.h"
#include "bootcode.h"
#include "bytes.h"

namespace {

enum class Kind { Bios, Pxe, Efi, Fcode, Other };

// Kinds in the walks' order: BIOS, PXE where treated, EFI, FCode.
Kind kind_of(const FiChainImage &img, bool pxe)
{
    if (IsPciBiosImage(img.image, img.room) != 0)
        return Kind::Bios;
    if (pxe && IsPciPXEImage(img.image, img.room) != 0)
        return Kind::Pxe;
    if (IsPciEfiImage(img.image, img.room) != 0)
        return Kind::Efi;
    if (IsPciFcodeImage(img.image, img.room) != 0)
        return Kind::Fcode;
    return Kind::Other;
}

uint8_t *writable(uint8_t *chain, const FiChainImage &img) { return chain + img.offset; }

// The FCoE and iSCSI walks: EFI and FCode images must fit the chip.
uint32_t validate_boot_images(const char *fn, bool iscsi, const uint8_t *chain, uint16_t expected, uint32_t size)
{
    char chip[8];
    fi_chip_number(expected, chip, sizeof(chip));
    fi_log(CORE_MSG_DEBUG, "%s: Entry for %s!", fn, chip);
    FiChainImage img;
    for (uint32_t at = 0;; at += img.length) {
        if (!fi_chain_image(chain, size, at, &img)) {
            if (iscsi && !fi_for_utility())
                fi_log(CORE_MSG_DEBUG, "%s: Invalid PCI header!", fn);
            break;
        }
        Kind kind = kind_of(img, false);
        uint32_t rc = 0;
        if (kind == Kind::Bios) {
            fi_log(CORE_MSG_DEBUG, "%s: Validate BIOS Image Done", fn);
        } else if (kind == Kind::Efi) {
            fi_log(CORE_MSG_DEBUG, "%s: Validate EFI Image", fn);
            rc = ValidateEFI(img.image, chip, 0, img.room);
        } else if (kind == Kind::Fcode) {
            fi_log(CORE_MSG_DEBUG, "%s: Validate FCODE Image", fn);
            rc = validateFCode(img.image, chip, 0, 0, img.room);
        }
        // Every refusal fails the chain: a boot image for another chip
        // must not pass.
        if (rc == FI_BAD_CHECKSUM) {
            fi_log(CORE_MSG_DEBUG, "%s: [ERROR] ERROR_MISMATCH_CHECKSUM", fn);
            break;
        }
        if (rc == FI_NOT_FOR_ADAPTER || rc == FI_ID_MISMATCH) {
            fi_log(CORE_MSG_DEBUG, "%s: [ERROR] ERROR_INVALID_SSID", fn);
            break;
        }
        if (rc != 0) {
            fi_log(CORE_MSG_DEBUG, "%s: [ERROR] Invalid boot image (%u)", fn, rc);
            break;
        }
        if (kind == Kind::Efi)
            fi_log(CORE_MSG_DEBUG, "%s: Validate EFI Image Done", fn);
        else if (kind == Kind::Fcode && iscsi)
            fi_log(CORE_MSG_DEBUG, "%s: Validate FCODE Image Done", fn);
        if (img.last)
            return 1;
    }
    fi_log(CORE_MSG_DEBUG, "%s: Last Image not found\n", fn);
    return 0;
}

// The NIC walk's FCode check: the image's device id against the expected
// id, digit by digit.
bool nic_fcode_fits(const FiChainImage &img, uint16_t expected)
{
    char want[8];
    snprintf(want, sizeof(want), "%04x", expected);
    fi_log(CORE_MSG_DEBUG, "ValidateNicFCode: HBA KZP[0]=%x KZP[1]=%x KZP[2]=%x KZP[3]=%x", want[0], want[1],
                   want[2], want[3]);
    uint32_t off = GetDataOffset(img.image);
    fi_log(CORE_MSG_DEBUG, "ValidateNicFCode: data_offset=0x%02x (%d)\n", off, off);
    fi_log(CORE_MSG_DEBUG, "ValidateNicFCode:kzp_mso=0x%x (%d)\n", off + 7, off + 7);
    fi_log(CORE_MSG_DEBUG, "ValidateNicFCode: kzp_lso=0x%x (%d)\n", off + 6, off + 6);
    char high[4], low[4], got[8];
    snprintf(high, sizeof(high), "%02x", img.data[7]);
    snprintf(low, sizeof(low), "%02x", img.data[6]);
    snprintf(got, sizeof(got), "%s%s", high, low);
    fi_log(CORE_MSG_DEBUG, "ValidateNicFCode: KZP=0x%x mString=%s lString=%s", fi_le16(img.data + 6), high,
                   low);
    fi_log(CORE_MSG_DEBUG, "ValidateNicFCode: Buffer KZP[0]=%x KZP[1]=%x KZP[2]=%x KZP[3]= %x", got[0],
                   got[1], got[2], got[3]);
    if (expected == zastrel::kNicWildcardChip)
        return true;
    return strncasecmp(want, got, 4) == 0;
}

} // namespace

ZC_EXPORT uint32_t ValidateFCoEPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size)
{
    return validate_boot_images("ValidateFCoEPciHeaders", false, chain, expected, size);
}

ZC_EXPORT uint32_t ValidateiSCSIPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size)
{
    return validate_boot_images("ValidateiSCSIPciHeaders", true, chain, expected, size);
}

ZC_EXPORT uint32_t ValidateNICPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size)
{
    static const char *fn = "ValidateNICPciHeaders";
    char chip[8];
    fi_chip_number(expected, chip, sizeof(chip));
    fi_log(CORE_MSG_DEBUG, "%s: Entry for %s!", fn, chip);
    FiChainImage img;
    for (uint32_t at = 0;; at += img.length) {
        if (!fi_chain_image(chain, size, at, &img)) {
            fi_log(CORE_MSG_DEBUG, "%s: [ERROR] Invalid PCI Image...", fn);
            break;
        }
        Kind kind = kind_of(img, true);
        if (kind == Kind::Bios || kind == Kind::Pxe) {
            const char *what = kind == Kind::Bios ? "BIOS" : "PXE";
            fi_log(CORE_MSG_DEBUG, "%s: Validating NIC/%s Image...", fn, what);
            uint32_t rc = CheckNicImageId(img.image, expected, img.room);
            if (rc == FI_NIC_NO_PCIR) {
                fi_log(CORE_MSG_DEBUG, "%s: Invalid BIOS Boot code", fn);
                break;
            }
            if (rc != 0) {
                fi_log(CORE_MSG_DEBUG, "%s: Invalid SSID", fn);
                break;
            }
            fi_log(CORE_MSG_DEBUG, "%s: NIC/%s Image OK", fn, what);
        } else if (kind == Kind::Efi) {
            fi_log(CORE_MSG_DEBUG, "%s: Validating NIC/EFI Image...", fn);
            uint32_t rc = ValidateEFI(img.image, chip, 0, img.room);
            if (rc != 0) {
                fi_log(CORE_MSG_DEBUG, "%s: Invalid SSID", fn);
                break;
            }
            fi_log(CORE_MSG_DEBUG, "%s: NIC/EFI Image OK", fn);
        } else if (kind == Kind::Fcode) {
            fi_log(CORE_MSG_DEBUG, "%s: Validating NIC/FCODE Image...", fn);
            if (!nic_fcode_fits(img, expected)) {
                fi_log(CORE_MSG_DEBUG, "%s: Invalid SSID", fn);
                break;
            }
            fi_log(CORE_MSG_DEBUG, "%s: NIC/FCODE Image OK", fn);
        }
        if (img.last)
            return 1;
    }
    fi_log(CORE_MSG_DEBUG, "%s: Last Image not found\n", fn);
    return 0;
}

ZC_EXPORT uint32_t ValidateNICPartitionPciHeaders(const uint8_t *chain, uint16_t device_id, uint32_t size)
{
    char chip[8];
    fi_chip_number(device_id, chip, sizeof(chip));
    fi_log(CORE_MSG_DEBUG, "ValidateNICPartitionHeaders: Entry for %s!", chip);
    FiChainImage img;
    for (uint32_t at = 0; fi_chain_image(chain, size, at, &img); at += img.length)
        if (img.last)
            return 1;
    fi_log(CORE_MSG_DEBUG, "ValidateNICPartitionHeaders: Last Image not found\n");
    return 0;
}

ZC_EXPORT uint32_t UpdateAllPciHeaders(uint8_t *chain, uint16_t ssvid, uint16_t ssdid, uint16_t device_id,
                                       const char *model, uint32_t size)
{
    static const char *fn = "UpdateAllPciHeaders";
    char hw[8], chip[8], name[18] = {0};
    bool utility = fi_for_utility();
    fi_hardware_type(device_id, hw, sizeof(hw));
    fi_chip_number(device_id, chip, sizeof(chip));
    // The model name buffer holds at most 17 characters and its terminator.
    if (model != nullptr)
        memcpy(name, model, strnlen(model, sizeof(name) - 1));
    fi_log(CORE_MSG_DEBUG, "%s: Entry for %s!", fn, hw);
    uint32_t result = FI_NOT_AN_IMAGE;
    FiChainImage img;
    for (uint32_t at = 0; fi_chain_image(chain, size, at, &img); at += img.length) {
        fi_log(CORE_MSG_DEBUG, "%s: iOffset=0x%x (%d)", fn, 0, 0);
        uint8_t *image = writable(chain, img);
        uint32_t rc = 0;
        const char *failure = nullptr;
        switch (kind_of(img, true)) {
        case Kind::Bios:
            fi_log(CORE_MSG_DEBUG, "%s: Updating BIOS Image", fn);
            rc = UpdateImage(ssdid, ssvid, image, name, hw, 0, img.room);
            if (rc != 0) {
                failure = "Unable to update BIOS boot code";
                break;
            }
            if (ComputeChecksum(1, image, 0, img.room) == 0) {
                rc = FI_BAD_CHECKSUM;
                failure = "Unable to Compute Checksum for BIOS";
                break;
            }
            rc = Validate(image, chip, 0, img.room);
            if (rc != 0) {
                failure = "Unable to Validate for BIOS";
                break;
            }
            fi_log(CORE_MSG_DEBUG, "%s: BIOS image header/data updated successfully.", fn);
            break;
        case Kind::Pxe:
            fi_log(CORE_MSG_DEBUG, "%s: Not Updating PXE Image", fn);
            break;
        case Kind::Efi:
            fi_log(CORE_MSG_DEBUG, "%s: Updating EFI Image", fn);
            rc = UpdateImageEFI(ssdid, ssvid, image, hw, 0, img.room);
            if (rc != 0)
                failure = "Unable to update EFI boot code";
            else
                fi_log(CORE_MSG_DEBUG, "%s: EFI image header updated successfully.", fn);
            break;
        case Kind::Fcode:
            fi_log(CORE_MSG_DEBUG, utility ? "%s: Updating FCODE Image" : "%s: Updating FCode", fn);
            rc = updateImageFCode(ssdid, ssvid, image, hw, 0, img.room);
            if (rc != 0)
                failure = "Unable to update FCode boot code";
            else
                fi_log(CORE_MSG_DEBUG, "%s: FCode image header updated successfully.", fn);
            break;
        case Kind::Other:
            break;
        }
        if (failure != nullptr) {
            // The utility's copy writes its EFI failure line with a doubled U.
            bool efi = utility && kind_of(img, true) == Kind::Efi;
            fi_log(CORE_MSG_DEBUG, efi ? "U%s: %s" : "%s: %s", fn, failure);
            result = rc & 0xFFu;
            break;
        }
        if (img.last) {
            fi_log(CORE_MSG_DEBUG, utility ? "%s: Last Image Udpated" : "%s: Last Image Updated", fn);
            result = 0;
            break;
        }
    }
    if (utility)
        fi_log(CORE_MSG_DEBUG, "%s:.......Exit!", fn);
    else
        fi_log(CORE_MSG_DEBUG, "%s: return %d", fn, result);
    return result;
}

// The end of an EFI or FCode stamp in the iSCSI walk: a failure ends the
// walk, a success is logged with `done_text`.
static bool stamp_failed(const char *fn, uint32_t result, const char *done_text)
{
    if (result != 0) {
        fi_log(CORE_MSG_DEBUG, "%s: [ERROR] ERROR_UNKNOWN_HBA", fn);
        return true;
    }
    fi_log(CORE_MSG_DEBUG, "%s: %s", fn, done_text);
    return false;
}

ZC_EXPORT uint32_t UpdateiSCSIPciHeaders(uint8_t *chain, uint16_t ssvid, uint16_t ssdid, uint16_t device_id,
                                         const char *model, uint32_t size)
{
    static const char *fn = "UpdateiSCSIPciHeaders";
    char hw[8], chip[8];
    fi_hardware_type(device_id, hw, sizeof(hw));
    fi_chip_number(device_id, chip, sizeof(chip));
    uint32_t result = FI_NOT_AN_IMAGE;
    bool done = false;
    FiChainImage img;
    for (uint32_t at = 0; !done; at += img.length) {
        if (!fi_chain_image(chain, size, at, &img)) {
            // A chain without its end is not patched whole.
            fi_log(CORE_MSG_DEBUG, "%s: Invalid PCI header!", fn);
            result = FI_NOT_AN_IMAGE;
            break;
        }
        uint8_t *image = writable(chain, img);
        switch (kind_of(img, true)) {
        case Kind::Bios:
            fi_log(CORE_MSG_DEBUG, "%s: Updating BIOS Image", fn);
            result = UpdateiSCSIImage(ssdid, ssvid, image, model, hw, 0, img.room);
            if (result != 0) {
                fi_log(CORE_MSG_DEBUG, "%s: [ERROR] ERROR_UNKNOWN_HBA", fn);
                done = true;
            } else if (ComputeChecksum(1, image, 0, img.room) == 0) {
                fi_log(CORE_MSG_DEBUG, "%s: Unable to Compute Checksum for BIOS", fn);
                result = FI_BAD_CHECKSUM;
                done = true;
            } else if ((result = Validate(image, chip, 0, img.room)) != 0) {
                fi_log(CORE_MSG_DEBUG, "%s: Unable to Validate for BIOS", fn);
                done = true;
            }
            break;
        case Kind::Efi:
            fi_log(CORE_MSG_DEBUG, "%s: Updating EFI Image", fn);
            result = UpdateImageEFI(ssdid, ssvid, image, hw, 0, img.room);
            done = stamp_failed(fn, result, "Updating EFI Image Done");
            break;
        case Kind::Fcode:
            fi_log(CORE_MSG_DEBUG, "%s: Updating FCODE Image", fn);
            result = updateImageFCode(ssdid, ssvid, image, hw, 0, img.room);
            done = stamp_failed(fn, result, "Updating FCODE Image Done");
            break;
        case Kind::Pxe:
        case Kind::Other:
            break;
        }
        if (!done && img.last) {
            fi_log(CORE_MSG_DEBUG, "%s: Last Image Udpated", fn);
            done = true;
        }
    }
    fi_log(CORE_MSG_DEBUG, "%s: return %d", fn, result & 0xFFu);
    return result;
}
