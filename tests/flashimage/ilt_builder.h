// Builders of combined flash images for the layout-table tests: the table
// (header, region entries, time stamp, card-type lists) followed by its
// components (the image generator's writer, with the tests' header
// values), and the components themselves (RISC, EDC and MPI headers,
// trailer components, NIC firmware, MPI configuration block, signature
// region, PEP and configuration version blocks, boot-code chains with
// their locator).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "flashimage/flashimage.h"
#include "flashimage/ilt.h"
#include "../../sim/imagegen/ilt_image.h"
#include "rom_builder.h"
#include "log_fixture.h"

inline void put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}
inline uint32_t get32(const uint8_t *p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

using iltimage::CardEntry;
using iltimage::CardList;
using iltimage::Comp;
using iltimage::risc;

// The layout-table writer with the tests' own header values.
struct Image : iltimage::Image {
    Image()
    {
        mbi = {1, 2, 3};
        month = 12;
        day = 31;
        year = 2021;
        ffv = {21, 22, 23, 24};
        activation = 7;
    }
};

// A list entry of the maker's vendor id.
inline CardEntry card(uint16_t device, uint16_t ssvid, uint16_t ssdid)
{
    return {ZASTREL_PCI_VENDOR_ID, device, ssvid, ssdid};
}

// Sets the last 32-bit word so that the first words words sum to 0.
inline void fix_sum32(Bytes &b, uint32_t words)
{
    put32(&b[4 * (words - 1)], 0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < words; i++)
        sum += get32(&b[4 * i]);
    put32(&b[4 * (words - 1)], 0u - sum);
}

// EDC or MPI firmware: cookie at 0, version at 17-19, supported at 32.
inline Bytes edc(uint32_t cookie, std::array<uint8_t, 3> v, uint32_t supported)
{
    Bytes b(64, 0);
    put32(&b[0], cookie);
    memcpy(&b[17], v.data(), 3);
    put_be32(&b[32], supported);
    return b;
}

// Boot loader, PegTune or CRB init: trailer in the last 32 bytes, the whole
// summing to 0 when good.
inline Bytes trailer_comp(uint32_t size, uint32_t signature, std::array<uint8_t, 3> v, bool good_sum = true)
{
    Bytes b(size, 0);
    for (uint32_t i = 0; i < size / 2; i++)
        b[i] = (uint8_t)(i * 13);
    put32(&b[size - 32], signature);
    memcpy(&b[size - 28], v.data(), 3);
    fix_sum32(b, size / 4);
    if (!good_sum)
        b[5] ^= 1;
    return b;
}

// Converged NIC firmware: signature, version at 4, length at 12.
inline Bytes nic_fw(std::array<uint8_t, 3> v, uint32_t size = 256, int64_t length = -1)
{
    Bytes b(size, 0);
    for (uint32_t i = 16; i < size; i++)
        b[i] = (uint8_t)(i * 5);
    put32(&b[0], 0x40400003u);
    memcpy(&b[4], v.data(), 3);
    put32(&b[12], length >= 0 ? (uint32_t)length : size);
    fix_sum32(b, size / 4);
    return b;
}

// MPI configuration block: checksum at 4 over the first 1280 bytes.
inline Bytes mpi_cfg(std::array<uint8_t, 3> v, uint32_t size = 2048, uint32_t signature = 0x5555AAAAu)
{
    Bytes b(size, 0);
    for (uint32_t i = 32; i < size; i++)
        b[i] = (uint8_t)(i * 3);
    put32(&b[0], signature);
    put32(&b[8], 32);
    put32(&b[12], size - 32);
    b[28] = v[2];
    b[29] = v[1];
    b[30] = v[0];
    uint32_t sum = 0;
    for (uint32_t i = 0; i < std::min(size, 1280u) / 4; i++)
        sum += get32(&b[4 * i]);
    put32(&b[4], 0u - sum);
    return b;
}

// Signature region: head and tail signatures, version bytes 7, 6, 5,
// checksum at 8 over the length at 12.
inline Bytes sig_region(std::array<uint8_t, 3> v, uint32_t size = 512, bool head = true, bool tail = true,
                        bool good_sum = true, int64_t length = -1)
{
    Bytes b(size, 0);
    for (uint32_t i = 16; i < size; i++)
        b[i] = (uint8_t)(i * 11);
    put32(&b[0], head ? 0x534B3830u : 0x534B3831u);
    b[7] = v[0];
    b[6] = v[1];
    b[5] = v[2];
    uint32_t covered = length >= 0 ? (uint32_t)length : size;
    put32(&b[12], covered);
    put32(&b[388], tail ? 0x534B3830u : 0);
    put32(&b[8], 0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < std::min(covered, size) / 4; i++)
        sum += get32(&b[4 * i]);
    put32(&b[8], 0u - sum);
    if (!good_sum)
        b[100] ^= 1;
    return b;
}

// Four version bytes from at down: bytes at, at-1, at-2, at-3 hold v.
inline Bytes version_block(uint32_t size, uint32_t at, std::array<uint8_t, 4> v)
{
    Bytes b(size, 0);
    for (int i = 0; i < 4; i++)
        b[at - i] = v[i];
    return b;
}
inline Bytes pep(std::array<uint8_t, 4> v) { return version_block(96, 79, v); }
inline Bytes config(std::array<uint8_t, 4> v) { return version_block(16, 7, v); }
inline Bytes mpi_words(uint32_t major, uint32_t minor, uint32_t sub)
{
    Bytes b(32, 0);
    put_be32(&b[16], major);
    put_be32(&b[20], minor);
    put_be32(&b[24], sub);
    return b;
}

// A flash layout table locator: "ZFLT", the table offset, words summing to 0.
inline Bytes locator(uint32_t offset = 0x3F2000, bool good = true)
{
    Bytes b(16, 0);
    memcpy(&b[0], "ZFLT", 4);
    put16(&b[4], (uint16_t)offset);
    put16(&b[6], (uint16_t)(offset >> 16));
    uint16_t sum = 0;
    for (int i = 0; i < 8; i++)
        sum = (uint16_t)(sum + get16(&b[2 * i]));
    put16(&b[14], (uint16_t)(0u - sum));
    if (!good)
        b[10] ^= 1;
    return b;
}

// A boot image of the code type for the device id with the given revision.
inline Bytes boot(uint8_t type, uint16_t device, uint16_t revision, bool last)
{
    RomLayout s = of_type(type, device, last);
    s.revision = revision;
    s.pcir_at = 0x40;
    return rom_image(s);
}

using IltLog = LibraryLogTest;

inline const ILT_Region_t *region_of(const Bytes &b, uint32_t i)
{
    return reinterpret_cast<const ILT_Region_t *>(&b[Image::entry_at(i)]);
}

// The image behind a PLDM firmware package header of `header` bytes, as
// the update paths receive it from a management controller.
inline Bytes pldm_wrapped(const Bytes &image, uint16_t header = 0x60)
{
    static const uint8_t kId[16] = {0xf0, 0x18, 0x87, 0x8c, 0xcb, 0x7d, 0x49, 0x43,
                                    0x98, 0x00, 0xa0, 0x2f, 0x05, 0x9a, 0xca, 0x02};
    Bytes b(header, 0);
    memcpy(b.data(), kId, sizeof(kId));
    b[16] = 1;
    b[17] = (uint8_t)header;
    b[18] = (uint8_t)(header >> 8);
    b.insert(b.end(), image.begin(), image.end());
    return b;
}
