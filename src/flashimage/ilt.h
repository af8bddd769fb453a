// Combined flash images: the image layout table at the image's start, its
// validation per adapter family, the firmware component headers and the
// component walks of the converged and newer FC families. The table is
// read through byte offsets; the entry types are opaque views of the
// caller's buffer. Every routine that follows the table into the image
// takes the image's length (the trailing size) and reads nothing beyond
// it; the accessors that take only the table rely on a table that has
// passed ilt_table_fits for the buffer.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../core/core.h"
#include "../flashupdate/flashupdate.h"
#include "bytes.h"

struct ILT_Region_t;
struct ILT_Timestamp_t;
struct ILT_CardTypeHeader_t;
struct ILT_CardTypeList_t;
struct ILT_CardTypeList_Entry_t;

// Table geometry.
#define ILT_HEADER_SIZE 32u
#define ILT_ENTRY_SIZE 32u
#define ILT_CARD_HEADER_SIZE 8u
#define ILT_CARD_LIST_SIZE 8u
#define ILT_CARD_ENTRY_SIZE 8u
#define ILT_MAX_ENTRIES 256u
#define ILT_MAX_LIST_ENTRIES 1024u
#define ILT_SWAP_BIT 0x8000u

// Statuses of the header validators and the region checks (negative ones
// as unsigned 32-bit values).
#define ILT_OK 0u
#define ILT_ERR_SIGNATURE 450u
#define ILT_ERR_NOT_SERVED 451u
#define ILT_ERR_CHIP_REVISION 505u
#define ILT_ERR_TABLE_VERSION 506u
#define ILT_ERR_ENTRY 507u
#define ILT_REV_MISMATCH ((uint32_t)-3)
#define ILT_REGION_TOO_LARGE ((uint32_t)-4)
#define ILT_CRB_ON_REV0 ((uint32_t)-12)
#define ILT_FW_REV_MISMATCH ((uint32_t)-13)
#define ILT_RESET_WITH_REV ((uint32_t)-15)
#define ILT_MINIDUMP_WITH_REV ((uint32_t)-16)

// Component headers handed on as values.
struct RiscFwHeader {
    uint8_t Bytes[120];
};
struct EdcFwHeader { // the MPI firmware header has the same 36 bytes
    uint8_t Bytes[36];
};
typedef EdcFwHeader MpiFwHeader;
struct MpiCfgParamsHeader {
    uint8_t Bytes[32];
};
#define MPI_CFG_BLOCK_SIZE 0x10000u

extern "C" {

// Header, entries, time stamp and card-type lists.
uint32_t ILT_Header_GetImageHeaderSize(const void *header);
uint32_t ILT_Header_CompareSignature(const void *header);
uint16_t ILT_Header_GetTableVersion(const void *header);
uint32_t ILT_Header_IsTableVersionMatched(const void *header, uint16_t version);
uint16_t ILT_Header_GetTableLength(const void *header);
uint16_t ILT_Header_GetTableCheckSum(const void *header);
uint16_t ILT_Header_GetNumOfRegionEntries(const void *header);
char *ILT_Header_GetImageVersion(const void *header, char *text);
uint32_t ILT_Header_GetImageVersionNoSeparator(const void *header, char *text);
const ILT_Region_t *ILT_Region_GetRegionByIndex(const void *header, uint16_t index);
const ILT_Timestamp_t *ILT_Region_GetTimeStampEntry(const void *header);
const ILT_CardTypeHeader_t *ILT_CardType_Header_GetCardListHeader(const void *header);
uint16_t ILT_CardType_Header_GetNumOfCardTypeList(const void *header);
const ILT_CardTypeList_t *ILT_CardTypeList_GetCardTypeListByIndex(const void *header, uint16_t index);
uint32_t ILT_CardTypeList_CompareSignature(const ILT_CardTypeList_Entry_t *entry, uint16_t ssdid, uint16_t ssvid);
uint32_t ILT_PometCardTypeList_CompareSignature(const ILT_CardTypeList_Entry_t *entry, uint16_t ssdid,
                                                uint16_t ssvid);
uint32_t ILT_CardTypeList_SearchSignatureInDefaultCardList(const void *header, uint16_t ssdid, uint16_t ssvid);
uint32_t ILT_CardTypeList_GetMyCardTypeFromCardList(const void *header, uint16_t ssdid, uint16_t ssvid);
uint32_t ILT_V9MCardTypeList_GetMyCardTypeFromCardList(const void *header, uint16_t ssdid, uint16_t ssvid);
uint32_t ILT_PometCardTypeList_GetMyCardTypeFromCardList(const void *header, uint16_t ssdid, uint16_t ssvid);
void ResetSwapBit(uint16_t *card_type);
uint32_t CardTypeComapre(uint32_t region_card_type, uint32_t card_type);
uint32_t HwRevComapre(uint32_t revision, uint32_t region_revision);
uint32_t HowManyImagesForCardType(const void *header, uint32_t card_type);
uint32_t HowManyImagesForCardTypeGeneric(const void *header, uint32_t card_type, uint32_t revision);
// size: the bytes both buffers hold (the image's length).
uint32_t UdpateTimeStamp(void *destination, const void *source, uint32_t size);
uint32_t GetImageTimeStamp(const void *header);

// Validation per adapter family.
uint32_t ValidateILTImageHeader(uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size, uint32_t chip_rev);
uint32_t ValidatePometILTImageHeader(uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size,
                                     uint32_t chip_rev);
uint32_t ValidateDruneILTImageHeader(uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size,
                                     uint32_t chip_rev);
uint32_t ValidateFenokILTImageHeader(uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size,
                                     uint32_t chip_rev);
uint32_t ValidateTulpILTImageHeader(uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size,
                                    uint32_t chip_rev);
uint32_t ValidateILTImageRegionsToUpdate(const void *image, const uint32_t *sequence, uint32_t seq_size,
                                         uint32_t chip_rev, uint32_t size);
uint32_t ValidatePometILTImageRegionsToUpdate(const void *image, const uint32_t *sequence, uint32_t seq_size,
                                              uint32_t chip_rev, uint32_t size);
uint32_t ValidateDruneILTImageRegionsToUpdate(const void *image, const uint32_t *sequence, uint32_t seq_size,
                                              uint32_t chip_rev, uint32_t size);
uint32_t ValidateFenokILTImageRegionsToUpdate(const void *image, const uint32_t *sequence, uint32_t seq_size,
                                              uint32_t chip_rev, uint32_t size);
uint32_t ValidateTulpILTImageRegionsToUpdate(const void *image, const uint32_t *sequence, uint32_t seq_size,
                                             uint32_t chip_rev, uint32_t size);
void ILT_InitV9MRegionsToUpdate(uint32_t *regions, uint32_t slots, uint32_t chip_rev);
void ILT_InitPometRegionsToUpdate(uint32_t *regions, uint32_t slots, uint32_t chip_rev);
void ILT_InitDruneRegionsToUpdate(uint32_t *regions, uint32_t slots, uint32_t chip_rev);
void ILT_InitFenokSecuredOnlineRegionsToUpdate(uint32_t *regions, uint32_t slots, uint32_t chip_rev);
void ILT_InitTulpOnlineRegionsToUpdate(uint32_t *regions, uint32_t slots, uint32_t chip_rev);
uint32_t ValidateILTRegionLen(const void *image, uint32_t region, uint32_t flt_size, uint32_t size);
uint32_t ValidateImageChipRevision(const ILT_Region_t *entry, uint32_t chip_rev);

// Firmware component headers and trailers. A header copy answers 1, or 0
// (the destination zeroed) when the component's size bytes do not hold it.
uint32_t GetFirmwareHeader(RiscFwHeader *destination, const uint8_t *component, uint32_t size);
void GetRiscVersion(FlashImageVersionInfo *record, RiscFwHeader header);
void GetRiscFirmwareVersion(FlashComponentVersionInfo *record, RiscFwHeader header);
void PrintFirmwareHeader(RiscFwHeader header);
uint32_t ValidateFirmware(const ILT_Region_t *region, RiscFwHeader header);
uint32_t ValidateFirmwareGeneric(const ILT_Region_t *region, uint32_t expected, RiscFwHeader header);
uint32_t ValidateRiscFirmwareImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                   uint32_t size);
uint32_t ValidateRiscFirmwareImageGeneric(const void *image, const ILT_Region_t *region,
                                          FlashImageVersionInfo *record, uint32_t expected, uint32_t size);
uint32_t GetRiscFirmwareVersionFromFlashImage(const void *image, const ILT_Region_t *region,
                                              FlashComponentVersionInfo *record, uint32_t size);
uint32_t ValidateRiscFirmware(const void *image, const ILT_Region_t *region, FlashComponentVersionInfo *record,
                              uint32_t expected, uint32_t size);
uint32_t GetEdcFirmwareHeader(EdcFwHeader *destination, const uint8_t *component, uint32_t size);
uint32_t GetMpiFirmwareHeader(MpiFwHeader *destination, const uint8_t *component, uint32_t size);
void PrintEdcFirmwareHeader(EdcFwHeader header);
void PrintMpiFirmwareHeader(MpiFwHeader header);
void GetEdcFirmwareVersion(FlashImageVersionInfo *record, EdcFwHeader header);
void GetMpiFirmwareVersion(FlashImageVersionInfo *record, MpiFwHeader header);
uint32_t ValidateEdcFirmware(const ILT_Region_t *region, EdcFwHeader header);
uint32_t ValidateMpiFirmware(const ILT_Region_t *region, MpiFwHeader header);
uint32_t ValidateEdcFirmwareImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                  uint32_t size);
uint32_t ValidateMpiFirmwareImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                  uint32_t size);
// The fixed-size forms: size is the number of bytes at the component.
uint32_t ValidateBootloader(const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
                            uint32_t chip_rev, uint32_t size);
uint32_t ValidatePegtune(const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
                         uint32_t chip_rev, uint32_t size);
uint32_t ValidateCRBinit(const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
                         uint32_t chip_rev, uint32_t size);
// The sized forms: the component holds component_size bytes.
uint32_t ValidateBootloaderGeneric(const uint8_t *component, const ILT_Region_t *region,
                                   FlashImageVersionInfo *record, uint32_t component_size);
uint32_t ValidatePegtuneGeneric(const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                uint32_t component_size);
uint32_t ValidateCRBinitGeneric(const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                uint32_t component_size);
uint32_t ValidateBootloaderImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                 uint32_t chip_rev, uint32_t size);
uint32_t ValidatePegtuneImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                              uint32_t chip_rev, uint32_t size);
uint32_t ValidateCRBinitImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                              uint32_t chip_rev, uint32_t size);
uint32_t ValidateBootloaderImageGeneric(const void *image, const ILT_Region_t *region,
                                        FlashImageVersionInfo *record, uint32_t size);
uint32_t ValidatePegtuneImageGeneric(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                     uint32_t size);
uint32_t ValidateCRBinitImageGeneric(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                     uint32_t size);
uint32_t GetAdapterCRBinitVersion(const uint8_t *region, CnaImageVersions *record, uint32_t chip_rev,
                                  uint32_t size);
uint32_t ValidateV9MFirmware(const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
                             uint32_t chip_rev, uint32_t size);
uint32_t ValidateNicFirmware(const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
                             uint32_t size);
uint32_t ValidateV9MFirmwareImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                  uint32_t chip_rev, uint32_t size);
uint32_t ValidateNicFirmwareImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                  uint32_t size);
uint32_t GetMpiCfgParamsHeader(MpiCfgParamsHeader *destination, const uint8_t *component, uint32_t size);
void GetMpiCfgParamsVersion(FlashImageVersionInfo *record, MpiCfgParamsHeader header);
void PrintMpiCfgParamsHeaderInfo(MpiCfgParamsHeader header);
uint32_t ValidateMpiCfgParamsSignature(const ILT_Region_t *region, MpiCfgParamsHeader header);
uint32_t VerifyMpiCfgParamsHeaderChkSum(const uint8_t *block, uint32_t block_size, MpiCfgParamsHeader header);
uint32_t ValidateMpiConfigParamImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                     uint32_t size);
// Copies the region's component into destination, which holds capacity
// bytes; 0xFFFFFFFF for a null region, a component outside the image's
// size bytes or one larger than the destination.
uint32_t GetSpecificImageComponentInBuffer(uint8_t *destination, const void *image, const ILT_Region_t *region,
                                           uint32_t size, uint32_t capacity);

// Converged-family components and boot-code versions.
uint32_t ValidateImageComponents(const void *image, uint32_t unused, uint32_t card_type,
                                 FlashImageVersionInfo *record, uint32_t size);
uint32_t ValidateV9MImageComponents(const void *image, uint32_t unused, uint32_t card_type,
                                    FlashImageVersionInfo *record, uint32_t chip_rev, uint32_t size);
uint32_t ValidatePometImageComponents(const void *image, uint32_t unused, uint32_t card_type,
                                      FlashImageVersionInfo *record, uint32_t hw_rev, uint32_t size);
uint32_t ValidateDruneImageComponents(const void *image, uint32_t unused, uint32_t card_type,
                                      FlashImageVersionInfo *record, uint32_t hw_rev, uint32_t size);
uint32_t ValidateImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                        uint32_t size);
uint32_t ValidateV9MImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                           uint32_t chip_rev, uint32_t size);
uint32_t ValidatePometImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                             uint32_t size);
uint32_t ValidateDruneImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                             uint32_t size);
// Chain walks: size is the length of the region that holds the chain.
uint32_t GetImageVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t kind, uint32_t size);
uint32_t GetV9MImageVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t kind, uint32_t size);
// GetPometImageVersions is declared in bootcode.h.
uint32_t GetDruneImageVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t kind, uint32_t size);
#define ILT_BOOTCODE_CHECK(name)                                                                                   \
    uint32_t name(const void *image, const ILT_Region_t *region, uint16_t kind, FlashImageVersionInfo *record,      \
                  uint32_t size)
ILT_BOOTCODE_CHECK(ValidateNICBootCode);
ILT_BOOTCODE_CHECK(ValidateFCoEBootCode);
ILT_BOOTCODE_CHECK(ValidateV9MNICBootCode);
ILT_BOOTCODE_CHECK(ValidateV9MFCoEBootCode);
ILT_BOOTCODE_CHECK(ValidateV9MiSCSIBootCode);
ILT_BOOTCODE_CHECK(ValidateV9MNICPartition);
ILT_BOOTCODE_CHECK(ValidatePometNICBootCode);
ILT_BOOTCODE_CHECK(ValidatePometFCoEBootCode);
ILT_BOOTCODE_CHECK(ValidatePometiSCSIBootCode);
ILT_BOOTCODE_CHECK(ValidatePometFCBootCode);
ILT_BOOTCODE_CHECK(ValidateDruneNICBootCode);
ILT_BOOTCODE_CHECK(ValidateDruneFCoEBootCode);
ILT_BOOTCODE_CHECK(ValidateDruneiSCSIBootCode);
#undef ILT_BOOTCODE_CHECK
uint32_t GetILTImageBuildDate(const void *table, FlashImageVersionInfo *record, uint32_t size);

// Newer FC-family components and component versions.
uint32_t ValidateFenokImageComponents(const void *image, uint32_t expected, uint32_t card_type,
                                      FlashImageVersionInfo *record, FlashUpdateAdapterInfo adapter, uint32_t size);
uint32_t ValidateTulpImageComponents(const void *image, uint32_t expected, uint32_t card_type,
                                     FlashComponentVersionInfo *record, FlashUpdateAdapterInfo adapter,
                                     uint32_t size);
uint32_t ValidateGenericImageComponents(const void *image, FlashComponentVersionInfo *record,
                                        const FlashUpdateAdapterInfo *adapter, uint32_t size);
uint32_t ValidateFenokImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                             const FlashUpdateAdapterInfo *adapter, uint32_t size);
uint32_t ValidateGenericImages(const ILT_Region_t *region, const void *image, FlashComponentVersionInfo *record,
                               const FlashUpdateAdapterInfo *adapter, uint32_t size);
uint32_t GetFlashImageComponentVersion(const ILT_Region_t *region, const void *image,
                                       FlashComponentVersionInfo *record, const FlashUpdateAdapterInfo *adapter,
                                       uint32_t size);
uint32_t GetFenokImageVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t device_id,
                               uint32_t size);
uint32_t GetImageBootCodesVersion(const uint8_t *chain, FlashComponentVersionInfo *record, uint16_t device_id,
                                  uint32_t size);
uint32_t ValidateFenokFCBootCode(const void *image, const ILT_Region_t *region, uint16_t device_id,
                                 FlashImageVersionInfo *record, uint32_t size);
uint32_t ValidateTulpFCBootCode(const void *image, const ILT_Region_t *region, uint16_t device_id,
                                FlashComponentVersionInfo *record, uint32_t size);
uint32_t GetFCBootCodeVersion(const void *image, const ILT_Region_t *region, uint16_t device_id,
                              FlashComponentVersionInfo *record, uint32_t size);
uint32_t ValidateTulpSignatureRegion(const void *image, const ILT_Region_t *region,
                                     FlashComponentVersionInfo *record, uint32_t size);
#define ILT_FENOK_READER(name)                                                                                     \
    uint32_t name(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record, uint32_t size)
ILT_FENOK_READER(ValidateFenokMpiFw);
ILT_FENOK_READER(ValidateFenokPepFw);
ILT_FENOK_READER(ValidateFenokPepSoftROM);
ILT_FENOK_READER(ValidateFenokSignatureRegion);
ILT_FENOK_READER(ValidateFenokTrunkingPepFw);
#undef ILT_FENOK_READER
#define ILT_COMPONENT_READER(name)                                                                                 \
    uint32_t name(const void *image, const ILT_Region_t *region, FlashComponentVersionInfo *record, uint32_t size)
ILT_COMPONENT_READER(ValidateMpiFw);
ILT_COMPONENT_READER(ValidateMPISoftROM);
ILT_COMPONENT_READER(ValidatePepFw);
ILT_COMPONENT_READER(ValidatePEPSoftROM);
ILT_COMPONENT_READER(GetPepFwVersion);
ILT_COMPONENT_READER(GetPEPSoftROMVersion);
ILT_COMPONENT_READER(ValidatePEPBoardConfig);
ILT_COMPONENT_READER(ValidateFwPreloadArea);
ILT_COMPONENT_READER(ValidateFcBoardConfig);
ILT_COMPONENT_READER(ValidatePCIeSerdes);
ILT_COMPONENT_READER(ValidateFcSoftROM);
#undef ILT_COMPONENT_READER

} // extern "C"

// Field readers of the table's entries.
inline const uint8_t *ilt_bytes(const void *p) { return static_cast<const uint8_t *>(p); }
inline uint16_t ilt_region_code(const ILT_Region_t *r) { return fi_le16(ilt_bytes(r)); }
inline uint8_t ilt_region_ver_len(const ILT_Region_t *r) { return ilt_bytes(r)[2]; }
inline uint8_t ilt_region_ver(const ILT_Region_t *r, int part) { return ilt_bytes(r)[3 + part]; }
inline uint16_t ilt_region_off_low(const ILT_Region_t *r) { return fi_le16(ilt_bytes(r) + 6); }
inline uint16_t ilt_region_off_high(const ILT_Region_t *r) { return fi_le16(ilt_bytes(r) + 8); }
inline uint16_t ilt_region_len_low(const ILT_Region_t *r) { return fi_le16(ilt_bytes(r) + 10); }
inline uint16_t ilt_region_len_high(const ILT_Region_t *r) { return fi_le16(ilt_bytes(r) + 12); }
inline uint32_t ilt_region_offset(const ILT_Region_t *r)
{
    return (uint32_t)ilt_region_off_low(r) + (uint32_t)ilt_region_off_high(r) * 65536u;
}
inline uint32_t ilt_region_size(const ILT_Region_t *r)
{
    return (uint32_t)ilt_region_len_low(r) + (uint32_t)ilt_region_len_high(r) * 65536u;
}
inline uint16_t ilt_region_card_type(const ILT_Region_t *r) { return fi_le16(ilt_bytes(r) + 14); }
inline uint16_t ilt_region_chip_rev(const ILT_Region_t *r) { return fi_le16(ilt_bytes(r) + 16); }

// The table's structure inside size bytes of the image: N at most 256 and
// the header, the region entries and the time stamp inside it.
bool ilt_entries_fit(const void *image, uint64_t size);
// That, and the card-type header and every list with its entries inside
// it, E at most 1024 for every list.
bool ilt_table_fits(const void *image, uint64_t size);
// The region's component when offset and size lie inside the image and
// the component holds at least need bytes; null otherwise.
const uint8_t *ilt_component(const void *image, uint64_t size, const ILT_Region_t *region, uint64_t need);

// The boot-code version walk shared by the families: per boot-code kind
// and image type the record field (a byte offset into the record) that
// takes the image's code revision, and the lines logged with it.
enum : uint8_t { ILT_IMG_BIOS = 1, ILT_IMG_PXE = 2, ILT_IMG_FCODE = 4, ILT_IMG_EFI = 8 };
struct IltBootRow {
    uint16_t kind;  // 0 in the FC walks: any id of the walk's list
    uint8_t types;  // ILT_IMG_ bits the row takes
    uint16_t field; // offset of major, minor in the record
    const char *line;
    const char *kind_line; // null: none
    bool minor_first;      // the line prints the minor number first
};
struct IltBootWalk {
    const char *enter;
    const char *unreadable;
    const char *unknown;
    const char *invalid; // with the kind
    const char *last;
    const char *closing; // with the walk's result
    const IltBootRow *rows;
    size_t row_count;
    const uint16_t *ids; // the FC walks' device ids; null for the converged walks
    size_t id_count;
    bool pxe_unknown = false; // a PXE image is an image of unknown type
};
uint32_t ilt_boot_walk(const IltBootWalk &walk, const uint8_t *chain, uint8_t *record, uint16_t kind, uint32_t size);
// A boot-code region's check: the chain's headers, its version walk and
// (when a line is given) the flash layout table locator after the chain.
using IltHeaderCheck = uint32_t (*)(const uint8_t *, uint16_t, uint32_t);
using IltVersionWalk = uint32_t (*)(const uint8_t *, FlashImageVersionInfo *, uint16_t, uint32_t);
struct IltBootCheck {
    const char *device_line; // logged first, with the kind; null: none
    IltHeaderCheck headers;
    IltVersionWalk walk;
    const char *headers_failed;
    const char *walk_failed;
    const char *locator_failed; // null: no locator check after the chain
    uint16_t walk_kind = 0;     // the kind the walk is told; 0: the kind checked
};
uint32_t ilt_boot_check(const IltBootCheck &b, const void *image, const ILT_Region_t *region, uint16_t kind,
                        FlashImageVersionInfo *record, uint32_t size);
// Copies the table of source into destination (size bytes each) and
// stamps it; 0 when the table does not fit.
uint32_t ilt_stamp_table(void *destination, const void *source, uint32_t size, bool word_always);
// The chain of a boot-code region: the component when it lies inside the
// image, its length in *length.
const uint8_t *ilt_chain(const void *image, uint32_t size, const ILT_Region_t *region, uint32_t *length);

// One region code of a family's region check: the component check (null:
// none), the status a failed check gives and the lines logged before the
// check and after a success (null: none). arg is the adapter's chip
// revision or its FC device id, as the family needs.
struct IltCtx {
    const ILT_Region_t *region;
    const void *image;
    void *record;
    uint32_t arg;
    uint32_t size;
};
struct IltDispatch {
    uint16_t code;
    uint32_t (*check)(const IltCtx &);
    int32_t status;
    const char *before;
    const char *after;
};
// The row of the region's code decides; a code without a row logs unknown
// and passes.
uint32_t ilt_dispatch(const IltDispatch *rows, size_t count, const char *unknown, const IltCtx &c);
