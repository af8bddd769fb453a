// Region write-back with its waits, the read-back, and the auxiliary and
// global image-status switches, over the simulated adapters.
#include "region_fixture.h"

namespace {

using json = nlohmann::json;

json status_rec(uint32_t sig, uint16_t gen, int mask, int bitmap = 0, int tool = 0, int version = 0x0103)
{
    return {{"kind", "image_status"}, {"signature", sig}, {"generation", gen}, {"mask", mask},
            {"bitmap", bitmap},       {"tool_id", tool},  {"version", version}};
}

// Erased flash: no valid record.
const json kBlank = {{"kind", "board_config"}, {"size", 16}, {"fill", "0xFF"}, {"signature", "0xFFFFFFFF"},
                     {"checksums", false}};

const uint8_t *raw(const ImageStatusRecord &r) { return reinterpret_cast<const uint8_t *>(&r); }

} // namespace

using RegionWriteTest = RegionTest;

TEST_F(RegionWriteTest, WriteWaitsWhileTheChipResets)
{
    add_fault({{"id", 22}, {"region", "0xBA"}, {"status", 2}, {"count", 2}});
    CoreDevice *d = open_dev(K25_P1);
    std::vector<uint8_t> img(0x10000, 0x5A);
    clear_trace();
    uint16_t flag = 0;
    EXPECT_EQ(CoreUpdateOptionRomEx(d, img.data(), 0xBA, 0x10000, &flag), 0);
    EXPECT_EQ(count(22, host_of(K25_P1)), 3);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(region(d, 0xBA), img);
}

TEST_F(RegionWriteTest, WriteGivesUpAfterThirtyAttempts)
{
    add_fault({{"id", 22}, {"region", "0xBA"}, {"status", 2}});
    CoreDevice *d = open_dev(K25_P1);
    std::vector<uint8_t> img(0x10000, 0x5A);
    clear_trace();
    EXPECT_EQ(CoreUpdateOptionRomEx(d, img.data(), 0xBA, 0x10000, nullptr), -1);
    EXPECT_EQ(count(22, host_of(K25_P1)), 30);

    // A region the layout does not list is answered "Unknown error" (the
    // chip-reset answer) every time: 30 attempts as well.
    int attempts = 0;
    sd_fake().region_write = [&](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t r) {
        attempts++;
        return sd_real_update_region(h, o, b, s, r);
    };
    EXPECT_EQ(CoreUpdateOptionRomEx(d, img.data(), 0x9E, 0x10000, nullptr), -1);
    EXPECT_EQ(attempts, 30);
}

TEST_F(RegionWriteTest, WriteFailuresAndTheResetDisabledFlag)
{
    CoreDevice *d = open_dev(K25_P1);
    std::vector<uint8_t> img(0x10000, 0x11);
    std::vector<uint32_t> options;
    sd_fake().region_write = [&](uint32_t, uint32_t o, void *, uint32_t, uint32_t) {
        options.push_back(o);
        return options.size() == 1 ? SD_ERR_NOT_ACTIVATED : 0u;
    };
    uint16_t flag = 0;
    EXPECT_EQ(CoreUpdateOptionRomEx(d, img.data(), 0xBA, 0x10000, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(CoreUpdateOptionRomEx(d, img.data(), 0xBA, 0x10000, &flag), 0);
    EXPECT_EQ(options, (std::vector<uint32_t>{0, 1}));

    sd_fake().region_write = [&](uint32_t, uint32_t, void *, uint32_t, uint32_t) { return 0x2000006Fu; };
    EXPECT_EQ(CoreUpdateOptionRomEx(d, img.data(), 0xBA, 0x10000, &flag), -1);
    EXPECT_EQ(CoreUpdateOptionRomEx(nullptr, img.data(), 0xBA, 0x10000, &flag), -1);
}

TEST_F(RegionWriteTest, WriteNeedsFlashUpdateCapabilities)
{
    adapter_of(K25_P1).erase("firmware_attributes");
    reuse();
    CoreDevice *d = open_dev(K25_P1);
    std::vector<uint8_t> before = region(d, 0xBA);
    std::vector<uint8_t> img(0x10000, 0x22);
    EXPECT_EQ(CoreUpdateOptionRomEx(d, img.data(), 0xBA, 0x10000, nullptr), -1);
    EXPECT_EQ(region(d, 0xBA), before);
}

// The write asks for the flash update capabilities, which switches the
// online-update mode of the process on (firmware regions of every adapter
// of an online-update chip then need a session token). A write outside a
// session leaves the mode as it was: another adapter's firmware is written
// without a token after it. Inside a session (the capabilities asked
// before, as an online update does) the mode stays on.
TEST_F(RegionWriteTest, WriteLeavesTheOnlineUpdateModeAsItWas)
{
    // Firmware region 1 of the 32G board, a token-checked region.
    adapter_of(K25_P1)["flash"]["flt"]["regions"].push_back({{"code", "0x1"}, {"start", "0x130000"}, {"size", "0x10000"}});
    reuse();
    CoreDevice *k27 = open_dev(K27_P1), *k25 = open_dev(K25_P1);
    std::vector<uint8_t> img(0x1000, 0x44), fw(0x10000, 0x66);
    uint16_t flag = 0;
    ASSERT_EQ(CoreUpdateOptionRomEx(k27, img.data(), 0xBA, 0x1000, &flag), 0);
    EXPECT_EQ(SDUpdateOptionRomEx2(k25->DeviceHandle, 1, fw.data(), (uint32_t)fw.size(), 1), 0u);
    EXPECT_EQ(region(k25, 1), fw);

    uint64_t caps = 0;
    ASSERT_EQ(SDGetFlashUpdateCapabilities(k25->DeviceHandle, 0, &caps), 0u);
    ASSERT_EQ(CoreUpdateOptionRomEx(k27, img.data(), 0xBA, 0x1000, &flag), 0);
    EXPECT_EQ(SDUpdateOptionRomEx2(k25->DeviceHandle, 1, fw.data(), (uint32_t)fw.size(), 1), 0x200000C2u);
}

TEST_F(RegionWriteTest, ReadBack)
{
    add_fault({{"id", 22}, {"region", "0xBA"}, {"alter", "0x01"}, {"count", 1}});
    // The load reads the record once through each port; then two busy answers.
    add_fault({{"id", 21}, {"host", host_of(K25_P2)}, {"region", "0x96"}, {"count", 1}});
    add_fault({{"id", 21}, {"host", host_of(K25_P2)}, {"region", "0x96"}, {"status", 2}, {"count", 2}});
    CoreDevice *d = open_dev(K25_P1);
    std::vector<uint8_t> img(0x10000, 0x33);
    // The first write lands altered.
    ASSERT_EQ(CoreUpdateOptionRomEx(d, img.data(), 0xBA, 0x10000, nullptr), 0);
    EXPECT_EQ(CoreCheckOptionRomData(d, 0xBA, 0x10000, img.data(), 0x10000), -21);
    ASSERT_EQ(CoreUpdateOptionRomEx(d, img.data(), 0xBA, 0x10000, nullptr), 0);
    EXPECT_EQ(CoreCheckOptionRomData(d, 0xBA, 0x10000, img.data(), 0x10000), 0);
    // A read length other than the expected one.
    clear_trace();
    EXPECT_EQ(CoreCheckOptionRomData(d, 0xBA, 0x10000, img.data(), 0x8000), -18);
    // Busy twice, then equal.
    std::vector<uint8_t> sec = region(d, 0x96);
    CoreDevice *d2 = open_dev(K25_P2);
    clear_trace();
    EXPECT_EQ(CoreCheckOptionRomData(d2, 0x96, 0x10000, sec.data(), 0x10000), 0);
    EXPECT_EQ(count(21, host_of(K25_P2)), 3);
    // A failed read and a buffer smaller than the region.
    EXPECT_EQ(CoreCheckOptionRomData(d, 0x9E, 0x10000, img.data(), 0x10000), -18);
    EXPECT_EQ(CoreCheckOptionRomData(d, 0xBA, 0x100, img.data(), 0x100), -18);
    EXPECT_EQ(CoreCheckOptionRomData(nullptr, 0xBA, 0x100, img.data(), 0x100), -1);
}

TEST_F(RegionWriteTest, ReadBackGivesUpAfterThirtyBusyAnswers)
{
    add_fault({{"id", 21}, {"region", "0xBA"}, {"status", 2}});
    CoreDevice *d = open_dev(K25_P1);
    std::vector<uint8_t> img(0x10000, 0);
    clear_trace();
    EXPECT_EQ(CoreCheckOptionRomData(d, 0xBA, 0x10000, img.data(), 0x10000), -18);
    EXPECT_EQ(count(21, host_of(K25_P1)), 30);
}

// ---------------------------------------------------------------------------
// Auxiliary image status

TEST_F(RegionWriteTest, AuxSwitchFromThePrimaryCopy)
{
    CoreSetToolId(0x42);
    CoreDevice *d = open_dev(K27_P1);
    ImageStatusRecord old_ap = record(d, 0x125);
    clear_trace();
    ActiveRegionsInfo ar;
    memset(&ar, 0, sizeof ar);
    ASSERT_EQ(CoreUpdateAuxImageStatus(d, &ar, 0, 0x02), 0u);
    EXPECT_EQ(count(21, host_of(K27_P1)), 4) << "both records read, both read back";
    EXPECT_EQ(count(22, host_of(K27_P1)), 2);

    ImageStatusRecord ap = record(d, 0x125), as = record(d, 0x126);
    EXPECT_EQ(CoreIsImageStatusRegionValid(&ap, IMAGE_STATUS_SIGNATURE_AUX), 1u);
    EXPECT_EQ(CoreGetImageStatusMask(&ap), 1u);
    EXPECT_EQ(CoreGetImageStatusGenerationNumber(&ap), 5);
    EXPECT_EQ(CoreGetImageStatusComponentsBitMap(&ap), 0x02);
    EXPECT_EQ(CoreGetImageStatusToolId(&ap), 0x42);
    // The previous record, mask cleared, everything else as it was.
    EXPECT_EQ(CoreIsImageStatusRegionValid(&as, IMAGE_STATUS_SIGNATURE_AUX), 1u);
    EXPECT_EQ(CoreGetImageStatusMask(&as), 0u);
    EXPECT_EQ(memcmp(raw(as) + 1, raw(old_ap) + 1, 7), 0);

    // The flash now says NVRAM/VPD is on the secondary copy.
    FlashActiveRegions far;
    memset(&far, 0, sizeof far);
    ASSERT_EQ(CoreGetAdapterFlashActiveRegions(d, &far), 0);
    EXPECT_EQ(far.ActiveVpdNvram, 2);
    EXPECT_EQ(far.ActiveBoardConfig, 1);
    EXPECT_EQ(far.ToolId, 0x42);
}

TEST_F(RegionWriteTest, AuxSwitchFromTheSecondaryCopyIsNotReadBack)
{
    CoreSetToolId(9);
    set_blob(K27_P1, "0x125", status_rec(0xFACEFAED, 6, 0, 0x00, 1));
    set_blob(K27_P1, "0x126", status_rec(0xFACEFAED, 7, 1, 0x02, 2));
    reuse();
    CoreDevice *d = open_dev(K27_P1);
    ImageStatusRecord old_as = record(d, 0x126);
    clear_trace();
    ASSERT_EQ(CoreUpdateAuxImageStatus(d, nullptr, 0, 0x02), 0u);
    EXPECT_EQ(count(21, host_of(K27_P1)), 2) << "no read-back";
    ImageStatusRecord ap = record(d, 0x125), as = record(d, 0x126);
    EXPECT_EQ(CoreGetImageStatusMask(&ap), 1u);
    EXPECT_EQ(CoreGetImageStatusGenerationNumber(&ap), 8);
    EXPECT_EQ(CoreGetImageStatusComponentsBitMap(&ap), 0x00);
    EXPECT_EQ(CoreGetImageStatusToolId(&ap), 9);
    EXPECT_EQ(CoreGetImageStatusMask(&as), 0u);
    EXPECT_EQ(memcmp(raw(as) + 1, raw(old_as) + 1, 7), 0);
    EXPECT_EQ(CoreIsImageStatusRegionValid(&as, IMAGE_STATUS_SIGNATURE_AUX), 1u);
}

TEST_F(RegionWriteTest, AuxGenerationsAndComponentMasks)
{
    struct Case {
        const char *name;
        uint16_t ap_gen, as_gen;
        uint8_t bitmap, mask;
        uint16_t want_gen;
        uint8_t want_bitmap;
    } cases[] = {
        {"generation skips 0xFFFF", 0xFFFE, 3, 0x00, 0x02, 1, 0x02},
        {"generation wraps to 0", 0xFFFF, 3, 0x00, 0x02, 0, 0x02},
        {"no bit: board configuration", 4, 3, 0x13, 0x00, 5, 0x12},
        {"lowest bit wins", 4, 3, 0x00, 0x18, 5, 0x08},
        {"bit 5 selects no component", 4, 3, 0x13, 0x20, 5, 0x13},
    };
    for (auto &c : cases) {
        set_blob(K27_P1, "0x125", status_rec(0xFACEFAED, c.ap_gen, 1, c.bitmap, 1));
        set_blob(K27_P1, "0x126", status_rec(0xFACEFAED, c.as_gen, 0, 0, 1));
        reuse();
        CoreDevice *d = open_dev(K27_P1);
        ASSERT_EQ(CoreUpdateAuxImageStatus(d, nullptr, 0, c.mask), 0u) << c.name;
        ImageStatusRecord ap = record(d, 0x125);
        EXPECT_EQ(CoreGetImageStatusGenerationNumber(&ap), c.want_gen) << c.name;
        EXPECT_EQ(CoreGetImageStatusComponentsBitMap(&ap), c.want_bitmap) << c.name;
        EXPECT_EQ(CoreIsImageStatusRegionValid(&ap, IMAGE_STATUS_SIGNATURE_AUX), 1u) << c.name;
    }
}

TEST_F(RegionWriteTest, AuxSwitchRepairsABlankCopy)
{
    set_blob(K27_P1, "0x126", kBlank);
    reuse();
    CoreDevice *d = open_dev(K27_P1);
    ASSERT_EQ(CoreUpdateAuxImageStatus(d, nullptr, 0, 0x01), 0u);
    ImageStatusRecord ap = record(d, 0x125);
    EXPECT_EQ(CoreIsImageStatusRegionValid(&ap, IMAGE_STATUS_SIGNATURE_AUX), 1u);
    EXPECT_EQ(CoreGetImageStatusVersion(&ap), 0x0103) << "the valid copy's version";
    EXPECT_EQ(CoreGetImageStatusMask(&ap), 1u);
    EXPECT_EQ(CoreGetImageStatusComponentsBitMap(&ap), 0x01);
    FlashActiveRegions far;
    memset(&far, 0, sizeof far);
    ASSERT_EQ(CoreGetAdapterFlashActiveRegions(d, &far), 0);
    EXPECT_EQ(far.ActiveBoardConfig, 2) << "the switch took effect";
}

TEST_F(RegionWriteTest, AuxRefreshFillsTheCallersRecord)
{
    adapter_of(K27_P1)["active_regions"] = {1, 2, 1, 2, 1, 2};
    reuse();
    CoreDevice *d = open_dev(K27_P1);
    ActiveRegionsInfo ar;
    memset(&ar, 0xEE, sizeof ar);
    ASSERT_EQ(CoreUpdateAuxImageStatus(d, &ar, 1, 0x01), 0u);
    const uint8_t want[6] = {1, 2, 1, 2, 1, 2};
    EXPECT_EQ(memcmp(&ar, want, 6), 0);
    EXPECT_EQ(ar.reserved[0], 0);
}

TEST_F(RegionWriteTest, AuxFailures)
{
    EXPECT_EQ(CoreUpdateAuxImageStatus(nullptr, nullptr, 0, 1), (uint32_t)-53);
    CoreDevice *k25 = open_dev(K25_P1);
    EXPECT_EQ(CoreUpdateAuxImageStatus(k25, nullptr, 0, 1), (uint32_t)-52);

    // A record that cannot be read: nothing written.
    add_fault({{"id", 21}, {"region", "0x126"}, {"status", 9}, {"count", 1}});
    CoreDevice *d = open_dev(K27_P1);
    clear_trace();
    EXPECT_EQ(CoreUpdateAuxImageStatus(d, nullptr, 0, 1), (uint32_t)-1);
    EXPECT_EQ(count(22, host_of(K27_P1)), 0);

    // The first write fails: the second region is left as it was.
    desc_["faults"]["callbacks"] = json::array();
    add_fault({{"id", 22}, {"region", "0x125"}, {"status", 9}});
    d = open_dev(K27_P1);
    ImageStatusRecord as_before = record(d, 0x126);
    EXPECT_EQ(CoreUpdateAuxImageStatus(d, nullptr, 0, 1), (uint32_t)-1);
    ImageStatusRecord as_after = record(d, 0x126);
    EXPECT_EQ(memcmp(&as_before, &as_after, 16), 0);

    // The first write lands altered: the read-back stops the switch.
    desc_["faults"]["callbacks"] = json::array();
    add_fault({{"id", 22}, {"region", "0x125"}, {"alter", "0x80"}});
    d = open_dev(K27_P1);
    clear_trace();
    EXPECT_EQ(CoreUpdateAuxImageStatus(d, nullptr, 0, 1), (uint32_t)-21);
    EXPECT_EQ(count(22, host_of(K27_P1)), 1);

    // A failed refresh is returned unchanged.
    desc_["faults"]["callbacks"] = json::array();
    reuse();
    d = open_dev(K27_P1);
    CoreDevice copy = *d;
    copy.DeviceChipProperty.DeviceId = ZDEV_64G_T2;
    copy.DeviceHandle = 0x7777; // no such port
    EXPECT_EQ(CoreUpdateAuxImageStatus(&copy, nullptr, 1, 1), 0u + (uint32_t)-1);
}

// ---------------------------------------------------------------------------
// Global image status

TEST_F(RegionWriteTest, GlobalSwitchToABlankSecondary)
{
    set_blob(K25_P1, "0x95", status_rec(0xFACEFADE, 9, 1, 0x07, 5, 0x0201));
    set_blob(K25_P1, "0x96", kBlank);
    reuse();
    CoreDevice *d = open_dev(K25_P1);
    ImageStatusRecord p_before = record(d, 0x95);
    std::vector<uint32_t> order;
    sd_record_region_writes(order);
    ActiveRegionsInfo ar;
    memset(&ar, 0, sizeof ar);
    ar.ActiveGlobalRegions = 1;
    ASSERT_EQ(CoreUpdateImageStatus(d, &ar, 0), 0u);
    EXPECT_EQ(order, (std::vector<uint32_t>{0x96, 0x95}));
    ImageStatusRecord p = record(d, 0x95), s = record(d, 0x96);
    EXPECT_EQ(CoreIsImageStatusRegionValid(&s, IMAGE_STATUS_SIGNATURE_K25), 1u);
    EXPECT_EQ(CoreGetImageStatusMask(&s), 1u);
    EXPECT_EQ(CoreGetImageStatusGenerationNumber(&s), 10);
    EXPECT_EQ(CoreGetImageStatusVersion(&s), 0x0201);
    EXPECT_EQ(CoreIsImageStatusRegionValid(&p, IMAGE_STATUS_SIGNATURE_K25), 1u);
    EXPECT_EQ(CoreGetImageStatusMask(&p), 0u);
    EXPECT_EQ(CoreGetImageStatusGenerationNumber(&p), 9);
    EXPECT_EQ(memcmp(raw(p) + 3, raw(p_before) + 3, 5), 0) << "version, bitmap and tool id as read";
    FlashActiveRegions far;
    memset(&far, 0, sizeof far);
    ASSERT_EQ(CoreGetAdapterFlashActiveRegions(d, &far), 0);
    EXPECT_EQ(far.ActiveGlobalRegions, 2);
    EXPECT_EQ(far.Generation, 10);
}

TEST_F(RegionWriteTest, GlobalSwitchBackToThePrimary)
{
    set_blob(K27_P1, "0x95", status_rec(0xFACEFADF, 3, 0));
    set_blob(K27_P1, "0x96", status_rec(0xFACEFADF, 0xFFFE, 1));
    adapter_of(K27_P1)["active_regions"] = {2, 1, 1, 1, 1, 1};
    reuse();
    CoreDevice *d = open_dev(K27_P1);
    std::vector<uint32_t> order;
    sd_record_region_writes(order);
    clear_trace();
    ActiveRegionsInfo ar;
    memset(&ar, 0, sizeof ar);
    ASSERT_EQ(CoreUpdateImageStatus(d, &ar, 1), 0u);
    EXPECT_EQ(ar.ActiveGlobalRegions, 2) << "refreshed from the driver";
    EXPECT_EQ(order, (std::vector<uint32_t>{0x95, 0x96}));
    EXPECT_EQ(count(21, host_of(K27_P1)), 4) << "both written regions read back";
    ImageStatusRecord p = record(d, 0x95), s = record(d, 0x96);
    EXPECT_EQ(CoreIsImageStatusRegionValid(&p, IMAGE_STATUS_SIGNATURE_K27), 1u);
    EXPECT_EQ(CoreGetImageStatusMask(&p), 1u);
    EXPECT_EQ(CoreGetImageStatusGenerationNumber(&p), 1);
    EXPECT_EQ(CoreIsImageStatusRegionValid(&s, IMAGE_STATUS_SIGNATURE_K27), 1u);
    EXPECT_EQ(CoreGetImageStatusMask(&s), 0u);
}

TEST_F(RegionWriteTest, GlobalSwitchFailures)
{
    EXPECT_EQ(CoreUpdateImageStatus(nullptr, nullptr, 0), (uint32_t)-53);
    CoreDevice bare;
    memset(&bare, 0, sizeof bare);
    bare.DeviceChipProperty.DeviceId = ZDEV_16G_A;
    EXPECT_EQ(CoreUpdateImageStatus(&bare, nullptr, 0), (uint32_t)-52);

    add_fault({{"id", 22}, {"region", "0x96"}, {"alter", "0x01"}});
    CoreDevice *d = open_dev(K25_P1);
    ImageStatusRecord p_before = record(d, 0x95);
    ActiveRegionsInfo ar;
    memset(&ar, 0, sizeof ar);
    ar.ActiveGlobalRegions = 1;
    EXPECT_EQ(CoreUpdateImageStatus(d, &ar, 0), (uint32_t)-21);
    ImageStatusRecord p_after = record(d, 0x95);
    EXPECT_EQ(memcmp(&p_before, &p_after, 16), 0) << "the primary stays in force";
}
