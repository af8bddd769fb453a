// The fabric topology scan over the HBA API, answered by a canned fabric:
// the test program exports the HBA API calls the scan makes; while no
// fabric is set they pass on to the real library.
#include <dlfcn.h>
#include <time.h>

#include <hbaapi.h>

#include <map>
#include <optional>
#include <vector>

#include "test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Name = std::array<uint8_t, 8>;

struct CannedPort {
    Name wwnn, wwpn;
    bool attributes = true; // answered by name or by index
    std::optional<Bytes> inquiry; // none: the inquiry fails
    uint8_t sense_key = 0;
};

struct CannedAdapter {
    std::string name;
    Name wwnn, wwpn;
    std::string serial;
    uint32_t type = HBA_PORTTYPE_NPORT, state = HBA_PORTSTATE_ONLINE;
    std::vector<CannedPort> discovered;
};

// Accepted CT answers by command code and name (zero name: no name);
// the payload from byte 16 of the response.
struct CannedFabric {
    std::vector<CannedAdapter> adapters;
    std::map<std::pair<uint16_t, Name>, Bytes> ct;
    std::vector<CannedPort> ports; // known by port name
    int opened = 0, closed = 0;
    std::vector<std::string> inquiry_args;
};
CannedFabric *g_fabric = nullptr;

template <typename T> T next(const char *sym) { return reinterpret_cast<T>(dlsym(RTLD_NEXT, sym)); }

Name name_of(const HBA_WWN &w)
{
    Name n;
    memcpy(n.data(), w.wwn, 8);
    return n;
}

HBA_WWN wwn_of(const Name &n)
{
    HBA_WWN w;
    memcpy(w.wwn, n.data(), 8);
    return w;
}

const CannedAdapter *adapter(HBA_HANDLE h)
{
    return h >= 10 && h - 10 < g_fabric->adapters.size() ? &g_fabric->adapters[h - 10] : nullptr;
}

void fill_port(HBA_PORTATTRIBUTES *pa, const Name &wwnn, const Name &wwpn, uint32_t type, uint32_t state)
{
    memset(pa, 0, sizeof(*pa));
    pa->NodeWWN = wwn_of(wwnn);
    pa->PortWWN = wwn_of(wwpn);
    pa->PortType = type;
    pa->PortState = state;
}

} // namespace

extern "C" {

HBA_UINT32 HBA_GetNumberOfAdapters()
{
    if (g_fabric == nullptr)
        return next<HBA_UINT32 (*)()>("HBA_GetNumberOfAdapters")();
    return (HBA_UINT32)g_fabric->adapters.size();
}

HBA_STATUS HBA_GetAdapterName(HBA_UINT32 index, char *name)
{
    if (g_fabric == nullptr)
        return next<HBA_STATUS (*)(HBA_UINT32, char *)>("HBA_GetAdapterName")(index, name);
    if (index >= g_fabric->adapters.size())
        return HBA_STATUS_ERROR_ILLEGAL_INDEX;
    strcpy(name, g_fabric->adapters[index].name.c_str());
    return HBA_STATUS_OK;
}

HBA_HANDLE HBA_OpenAdapter(char *name)
{
    if (g_fabric == nullptr)
        return next<HBA_HANDLE (*)(char *)>("HBA_OpenAdapter")(name);
    for (size_t i = 0; i < g_fabric->adapters.size(); i++)
        if (g_fabric->adapters[i].name == name) {
            g_fabric->opened++;
            return (HBA_HANDLE)(10 + i);
        }
    return 0;
}

void HBA_CloseAdapter(HBA_HANDLE h)
{
    if (g_fabric == nullptr)
        return next<void (*)(HBA_HANDLE)>("HBA_CloseAdapter")(h);
    g_fabric->closed++;
}

HBA_STATUS HBA_GetAdapterAttributes(HBA_HANDLE h, HBA_ADAPTERATTRIBUTES *aa)
{
    if (g_fabric == nullptr)
        return next<HBA_STATUS (*)(HBA_HANDLE, HBA_ADAPTERATTRIBUTES *)>("HBA_GetAdapterAttributes")(h, aa);
    const CannedAdapter *a = adapter(h);
    if (a == nullptr)
        return HBA_STATUS_ERROR_INVALID_HANDLE;
    memset(aa, 0, sizeof(*aa));
    snprintf(aa->SerialNumber, sizeof(aa->SerialNumber), "%s", a->serial.c_str());
    return HBA_STATUS_OK;
}

HBA_STATUS HBA_GetAdapterPortAttributes(HBA_HANDLE h, HBA_UINT32 port, HBA_PORTATTRIBUTES *pa)
{
    if (g_fabric == nullptr)
        return next<HBA_STATUS (*)(HBA_HANDLE, HBA_UINT32, HBA_PORTATTRIBUTES *)>("HBA_GetAdapterPortAttributes")(
            h, port, pa);
    const CannedAdapter *a = adapter(h);
    if (a == nullptr || port != 0)
        return HBA_STATUS_ERROR_ILLEGAL_INDEX;
    fill_port(pa, a->wwnn, a->wwpn, a->type, a->state);
    pa->NumberofDiscoveredPorts = (HBA_UINT32)a->discovered.size();
    return HBA_STATUS_OK;
}

HBA_STATUS HBA_GetDiscoveredPortAttributes(HBA_HANDLE h, HBA_UINT32 port, HBA_UINT32 index, HBA_PORTATTRIBUTES *pa)
{
    if (g_fabric == nullptr)
        return next<HBA_STATUS (*)(HBA_HANDLE, HBA_UINT32, HBA_UINT32, HBA_PORTATTRIBUTES *)>(
            "HBA_GetDiscoveredPortAttributes")(h, port, index, pa);
    const CannedAdapter *a = adapter(h);
    if (a == nullptr || port != 0 || index >= a->discovered.size() || !a->discovered[index].attributes)
        return HBA_STATUS_ERROR_ILLEGAL_INDEX;
    fill_port(pa, a->discovered[index].wwnn, a->discovered[index].wwpn, HBA_PORTTYPE_NPORT, HBA_PORTSTATE_ONLINE);
    return HBA_STATUS_OK;
}

static const CannedPort *known_port(HBA_HANDLE h, const Name &wwpn)
{
    for (const CannedPort &p : g_fabric->ports)
        if (p.wwpn == wwpn)
            return &p;
    if (const CannedAdapter *a = adapter(h))
        for (const CannedPort &p : a->discovered)
            if (p.wwpn == wwpn)
                return &p;
    return nullptr;
}

HBA_STATUS HBA_GetPortAttributesByWWN(HBA_HANDLE h, HBA_WWN wwpn, HBA_PORTATTRIBUTES *pa)
{
    if (g_fabric == nullptr)
        return next<HBA_STATUS (*)(HBA_HANDLE, HBA_WWN, HBA_PORTATTRIBUTES *)>("HBA_GetPortAttributesByWWN")(h, wwpn,
                                                                                                           pa);
    const CannedPort *p = known_port(h, name_of(wwpn));
    if (p == nullptr || !p->attributes)
        return HBA_STATUS_ERROR_ILLEGAL_WWN;
    fill_port(pa, p->wwnn, p->wwpn, HBA_PORTTYPE_NPORT, HBA_PORTSTATE_ONLINE);
    return HBA_STATUS_OK;
}

HBA_STATUS HBA_SendScsiInquiry(HBA_HANDLE h, HBA_WWN wwpn, HBA_UINT64 lun, HBA_UINT8 evpd, HBA_UINT32 page,
                               void *rsp, HBA_UINT32 rsp_len, void *sense, HBA_UINT32 sense_len)
{
    if (g_fabric == nullptr)
        return next<HBA_STATUS (*)(HBA_HANDLE, HBA_WWN, HBA_UINT64, HBA_UINT8, HBA_UINT32, void *, HBA_UINT32, void *,
                                   HBA_UINT32)>("HBA_SendScsiInquiry")(h, wwpn, lun, evpd, page, rsp, rsp_len, sense,
                                                                       sense_len);
    char args[64];
    snprintf(args, sizeof(args), "%llu %u %u %u %u", (unsigned long long)lun, evpd, page, rsp_len, sense_len);
    g_fabric->inquiry_args.push_back(args);
    const CannedPort *p = known_port(h, name_of(wwpn));
    if (p == nullptr || !p->inquiry)
        return HBA_STATUS_ERROR_NOT_A_TARGET;
    memcpy(rsp, p->inquiry->data(), std::min<size_t>(rsp_len, p->inquiry->size()));
    if (sense_len > 2)
        static_cast<uint8_t *>(sense)[2] = p->sense_key;
    return HBA_STATUS_OK;
}

HBA_STATUS HBA_SendCTPassThruV2(HBA_HANDLE h, HBA_WWN port, void *req, HBA_UINT32 req_len, void *rsp,
                                HBA_UINT32 *rsp_len)
{
    if (g_fabric == nullptr)
        return next<HBA_STATUS (*)(HBA_HANDLE, HBA_WWN, void *, HBA_UINT32, void *, HBA_UINT32 *)>(
            "HBA_SendCTPassThruV2")(h, port, req, req_len, rsp, rsp_len);
    const CannedAdapter *a = adapter(h);
    const uint8_t *q = static_cast<const uint8_t *>(req);
    if (a == nullptr || name_of(port) != a->wwpn || req_len < 16 || q[4] != 0xFA || q[5] != 0x01)
        return HBA_STATUS_ERROR_ARG;
    uint16_t cmd = (uint16_t)(q[8] << 8 | q[9]);
    Name n{};
    if (req_len >= 24)
        memcpy(n.data(), q + 16, 8);
    uint8_t *r = static_cast<uint8_t *>(rsp);
    uint32_t room = *rsp_len;
    memset(r, 0, std::min<uint32_t>(room, 16));
    auto it = g_fabric->ct.find({cmd, n});
    bool found = it != g_fabric->ct.end() && n != Name{};
    if (cmd == 0x0101) // the element list goes by adapter
        it = g_fabric->ct.find({cmd, a->wwpn}), found = it != g_fabric->ct.end();
    r[8] = 0x80;
    r[9] = found ? 0x02 : 0x01;
    if (!found) {
        r[13] = 9;
        return HBA_STATUS_OK;
    }
    size_t n_copy = std::min<size_t>(room - 16, it->second.size());
    memcpy(r + 16, it->second.data(), n_copy);
    *rsp_len = (HBA_UINT32)(16 + n_copy);
    return HBA_STATUS_OK;
}

} // extern "C"

namespace {

// The records of the topology table, as laid out by the scan.
struct MgmtRec {
    uint8_t Entry[255];
    uint8_t Pad;
    MgmtRec *Next;
};
struct AttachedRec {
    uint8_t PortName[8], NodeName[8], Pad1[3], DeviceType, Qualifier, Modifier;
    char Vendor[8], Product[16], Revision[4], Serial[64];
    uint8_t Pad2[2];
    uint32_t Beacon;
    AttachedRec *Next;
};
struct PortRec {
    uint8_t Names[16], Type[4];
    uint32_t PhysPort;
    uint8_t Pad[8];
    AttachedRec *Attached;
    PortRec *Next;
};
struct Switch {
    uint8_t Name[8], Type, Domain, Pad1[10];
    uint32_t PortCount;
    char Serial[64];
    uint32_t Beacon;
    uint8_t Pad2[4];
    MgmtRec *Mgmt;
    PortRec *Ports;
    Switch *Next;
};
static_assert(sizeof(Switch) == 120 && sizeof(PortRec) == 48 && sizeof(AttachedRec) == 128 && sizeof(MgmtRec) == 264, "records");

Name nm(uint8_t a, uint8_t b, uint8_t c) { return {a, 0x00, 0x00, 0x0a, 0xf5, 0xc1, b, c}; }

Bytes be32(uint32_t v) { return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}; }

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes bytes(const Name &n) { return Bytes(n.begin(), n.end()); }

// A count and 12-byte entries of a name and three type bytes.
Bytes list(uint32_t count, std::initializer_list<std::pair<Name, Bytes>> entries)
{
    Bytes out = be32(count);
    for (const auto &e : entries) {
        Bytes b = cat({bytes(e.first), e.second});
        b.resize(12);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

Bytes inquiry(uint8_t b0, uint8_t b1, const char *ids)
{
    Bytes b(36, 0);
    b[0] = b0;
    b[1] = b1;
    memcpy(&b[8], ids, 28);
    return b;
}

std::string str(const uint8_t *p) { return std::string((const char *)p, 8); }
std::string str(const Name &n) { return std::string((const char *)n.data(), 8); }

template <typename T> std::vector<T *> chain(T *p)
{
    std::vector<T *> out;
    for (; p != nullptr; p = p->Next)
        out.push_back(p);
    return out;
}

std::vector<Switch *> switches(int n)
{
    return g_topoArray[n] != nullptr ? chain(*static_cast<Switch **>(g_topoArray[n])) : std::vector<Switch *>{};
}

// Adapters: 0 on a fabric of two switches; 1 attached directly; 2 a
// virtual port; 3 on a fabric whose counts run past every buffer.
const Name kA0 = nm(0x21, 0xfe, 0x01), kA1 = nm(0x21, 0xfe, 0x02), kA2 = nm(0x21, 0xfe, 0x03), kA3 = nm(0x21, 0xfe, 0x04);
const Name kS1 = nm(0x10, 0x01, 0x00), kS2 = nm(0x10, 0x02, 0x00), kS9 = nm(0x10, 0x09, 0x00);
const Name kP1 = nm(0x20, 0x01, 0x01), kP2 = nm(0x20, 0x01, 0x02), kP9 = nm(0x20, 0x09, 0x01);
const Name kT1 = nm(0x50, 0xb0, 0x01), kT2 = nm(0x50, 0xb0, 0x02);
const Name kD0 = nm(0x50, 0xd0, 0x00), kD1 = nm(0x50, 0xd0, 0x01), kD2 = nm(0x50, 0xd0, 0x02);

class TopologyScan : public testing::Test {
  protected:
    CannedFabric fabric;
    CoreDevice *a1 = nullptr;

    void SetUp() override
    {
        const char *disk = "ZASTREL ZT-ARRAY-9000   0102";
        fabric.adapters = {
            {"zt-a0", nm(0x20, 0xfe, 0x01), kA0, "ZCF0401", HBA_PORTTYPE_NPORT, HBA_PORTSTATE_ONLINE, {}},
            {"zt-a1", nm(0x20, 0xfe, 0x02), kA1, "ZCF0402", HBA_PORTTYPE_PTP, HBA_PORTSTATE_LINKDOWN,
             {{nm(0x50, 0xd0, 0xff), kD0, true, inquiry(0x23, 0x90, disk), 0},
              {Name{}, kD1, false, std::nullopt, 0},
              {Name{}, kD2, true, std::nullopt, 0}}},
            {"zt-a2", nm(0x20, 0xfe, 0x03), kA2, "ZCF0403", HBA_PORTTYPE_NPORT, HBA_PORTSTATE_ONLINE, {}},
            {"zt-a3", nm(0x20, 0xfe, 0x04), kA3, "ZCF0404", HBA_PORTTYPE_NPORT, HBA_PORTSTATE_ONLINE, {}},
        };
        fabric.ports = {
            {nm(0x50, 0xb0, 0xff), kT1, true, inquiry(0x23, 0x90, disk), 0},
            {nm(0x50, 0xb0, 0xfe), kT2, true, inquiry(0x00, 0x00, disk), 5}, // answers with a sense key
        };
        std::string addr = "http://10.0.0.5";
        Bytes entry(255, 0);
        entry[0] = (uint8_t)addr.size();
        memcpy(&entry[1], addr.data(), addr.size());
        auto &ct = fabric.ct;
        ct[{0x0101, kA0}] = list(2, {{kS1, {2}}, {kS2, {2}}});
        ct[{0x0111, kS1}] = {0, 0, 0, 2};
        ct[{0x0112, kS1}] = {0, 5, 0, 0};
        ct[{0x0116, kS1}] = cat({be32(1), entry});
        ct[{0x0118, kS1}] = list(2, {{kP1, {1, 2, 3}}, {kP2, {4, 5, 6}}});
        ct[{0x0122, kP1}] = be32(7);
        ct[{0x0126, kP1}] = {0, 0, 0, 1, 0, 0, 0, 2};
        ct[{0x0122, kP2}] = be32(8);
        ct[{0x0126, kP2}] = {0, 0, 0, 132, 0, 0, 0, 9};
        ct[{0x0124, kP1}] = list(3, {{kT1, {}}, {kA1, {}}, {kT2, {}}});
        ct[{0x0124, kP2}] = list(1, {{kA1, {}}});
        // Counts past the end of every answer.
        ct[{0x0101, kA3}] = list(0xFFFFFFFF, {{kS9, {2}}});
        ct[{0x0116, kS9}] = cat({be32(0x7FFFFFFF), entry});
        ct[{0x0118, kS9}] = list(0x80000000, {{kP9, {1, 2, 3}}});
        ct[{0x0124, kP9}] = list(0xFFFFFFFF, {{kT1, {}}});

        // The device-management ports: adapter 1 with its beacon on and a
        // target D2, adapter 2 virtual.
        a1 = CreateNewDevice();
        memcpy(a1->DevicePortProperty.WWPN, kA1.data(), 8);
        a1->DeviceBeaconState = 1;
        CoreTarget *t = CreateNewTarget();
        memcpy(t->DiscTargetProperty.WWPN, kD2.data(), 8);
        memcpy(t->DiscTargetProperty.WWNN, nm(0x50, 0xd0, 0xfd).data(), 8);
        a1->TargetHead = t;
        AddDeviceToDeviceList(a1);
        CoreDevice *v = CreateNewDevice();
        memcpy(v->DevicePortProperty.WWPN, kA2.data(), 8);
        v->DeviceNodeProperty.PortInterfaceType = 3;
        AddDeviceToDeviceList(v);
        g_fabric = &fabric;
    }

    void TearDown() override
    {
        g_fabric = nullptr;
        OSSCleanupTopo();
        g_coreFabricScanningEnable = 0;
        capture([] { RemoveAllDevicesFromDeviceList(); });
    }
};

} // namespace

TEST_F(TopologyScan, SwitchesPortsAndAttachedPorts)
{
    g_coreFabricScanningEnable = 1;
    capture([] { EXPECT_EQ(0u, OSSUpdateCoreDevices()); });
    EXPECT_EQ(fabric.opened, fabric.closed);

    std::vector<Switch *> sw = switches(0);
    ASSERT_EQ(2u, sw.size());
    EXPECT_EQ(str(kS1), str(sw[0]->Name));
    EXPECT_EQ(2, sw[0]->Type);
    EXPECT_EQ(5, sw[0]->Domain);
    EXPECT_EQ(2u, sw[0]->PortCount);
    ASSERT_EQ(1u, chain(sw[0]->Mgmt).size());
    char ip[256] = {0};
    EXPECT_EQ(0u, FindKTRAPISwitchIPByWWN(kS1.data(), ip));
    EXPECT_STREQ("10.0.0.5", ip);

    std::vector<PortRec *> ports = chain(sw[0]->Ports);
    ASSERT_EQ(2u, ports.size());
    EXPECT_EQ(str(kP1), str(ports[0]->Names + 8));
    EXPECT_EQ((Bytes{1, 2, 1, 2}), Bytes(ports[0]->Type, ports[0]->Type + 4)); // type bytes, then the state bytes
    EXPECT_EQ(7u, ports[0]->PhysPort);
    EXPECT_EQ((Bytes{4, 5, 132, 9}), Bytes(ports[1]->Type, ports[1]->Type + 4));
    EXPECT_EQ(8u, ports[1]->PhysPort);

    std::vector<AttachedRec *> at = chain(ports[0]->Attached);
    ASSERT_EQ(3u, at.size());
    // An inquiry answer: type, qualifier, modifier without bit 4, identity.
    EXPECT_EQ(str(nm(0x50, 0xb0, 0xff)), str(at[0]->NodeName));
    EXPECT_EQ(3, at[0]->DeviceType);
    EXPECT_EQ(1, at[0]->Qualifier);
    EXPECT_EQ(0x80, at[0]->Modifier);
    EXPECT_EQ("ZASTREL ", std::string(at[0]->Vendor, 8));
    EXPECT_EQ("ZT-ARRAY-9000   ", std::string(at[0]->Product, 16));
    EXPECT_EQ("0102", std::string(at[0]->Revision, 4));
    EXPECT_EQ("", std::string(at[0]->Serial));
    // No port attributes: one of this host's adapters, its serial and beacon.
    EXPECT_EQ(str(kA1), str(at[1]->PortName));
    EXPECT_EQ('c', at[1]->DeviceType);
    EXPECT_STREQ("ZCF0402", at[1]->Serial);
    EXPECT_EQ(1u, at[1]->Beacon);
    // A sense key: no identity, no adapter of this host.
    EXPECT_EQ('c', at[2]->DeviceType);
    EXPECT_EQ(std::string(8, '\0'), std::string(at[2]->Vendor, 8));
    EXPECT_STREQ("", at[2]->Serial);
    // Behind a port in state 132 the host's adapter is not looked up.
    at = chain(ports[1]->Attached);
    ASSERT_EQ(1u, at.size());
    EXPECT_EQ('c', at[0]->DeviceType);
    EXPECT_STREQ("", at[0]->Serial);

    // A switch whose queries are all rejected keeps zeros.
    EXPECT_EQ(str(kS2), str(sw[1]->Name));
    EXPECT_EQ(0, sw[1]->Type);
    EXPECT_EQ(0, sw[1]->Domain);
    EXPECT_EQ(0u, sw[1]->PortCount);
    EXPECT_EQ(nullptr, sw[1]->Mgmt);
    EXPECT_EQ(nullptr, sw[1]->Ports);

    for (const std::string &args : fabric.inquiry_args)
        EXPECT_EQ("0 0 0 180 162", args);
}

TEST_F(TopologyScan, DirectAttachmentAndVirtualPort)
{
    g_coreFabricScanningEnable = 1;
    capture([] { EXPECT_EQ(0u, OSSUpdateCoreDevices()); });

    std::vector<Switch *> sw = switches(1);
    ASSERT_EQ(1u, sw.size());
    EXPECT_EQ('c', sw[0]->Type);
    EXPECT_EQ(1u, sw[0]->PortCount);
    EXPECT_STREQ("ZCF0402", sw[0]->Serial);
    EXPECT_EQ(1u, sw[0]->Beacon);
    std::vector<PortRec *> ports = chain(sw[0]->Ports);
    ASSERT_EQ(1u, ports.size());
    EXPECT_EQ(str(nm(0x20, 0xfe, 0x02)), str(ports[0]->Names));
    EXPECT_EQ(str(kA1), str(ports[0]->Names + 8));
    EXPECT_EQ(HBA_PORTTYPE_PTP, ports[0]->Type[2]);
    EXPECT_EQ(HBA_PORTSTATE_LINKDOWN, ports[0]->Type[3]);
    // D1 cannot be read and gets no record; D2 is known from the target list.
    std::vector<AttachedRec *> at = chain(ports[0]->Attached);
    ASSERT_EQ(2u, at.size());
    EXPECT_EQ(str(kD0), str(at[0]->PortName));
    EXPECT_EQ(3, at[0]->DeviceType);
    EXPECT_EQ(str(kD2), str(at[1]->PortName));
    EXPECT_EQ(0, at[1]->DeviceType);
    EXPECT_EQ(str(nm(0x50, 0xd0, 0xfd)), str(at[1]->NodeName));

    EXPECT_EQ(nullptr, g_topoArray[2]); // the virtual port
}

TEST_F(TopologyScan, CountsAreCutToTheAnswers)
{
    g_coreFabricScanningEnable = 1;
    capture([] { EXPECT_EQ(0u, OSSUpdateCoreDevices()); });
    std::vector<Switch *> sw = switches(3);
    ASSERT_EQ(33u, sw.size()); // (416 - 20) / 12
    EXPECT_EQ(str(kS9), str(sw[0]->Name));
    EXPECT_EQ(32u, chain(sw[0]->Mgmt).size()); // (8181 - 20) / 255
    EXPECT_EQ(513u, sw[0]->PortCount);         // (6176 - 20) / 12
    std::vector<PortRec *> ports = chain(sw[0]->Ports);
    ASSERT_EQ(513u, ports.size());
    EXPECT_EQ(513u, chain(ports[0]->Attached).size());
    EXPECT_EQ(nullptr, ports[1]->Attached);
    for (size_t i = 1; i < sw.size(); i++)
        EXPECT_EQ(nullptr, sw[i]->Ports) << i;
}

TEST_F(TopologyScan, RescanReplacesThePictureAndNoAdaptersGivesOne)
{
    g_coreFabricScanningEnable = 1;
    capture([] { EXPECT_EQ(0u, OSSUpdateCoreDevices()); });
    fabric.ct.erase({0x0101, kA0});
    capture([] { EXPECT_EQ(0u, OSSUpdateCoreDevices()); });
    std::vector<Switch *> sw = switches(0);
    ASSERT_EQ(1u, sw.size()); // now a placeholder
    EXPECT_EQ('c', sw[0]->Type);
    EXPECT_STREQ("ZCF0401", sw[0]->Serial);
    EXPECT_EQ(100u, sw[0]->Beacon); // no device-management port

    fabric.adapters.clear();
    OSSCleanupTopo();
    capture([] { EXPECT_EQ(1u, OSSUpdateCoreFabricDevices()); });
    EXPECT_EQ(nullptr, g_topoArray[0]);
}
