// Boot settings of a port written and read back through its NVRAM, the
// boot configuration mode, the boot device list and the boot-from-SAN
// tests of a port and of its adapter.
#include <map>
#include <memory>

#include "config_fixture.h"
#include "read_scope.h"

namespace {

// The tests check settings at two levels: as an HbaParamsInfo record, and as numbered fields in
// the NVRAM image that stored() returns. The second view catches a write and a read that are wrong
// in the same way.
class BootSettings : public ConfigTest {
protected:
    // Turns on the listed switches and gives each of the 8 slots its own values: names ending in
    // 01 to 08 and LUNs 300 to 307. Slots that were swapped or dropped therefore show up in a
    // comparison. The LUNs exceed 255, so a field cut to one byte would show as well.
    static HbaParamsInfo boot_record()
    {
        HbaParamsInfo p;
        memset(&p, 0, sizeof p);
        p.DisableBIOS = 0;
        p.EnableSelectableBoot = 1;
        p.EnableSelectiveLogin = 1;
        p.EnableAltBootDevice = 1;
        p.EnableBootOrderList = 1;
        p.EnableSelectiveLUN = 1;
        p.ForceWorldLogin = 1;
        p.EnableFabricAssignBootLun = 1;
        p.NVMeEnable = 1;
        for (int s = 0; s < 8; s++) {
            uint8_t *n = cfg_slot_name(&p, s);
            const uint8_t name[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0xa0, (uint8_t)(s + 1)};
            memcpy(n, name, 8);
            cfg_set_slot_lun(&p, s, (uint16_t)(300 + s));
        }
        return p;
    }
    // The same vendor and subsystem pair marks a mezzanine adapter for the display reports. Both
    // ids must be set before the call under test.
    static void make_mezzanine(CoreDevice *d)
    {
        d->DeviceChipProperty.SubVendorId = ZSSVID_OEM_193D;
        d->DeviceChipProperty.SubSystemId = 0x3061;
    }
};

// Inside a read scope each port's NVRAM is read once; a write through the
// library is read back from the driver, and the next scope reads afresh.
TEST_F(BootSettings, InsideAReadScopeEachPortsNvramIsReadOnceAndAfreshAfterAWrite)
{
    CoreDevice *d = open_dev(K25);
    CoreDevice *other = open_dev(K25_P2);
    std::map<uint32_t, int> reads;
    // Counts the read under the port's handle and then lets the simulated driver do it, so results
    // stay real while the traffic is measured.
    sd_fake().nvram_read = [&](uint32_t h, void *buf, uint32_t size) {
        reads[h]++;
        return sd_real_get_nvram(h, buf, size);
    };
    HbaParamsInfo out;
    {
        CoreReadScope scope;
        // Each port is asked four times, twice in each of the two passes, with both choices.
        // Interleaving the ports shows that reading one does not push out what is kept of the
        // other.
        for (CoreDevice *dev : {d, other, d, other})
            for (uint32_t choice : {0u, 1u}) {
                memset(&out, 0, sizeof out);
                EXPECT_EQ(GetBootDeviceInfo(dev, &out, choice), 0u);
            }
        EXPECT_EQ(reads[d->DeviceHandle], 1);
        EXPECT_EQ(reads[other->DeviceHandle], 1);
        EXPECT_EQ(memcmp(d->DeviceInitialNVRAM, d->DeviceCurrentNVRAM, 512), 0);
        // Selectable boot is off before the write, so the 1 read after it must come from the new
        // image.
        EXPECT_EQ(out.EnableSelectableBoot, 0u);

        HbaParamsInfo in = boot_record();
        ASSERT_EQ(SetBootDeviceInfo(d, &in), 0u);
        // The write itself reads NVRAM, so the count is only required to have grown beyond the
        // single read made so far.
        const int after_write = reads[d->DeviceHandle];
        EXPECT_GT(after_write, 1);
        memset(&out, 0, sizeof out);
        ASSERT_EQ(GetBootDeviceInfo(d, &out, 0), 0u);
        EXPECT_EQ(memcmp(d->DeviceInitialNVRAM, stored(d).data(), 512), 0);
        EXPECT_EQ(out.EnableSelectableBoot, 1u);
        EXPECT_EQ(memcmp(cfg_slot_name(&out, 7), cfg_slot_name(&in, 7), 8), 0);
        // What was kept of the other port before the write is read again.
        EXPECT_EQ(GetBootDeviceInfo(other, &out, 0), 0u);
        EXPECT_EQ(reads[other->DeviceHandle], 2);
    }
    // With the scope gone nothing is kept: two calls cost two reads.
    const int before = reads[d->DeviceHandle];
    EXPECT_EQ(GetBootDeviceInfo(d, &out, 0), 0u);
    EXPECT_EQ(GetBootDeviceInfo(d, &out, 1), 0u);
    EXPECT_EQ(reads[d->DeviceHandle], before + 2);
}

TEST_F(BootSettings, WrittenAndReadBack)
{
    CoreDevice *d = open_dev(K25);
    // The port name equals that of slot 0 in boot_record(), so the lookup by the primary boot name
    // finds this target and takes its node name, ending in a0:00.
    add_target(d, "50:0a:f5:c1:00:00:a0:00", "50:0a:f5:c1:00:00:a0:01");
    HbaParamsInfo in = boot_record();
    ASSERT_EQ(SetBootDeviceInfo(d, &in), 0u);
    std::vector<uint8_t> now = stored(d);
    // Fields 80 and 184 hold the LUNs of the first and last slot, 300 + 0 and 300 + 7, and field
    // 176 holds the last slot's name. Checking both ends shows that all 8 entries are spread over
    // their own fields.
    EXPECT_EQ(get(d, now.data(), 80), 300u);
    EXPECT_EQ(get(d, now.data(), 184), 307u);
    EXPECT_EQ(name_of(d, now.data(), 176), "50:0a:f5:c1:00:00:a0:08");
    EXPECT_EQ(get(d, now.data(), 131), 1u);
    EXPECT_EQ(get(d, now.data(), 148), 1u);
    EXPECT_EQ(get(d, now.data(), 96), 1u);

    HbaParamsInfo out;
    // Cleared so that a field GetBootDeviceInfo failed to fill could not match by chance.
    memset(&out, 0, sizeof out);
    ASSERT_EQ(GetBootDeviceInfo(d, &out, 0), 0u);
    EXPECT_EQ(memcmp(d->DeviceInitialNVRAM, now.data(), 512), 0);
    for (int s = 0; s < 8; s++) {
        EXPECT_EQ(memcmp(cfg_slot_name(&out, s), cfg_slot_name(&in, s), 8), 0) << s;
        EXPECT_EQ(cfg_slot_lun(&out, s), 300 + s) << s;
    }
    EXPECT_EQ(out.EnableSelectableBoot, 1u);
    EXPECT_EQ(out.EnableSelectiveLUN, 1u);
    EXPECT_EQ(out.EnableFabricAssignBootLun, 1u);
    EXPECT_EQ(out.NVMeEnable, 1);
    // The node name comes from the discovered target, never from NVRAM.
    EXPECT_EQ(wwn_text(out.BootNodeName), "50:0a:f5:c1:00:00:a0:00");

    // A primary name no target carries gives an all-zero node name.
    free_targets(d);
    // The NVRAM still holds the primary name, but the target is gone. The zero node name must
    // overwrite the one left in the record by the previous call.
    ASSERT_EQ(GetBootDeviceInfo(d, &out, 1), 0u);
    EXPECT_EQ(wwn_text(out.BootNodeName), "00:00:00:00:00:00:00:00");
    EXPECT_EQ(GetBootDeviceInfo(nullptr, &out, 0), 8u);
}

TEST_F(BootSettings, MezzanineAdapterKeepsItsFabricAssignedBootLun)
{
    CoreDevice *d = open_dev(K24);
    make_mezzanine(d);
    // Starts from the image in force so that field 131, the fabric-assigned boot LUN, is the only
    // difference.
    std::vector<uint8_t> base(d->DeviceCurrentNVRAM, d->DeviceCurrentNVRAM + 512);
    set(d, base.data(), 131, 1);
    store(d, base);
    HbaParamsInfo in = boot_record();
    // The record asks for 0 while NVRAM holds 1. The write succeeds, yet the stored 1 must remain.
    in.EnableFabricAssignBootLun = 0;
    ASSERT_EQ(SetBootDeviceInfo(d, &in), 0u);
    EXPECT_EQ(get(d, stored(d).data(), 131), 1u);
    HbaParamsInfo out;
    memset(&out, 0, sizeof out);
    // The value 5 is neither 0 nor 1, so finding it unchanged shows that the read leaves this
    // field of the record alone on such an adapter.
    out.EnableFabricAssignBootLun = 5;
    ASSERT_EQ(GetBootDeviceInfo(d, &out, 0), 0u);
    EXPECT_EQ(out.EnableFabricAssignBootLun, 5u);
}

TEST_F(BootSettings, OldChipsWriteNoWorldLoginAndCommitTheirSmallImage)
{
    CoreDevice *d = open_as(ZDEV_1G_B);
    uint32_t size = 0;
    // Notes the length of the commit and passes it on to the simulated driver, so the write really
    // takes place.
    sd_fake().nvram_update = [&](uint32_t h, uint32_t o, void *b, uint32_t s) {
        size = s;
        return sd_real_update_nvram(h, o, b, s);
    };
    HbaParamsInfo in = boot_record();
    ASSERT_EQ(SetBootDeviceInfo(d, &in), 0u);
    // This chip commits 256 bytes, half of the 512-byte buffer that the other tests compare.
    EXPECT_EQ(size, 256u);
    // Ids below 0x100 only: the world login bit was not set in the copy.
    EXPECT_EQ(get(d, d->DeviceCurrentNVRAM, 96), 0u);
}

TEST_F(BootSettings, FailedReadFillsTheRecordFromTheImageAsItWas)
{
    CoreDevice *d = open_dev(K24);
    set(d, d->DeviceInitialNVRAM, 60, 1);
    set(d, d->DeviceInitialNVRAM, 80, 44);
    // The read fails after fields 60 and 80 were planted in the initial image. The caller gets the
    // driver's status and also a filled record: selectable boot 1 and LUN 44 from those two
    // fields. A non-zero status therefore does not mean an untouched record.
    sd_fake().nvram_read = [](uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    HbaParamsInfo out;
    memset(&out, 0, sizeof out);
    EXPECT_EQ(GetBootDeviceInfo(d, &out, 0), 0x2000006Fu);
    EXPECT_EQ(out.EnableSelectableBoot, 1u);
    EXPECT_EQ(out.BootLunNumber, 44);
}

TEST_F(BootSettings, FailedCommitLeavesTheCurrentImage)
{
    CoreDevice *d = open_dev(K24);
    // A snapshot taken before the attempt. The current image may change only once the driver has
    // accepted the write, or later reads of it would show settings that were never stored.
    std::vector<uint8_t> before(d->DeviceCurrentNVRAM, d->DeviceCurrentNVRAM + 512);
    sd_fake().nvram_update = [](uint32_t, uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    HbaParamsInfo in = boot_record();
    EXPECT_EQ(SetBootDeviceInfo(d, &in), 0x2000006Fu);
    EXPECT_EQ(memcmp(before.data(), d->DeviceCurrentNVRAM, 512), 0);
    EXPECT_EQ(SetBootDeviceInfo(nullptr, &in), 8u);
}

TEST_F(BootSettings, ModeTransitions)
{
    // One call and the mode expected after it. The argument is 32 bits wide, the mode only 8.
    struct Step {
        uint32_t set;
        uint8_t mode;
    };
    // 1 replaces the mode, while 2 and 4 combine: 2 then 4 gives 6, and a repeated 2 leaves 6. The
    // values 0, 3 and 5 change nothing. 0x104 is accepted as 4, its low byte.
    const std::vector<std::vector<Step>> runs = {
        {{1, 1}, {2, 2}},         {{2, 2}, {4, 6}}, {{2, 2}, {4, 6}, {1, 1}},
        {{0, 1}, {3, 1}, {5, 1}}, {{0x104, 4}},     {{4, 4}, {2, 6}, {2, 6}},
    };
    for (const auto &run : runs) {
        // Each run starts from mode 1, because 2 and 4 would otherwise add to what the previous
        // run left.
        SetBfsConfigMode(1);
        for (const Step &s : run)
        {
            SetBfsConfigMode(s.set);
            EXPECT_EQ(GetBfsConfigMode(), s.mode) << "after " << s.set;
        }
    }
}

TEST_F(BootSettings, BootDeviceListKeepsTheCommandLineOrder)
{
    const uint8_t n1[8] = {0x50, 0, 0, 0, 0, 0, 0, 1}, p1[8] = {0x51, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(CountBootDeviceEntry(g_NLXBootDeviceList), 0u);
    ASSERT_EQ(AddBootDeviceToDeviceList(n1, p1, 3, 300, 0, 1), 0u);
    // Null names are accepted and still make an entry. It lands behind the first one, as the check
    // on Next shows, so the list appends at its tail.
    ASSERT_EQ(AddBootDeviceToDeviceList(nullptr, nullptr, 0, 0, 5, 0), 0u);
    ASSERT_EQ(CountBootDeviceEntry(g_NLXBootDeviceList), 2u);
    EXPECT_EQ(g_NLXBootDeviceList->LunID, 300u);
    EXPECT_EQ(g_NLXBootDeviceList->Next->Entry, 5u);
    PrintBootDeviceList(g_NLXBootDeviceList);
    EXPECT_TRUE(printed_line("Boot Cfg Type 0: 50:00:00:00:00:00:00:01 51:00:00:00:00:00:00:01 TargetId 3 LunId 300"));
    // Freeing also resets the global head to null, so the list can be filled again.
    FreeNLXBootDeviceList();
    EXPECT_EQ(g_NLXBootDeviceList, nullptr);
}

// Whether one port boots from SAN over FCP, over a table of boot fields.
TEST_F(BootSettings, PortBootsFromSanTable)
{
    // One row is one NVRAM image plus at most one attached target; expect is 1 if the port boots
    // from SAN.
    struct Row {
        const char *name;
        int instance;
        bool disable_bios;
        bool selectable;
        int slot;             // the one configured entry, -1 for none
        const char *targets;  // "" none, "fcp" a present FCP target, "nvme" a present NVMe target
        uint32_t expect;
    };
    // K24 looks at four entries, slots 0 to 3, so an entry in slot 4 alone counts only on K25 with
    // its eight. Selectable boot without an entry needs a present FCP target; an NVMe target does
    // not count. A disabled BIOS overrides everything else.
    const Row rows[] = {
        {"primary entry", K24, false, false, 0, "", 1},
        {"only Alt3", K24, false, false, 3, "", 1},
        {"only Alt4 on four entries", K24, false, false, 4, "", 0},
        {"only Alt4 on eight entries", K25, false, false, 4, "", 1},
        {"only Alt7 on eight entries", K25, false, false, 7, "", 1},
        {"BIOS disabled", K25, true, true, 0, "fcp", 0},
        {"no entry, no flag", K25, false, false, -1, "fcp", 0},
        {"any device, none attached", K25, false, true, -1, "", 0},
        {"any device, an FCP target", K25, false, true, -1, "fcp", 1},
        {"any device, an NVMe target only", K25, false, true, -1, "nvme", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        CoreDevice *d = open_dev(r.instance);
        // Built from zero rather than from the port's own image, so only the fields set below can
        // influence the answer. The leading "KZP " is kept as the image's opening bytes.
        std::vector<uint8_t> img(512, 0);
        memcpy(img.data(), "KZP ", 4);
        set(d, img.data(), 58, r.disable_bios);
        set(d, img.data(), 60, r.selectable);
        if (r.slot >= 0)
            set_name(d, img.data(), kCfgBootSlots[r.slot].first_id, "50:0a:f5:c1:00:00:a0:01");
        store(d, img);
        if (std::string(r.targets) != "") {
            CoreTarget *t = add_target(d, "50:0a:f5:c1:00:00:b0:00", "50:0a:f5:c1:00:00:b0:01",
                                       std::string(r.targets) == "nvme");
            // State 2 makes the target count as present for the rows that boot from any device.
            t->DiscTargetProperty.TargetState = 2;
        }
        EXPECT_EQ(GetFCBootConfigInfo(d), r.expect);
        // Several rows use the same instance, and a target left behind would spoil the row that
        // expects none attached.
        free_targets(d);
    }
    // The answer is a yes or no, not a status, so a null port gives 0 and not the 8 of the other
    // calls.
    EXPECT_EQ(GetFCBootConfigInfo(nullptr), 0u);
}

TEST_F(BootSettings, AdapterBootsFromSanThroughAnyOfItsPorts)
{
    CoreDevice *p1 = open_dev(K24);
    CoreDevice *p2 = open_dev(K24_P2);
    list_dev(p1);
    list_dev(p2);
    EXPECT_EQ(IsConfigureToBootFromSAN(p1), 0u);
    std::vector<uint8_t> img(p2->DeviceCurrentNVRAM, p2->DeviceCurrentNVRAM + 512);
    // Only the second port gets a boot entry, while the question is put to the first. The change
    // from 0 to 1 therefore comes from a neighbouring port.
    set_name(p2, img.data(), 98, "50:0a:f5:c1:00:00:a0:01");
    store(p2, img);
    EXPECT_EQ(IsConfigureToBootFromSAN(p1), 1u);
    // With force set the answer for the first port falls back to 0, although the second port's
    // NVRAM is unchanged. It is reset so that it does not affect the later checks.
    config_neighbours().force = 1;
    EXPECT_EQ(IsConfigureToBootFromSAN(p1), 0u);
    config_neighbours().force = 0;
    EXPECT_EQ(IsConfigureToBootFromSAN(nullptr), 0u);

    // Chip kind 26 boots from SAN without a look at NVRAM.
    CoreDevice *k26 = open_dev(K26);
    int reads = 0;
    // Counts reads while passing them through, so the 1 for K26 can be shown to come without any
    // NVRAM access.
    sd_fake().nvram_read = [&](uint32_t h, void *b, uint32_t s) {
        reads++;
        return sd_real_get_nvram(h, b, s);
    };
    EXPECT_EQ(IsConfigureToBootFromSAN(k26), 1u);
    EXPECT_EQ(reads, 0);
}

TEST_F(BootSettings, AdapterBootSettingsForTheBinding)
{
    HbaParamsInfo out;
    EXPECT_EQ(GetAdapterBootDeviceInfo(nullptr, &out), 8u);
    CoreDevice *d = open_dev(K24);
    EXPECT_EQ(GetAdapterBootDeviceInfo(d, &out), 7u);
    list_dev(d);
    EXPECT_EQ(GetAdapterBootDeviceInfo(d, &out), 0u);
    sd_fake().nvram_read = [](uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    // A failed read is reported as 90 here, whereas GetBootDeviceInfo returns the driver's status
    // itself.
    EXPECT_EQ(GetAdapterBootDeviceInfo(d, &out), 90u);
}

// Chip kind 27 commits to the NVRAM copy not in force and records it in
// the auxiliary image status; once activated that copy is the one read,
// so each setting reads back, whichever copy holds it, in a scope or not.
TEST_F(BootSettings, NewestChipReadsBackWhatItSetFromEitherCopy)
{
    CoreDevice *d = open_dev(K27);
    std::vector<uint32_t> written;
    sd_record_region_writes(written);
    // Consecutive commits alternate between the two copies, 0x10D, 0x15 and 0x10D again, so the
    // order of the rounds matters. Selectable boot flips each time, so reading the stale copy
    // would give the wrong value.
    const struct {
        uint32_t selectable;
        bool scoped;
        uint32_t copy; // the NVRAM region the commit writes
    } rounds[] = {{1, false, 0x10D}, {0, true, 0x15}, {1, true, 0x10D}};
    for (const auto &r : rounds) {
        SCOPED_TRACE(testing::Message() << "copy 0x" << std::hex << r.copy);
        // Holds a scope only in the scoped rounds and releases it at the end of the round, so no
        // kept image carries over to the next one.
        std::unique_ptr<CoreReadScope> scope(r.scoped ? new CoreReadScope : nullptr);
        HbaParamsInfo in;
        memset(&in, 0, sizeof in);
        // The record is first filled from the copy in force and then changed in three places, so
        // the commit carries the other settings over.
        ASSERT_EQ(GetBootDeviceInfo(d, &in, 0), 0u);
        in.EnableSelectableBoot = r.selectable;
        in.DisableBIOS = 1 - r.selectable;
        // A LUN that depends on the round: 0x10D + 1 = 0x10E in the first, 0x15 + 0 = 0x15 in the
        // second. It tells the two copies apart independently of the boot switches.
        cfg_set_slot_lun(&in, 2, (uint16_t)(r.copy + r.selectable));
        written.clear();
        ASSERT_EQ(SetBootDeviceInfo(d, &in), 0u);
        // The order counts as well as the set: the NVRAM copy is written before the two status
        // regions, so the status never points at a copy that is not yet complete.
        EXPECT_EQ(written, (std::vector<uint32_t>{r.copy, 0x125, 0x126}));
        for (uint32_t choice : {0u, 1u}) {
            HbaParamsInfo out;
            memset(&out, 0, sizeof out);
            ASSERT_EQ(GetBootDeviceInfo(d, &out, choice), 0u);
            EXPECT_EQ(out.EnableSelectableBoot, r.selectable) << choice;
            EXPECT_EQ(out.DisableBIOS, 1 - r.selectable) << choice;
            EXPECT_EQ(cfg_slot_lun(&out, 2), r.copy + r.selectable) << choice;
        }
        EXPECT_EQ(get(d, stored(d).data(), 60), r.selectable);
    }
}

} // namespace
