// Fixture of the configuration-area update tests: the manufacturing
// fixture over mfg-ports.json, whose configuration areas (166, 128, 147,
// 145) of the V9M, Pomet and Drune adapters here start with a byte pattern
// so that what the file leaves alone can be told from what it writes.
#pragma once

#include <string>
#include <vector>

#include "mfg/cfgarea.h"
#include "mfg_fixture.h"

class CfgAreaTest : public MfgTest {
protected:
    void SetUp() override
    {
        MfgTest::SetUp();
        if (HasFatalFailure())
            return;
        desc_ = patterned();
        use(desc_);
    }

    // The description with the first 64 bytes of each area patterned.
    static json patterned()
    {
        json d = fixture("mfg-ports.json");
        for (int a : {A16, A21, A24, A26})
            for (uint32_t r : {166u, 128u, 147u, 145u}) {
                std::string hex;
                for (size_t i = 0; i < 64; i++) {
                    char b[4];
                    snprintf(b, sizeof b, "%02x ", pattern(r, i));
                    hex += b;
                }
                d["adapters"][a]["flash"]["blobs"].push_back({{"region", r}, {"offset", 0}, {"hex", hex}});
            }
        return d;
    }
    // The pattern's byte at an offset of an area (0xFF past it).
    static uint8_t pattern(uint32_t region, size_t off)
    {
        uint8_t base = region == 166 ? 0xa0 : region == 128 ? 0x40 : region == 147 ? 0x60 : 0x80;
        return off < 64 ? (uint8_t)(base + off) : 0xFF;
    }

    // Every configuration area answers a write "flashed, not activated".
    void writes_not_activated()
    {
        for (uint32_t r : {166u, 128u, 147u, 145u})
            write_answer_[r] = SD_ERR_NOT_ACTIVATED;
    }

    static uint32_t le(const std::vector<uint8_t> &b, size_t off, size_t n)
    {
        uint32_t v = 0;
        for (size_t i = 0; i < n; i++)
            v |= (uint32_t)b[off + i] << (8 * i);
        return v;
    }
    // The 32-bit (or 16-bit) little-endian words starting below `end`.
    static uint32_t sum32(const std::vector<uint8_t> &b, size_t end)
    {
        uint32_t s = 0;
        for (size_t i = 0; i < end; i += 4)
            s += le(b, i, 4);
        return s;
    }
    static uint16_t sum16(const std::vector<uint8_t> &b, size_t from, size_t end)
    {
        uint32_t s = 0;
        for (size_t i = from; i < end; i += 2)
            s += le(b, i, 2);
        return (uint16_t)s;
    }
    // The XML status block of a success: status 0, no error text, reboot 1.
    static bool printed_success_xml()
    {
        for (const std::string &l : printed())
            if (l.find("<ErrorMsg>") != std::string::npos)
                return false;
        return printed_status(0, 1);
    }
};
