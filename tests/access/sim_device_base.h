// The scratch root of SimTestBase with device records of the management
// library opened on the simulated ports, as the device database fills
// them, and the command-line device list they may be put on. The fixtures
// of the library's layers extend it; free_devs() in their TearDown empties
// the list and frees the records.
#pragma once

#include <string.h>

#include <vector>

#include "core/core.h"
#include "sim_test_base.h"

class SimDeviceBase : public SimTestBase {
protected:
    std::vector<CoreDevice *> devs_;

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
        return d;
    }

    // Appends a record to the command-line device list; free_devs() empties it.
    static void list_dev(CoreDevice *d)
    {
        WexoDeviceList *l = GetMyDeviceList();
        core_list_append(l->DeviceCount, l->DeviceHead, l->DeviceTail, d);
    }

    // Lists a record and its enabled adapter entry, as the command-line
    // handlers' support test expects.
    static void list_supported(CoreDevice *d)
    {
        list_dev(d);
        CoreAdapter *a = CreateNewAdapter();
        a->Instance = d->DeviceInstance;
        a->Handle = d->DeviceHandle;
        memcpy(a->WWNN, d->DeviceNodeProperty.WWNN, 8);
        memcpy(a->WWPN, d->DevicePortProperty.WWPN, 8);
        a->EnableStatus = 1;
        a->InterfaceType = 1;
        memcpy(a->SerialNo, d->DeviceNodeProperty.SerialNumber, sizeof(a->SerialNo) - 1);
        memcpy(a->Model, d->DeviceNodeProperty.Model, sizeof(a->Model) - 1);
        AddNewAdapterToAdapterList(a);
        CoreFree(a);
    }

    void free_devs()
    {
        WexoDeviceList *l = GetMyDeviceList();
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
        for (CoreDevice *d : devs_)
            CoreFree(d);
        devs_.clear();
    }
};
