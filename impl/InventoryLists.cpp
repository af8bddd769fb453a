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
        for (const TSSR_ZELTA_ADAPTER *a = adapters; a != nullptr; a = a->Next)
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
        for (const TSSR_ZELTA_PHYPORT *p = ports; p != nullptr; p = p->Next)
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
        for (const TSSR_ZELTA_TARGET *t = targets; t != nullptr; t = t->Next)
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
        for (const TSSR_ZELTA_TARGET_LUN *l = luns; l != nullptr; l = l->Next)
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
    const std::string description = fieldText(a->Description);
    data.setHostHandle(std::to_string(m_hostHandle));
    data.setAdapterHandle(std::to_string(a->AdapterHandle));
    syslog(LOG_INFO, "HbaDescription = %s", description.c_str());
    syslog(LOG_INFO, "HbaDescription in string = %s", description.c_str());
    data.setHBADescription(description);
    data.setDeviceKZPID(fieldText(a->ChipModel));
    data.setSerialNumber(fieldText(a->SerialNumber));
    data.setManufacturer(fieldText(a->Manufacturer));
    data.setAdapterType(static_cast<int32_t>(a->AdapterType));
    data.setAdapterModel(fieldText(a->Model));
    data.setActiveFirmwareVersion(fieldText(a->ActiveFirmwareVersion));
    data.setDeviceID(hexIdText(a->DeviceId));
    data.setPhysicalPortCount(static_cast<int32_t>(a->PhysicalPortCount));
    data.setChipRevision(fieldText(a->ChipRevision));
    data.setPCIBusID(a->PciBusNumber);
    data.setSubSystemID(hexIdText(a->SubSystemId));
    data.setVendorID(hexIdText(a->VendorId));
    data.setSubVendorID(hexIdText(a->SubVendorId));
    data.setDriverVersion(fieldText(a->DriverVersion));
    data.setFlashBIOSVersion(fieldText(a->FlashBiosVersion));
    data.setFCodeVersion(fieldText(a->FCodeVersion));
    data.setEFIVersion(fieldText(a->EfiVersion));
    data.setFlashFirmwareVersion(fieldText(a->FlashFirmwareVersion));
    data.setFlashMultiBootVersion(fieldText(a->FlashMultiBootVersion));
    data.setMPIFirmwareVersion(fieldText(a->MpiFirmwareVersion));
    data.setMPISoftROMVersion(fieldText(a->MpiSoftRomVersion));
    data.setPEPFirmwareVersion(fieldText(a->PepFirmwareVersion));
    data.setPEPSoftROMVersion(fieldText(a->PepSoftRomVersion));
    data.setPEPBrdCfgVersion(fieldText(a->PepBoardConfigVersion));
    data.setPreLoadFirmwareVersion(fieldText(a->PreloadFirmwareVersion));
    data.setFCBrdCfgVersion(fieldText(a->FcBoardConfigVersion));
    data.setCrbinitVersion(fieldText(a->CrbInitVersion));
    data.setPegtuneVersion(fieldText(a->PegtuneVersion));
    data.setPCIeSerdesVersion(fieldText(a->PcieSerdesVersion));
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
        for (const TSSR_ZELTA_PHYPORT *p = ports; p != nullptr; p = p->Next, number++) {
            portInfo.push_back(formatted(255, "[KRBNFC_Port#%u, HostHandle=%u, PhyPortHandle=%llu]", number,
                                         m_hostHandle, static_cast<unsigned long long>(p->PortHandle)));
            portList.push_back(static_cast<int64_t>(p->PortHandle));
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
    data.setPhyPortHandle(std::to_string(p->PortHandle));
    data.setPhyPortNumber(static_cast<int32_t>(p->PortNumber));
    data.setPCIBusNumber(static_cast<int32_t>(p->PciBusNumber));
    data.setPortType(static_cast<int32_t>(p->PortType));
    data.setConnectionMode(static_cast<int8_t>(p->ConnectionMode));
    data.setHBAPortNumber(static_cast<int32_t>(p->HbaPortNumber));
    const std::string nodeName = wwnText(p->NodeWWN);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: NodeName = %s", kName, __LINE__, nodeName.c_str());
    data.setNodeName(nodeName);
    const std::string portName = wwnText(p->PortWWN);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: PortName = %s", kName, __LINE__, portName.c_str());
    data.setPortName(portName);
    data.setPortID(portIdText(p->PortId));
    const std::string principal = fabricName(p->PrincipalFabricWWN);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: PrincipalFabricWWN = %s", kName, __LINE__, principal.c_str());
    data.setPrincipalFabricWWN(principal);
    const std::string adjacent = fabricName(p->AdjacentFabricWWN);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: AdjacentFabricWWN = %s", kName, __LINE__, adjacent.c_str());
    data.setAdjacentFabricWWN(adjacent);
    const std::string description = fieldText(p->Description, 253);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: HbaDescription = %s", kName, __LINE__, description.c_str());
    data.setHBADescription(description);
    const std::string rate = fieldText(p->CurrentSpeed, 126);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: ActualDataRate = %s", kName, __LINE__, rate.c_str());
    data.setActualDataRate(rate);
    const std::string speeds = fieldText(p->SupportedSpeeds, 126);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: SupportedSpeed = %s", kName, __LINE__, speeds.c_str());
    data.setSupportedSpeed(speeds);
    data.setFECSupport(fieldText(p->FecSupport, 15));
    data.setBBCRSupport(fieldText(p->BbcrSupport, 15));
    data.setBBCRConfiguredSCN(fieldText(p->BbcrConfiguredScn, 15));
    data.setIsBootFromSAN(p->BootFromSan != 0);
    data.setChipRevision(fieldText(p->ChipRevision, 15));
    data.setFwPreloadTablesVersion(fieldText(p->PreloadTablesVersion));
    data.setPCIeMaxBusWidth(fieldText(p->PcieMaxWidth));
    data.setPCIeNegotiatedWidth(fieldText(p->PcieNegotiatedWidth));
    data.setPCIeMaxBusSpeed(fieldText(p->PcieMaxSpeed));
    data.setPCIeNegotiatedSpeed(fieldText(p->PcieNegotiatedSpeed));
    data.setDeviceNumber(static_cast<int32_t>(p->InstanceNumber));
    data.setPCIDeviceNumber(static_cast<int32_t>(p->PciDeviceNumber));
    data.setPCIFunctionNumber(static_cast<int32_t>(p->PciFunctionNumber));
    data.setChipModelName(fieldText(p->ChipModelName));
    data.setDriverVersion(fieldText(p->DriverVersion));
    data.setSerialNumber(fieldText(p->SerialNumber));
    data.setBIOSVersion(fieldText(p->BiosVersion));
    data.setRunningFirmwareVersion(fieldText(p->RunningFirmwareVersion));
    data.setRunningMPIFirmwareVersion(fieldText(p->RunningMpiFirmwareVersion));
    data.setRunningPEPFirmwareVersion(fieldText(p->RunningPepFirmwareVersion));
    data.setFlashBIOSVersion(fieldText(p->FlashBiosVersion));
    data.setFCodeVersion(fieldText(p->FCodeVersion));
    data.setEFIVersion(fieldText(p->EfiVersion));
    data.setFlashFirmwareVersion(fieldText(p->FlashFirmwareVersion));
    data.setMPIFirmwareVersion(fieldText(p->MpiFirmwareVersion));
    data.setPEPFirmwareVersion(fieldText(p->PepFirmwareVersion));
    data.setPCIDeviceID(hexIdText(p->PciDeviceId));
    data.setVendorID(hexIdText(p->VendorId));
    data.setSubsystemDeviceID(hexIdText(p->SubsystemDeviceId));
    data.setSubsystemVendorID(hexIdText(p->SubsystemVendorId));
    data.setHBATemperature(fieldText(p->Temperature));
    data.setHBAStatus(fieldText(p->PortState));
    data.setConfigLockdown(fieldText(p->ConfigLockdown));
    data.setFirmwareUpdateLockdown(fieldText(p->FirmwareUpdateLockdown));
    data.setMPILockdown(fieldText(p->MpiLockdown));

    std::vector<std::string> images;
    for (const auto &image : p->ValidFwImage) {
        std::string text = fieldText(image);
        if (!text.empty())
            images.push_back(text);
    }
    data.setValidFWImage(images);

    std::vector<std::string> targetInfo;
    std::vector<std::string> targetList;
    TSSR_ZELTA_TARGET *targets = nullptr;
    uint32_t count = 0;
    if (KRBN_FC_PRVDR_GetTargetListOnPort(m_hostHandle, p->PortHandle, &targets, &count) == 0) {
        if (targets == nullptr) {
            targetInfo.push_back("N/A");
            targetList.push_back("N/A");
        }
        for (const TSSR_ZELTA_TARGET *t = targets; t != nullptr; t = t->Next) {
            targetInfo.push_back(formatted(255, "[KRBNFC_PortTarget.HostHandle=%u,FCTargetHandle=%u]", m_hostHandle,
                                           t->TargetHandle));
            targetList.push_back(std::to_string(t->TargetHandle));
        }
    }
    KRBN_FC_PRVDR_FreeTargetList(targets);
    data.setTargetInfo(targetInfo);
    data.setTargetList(targetList);

    data.setCongestionCurrentState(fieldText(p->CongestionCurrentState));
    data.setSecondsSinceLastEvent(fieldText(p->SecondsSinceLastEvent));
    data.setCongestionSeverity(fieldText(p->CongestionSeverity));
    data.setFabricConnectionFlags(fieldText(p->FabricConnectionFlags));
    data.setHostID(fieldText(p->NvmeHostId));
    data.setHostNQN(fieldText(p->NvmeHostNqn));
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
    data.setTargetID(static_cast<int16_t>(t->TargetId));
    data.setPath(static_cast<int16_t>(t->Path));
    data.setDeviceID(static_cast<int16_t>(t->DeviceId));
    data.setTargetType(static_cast<int16_t>(t->TargetType));
    data.setNodeWWN(wwnText(t->NodeWWN));
    data.setPortWWN(wwnText(t->PortWWN));
    data.setTargetVendorID(fieldText(t->VendorId, 14));
    data.setTargetProductID(fieldText(t->ProductId, 30));
    data.setTargetRevision(fieldText(t->Revision, 14));
    data.setSerialNumber(fieldText(t->SerialNumber, 126));
    data.setPortID(portIdText(t->PortId));
    data.setCongestionCurrentState(fieldText(t->CongestionState, 126));
    data.setTargetBaseLunNumber(static_cast<int16_t>(t->BaseLunNumber));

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
        for (const TSSR_ZELTA_TARGET_LUN *l = luns; l != nullptr; l = l->Next) {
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

    data.setStorageNQN(fieldText(t->StorageNqn));
    data.setStorageControllerID(fieldText(t->StorageControllerId));
    data.setRemoteType(fieldText(t->RemoteType, 31));
    data.setSessionState(fieldText(t->SessionState, 31));
    data.setSecureMode(fieldText(t->SecureMode, 31));
    data.setRekeyCount(fieldText(t->RekeyCount, 31));
    data.setStatus(fieldText(t->Status));
    data.setLinkStatus(fieldText(t->LinkStatus));
    data.setVirtualLane(fieldText(t->VirtualLane));
    data.setIOThrottling(fieldText(t->IoThrottling));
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
    data.setLunID(fieldText(l->LunId));
    data.setNSID(fieldText(l->NamespaceId));
    data.setDeviceType(fieldText(l->DeviceType));
    data.setSize(fieldText(l->Size));
    data.setLunVendorID(fieldText(l->VendorId));
    data.setLunProductID(fieldText(l->ProductId));
    data.setLunRevision(fieldText(l->Revision));
    data.setLunOSSDeviceName(fieldText(l->OsDeviceName));
    data.setWWULN(fieldText(l->Wwuln));
    list.push_back(data);
    IMPL_EXIT("fillLunData");
}

} // namespace server::common
