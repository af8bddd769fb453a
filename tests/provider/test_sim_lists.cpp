// The lists and handles over the simulated adapters through the real
// libraries, and a refresh racing the lists.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "provider_sim_fixture.h"

namespace {

class SimLists : public ProviderSimTest {
protected:
    void load(json desc)
    {
        // The 8G adapter's LUNs get sizes worth showing.
        auto &luns = desc["adapters"][1]["ports"][0]["targets"][0]["luns"];
        luns[0]["blocks"] = 2097152;
        luns[1]["blocks"] = 2046000;
        use(desc);
        ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    }
    void SetUp() override
    {
        ProviderSimTest::SetUp();
        load(fixture("zelta-tree.json"));
    }
};

TEST_F(SimLists, AdapterAndPortHandlesResolveBack)
{
    TSSR_ZELTA_ADAPTER *adapters = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetAdapterList(0, &adapters, &count));
    ASSERT_EQ(2u, count);
    std::set<std::string> serials;
    for (TSSR_ZELTA_ADAPTER *a = adapters; a != nullptr; a = a->pNext) {
        serials.insert(a->SerialNumber);
        AdapterEntry *entry = nullptr;
        ProtocolEntry *protocol = nullptr;
        ASSERT_EQ(0u, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(a->AdapterHandle, &entry, nullptr, &protocol, true));
        EXPECT_STREQ(a->SerialNumber, entry->SerialNumber);
        EXPECT_EQ(a->AdapterHandle >> 32 & 0xFF, entry->pPhyPortList->pFirst->BusNumber);
        EXPECT_EQ(a->AdapterHandle & 0xFFFFFFFF, protocol->ZeltaDevice.Instance);
        EXPECT_STREQ("Zastrel", a->Manufacturer);
    }
    EXPECT_EQ((std::set<std::string>{"ZCD0100", "ZCD0900"}), serials);
    KRBN_FC_PRVDR_FreeAdapterList(adapters);

    TSSR_ZELTA_PHYPORT *ports = nullptr;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortList(0, &ports, &count, 0));
    ASSERT_EQ(3u, count);
    std::set<std::string> wwpns;
    for (TSSR_ZELTA_PHYPORT *p = ports; p != nullptr; p = p->pNext) {
        ProtocolEntry *protocol = nullptr;
        ASSERT_EQ(0u, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(p->PhyPortHandle, nullptr, nullptr, &protocol, false));
        EXPECT_EQ(0, memcmp(protocol->WWPN, p->PortName, 8));
        char text[32] = {};
        ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortWWPN(0, p->PhyPortHandle, text, sizeof text));
        wwpns.insert(text);
        EXPECT_EQ(0u, p->IsVirtual);
        EXPECT_STRNE("", p->HBAStatus);
        EXPECT_STRNE("", p->ActualDataRate);
        EXPECT_STRNE("", p->ChipModelName);
    }
    EXPECT_EQ((std::set<std::string>{"21:00:00:0a:f5:c1:81:01", "21:00:00:0a:f5:c1:81:02", "21:00:00:0a:f5:c1:60:01"}),
              wwpns);
    KRBN_FC_PRVDR_FreePortList(ports);

    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortList(0, &ports, &count, 1));
    ASSERT_EQ(1u, count);
    EXPECT_EQ(1u, ports->IsVirtual);
    ProtocolEntry *owner = nullptr, *self = nullptr;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(ports->PhyPortHandle, nullptr, nullptr, &owner, false));
    EXPECT_EQ("21:00:00:0a:f5:c1:81:02", wwn(owner->WWPN));
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(ports->VirtualPortHandle, nullptr, nullptr, &self, false));
    EXPECT_EQ("29:00:00:0a:f5:c1:81:02", wwn(self->WWPN));
    KRBN_FC_PRVDR_FreePortList(ports);
}

TEST_F(SimLists, TargetsLunsAndStatistics)
{
    TSSR_ZELTA_TARGET *targets = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetList(0, &targets, &count));
    ASSERT_EQ(3u, count);
    std::set<uint32_t> handles;
    for (TSSR_ZELTA_TARGET *t = targets; t != nullptr; t = t->pNext)
        handles.insert(t->TargetHandle);
    EXPECT_EQ((std::set<uint32_t>{0x010200, 0x010300, 0x010600}), handles);
    KRBN_FC_PRVDR_FreeTargetList(targets);

    TSSR_ZELTA_TARGET_LUN *luns = nullptr;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetLUNList(0, &luns, &count));
    ASSERT_EQ(4u, count);
    std::map<std::string, std::string> sizes;
    for (TSSR_ZELTA_TARGET_LUN *l = luns; l != nullptr; l = l->pNext)
        sizes[std::to_string(l->TargetHandle) + "/" + l->LunID] = l->Size;
    EXPECT_EQ("1.00 GB", sizes[std::to_string(0x010200) + "/0"]);
    EXPECT_EQ("999.00 MB", sizes[std::to_string(0x010200) + "/2"]);
    KRBN_FC_PRVDR_FreeTargetLUNList(luns);

    // The virtual port's target through the identity lists.
    TSSR_ZELTA_PHYPORT *vports = nullptr;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortList(0, &vports, &count, 1));
    ASSERT_EQ(1u, count);
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetListOnPort(0, vports->VirtualPortHandle, &targets, &count));
    ASSERT_EQ(1u, count);
    EXPECT_EQ(vports->VirtualPortHandle, targets->PortHandle);
    EXPECT_EQ(1u, KRBN_FC_PRVDR_ValidateLunOnTarget(0, targets->PortHandle, targets->TargetHandle, 1));
    KRBN_FC_PRVDR_FreeTargetList(targets);
    KRBN_FC_PRVDR_FreePortList(vports);

    TSSR_ZELTA_PORTSTAT *stats = nullptr;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortStatList(0, &stats, &count));
    EXPECT_EQ(3u, count);
    KRBN_FC_PRVDR_FreePortStatList(stats);

    TSSR_ZELTA_ADAPTER *adapters = nullptr;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetAdapterListOnHost(0, &adapters, &count));
    EXPECT_EQ(2u, count);
    uint32_t total = 0;
    for (TSSR_ZELTA_ADAPTER *a = adapters; a != nullptr; a = a->pNext) {
        TSSR_ZELTA_PHYPORT *ports = nullptr;
        uint32_t n = 0;
        ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortListOnAdapter(0, a->AdapterHandle, &ports, &n));
        total += n;
        KRBN_FC_PRVDR_FreePortList(ports);
    }
    EXPECT_EQ(3u, total); // the virtual port is not listed
    KRBN_FC_PRVDR_FreeAdapterList(adapters);
}

TEST_F(SimLists, PortsSharingTheLowHalfStayApart)
{
    KRBN_FC_PRVDR_LoadZeltaLibrary(false);
    json desc = fixture("zelta-tree.json");
    // The 8G port's WWPN bytes 4 to 7 equal those of the 64G adapter's second port.
    desc["adapters"][1]["ports"][0]["wwpn"] = "22:00:00:0b:f5:c1:81:01";
    load(desc);

    TSSR_ZELTA_PHYPORT *ports = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortList(0, &ports, &count, 0));
    ASSERT_EQ(3u, count);
    unsigned twins = 0;
    for (TSSR_ZELTA_PHYPORT *p = ports; p != nullptr; p = p->pNext) {
        ProtocolEntry *protocol = nullptr;
        ASSERT_EQ(0u, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(p->PhyPortHandle, nullptr, nullptr, &protocol, false));
        EXPECT_EQ(wwn(p->PortName), wwn(protocol->WWPN));
        if ((p->PhyPortHandle & 0xFFFFFFFF) == 0x0181c1f5) {
            twins++;
            // The low half alone names both: refused.
            EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(p->PhyPortHandle & 0xFFFFFFFF,
                                                                                    nullptr, nullptr, &protocol, false));
        }
    }
    EXPECT_EQ(2u, twins);
    KRBN_FC_PRVDR_FreePortList(ports);
}

TEST_F(SimLists, RefreshWhileAnotherThreadListsPorts)
{
    std::atomic<bool> done{false};
    std::atomic<int> lists{0};
    std::thread reader([&] {
        while (!done) {
            TSSR_ZELTA_PHYPORT *ports = nullptr;
            uint32_t count = 0;
            EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPortList(0, &ports, &count, 0));
            EXPECT_EQ(3u, count);
            KRBN_FC_PRVDR_FreePortList(ports);
            TSSR_ZELTA_TARGET *targets = nullptr;
            EXPECT_EQ(0u, KRBN_FC_PRVDR_GetTargetList(0, &targets, &count));
            KRBN_FC_PRVDR_FreeTargetList(targets);
            lists++;
        }
    });
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(0u, KRBN_FC_PRVDR_RefreshData());
    // Let the reader finish at least a few walks after the last refresh.
    while (lists < 5)
        std::this_thread::yield();
    done = true;
    reader.join();
    uint32_t count = 0;
    uint32_t *handles = nullptr;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetHosts(&count, &handles));
    EXPECT_EQ(1u, count);
    free(handles);
}

} // namespace

// A refresh during which the driver cannot be reached for the targets'
// records: whatever the library kept, every listed LUN names a listed
// target, and a target's own LUN list holds the LUNs listed under it.
TEST_F(SimLists, LunsNameOnlyListedTargetsAfterAFailedTargetRead)
{
    json desc = fixture("zelta-tree.json");
    desc["faults"]["callbacks"] = json::array({{{"id", 34}, {"transport", "0xbad0013"}}});
    load(desc);
    ASSERT_EQ(0u, KRBN_FC_PRVDR_RefreshData());
    TSSR_ZELTA_TARGET *targets = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetList(0, &targets, &count));
    std::map<uint32_t, std::set<uint32_t>> listed; // target handle -> its LUNs
    for (TSSR_ZELTA_TARGET *t = targets; t != nullptr; t = t->pNext) {
        TSSR_ZELTA_TARGET_LUN *own = nullptr;
        uint32_t scsi = 0, nvme = 0;
        EXPECT_EQ(0u, KRBN_FC_PRVDR_GetTargetLunListToTarget(0, t->PortHandle, t->TargetHandle, &own, &scsi, &nvme));
        std::set<uint32_t> &luns = listed[t->TargetHandle];
        for (TSSR_ZELTA_TARGET_LUN *l = own; l != nullptr; l = l->pNext)
            luns.insert(l->LunHandle);
        KRBN_FC_PRVDR_FreeTargetLUNList(own);
    }
    KRBN_FC_PRVDR_FreeTargetList(targets);
    EXPECT_FALSE(listed.empty());

    TSSR_ZELTA_TARGET_LUN *luns = nullptr;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetTargetLUNList(0, &luns, &count));
    EXPECT_GT(count, 0u);
    for (TSSR_ZELTA_TARGET_LUN *l = luns; l != nullptr; l = l->pNext) {
        auto it = listed.find(l->TargetHandle);
        EXPECT_NE(listed.end(), it) << "LUN " << l->LunHandle << " under target handle " << l->TargetHandle;
        if (it != listed.end()) {
            EXPECT_EQ(1u, it->second.count(l->LunHandle)) << l->TargetHandle << "/" << l->LunHandle;
        }
    }
    KRBN_FC_PRVDR_FreeTargetLUNList(luns);
}

// A port listing reads within one library read scope: the second port of
// an adapter gets the component versions from the flash regions read for
// the first, the next listing reads them again, and a query outside a
// listing reads them itself.
TEST_F(SimLists, PortsOfOneAdapterShareTheListingsFlashReads)
{
    // The trace is named before the libraries start their threads, which
    // read the environment.
    KRBN_FC_PRVDR_LoadZeltaLibrary(false);
    const std::string trace = dir_ + "/listing.trace";
    setenv("XOV_SIM_TRACE", trace.c_str(), 1);
    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    auto flash_reads = [&trace] {
        std::ifstream in(trace);
        size_t n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.rfind("fc 21 ", 0) == 0;
        return n;
    };
    using Fn = ZeltaStatus (*)(ZeltaDevice *, uint8_t *);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "ZELTA_GetFlashComponentVersion"));
    ASSERT_NE(real, nullptr);
    std::map<std::string, size_t> reads; // per port of the last listing
    libdouble::hooks().componentVersions = [&](ZeltaDevice *d, uint8_t *record) {
        const size_t before = flash_reads();
        ZeltaStatus st = real(d, record);
        reads[wwn(d->DevicePortProperty.WWPN)] += flash_reads() - before;
        return st;
    };
    const std::string first = "21:00:00:0a:f5:c1:81:01", second = "21:00:00:0a:f5:c1:81:02";
    for (int listing = 0; listing < 2; listing++) {
        reads.clear();
        TSSR_ZELTA_PHYPORT *ports = nullptr;
        uint32_t count = 0;
        ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortList(0, &ports, &count, 0));
        KRBN_FC_PRVDR_FreePortList(ports);
        ASSERT_EQ(1u, reads.count(first)) << "listing " << listing;
        ASSERT_EQ(1u, reads.count(second)) << "listing " << listing;
        // One of the two read the regions, the other read none.
        EXPECT_GT(std::max(reads[first], reads[second]), 0u) << "listing " << listing;
        EXPECT_EQ(0u, std::min(reads[first], reads[second])) << "listing " << listing;
    }
    libdouble::hooks().componentVersions = nullptr;
    uint8_t record[252] = {};
    const size_t before = flash_reads();
    EXPECT_EQ(0u, ZELTA_GetFlashComponentVersion(port(second.c_str()), record));
    EXPECT_GT(flash_reads(), before);
}
