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
inline bool MfgAlloc(std::vector<uint8_t> &buf, size_t size, uint8_t fill = 0)
{
    try {
        buf.assign(size, fill);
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

} // extern "C"
