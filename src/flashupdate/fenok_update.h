// The 16/32G (Fenok) and 64G (Tulp) families' updates: their update
// sequences and region-set mappings, the combining of their images into
// an update buffer, the adapter helpers around a flash update, and the
// checks and steps the offline and online updates share.
#pragma once

#include <stdint.h>

#include <stddef.h>

#include <vector>

#include "flashupdate.h"

struct ILT_Region_t;

// Statuses of the Fenok and Tulp updates.
#define FU_ERR_NO_MBI_HEADER 1201u
#define FU_ERR_NO_CAPABILITY 1203u
#define FU_ERR_FILE_READ 2u
#define FU_ERR_NO_OTHER_PORT 16u
#define FU_ERR_FENOK_PRESERVE 458u
#define FU_ERR_FENOK_IMAGE_STATUS_PRI 514u
#define FU_ERR_FENOK_IMAGE_STATUS_SEC 515u
#define FU_ERR_FENOK_CARD_TYPE 520u
#define FU_ERR_FENOK_IMAGE_MODIFY 521u
#define FU_ERR_FENOK_COMPONENTS 522u

// Sequence lengths the updates use.
#define FENOK_SEQUENCE_LENGTH 14u
#define FENOK_IMAGE_STATUS_LENGTH 2u
#define FENOK_VPD_LENGTH 4u
#define TULP_SEQUENCE_LENGTH 20u

extern "C" {

// Update sequences: at most length codes are written, the entries after
// the last code are 0. The third argument is not used.
void InitFenokFlashUpdateSequence(uint32_t *sequence, uint32_t length, uint32_t unused);
void InitFenokSecuredOnlineFlashUpdateSequence(uint32_t *sequence, uint32_t length, uint32_t unused,
                                               uint32_t image_set);
void InitImageStatusFlashUpdateSequence(uint32_t *sequence, uint32_t length, uint32_t unused, uint32_t image_set);
void InitFenokVpdUpdateSequence(uint32_t *sequence, uint32_t length, uint32_t unused, uint32_t image_set);
void InitOnlineFlashUpdateSequenceForTulpAdapter(uint32_t *sequence, uint32_t length, uint32_t chip_rev,
                                                 uint32_t image_set);

// The Fenok family's flash region and layout-table region of a code in an
// image set (1 primary: the code itself).
uint32_t GetActualRegionToUpdate(uint32_t region, uint32_t *actual, uint32_t image_set);
uint32_t GetFenokFlashImageILTRegion(uint32_t region, uint32_t image_set);

// Adapter helpers around a flash update.
uint32_t isSecuredFlashUpdateSupported(CoreDevice *dev);
uint32_t UpdateFlashtoAdapterOtherPorts(CoreDevice *dev, const char *path);
uint32_t IsReallyTheSameDevice(const CoreDevice *candidate, const CoreDevice *dev);
void GetPCIBusDevFuncNumbers(const CoreDevice *dev, uint8_t *bus, uint8_t *device, uint8_t *function);
uint32_t getMBImageVersionInFirmwareFromFile(const char *path, CnaImageVersions *versions);
uint32_t getImageVersionInFromFile(const char *path, CnaImageVersions *versions);
uint32_t RetrieveFirmwareMBImageVersionFromFile(const char *path, char *text, int32_t size);
uint32_t DisplayMBImageVersionFromFile(const char *path);
uint32_t getCRBInitVersionFromAdapter(CoreDevice *dev, CnaImageVersions *versions);
uint32_t RetrieveCRBInitVersionFromAdapter(CoreDevice *dev, char *text, int32_t size);
uint32_t DisplayCRBInitVersionFromAdapter(CoreDevice *dev);

// Image combining. size is the length the image and the update buffer
// both hold; a copy that would leave them fails its entry. The loops
// return the number of entries combined, or the failing entry's code's
// low byte (210..230, 1..255 in general).
uint32_t CombineFenokImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t expected,
                                             int16_t card_type, uint16_t chip_rev, SubsysInfoRecord record,
                                             uint32_t size);
uint32_t CombineTulpImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t expected,
                                            int16_t card_type, uint16_t chip_rev, SubsysInfoRecord record,
                                            uint32_t size);
int32_t CombineFenokImage(uint8_t *buffer, const ILT_Region_t *entry, const uint8_t *image, SubsysInfoRecord record,
                          uint32_t size);
int32_t CombineTulpImage(uint8_t *buffer, const ILT_Region_t *entry, const uint8_t *image, SubsysInfoRecord record,
                         uint32_t size);
// Region copies: 1 copied (and stamped), 0 failed.
uint32_t UpdateGenericImageRegion(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry, uint32_t size);
uint32_t UpdateFWAPreloadImageRegion(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry,
                                     SubsysInfoRecord record, uint32_t size);
uint32_t UpdateFCBoardCfgImageRegion(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry,
                                     SubsysInfoRecord record, uint32_t size);
uint32_t UpdatePEPBoardCfgImageRegion(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry,
                                      SubsysInfoRecord record, uint32_t size);

} // extern "C"

// The flash image inside a file: behind a PLDM firmware package header
// when the file starts with one. Offset and length of the image.
void fenok_image_in_file(const std::vector<uint8_t> &file, size_t *offset, uint32_t *size);

// The validation and combining of a Fenok image before anything is
// written: the layout table and header checks, the adapter's card type,
// the component check, the combining into the (zeroed) update buffer and
// the length check of every region the update writes. Each entry the
// update copies must lie inside the image (else 521) and, with the layout
// table behind the boot code, fit its region's listed size (else -4).
struct FenokValidation {
    CoreDevice *dev = nullptr;
    const uint8_t *image = nullptr; // the file image, PLDM header skipped
    uint32_t size = 0;
    uint8_t *combined = nullptr;    // size bytes, zeroed
    const OptionRomRegionInfo *layout = nullptr;
    const uint32_t *sequence = nullptr; // FENOK_SEQUENCE_LENGTH codes
    uint32_t image_set = 1;             // the set the regions are written to
    SubsysInfoRecord record{};          // ids, instance, request, chip revision
    CnaImageVersions *versions = nullptr;
    // Out.
    int16_t card_type = 0;
    int8_t count = 0;
    bool failed_printed = false; // "Failed" went to the diagnostics sink
};
// 0, or the failing step's status as the validators give it.
uint32_t fenok_validate_image(FenokValidation &v);

// The listed size of a region, 0 when the layout does not list it.
uint32_t fenok_layout_size(const OptionRomRegionInfo *layout, uint32_t region);

// The Fenok region step's codes (the others are not written by it) and
// whether its entries need the adapter's chip revision.
bool fenok_written_code(uint32_t code);
bool fenok_revision_gated(uint32_t code);
