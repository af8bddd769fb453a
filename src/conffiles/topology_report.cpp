// The host and switch topology of the command line: the fabric scan's
// elements turned into a print list without repeated switches, shown as
// text or XML, a switch-only list, a switch's IP address and a small local
// element list.
#include <stdio.h>
#include <string.h>

#include <string>

#include "topology_report.h"
#include "binding.h"
#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../core/core.h"
#include "../inventory/inventory.h"
#include "fcm/zastrel_ids.h"

InterConnectElement *g_ptrIEList = nullptr;
InterConnectElement *g_ptrIESwitchList = nullptr;
InterConnectLocalEntry *g_interConnectElementList = nullptr;
void *g_ptrTopologyList = nullptr;

namespace {

// Only the first 32 adapters of the HBA API are shown.
constexpr int kShownSlots = 32;
constexpr uint8_t kEPort = 132;
// The report shows at most this many characters of a switch address.
constexpr size_t kIpShown = 47;

const char kRule33[] = "=================================";
const char kRule29[] = "=============================";

using Code = InvCodeText;

// Switch ports: the fabric configuration server's codes.
const Code kPortStates[] = {{0, "Unknown"}, {1, "Online"}, {2, "Offline"}, {3, "Testing"}, {4, "Fault"}};
const Code kPortTypes[] = {{0, "Unknown"},  {1, "N_Port"},   {2, "NL_Port"},  {3, "F_NL Port"}, {127, "NX_Port"},
                           {129, "F_Port"}, {130, "FL_Port"}, {132, "E_Port"}, {133, "B_Port"}};
const Code kTxTypes[] = {{1, "Unknown"},
                         {2, "Long wave laser - LL (1550nm)"},
                         {3, "Short wave laser - SN (850nm)"},
                         {4, "Long wave laser Cost reduced - LC (1310nm)"},
                         {5, "Electrical - EL"}};
const Code kModuleTypes[] = {{1, "Unknown"},
                             {2, "Other"},
                             {3, "GBIC"},
                             {4, "Embedded"},
                             {5, "GLM"},
                             {6, "GBIC with serial number"},
                             {7, "GBIC without serial number"},
                             {8, "SFP"},
                             {9, "SFP without serial number"}};
// Adapter ports: the HBA API's codes.
const Code kSniaPortTypes[] = {{1, "Unknown"}, {2, "Other"},   {3, "Not Present"}, {4, "Unknown"},
                               {5, "N_Port"},  {6, "NL_Port"}, {7, "FL_Port"},     {8, "F_Port"},
                               {9, "E_Port"},  {10, "G_Port"}, {20, "L_Port"},     {21, "PTP"}};
const Code kSniaPortStates[] = {{1, "Unknown"}, {2, "Online"},  {3, "Offline"}, {4, "ByPassed"},
                                {5, "Diagnostics"}, {6, "LinkDown"}, {7, "Error"}, {8, "Loopback"}};
const Code kElementTypes[] = {{TOPO_SWITCH, "Switch"}, {TOPO_HUB, "Hub"}, {TOPO_BRIDGE, "Bridge"}};

const char *port_state(uint8_t c) { return inv_lookup(kPortStates, c, "Vendor specific/Reserved state"); }
const char *port_type(uint8_t c) { return inv_lookup(kPortTypes, c, "Vendor Specific/Reserved Port Type."); }
const char *tx_type(uint8_t c) { return inv_lookup(kTxTypes, c, "Reserved TX Port Type"); }
const char *module_type(uint8_t c) { return inv_lookup(kModuleTypes, c, "Reserved Module Type"); }

const char *beacon_text(uint32_t b)
{
    switch (b) {
    case 1: return "On";
    case 0: return "Off";
    case 100: return "Unsupported";
    default: return "Unknown";
    }
}

bool is_switch(const InterConnectElement *e)
{
    return e->Type == TOPO_SWITCH || e->Type == TOPO_HUB || e->Type == TOPO_BRIDGE;
}

// Bytes 2 and 3 of a name carry the first two bytes of the maker's OUI.
bool maker_prefix(const uint8_t *name) { return name[2] == ZASTREL_OUI_0 && name[3] == ZASTREL_OUI_1; }

std::string wwn(const uint8_t *n)
{
    char t[24];
    snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
    return t;
}

std::string text(const char *p, size_t n) { return std::string(p, strnlen(p, n)); }

// "label: value" with the label in a field of 25, an attached port's with
// a tab and a field of 23.
void field(const char *label, const std::string &value) { pb_console("%-25s: %s", label, value.c_str()); }
void att_field(const char *label, const std::string &value) { pb_console("\t%-23s: %s", label, value.c_str()); }

// A copy that shares the element's management addresses and ports.
InterConnectElement *shallow_copy(const InterConnectElement *e)
{
    InterConnectElement *c = static_cast<InterConnectElement *>(CoreZMalloc(sizeof(InterConnectElement)));
    if (c == nullptr)
        return nullptr;
    *c = *e;
    c->Next = nullptr;
    return c;
}

void append(InterConnectElement **head, InterConnectElement *c)
{
    InterConnectElement **at = head;
    while (*at != nullptr)
        at = &(*at)->Next;
    *at = c;
}

void free_copies(InterConnectElement **head)
{
    while (*head != nullptr) {
        InterConnectElement *c = *head;
        *head = c->Next;
        CoreFree(c);
    }
}

InterConnectElement *cell_head(void *cell) { return cell != nullptr ? *static_cast<InterConnectElement **>(cell) : nullptr; }

// What the report tells of one of this host's adapters.
struct LocalAdapter {
    std::string node, port, vendor, model, serial, alias, port_alias, driver, firmware, host;
    uint32_t devices = 0;

    explicit LocalAdapter(const CoreDevice *d)
    {
        node = wwn(d->DeviceNodeProperty.WWNN);
        port = wwn(d->DevicePortProperty.WWPN);
        vendor = text(d->DeviceNodeProperty.Manufacturer, sizeof(d->DeviceNodeProperty.Manufacturer));
        char work[80] = {0};
        StripEndWhiteSpace(text(d->DeviceNodeProperty.Model, sizeof(d->DeviceNodeProperty.Model)).c_str(), work);
        model = work;
        if (isSUNHBA(d) != 0 && model.find("-S") == std::string::npos)
            model += "-S";
        char sn[32] = {0};
        GetAdapterSerialNo(d, sn);
        serial = text(sn, sizeof(sn));
        char a[260] = {0};
        GetAdapterAlias(d, a, 0);
        alias = text(a, sizeof(a));
        char pa[260] = {0};
        GetAdapterAlias(d, pa, 1);
        port_alias = text(pa, sizeof(pa));
        driver = cleaned(d->DeviceNodeProperty.DriverVersion, sizeof(d->DeviceNodeProperty.DriverVersion));
        uint32_t stor = isStorPortDriverSpecificHBA(d);
        if (stor == 0)
            driver = "SCSI Miniport " + driver;
        else if (stor == 1)
            driver = "STOR Miniport " + driver;
        firmware = cleaned(d->DeviceNodeProperty.FirmwareVersion, sizeof(d->DeviceNodeProperty.FirmwareVersion));
        devices = d->TargetCount;
        const char *h = OSSGetHostName();
        host = h != nullptr ? h : "";
    }
    static std::string cleaned(const char *p, size_t n)
    {
        std::string raw = text(p, n);
        char out[80] = {0};
        CleanStr(raw.c_str(), out);
        return out;
    }
};

// The inquiry texts of an attached target: the device database's record
// when it has the target, else the attached-port record.
struct Inquiry {
    std::string vendor, product, revision, serial;
    explicit Inquiry(const InterConnectAttachedPort *a)
    {
        const CoreTarget *t = FindTarget(a->NodeName, a->PortName);
        if (t != nullptr) {
            const char *q = reinterpret_cast<const char *>(t->TargetInquiryData);
            vendor = text(q + 8, 8);
            product = text(q + 16, 16);
            revision = text(q + 32, 4);
            size_t n = t->TargetSerialLength < sizeof(t->TargetSerialNumber) ? t->TargetSerialLength
                                                                             : sizeof(t->TargetSerialNumber);
            serial = text(reinterpret_cast<const char *>(t->TargetSerialNumber), n);
        } else {
            vendor = text(a->Vendor, sizeof(a->Vendor));
            product = text(a->Product, sizeof(a->Product));
            revision = text(a->Revision, sizeof(a->Revision));
            serial = text(a->Serial, sizeof(a->Serial));
        }
    }
};

// The kind word of an attached port; the local adapter when it is one.
const char *attached_kind(const InterConnectAttachedPort *a, bool hba_element, uint8_t switch_port_type,
                          const CoreDevice **local)
{
    *local = nullptr;
    if (a->DeviceType == 1)
        return "Tape";
    if (a->DeviceType != TOPO_ADAPTER_PORT)
        return "Target";
    *local = FindNLXAPIAdapterByWWPN(a->PortName);
    if (*local != nullptr || hba_element)
        return "Initiator";
    if (switch_port_type == kEPort)
        return "ISL";
    return maker_prefix(a->PortName) ? "Initiator" : "Target";
}

void attached_text(InterConnectAttachedPort *a, bool hba_element, uint8_t switch_port_type)
{
    const CoreDevice *local = nullptr;
    const char *kind = attached_kind(a, hba_element, switch_port_type, &local);
    att_field("Target/Initiator", kind);
    if (a->DeviceType != TOPO_ADAPTER_PORT) {
        Inquiry q(a);
        att_field("Node Name", wwn(a->NodeName));
        att_field("Port Name", wwn(a->PortName));
        att_field("Vendor Id", q.vendor);
        att_field("Product Id", q.product);
        att_field("Product Revision", q.revision);
        att_field("Product Serial Number", q.serial);
        tavpPrint("");
        return;
    }
    if (local == nullptr) {
        att_field("Port Name", wwn(a->PortName));
        att_field("Host", hba_element ? "External Host" : "Data Unavailable");
        return;
    }
    memcpy(a->NodeName, local->DeviceNodeProperty.WWNN, 8);
    LocalAdapter l(local);
    att_field("Node Name", l.node);
    att_field("Port Name", wwn(a->PortName));
    att_field("Vendor Id", l.vendor);
    att_field("HBA Model", l.model);
    att_field("HBA Serial Number", l.serial);
    att_field("HBA Alias", l.alias);
    att_field("Port Alias", l.port_alias);
    att_field("Driver Version", l.driver);
    att_field("Firmware Version", l.firmware);
    att_field("Total Number of Devices", std::to_string(l.devices));
    att_field("Host", l.host);
}

void attached_banner()
{
    tavpPrint("  ========================");
    tavpPrint("  =  Attached Port       =");
    tavpPrint("  ========================");
}

void element_banner()
{
    tavpPrint(kRule33);
    tavpPrint("= InterConnect Element          =");
    tavpPrint(kRule33);
}

std::string ip_of(const InterConnectElement *e)
{
    char ip[kIpShown + 1] = {0};
    GetSwitchIP(e, ip);
    return ip;
}

std::string domain_text(const InterConnectElement *e)
{
    char t[24];
    snprintf(t, sizeof t, "%d (0x%x)", e->Domain, e->Domain);
    return t;
}

void switch_text(const InterConnectElement *e)
{
    element_banner();
    field("Type", inv_lookup(kElementTypes, e->Type, ""));
    field("World Wide Name", wwn(e->Name));
    field("Domain ID", domain_text(e));
    field("Management ID", std::to_string(e->MgmtId));
    if (e->Mgmt != nullptr)
        field("IP Address", ip_of(e));
    field("Beacon Status", beacon_text(e->Beacon));
    tavpPrint(kRule29);
    tavpPrint("= Port Information        =");
    tavpPrint(kRule29);
    for (InterConnectPort *p = e->Ports; p != nullptr; p = p->Next) {
        tavpPrint(kRule29);
        field("Physical Port Number", std::to_string((int32_t)p->PhysPort));
        tavpPrint(kRule29);
        field("  Port Name", wwn(p->PortName));
        field("  Port state", port_state(p->PortState));
        field("  Port Type", port_type(p->PortType));
        field("  TX Port Type", tx_type(p->TxType));
        field("  Port Module Type", module_type(p->ModuleType));
        if (p->Attached == nullptr)
            continue;
        attached_banner();
        for (InterConnectAttachedPort *a = p->Attached; a != nullptr; a = a->Next)
            attached_text(a, false, p->PortType);
    }
}

void hba_text(const InterConnectElement *e)
{
    element_banner();
    field("Type", "HBA");
    for (InterConnectPort *p = e->Ports; p != nullptr; p = p->Next) {
        const CoreDevice *d = FindNLXAPIAdapterByWWPN(p->PortName);
        if (d != nullptr) {
            LocalAdapter l(d);
            field("World Wide Node Name", l.node);
            field("World Wide Port Name", l.port);
            field("Vendor Id", l.vendor);
            field("HBA Model", l.model);
            field("HBA Serial Number", l.serial);
            field("HBA Alias", l.alias);
            field("Port Alias", l.port_alias);
            field("Driver Version", l.driver);
            field("Firmware Version", l.firmware);
            field("Total Number of Devices", std::to_string(l.devices));
            field("Host", l.host);
        } else {
            field("World Wide Node Name", wwn(p->NodeName));
            field("World Wide Port Name", wwn(p->PortName));
            field("Serial Number", text(e->Serial, sizeof(e->Serial)));
        }
        field("Number of Port", std::to_string(e->PortCount));
        field("Beacon status", beacon_text(e->Beacon));
        field("Port Type", inv_lookup(kSniaPortTypes, p->PortType, "Unknown"));
        field("Port State", inv_lookup(kSniaPortStates, p->PortState, "Unknown"));
        if (p->Attached == nullptr)
            continue;
        attached_banner();
        for (InterConnectAttachedPort *a = p->Attached; a != nullptr; a = a->Next)
            attached_text(a, true, p->PortType);
    }
}

// The XML form: one attribute a line.

using cli_xml::Line;

void xattr(const char *indent, const char *name, const std::string &value)
{
    Line().fixedf("%s%s=\"", indent, name).value(value.c_str()).fixed("\"").print();
}

void attached_xml(InterConnectAttachedPort *a, bool hba_element, uint8_t switch_port_type)
{
    const CoreDevice *local = nullptr;
    const char *kind = attached_kind(a, hba_element, switch_port_type, &local);
    pb_console("\t\t<AttachedPort Type=\"%s\">", kind);
    const char *in = "\t\t\t\t";
    if (a->DeviceType != TOPO_ADAPTER_PORT) {
        Inquiry q(a);
        pb_console("\t\t\t<%s", kind);
        xattr(in, "NodeName", wwn(a->NodeName));
        xattr(in, "PortName", wwn(a->PortName));
        xattr(in, "VendorId", q.vendor);
        xattr(in, "ProductId", q.product);
        xattr(in, "ProductRevision", q.revision);
        xattr(in, "ProductSerialNumber", q.serial);
    } else if (local == nullptr) {
        tavpPrint("\t\t\t<HBA");
        xattr(in, "PortName", wwn(a->PortName));
        xattr(in, "Host", hba_element ? "External Host" : "DataUnavailable");
    } else {
        memcpy(a->NodeName, local->DeviceNodeProperty.WWNN, 8);
        LocalAdapter l(local);
        tavpPrint("\t\t\t<HBA");
        xattr(in, "NodeName", l.node);
        xattr(in, "PortName", wwn(a->PortName));
        xattr(in, "VendorId", l.vendor);
        xattr(in, "Model", l.model);
        xattr(in, "SerialNumber", l.serial);
        xattr(in, "Alias", l.alias);
        xattr(in, "PortAlias", l.port_alias);
        xattr(in, "DriverVersion", l.driver);
        xattr(in, "FirmwareVersion", l.firmware);
        xattr(in, "TotalNumberOfDevices", std::to_string(l.devices));
        xattr(in, "Host", l.host);
    }
    tavpPrint("\t\t\t/>");
    tavpPrint("\t\t</AttachedPort>");
}

void switch_xml(const InterConnectElement *e)
{
    const char *type = inv_lookup(kElementTypes, e->Type, "");
    pb_console("<InterConnectElement Type=\"%s\">", type);
    pb_console("\t<%s", type);
    xattr("\t\t", "WWPN", wwn(e->Name));
    xattr("\t\t", "DomainID", domain_text(e));
    xattr("\t\t", "ManagementID", std::to_string(e->MgmtId));
    if (e->Mgmt != nullptr)
        xattr("\t\t", "IPAddress", ip_of(e));
    xattr("\t\t", "PortCount", std::to_string(e->PortCount));
    xattr("\t\t", "BeaconStatus", beacon_text(e->Beacon));
    tavpPrint("\t/>");
    tavpPrint("\t<PhysicalPortInformation>");
    for (InterConnectPort *p = e->Ports; p != nullptr; p = p->Next) {
        pb_console("\t<PhysicalPort Number=\"%d\">", (int32_t)p->PhysPort);
        tavpPrint("\t\t<Port");
        xattr("\t\t\t", "WWPN", wwn(p->PortName));
        xattr("\t\t\t", "State", port_state(p->PortState));
        xattr("\t\t\t", "Type", port_type(p->PortType));
        xattr("\t\t\t", "TXPortType", tx_type(p->TxType));
        xattr("\t\t\t", "ModuleType", module_type(p->ModuleType));
        tavpPrint("\t\t/>");
        for (InterConnectAttachedPort *a = p->Attached; a != nullptr; a = a->Next)
            attached_xml(a, false, p->PortType);
        tavpPrint("\t</PhysicalPort>");
    }
    tavpPrint("\t</PhysicalPortInformation>");
    tavpPrint("</InterConnectElement>");
}

void hba_xml(const InterConnectElement *e)
{
    tavpPrint("<InterConnectElement Type=\"HBA\">");
    for (InterConnectPort *p = e->Ports; p != nullptr; p = p->Next) {
        const CoreDevice *d = FindNLXAPIAdapterByWWPN(p->PortName);
        tavpPrint("\t<HBA");
        if (d != nullptr) {
            LocalAdapter l(d);
            xattr("\t\t", "WWNN", l.node);
            xattr("\t\t", "WWPN", l.port);
            xattr("\t\t", "VendorId", l.vendor);
            xattr("\t\t", "Model", l.model);
            xattr("\t\t", "SerialNumber", l.serial);
            xattr("\t\t", "Alias", l.alias.empty() ? " " : l.alias);
            xattr("\t\t", "PortAlias", l.port_alias);
            xattr("\t\t", "DriverVersion", l.driver);
            xattr("\t\t", "FirmwareVersion", l.firmware);
            xattr("\t\t", "Host", l.host);
            xattr("\t\t", "TotalNumberOfDevices", std::to_string(l.devices));
        } else {
            xattr("\t\t", "WWNN", wwn(p->NodeName));
            xattr("\t\t", "WWPN", wwn(p->PortName));
            xattr("\t\t", "SerialNumber", text(e->Serial, sizeof(e->Serial)));
        }
        xattr("\t\t", "NumberofPort", std::to_string(e->PortCount));
        xattr("\t\t", "BeaconStatus", beacon_text(e->Beacon));
        xattr("\t\t", "PortType", inv_lookup(kSniaPortTypes, p->PortType, "Unknown"));
        xattr("\t\t", "PortState", inv_lookup(kSniaPortStates, p->PortState, "Unknown"));
        tavpPrint("\t/>");
        for (InterConnectAttachedPort *a = p->Attached; a != nullptr; a = a->Next)
            attached_xml(a, true, p->PortType);
    }
    tavpPrint("</InterConnectElement>");
}

void report_failure(const char *text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, text, 0, 1, 1);
    else
        tavpPrint(text);
}

} // namespace

ZC_EXPORT uint32_t ShowHostTopology(void)
{
    if (WEXOGetFabricScanningOption() == 0) {
        report_failure("Topology support is currently disabled!");
        return 0;
    }
    if (bXmlOutPut == 0)
        tavpPrint("Scanning FC/FCoE HBAs and Devices. This process may take several minutes...\n");
    CleanupTopology();
    uint32_t rc = WEXOUpdateCoreDevices();
    if (rc != 0) {
        report_failure("Unable to retrieve host topology information !");
        return rc;
    }
    CopyHostTopology();
    PrintInterConnectElementList(bXmlOutPut != 0 ? 1 : 0);
    FreeInterConnectElementList();
    CleanupTopology();
    return 0;
}

ZC_EXPORT void CopyHostTopology(void)
{
    for (int i = 0; i < kShownSlots; i++)
        BuildHostTopology(g_topoArray[i]);
}

ZC_EXPORT void BuildHostTopology(void *cell)
{
    for (InterConnectElement *e = cell_head(cell); e != nullptr; e = e->Next)
        AddElementToInterConnectElementList(e);
}

ZC_EXPORT InterConnectElement *FindElementInInterConnectElementList(const InterConnectElement *element,
                                                                    InterConnectElement *head)
{
    if (element == nullptr)
        return nullptr;
    for (InterConnectElement *e = head; e != nullptr; e = e->Next)
        if (memcmp(e->Name, element->Name, 8) == 0)
            return e;
    return nullptr;
}

ZC_EXPORT InterConnectElement *AddElementToInterConnectElementList(const InterConnectElement *element)
{
    if (element == nullptr)
        return g_ptrIEList;
    // The first adapter that sees a switch decides which copy is shown.
    if (is_switch(element) && FindElementInInterConnectElementList(element, g_ptrIEList) != nullptr)
        return g_ptrIEList;
    InterConnectElement *c = shallow_copy(element);
    if (c == nullptr)
        return nullptr;
    if (!is_switch(element)) {
        for (const InterConnectPort *p = element->Ports; p != nullptr; p = p->Next) {
            memcpy(c->Name, p->PortName, 8);
            if (maker_prefix(p->PortName))
                c->Type = TOPO_HBA;
        }
    }
    append(&g_ptrIEList, c);
    return g_ptrIEList;
}

ZC_EXPORT void PrintElement(const InterConnectElement *element)
{
    if (element == nullptr)
        return;
    if (is_switch(element))
        switch_text(element);
    else if (element->Type == TOPO_HBA)
        hba_text(element);
}

ZC_EXPORT void XML_PrintElement(const InterConnectElement *element, uint32_t own_document)
{
    if (own_document != 0)
        XML_EmitMainHeader();
    if (element != nullptr) {
        if (is_switch(element))
            switch_xml(element);
        else if (element->Type == TOPO_HBA)
            hba_xml(element);
    }
    if (own_document != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
}

ZC_EXPORT void PrintInterConnectElementList(uint32_t mode)
{
    if (mode == 0) {
        for (const InterConnectElement *e = g_ptrIEList; e != nullptr; e = e->Next)
            PrintElement(e);
        return;
    }
    if (mode == 2)
        bXmlOutPut2 = 1;
    XML_EmitMainHeader();
    for (const InterConnectElement *e = g_ptrIEList; e != nullptr; e = e->Next)
        XML_PrintElement(e, 0);
    XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
}

ZC_EXPORT void FreeInterConnectElementList(void) { free_copies(&g_ptrIEList); }

ZC_EXPORT InterConnectElement *AddSwitchElementToInterConnectSwitchList(const InterConnectElement *element)
{
    if (element == nullptr || !is_switch(element) ||
        FindElementInInterConnectElementList(element, g_ptrIESwitchList) != nullptr)
        return g_ptrIESwitchList;
    InterConnectElement *c = shallow_copy(element);
    if (c == nullptr)
        return nullptr;
    append(&g_ptrIESwitchList, c);
    return g_ptrIESwitchList;
}

ZC_EXPORT void BuildSwitchOnlyTopology(void)
{
    for (int i = 0; i < kShownSlots; i++)
        for (InterConnectElement *e = cell_head(g_topoArray[i]); e != nullptr; e = e->Next)
            AddSwitchElementToInterConnectSwitchList(e);
}

ZC_EXPORT uint32_t GetNumberOfConnectSwitch(void)
{
    uint32_t n = 0;
    for (const InterConnectElement *e = g_ptrIESwitchList; e != nullptr; e = e->Next)
        n++;
    return n;
}

ZC_EXPORT void FreeInterConnectElementSwitchList(void) { free_copies(&g_ptrIESwitchList); }

// The address is read whole into a buffer of its full size; the caller
// gets at most 47 characters of it.
ZC_EXPORT uint32_t GetSwitchIP(const InterConnectElement *element, char *ip)
{
    if (element == nullptr || element->Mgmt == nullptr || ip == nullptr)
        return 1;
    char whole[sizeof(element->Mgmt->Entry) + 1] = {0};
    uint32_t rc = GetSwitchIPFromMA(element->Mgmt->Entry, whole);
    TrimBuf(whole, ' ');
    size_t n = strnlen(whole, kIpShown);
    memcpy(ip, whole, n);
    ip[n] = '\0';
    return rc;
}

ZC_EXPORT uint32_t InsertInterConnectElementToLocalList(const uint8_t *element_name, const uint8_t *device_name,
                                                        uint8_t extra)
{
    InterConnectLocalEntry *e = static_cast<InterConnectLocalEntry *>(CoreZMalloc(sizeof(InterConnectLocalEntry)));
    if (e == nullptr)
        return 0;
    if (element_name != nullptr)
        memcpy(e->ElementName, element_name, 8);
    if (device_name != nullptr)
        memcpy(e->DeviceName, device_name, 8);
    e->Extra = extra;
    InterConnectLocalEntry **at = &g_interConnectElementList;
    while (*at != nullptr)
        at = &(*at)->Next;
    *at = e;
    return 0;
}

ZC_EXPORT uint32_t DeleteEntryFromInterConnectElementLocalList(const uint8_t *element_name,
                                                               const uint8_t *device_name)
{
    if (element_name == nullptr || device_name == nullptr)
        return 0xFFFFFFFFu;
    uint16_t at = 0;
    for (InterConnectLocalEntry **link = &g_interConnectElementList; *link != nullptr; link = &(*link)->Next, at++) {
        InterConnectLocalEntry *e = *link;
        if (memcmp(e->ElementName, element_name, 8) == 0 && memcmp(e->DeviceName, device_name, 8) == 0) {
            *link = e->Next;
            CoreFree(e);
            return at;
        }
    }
    return 0xFFFFFFFFu;
}

ZC_EXPORT InterConnectLocalEntry *FindEntryFromInterConnectElementLocalList(const uint8_t *device_name)
{
    if (device_name == nullptr)
        return nullptr;
    for (InterConnectLocalEntry *e = g_interConnectElementList; e != nullptr; e = e->Next)
        if (memcmp(e->DeviceName, device_name, 8) == 0)
            return e;
    return nullptr;
}

ZC_EXPORT void FreeInterConnectElementLocalList(void)
{
    while (g_interConnectElementList != nullptr) {
        InterConnectLocalEntry *e = g_interConnectElementList;
        g_interConnectElementList = e->Next;
        CoreFree(e);
    }
}

ZC_EXPORT void GetConnectedSwitch(void *cell)
{
    int counter = 0;
    for (const InterConnectElement *e = cell_head(cell); e != nullptr; e = e->Next) {
        if (!is_switch(e))
            continue;
        counter++;
        if (FindEntryFromInterConnectElementLocalList(e->Name) != nullptr)
            continue;
        tavpPrint(kRule33);
        tavpPrint("= Connected Switch(es)          =");
        tavpPrint(kRule33);
        pb_console("%d - %s", counter, inv_lookup(kElementTypes, e->Type, ""));
        pb_console("    World Wide Name          : %s", wwn(e->Name).c_str());
        pb_console("    Domain ID                : %d (0x%x)", e->Domain, e->Domain);
        pb_console("    Management ID            : %d", e->MgmtId);
    }
}

ZC_EXPORT void CleanupTopologyList(void *cell)
{
    if (cell == nullptr)
        return;
    topo_free_elements(cell_head(cell));
    CoreFree(cell);
}

ZC_EXPORT void CleanupTopology(void)
{
    if (g_ptrTopologyList != nullptr)
        CleanupTopologyList(g_ptrTopologyList);
    g_ptrTopologyList = nullptr;
}
