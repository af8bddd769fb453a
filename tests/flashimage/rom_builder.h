// Builders of the boot-code and firmware images the flash image tests
// feed to the library: PCI expansion-ROM images (BIOS with its model
// block, PXE, EFI, FCode) and their chains, SBUS FCode images, two-segment
// RISC firmware, converged-engine firmware.
#pragma once

#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fcm/zastrel_ids.h"

using Bytes = std::vector<uint8_t>;

struct RomLayout {
    uint8_t code_type = 0;
    uint16_t device_id = 0;
    uint16_t vendor = ZASTREL_PCI_VENDOR_ID;
    uint16_t blocks = 1;     // image length in 512-byte units
    bool last = true;
    uint16_t revision = 0x0205;
    uint16_t pcir_at = 0x60; // after the BIOS model block
    bool rom_signature = true;
    bool pcir_signature = true;
    bool common = false;     // BIOS: "MODL" at 64
    uint32_t bytes = 0;      // buffer size when not blocks * 512
};

inline void put16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
inline uint16_t get16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

inline Bytes rom_image(const RomLayout &s)
{
    uint32_t n = s.bytes != 0 ? s.bytes : (s.blocks != 0 ? s.blocks : 1) * 512u;
    Bytes b(n, 0);
    for (uint32_t i = 100; i < n; i++)
        b[i] = (uint8_t)(i * 7 + s.device_id); // some code bytes
    if (s.rom_signature) {
        b[0] = 0x55;
        b[1] = 0xAA;
    }
    b[2] = (uint8_t)s.blocks;
    put16(&b[24], s.pcir_at);
    if (s.common)
        memcpy(&b[64], "MODL", 4);
    if ((uint32_t)s.pcir_at + 24 <= n) {
        uint8_t *d = &b[s.pcir_at];
        memset(d, 0, 24);
        if (s.pcir_signature)
            memcpy(d, "PCIR", 4);
        put16(d + 4, s.vendor);
        put16(d + 6, s.device_id);
        put16(d + 10, 24);
        put16(d + 16, s.blocks);
        put16(d + 18, s.revision);
        d[20] = s.code_type;
        d[21] = s.last ? 0x80 : 0x00;
    }
    return b;
}

inline RomLayout bios(uint16_t dev, bool last = true, bool common = true)
{
    RomLayout s;
    s.code_type = 0;
    s.device_id = dev;
    s.last = last;
    s.common = common;
    return s;
}
inline RomLayout of_type(uint8_t type, uint16_t dev, bool last = true)
{
    RomLayout s;
    s.code_type = type;
    s.device_id = dev;
    s.last = last;
    return s;
}

inline Bytes chain(std::initializer_list<Bytes> images)
{
    Bytes out;
    for (const Bytes &i : images)
        out.insert(out.end(), i.begin(), i.end());
    return out;
}

// Device id of the PCI data structure of the image at offset.
inline uint16_t pcir_device(const Bytes &b, uint32_t offset) { return get16(&b[offset + get16(&b[offset + 24]) + 6]); }

// An SBUS FCode image: first byte 0xF1, the chip number's first two
// characters at 0x18038.
inline Bytes sbus_fcode(char c0, char c1, uint8_t first = 0xF1)
{
    Bytes b(0x18040, 0);
    b[0] = first;
    b[0x18038] = (uint8_t)c0;
    b[0x18039] = (uint8_t)c1;
    return b;
}

inline void put_be32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}
inline uint32_t get_be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// A RISC firmware image of two segments of big-endian words, each summing
// to 0 through its last word; the identification text in segment 1.
inline Bytes risc_firmware(uint32_t words1, uint32_t words2, const char *ident = "KZP54xx-Firmware")
{
    Bytes b(4u * (words1 + words2), 0);
    for (uint32_t i = 0; i < words1 + words2; i++)
        put_be32(&b[4 * i], 0x01020304u * (i + 1));
    put_be32(&b[12], words1);
    put_be32(&b[4 * (words1 + 3)], words2);
    if (ident != nullptr)
        memcpy(&b[32], ident, strlen(ident));
    for (auto seg : {std::pair<uint32_t, uint32_t>{0, words1}, {words1, words2}}) {
        uint32_t sum = 0;
        for (uint32_t i = seg.first; i + 1 < seg.first + seg.second; i++)
            sum += get_be32(&b[4 * i]);
        put_be32(&b[4 * (seg.first + seg.second - 1)], 0u - sum);
    }
    return b;
}

// The buffer copied to a heap block of exactly its size, so that a read
// past its end is caught.
struct Exact {
    explicit Exact(const Bytes &b) : size((uint32_t)b.size()), data(new uint8_t[b.size() ? b.size() : 1])
    {
        if (!b.empty())
            memcpy(data.get(), b.data(), b.size());
    }
    uint32_t size;
    std::unique_ptr<uint8_t[]> data;
};
