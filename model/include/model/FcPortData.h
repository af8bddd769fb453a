// JSON record of one Fibre Channel port, an element of "FcPortList".
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortData(REQ, OPT)                                          \
    OPT(HostHandle, std::string, hostHandleIsSet)                                \
    OPT(PhyPortHandle, std::string, phyPortHandleIsSet)                          \
    OPT(HBAPortNumber, int32_t, hBAPortNumberIsSet)                              \
    OPT(TargetInfo, std::vector<std::string>, targetInfoIsSet)                   \
    OPT(TargetList, std::vector<std::string>, targetListIsSet)                   \
    OPT(ValidFWImage, std::vector<std::string>, validFWImageIsSet)               \
    OPT(HBADescription, std::string, hBADescriptionIsSet)                        \
    OPT(PhyPortNumber, int32_t, phyPortNumberIsSet)                              \
    OPT(PCIBusNumber, int32_t, pCIBusNumberIsSet)                                \
    OPT(PCIDeviceNumber, int32_t, pCIDeviceNumberIsSet)                          \
    OPT(PCIFunctionNumber, int32_t, pCIFunctionNumberIsSet)                      \
    OPT(DeviceNumber, int32_t, deviceNumberIsSet)                                \
    OPT(PortType, int32_t, portTypeIsSet)                                        \
    OPT(NodeName, std::string, nodeNameIsSet)                                    \
    OPT(PortName, std::string, portNameIsSet)                                    \
    OPT(PortID, std::string, portIDIsSet)                                        \
    OPT(HBAStatus, std::string, hBAStatusIsSet)                                  \
    OPT(HBATemperature, std::string, hBATemperatureIsSet)                        \
    OPT(ActualDataRate, std::string, actualDataRateIsSet)                        \
    OPT(SupportedSpeed, std::string, supportedSpeedIsSet)                        \
    OPT(PrincipalFabricWWN, std::string, principalFabricWWNIsSet)                \
    OPT(AdjacentFabricWWN, std::string, adjacentFabricWWNIsSet)                  \
    OPT(ChipModelName, std::string, chipModelNameIsSet)                          \
    OPT(ChipRevision, std::string, chipRevisionIsSet)                            \
    OPT(SerialNumber, std::string, serialNumberIsSet)                            \
    OPT(DriverVersion, std::string, driverVersionIsSet)                          \
    OPT(BIOSVersion, std::string, bIOSVersionIsSet)                              \
    OPT(RunningFirmwareVersion, std::string, runningFirmwareVersionIsSet)        \
    OPT(RunningMPIFirmwareVersion, std::string, runningMPIFirmwareVersionIsSet)  \
    OPT(RunningPEPFirmwareVersion, std::string, runningPEPFirmwareVersionIsSet)  \
    OPT(FCodeVersion, std::string, fCodeVersionIsSet)                            \
    OPT(FlashBIOSVersion, std::string, flashBIOSVersionIsSet)                    \
    OPT(EFIVersion, std::string, eFIVersionIsSet)                                \
    OPT(FlashFirmwareVersion, std::string, flashFirmwareVersionIsSet)            \
    OPT(MPIFirmwareVersion, std::string, mPIFirmwareVersionIsSet)                \
    OPT(PEPFirmwareVersion, std::string, pEPFirmwareVersionIsSet)                \
    OPT(ConnectionMode, int32_t, connectionModeIsSet)                            \
    OPT(PCIDeviceID, std::string, pCIDeviceIDIsSet)                              \
    OPT(VendorID, std::string, vendorIDIsSet)                                    \
    OPT(SubsystemDeviceID, std::string, subsystemDeviceIDIsSet)                  \
    OPT(SubsystemVendorID, std::string, subsystemVendorIDIsSet)                  \
    OPT(PCIeMaxBusWidth, std::string, pCIeMaxBusWidthIsSet)                      \
    OPT(PCIeNegotiatedWidth, std::string, pCIeNegotiatedWidthIsSet)              \
    OPT(PCIeMaxBusSpeed, std::string, pCIeMaxBusSpeedIsSet)                      \
    OPT(PCIeNegotiatedSpeed, std::string, pCIeNegotiatedSpeedIsSet)              \
    OPT(FwPreloadTablesVersion, std::string, fwPreloadTablesVersionIsSet)        \
    OPT(IsBootFromSAN, bool, isBootFromSANIsSet)                                 \
    OPT(FECSupport, std::string, fECSupportIsSet)                                \
    OPT(BBCRSupport, std::string, bBCRSupportIsSet)                              \
    OPT(BBCRConfiguredSCN, std::string, bBCRConfiguredSCNIsSet)                  \
    OPT(ConfigLockdown, std::string, configLockdownIsSet)                        \
    OPT(FirmwareUpdateLockdown, std::string, firmwareUpdateLockdownIsSet)        \
    OPT(MPILockdown, std::string, mPILockdownIsSet)                              \
    OPT(CongestionCurrentState, std::string, congestionCurrentStateIsSet)        \
    OPT(SecondsSinceLastEvent, std::string, secondsSinceLastEventIsSet)          \
    OPT(CongestionSeverity, std::string, congestionSeverityIsSet)                \
    OPT(FabricConnectionFlags, std::string, fabricConnectionFlagsIsSet)          \
    OPT(HostID, std::string, hostIDIsSet)                                        \
    OPT(HostNQN, std::string, hostNQNIsSet)                                      \
    OPT(VirtualLane, std::string, virtualLaneIsSet)

namespace server::model {

class FcPortData {
    FCM_MODEL_CLASS(FcPortData, FCM_FIELDS_FcPortData, ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortData)

} // namespace server::model
