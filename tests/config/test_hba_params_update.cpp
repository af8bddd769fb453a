// HBA parameters written into a port's image by chip kind, the commit and
// activation of the update, a failed write, the save through the commit,
// the read out of an image and the command-line handler.
#include "config_fixture.h"

namespace {

class HbaParams : public ConfigTest {
protected:
    // One field: where the record holds it, its parameter id, the value
    // the tests give, and whether the update writes it for a chip kind.
    struct Field {
        const char *name;
        size_t offset;
        bool byte;
        uint32_t id;
        uint32_t value;
        bool (*written)(uint32_t kind);
        uint32_t nvram_offset; // where the image holds the field
    };

    static void put(HbaParamsInfo &p, const Field &f)
    {
        uint8_t *base = reinterpret_cast<uint8_t *>(&p);
        if (f.byte)
            base[f.offset] = (uint8_t)f.value;
        else
            memcpy(base + f.offset, &f.value, 4);
    }

    static const std::vector<Field> &fields()
    {
        static auto all = [](uint32_t) { return true; };
        static auto from2 = [](uint32_t k) { return k >= 2; };
        static auto from8 = [](uint32_t k) { return k >= 8; };
        static auto lr = [](uint32_t k) { return k == 12 || k == 15 || k == 21 || k >= 24; };
        static auto from24 = [](uint32_t k) { return k >= 24; };
        static auto from25 = [](uint32_t k) { return k >= 25; };
        static auto only27 = [](uint32_t k) { return k == 27; };
#define F32(f, id, v, w, o) {#f, offsetof(HbaParamsInfo, f), false, id, v, w, o}
#define F8(f, id, v, w, o) {#f, offsetof(HbaParamsInfo, f), true, id, v, w, o}
        static const std::vector<Field> v = {
            F32(ConnectionOptions, 44, 2, all, 0x30),
            F32(DataRate, 57, 3, from2, 0x34),
            F32(FrameSize, 19, 2048, all, 0x0C),
            F32(HardLoopId, 32, 100, all, 0x12),
            F32(LoopResetDelay, 81, 7, all, 0x148),
            F32(EnableHardLoopId, 3, 1, all, 0x2C),
            F32(EnableFibreChannelTapeSupport, 48, 1, all, 0x30),
            F32(OperationMode, 43, 5, from2, 0x30),
            F32(InterruptDelayTimer, 53, 3, from2, 0x28),
            F32(ExecutionThrottle, 21, 250, all, 0x0E),
            F32(LoginRetryCount, 22, 9, all, 0x24),
            F32(PortDownRetryCount, 82, 31, all, 0x154),
            F32(EnableLipFullLogin, 67, 1, all, 0x100),
            F32(LinkDownTimeout, 97, 45, all, 0x156),
            F32(EnableTargetReset, 68, 1, all, 0x100),
            F32(MaxLunsPerTarget, 83, 256, all, 0x150),
            F32(DisableBIOS, 58, 1, all, 0x100),
            F32(EnableSelectableBoot, 60, 1, all, 0x100),
            F32(RecvOutOfOrderDataBit, 56, 1, from8, 0x34),
            F32(DescendingLoopIDSearch, 13, 1, all, 0x2C),
            F32(EnableLRBit, 133, 1, lr, 0x196),
            F32(EnableFabricAssignWWN, 130, 1, from24, 0x2C),
            F32(EnableFabricAssignBootLun, 131, 1, from24, 0x19C),
            F32(EnableDistanceSupport, 134, 6, from25, 0x196),
            F32(MinSpeed, 135, 4, all, 0xC0),
            F32(PreferFCP, 136, 1, from25, 0x196),
            F32(DisableSCM, 137, 1, from25, 0x196),
            F8(NVMeEnable, 148, 1, from25, 0x145),
            F8(PortDisableState, 185, 1, from24, 0xC1),
            F8(EnableFabricPriority, 186, 1, from24, 0xC1),
            F8(EnableVirtualLane, 187, 1, only27, 0xC1),
        };
#undef F32
#undef F8
        return v;
    }

    static HbaParamsInfo full_record()
    {
        HbaParamsInfo p;
        memset(&p, 0, sizeof(p));
        for (const Field &f : fields())
            put(p, f);
        return p;
    }
};

TEST_F(HbaParams, UpdateWritesTheFieldsOfEachChipKind)
{
    struct Port {
        uint32_t kind;
        std::function<CoreDevice *()> open;
    };
    const std::vector<Port> ports = {
        {1, [&] { return open_as(ZDEV_1G_B); }},      {8, [&] { return open_dev(K8); }},
        {12, [&] { return open_dev(K12); }},          {22, [&] { return open_as(ZDEV_CNA_G3_C); }},
        {24, [&] { return open_dev(K24); }},          {25, [&] { return open_dev(K25); }},
        {26, [&] { return open_dev(K26); }},          {27, [&] { return open_dev(K27); }},
    };
    HbaParamsInfo rec = full_record();
    for (const Port &port : ports) {
        SCOPED_TRACE(testing::Message() << "chip kind " << port.kind);
        CoreDevice *d = port.open();
        ASSERT_EQ(CoreGetKZPType(d), port.kind);
        // Kinds 1 and 22 share a port with kind 12: start each from a blank image.
        std::vector<uint8_t> blank(512, 0);
        memcpy(blank.data(), "KZP ", 4);
        store(d, blank);
        ASSERT_EQ(UpdateHBAParameters(d, &rec), 0u);
        // A 256-byte image holds no field beyond its size.
        for (const Field &f : fields()) {
            uint32_t got = get(d, d->DeviceCurrentNVRAM, f.id);
            bool held = f.nvram_offset < cfg_nvram_size(d);
            EXPECT_EQ(got, f.written(port.kind) && held ? f.value : 0u) << f.name;
        }
        // Kind 27 writes the copy not in force, which the activation makes the one read.
        std::vector<uint8_t> now = stored(d);
        EXPECT_EQ(memcmp(now.data(), d->DeviceCurrentNVRAM, cfg_nvram_size(d)), 0);
        if (port.kind == 24 || port.kind == 25) {
            EXPECT_EQ(word_sum(d->DeviceCurrentNVRAM, 512), 0u);
        }
    }
}

TEST_F(HbaParams, UpdateActivatesAndTellsWhetherARebootIsNeeded)
{
    CoreDevice *d = open_dev(K25);
    HbaParamsInfo rec = full_record();
    const std::pair<SDStatus, std::pair<uint32_t, uint32_t>> rows[] = {
        {0, {0, 1}},                      // activated
        {SD_ERR_NOT_ACTIVATED, {0, 0}},   // active after a reboot
        {0x2000006Fu, {0x2000006Fu, 0}},  // refused: the status is returned
    };
    for (auto [answer, expect] : rows) {
        sd_fake().nvram_reload = [answer = answer](uint32_t h) { return answer == 0 ? sd_real_reload_nvram(h) : answer; };
        SetNoRebootRequired(expect.second ? 0 : 1);
        EXPECT_EQ(UpdateHBAParameters(d, &rec), expect.first) << std::hex << answer;
        EXPECT_EQ(IsNoRebootRequired(), expect.second) << std::hex << answer;
    }
    EXPECT_EQ(UpdateHBAParameters(nullptr, &rec), 8u);
}

TEST_F(HbaParams, NewestChipRecordsTheWrittenCopyBeforeActivating)
{
    CoreDevice *d = open_dev(K27);
    std::vector<uint32_t> regions;
    int reloads = 0;
    sd_record_region_writes(regions);
    sd_fake().nvram_reload = [&](uint32_t h) {
        reloads++;
        // the auxiliary status is written before the activation
        EXPECT_EQ(regions, (std::vector<uint32_t>{0x10D, 0x125, 0x126}));
        return sd_real_reload_nvram(h);
    };
    HbaParamsInfo rec = full_record();
    ASSERT_EQ(UpdateHBAParameters(d, &rec), 0u);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(IsNoRebootRequired(), 1u);
    EXPECT_EQ(get(d, d->DeviceCurrentNVRAM, 187), 1u);
}

TEST_F(HbaParams, FailedWriteLeavesTheCurrentImageAsTheAdapterHoldsIt)
{
    CoreDevice *d = open_dev(K24);
    std::vector<uint8_t> before(d->DeviceCurrentNVRAM, d->DeviceCurrentNVRAM + 512);
    int reloads = 0;
    sd_fake().nvram_update = [](uint32_t, uint32_t, void *, uint32_t) { return 0x20000072u; };
    sd_fake().nvram_reload = [&](uint32_t) {
        reloads++;
        return SDStatus(0);
    };
    SetNoRebootRequired(1);
    HbaParamsInfo rec = full_record();
    EXPECT_EQ(UpdateHBAParameters(d, &rec), 82u);
    EXPECT_EQ(memcmp(before.data(), d->DeviceCurrentNVRAM, 512), 0);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(IsNoRebootRequired(), 1u);
    sd_fake_reset();
    EXPECT_EQ(memcmp(before.data(), stored(d).data(), 512), 0);
}

TEST_F(HbaParams, ReadOutOfAnImage)
{
    CoreDevice *d = open_dev(K25);
    uint8_t img[512];
    memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
    set(d, img, 97, 300);
    set(d, img, 19, 1024);
    set(d, img, 130, 1);
    set(d, img, 131, 1);
    set_name(d, img, 98, "50:0a:f5:c1:00:00:a0:09");
    set(d, img, 106, 300);
    HbaParamsInfo p;
    memset(&p, 0xEE, sizeof p);
    ASSERT_EQ(GetAdapterNVRAMSettings(d, img, &p), 0u);
    EXPECT_EQ(p.LinkDownTimeout, 0u); // above 255 reads as 0
    EXPECT_EQ(p.FrameSize, 1024u);
    EXPECT_EQ(p.EnableFabricAssignWWN, 1u);
    EXPECT_EQ(p.EnableFabricAssignBootLun, 1u);
    EXPECT_EQ(wwn_text(p.Alt1BootPortName), "50:0a:f5:c1:00:00:a0:09");
    EXPECT_EQ(p.Alt1BootLunNumber, 300);
    set(d, img, 97, 255);
    ASSERT_EQ(GetAdapterNVRAMSettings(d, img, &p), 0u);
    EXPECT_EQ(p.LinkDownTimeout, 255u);

    // Kind 26 reads no fabric-assigned settings.
    CoreDevice *k26 = open_dev(K26);
    memset(&p, 0, sizeof p);
    p.EnableFabricAssignWWN = 7;
    ASSERT_EQ(GetAdapterNVRAMSettings(k26, img, &p), 0u);
    EXPECT_EQ(p.EnableFabricAssignWWN, 7u);
    EXPECT_EQ(GetAdapterNVRAMSettings(nullptr, img, &p), 8u);
}

TEST_F(HbaParams, SaveCommitsThroughTheCommitKeepingThePortName)
{
    CoreDevice *d = open_dev(K24);
    std::vector<uint8_t> base(d->DeviceCurrentNVRAM, d->DeviceCurrentNVRAM + 512);
    set_name(d, base.data(), 24, "21:00:00:0a:f5:c1:04:00");
    store(d, base);
    uint8_t img[512];
    memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
    set_name(d, img, 24, "21:00:00:0a:f5:c1:99:99");
    HbaParamsInfo rec = full_record();
    ASSERT_EQ(SaveAdapterNVRAMSettings(d, img, &rec, 1), 0u);
    std::vector<uint8_t> now = stored(d);
    EXPECT_EQ(get(d, now.data(), 21), 250u);
    EXPECT_EQ(get(d, now.data(), 56), 1u);
    EXPECT_EQ(get(d, now.data(), 133), 0u); // not among the saved fields
    EXPECT_EQ(name_of(d, now.data(), 24), "21:00:00:0a:f5:c1:04:00");
    EXPECT_EQ(IsNoRebootRequired(), 1u);
    EXPECT_EQ(SaveAdapterNVRAMSettings(nullptr, img, &rec, 1), 8u);
}

TEST_F(HbaParams, CommandLineHandlerStatusesAndMessages)
{
    EXPECT_EQ(SetAdapterNVRAM(nullptr, 1), 8u);
    EXPECT_TRUE(printed_line("Please specify the HBA instance or WWPN number!"));
    CoreDevice *d = open_dev(K24);
    list_dev(d, false);
    EXPECT_EQ(SetAdapterNVRAM(d, 1), 7u);
    EXPECT_TRUE(printed_line("HBA Parameters update is not supported with selected HBA 2!"));
}

TEST_F(HbaParams, CommandLineHandlerAppliesTheUserSettings)
{
    CoreDevice *d = open_dev(K24);
    list_dev(d);
    config_neighbours().user_nvram = [](CoreDevice *, HbaParamsInfo *p) {
        p->ExecutionThrottle = 77;
        return 0u;
    };
    ASSERT_EQ(SetAdapterNVRAM(d, 1), 0u);
    EXPECT_EQ(get(d, stored(d).data(), 21), 77u);
    EXPECT_TRUE(printed_line("HBA Parameters update complete. Changes have been saved to HBA 2."));

    sd_fake().nvram_reload = [](uint32_t) { return SD_ERR_NOT_ACTIVATED; };
    ASSERT_EQ(SetAdapterNVRAM(d, 1), 0u);
    EXPECT_TRUE(printed_line("HBA Parameters update complete. Changes have been saved to HBA 2 and a reboot is required."));

    sd_fake().nvram_update = [](uint32_t, uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    EXPECT_EQ(SetAdapterNVRAM(d, 1), 82u);
    EXPECT_TRUE(printed_line("Unable to update HBA Parameters of this HBA 2!"));

    sd_fake_reset();
    config_neighbours().user_nvram = [](CoreDevice *, HbaParamsInfo *) { return 13u; };
    printed().clear();
    EXPECT_EQ(SetAdapterNVRAM(d, 1), 13u);
    EXPECT_TRUE(printed().empty());

    sd_fake().nvram_read = [](uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    EXPECT_EQ(SetAdapterNVRAM(d, 1), 81u);
    EXPECT_TRUE(printed_line("Unable to retrieve HBA parameters of HBA 2 (ZF1602-CFG)!"));
}

} // namespace
