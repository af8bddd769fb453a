// Board configuration data of the converged adapters: the text that names
// each bit field with its range and new value, and the two operations
// that apply it to flash region 0x71 and rewrite the region's checksum,
// writing the region once, whole, or not at all.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "../bytes.h"
#include "xovfu_internal.h"

namespace {

bool begins(const char *text, const char *prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

#define PB "parseBoardConfigBuffer() - "

// One field line; false (with its line logged) when it is invalid.
bool parse_line(char *line, BoardConfigItem *item)
{
    char *first = line;
    while (*first == ' ' || *first == '\t')
        first++;
    char *open = strchr(first, '[');
    if (open == nullptr) {
        xovfuLogMessage(3, PB "missing '[' marker for item '%s'", line);
        return false;
    }
    if (open == line) {
        xovfuLogMessage(3, PB "missing missing ID");
        return false;
    }
    char *id_end = open;
    while (id_end > line && (id_end[-1] == ' ' || id_end[-1] == '\t'))
        id_end--;
    if (id_end == line) {
        xovfuLogMessage(3, PB "blank ID");
        return false;
    }
    char *close = strchr(open + 1, ']');
    if (close == nullptr) {
        xovfuLogMessage(3, PB "missing ']' marker for item '%s'", line);
        return false;
    }
    memset(item, 0, sizeof(*item));
    size_t id_len = (size_t)(id_end - line);
    memcpy(item->ID, line, id_len < 63 ? id_len : 63);
    size_t range_len = (size_t)(close - open - 1);
    memcpy(item->Range, open + 1, range_len < 63 ? range_len : 63);
    if (strncmp(item->Range, "0-", 2) != 0) {
        xovfuLogMessage(3, PB "invalid range, expected 0-xxxxx for item '%s'", line);
        return false;
    }
    std::string upper(item->Range + 2);
    while (!upper.empty() && (upper.back() == ' ' || upper.back() == '\t'))
        upper.pop_back();
    if (upper.empty() || upper.back() != 'h') {
        char hex[16];
        snprintf(hex, sizeof(hex), "%lXh", strtoul(upper.c_str(), nullptr, 10));
        upper = hex;
    }
    uint32_t width = 0;
    for (size_t i = 0; i + 1 < upper.size(); i++) {
        switch (upper[i]) {
        case '1':
            width += 1;
            break;
        case '3':
            width += 2;
            break;
        case '7':
            width += 3;
            break;
        case 'F':
            width += 4;
            break;
        default:
            xovfuLogMessage(3, PB "unexpected char in upper range [%1.1s] for item '%s'", &upper[i], line);
            return false;
        }
    }
    item->Width = width;
    char *equals = strchr(close + 1, '=');
    if (equals == nullptr) {
        xovfuLogMessage(3, PB "missing '=' marker for item '%s'", line);
        return false;
    }
    char *value = equals + 1;
    while (*value == ' ' || *value == '\t')
        value++;
    if (!isxdigit((unsigned char)*value)) {
        xovfuLogMessage(3, PB "missing VALUE for item '%s'", line);
        return false;
    }
    item->Value = (uint32_t)strtoul(value, nullptr, 16);
    return true;
}

#undef PB

void print_table(const BoardConfigItem *items, uint32_t count)
{
    xovfuLogMessage(1, "ID                            Range           Bits  ByteOffset  BitOffset  Value");
    xovfuLogMessage(1, "============================  ==============  ====  ==========  =========  ================");
    for (uint32_t i = 0; i < count; i++) {
        char offset[16];
        snprintf(offset, sizeof(offset), "0x%X", items[i].ByteOffset);
        xovfuLogMessage(1, "%-28.28s  %-14.14s  %4u  %10s        0x%1X  %16X", items[i].ID, items[i].Range,
                        items[i].Width, offset, items[i].BitOffset, items[i].Value);
    }
}

// One item written into the region; false when it cannot be.
bool apply(const BoardConfigItem &item, uint8_t *region, uint32_t size, bool wide_only)
{
    uint32_t w = item.Width, at = item.ByteOffset, bit = item.BitOffset;
    if ((w == 32 || (!wide_only && (w == 16 || w == 8))) && bit == 0 && fi_fits(size, at, w / 8)) {
        for (uint32_t i = 0; i < w / 8; i++)
            region[at + i] = (uint8_t)(item.Value >> (8 * i));
        return true;
    }
    if (!wide_only && w <= 4 && bit + w <= 8 && at < size) {
        uint8_t mask = (uint8_t)(((1u << w) - 1u) << bit);
        region[at] = (uint8_t)((region[at] & ~mask) | ((item.Value << bit) & mask));
        return true;
    }
    return false;
}

struct Form {
    const char *name;
    bool check_adapter;
};

uint32_t board_config(const Form &f, void *device, uint32_t device_id, uint32_t ssdid, uint32_t ssvid,
                      uint32_t length, char *text)
{
    if (device == nullptr || text == nullptr || length == 0)
        return XOVFU_STATUS_MISSING_ARGUMENT;
    XovfuDeviceUpdateFunctions *e = xovfu_select(device_id);
    if (e == nullptr) {
        // The sink of the last entry, so the refusal is seen.
        if (gDeviceUpdateFunctionCount > 0) {
            if (g_xovfuLogMsg == nullptr)
                g_xovfuLogMsg = gDeviceUpdateFunctions[gDeviceUpdateFunctionCount - 1].LogMessage;
        }
        xovfuLogMessage(3, "%s: deviceID %4.4x not found in XOVFU", f.name, device_id);
        return XOVFU_STATUS_UNKNOWN_DEVICE;
    }
    BoardConfigItem *items = nullptr;
    uint32_t count = 0;
    uint32_t st = parseBoardConfigBuffer(length, text, &items, &count);
    if (st != 0) {
        xovfuLogMessage(3, "%s() parseBoardConfigBuffer() failed with error %u", f.name, st);
        return st;
    }
    if (count == 0) {
        xovfuLogMessage(3, "%s() no board configuration items", f.name);
        free(items);
        return XOVFU_STATUS_INVALID;
    }
    print_table(items, count);
    if (f.check_adapter) {
        bool ssid = false, did = false;
        uint32_t want = (ssdid & 0xFFFF) << 16 | (ssvid & 0xFFFF);
        for (uint32_t i = 0; i < count && !(ssid && did); i++) {
            const BoardConfigItem &it = items[i];
            if (begins(it.ID, "SUBVEND_SUBDEV_")) {
                ssid = it.Value == want;
                if (ssid)
                    xovfuLogMessage(1, "%s() - match ssidsvid 0x%X for %s", f.name, want, it.ID);
                else
                    xovfuLogMessage(1, "%s() - mismatch ssidsvid 0x%X for %s entry=0x%X", f.name, want, it.ID,
                                    it.Value);
            } else if (begins(it.ID, "DEVICE_ID_")) {
                did = it.Value == device_id;
                if (did)
                    xovfuLogMessage(1, "%s() - match deviceID 0x%4X for %s", f.name, device_id, it.ID);
                else
                    xovfuLogMessage(1, "%s() - mismatch deviceID 0x%X for %s entry=0x%X", f.name, device_id, it.ID,
                                    it.Value);
            }
        }
        if (!(ssid && did)) {
            xovfuLogMessage(3, "%s() ssid/svid/deviceid match failed", f.name);
            free(items);
            return XOVFU_STATUS_NOT_FOR_ADAPTER;
        }
    }
    uint8_t *region = nullptr;
    uint32_t size = 0;
    st = xovfuMakeFlashRegionBuffer(device, device_id, XOVFU_REGION_BOARD_CONFIG, &size, &region);
    if (st != 0) {
        xovfuLogMessage(3, "%s: xovfuMakeFlashRegionBuffer(BOARD_CONFIG) failed with error %u", f.name, st);
        free(items);
        return st;
    }
    xovfuLogMessage(0, "%s: xovfuMakeFlashRegionBuffer(BOARD_CONFIG) success with %u bytes", f.name, size);
    st = e->ReadFlashRegion != nullptr ? e->ReadFlashRegion(device, XOVFU_REGION_BOARD_CONFIG, size, region) : 1;
    if (st != 0) {
        xovfuLogMessage(3, "%s() xovfuReadFlashRegion( 0x71 ) failed with status=%u", f.name, st);
        free(items);
        free(region);
        return st;
    }
    xovfuLogMessage(0, "%s: xovfuReadFlashRegion(BOARD_CONFIG) success", f.name);
    uint32_t result = 0;
    int64_t checksum_at = -1;
    for (uint32_t i = 0; i < count; i++) {
        BoardConfigItem it = items[i];
        if (begins(it.ID, "MAC_ADDRESS_") || begins(it.ID, "SUBVEND_SUBDEV_") || begins(it.ID, "DEVICE_ID_"))
            continue;
        if (begins(it.ID, "CHECKSUM")) {
            checksum_at = it.ByteOffset;
            it.Value = 0;
        }
        if (!apply(it, region, size, !f.check_adapter)) {
            xovfuLogMessage(3, "%s: skip overwrite past end of region buffer", f.name);
            result = XOVFU_STATUS_INVALID;
        }
    }
    if (checksum_at < 0) {
        xovfuLogMessage(3, "%s: CHECKSUM entry not found", f.name);
        result = XOVFU_STATUS_INVALID;
    } else if (result == 0 && fi_fits(size, (uint64_t)checksum_at, 4)) {
        uint32_t sum = xovfuHLPR_Sum32(region, size / 4);
        for (int k = 0; k < 4; k++)
            region[checksum_at + k] = (uint8_t)(sum >> (8 * k));
    } else {
        result = XOVFU_STATUS_INVALID;
    }
    if (result == 0) {
        st = e->WriteFlashRegion != nullptr ? e->WriteFlashRegion(device, XOVFU_REGION_BOARD_CONFIG, size, region)
                                            : 1;
        if (st != 0) {
            xovfuLogMessage(3, "%s() xovfuWriteFlashRegion( 0x71 ) failed with status=%u", f.name, st);
            result = st;
        } else {
            xovfuLogMessage(0, "%s() xovfuWriteFlashRegion sucess", f.name);
        }
    }
    free(items);
    free(region);
    return result;
}

} // namespace

ZC_EXPORT uint32_t parseBoardConfigBuffer(uint32_t length, char *text, BoardConfigItem **items, uint32_t *count)
{
    if (text == nullptr || length == 0 || items == nullptr || count == nullptr)
        return XOVFU_STATUS_MISSING_ARGUMENT;
    *items = nullptr;
    *count = 0;
    text[length - 1] = '\0';
    size_t lines = 1;
    for (const char *p = text; *p != '\0'; p++)
        lines += *p == '\n';
    BoardConfigItem *out = static_cast<BoardConfigItem *>(malloc(sizeof(BoardConfigItem) * lines));
    if (out == nullptr)
        return XOVFU_STATUS_NO_MEMORY;
    uint32_t n = 0, byte = 0, bit = 0;
    for (char *line = text; line != nullptr;) {
        char *next = strchr(line, '\n');
        if (next != nullptr)
            *next++ = '\0';
        size_t len = strlen(line);
        if (len != 0 && line[len - 1] == '\r')
            line[len - 1] = '\0';
        const char *first = line;
        while (*first == ' ' || *first == '\t')
            first++;
        if (*first != '\0' && *first != ';') {
            BoardConfigItem &it = out[n];
            if (!parse_line(line, &it)) {
                free(out);
                return XOVFU_STATUS_INVALID;
            }
            it.ByteOffset = byte;
            it.BitOffset = bit;
            byte += it.Width / 8;
            bit += it.Width % 8;
            if (bit > 7) {
                bit = 0;
                byte++;
            }
            n++;
        }
        line = next;
    }
    *items = out;
    *count = n;
    return 0;
}

ZC_EXPORT uint32_t xovfuUpdateBoardConfigData(void *device, uint32_t device_id, uint32_t ssdid, uint32_t ssvid,
                                              uint32_t length, char *text)
{
    static const Form f = {"xovfuUpdateBoardConfigData", true};
    return board_config(f, device, device_id, ssdid, ssvid, length, text);
}

ZC_EXPORT uint32_t xovfuReplaceBoardConfigData(void *device, uint32_t device_id, uint32_t length, char *text)
{
    static const Form f = {"xovfuReplaceBoardConfigData", false};
    return board_config(f, device, device_id, 0, 0, length, text);
}
