// The converged adapters' write gates and the region write loop of the four
// drivers, over a simulated adapter with the region writes caught.
#include "cna_write_fixture.h"

namespace {

struct GateCase {
    const char *name;
    uint32_t (*gate)(CoreDevice *, void *, uint32_t, uint32_t, uint16_t);
    uint32_t chip_rev;
    uint32_t request;
    uint32_t region;
    uint32_t expect;
    bool written;
};

const GateCase kGates[] = {
    {"nic all 0x40", EthernetUpdateOptionRom, 0, 0xFF, 0x40, 0, true},
    {"nic all 0x2E", EthernetUpdateOptionRom, 0, 0xFF, 0x2E, 0, true},
    {"nic all fc region", EthernetUpdateOptionRom, 0, 0xFF, 0x07, 8, false},
    {"nic single 0x40", EthernetUpdateOptionRom, 0, 0x40, 0x40, 8, false},
    {"fc all 0x07", FCUpdateOptionRom, 0, 0xFF, 0x07, 0, true},
    {"fc all 0x01", FCUpdateOptionRom, 0, 0xFF, 0x01, 0, true},
    {"fc all nic region", FCUpdateOptionRom, 0, 0xFF, 0x40, 8, false},
    {"fc single match", FCUpdateOptionRom, 0, 0x40, 0x40, 0, true},
    {"fc single other", FCUpdateOptionRom, 0, 0x40, 0x07, 8, false},
    {"v9m nic all 0x7A", EthernetUpdateV9MOptionRom, 0x54, 0xFF, 0x7A, 0, true},
    {"v9m nic all 0x07", EthernetUpdateV9MOptionRom, 0x54, 0xFF, 0x07, 8, false},
    {"v9m nic single", EthernetUpdateV9MOptionRom, 0x54, 0x2E, 0x2E, 8, false},
    {"v9m fc 54 0x74", FCUpdateV9MOptionRom, 0x54, 0xFF, 0x74, 0, true},
    {"v9m fc 54 0x97", FCUpdateV9MOptionRom, 0x54, 0xFF, 0x97, 19, false},
    {"v9m fc 55 0x97", FCUpdateV9MOptionRom, 0x55, 0xFF, 0x97, 0, true},
    {"v9m fc 55 0x74", FCUpdateV9MOptionRom, 0x55, 0xFF, 0x74, 19, false},
    {"v9m fc 54 0x71", FCUpdateV9MOptionRom, 0x54, 0xFF, 0x71, 19, false},
    {"v9m fc 55 0x71", FCUpdateV9MOptionRom, 0x55, 0xFF, 0x71, 19, false},
    {"v9m fc single 0x07 rev 54", FCUpdateV9MOptionRom, 0x54, 0x07, 0x07, 0, true},
    {"v9m fc single 0x07 rev 99", FCUpdateV9MOptionRom, 0x99, 0x07, 0x07, 0, true},
    {"v9m fc single other", FCUpdateV9MOptionRom, 0x54, 0x07, 0x4F, 19, false},
};

} // namespace

TEST_F(CnaWriteTest, GatesLetThroughTheirFamilysRegions)
{
    CoreDevice *d = open_dev(K24);
    ASSERT_NE(d, nullptr);
    Bytes buf(64, 0x5A);
    for (const GateCase &c : kGates) {
        SCOPED_TRACE(c.name);
        writes_.clear();
        d->DeviceChipProperty.ChipRevision = c.chip_rev;
        req_.Region = c.request;
        EXPECT_EQ(c.gate(d, buf.data(), c.region, (uint32_t)buf.size(), 0), c.expect);
        ASSERT_EQ(writes_.size(), c.written ? 1u : 0u);
        if (c.written) {
            EXPECT_EQ(writes_[0].region, c.region);
            EXPECT_EQ(writes_[0].ex, c.gate == FCUpdateOptionRom);
        }
    }
}

TEST_F(CnaWriteTest, GatesRefuseMissingRecordAndBuffer)
{
    CoreDevice *d = open_dev(K24);
    Bytes buf(16, 0);
    EXPECT_EQ(EthernetUpdateOptionRom(nullptr, buf.data(), 0x2E, 16, 0), 8u);
    EXPECT_EQ(EthernetUpdateOptionRom(d, nullptr, 0x2E, 16, 0), 8u);
    EXPECT_EQ(FCUpdateOptionRom(nullptr, buf.data(), 0x07, 16, 0), 8u);
    EXPECT_EQ(FCUpdateOptionRom(d, nullptr, 0x07, 16, 0), 8u);
    EXPECT_EQ(EthernetUpdateV9MOptionRom(d, nullptr, 0x2E, 16, 0), 8u);
    EXPECT_EQ(FCUpdateV9MOptionRom(nullptr, buf.data(), 0x07, 16, 0), 19u);
    EXPECT_EQ(FCUpdateV9MOptionRom(d, nullptr, 0x07, 16, 0), 19u);
    EXPECT_EQ(FCUpdatePometOptionRom(nullptr, buf.data(), 0x07, 16), 19u);
    EXPECT_TRUE(writes_.empty());
}

TEST_F(CnaWriteTest, HeldBackActivationPerGate)
{
    CoreDevice *d = open_dev(K24);
    Bytes buf(16, 0);
    d->DeviceChipProperty.ChipRevision = 0x54;
    answer_ = {{0x2E, SD_ERR_NOT_ACTIVATED}, {0x07, SD_ERR_NOT_ACTIVATED}, {0x4F, SD_ERR_NOT_ACTIVATED}};
    EXPECT_EQ(EthernetUpdateOptionRom(d, buf.data(), 0x2E, 16, 0), SD_ERR_NOT_ACTIVATED);
    EXPECT_EQ(FCUpdateOptionRom(d, buf.data(), 0x07, 16, 0), 0u);
    EXPECT_EQ(EthernetUpdateV9MOptionRom(d, buf.data(), 0x2E, 16, 0), 0u);
    EXPECT_EQ(FCUpdateV9MOptionRom(d, buf.data(), 0x4F, 16, 0), 0u);
    EXPECT_EQ(FCUpdatePometOptionRom(d, buf.data(), 0x4F, 16), 0u);
    EXPECT_EQ(writes_.back().options, 0u);
    answer_[0x4F] = 6;
    EXPECT_EQ(FCUpdatePometOptionRom(d, buf.data(), 0x4F, 16), 6u);
}

// The write loop.

namespace {

const uint32_t kPometSeq[] = {0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97, 0x81, 0x14, 0x16};

// A boot image carrying BIOS defaults after its marker.
Bytes boot_with_defaults(uint8_t value)
{
    Bytes b(1024, 0);
    b[0] = 0x55;
    b[1] = 0xAA;
    b[2] = 2;
    b[24] = 0x40;
    memcpy(&b[0x40], "PCIR", 4);
    b[0x40 + 16] = 2;
    b[0x40 + 21] = 0x80;
    memcpy(&b[0x100], "MEKZP ", 6);
    for (int i = 4; i < 512; i++)
        b[0x102 + i] = value;
    return b;
}

} // namespace

class CnaLoopTest : public CnaWriteTest {
protected:
    CoreDevice *d_ = nullptr;
    std::vector<uint32_t> list_;
    Bytes image_;
    std::map<uint32_t, Bytes> saved_;
    CnaLoopInput in_;

    void SetUp() override
    {
        CnaWriteTest::SetUp();
        if (HasFatalFailure())
            return;
        d_ = open_dev(K24);
        ASSERT_NE(d_, nullptr);
        d_->DeviceChipProperty.ChipRevision = 0x54;
        in_.dev = d_;
        in_.card_type = 0x2;
        in_.chip_rev = 0x54;
        in_.saved = &saved_;
    }

    void set_image(std::vector<Comp> comps)
    {
        Image img;
        img.comps = std::move(comps);
        image_ = img.build();
        in_.image = image_.data();
        in_.image_size = (uint32_t)image_.size();
    }
    void set_list(std::initializer_list<std::pair<uint32_t, uint32_t>> entries)
    {
        list_ = region_list(entries);
        in_.list = info(list_);
    }
    template <size_t N> void set_sequence(CnaFamily f, const uint32_t (&seq)[N])
    {
        in_.family = f;
        in_.sequence = seq;
        in_.seq_len = N;
    }
    uint16_t ilt_length() const { return ILT_Header_GetTableLength(image_.data()); }
};

TEST_F(CnaLoopTest, PometWritesInSequenceOrderWithTableBehindBootCodes)
{
    set_sequence(CnaFamily::Pomet, kPometSeq);
    set_list({{0x07, 0x2000}, {0x2E, 0x1000}, {0xA2, 0x2000}, {0x4F, 0x1000}, {0x70, 0x100}, {0x72, 0x100},
              {0x73, 0x100}, {0xA4, 0x400}, {0x01, 0x400}, {0x97, 0x400}, {0x81, 0x200}});
    set_image({{0x01, {1, 0, 0}, 0, 0, fill(0x100, 0x01)},
               {0x2E, {1, 0, 0}, 0x2, 0, fill(0x80, 0x2E)},
               {0x72, {1, 0, 0}, 0, 0, fill(0x40, 0x72)},
               {0x73, {1, 0, 0}, 0, 0x54, fill(0x40, 0x73)},
               {0x4F, {1, 0, 0}, 0x4, 0, fill(0x40, 0x4F)},   // another card type
               {0xA4, {1, 0, 0}, 0, 0x55, fill(0x40, 0xA4)},  // another revision
               {0x97, {1, 0, 0}, 0, 0x54, fill(0x40, 0x97)},  // refused for the revision
               {0x70, {1, 0, 0}, 0, 0, fill(0x40, 0x70)}});
    CnaLoopResult r = cna_write_regions(in_);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.written, 5u);
    EXPECT_EQ(regions(), (std::vector<uint32_t>{0x2E, 0x70, 0x72, 0x73, 0x01}));
    // Every write covers the listed size, 0xFF behind the data.
    const CaughtWrite &nic = writes_[0];
    EXPECT_EQ(nic.size, 0x1000u);
    EXPECT_EQ(nic.data[0x7F], 0x2E);
    EXPECT_EQ(0, memcmp(&nic.data[0x80], image_.data(), ilt_length()));
    EXPECT_EQ(nic.data[0x80 + ilt_length()], 0xFF);
    const CaughtWrite &crb = writes_[1];
    EXPECT_EQ(crb.size, 0x100u);
    EXPECT_EQ(crb.data[0x3F], 0x70);
    EXPECT_EQ(crb.data[0x40], 0xFF);
    EXPECT_TRUE(printed_line("Updating Adapter NIC Boot Code... "));
    EXPECT_TRUE(printed_line("Updating Adapter FC FW... "));
}

TEST_F(CnaLoopTest, PometHeldBackWriteGoesOnWithoutReset)
{
    set_sequence(CnaFamily::Pomet, kPometSeq);
    set_list({{0x72, 0x100}, {0x73, 0x100}, {0xA4, 0x100}, {0x01, 0x100}});
    set_image({{0x72, {}, 0, 0, fill(0x10, 1)},
               {0x73, {}, 0, 0, fill(0x10, 2)},
               {0xA4, {}, 0, 0, fill(0x10, 3)},
               {0x01, {}, 0, 0, fill(0x10, 4)}});
    answer_[0x72] = SD_ERR_NOT_ACTIVATED;
    CnaLoopResult r = cna_write_regions(in_);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.written, 4u);
    EXPECT_EQ(r.reboot, 1u);
    ASSERT_EQ(regions(), (std::vector<uint32_t>{0x72, 0x73, 0xA4, 0x01}));
    EXPECT_EQ(writes_[0].options, 0u);
    for (size_t i = 1; i < writes_.size(); i++)
        EXPECT_EQ(writes_[i].options, 1u) << i;
}

TEST_F(CnaLoopTest, FailedWriteEndsTheLoop)
{
    set_sequence(CnaFamily::Pomet, kPometSeq);
    set_list({{0x72, 0x100}, {0x73, 0x100}, {0x01, 0x100}});
    set_image({{0x72, {}, 0, 0, fill(0x10, 1)}, {0x73, {}, 0, 0, fill(0x10, 2)}, {0x01, {}, 0, 0, fill(0x10, 4)}});
    answer_[0x73] = 6;
    CnaLoopResult r = cna_write_regions(in_);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.status, 6u);
    EXPECT_EQ(r.written, 1u);
    EXPECT_EQ(regions(), (std::vector<uint32_t>{0x72, 0x73}));
}

TEST_F(CnaLoopTest, BootCodeCarriesSavedDefaultsAndWholeRegion)
{
    set_sequence(CnaFamily::Pomet, kPometSeq);
    // A boot-code region larger than 0x40000 is written whole.
    set_list({{0x07, 0x48000}});
    Bytes neu = boot_with_defaults(0x11);
    set_image({{0x07, {}, 0, 0, neu}});
    saved_[0x07] = boot_with_defaults(0x77);
    CnaLoopResult r = cna_write_regions(in_);
    ASSERT_FALSE(r.failed) << r.status;
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].size, 0x48000u);
    EXPECT_EQ(0, memcmp(&writes_[0].data[0x100], "MEKZP ", 6));
    EXPECT_EQ(writes_[0].data[0x106], 0x77);
    EXPECT_EQ(writes_[0].data[0x102 + 511], 0x77);
    EXPECT_EQ(0, memcmp(&writes_[0].data[neu.size()], image_.data(), ilt_length()));
}

TEST_F(CnaLoopTest, FailedCarryOverWritesNothing)
{
    set_list({{0x07, 0x2000}, {0x01, 0x100}});
    set_image({{0x07, {}, 0, 0, fill(0x400, 0)}, {0x01, {}, 0, 0, fill(0x10, 1)}});
    saved_[0x07] = boot_with_defaults(0x77);
    set_sequence(CnaFamily::Pomet, kPometSeq);
    CnaLoopResult r = cna_write_regions(in_);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.status, 34u);
    EXPECT_TRUE(writes_.empty());

    static const uint32_t first[] = {0x2E, 0x41, 0x45, 0x40, 0x07, 0x01};
    set_sequence(CnaFamily::First, first);
    r = cna_write_regions(in_);
    EXPECT_EQ(r.status, 458u);
    EXPECT_EQ(std::string(r.text).rfind("Unable to preserve BIOS default area of HBA ", 0), 0u) << r.text;
    EXPECT_TRUE(writes_.empty());
}

TEST_F(CnaLoopTest, FirstFamilyFailureTextAndStatus)
{
    static const uint32_t first[] = {0x2E, 0x41, 0x45, 0x40, 0x07, 0x01};
    set_sequence(CnaFamily::First, first);
    // Region 0x45 is passed over without EDC update support; 0x07 without
    // a saved copy; 0x41 listed twice is written twice.
    set_list({{0x2E, 0x400}, {0x41, 0x100}, {0x41, 0x200}, {0x45, 0x100}, {0x40, 0x100}, {0x07, 0x400},
              {0x01, 0x100}});
    set_image({{0x2E, {}, 0, 0, fill(0x10, 1)},
               {0x41, {}, 0, 0, fill(0x10, 2)},
               {0x45, {}, 0, 0, fill(0x10, 3)},
               {0x40, {}, 0, 0, fill(0x10, 4)},
               {0x07, {}, 0, 0, fill(0x10, 5)},
               {0x01, {}, 0, 0, fill(0x10, 6)}});
    CnaLoopResult r = cna_write_regions(in_);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(regions(), (std::vector<uint32_t>{0x2E, 0x41, 0x41, 0x40, 0x01}));
    EXPECT_EQ(writes_[1].size, 0x100u);
    EXPECT_EQ(writes_[2].size, 0x200u);
    EXPECT_TRUE(writes_.back().ex); // the FC gate

    writes_.clear();
    answer_[0x41] = 6;
    r = cna_write_regions(in_);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.status, 460u);
    char want[256];
    snprintf(want, sizeof(want), "Flash update failed on this HBA %u with error (0x%x) (%s)!", d_->DeviceInstance, 6u,
             SDGetErrorString(6));
    EXPECT_STREQ(r.text, want);
    EXPECT_EQ(regions(), (std::vector<uint32_t>{0x2E, 0x41}));
}

TEST_F(CnaLoopTest, V9MRoutesNicAndFcAndCountsShortOnRevision)
{
    static const uint32_t seq[] = {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x74, 0x81};
    set_sequence(CnaFamily::V9M, seq);
    // The first listed 0x4F has no size: the second one is used.
    set_list({{0x4F, 0}, {0x4F, 0x400}, {0x2E, 0x400}, {0x70, 0x100}, {0x72, 0x100}, {0x73, 0x100}, {0x74, 0x100}});
    set_image({{0x4F, {}, 0, 0, fill(0x10, 1)},
               {0x2E, {}, 0, 0x55, fill(0x10, 2)}, // V9M ignores the entry's hardware revision
               {0x70, {}, 0, 0, fill(0x10, 3)},
               {0x72, {}, 0, 0, fill(0x10, 4)},
               {0x73, {}, 0, 0, fill(0x10, 5)},
               {0x74, {}, 0, 0x55, fill(0x10, 6)}}); // not for this revision
    answer_[0x2E] = SD_ERR_NOT_ACTIVATED;
    CnaLoopResult r = cna_write_regions(in_);
    EXPECT_FALSE(r.failed) << r.status;
    EXPECT_EQ(r.written, 5u);
    EXPECT_EQ(regions(), (std::vector<uint32_t>{0x4F, 0x2E, 0x70, 0x72, 0x73}));
    EXPECT_EQ(writes_[0].size, 0x400u);
}

TEST_F(CnaLoopTest, DruneWritesThroughThePrimitive)
{
    static const uint32_t seq[] = {0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xB1, 0xA3, 0x97, 0x81};
    set_sequence(CnaFamily::Drune, seq);
    in_.disable_reset = 1;
    set_list({{0xB1, 0x100}, {0xA3, 0x100}, {0x97, 0x100}, {0x73, 0x100}});
    set_image({{0xB1, {}, 0, 0, fill(0x10, 1)},
               {0xA3, {}, 0, 0x54, fill(0x10, 2)}, // templates with a revision are refused
               {0x97, {}, 0, 0, fill(0x10, 3)},
               {0x73, {}, 0, 0x33, fill(0x10, 4)}}); // another hardware revision
    CnaLoopResult r = cna_write_regions(in_);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(regions(), (std::vector<uint32_t>{0xB1, 0x97}));
    for (const CaughtWrite &w : writes_) {
        EXPECT_EQ(w.options, 1u);
        EXPECT_FALSE(w.ex);
    }
}

TEST_F(CnaLoopTest, SingleRegionRequestWritesNothing)
{
    set_sequence(CnaFamily::Pomet, kPometSeq);
    set_list({{0x72, 0x100}});
    set_image({{0x72, {}, 0, 0, fill(0x10, 1)}});
    in_.request_region = 0x07;
    CnaLoopResult r = cna_write_regions(in_);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.written, 0u);
    EXPECT_TRUE(writes_.empty());
}

TEST_F(CnaLoopTest, EntriesOutsideImageOrRegionRefusedBeforeAnyWrite)
{
    set_sequence(CnaFamily::Pomet, kPometSeq);
    set_list({{0x72, 0x100}, {0x2E, 0x100}, {0x73, 0x100}});
    set_image({{0x72, {}, 0, 0, fill(0x10, 1)}, {0x73, {}, 0, 0, fill(0x10, 2)}});
    EXPECT_EQ(cna_check_entries(in_), 0u);

    // The data runs past the image's end.
    set_image({{0x72, {}, 0, 0, fill(0x10, 1)}, {0x73, {}, 0, 0, fill(0x10, 2), -1, 0x10000}});
    EXPECT_EQ(cna_check_entries(in_), 453u);
    CnaLoopResult r = cna_write_regions(in_);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.status, 453u);
    EXPECT_EQ(regions(), (std::vector<uint32_t>{0x72})); // the loop itself still never copies past it

    // Data that fits, but not with the table behind it.
    writes_.clear();
    set_image({{0x2E, {}, 0, 0, fill(0xF8, 1)}});
    EXPECT_EQ(cna_check_entries(in_), 34u);
    r = cna_write_regions(in_);
    EXPECT_EQ(r.status, 34u);
    EXPECT_TRUE(writes_.empty());

    // Entries the loop passes over are not checked.
    set_image({{0x2E, {}, 0x4, 0, fill(0x400, 1)}});
    EXPECT_EQ(cna_check_entries(in_), 0u);
}
