// Adapter configuration stores: NVRAM commit and parameter access, HBA
// parameters, boot settings and the FC-NVMe boot block, the boot device
// list and the command-line boot handlers and displays; the file helpers
// shared with the flash update engine.
#pragma once

#include <stdint.h>

#include "../core/core.h"
#include "boot_records.h"
#include "hba_params.h"
#include "stats_pace.h"

// Statuses of the configuration stores.
#define CFG_ERR_NOT_SUPPORTED_HBA 7u
#define CFG_ERR_NO_DEVICE 8u
#define CFG_ERR_NVRAM_READ 81u
#define CFG_ERR_NVRAM_COMMIT 82u
#define CFG_ERR_NVRAM_PRESERVE 83u
#define CFG_ERR_NO_NVME_BOOT_PARAMS 88u
#define CFG_ERR_BOOT_PARAMS_READ 90u
#define CFG_ERR_UNKNOWN_DECISION 91u
#define CFG_ERR_BOOT_MERGE 95u
#define CFG_ERR_ALREADY_BOOT_DEVICE 97u
#define CFG_ERR_NO_ROM_BIOS 99u
#define CFG_ERR_NO_MEMORY 115u
#define CFG_ERR_INVALID_LUN 118u
#define CFG_ERR_UNSUPPORTED 121u
#define CFG_ERR_AUX_STATUS 204u
#define CFG_ERR_VIRTUAL_PORT 286u
#define CFG_ERR_NVME_TARGET 321u

// NVRAM image sizes by chip kind.
#define CFG_NVRAM_SIZE_SMALL 256u
#define CFG_NVRAM_SIZE 512u

// Boot configuration modes (or-ed for UEFI with NVMe).
#define BFS_MODE_BIOS 1u
#define BFS_MODE_UEFI 2u
#define BFS_MODE_NVME 4u

extern "C" {

// The boot device list, the last refusal text of the merges, the EFI host

extern BootDeviceEntry *g_NLXBootDeviceList;
extern char g_BootConfigErrorText[256];

// Writes the buffer to path, clears it and reads the file back into it.
uint32_t DumpToFile(const void *unused, uint8_t *buffer, uint32_t size, const char *path);

// EDC settings of the global NVRAM region into a buffer of 14 bytes or more.
uint32_t GetAdapterEDCSettings(CoreDevice *dev, uint8_t *settings);
// NVRAM image and commit.
uint32_t updateNVRam(CoreDevice *dev, uint8_t *image, uint32_t size, uint32_t option, uint16_t reload);
uint32_t PostVerifyHBAParameter(CoreDevice *dev);
// Loads the port's HBA parameters from the NVRAM template of that number.
uint32_t LoadHBAParametersFromTemplateFile(CoreDevice *dev, uint32_t number);
// The outcome of the calling thread's last commit: 1 when it was
// activated and needs no reboot.
uint32_t IsNoRebootRequired(void);
void SetNoRebootRequired(uint32_t value);

// HBA parameters.
uint32_t UpdateHBAParameters(CoreDevice *dev, const HbaParamsInfo *params);
uint32_t SaveAdapterNVRAMSettings(CoreDevice *dev, uint8_t *image, const HbaParamsInfo *params, uint32_t option);
uint32_t GetAdapterNVRAMSettings(CoreDevice *dev, const uint8_t *image, HbaParamsInfo *params);
uint32_t SetAdapterNVRAM(CoreDevice *dev, uint32_t option);
uint32_t UpdateNVRAMPortNameAndNodeName(CoreDevice *dev, uint8_t *image, const uint8_t *wwnn, const uint8_t *wwpn);

// Boot settings of a port (image choice 0: into the initial image, 1:
// into the current one), the boot configuration mode, the boot device
// list and the boot-from-SAN tests.
uint32_t GetBootDeviceInfo(CoreDevice *dev, HbaParamsInfo *params, uint32_t choice);
uint32_t SetBootDeviceInfo(CoreDevice *dev, const HbaParamsInfo *params);
uint8_t GetBfsConfigMode(void);
void SetBfsConfigMode(uint32_t mode);
uint32_t AddBootDeviceToDeviceList(const uint8_t *wwnn, const uint8_t *wwpn, uint32_t target_id, uint32_t lun,
                                   uint32_t slot, uint32_t option);
uint32_t CountBootDeviceEntry(const BootDeviceEntry *head);
void FreeNLXBootDeviceList(void);
void PrintBootDeviceList(const BootDeviceEntry *head);
uint32_t GetFCBootConfigInfo(CoreDevice *dev);
uint32_t IsConfigureToBootFromSAN(CoreDevice *dev);
uint32_t GetAdapterBootDeviceInfo(CoreDevice *dev, HbaParamsInfo *params);
void PrintStructBootParamsInfo(const CoreDevice *dev, const HbaParamsInfo *params);
uint32_t CheckBootTargetID(void);

// Boot configuration reports of the command line.
uint32_t ViewAllAdaptersAllBootDevices(void);
uint32_t ViewSingleAdapterBootDevices(CoreDevice *dev);
uint32_t DisplayAdapterBiosBootParams(CoreDevice *dev);
uint32_t DisplayFCPBootDriveMapping(CoreDevice *dev);
uint32_t DisplayAdapterFCPBootSettings(CoreDevice *dev);
uint32_t DisplayAdapterBfsParameters(CoreDevice *dev);
uint32_t DisplayAdapterUEFIBootSettings(CoreDevice *dev);
void PrintBootDeviceInfo(const CoreDevice *dev, const HbaParamsInfo *params, uint32_t flag);
uint32_t PrintAdapterBootParams(const CoreDevice *dev, const HbaParamsInfo *params);
uint32_t DisplayNVRAMBootSettings(const CoreDevice *dev, const HbaParamsInfo *params);
uint32_t DisplayNVRAMBootDeviceEntries(const CoreDevice *dev, const HbaParamsInfo *params);
uint32_t PrintAdapterFCPBootDriveMapping(const CoreDevice *dev, const HbaParamsInfo *params);

// The two checksums of an FC board configuration area: the board data
// from byte 0 below `board_len`, the serdes data from `board_len` below
// `serdes_end`; returns the serdes checksum. The size is not consulted:
// callers pass an area that holds `serdes_end` bytes.
uint32_t ComputeFCBoardConfigAreaChecksum(uint8_t *area, uint32_t size, uint32_t board_cks, uint32_t board_len,
                                          uint32_t serdes_cks, uint32_t serdes_end);

// The FC-NVMe boot block of a port and the command-line NVMe boot road.
uint32_t isValidNVMeParamsSignature(uint32_t word);
uint32_t CheckNVMeBootParametersAndDriveMapping(const FcNVMeBootParams *block);
uint32_t GetNVMeBootDeviceEntries(CoreDevice *dev, FcNVMeBootParams *out);
uint32_t SetNVMeBootDeviceEntries(CoreDevice *dev, const FcNVMeBootParams *source);
// SetNVMeBootDeviceEntries that, given a pace, answers the settle waits of
// the image status checks after the write in it in place of making them;
// called again after each wait, it goes on with the checks only.
uint32_t SetNVMeBootDeviceEntriesPaced(CoreDevice *dev, const FcNVMeBootParams *source, ZeltaStatsPace *pace);
uint32_t AddNVMeBootDeviceToDeviceList(const BootDeviceEntry *entry);
uint32_t AddNVMeBootDriveMapping(const uint8_t *wwnn, const uint8_t *wwpn, uint32_t nsid, uint8_t flags,
                                 uint32_t slot, uint8_t mode);
void PrintNVMeBootDeviceList(const BootDeviceEntry *head);
uint32_t SearchNVMeBootDeviceEntryList(CoreDevice *dev, const HbaParamsInfo *params, const FcNVMeBootParams *block,
                                       const BootDeviceEntry *head);
uint32_t UpdateNVMeBootDeviceEntryList(CoreDevice *dev, const HbaParamsInfo *params, FcNVMeBootParams *block,
                                       BootDeviceEntry *head);
uint32_t SetNVMeParametersAndDriveMapping(CoreDevice *dev, const HbaParamsInfo *params,
                                          const FcNVMeBootParams *block);
uint32_t SetNVMeBootConfiguration(CoreDevice *dev, const HbaParamsInfo *params, FcNVMeBootParams *block,
                                  BootDeviceEntry *head);
uint32_t SetAdapterNVMeBootDevices(CoreDevice *dev);
uint32_t ClearNVMeBootDevices(CoreDevice *dev);
uint32_t DisplayNvmeBootDriveMapping(CoreDevice *dev);

// The FC boot device list against a port's boot fields, and the
// command-line boot handlers.
uint32_t SearchBootDeviceEntryList(CoreDevice *dev, const HbaParamsInfo *params, const BootDeviceEntry *head);
uint32_t UpdateBootDeviceEntryList(CoreDevice *dev, HbaParamsInfo *params, const BootDeviceEntry *head);
uint32_t SearchBootDeviceEntries(CoreDevice *dev, const HbaParamsInfo *params, const BootDeviceEntry *entry);
uint32_t UpdateBootDeviceEntries(CoreDevice *dev, HbaParamsInfo *params, const BootDeviceEntry *head);
uint32_t SetAdapterBootDevices(CoreDevice *dev);
uint32_t ClearBootDevices(CoreDevice *dev);
uint32_t SetAutoBootDevices(CoreDevice *dev);
uint32_t SetSelectableBootOption(CoreDevice *dev);

// Removes leading blanks and tabs in place; keeps at most 255 characters.
void skipWhiteSpace(char *text);

} // extern "C"

// The NVRAM image size of the device's chip kind.
uint32_t cfg_nvram_size(const CoreDevice *dev);
// The EFI host mode: only the primary boot entry and the login options
// live in NVRAM.
bool cfg_efi_host(void);
// The boot slots: the primary entry (0) and the seven alternates of the
// parameter record, with the NVRAM id of each name's first byte and of
// its LUN.
struct CfgBootSlot {
    size_t name;
    size_t lun;
    uint32_t first_id;
    uint32_t lun_id;
};
extern const CfgBootSlot kCfgBootSlots[8];
inline uint8_t *cfg_slot_name(HbaParamsInfo *p, int slot)
{
    return reinterpret_cast<uint8_t *>(p) + kCfgBootSlots[slot].name;
}
inline const uint8_t *cfg_slot_name(const HbaParamsInfo *p, int slot)
{
    return reinterpret_cast<const uint8_t *>(p) + kCfgBootSlots[slot].name;
}
uint16_t cfg_slot_lun(const HbaParamsInfo *p, int slot);
void cfg_set_slot_lun(HbaParamsInfo *p, int slot, uint16_t lun);
bool cfg_zero8(const uint8_t *name);
// Appends an allocated entry at the tail of the boot device list.
void cfg_append_boot_entry(BootDeviceEntry *e);
// Puts a refusal text of the merges into g_BootConfigErrorText.
void cfg_set_boot_error(const char *text);

// Command-line texts shared by the handlers of the configuration stores.
// The model text "HBA %u (%s)" names: trailing blanks cut, "-S" added for
// a Sun adapter whose model does not hold it.
void cfg_model_text(const CoreDevice *dev, char *out, size_t size);
// The same text as a string.
std::string cfg_model(const CoreDevice *dev);
// A node or port name as "%02x:...:%02x".
std::string cfg_wwn_text(const uint8_t *w);
// A failure message: the XML status element in XML mode, else a line.
void cfg_show_failure(const char *text);
// The first checks of a handler: an adapter given ("Adapter not found!",
// CFG_ERR_NO_DEVICE) and not a virtual port (CFG_ERR_VIRTUAL_PORT); the
// refusal shown. 0 when both hold.
uint32_t cfg_port_check(CoreDevice *dev);
// A success: the XML status element with the reboot notice of the last
// commit in XML mode, else the line (when one is given).
void cfg_show_success(const char *text);
// Formats a line of at most 511 characters.
std::string cfg_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
