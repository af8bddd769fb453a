// Fixture of the inventory tests: a temporary FCM_ROOT and sim state, the
// simulated adapters of a fixture file (changed per test where needed),
// and device records opened on them the way the device database fills
// them.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcm/zastrel_ids.h>

#include "inventory/inventory.h"
#include "xov_internal.h"

class InvTest : public ::testing::Test {
public:
    // Ports of inventory-ports.json, by instance.
    enum { P8G = 0, P8G_NOSFP, P8G_SFPSPEED, P8G_DOWN3, P8G_FECMISMATCH, P8G_SFP8G, P8G_ODD, P16G, P32G, P64G, P4G };

protected:
    using json = nlohmann::json;
    std::string dir_;
    std::vector<CoreDevice *> devs_;

    void SetUp() override
    {
        char tmpl[] = "/tmp/inventory-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("FCM_ROOT", dir_.c_str(), 1);
        setenv("XOV_SIM_STATE", (dir_ + "/sim.state").c_str(), 1);
        setenv("FCM_SLEEP_SCALE", "0.001", 1);
        use(base());
    }

    void TearDown() override
    {
        WexoDeviceList *l = GetMyDeviceList();
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
        for (CoreDevice *d : devs_)
            CoreFree(d);
        {
            XovLibLock lock(true);
            if (load_library_done)
                xovfcapi_unload_lib();
        }
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)!system(cmd.c_str());
    }

    static json base()
    {
        std::ifstream in(std::string(FCM_FIXTURES) + "/inventory-ports.json");
        std::stringstream ss;
        ss << in.rdbuf();
        return json::parse(ss.str());
    }

    void use(const json &desc)
    {
        std::string path = dir_ + "/adapters.json";
        std::ofstream(path) << desc.dump(2);
        setenv("XOV_SIM_ADAPTERS", path.c_str(), 1);
    }

    json state() const
    {
        std::ifstream in(dir_ + "/sim.state");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str().empty() ? json::object() : json::parse(ss.str());
    }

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
        d->Next = nullptr;
        d->Prev = l->DeviceTail;
        if (l->DeviceTail != nullptr)
            l->DeviceTail->Next = d;
        else
            l->DeviceHead = d;
        l->DeviceTail = d;
        l->DeviceCount++;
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
