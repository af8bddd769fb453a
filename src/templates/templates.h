// Firmware tables and templates: the firmware preload table's version
// record.
#pragma once

#include <stddef.h>
#include <stdint.h>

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

extern "C" {

uint32_t GetFwPreloadVersionFromAdapter(CoreDevice *dev);
FwPreloadVersion *GetFwPreloadVersion(void);
void FreeFwPreloadVersion(void);
uint32_t GetFwPreloadVersionFromFile(CoreDevice *dev, const char *path);
// Negative when the adapter's table is older than the file's, 0 when
// equal, positive when newer.
int32_t CompareFwPreloadVersion(void);

// The MPI configuration (or E-port configuration) parameters of a port,
// read from the adapter into a 112-byte record.
#define MPI_CONFIG_PARAMS_SIZE 112u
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

} // extern "C"
