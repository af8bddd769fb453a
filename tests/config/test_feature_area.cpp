// The personality regions of the dual-personality family over a simulated
// kind-24 adapter: feature mask, exclusivity mask and configuration area,
// their checksums and the one-port handlers.
#include "areas_fixture.h"

namespace {

// A test lays out the flash regions with regions() or add_region() and only then calls port(),
// which opens the adapter over them.
class Feature : public AreasTest {
protected:
    // Number of region writes since port() installed the hook. Refusal tests rely on it staying 0.
    int writes_ = 0;

    // The three regions of the kind-24 adapter: feature mask, user change
    // option and a configuration area with personality byte `p`.
    void regions(uint32_t mask, bool user_change, uint8_t p, uint32_t mask_size = 0x100, uint32_t area_size = 0x1000)
    {
        // The feature mask sits from bit 22 of the word at offset 12. Mask 2 gives 0x800000 |
        // 0x1234 = 0x801234; the low bits are filler that must not leak into the result.
        std::vector<uint8_t> m(16, 0);
        put32(m, 12, mask << 22 | 0x1234);
        add_region(A24, 0x82, mask_size, m);
        std::vector<uint8_t> x(65, 0);
        // 0x10 has just the one bit and 0xEF has all bits but that one, so a reader that tests the
        // byte for non-zero would be caught.
        x[64] = user_change ? 0x10 : 0xEF;
        add_region(A24, 0x71, 0x1000, x);
        std::vector<uint8_t> a(256, 0);
        put32(a, 0, 0x46434647);
        a[4] = p;
        // A marker beside the personality byte; a rewrite of the area must leave it alone.
        a[5] = 0x5A;
        // Stores the checksum in the last word, at 252, so that the 256 bytes sum to 0 as little
        // words.
        ComputeFeatureConfigAreaChecksum(a.data(), 255, 252);
        add_region(A24, 0xA6, area_size, a);
    }
    CoreDevice *port()
    {
        CoreDevice *d = open_dev(K24);
        list_dev(d);
        // Counts the write and still performs it, so the new area can be read back.
        sd_fake().region_write = [this](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t r) {
            writes_++;
            return sd_real_update_region(h, o, b, s, r);
        };
        return d;
    }
};

TEST_F(Feature, PersonalityWritesKeepTheAreaSummingToZero)
{
    struct Row {
        uint8_t value, before, after;
    };
    // 2 and 5 name no personality: the area is rewritten as it was.
    const Row rows[] = {{1, 0x00, 0x01}, {0, 0x81, 0x80}, {3, 0x01, 0x11}, {4, 0x00, 0x11}, {2, 0x21, 0x21},
                        {5, 0x00, 0x00}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.value);
        // Each row needs an untouched adapter: the description, the next free region address and
        // the saved simulator state are all reset before port() opens it. Otherwise the area
        // written by the previous row would still be there.
        desc_ = fixture("config-ports.json");
        next_[A24] = 0x200000;
        regions(2, true, r.before);
        unload();
        unlink(state_path().c_str());
        CoreDevice *d = port();
        writes_ = 0;
        EXPECT_EQ(SetAdapterFeatureConfigArea(d, r.value), 0u);
        // One write is expected in every row, including those for 2 and 5 that leave the
        // personality as it was.
        EXPECT_EQ(writes_, 1);
        std::vector<uint8_t> a = region(d, 0xA6);
        ASSERT_EQ(a.size(), 0x1000u);
        EXPECT_EQ(a[4], r.after);
        EXPECT_EQ(a[5], 0x5A);
        EXPECT_EQ(word_sum(a.data(), 256), 0u);
        // 0xEE is none of the expected values, so a call that returned 0 without storing anything
        // would be noticed.
        uint8_t p = 0xEE;
        EXPECT_EQ(GetAdapterFeatureConfigArea(d, &p), 0u);
        EXPECT_EQ(p, r.after);
    }
}

TEST_F(Feature, MaskAndChangeOption)
{
    regions(2, false, 0);
    CoreDevice *d = port();
    // Starts at 9 so that the 0 checked below must have been written by the call.
    uint8_t mask = 0, option = 9;
    EXPECT_EQ(GetAdapterFeatureMask(d, &mask), 0u);
    EXPECT_EQ(mask, 2u);
    EXPECT_EQ(GetPometAdapterFeatureExclusivityMask(d, &option), 0u);
    EXPECT_EQ(option, 0u);
    EXPECT_EQ(CheckPometPersonalityChangeOption(d), 0u);
    // With the change option off even the display is refused with 802, not only the change.
    EXPECT_EQ(DisplayAdapterActiveFeatureConfig(d, 0, 0), 802u);
    EXPECT_EQ(ChangeAdapterActiveFeatureConfig(d, 1, 0, 0), 802u);
    EXPECT_TRUE(printed_line("Personality change of HBA instance 2 (ZF1602-CFG) is not available to end-user!"));
    EXPECT_EQ(writes_, 0);
}

TEST_F(Feature, NotDualPersonalityIsRefusedWithoutWriting)
{
    regions(1, true, 0);
    CoreDevice *d = port();
    // The same condition has two statuses: 800 from the function that writes the area, 801 from
    // the handler above it.
    EXPECT_EQ(SetAdapterFeatureConfigArea(d, 1), 800u);
    uint8_t p = 0xEE;
    // The read shows the area whatever the mask.
    EXPECT_EQ(GetAdapterFeatureConfigArea(d, &p), 0u);
    EXPECT_EQ(p, 0u);
    EXPECT_EQ(ChangeAdapterActiveFeatureConfig(d, 1, 0, 0), 801u);
    EXPECT_EQ(writes_, 0);
}

TEST_F(Feature, HandlersShowAndChange)
{
    regions(2, true, 0);
    CoreDevice *d = port();
    EXPECT_EQ(DisplayAdapterActiveFeatureConfig(d, 0, 0), 0u);
    EXPECT_TRUE(printed_line("Current adapter personality of HBA 2 (ZF1602-CFG) is FC"));
    // Asking for the personality already in force gives 803 and must not cost a flash write.
    EXPECT_EQ(ChangeAdapterActiveFeatureConfig(d, 0, 0, 0), 803u);
    EXPECT_TRUE(printed_line("HBA current personality is FC. Change not needed for HBA 2 (ZF1602-CFG)!"));
    EXPECT_EQ(writes_, 0);
    EXPECT_EQ(ChangeAdapterActiveFeatureConfig(d, 1, 0, 0), 0u);
    EXPECT_EQ(writes_, 1);
    EXPECT_TRUE(printed_line("Update adapter personality of HBA 2 (ZF1602-CFG) complete. Please reboot machine. Make "
                             "sure to change the SFP module to a compatible one (CNA) before reboot."));
    // The display that follows shows CNA straight from the rewritten area, although the handler's
    // message asks for a reboot.
    printed().clear();
    EXPECT_EQ(DisplayAllAdapterActiveFeatureConfig(), 0u);
    EXPECT_TRUE(printed_line("Current adapter personality of HBA 2 (ZF1602-CFG) is CNA"));
    EXPECT_EQ(ChangeAllAdaptersActiveFeatureConfig(1), 803u);
    EXPECT_EQ(writes_, 1);
}

TEST_F(Feature, OtherChipKindsAreRefusedBeforeReading)
{
    // The kind-25 adapter holds none of the regions: a read would answer 37.
    CoreDevice *d = open_dev(K25);
    list_dev(d);
    uint8_t v = 0;
    EXPECT_EQ(GetAdapterFeatureMask(d, &v), 121u);
    EXPECT_EQ(GetAdapterFeatureConfigArea(d, &v), 121u);
    EXPECT_EQ(SetAdapterFeatureConfigArea(d, 1), 121u);
    EXPECT_EQ(GetPometAdapterFeatureExclusivityMask(d, &v), 121u);
    EXPECT_EQ(DisplayAdapterActiveFeatureConfig(d, 0, 0), 121u);
    EXPECT_EQ(ChangeAdapterActiveFeatureConfig(d, 1, 0, 0), 121u);
    // Not on the adapter list: 7 first.
    EXPECT_EQ(DisplayAdapterActiveFeatureConfig(open_dev(K26), 0, 0), 7u);
    EXPECT_EQ(GetAdapterFeatureMask(nullptr, &v), 8u);
    EXPECT_EQ(DisplayAdapterActiveFeatureConfig(nullptr, 0, 0), 8u);
}

TEST_F(Feature, ShortRegionsAreRefused)
{
    // A mask region of 12 bytes ends just before the word at offset 12, and 128 bytes cannot hold
    // the 256-byte area.
    regions(2, true, 0, 12, 128);
    CoreDevice *d = port();
    uint8_t v = 0;
    EXPECT_EQ(GetAdapterFeatureMask(d, &v), 36u);
    EXPECT_EQ(SetAdapterFeatureConfigArea(d, 1), 36u);
    EXPECT_EQ(writes_, 0);
}

TEST_F(Feature, ShortAreaAndExclusivityRegions)
{
    std::vector<uint8_t> m(16, 0);
    put32(m, 12, 2u << 22);
    // Sizes at the edge: 16 bytes just contain the mask word at 12 to 15, 64 bytes stop one short
    // of the option byte at offset 64, and 252 bytes lack the checksum word at 252 to 255.
    add_region(A24, 0x82, 16, m);
    add_region(A24, 0x71, 64);
    add_region(A24, 0xA6, 252);
    CoreDevice *d = port();
    uint8_t v = 0;
    EXPECT_EQ(GetAdapterFeatureMask(d, &v), 0u);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(GetPometAdapterFeatureExclusivityMask(d, &v), 36u);
    EXPECT_EQ(GetAdapterFeatureConfigArea(d, &v), 36u);
    EXPECT_EQ(SetAdapterFeatureConfigArea(d, 1), 36u);
    EXPECT_EQ(writes_, 0);
}

TEST_F(Feature, Checksums)
{
    // With a length of 0 the sum is 0, and it is still stored at offset 4, over the four 9s.
    uint8_t area[8] = {1, 2, 3, 4, 9, 9, 9, 9};
    EXPECT_EQ(ComputeFeatureConfigAreaChecksum(area, 0, 4), 0u);
    EXPECT_EQ(cfg_le32(area + 4), 0u);

    // The credit-recovery configuration's arguments: both ranges sum to 0.
    std::vector<uint8_t> fc(0xEE00, 0);
    for (size_t i = 0; i < fc.size(); i++)
        fc[i] = (uint8_t)(i * 7 + 3);
    // The board range is 0 to 0x1200 with its checksum at 8; the serdes range is 0x1200 to 0xEE00
    // with its checksum at 0x1208. Both are stored, but only the serdes one is returned.
    uint32_t serdes = ComputeFCBoardConfigAreaChecksum(fc.data(), (uint32_t)fc.size(), 8, 0x1200, 0x1208, 0xEE00);
    EXPECT_EQ(word_sum(fc.data(), 0x1200), 0u);
    EXPECT_EQ(word_sum(fc.data() + 0x1200, 0xEE00 - 0x1200), 0u);
    EXPECT_EQ(cfg_le32(fc.data() + 0x1208), serdes);
    // A board range reaching the serdes end leaves the serdes sum 0.
    EXPECT_EQ(ComputeFCBoardConfigAreaChecksum(fc.data(), 0x100, 8, 0x100, 0x80, 0x100), 0u);
    EXPECT_EQ(cfg_le32(fc.data() + 0x80), 0u);
}

} // namespace
