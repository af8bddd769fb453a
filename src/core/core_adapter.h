// The command-line adapter list record and the management core services
// around it that the inventory reads: adapter-list operations, adapter
// classification, port index, driver capability tests and the
// command-line device-list lookups.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core_records.h"

struct CoreAdapter {
    uint32_t Instance;
    uint16_t OSInstance;
    uint32_t PhysicalPort;
    uint32_t Handle;
    uint8_t ConfigState;
    uint8_t PciDevice;
    uint8_t PciBus;
    uint8_t PciFunction;
    uint32_t BeaconState;
    uint32_t EnableStatus;
    uint16_t AdapterClass;
    uint16_t vPortId;
    uint16_t SSVID;
    uint16_t SSDID;
    uint16_t DeviceID;
    uint16_t ChipType;
    uint8_t WWNN[8];
    uint8_t WWPN[8];
    uint8_t MacAddress[6];
    char Model[32];
    char SerialNo[32];
    char WWPNText[24];
    char WWNNText[24];
    char Description[128];
    uint8_t PortId[3];
    uint16_t InterfaceType;
    uint16_t vSANId;
    uint16_t QoSType;
    uint16_t QoSBandwidthType;
    uint16_t QoSSettingLock;
    uint16_t QoSSettingEnable;
    uint16_t QoSVal;
    uint32_t PortSpeed;
    uint8_t *vPortWWPN[126];
    char AdapterStatus[32];
    uint32_t FlashAccess;
    CoreAdapter *Next;
    CoreAdapter *Prev;
};

struct CoreAdapterList {
    uint32_t AdapterCount;
    CoreAdapter *AdapterHead;
    CoreAdapter *AdapterTail;
};

static_assert(offsetof(CoreAdapter, PhysicalPort) == 8, "CoreAdapter");
static_assert(offsetof(CoreAdapter, ConfigState) == 16, "CoreAdapter");
static_assert(offsetof(CoreAdapter, BeaconState) == 20, "CoreAdapter");
static_assert(offsetof(CoreAdapter, WWNN) == 40, "CoreAdapter");
static_assert(offsetof(CoreAdapter, MacAddress) == 56, "CoreAdapter");
static_assert(offsetof(CoreAdapter, SerialNo) == 94, "CoreAdapter");
static_assert(offsetof(CoreAdapter, Description) == 174, "CoreAdapter");
static_assert(offsetof(CoreAdapter, PortId) == 302, "CoreAdapter");
static_assert(offsetof(CoreAdapter, InterfaceType) == 306, "CoreAdapter");
static_assert(offsetof(CoreAdapter, PortSpeed) == 320, "CoreAdapter");
static_assert(offsetof(CoreAdapter, vPortWWPN) == 328, "CoreAdapter");
static_assert(offsetof(CoreAdapter, AdapterStatus) == 1336, "CoreAdapter");
static_assert(offsetof(CoreAdapter, Next) == 1376, "CoreAdapter");
static_assert(sizeof(CoreAdapter) == 1392, "CoreAdapter");

// The command-line device list header: copies of the core records in
// adapter serial number order.
struct WexoDeviceList {
    uint32_t DeviceCount;
    CoreDevice *DeviceHead;
    CoreDevice *DeviceTail;
};

extern "C" {

// Command-line device list.
WexoDeviceList *GetMyDeviceList(void);
CoreDevice *FindDeviceInDeviceListByDeviceNumber(uint32_t instance);
CoreDevice *FindDeviceInDeviceListByDeviceWWPN(const uint8_t *wwpn);

// Adapter list.
CoreAdapterList *GetAdapterList(void);
CoreAdapter *CreateNewAdapter(void);
uint32_t AddAdapterToAdapterList(CoreAdapter *entry);
uint32_t DeleteAdapterNodeFromAdapterList(CoreAdapter *entry);
CoreAdapter *FindAdapterInAdapterList(CoreAdapter *entry);
CoreAdapter *FindAdapterInAdapterListByNLXDevice(const CoreDevice *dev);
CoreAdapter *FindAdapterInAdapterListByWWN(const uint8_t *wwpn);
CoreDevice *FindNLXDeviceInNLXDeviceList(uint32_t instance);
uint32_t GetNumberOfPortsOnThisHBA(const CoreDevice *dev);
uint32_t UpdateOtherPortDeviceNodeProperty(CoreDevice *dev, const DeviceNodeProperty *prop);
uint32_t GetPortIndex(const CoreDevice *dev);

// Adapter classification.
uint32_t isVirtualPortHBA(const CoreDevice *dev);
uint32_t isFCOeHBA(const CoreDevice *dev);
uint32_t isFCoECNA(const CoreDevice *dev);
uint32_t isEServerBladeCenterHBA(const CoreDevice *dev);
uint32_t isMezzHBA(const CoreDevice *dev);
uint32_t isOlvenarHBA(const CoreDevice *dev);
uint32_t isWandrelHBA(const CoreDevice *dev);
uint32_t isV9MHBA(const CoreDevice *dev);
uint32_t isKZPk1v3(const CoreDevice *dev);
uint32_t isPilbetHBA(const CoreDevice *dev);
uint32_t isSUNHBA(const CoreDevice *dev);
uint32_t isStrandvelAdapter(const CoreDevice *dev);
uint32_t isBrocadeFeatureUnSupportedAdapters(const CoreDevice *dev);
uint32_t isBrandol16GHBA(const CoreDevice *dev);
uint32_t isFenok16GHBA(const CoreDevice *dev);

// Driver and firmware capability tests.
uint32_t Get4GbAnd8GbKZPType(const CoreDevice *dev);
uint32_t isCurrDriverType(const CoreDevice *dev, const char *sub_type);
uint32_t isXOVCDriver(const CoreDevice *dev);
uint32_t isDriverWithSupportedSpeed(const CoreDevice *dev);
uint32_t isFirmwareWithFECSupport(const char *firmware);

// Preferences and NVRAM validity.
uint32_t WEXOPreferenceGetKeyValue(const char *key, int32_t mode);
uint32_t CoreIsValidNvram(const CoreDevice *dev, const uint8_t *image, uint32_t size);

} // extern "C"
