// Flash access against the simulated driver: the layout and its built-in
// fall-backs, region lookups and the region entry points, chunked reads,
// block-widened writes, region resets per port, active regions and the
// active image set, and the flash semaphore across processes.
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>

#include <chrono>

#include "flash_fixture.h"

using nlohmann::json;

namespace {

class FlashTest : public SimFixture {
protected:
    json &adapter(size_t i) { return desc_["adapters"][i]; }

    // The blob of adapter i that fills region `code`.
    json &blob(size_t i, int code)
    {
        for (auto &b : adapter(i)["flash"]["blobs"])
            if (b.value("region", -1) == code)
                return b;
        throw std::runtime_error("no blob");
    }
};

TEST_F(FlashTest, RegionLookupsFollowTheLayoutRead)
{
    XovPdb *p = pdb(A_F0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->hw->flt_len, 15u * 16);
    uint64_t start = 9, size = 9;
    EXPECT_EQ(xovfcapi_map_region(p, 1, &start, &size), 0u);
    EXPECT_EQ(start, 0x100000u);
    EXPECT_EQ(size, 0x100000u);
    // A code listed twice maps to its first entry.
    EXPECT_EQ(xovfcapi_map_region(p, 48, &start, &size), 0u);
    EXPECT_EQ(start, 0x220000u);
    EXPECT_EQ(size, 0x1000u);
    // A size of 0 is a failure that still reports the entry.
    EXPECT_EQ(xovfcapi_map_region(p, 49, &start, &size), 1u);
    EXPECT_EQ(start, 0x240000u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(xovfcapi_map_region(p, 99, &start, &size), 1u);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(size, 0u);

    EXPECT_EQ(xovfcapi_is_readonly_region(p, 64), 0u);
    EXPECT_EQ(xovfcapi_is_readonly_region(p, 1), 1u);
    EXPECT_EQ(xovfcapi_is_region_reset_needed(p, 1), 0u);
    EXPECT_EQ(xovfcapi_is_region_reset_needed(p, 7), 1u);

    // The k2xx adapter's table fails its checksum: the built-in table
    // answers; the k1xx adapter has none on flash.
    XovPdb *k2 = pdb(K2_F0);
    EXPECT_EQ(k2->hw->flt_len, 288u);
    EXPECT_EQ(xovfcapi_map_region(k2, 0x2B, &start, &size), 0u);
    EXPECT_EQ(start, 0x148000u);
    EXPECT_EQ(size, 0x8000u);
    XovPdb *k1 = pdb(K1_F0);
    EXPECT_EQ(k1->hw->flt_len, 112u);
    EXPECT_EQ(xovfcapi_map_region(k1, 0x01, &start, &size), 0u);
    EXPECT_EQ(start, 0x080000u);
}

TEST_F(FlashTest, InvalidLayoutTablesAreRefused)
{
    // Each fault breaks the table of the A-late adapter (which then drops
    // its two ports and virtual port) and of the k2xx adapter (which falls
    // back to its built-in table). Length 100 is not a whole number of
    // entries; 4090 reaches past the 4,096 bytes read.
    const json faults[] = {{{"length", 0}},   {{"length", 0xFFFF}}, {{"version", 2}},
                           {{"bad_checksum", true}}, {{"length", 100}}, {{"length", 4090}}};
    for (const json &f : faults) {
        SCOPED_TRACE(f.dump());
        adapter(0)["flash"]["size"] = "0x800000"; // room for the longest checksum span
        adapter(0)["flash"]["flt"]["faults"] = f;
        adapter(1)["flash"]["flt"]["faults"] = f;
        write_desc();
        EXPECT_EQ(SDGetNumberOfAdapters(), 9u);
        XovPdb *first = xovfcapi_get_pdb_from_user_instance(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->host_no, 3u);
        EXPECT_EQ(first->hw->flt_len, 288u);
        unload();
    }
}

TEST_F(FlashTest, OptionRomLayoutListsRegionsOrAsksForRoom)
{
    uint32_t h = open(A_F0);
    uint32_t small[2] = {0xABCD, 14};
    EXPECT_EQ(SDGetOptionRomLayout(h, 0, small), 0x20000072u);
    EXPECT_EQ(small[0], 0xABCDu);
    EXPECT_EQ(small[1], 15u);

    std::vector<uint32_t> list(2 + 2 * 15, 0xEEEEEEEE);
    list[1] = 15;
    ASSERT_EQ(SDGetOptionRomLayout(h, 0, list.data()), 0u);
    EXPECT_EQ(list[0], 240u);
    EXPECT_EQ(list[1], 15u);
    EXPECT_EQ(list[2], 255u);
    EXPECT_EQ(list[3], 0x400000u);
    EXPECT_EQ(list[4], 7u);
    EXPECT_EQ(list[5], 0x40000u);
    EXPECT_EQ(list[2 + 2 * 14], 64u);

    uint32_t hk = open(K2_F0);
    std::vector<uint32_t> k2(2 + 2 * 18, 0);
    k2[1] = 18;
    ASSERT_EQ(SDGetOptionRomLayout(hk, 0, k2.data()), 0u);
    EXPECT_EQ(k2[0], 288u);
    EXPECT_EQ(k2[2 + 2 * 15], 0x2Bu);

    EXPECT_EQ(SDGetOptionRomLayout(99, 0, list.data()), 0x2000006Du);
}

TEST_F(FlashTest, OptionRomExReadsTheWholeRegion)
{
    uint32_t h = open(A_F0);
    std::vector<uint8_t> buf(0x2000, 0x55);
    ASSERT_EQ(SDGetOptionRomEx(h, 0, buf.data(), (uint32_t)buf.size(), 48), 0u);
    EXPECT_EQ(buf[0], 0xaa);
    EXPECT_EQ(buf[1], 0x01);
    EXPECT_EQ(buf[0xFFF], 0xFF);  // the region's last byte
    EXPECT_EQ(buf[0x1000], 0x55); // past the region: untouched
    EXPECT_EQ(SDGetOptionRomEx(h, 0, buf.data(), 0xFFF, 48), 0x20000072u);
    EXPECT_EQ(SDGetOptionRomEx(h, 0, buf.data(), (uint32_t)buf.size(), 99), 0x20000073u);
    EXPECT_EQ(SDGetOptionRomEx(h, 0, buf.data(), (uint32_t)buf.size(), 49), 0x20000073u);
    EXPECT_EQ(SDGetOptionRomEx(77, 0, buf.data(), (uint32_t)buf.size(), 48), 0x2000006Du);
}

TEST_F(FlashTest, OptionRomExPassesTheDriverStatusOn)
{
    fault_after_load(21, 1, {{"status", 2}});
    fault_after_load(21, 2, {{"transport", "0xbad0013"}});
    uint32_t h = open(A_F0);
    uint32_t h2 = open(A_F1);
    std::vector<uint8_t> buf(0x1000);
    EXPECT_EQ(SDGetOptionRomEx(h, 0, buf.data(), (uint32_t)buf.size(), 48), 0x20000067u); // busy
    EXPECT_EQ(SDGetOptionRomEx(h2, 0, buf.data(), (uint32_t)buf.size(), 48), 0x20000075u);
}

TEST_F(FlashTest, ReadsAreCutIntoChunksOf2MiB)
{
    XovPdb *p = pdb(A_F0);
    std::vector<uint8_t> buf(0x200001);
    clear_trace();
    ASSERT_EQ(xovfcapi_read_flash(p, buf.data(), 0x200000, 0), 0u);
    EXPECT_EQ(count(21, 1), 1);
    clear_trace();
    ASSERT_EQ(xovfcapi_read_flash(p, buf.data(), 0x200001, 0), 0u);
    EXPECT_EQ(count(21, 1), 2);
    EXPECT_EQ(buf[0x200000], 0xc0); // the one byte of the second chunk
    EXPECT_EQ(buf[0], 0x55);        // boot code image signature
    EXPECT_EQ(xovfcapi_read_flash(p, nullptr, 4, 0), 6u);
    EXPECT_EQ(xovfcapi_read_flash(p, buf.data(), 0, 0), 6u);
    // Past the flash end the driver refuses the chunk.
    EXPECT_EQ(xovfcapi_read_flash(p, buf.data(), 0x200000, 0x300000), 6u);
}

TEST_F(FlashTest, UnalignedWriteIsWidenedToWholeBlocks)
{
    XovPdb *p = pdb(A_F0);
    const uint8_t four[4] = {1, 2, 3, 4};
    clear_trace();
    ASSERT_EQ(xovfcapi_write_flash(p, four, 4, 0x3F3004), 0u);
    EXPECT_EQ(count(21, 1), 1);
    EXPECT_EQ(count(22, 1), 1);
    json writes = state()["adapters"]["ZFA0001"]["flash_writes"];
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["address"], 0x3F3000);
    EXPECT_EQ(writes[0]["hex"].get<std::string>().size(), 2u * 0x1000);

    uint8_t back[0x1000];
    ASSERT_EQ(xovfcapi_read_flash(p, back, sizeof back, 0x3F3000), 0u);
    EXPECT_EQ(memcmp(back, "ISP ", 4), 0);
    EXPECT_EQ(memcmp(back + 4, four, 4), 0);
    EXPECT_EQ(back[8], 0);    // the rest of the NVRAM image kept
    EXPECT_EQ(back[0x200], 'I'); // the next function's NVRAM kept

    // An aligned write is written as it is.
    std::vector<uint8_t> block(0x1000, 0x77);
    clear_trace();
    ASSERT_EQ(xovfcapi_write_flash(p, block.data(), block.size(), 0x220000), 0u);
    EXPECT_EQ(count(21, 1), 0);
    EXPECT_EQ(count(22, 1), 1);

    // A failing merge read writes nothing.
    fault_after_load(21, 1, {{"status", 5}});
    p = pdb(A_F0);
    clear_trace();
    EXPECT_EQ(xovfcapi_write_flash(p, four, 4, 0x3F3004), 5u);
    EXPECT_EQ(count(22, 1), 0);
}

TEST_F(FlashTest, RegionResetSendsTheActivationOfTheResetTable)
{
    struct Case {
        int instance;
        uint32_t region;
        std::vector<std::pair<uint64_t, std::vector<int>>> expect; // host -> codes
    };
    const Case cases[] = {
        {A_F0, 1, {{1, {1}}, {2, {1}}}},                   // every port of the adapter
        {A_F1, 21, {{2, {1}}, {1, {}}}},                   // this port only
        {A_F0, 7, {{1, {}}, {2, {}}}},                     // no reset needed
        {A_F0, 0x20262, {{1, {5}}, {2, {}}}},
        {A_F0, 0x2025C, {{1, {1}}, {2, {}}}},
        {K2_F1, 0x20261, {{4, {4}}, {3, {4}}}},
        {K2_F0, 21, {{3, {}}}},
        {T_F0, 1, {{6, {1}}, {7, {1}}, {8, {1}}, {9, {1}}}}, // four-port adapter
        {T_F1, 213, {{7, {1}}, {6, {}}}},
        {C1_F0, 64, {{5, {2}}}},
        {C2_F0, 21, {{10, {3}}}},
        {K1_F0, 1, {{11, {}}}},                            // no reset class
        {K1_F0, 0x20261, {{11, {4}}}},
        {K1_F0, 0x2025C, {{11, {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("instance " + std::to_string(c.instance) + " region " + std::to_string(c.region));
        unlink((dir_ + "/sim.state").c_str());
        EXPECT_EQ(xovfcapi_reset_region(pdb(c.instance), c.region), 0u);
        for (const auto &e : c.expect)
            EXPECT_EQ(activations(e.first), e.second) << "host " << e.first;
    }
}

TEST_F(FlashTest, ResetStopsAtAMissingOrFailingPort)
{
    // The adapter's other function is not in the port list: still 0.
    adapter(0)["ports"].erase(1);
    write_desc();
    EXPECT_EQ(xovfcapi_reset_region(pdb(A_F0), 1), 0u);
    EXPECT_EQ(activations(1), std::vector<int>{1});
    unload();
    desc_ = fixture("access-flash.json");
    add_fault({{"id", 27}, {"host", 8}, {"status", 5}});
    unlink((dir_ + "/sim.state").c_str());
    EXPECT_EQ(xovfcapi_reset_region(pdb(T_F0), 1), 5u);
    EXPECT_EQ(activations(7), std::vector<int>{1});
    EXPECT_EQ(activations(9), std::vector<int>{});
    EXPECT_EQ(xovfcapi_activate_region(pdb(T_F0), 0x20260), 6u);
}

TEST_F(FlashTest, ActiveRegionsOfOnlineUpdateChips)
{
    uint32_t ht = open(T_F0);
    ActiveRegionsInfo ar;
    memset(&ar, 0xEE, sizeof ar);
    ASSERT_EQ(SDGetActiveRegions(ht, 0, &ar), 0u);
    const uint8_t want[6] = {2, 1, 1, 1, 1, 1};
    EXPECT_EQ(memcmp(&ar, want, 6), 0);
    EXPECT_EQ(ar.reserved[30], 0);

    uint32_t hk = open(K2_F0);
    memset(&ar, 0xEE, sizeof ar);
    EXPECT_EQ(SDGetActiveRegions(hk, 0, &ar), 0x20000066u);
    EXPECT_EQ(ar.ActiveGlobalRegions, 0);
    EXPECT_EQ(SDGetActiveRegions(ht, 0, nullptr), 0x20000074u);
    EXPECT_EQ(SDGetActiveRegions(55, 0, &ar), 0x2000006Du);
    EXPECT_EQ(xovfcapi_get_active_regions(pdb(K2_F0), &ar), 27u);

    add_fault({{"id", 67}, {"status", 6}});
    ht = open(T_F0);
    EXPECT_EQ(SDGetActiveRegions(ht, 0, &ar), 0x20000064u);
}

TEST_F(FlashTest, ActiveImageSetFromTheImageStatusRecords)
{
    struct Case {
        const char *name;
        json primary, secondary; // null: the region is absent
        uint8_t expect;          // 0x7F: unchanged
    };
    const Case cases[] = {
        {"newer primary", {{"kind", "image_status"}, {"generation", 6}},
         {{"kind", "image_status"}, {"generation", 5}}, 0},
        {"equal generations", {{"kind", "image_status"}, {"generation", 5}},
         {{"kind", "image_status"}, {"generation", 5}}, 1},
        {"primary not flagged", {{"kind", "image_status"}, {"generation", 6}, {"valid", false}},
         {{"kind", "image_status"}, {"generation", 5}}, 1},
        {"primary bad signature", {{"kind", "image_status"}, {"generation", 6}, {"signature", 1}},
         {{"kind", "image_status"}, {"generation", 5}}, 1},
        {"secondary bad checksum", {{"kind", "image_status"}, {"generation", 1}},
         {{"kind", "image_status"}, {"generation", 5}, {"bad_checksum", true}}, 0},
        {"secondary missing", {{"kind", "image_status"}, {"generation", 1}}, nullptr, 0x7F},
    };
    json base = desc_;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        desc_ = base;
        blob(0, 149)["content"] = c.primary;
        if (c.secondary.is_null()) {
            auto &regions = adapter(0)["flash"]["flt"]["regions"];
            for (auto &r : regions)
                if (r["code"] == 150)
                    r["code"] = 151;
            auto &blobs = adapter(0)["flash"]["blobs"];
            for (size_t i = 0; i < blobs.size(); i++)
                if (blobs[i].value("region", -1) == 150)
                    blobs.erase(i--);
        } else {
            blob(0, 150)["content"] = c.secondary;
        }
        write_desc();
        XovPdb *p = pdb(A_F0);
        p->hw->active_image = 0x7F;
        xovfcapi_get_active_image_set(p);
        EXPECT_EQ(p->hw->active_image, c.expect);
        unload();
    }
}

// Two processes read the flash at the same time; each transfer of two
// chunks is answered late. Under the flash semaphore the two chunks of a
// transfer always follow each other in the driver's call trace.
TEST_F(FlashTest, FlashSemaphoreSerialisesProcesses)
{
    const int key = 0x5A000000 | (getpid() & 0xFFFFFF);
    // The children load the library with this key's semaphore, whatever an
    // earlier load of this process took; later loads take the usual one.
    struct KeyRestore {
        int32_t before = flash_semkey;
        ~KeyRestore()
        {
            flash_semkey = before;
            api_flash_sem_id = -1;
        }
    } restore;
    flash_semkey = key;
    api_flash_sem_id = -1;
    add_fault({{"id", 21}, {"delay_ms", 15}});
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t kids[2];
    for (int k = 0; k < 2; k++) {
        kids[k] = fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            XovPdb *p = pdb(k == 0 ? A_F0 : A_F1);
            char c = 'r';
            (void)!write(ready[1], &c, 1);
            (void)!read(go[0], &c, 1);
            std::vector<uint8_t> buf(0x200001);
            int rc = 0;
            for (int i = 0; i < 3 && p != nullptr; i++)
                rc |= (int)xovfcapi_read_flash(p, buf.data(), buf.size(), 0);
            _exit(p == nullptr ? 3 : rc);
        }
    }
    char c;
    for (int k = 0; k < 2; k++)
        ASSERT_EQ(read(ready[0], &c, 1), 1);
    size_t before = trace_lines().size();
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    for (pid_t kid : kids) {
        int st = 0;
        ASSERT_EQ(waitpid(kid, &st, 0), kid);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    std::vector<std::string> lines = trace_lines();
    std::vector<std::string> reads(lines.begin() + (long)before, lines.end());
    ASSERT_EQ(reads.size(), 12u);
    for (size_t i = 0; i < reads.size(); i += 2)
        EXPECT_EQ(reads[i], reads[i + 1]) << "chunks of one transfer interleaved at " << i;
    EXPECT_NE(std::count(reads.begin(), reads.end(), "fc 21 1"), 0);
    EXPECT_NE(std::count(reads.begin(), reads.end(), "fc 21 2"), 0);
    int id = semget(key, 1, 0);
    if (id >= 0)
        semctl(id, 0, IPC_RMID);
}

} // namespace
