// The NVRAM write of a port: signature check, the checksum the access
// library sets, the NVRAM/VPD switch on chip kind 27 and the reload.
#include "region_fixture.h"

namespace {

// A 512-byte image with the signature and a wrong last word.
std::vector<uint8_t> stale_image(uint8_t marker)
{
    std::vector<uint8_t> img(512, 0);
    memcpy(img.data(), "KZP ", 4);
    img[20] = marker;
    img[508] = 0x12; // a checksum left from an older image
    return img;
}

} // namespace

using NvramWriteTest = RegionTest;

TEST_F(NvramWriteTest, StaleChecksumIsWrittenCorrected)
{
    CoreDevice *d = open_dev(K25_P1);
    std::vector<uint8_t> img = stale_image(0x77);
    clear_trace();
    EXPECT_EQ(CoreUpdateNVRam(d, img.data(), 512, 0), 50u);
    EXPECT_EQ(word_sum(img.data(), 512), 0u) << "the caller's image carries the new checksum";
    std::vector<uint8_t> held = region(d, 0x15, 0x200);
    EXPECT_EQ(held, img);
    EXPECT_EQ(CoreIsValidNvram(d, held.data(), 512), 1u);
    EXPECT_EQ(count(27, host_of(K25_P1)), 0) << "no reload without activation";
}

TEST_F(NvramWriteTest, ReloadAnswers)
{
    CoreDevice *d = open_dev(K25_P1);
    struct Case {
        SDStatus reload;
        uint32_t want;
    } cases[] = {{0, 51}, {SD_ERR_NOT_ACTIVATED, 50}, {0x2000006Fu, 0xFFFFFFFFu}};
    for (auto &c : cases) {
        int calls = 0;
        sd_fake().nvram_reload = [&](uint32_t) {
            calls++;
            return c.reload;
        };
        std::vector<uint8_t> img = stale_image(1);
        EXPECT_EQ(CoreUpdateNVRam(d, img.data(), 512, 1), c.want) << std::hex << c.reload;
        EXPECT_EQ(calls, 1);
    }
    // The real reload over the simulated driver activates region 0x15.
    sd_fake_reset();
    std::vector<uint8_t> img = stale_image(2);
    EXPECT_EQ(CoreUpdateNVRam(d, img.data(), 512, 1), 51u);
}

TEST_F(NvramWriteTest, RefusedImagesAndFailedWrites)
{
    CoreDevice *d = open_dev(K25_P1);
    std::vector<uint8_t> before = region(d, 0x15, 0x200);
    std::vector<uint8_t> img = stale_image(3);
    img[0] = 'I';
    EXPECT_EQ(CoreUpdateNVRam(d, img.data(), 512, 0), 0xFFFFFFFFu);
    EXPECT_EQ(region(d, 0x15, 0x200), before);
    EXPECT_EQ(CoreUpdateNVRam(nullptr, img.data(), 512, 0), (uint32_t)-53);
    EXPECT_EQ(CoreUpdateNVRam(d, nullptr, 512, 0), 0xFFFFFFFFu);

    // The region is 512 bytes: a longer image is refused by the access library.
    std::vector<uint8_t> big(1024, 0);
    memcpy(big.data(), "KZP ", 4);
    EXPECT_EQ(CoreUpdateNVRam(d, big.data(), 1024, 0), 0xFFFFFFFFu);
    EXPECT_EQ(region(d, 0x15, 0x200), before);
}

TEST_F(NvramWriteTest, ChipKind27SwitchesTheNvramCopy)
{
    CoreSetToolId(5);
    CoreDevice *d = open_dev(K27_P1);
    std::vector<uint8_t> img = stale_image(0x27);
    ASSERT_EQ(CoreUpdateNVRam(d, img.data(), 512, 0), 50u);
    // Written to the copy not in force, then the auxiliary record switched.
    EXPECT_EQ(region(d, 0x10D, 0x200), img);
    ImageStatusRecord ap = record(d, 0x125);
    EXPECT_EQ(CoreGetImageStatusComponentsBitMap(&ap), 0x02);
    EXPECT_EQ(CoreGetImageStatusToolId(&ap), 5);
    EXPECT_EQ(CoreGetImageStatusGenerationNumber(&ap), 5);
}

TEST_F(NvramWriteTest, UnknownPortWritesNothing)
{
    CoreDevice *d = open_dev(K27_P1);
    std::vector<uint8_t> before = region(d, 0x10D, 0x200);
    CoreDevice copy = *d;
    copy.DeviceHandle = 0x7777; // a port the access library does not know
    std::vector<uint8_t> img = stale_image(9);
    EXPECT_EQ(CoreUpdateNVRam(&copy, img.data(), 512, 0), 0xFFFFFFFFu);
    EXPECT_EQ(region(d, 0x10D, 0x200), before);
}
