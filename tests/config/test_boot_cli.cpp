// The command-line road of the FC boot configuration: the comparison of
// the boot device list with a port's boot fields, the merges with their
// refusals and the four handlers.
#include "config_fixture.h"

namespace {

class BootCli : public ConfigTest {
protected:
    static void name(uint8_t *out, uint8_t tag)
    {
        const uint8_t n[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0xa0, tag};
        memcpy(out, n, 8);
    }
    static BootDeviceEntry entry(uint32_t slot, uint8_t tag, uint32_t lun, uint32_t option = 1)
    {
        BootDeviceEntry e;
        memset(&e, 0, sizeof e);
        if (tag != 0) {
            name(e.TargetWWPN, tag);
            name(e.TargetWWNN, tag);
            e.TargetWWNN[6] = 0xb0;
        }
        e.Entry = slot;
        e.LunID = lun;
        e.Option = option;
        e.TargetId = tag;
        return e;
    }
    static HbaParamsInfo record(uint32_t slot, uint8_t tag, uint16_t lun, uint32_t selectable)
    {
        HbaParamsInfo p;
        memset(&p, 0, sizeof p);
        if (tag != 0)
            name(cfg_slot_name(&p, (int)slot), tag);
        cfg_set_slot_lun(&p, (int)slot, lun);
        p.EnableSelectableBoot = selectable;
        return p;
    }
    static CoreTarget *target(CoreDevice *d, uint8_t tag, std::vector<uint16_t> luns, bool nvme = false)
    {
        BootDeviceEntry e = entry(0, tag, 0);
        CoreTarget *t = add_target(d, wwn_text(e.TargetWWNN).c_str(), wwn_text(e.TargetWWPN).c_str(), nvme);
        for (uint16_t l : luns)
            add_lun(t, l);
        return t;
    }
};

TEST_F(BootCli, ComparisonTable)
{
    struct Row {
        const char *name;
        HbaParamsInfo rec;
        BootDeviceEntry e;
        uint32_t expect;
    };
    const Row rows[] = {
        {"same name, other LUN", record(2, 5, 3, 0), entry(2, 5, 4), 2},
        {"same name and LUN, clear option", record(2, 5, 3, 0), entry(2, 5, 3, 0), 3},
        {"same name and LUN, set option", record(2, 5, 3, 0), entry(2, 5, 3, 1), 2},
        {"both empty, clear option", record(0, 0, 0, 1), entry(0, 0, 0, 0), 3},
        {"both empty, BIOS default", record(0, 0, 0, 0), entry(0, 0, 0, 1), 0},
        {"both empty, any target with a LUN", record(0, 0, 7, 1), entry(0, 0, 0, 1), 0},
        {"empty slot, new name, selectable", record(1, 0, 0, 1), entry(1, 6, 0), 2},
        {"empty slot, new name, not selectable", record(1, 0, 0, 0), entry(1, 6, 0), 0},
        {"name removed, selectable", record(3, 5, 0, 1), entry(3, 0, 0), 2},
        {"name removed, not selectable", record(3, 5, 0, 0), entry(3, 0, 0), 3},
        {"another name", record(3, 5, 0, 0), entry(3, 6, 0), 2},
    };
    CoreDevice *d = open_dev(K25);
    for (const Row &r : rows)
        EXPECT_EQ(SearchBootDeviceEntryList(d, &r.rec, &r.e), r.expect) << r.name;
    // Decided on the first entry in range; none in range is 3.
    HbaParamsInfo rec = record(2, 5, 3, 0);
    BootDeviceEntry far = entry(8, 9, 0), next = entry(2, 5, 3, 0);
    far.Next = &next;
    EXPECT_EQ(SearchBootDeviceEntryList(d, &rec, &far), 3u);
    far.Next = nullptr;
    EXPECT_EQ(SearchBootDeviceEntryList(d, &rec, &far), 3u);
    EXPECT_EQ(SearchBootDeviceEntryList(d, &rec, nullptr), 3u);
}

TEST_F(BootCli, ListMergeClearsCopiesAndRefuses)
{
    CoreDevice *d = open_dev(K25);
    target(d, 5, {3});
    target(d, 6, {4});
    target(d, 7, {0}, true);

    // Clears set the LUN (and the primary's target id) from the entry.
    HbaParamsInfo rec = record(0, 5, 3, 1);
    name(rec.BootNodeName, 5);
    name(rec.Alt5BootPortName, 6);
    BootDeviceEntry c0 = entry(0, 0, 11), c5 = entry(5, 0, 12);
    c0.TargetId = 9;
    c0.Next = &c5;
    ASSERT_EQ(UpdateBootDeviceEntryList(d, &rec, &c0), 0u);
    EXPECT_TRUE(cfg_zero8(rec.BootPortName));
    EXPECT_TRUE(cfg_zero8(rec.BootNodeName));
    EXPECT_EQ(rec.BootLunNumber, 11);
    EXPECT_EQ(rec.BootTargetID, 9);
    EXPECT_TRUE(cfg_zero8(rec.Alt5BootPortName));
    EXPECT_EQ(rec.Alt5BootLunNumber, 12);

    // Entries beyond slot 7 change nothing.
    HbaParamsInfo before = record(0, 5, 3, 1), after = before;
    BootDeviceEntry far = entry(8, 6, 4);
    ASSERT_EQ(UpdateBootDeviceEntryList(d, &after, &far), 0u);
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);

    // A valid LUN first lets a later unknown LUN through; the other way
    // round the merge stops with its text.
    BootDeviceEntry good = entry(1, 5, 3), bad = entry(2, 6, 99);
    good.Next = &bad;
    rec = record(0, 0, 0, 1);
    ASSERT_EQ(UpdateBootDeviceEntryList(d, &rec, &good), 0u);
    EXPECT_EQ(wwn_text(rec.Alt1BootPortName), "50:0a:f5:c1:00:00:a0:05");
    EXPECT_EQ(rec.Alt2BootLunNumber, 99);
    good.Next = nullptr;
    bad.Next = &good;
    rec = record(0, 0, 0, 1);
    g_BootConfigErrorText[0] = '\0';
    EXPECT_EQ(UpdateBootDeviceEntryList(d, &rec, &bad), 118u);
    EXPECT_STREQ(g_BootConfigErrorText, "Configuration aborted. Invalid LUN number!");
    EXPECT_TRUE(cfg_zero8(rec.Alt2BootPortName));

    // An NVMe target is refused in legacy BIOS mode only.
    BootDeviceEntry nvme = entry(0, 7, 0);
    EXPECT_EQ(UpdateBootDeviceEntryList(d, &rec, &nvme), 321u);
    EXPECT_STREQ(g_BootConfigErrorText, "Configuring BFS for NVMe over Fabric is not supported!");
    SetBfsConfigMode(2);
    EXPECT_EQ(UpdateBootDeviceEntryList(d, &rec, &nvme), 0u);
    EXPECT_EQ(wwn_text(rec.BootPortName), "50:0a:f5:c1:00:00:a0:07");

    // A target the port does not see is copied unchecked.
    BootDeviceEntry unseen = entry(4, 9, 500);
    EXPECT_EQ(UpdateBootDeviceEntryList(d, &rec, &unseen), 0u);
    EXPECT_EQ(rec.Alt4BootLunNumber, 500);
    EXPECT_EQ(UpdateBootDeviceEntryList(nullptr, &rec, &unseen), 8u);
}

TEST_F(BootCli, SingleEntryForms)
{
    CoreDevice *d = open_dev(K25);
    target(d, 5, {3});
    target(d, 7, {0}, true);
    struct Row {
        const char *name;
        HbaParamsInfo rec;
        BootDeviceEntry e;
        uint32_t expect;
    };
    HbaParamsInfo prim = record(0, 5, 3, 1);
    prim.BootTargetID = 5;
    HbaParamsInfo other_tid = prim;
    other_tid.BootTargetID = 1;
    const Row rows[] = {
        {"same entry", prim, entry(0, 5, 3), 1},
        {"same name, other LUN", prim, entry(0, 5, 4), 2},
        {"same name, other target id", other_tid, entry(0, 5, 3), 2},
        {"both empty, selectable", record(0, 0, 0, 1), entry(0, 0, 0), 0},
        {"both empty, not selectable", record(0, 0, 0, 0), entry(0, 0, 0), 3},
        {"another name", prim, entry(0, 6, 3), 2},
        {"new name, selectable", record(0, 0, 0, 1), entry(0, 6, 3), 2},
        {"new name, not selectable", record(0, 0, 0, 0), entry(0, 6, 3), 3},
    };
    for (const Row &r : rows)
        EXPECT_EQ(SearchBootDeviceEntries(d, &r.rec, &r.e), r.expect) << r.name;
    EXPECT_EQ(SearchBootDeviceEntries(d, &prim, nullptr), 3u);

    // Every entry goes into the primary slot; the last wins.
    HbaParamsInfo rec = record(0, 0, 0, 0);
    rec.DisableBIOS = 1;
    BootDeviceEntry a = entry(3, 5, 3), b = entry(6, 9, 70000);
    a.Next = &b;
    ASSERT_EQ(UpdateBootDeviceEntries(d, &rec, &a), 0u);
    EXPECT_EQ(wwn_text(rec.BootPortName), "50:0a:f5:c1:00:00:a0:09");
    EXPECT_EQ(rec.DisableBIOS, 0u);
    EXPECT_EQ(rec.EnableSelectableBoot, 1u);
    EXPECT_EQ(rec.BootTargetID, 9);
    // A clear with selectable boot off at the start disables the BIOS.
    rec = record(0, 5, 3, 0);
    BootDeviceEntry clear = entry(0, 0, 0);
    ASSERT_EQ(UpdateBootDeviceEntries(d, &rec, &clear), 0u);
    EXPECT_EQ(rec.DisableBIOS, 1u);
    EXPECT_TRUE(cfg_zero8(rec.BootPortName));
    // The LUN compares as 32 bits, the NVMe test in every mode.
    BootDeviceEntry wide = entry(0, 5, 0x10003);
    EXPECT_EQ(UpdateBootDeviceEntries(d, &rec, &wide), 118u);
    SetBfsConfigMode(2);
    BootDeviceEntry nvme = entry(0, 7, 0);
    EXPECT_EQ(UpdateBootDeviceEntries(d, &rec, &nvme), 321u);
    EXPECT_EQ(UpdateBootDeviceEntries(d, &rec, nullptr), 0u);
    EXPECT_EQ(UpdateBootDeviceEntries(nullptr, &rec, &nvme), 8u);
}

TEST_F(BootCli, SetHandlerWritesTheMergedListAndReports)
{
    EXPECT_EQ(SetAdapterBootDevices(nullptr), 8u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
    CoreDevice *d = open_dev(K25);
    EXPECT_EQ(SetAdapterBootDevices(d), 7u);
    EXPECT_TRUE(printed_line("Unsupported HBA 4 (ZF3202-CFG)!"));
    list_dev(d);
    target(d, 5, {3, 300});

    const uint8_t *none = nullptr;
    BootDeviceEntry e = entry(0, 5, 300);
    ASSERT_EQ(AddBootDeviceToDeviceList(e.TargetWWNN, e.TargetWWPN, 5, 300, 0, 1), 0u);
    ASSERT_EQ(AddBootDeviceToDeviceList(none, none, 0, 0, 6, 0), 0u);
    ASSERT_EQ(SetAdapterBootDevices(d), 0u);
    EXPECT_TRUE(printed_line("Boot device settings have been saved to HBA 4 (ZF3202-CFG)."));
    std::vector<uint8_t> now = stored(d);
    EXPECT_EQ(name_of(d, now.data(), 72), "50:0a:f5:c1:00:00:a0:05");
    EXPECT_EQ(get(d, now.data(), 80), 300u);

    // Activation to follow at the next reboot.
    sd_fake().nvram_reload = [](uint32_t) { return SD_ERR_NOT_ACTIVATED; };
    ASSERT_EQ(SetAdapterBootDevices(d), 0u);
    EXPECT_TRUE(printed_line("Boot device settings have been saved toHBA 4 (ZF3202-CFG) and require a reboot."));
    sd_fake_reset();

    // A refused merge leaves the adapter as it was.
    FreeNLXBootDeviceList();
    ASSERT_EQ(AddBootDeviceToDeviceList(e.TargetWWNN, e.TargetWWPN, 5, 301, 1, 1), 0u);
    EXPECT_EQ(SetAdapterBootDevices(d), 118u);
    EXPECT_TRUE(printed_line("Configuration aborted. Invalid LUN number!"));
    EXPECT_EQ(name_of(d, stored(d).data(), 98), "00:00:00:00:00:00:00:00");

    // The re-read after the commit fails.
    FreeNLXBootDeviceList();
    ASSERT_EQ(AddBootDeviceToDeviceList(e.TargetWWNN, e.TargetWWPN, 5, 3, 2, 1), 0u);
    int reads = 0;
    sd_fake().nvram_read = [&](uint32_t h, void *b, uint32_t s) {
        // the boot read, then the commit's own re-read succeed
        return ++reads <= 2 ? sd_real_get_nvram(h, b, s) : 0x2000006Fu;
    };
    EXPECT_EQ(SetAdapterBootDevices(d), 0x2000006Fu);
    EXPECT_TRUE(printed_line("Boot device settings failed. Changes has not been saved toHBA 4 (ZF3202-CFG)!"));

    d->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(SetAdapterBootDevices(d), 286u);
    EXPECT_TRUE(printed_line("Option is not available with virtual port HBA (21:00:00:0a:f5:c1:05:00)!"));
}

TEST_F(BootCli, ClearTakesTheNvmeRoadInNvmeMode)
{
    CoreDevice *d = open_dev(K25);
    list_dev(d);
    std::vector<uint8_t> img(d->DeviceCurrentNVRAM, d->DeviceCurrentNVRAM + 512);
    set_name(d, img.data(), 98, "50:0a:f5:c1:00:00:a0:05");
    store(d, img);
    const uint8_t zero[8] = {0};
    ASSERT_EQ(AddBootDeviceToDeviceList(zero, zero, 0, 0, 1, 0), 0u);
    ASSERT_EQ(ClearBootDevices(d), 0u);
    EXPECT_EQ(name_of(d, stored(d).data(), 98), "00:00:00:00:00:00:00:00");

    SetBfsConfigMode(2);
    SetBfsConfigMode(4);
    FcNVMeBootParams b;
    EXPECT_EQ(GetNVMeBootDeviceEntries(d, &b), 88u);
    ASSERT_EQ(ClearBootDevices(d), 0u); // a new, sealed block with the slot empty
    EXPECT_EQ(GetNVMeBootDeviceEntries(d, &b), 0u);
    EXPECT_EQ(ClearBootDevices(nullptr), 8u);
}

TEST_F(BootCli, AutoBootAndSelectableBootHandlers)
{
    CoreDevice *d = open_dev(K25);
    list_dev(d);
    std::vector<uint8_t> img(d->DeviceCurrentNVRAM, d->DeviceCurrentNVRAM + 512);
    set_name(d, img.data(), 72, "50:0a:f5:c1:00:00:a0:05");
    set(d, img.data(), 58, 1);
    store(d, img);
    ASSERT_EQ(SetAutoBootDevices(d), 0u);
    std::vector<uint8_t> now = stored(d);
    EXPECT_EQ(name_of(d, now.data(), 72), "00:00:00:00:00:00:00:00");
    EXPECT_EQ(get(d, now.data(), 58), 0u);
    EXPECT_EQ(get(d, now.data(), 60), 1u);
    EXPECT_TRUE(printed_line("Boot device settings have been saved to HBA 4 (ZF3202-CFG)."));

    int writes = 0;
    sd_fake().nvram_update = [&](uint32_t h, uint32_t o, void *b, uint32_t s) {
        writes++;
        return sd_real_update_nvram(h, o, b, s);
    };
    EXPECT_EQ(SetAutoBootDevices(d), 0u);
    EXPECT_TRUE(printed_line("Current HBA already configured with BIOS boot default (HBA 4)."));
    EXPECT_EQ(writes, 0);

    // A failed read writes nothing back.
    sd_fake().nvram_read = [](uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    set(d, d->DeviceCurrentNVRAM, 60, 0);
    EXPECT_EQ(SetAutoBootDevices(d), 0x2000006Fu);
    EXPECT_EQ(SetSelectableBootOption(d), 0x2000006Fu);
    EXPECT_EQ(writes, 0);
    sd_fake().nvram_read = nullptr;

    config_neighbours().user_nvram = [](CoreDevice *, HbaParamsInfo *p) {
        p->EnableSelectiveLogin = 1;
        return 0u;
    };
    EXPECT_EQ(SetSelectableBootOption(d), 0u);
    EXPECT_EQ(get(d, stored(d).data(), 92), 1u);
    config_neighbours().user_nvram = [](CoreDevice *, HbaParamsInfo *) { return 13u; };
    EXPECT_EQ(SetSelectableBootOption(d), 13u);
    EXPECT_EQ(SetSelectableBootOption(nullptr), 8u);

    sd_fake().nvram_update = [](uint32_t, uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    set(d, d->DeviceCurrentNVRAM, 58, 1);
    sd_fake().nvram_read = [](uint32_t h, void *b, uint32_t s) {
        SDStatus st = sd_real_get_nvram(h, b, s);
        SDSetVariableValue(h, b, 58, 1); // the port reports its BIOS off
        return st;
    };
    EXPECT_EQ(SetAutoBootDevices(d), 0x2000006Fu);
    EXPECT_TRUE(printed_line("Unable to set the BIOS boot default on HBA 4!"));
}

} // namespace
