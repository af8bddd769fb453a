// Virtual ports through the provider over the simulated adapters: the
// count, creation, and the ownership check in front of deletion, with a
// second adapter at the same PCI bus and function as the first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "provider_sim_fixture.h"

namespace {

const char kOwnVport[] = "29:00:00:0a:f5:c1:81:02";   // on adapter A, port 0
const char kSiblingVport[] = "29:00:00:0a:f5:c1:81:01"; // on adapter A, port 1
const char kOtherVport[] = "29:00:00:0a:f5:c2:81:02";   // on adapter B, port 0

class VPorts : public ProviderSimTest {
protected:
    void SetUp() override
    {
        ProviderSimTest::SetUp();
        json desc = fixture("zelta-tree.json");
        json &a = desc["adapters"][0];
        a["ports"][1]["vports"] = json::array({{{"host", 4},
                                                {"wwnn", "28:00:00:0a:f5:c1:81:01"},
                                                {"wwpn", kSiblingVport},
                                                {"port_id", "0x020101"}}});
        // Adapter B: a copy of A in the next PCI slot of the same bus.
        json b = a;
        b["serial"] = "ZCD0200";
        b["pci"]["device_number"] = 1;
        b["ports"][0]["host"] = 5;
        b["ports"][0]["wwnn"] = "20:00:00:0a:f5:c2:81:02";
        b["ports"][0]["wwpn"] = "21:00:00:0a:f5:c2:81:02";
        b["ports"][0]["vports"][0]["host"] = 6;
        b["ports"][0]["vports"][0]["wwnn"] = "28:00:00:0a:f5:c2:81:02";
        b["ports"][0]["vports"][0]["wwpn"] = kOtherVport;
        b["ports"][1]["host"] = 7;
        b["ports"][1]["wwnn"] = "20:00:00:0a:f5:c2:81:01";
        b["ports"][1]["wwpn"] = "21:00:00:0a:f5:c2:81:01";
        b["ports"][1]["vports"][0]["host"] = 8;
        b["ports"][1]["vports"][0]["wwnn"] = "28:00:00:0a:f5:c2:81:01";
        b["ports"][1]["vports"][0]["wwpn"] = "29:00:00:0a:f5:c2:81:01";
        // The 8G adapter of the fixture plays no part here.
        desc["adapters"] = json::array({a, b});
        use(desc);
        ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    }

    // The protocol entry of a port name in the library's tree.
    static ProtocolEntry *entry(const char *wwpn)
    {
        for (AdapterEntry *a = ZELTA_GetAdapterList()->pFirst; a != nullptr; a = a->pNext)
            for (PhyPortEntry *p = a->pPhyPortList->pFirst; p != nullptr; p = p->pNext)
                for (ProtocolEntry *e = p->pProtocolList->pFirst; e != nullptr; e = e->pNext)
                    if (wwn(e->ZeltaDevice.DevicePortProperty.WWPN) == wwpn)
                        return e;
        return nullptr;
    }

    static uint32_t handle(const char *wwpn)
    {
        ProtocolEntry *e = entry(wwpn);
        EXPECT_NE(nullptr, e) << wwpn;
        return e != nullptr ? static_cast<uint32_t>(KRBN_FC_PRVDR_GetPortHandle(&e->ZeltaDevice)) : 0;
    }
};

TEST_F(VPorts, TheTreeHoldsBothAdaptersAtOneBusAndFunction)
{
    ProtocolEntry *a = entry("21:00:00:0a:f5:c1:81:02"), *b = entry("21:00:00:0a:f5:c2:81:02");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(a->BusNumber, b->BusNumber);
    EXPECT_EQ(a->FunctionNumber, b->FunctionNumber);
    EXPECT_NE(nullptr, entry(kOwnVport));
    EXPECT_NE(nullptr, entry(kSiblingVport));
    EXPECT_NE(nullptr, entry(kOtherVport));
}

TEST_F(VPorts, CountAndCreationPassTheLibrarysAnswers)
{
    const uint32_t port = handle("21:00:00:0a:f5:c1:81:01");
    uint32_t count = 0xDEAD, direct = 0xBEEF;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetNoOfAvailableVPorts(0, port, &count));
    ASSERT_EQ(0u, ZELTA_GetNumberofVirtualPortsSupported(&entry("21:00:00:0a:f5:c1:81:01")->ZeltaDevice, &direct));
    EXPECT_EQ(direct, count);
    EXPECT_GT(count, 0u);

    // The access library refuses creation in this system.
    EXPECT_EQ(125u, KRBN_FC_PRVDR_CreateVPort(0, port, 2));
    EXPECT_EQ(0u, KRBN_FC_PRVDR_CreateVPort(0, port, 0));
}

TEST_F(VPorts, DeletionRunsTheOwnershipCheckFirst)
{
    const uint32_t a0 = handle("21:00:00:0a:f5:c1:81:02");
    const uint32_t a1 = handle("21:00:00:0a:f5:c1:81:01");
    const uint32_t b0 = handle("21:00:00:0a:f5:c2:81:02");
    // The library's deletion, seen from the provider: which port and name it
    // was asked for, answering 128 as a failed deletion does.
    std::vector<std::string> asked;
    libdouble::hooks().deleteVport = [&](ZeltaDevice *d, const char *name) {
        asked.push_back(wwn(d->DevicePortProperty.WWPN) + " " + name);
        return ZeltaStatus(128);
    };
    const struct {
        uint32_t port;
        const char *wwpn;
        uint32_t status;
    } cases[] = {
        // Owned: the library is asked through the physical port.
        {a0, kOwnVport, 128},
        {a0, "29-00-00-0A-F5-C1-81-02", 128},
        {a1, kSiblingVport, 128},
        {b0, kOtherVport, 128},
        // Another port of the same adapter.
        {a1, kOwnVport, 127},
        // Another adapter at the same bus and function.
        {b0, kOwnVport, 127},
        {a0, kOtherVport, 127},
        // A physical port's name, no port at all, and texts that are no WWPN.
        {a0, "21:00:00:0a:f5:c1:81:02", 127},
        {a0, "29:00:00:0a:f5:c1:99:99", 127},
        {a0, "all", 127},
        {a0, "29:00:00:0a:f5:c1:81:0", 127},
        {a0, "29:00:00:0a:f5:c1:81:0g", 127},
        {a0, nullptr, 127},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.status, KRBN_FC_PRVDR_DeleteVPort(0, c.port, c.wwpn)) << c.port << " " << (c.wwpn ? c.wwpn : "-");
    EXPECT_EQ((std::vector<std::string>{"21:00:00:0a:f5:c1:81:02 29:00:00:0a:f5:c1:81:02",
                                        "21:00:00:0a:f5:c1:81:02 29-00-00-0A-F5-C1-81-02",
                                        "21:00:00:0a:f5:c1:81:01 29:00:00:0a:f5:c1:81:01",
                                        "21:00:00:0a:f5:c2:81:02 29:00:00:0a:f5:c2:81:02"}),
              asked);
}

TEST_F(VPorts, TheLibrarysDeletionAnswerIsPassedOn)
{
    // The access library keeps no virtual-port records in this system, so
    // the library finds no such virtual port after the check has passed.
    const uint32_t a0 = handle("21:00:00:0a:f5:c1:81:02");
    EXPECT_EQ(ZELTA_DeleteVirtualPort(&entry("21:00:00:0a:f5:c1:81:02")->ZeltaDevice, kOwnVport),
              KRBN_FC_PRVDR_DeleteVPort(0, a0, kOwnVport));
    EXPECT_NE(nullptr, entry(kOwnVport));
}

TEST_F(VPorts, AnUnknownPortHandleIsRefusedByEveryOperation)
{
    const uint32_t unknown = 0x12345678;
    uint32_t count = 7;
    EXPECT_EQ(114u, KRBN_FC_PRVDR_GetNoOfAvailableVPorts(0, unknown, &count));
    EXPECT_EQ(114u, KRBN_FC_PRVDR_CreateVPort(0, unknown, 1));
    EXPECT_EQ(114u, KRBN_FC_PRVDR_DeleteVPort(0, unknown, kOwnVport));
}

TEST_F(VPorts, TheCheckItself)
{
    const ZeltaDevice *a0 = &entry("21:00:00:0a:f5:c1:81:02")->ZeltaDevice;
    const AdapterEntryList *tree = ZELTA_GetAdapterList();
    EXPECT_EQ(0u, KRBN_FC_PRVDR_FindVirtualPortOnGivenPhysicalPort(a0, kOwnVport, tree));
    // A copy of the physical port's record is known by its port name.
    ZeltaDevice copy = *a0;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_FindVirtualPortOnGivenPhysicalPort(&copy, kOwnVport, tree));
    EXPECT_EQ(0xFFFFFFFFu, KRBN_FC_PRVDR_FindVirtualPortOnGivenPhysicalPort(a0, kOwnVport, nullptr));
    EXPECT_EQ(0xFFFFFFFFu, KRBN_FC_PRVDR_FindVirtualPortOnGivenPhysicalPort(a0, kOtherVport, tree));
    EXPECT_EQ(2u, KRBN_FC_PRVDR_FindVirtualPortOnGivenPhysicalPort(a0, "2900000af5c18102", tree));
}

} // namespace
