// Checked access to byte buffers that came from outside (image files,
// flash regions): whether a span lies inside the buffer, computed in 64
// bits so no offset or length can wrap, and the little- and big-endian
// readers and writers of the image formats.
#pragma once

#include <stdint.h>

// size bytes at off lie within a buffer of len bytes.
inline bool fi_fits(uint64_t len, uint64_t off, uint64_t size) { return off <= len && size <= len - off; }

inline uint16_t fi_le16(const uint8_t *p) { return (uint16_t)(p[0] | (uint16_t)p[1] << 8); }
inline uint32_t fi_le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint16_t fi_be16(const uint8_t *p) { return (uint16_t)((uint16_t)p[0] << 8 | p[1]); }
inline uint32_t fi_be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}
inline void fi_put_le16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// Checked reads: false, and the output untouched, when the field does not
// lie inside the buffer.
inline bool fi_get_le16(const uint8_t *buf, uint64_t len, uint64_t off, uint16_t *out)
{
    if (buf == nullptr || !fi_fits(len, off, 2))
        return false;
    *out = fi_le16(buf + off);
    return true;
}
inline bool fi_get_le32(const uint8_t *buf, uint64_t len, uint64_t off, uint32_t *out)
{
    if (buf == nullptr || !fi_fits(len, off, 4))
        return false;
    *out = fi_le32(buf + off);
    return true;
}
inline bool fi_get_be32(const uint8_t *buf, uint64_t len, uint64_t off, uint32_t *out)
{
    if (buf == nullptr || !fi_fits(len, off, 4))
        return false;
    *out = fi_be32(buf + off);
    return true;
}
