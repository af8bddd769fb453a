// What the manufacturing updates share besides the driver walk: the
// result messages of the file readers, working buffers and the exported
// entry points the other subsystems call.
#pragma once

#include <stdint.h>

#include <new>
#include <string>
#include <vector>

#include "mfg_walker.h"

// The message of a .dat or definition file reader's non-zero result.
std::string MfgReaderText(uint32_t rc, const CoreDevice *dev, const char *path);

// A zero-filled (or `fill`ed) working buffer; false when memory is short.
template <class T>
bool MfgAlloc(std::vector<T> &buf, size_t count, T fill = T())
{
    try {
        buf.assign(count, fill);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

inline uint32_t MfgLe32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint16_t MfgLe16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
inline void MfgPut32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}
inline void MfgPut16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// Which step of a region read failed.
enum MfgReadStep { MFG_READ_OK, MFG_READ_SIZE, MFG_READ_ALLOC, MFG_READ_DATA };
// Reads a whole flash region into `image` (its size into *size): 0, or
// the failed step's status (GetOptionROMRegionSize's, 37 for a layout
// without regions, 115, getHBAOptionROMInfos') with the step in *step.
uint32_t MfgReadRegion(const CoreDevice *dev, uint32_t region, std::vector<uint8_t> &image, uint32_t *size,
                       MfgReadStep *step);

// MfgReadRegion with its failures put out (MfgShow) as `show` asks: a
// failed size lookup (MFG_SHOW_SIZE) or read (MFG_SHOW_DATA) as "Unable to
// retrieve firmware area data of this HBA %u (%s)!" with `model`, a failed
// allocation (MFG_SHOW_ALLOC) as "Unable to allocate memory!".
enum : uint32_t { MFG_SHOW_SIZE = 1, MFG_SHOW_ALLOC = 2, MFG_SHOW_DATA = 4 };
uint32_t MfgReadRegionShown(const CoreDevice *dev, uint32_t region, std::vector<uint8_t> &image, uint32_t *size,
                            uint32_t show, const std::string &model);

// Writes the whole region (AppUpdateOptionRomEx2, option 0) and puts the
// outcome out: 0 or 201 as success with `success_text`, else `failure`
// after "Unable to update <what> of HBA %u. Error 0x%x (%s)!".
uint32_t MfgWriteRegion(const CoreDevice *dev, std::vector<uint8_t> &image, uint32_t region, uint32_t failure,
                        const char *what, const char *success_text);

// The size the adapter's flash layout (SDGetOptionRomLayout) gives for a
// region: 0 with *listed and *size, 115 out of memory, 36 the layout
// cannot be read.
uint32_t MfgLayoutRegionSize(const CoreDevice *dev, uint32_t region, uint32_t *size, bool *listed);

// "Unable to update %s of HBA %u. Error 0x%x (%s)!"
std::string MfgWriteFailText(const char *what, const CoreDevice *dev, uint32_t rc);

// The checks every work function starts with: the port, its chip kind,
// its place in the enabled adapter list and the file.
struct MfgGate {
    uint32_t chips;           // MfgChips(...)
    bool check_supported;     // isAdapterSupported must report the port
    bool raw_kind_model;      // the chip-kind refusal names the model as stored
    bool raw_supported_model; // so does the isAdapterSupported refusal
    bool file;                // check the file (getFileSize)
};
// 0 to go on; else the status after its message (MfgShow): 8 no port, 286
// virtual port, 121 chip kind, 7 not supported, 1 or 13 the file.
uint32_t MfgCheckPort(const CoreDevice *dev, const MfgGate &gate, const char *path);

extern "C" {

// PEP board configuration.
uint32_t UpdatePEPBrdCfgFromDatFile(const CoreDevice *dev, const char *path);
uint32_t PDWKUpdatePEPBoardConfigFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdatePEPBoardConfigFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter);

// Converged-adapter board configuration.
uint32_t UpdatePometAdapterBrdCfgFromDatFile(const CoreDevice *dev, const char *path);
uint32_t UpdateDruneAdapterBrdCfgFromDatFile(const CoreDevice *dev, const char *path);
uint32_t UpdateAdapterFeatureConfigFromDatFile(const CoreDevice *dev, const char *path);
uint32_t GetPometENodeMacAddrFromBrdCfg(const CoreDevice *dev, uint8_t *address);
uint32_t GetV9MENodeMacAddrFromBrdCfg(const CoreDevice *dev, uint8_t *address);
void GetENodeMacAddress_pomet(uint8_t *address, const uint8_t *area, uint32_t index);
void GetENodeMacAddress_V9M(uint8_t *address, const uint8_t *area, uint32_t index);
void PrintMacAddresses_pomet(const uint8_t *area, uint32_t index);
void PrintMacAddresses_V9M(const uint8_t *area, uint32_t index);
void PrintENodeMacAddress(const uint8_t *address);
void PreserveBrdConfigData_pomet(uint8_t *file_copy, const uint8_t *adapter_copy);
uint32_t ValidatePometBrdConfigChecksum(uint8_t *area, uint32_t size, uint32_t position);
uint32_t SavePometAdapterBrdCfgToDatFile(const CoreDevice *dev, const char *path, uint32_t region);
uint32_t PDWKUpdateCNABoardConfigRegionFromFileToPometHBAPort(const CoreDevice *dev, const char *path,
                                                              uint32_t hba_type);
uint32_t PDWKUpdateCNABoardConfigRegionFromFileToDruneHBAPort(const CoreDevice *dev, const char *path,
                                                              uint32_t hba_type);
uint32_t PDWKUpdateCNABoardConfigRegionFromFileToV9MHBAPort(const CoreDevice *dev, const char *path,
                                                            uint32_t hba_type);
uint32_t PDWKUpdateCNABoardConfigRegionFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateCNABoardConfigRegionFromFileToAllPometHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateCNABoardConfigRegionFromFileToAllDruneHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateCNABoardConfigRegionFromFileToAllV9MHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateCNABoardConfigRegionFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKSaveCNABoardConfigToFile(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKSaveFCBoardConfigToFile(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKSaveAllCNABoardConfigToFiles(const char *base, uint32_t hba_type);
uint32_t PDWKSaveAllFCBoardConfigToFiles(const char *base, uint32_t hba_type);

// NVRAM update from a definition file.
uint32_t PDWKUpdateNvramBuffer(const CoreDevice *dev, const char *path, uint8_t *image, const uint8_t *adapter,
                               uint32_t size, uint32_t check);
uint32_t PDWKPreserveNvramData(const CoreDevice *dev, uint8_t *image, const uint8_t *adapter);
uint32_t PDWKPreserveFirmwareNVRAMData(uint32_t type, uint8_t *image, const uint8_t *adapter);
uint32_t PDWKPreserveAltWWNNVRAMData(uint8_t *image, const uint8_t *adapter);
uint32_t PDWKPreserveMACAddressNVRAMData(uint8_t *image, const uint8_t *adapter);
uint32_t PDWKIsNvramENodeMACAddressZero(const uint8_t *image);
uint32_t PDWKUpdateNvramENodeMACAddressFromBoardCfgMACAdress(uint8_t *image, const uint8_t *mac);
uint32_t ComputeNVRAMDataChecksum(uint8_t *image, uint32_t size);
uint32_t PDWKUpdateNVRAMFromFileToV9MHBAPort(const CoreDevice *dev, const char *path, uint32_t nvram_type,
                                             uint32_t hba_type);
uint32_t PDWKUpdateNVRAMFromFileToPometHBAPort(const CoreDevice *dev, const char *path, uint32_t nvram_type,
                                               uint32_t hba_type);
uint32_t PDWKUpdateNVRAMFromFileToDruneHBAPort(const CoreDevice *dev, const char *path, uint32_t nvram_type,
                                               uint32_t hba_type);
uint32_t PDWKUpdateNVRAMFromFileToFCHBAPort(const CoreDevice *dev, const char *path, uint32_t nvram_type,
                                            uint32_t hba_type);
uint32_t PDWKUpdateNVRAMFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t nvram_type,
                                          uint32_t hba_type);
uint32_t PDWKUpdateNVRAMFromFileToAllV9MHBAs(const char *path, uint32_t nvram_type, uint32_t hba_type,
                                             uint32_t filter);
uint32_t PDWKUpdateNVRAMFromFileToAllPometHBAs(const char *path, uint32_t nvram_type, uint32_t hba_type,
                                               uint32_t filter);
uint32_t PDWKUpdateNVRAMFromFileToAllDruneHBAs(const char *path, uint32_t nvram_type, uint32_t hba_type,
                                               uint32_t filter);
uint32_t PDWKUpdateNVRAMFromFileToAllFCHBAs(const char *path, uint32_t nvram_type, uint32_t hba_type,
                                            uint32_t filter);
uint32_t PDWKUpdateNVRAMFromFileToAllHBAs(const char *path, uint32_t nvram_type, uint32_t hba_type, uint32_t filter);

// Binary regions and the flash layout table.
uint32_t PDWKUpdateFromBinaryFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t region,
                                           uint32_t hba_type);
uint32_t PDWKUpdateFromBinaryFileToAllHBAs(const char *path, uint32_t region, uint32_t hba_type);
uint32_t UpdatePometFlashLayoutTableFromDatFile(const CoreDevice *dev, const char *path);
uint32_t UpdateV9MFlashLayoutTableFromDatFile(const CoreDevice *dev, const char *path);
uint32_t PDWKUpdateFlashLayOutTableFromFileToV9MHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateFlashLayOutTableFromFileToPometHBAPort(const CoreDevice *dev, const char *path,
                                                          uint32_t hba_type);
uint32_t PDWKUpdateFlashLayOutTableFromFileToDruneHBAPort(const CoreDevice *dev, const char *path,
                                                          uint32_t hba_type);
uint32_t PDWKUpdateFlashLayOutTableFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateFlashLayoutTableFromFileToAllPometHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateFlashLayoutTableFromFileToAllV9MHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateFlashLayoutTableFromFileToAllDruneHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateFlashLayoutTableFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter);

} // extern "C"
