// Boot code and firmware images offered to an adapter: the PCI expansion
// ROM chain, the BIOS, EFI and FCode images in it, the chain validators
// and updaters, and the firmware image checks. Every routine that reads
// an image takes the number of bytes the caller's buffer holds from the
// pointer it is given, and reads nothing beyond it.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "fcm/zastrel_ids.h"
#include "../core/core.h"

// Results of the image routines.
#define FI_UNKNOWN_HBA 9u      // hardware type not in the chip table
#define FI_NOT_FOR_ADAPTER 10u // image not for this adapter
#define FI_ID_MISMATCH 11u     // EFI or FCode device id does not fit
#define FI_BAD_CHECKSUM 12u    // BIOS checksum wrong
#define FI_NOT_AN_IMAGE 22u    // the chain holds a non-image before its last image
#define FI_BAD_HEADER 23u      // no ROM header, or too short to hold one
#define FI_FW_BAD_CHECKSUM 25u // firmware checksum wrong, or a segment length of 0
#define FI_FW_NOT_FOR_ADAPTER 27u
#define FI_FW_VALID 28u
#define FI_FW_SHORT 29u // image shorter than its segments
#define FI_NIC_NO_PCIR 31u
#define FI_XOVFU_BAD_SIGNATURE 7u // the flash utility's code for a missing header

// PCI expansion-ROM header and data structure.
#define FI_ROM_HEADER_SIZE 26u // through the data offset at 24
#define FI_PCIR_SIZE 24u
#define FI_PCIR_CODE_BIOS 0u
#define FI_PCIR_CODE_FCODE 1u
#define FI_PCIR_CODE_PXE 2u
#define FI_PCIR_CODE_EFI 3u

struct CnaImageVersions;

extern "C" {

// Field access. The data-structure accessors read the fixed fields of a
// data structure that the caller has found inside its buffer.
uint16_t xovpci_chg_endian(const uint8_t *field, uint32_t count);
uint32_t CompareSignature(const uint8_t *p, const char *signature);
uint16_t GetDataOffset(const uint8_t *image);
uint16_t GetDataLength(const uint8_t *data);
uint32_t GetImageLength(const uint8_t *data);
uint32_t IsVendorImage(const uint8_t *data);
uint32_t IsDriverImage(const uint8_t *data);
uint32_t IsBiosImage(const uint8_t *data);
uint32_t IsFcodeImage(const uint8_t *data);
uint32_t IsPXEImage(const uint8_t *data);
uint32_t IsEfiImage(const uint8_t *data);
uint32_t IsLastImage(const uint8_t *data);

// Image predicates; size is the number of bytes from image to the end of
// the caller's buffer.
uint32_t IsThisPciImage(const uint8_t *image, uint32_t size);
uint32_t IsPciBiosImage(const uint8_t *image, uint32_t size);
uint32_t IsPciEfiImage(const uint8_t *image, uint32_t size);
uint32_t IsPciFcodeImage(const uint8_t *image, uint32_t size);
uint32_t IsPciLastImage(const uint8_t *image, uint32_t size);
uint32_t IsPciPXEImage(const uint8_t *image, uint32_t size);
uint32_t GetPciImageLength(const uint8_t *image, uint32_t size);
uint32_t CheckNicImageId(const uint8_t *image, uint16_t expected, uint32_t size);
uint32_t GetHeaderAndData(const uint8_t *image, const uint8_t **header, const uint8_t **data, uint32_t size);
uint32_t GetFileImageHeader(FILE *file, uint8_t *header, uint8_t *data, uint32_t offset);
void PrintDataStructure(const uint8_t *header, const uint8_t *data, uint32_t index);
// The byte past the chain's last image, or null when a non-image comes
// first; size is the length of the region that holds the chain.
const uint8_t *GetBootCodeEnd(const uint8_t *chain, uint32_t size);

// BIOS images; buffer holds size bytes, the image starts at offset.
uint32_t ComputeChecksum(uint32_t update, uint8_t *buffer, uint32_t offset, uint32_t size);
uint32_t isCommonBIOSImage(const uint8_t *buffer, uint32_t offset, uint32_t size);
uint32_t UpdateImage(uint16_t ssdid, uint16_t ssvid, uint8_t *buffer, const char *model, const char *hwtype,
                     uint32_t offset, uint32_t size);
uint32_t UpdateiSCSIImage(uint16_t ssdid, uint16_t ssvid, uint8_t *buffer, const char *model, const char *hwtype,
                          uint32_t offset, uint32_t size);
uint32_t Validate(uint8_t *buffer, const char *chip, uint32_t offset, uint32_t size);
uint32_t isBIOSImage(uint8_t *buffer, uint32_t file_size, uint32_t offset);
uint32_t SaveBufferToFile(const uint8_t *buffer, uint32_t length, const char *path);

// EFI and FCode images.
uint32_t isCommonEFIImage(const uint8_t *buffer, const char *chip);
uint32_t ValidateEFI(const uint8_t *buffer, const char *chip, uint32_t offset, uint32_t size);
uint32_t UpdateImageEFI(uint32_t ssdid, uint32_t ssvid, uint8_t *buffer, const char *hwtype, uint32_t offset,
                        uint32_t size);
uint32_t isCommonFCodeImage(const uint8_t *buffer, const char *chip);
uint32_t validateFCode(const uint8_t *buffer, const char *chip, uint32_t sbus, uint32_t offset, uint32_t size);
uint32_t updateImageFCode(uint32_t ssdid, uint32_t ssvid, uint8_t *buffer, const char *hwtype, uint32_t offset,
                          uint32_t size);

// Whole chains; size is the length of the region that holds the chain.
uint32_t ValidateFCoEPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size);
uint32_t ValidateiSCSIPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size);
uint32_t ValidateNICPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size);
uint32_t ValidateNICPartitionPciHeaders(const uint8_t *chain, uint16_t device_id, uint32_t size);
uint32_t UpdateAllPciHeaders(uint8_t *chain, uint16_t ssvid, uint16_t ssdid, uint16_t device_id, const char *model,
                             uint32_t size);
uint32_t UpdateiSCSIPciHeaders(uint8_t *chain, uint16_t ssvid, uint16_t ssdid, uint16_t device_id,
                               const char *model, uint32_t size);

// Firmware images.
uint32_t computeFirmwareChecksum(const void *image, uint32_t size);
uint32_t isCorrectFirmwareImage(const uint8_t *image, const char *hwtype, uint32_t size);
uint32_t validateFirmware(const uint8_t *image, const char *hwtype, uint32_t size, uint32_t mode);
uint32_t isCorvoFirmwareImage(const uint8_t *image, const char *hwtype, uint32_t size);
uint32_t validateCorvoFirmware(const uint8_t *image, const char *hwtype, uint32_t size, uint32_t mode);
uint32_t GetCorvoFirmwareVersionFromImage(const uint8_t *image, uint32_t size, char *text);
// 28 when the RISC firmware header carries the expected supported value
// and its "Firmware" text, 30 otherwise; size is the component's length.
uint32_t ValidateRiscFirmwareGeneric(const uint8_t *component, uint32_t unused, CnaImageVersions *record,
                                     uint32_t expected, uint32_t size);
// The standard BIOS update, the boot code or whole flash save, and the
// default area carried from the current flash into a new image.
uint32_t DoStdBiosUpdate(CoreDevice *dev, const char *path);
uint32_t SaveFlashToFile(CoreDevice *dev, const char *path);
int32_t PreserveFlashDefaultArea(const CoreDevice *dev, const uint8_t *current, uint8_t *image, uint32_t size);
// The boot code versions of a converged image's boot code chain.
uint32_t GetPometImageVersions(const uint8_t *chain, CnaImageVersions *record, uint16_t kind, uint32_t size);

} // extern "C"

// One position of a chain walk: the image at offset of a region of size
// bytes, when it is one. It is not when IsThisPciImage fails, when its
// length runs past the region, or when it has length 0 and is not the
// last image.
struct FiChainImage {
    const uint8_t *image;
    const uint8_t *data;
    uint32_t offset;
    uint32_t room;   // bytes from the image to the region's end
    uint32_t length; // image length in bytes
    bool last;
};
bool fi_chain_image(const uint8_t *chain, uint32_t size, uint32_t offset, FiChainImage *out);

// The adapter's texts made from its PCI device id: "KZP%04X" and "%04X".
void fi_hardware_type(uint16_t device_id, char *out, size_t size);
void fi_chip_number(uint16_t device_id, char *out, size_t size);

// The chips of the newest FC generations, which the flash utility's
// copies of the image routines do not know.
bool fi_newest_generation(uint16_t id);

// The row of the boot-chip table whose hardware type "KZP%04X" is hwtype
// (exact text) and that is a row of the table use names; null when none.
const zastrel::BootChipRow *fi_boot_chip(const char *hwtype, uint8_t use);
// The hardware type without its "KZP" prefix (the chip number), as the
// patch routines take it; the whole text when it holds no prefix.
std::string fi_chip_of(const char *hwtype);
