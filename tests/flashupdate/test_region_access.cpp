// The region primitives over the simulated adapters: the layout, the
// reads of absent regions, the write retries and the not-activated answer
// of each writer.
#include <algorithm>

#include "config/config_areas.h"
#include "flashupdate/image_sets.h"
#include "fu_fixture.h"
#include "mfg/mfg_internal.h"
#include "templates/mpi_internal.h"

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
    EXPECT_EQ(getHBAOptionROMInfos(d, buf.data(), 0x99, (uint32_t)buf.size()), 0u);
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

// The room given in is the buffer's: a region larger than the room is
// refused with the buffer untouched (a buffer of just the room, so a read
// past it is an overrun); the data read tells the region's size, and a
// room of 0 leaves it unchecked as it was.
TEST_F(RegionAccess, ARegionLargerThanTheBufferIsRefused)
{
    CoreDevice *d = open_dev(K24);
    const struct {
        uint32_t room;
        uint32_t data, infos;
    } cases[] = {{0x800, 36, 37}, {0xFFF, 36, 37}, {0x1000, 0, 0}, {0x2000, 0, 0}, {0, 0, 37}};
    for (const auto &c : cases) {
        const std::vector<uint8_t> untouched(c.room != 0 ? c.room : 0x2000, 0xAB);
        std::vector<uint8_t> buf = untouched;
        uint32_t size = c.room;
        EXPECT_EQ(GetOptionROMRegionData(d, buf.data(), 77, &size), c.data) << c.room;
        EXPECT_EQ(size, 0x1000u) << c.room;
        if (c.data != 0) {
            EXPECT_EQ(buf, untouched) << c.room;
        }
        buf = untouched;
        EXPECT_EQ(getHBAOptionROMInfos(d, buf.data(), 77, c.room), c.infos) << c.room;
        if (c.infos != 0) {
            EXPECT_EQ(buf, untouched) << c.room;
        } else {
            EXPECT_NE(buf, untouched) << c.room;
            EXPECT_TRUE(std::equal(buf.begin() + 0x1000, buf.end(), untouched.begin() + 0x1000)) << c.room;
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
        EXPECT_EQ(getHBAOptionROMInfos(d, buf.data(), 77, (uint32_t)buf.size()), c.infos) << c.busy;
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
    EXPECT_EQ(getHBAOptionROMInfos(d, buf.data(), 5, (uint32_t)buf.size()), 37u);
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

// Every reader that sizes its buffer from the layout and then reads the
// region hands the read the room it has: a region grown since its size
// was asked (the layout changed between the two calls) is refused with
// the reader's own failure, not read past the buffer.
TEST_F(RegionAccess, ARegionGrownSinceItsSizeWasAskedIsRefusedByEachReader)
{
    CoreDevice *d = open_dev(K25);
    CoreDevice *newest = open_dev(K25_P2);
    newest->DeviceChipProperty.DeviceId = ZDEV_64G_T1;
    ASSERT_EQ(CoreGetKZPType(newest), 27u);
    // Every region code listed, each larger at every fetch of the list.
    int fetches = 0;
    sd_fake().rom_layout = [&](uint32_t, uint32_t *layout) -> SDStatus {
        const uint32_t count = 0x200;
        if (layout[1] < count) {
            layout[1] = count;
            return SD_ERR_BUFFER_TOO_SMALL;
        }
        fetches++;
        layout[0] = count * 8;
        for (uint32_t i = 0; i < count; i++) {
            layout[2 + 2 * i] = i;
            layout[3 + 2 * i] = 0x20000 + 0x1000 * (uint32_t)fetches;
        }
        return SD_OK;
    };
    // A driver that fills what it is asked to.
    sd_fake().region_read = [](uint32_t, void *buf, uint32_t size, uint32_t) -> SDStatus {
        memset(buf, 0, size);
        return SD_OK;
    };
    std::string file = write_file("x.bin", Bytes(0x1000, 0));
    ASSERT_EQ(addUserOptionROMRequest("all", file.c_str()), 0u);
    const struct {
        const char *reader;
        std::function<uint32_t()> read;
        uint32_t status;
    } readers[] = {
        {"cfg_read_region",
         [&] {
             uint8_t *buf = nullptr;
             uint32_t size = 0;
             uint32_t rc = cfg_read_region(d, 0x71, 16, &buf, &size);
             CoreFree(buf);
             return rc;
         },
         37},
        {"IsNvramRestoreDefaultFromFlashSupport", [&] { return IsNvramRestoreDefaultFromFlashSupport(newest); },
         CFG_ERR_UNSUPPORTED},
        {"RestoreNVRAMDefaultFromFlash", [&] { return RestoreNVRAMDefaultFromFlash(newest); }, CFG_ERR_NO_MEMORY},
        {"MfgReadRegion",
         [&] {
             std::vector<uint8_t> image;
             uint32_t size = 0;
             MfgReadStep step;
             return MfgReadRegion(d, 0x71, image, &size, &step);
         },
         37},
        {"mpi_read_region",
         [&] {
             FwtBuffer image;
             return mpi_read_region(d, 0x72, image, false);
         },
         37},
        {"GetAdapterFlashActiveRegionInfo",
         [&] {
             uint8_t active = 0;
             uint16_t generation = 0;
             return GetAdapterFlashActiveRegionInfo(d, IMAGE_STATUS_REGION_PRI, &active, &generation);
         },
         0xFFFFFFFFu},
        {"GetAdapterImageStatusMask",
         [&] {
             uint8_t mask = 0;
             return GetAdapterImageStatusMask(d, 1, &mask);
         },
         FU_ERR_REGION_READ},
        {"FixAdapterOptionRomBootCode", [&] { return FixAdapterOptionRomBootCode(d); }, 37},
        {"GetAdapterFlashLayoutVersion", [&] { return (uint32_t)GetAdapterFlashLayoutVersion(d); }, 0},
        {"RetrieveFFVVersionFromAdapter",
         [&] {
             char text[32];
             return RetrieveFFVVersionFromAdapter(d, text, sizeof text, 0);
         },
         37},
        {"checkAdapterBios", [&] { return checkAdapterBios(d); }, 37},
        {"getPEPBrdCfgVersionFromAdapter",
         [&] {
             PepVersionPair pair;
             return getPEPBrdCfgVersionFromAdapter(d, &pair);
         },
         FU_ERR_NO_DEVICE},
        {"UpdateNicVpdRegion",
         [&] {
             uint8_t image[0x400] = {0};
             return UpdateNicVpdRegion(d, image, 0x2C, 0x400, nullptr, 0);
         },
         37},
        {"OptionROMRegionUpdate", [&] { return OptionROMRegionUpdate(d, file.c_str()); }, FU_ERR_REGION_READ},
    };
    for (const auto &r : readers) {
        const int before = fetches;
        EXPECT_EQ(r.read(), r.status) << r.reader;
        EXPECT_GE(fetches - before, 2) << r.reader; // a size, then a read
    }
    EXPECT_TRUE(printed_line("Error: Unable to read specified flash region of HBA 3 (ZF3202-FU)!\n"));
}
