// Test doubles of the firmware-table, manufacturing and flash-update
// neighbours of the board configuration stores. Without a hook a call
// goes on to the library's own function.
#pragma once

#include <string.h>

#include <array>
#include <functional>

#include "config/config_areas.h"

struct AreaNeighbours {
    std::function<uint32_t(const char *path, uint8_t *buf, uint32_t size, uint32_t region)> dat_read;
    std::function<uint32_t(const uint8_t *buf, const char *tmpl, const char *path)> dat_write;
    std::function<uint32_t(uint32_t signature)> pep_signature;
    std::function<uint32_t(const char *path, uint8_t *buf, uint32_t size)> pep_file;
    std::function<uint32_t(const CoreDevice *dev, const char *path)> pep_compare;
    std::function<uint32_t(const CoreDevice *dev, const char *path, uint32_t selector)> pep_write;
    std::function<uint32_t(const CoreDevice *dev, const char *path, uint32_t selector)> fc_write;
    // The SerDes versions: adapter and file, or a failing reader.
    bool serdes = false;
    SerdesVersionPair serdes_versions{};
    uint32_t serdes_adapter_rc = 0, serdes_file_rc = 0;
};

AreaNeighbours &area_neighbours();

// A SerDes version record holding the adapter's and the file's versions.
inline SerdesVersionPair serdes_pair(std::array<uint8_t, 3> adapter, std::array<uint8_t, 3> file)
{
    SerdesVersionPair v{};
    memcpy(v.Adapter, adapter.data(), 3);
    memcpy(v.File, file.data(), 3);
    return v;
}
