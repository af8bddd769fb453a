// Stamping of the configuration areas with the adapter's subsystem ids:
// header checks, both parts of the board configuration, the PEP area's
// second copy, and nothing summed or written past the buffer.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "flashupdate/flashupdate.h"

namespace {

uint32_t le32(const uint8_t *p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint32_t le16(const uint8_t *p) { return (uint32_t)p[0] | p[1] << 8; }
void put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}
uint32_t sum(const uint8_t *p, size_t bytes)
{
    uint32_t s = 0;
    for (size_t i = 0; i + 4 <= bytes; i += 4)
        s += le32(p + i);
    return s;
}

// An area header at p: signature, version 1.2.3.4, a valid checksum over
// `words` words of data.
void area(uint8_t *p, uint32_t sig, uint32_t words)
{
    put32(p, sig);
    put32(p + 4, 0x01020304);
    put32(p + 12, words);
    put32(p + 16, 0xAAAABBBB);
    for (uint32_t i = 5; i < words; i++)
        put32(p + 4 * i, i * 0x01010101u);
    put32(p + 8, 0);
    put32(p + 8, 0u - sum(p, 4 * (size_t)words));
}

SubsysInfoRecord identity()
{
    SubsysInfoRecord id;
    memset(&id, 0, sizeof id);
    id.SubsysVendorId = 0x10001234; // only the low 16 bits are stamped
    id.SubsysDeviceId = 0x5678;
    id.FcDeviceId = 0x7040;
    return id;
}

const uint32_t kJlut = 0x54554C4A, kBoard = 0x28464243, kSerdes = 0x28534C55, kIlut = 0x54554C49;

} // namespace

TEST(ConfigStamp, PreloadArea)
{
    SubsysInfoRecord id = identity();
    std::vector<uint8_t> b(64, 0);
    area(b.data(), kJlut, 16);
    EXPECT_EQ(UpdateFWAPreloadBuffer(b.data(), 64, &id), 0u);
    EXPECT_EQ(le16(&b[16]), 0x1234u);
    EXPECT_EQ(le16(&b[18]), 0x5678u);
    EXPECT_EQ(sum(b.data(), 64), 0u);
    EXPECT_EQ(UpdateFWAPreloadBuffer(nullptr, 64, &id), 0u);
    EXPECT_EQ(UpdateFWAPreloadBuffer(b.data(), 64, nullptr), 9u);

    struct Case {
        const char *name;
        uint32_t sig, words, size;
        bool spoil;
    } refused[] = {
        {"signature", kBoard, 16, 64, false},
        {"words do not sum to 0", kJlut, 16, 64, true},
        {"data length past the buffer", kJlut, 17, 64, false},
        {"buffer shorter than the header", kJlut, 4, 16, false},
    };
    for (const Case &c : refused) {
        std::vector<uint8_t> r(68, 0);
        area(r.data(), c.sig, c.words < 17 ? c.words : 16);
        if (c.words == 17)
            put32(&r[12], 17);
        if (c.spoil)
            r[40] ^= 1;
        std::vector<uint8_t> before = r;
        EXPECT_EQ(UpdateFWAPreloadBuffer(r.data(), c.size, &id), 22u) << c.name;
        EXPECT_EQ(r, before) << c.name;
    }
    // A data length of 0 stores a checksum of 0.
    std::vector<uint8_t> z(32, 0);
    area(z.data(), kJlut, 0);
    put32(&z[8], 0x55);
    EXPECT_EQ(UpdateFWAPreloadBuffer(z.data(), 32, &id), 0u);
    EXPECT_EQ(le32(&z[8]), 0u);
}

TEST(ConfigStamp, BoardConfigurationAndSerdesSection)
{
    SubsysInfoRecord id = identity();
    std::vector<uint8_t> b(0x1200 + 64, 0);
    area(b.data(), kBoard, 0x1200 / 4);
    area(b.data() + 0x1200, kSerdes, 16);
    EXPECT_EQ(UpdateFBCBuffer(b.data(), (uint32_t)b.size(), &id), 0u);
    EXPECT_EQ(le16(&b[16]), 0x1234u);
    EXPECT_EQ(le16(&b[0x1200 + 18]), 0x5678u);
    EXPECT_EQ(sum(b.data(), 0x1200), 0u);
    EXPECT_EQ(sum(b.data() + 0x1200, 64), 0u);

    // A SerDes section without its signature: 22 after the board header
    // has been stamped.
    std::vector<uint8_t> c(0x1200 + 64, 0);
    area(c.data(), kBoard, 0x1200 / 4);
    area(c.data() + 0x1200, kBoard, 16);
    EXPECT_EQ(UpdateFBCBuffer(c.data(), (uint32_t)c.size(), &id), 22u);
    EXPECT_EQ(le16(&c[16]), 0x1234u);
    EXPECT_EQ(le16(&c[0x1200 + 16]), 0xBBBBu);
    // A SerDes section whose length runs past the buffer, and a buffer that
    // ends before the section's header.
    put32(&c[0x1200], kSerdes);
    put32(&c[0x1200 + 12], 17);
    EXPECT_EQ(UpdateFBCBuffer(c.data(), (uint32_t)c.size(), &id), 22u);
    std::vector<uint8_t> d(0x1208, 0);
    area(d.data(), kBoard, 0x1200 / 4);
    EXPECT_EQ(UpdateFBCBuffer(d.data(), (uint32_t)d.size(), &id), 22u);
    EXPECT_EQ(UpdateFBCBuffer(d.data(), (uint32_t)d.size(), nullptr), 9u);
}

TEST(ConfigStamp, PepBoardConfiguration)
{
    SubsysInfoRecord id = identity();
    std::vector<uint8_t> b(0x120, 0);
    area(b.data(), kIlut, 0x120 / 4);
    std::vector<uint8_t> before = b;
    EXPECT_EQ(UpdatePEPBrdCfgBuffer(b.data(), (uint32_t)b.size(), nullptr), 0u);
    EXPECT_EQ(b, before) << "no identity: checked, left as it was";
    EXPECT_EQ(UpdatePEPBrdCfgBuffer(b.data(), (uint32_t)b.size(), &id), 0u);
    EXPECT_EQ(le16(&b[0x10A]), 0x1234u);
    EXPECT_EQ(le16(&b[0x108]), 0x5678u);
    EXPECT_EQ(le16(&b[16]), 0x1234u);
    EXPECT_EQ(sum(b.data(), b.size()), 0u);
    b[0] ^= 1;
    EXPECT_EQ(UpdatePEPBrdCfgBuffer(b.data(), (uint32_t)b.size(), nullptr), 22u);
    EXPECT_EQ(UpdatePEPBrdCfgBuffer(nullptr, 0, &id), 0u);
    // Too short for the second copy of the ids.
    std::vector<uint8_t> s(0x100, 0);
    area(s.data(), kIlut, 0x100 / 4);
    EXPECT_EQ(UpdatePEPBrdCfgBuffer(s.data(), (uint32_t)s.size(), &id), 22u);
}
