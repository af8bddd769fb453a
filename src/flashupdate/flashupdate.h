// Flash update engine: the flash region primitives, the converged-image
// version record and its readers, and the flash memo block.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../core/core.h"

#include <mutex>

// Held from a flash region read to the end of its write-back and image-status
// switch. Lock order: an adapter's configuration mutex first, then this one,
// never the other way round.
std::recursive_mutex &FlashWriteLock();

// The process's online-update mode (ofu_enabled of the access library) as a
// scope found it. A capabilities query switches the mode on for every
// adapter, and only the end of an update session switches it off: a scope
// that asks for the capabilities puts back the mode it found once it is
// done, so that no other adapter's firmware writes come to need a token,
// unless ended() says that the scope's session has ended and left the mode
// as the end set it. Saved and put back under the flash write lock.
class OnlineModeKept {
  public:
    OnlineModeKept() : hold_(FlashWriteLock()), was_(ofu_enabled) {}
    ~OnlineModeKept()
    {
        if (!ended_)
            ofu_enabled = was_;
    }
    OnlineModeKept(const OnlineModeKept &) = delete;
    OnlineModeKept &operator=(const OnlineModeKept &) = delete;

    void ended() { ended_ = true; }

  private:
    std::lock_guard<std::recursive_mutex> hold_;
    uint8_t was_;
    bool ended_ = false;
};

// The adapter's flash region list as the access library fills it: layout
// length, entry count, then a code and a size per entry.
struct OptionRomRegionInfo {
    uint32_t LayoutLength;
    uint32_t EntryCount;
    struct {
        uint32_t Region;
        uint32_t Size;
    } Entry[1];
};
static_assert(sizeof(OptionRomRegionInfo) == 16, "OptionRomRegionInfo");

// The user flash request: what the next update is for.
#define FU_REQ_FILE_NAME 256
struct UserOptionROMRequest {
    uint32_t Region; // 0xFF whole image, 0 option ROM, 1 firmware, ...
    char FileName[FU_REQ_FILE_NAME];
    uint32_t FileSize;
    uint32_t ActivateFw;
};
static_assert(sizeof(UserOptionROMRequest) == 268, "UserOptionROMRequest");
static_assert(offsetof(UserOptionROMRequest, FileSize) == 260, "UserOptionROMRequest");

// Per thread, so a request and the update that reads it stay on one worker.
extern "C" thread_local UserOptionROMRequest *g_ptrOptionROMRequest;

#define FU_REGION_ALL 0xFFu
#define FU_REGION_OPTION_ROM 0x00u
#define FU_REGION_BOOT 0x07u
#define FU_REGION_FCOE_FW 0xA4u

// Statuses of the update paths.
#define FU_OK 0u
#define FU_ERR_OPEN 1u
#define FU_ERR_FW_SIZE 30u
#define FU_ERR_BOOT_SIZE 31u
#define FU_ERR_IMAGE_SIZE 32u
#define FU_ERR_UNREADABLE 33u
#define FU_ERR_WRITE 34u
#define FU_REBOOT_REQUIRED 201u

// Statuses of the region primitives and the version readers.
#define FU_ERR_NO_DEVICE 8u
#define FU_ERR_NOT_APPLICABLE 7u
#define FU_ERR_INVALID_MEMO_BLOCK 35u
#define FU_ERR_REGION_READ 36u
#define FU_ERR_REGION_MISSING 37u
#define FU_ERR_REGION_LIST 38u
#define FU_ERR_NO_MEMORY 115u
#define FU_ERR_BAD_OUTPUT 135u
#define FU_ERR_VIRTUAL_PORT 286u

// Version record of an update: the adapter's (existing) versions and an
// image's (new) ones side by side, one byte per version part. The image
// validators fill the new side; Fenok images file their PEP firmware under
// EDC and their PEP soft ROM under boot loader.
struct CnaImageVersions {
    uint8_t ExistingPxeBoot[2]; // NIC BIOS (PXE)
    uint8_t NewPxeBoot[2];
    uint8_t ExistingNicFCode[2];
    uint8_t NewNicFCode[2];
    uint8_t ExistingNicEfi[2];
    uint8_t NewNicEfi[2];
    uint8_t ExistingIscsiEfi[2];
    uint8_t NewIscsiEfi[2];
    uint8_t ExistingIscsiFCode[2];
    uint8_t NewIscsiFCode[2];
    uint8_t ExistingIscsiBios[2];
    uint8_t NewIscsiBios[2];
    uint8_t ExistingFcBios[2]; // the FCoE function's on the first converged families
    uint8_t NewFcBios[2];
    uint8_t ExistingFcFCode[2];
    uint8_t NewFcFCode[2];
    uint8_t ExistingFcEfi[2];
    uint8_t NewFcEfi[2];
    uint8_t ExistingFcoeBios[2]; // Pomet and Drune
    uint8_t NewFcoeBios[2];
    uint8_t ExistingFcoeFCode[2];
    uint8_t NewFcoeFCode[2];
    uint8_t ExistingFcoeEfi[2];
    uint8_t NewFcoeEfi[2];
    uint8_t ExistingFcFirmware[3];
    uint8_t NewFcFirmware[3];
    uint8_t Reserved5[6];
    uint8_t ExistingMpiFirmware[3];
    uint8_t NewMpiFirmware[3];
    uint8_t ExistingEdcFirmware[3]; // Fenok: PEP firmware
    uint8_t NewEdcFirmware[3];
    uint8_t ExistingMbi[3];
    uint8_t NewMbi[3];
    uint8_t ExistingMpiCfgParams[3];
    uint8_t NewMpiCfgParams[3];
    uint8_t ExistingBootloader[3]; // Fenok: PEP soft ROM
    uint8_t NewBootloader[3];
    uint8_t ExistingCrbInit[3];
    uint8_t NewCrbInit[3];
    uint8_t ExistingPegtune[3];
    uint8_t NewPegtune[3];
    uint8_t ExistingNicFirmware[3];
    uint8_t NewNicFirmware[3];
    uint8_t BuildMonth;
    uint8_t BuildDay;
    uint16_t BuildYear;
    uint8_t ExistingFfvMajor;
    uint8_t ExistingFfvMinor;
    uint8_t Reserved8;
    uint8_t ExistingFfvBuild;
    uint8_t NewFfv[4]; // the layout table's bytes 21, 22, 24, 23
    uint8_t Reserved9[2];
    uint8_t ActivationLevel;
    uint8_t Reserved10;
    uint16_t IltVersion;
};
static_assert(sizeof(CnaImageVersions) == 126, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewPxeBoot) == 2, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewNicFCode) == 6, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewNicEfi) == 10, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewIscsiEfi) == 14, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewIscsiFCode) == 18, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewIscsiBios) == 22, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, ExistingFcBios) == 24, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewFcBios) == 26, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, ExistingFcFCode) == 28, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewFcFCode) == 30, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, ExistingFcEfi) == 32, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewFcEfi) == 34, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewFcoeBios) == 38, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewFcoeFCode) == 42, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewFcoeEfi) == 46, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, ExistingFcFirmware) == 48, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewFcFirmware) == 51, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewMpiFirmware) == 63, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewEdcFirmware) == 69, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, ExistingMbi) == 72, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewMbi) == 75, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewMpiCfgParams) == 81, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewBootloader) == 87, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, ExistingCrbInit) == 90, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewCrbInit) == 93, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewPegtune) == 99, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewNicFirmware) == 105, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, BuildMonth) == 108, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, BuildYear) == 110, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, ExistingFfvMajor) == 112, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, ExistingFfvBuild) == 115, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, NewFfv) == 116, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, ActivationLevel) == 122, "CnaImageVersions");
static_assert(offsetof(CnaImageVersions, IltVersion) == 124, "CnaImageVersions");
// The image validators' name for it.
typedef CnaImageVersions FlashImageVersionInfo;

// Versions of every flash component of an adapter or an image at fixed
// byte positions (the daemon allocates and reads it): one byte per part,
// most significant first; positions not named stay zero. An image's
// record also carries its layout table's MBI, FFV, build date,
// activation level and table version.
#pragma pack(push, 1)
struct FlashComponentVersions {
    uint8_t Mbi[3];        // the image layout table's bytes 13, 14, 15
    uint8_t Ffv[4];        // the table's bytes 21, 22, 23, 24
    uint8_t BuildMonth;
    uint8_t BuildDay;
    uint8_t Reserved0;
    uint16_t BuildYear;
    uint8_t Reserved1[7];
    uint8_t PepFirmware[4];
    uint8_t Reserved4[2];
    uint8_t PepSoftRom[4];
    uint8_t Reserved5[2];
    uint8_t PepBoardConfig[4];
    uint8_t Reserved6[2];
    uint8_t FwPreload[4];
    uint8_t Reserved7[2];
    uint8_t FcBoardConfig[4];
    uint8_t Reserved8[2];
    uint8_t MpiFirmware[4];
    uint8_t Reserved9[2];
    uint8_t MpiSoftRom[4];
    uint8_t Reserved10[2];
    uint8_t PcieSerdes[4];
    uint8_t Reserved11[2];
    uint8_t FcSoftRom[4];
    uint8_t Reserved12[2];
    uint8_t RiscFirmware[3];
    uint8_t Reserved13[2];
    uint8_t Bios[3];
    uint8_t Reserved14[2];
    uint8_t FCode[3];
    uint8_t Reserved15[2];
    uint8_t Efi[3];
    uint8_t Reserved16[2];
    uint8_t BiosExp[3];
    uint8_t Reserved17[2];
    uint8_t FCodeExp[3];
    uint8_t Reserved18[2];
    uint8_t EfiExp[3];
    uint8_t Reserved19[2];
    uint8_t SignatureRegion[3];
    uint8_t Reserved20[2];
    uint8_t CrbInit[3];
    uint8_t Reserved21;
    uint8_t Pegtune[3];
    uint8_t Reserved22;
    uint8_t ActivationLevel;
    uint16_t IltVersion;
    uint8_t Reserved23[128];
};
#pragma pack(pop)
static_assert(sizeof(FlashComponentVersions) == 252, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, Mbi) == 0, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, Ffv) == 3, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, BuildMonth) == 7, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, BuildDay) == 8, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, BuildYear) == 10, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, PepFirmware) == 19, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, PepSoftRom) == 25, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, PepBoardConfig) == 31, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, FwPreload) == 37, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, FcBoardConfig) == 43, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, MpiFirmware) == 49, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, MpiSoftRom) == 55, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, PcieSerdes) == 61, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, FcSoftRom) == 67, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, RiscFirmware) == 73, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, Bios) == 78, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, FCode) == 83, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, Efi) == 88, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, BiosExp) == 93, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, FCodeExp) == 98, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, EfiExp) == 103, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, SignatureRegion) == 108, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, CrbInit) == 113, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, Pegtune) == 117, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, ActivationLevel) == 121, "FlashComponentVersions");
static_assert(offsetof(FlashComponentVersions, IltVersion) == 122, "FlashComponentVersions");
typedef FlashComponentVersions FlashComponentVersionInfo;

// The adapter being updated as the update drivers describe it; passed by
// value. The image walks read the FC device id and the chip revision.
struct SubsysInfoRecord {
    uint32_t SubsysVendorId;
    uint32_t SubsysDeviceId;
    uint32_t Instance;
    uint32_t RequestedRegion; // 0xFF: every region
    uint32_t Reserved;
    uint16_t FcDeviceId;
    uint16_t ChipRevision;
    char Model[32];
    uint8_t Rest[1240];
};
static_assert(sizeof(SubsysInfoRecord) == 1296, "SubsysInfoRecord");
static_assert(offsetof(SubsysInfoRecord, FcDeviceId) == 20, "SubsysInfoRecord");
static_assert(offsetof(SubsysInfoRecord, ChipRevision) == 22, "SubsysInfoRecord");
static_assert(offsetof(SubsysInfoRecord, Model) == 24, "SubsysInfoRecord");
typedef SubsysInfoRecord FlashUpdateAdapterInfo;

// The flash memo block at the start of its region; numbers little-endian.
struct SFlashMemoBlock {
    char Signature[4]; // "FMBS"
    uint32_t TableLength; // 32-bit words
    uint32_t TableVersion;
    uint32_t Checksum;
    uint8_t FamilyFirmwareVersion[4];
    uint8_t MultiBootVersion[3];
    uint8_t Reserved;
    char BuildDate[8];
    char ToolId[4];
    uint16_t UpdateYear;
    uint8_t UpdateMonth;
    uint8_t UpdateDay;
    uint8_t UpdateHour;
    uint8_t UpdateMinute;
    uint8_t UpdateSecond;
    uint8_t ActivationLevel;
    uint8_t ToolVersion[4];
};
static_assert(sizeof(SFlashMemoBlock) == 48, "SFlashMemoBlock");
static_assert(offsetof(SFlashMemoBlock, Checksum) == 12, "SFlashMemoBlock");
static_assert(offsetof(SFlashMemoBlock, FamilyFirmwareVersion) == 16, "SFlashMemoBlock");
static_assert(offsetof(SFlashMemoBlock, MultiBootVersion) == 20, "SFlashMemoBlock");
static_assert(offsetof(SFlashMemoBlock, BuildDate) == 24, "SFlashMemoBlock");
static_assert(offsetof(SFlashMemoBlock, ToolId) == 32, "SFlashMemoBlock");
static_assert(offsetof(SFlashMemoBlock, UpdateYear) == 36, "SFlashMemoBlock");
static_assert(offsetof(SFlashMemoBlock, UpdateSecond) == 42, "SFlashMemoBlock");
static_assert(offsetof(SFlashMemoBlock, ActivationLevel) == 43, "SFlashMemoBlock");
static_assert(offsetof(SFlashMemoBlock, ToolVersion) == 44, "SFlashMemoBlock");

// Memo block regions by chip kind.
#define FU_MEMO_REGION_K24 0x89u
#define FU_MEMO_REGION 0xDFu
#define FU_MEMO_REGION_SECONDARY 0x124u
#define FU_FIRMWARE_REGION 0x01u
#define FU_MBI_BLOCK_OFFSET 0x3FFC0u
#define FU_MBI_BLOCK_SIZE 64u

struct PepVersionPair;

extern "C" {

// Configuration-area stamping with the adapter's subsystem ids.
uint32_t UpdateFWAPreloadBuffer(uint8_t *buffer, uint32_t size, const SubsysInfoRecord *identity);
uint32_t UpdateFBCBuffer(uint8_t *buffer, uint32_t size, const SubsysInfoRecord *identity);
uint32_t UpdatePEPBrdCfgBuffer(uint8_t *buffer, uint32_t size, const SubsysInfoRecord *identity);

// Flash region primitives.
uint32_t GetOptionROMRegionSize(const CoreDevice *dev, uint32_t region, uint32_t *size);
uint32_t GetOptionROMRegionData(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t *size);
// room: the bytes the buffer holds; a listed region larger than that is refused.
uint32_t getHBAOptionROMInfos(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t room);
uint32_t GetOptionRomRegionLayout(const CoreDevice *dev, OptionRomRegionInfo **layout, uint32_t region,
                                  uint32_t *size);
SDStatus AppUpdateOptionRomEx(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                              uint16_t options);
SDStatus AppUpdateOptionRomEx2(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                               uint16_t options);
SDStatus AppUpdateOptionRomEx3(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                               uint16_t *options);

// The user flash request.
uint32_t addUserOptionROMRequest(const char *keyword, const char *value);
void freeUserOptionROMReq(void);
UserOptionROMRequest *getUserOptionROMReq(void);

// Option-ROM image checks.
uint32_t doKZPCheckForOptionROM(const CoreDevice *dev);
uint32_t disableOptionROMCmdOnHBA(const CoreDevice *dev);
uint32_t validateOptionROMFile(const char *path, uint8_t *buffer, int32_t *max_size);
uint32_t validateUpdateOptionROM(FILE *file, uint16_t ssdid, uint16_t ssvid, uint8_t *image, uint32_t size,
                                 const char *model, uint16_t device_id, uint32_t fcode_option);
uint32_t validateUpdateMultibootOptionROM(uint16_t ssdid, uint16_t ssvid, uint8_t *image, uint32_t size,
                                          const char *model, uint16_t device_id, uint32_t fcode_option);
uint32_t ReadImagePciHeader(const CoreDevice *dev, const uint8_t *image, uint32_t size);
uint32_t scanOptionROMFile(const void *unused, const char *path);
uint32_t dumpFlashBufferToFile(const void *unused, uint8_t *buffer, uint32_t length, const char *path);

// Option-ROM update, the dispatcher and the manufacturing region writer.
uint32_t OptionROMRegionUpdate(CoreDevice *dev, const char *path);
uint32_t doOptionROMUpdate(CoreDevice *dev, const char *path);
uint32_t updateOptionROMSingleHBA(CoreDevice *dev, const char *path, uint16_t *count, uint32_t redirect,
                                  uint16_t disable_reset);
uint32_t updateOptionROMAllHBAs(const char *path, uint32_t redirect, uint16_t disable_reset);
uint32_t updateFlashWizardSingleHBA(CoreDevice *dev);
uint32_t updateFlashWizardAllHBAs(void);
uint32_t PDWKFlashRegionUpdate(CoreDevice *dev, const char *path, uint32_t region);

// Write gates of the converged adapters' NIC and FC sides: 8 or 19 for a
// region the gate does not let through, else the write's status.
uint32_t EthernetUpdateOptionRom(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size, uint16_t options);
uint32_t FCUpdateOptionRom(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size, uint16_t options);
uint32_t EthernetUpdateV9MOptionRom(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                                    uint16_t options);
uint32_t FCUpdateV9MOptionRom(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size, uint16_t options);
uint32_t FCUpdatePometOptionRom(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size);

// Paths of the dispatcher that other parts of the engine build.
uint32_t CNAOptionROMRegionUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset);
uint32_t CNAV9ORevA0ptionROMRegionUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset);
uint32_t CNAPometOptionROMRegionUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset);
uint32_t CNADruneOptionROMRegionUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset);
uint32_t FenokFlashUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset);
uint32_t FenokOnlineFlashUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset);
uint32_t TulpOnlineFlashUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset, int32_t primary);
uint32_t AnalyzeFlashImageFile(CoreDevice *dev, const char *path, uint32_t flag);
uint32_t CheckFlashUpdateCapabilities(CoreDevice *dev, uint64_t *capabilities);
// An image-status region's state: 0 with *active 1 and the generation
// stored when the region marks its set active (nothing stored when not).
uint32_t GetAdapterFlashActiveRegionInfo(CoreDevice *dev, uint32_t region, uint8_t *active, uint16_t *generation);
CoreDevice *FindNLXDeviceToUpdateFlash(CoreDevice *dev);

// Converged-image versions and the multi-boot version text.
uint32_t GetExistingCNAFlashImageVersions(const CoreDevice *dev, CnaImageVersions *versions);
uint32_t getMBImageVersionInFirmwareFromAdapter(const CoreDevice *dev, CnaImageVersions *versions);
uint32_t RetrieveFirmwareMBImageVersionFromAdapter(const CoreDevice *dev, char *text, int32_t size);

// Flash memo block.
uint32_t isCorrectFlashMemoBlockSignature(const uint8_t *buffer, uint32_t size);
uint32_t GetAdapterFlashMemoBlock(CoreDevice *dev, uint8_t *out);

// Converged-image versions of an adapter and an image file.
uint32_t GetExistingAndNewFlashImageVersions(const CoreDevice *dev, const char *path, CnaImageVersions *versions);
int32_t GetFlashImageVersionPreUpdateInfo(const CoreDevice *dev, const char *path, CnaImageVersions *versions);
int32_t CompareCNAFlashImageVersion(const CnaImageVersions *versions);
uint32_t DisplayFlashComponentVersions(const CnaImageVersions *versions);
uint32_t DisplayCNAV9MFlashComponentVersions(const CnaImageVersions *versions);
void PrintCNAFlashImageVersionFromAdapter(const CoreDevice *dev);

// Flash memo block writer and region update.
uint32_t UpdateFlashMemoBlockData(CoreDevice *dev, uint8_t *buffer, uint32_t size, const CnaImageVersions *image);
uint32_t UpdateFlashMemoBlockRegion(CoreDevice *dev, const CnaImageVersions *image);

// Multi-boot and family firmware version texts and their displays.
uint32_t RetrieveMBIVersionFromAdapter(CoreDevice *dev, char *text, uint32_t size);
uint32_t RetrieveFFVVersionFromAdapter(CoreDevice *dev, char *text, uint32_t size, uint32_t fallback);
char *GetAbbreviationNameOfMonth(uint32_t month, char *buffer, uint32_t size);
uint32_t DisplayAdapterFlashMemoBlock(CoreDevice *dev, uint32_t type);
uint32_t DisplayMBImageVersionFromAdapter(CoreDevice *dev);
uint32_t DisplayFFVVersionFromAdapter(CoreDevice *dev, uint32_t fallback);

// Versions of every flash component, into the caller's 252-byte record,
// and their comparisons (1 the adapter's is newer, -1 older, 0 equal,
// -2 a text missing).
uint32_t GetAdapterFlashComponentsVersion(CoreDevice *dev, uint8_t *record);
uint32_t PrintAdapterFlashComponentsVersion(CoreDevice *dev, const uint8_t *record);
int32_t VersionCompare(char *first, char *second);
int32_t CompareFlashComponentsVersion(CoreDevice *dev, const FlashComponentVersions *adapter,
                                      const FlashComponentVersions *image, uint32_t component);
int32_t CompareFenokFlashComponentsVersion(CoreDevice *dev, const FlashComponentVersions *adapter,
                                           const CnaImageVersions *image, uint32_t component);
uint32_t checkAdapterBios(CoreDevice *dev);
uint32_t getPEPBrdCfgVersionFromAdapter(const CoreDevice *dev, PepVersionPair *pair);
uint32_t RetrievePEPBrdCfgVersionFromAdapter(const CoreDevice *dev, char *text, int32_t size);
uint32_t DisplayPEPBrdCfgVersionFromAdapter(CoreDevice *dev);
uint32_t DisplayPegtuneVersionFromAdapter(CoreDevice *dev);

// VPD version keywords rewritten after a converged-adapter update.
uint32_t UpdateNicVpdRegion(CoreDevice *dev, const uint8_t *image, uint32_t region, uint32_t size, uint8_t *save,
                            uint16_t options);
uint32_t UpdateAndRestoreNicVpds(CoreDevice *dev, const uint8_t *image, uint32_t size, uint16_t options);
uint32_t UpdateFCVpdRegion(CoreDevice *dev, const CnaImageVersions *versions, uint32_t region, uint32_t size,
                           uint8_t *save, uint16_t options);
uint32_t UpdateAndRestoreFCVpds(CoreDevice *dev, const CnaImageVersions *versions, uint32_t size, uint16_t options);
uint32_t UpdateV9MVpdRegion(CoreDevice *dev, const CnaImageVersions *versions, uint32_t region, uint32_t size,
                            uint8_t *save, uint16_t options);
uint32_t UpdateAndRestoreV9MVPD(CoreDevice *dev, const CnaImageVersions *versions, uint32_t size, uint16_t options);
uint32_t UpdateAndRestorePometFcVPD(CoreDevice *dev, const CnaImageVersions *versions, uint32_t size,
                                    uint32_t region, uint16_t options);
uint32_t CheckForValidVpdRegion(CoreDevice *dev, uint32_t region, uint32_t size);

// Online activation services: the 64-bit attributes of a RISC firmware
// image of size bytes (stored only when its device-support word is the
// expected one), the same from a file, the activation of newly written
// images (retried while the adapter resets) and the management port of a
// multi-port adapter.
uint32_t GetFirmwareAttribute(const uint8_t *image, uint32_t expected, uint64_t *attributes, uint32_t size);
uint32_t ReadFirmwareHeaderFile(const char *path, uint32_t expected);
SDStatus AppActivateOnlineFlashUpdate(CoreDevice *dev);
CoreDevice *GetAdapterMgmtPort(CoreDevice *dev);
// The version of the adapter's flash layout table; 0 when unknown.
uint16_t GetAdapterFlashLayoutVersion(CoreDevice *dev);

// Manufacturing commands over one flash region: save, binary update, erase.
uint32_t PDWKSaveAdapterFlashRegionToFile(CoreDevice *dev, uint32_t region, const char *path);
uint32_t PDWKSaveAllAdaptersFlashRegionToFile(uint32_t region, const char *name);
uint32_t PDWKUpdateAdapterFlashRegionFromBinFile(CoreDevice *dev, uint32_t region, const char *path);
uint32_t PDWKUpdateAllAdaptersFlashRegionFromBinFile(uint32_t region, const char *path, uint32_t selector);
uint32_t PDWKEraseAdapterFlashRegion(CoreDevice *dev, uint32_t region, uint32_t ssdid);
uint32_t PDWKFlashRegionEraseHBAPort(CoreDevice *dev, uint32_t region);
uint32_t PDWKEraseFlashRegionAllHBAs(uint32_t region, uint32_t filter);
uint32_t PDWKEraseCRBInitHBAPort(CoreDevice *dev, uint32_t selector, uint32_t ssdid);
uint32_t PDWKEraseNicBootCodeHBAPort(CoreDevice *dev, uint32_t selector, uint32_t ssdid);
uint32_t PDWKEraseISCSIBootCodeHBAPort(CoreDevice *dev, uint32_t selector, uint32_t ssdid);
uint32_t PDWKEraseFCoEBootCodeHBAPort(CoreDevice *dev, uint32_t selector, uint32_t ssdid);
uint32_t PDWKEraseCRBInitAllHBAs(uint32_t selector, uint32_t filter);
uint32_t PDWKEraseNicBootCodeAllHBAs(uint32_t selector, uint32_t filter);
uint32_t PDWKEraseISCSIBootCodeAllHBAs(uint32_t selector, uint32_t filter);
uint32_t PDWKEraseFCoEBootCodeAllHBAs(uint32_t selector, uint32_t filter);

// Manufacturing update commands: firmware regions and whole-flash images,
// per port or over every port of a family (selector).
uint32_t PDWKUpdateFCFirmwareFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t selector);
uint32_t PDWKUpdateFCoEFirmwareFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t selector);
uint32_t PDWKUpdateSoftROMFirmwareFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t selector);
uint32_t PDWKUpdateFCFirmwareFromFileToAllHBAs(const char *path, uint32_t selector, uint32_t filter);
uint32_t PDWKUpdateFCoEFirmwareFromFileToAllHBAs(const char *path, uint32_t selector, uint32_t filter);
uint32_t PDWKUpdateSoftROMFirmwareFromFileToAllHBAs(const char *path, uint32_t selector);
uint32_t PDWKUpdateFlashFromFileToV9MHBAPort(CoreDevice *dev, const char *path, uint32_t selector);
uint32_t PDWKUpdateFlashFromFileToPometHBAPort(CoreDevice *dev, const char *path, uint32_t selector);
uint32_t PDWKUpdateFlashFromFileToDruneHBAPort(CoreDevice *dev, const char *path, uint32_t selector);
uint32_t PDWKUpdateFlashFromFileToFCHBAPort(CoreDevice *dev, const char *path, uint32_t selector);
uint32_t PDWKUpdateFlashFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t selector);
uint32_t PDWKUpdateFlashFromFileToAllV9MHBAs(const char *path, uint32_t selector, uint32_t filter);
uint32_t PDWKUpdateFlashFromFileToAllPometHBAs(const char *path, uint32_t selector, uint32_t filter);
uint32_t PDWKUpdateFlashFromFileToAllDruneHBAs(const char *path, uint32_t selector, uint32_t filter);
uint32_t PDWKUpdateFlashFromFileToAllFCHBAs(const char *path, uint32_t selector, uint32_t filter);
uint32_t PDWKUpdateFlashFromFileToAllHBAs(const char *path, uint32_t selector, uint32_t filter);

// Flash update front ends and the configuration updates from payload files.
uint32_t DoFlashUpdateAdapterPortFromFile(CoreDevice *dev, const char *path, uint32_t disable_reset,
                                          uint32_t model_type, uint32_t all_ports, uint32_t xml_head,
                                          uint32_t xml_foot);
uint32_t DoFlashUpdateAllAdaptersFromFile(const char *path, uint32_t disable_reset, uint32_t model_type,
                                          uint32_t all_ports);
uint32_t DUPupdateFlashWizard(uint32_t disable_reset);
uint32_t DoConfigUpdatesAllHBAs(const char *image, uint32_t option, uint32_t hba_type);
uint32_t DoConfigUpdatesSingleHBA(CoreDevice *dev, const char *image, uint32_t hba_type);

} // extern "C"

