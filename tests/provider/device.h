// Zero-filled device records with the ids a test names.
#pragma once

#include <cstring>
#include <memory>

#include <fcm/zastrel_ids.h>

#include "prvdr.h"

inline std::unique_ptr<ZeltaDevice> makeDevice(uint16_t deviceId, uint16_t ssvid = ZASTREL_PCI_VENDOR_ID,
                                               uint16_t ssdid = ZSUBSYS_DEFAULT)
{
    auto d = std::make_unique<ZeltaDevice>();
    memset(d.get(), 0, sizeof(ZeltaDevice));
    d->DeviceChipProperty.VendorId = ZASTREL_PCI_VENDOR_ID;
    d->DeviceChipProperty.DeviceId = deviceId;
    d->DeviceChipProperty.SubVendorId = ssvid;
    d->DeviceChipProperty.SubSystemId = ssdid;
    d->DeviceNodeProperty.PortInterfaceType = 1;
    return d;
}

inline void setText(char *field, size_t size, const char *text)
{
    memset(field, 0, size);
    strncpy(field, text, size - 1);
}
