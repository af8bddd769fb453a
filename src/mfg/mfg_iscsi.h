// The iSCSI images of the converged adapters: layouts and entry points.
#pragma once

#include <stdint.h>

#include "../core/core.h"

// Factory defaults (region 0x6F): the first 6,176 bytes are checksummed.
#define ISCSI_FD_REGION 0x6Fu
#define ISCSI_FD_SUMMED 6176u
#define ISCSI_FD_SIGNATURE 0x000u
#define ISCSI_FD_SIGNATURE_VALUE 0x5555AAAAu
#define ISCSI_FD_CHECKSUM 0x004u
#define ISCSI_FD_SSVID 0x018u
#define ISCSI_FD_SSDID 0x01Au
#define ISCSI_FD_PORT1 0x020u // port 1 control-block image, IQNs at +0x100, +0x400
#define ISCSI_FD_PORT2 0x620u
#define ISCSI_IQN_SIZE 224u
// Parameters (region 0x65): one 1,024-byte block per port, the first two
// checksummed.
#define ISCSI_PARAM_REGION 0x65u
#define ISCSI_PARAM_SUMMED 2048u
#define ISCSI_PARAM_MAC1 0x1D0u
#define ISCSI_PARAM_MAC2 0x5D0u
#define ISCSI_PARAM_FLAGS 0x3B0u // + 0x400 per port
#define ISCSI_PARAM_CHECKSUM 0x7FEu
// Firmware control block (region 0x69): port 1's block at 0, port 2's at 0x8000.
#define ISCSI_FCB_REGION 0x69u
#define ISCSI_FCB_BLOCK 1536u
#define ISCSI_FCB_PORT2 0x8000u
// Driver-use region.
#define ISCSI_DRIVER_REGION 0x6Eu

// Copies the two port blocks of a factory-defaults image into a control
// block of `size` bytes, cut at its end.
void MfgPopulateIfcb(const uint8_t *image, uint8_t *fcb, uint32_t size);

extern "C" {

uint32_t IsIscsiFactoryDefaultsValid(const uint8_t *image, const uint8_t *board);
uint32_t IsPometIscsiFactoryDefaultsValid(const uint8_t *image, const uint8_t *board);
uint32_t IsIscsiParametersValid(const uint8_t *image, const uint8_t *board);
uint32_t IsPometIscsiParametersValid(const uint8_t *image, const uint8_t *board);
void DeriveIqnInfoFromBrdConfig(uint8_t *image, const uint8_t *board);
void DeriveIqnInfoFromPometBrdConfig(uint8_t *image, const uint8_t *board);
void DeriveMacIscsiMacAddressesFromBrdConfig(uint8_t *image, const uint8_t *board);
void DerivePometMacIscsiMacAddressesFromBrdConfig(uint8_t *image, const uint8_t *board);
uint32_t ComputeIscsiFactoryDefaultsChecksum(uint8_t *image, uint32_t size);
uint32_t ComputePometIscsiFactoryDefaultsChecksum(uint8_t *image, uint32_t size);
uint32_t ValidateIscsiFactoryDefaultsChecksum(const uint8_t *image, uint32_t size);
uint32_t ValidatePometIscsiFactoryDefaultsChecksum(const uint8_t *image, uint32_t size);
uint32_t ComputeIscsiParametersChecksum(uint8_t *image, uint32_t size);
uint32_t ValidateIscsiParametersChecksum(const uint8_t *image, uint32_t size);
uint32_t GetFCBSizeFromISCSIFactoryDefault(const uint8_t *image);
void PopulateIFCBfromIscsiFactoryDefaults(const uint8_t *image, uint8_t *fcb, uint32_t size);
uint32_t PopulatePometIFCBfromIscsiFactoryDefaults(const uint8_t *image, uint8_t *fcb);

uint32_t UpdateAdapterIscsiFactoryDefaultsFromDatFile(const CoreDevice *dev, const char *path);
uint32_t UpdatePometAdapterIscsiFactoryDefaultsFromDatFile(const CoreDevice *dev, const char *path);
uint32_t UpdateAdapterIscsiParametersFromDatFile(const CoreDevice *dev, const char *path);
uint32_t UpdatePometAdapterIscsiParametersFromDatFile(const CoreDevice *dev, const char *path);

uint32_t PopulateIscsiFwCtrBlkFromIscsiFactoryDefaults(const CoreDevice *dev);
uint32_t GetiSCSIBootConfigInfo(const CoreDevice *dev, uint8_t *mode);
uint32_t EraseiSCSIDriverUseRegion(const CoreDevice *dev);

uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToV9MHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToPometHBAPort(const CoreDevice *dev, const char *path,
                                                              uint32_t hba_type);
uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToDruneHBAPort(const CoreDevice *dev, const char *path,
                                                              uint32_t hba_type);
uint32_t PDWKUpdateiSCSIParametersFromFileToV9MHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateiSCSIParametersFromFileToPometHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateiSCSIParametersFromFileToDruneHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdatePopuldateiSCSIFCBFromiSCSIFactoryDefaultRegion(const CoreDevice *dev, uint32_t hba_type);
uint32_t PDWKEraseiSCSIDriverRegionV9MHBAPort(const CoreDevice *dev, uint32_t hba_type);
uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateiSCSIParametersFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKEraseiSCSIDriverRegionHBAPort(const CoreDevice *dev, uint32_t hba_type);
uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToAllV9MHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToAllPometHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToAllDruneHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateiSCSIParametersFromFileToAllV9MHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateiSCSIParametersFromFileToAllPometHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateiSCSIParametersFromFileToAllDruneHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKEraseiSCSIDriverRegionAllV9MHBAs(uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateiSCSIParametersFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKEraseiSCSIDriverRegionAllHBAs(uint32_t hba_type, uint32_t filter);

} // extern "C"
