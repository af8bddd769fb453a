// Fixture of the inventory tests: the access tests' scratch root over the
// simulated driver (no call trace), the simulated adapters of a fixture
// file (changed per test where needed), and device records opened on them
// the way the device database fills them.
#pragma once

#include <fcm/zastrel_ids.h>

#include "inventory/inventory.h"
#include "sim_test_base.h"

class InvTest : public SimTestBase {
public:
    // Ports of inventory-ports.json, by instance.
    enum { P8G = 0, P8G_NOSFP, P8G_SFPSPEED, P8G_DOWN3, P8G_FECMISMATCH, P8G_SFP8G, P8G_ODD, P16G, P32G, P64G, P4G };

protected:
    std::vector<CoreDevice *> devs_;

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "inventory";
        o.trace = false;
        o.sleep_scale = "0.001";
        make_root(o);
        if (HasFatalFailure())
            return;
        use(base());
    }

    void TearDown() override
    {
        WexoDeviceList *l = GetMyDeviceList();
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
        for (CoreDevice *d : devs_)
            CoreFree(d);
        SimTestBase::TearDown();
    }

    static json base() { return fixture("inventory-ports.json"); }

    // A device record of an opened port, as the device database builds it.
    CoreDevice *open_dev(uint32_t instance)
    {
        CoreDevice *d = CreateNewDevice();
        devs_.push_back(d);
        EXPECT_EQ(SDOpenDevice(instance, &d->DeviceHandle), 0u) << instance;
        d->DeviceInstance = instance;
        EXPECT_EQ(SDGetHbaDeviceChipProperty(d->DeviceHandle, &d->DeviceChipProperty), 0u);
        EXPECT_EQ(SDGetHbaDeviceNodeProperty(d->DeviceHandle, &d->DeviceNodeProperty), 0u);
        EXPECT_EQ(SDGetHbaDevicePortProperty(d->DeviceHandle, 0, &d->DevicePortProperty), 0u);
        EXPECT_EQ(SDGetHbaDeviceDriverProperty(d->DeviceHandle, &d->DeviceDriverProperty), 0u);
        SDGetBeaconControl(d->DeviceHandle, &d->DeviceBeaconState);
        return d;
    }

    // Appends a record to the command-line device list; TearDown empties
    // the list again.
    static void list_dev(CoreDevice *d)
    {
        WexoDeviceList *l = GetMyDeviceList();
        core_list_append(l->DeviceCount, l->DeviceHead, l->DeviceTail, d);
    }

    // A device record that no driver knows: chip kind from its PCI id.
    CoreDevice *bare_dev(uint16_t device_id)
    {
        CoreDevice *d = CreateNewDevice();
        devs_.push_back(d);
        d->DeviceChipProperty.DeviceId = device_id;
        d->DeviceHandle = 0x7777;
        d->DeviceInstance = 30;
        return d;
    }

    static CoreTarget target_with(const char *wwpn)
    {
        CoreTarget t;
        memset(&t, 0, sizeof(t));
        EXPECT_EQ(WWNatoi(wwpn, t.DiscTargetProperty.WWPN), 0u) << wwpn;
        return t;
    }
};
