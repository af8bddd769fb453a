// CRC-32 with the reflected polynomial 0xEDB88320: the key of the library
// lock and the host id.
#include <mutex>

#include "zelta.h"

uint32_t zelta_crc_table[256];
int32_t zelta_crc_table_computed = 0;

static std::once_flag g_crcOnce;

static void build_table()
{
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        zelta_crc_table[n] = c;
    }
    zelta_crc_table_computed = 1;
}

ZC_EXPORT void zelta_make_crc_table(void) { std::call_once(g_crcOnce, build_table); }

ZC_EXPORT uint32_t zelta_update_crc(uint32_t crc, const uint8_t *buf, size_t len)
{
    zelta_make_crc_table();
    if (buf == nullptr)
        return crc;
    for (size_t i = 0; i < len; i++)
        crc = zelta_crc_table[(crc ^ buf[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

ZC_EXPORT uint32_t zelta_crc(const uint8_t *buf, size_t len)
{
    return zelta_update_crc(0xFFFFFFFFu, buf, len) ^ 0xFFFFFFFFu;
}

// The zlib calling convention: the start value is the CRC so far.
ZC_EXPORT uint32_t crc32(uint32_t start, const uint8_t *buf, size_t len)
{
    if (len == 0)
        return start;
    return zelta_update_crc(start ^ 0xFFFFFFFFu, buf, len) ^ 0xFFFFFFFFu;
}
