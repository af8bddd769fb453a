// The command line's NVMe boot road: the list builders, the decision
// against a block, the merge of the list into a block, the NVRAM switches
// with the block write and the handlers with their messages.
#include "config_fixture.h"

namespace {

class NvmeCli : public ConfigTest {
protected:
    static void name(uint8_t *out, uint8_t tag)
    {
        const uint8_t n[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0xc0, tag};
        memcpy(out, n, 8);
    }
    static BootDeviceEntry entry(uint32_t slot, uint8_t tag, uint32_t nsid, uint8_t flags = 1)
    {
        BootDeviceEntry e;
        memset(&e, 0, sizeof e);
        if (tag != 0) {
            name(e.TargetWWPN, tag);
            name(e.TargetWWNN, tag);
            e.TargetWWNN[6] = 0xd0;
        }
        e.Entry = slot;
        e.LunID = nsid;
        e.Flags = flags;
        return e;
    }
    static FcNVMeBootParams block_with(uint32_t slot, uint8_t tag, uint32_t nsid, uint8_t flags)
    {
        FcNVMeBootParams b;
        memset(&b, 0, sizeof b);
        name(b.BootEntry[slot].TargetWWPN, tag);
        b.BootEntry[slot].TargetNSID = nsid;
        b.BootEntry[slot].Flags = flags;
        return b;
    }
    // A storage the port sees, with namespaces.
    static CoreTarget *storage(CoreDevice *d, uint8_t tag, bool nvme, std::vector<uint32_t> namespaces)
    {
        BootDeviceEntry e = entry(0, tag, 0);
        CoreTarget *t = add_target(d, wwn_text(e.TargetWWNN).c_str(), wwn_text(e.TargetWWPN).c_str(), nvme);
        t->DiscTargetProperty.TargetID = 40 + tag;
        t->NvmeTargetInfo.ControllerNumber = 0x77;
        snprintf(t->NvmeTargetInfo.SubsystemNqn, sizeof t->NvmeTargetInfo.SubsystemNqn,
                 "nqn.2026-01.com.zastrel:storage%d", tag);
        for (uint32_t ns : namespaces)
            add_lun(t, (uint16_t)ns, ns);
        return t;
    }
};

TEST_F(NvmeCli, DecisionTable)
{
    struct Row {
        const char *name;
        FcNVMeBootParams block;
        std::vector<BootDeviceEntry> list;
        uint32_t expect;
    };
    const Row rows[] = {
        {"empty block, clear request", block_with(1, 0, 0, 0), {entry(0, 0, 0)}, 3},
        {"empty block, new drive", block_with(1, 9, 5, 1), {entry(0, 3, 5)}, 0},
        {"same drive, namespace and flags", block_with(0, 3, 5, 1), {entry(0, 3, 5, 1)}, 1},
        {"same drive, other namespace", block_with(0, 3, 5, 1), {entry(0, 3, 6, 1)}, 2},
        {"same drive, other flags", block_with(0, 3, 5, 1), {entry(0, 3, 5, 0)}, 2},
        {"other drive", block_with(0, 3, 5, 1), {entry(0, 4, 5, 1)}, 2},
        {"slots 8 and 9 passed over", block_with(2, 3, 5, 1), {entry(8, 3, 5), entry(9, 3, 5), entry(2, 3, 5)}, 1},
        {"no slot in range", block_with(0, 3, 5, 1), {entry(8, 3, 5)}, 3},
        {"no list", block_with(0, 3, 5, 1), {}, 3},
    };
    CoreDevice *d = open_dev(K25);
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof rec);
    for (const Row &r : rows) {
        std::vector<BootDeviceEntry> list = r.list;
        for (size_t i = 0; i + 1 < list.size(); i++)
            list[i].Next = &list[i + 1];
        EXPECT_EQ(SearchNVMeBootDeviceEntryList(d, &rec, &r.block, list.empty() ? nullptr : &list[0]), r.expect)
            << r.name;
    }
}

TEST_F(NvmeCli, BuildersKeepTheWholeNamespaceId)
{
    uint8_t n[8], p[8];
    name(n, 1);
    name(p, 2);
    ASSERT_EQ(AddNVMeBootDriveMapping(n, p, 0x12345u, 1, 3, 1), 0u);
    ASSERT_EQ(AddNVMeBootDriveMapping(n, p, 7, 0, 4, 0), 0u);
    ASSERT_NE(g_NLXBootDeviceList, nullptr);
    const BootDeviceEntry *e = g_NLXBootDeviceList;
    EXPECT_EQ(e->LunID, 0x12345u);
    EXPECT_EQ(e->ControllerID, 0xFFFF);
    EXPECT_EQ(e->Marker, 2);
    EXPECT_EQ(e->Entry, 3u);
    EXPECT_EQ(e->Next->ControllerID, 0);
    EXPECT_EQ(e->Next->Next, nullptr);
    EXPECT_EQ(AddNVMeBootDriveMapping(nullptr, p, 1, 0, 0, 0), 95u);
    EXPECT_EQ(AddNVMeBootDeviceToDeviceList(nullptr), 115u);
}

TEST_F(NvmeCli, MergeTakesTheStorageIdentityAndRefusesWhatItCannotBoot)
{
    CoreDevice *d = open_dev(K25);
    storage(d, 3, true, {1, 0x10001});
    storage(d, 4, false, {0});
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof rec);

    // "default" in any case: the storage's own NQN and controller id.
    FcNVMeBootParams b;
    memset(&b, 0, sizeof b);
    BootDeviceEntry seen = entry(1, 3, 0x10001);
    snprintf(seen.TargetNQN, sizeof seen.TargetNQN, "Default");
    BootDeviceEntry unseen = entry(2, 9, 4);
    snprintf(unseen.TargetNQN, sizeof unseen.TargetNQN, "DEFAULT");
    unseen.ControllerID = 0x1234;
    seen.Next = &unseen;
    ASSERT_EQ(UpdateNVMeBootDeviceEntryList(d, &rec, &b, &seen), 0u);
    EXPECT_STREQ(b.BootEntry[1].TargetNQN, "nqn.2026-01.com.zastrel:storage3");
    EXPECT_EQ(b.BootEntry[1].ControllerID, 0x77);
    EXPECT_EQ(b.BootEntry[1].TargetNSID, 0x10001u);
    EXPECT_EQ(seen.TargetId, 43u);
    EXPECT_STREQ(b.BootEntry[2].TargetNQN, "DEFAULT");
    EXPECT_EQ(b.BootEntry[2].ControllerID, 0x1234);

    // Namespace ids compare as 32 bits: 1 is not 0x10001.
    struct Refusal {
        const char *name;
        uint8_t mode;
        BootDeviceEntry e;
        const char *text;
    };
    const Refusal refusals[] = {
        {"FCP storage in NVMe mode", 4, entry(0, 4, 0), "Configuring NVMe BFS with FCP target is not supported!"},
        {"unknown namespace", 2, entry(0, 3, 2), "Configuration aborted. Invalid namespace id!"},
        {"namespace cut to 16 bits", 4, entry(0, 3, 0x20001), "Configuration aborted. Invalid namespace id!"},
    };
    for (const Refusal &r : refusals) {
        SetBfsConfigMode(1);
        SetBfsConfigMode(r.mode);
        g_BootConfigErrorText[0] = '\0';
        BootDeviceEntry good = entry(5, 3, 1);
        BootDeviceEntry bad = r.e;
        good.Next = &bad;
        memset(&b, 0, sizeof b);
        EXPECT_EQ(UpdateNVMeBootDeviceEntryList(d, &rec, &b, &good), 95u) << r.name;
        EXPECT_STREQ(g_BootConfigErrorText, r.text) << r.name;
        EXPECT_EQ(b.BootEntry[5].TargetNSID, 1u) << r.name; // the earlier entry is merged
        EXPECT_TRUE(cfg_zero8(b.BootEntry[0].TargetWWPN)) << r.name;
    }
    SetBfsConfigMode(1);
    BootDeviceEntry fcp = entry(0, 4, 0);
    EXPECT_EQ(UpdateNVMeBootDeviceEntryList(d, &rec, &b, &fcp), 0u); // not NVMe mode: no kind check

    // A clear empties its slot whatever its mode; slot 9 changes nothing.
    FcNVMeBootParams full = block_with(0, 3, 5, 1);
    full.BootEntry[0].Reserved1[0] = 0xAB;
    snprintf(full.BootEntry[0].TargetNQN, 256, "nqn.x");
    BootDeviceEntry clear = entry(0, 0, 0);
    clear.Option = 1;
    BootDeviceEntry far = entry(9, 9, 5);
    clear.Next = &far;
    ASSERT_EQ(UpdateNVMeBootDeviceEntryList(d, &rec, &full, &clear), 0u);
    EXPECT_TRUE(cfg_zero8(full.BootEntry[0].TargetWWPN));
    EXPECT_EQ(full.BootEntry[0].TargetNQN[0], '\0');
    EXPECT_EQ(full.BootEntry[0].Reserved1[0], 0xAB);

    EXPECT_EQ(UpdateNVMeBootDeviceEntryList(nullptr, &rec, &b, &seen), 8u);
    EXPECT_EQ(UpdateNVMeBootDeviceEntryList(d, nullptr, &b, &seen), 95u);
}

TEST_F(NvmeCli, SwitchesFollowTheBlockWrite)
{
    CoreDevice *d = open_dev(K25);
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof rec);
    rec.NVMeEnable = 1;
    rec.EnableSelectiveLogin = 1;
    rec.ForceWorldLogin = 1;
    FcNVMeBootParams b = block_with(0, 3, 5, 1);

    // Written but not activated: the switches are committed and a reboot is due.
    sd_fake().region_write = [](uint32_t h, uint32_t o, void *buf, uint32_t s, uint32_t r) {
        SDStatus st = sd_real_update_region(h, o, buf, s, r);
        return st == 0 ? SD_ERR_NOT_ACTIVATED : st;
    };
    SetNoRebootRequired(1);
    ASSERT_EQ(SetNVMeParametersAndDriveMapping(d, &rec, &b), 0u);
    EXPECT_EQ(IsNoRebootRequired(), 0u);
    std::vector<uint8_t> now = stored(d);
    EXPECT_EQ(get(d, now.data(), 148), 1u);
    EXPECT_EQ(get(d, now.data(), 92), 1u);
    EXPECT_EQ(get(d, now.data(), 96), 1u);

    // A failed block write commits nothing and keeps the current image.
    std::vector<uint8_t> before(d->DeviceCurrentNVRAM, d->DeviceCurrentNVRAM + 512);
    sd_fake().region_write = [](uint32_t, uint32_t, void *, uint32_t, uint32_t) { return 0x20000113u; };
    rec.NVMeEnable = 0;
    EXPECT_EQ(SetNVMeParametersAndDriveMapping(d, &rec, &b), 0x20000113u);
    EXPECT_EQ(memcmp(before.data(), d->DeviceCurrentNVRAM, 512), 0);
    sd_fake_reset();
    EXPECT_EQ(get(d, stored(d).data(), 148), 1u);
    EXPECT_EQ(SetNVMeParametersAndDriveMapping(nullptr, &rec, &b), 8u);
}

TEST_F(NvmeCli, SetHandlerStatusesAndMessages)
{
    EXPECT_EQ(SetAdapterNVMeBootDevices(nullptr), 8u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
    CoreDevice *d = open_dev(K25);
    EXPECT_EQ(SetAdapterNVMeBootDevices(d), 7u);
    EXPECT_TRUE(printed_line("Unsupported HBA 4 (ZF3202-CFG)!"));
    list_dev(d);

    // A new drive on a port without a block.
    BootDeviceEntry e = entry(0, 3, 5);
    ASSERT_EQ(AddNVMeBootDeviceToDeviceList(&e), 0u);
    ASSERT_EQ(SetAdapterNVMeBootDevices(d), 0u);
    EXPECT_TRUE(printed_line("Boot device settings have been saved to HBA 4 (ZF3202-CFG)."));
    FcNVMeBootParams back;
    ASSERT_EQ(GetNVMeBootDeviceEntries(d, &back), 0u);
    EXPECT_EQ(back.BootEntry[0].TargetNSID, 5u);

    // The same request again.
    EXPECT_EQ(SetAdapterNVMeBootDevices(d), 97u);
    EXPECT_TRUE(printed_line("Selected device is already configured as current boot device of HBA 4"));

    // A refused merge.
    FreeNLXBootDeviceList();
    storage(d, 3, true, {1});
    e = entry(0, 3, 6);
    ASSERT_EQ(AddNVMeBootDeviceToDeviceList(&e), 0u);
    EXPECT_EQ(SetAdapterNVMeBootDevices(d), 95u);
    EXPECT_TRUE(printed_line("Boot device settings failed. Changes has not been saved toHBA 4 (ZF3202-CFG)!"));

    // The clear command of a slot.
    FreeNLXBootDeviceList();
    e = entry(0, 0, 0, 0);
    ASSERT_EQ(AddNVMeBootDeviceToDeviceList(&e), 0u);
    ASSERT_EQ(ClearNVMeBootDevices(d), 0u);
    ASSERT_EQ(GetNVMeBootDeviceEntries(d, &back), 0u);
    EXPECT_TRUE(cfg_zero8(back.BootEntry[0].TargetWWPN));

    d->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(ClearNVMeBootDevices(d), 286u);
    EXPECT_TRUE(printed_line("Option is not available with virtual port HBA (21:00:00:0a:f5:c1:05:00)!"));
    EXPECT_EQ(ClearNVMeBootDevices(nullptr), 8u);
}

TEST_F(NvmeCli, DisplayOfTheDriveMapping)
{
    EXPECT_EQ(DisplayNvmeBootDriveMapping(nullptr), 8u);
    EXPECT_EQ(DisplayNvmeBootDriveMapping(open_dev(K24)), 7u);
    EXPECT_TRUE(printed_line("Boot from SAN settings with NVMe devices is not supported with current HBA 2 (ZF1602-CFG)!"));
    CoreDevice *d = open_dev(K25);
    EXPECT_EQ(DisplayNvmeBootDriveMapping(d), 88u);
    EXPECT_TRUE(printed_line("No boot configuration found on HBA 4 (ZF3202-CFG)!"));

    FcNVMeBootParams b = block_with(2, 3, 300, 1);
    b.BootEntry[2].ControllerID = 0x1a;
    ASSERT_EQ(SetNVMeBootDeviceEntries(d, &b), 0u);
    printed().clear();
    EXPECT_EQ(DisplayNvmeBootDriveMapping(d), 0u);
    EXPECT_TRUE(printed().empty()); // no UEFI boot code on the adapter
    d->DeviceNodeProperty.OptionRomFlags |= 0x2;
    EXPECT_EQ(DisplayNvmeBootDriveMapping(d), 0u);
    EXPECT_TRUE(printed_line("FC NVME                 : Disabled"));
    EXPECT_TRUE(printed_line("Host NQN                : nqn.2026-01.com.zastrel:host-cfg"));
    EXPECT_TRUE(printed_line("Host ID                 : 00112233445566778899aabbccddeeff"));
    EXPECT_TRUE(printed_line("Storage 2              : Enabled"));
    EXPECT_TRUE(printed_line("Storage 2 WWPN         : 50:0a:f5:c1:00:00:c0:03"));
    EXPECT_TRUE(printed_line("Storage 2 Controller ID: 1a"));
    EXPECT_TRUE(printed_line("Storage 2 Namespace ID : 300"));
    EXPECT_TRUE(printed_line("Storage 7              : Disabled"));
    EXPECT_EQ(std::count(printed().begin(), printed().end(), "-------------------------------------------------"), 9);
}

} // namespace
