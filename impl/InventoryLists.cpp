// The inventory's list rebuilds: one model per provider record, key by key.
// Each rebuild fills a list of its own caller, so concurrent requests never
// share a half-built list; the provider keeps the library's tree stable
// while it copies from it.
#include "impl/AdapterInitializer.h"

#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace server::common {

using server::impl::fieldText;
using server::impl::hexIdText;
using server::impl::portIdText;
using server::impl::wwnText;

namespace {

bool allZero(const uint8_t *bytes, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (bytes[i] != 0)
            return false;
    return true;
}

std::string fabricName(const uint8_t *wwn)
{
    return allZero(wwn, 8) ? std::string("Not connected") : wwnText(wwn);
}

std::string formatted(size_t size, const char *format, ...) __attribute__((format(printf, 2, 3)));
std::string formatted(size_t size, const char *format, ...)
{
    std::string text(size, '\0');
    va_list args;
    va_start(args, format);
    int n = vsnprintf(&text[0], size, format, args);
    va_end(args);
    text.resize(n < 0 ? 0 : (static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1));
    return text;
}

} // namespace

AdapterDataList AdapterInitializer::getAdapterDataList()
{
    IMPL_ENTER("getAdapterDataList");
    AdapterDataList list;
    TSSR_ZELTA_ADAPTER *adapters = nullptr;
    uint32_t count = 0;
    if (KRBN_FC_PRVDR_GetAdapterList(m_hostHandle, &adapters, &count) == 0) {
        for (const TSSR_ZELTA_ADAPTER *a = adapters; a != nullptr; a = a->pNext)
            fillAdapterData(a, list);
    }
    KRBN_FC_PRVDR_FreeAdapterList(adapters);
    IMPL_EXIT("getAdapterDataList");
    return list;
}

PortDataList AdapterInitializer::getPhyPortDataList()
{
    IMPL_ENTER("getPhyPortDataList");
    PortDataList list;
    TSSR_ZELTA_PHYPORT *ports = nullptr;
    uint32_t count = 0;
    if (KRBN_FC_PRVDR_GetPortList(m_hostHandle, &ports, &count, false) == 0) {
        for (const TSSR_ZELTA_PHYPORT *p = ports; p != nullptr; p = p->pNext)
            fillPhyPortData(p, list);
    }
    KRBN_FC_PRVDR_FreePortList(ports);
    IMPL_EXIT("getPhyPortDataList");
    return list;
}

TargetDataList AdapterInitializer::getTargetDataList()
{
    IMPL_ENTER("getTargetDataList");
    TargetDataList list;
    TSSR_ZELTA_TARGET *targets = nullptr;
    uint32_t count = 0;
    if (KRBN_FC_PRVDR_GetTargetList(m_hostHandle, &targets, &count) == 0) {
        for (const TSSR_ZELTA_TARGET *t = targets; t != nullptr; t = t->pNext)
            fillTargetData(t, list);
    }
    KRBN_FC_PRVDR_FreeTargetList(targets);
    IMPL_EXIT("getTargetDataList");
    return list;
}

LunDataList AdapterInitializer::getLunDataList()
{
    IMPL_ENTER("getLunDataList");
    LunDataList list;
    TSSR_ZELTA_TARGET_LUN *luns = nullptr;
    uint32_t count = 0;
    if (KRBN_FC_PRVDR_GetTargetLUNList(m_hostHandle, &luns, &count) == 0) {
        for (const TSSR_ZELTA_TARGET_LUN *l = luns; l != nullptr; l = l->pNext)
            fillLunData(l, list);
    }
    KRBN_FC_PRVDR_FreeTargetLUNList(luns);
    IMPL_EXIT("getLunDataList");
    return list;
}

void AdapterInitializer::fillAdapterData(const TSSR_ZELTA_ADAPTER *a, AdapterDataList &list)
{
    IMPL_ENTER("fillAdapterData");
    server::model::AdapterData data;
    const std::string description = fieldText(a->HBADescription);
    data.setHostHandle(std::to_string(m_hostHandle));
    data.setAdapterHandle(std::to_string(a->AdapterHandle));
    syslog(LOG_INFO, "HbaDescription = %s", description.c_str());
    syslog(LOG_INFO, "HbaDescription in string = %s", description.c_str());
    data.setHBADescription(description);
    data.setDeviceKZPID(fieldText(a->DeviceKZPID));
    data.setSerialNumber(fieldText(a->SerialNumber));
    data.setManufacturer(fieldText(a->Manufacturer));
    data.setAdapterType(static_cast<int32_t>(a->AdapterType));
    data.setAdapterModel(fieldText(a->AdapterModel));
    data.setActiveFirmwareVersion(fieldText(a->ActiveFirmwareVersion));
    data.setDeviceID(hexIdText(a->DeviceID));
    data.setPhysicalPortCount(static_cast<int32_t>(a->PhysicalPortCount));
    data.setChipRevision(fieldText(a->ChipRevision));
    data.setPCIBusID(a->PCIBusID);
    data.setSubSystemID(hexIdText(a->SubSystemID));
    data.setVendorID(hexIdText(a->VendorID));
    data.setSubVendorID(hexIdText(a->SubVendorID));
    data.setDriverVersion(fieldText(a->DriverVersion));
    data.setFlashBIOSVersion(fieldText(a->FlashBIOSVersion));
    data.setFCodeVersion(fieldText(a->FCodeVersion));
    data.setEFIVersion(fieldText(a->EFIVersion));
    data.setFlashFirmwareVersion(fieldText(a->FlashFirmwareVersion));
    data.setFlashMultiBootVersion(fieldText(a->FlashMultiBootVersion));
    data.setMPIFirmwareVersion(fieldText(a->MPIFirmwareVersion));
    data.setMPISoftROMVersion(fieldText(a->MPISoftROMVersion));
    data.setPEPFirmwareVersion(fieldText(a->PEPFirmwareVersion));
    data.setPEPSoftROMVersion(fieldText(a->PEPSoftROMVersion));
    data.setPEPBrdCfgVersion(fieldText(a->PEPBrdCfgVersion));
    data.setPreLoadFirmwareVersion(fieldText(a->PreLoadFirmwareVersion));
    data.setFCBrdCfgVersion(fieldText(a->FCBrdCfgVersion));
    data.setCrbinitVersion(fieldText(a->CrbinitVersion));
    data.setPegtuneVersion(fieldText(a->PegtuneVersion));
    data.setPCIeSerdesVersion(fieldText(a->PCIeSerdesVersion));
    data.setFlashImageVersion(fieldText(a->FlashImageVersion));
    data.setFamilyFirmwareVersion(fieldText(a->FamilyFirmwareVersion));

    std::vector<std::string> portInfo;
    std::vector<int64_t> portList;
    TSSR_ZELTA_PHYPORT *ports = nullptr;
    uint32_t count = 0;
    if (KRBN_FC_PRVDR_GetPortListOnAdapter(m_hostHandle, a->AdapterHandle, &ports, &count) == 0) {
        if (ports == nullptr) {
            portInfo.push_back("[No Port Found]");
            portList.push_back(0);
        }
        unsigned number = 1;
        for (const TSSR_ZELTA_PHYPORT *p = ports; p != nullptr; p = p->pNext, number++) {
            portInfo.push_back(formatted(255, "[KRBNFC_Port#%u, HostHandle=%u, PhyPortHandle=%llu]", number,
                                         m_hostHandle, static_cast<unsigned long long>(p->PhyPortHandle)));
            portList.push_back(static_cast<int64_t>(p->PhyPortHandle));
        }
    }
    KRBN_FC_PRVDR_FreePortList(ports);
    data.setPortInfo(portInfo);
    data.setPortList(portList);
    data.setFirmwareUpdateLockdown(fieldText(a->FirmwareUpdateLockdown));
    list.push_back(data);
    IMPL_EXIT("fillAdapterData");
}

void AdapterInitializer::fillPhyPortData(const TSSR_ZELTA_PHYPORT *p, PortDataList &list)
{
    static const char kName[] = "fillPhyPortData";
    IMPL_ENTER(kName);
    server::model::FcPortData data;
    data.setHostHandle(std::to_string(m_hostHandle));
    data.setPhyPortHandle(std::to_string(p->PhyPortHandle));
    data.setPhyPortNumber(static_cast<int32_t>(p->PhyPortNumber));
    data.setPCIBusNumber(static_cast<int32_t>(p->PCIBusNumber));
    data.setPortType(static_cast<int32_t>(p->PortType));
    data.setConnectionMode(static_cast<int8_t>(p->ConnectionMode));
    data.setHBAPortNumber(static_cast<int32_t>(p->HBAPortNumber));
    const std::string nodeName = wwnText(p->NodeName);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: NodeName = %s", kName, __LINE__, nodeName.c_str());
    data.setNodeName(nodeName);
    const std::string portName = wwnText(p->PortName);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: PortName = %s", kName, __LINE__, portName.c_str());
    data.setPortName(portName);
    data.setPortID(portIdText(p->PortID));
    const std::string principal = fabricName(p->PrincipalFabricWWN);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: PrincipalFabricWWN = %s", kName, __LINE__, principal.c_str());
    data.setPrincipalFabricWWN(principal);
    const std::string adjacent = fabricName(p->AdjacentFabricWWN);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: AdjacentFabricWWN = %s", kName, __LINE__, adjacent.c_str());
    data.setAdjacentFabricWWN(adjacent);
    const std::string description = fieldText(p->HBADescription, 253);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: HbaDescription = %s", kName, __LINE__, description.c_str());
    data.setHBADescription(description);
    const std::string rate = fieldText(p->ActualDataRate, 126);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: ActualDataRate = %s", kName, __LINE__, rate.c_str());
    data.setActualDataRate(rate);
    const std::string speeds = fieldText(p->SupportedSpeed, 126);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: SupportedSpeed = %s", kName, __LINE__, speeds.c_str());
    data.setSupportedSpeed(speeds);
    data.setFECSupport(fieldText(p->FECSupport, 15));
    data.setBBCRSupport(fieldText(p->BBCRSupport, 15));
    data.setBBCRConfiguredSCN(fieldText(p->BBCRConfiguredSCN, 15));
    data.setIsBootFromSAN(p->IsBootFromSAN != 0);
    data.setChipRevision(fieldText(p->ChipRevision, 15));
    data.setFwPreloadTablesVersion(fieldText(p->FwPreloadTablesVersion));
    data.setPCIeMaxBusWidth(fieldText(p->PCIeMaxBusWidth));
    data.setPCIeNegotiatedWidth(fieldText(p->PCIeNegotiatedWidth));
    data.setPCIeMaxBusSpeed(fieldText(p->PCIeMaxBusSpeed));
    data.setPCIeNegotiatedSpeed(fieldText(p->PCIeNegotiatedSpeed));
    data.setDeviceNumber(static_cast<int32_t>(p->DeviceNumber));
    data.setPCIDeviceNumber(static_cast<int32_t>(p->PCIDeviceNumber));
    data.setPCIFunctionNumber(static_cast<int32_t>(p->PCIFunctionNumber));
    data.setChipModelName(fieldText(p->ChipModelName));
    data.setDriverVersion(fieldText(p->DriverVersion));
    data.setSerialNumber(fieldText(p->SerialNumber));
    data.setBIOSVersion(fieldText(p->BIOSVersion));
    data.setRunningFirmwareVersion(fieldText(p->RunningFirmwareVersion));
    data.setRunningMPIFirmwareVersion(fieldText(p->RunningMPIFirmwareVersion));
    data.setRunningPEPFirmwareVersion(fieldText(p->RunningPEPFirmwareVersion));
    data.setFlashBIOSVersion(fieldText(p->FlashBIOSVersion));
    data.setFCodeVersion(fieldText(p->FCodeVersion));
    data.setEFIVersion(fieldText(p->EFIVersion));
    data.setFlashFirmwareVersion(fieldText(p->FlashFirmwareVersion));
    data.setMPIFirmwareVersion(fieldText(p->MPIFirmwareVersion));
    data.setPEPFirmwareVersion(fieldText(p->PEPFirmwareVersion));
    data.setPCIDeviceID(hexIdText(p->PCIDeviceID));
    data.setVendorID(hexIdText(p->VendorID));
    data.setSubsystemDeviceID(hexIdText(p->SubsystemDeviceID));
    data.setSubsystemVendorID(hexIdText(p->SubsystemVendorID));
    data.setHBATemperature(fieldText(p->HBATemperature));
    data.setHBAStatus(fieldText(p->HBAStatus));
    data.setConfigLockdown(fieldText(p->ConfigLockdown));
    data.setFirmwareUpdateLockdown(fieldText(p->FirmwareUpdateLockdown));
    data.setMPILockdown(fieldText(p->MPILockdown));

    std::vector<std::string> images;
    for (const auto &image : p->ValidFWImage) {
        std::string text = fieldText(image);
        if (!text.empty())
            images.push_back(text);
    }
    data.setValidFWImage(images);

    std::vector<std::string> targetInfo;
    std::vector<std::string> targetList;
    TSSR_ZELTA_TARGET *targets = nullptr;
    uint32_t count = 0;
    if (KRBN_FC_PRVDR_GetTargetListOnPort(m_hostHandle, p->PhyPortHandle, &targets, &count) == 0) {
        if (targets == nullptr) {
            targetInfo.push_back("N/A");
            targetList.push_back("N/A");
        }
        for (const TSSR_ZELTA_TARGET *t = targets; t != nullptr; t = t->pNext) {
            targetInfo.push_back(formatted(255, "[KRBNFC_PortTarget.HostHandle=%u,FCTargetHandle=%u]", m_hostHandle,
                                           t->TargetHandle));
            targetList.push_back(std::to_string(t->TargetHandle));
        }
    }
    KRBN_FC_PRVDR_FreeTargetList(targets);
    data.setTargetInfo(targetInfo);
    data.setTargetList(targetList);

    data.setCongestionCurrentState(fieldText(p->Congestion.CongestionCurrentState));
    data.setSecondsSinceLastEvent(fieldText(p->Congestion.SecondsSinceLastEvent));
    data.setCongestionSeverity(fieldText(p->Congestion.CongestionSeverity));
    data.setFabricConnectionFlags(fieldText(p->Congestion.FabricConnectionFlags));
    data.setHostID(fieldText(p->HostID));
    data.setHostNQN(fieldText(p->HostNQN));
    data.setVirtualLane(fieldText(p->VirtualLane));
    list.push_back(data);
    IMPL_EXIT(kName);
}

void AdapterInitializer::fillTargetData(const TSSR_ZELTA_TARGET *t, TargetDataList &list)
{
    IMPL_ENTER("fillTargetData");
    server::model::FcTargetData data;
    data.setHostHandle(std::to_string(m_hostHandle));
    data.setPortHandle(std::to_string(t->PortHandle));
    data.setTargetHandle(std::to_string(t->TargetHandle));
    data.setTargetID(static_cast<int16_t>(t->TargetID));
    data.setPath(static_cast<int16_t>(t->Path));
    data.setDeviceID(static_cast<int16_t>(t->DeviceID));
    data.setTargetType(static_cast<int16_t>(t->TargetType));
    data.setNodeWWN(wwnText(t->NodeWWN));
    data.setPortWWN(wwnText(t->PortWWN));
    data.setTargetVendorID(fieldText(t->TargetVendorID, 14));
    data.setTargetProductID(fieldText(t->TargetProductID, 30));
    data.setTargetRevision(fieldText(t->TargetRevision, 14));
    data.setSerialNumber(fieldText(t->SerialNumber, 126));
    data.setPortID(portIdText(t->PortID));
    data.setCongestionCurrentState(fieldText(t->CongestionCurrentState, 126));
    data.setTargetBaseLunNumber(static_cast<int16_t>(t->TargetBaseLunNumber));

    std::vector<std::string> lunInfo;
    std::vector<std::string> lunList;
    std::vector<std::string> nsInfo;
    std::vector<std::string> nsList;
    TSSR_ZELTA_TARGET_LUN *luns = nullptr;
    uint32_t scsiCount = 0;
    uint32_t nvmeCount = 0;
    if (KRBN_FC_PRVDR_GetTargetLunListToTarget(m_hostHandle, t->PortHandle, t->TargetHandle, &luns, &scsiCount,
                                               &nvmeCount) == 0) {
        const bool namespaces = luns != nullptr && nvmeCount > 0;
        for (const TSSR_ZELTA_TARGET_LUN *l = luns; l != nullptr; l = l->pNext) {
            std::string identity = formatted(
                256, "[KRBNFC_PortTargetLun.HostHandle=%u, PortHandle=%llu, Targethandle=%u, LunHandle=%u]",
                m_hostHandle, static_cast<unsigned long long>(t->PortHandle), t->TargetHandle, l->LunHandle);
            if (namespaces) {
                nsInfo.push_back(identity);
                nsList.push_back(formatted(32, "NSID_%u", l->LunHandle));
            } else {
                lunInfo.push_back(identity);
                lunList.push_back(formatted(32, "LUN_%u", l->LunHandle));
            }
        }
        if (lunInfo.empty()) {
            lunInfo.push_back("[No LUN found]");
            lunList.push_back("[N/A]");
        }
        if (nsInfo.empty()) {
            nsInfo.push_back("[No NVMe NS found]");
            nsList.push_back("[N/A]");
        }
    }
    KRBN_FC_PRVDR_FreeTargetLUNList(luns);
    data.setLunInfo(lunInfo);
    data.setLunList(lunList);
    data.setNamespaceInfo(nsInfo);
    data.setNamespaceList(nsList);

    data.setStorageNQN(fieldText(t->StorageNQN));
    data.setStorageControllerID(fieldText(t->StorageControllerID));
    data.setRemoteType(fieldText(t->RemoteType, 31));
    data.setSessionState(fieldText(t->SessionState, 31));
    data.setSecureMode(fieldText(t->SecureMode, 31));
    data.setRekeyCount(fieldText(t->RekeyCount, 31));
    data.setStatus(fieldText(t->Status));
    data.setLinkStatus(fieldText(t->LinkStatus));
    data.setVirtualLane(fieldText(t->VirtualLane));
    data.setIOThrottling(fieldText(t->IOThrottling));
    list.push_back(data);
    IMPL_EXIT("fillTargetData");
}

void AdapterInitializer::fillLunData(const TSSR_ZELTA_TARGET_LUN *l, LunDataList &list)
{
    IMPL_ENTER("fillLunData");
    server::model::FcLunData data;
    data.setHostHandle(std::to_string(m_hostHandle));
    data.setLunHandle(std::to_string(l->LunHandle));
    data.setTargetHandle(std::to_string(l->TargetHandle));
    data.setPortHandle(std::to_string(l->PortHandle));
    data.setLunID(fieldText(l->LunID));
    data.setNSID(fieldText(l->NSID));
    data.setDeviceType(fieldText(l->DeviceType));
    data.setSize(fieldText(l->Size));
    data.setLunVendorID(fieldText(l->LunVendorID));
    data.setLunProductID(fieldText(l->LunProductID));
    data.setLunRevision(fieldText(l->LunRevision));
    data.setLunOSSDeviceName(fieldText(l->LunOSSDeviceName));
    data.setWWULN(fieldText(l->WWULN));
    list.push_back(data);
    IMPL_EXIT("fillLunData");
}

} // namespace server::common
