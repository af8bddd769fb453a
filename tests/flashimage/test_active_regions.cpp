// Active regions from the driver and from the image-status records, and the
// two region maps, over the simulated adapters.
#include "region_fixture.h"

namespace {

using json = nlohmann::json;

// Describes one image-status record as JSON for set_blob. In these tests mask 1 means the copy is
// in force. A set bit in the bitmap puts that component on the secondary copy: 0x12 has bits 1 and
// 4 set, which gives 1, 2, 1, 1, 2 for components 0 to 4.
json status_rec(uint32_t sig, uint16_t gen, int mask, int bitmap = 0, int tool = 0)
{
    return {{"kind", "image_status"}, {"signature", sig}, {"generation", gen}, {"mask", mask},
            {"bitmap", bitmap},       {"tool_id", tool}};
}

// The mask claims the copy is in force, so a case that passes over this record shows that
// signature or checksum is judged before the mask.
const json kBlank = {{"kind", "image_status"}, {"signature", "0xFFFFFFFF"}, {"mask", 1}, {"bad_checksum", true}};

} // namespace

using ActiveRegionsTest = RegionTest;

// A record with a wrong signature drops out first. Then a copy in force beats one that is not,
// even with a lower generation (2 over 8). When both or neither are in force the higher generation
// wins, compared as plain numbers, so 0xFFFF stays ahead of 1. Equal generations in force give the
// primary.
TEST_F(ActiveRegionsTest, GlobalSetFromTheRecords)
{
    struct Case {
        const char *name;
        json pri, sec;
        uint8_t set;
        uint16_t gen;
    } cases[] = {
        {"both in force, equal generations", status_rec(0xFACEFADE, 5, 1), status_rec(0xFACEFADE, 5, 1), 1, 5},
        {"neither in force, newer secondary", status_rec(0xFACEFADE, 7, 0), status_rec(0xFACEFADE, 9, 0), 2, 9},
        {"blank primary", kBlank, status_rec(0xFACEFADE, 3, 0), 2, 3},
        {"no wrap-around", status_rec(0xFACEFADE, 0xFFFF, 1), status_rec(0xFACEFADE, 1, 1), 1, 0xFFFF},
        {"secondary alone in force", status_rec(0xFACEFADE, 8, 0), status_rec(0xFACEFADE, 2, 1), 2, 2},
        {"other kind's signature", status_rec(0xFACEFADF, 8, 1), status_rec(0xFACEFADE, 2, 0), 2, 2},
    };
    for (auto &c : cases) {
        set_blob(K25_P1, "0x95", c.pri);
        set_blob(K25_P1, "0x96", c.sec);
        reuse();
        CoreDevice *d = open_dev(K25_P1);
        FlashActiveRegions far;
        // The 0xEE fill shows which fields the call leaves alone; ActiveBoardConfig must still
        // hold it afterwards.
        memset(&far, 0xEE, sizeof far);
        ASSERT_EQ(CoreGetAdapterFlashActiveRegions(d, &far), 0) << c.name;
        EXPECT_EQ(far.ActiveGlobalRegions, c.set) << c.name;
        EXPECT_EQ(far.Generation, c.gen) << c.name;
        EXPECT_EQ(far.ActiveBoardConfig, 0xEE) << c.name << ": components are kind 27's";
    }
}

TEST_F(ActiveRegionsTest, ChipKind26IsAlwaysSetOne)
{
    CoreDevice *d = open_dev(K26_P1);
    ASSERT_EQ(CoreGetKZPType(d), 26u);
    FlashActiveRegions far;
    memset(&far, 0, sizeof far);
    ASSERT_EQ(CoreGetAdapterFlashActiveRegions(d, &far), 0);
    EXPECT_EQ(far.ActiveGlobalRegions, 1);
    EXPECT_EQ(far.Generation, 0);
    // The driver cannot answer for this chip: the records decide.
    ActiveRegionsInfo ar;
    memset(&ar, 0, sizeof ar);
    ASSERT_EQ(CoreGetActiveRegions(d, &ar), 0u);
    EXPECT_EQ(ar.ActiveGlobalRegions, 1);
}

// One auxiliary copy in force supplies the bitmap and the tool id, even when its generation is
// lower (3 against 4). With both or neither in force the pair is undecided, and all five
// components take the copy chosen by the global records, along with that side's tool id. The
// unused bitmaps would give the opposite answer: 0x1F means all 2 where the row expects 1.
TEST_F(ActiveRegionsTest, AuxiliaryRecordsChooseTheComponents)
{
    struct Case {
        const char *name;
        json gp, gs, ap, as;
        uint8_t want[5]; // board, NVRAM/VPD, NPIV 0/1, NPIV 2/3, NVMe
        uint8_t tool;
    } cases[] = {
        {"primary aux in force", status_rec(0xFACEFADF, 1, 1), status_rec(0xFACEFADF, 0, 0),
         status_rec(0xFACEFAED, 4, 1, 0x12, 7), status_rec(0xFACEFAED, 3, 0, 0x1F, 8), {1, 2, 1, 1, 2}, 7},
        {"secondary aux in force", status_rec(0xFACEFADF, 1, 1), status_rec(0xFACEFADF, 0, 0),
         status_rec(0xFACEFAED, 4, 0, 0x00, 7), status_rec(0xFACEFAED, 3, 1, 0x05, 8), {2, 1, 2, 1, 1}, 8},
        {"aux undecided, global by mask", status_rec(0xFACEFADF, 1, 1), status_rec(0xFACEFADF, 6, 0),
         status_rec(0xFACEFAED, 4, 0, 0x1F, 7), status_rec(0xFACEFAED, 3, 0, 0x1F, 8), {1, 1, 1, 1, 1}, 7},
        {"aux undecided, global by generation", status_rec(0xFACEFADF, 2, 1), status_rec(0xFACEFADF, 6, 1),
         status_rec(0xFACEFAED, 4, 1, 0, 7), status_rec(0xFACEFAED, 3, 1, 0, 8), {2, 2, 2, 2, 2}, 8},
        {"blank aux records", status_rec(0xFACEFADF, 6, 0), status_rec(0xFACEFADF, 2, 0), kBlank, kBlank,
         {1, 1, 1, 1, 1}, 0},
    };
    for (auto &c : cases) {
        // Regions 0x95 and 0x96 take the global pair, 0x125 and 0x126 the auxiliary pair, primary
        // first in both.
        set_blob(K27_P1, "0x95", c.gp);
        set_blob(K27_P1, "0x96", c.gs);
        set_blob(K27_P1, "0x125", c.ap);
        set_blob(K27_P1, "0x126", c.as);
        reuse();
        CoreDevice *d = open_dev(K27_P1);
        FlashActiveRegions far;
        memset(&far, 0, sizeof far);
        ASSERT_EQ(CoreGetAdapterFlashActiveRegions(d, &far), 0) << c.name;
        // Listed in bitmap bit order, so the component number in a failure message is also the bit
        // that chose it.
        uint8_t got[5] = {far.ActiveBoardConfig, far.ActiveVpdNvram, far.ActiveNpivConfig01, far.ActiveNpivConfig23,
                          far.ActiveNVMeParameters};
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(got[i], c.want[i]) << c.name << " component " << i;
        EXPECT_EQ(far.ToolId, c.tool) << c.name;
    }
}

TEST_F(ActiveRegionsTest, FlashRecordFailures)
{
    // Both arguments are null and the answer is -53, not the -1 of a null result pointer, so the
    // device is checked first.
    EXPECT_EQ(CoreGetAdapterFlashActiveRegions(nullptr, nullptr), -53);
    FlashActiveRegions far;
    memset(&far, 0, sizeof far);
    CoreDevice *k27 = open_dev(K27_P1);
    EXPECT_EQ(CoreGetAdapterFlashActiveRegions(k27, nullptr), -1);
    CoreDevice bare;
    memset(&bare, 0, sizeof bare);
    bare.DeviceChipProperty.DeviceId = ZDEV_16G_A; // kind 24
    EXPECT_EQ(CoreGetAdapterFlashActiveRegions(&bare, &far), -1);
    EXPECT_EQ(CoreGetActiveRegions(&bare, (ActiveRegionsInfo *)nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CoreGetActiveRegions(nullptr, (ActiveRegionsInfo *)nullptr), 0xFFFFFFFFu);

    // An auxiliary region that cannot be read.
    add_fault({{"id", 21}, {"region", "0x126"}, {"status", 9}});
    // Opened again with the fault in place. The fault names region 0x126 alone, yet one unreadable
    // auxiliary record fails the whole call instead of leaving the choice to the global records.
    k27 = open_dev(K27_P1);
    EXPECT_EQ(CoreGetAdapterFlashActiveRegions(k27, &far), -20);
}

TEST_F(ActiveRegionsTest, DriverAnswerIsUsed)
{
    adapter_of(K27_P1)["active_regions"] = {2, 1, 2, 1, 2, 2};
    reuse();
    CoreDevice *d = open_dev(K27_P1);
    // Opening the device can read flash as well, so the trace is emptied here and the counts below
    // cover the one call under test.
    clear_trace();
    ActiveRegionsInfo ar;
    memset(&ar, 0xEE, sizeof ar);
    ASSERT_EQ(CoreGetActiveRegions(d, &ar), 0u);
    const uint8_t want[6] = {2, 1, 2, 1, 2, 2};
    EXPECT_EQ(memcmp(&ar, want, 6), 0);
    EXPECT_EQ(ar.reserved[0], 0xEE) << "only six bytes are the caller's";
    EXPECT_EQ(count(67, host_of(K27_P1)), 1);
    EXPECT_EQ(count(21, host_of(K27_P1)), 0) << "no flash record read";
}

TEST_F(ActiveRegionsTest, FallbackToTheRecords)
{
    // Records: global primary, auxiliary primary in force with NVMe and
    // NVRAM/VPD on the secondary copy.
    set_blob(K27_P1, "0x125", status_rec(0xFACEFAED, 4, 1, 0x12, 7));
    struct Case {
        const char *name;
        json rule;
        // Number of driver calls expected. A refusal or a zero global byte is final, while a busy
        // driver is asked eight times before the records take over.
        int queries;
    } cases[] = {
        {"not supported: at once", {{"id", 67}, {"status", 27}}, 1},
        {"zero global byte", {{"id", 67}, {"status", 0}, {"answer", true}}, 1},
        {"busy eight times", {{"id", 67}, {"status", 2}}, 8},
    };
    for (auto &c : cases) {
        // The rule of the case before has to go, or its fault would still apply to this one.
        desc_["faults"]["callbacks"] = json::array();
        if (std::string(c.name) == "zero global byte")
            adapter_of(K27_P1)["active_regions"] = {0, 2, 2, 2, 2, 2};
        else
            adapter_of(K27_P1)["active_regions"] = {1, 1, 1, 1, 1, 1};
        add_fault(c.rule);
        CoreDevice *d = open_dev(K27_P1);
        clear_trace();
        ActiveRegionsInfo ar;
        memset(&ar, 0, sizeof ar);
        ASSERT_EQ(CoreGetActiveRegions(d, &ar), 0u) << c.name;
        // Global set 1, then bitmap 0x12 read from bit 0 up: board 1, NVRAM/VPD 2, NPIV 1 and 1,
        // NVMe 2. Neither driver answer set up above matches this, so a match proves that the
        // records were used.
        const uint8_t want[6] = {1, 1, 2, 1, 1, 2};
        EXPECT_EQ(memcmp(&ar, want, 6), 0) << c.name;
        EXPECT_EQ(count(67, host_of(K27_P1)), c.queries) << c.name;
    }
}

TEST_F(ActiveRegionsTest, BusyAnswersWaitThroughTheSleepSeam)
{
    setenv("FCM_SLEEP_SCALE", "0.001", 1); // 8 s becomes 8 ms
    CoreDevice *d = open_dev(K27_P1);
    int queries = 0;
    // The first three calls report a status that makes the caller wait and ask again; the fourth
    // goes to the real call. The hook refers to the local counter, so it must not run after this
    // test body ends.
    sd_fake().active_regions = [&](uint32_t h, ActiveRegionsInfo *r) {
        return ++queries <= 3 ? 0x20000067u : sd_real_active_regions(h, r);
    };
    ActiveRegionsInfo ar;
    memset(&ar, 0, sizeof ar);
    double ms = elapsed_ms([&] { EXPECT_EQ(CoreGetActiveRegions(d, &ar), 0u); });
    EXPECT_EQ(queries, 4);
    // Each wait is 8 ms after scaling, 24 ms for three. There is no upper bound, since a sleep may
    // run long on a busy machine.
    EXPECT_GE(ms, 24.0) << "three waits of 8 s, scaled";
    EXPECT_EQ(ar.ActiveGlobalRegions, 1);

    // The driver's own "not supported" (0xFFFFFFFF) ends the questions at once.
    queries = 0;
    sd_fake().active_regions = [&](uint32_t, ActiveRegionsInfo *) {
        queries++;
        return 0xFFFFFFFFu;
    };
    EXPECT_EQ(CoreGetActiveRegions(d, &ar), 0u);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(ar.ActiveGlobalRegions, 1);
}

// The call still returns 0 when neither source answers; a caller has to look at the bytes to
// notice it.
TEST_F(ActiveRegionsTest, FailedQueryAndFailedRecordsLeaveZeros)
{
    add_fault({{"id", 67}, {"status", 27}});
    add_fault({{"id", 21}, {"region", "0x95"}, {"count", 2}}); // the load's reads
    // Takes over once the two reads allowed above are used up, so the device loads normally and
    // the later read of the global record fails.
    add_fault({{"id", 21}, {"region", "0x95"}, {"status", 9}});
    CoreDevice *d = open_dev(K27_P1);
    ActiveRegionsInfo ar;
    // With 0xEE in place beforehand, the zeros below must have been written by the call.
    memset(&ar, 0xEE, sizeof ar);
    ASSERT_EQ(CoreGetActiveRegions(d, &ar), 0u);
    const uint8_t zeros[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(&ar, zeros, 6), 0);
    // Zeros select the secondary codes.
    EXPECT_EQ(CoreGetActiveRegion(d, 0x01), 0x02u);
    EXPECT_EQ(CoreGetActiveRegion(d, 0xBA), 0x10Bu);
}

// The byte for the component decides which code of a pair comes back: with the global byte at 1,
// 0x107 turns into 0x13, and at 2, 0x13 turns into 0x107. The pair 0x14 and 0x10C is not
// symmetric, since 0x14 stays as it is even when its byte is 2. Codes 0x106, 0x17A and 0x180 come
// back unchanged.
TEST_F(ActiveRegionsTest, ActiveRegionMap)
{
    struct Case {
        uint32_t instance;
        json regions;
        uint32_t code, want;
    } cases[] = {
        {K27_P1, {1, 1, 1, 1, 1, 1}, 0x10C, 0x14},
        {K27_P1, {1, 1, 2, 1, 1, 1}, 0x14, 0x14},
        {K27_P1, {1, 1, 2, 1, 1, 1}, 0x10C, 0x10C},
        {K27_P1, {2, 1, 1, 1, 1, 1}, 0x13, 0x107},
        {K27_P1, {1, 1, 1, 1, 1, 1}, 0x107, 0x13},
        {K27_P1, {1, 2, 1, 1, 1, 1}, 0xBA, 0x10B},
        {K27_P1, {1, 1, 1, 1, 1, 1}, 0x10B, 0xBA},
        {K27_P1, {2, 1, 1, 1, 1, 1}, 0x0A, 0x09},
        {K27_P1, {1, 1, 1, 1, 1, 1}, 0x11, 0x07},
        {K27_P1, {1, 1, 1, 2, 2, 1}, 0x50, 0x115},
        {K27_P1, {1, 1, 1, 1, 2, 1}, 0x5F, 0x121},
        {K27_P1, {1, 1, 1, 1, 1, 2}, 0x14E, 0x179},
        {K27_P1, {2, 1, 1, 1, 1, 1}, 0xD3, 0xF0},
        {K27_P1, {1, 1, 1, 1, 1, 1}, 0x106, 0x106},
        {K27_P1, {1, 1, 1, 1, 1, 1}, 0x17A, 0x17A},
        {K27_P1, {2, 2, 2, 2, 2, 2}, 0x180, 0x180},
    };
    for (auto &c : cases) {
        adapter_of(c.instance)["active_regions"] = c.regions;
        reuse();
        CoreDevice *d = open_dev(c.instance);
        EXPECT_EQ(CoreGetActiveRegion(d, c.code), c.want) << std::hex << c.code << " " << c.regions.dump();
    }
    EXPECT_EQ(CoreGetActiveRegion(nullptr, 0x13), 0u);
}

TEST_F(ActiveRegionsTest, ChipKind25KeepsItsFixedRegions)
{
    // The global records say the secondary set is in force.
    set_blob(K25_P1, "0x95", status_rec(0xFACEFADE, 1, 0));
    set_blob(K25_P1, "0x96", status_rec(0xFACEFADE, 2, 1));
    // Driver and records both name the secondary set, so the three codes that stay put below do so
    // by rule of the chip kind; 0x01 still becomes 0x02.
    adapter_of(K25_P1)["active_regions"] = {2, 2, 2, 2, 2, 2};
    reuse();
    CoreDevice *d = open_dev(K25_P1);
    EXPECT_EQ(CoreGetActiveRegion(d, 0x13), 0x13u);
    EXPECT_EQ(CoreGetActiveRegion(d, 0xBA), 0xBAu);
    EXPECT_EQ(CoreGetActiveRegion(d, 0xD2), 0xD2u);
    EXPECT_EQ(CoreGetActiveRegion(d, 0x01), 0x02u);
    // Kind 24: every code unchanged.
    CoreDevice bare;
    memset(&bare, 0, sizeof bare);
    bare.DeviceChipProperty.DeviceId = ZDEV_16G_A;
    EXPECT_EQ(CoreGetActiveRegion(&bare, 0x01), 0x01u);
}

// The alternate is the copy not in force: 0x13 gives 0x107 when the bytes are 1 and 0x13 when they
// are 2. Pairs such as 0x95 and 0x96 work differently: the codes swap at 1 and stay at 2, so 0x96
// with 2 is still 0x96. Code 0x15 has no alternate and comes back as it is.
TEST_F(ActiveRegionsTest, AlternateRegionMap)
{
    ActiveRegionsInfo one, two;
    memset(&one, 0, sizeof one);
    memset(&two, 0, sizeof two);
    memset(&one, 1, 6);
    memset(&two, 2, 6);
    struct Case {
        uint32_t code, with_one, with_two;
    } cases[] = {
        {0x01, 0x02, 0x01},   {0x07, 0x09, 0x07},   {0x11, 0x0A, 0x11},   {0x13, 0x107, 0x13},
        {0x95, 0x96, 0x95},   {0x96, 0x95, 0x96},   {0x9E, 0x9F, 0x9E},   {0xBA, 0x10B, 0xBA},
        {0xCF, 0x106, 0xCF},  {0xD1, 0xF1, 0xD1},   {0xD2, 0x105, 0xD2},  {0xD3, 0xF0, 0xD3},
        {0xDF, 0x124, 0xDF},  {0x101, 0x108, 0x101}, {0x124, 0xDF, 0x124}, {0x125, 0x126, 0x125},
        {0x126, 0x125, 0x126}, {0x14E, 0x179, 0x14E}, {0x179, 0x179, 0x14E}, {0x15, 0x15, 0x15},
    };
    for (auto &c : cases) {
        EXPECT_EQ(CoreGetAlternateRegion(c.code, &one), c.with_one) << std::hex << c.code;
        EXPECT_EQ(CoreGetAlternateRegion(c.code, &two), c.with_two) << std::hex << c.code;
    }
    // An unknown copy (zeros or no record) takes the "else" codes.
    EXPECT_EQ(CoreGetAlternateRegion(0xBA, nullptr), 0xBAu);
}
