// The FC-NVMe boot block over simulated flash: the region by chip kind,
// a blank or tampered slot, the write with the driver's host identity,
// the bounds of a block and a region, concurrent writes of two ports;
// the command line's NVMe decision, merge, NVRAM switches and handlers.
#include <atomic>
#include <thread>

#include "config_fixture.h"

// In test_nvram_commit.cpp.
void drop_aux_image_status(nlohmann::json &adapter);

namespace {

class NvmeBoot : public ConfigTest {
protected:
    static constexpr uint32_t kRegion = 0x21;

    // The raw region as the adapter holds it.
    static std::vector<uint8_t> region(const CoreDevice *d, uint32_t code, uint32_t size = 0x4000)
    {
        std::vector<uint8_t> buf(size, 0);
        EXPECT_EQ(SDGetOptionRomEx(d->DeviceHandle, 0, buf.data(), size, code), 0u);
        return buf;
    }

    static FcNVMeBootParams drives(int first_tag)
    {
        FcNVMeBootParams b;
        memset(&b, 0, sizeof b);
        for (int i = 0; i < FC_NVME_BOOT_ENTRIES; i++) {
            FcNVMeBootEntry &e = b.BootEntry[i];
            const uint8_t p[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, (uint8_t)first_tag, 0xc0, (uint8_t)i};
            memcpy(e.TargetWWPN, p, 8);
            memcpy(e.TargetWWNN, p, 8);
            e.TargetWWNN[6] = 0xd0;
            e.TargetNSID = 0x10000u + (uint32_t)i;
            e.ControllerID = (uint16_t)(0x20 + i);
            e.Flags = i % 2;
            snprintf(e.TargetNQN, sizeof e.TargetNQN, "nqn.2026-01.com.zastrel:subsys%d-%d", first_tag, i);
        }
        return b;
    }

    // Lays a region's slot over the description before the library loads.
    void put_slot(int adapter, uint32_t offset, const std::vector<uint8_t> &bytes, uint32_t code = kRegion)
    {
        std::string hex;
        char t[4];
        for (uint8_t b : bytes) {
            snprintf(t, sizeof t, "%02x", b);
            hex += t;
        }
        desc_["adapters"][adapter]["flash"]["blobs"].push_back({{"region", code}, {"offset", offset}, {"hex", hex}});
        rewrite();
    }

    static std::vector<uint8_t> sealed(FcNVMeBootParams b)
    {
        b.Signature = FC_NVME_BOOT_SIGNATURE;
        b.Version = 2;
        b.Length = FC_NVME_BOOT_PARAMS_SIZE;
        CoreCalculateChecksum32(reinterpret_cast<uint8_t *>(&b), FC_NVME_BOOT_PARAMS_SIZE, 12);
        const uint8_t *p = reinterpret_cast<const uint8_t *>(&b);
        return std::vector<uint8_t>(p, p + sizeof b);
    }

    static std::string text(const char (&field)[256]) { return std::string(field, strnlen(field, sizeof field)); }

    void set_region_size(int adapter, uint32_t code, uint32_t size)
    {
        for (json &r : desc_["adapters"][adapter]["flash"]["flt"]["regions"])
            if (r["code"] == code)
                r["size"] = size;
        rewrite();
    }
};

TEST_F(NvmeBoot, BlockRecordLayout)
{
    FcNVMeBootParams b;
    EXPECT_EQ(reinterpret_cast<uint8_t *>(&b.BootEntry[1]) - reinterpret_cast<uint8_t *>(&b), 300);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(&b.BootEntry[0].TargetWWNN) - reinterpret_cast<uint8_t *>(&b), 24);
    EXPECT_EQ(isValidNVMeParamsSignature(0x4D564E5Au), 1u); // "ZNVM"
    EXPECT_EQ(isValidNVMeParamsSignature(0x5A4E564Du), 0u);
}

TEST_F(NvmeBoot, ChipKindsBelow24HaveNoBlock)
{
    CoreDevice *d = open_dev(K12);
    FcNVMeBootParams b = drives(1);
    EXPECT_EQ(GetNVMeBootDeviceEntries(d, &b), 121u);
    EXPECT_EQ(SetNVMeBootDeviceEntries(d, &b), 121u);
    EXPECT_EQ(GetNVMeBootDeviceEntries(nullptr, &b), 8u);
    EXPECT_EQ(SetNVMeBootDeviceEntries(nullptr, &b), 8u);
}

TEST_F(NvmeBoot, StoredBlockIsReadFromRegion21OfEachChipKind)
{
    put_slot(A24, 0, sealed(drives(24)));
    put_slot(A25, 4096, sealed(drives(25)));
    put_slot(A26, 0, sealed(drives(26)));
    const std::pair<int, int> ports[] = {{K24, 24}, {K25_P2, 25}, {K26, 26}};
    for (auto [instance, tag] : ports) {
        CoreDevice *d = open_dev(instance);
        FcNVMeBootParams out;
        memset(&out, 0, sizeof out);
        ASSERT_EQ(GetNVMeBootDeviceEntries(d, &out), 0u) << tag;
        EXPECT_STREQ(out.BootEntry[3].TargetNQN, cfg_format("nqn.2026-01.com.zastrel:subsys%d-3", tag).c_str());
        EXPECT_EQ(out.BootEntry[7].TargetNSID, 0x10007u);
    }
    // Port 1 of the kind-25 adapter has an erased slot.
    FcNVMeBootParams out;
    memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(GetNVMeBootDeviceEntries(open_dev(K25), &out), 88u);
    EXPECT_EQ(out.Signature, 0x5A5A5A5Au); // nothing copied out
    EXPECT_EQ(GetNVMeBootDeviceEntries(open_dev(K25), nullptr), 88u);
}

TEST_F(NvmeBoot, WriteIntoABlankSlotSealsANewBlockAndKeepsTheRest)
{
    CoreDevice *d = open_dev(K25_P2);
    std::vector<uint8_t> before = region(d, kRegion);
    FcNVMeBootParams src = drives(5);
    src.Signature = 0x11111111; // the source's header and host fields are not used
    memset(src.HostNQN, 'x', sizeof src.HostNQN);
    ASSERT_EQ(SetNVMeBootDeviceEntries(d, &src), 0u);
    std::vector<uint8_t> after = region(d, kRegion);
    for (size_t i = 0; i < after.size(); i++) {
        if (i < 4096 || i >= 4096 + FC_NVME_BOOT_PARAMS_SIZE) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    FcNVMeBootParams got;
    memcpy(&got, after.data() + 4096, sizeof got);
    EXPECT_EQ(memcmp(&got.Signature, "ZNVM", 4), 0);
    EXPECT_EQ(got.Version, 2u);
    EXPECT_EQ(got.Length, 2560u);
    EXPECT_EQ(word_sum(after.data() + 4096, 2560), 0u);
    EXPECT_EQ(text(got.HostNQN), "nqn.2026-01.com.zastrel:host-cfg");
    EXPECT_EQ(got.HostID[0], 0x00);
    EXPECT_EQ(got.HostID[15], 0xff);
    EXPECT_EQ(got.HostID[7], 0x77);
    for (int i = 0; i < FC_NVME_BOOT_ENTRIES; i++) {
        const FcNVMeBootEntry &e = got.BootEntry[i];
        EXPECT_EQ(memcmp(e.TargetWWPN, src.BootEntry[i].TargetWWPN, 8), 0);
        EXPECT_EQ(memcmp(e.TargetWWNN, src.BootEntry[i].TargetWWNN, 8), 0);
        EXPECT_EQ(e.TargetNSID, src.BootEntry[i].TargetNSID);
        EXPECT_EQ(e.ControllerID, src.BootEntry[i].ControllerID);
        EXPECT_EQ(e.Flags, src.BootEntry[i].Flags);
        EXPECT_STREQ(e.TargetNQN, src.BootEntry[i].TargetNQN);
        // The erased reserved bytes keep what the region held.
        EXPECT_EQ(e.Reserved1[0], 0xFF);
        EXPECT_EQ(e.Reserved2[2], 0xFF);
    }
    FcNVMeBootParams back;
    ASSERT_EQ(GetNVMeBootDeviceEntries(d, &back), 0u);
    EXPECT_EQ(memcmp(&back, &got, sizeof back), 0);
}

TEST_F(NvmeBoot, HostIdentityKeptWhenTheDriverCannotGiveIt)
{
    CoreDevice *d = open_dev(K25);
    FcNVMeBootParams src = drives(4);
    ASSERT_EQ(SetNVMeBootDeviceEntries(d, &src), 0u);
    sd_fake().nvme_host = [](uint32_t, NvmeHostInfo *) { return 0x20000066u; };
    src.BootEntry[0].TargetNSID = 99;
    ASSERT_EQ(SetNVMeBootDeviceEntries(d, &src), 0u);
    FcNVMeBootParams back;
    ASSERT_EQ(GetNVMeBootDeviceEntries(d, &back), 0u);
    EXPECT_EQ(back.BootEntry[0].TargetNSID, 99u);
    EXPECT_EQ(text(back.HostNQN), "nqn.2026-01.com.zastrel:host-cfg");
}

TEST_F(NvmeBoot, TamperedByteReadsAsNoBlock)
{
    CoreDevice *d = open_dev(K24);
    FcNVMeBootParams src = drives(4);
    ASSERT_EQ(SetNVMeBootDeviceEntries(d, &src), 0u);
    std::vector<uint8_t> raw = region(d, kRegion);
    raw[16 + 284 * 2 + 30] ^= 0x01; // a byte of drive 2's NQN
    ASSERT_EQ(sd_real_update_region(d->DeviceHandle, 1, raw.data(), (uint32_t)raw.size(), kRegion), 0u);
    FcNVMeBootParams out;
    EXPECT_EQ(GetNVMeBootDeviceEntries(d, &out), 88u);
}

TEST_F(NvmeBoot, PortOutsideOneToFourIsRefusedBeforeWriting)
{
    CoreDevice *d = open_dev(K24);
    d->DeviceChipProperty.PortNumber = 5;
    int writes = 0;
    sd_fake().region_write = [&](uint32_t, uint32_t, void *, uint32_t, uint32_t) {
        writes++;
        return SDStatus(0);
    };
    FcNVMeBootParams src = drives(4);
    EXPECT_EQ(SetNVMeBootDeviceEntries(d, &src), 8u);
    EXPECT_EQ(GetNVMeBootDeviceEntries(d, &src), 8u);
    EXPECT_EQ(writes, 0);
}

TEST_F(NvmeBoot, CheckReadsNoFurtherThanTheBlock)
{
    // The block at the very end of its buffer: a longer check would be
    // an overrun.
    std::vector<uint8_t> bytes = sealed(drives(1));
    std::unique_ptr<uint8_t[]> heap(new uint8_t[FC_NVME_BOOT_PARAMS_SIZE]);
    memcpy(heap.get(), bytes.data(), FC_NVME_BOOT_PARAMS_SIZE);
    FcNVMeBootParams *b = reinterpret_cast<FcNVMeBootParams *>(heap.get());
    b->Length = 0xFFFFFFF0u;
    CoreCalculateChecksum32(heap.get(), FC_NVME_BOOT_PARAMS_SIZE, 12);
    EXPECT_EQ(CheckNVMeBootParametersAndDriveMapping(b), 0u);
    b->Length = 2557; // the whole last word counts
    CoreCalculateChecksum32(heap.get(), FC_NVME_BOOT_PARAMS_SIZE, 12);
    EXPECT_EQ(CheckNVMeBootParametersAndDriveMapping(b), 0u);
    b->HostID[15] ^= 1;
    EXPECT_EQ(CheckNVMeBootParametersAndDriveMapping(b), 88u);
    EXPECT_EQ(CheckNVMeBootParametersAndDriveMapping(nullptr), 88u);
}

TEST_F(NvmeBoot, RegionTooShortForTheSlotIsRefused)
{
    set_region_size(A24, kRegion, 0x1400); // port 2's slot would end at 0x1A00
    CoreDevice *p2 = open_dev(K24_P2);
    CoreDevice *p1 = open_dev(K24);
    int writes = 0;
    sd_fake().region_write = [&](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t r) {
        writes++;
        return sd_real_update_region(h, o, b, s, r);
    };
    FcNVMeBootParams src = drives(4);
    EXPECT_EQ(SetNVMeBootDeviceEntries(p2, &src), 36u);
    EXPECT_EQ(GetNVMeBootDeviceEntries(p2, &src), 36u);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(SetNVMeBootDeviceEntries(p1, &src), 0u);
    EXPECT_EQ(writes, 1);
}

// Chip kind 27 reads the copy in force and writes the other one, then
// switches the auxiliary image status to it.
TEST_F(NvmeBoot, NewestChipWritesTheOtherCopy)
{
    struct Row {
        uint8_t active; // the NVMe-parameters byte of the active regions
        uint32_t read, write;
    };
    for (Row r : {Row{1, 0x14E, 0x179}, Row{2, 0x179, 0x14E}}) {
        SCOPED_TRACE(testing::Message() << "active byte " << (int)r.active);
        desc_ = fixture("config-ports.json");
        // The row's selectors stand: this driver does not follow the records.
        desc_["adapters"][A27]["active_follows_image_status"] = false;
        desc_["adapters"][A27]["active_regions"] = {1, 1, 1, 1, 1, r.active};
        put_slot(A27, 0, sealed(drives(r.active)), r.read);
        unload();
        unlink(state_path().c_str()); // the flash writes of the row before
        CoreDevice *d = open_dev(K27);
        FcNVMeBootParams out;
        ASSERT_EQ(GetNVMeBootDeviceEntries(d, &out), 0u);
        EXPECT_EQ(text(out.BootEntry[4].TargetNQN), cfg_format("nqn.2026-01.com.zastrel:subsys%d-4", r.active));
        std::vector<uint32_t> writes;
        sd_fake().region_write = [&](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t code) {
            writes.push_back(code);
            SDStatus st = sd_real_update_region(h, o, b, s, code);
            return st == 0 && code == r.write ? SD_ERR_NOT_ACTIVATED : st;
        };
        FcNVMeBootParams src = drives(27);
        ASSERT_EQ(SetNVMeBootDeviceEntries(d, &src), 0u);
        EXPECT_EQ(writes, (std::vector<uint32_t>{r.write, 0x125, 0x126}));
        sd_fake_reset();
        std::vector<uint8_t> written = region(d, r.write), kept = region(d, r.read);
        FcNVMeBootParams got;
        memcpy(&got, written.data(), sizeof got);
        EXPECT_EQ(CheckNVMeBootParametersAndDriveMapping(&got), 0u);
        EXPECT_EQ(text(got.BootEntry[4].TargetNQN), "nqn.2026-01.com.zastrel:subsys27-4");
        memcpy(&got, kept.data(), sizeof got);
        EXPECT_EQ(text(got.BootEntry[4].TargetNQN), cfg_format("nqn.2026-01.com.zastrel:subsys%d-4", r.active));
        std::vector<uint8_t> aux = region(d, 0x125, 0x10000);
        EXPECT_EQ(aux[5] & 0x10, r.write == 0x179 ? 0x10 : 0x00); // the NVMe component names the written copy
        unload();
    }
}

// A paced write leaves the settle waits of the newest chip's image status
// checks to its caller: the first call makes the whole write, the calls
// after the waits write nothing more.
TEST_F(NvmeBoot, PacedWriteLeavesTheSettleWaitsToItsCaller)
{
    const struct {
        const char *what;
        int port;
        std::vector<uint32_t> waits;
    } cases[] = {
        {"chip kind 25: no image status", K25_P2, {}},
        {"chip kind 27: two checks of the image status", K27, {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CoreDevice *d = open_dev(c.port);
        std::vector<uint32_t> writes;
        sd_fake().region_write = [&](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t code) {
            writes.push_back(code);
            return sd_real_update_region(h, o, b, s, code);
        };
        const FcNVMeBootParams src = drives(40);
        ZeltaStatsPace pace = {};
        std::vector<uint32_t> waits;
        size_t written = 0;
        for (int calls = 0; calls < 10; calls++) {
            ASSERT_EQ(SetNVMeBootDeviceEntriesPaced(d, &src, &pace), 0u);
            if (calls == 0)
                written = writes.size();
            if (pace.Wait == 0)
                break;
            waits.push_back(pace.Wait);
            pace.Waited++;
        }
        sd_fake_reset();
        EXPECT_EQ(waits, c.waits);
        EXPECT_NE(written, 0u);
        EXPECT_EQ(writes.size(), written) << "written after a wait";
        unload();
    }
}

// Writes held back by the firmware all go to the copy not in force; the
// auxiliary image status names that copy after each, so the copy that
// takes force holds the last write.
TEST_F(NvmeBoot, NewestChipHeldBackWritesKeepTheLastInTheNamedCopy)
{
    CoreDevice *d = open_dev(K27);
    ActiveRegionsInfo active;
    ASSERT_EQ(sd_real_active_regions(d->DeviceHandle, &active), 0u);
    ASSERT_EQ(active.ActiveNVMeParameters, 1);
    std::vector<uint32_t> writes;
    sd_fake().region_write = [&](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t code) {
        writes.push_back(code);
        SDStatus st = sd_real_update_region(h, o, b, s, code);
        return st == 0 && code == 0x179 ? SD_ERR_NOT_ACTIVATED : st;
    };
    for (int tag : {30, 31}) {
        SCOPED_TRACE(tag);
        writes.clear();
        FcNVMeBootParams src = drives(tag);
        ASSERT_EQ(SetNVMeBootDeviceEntries(d, &src), 0u);
        EXPECT_EQ(writes, (std::vector<uint32_t>{0x179, 0x125, 0x126}));
        EXPECT_EQ(region(d, 0x125, 0x10000)[5] & 0x10, 0x10);
    }
    sd_fake_reset();
    ASSERT_EQ(sd_real_reload_nvram(d->DeviceHandle), 0u);
    ASSERT_EQ(sd_real_active_regions(d->DeviceHandle, &active), 0u);
    EXPECT_EQ(active.ActiveNVMeParameters, 2);
    FcNVMeBootParams out;
    ASSERT_EQ(GetNVMeBootDeviceEntries(d, &out), 0u);
    EXPECT_EQ(text(out.BootEntry[4].TargetNQN), "nqn.2026-01.com.zastrel:subsys31-4");
}

TEST_F(NvmeBoot, NewestChipWithoutAuxImageStatusAnswers204AfterTheWrite)
{
    drop_aux_image_status(desc_["adapters"][A27]);
    rewrite();
    CoreDevice *d = open_dev(K27);
    FcNVMeBootParams src = drives(27);
    EXPECT_EQ(SetNVMeBootDeviceEntries(d, &src), 204u);
    FcNVMeBootParams got;
    std::vector<uint8_t> written = region(d, 0x179);
    memcpy(&got, written.data(), sizeof got);
    EXPECT_EQ(CheckNVMeBootParametersAndDriveMapping(&got), 0u);
}

TEST_F(NvmeBoot, WriteNotActivatedIsReturnedOnChipKinds24To26)
{
    CoreDevice *d = open_dev(K26);
    sd_fake().region_write = [](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t r) {
        SDStatus st = sd_real_update_region(h, o, b, s, r);
        return st == 0 ? SD_ERR_NOT_ACTIVATED : st;
    };
    FcNVMeBootParams src = drives(6);
    EXPECT_EQ(SetNVMeBootDeviceEntries(d, &src), SD_ERR_NOT_ACTIVATED);
    sd_fake().region_write = [](uint32_t, uint32_t, void *, uint32_t, uint32_t) { return 0x20000113u; };
    EXPECT_EQ(SetNVMeBootDeviceEntries(d, &src), 0x20000113u);
    sd_fake().region_write = nullptr;
    FcNVMeBootParams back;
    ASSERT_EQ(GetNVMeBootDeviceEntries(d, &back), 0u);
    EXPECT_STREQ(back.BootEntry[1].TargetNQN, "nqn.2026-01.com.zastrel:subsys6-1");
}

// Two ports of one adapter share the region: a write of port 2 that
// arrives while port 1's write is under way keeps port 1's change.
TEST_F(NvmeBoot, ConcurrentWritesOfTwoPortsAreBothKept)
{
    CoreDevice *p1 = open_dev(K25);
    CoreDevice *p2 = open_dev(K25_P2);
    std::thread second;
    std::atomic<bool> second_done{false};
    bool started = false;
    sd_fake().region_write = [&](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t r) {
        if (!started) {
            // Port 1 has read the region; port 2 asks now and gets as far
            // as it can within a bounded wait.
            started = true;
            second = std::thread([&] {
                FcNVMeBootParams src = drives(20);
                EXPECT_EQ(SetNVMeBootDeviceEntries(p2, &src), 0u);
                second_done = true;
            });
            for (int i = 0; i < 100 && !second_done; i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return sd_real_update_region(h, o, b, s, r);
    };
    FcNVMeBootParams src = drives(10);
    EXPECT_EQ(SetNVMeBootDeviceEntries(p1, &src), 0u);
    second.join();
    sd_fake_reset();
    FcNVMeBootParams out;
    ASSERT_EQ(GetNVMeBootDeviceEntries(p1, &out), 0u);
    EXPECT_EQ(text(out.BootEntry[0].TargetNQN), "nqn.2026-01.com.zastrel:subsys10-0");
    ASSERT_EQ(GetNVMeBootDeviceEntries(p2, &out), 0u);
    EXPECT_EQ(text(out.BootEntry[0].TargetNQN), "nqn.2026-01.com.zastrel:subsys20-0");
}

} // namespace
