// Credit-recovery configuration in the FC board configuration region:
// settings bytes, checksums, the region chosen, refusals, the outcome of
// the region write, and two changes of one adapter at once.
#include <thread>

#include "features_fixture.h"

namespace {

using json = nlohmann::json;

// Describes a board configuration image: one settings byte per port, in port order. The default
// size, 0xEE00, is the end of the range that checksums_hold() adds up.
json board(uint32_t sig, json ports, uint32_t size = 0xEE00)
{
    return {{"kind", "board_config"}, {"signature", sig}, {"ports", ports}, {"size", size}};
}

} // namespace

using BbcrConfigTest = FeaturesTest;

TEST_F(BbcrConfigTest, EnableOnPortTwoOfATwoPortAdapter)
{
    auto ports = list_ports(K25_P1, K25_P2);
    std::vector<uint8_t> before = region(ports[0], 0xBA);
    // The arguments are the device, enable, BB_SC_N and whether to change all ports of the
    // adapter.
    EXPECT_EQ(ConfigureAdapterBBCRSCN(ports[1], 1, 14, 0), 0u);
    std::vector<uint8_t> after = region(ports[0], 0xBA);
    // 0xED is 14 << 4, plus bit 3 for enabled, plus the low bits 5 that were there before. Port 1
    // keeps its plain 0x05.
    EXPECT_EQ(port_byte(after, 2), 0xED);
    EXPECT_EQ(port_byte(after, 1), 0x05);
    EXPECT_EQ(port_byte(after, 3), port_byte(before, 3));
    EXPECT_TRUE(checksums_hold(after));
    EXPECT_TRUE(has_line("Successful, please reboot for the change to take effect."));

    // Disabling keeps bits 0 to 2 and writes the new BB_SC_N.
    EXPECT_EQ(ConfigureAdapterBBCRSCN(ports[1], 0, 14, 0), 0u);
    after = region(ports[0], 0xBA);
    EXPECT_EQ(port_byte(after, 2), 0xE5);
    EXPECT_TRUE(checksums_hold(after));
}

TEST_F(BbcrConfigTest, AllPortsRewritesTheAdaptersPortBytes)
{
    // Two more ports make the adapter a four-port one.
    json &a = adapter_of(K25_P1);
    a["ports"].push_back({{"host", 11}, {"function", 2}, {"port_number", 3}, {"wwpn", "21:00:00:0a:f5:c1:25:03"}});
    a["ports"].push_back({{"host", 12}, {"function", 3}, {"port_number", 4}, {"wwpn", "21:00:00:0a:f5:c1:25:04"}});
    set_blob(K25_P1, "0xBA", board(0x27464243, {5, 6, 7, 0x8F}));
    // The simulated driver gets the edited description only through reuse(), so it has to come
    // after the last change and before a port is opened.
    reuse();
    // Instances: the adapter's four ports come first.
    auto ports = list_ports(0, 1);
    EXPECT_EQ(ConfigureAdapterBBCRSCN(ports[0], 1, 3, 1), 0u);
    std::vector<uint8_t> two = region(ports[0], 0xBA);
    // 3 << 4 | 8 | 5 is 0x3D. Port 2 had 6 in its low bits and becomes 0x3E.
    EXPECT_EQ(port_byte(two, 1), 0x3D);
    EXPECT_EQ(port_byte(two, 2), 0x3E);
    EXPECT_EQ(port_byte(two, 3), 0x07) << "a two-port adapter leaves ports 3 and 4";
    EXPECT_EQ(port_byte(two, 4), 0x8F);

    // The number of ports is taken from the device list: the same adapter counts as a four-port
    // one once its other two ports are listed.
    auto more = list_ports(2, 3);
    EXPECT_EQ(ConfigureAdapterBBCRSCN(ports[0], 1, 2, 1), 0u);
    std::vector<uint8_t> four = region(ports[0], 0xBA);
    EXPECT_EQ(port_byte(four, 1), 0x2D);
    EXPECT_EQ(port_byte(four, 2), 0x2E);
    EXPECT_EQ(port_byte(four, 3), 0x2F);
    // The old 0x8F becomes 2 << 4 | 8 | 7: the upper four bits are replaced, not merged with the 8
    // that was there.
    EXPECT_EQ(port_byte(four, 4), 0x2F);
    EXPECT_TRUE(checksums_hold(four));
}

TEST_F(BbcrConfigTest, ReadFillsTheGroups)
{
    auto ports = list_ports(K25_P1, K25_P2);
    std::vector<uint8_t> img = region(ports[0], 0xBA);
    // Offset 818 is port 1's settings byte. Only this copy in memory is edited, so the values read
    // below must come from the buffer and not from flash.
    img[818] = 0xED;
    std::vector<uint8_t> copy = img;
    AdapterBBCRInfo info;
    memset(&info, 0, sizeof info);
    ASSERT_EQ(AccessAdapterBBCRConfigData(ports[0], &info, img.data(), (uint32_t)img.size(), 0xBA), 0u);
    EXPECT_EQ(info.BBCR_Port1_Enable, 1);
    EXPECT_EQ(info.BBCR_Port1_Configured, 14);
    EXPECT_EQ(info.BBCR_Port1_OfflineReason, 1);
    EXPECT_EQ(info.BBCR_Port2_Enable, 0);
    EXPECT_EQ(info.BBCR_Port2_Configured, 0);
    EXPECT_EQ(info.BBCR_Port3_OfflineReason, 0) << "a two-port adapter";
    // Reading must leave the caller's buffer as it was.
    EXPECT_EQ(img, copy);
}

TEST_F(BbcrConfigTest, Refusals)
{
    auto ports = list_ports(K25_P1, K25_P2);
    std::vector<uint8_t> before = region(ports[0], 0xBA);
    // Earlier calls are dropped from the trace, so the count of callback 22 covers only the
    // refused change.
    clear_trace();
    // BB_SC_N has four bits: 16 would become 0.
    EXPECT_EQ(ConfigureAdapterBBCRSCN(ports[0], 1, 16, 0), 249u);
    EXPECT_TRUE(has_line("Unable to update settings of HBA 0 ZF3202"));
    EXPECT_EQ(count(22, host_of(K25_P1)), 0);
    EXPECT_EQ(region(ports[0], 0xBA), before);

    EXPECT_EQ(ConfigureAdapterBBCRSCN(nullptr, 1, 1, 0), 249u);
    // The same fault has different codes by entry point: a null device is 249 above and 8 here,
    // and the bare record below is 121 here but 7 for ConfigureAdapterBBCRSCN.
    EXPECT_EQ(ConfigureAdapterBBCR(nullptr, nullptr), 8u);
    CoreDevice bare;
    memset(&bare, 0, sizeof bare);
    bare.DeviceChipProperty.DeviceId = ZDEV_16G_A;
    EXPECT_EQ(ConfigureAdapterBBCR(&bare, nullptr), 121u);
    EXPECT_EQ(ConfigureAdapterBBCRSCN(&bare, 1, 1, 0), 7u);
    uint8_t img[16] = {};
    AdapterBBCRInfo info;
    memset(&info, 0, sizeof info);
    EXPECT_EQ(AccessAdapterBBCRConfigData(&bare, &info, img, 16, 0xBA), 7u);
    EXPECT_EQ(AccessAdapterBBCRConfigData(ports[0], &info, nullptr, 16, 0xBA), 249u);
}

TEST_F(BbcrConfigTest, ImagesThatAreNotBoardConfigurations)
{
    struct Case {
        const char *name;
        json content;
        uint32_t region_size;
    } cases[] = {
        {"other chip kind's signature", board(0x28464243, {5, 5}), 0x10000},
        {"erased region", {{"kind", "board_config"}, {"fill", "0xFF"}, {"signature", "0xFFFFFFFF"}}, 0x10000},
        {"region below the serdes end", board(0x27464243, {5, 5}, 0x2000), 0x2000},
    };
    for (auto &c : cases) {
        set_blob(K25_P1, "0xBA", c.content);
        // The region table entry has to follow the image's size, or the third case would still
        // look like a full-sized region.
        for (auto &r : adapter_of(K25_P1)["flash"]["flt"]["regions"])
            if (r["code"] == "0xBA")
                r["size"] = c.region_size;
        reuse();
        auto ports = list_ports(K25_P1, K25_P2);
        std::vector<uint8_t> before = region(ports[0], 0xBA, c.region_size);
        clear_trace();
        EXPECT_EQ(ConfigureAdapterBBCRSCN(ports[0], 1, 3, 0), 249u) << c.name;
        EXPECT_EQ(count(22, host_of(K25_P1)), 0) << c.name;
        // The refusal must come before anything is written, so the region is compared byte for
        // byte.
        EXPECT_EQ(region(ports[0], 0xBA, c.region_size), before) << c.name;
        // Unlinks the ports by hand, since the next pass lists them again and would otherwise find
        // this pass's records in front of them. The records are not freed here.
        WexoDeviceList *l = GetMyDeviceList();
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
    }
}

TEST_F(BbcrConfigTest, ChipKind27RegionsFollowTheActiveCopy)
{
    struct Case {
        json active;
        int bitmap; // of the auxiliary record in force, agreeing with the driver
        uint32_t read, written;
    } cases[] = {
        {{1, 1, 1, 1, 1, 1}, 0x00, 0xBA, 0x10B},
        {{1, 2, 1, 1, 1, 1}, 0x01, 0x10B, 0xBA},
    };
    for (auto &c : cases) {
        // The second entry is the board configuration's copy in force. With 1, region 0xBA is read
        // and 0x10B written; with 2, the other way round.
        adapter_of(K27_P1)["active_regions"] = c.active;
        set_blob(K27_P1, "0x125",
                 {{"kind", "image_status"}, {"signature", "0xFACEFAED"}, {"generation", 4}, {"bitmap", c.bitmap}});
        reuse();
        auto ports = list_ports(K27_P1, K27_P2);
        // Taken before the change, as the new image has to be built from this copy and not from
        // the old content of the one being written.
        std::vector<uint8_t> source = region(ports[0], c.read);
        std::vector<uint32_t> written;
        sd_record_region_writes(written);
        ASSERT_EQ(ConfigureAdapterBBCRSCN(ports[0], 1, 9, 0), 0u) << c.active.dump();
        ASSERT_FALSE(written.empty());
        // The region goes first and the auxiliary records after it, so they never name a copy that
        // is still unwritten.
        EXPECT_EQ(written[0], c.written);
        EXPECT_EQ(written.size(), 3u) << "the region and the two auxiliary records";
        std::vector<uint8_t> out = region(ports[0], c.written);
        // The low three bits come from the source copy, 0x08 enables, and 0x90 is 9 << 4.
        EXPECT_EQ(port_byte(out, 1), (uint8_t)((port_byte(source, 1) & 7) | 0x08 | 0x90));
        EXPECT_EQ(port_byte(out, 2), port_byte(source, 2)) << "built from the copy in force";
        EXPECT_TRUE(checksums_hold(out));
        // The auxiliary record now names the written copy.
        FlashActiveRegions far;
        memset(&far, 0, sizeof far);
        ASSERT_EQ(CoreGetAdapterFlashActiveRegions(ports[0], &far), 0);
        EXPECT_EQ(far.ActiveBoardConfig, c.written == 0x10B ? 2 : 1) << c.active.dump();
        // Ends the recording into `written`, which lives only for this pass.
        sd_fake_reset();
        WexoDeviceList *l = GetMyDeviceList();
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
    }
}

TEST_F(BbcrConfigTest, ChipKind27UnknownCopyIsRefusedBeforeAnyRead)
{
    // A second entry of 0 names neither copy 1 nor copy 2, so there is no region to start from.
    adapter_of(K27_P1)["active_regions"] = {1, 0, 1, 1, 1, 1};
    // Were the region read, this would answer the read failure instead.
    desc_["faults"]["callbacks"].push_back({{"id", 21}, {"region", "0xBA"}, {"status", 9}});
    desc_["faults"]["callbacks"].push_back({{"id", 21}, {"region", "0x10B"}, {"status", 9}});
    reuse();
    auto ports = list_ports(K27_P1, K27_P2);
    clear_trace();
    EXPECT_EQ(ConfigureAdapterBBCRSCN(ports[0], 1, 9, 0), 249u);
    EXPECT_EQ(count(22, host_of(K27_P1)), 0);

    // Chip revision 0 of kind 27 is refused outright.
    ports[0]->DeviceChipProperty.ChipRevision = 0;
    EXPECT_EQ(ConfigureAdapterBBCRSCN(ports[0], 1, 9, 0), 7u);
    EXPECT_TRUE(has_line("Operation not supported or disabled with current HBA 2 (ZT6402)!"));
}

TEST_F(BbcrConfigTest, RegionWriteOutcomes)
{
    auto k25 = list_ports(K25_P1, K25_P2);
    auto k27 = list_ports(K27_P1, K27_P2);
    // Written with the reset disabled: active after a reboot.
    sd_fake().region_write = [&](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t r) {
        SDStatus st = sd_real_update_region(h, o, b, s, r);
        return st == 0 && (r == 0xBA || r == 0x10B) ? SD_ERR_NOT_ACTIVATED : st;
    };
    // 201 means stored but not yet active, and the byte below shows it was written: 4 << 4 | 8 | 5
    // is 0x4D.
    EXPECT_EQ(ConfigureAdapterBBCRSCN(k25[0], 1, 4, 0), 201u);
    EXPECT_EQ(port_byte(region(k25[0], 0xBA), 1), 0x4D);
    EXPECT_EQ(ConfigureAdapterBBCRSCN(k27[0], 1, 4, 0), 0u) << "the switch follows, and it succeeds";
    // A failed write.
    sd_fake().region_write = [&](uint32_t, uint32_t, void *, uint32_t, uint32_t) { return 0x2000006Fu; };
    EXPECT_EQ(ConfigureAdapterBBCRSCN(k25[0], 1, 5, 0), 249u);
    // Still the 0x4D of the earlier change; a write that got through would have made it 0x5D.
    EXPECT_EQ(port_byte(region(k25[0], 0xBA), 1), 0x4D);
    // The switch fails after the region write.
    sd_fake().region_write = [&](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t r) {
        return r == 0x125 ? 0x2000006Fu : sd_real_update_region(h, o, b, s, r);
    };
    // The new copy has been written by now, but without the switch it is not in force, so the
    // whole change counts as failed.
    EXPECT_EQ(ConfigureAdapterBBCRSCN(k27[0], 1, 5, 0), 249u);
}

TEST_F(BbcrConfigTest, AllAdaptersWalk)
{
    EXPECT_EQ(ConfigureAllAdaptersBBCRSCN(1, 2, 1), 249u) << "no devices";
    auto k25 = list_ports(K25_P1, K25_P2);
    // This adapter is in the list but adds nothing to the write counts below, and the walk still
    // answers 0.
    list_ports(K26_P1, K26_P1);
    std::vector<uint32_t> written;
    sd_record_region_writes(written);
    EXPECT_EQ(ConfigureAllAdaptersBBCRSCN(1, 2, 1), 0u);
    EXPECT_EQ(written.size(), 1u) << "one adapter, once, through its first port";
    written.clear();
    // With the last argument 0, each port is changed by a write of its own, so the shared region
    // is written twice and the second write must keep the first one's byte.
    EXPECT_EQ(ConfigureAllAdaptersBBCRSCN(1, 6, 0), 0u);
    EXPECT_EQ(written.size(), 2u) << "each port";
    std::vector<uint8_t> img = region(k25[0], 0xBA);
    EXPECT_EQ(port_byte(img, 1), 0x6D);
    EXPECT_EQ(port_byte(img, 2), 0x6D);
}

TEST_F(BbcrConfigTest, TwoPortsOfOneAdapterChangedAtOnce)
{
    auto ports = list_ports(K25_P1, K25_P2);
    for (int round = 0; round < 4; round++) {
        // n runs from 1 to 4 and n + 8 from 9 to 12, so both fit the four-bit field and differ
        // from each other and from the round before.
        uint8_t n = (uint8_t)(round + 1);
        // Starts at a failing value, so a 0 afterwards can only come from the call itself.
        uint32_t r1 = 1, r2 = 1;
        // Both threads read, change and write back the same region. If the two sequences
        // overlapped, the later write would restore the other port's old byte.
        std::thread a([&] { r1 = ConfigureAdapterBBCRSCN(ports[0], 1, n, 0); });
        std::thread b([&] { r2 = ConfigureAdapterBBCRSCN(ports[1], 1, (uint8_t)(n + 8), 0); });
        a.join();
        b.join();
        ASSERT_EQ(r1, 0u);
        ASSERT_EQ(r2, 0u);
        std::vector<uint8_t> img = region(ports[0], 0xBA);
        // In round 0 the bytes are 0x1D for port 1 and 0x9D for port 2.
        EXPECT_EQ(port_byte(img, 1), (uint8_t)(0x0D | n << 4)) << "round " << round;
        EXPECT_EQ(port_byte(img, 2), (uint8_t)(0x0D | (n + 8) << 4)) << "round " << round;
        EXPECT_TRUE(checksums_hold(img));
    }
}
