// The initialize-time QoS pass inside real device-list builds over the
// simulated adapter, the model rebuilt after a refresh, and the QoS type
// checks and validation on hand-made adapter lists.
#include "qos_fixture.h"

namespace {

// vPorts 1, 2 and 3 of qos-vports.json end in 01, 02, 03; vPort 15 in 04.
class Adjust : public QoSSimTest {
  protected:
    void store(std::initializer_list<std::pair<uint8_t, StoredQoS>> values)
    {
        for (const auto &v : values)
            qos_stored()[v.first] = v.second;
    }
    std::vector<int> shares()
    {
        std::vector<int> out;
        for (uint8_t last : {1, 2, 3}) {
            CoreAdapter *r = record(last);
            out.push_back(r != nullptr ? (int16_t)r->QoSVal : -1);
        }
        return out;
    }
};

} // namespace

TEST_F(Adjust, BuildGivesVPortsBelow15TheirQoSAndMarksTheOthers)
{
    build();
    ASSERT_NE(nullptr, record(1));
    for (uint8_t last : {1, 2, 3}) {
        CoreAdapter *r = record(last);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(0, r->QoSSettingLock);
        EXPECT_EQ(0, r->QoSSettingEnable);
        EXPECT_EQ(last, r->vPortId);
        EXPECT_EQ(record(0, 0x21)->PhysicalPort, r->PhysicalPort);
    }
    CoreAdapter *v15 = record(4);
    ASSERT_NE(nullptr, v15);
    EXPECT_EQ(15, v15->vPortId);
    EXPECT_EQ(0, v15->QoSSettingLock);
    EXPECT_EQ(2, v15->QoSSettingEnable);
    EXPECT_EQ(0, v15->QoSVal);
    // Shares within 100 %: nothing is validated, no model is built.
    EXPECT_EQ(0u, QoSListInitialized);
}

TEST_F(Adjust, SharesAbove100AreBroughtBackWithinTheLimit)
{
    store({{1, {1, 50, 1, 0}}, {2, {1, 40, 1, 0}}, {3, {1, 30, 1, 0}}});
    build();
    EXPECT_EQ((std::vector<int>{40, 30, 30}), shares());
    EXPECT_EQ(1u, QoSListInitialized);
    CoreAdapter *third = record(3);
    EXPECT_EQ(1, third->QoSType);
    EXPECT_EQ(1, third->QoSBandwidthType);
    EXPECT_EQ(1, record(0, 0x21)->QoSType); // the physical port is by bandwidth now
    EXPECT_EQ(0, record(0, 0x21)->QoSVal);
    // The vPort outside QoS keeps its mark.
    EXPECT_EQ(2, record(4)->QoSSettingEnable);
}

TEST_F(Adjust, PriorityPortsAreLeftAlone)
{
    store({{1, {0, 50, 1, 0}}, {2, {0, 40, 1, 0}}, {3, {0, 30, 1, 0}}});
    build();
    EXPECT_EQ((std::vector<int>{50, 40, 30}), shares());
    EXPECT_EQ(0u, QoSListInitialized);
}

TEST_F(Adjust, RefreshBuildsTheModelFromTheNewList)
{
    store({{1, {1, 50, 1, 0}}, {2, {1, 40, 1, 0}}, {3, {1, 30, 1, 0}}});
    build();
    ASSERT_EQ((std::vector<int>{40, 30, 30}), shares());
    // The stored shares change; the refresh frees the old model.
    store({{1, {1, 20, 1, 0}}, {2, {1, 20, 1, 0}}, {3, {1, 20, 1, 0}}});
    capture([] {
        FreeMyDeviceList(1);
        CoreUninitialize();
        CoreInitializeDevices();
        BuildWEXODevices();
    });
    EXPECT_EQ(0u, QoSListInitialized);
    uint8_t w[8];
    wwpn_of(2, w);
    uint32_t changed = 0;
    EXPECT_EQ(0u, ValidateQoSTypeAndValue(w, 1, 25, &changed));
    EXPECT_EQ((std::vector<int>{20, 25, 20}), shares());
}

TEST_F(QoSListTest, PassCountsOnlyEnabledBandwidthVPortsBelow15)
{
    CoreDevice dev;
    CoreAdapter *p = phys_dev(dev);
    CoreAdapter *a = vport(p, 0, 1, 1, 50);
    CoreAdapter *b = vport(p, 1, 2, 1, 40);
    CoreAdapter *c = vport(p, 2, 15, 1, 90);   // outside QoS
    CoreAdapter *d = vport(p, 3, 4, 1, 30, 0, 0); // disabled
    p->PhysicalPort = 7;
    EXPECT_EQ(0u, AddjustVirtualPortsQoS(&dev));
    EXPECT_EQ(50, val(a));
    EXPECT_EQ(40, val(b));
    EXPECT_EQ(90, val(c));
    EXPECT_EQ(30, val(d));
    EXPECT_EQ(7u, d->PhysicalPort);
    EXPECT_EQ(0u, QoSListInitialized);
    EXPECT_EQ(8u, AddjustVirtualPortsQoS(nullptr));
    // No vPort QoS on chip kinds below 12 and on kind 13.
    dev.DeviceChipProperty.DeviceId = ZDEV_CNA_GEN1;
    a->QoSVal = 100;
    EXPECT_EQ(0u, AddjustVirtualPortsQoS(&dev));
    EXPECT_EQ(0u, QoSListInitialized);
}

TEST_F(QoSListTest, AShareOf1CrossingTheLimitIsValidatedNotReset)
{
    CoreDevice dev;
    CoreAdapter *p = phys_dev(dev);
    vport(p, 0, 1, 1, 60);
    vport(p, 1, 2, 1, 40);
    CoreAdapter *c = vport(p, 2, 3, 1, 1);
    EXPECT_EQ(0u, AddjustVirtualPortsQoS(&dev));
    EXPECT_EQ(1u, QoSListInitialized); // validated: the model was built
    EXPECT_EQ(1, val(c));
    EXPECT_EQ(100, (int16_t)GetAdapterList()->AdapterHead->Next->QoSVal + val(GetAdapterList()->AdapterHead->Next->Next) +
                       val(c));
}

TEST_F(QoSListTest, TypeChecksOverTheVPortWalk)
{
    CoreDevice dev;
    CoreAdapter *p = phys_dev(dev);
    vport(p, 0, 1, 0, 1);
    vport(p, 1, 2, 0, 3);
    uint32_t type = 0xAA;
    EXPECT_EQ(0u, IsQoSTypeChanged(&dev, &type, 0));
    EXPECT_EQ(0u, type);
    EXPECT_EQ(0u, DetectQoSTypeInconsistenciesPerHBA(&dev));
    EXPECT_EQ(0u, CheckVirtualPortsQoSType(&dev));
    CoreAdapter *bw = vport(p, 2, 3, 1, 20, 1, 1);
    EXPECT_EQ(1u, IsQoSTypeChanged(&dev, &type, 0));
    EXPECT_EQ(1u, type);
    EXPECT_EQ(1u, DetectQoSTypeInconsistenciesPerHBA(&dev));
    EXPECT_EQ(1u, CheckVirtualPortsQoSType(&dev));
    EXPECT_EQ(0u, GetCurrentAdapterQoSType(&dev));
    EXPECT_EQ(80u, GetRemainingPercentageBW(&dev));
    // A NULL slot ends the walks that stop there, not the others.
    CoreFree(p->vPortWWPN[1]);
    p->vPortWWPN[1] = nullptr;
    EXPECT_EQ(0u, DetectQoSTypeInconsistenciesPerHBA(&dev));
    EXPECT_EQ(1u, CheckVirtualPortsQoSType(&dev));
    vport(p, 3, 4, 1, 50, 1, 1);
    bw->QoSVal = 60;
    EXPECT_EQ(0u, GetRemainingPercentageBW(&dev));
    EXPECT_EQ(8u, GetRemainingPercentageBW(nullptr));
    EXPECT_EQ(8u, CheckVirtualPortsQoSType(nullptr));
    CoreAdapter *m = ModifyAdapterEntryQoSAdapterEntryQoS(&dev, 1, 0);
    EXPECT_EQ(p, m);
    EXPECT_EQ(1, p->QoSType);
}

TEST_F(QoSListTest, ValidationByPriorityAndByBandwidth)
{
    CoreAdapter *p = phys(1);
    CoreAdapter *a = vport(p, 0, 1, 0, 1);
    CoreAdapter *b = vport(p, 1, 2, 0, 5);
    uint32_t changed = 0;
    EXPECT_EQ(0u, ValidateQoSTypeAndValue(a->WWPN, 0xFFFF, 0, &changed));
    EXPECT_EQ(0u, QoSListInitialized);
    EXPECT_EQ(375u, ValidateQoSTypeAndValue(a->WWPN, 0, 2, &changed));
    EXPECT_EQ(0u, ValidateQoSTypeAndValue(a->WWPN, 0, 3, &changed));
    EXPECT_EQ(3, val(a));
    EXPECT_EQ(374u, ValidateQoSTypeAndValue(a->WWPN, 4, 3, &changed));
    uint8_t unknown[8] = {0x29, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(10u, ValidateQoSTypeAndValue(unknown, 1, 3, &changed));
    EXPECT_EQ(0u, ValidateQoSTypeAndValue(b->WWPN, 1, 60, &changed));
    EXPECT_EQ(1u, changed);
    EXPECT_EQ(1, b->QoSType);
    EXPECT_EQ(60, val(b));
    EXPECT_EQ(1, a->QoSType); // the whole port turned to bandwidth
    EXPECT_EQ(378u, ValidateQoSTypeAndValue(b->WWPN, 1, 101, &changed));
    // The automatic adjustment checks its own arguments first.
    EXPECT_EQ(0xFFFFFFFFu, AutoAdjustAndUpdateQoS(nullptr, 1, 10, &changed));
    EXPECT_EQ(17u, AutoAdjustAndUpdateQoS(b, 1, -1, &changed));
    b->QoSBandwidthType = 1;
    EXPECT_EQ(376u, AutoAdjustAndUpdateQoS(b, 1, 101, &changed));
    EXPECT_EQ(0u, AutoAdjustAndUpdateQoS(b, 1, 50, &changed));
    EXPECT_EQ(0xFFFFFFFFu, AutoAdjustAndUpdateQoS(b, 3, 50, &changed));
    EXPECT_EQ(0xFFFFFFFFu, AutoAdjustAndUpdateQoS(p, 1, 50, &changed)); // not a vPort of the model
}

TEST_F(QoSListTest, WholeModelCheckAgainstOneType)
{
    CoreAdapter *p = phys(1);
    CoreAdapter *a = vport(p, 0, 1, 0, 3);
    vport(p, 1, 2, 0, 5);
    EXPECT_EQ(0u, ValidateAndAdjustQoSList(a, 1, 30)); // no model yet
    InitializeQoSList();
    EXPECT_EQ(10u, ValidateAndAdjustQoSList(nullptr, 1, 30));
    // Priorities all valid: nothing to push.
    EXPECT_EQ(0u, ValidateAndAdjustQoSList(a, 0, 1));
    EXPECT_EQ(1, GetVirtualPort(a->WWPN)->QoSVal);
    // Another type must be pushed to the adapter, which needs the vPort's
    // core device: there is none in this list.
    EXPECT_EQ(283u, ValidateAndAdjustQoSList(a, 1, 30));
}
