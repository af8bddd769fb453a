// The list builders over adapter trees built by the test.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include <string>
#include <vector>

#include "device.h"
#include "library_double.h"

namespace {

using libdouble::hooks;
using libdouble::Tree;

// Runs the provider's list, VPD and check calls against adapter trees made up in memory and
// compares the returned nodes field by field. A test or its fixture fills a Tree, installs it and
// sets hooks that answer in place of the device. It then takes a list, which reads the tree and
// hooks at that moment, so edits have to come before the call they are meant for. Lists are handed
// over as chains linked by pNext, and each kind goes back through its own free function.
const uint8_t kWwpn1[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x81, 0x01};
const uint8_t kWwpn2[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x81, 0x02};
const uint8_t kVwwpn[8] = {0x29, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x81, 0x03};
// Shared by every target the fixtures build, so a test tells targets apart by port id (0x010200
// and so on) and not by this name.
const uint8_t kTwwpn[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xa0, 0x01};

// N is deduced from the field itself, so the bound passed on is the array's real size. A pointer
// in place of an array does not compile.
template <size_t N>
void setField(char (&field)[N], const char *text)
{
    setText(field, N, text);
}

// Takes the list in its constructor and frees it in its destructor, so a test that leaves early
// through a failed ASSERT still gives the nodes back. Hooks and tree must be ready before the
// object is declared. Pass it by reference: a copy would free the same nodes twice.
struct AdapterList {
    TSSR_ZELTA_ADAPTER *head = nullptr;
    uint32_t count = 0;
    KRBN_FC_PRVDR_STATUS st = 0;
    AdapterList() { st = KRBN_FC_PRVDR_GetAdapterList(0, &head, &count); }
    ~AdapterList() { KRBN_FC_PRVDR_FreeAdapterList(head); }
};

// Works as AdapterList does, with a selector: 0, the default, asks for the physical ports and 1
// for the virtual ones.
struct PortList {
    TSSR_ZELTA_PHYPORT *head = nullptr;
    uint32_t count = 0;
    KRBN_FC_PRVDR_STATUS st = 0;
    explicit PortList(uint8_t virtualPorts = 0) { st = KRBN_FC_PRVDR_GetPortList(0, &head, &count, virtualPorts); }
    ~PortList() { KRBN_FC_PRVDR_FreePortList(head); }
};

TEST(AdapterList, VersionTextsAndIdentity)
{
    Tree tree;
    // Without ports, or with a port without protocol entries: no node.
    tree.bareAdapter("NOPORTS");
    // A port exists here but holds no protocol entry, which is a different path from the adapter
    // with no port at all. Both must be skipped for the count of 1 below.
    tree.port(tree.adapter("EMPTYPORT"), 0, 1, 0);
    AdapterEntry *a = tree.adapter("ZCD0100");
    // The two numbers differ (3 and 2) so that the handle check below shows which one is used.
    ProtocolEntry *e = tree.protocol(tree.port(a, 0, 0x3b, 0), 0x00AB, 3, 2, kWwpn1);
    tree.port(a, 1, 0x3b, 0);
    // These texts probe when a version counts as absent. "0.00.00", "0.0" and the empty text all
    // turn into "N/A", while "0.00.01" has one digit other than zero and is kept.
    setField(a->FlashBIOSVersion, "0.00.00");
    setField(a->FCodeVersion, "0.00.01");
    setField(a->EFIVersion, "");
    setField(a->FlashFirmwareVersion, "0.0");
    setField(a->FirmwareVersion, "9.12.01");
    setField(a->FlashMultiBootVersion, "00.00.00");
    setField(a->Manufacturer, "Zastrel");
    setField(e->ZeltaDevice.DeviceDriverProperty.DriverVersion, "4.1.30.0");
    tree.install();

    AdapterList list;
    ASSERT_EQ(0u, list.st);
    ASSERT_EQ(1u, list.count);
    const TSSR_ZELTA_ADAPTER &n = *list.head;
    EXPECT_EQ(nullptr, n.pNext);
    // The high word is the 0x3b given to port(), the low word the 2 given to protocol(): 0x3B <<
    // 32 | 2.
    EXPECT_EQ(0x3B00000002ull, n.AdapterHandle);
    EXPECT_STREQ("ZCD0100", n.SerialNumber);
    EXPECT_STREQ("Zastrel", n.Manufacturer);
    EXPECT_STREQ("N/A", n.FlashBIOSVersion);
    EXPECT_STREQ("0.00.01", n.FCodeVersion);
    EXPECT_STREQ("N/A", n.EFIVersion);
    EXPECT_STREQ("N/A", n.FlashFirmwareVersion);
    EXPECT_STREQ("9.12.01", n.ActiveFirmwareVersion);
    EXPECT_STREQ("N/A", n.SpareVersion);
    EXPECT_STREQ("4.1.30.0", n.DriverVersion);
    // The device number 0x00AB is printed as four lower-case hex digits, leading zeros kept.
    EXPECT_STREQ("KZP00ab", n.DeviceKZPID);
    // Port 1 has no protocol entry and still counts here, although an adapter with nothing but
    // such ports gets no node.
    EXPECT_EQ(2u, n.PhysicalPortCount);
    // The memo block is not readable: the multi-boot text as the entry holds it.
    EXPECT_STREQ("00.00.00", n.FlashImageVersion);
    // Unlike the flash image version, this one has no text in the entry to fall back on when the
    // memo block can't be read.
    EXPECT_STREQ("N/A", n.FamilyFirmwareVersion);
}

TEST(AdapterList, ComponentVersionsByChipKind)
{
    // The hooks below give the same bytes for every row, so the "N/A" columns come from the chip
    // alone. Going from ZDEV_8G_A to ZDEV_64G_T1, each row adds one component to those of the row
    // before.
    struct {
        uint16_t device;
        const char *preload, *mpi, *pep, *serdes;
    } cases[] = {
        {ZDEV_8G_A, "0.00.05", "N/A", "N/A", "N/A"},       // kind 12: preload only
        {ZDEV_16G_A, "0.00.05", "3.02.01", "N/A", "N/A"},  // kind 24
        {ZDEV_32G_F1, "0.00.05", "3.02.01", "1.00.00", "N/A"},
        {ZDEV_64G_T1, "0.00.05", "3.02.01", "1.00.00", "2.04.09"},
        {ZDEV_2G_A, "N/A", "N/A", "N/A", "N/A"},
    };
    for (const auto &c : cases) {
        Tree tree;
        tree.protocol(tree.port(tree.adapter("S"), 0, 1, 0), c.device, 1, 1, kWwpn1);
        tree.install();
        // Each version is three bytes, the first printed bare and the others with two digits: 3,
        // 2, 1 at 49 to 51 read "3.02.01". For PEP just the first number is set, at 19, and the
        // other two are expected as 00.
        hooks().componentVersions = [](ZeltaDevice *, uint8_t *r) {
            r[37] = 0, r[38] = 0, r[39] = 5;
            r[49] = 3, r[50] = 2, r[51] = 1;
            r[19] = 1;
            r[61] = 2, r[62] = 4, r[63] = 9;
            return ZeltaStatus(0);
        };
        // Two versions come from this block: bytes 16 to 18 give the family version "5.03.17", and
        // bytes 20 to 22 the image version "12.04.07", which takes the place of the multi-boot
        // text.
        hooks().memoBlock = [](ZeltaDevice *, uint8_t *b) {
            b[16] = 5, b[17] = 3, b[18] = 17;
            b[20] = 12, b[21] = 4, b[22] = 7;
            return ZeltaStatus(0);
        };
        AdapterList list;
        ASSERT_EQ(1u, list.count);
        EXPECT_STREQ(c.preload, list.head->PreLoadFirmwareVersion) << c.device;
        EXPECT_STREQ(c.mpi, list.head->MPIFirmwareVersion) << c.device;
        EXPECT_STREQ(c.pep, list.head->PEPFirmwareVersion) << c.device;
        EXPECT_STREQ(c.serdes, list.head->PCIeSerdesVersion) << c.device;
        EXPECT_STREQ("12.04.07", list.head->FlashImageVersion);
        EXPECT_STREQ("5.03.17", list.head->FamilyFirmwareVersion);
    }
}

TEST(AdapterList, FirmwareLockdown)
{
    // The order of precedence is what matters here. A failed call wins over the flag (last row:
    // flag 1, yet "Not Supported"), and code 134 gives its own text. The flag decides between
    // "Enabled" and "Disabled" when the call succeeds with code 0.
    struct {
        uint16_t device;
        ZeltaStatus call;
        uint8_t flag;
        uint32_t code;
        const char *want;
        int calls;
    } cases[] = {
        {ZDEV_16G_A, 0, 1, 0, "Not Supported", 0}, // kind 24: not asked
        {ZDEV_32G_F1, 0, 0, 134, "Unsupported Firmware", 1},
        {ZDEV_32G_F1, 0, 1, 0, "Enabled", 1},
        {ZDEV_64G_T1, 0, 0, 0, "Disabled", 1},
        {ZDEV_64G_T1, ZELTA_ERR_GENERAL, 1, 0, "Not Supported", 1},
    };
    for (const auto &c : cases) {
        Tree tree;
        tree.protocol(tree.port(tree.adapter("S"), 0, 1, 0), c.device, 1, 1, kWwpn1);
        tree.install();
        int calls = 0;
        // Counting the calls separates a chip that is never asked from one whose query failed, as
        // both read "Not Supported". The lambda refers to this round's locals, so the list has to
        // be taken within the same round.
        hooks().lockdown = [&](ZeltaDevice *, ZeltaLockdownStatus *s) {
            calls++;
            s->FirmwareLocked = c.flag;
            s->FirmwareStatus = c.code;
            return c.call;
        };
        AdapterList list;
        ASSERT_EQ(1u, list.count);
        EXPECT_STREQ(c.want, list.head->FirmwareUpdateLockdown) << c.want;
        EXPECT_EQ(c.calls, calls) << c.want;
    }
}

TEST(AdapterList, NoTreeGivesAnEmptyList)
{
    Tree tree;
    // The flag is set without install(), so the provider finds no adapters. That is a success with
    // an empty list, not an error, and the destructor then passes a null head to the free
    // function.
    hooks().treeSet = true;
    AdapterList none;
    EXPECT_EQ(0u, none.st);
    EXPECT_EQ(0u, none.count);
    EXPECT_EQ(nullptr, none.head);
}

// ---------------------------------------------------------------------------
// VPD.

std::vector<std::string> vpdLines(const std::vector<uint8_t> &bytes)
{
    // An allocation of exactly the bytes, so a read past them is caught.
    uint8_t *copy = static_cast<uint8_t *>(malloc(bytes.size() > 0 ? bytes.size() : 1));
    memcpy(copy, bytes.data(), bytes.size());
    // Starts at a wrong value on purpose: the loop below trusts count, so the call has to set it
    // even when it returns no lines.
    uint32_t count = 99;
    // The caller owns both the array and every line in it. Each is a separate allocation released
    // with free(), lines first.
    char **lines = KRBN_FC_PRVDR_GetVpdInfo(copy, static_cast<int32_t>(bytes.size()), &count);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < count; i++) {
        out.push_back(lines[i]);
        free(lines[i]);
    }
    free(lines);
    free(copy);
    return out;
}

TEST(Vpd, LinesInOrderAndBoundedByTheLength)
{
    // A resource is a tag byte and a two-byte length, low byte first (5, 0 is 5). A keyword is two
    // letters, a one-byte length and its data. RV gives no line, and the YA field behind the end
    // tag must not show up either.
    std::vector<uint8_t> vpd = {0x82, 5, 0, 'Z', 'T', '6', '4', '0',     // identifier string
                                0x90, 22, 0,                             // read-only resource
                                'P', 'N', 4, 'P', 'N', '0', '1',         //
                                'S', 'N', 4, 'S', 'N', '9', '9',         //
                                'R', 'V', 2, 0, 0,                       //
                                0x78,                                    // end
                                'Y', 'A', 2, 'x', 'x'};
    std::vector<std::string> want = {"Product Identifier             : ZT640",
                                     "Part Number                    : PN01",
                                     "Serial Number                  : SN99"};
    EXPECT_EQ(want, vpdLines(vpd));

    // Without the end tag the length ends it; a keyword running past the end is cut.
    std::vector<uint8_t> cut(vpd.begin(), vpd.begin() + 18);
    // The 18 bytes kept end right after PN01. V4 then claims 20 bytes where 2 are left, so its
    // value is cut to " 3" and printed as "3" without the leading blank.
    cut.push_back('V');
    cut.push_back('4');
    cut.push_back(20);
    cut.push_back(' ');
    cut.push_back('3');
    EXPECT_EQ((std::vector<std::string>{want[0], want[1], "BIOS Version                   : 3"}), vpdLines(cut));

    // A header cut short reads nothing past the end.
    EXPECT_EQ((std::vector<std::string>{want[0]}), vpdLines(std::vector<uint8_t>(vpd.begin(), vpd.begin() + 9)));
    // Set to 5 so that the zero below proves a negative length clears the count as well as
    // returning null.
    uint32_t count = 5;
    EXPECT_EQ(nullptr, KRBN_FC_PRVDR_GetVpdInfo(vpd.data(), -1, &count));
    EXPECT_EQ(0u, count);
}

TEST(Vpd, FieldTexts)
{
    const uint8_t rw[2] = {'R', 'W'};
    const uint8_t data[3] = {0xab, 0, 0};
    // The value is printed as upper-case hex and the two zero bytes after 0xab leave no trace in
    // the line. The line belongs to the caller, who frees it.
    char *line = KRBN_FC_PRVDR_ParseVpdField(rw, data, 3);
    ASSERT_NE(nullptr, line);
    EXPECT_STREQ("Remaining RW Data              : AB", line);
    free(line);

    const uint8_t v3[2] = {'V', '3'};
    const char fw[] = "  \t9.08.01";
    // The length 10 is two blanks, a tab and the seven characters of the version, without the
    // terminating zero. Leading white space is dropped.
    line = KRBN_FC_PRVDR_ParseVpdField(v3, reinterpret_cast<const uint8_t *>(fw), 10);
    EXPECT_STREQ("Firmware Version               : 9.08.01", line);
    free(line);

    const uint8_t vv[2] = {'V', 'V'};
    const char dell[] = " 12.04a07";
    // Just the digits survive: the blank, the dot and the letter go, so " 12.04a07" becomes
    // 120407. This text ends in a newline, which the other lines checked here don't have.
    line = KRBN_FC_PRVDR_ParseVpdField(vv, reinterpret_cast<const uint8_t *>(dell), 9);
    EXPECT_STREQ("Flash Image Version (Dell)     : 120407\n", line);
    free(line);

    const uint8_t unknown[2] = {'Q', 'Q'};
    EXPECT_EQ(nullptr, KRBN_FC_PRVDR_ParseVpdField(unknown, data, 3));
    // V3 is a known keyword, so the null here comes from the negative length alone.
    EXPECT_EQ(nullptr, KRBN_FC_PRVDR_ParseVpdField(v3, data, -1));
}

// ---------------------------------------------------------------------------
// Port list.

class Ports : public ::testing::Test {
protected:
    Tree tree;
    AdapterEntry *adapter = nullptr;
    ProtocolEntry *phys = nullptr, *virt = nullptr, *second = nullptr;

    // Port 0 carries a physical entry and a virtual one, port 1 a physical entry alone. That gives
    // two physical ports and one virtual port. The pointers stay usable after install(): tests
    // change the entries through them and the next list shows the change.
    void SetUp() override
    {
        adapter = tree.adapter("ZCD0100");
        PhyPortEntry *p0 = tree.port(adapter, 0, 0x81, 0);
        phys = tree.protocol(p0, ZDEV_64G_T1, 1, 1, kWwpn1);
        virt = tree.protocol(p0, ZDEV_64G_T1, 7, 2, kVwwpn, 3);
        second = tree.protocol(tree.port(adapter, 1, 0x81, 0), ZDEV_64G_T1, 3, 3, kWwpn2);
        for (ProtocolEntry *e : {phys, virt, second}) {
            ZeltaDevice &d = e->ZeltaDevice;
            d.DevicePortProperty.PortState = 1;
            // Speeds are written so that their hex digits read as the decimal rate: 0x16 is shown
            // as 16 Gbps and 0x32 as 32 Gbps.
            d.DevicePortProperty.PortSpeed = 0x16;
            d.DevicePortProperty.Topology = 2;
            setField(d.DeviceNodeProperty.FirmwareVersion, "9.12.01\r(FW)");
        }
        tree.install();
    }
};

TEST_F(Ports, SelectorPicksPhysicalOrVirtualPorts)
{
    PortList physical(0);
    ASSERT_EQ(0u, physical.st);
    ASSERT_EQ(2u, physical.count);
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&phys->ZeltaDevice), physical.head->PhyPortHandle);
    EXPECT_EQ(0u, physical.head->IsVirtual);
    EXPECT_EQ(0u, physical.head->VirtualPortHandle);
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&second->ZeltaDevice), physical.head->pNext->PhyPortHandle);

    PortList virtuals(1);
    ASSERT_EQ(1u, virtuals.count);
    const TSSR_ZELTA_PHYPORT &v = *virtuals.head;
    EXPECT_EQ(1u, v.IsVirtual);
    // A virtual port's node names the physical port it sits on here, and itself in
    // VirtualPortHandle.
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&phys->ZeltaDevice), v.PhyPortHandle);
    // The high word is the 7 given to protocol(), not the 2. The low word 29 00 81 03 is picked
    // from kVwwpn, whose last two bytes are 81 03.
    EXPECT_EQ(0x0000000729008103ull, v.VirtualPortHandle);
}

TEST_F(Ports, StateSpeedAndFec)
{
    // FEC is asked for at 16 Gbps only in these rows. At 8 Gbps it is "Disabled" unasked, though
    // the hook would say 1, and at 32 Gbps bit 0x8000 of LinkState3 already settles it and adds
    // "(FEC)" to the state.
    struct {
        uint32_t speed;
        uint16_t l3;
        const char *state, *fec;
        int asks;
    } cases[] = {
        {0x16, 0, "Online 16 Gbps", "Enabled", 1},
        {0x8, 0, "Online 8 Gbps", "Disabled", 0},
        {0x32, 0x8000, "Online (FEC) 32 Gbps", "Enabled", 0},
    };
    for (const auto &c : cases) {
        phys->ZeltaDevice.DevicePortProperty.PortSpeed = c.speed;
        phys->ZeltaDevice.DevicePortProperty.LinkState3 = c.l3;
        int asks = 0;
        hooks().fec = [&](ZeltaDevice *d, uint32_t *v) {
            // The second physical port also runs at 16 Gbps and is asked too, so only calls for
            // handle 1, the port under test, are counted.
            asks += d->DeviceHandle == 1 ? 1 : 0;
            *v = 1;
            return ZeltaStatus(0);
        };
        PortList list;
        ASSERT_GE(list.count, 1u);
        EXPECT_STREQ(c.state, list.head->HBAStatus);
        EXPECT_STREQ(c.fec, list.head->FECSupport) << c.state;
        EXPECT_EQ(c.asks, asks) << c.state;
    }
    // A failed FEC query reads "N/A".
    phys->ZeltaDevice.DevicePortProperty.PortSpeed = 0x16;
    hooks().fec = [](ZeltaDevice *, uint32_t *) { return ZELTA_ERR_GENERAL; };
    PortList list;
    EXPECT_STREQ("N/A", list.head->FECSupport);
    // The fixture's text has a carriage return before "(FW)", which the list turns into a blank.
    EXPECT_STREQ("9.12.01 (FW)", list.head->RunningFirmwareVersion);
    EXPECT_EQ(2u, list.head->PortType);
    EXPECT_EQ(2u, list.head->ConnectionMode);
}

TEST_F(Ports, TemperatureIsSigned)
{
    hooks().temperature = [](ZeltaDevice *, uint16_t *r) {
        // Stored as 0xFFFB. Read as unsigned it would print 65531.
        r[0] = static_cast<uint16_t>(-5);
        return ZeltaStatus(0);
    };
    PortList list;
    EXPECT_STREQ("-5", list.head->HBATemperature);
    hooks().temperature = [](ZeltaDevice *, uint16_t *) { return ZeltaStatus(121); };
    PortList failed;
    EXPECT_STREQ("N/A", failed.head->HBATemperature);
}

TEST_F(Ports, LockdownTexts)
{
    // The query fails: the defaults stand.
    hooks().lockdown = [](ZeltaDevice *, ZeltaLockdownStatus *) { return ZELTA_ERR_GENERAL; };
    {
        PortList list;
        EXPECT_STREQ("Option Unsupported on HBA", list.head->ConfigLockdown);
        EXPECT_STREQ("Option Unsupported on HBA", list.head->FirmwareUpdateLockdown);
        EXPECT_STREQ("Option Unsupported on HBA", list.head->MPILockdown);
    }
    // MPI is left untouched and reads "Disabled". Code 118 replaces the firmware text alone, and
    // the configuration flag still reads "Enabled" beside it.
    hooks().lockdown = [](ZeltaDevice *, ZeltaLockdownStatus *s) {
        s->ConfigLocked = 1;
        s->FirmwareStatus = 118;
        return ZeltaStatus(0);
    };
    PortList list;
    EXPECT_STREQ("Enabled", list.head->ConfigLockdown);
    EXPECT_STREQ("Option unsupported by driver", list.head->FirmwareUpdateLockdown);
    EXPECT_STREQ("Disabled", list.head->MPILockdown);
}

TEST_F(Ports, BootImagesNvmeIdentityAndLanes)
{
    ZeltaDevice &d = phys->ZeltaDevice;
    // Two bits are set, and the two image names fill the slots from the front without a gap,
    // leaving the third empty.
    d.DeviceNodeProperty.OptionRomFlags = 0x0A;
    d.DevicePortProperty.ScmV2Byte = 2;
    {
        PortList list;
        EXPECT_STREQ("UEFI", list.head->ValidFWImage[0]);
        EXPECT_STREQ("BIOS", list.head->ValidFWImage[1]);
        EXPECT_STREQ("", list.head->ValidFWImage[2]);
        EXPECT_STREQ("N/A", list.head->HostID);
        EXPECT_STREQ("N/A", list.head->HostNQN);
        EXPECT_STREQ("Non-Operational", list.head->VirtualLane);
    }
    // Gives sixteen different bytes, 0x00, 0x11 up to 15 * 0x11 = 0xff, so a swapped or skipped
    // byte would show in the text.
    for (unsigned i = 0; i < 16; i++)
        d.NVMeHostInfo.HostId[i] = static_cast<uint8_t>(i * 0x11);
    setField(d.NVMeHostInfo.HostNqn, "nqn.2014-08.org.nvmexpress:uuid:1");
    PortList list;
    EXPECT_STREQ("00112233445566778899aabbccddeeff", list.head->HostID);
    EXPECT_STREQ("nqn.2014-08.org.nvmexpress:uuid:1", list.head->HostNQN);
}

TEST_F(Ports, MinimalListAndPhysicalHandles)
{
    TSSR_ZELTA_PHYPORT *head = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortListMinimal(0, &head, &count, 1));
    ASSERT_EQ(1u, count);
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&phys->ZeltaDevice), head->PhyPortHandle);
    // The minimal list puts the eight raw bytes of the WWPN in this field, in memory order,
    // whereas the full list builds a handle from parts of it. The two values can't be compared
    // with each other.
    EXPECT_EQ(0, memcmp(&head->VirtualPortHandle, kVwwpn, 8));
    KRBN_FC_PRVDR_FreePortList(head);

    TSSR_ZELTA_PHYPORT_HANDLE *handles = nullptr;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPhyPorts(0, &handles));
    // The handles are copied out first so that the chain can be freed before the comparison. Tree
    // order is expected, with the virtual port left out.
    std::vector<uint64_t> got;
    for (auto *h = handles; h != nullptr; h = h->pNext)
        got.push_back(h->PhyPortHandle);
    KRBN_FC_PRVDR_FreePhyPortsList(handles);
    EXPECT_EQ((std::vector<uint64_t>{KRBN_FC_PRVDR_GetPortHandle(&phys->ZeltaDevice),
                                     KRBN_FC_PRVDR_GetPortHandle(&second->ZeltaDevice)}),
              got);
}

// ---------------------------------------------------------------------------
// Targets, LUNs and statistics.

class Targets : public ::testing::Test {
protected:
    Tree tree;
    ProtocolEntry *port = nullptr, *vport = nullptr;
    ZeltaTarget *hidden = nullptr, *scsi = nullptr, *nvme = nullptr, *vtarget = nullptr;

    // hidden and scsi differ in port id and in the 0 or 2 after the name; that 0 keeps a target
    // off the list. The 0x801 marks the NVMe target where the others have 1.
    void SetUp() override
    {
        AdapterEntry *a = tree.adapter("ZCD0900");
        PhyPortEntry *p = tree.port(a, 0, 0x60, 0);
        port = tree.protocol(p, ZDEV_8G_A, 4, 4, kWwpn1);
        vport = tree.protocol(p, ZDEV_8G_A, 9, 5, kVwwpn, 3);
        hidden = tree.target(port, 0x010100, kTwwpn, 0, 1);
        scsi = tree.target(port, 0x010200, kTwwpn, 2, 1);
        nvme = tree.target(port, 0x010300, kTwwpn, 2, 0x801);
        vtarget = tree.target(vport, 0x010400, kTwwpn, 2, 1);
        // Inquiry texts have fixed widths, padded with blanks and without a terminating zero:
        // vendor 8 bytes at 8, product 16 at 16, revision 4 at 32. The checks therefore compare by
        // length and not as C strings.
        memcpy(scsi->TargetInquiryData + 8, "ZASTREL ", 8);
        memcpy(scsi->TargetInquiryData + 16, "ZARRAY 4000     ", 16);
        memcpy(scsi->TargetInquiryData + 32, "0001", 4);
        memcpy(nvme->NvmeTargetInfo.FirmwareRevision, "FW123456", 8);
        nvme->NvmeTargetInfo.ControllerNumber = 0x2a;
        setField(nvme->NvmeTargetInfo.SubsystemNqn, "nqn.zastrel:array");
        // The length claims 200 and the field is filled without a terminator, so the list has to
        // stop by itself. The test expects 64 characters.
        scsi->TargetSerialLength = 200;
        memset(scsi->TargetSerialNumber, 'S', sizeof scsi->TargetSerialNumber);
        tree.install();
    }
};

TEST_F(Targets, TargetList)
{
    std::vector<uint32_t> refreshed;
    // Records the number each refresh is made with. Numbers count within a port: hidden holds 0
    // and is not refreshed, scsi and nvme are 1 and 2, and the virtual port's target starts again
    // at 0.
    hooks().targetRefresh = [&](ZeltaDevice *, uint32_t n) {
        refreshed.push_back(n);
        return ZeltaStatus(0);
    };
    TSSR_ZELTA_TARGET *head = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetList(0, &head, &count));
    ASSERT_EQ(3u, count);
    // The hidden target takes number 0 all the same.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 0}), refreshed);

    const TSSR_ZELTA_TARGET &s = *head;
    EXPECT_EQ(0x010200u, s.TargetHandle);
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&port->ZeltaDevice), s.PortHandle);
    EXPECT_EQ(std::string("ZASTREL "), std::string(s.TargetVendorID, 8));
    EXPECT_EQ(std::string("0001"), std::string(s.TargetRevision, 4));
    EXPECT_STREQ("Online", s.Status);
    // No security record has been filled in for this target, so the fields show their defaults,
    // which differ: "Unknown", "N/A", "Disabled" and, for the rekey count, "0".
    EXPECT_STREQ("Unknown", s.CongestionCurrentState);
    EXPECT_STREQ("Unknown", s.RemoteType);
    EXPECT_STREQ("N/A", s.SessionState);
    EXPECT_STREQ("Disabled", s.SecureMode);
    EXPECT_STREQ("0", s.RekeyCount);
    EXPECT_STREQ("N/A", s.StorageNQN);
    EXPECT_EQ(64u, strlen(s.SerialNumber));

    const TSSR_ZELTA_TARGET &n = *head->pNext;
    EXPECT_EQ(0xFFu, n.TargetType);
    // An NVMe revision takes 8 bytes where the SCSI one above takes 4.
    EXPECT_EQ(std::string("FW123456"), std::string(n.TargetRevision, 8));
    EXPECT_STREQ("nqn.zastrel:array", n.StorageNQN);
    EXPECT_STREQ("0x2a", n.StorageControllerID);

    // The virtual port's target names the virtual port.
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&vport->ZeltaDevice), head->pNext->pNext->PortHandle);
    KRBN_FC_PRVDR_FreeTargetList(head);
}

TEST_F(Targets, StatusAndSecurityTexts)
{
    // Flag 1 makes a target "Online". Without it, path bit 0x40 or driver attribute bit 23 turns
    // "Offline" into "Unconfigured". Of the authentication codes, 3 is complete, 4 pending, 6
    // failed, 0 unknown and 1 has no text; "Enabled" appears just in the row with code 3.
    struct {
        uint32_t flags;
        uint8_t path;
        uint32_t attributes;
        uint8_t role, remote, auth;
        bool ownRecord;
        const char *status, *remoteType, *session, *secure;
    } cases[] = {
        {0, 0x40, 0, 1, 1, 3, true, "Unconfigured", "Target", "Auth complete", "Enabled"},
        {0, 0, 1u << 23, 2, 0, 1, true, "Unconfigured", "Initiator", "N/A", "Disabled"},
        {0, 0, 0, 3, 0, 4, true, "Offline", "Initiator-Target", "Auth pending", "Disabled"},
        {1, 0, 0, 9, 0, 6, true, "Online", "Unknown", "Auth failed", "Disabled"},
        {1, 0, 0, 1, 2, 0, true, "Online", "Target", "Auth unknown", "Disabled"},
        {1, 0, 0, 1, 1, 0, false, "Online", "Unknown", "N/A", "Disabled"},
    };
    for (const auto &c : cases) {
        scsi->TargetFlags = c.flags;
        scsi->TargetMultipathControl = c.path;
        port->ZeltaDevice.DeviceDriverProperty.DriverAttributes = c.attributes;
        uint8_t *s = scsi->TargetSecureInfo;
        // Wipes the record of the previous row before this one is laid out: port id at 0, WWPN at
        // 4, then role, remote and authentication code at 12, 13 and 14.
        memset(s, 0, 72);
        memcpy(s, scsi->DiscTargetProperty.PortId, 3);
        // In the last row the port id matches and the WWPN does not. The record must then be
        // ignored, so its role 1 reads "Unknown" instead of "Target".
        memcpy(s + 4, c.ownRecord ? kTwwpn : kWwpn2, 8);
        s[12] = c.role, s[13] = c.remote, s[14] = c.auth;
        TSSR_ZELTA_TARGET *head = nullptr;
        uint32_t count = 0;
        ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetList(0, &head, &count));
        EXPECT_STREQ(c.status, head->Status) << c.status << c.session;
        EXPECT_STREQ(c.remoteType, head->RemoteType) << c.session;
        EXPECT_STREQ(c.session, head->SessionState);
        EXPECT_STREQ(c.secure, head->SecureMode) << c.session;
        KRBN_FC_PRVDR_FreeTargetList(head);
    }
}

TEST_F(Targets, LunSizesAndTexts)
{
    // Units are binary. 2046000 * 512 is 999.02 MB, cut to whole megabytes as "999.00 MB"; 2048000
    // * 512 is 1000 MB and already moves to gigabytes, 1000 / 1024 = "0.98 GB". Sizes under 1 MB
    // (100 * 512), block sizes of 0 or 0x80000000 and device type 0x0C read "Unknown".
    struct {
        uint64_t blocks;
        uint32_t size;
        uint8_t type;
        const char *want;
    } cases[] = {
        {2097152, 512, 0, "1.00 GB"},   {2046000, 512, 0, "999.00 MB"}, {2048000, 512, 0, "0.98 GB"},
        {262144, 4096, 0, "1.00 GB"},   {10, 1048576, 0, "10.00 MB"},   {2097152, 512, 0x0C, "Unknown"},
        {100, 0, 0, "Unknown"},         {100, 0x80000000u, 0, "Unknown"}, {100, 512, 0, "Unknown"},
        {3, 520, 0, "Unknown"},
    };
    uint16_t id = 0;
    for (const auto &c : cases)
        tree.lun(scsi, id++, c.blocks, c.size, c.type);
    ZeltaLun *ns = tree.lun(nvme, 7, 2097152, 512);
    ns->LunFlags = 1;
    memcpy(ns->NvmeLunRevision, "NVMEREV1", 8);
    ZeltaLun *first = scsi->LunList.pFirst;
    first->LunWWULNSize = 3;
    first->LunWWULN[0] = 0x60, first->LunWWULN[1] = 0x0a, first->LunWWULN[2] = 0xff;
    first->LunInquiryData[0] = 0xE0; // qualifier bits are not the type

    TSSR_ZELTA_TARGET_LUN *head = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetLUNList(0, &head, &count));
    ASSERT_EQ(11u, count);
    const TSSR_ZELTA_TARGET_LUN *n = head;
    // Walks the ten SCSI LUNs in the order they were added and leaves n on the eleventh node, the
    // NVMe namespace checked further down.
    for (const auto &c : cases) {
        EXPECT_STREQ(c.want, n->Size) << c.blocks << " x " << c.size;
        n = n->pNext;
    }
    // One of the two ids is filled and the other reads "N/A": LunID for a SCSI LUN, NSID for a
    // namespace.
    EXPECT_STREQ("0", head->LunID);
    EXPECT_STREQ("N/A", head->NSID);
    EXPECT_STREQ("60:0a:ff", head->WWULN);
    EXPECT_STREQ("SBC-2 Direct access block device (e.g. magnetic disk)", head->DeviceType);
    EXPECT_EQ(0x010200u, head->TargetHandle);
    EXPECT_STREQ("SCC-2 Storage array controller device (e.g. RAID)", head->pNext->pNext->pNext->pNext->pNext->DeviceType);
    EXPECT_STREQ("N/A", n->LunID);
    EXPECT_STREQ("7", n->NSID);
    EXPECT_STREQ("N/A", n->WWULN); // NVMe target of type 0
    EXPECT_EQ(std::string("NVMEREV1"), std::string(n->LunRevision, 8));
    KRBN_FC_PRVDR_FreeTargetLUNList(head);
}

TEST_F(Targets, PortStatisticsLeaveVirtualPortsOut)
{
    // The hook writes 100 + i into counter i, so each field checked below names its index: 102 is
    // counter 2, 111 is counter 11. It works on a copy of the device, as the tree's own counters
    // stay 0.
    hooks().refreshStats = [](ZeltaDevice *d) {
        uint32_t counters[12];
        for (uint32_t i = 0; i < 12; i++)
            counters[i] = 100 + i;
        memcpy(d->DeviceStatistics.Counters, counters, sizeof counters);
        return ZeltaStatus(0);
    };
    TSSR_ZELTA_PORTSTAT *head = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortStatList(0, &head, &count));
    ASSERT_EQ(1u, count);
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&port->ZeltaDevice), head->PhyPortHandle);
    EXPECT_EQ(100u, head->ControllerErrorCount);
    EXPECT_EQ(102u, head->IOCount);
    EXPECT_EQ(111u, head->InvalidCRCCount);
    // The tree's own record is left as it was.
    EXPECT_EQ(0, port->ZeltaDevice.DeviceStatistics.Counters[0]);
    KRBN_FC_PRVDR_FreePortStatList(head);
}

TEST(PortStatistics, APortWhoseCountersWereNotReadIsLeftOut)
{
    Tree tree;
    AdapterEntry *a = tree.adapter("ZCD0901");
    ProtocolEntry *failing = tree.protocol(tree.port(a, 0, 0x61, 0), ZDEV_8G_A, 4, 4, kWwpn1);
    ProtocolEntry *good = tree.protocol(tree.port(a, 1, 0x61, 1), ZDEV_8G_A, 5, 5, kWwpn2);
    tree.install();
    hooks().refreshStats = [](ZeltaDevice *d) {
        // The first port in the tree is the one that fails, so the list has to start at the
        // second. The call as a whole still succeeds, and count and chain agree on one node.
        if (d->DeviceHandle == 4)
            return ZeltaStatus(0x20000075);
        d->DeviceStatistics.Counters[0] = 7;
        return ZeltaStatus(0);
    };
    TSSR_ZELTA_PORTSTAT *head = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPortStatList(0, &head, &count));
    ASSERT_EQ(1u, count);
    ASSERT_NE(nullptr, head);
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&good->ZeltaDevice), head->PhyPortHandle);
    EXPECT_NE(KRBN_FC_PRVDR_GetPortHandle(&failing->ZeltaDevice), head->PhyPortHandle);
    EXPECT_EQ(7u, head->ControllerErrorCount);
    EXPECT_EQ(nullptr, head->pNext);
    KRBN_FC_PRVDR_FreePortStatList(head);
}

// ---------------------------------------------------------------------------
// Identity lists and checks.

TEST_F(Targets, IdentityListsAndChecks)
{
    tree.bareAdapter("NOPORTS");
    tree.lun(scsi, 0, 10, 512);
    tree.lun(scsi, 5, 10, 512);
    tree.lun(nvme, 1, 10, 512);
    tree.lun(vtarget, 3, 10, 512);

    TSSR_ZELTA_ADAPTER *adapters = nullptr;
    // A leftover value that the call must overwrite. The same variable then serves the later
    // lists.
    uint32_t count = 9;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetAdapterListOnHost(0, &adapters, &count));
    ASSERT_EQ(1u, count);
    EXPECT_EQ(nullptr, adapters->pNext); // the adapter without a port has no node
    const uint64_t adapterHandle = adapters->AdapterHandle;
    EXPECT_EQ(0x6000000004ull, adapterHandle);
    KRBN_FC_PRVDR_FreeAdapterList(adapters);

    TSSR_ZELTA_PHYPORT *ports = nullptr;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortListOnAdapter(0, adapterHandle, &ports, &count));
    // The virtual port hangs on this adapter too but is not listed.
    ASSERT_EQ(1u, count);
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&port->ZeltaDevice), ports->PhyPortHandle);
    KRBN_FC_PRVDR_FreePortList(ports);
    // An adapter handle that matches nothing is a success with no nodes. The call also has to
    // reset ports, which still points at the list just freed.
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortListOnAdapter(0, adapterHandle + 1, &ports, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, ports);

    const uint64_t vHandle = KRBN_FC_PRVDR_GetPortHandle(&vport->ZeltaDevice);
    TSSR_ZELTA_TARGET *targets = nullptr;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetListOnPort(0, vHandle, &targets, &count));
    ASSERT_EQ(1u, count);
    EXPECT_EQ(vHandle, targets->PortHandle);
    EXPECT_EQ(0x010400u, targets->TargetHandle);
    // The handles the list hands out pass the checks.
    EXPECT_EQ(1u, KRBN_FC_PRVDR_ValidateLunOnTarget(0, targets->PortHandle, targets->TargetHandle, 3));
    EXPECT_EQ(0u, KRBN_FC_PRVDR_ValidateLunOnTarget(0, targets->PortHandle, targets->TargetHandle, 4));
    KRBN_FC_PRVDR_FreeTargetList(targets);

    const uint64_t pHandle = KRBN_FC_PRVDR_GetPortHandle(&port->ZeltaDevice);
    TSSR_ZELTA_TARGET_LUN *luns = nullptr;
    uint32_t scsiLuns = 9, namespaces = 9;
    // SCSI LUNs and NVMe namespaces are counted apart, and both counts are written on each call:
    // the target's kind decides which one is filled and the other becomes 0.
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetLunListToTarget(0, pHandle, 0x010200, &luns, &scsiLuns, &namespaces));
    EXPECT_EQ(2u, scsiLuns);
    EXPECT_EQ(0u, namespaces);
    EXPECT_EQ(5u, luns->pNext->LunHandle);
    KRBN_FC_PRVDR_FreeTargetLUNList(luns);
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetLunListToTarget(0, pHandle, 0x010300, &luns, &scsiLuns, &namespaces));
    EXPECT_EQ(0u, scsiLuns);
    EXPECT_EQ(1u, namespaces);
    KRBN_FC_PRVDR_FreeTargetLUNList(luns);
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetLunListToTarget(0, pHandle, 0x0A0A0A, &luns, &scsiLuns, &namespaces));
    EXPECT_EQ(nullptr, luns);
    EXPECT_EQ(0u, scsiLuns + namespaces);
    // Target and LUN 5 both exist, so the 0 comes from the port handle alone.
    EXPECT_EQ(0u, KRBN_FC_PRVDR_ValidateLunOnTarget(0, pHandle ^ 1, 0x010200, 5));

    // Here 0 means found, the reverse of ValidateLunOnTarget, which answers 1 for a match. The
    // target is named by WWPN, not by handle, and an unknown target and an unknown port give
    // different errors.
    EXPECT_EQ(0u, KRBN_FC_PRVDR_ValidatetargetOnPort(0, pHandle, kTwwpn));
    EXPECT_EQ(KRBN_FC_PRVDR_INVALID_PARAMETER, KRBN_FC_PRVDR_ValidatetargetOnPort(0, pHandle, kWwpn2));
    EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_ValidatetargetOnPort(0, 0x99, kTwwpn));
}

} // namespace
