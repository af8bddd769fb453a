// VPD reads, tests, field rewrite with reseal and the version rewrite,
// over built buffers and over the simulated ports' VPD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/vpd.h"
#include "config_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A VPD: identifier string, read-only section with the keywords and a
// sealed RV, optional read-write section, end tag, padded to size.
struct VpdBuilder {
    std::string id = "ZF3202 32G FC HBA";
    std::vector<std::pair<std::string, std::string>> ro;
    std::vector<std::pair<std::string, std::string>> rw;
    bool rv = true;
    bool end = true;
    size_t size = 512;
    uint8_t pad = 0;

    Bytes build() const
    {
        Bytes b;
        b.push_back(0x82);
        b.push_back((uint8_t)id.size());
        b.push_back(0);
        b.insert(b.end(), id.begin(), id.end());
        Bytes sec;
        for (auto &kv : ro) {
            sec.push_back((uint8_t)kv.first[0]);
            sec.push_back((uint8_t)kv.first[1]);
            sec.push_back((uint8_t)kv.second.size());
            sec.insert(sec.end(), kv.second.begin(), kv.second.end());
        }
        size_t ro_at = b.size();
        size_t ro_len = sec.size() + (rv ? 4 : 0);
        b.push_back(0x90);
        b.push_back((uint8_t)ro_len);
        b.push_back((uint8_t)(ro_len >> 8));
        b.insert(b.end(), sec.begin(), sec.end());
        (void)ro_at;
        if (rv) {
            b.push_back('R');
            b.push_back('V');
            b.push_back(1);
            uint8_t s = 0;
            for (uint8_t c : b)
                s = (uint8_t)(s + c);
            b.push_back((uint8_t)(0x100 - s));
        }
        if (!rw.empty()) {
            Bytes w;
            for (auto &kv : rw) {
                w.push_back((uint8_t)kv.first[0]);
                w.push_back((uint8_t)kv.first[1]);
                w.push_back((uint8_t)kv.second.size());
                w.insert(w.end(), kv.second.begin(), kv.second.end());
            }
            b.push_back(0x91);
            b.push_back((uint8_t)w.size());
            b.push_back(0);
            b.insert(b.end(), w.begin(), w.end());
        }
        if (end)
            b.push_back(0x78);
        b.resize(size, pad);
        return b;
    }
};

std::string field(const Bytes &b, const char *kw)
{
    for (size_t i = 0; i + 3 <= b.size();) {
        uint8_t t = b[i];
        if (t == 0x78)
            break;
        if (t == 0x90 || t == 0x91 || t == 0) {
            i += 3;
            continue;
        }
        size_t len = t == 0x82 ? (b[i + 1] | b[i + 2] << 8) : b[i + 2];
        if (t != 0x82 && (char)t == kw[0] && (char)b[i + 1] == kw[1])
            return std::string((const char *)&b[i + 3], len);
        i += 3 + len;
    }
    return "<absent>";
}

} // namespace

class Vpd : public ConfigTest {
protected:
    // The kind-8 port (VPD kept by the driver) with the given VPD.
    CoreDevice *port_with(const Bytes &vpd)
    {
        std::string hex;
        char t[4];
        for (uint8_t c : vpd) {
            snprintf(t, sizeof t, "%02x ", c);
            hex += t;
        }
        desc_["adapters"][A8]["ports"][0]["vpd"] = hex;
        rewrite();
        return open_dev(K8);
    }
};

TEST_F(Vpd, FieldReadsOverThePortsVpd)
{
    VpdBuilder v;
    v.ro = {{"PN", "ZF0401-01"}, {"SN", "ZS12 3456789"}, {"V3", "  01.02.03  "}, {"VA", " 10.20.30 "},
            {"CC", "custom"}};
    CoreDevice *d = port_with(v.build());
    struct Case {
        const char *kw;
        uint32_t size;
        uint32_t rc;
        const char *text;
    } cases[] = {
        {"SN", 32, 0, "ZS12 3456789"},  // blanks inside kept
        {"SN", 8, 0, "ZS12 34"},        // cut to the output
        {"V3", 256, 0, "01.02.03"},     // trimmed
        {"VA", 256, 0, "10.20.30"},     // extracted trimmed
        {"CC", 256, 0, "untouched"},    // present, not extracted
        {"V9", 256, 164, "untouched"},  // absent
    };
    for (const Case &c : cases) {
        char out[256] = "untouched";
        EXPECT_EQ(retrieveSpecificVpdField(d, c.kw, out, c.size), c.rc) << c.kw;
        EXPECT_STREQ(out, c.text) << c.kw << " " << c.size;
    }
    char out[32] = {0};
    EXPECT_EQ(retrieveSpecificVpdField(nullptr, "SN", out, 32), 164u);
    EXPECT_EQ(retrieveSpecificVpdField(d, nullptr, out, 32), 164u);
    EXPECT_EQ(retrieveSpecificVpdField(d, "SN", nullptr, 32), 164u);
    EXPECT_EQ(checkVpdCheckSum(d), 0u);
    EXPECT_EQ(GetHBAVPDData(d), 0u);
}

TEST_F(Vpd, TagsAnywhereAndMissingTagsOnThePort)
{
    // A 0x78 inside the identifier string passes the end-tag test.
    VpdBuilder v;
    v.id = "ZF\x78 HBA";
    v.ro = {{"SN", "ZS0001"}};
    v.end = false;
    CoreDevice *d = port_with(v.build());
    char out[32] = {0};
    EXPECT_EQ(verifyVpdEndTag(v.build().data(), 512), 0u);
    // The walk runs into the padding and to the end of the buffer first.
    EXPECT_EQ(retrieveSpecificVpdField(d, "SN", out, 32), 0u);
    EXPECT_STREQ(out, "ZS0001");
    EXPECT_EQ(retrieveSpecificVpdField(d, "PN", out, 32), 164u);
}

TEST_F(Vpd, NoStartTagOnThePort)
{
    Bytes none(512, 0x11);
    EXPECT_EQ(verifyVpdStartTag(none.data(), 512), 1u);
    EXPECT_EQ(verifyVpdEndTag(none.data(), 512), 2u);
    CoreDevice *d = port_with(none);
    char out[32] = {0};
    EXPECT_EQ(retrieveSpecificVpdField(d, "SN", out, 32), 1u);
    EXPECT_EQ(GetHBAVPDData(d), 161u);
}

TEST_F(Vpd, NoEndTagOnThePort)
{
    Bytes none(512, 0x11);
    none[5] = 0x82;
    CoreDevice *d = port_with(none);
    char out[32] = {0};
    EXPECT_EQ(retrieveSpecificVpdField(d, "SN", out, 32), 2u);
    EXPECT_TRUE(printed_line("VPD of HBA 0 might be corrupted!") || GetHBAVPDData(d) == 161u);
}

TEST_F(Vpd, BufferOperationsTable)
{
    VpdBuilder sealed;
    sealed.ro = {{"PN", "ZF0401-01"}, {"V1", "01.00"}, {"SN", "ZS0001"}, {"V1", "02.00"}};
    const Bytes base = sealed.build();
    ASSERT_EQ(verifyVpdChecksum(base.data(), 512), 0u);

    // Double "V1": both changed, resealed and verified; nothing else moves.
    {
        Bytes b = base;
        uint8_t val[32] = "09.99";
        EXPECT_EQ(UpdateVpdField(b.data(), 512, "V1", val), 0u);
        EXPECT_EQ(verifyVpdChecksum(b.data(), 512), 0u);
        size_t diffs = 0;
        for (size_t i = 0; i < 512; i++)
            diffs += b[i] != base[i];
        EXPECT_EQ(diffs, 3u + 3u + 1u); // "01.00" -> "09.99" twice, the RV byte
        EXPECT_EQ(field(b, "PN"), "ZF0401-01");
        char out[16] = {0};
        EXPECT_STREQ(getVpdTagField("V1", (const uint8_t *)"09.99", 5, out, sizeof out), "09.99");
    }
    // Absent keyword: 164 and the buffer unchanged.
    {
        Bytes b = base;
        uint8_t val[32] = "x";
        EXPECT_EQ(UpdateVpdField(b.data(), 512, "V9", val), 164u);
        EXPECT_EQ(b, base);
    }
    // Blank buffers: all 0xFF, all 0x00; one 0x00 among 0xFF is not blank.
    {
        Bytes ff(512, 0xFF), zero(512, 0);
        EXPECT_EQ(IsBlankVpd(ff.data(), 512), 1u);
        EXPECT_EQ(IsBlankVpd(zero.data(), 512), 1u);
        EXPECT_EQ(IsBlankVpd(nullptr, 0), 1u);
        uint8_t val[32] = "x";
        EXPECT_EQ(UpdateVpdField(ff.data(), 512, "V1", val), 166u);
        ff[100] = 0;
        EXPECT_EQ(IsBlankVpd(ff.data(), 512), 0u);
        EXPECT_EQ(IsBlankVpd(base.data(), 512), 0u);
    }
    // A wrong checksum and a VPD without RV.
    {
        Bytes b = base;
        b[10] ^= 1;
        EXPECT_EQ(verifyVpdChecksum(b.data(), 512), 162u);
        VpdBuilder norv;
        norv.ro = {{"V1", "01.00"}};
        norv.rv = false;
        Bytes n = norv.build();
        EXPECT_EQ(verifyVpdChecksum(n.data(), 512), 162u);
        uint8_t val[32] = "02.00";
        EXPECT_EQ(UpdateVpdField(n.data(), 512, "V1", val), 162u);
        EXPECT_EQ(field(n, "V1"), "02.00");
    }
    // Serial number extraction.
    {
        char out[32] = "untouched";
        EXPECT_EQ(getSerialNoFromVPD(base.data(), 512, out, sizeof out), 0u);
        EXPECT_STREQ(out, "ZS0001");
        VpdBuilder nosn;
        Bytes n = nosn.build();
        strcpy(out, "untouched");
        EXPECT_EQ(getSerialNoFromVPD(n.data(), 512, out, sizeof out), 0u);
        EXPECT_STREQ(out, "untouched");
        EXPECT_EQ(getSerialNoFromVPD(base.data(), 512, nullptr, 0), 163u);
        EXPECT_EQ(getSerialNoFromVPD(nullptr, 512, out, sizeof out), 160u);
        Bytes bad(512, 0x11);
        EXPECT_EQ(getSerialNoFromVPD(bad.data(), 512, out, sizeof out), 161u);
    }
    // parseVPD: each number as two digits, stop at the read-write tag.
    {
        VpdBuilder p;
        p.ro = {{"V3", " 1. 2. 3"}, {"V4", " 4. 5"}, {"SN", "ZS0001"}, {"VA", " 7. 8. 9"}};
        p.rw = {{"RW", "\x00\x00"}};
        Bytes b = p.build();
        EXPECT_EQ(parseVPD(b.data(), 512), 160u);
        EXPECT_EQ(field(b, "V3"), std::string("01.02.03"));
        EXPECT_EQ(field(b, "V4"), std::string("04.05"));
        EXPECT_EQ(field(b, "VA"), "07.08.09");
        EXPECT_EQ(field(b, "SN"), "ZS0001");
        VpdBuilder q;
        q.ro = {{"V9", "10.11.12"}};
        Bytes c = q.build();
        EXPECT_EQ(parseVPD(c.data(), 512), 0u);
        EXPECT_EQ(field(c, "V9"), "10.11.12");
        EXPECT_EQ(parseVPD(c.data(), 0), 0u);
    }
    // StringToArray copies only an exact length.
    {
        uint8_t out[8] = {0};
        EXPECT_EQ(StringToArray("abcde", 4, out), 0u);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(StringToArray("abcd", 4, out), 0u);
        EXPECT_EQ(memcmp(out, "abcd", 4), 0);
        EXPECT_EQ(StringToArray(nullptr, 4, out), 0xFFFFFFFFu);
    }
}

TEST_F(Vpd, CorruptItemsAreNotReadOutsideTheBuffer)
{
    // Lengths that point past the end, in buffers of exactly their size
    // (ASan catches any read beyond).
    std::vector<Bytes> cases = {
        {0x82, 0xFF, 0x7F, 'Z'},                       // identifier past the end
        {0x82, 0x01, 0x00, 'Z', 0x90, 0x10, 0x00, 'S', 'N', 0x40, 'a'}, // keyword past the end
        {0x82, 0x01, 0x00, 'Z', 0x90},                 // header cut
        {0x82, 0x00, 0x00, 'S', 'N'},                  // keyword header cut
        {0x82, 0x00, 0x00, 'R', 'V', 0x00},            // RV without data byte
    };
    for (size_t i = 0; i < cases.size(); i++) {
        Bytes &c = cases[i];
        uint8_t *p = new uint8_t[c.size()];
        memcpy(p, c.data(), c.size());
        uint32_t n = (uint32_t)c.size();
        char out[32] = {0};
        uint8_t val[256] = {0};
        EXPECT_NE(verifyVpdChecksum(p, n), 0u) << i;
        EXPECT_NE(getSerialNoFromVPD(p, n, out, sizeof out), 0u) << i;
        EXPECT_NE(UpdateVpdField(p, n, "SN", val), 0u) << i;
        parseVPD(p, n);
        DisplayVpdInfo(nullptr, p, n);
        printVdp(p, n);
        printVdp2(p, n);
        printTags(p, n);
        delete[] p;
    }
}

TEST_F(Vpd, DumpPrintsSixteenBytesALine)
{
    uint8_t b[20];
    for (int i = 0; i < 20; i++)
        b[i] = (uint8_t)i;
    testing::internal::CaptureStdout();
    DumpVpd(b, 20);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n10 11 12 13 \n");
    VpdBuilder v;
    v.ro = {{"PN", "P1"}};
    Bytes vb = v.build();
    testing::internal::CaptureStdout();
    printTags(vb.data(), 512);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, " 0x82  0011\n 0x90  0009\n 0x78\n");
}
