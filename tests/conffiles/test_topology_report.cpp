// The host and switch topology report over small element lists in the
// fabric scan's slots, its print list and switch list, the switch address
// and the local element list.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "conffiles/topology_report.h"
#include "cli/state/option_state.h"
#include "core/core.h"
#include "fo_fixture.h"
#include "scratch_dir.h"
#include "xml_doc.h"

namespace {

// Holds the printed lines. The print sink is a lambda without captures, so it can't reach the
// fixture and needs storage of static duration. The contents outlive a test, which is why SetUp
// clears them.
std::vector<std::string> &lines()
{
    static std::vector<std::string> l;
    return l;
}

// Stores the value with its highest byte first, the order in which the report prints names:
// 0x1000000000000a01 becomes 10:00:00:00:00:00:0a:01.
void name(uint8_t *to, uint64_t v)
{
    for (int i = 7; i >= 0; i--, v >>= 8)
        to[i] = (uint8_t)v;
}

// The memory comes from CoreZMalloc because the cleanup routines under test release these records.
// It is zeroed, so Next starts as null, which link relies on.
template <typename T> T *record() { return static_cast<T *>(CoreZMalloc(sizeof(T))); }

// Appends at the tail, so a list keeps the order in which a test adds to it. Walking the address
// of each Next pointer makes an empty list need no special case. The record's own Next must be
// null, or the list would not end there.
template <typename T> void link(T **head, T *rec)
{
    while (*head != nullptr)
        head = &(*head)->Next;
    *head = rec;
}

// Element names: the maker's prefix sits in bytes 2 and 3.
constexpr uint64_t kSwitchA = 0x1000000000000a01ull;
constexpr uint64_t kSwitchB = 0x1000000000000b01ull;
// Bytes 2 and 3 are 0a and f5 here, while both switch names have zeros there.
constexpr uint64_t kMakerPort = 0x10000af500000001ull;

// Tests hang hand-made element trees in g_topoArray, add local adapters to the core device list
// where needed, run a report and look through lines(). Nearly everything involved is global, so
// SetUp and TearDown must leave no trace for the next test.
class TopologyReport : public ::testing::Test {
  protected:
    ScratchDir dir_{"conffiles_tests"};
    // The adapters made by local_adapter, kept so that TearDown can free them one by one.
    std::vector<CoreDevice *> local_;

    void SetUp() override
    {
        lines().clear();
        core_set_print_sinks([](const char *l) { lines().push_back(l); }, nullptr);
        // The trailing slash belongs to the directory name passed on. The properties file that
        // scanning() writes lies in this directory.
        WEXOSetInstallationDir((dir_.path() + "/").c_str(), 0);
        WEXOSetReferenceFile();
    }
    void TearDown() override
    {
        // These lists go before the scan's own records: the switch list refers to records that
        // OSSCleanupTopo frees, and would be left pointing at released memory if the order were
        // turned round.
        FreeInterConnectElementList();
        FreeInterConnectElementSwitchList();
        FreeInterConnectElementLocalList();
        OSSCleanupTopo();
        CoreDeviceList *core = GetDeviceList();
        for (CoreDevice *d : local_)
            CoreFree(d);
        // The devices were freed directly and not unlinked, so the head, tail and count are reset
        // by hand. Otherwise the next test would walk freed records.
        core->DeviceHead = core->DeviceTail = nullptr;
        core->DeviceCount = 0;
        core_set_print_sinks(nullptr, nullptr);
        // Tests set this flag themselves; left on, it would turn the disabled-scanning notice of a
        // later test into XML.
        bXmlOutPut = 0;
        bXmlOutPut2 = 0;
    }

    // Rewrites the properties file and has it read again, since SetUp read the settings before
    // this file existed. The stream is closed by the end of its statement, so the new value is
    // complete when it is read.
    void scanning(bool on)
    {
        std::ofstream(dir_.file("vgcli.properties")) << "node.agent.fabric.scanning.enable=" << (on ? 1 : 0) << "\n";
        WEXOSetReferenceFile();
    }

    // The element list of a slot of the fabric scan.
    static InterConnectElement *element(int slot, uint8_t type, uint64_t wwn, uint8_t domain = 0)
    {
        // A slot does not hold the list itself but a heap cell with the pointer to its first
        // element. The cell is made on first use, and later calls for the same slot append to the
        // same list.
        if (g_topoArray[slot] == nullptr)
            g_topoArray[slot] = CoreZMalloc(sizeof(InterConnectElement *));
        InterConnectElement *e = record<InterConnectElement>();
        e->Type = type;
        name(e->Name, wwn);
        e->Domain = domain;
        // Fixed values that the tests look for: the id is printed as 3, and a beacon value of 100
        // is printed as "Unsupported".
        e->MgmtId = 3;
        e->Beacon = 100;
        link(static_cast<InterConnectElement **>(g_topoArray[slot]), e);
        return e;
    }
    static InterConnectPort *port(InterConnectElement *e, uint64_t wwpn, uint32_t phys, uint8_t type, uint8_t state)
    {
        InterConnectPort *p = record<InterConnectPort>();
        name(p->PortName, wwpn);
        // Adds 1 to the first byte, so a port name starting with 20 gets a node name starting with
        // 21 and the two can't be mistaken for each other.
        name(p->NodeName, wwpn + 0x100000000000000ull);
        p->PhysPort = phys;
        p->PortType = type;
        p->PortState = state;
        // The report prints module type 8 as "SFP" and transmitter type 3 as "Short wave laser -
        // SN (850nm)".
        p->ModuleType = 8;
        p->TxType = 3;
        // link() does not count, and the report prints this number as "Number of Port", so it must
        // be kept in step with the list.
        e->PortCount++;
        link(&e->Ports, p);
        return p;
    }
    static InterConnectAttachedPort *attached(InterConnectPort *p, uint64_t wwpn, uint8_t kind,
                                              const char *vendor = "ZASTREL")
    {
        InterConnectAttachedPort *a = record<InterConnectAttachedPort>();
        name(a->PortName, wwpn);
        name(a->NodeName, wwpn + 0x100000000000000ull);
        a->DeviceType = kind;
        // Copies at most the size of the field and no terminating zero. Shorter text is followed
        // by zeros because the record was zeroed.
        memcpy(a->Vendor, vendor, strnlen(vendor, sizeof(a->Vendor)));
        memcpy(a->Product, "TOPODISK", 8);
        memcpy(a->Revision, "0101", 4);
        link(&p->Attached, a);
        return a;
    }
    static void address(InterConnectElement *e, const std::string &url)
    {
        InterConnectMgmtAddress *m = record<InterConnectMgmtAddress>();
        size_t n = std::min(url.size(), sizeof(m->Entry) - 1);
        m->Entry[0] = (uint8_t)n;
        memcpy(m->Entry + 1, url.data(), n);
        link(&e->Mgmt, m);
    }
    // One of this host's adapters, in the core device list.
    CoreDevice *local_adapter(uint64_t wwpn)
    {
        CoreDevice *d = CreateNewDevice();
        name(d->DevicePortProperty.WWPN, wwpn);
        name(d->DeviceNodeProperty.WWNN, wwpn + 0x100000000000000ull);
        // The trailing blanks here and the control character after the driver version are there to
        // be removed: the report must show "ZT3202" and "12.0.1".
        snprintf(d->DeviceNodeProperty.Model, sizeof(d->DeviceNodeProperty.Model), "ZT3202   ");
        snprintf(d->DeviceNodeProperty.DriverVersion, sizeof(d->DeviceNodeProperty.DriverVersion), "12.0.1\x01");
        snprintf(d->DeviceNodeProperty.FirmwareVersion, sizeof(d->DeviceNodeProperty.FirmwareVersion), "2.1");
        d->TargetCount = 2;
        local_.push_back(d);
        CoreDeviceList *core = GetDeviceList();
        // New adapters go in at the head, so the tail is set just for the first one.
        d->Next = core->DeviceHead;
        core->DeviceHead = d;
        if (core->DeviceTail == nullptr)
            core->DeviceTail = d;
        core->DeviceCount++;
        return d;
    }

    // Compares whole lines, blanks and tabs included, so a line that merely contains the text does
    // not count.
    static bool has(const std::string &l) { return std::find(lines().begin(), lines().end(), l) != lines().end(); }
    static long count(const std::string &l) { return std::count(lines().begin(), lines().end(), l); }
    static std::string joined() { return joined_lines(lines()); }
    static bool parses(const std::string &doc) { return xml_parses(doc); }
    // Copies the scan's elements into the print list, prints it and frees it. The elements in the
    // slots stay, so a test can report on them again in another mode.
    static void report(uint32_t mode)
    {
        CopyHostTopology();
        PrintInterConnectElementList(mode);
        FreeInterConnectElementList();
    }
};

// In text form this heading is printed once for each element, so counting it counts the elements
// shown.
const char kBanner[] = "= InterConnect Element          =";

} // namespace

TEST_F(TopologyReport, DisabledScanningPrintsOnlyTheNotice)
{
    scanning(false);
    // A switch is waiting in the slot, so a single printed line proves that the report stops at
    // the setting.
    element(0, TOPO_SWITCH, kSwitchA);
    EXPECT_EQ(0u, ShowHostTopology());
    EXPECT_EQ(std::vector<std::string>{"Topology support is currently disabled!"}, lines());
    lines().clear();
    bXmlOutPut = 1;
    EXPECT_EQ(0u, ShowHostTopology());
    EXPECT_TRUE(parses(joined()));
    EXPECT_TRUE(has("    <ErrorMsg> Topology support is currently disabled! </ErrorMsg>"));
}

TEST_F(TopologyReport, TheScanRunsWithScanningOnAndFreesTheSwitchCopiesFirst)
{
    scanning(true);
    element(0, TOPO_SWITCH, kSwitchA);
    // Fills the switch list from the slot first, so that the scan started by ShowHostTopology has
    // something to drop.
    BuildSwitchOnlyTopology();
    ASSERT_EQ(1u, GetNumberOfConnectSwitch());
    EXPECT_EQ(0u, ShowHostTopology());
    EXPECT_EQ("Scanning FC/FCoE HBAs and Devices. This process may take several minutes...\n", lines().front());
    // The rebuild freed the old records; their copies went first.
    EXPECT_EQ(nullptr, g_ptrIESwitchList);
    EXPECT_EQ(nullptr, g_ptrIEList);
}

TEST_F(TopologyReport, TwoAdaptersOnOneSwitchShowItOnce)
{
    InterConnectElement *first = element(0, TOPO_SWITCH, kSwitchA, 10);
    attached(port(first, 0x2000000000000101ull, 1, 129, 1), 0x5000000000000001ull, 0);
    // Same name as the switch in slot 0, as when two adapters see one switch. The first record is
    // the one shown; the ports of the second are not merged in, so port 02:02 must not appear.
    InterConnectElement *second = element(1, TOPO_SWITCH, kSwitchA, 10);
    port(second, 0x2000000000000202ull, 2, 129, 1);
    address(first, "http://10.0.0.9");
    report(0);
    EXPECT_EQ(1, count(kBanner));
    EXPECT_TRUE(has("Type                     : Switch"));
    EXPECT_TRUE(has("World Wide Name          : 10:00:00:00:00:00:0a:01"));
    EXPECT_TRUE(has("Domain ID                : 10 (0xa)"));
    EXPECT_TRUE(has("Management ID            : 3"));
    EXPECT_TRUE(has("IP Address               : 10.0.0.9"));
    EXPECT_TRUE(has("Beacon Status            : Unsupported"));
    EXPECT_TRUE(has("  Port Name              : 20:00:00:00:00:00:01:01"));
    EXPECT_FALSE(has("  Port Name              : 20:00:00:00:00:00:02:02"));
    EXPECT_TRUE(has("  Port state             : Online"));
    EXPECT_TRUE(has("  Port Type              : F_Port"));
    EXPECT_TRUE(has("  TX Port Type           : Short wave laser - SN (850nm)"));
    EXPECT_TRUE(has("  Port Module Type       : SFP"));
    EXPECT_TRUE(has("\tTarget/Initiator       : Target"));
    EXPECT_TRUE(has("\tVendor Id              : ZASTREL"));
    EXPECT_TRUE(has("\tProduct Id             : TOPODISK"));
}

TEST_F(TopologyReport, AnAdapterWithoutFabricIsAnHbaElement)
{
    InterConnectElement *e = element(0, TOPO_HBA, 0);
    snprintf(e->Serial, sizeof(e->Serial), "SN-REMOTE");
    port(e, 0x2100000000000301ull, 0, 5, 2);
    // Neither the port type 99 nor the state 9 has a text of its own, so both print as "Unknown".
    // State 2 on the port above prints as "Online".
    port(e, 0x2100000000000302ull, 0, 99, 9);
    report(0);
    EXPECT_EQ(1, count(kBanner));
    EXPECT_TRUE(has("Type                     : HBA"));
    EXPECT_TRUE(has("World Wide Port Name     : 21:00:00:00:00:00:03:01"));
    EXPECT_TRUE(has("Serial Number            : SN-REMOTE"));
    EXPECT_TRUE(has("Number of Port           : 2"));
    EXPECT_TRUE(has("Port Type                : N_Port"));
    EXPECT_TRUE(has("Port State               : Online"));
    EXPECT_TRUE(has("Port Type                : Unknown"));
    EXPECT_TRUE(has("Port State               : Unknown"));
    // The copy took the last port's name.
    CopyHostTopology();
    ASSERT_NE(nullptr, g_ptrIEList);
    uint8_t last[8];
    name(last, 0x2100000000000302ull);
    EXPECT_EQ(0, memcmp(last, g_ptrIEList->Name, 8));
}

TEST_F(TopologyReport, ElementsOfOtherTypesAndSlotsPastThe32ndAreNotShown)
{
    element(0, 7, kSwitchA);
    // Slots count from 0, so index 32 is the 33rd and lies outside the report, while index 31
    // further down is the last one shown.
    element(32, TOPO_SWITCH, kSwitchB);
    report(0);
    EXPECT_TRUE(lines().empty()) << joined();
    bXmlOutPut = 1;
    report(1);
    EXPECT_TRUE(parses(joined()));
    // Searches for a part of a line, because the opening tag also carries the type and has() would
    // need the exact text.
    EXPECT_EQ(0, std::count_if(lines().begin(), lines().end(),
                               [](const std::string &l) { return l.find("InterConnectElement") != std::string::npos; }));
    // The 32nd slot is.
    lines().clear();
    element(31, TOPO_BRIDGE, kSwitchB);
    // The mode picks the form here: bXmlOutPut is still 1 from above, yet mode 0 prints plain
    // text.
    report(0);
    EXPECT_TRUE(has("Type                     : Bridge"));
}

TEST_F(TopologyReport, AttachedPortsByKind)
{
    InterConnectElement *e = element(0, TOPO_SWITCH, kSwitchA);
    // Port type 132 makes the attached port an "ISL" even though its kind is an adapter port. The
    // two adapter ports behind the type 129 port count as "Initiator", and kind 1 is the "Tape".
    attached(port(e, 0x2000000000000101ull, 1, 132, 1), 0x2100000000000901ull, TOPO_ADAPTER_PORT);
    InterConnectPort *f = port(e, 0x2000000000000102ull, 2, 129, 1);
    attached(f, kMakerPort, TOPO_ADAPTER_PORT);
    attached(f, 0x5000000000000002ull, 1);
    InterConnectAttachedPort *own = attached(f, 0x2100000000000777ull, TOPO_ADAPTER_PORT);
    // Carries the same port name as the attached record above, which is how the report recognises
    // one of this host's own adapters.
    CoreDevice *d = local_adapter(0x2100000000000777ull);
    report(0);
    struct Row {
        const char *kind;
        long n;
    } rows[] = {{"ISL", 1}, {"Initiator", 2}, {"Tape", 1}, {"Target", 0}};
    for (const Row &r : rows)
        EXPECT_EQ(r.n, count(std::string("\tTarget/Initiator       : ") + r.kind)) << r.kind << "\n" << joined();
    EXPECT_EQ(2, count("\tHost                   : Data Unavailable"));
    // This host's adapter: its own texts, its node name kept in the record.
    EXPECT_TRUE(has("\tHBA Model              : ZT3202"));
    EXPECT_TRUE(has("\tDriver Version         : 12.0.1"));
    EXPECT_TRUE(has("\tFirmware Version       : 2.1"));
    EXPECT_TRUE(has("\tTotal Number of Devices: 2"));
    EXPECT_EQ(0, memcmp(own->NodeName, d->DeviceNodeProperty.WWNN, 8));
}

TEST_F(TopologyReport, XmlDocuments)
{
    InterConnectElement *s = element(0, TOPO_SWITCH, kSwitchA, 4);
    address(s, "http://10.0.0.9");
    InterConnectPort *p = port(s, 0x2000000000000101ull, 1, 129, 1);
    // The vendor text holds a quote and angle brackets, which would end the attribute early. They
    // must come out as &quot;, &gt; and &lt; for the document to parse.
    attached(p, 0x5000000000000001ull, 0, "\"/><Sta");
    attached(p, 0x2100000000000901ull, TOPO_ADAPTER_PORT);
    InterConnectElement *h = element(1, TOPO_HBA, 0);
    attached(port(h, 0x2100000000000301ull, 0, 5, 2), 0x2100000000000902ull, TOPO_ADAPTER_PORT);
    local_adapter(0x2100000000000301ull);
    bXmlOutPut = 1;
    for (uint32_t mode : {1u, 2u}) {
        // The sink keeps appending, so without this the second pass would see two documents and
        // could pass on lines from the first.
        lines().clear();
        report(mode);
        std::string doc = joined();
        EXPECT_TRUE(parses(doc)) << doc;
        EXPECT_TRUE(has("<InterConnectElement Type=\"Switch\">")) << mode;
        EXPECT_TRUE(has("<InterConnectElement Type=\"HBA\">")) << mode;
        EXPECT_TRUE(has("\t\tIPAddress=\"10.0.0.9\""));
        EXPECT_TRUE(has("\t\tDomainID=\"4 (0x4)\""));
        EXPECT_TRUE(has("\t\t\t\tVendorId=\"&quot;/&gt;&lt;Sta\""));
        EXPECT_TRUE(has("\t\t\t\tHost=\"DataUnavailable\""));
        EXPECT_TRUE(has("\t\t\t\tHost=\"External Host\""));
        // The test sets no alias, and the attribute is then written with a single blank.
        EXPECT_TRUE(has("\t\tAlias=\" \""));
        // The version element belongs to mode 2 and is absent in mode 1.
        EXPECT_EQ(mode == 2 ? 1 : 0, count("    <AppXmlVersion>2.0</AppXmlVersion>"));
    }
    // One element as its own document; none gives only the frame.
    lines().clear();
    XML_PrintElement(nullptr, 1);
    EXPECT_TRUE(parses(joined()));
    EXPECT_EQ("</Zastrel>", lines().back());
}

TEST_F(TopologyReport, SwitchAddress)
{
    char buf[64];
    // A known filling shows that the buffer is left untouched when an element has no address. The
    // call then returns 1, as it does for a null element; 0 means an address was written.
    memset(buf, 'Z', sizeof(buf));
    EXPECT_EQ(1u, GetSwitchIP(nullptr, buf));
    InterConnectElement *e = element(0, TOPO_SWITCH, kSwitchA);
    EXPECT_EQ(1u, GetSwitchIP(e, buf));
    EXPECT_EQ('Z', buf[0]);
    // What comes up to and including the two slashes is dropped, and so are the blanks on both
    // sides of the address.
    address(e, "http:// 10.1.2.3 ");
    EXPECT_EQ(0u, GetSwitchIP(e, buf));
    EXPECT_STREQ("10.1.2.3", buf);
    // The longest address the record holds: 47 characters reach the caller.
    InterConnectElement *l = element(0, TOPO_SWITCH, kSwitchB);
    address(l, "//" + std::string(252, '7'));
    // Exactly 47 characters and the terminating zero. A caller's buffer must hold at least these
    // 48 bytes, and a block of just that size lets a memory checker notice one byte too many.
    char *exact = static_cast<char *>(malloc(48));
    EXPECT_EQ(0u, GetSwitchIP(l, exact));
    EXPECT_EQ(std::string(47, '7'), exact);
    free(exact);
}

TEST_F(TopologyReport, TheSwitchListHoldsEachSwitchOnce)
{
    element(0, TOPO_SWITCH, kSwitchA);
    element(0, TOPO_HBA, 0);
    element(1, TOPO_SWITCH, kSwitchA);
    // A hub is taken into the list like a switch, while the HBA element is not. With switch A
    // present in two slots and the build run twice, the count is still 2.
    element(1, TOPO_HUB, kSwitchB);
    BuildSwitchOnlyTopology();
    BuildSwitchOnlyTopology();
    EXPECT_EQ(2u, GetNumberOfConnectSwitch());
    // A cleanup of the scan drops the copies before the records go.
    OSSCleanupTopo();
    EXPECT_EQ(0u, GetNumberOfConnectSwitch());
    EXPECT_EQ(nullptr, g_topoArray[0]);
}

TEST_F(TopologyReport, LocalListAndConnectedSwitches)
{
    uint8_t a[8], b[8], dev1[8], dev2[8];
    name(a, kSwitchA);
    name(b, kSwitchB);
    name(dev1, 0x11);
    name(dev2, 0x22);
    // The value 0xFFFFFFFF means that no entry matched. Otherwise the calls in this test return 1
    // with one entry left and 0 once the last is gone.
    EXPECT_EQ(0xFFFFFFFFu, DeleteEntryFromInterConnectElementLocalList(a, dev1));
    EXPECT_EQ(0u, InsertInterConnectElementToLocalList(a, dev1, 5));
    EXPECT_EQ(0u, InsertInterConnectElementToLocalList(b, dev2, 6));
    ASSERT_NE(nullptr, FindEntryFromInterConnectElementLocalList(dev2));
    EXPECT_EQ(6, FindEntryFromInterConnectElementLocalList(dev2)->Extra);
    // The search goes by the second name of an entry, so the first name of a stored pair finds
    // nothing.
    EXPECT_EQ(nullptr, FindEntryFromInterConnectElementLocalList(a));
    EXPECT_EQ(1u, DeleteEntryFromInterConnectElementLocalList(b, dev2));
    // Both names must belong to the same entry: dev1 is in the list, but paired with a, so nothing
    // is deleted.
    EXPECT_EQ(0xFFFFFFFFu, DeleteEntryFromInterConnectElementLocalList(b, dev1));
    // A switch whose name is a local entry's device name is left out.
    element(0, TOPO_SWITCH, 0x11);
    element(0, TOPO_HBA, 0);
    element(0, TOPO_HUB, kSwitchB, 2);
    // Runs while the entry for dev1 is still in the local list, since that entry is what hides the
    // switch named 0x11. The HBA element is left out too, and the hub remains.
    GetConnectedSwitch(g_topoArray[0]);
    EXPECT_EQ(1, count("= Connected Switch(es)          ="));
    EXPECT_TRUE(has("2 - Hub"));
    EXPECT_TRUE(has("    World Wide Name          : 10:00:00:00:00:00:0b:01"));
    EXPECT_TRUE(has("    Domain ID                : 2 (0x2)"));
    EXPECT_TRUE(has("    Management ID            : 3"));
    EXPECT_EQ(0u, DeleteEntryFromInterConnectElementLocalList(a, dev1));
    EXPECT_EQ(nullptr, g_interConnectElementList);
}

TEST_F(TopologyReport, CleanupOfTheUnusedTopologyList)
{
    // The list pointer is null at this point, and the call must cope with that.
    CleanupTopology();
    // Has the same shape as a slot of the scan: a heap cell holding the first element.
    // CleanupTopology takes over the cell with the element, address, port and attached port below
    // it, so the test frees none of them.
    void *cell = CoreZMalloc(sizeof(InterConnectElement *));
    InterConnectElement *e = record<InterConnectElement>();
    address(e, "http://10.0.0.1");
    attached(port(e, 1, 1, 129, 1), 2, 0);
    *static_cast<InterConnectElement **>(cell) = e;
    g_ptrTopologyList = cell;
    CleanupTopology();
    EXPECT_EQ(nullptr, g_ptrTopologyList);
}
