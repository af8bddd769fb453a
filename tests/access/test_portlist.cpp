// Port database listing, firmware dump, transceiver pages and i2c access,
// target link speed and secure ports, against the simulated driver.
#include "targets_fixture.h"

using nlohmann::json;

namespace {

std::vector<uint8_t> pdb_buffer(uint32_t entries) { return std::vector<uint8_t>(300 + 292 * entries, 0); }

PortDatabaseEntry entry(const std::vector<uint8_t> &buf, uint32_t i)
{
    PortDatabaseEntry e;
    memcpy(&e, buf.data() + 8 + 292 * i, sizeof(e));
    return e;
}

TEST(AlpaTable, RunsFromEFDownToZero)
{
    EXPECT_EQ(alpa_table[0], 0xEF);
    EXPECT_EQ(alpa_table[1], 0xE8);
    EXPECT_EQ(alpa_table[126], 0x00);
    for (int i = 1; i < 127; i++)
        EXPECT_LT(alpa_table[i], alpa_table[i - 1]) << i;
}

TEST_F(TargetsTest, PortDatabaseSmallBufferGivesCountAndOneEntry)
{
    open();
    std::vector<uint8_t> buf(300, 0);
    EXPECT_EQ(SDGetPortDatabase(h1_, 0x1F, buf.data(), 300), 0x20000072u);
    PortDatabaseHeader hdr;
    memcpy(&hdr, buf.data(), sizeof(hdr));
    EXPECT_EQ(hdr.TotalCount, 10u); // six targets, four remote ports
    EXPECT_EQ(hdr.ReturnedCount, 1u);
    uint8_t w[8];
    wwn(TGT_FCP, w);
    EXPECT_EQ(memcmp(entry(buf, 0).WWPN, w, 8), 0);

    EXPECT_EQ(SDGetPortDatabase(99, 0, buf.data(), 300), 0x2000006Du);
}

TEST_F(TargetsTest, PortDatabaseFullListingWithLoopAddressesAndNvmeFlag)
{
    open();
    std::vector<uint8_t> buf = pdb_buffer(10);
    ASSERT_EQ(SDGetPortDatabase(h1_, 0, buf.data(), (uint32_t)buf.size()), 0u);
    PortDatabaseHeader hdr;
    memcpy(&hdr, buf.data(), sizeof(hdr));
    EXPECT_EQ(hdr.ReturnedCount, 10u);

    PortDatabaseEntry fcp = entry(buf, 0), nvme = entry(buf, 2);
    EXPECT_EQ(fcp.PortId[0], 0x01);
    EXPECT_EQ(fcp.PortId[1], 0x02);
    EXPECT_EQ(fcp.PortId[2], 0x00);
    EXPECT_EQ(fcp.DeviceFlags & 0x800u, 0u);
    EXPECT_EQ(nvme.DeviceFlags & 0x800u, 0x800u);
    EXPECT_EQ(nvme.EntryWord1 >> 16, 2u); // target number

    // Loop ports with port id 00:00:00: loop id 1 gets AL_PA E8, loop id
    // 127 and an entry with flag 0x8 keep 00:00:00.
    EXPECT_EQ(entry(buf, 7).PortId[2], 0xE8);
    EXPECT_EQ(entry(buf, 8).PortId[2], 0x00);
    EXPECT_EQ(entry(buf, 9).PortId[2], 0x00);
    EXPECT_EQ(entry(buf, 9).EntryFlags, 0x08);
}

TEST_F(TargetsTest, PortSummaryCountAboveThePayloadIsNotReadPastIt)
{
    open();
    // The driver claims 4000 entries; the payload holds 1598.
    std::vector<uint8_t> buf = pdb_buffer(1598);
    ASSERT_EQ(SDGetPortDatabase(h3_, 0, buf.data(), (uint32_t)buf.size()), 0u);
    PortDatabaseHeader hdr;
    memcpy(&hdr, buf.data(), sizeof(hdr));
    EXPECT_EQ(hdr.TotalCount, 1598u);
    EXPECT_EQ(hdr.ReturnedCount, 1598u);
}

TEST_F(TargetsTest, FirmwareDumpInChunks)
{
    open();
    std::vector<uint8_t> dump(600000, 0);
    uint32_t len = (uint32_t)dump.size();
    ASSERT_EQ(SDGetFwDump(h1_, 0, dump.data(), &len), 0u);
    EXPECT_EQ(len, 600000u);
    EXPECT_EQ(sent(31), 3);
    for (uint32_t i : {0u, 262143u, 262144u, 524288u, 599999u})
        EXPECT_EQ(dump[i], (uint8_t)(i % 251)) << i;
}

TEST_F(TargetsTest, FirmwareDumpSizeQueryAndRefusals)
{
    open();
    // A short buffer learns the size; nothing is written to it.
    std::vector<uint8_t> small(1000, 0xCC);
    uint32_t len = (uint32_t)small.size();
    EXPECT_EQ(SDGetFwDump(h1_, 0, small.data(), &len), 0x20000072u);
    EXPECT_EQ(len, 600000u);
    EXPECT_EQ(small[0], 0xCC);

    len = 0;
    EXPECT_EQ(SDGetFwDump(h1_, 0, nullptr, &len), 0x20000072u);
    EXPECT_EQ(len, 600000u);

    EXPECT_EQ(SDGetFwDump(hv_, 0, small.data(), &len), 0x20000073u);
    EXPECT_EQ(SDGetFwDump(99, 0, small.data(), &len), 0x20000065u);
}

TEST_F(TargetsTest, FirmwareDumpTotalGrowingPastTheBufferStops)
{
    // The driver accepts 300000 bytes, then reports a total of 600000.
    json d = base();
    d["adapters"][0]["fw_dump"] = {{"size", 300000}, {"reported_size", 600000}};
    open(d);
    std::vector<uint8_t> dump(300000, 0);
    uint32_t len = (uint32_t)dump.size();
    EXPECT_EQ(SDGetFwDump(h1_, 0, dump.data(), &len), 0x20000072u);
    EXPECT_EQ(len, 600000u);
    EXPECT_EQ(sent(31), 1);
}

TEST_F(TargetsTest, SfpPagesAndI2cChunks)
{
    open();
    std::vector<uint8_t> small(511, 0);
    EXPECT_EQ(SDGetSFPData(h1_, 0, small.data(), 511), 0x20000072u);
    EXPECT_EQ(sent(29), 0);

    std::vector<uint8_t> pages(512, 0);
    ASSERT_EQ(SDGetSFPData(h1_, 0, pages.data(), 512), 0u);
    EXPECT_EQ(pages[0], 0x03);             // SFP identifier
    EXPECT_EQ(memcmp(&pages[20], "ZASTREL", 7), 0);
    EXPECT_EQ(pages[256 + 96], 0x28);       // temperature in the diagnostics page
    EXPECT_EQ(sent(29), 8);                 // 2 x 256 bytes in 64-byte requests

    clear_trace();
    std::vector<uint8_t> part(130, 0);
    ASSERT_EQ(SDReadSFPData(h1_, 0, 0xA0, part.data(), 130, 10, 0), 0u);
    EXPECT_EQ(sent(29), 3);
    EXPECT_EQ(memcmp(part.data(), &pages[10], 130), 0);

    // A write lands where it was addressed.
    std::vector<uint8_t> data(70);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(0x80 + i);
    ASSERT_EQ(SDWriteSFPData(h1_, 0, 0xA2, data.data(), 70, 100, 0), 0u);
    ASSERT_EQ(SDGetSFPData(h1_, 0, pages.data(), 512), 0u);
    EXPECT_EQ(memcmp(&pages[256 + 100], data.data(), 70), 0);

    EXPECT_EQ(SDReadSFPData(99, 0, 0xA0, part.data(), 1, 0, 0), 0x2000006Du);
}

TEST_F(TargetsTest, SfpReadFailureLeavesTheBufferUnchanged)
{
    json d = base();
    d["faults"]["callbacks"] = json::array({{{"id", 29}, {"status", 23}, {"count", 1}}});
    open(d);
    std::vector<uint8_t> pages(512, 0x5A);
    EXPECT_EQ(SDGetSFPData(h1_, 0, pages.data(), 512), 0x2000007Bu);
    EXPECT_EQ(pages[0], 0x5A);
    EXPECT_EQ(pages[511], 0x5A);
}

TEST_F(TargetsTest, TargetLinkSpeed)
{
    open();
    FcAddress a = fc(TGT_FCP);
    uint32_t speed = 0;
    ASSERT_EQ(SDGetTargetIDMALinkSpeed(h1_, 0, &a, &speed), 0u);
    EXPECT_EQ(speed, 0x16u);
    ASSERT_EQ(SDSetTargetIDMALinkSpeed(h1_, 0, 1, &a, 0x32), 0u);
    ASSERT_EQ(SDGetTargetIDMALinkSpeed(h1_, 0, &a, &speed), 0u);
    EXPECT_EQ(speed, 0x32u);

    EXPECT_EQ(SDSetTargetIDMALinkSpeed(h1_, 0, 1, &a, 3), 0x20000064u);
    FcAddress node = fc(TGT_FCP, 0, 1);
    EXPECT_EQ(SDSetTargetIDMALinkSpeed(h1_, 0, 1, &node, 3), 0x20000064u);
    FcAddress nobody = fc("50:0a:f5:c1:00:00:99:99");
    EXPECT_EQ(SDGetTargetIDMALinkSpeed(h1_, 0, &nobody, &speed), 0x2000006Du);
    EXPECT_EQ(SDGetTargetIDMALinkSpeed(99, 0, &a, &speed), 0x2000006Du);
}

TEST_F(TargetsTest, TargetLinkSpeedOnAutoReadsAsSuch)
{
    // A driver code outside the rates leaves the caller's word; "Auto" is
    // read as the driver reports it.
    const struct {
        const char *wwpn;
        uint32_t driver, read;
    } cases[] = {{"50:0a:f5:c1:00:00:b0:01", 3, 3}, {"50:0a:f5:c1:00:00:c0:01", 5, 0xAB}};
    json d = base();
    for (int i = 0; i < 2; i++)
        d["adapters"][0]["ports"][0]["targets"][i + 1]["iidma_speed"] = cases[i].driver;
    open(d);
    for (const auto &c : cases) {
        FcAddress a = fc(c.wwpn);
        uint32_t speed = 0xAB;
        ASSERT_EQ(SDGetTargetIDMALinkSpeed(h1_, 0, &a, &speed), 0u) << c.driver;
        EXPECT_EQ(speed, c.read) << c.driver;
    }
}

TEST_F(TargetsTest, SecurePorts)
{
    open();
    // Capacity 2, five secure ports.
    std::vector<uint8_t> info(40 + 72 * 5, 0);
    info[0] = 2;
    EXPECT_EQ(SDGetSecurePortInfo(h1_, 0, info.data(), (uint32_t)info.size()), 0x20000072u);
    EXPECT_EQ(info[0], 5);

    // Byte 0 claims room for 10, the size holds 2: bounded by the size.
    std::vector<uint8_t> two(40 + 72 * 2, 0);
    two[0] = 10;
    EXPECT_EQ(SDGetSecurePortInfo(h1_, 0, two.data(), (uint32_t)two.size()), 0x20000072u);
    EXPECT_EQ(two[0], 5);

    std::fill(info.begin(), info.end(), 0);
    info[0] = 5;
    ASSERT_EQ(SDGetSecurePortInfo(h1_, 0, info.data(), (uint32_t)info.size()), 0u);
    EXPECT_EQ(info[0], 5);
    EXPECT_EQ(info[1], 3);
    const uint8_t *e = &info[40 + 72 * 1];
    EXPECT_EQ(e[0], 0x01);
    EXPECT_EQ(e[1], 0x03);
    EXPECT_EQ(e[2], 0x00);
    uint8_t w[8];
    wwn(TGT_RL_REFUSED, w);
    EXPECT_EQ(memcmp(e + 4, w, 8), 0);
    EXPECT_EQ(e[12], 0x05);
    EXPECT_EQ(e[15], 0x08);

    EXPECT_EQ(SDGetSecurePortInfo(h1_, 0, info.data(), 0), 0x20000064u);
    EXPECT_EQ(SDGetSecurePortInfo(99, 0, info.data(), (uint32_t)info.size()), 0x20000065u);
    EXPECT_EQ(SDGetSecurePortInfo(h3_, 0, info.data(), (uint32_t)info.size()), 0x20000066u);
}

} // namespace
