// The converged adapters' update sequences, region steps and the last VPD
// update result.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "flashupdate/cna_steps.h"
#include "ilt_builder.h"

namespace {

std::vector<uint32_t> seq(void (*init)(uint32_t *, uint32_t, uint32_t), uint32_t count, uint32_t rev,
                          size_t room = 16)
{
    std::vector<uint32_t> s(room, 0xEEEEEEEEu);
    init(s.data(), count, rev);
    return s;
}

using V = std::vector<uint32_t>;
const uint32_t E = 0xEEEEEEEEu;

} // namespace

TEST(CnaSequences, FamilyOrders)
{
    V first(8, E);
    InitCNAFlashUpdateSequence(first.data());
    EXPECT_EQ(first, (V{0x2E, 0x41, 0x45, 0x40, 0x07, 0x01, E, E}));
    EXPECT_EQ(seq(InitV9MFlashUpdateSequence, 8, 0x54, 9), (V{0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x74, 0x81, E}));
    EXPECT_EQ(seq(InitV9MFlashUpdateSequence, 8, 0x55, 8)[6], 0x97u);
    EXPECT_EQ(seq(InitV9MFlashUpdateSequence, 8, 0, 8)[6], 0x97u);
    EXPECT_EQ(seq(InitPometPFlashUpdateSequence, 13, 0x54, 14),
              (V{0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97, 0x81, 0x14, 0x16, E}));
    EXPECT_EQ(seq(InitDruneFlashUpdateSequence, 10, 0, 11),
              (V{0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xB1, 0xA3, 0x97, 0x81, E}));
}

TEST(CnaSequences, CountBoundsTheWrite)
{
    // A smaller count writes no more than count codes; a larger one clears
    // the elements behind the list.
    EXPECT_EQ(seq(InitPometPFlashUpdateSequence, 3, 0, 5), (V{0x07, 0x2E, 0xA2, E, E}));
    EXPECT_EQ(seq(InitDruneFlashUpdateSequence, 12, 0, 13),
              (V{0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xB1, 0xA3, 0x97, 0x81, 0, 0, E}));
    // Count 0 writes the whole list.
    EXPECT_EQ(seq(InitV9MFlashUpdateSequence, 0, 0x54, 9), (V{0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x74, 0x81, E}));
}

TEST(CnaVpdResult, LastValueKept)
{
    EXPECT_EQ(GetVpdUpdateRetCode(), 0u);
    UpdateVpdRetCode(454);
    EXPECT_EQ(GetVpdUpdateRetCode(), 454u);
    UpdateVpdRetCode(0);
    EXPECT_EQ(GetVpdUpdateRetCode(), 0u);
}

namespace {

// An image of one component; the update buffer beside it.
struct StepImage {
    Bytes image, buffer;
    explicit StepImage(Bytes data, uint16_t code = 0x07)
    {
        Image img;
        img.comps = {{code, {1, 2, 3}, 0, 0, std::move(data)}};
        image = img.build();
        buffer.assign(image.size(), 0);
    }
    const ILT_Region_t *entry() const { return region_of(image, 0); }
    uint32_t offset() const { return ilt_region_offset(entry()); }
    uint32_t size() const { return (uint32_t)image.size(); }
};

SubsysInfoRecord record()
{
    SubsysInfoRecord r{};
    r.SubsysVendorId = 0xF5C1;
    r.SubsysDeviceId = 0x0001;
    snprintf(r.Model, sizeof(r.Model), "ZT0802");
    return r;
}

Bytes fc_chain(bool with_locator, bool good = true)
{
    Bytes c = chain({rom_image(bios(0x1111, false)), rom_image(of_type(2, 0x1111, false)),
                     rom_image(of_type(3, 0x1111, true))});
    if (with_locator) {
        Bytes l = locator(0x3F2000, good);
        c.insert(c.end(), l.begin(), l.end());
    }
    return c;
}

} // namespace

TEST(CnaSteps, PlainStepsCopyAtTheImageOffset)
{
    using Step = uint32_t (*)(uint8_t *, const uint8_t *, const ILT_Region_t *, uint32_t);
    for (Step step : {UpdateFirmware, UpdateMPIConfigParams, UpdateCNAFirmware, UpdateV9MNICPartition,
                      UpdateCNACRBInitRegion, UpdateV9MBoardConfigRegion, UpdateCNABootLoaderRegion,
                      UpdateCNAPegTuneRegion, UpdateResetSequence, UpdateMiniDumpTemplates}) {
        StepImage s(Bytes(100, 0x5A), 0x01);
        ASSERT_EQ(step(s.buffer.data(), s.image.data(), s.entry(), s.size()), 1u);
        EXPECT_EQ(Bytes(s.buffer.begin() + s.offset(), s.buffer.begin() + s.offset() + 100), Bytes(100, 0x5A));
        EXPECT_EQ(s.buffer[0], 0); // only the region is copied
        // An entry reaching past the buffers copies nothing.
        StepImage t(Bytes(16, 0x5A), 0x01);
        Image far;
        far.comps = {{0x01, {}, 0, 0, Bytes(16, 1), (int64_t)t.size() - 8, 16}};
        Bytes img = far.build();
        img.resize(t.size(), 0);
        Bytes buf(img.size(), 0);
        EXPECT_EQ(step(buf.data(), img.data(), region_of(img, 0), (uint32_t)img.size()), 0u);
        EXPECT_EQ(buf, Bytes(img.size(), 0));
    }
}

TEST(CnaSteps, BootCodeHeadersStampedWithTheAdaptersIdentity)
{
    StepImage s(fc_chain(false));
    ASSERT_EQ(UpdateCNAFCoEBootCode(s.buffer.data(), s.image.data(), s.entry(), 0x5800, record(), s.size()), 1u);
    const uint8_t *r = &s.buffer[s.offset()];
    EXPECT_EQ("5800", std::string((const char *)r + 9, 4));
    EXPECT_EQ("ZT0802 ", std::string((const char *)r + 68, 7));

    // The iSCSI step patches for the iSCSI function.
    Bytes ic = chain({rom_image(bios(0x1111, false)), rom_image(of_type(2, 0x1111, false)),
                      rom_image(of_type(3, 0x1111, true))});
    StepImage i(ic, 0x4F);
    ASSERT_EQ(UpdateCNAiSCSIBootCode(i.buffer.data(), i.image.data(), i.entry(), ZDEV_ISCSI_POMET, record(), i.size()),
              1u);
    EXPECT_EQ(pcir_device(i.buffer, i.offset() + 1024), ZDEV_ISCSI_POMET);

    // A header the patch refuses fails the step.
    StepImage bad(Bytes(600, 0x11));
    EXPECT_EQ(UpdateCNAFCoEBootCode(bad.buffer.data(), bad.image.data(), bad.entry(), 0x5800, record(), bad.size()),
              0u);

    // The NIC step stamps nothing, whatever id it is given.
    StepImage n(fc_chain(false), 0x2E);
    ASSERT_EQ(UpdateCNANICBootCode(n.buffer.data(), n.image.data(), n.entry(), 0x5800, record(), n.size()), 1u);
    EXPECT_EQ(Bytes(n.buffer.begin() + n.offset(), n.buffer.end()), Bytes(n.image.begin() + n.offset(), n.image.end()));
}

TEST(CnaSteps, LocatorBehindTheBootCode)
{
    struct Case {
        const char *name;
        Bytes data;
        uint32_t expect;
    };
    const Case cases[] = {
        {"locator", fc_chain(true), 1},
        {"bad locator", fc_chain(true, false), 0},
        {"no locator", fc_chain(false), 0},
        {"no valid first header", Bytes(600, 0x11), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StepImage s(c.data, 0x2E);
        EXPECT_EQ(UpdateNICBootCode(s.buffer.data(), s.image.data(), s.entry(), s.size()), c.expect);
        EXPECT_EQ(UpdateV9MNICBootCode(s.buffer.data(), s.image.data(), s.entry(), s.size()), c.expect);
    }
    StepImage f(fc_chain(true));
    EXPECT_EQ(UpdateFCoEBootCode(f.buffer.data(), f.image.data(), f.entry(), 0x5800, record(), f.size()), 1u);
    EXPECT_EQ(UpdateV9MFCoEBootCode(f.buffer.data(), f.image.data(), f.entry(), 0x5800, record(), f.size()), 1u);
    StepImage g(fc_chain(true, false));
    EXPECT_EQ(UpdateFCoEBootCode(g.buffer.data(), g.image.data(), g.entry(), 0x5800, record(), g.size()), 0u);
    StepImage h(fc_chain(true, false));
    EXPECT_EQ(UpdateCNAFCoEBootCode(h.buffer.data(), h.image.data(), h.entry(), 0x5800, record(), h.size()), 1u);
}
