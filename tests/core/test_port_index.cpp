// Port index, adapter support and flash-update eligibility over ports of
// the command-line device list and their adapter-list records.
#include "adapters_util.h"

class Eligibility : public AdapterListTest {
  protected:
    // Adds the ports of one adapter to both lists; all ports supported.
    std::vector<CoreDevice *> adapter(const char *serial, uint16_t device_id, int ports, uint8_t first_tag,
                                      uint16_t ssvid = ZASTREL_PCI_VENDOR_ID, uint16_t ssdid = ZSUBSYS_DEFAULT)
    {
        std::vector<CoreDevice *> out;
        for (int i = 0; i < ports; i++) {
            PortSpec s;
            s.serial = serial;
            s.device_id = device_id;
            s.ssvid = ssvid;
            s.ssdid = ssdid;
            s.port_number = (uint8_t)(i + 1);
            s.tag = (uint8_t)(first_tag + i);
            CoreDevice *d = make_port(s);
            add_to_my_list(d);
            CoreAdapter *a = make_entry(d);
            a->EnableStatus = 1;
            a->ChipType = 0x0C;
            AddNewAdapterToAdapterList(a);
            CoreFree(a);
            out.push_back(d);
        }
        return out;
    }
    void TearDown() override
    {
        g_hostSystemType[0] = '\0';
        getHostSystemType();
        AdapterListTest::TearDown();
    }
};

TEST_F(Eligibility, PortCodesOfNewerChips)
{
    auto dual = adapter("ZDUAL", ZDEV_32G_B1, 2, 0x10);
    auto quad = adapter("ZQUAD", ZDEV_32G_F2, 4, 0x20);
    auto single = adapter("ZONE", ZDEV_16G_A, 1, 0x30);
    struct Case {
        CoreDevice *port;
        uint32_t flag, want;
    } cases[] = {
        {dual[0], 0, 1}, {dual[0], 1, 1}, {dual[1], 0, 2}, {dual[1], 1, 8},  {quad[2], 0, 10},
        {quad[2], 1, 3}, {quad[3], 0, 4}, {quad[3], 1, 9}, {single[0], 0, 1}, {single[0], 1, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, CheckAdapterFlashUpdateStatus(c.port, c.flag))
            << "port " << GetPortIndex(c.port) << " flag " << c.flag;
    // Callers write through codes 1 and 3 only.
    EXPECT_EQ(6u, CheckPortUpdateOption(nullptr, 0));
}

TEST_F(Eligibility, CiscoCardTakesTheFlagAsSet)
{
    auto ports = adapter("ZCSC", ZDEV_32G_B1, 2, 0x10, ZSSVID_CISCO, zastrel::kFlashAnyPortCisco[0].ssdid);
    EXPECT_EQ(8u, CheckPortUpdateOption(ports[1], 0));
}

TEST_F(Eligibility, PortsNotListedOrNotSupported)
{
    auto ports = adapter("ZDUAL", ZDEV_32G_B1, 2, 0x10);
    PortSpec s;
    s.tag = 0x70;
    s.serial = "ZDUAL";
    s.device_id = ZDEV_32G_B1;
    CoreDevice *stray = make_port(s); // in neither list
    EXPECT_EQ(6u, CheckPortUpdateOption(stray, 0));
    EXPECT_EQ(6u, CheckAdapterFlashUpdateStatus(stray, 0));
    uint16_t chip = 0;
    EXPECT_EQ(1u, isAdapterSupported(ports[0], &chip));
    EXPECT_EQ(0x0C, chip);
    FindAdapterInAdapterListByNLXDevice(ports[0])->EnableStatus = 0;
    EXPECT_EQ(0u, isAdapterSupported(ports[0], &chip));
    EXPECT_EQ(6u, CheckAdapterFlashUpdateStatus(ports[0], 0));
    EXPECT_EQ(1u, DetectSupportedAdapter());
    FindAdapterInAdapterListByNLXDevice(ports[1])->EnableStatus = 0;
    EXPECT_EQ(0u, DetectSupportedAdapter());
    CoreFree(stray);
}

TEST_F(Eligibility, ConvergedFunctionsAndTheK1v3Chip)
{
    auto fcoe = adapter("ZCNA", ZDEV_CNA_G3_FCOE, 2, 0x10);
    fcoe[0]->DeviceNodeProperty.PortInterfaceType = 4;
    EXPECT_EQ(7u, CheckAdapterFlashUpdateStatus(fcoe[0], 0));
    auto k1 = adapter("ZK1", ZDEV_4G_EXTRA, 1, 0x20);
    EXPECT_EQ(6u, CheckAdapterFlashUpdateStatus(k1[0], 0));
    EXPECT_EQ(1u, CheckPortUpdateOption(k1[0], 0));
}

TEST_F(Eligibility, OlderChipsFollowTheSingleBiosClass)
{
    using zastrel::kSingleBiosDell;
    using zastrel::kSingleBiosIbm;
    using zastrel::kSingleBiosMaker;
    // Two cards of one class-1 model: ports count 0, 1, 0, 1.
    auto a = adapter("ZIBM1", ZDEV_2G_A, 2, 0x10, ZSSVID_IBM, kSingleBiosIbm[0].ssdid);
    auto b = adapter("ZIBM2", ZDEV_2G_A, 2, 0x20, ZSSVID_IBM, kSingleBiosIbm[0].ssdid);
    auto dell = adapter("ZDELL", ZDEV_2G_B, 2, 0x30, ZSSVID_DELL, kSingleBiosDell[0].ssdid);
    auto maker = adapter("ZMK", ZDEV_2G_B, 1, 0x40, ZASTREL_PCI_VENDOR_ID, kSingleBiosMaker[4].ssdid);
    auto plain = adapter("ZPL", ZDEV_2G_B, 1, 0x50);
    EXPECT_EQ(1u, GetPortIndexOEM(b[1]));
    EXPECT_EQ(0u, GetPortIndexOEM(b[0]));
    EXPECT_EQ(1u, CheckPortUpdateOption(a[0], 0));
    EXPECT_EQ(2u, CheckPortUpdateOption(a[1], 0));
    EXPECT_EQ(2u, CheckPortUpdateOption(dell[0], 0));
    EXPECT_EQ(1u, CheckPortUpdateOption(dell[1], 0));
    EXPECT_EQ(6u, CheckPortUpdateOption(maker[0], 0));
    EXPECT_EQ(1u, CheckPortUpdateOption(plain[0], 0));
    // The count starts again after three ports of the model.
    EXPECT_EQ(1u, GetNumberOfPortsOEMHBA(a[0]));

    // On an ia64 host every older adapter answers 5.
    snprintf(g_hostSystemType, sizeof(g_hostSystemType), "Linux - ia64");
    getHostSystemType();
    for (CoreDevice *d : {a[0], a[1], dell[0], maker[0], plain[0]})
        EXPECT_EQ(5u, CheckPortUpdateOption(d, 0));
    // Newer chips do not look at the host.
    auto newer = adapter("ZNEW", ZDEV_32G_B1, 2, 0x60);
    EXPECT_EQ(1u, CheckPortUpdateOption(newer[0], 0));
    EXPECT_EQ(2u, CheckPortUpdateOption(newer[1], 0));
}

TEST_F(Eligibility, SingleBiosTables)
{
    struct Case {
        uint16_t ssvid, ssdid;
        uint32_t cls, oem;
    } cases[] = {
        {ZSSVID_IBM, 0x3102, 1, 12},      {ZSSVID_INTEL, 0x3104, 1, 0},   {ZSSVID_INTEL, 0x3103, 1, 12},
        {ZSSVID_OEM_1749, 0x3105, 1, 12}, {ZSSVID_DELL, 0x3111, 2, 12},   {ZSSVID_DELL, 0x3132, 0, 12},
        {ZSSVID_OEM_1734, 0x3131, 0, 12}, {ZSSVID_INTEL, 0x3112, 2, 0},   {ZSSVID_HP, 0x3123, 3, 0},
        {ZSSVID_COMPAQ, 0x3124, 3, 0},    {ZSSVID_HP, 0x3111, 0, 0},
    };
    for (const Case &c : cases) {
        PortSpec s;
        s.ssvid = c.ssvid;
        s.ssdid = c.ssdid;
        CoreDevice *d = make_port(s);
        EXPECT_EQ(c.cls, hasSingleBIOSChip(d)) << std::hex << c.ssvid << "/" << c.ssdid;
        EXPECT_EQ(c.oem, isSingleBIOSChipOEM(d)) << std::hex << c.ssvid << "/" << c.ssdid;
        CoreFree(d);
    }
    EXPECT_EQ(8u, hasSingleBIOSChip(nullptr));
    EXPECT_EQ(8u, isSingleBIOSChipOEM(nullptr));
}

TEST_F(Eligibility, PortIndexAndAdapterType)
{
    auto dual = adapter("zdual", ZDEV_32G_B1, 2, 0x10);
    EXPECT_EQ(2u, GetPortIndex(dual[1]));
    EXPECT_EQ(1u, GetPortIndex(nullptr));
    EXPECT_EQ(0u, GetAdapterPciPhysicalPortNumber(nullptr));
    EXPECT_EQ(1u, QueryHBAType(dual[0]));
    auto one = adapter("ZONE", ZDEV_32G_B1, 1, 0x20);
    EXPECT_EQ(0u, QueryHBAType(one[0]));
}

TEST_F(Eligibility, DellCardCopiesTheBiosVersionToFunctionZero)
{
    auto ports = adapter("ZDELL", ZDEV_2G_B, 2, 0x10, ZSSVID_DELL, zastrel::kSingleBiosDell[0].ssdid);
    for (CoreDevice *d : ports) {
        d->DeviceChipProperty.PciBus = 4;
        d->DeviceChipProperty.PciDevFn = (uint16_t)(3 << 3 | (d == ports[0] ? 0 : 1));
    }
    DeviceNodeProperty &f1 = ports[1]->DeviceNodeProperty;
    memcpy(f1.OptionRomVersion, "2.\x01" "17", 6);
    f1.FlashFirmwareVersion = 0x44030201;
    ports[0]->DeviceNodeProperty.FlashFirmwareVersion = 0xAA000000;
    EXPECT_EQ(0u, UpdateHBAVersionForOEM(ports[0]));
    EXPECT_STREQ("2.17", ports[0]->DeviceNodeProperty.OptionRomVersion);
    EXPECT_EQ(0xAA030201u, ports[0]->DeviceNodeProperty.FlashFirmwareVersion);
    // Function 1 itself is left alone.
    EXPECT_EQ(0u, UpdateHBAVersionForOEM(ports[1]));
    EXPECT_EQ(0x44030201u, f1.FlashFirmwareVersion);
    EXPECT_EQ(8u, UpdateHBAVersionForOEM(nullptr));
}
