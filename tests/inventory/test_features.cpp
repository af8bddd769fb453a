// Feature and speed support, the SFP check, the driver feature lists and
// the per-target setting list.
#include "inv_fixture.h"

namespace {

// Builds a record with a PCI id but no open port, for checks that go by chip kind. The caller
// releases it with CoreFree; it isn't in the fixture's devs_ list.
CoreDevice *kind_dev(uint16_t id)
{
    CoreDevice *d = CreateNewDevice();
    d->DeviceChipProperty.DeviceId = id;
    return d;
}

} // namespace

TEST(Features, FeatureTable)
{
    struct Case {
        uint16_t id;
        uint32_t feature;
        uint32_t expect;
    };
    // Rows repeat a feature number on different chips to show both answers, such as feature 7 on
    // the 64G chip and on a CNA. In the last row 0x107 loses its high byte and becomes 7, so it
    // answers like the first row.
    const Case cases[] = {
        {ZDEV_64G_T1, 7, 1}, {ZDEV_CNA_G4_A, 7, 0}, {ZDEV_16G_A, 0, 1},  {ZDEV_32G_B1, 0, 0},
        {ZDEV_CNA_G3_FC, 1, 1}, {ZDEV_CNA_G3_D, 1, 0}, {ZDEV_16G_A, 3, 1}, {ZDEV_CNA_G3_FC, 3, 0},
        {ZDEV_16G_A, 6, 0},  {ZDEV_32G_B1, 6, 1},   {ZDEV_32G_B1, 8, 1}, {ZDEV_64G_T1, 10, 0},
        {ZDEV_64G_T1, 255, 0}, {ZDEV_64G_T1, 0x107, 1}, // the number is taken as a byte
    };
    for (const Case &c : cases) {
        CoreDevice *d = kind_dev(c.id);
        EXPECT_EQ(CheckFeatureSupport(d, c.feature), c.expect) << std::hex << c.id << " " << c.feature;
        CoreFree(d);
    }
    EXPECT_EQ(CheckFeatureSupport(nullptr, 1), 0u);
    EXPECT_EQ(CheckAdapterSupportedFeature(1), 0u); // empty device list
}

TEST(Features, SpeedsFromMaskAndChip)
{
    // The mask comes from the record, not from a driver. With 0x7F setting 2 is offered and 7 is
    // not; an empty mask refuses even setting 0.
    CoreDevice *d = kind_dev(ZDEV_8G_A);
    d->DevicePortProperty.SupportedSpeed = 0x7F;
    EXPECT_EQ(GetSupportedDataRateSetting(d, 2), 1u);
    EXPECT_EQ(GetSupportedDataRateSetting(d, 7), 0u);
    d->DevicePortProperty.SupportedSpeed = 0;
    EXPECT_EQ(GetSupportedDataRateSetting(d, 0), 0u);
    d->DevicePortProperty.SupportedSpeed = 0x0F;
    d->DeviceChipProperty.SubSystemId = ZSUBSYS_OEM_NO_LOW_RATE;
    EXPECT_EQ(GetSupportedDataRateSetting(d, 3), 0u);
    EXPECT_EQ(GetSupportedDataRateSetting(nullptr, 1), 0u);
    CoreFree(d);

    // Drivers that do not report speeds: the chip kind decides.
    const std::pair<uint16_t, uint32_t> chips[] = {
        {ZDEV_2G_A, 2}, {ZDEV_4G_OEM_A, 4}, {ZDEV_8G_A, 8}, {ZDEV_16G_A, 16}, {ZDEV_32G_B1, 32}, {ZDEV_64G_T1, 32},
        {ZDEV_1G_A, 8},
    };
    // These records carry no speed mask. The result is a class by chip kind, not the rate in the
    // chip's name: the 64G id gives 32 and the 1G id gives 8.
    for (const auto &c : chips) {
        CoreDevice *k = kind_dev(c.first);
        EXPECT_EQ(GetAdapterMaxSupportedSpeed(k), c.second) << std::hex << c.first;
        CoreFree(k);
    }
    EXPECT_EQ(GetAdapterMaxSupportedSpeed(nullptr), 0u);
}

TEST(Features, SmartSanCannotBeReachedHere)
{
    CoreDevice *unsuitable = kind_dev(ZDEV_CNA_GEN1); // chip kind 13
    CoreDevice *suitable = kind_dev(ZDEV_8G_A);
    // The chip kind is checked before anything else: kind 13 stops at 923, while a record that
    // passes ends in 920. A null record also ends in 920, so that code doesn't prove the chip was
    // suitable.
    EXPECT_EQ(GetSmartSANStatusFC(unsuitable, 1, 1), 923u);
    EXPECT_EQ(GetSmartSANStatusFC(suitable, 1, 1), 920u);
    EXPECT_EQ(GetSmartSANStatusFC(nullptr, 1, 1), 920u);
    EXPECT_EQ(ConfigureSmartSANFC(nullptr, 1), 920u);
    EXPECT_EQ(ConfigureSmartSANFC(unsuitable, 1), 923u);
    EXPECT_EQ(GetSmartSANStatusFCAllAdapters(), 923u);
    EXPECT_EQ(ConfigureSmartSANFCAllAdapters(1), 923u);
    CoreFree(unsuitable);
    CoreFree(suitable);
}

TEST_F(InvTest, SfpCheckStatuses)
{
    // The result is about the module, not the link: P8G_SFP8G passes with 0 although the port
    // status test finds its link down. P8G_ODD gives 8, the same code as a null record.
    const std::pair<int, uint32_t> cases[] = {
        {P8G, 0},        {P8G_NOSFP, 411}, {P8G_SFPSPEED, 415}, {P8G_DOWN3, 412},
        {P8G_FECMISMATCH, 413}, {P8G_SFP8G, 0}, {P8G_ODD, 8},
    };
    for (const auto &c : cases) {
        CoreDevice *d = open_dev((uint32_t)c.first);
        EXPECT_EQ(CheckAdapterSFPModule(d, 0, 1), c.second) << c.first;
    }
    EXPECT_EQ(CheckAdapterSFPModule(nullptr, 0, 1), 8u);
    // The handle of a bare record is unknown to the driver, so the port can't be read and the
    // answer is 8 again.
    EXPECT_EQ(CheckAdapterSFPModule(bare_dev(ZDEV_8G_A), 0, 1), 8u);
    EXPECT_EQ(CheckAllAdaptersSFPModule(0, 1), 0u); // empty device list
    EXPECT_EQ(GetAdapterMinSupportedSpeed(nullptr), 0u);
    EXPECT_EQ(GetAdapterMinSupportedSpeed(bare_dev(ZDEV_8G_A)), 0u);
    EXPECT_EQ(UpdatePhysicalPortNumbers(), 0u);
}

TEST_F(InvTest, SfpCheckAccessErrors)
{
    // The indexes follow the port enum: ports[2] is P8G_SFPSPEED and ports[1] is P8G_NOSFP.
    // Unedited they give 415 and 411; the changed link states turn both into 416. The edited
    // description has to be in use before the ports are opened.
    json desc = base();
    desc["adapters"][0]["ports"][2]["link_state3"] = 3;
    desc["adapters"][0]["ports"][1]["link_state2"] = 6;
    desc["adapters"][0]["ports"][1]["link_state3"] = 9;
    use(desc);
    EXPECT_EQ(CheckAdapterSFPModule(open_dev(P8G_SFPSPEED), 0, 1), 416u);
    EXPECT_EQ(CheckAdapterSFPModule(open_dev(P8G_NOSFP), 0, 1), 416u);
}

// Gives the feature list tests one opened port on the command-line device list, where GetFeatures
// and SetFeatures look it up by instance.
class FeatureLists : public InvTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because open_dev needs the simulated adapters.
        InvTest::SetUp();
        dev_ = open_dev(P8G);
        list_dev(dev_);
    }
    void TearDown() override
    {
        // The result lists outlive a test unless freed, so they go before the base class empties
        // the device list and frees the records.
        FreeGetFeatureResultList();
        FreeSetFeatureResultList();
        InvTest::TearDown();
    }
    CoreDevice *dev_ = nullptr;
};

TEST_F(FeatureLists, ReadAndWriteReportTheirStatus)
{
    // No listed adapter has instance 29. The failure still comes back as a list entry with status
    // and message, so callers must look at Status and not just for a null head.
    uint32_t port = 29;
    FeatureResultEntry **head = GetFeatures(&port);
    ASSERT_NE(*head, nullptr);
    EXPECT_EQ((*head)->Status, 8u);
    EXPECT_STREQ((*head)->Message, "GetFeatures: Adapter not found.");

    port = dev_->DeviceInstance;
    head = GetFeatures(&port);
    EXPECT_EQ((*head)->Status, 101u);
    EXPECT_STREQ((*head)->Message, "Unable to read driver paramters (Error 0x20000064)");
    EXPECT_EQ((*head)->Next, nullptr);
    // The list holds the status entry alone after a failed read, so a search for feature 4 finds
    // nothing.
    EXPECT_EQ(FindFeatureInFeatureGetList(head, 4), nullptr);
    // GetFeatureConfig leaves the global list empty, so entries reached through head must not be
    // used after this call.
    EXPECT_EQ(GetFeatureConfig(dev_, 4), 0u);
    EXPECT_EQ(g_ptrGetFeatureList, nullptr);

    // A request without entries gives 102. With one entry the same port gets as far as 101, and an
    // unknown instance gives 8 even though the entry is there.
    FeatureSetRequest req = {dev_->DeviceInstance, nullptr};
    FeatureSetStatus *st = SetFeatures(&req);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->Status, 102u);
    FeatureSetEntry e = {4, 1, 0, "Bind", nullptr};
    req.Head = &e;
    EXPECT_EQ(SetFeatures(&req)->Status, 101u);
    req.Instance = 29;
    EXPECT_EQ(SetFeatures(&req)->Status, 8u);
    // TearDown frees this list once more, so the function has to accept an empty one.
    FreeGetFeatureResultList();
    EXPECT_EQ(g_ptrGetFeatureList, nullptr);
}

TEST(TargetSettings, ListOperations)
{
    CoreDevice *port = CreateNewDevice();
    port->DevicePortProperty.WWPN[0] = 0x21;
    port->DeviceNodeProperty.WWNN[0] = 0x20;
    const uint8_t t1[8] = {0x50, 1, 2, 3, 4, 5, 6, 7};
    const uint8_t t2[8] = {0x50, 9, 9, 9, 9, 9, 9, 9};
    // The value text is cut to seven characters, so "123456789A" is kept as "1234567" and read as
    // 0x1234567. The entry number keeps its low 16 bits: 0x10003 becomes 3. The second entry names
    // the same target without a port.
    ASSERT_EQ(AddTargetToBeaconTargetList(port, t1, "123456789A", 1, 0), 0u);
    ASSERT_EQ(AddTargetToBeaconTargetList(nullptr, t1, "32", 2, 0), 0u);
    ASSERT_EQ(AddTargetToBeaconTargetList(port, t2, "On", 0x10003, 0), 0u);
    EXPECT_EQ(CountTargetInBeaconList(), 3u);
    BeaconTargetEntry *e = FindTargetInBeaconList(nullptr, t1);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->ValueText, "1234567");
    EXPECT_EQ(e->Value, 0x1234567u);
    EXPECT_EQ(e->EntryNumber, 1u);
    EXPECT_EQ(FindDeviceInFlashDeviceBeaconList(t2)->EntryNumber, 3u);
    EXPECT_EQ(FindDeviceInFlashDeviceBeaconList(t2)->Value, 0u); // not hexadecimal

    // A port whose names differ from the entry's changes nothing.
    CoreDevice *other = CreateNewDevice();
    // The port name matches the entry's and the node name doesn't (0x2F against 0x20); one
    // difference is enough to leave the entry alone.
    other->DevicePortProperty.WWPN[0] = 0x21;
    other->DeviceNodeProperty.WWNN[0] = 0x2F;
    UpdateEntryInBeaconTargetList(other, t2, "16");
    EXPECT_STREQ(FindTargetInBeaconList(nullptr, t2)->ValueText, "On");
    // Value texts are hexadecimal, so "16" becomes 0x16, which is 22.
    UpdateEntryInBeaconTargetList(port, t2, "16");
    EXPECT_EQ(FindTargetInBeaconList(nullptr, t2)->Value, 0x16u);
    // A null port skips the comparison of port names, and the first entry for the target is taken.
    UpdateEntryInBeaconTargetList(nullptr, t1, "8");
    EXPECT_EQ(FindTargetInBeaconList(nullptr, t1)->Value, 8u); // the first entry

    // One call removes one entry. The second entry for t1 stays and keeps its number 2, as numbers
    // aren't reassigned.
    DeleteBeaconEntryInBeaconTargetList(t1);
    EXPECT_EQ(CountTargetInBeaconList(), 2u);
    EXPECT_EQ(FindTargetInBeaconList(nullptr, t1)->EntryNumber, 2u);
    FreeBeaconTargetList();
    EXPECT_EQ(CountTargetInBeaconList(), 0u);
    EXPECT_EQ(g_BeaconTargetList, nullptr);
    CoreFree(port);
    CoreFree(other);
}
