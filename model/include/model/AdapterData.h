// JSON record of one adapter of a host, an element of "AdapterList".
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_AdapterData(REQ, OPT)                                          \
    OPT(HostHandle, std::string, isHostHandleSet)                                 \
    OPT(AdapterHandle, std::string, isAdapterHandleSet)                           \
    OPT(HBADescription, std::string, isHBADescriptionSet)                         \
    OPT(PortInfo, std::vector<std::string>, isPortInfoSet)                        \
    OPT(PortList, std::vector<int64_t>, isPortListSet)                            \
    OPT(SerialNumber, std::string, isSerialNumberSet)                             \
    OPT(Manufacturer, std::string, isManufacturerSet)                             \
    OPT(DeviceKZPID, std::string, isDeviceKZPIDSet)                               \
    OPT(AdapterType, int32_t, isAdapterTypeSet)                                   \
    OPT(PCIBusID, int32_t, isPCIBusIDSet)                                         \
    OPT(AdapterModel, std::string, isAdapterModelSet)                             \
    OPT(ChipRevision, std::string, isChipRevisionSet)                             \
    OPT(SubSystemID, std::string, isSubSystemIDSet)                               \
    OPT(VendorID, std::string, isVendorIDSet)                                     \
    OPT(DeviceID, std::string, isDeviceIDSet)                                     \
    OPT(SubVendorID, std::string, isSubVendorIDSet)                               \
    OPT(PhysicalPortCount, int32_t, isPhysicalPortCountSet)                       \
    OPT(FCodeVersion, std::string, isFCodeVersionSet)                             \
    OPT(FlashBIOSVersion, std::string, isFlashBIOSVersionSet)                     \
    OPT(EFIVersion, std::string, isEFIVersionSet)                                 \
    OPT(FlashFirmwareVersion, std::string, isFlashFirmwareVersionSet)             \
    OPT(ActiveFirmwareVersion, std::string, isActiveFirmwareVersionSet)           \
    OPT(FlashMultiBootVersion, std::string, isFlashMultiBootVersionSet)           \
    OPT(DriverVersion, std::string, isDriverVersionSet)                           \
    OPT(MPIFirmwareVersion, std::string, isMPIFirmwareVersionSet)                 \
    OPT(MPISoftROMVersion, std::string, isMPISoftROMVersionSet)                   \
    OPT(PEPFirmwareVersion, std::string, isPEPFirmwareVersionSet)                 \
    OPT(PEPSoftROMVersion, std::string, isPEPSoftROMVersionSet)                   \
    OPT(PEPBrdCfgVersion, std::string, isPEPBrdCfgVersionSet)                     \
    OPT(PreLoadFirmwareVersion, std::string, isPreLoadFirmwareVersionSet)         \
    OPT(FCBrdCfgVersion, std::string, isFCBrdCfgVersionSet)                       \
    OPT(PCIeSerdesVersion, std::string, isPCIeSerdesVersionSet)                   \
    OPT(FlashImageVersion, std::string, isFlashImageVersionSet)                   \
    OPT(FamilyFirmwareVersion, std::string, isFamilyFirmwareVersionSet)           \
    OPT(CrbinitVersion, std::string, isCrbinitVersionSet)                         \
    OPT(PegtuneVersion, std::string, isPegtuneVersionSet)                         \
    OPT(FirmwareUpdateLockdown, std::string, isFirmwareUpdateLockdownSet)

namespace server::model {

class AdapterData {
    FCM_MODEL_CLASS(AdapterData, FCM_FIELDS_AdapterData, ::fcm::model::DocumentForm)
};
FCM_MODEL_JSON_DECL(AdapterData)

} // namespace server::model
