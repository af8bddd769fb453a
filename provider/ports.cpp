// The port list: one caller-owned node per Fibre Channel port of the
// library's tree, its reduced identity form and the list of physical port
// handles.
#include "prvdr.h"
#include "prvdr_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace krbn_prvdr;
using namespace prvdr_list;

namespace {

constexpr size_t kComponentRecordSize = 252;

bool isVirtual(const ZeltaDevice *d)
{
    return d->DeviceNodeProperty.PortInterfaceType == 3;
}

template <size_t N>
void lockdownText(char (&field)[N], uint32_t code, uint8_t flag)
{
    if (code != 0)
        PrvdrStatusText(code, field, N);
    else
        put(field, flag == 1 ? "Enabled" : "Disabled");
}

// The 18-byte block after the adjacent fabric name, its first word reduced
// to the lowest bit set among the first three.
void propertyBlock(uint8_t (&out)[18], const ZeltaDevice *d)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&d->DevicePortProperty) +
                       offsetof(DevicePortProperty, AdjacentFabricWWN) + 8;
    memcpy(out, p, sizeof out);
    reduceFirstWord(out);
}

struct WorkRecords {
    ZeltaDevice *current = static_cast<ZeltaDevice *>(calloc(1, sizeof(ZeltaDevice)));
    ZeltaDevice *physical = static_cast<ZeltaDevice *>(calloc(1, sizeof(ZeltaDevice)));
    ~WorkRecords()
    {
        free(current);
        free(physical);
    }
    bool ok() const { return current != nullptr && physical != nullptr; }
};

bool startsOnline(const char *text)
{
    return strncmp(text, "Online", 6) == 0;
}

void fillPort(TSSR_ZELTA_PHYPORT *node, const AdapterEntry *a, const PhyPortEntry *port, ProtocolEntry *proto,
              ZeltaDevice *cur, const ZeltaDevice *lastPhysical, const TSSR_ZELTA_PHYPORT *firstVirtualNode)
{
    const bool virt = isVirtual(cur);
    ZeltaDevice *physFirst = &port->pProtocolList->pFirst->ZeltaDevice;

    if (virt) {
        node->IsVirtual = 1;
        uint32_t low = 0;
        KRBN_FC_PRVDR_GetVirtualPortHandle(&low, cur->DevicePortProperty.WWPN, 8);
        node->VirtualPortHandle = static_cast<uint64_t>(cur->DeviceHandle) << 32 | low;
        node->PhyPortHandle = KRBN_FC_PRVDR_GetPortHandle(lastPhysical);
    } else {
        node->PhyPortHandle = KRBN_FC_PRVDR_GetPortHandle(cur);
    }
    node->DeviceHandle = cur->DeviceHandle;
    const uint32_t kind = GetKZPType(cur);
    node->PhyPortNumber = cur->DeviceChipProperty.PortNumber;
    node->PCIBusNumber = cur->DeviceChipProperty.PciBus;
    node->SubSystemID = cur->DeviceChipProperty.SubSystemId;

    if (kind > 14)
        KRBN_FC_PRVDR_GetAdapterChipVersion(static_cast<uint16_t>(a->ChipRevision), kind, node->ChipRevision,
                                            sizeof node->ChipRevision);
    else
        put(node->ChipRevision, "N/A");
    const uint8_t topology = cur->DevicePortProperty.Topology;
    node->PortType = topology == 1 || topology == 2 ? topology : 0;
    memcpy(node->NodeName, cur->DeviceNodeProperty.WWNN, 8);
    memcpy(node->PortName, cur->DevicePortProperty.WWPN, 8);
    node->ConnectionMode = topology;
    memcpy(node->PortID, cur->DevicePortProperty.PortId, 3);
    memcpy(node->PrincipalFabricWWN, cur->DevicePortProperty.PrincipalFabricWWPN, 8);
    memcpy(node->AdjacentFabricWWN, cur->DevicePortProperty.AdjacentFabricWWN, 8);
    KRBN_FC_PRVDR_StrCopyN(node->SerialNumber, sizeof node->SerialNumber, a->SerialNumber, sizeof a->SerialNumber);
    putVersion(node->FCodeVersion, a->FCodeVersion);
    putVersion(node->EFIVersion, a->EFIVersion);
    putVersion(node->FlashBIOSVersion, a->FlashBIOSVersion);
    putVersion(node->FlashFirmwareVersion, a->FlashFirmwareVersion);
    put(node->MPIFirmwareVersion, "N/A");
    put(node->PEPFirmwareVersion, "N/A");

    // Later virtual ports of one physical port share the first one's answer.
    if (virt && firstVirtualNode != nullptr) {
        put(node->MPIFirmwareVersion, firstVirtualNode->MPIFirmwareVersion);
        put(node->PEPFirmwareVersion, firstVirtualNode->PEPFirmwareVersion);
    } else {
        uint8_t record[kComponentRecordSize] = {};
        if (ZELTA_GetFlashComponentVersion(cur, record) == 0 && kind > 23) {
            PrvdrVersionBytes(node->MPIFirmwareVersion, sizeof node->MPIFirmwareVersion, record + 49);
            if (kind != 24)
                PrvdrVersionBytes(node->PEPFirmwareVersion, sizeof node->PEPFirmwareVersion, record + 19);
        }
    }

    char driver[32] = {};
    KRBN_FC_PRVDR_GetDriverVersion(cur, nullptr, driver);
    put(node->DriverVersion, driver);
    GetKZPModelName(cur->DeviceChipProperty.DeviceId, node->ChipModelName, 255);
    node->ChipModelName[sizeof node->ChipModelName - 1] = '\0';
    PrvdrPrintableText(node->RunningFirmwareVersion, sizeof node->RunningFirmwareVersion,
                       physFirst->DeviceNodeProperty.FirmwareVersion);

    if (kind > 24) {
        const uint8_t *mpi = physFirst->DeviceNodeProperty.RunningMpiVersion;
        const uint8_t *pep = physFirst->DeviceNodeProperty.RunningPepVersion;
        snprintf(node->RunningMPIFirmwareVersion, sizeof node->RunningMPIFirmwareVersion, "%d.%02d.%02d", mpi[0],
                 mpi[1], mpi[2]);
        if (strstr(node->RunningMPIFirmwareVersion, "255.255") != nullptr)
            put(node->RunningMPIFirmwareVersion, "Not Running");
        snprintf(node->RunningPEPFirmwareVersion, sizeof node->RunningPEPFirmwareVersion, "%d.%02d.%02d", pep[0],
                 pep[1], pep[2]);
    } else {
        put(node->RunningMPIFirmwareVersion, "N/A");
        put(node->RunningPEPFirmwareVersion, "N/A");
    }

    propertyBlock(node->PortPropertyBlock, cur);
    node->DeviceNumber = cur->Instance;
    node->PCIDeviceNumber = proto->DeviceNumber;
    node->PCIFunctionNumber = proto->FunctionNumber;
    node->PortStatusCode = static_cast<uint8_t>(GetPortStatus(cur, node->HBAStatus, sizeof node->HBAStatus));
    uint8_t support = 0, scn = 0;
    if (ZELTA_FCGetBBCSupportInfo(cur, &support, &scn) == 0) {
        snprintf(node->BBCRSupport, sizeof node->BBCRSupport, "%u", support);
        snprintf(node->BBCRConfiguredSCN, sizeof node->BBCRConfiguredSCN, "%u", scn);
    } else {
        put(node->BBCRSupport, "N/A");
        put(node->BBCRConfiguredSCN, "N/A");
    }

    node->PCIDeviceID = cur->DeviceChipProperty.DeviceId;
    node->VendorID = a->VendorID;
    node->SubsystemDeviceID = cur->DeviceChipProperty.SubSystemId;
    node->SubsystemVendorID = cur->DeviceChipProperty.SubVendorId;
    uint16_t temperature[32] = {};
    if (ZELTA_GetAdapterAsicBoardTemperature(&proto->ZeltaDevice, temperature) == 0)
        snprintf(node->HBATemperature, sizeof node->HBATemperature, "%d",
                 static_cast<int32_t>(static_cast<int16_t>(temperature[0])));
    else
        put(node->HBATemperature, "N/A");

    memset(node->HBADescription, 0, sizeof node->HBADescription);
    ZELTA_GetFCAdapterDecription(physFirst, node->HBADescription, sizeof node->HBADescription);
    node->HBADescription[sizeof node->HBADescription - 1] = '\0';

    put(node->ConfigLockdown, "Option Unsupported on HBA");
    put(node->FirmwareUpdateLockdown, "Option Unsupported on HBA");
    put(node->MPILockdown, "Option Unsupported on HBA");
    if (kind > 24) {
        ZeltaLockdownStatus state;
        memset(&state, 0, sizeof state);
        // A failed query keeps the defaults: nothing was learnt.
        if (ZELTA_GetLockdownStatus(cur, &state) == 0) {
            lockdownText(node->ConfigLockdown, state.ConfigStatus, state.ConfigLocked);
            lockdownText(node->FirmwareUpdateLockdown, state.FirmwareStatus, state.FirmwareLocked);
            lockdownText(node->MPILockdown, state.MpiStatus, state.MpiLocked);
        }
    }

    if (virt)
        node->HBAPortNumber = cur->DeviceNodeProperty.VirtualPortId;
    else
        ZELTA_GetPortIndex(cur, &node->HBAPortNumber);
    uint8_t bootFromSan = 0;
    ZELTA_FCIsConfigureToBootFromSAN(cur, &bootFromSan);
    node->IsBootFromSAN = bootFromSan;

    char *preload = nullptr;
    uint32_t preloadLength = 0;
    if (ZELTA_GetFwPreloadTablesVersion(cur, &preload, &preloadLength) == 0 && preload != nullptr)
        KRBN_FC_PRVDR_StrCopyN(node->FwPreloadTablesVersion, sizeof node->FwPreloadTablesVersion, preload,
                               preloadLength < sizeof node->FwPreloadTablesVersion ? preloadLength
                                                                                   : sizeof node->FwPreloadTablesVersion);
    ZELTA_FreeMem(preload);

    if (isPCIExpressHBA(cur)) {
        const uint16_t cap = cur->DeviceChipProperty.PcieLinkCap;
        const uint16_t stat = cur->DeviceChipProperty.PcieLinkStat;
        GetPCIWidthString((cap >> 4) & 0x3F, node->PCIeMaxBusWidth);
        GetPCIWidthString((stat >> 4) & 0x3F, node->PCIeNegotiatedWidth);
        GetPCISpeedString(cap & 0xF, node->PCIeMaxBusSpeed);
        GetPCISpeedString(stat & 0xF, node->PCIeNegotiatedSpeed);
    } else {
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: HBA is not PCI Express", __func__, __LINE__);
    }

    KRBN_FC_PRVDR_GetPortPLWTStatsDetails(virt ? physFirst : cur, &node->Congestion);

    PrvdrPrintableText(node->BIOSVersion, sizeof node->BIOSVersion, cur->DeviceNodeProperty.OptionRomVersion);
    PrvdrNormaliseVersion(node->BIOSVersion, sizeof node->BIOSVersion);
    PrvdrNormaliseVersion(node->FlashBIOSVersion, sizeof node->FlashBIOSVersion);

    KRBN_FC_PRVDR_GetActualDataRate(cur, node->ActualDataRate, sizeof node->ActualDataRate);
    uint32_t maxSpeed = 0;
    KRBN_FC_PRVDR_GetSupportedSpeed(cur, kind, node->SupportedSpeed, sizeof node->SupportedSpeed, &maxSpeed);

    const bool online = startsOnline(node->HBAStatus);
    if (online) {
        KRBN_FC_PRVDR_StrCat(node->HBAStatus, sizeof node->HBAStatus, " ");
        KRBN_FC_PRVDR_StrCat(node->HBAStatus, sizeof node->HBAStatus, node->ActualDataRate);
    }
    const char *rate = node->ActualDataRate;
    if (online && (strcmp(rate, "2 Gbps") == 0 || strcmp(rate, "4 Gbps") == 0 || strcmp(rate, "8 Gbps") == 0)) {
        put(node->FECSupport, "Disabled");
    } else if (online && (strcmp(rate, "32 Gbps") == 0 || strcmp(rate, "64 Gbps") == 0)) {
        put(node->FECSupport, "Enabled");
    } else {
        uint32_t fec = 0;
        if (ZELTA_FCGetFECSupportInfo(cur, &fec) != 0)
            put(node->FECSupport, "N/A");
        else
            put(node->FECSupport, fec == 1 ? "Enabled" : "Disabled");
    }

    const NvmeHostInfo &nvme = cur->NVMeHostInfo;
    if (nvme.HostNqn[0] != '\0')
        KRBN_FC_PRVDR_StrCopyN(node->HostNQN, sizeof node->HostNQN, nvme.HostNqn, 255);
    else
        put(node->HostNQN, "N/A");
    bool idSet = false;
    for (uint8_t b : nvme.HostId)
        idSet = idSet || b != 0;
    if ((isBrandolHBA(cur) || isFenokHBA(cur) || isTulpHBA(cur)) && idSet) {
        for (unsigned i = 0; i < 16; i++)
            snprintf(node->HostID + 2 * i, sizeof node->HostID - 2 * i, "%02x", nvme.HostId[i]);
    } else {
        put(node->HostID, "N/A");
    }

    static const char *const kImages[5] = {"Firmware", "UEFI", "FCode", "BIOS", "VPD"};
    memset(node->ValidFWImage, 0, sizeof node->ValidFWImage);
    const uint32_t mask = cur->DeviceNodeProperty.OptionRomFlags;
    unsigned next = 0;
    for (unsigned bit = 0; bit < 5; bit++)
        if (mask & (1u << bit))
            put(node->ValidFWImage[next++], kImages[bit]);

    if (isTulpHBA(cur)) {
        const uint8_t lane = cur->DevicePortProperty.ScmV2Byte;
        put(node->VirtualLane, lane == 1 ? "Operational" : lane == 2 ? "Non-Operational" : "Disabled");
    } else {
        put(node->VirtualLane, "N/A");
    }
}

} // namespace

void KRBN_FC_PRVDR_FreePortList(TSSR_ZELTA_PHYPORT *list)
{
    freeNodes(list);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortList(uint32_t, TSSR_ZELTA_PHYPORT **listOut, uint32_t *countOut,
                                               uint8_t virtualPorts)
{
    PRVDR_ENTER();
    if (listOut == nullptr || countOut == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    *listOut = nullptr;
    *countOut = 0;
    KrbnFcTreeReadGuard tree;
    KrbnFcReadScope reads;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    WorkRecords work;
    if (root == nullptr || !work.ok()) {
        PRVDR_EXIT();
        return 0;
    }
    TSSR_ZELTA_PHYPORT *head = nullptr, *tail = nullptr;
    uint32_t count = 0;
    for (AdapterEntry *a = root->pFirst; a != nullptr; a = a->pNext) {
        if (a->pPhyPortList == nullptr)
            continue;
        for (PhyPortEntry *p = a->pPhyPortList->pFirst; p != nullptr; p = p->pNext) {
            if (p->pProtocolList == nullptr || p->pProtocolList->pFirst == nullptr)
                continue;
            const TSSR_ZELTA_PHYPORT *firstVirtual = nullptr;
            for (ProtocolEntry *e = p->pProtocolList->pFirst; e != nullptr; e = e->pNext) {
                if (!PrvdrIsFibreChannel(e))
                    continue;
                memcpy(work.current, &e->ZeltaDevice, sizeof(ZeltaDevice));
                const bool virt = isVirtual(work.current);
                if (!virt) {
                    memcpy(work.physical, work.current, sizeof(ZeltaDevice));
                    firstVirtual = nullptr;
                }
                if (virt != (virtualPorts != 0))
                    continue;
                TSSR_ZELTA_PHYPORT *node = newNode<TSSR_ZELTA_PHYPORT>();
                if (node == nullptr) {
                    LogWrite(KRBN_LOG_ERROR, "%s() <%d>: TSSR_ZELTA_PHYPORT  - Memory Allocation failed", __func__,
                             __LINE__);
                    KRBN_FC_PRVDR_FreePortList(head);
                    return KRBN_FC_PRVDR_NO_MEMORY;
                }
                append(head, tail, node);
                fillPort(node, a, p, e, work.current, work.physical, firstVirtual);
                if (virt && firstVirtual == nullptr)
                    firstVirtual = node;
                count++;
            }
        }
    }
    *listOut = head;
    *countOut = count;
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortListMinimal(uint32_t, TSSR_ZELTA_PHYPORT **listOut, uint32_t *countOut,
                                                      uint8_t virtualPorts)
{
    PRVDR_ENTER();
    if (listOut == nullptr || countOut == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    *listOut = nullptr;
    *countOut = 0;
    KrbnFcTreeReadGuard tree;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    ZeltaDevice *cur = static_cast<ZeltaDevice *>(malloc(sizeof(ZeltaDevice)));
    if (root == nullptr || cur == nullptr) {
        free(cur);
        PRVDR_EXIT();
        return 0;
    }
    TSSR_ZELTA_PHYPORT *head = nullptr, *tail = nullptr;
    uint32_t count = 0;
    uint64_t ownerHandle = 0;
    for (AdapterEntry *a = root->pFirst; a != nullptr; a = a->pNext) {
        if (a->pPhyPortList == nullptr)
            continue;
        for (PhyPortEntry *p = a->pPhyPortList->pFirst; p != nullptr; p = p->pNext) {
            if (p->pProtocolList == nullptr || p->pProtocolList->pFirst == nullptr)
                continue;
            for (ProtocolEntry *e = p->pProtocolList->pFirst; e != nullptr; e = e->pNext) {
                if (!PrvdrIsFibreChannel(e))
                    continue;
                memcpy(cur, &e->ZeltaDevice, sizeof(ZeltaDevice));
                const bool virt = isVirtual(cur);
                if (!virt)
                    ownerHandle = KRBN_FC_PRVDR_GetPortHandle(&p->pProtocolList->pFirst->ZeltaDevice);
                if (virt != (virtualPorts != 0))
                    continue;
                TSSR_ZELTA_PHYPORT *node = newNode<TSSR_ZELTA_PHYPORT>();
                if (node == nullptr) {
                    LogWrite(KRBN_LOG_ERROR, "%s() <%d>: TSSR_ZELTA_PHYPORT  - Memory Allocation failed", __func__,
                             __LINE__);
                    KRBN_FC_PRVDR_FreePortList(head);
                    free(cur);
                    return KRBN_FC_PRVDR_NO_MEMORY;
                }
                append(head, tail, node);
                if (virt) {
                    node->IsVirtual = 1;
                    memcpy(&node->VirtualPortHandle, cur->DevicePortProperty.WWPN, 8);
                    node->PhyPortHandle = ownerHandle;
                } else {
                    node->PhyPortHandle = KRBN_FC_PRVDR_GetPortHandle(cur);
                }
                node->PhyPortNumber = cur->DeviceChipProperty.PortNumber;
                node->PCIBusNumber = cur->DeviceChipProperty.PciBus;
                node->SubSystemID = cur->DeviceChipProperty.SubSystemId;
                node->ConnectionMode = cur->DevicePortProperty.Topology;
                memcpy(node->NodeName, cur->DeviceNodeProperty.WWNN, 8);
                memcpy(node->PortName, cur->DevicePortProperty.WWPN, 8);
                memcpy(node->PrincipalFabricWWN, cur->DevicePortProperty.PrincipalFabricWWPN, 8);
                memcpy(node->AdjacentFabricWWN, cur->DevicePortProperty.AdjacentFabricWWN, 8);
                memcpy(node->PortID, cur->DevicePortProperty.PortId, 3);
                count++;
            }
        }
    }
    free(cur);
    *listOut = head;
    *countOut = count;
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdatePhyPortList(const ZeltaDevice *device, TSSR_ZELTA_PHYPORT_HANDLE **list)
{
    if (device == nullptr || list == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    TSSR_ZELTA_PHYPORT_HANDLE *entry = newNode<TSSR_ZELTA_PHYPORT_HANDLE>();
    if (entry == nullptr)
        return KRBN_FC_PRVDR_NO_MEMORY;
    entry->PhyPortHandle = KRBN_FC_PRVDR_GetPortHandle(device);
    TSSR_ZELTA_PHYPORT_HANDLE **at = list;
    while (*at != nullptr)
        at = &(*at)->pNext;
    *at = entry;
    return 0;
}

void KRBN_FC_PRVDR_FreePhyPortsList(TSSR_ZELTA_PHYPORT_HANDLE *list)
{
    freeNodes(list);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPhyPorts(uint32_t, TSSR_ZELTA_PHYPORT_HANDLE **listOut)
{
    PRVDR_ENTER();
    if (listOut == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    *listOut = nullptr;
    KrbnFcTreeReadGuard tree;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    TSSR_ZELTA_PHYPORT_HANDLE *list = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (root != nullptr)
        forEachFcEntry(root, [&](ProtocolEntry *e) {
            if (!isVirtual(&e->ZeltaDevice))
                st = KRBN_FC_PRVDR_UpdatePhyPortList(&e->ZeltaDevice, &list);
            return st == 0;
        });
    if (st != 0) {
        KRBN_FC_PRVDR_FreePhyPortsList(list);
        return st;
    }
    *listOut = list;
    PRVDR_EXIT();
    return 0;
}
