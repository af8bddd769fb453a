// The region primitives over the simulated adapters: the layout, the
// reads of absent regions, the write retries and the not-activated answer
// of each writer.
#include "fu_fixture.h"

using RegionAccess = FlashUpdateTest;

TEST_F(RegionAccess, LayoutListsEveryRegionAndSizesTheNamedOne)
{
    CoreDevice *d = open_dev(K8);
    OptionRomRegionInfo *list = nullptr;
    uint32_t size = 0xDEAD;
    ASSERT_EQ(GetOptionRomRegionLayout(d, &list, 1, &size), 0u);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->EntryCount, 7u);
    EXPECT_EQ(size, 0x80000u);
    CoreFree(list);
    size = 0xDEAD;
    ASSERT_EQ(GetOptionRomRegionLayout(d, &list, 0x99, &size), 0u);
    EXPECT_EQ(size, 0xDEADu); // absent: untouched
    CoreFree(list);
    EXPECT_EQ(GetOptionRomRegionLayout(nullptr, &list, 1, &size), 0xFFFFFFFFu);
}

TEST_F(RegionAccess, AbsentRegionPerReader)
{
    CoreDevice *d = open_dev(ORDERED);
    uint32_t size = 7;
    EXPECT_EQ(GetOptionROMRegionSize(d, 0x99, &size), 37u);
    EXPECT_EQ(size, 0u);
    std::vector<uint8_t> buf(16, 0xAB);
    EXPECT_EQ(GetOptionROMRegionData(d, buf.data(), 0x99, &size), 36u);
    EXPECT_EQ(getHBAOptionROMInfos(d, buf.data(), 0x99), 0u);
    EXPECT_EQ(buf, std::vector<uint8_t>(16, 0xAB));
    EXPECT_EQ(GetOptionROMRegionSize(d, 5, &size), 0u);
    EXPECT_EQ(size, 0x40000u);
    // The critical section was left on every path.
    EXPECT_EQ(OSSEnterCriticalSection(), 0);
    OSSLeaveCriticalSection();
}

TEST_F(RegionAccess, WritesRetryWhileResettingAndStopAfterThirty)
{
    CoreDevice *d = open_dev(K24);
    std::vector<uint8_t> buf(0x1000, 1);
    struct Case {
        SDStatus busy;
        int busy_calls;
        SDStatus want;
        int calls;
    } cases[] = {
        {0x20000067u, 29, 0, 30},
        {0x20000067u, 30, 0x20000067u, 30},
        {0x20000075u, 30, 0x20000075u, 30}, // an unknown region answers like a reset
        {0x20000088u, 1, 0x20000088u, 1},
    };
    for (const Case &c : cases) {
        int calls = 0;
        sd_fake().region_write = [&](uint32_t, uint32_t, void *, uint32_t, uint32_t) -> SDStatus {
            return ++calls <= c.busy_calls ? c.busy : SD_OK;
        };
        sd_fake().region_write_ex = sd_fake().region_write;
        EXPECT_EQ(AppUpdateOptionRomEx2(d, buf.data(), 77, 0x1000, 0), c.want) << c.busy_calls;
        EXPECT_EQ(calls, c.calls);
        calls = 0;
        EXPECT_EQ(AppUpdateOptionRomEx(d, buf.data(), 77, 0x1000, 0), c.want) << c.busy_calls;
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(RegionAccess, NotActivatedPerWriter)
{
    CoreDevice *d = open_dev(K24);
    std::vector<uint8_t> buf(0x1000, 1);
    std::vector<uint32_t> options;
    sd_fake().region_write = [&](uint32_t, uint32_t o, void *, uint32_t, uint32_t) -> SDStatus {
        options.push_back(o);
        return SD_ERR_NOT_ACTIVATED;
    };
    sd_fake().region_write_ex = sd_fake().region_write;
    EXPECT_EQ(AppUpdateOptionRomEx(d, buf.data(), 77, 0x1000, 0), 0u);
    EXPECT_EQ(AppUpdateOptionRomEx2(d, buf.data(), 77, 0x1000, 0), SD_ERR_NOT_ACTIVATED);
    uint16_t opt = 0;
    EXPECT_EQ(AppUpdateOptionRomEx3(d, buf.data(), 77, 0x1000, &opt), SD_ERR_NOT_ACTIVATED);
    EXPECT_EQ(opt, 1u);
    EXPECT_EQ(AppUpdateOptionRomEx3(d, buf.data(), 77, 0x1000, &opt), SD_ERR_NOT_ACTIVATED);
    EXPECT_EQ(options, (std::vector<uint32_t>{0, 0, 0, 1})); // the later write goes without a reset
}

TEST_F(RegionAccess, RealWriteIsJournalledInItsRegion)
{
    CoreDevice *d = open_dev(K24);
    std::vector<uint8_t> buf(0x1000, 0x5A);
    ASSERT_EQ(AppUpdateOptionRomEx2(d, buf.data(), 77, 0x1000, 1), 0u);
    auto j = journal("FU0002");
    ASSERT_FALSE(j.empty());
    EXPECT_EQ(j.back().first, 77);
    std::vector<uint8_t> back(0x1000, 0);
    uint32_t size = 0;
    ASSERT_EQ(GetOptionROMRegionData(d, back.data(), 77, &size), 0u);
    EXPECT_EQ(back, buf);
}

// A size given in is the buffer's room: a region larger than the room is
// refused with the buffer untouched, and the size told is the region's.
TEST_F(RegionAccess, ARegionLargerThanTheBufferIsRefused)
{
    CoreDevice *d = open_dev(K24);
    const struct {
        uint32_t room;
        uint32_t status;
    } cases[] = {{0x800, 36}, {0xFFF, 36}, {0x1000, 0}, {0x2000, 0}, {0, 0}};
    for (const auto &c : cases) {
        std::vector<uint8_t> buf(0x2000, 0xAB);
        uint32_t size = c.room;
        EXPECT_EQ(GetOptionROMRegionData(d, buf.data(), 77, &size), c.status) << c.room;
        EXPECT_EQ(size, 0x1000u) << c.room;
        if (c.status != 0) {
            EXPECT_EQ(buf, std::vector<uint8_t>(0x2000, 0xAB)) << c.room;
        }
    }
}

TEST_F(RegionAccess, ReadsRetryWhileBusy)
{
    CoreDevice *d = open_dev(K24);
    std::vector<uint8_t> buf(0x1000, 0);
    struct Case {
        int busy;
        SDStatus answer;
        uint32_t data, infos, size_query;
        int calls; // per read
    } cases[] = {
        {29, 0x20000067u, 0, 0, 0, 30},
        {30, 0x20000067u, 36, 37, 36, 30},
        {30, 0x20000075u, 36, 37, 36, 30},
        {1, 0x20000073u, 36, 37, 36, 1}, // any other failure stops at once
    };
    for (const Case &c : cases) {
        int calls = 0;
        sd_fake().region_read = [&](uint32_t h, void *b, uint32_t n, uint32_t r) -> SDStatus {
            return ++calls <= c.busy ? c.answer : sd_real_read_region(h, b, n, r);
        };
        uint32_t size = 0;
        EXPECT_EQ(GetOptionROMRegionData(d, buf.data(), 77, &size), c.data) << c.busy;
        EXPECT_EQ(size, 0x1000u);
        EXPECT_EQ(calls, c.calls);
        calls = 0;
        EXPECT_EQ(getHBAOptionROMInfos(d, buf.data(), 77), c.infos) << c.busy;
        calls = 0;
        size = 0;
        EXPECT_EQ(GetOptionROMRegionSize(d, 77, &size), c.size_query) << c.busy;
        EXPECT_EQ(size, 0x1000u); // written before the read
    }
    sd_fake().region_read = nullptr;
    // The critical section is free again.
    ASSERT_EQ(OSSEnterCriticalSection(), 0);
    OSSLeaveCriticalSection();
}

TEST_F(RegionAccess, ZeroRegions)
{
    CoreDevice *d = open_dev(ORDERED);
    sd_fake().rom_layout = [](uint32_t, uint32_t *layout) {
        layout[1] = 0;
        return SD_OK;
    };
    uint32_t size = 7;
    EXPECT_EQ(GetOptionROMRegionSize(d, 5, &size), 0u);
    EXPECT_EQ(size, 0u);
    std::vector<uint8_t> buf(16, 0xAB);
    EXPECT_EQ(GetOptionROMRegionData(d, buf.data(), 5, &size), 37u);
    EXPECT_EQ(getHBAOptionROMInfos(d, buf.data(), 5), 37u);
    EXPECT_EQ(buf, std::vector<uint8_t>(16, 0xAB));
    // An update has no region to write.
    std::string f = write_file("x.bin", Bytes(0x1000, 0));
    ASSERT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
    printed().clear();
    EXPECT_EQ(OptionROMRegionUpdate(d, f.c_str()), 37u);
    EXPECT_TRUE(printed_line("Specified flash update region is invalid!"));
    EXPECT_EQ(OSSEnterCriticalSection(), 0);
    OSSLeaveCriticalSection();
}
