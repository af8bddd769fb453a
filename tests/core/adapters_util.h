// Helpers of the adapter-list, classification and eligibility tests: port
// records built in the test, the command-line device list and adapter list
// emptied after each test.
#pragma once

#include <fcm/zastrel_ids.h>

#include <vector>

#include "test_util.h"

struct PortSpec {
    uint16_t device_id = ZDEV_32G_F1;
    uint16_t ssvid = ZASTREL_PCI_VENDOR_ID;
    uint16_t ssdid = ZSUBSYS_DEFAULT;
    uint16_t port_type = 1;
    uint8_t port_number = 1;
    uint8_t tag = 1; // last byte of both names
    const char *serial = "ZSN0001";
};

inline CoreDevice *make_port(const PortSpec &s)
{
    CoreDevice *d = make_device(s.tag);
    d->DeviceChipProperty.DeviceId = s.device_id;
    d->DeviceChipProperty.SubVendorId = s.ssvid;
    d->DeviceChipProperty.SubSystemId = s.ssdid;
    d->DeviceChipProperty.PortNumber = s.port_number;
    d->DeviceNodeProperty.PortInterfaceType = s.port_type;
    core_copy(d->DeviceNodeProperty.SerialNumber, 32, s.serial);
    return d;
}

// Appends a record to the command-line device list.
inline void add_to_my_list(CoreDevice *d)
{
    WexoDeviceList *l = GetMyDeviceList();
    core_list_append(l->DeviceCount, l->DeviceHead, l->DeviceTail, d);
}

inline CoreAdapter *make_entry(const CoreDevice *d)
{
    CoreAdapter *a = CreateNewAdapter();
    memcpy(a->WWNN, d->DeviceNodeProperty.WWNN, 8);
    memcpy(a->WWPN, d->DevicePortProperty.WWPN, 8);
    memcpy(a->PortId, d->DevicePortProperty.PortId, 3);
    core_copy(a->SerialNo, 32, d->DeviceNodeProperty.SerialNumber);
    a->InterfaceType = d->DeviceNodeProperty.PortInterfaceType;
    a->DeviceID = d->DeviceChipProperty.DeviceId;
    a->Instance = d->DeviceInstance;
    return a;
}

class AdapterListTest : public testing::Test {
  protected:
    void TearDown() override
    {
        WexoDeviceList *l = GetMyDeviceList();
        CloneFreeNLXDeviceList(l->DeviceHead);
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
        RemoveAllAdaptersFromAdapterList();
        capture([] { RemoveAllDevicesFromDeviceList(); });
    }
};
