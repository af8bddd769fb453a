// Converged statistics: the two tables, the query through the engine
// channel over the simulated port, and the loader and sorter over filled
// buffers in every display and sort mode.
#include <gtest/gtest.h>

#include <algorithm>

#include "cna_fixture.h"

namespace {

class DceStats : public CnaTest {
  protected:
    void TearDown() override
    {
        free(g_pSorted64BitStatTable);
        free(g_pSorted32BitStatTable);
        g_pSorted64BitStatTable = nullptr;
        g_pSorted32BitStatTable = nullptr;
        g_pPreviousRateStatBuffer = g_pBaseLineStatBuffer = nullptr;
        g_MaxStatEntryNum = 0;
        StatDisplayType = STAT_DISPLAY_ABSOLUTE;
        StatSortMode = STAT_SORT_TABLE;
        g_IsUsing32BitStatField = 0;
        g_bStopMonitoring = 0;
        CnaTest::TearDown();
    }

    // A buffer whose 64-bit counter k holds value(k).
    template <typename F>
    static std::vector<uint8_t> sample(F value)
    {
        std::vector<uint8_t> b(CNA_STAT_BUFFER_SIZE);
        for (int k = 0; k < 80; k++) {
            uint64_t v = value(k);
            memcpy(&b[dce_offset(k)], &v, 8);
        }
        return b;
    }

    static void rows64()
    {
        g_MaxStatEntryNum = GetCnaStatMaxFieldNum(DCE_64BitStatTable);
        g_pSorted64BitStatTable =
            static_cast<Sorted64BitStatEntry *>(calloc(g_MaxStatEntryNum, sizeof(Sorted64BitStatEntry)));
    }

    static std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (uint16_t i = 0; i < g_MaxStatEntryNum; i++)
            out.push_back(g_pSorted64BitStatTable[i].Name);
        return out;
    }
};

TEST_F(DceStats, TheTwoTables)
{
    EXPECT_EQ(80u, GetCnaStatMaxFieldNum(DCE_64BitStatTable));
    EXPECT_EQ(80u, GetCnaStatMaxFieldNum(DCE_32BitStatTable));
    const FieldTableEntry *t64 = DCE_64BitStatTable, *t32 = DCE_32BitStatTable;
    EXPECT_STREQ("\nDCE Statistics", t64[0].Name);
    EXPECT_STREQ("DCEStatistics", t64[0].XmlOpen);
    EXPECT_STREQ("/DCEStatistics", t64[0].XmlClose);
    EXPECT_EQ(0xFFFE, t64[0].Offset);
    EXPECT_EQ(92, t64[0].Type);
    EXPECT_EQ(0xFFFF, t64[81].Offset);
    EXPECT_EQ(99, t64[81].Type);
    struct Row {
        int k;
        const char *name;
        uint16_t offset;
    };
    const Row rows[] = {
        {0, "Transmit Packets", 0x0},
        {26, "Receive Undersize FCS Error Packets", 0xD0},
        {27, "Receive Control Packets", 0x100},
        {35, "Receive Packets 1519toMaxOctets", 0x140},
        {36, "Transmit CBFC Pause Frames 0", 0x150},
        {54, "Receive FCoE Packets", 0x1E0},
        {55, "Receive Mgmt Packets", 0x1E8},
        {56, "Receive Packets Priority 0", 0x208},
        {79, "Receive Packets Discarded Priority 7", 0x2C0},
    };
    for (const Row &r : rows) {
        const FieldTableEntry &a = t64[r.k + 1], &b = t32[r.k + 1];
        EXPECT_STREQ(r.name, a.Name);
        EXPECT_EQ(r.offset, a.Offset) << r.name;
        EXPECT_EQ(r.offset / 2, b.Offset) << r.name;
        EXPECT_STREQ(r.name, b.Name);
    }
    for (int i = 1; i <= 80; i++) {
        std::string tag(t64[i].Name);
        tag.erase(std::remove(tag.begin(), tag.end(), ' '), tag.end());
        EXPECT_EQ("<" + tag + ">", t64[i].XmlOpen);
        EXPECT_EQ("</" + tag + ">", t64[i].XmlClose);
        EXPECT_STREQ(t64[i].XmlOpen, t32[i].XmlOpen);
        EXPECT_EQ(dce_offset(i - 1), t64[i].Offset);
        EXPECT_EQ(96, t64[i].Type);
        EXPECT_EQ(8, t64[i].Size);
        EXPECT_EQ(97, t32[i].Type);
        EXPECT_EQ(4, t32[i].Size);
    }
}

TEST_F(DceStats, TheQueryOverTheSimulatedPort)
{
    std::vector<uint8_t> buf(CNA_STAT_BUFFER_SIZE, 0xEE);
    ASSERT_EQ(0u, GetCnaStatisticsInfo(dev(kDual1), buf.data(), (uint32_t)buf.size()));
    uint64_t v;
    memcpy(&v, &buf[0x2C0], 8);
    EXPECT_EQ(80u, v);
    EXPECT_EQ(0, buf[4096]) << "zeros beyond the answer";
    // A smaller buffer receives its own size only.
    std::vector<uint8_t> small(24, 0xEE);
    small.resize(32, 0xAA);
    ASSERT_EQ(0u, GetLinuxXGMACStats(dev(kDual1), small.data(), 24));
    memcpy(&v, &small[16], 8);
    EXPECT_EQ(3u, v);
    EXPECT_EQ(0xAA, small[24]);
    EXPECT_EQ(0u, g_bStopMonitoring);
    // An FC-only port's engine query fails: 480, and the monitor stops.
    EXPECT_EQ(480u, GetCnaStatisticsInfo(dev(kFcOnly), buf.data(), (uint32_t)buf.size()));
    EXPECT_EQ(1u, g_bStopMonitoring);
    EXPECT_EQ(8u, GetCnaStatisticsInfo(nullptr, buf.data(), 16));
    EXPECT_EQ(8u, GetLinuxXGMACStats(nullptr, buf.data(), 16));
}

TEST_F(DceStats, LoadInTableOrderAndItsBounds)
{
    rows64();
    std::vector<uint8_t> b = sample([](int k) { return (uint64_t)k + 1; });
    LoadCnaStatTableStructure(b.data(), CNA_STAT_BUFFER_SIZE, DCE_64BitStatTable);
    SortCnaStatTable();
    for (int k = 0; k < 80; k++) {
        EXPECT_STREQ(DCE_64BitStatTable[k + 1].Name, g_pSorted64BitStatTable[k].Name);
        EXPECT_EQ((uint64_t)k + 1, g_pSorted64BitStatTable[k].Value);
    }
    // A buffer of 0x100 bytes stops at "Receive Control Packets".
    memset(g_pSorted64BitStatTable, 0, 80 * sizeof(Sorted64BitStatEntry));
    LoadCnaStatTableStructure(b.data(), 0x100, DCE_64BitStatTable);
    EXPECT_STREQ("Receive Undersize FCS Error Packets", g_pSorted64BitStatTable[26].Name);
    EXPECT_STREQ("", g_pSorted64BitStatTable[27].Name);
    // A field running past the buffer stops the load as well.
    memset(g_pSorted64BitStatTable, 0, 80 * sizeof(Sorted64BitStatEntry));
    LoadCnaStatTableStructure(b.data(), 0x104, DCE_64BitStatTable);
    EXPECT_STREQ("", g_pSorted64BitStatTable[27].Name);
    // A 32-bit table is not loaded into the 64-bit rows.
    memset(g_pSorted64BitStatTable, 0, 80 * sizeof(Sorted64BitStatEntry));
    LoadCnaStatTableStructure(b.data(), CNA_STAT_BUFFER_SIZE, DCE_32BitStatTable);
    EXPECT_STREQ("", g_pSorted64BitStatTable[0].Name);
}

TEST_F(DceStats, RateAndBaselineDifferences)
{
    rows64();
    std::vector<uint8_t> now = sample([](int k) { return k == 0 ? 5u : 100u; });
    std::vector<uint8_t> before = sample([](int k) { return k == 0 ? 10u : 40u; });
    std::vector<uint8_t> base = sample([](int) { return 1u; });
    g_pPreviousRateStatBuffer = before.data();
    g_pBaseLineStatBuffer = base.data();
    StatDisplayType = STAT_DISPLAY_RATE;
    LoadCnaStatTableStructure(now.data(), CNA_STAT_BUFFER_SIZE, DCE_64BitStatTable);
    EXPECT_EQ(UINT64_MAX - 5, g_pSorted64BitStatTable[0].Value); // 2^64 - 6
    EXPECT_EQ(60u, g_pSorted64BitStatTable[1].Value);
    StatDisplayType = STAT_DISPLAY_BASELINE;
    LoadCnaStatTableStructure(now.data(), CNA_STAT_BUFFER_SIZE, DCE_64BitStatTable);
    EXPECT_EQ(4u, g_pSorted64BitStatTable[0].Value);
    StatDisplayType = STAT_DISPLAY_ABSOLUTE;
    LoadCnaStatTableStructure(now.data(), CNA_STAT_BUFFER_SIZE, DCE_64BitStatTable);
    EXPECT_EQ(5u, g_pSorted64BitStatTable[0].Value);

    // The 32-bit rows wrap modulo 2^32.
    g_IsUsing32BitStatField = 1;
    g_pSorted32BitStatTable = static_cast<Sorted32BitStatEntry *>(calloc(80, sizeof(Sorted32BitStatEntry)));
    std::vector<uint8_t> n32(CNA_STAT_BUFFER_SIZE), p32(CNA_STAT_BUFFER_SIZE);
    uint32_t five = 5, ten = 10;
    memcpy(&n32[0], &five, 4);
    memcpy(&p32[0], &ten, 4);
    g_pPreviousRateStatBuffer = p32.data();
    StatDisplayType = STAT_DISPLAY_RATE;
    LoadCna32BitStatTableStructure(n32.data(), CNA_STAT_BUFFER_SIZE, DCE_32BitStatTable);
    EXPECT_STREQ("Transmit Packets", g_pSorted32BitStatTable[0].Name);
    EXPECT_EQ(UINT32_MAX - 5, g_pSorted32BitStatTable[0].Value);
}

TEST_F(DceStats, SortModes)
{
    rows64();
    // Values fall as the table goes on, except one repeated value.
    std::vector<uint8_t> b = sample([](int k) { return k == 3 ? 500u : (uint64_t)(1000 - k); });
    struct Case {
        uint32_t mode;
        const char *first;
        const char *last;
    };
    const Case cases[] = {
        {STAT_SORT_TABLE, "Transmit Packets", "Receive Packets Discarded Priority 7"},
        {STAT_SORT_NAME_UP, "Receive Broadcast Packets", "Transmit Unicast Packets"},
        {9, "Receive Broadcast Packets", "Transmit Unicast Packets"},
        {STAT_SORT_NAME_DOWN, "Transmit Unicast Packets", "Receive Broadcast Packets"},
        {STAT_SORT_VALUE_UP, "Transmit Broadcast Packets", "Transmit Packets"},
        {STAT_SORT_VALUE_DOWN, "Transmit Packets", "Transmit Broadcast Packets"},
    };
    for (const Case &c : cases) {
        StatSortMode = c.mode;
        LoadCnaStatTableStructure(b.data(), CNA_STAT_BUFFER_SIZE, DCE_64BitStatTable);
        SortCnaStatTable();
        std::vector<std::string> n = names();
        EXPECT_EQ(c.first, n.front()) << c.mode;
        EXPECT_EQ(c.last, n.back()) << c.mode;
    }
    Sorted32BitStatEntry a{"a", 7}, z{"z", 7}, big{"b", 9};
    g_IsUsing32BitStatField = 1;
    EXPECT_EQ(0, CompareStatValueAscending(&a, &z));
    EXPECT_EQ(-1, CompareStatValueAscending(&a, &big));
    EXPECT_EQ(1, CompareStatValueDescending(&a, &big));
    EXPECT_EQ(-1, CompareStatValueDescending(&big, &a));
    EXPECT_GT(CompareStatNameDescending(&a, &z), 0);
}

} // namespace
