// Firmware tables and templates: the firmware preload table's version
// record, and the ".dat" text exchange of the small flash data areas
// (tokenizer, template lookup, writer, validators, area builders, FEC and
// credit-recovery settings of the board configuration).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "../core/core.h"

// One per process, kept between a read and FreeFwPreloadVersion.
struct FwPreloadVersion {
    uint32_t Signature;
    uint8_t AdapterVersion[3]; // major, minor, sub
    uint8_t FileVersion[3];
    uint16_t SubVendorId;
    uint16_t SubSystemId;
};
static_assert(offsetof(FwPreloadVersion, AdapterVersion) == 4, "FwPreloadVersion");
static_assert(offsetof(FwPreloadVersion, FileVersion) == 7, "FwPreloadVersion");
static_assert(offsetof(FwPreloadVersion, SubVendorId) == 10, "FwPreloadVersion");
static_assert(offsetof(FwPreloadVersion, SubSystemId) == 12, "FwPreloadVersion");
static_assert(sizeof(FwPreloadVersion) == 16, "FwPreloadVersion");

// The SerDes (FC board configuration) table's signatures, versions and
// entry count of the adapter and of a file; one per thread, kept between a
// read and FreeSerdesVersion.
struct SerdesVersionPair {
    uint8_t FileSignature[4];
    uint8_t AdapterSignature[4];
    uint8_t Adapter[3]; // major, minor, sub
    uint8_t File[3];
    uint16_t EntryCount; // from whichever side was read last
};
static_assert(offsetof(SerdesVersionPair, AdapterSignature) == 4, "SerdesVersionPair");
static_assert(offsetof(SerdesVersionPair, Adapter) == 8, "SerdesVersionPair");
static_assert(offsetof(SerdesVersionPair, File) == 11, "SerdesVersionPair");
static_assert(offsetof(SerdesVersionPair, EntryCount) == 14, "SerdesVersionPair");
static_assert(sizeof(SerdesVersionPair) == 16, "SerdesVersionPair");

// The flash layout table as stored in flash (little-endian): header, then
// 16-byte entries. The entry count is bits 4 to 11 of Length.
#pragma pack(push, 1)
struct FlashLayoutEntry {
    uint8_t RegionCode;
    uint8_t Reserved1;
    uint8_t Attribute;
    uint8_t Reserved2;
    uint32_t Length;
    uint32_t Offset;
    uint8_t Reserved3[4];
};
struct FlashLayoutTable {
    uint16_t Version;
    uint16_t Length; // bytes of the entry array
    uint16_t Checksum;
    uint8_t Reserved[2];
    FlashLayoutEntry Entry[1];
};
#pragma pack(pop)
static_assert(sizeof(FlashLayoutEntry) == 16, "FlashLayoutEntry");
static_assert(offsetof(FlashLayoutEntry, Length) == 4, "FlashLayoutEntry");
static_assert(offsetof(FlashLayoutEntry, Offset) == 8, "FlashLayoutEntry");
static_assert(offsetof(FlashLayoutTable, Checksum) == 4, "FlashLayoutTable");
static_assert(offsetof(FlashLayoutTable, Entry) == 8, "FlashLayoutTable");
// The table is read as 4,096 bytes; nothing past them belongs to it.
#define FLASH_LAYOUT_TABLE_SIZE 4096u

// Template kinds: the number of a template file.
#define FWAREA_TMPL_FWAREA 0u          // preload table, chip kind 12
#define FWAREA_TMPL_WANDREL_A0 1u      // preload table, chip kind 15 revision 1
#define FWAREA_TMPL_WANDREL 2u         // preload table, chip kind 15
#define FWAREA_TMPL_SERDES 3u          // SerDes table, up to 16 entries
#define FWAREA_TMPL_SERDES_32 5u       // SerDes table, 17 entries or more
#define FWAREA_TMPL_FWAREA_M8 6u       // preload table, chip kinds 21 and 24
#define FWAREA_TMPL_SERDES_POMET 7u    // SerDes and board configuration, 21 and 24
#define FWAREA_TMPL_PRELOAD_K4 8u      // preload table, chip kind 25
#define FWAREA_TMPL_BOARD_K4 9u        // board configuration, chip kind 25
#define FWAREA_TMPL_PRELOAD_K5 10u     // preload table, chip kind 27
#define FWAREA_TMPL_BOARD_K5 11u       // board configuration, chip kind 27

// Line classes of the tokenizer.
#define FWAREA_LINE_SKIP 0x1u
#define FWAREA_LINE_TEXT 0x2u
#define FWAREA_LINE_NUMBER 0x4u

// Keyword bits of the firmware-area classifier.
#define FWA_KEY_LENGTH 0x10u // "serial number", "length (dwords)", "BB_SC_N"
#define FWA_KEY_CHECKSUM 0x20u
#define FWA_KEY_SSVID 0x40u
#define FWA_KEY_SSDID 0x80u
#define FWA_KEY_SIGNATURE 0x100u
#define FWA_KEY_VER_MINOR 0x200u
#define FWA_KEY_VER_MAJOR 0x400u
#define FWA_KEY_VER_SUBMINOR 0x800u
#define FWA_KEY_SERDES_ENTRIES 0x1000u
#define FWA_KEY_FEC 0x2000u
#define FWA_KEY_BBCR_ENABLE 0x4000u
#define FWA_KEY_TRAINING 0x8000u

// Keyword bits of the board-configuration classifier.
#define BRD_KEY_CHECKSUM 0x10u
#define BRD_KEY_VERSION 0x20u
#define BRD_KEY_FEATURE_EXCLUSIVE 0x40u
#define BRD_KEY_SIGNATURE 0x80u
#define BRD_KEY_SSVID 0x1000u
#define BRD_KEY_SSDID 0x2000u

// Keyword bits of the flash-jump-table classifier.
#define FJT_KEY_CHECKSUM 0x10u
#define FJT_KEY_SSVID 0x20u
#define FJT_KEY_SSDID 0x40u
#define FJT_KEY_SIGNATURE 0x80u
#define FJT_KEY_MINOR 0x100u
#define FJT_KEY_MAJOR 0x200u
#define FJT_KEY_TEST 0x800u

// Statuses of the readers, writer and builders.
#define FWAREA_ERR_OPEN 1u
#define FWAREA_ERR_READ 2u
#define FWAREA_ERR_NO_DEVICE 8u
#define FWAREA_ERR_MISMATCH 11u // subsystem id mismatch; a template line the writer cannot use
#define FWAREA_ERR_CHECKSUM 12u
#define FWAREA_ERR_EMPTY 13u
#define FWAREA_ERR_CHECKSUM_ZERO 14u
#define FWAREA_ERR_MALFORMED 15u
#define FWAREA_ERR_SIGNATURE 35u
#define FWAREA_ERR_NO_MEMORY 115u
#define FWAREA_ERR_NO_TEMPLATE 194u
#define FWAREA_ERR_VERSION 354u
#define FWAREA_ERR_NO_RECORD 364u

// Signatures of the areas, as 32-bit little-endian numbers.
#define FWAREA_SIG_SERDES 0x5343465Au
#define FWAREA_SIG_PRELOAD_FC 0xCABA3821u
#define FWAREA_SIG_PRELOAD_FCOE 0xCABA4821u
#define FWAREA_SIG_PRELOAD_POMET 0xCABA8030u
#define FWAREA_SIG_PRELOAD_FENOK 0x544F5652u
#define FWAREA_SIG_PRELOAD_TULP 0x54554C4Au
#define FWAREA_SIG_FJT_POMET 0x464A5400u
#define FWAREA_SIG_FJT_FENOK 0x504B474Eu
#define FWAREA_SIG_SERDES_FENOK 0x27534C55u
#define FWAREA_SIG_SERDES_TULP 0x28534C55u
#define FWAREA_SIG_PEP_BOARD 0x5F4C545Fu
#define FWAREA_SIG_BOARD_FENOK 0x27464243u
#define FWAREA_SIG_MPI_FENOK 0x4D50493Au
#define FWAREA_SIG_BOARD_POMET 0x42434647u
#define FWAREA_SIG_BOARD_TULP 0x28464243u

// The writer's running position in an area.
struct FwAreaOffset {
    int32_t Byte;
    int32_t Bit; // 0..7
};

// Credit-recovery access of the board configuration: the port (0 all),
// the mode (1 write) and per port its enable flag and BB_SC_N value.
#pragma pack(push, 1)
struct BbcrDataInfo {
    uint8_t PortNumber;
    uint8_t AccessMode;
    struct {
        uint8_t Enable;
        uint8_t ScN;
    } Port[4];
};
#pragma pack(pop)
static_assert(sizeof(BbcrDataInfo) == 10, "BbcrDataInfo");

struct FecDataInfo;

extern "C" {

// The flash layout table and the shared region buffer (per thread: an
// operation reads a whole region into it and releases it before it
// returns).
extern thread_local uint8_t *g_ptrOptionROMData;
uint32_t ValidateFlashLayout(const uint16_t *table);
FlashLayoutEntry *GetFlashLayoutEntryByRegionCode(FlashLayoutTable *table, int32_t region);
uint16_t GetFlashLayoutVersion(const FlashLayoutTable *table);
void DestroyFlashLayout(FlashLayoutTable **table);
uint8_t *GetOptionRomRegionBuffer(void);
void FreeOptionRomRegionBuffer(void);

// Firmware preload table versions (side 0 adapter, 1 file); `size` is the
// table buffer's, and a field outside it is not recorded.
uint32_t RetrieveFwPreloadVersion(const CoreDevice *dev, const uint8_t *table, uint32_t side, uint32_t size);
uint32_t RetrieveFwPreloadSignature(const CoreDevice *dev, const uint8_t *table, uint32_t side, uint32_t size);
uint32_t GetFwPreloadVersionFromAdapter(CoreDevice *dev);
FwPreloadVersion *GetFwPreloadVersion(void);
void FreeFwPreloadVersion(void);
uint32_t GetFwPreloadSignatureFromFile(void);
uint32_t GetFwPreloadVersionFromFile(CoreDevice *dev, const char *path);
// The versions compared as texts: negative when the adapter's sorts before
// the file's (the file counts as newer), 0 when equal.
int32_t CompareFwPreloadVersion(void);
void PrintFwPreloadVersionFromAdapter(const CoreDevice *dev);
void PrintFwPreloadVersionFromFile(const CoreDevice *dev);
uint32_t DisplayAdapterFwPreloadTablesVersion(CoreDevice *dev);

// SerDes (FC board configuration) table versions (side 0 adapter, any
// other the file).
uint32_t RetrieveSerdesVersion(const CoreDevice *dev, const uint8_t *table, uint32_t side, uint32_t size);
SerdesVersionPair *GetSerdesVersion(void);
void FreeSerdesVersion(void);
uint32_t GetSerdesVersionFromAdapter(const CoreDevice *dev);
uint32_t GetSerdesVersionFromFile(const CoreDevice *dev, const char *path);
// Positive when the file's "major.minor" text sorts after the adapter's.
int32_t CompareSerdesTableVersion(void);
void PrintSerdesPreloadVersionFromAdapter(const CoreDevice *dev);
void PrintSerdesPreloadVersionFromFile(const CoreDevice *dev);
uint32_t DisplayAdapterSerdesTablesVersion(CoreDevice *dev);

// SerDes and FC board configuration saves and updates.
uint32_t SaveSerdesParametersToDatFile(CoreDevice *dev, uint32_t region, const char *path);
uint32_t UpdateSerdesTableFromDatFile(CoreDevice *dev, uint32_t region, const char *path);
uint32_t UpdateSerdesTableToAllHBAsFromFile(const char *path);

// Firmware preload table saves and updates.
uint32_t SaveFwAreaDataToFile(CoreDevice *dev, const char *path);
uint32_t SaveDbgFwAreaDataToFile(CoreDevice *dev, uint32_t region, const char *dump, const char *path);
uint32_t UpdateFWPreloadTableToAllHBAs(const char *name, uint32_t selector, uint32_t ssdid);

// One named region written from a ".dat" file, on one adapter or on all.
uint32_t UpdateSpecificFlashRegionFromFile(CoreDevice *dev, uint32_t region, const char *path);
uint32_t UpdateFirmwareTableFromFileToAllAdapters(uint32_t region, const char *path);
uint32_t UpdateAllHBAsWithSpecificFlashRegionFromFile(uint32_t region, const char *path);

// Manufacturing updates by family code (port handlers) and over the device
// list with a subsystem device id filter (0xFFFF all), the writers only
// they use, and the RISC clock display.
uint32_t PDWKUpdateFirmwarePreloadTableFromFileToPometHBAPort(CoreDevice *dev, const char *path, uint32_t family);
uint32_t PDWKUpdateFirmwarePreloadTableFromFileToFCHBAPort(CoreDevice *dev, const char *path, uint32_t family);
uint32_t PDWKUpdateFirmwarePreloadTableFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t family);
uint32_t PDWKUpdateFCBoardConfigFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t family);
uint32_t PDWKUpdatePreloadTableJumpAreaFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t family);
uint32_t PDWKUpdateFCSerdesAreaFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t family);
uint32_t PDWKUpdateFirmwarePreloadTableFromFileToAllPometHBAs(const char *path, uint32_t family, uint32_t ssdid);
uint32_t PDWKUpdateFirmwarePreloadTableFromFileToAllFCHBAs(const char *path, uint32_t family, uint32_t ssdid);
uint32_t PDWKUpdateFirmwarePreloadTableFromFileToAllHBAs(const char *path, uint32_t family, uint32_t ssdid);
uint32_t PDWKUpdateFCBoardConfigFromFileToAllHBAs(const char *path, uint32_t family, uint32_t ssdid);
uint32_t PDWKUpdatePreloadTableJumpAreaFromFileToAllHBAs(const char *path, uint32_t family, uint32_t ssdid);
uint32_t PDWKUpdateFCSerdesAreaFromFileToAllHBAs(const char *path, uint32_t family, uint32_t ssdid);
uint32_t UpdateFCBoardCfgFromDatFile(const CoreDevice *dev, uint32_t region, const char *path);
uint32_t UpdateAdapterFlashJumpTableFromFile(CoreDevice *dev, const char *path);
uint32_t GetAdapterCoreSpeedInfo(CoreDevice *dev);
uint32_t DisplayAllAdaptersCoreSpeedInfo(void);

// The MPI configuration (or E-port configuration) parameters of a port,
// read from the adapter into a 112-byte record.
#define MPI_CONFIG_PARAMS_SIZE 112u

// The data-center-bridging settings of one converged port: the record of
// the MPI configuration parameters.
struct DcbParams {
    uint32_t PortAccessNo;   // physical port whose section is read (0 or 1)
    uint32_t DCBXEnable;
    uint32_t SANPriorityCoS;
    uint32_t FCPriorityCoS;  // set by the command line only
    uint32_t PortPauseType;  // 0 disabled, 1 standard, 2 per priority
    uint32_t Reserved[2];    // the reads set the first to 2500
    uint32_t PriorityTxMode; // 1 strict, 0 bandwidth
    uint32_t SANBandwidthPerc;
    uint32_t SANUnusedBwToLAN;
    uint32_t LANUnusedBwToSAN;
    uint32_t Willing;
    uint8_t PriorityGroupBw[8];
    uint8_t iSCSIPriorityCoS;
    uint8_t Unused[55];
};
static_assert(sizeof(DcbParams) == MPI_CONFIG_PARAMS_SIZE, "DcbParams");
static_assert(offsetof(DcbParams, PortPauseType) == 16, "DcbParams");
static_assert(offsetof(DcbParams, Reserved) == 20, "DcbParams");
static_assert(offsetof(DcbParams, PriorityTxMode) == 28, "DcbParams");
static_assert(offsetof(DcbParams, Willing) == 44, "DcbParams");
static_assert(offsetof(DcbParams, PriorityGroupBw) == 48, "DcbParams");
static_assert(offsetof(DcbParams, iSCSIPriorityCoS) == 56, "DcbParams");

uint32_t GetMpiConfigTableParams(CoreDevice *dev, uint8_t *params, uint32_t port);
uint32_t GetV9MMpiConfigTableParams(CoreDevice *dev, uint8_t *params);
uint32_t GetPometEPortConfigTableParams(CoreDevice *dev, uint8_t *params);

// The adapter's firmware preload table, SerDes (board configuration) region
// and MPI configuration written from a file or saved to one.
uint32_t UpdateAdapterFirmwareTableFromFile(CoreDevice *dev, const char *path);
uint32_t UpdateAdapterSerdesRegionFromFile(CoreDevice *dev, const char *path);
uint32_t UpdateAdapterMpiCfgFromDatFile(CoreDevice *dev, const char *path);
uint32_t SaveAdapterFirmwareTableToFile(CoreDevice *dev, const char *path);
uint32_t SaveAdapterSerdesRegionToFile(CoreDevice *dev, const char *path);
uint32_t SaveAdapterMpiCfgToDatFile(CoreDevice *dev, const char *path);

// Template lookup and tokenizer.
uint32_t FindFWAreaTemplateDir(char *path, uint32_t ssdid, uint32_t ssvid, uint32_t kind);
int32_t parseFwAreaDataType(char *line);
int32_t parsePometBoardConfigDataType(char *line);
int32_t parseFJTableDataType(char *line);
int32_t parseHex32DataType(char *line);
uint16_t getFwAreaDataType(void);
uint16_t getHex32DataType(void);
uint32_t getFwAreaDataCharSize(const char *line, int32_t index);
void getFwAreaDataChar(const char *line, uint32_t size, uint8_t *dest);
uint32_t getFwAreaDataNumSize(const char *line, int32_t index);
uint32_t getFwAreaDataNumBufSize(const char *line, uint32_t width, uint8_t pending_byte, uint32_t pending_bits);
void getFwAreaDataNum(uint8_t *dest);
uint32_t getFwAreaDataNumBufUsed(void);
uint32_t GetIndex(const char *text, char c, uint32_t start);
void ignoreWhiteSpace(char *line);
uint32_t updateBufferFromHex32File(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                   uint32_t region);

// Writer and validators.
extern thread_local char g_curStr[256];
// `size` is the area's: a template field past it ends the write with 11.
uint32_t WriteFwAreaBufferToFile(const uint8_t *buffer, const char *tmpl, const char *path, uint32_t ssdid,
                                 uint32_t ssvid, uint32_t size);
uint32_t BuildFwAreaPrefixStringFromFile(FILE *tmpl, FILE *out, uint32_t *bytes, uint32_t *bits, uint32_t ssdid,
                                         uint32_t ssvid);
void initialize_FwAreaOffset(FwAreaOffset *pos);
void inc_FwAreaOffset(uint32_t bytes, uint32_t bits, FwAreaOffset *pos);
uint32_t RetrieveFwAreaData(const uint8_t *buffer, const FwAreaOffset *pos, uint32_t bit, uint32_t lsb_first);
uint32_t ValidateFwAreaBufferForSaveToFileOperation(const CoreDevice *dev, const char *tmpl, uint8_t *buffer,
                                                    uint32_t size, uint32_t region);
// `buffer` holds `size` bytes (the region's size).
uint32_t ValidateFirmwareDataFile(const CoreDevice *dev, uint32_t region, const char *path, uint8_t *buffer,
                                  uint32_t size);
uint32_t PopulateFwPreloadTableBufferReadFromFile(const CoreDevice *dev, uint32_t region, uint32_t size,
                                                  const char *path);
uint8_t *GetOptionRomBufferReadFromFile(void);
void FreeOptionRomBufferReadFromFile(void);

uint32_t isSerdesImage(uint32_t signature);
uint32_t isFirmwarePreloadFCImage(uint32_t signature);
uint32_t isFirmwarePreloadFCoEImage(uint32_t signature);
uint32_t isPometFirmwarePreloadImage(uint32_t signature);
uint32_t isFenokFirmwarePreloadImage(uint32_t signature);
uint32_t isTulpFirmwarePreloadImage(uint32_t signature);
uint32_t isPometFJTableImage(uint32_t signature);
uint32_t isFenokFJTableImage(uint32_t signature);
uint32_t isFenokSerdesImage(uint32_t signature);
uint32_t isTulpSerdesImage(uint32_t signature);
uint32_t isPEPBoardConfigImage(uint32_t signature);
uint32_t Compute32BitsChecksum(const uint8_t *buffer, uint32_t length);
uint32_t Compute16BitsChecksum(uint16_t *words, uint32_t length);
uint32_t PreserveFirmwarePreloadData(uint8_t *table, const uint8_t *old_table);
uint32_t PreservePometFirmwarePreloadData(uint32_t kind, uint8_t *table, const uint8_t *old_table);

// Area builders.
uint32_t updateFwAreaBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                            uint32_t region);
uint32_t updatePometSerdesTableBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                      uint32_t unused);
uint32_t updatePometFCBoardCfgBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                     uint32_t unused);
uint32_t updateFlashJumpTableBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                    uint32_t unused);
uint32_t updatePEPBoardConfigBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                    uint32_t region);
uint32_t GetPEPBoardConfigBufferFromFile(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                         uint32_t region);
uint32_t updateFlashLayoutTableBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                      uint32_t unused);
uint32_t updatePometBoardConfigBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                      uint32_t unused);

// FEC and credit-recovery settings in a copy of the board configuration.
uint32_t AccessAdapterFECSettings(CoreDevice *dev, FecDataInfo *info, uint8_t *image, uint32_t size,
                                  uint32_t region);
uint32_t AccessAdapterBBCRSettings(CoreDevice *dev, BbcrDataInfo *info, uint8_t *image, uint32_t size);

} // extern "C"
