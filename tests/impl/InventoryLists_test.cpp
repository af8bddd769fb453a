// The inventory's list rebuilds over a provider double: the identity texts,
// their placeholders and failures, the text forms, and rebuilds from two
// threads at once.
#include "impl/AdapterInitializer.h"

#include "KrbnFcProvider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using server::common::AdapterInitializer;

namespace {

// What the provider double answers; every list is built afresh per call.
struct FakeProvider {
    KRBN_FC_PRVDR_STATUS listStatus = 0;
    KRBN_FC_PRVDR_STATUS portsOfAdapterStatus = 0;
    KRBN_FC_PRVDR_STATUS targetsOfPortStatus = 0;
    KRBN_FC_PRVDR_STATUS lunsOfTargetStatus = 0;
    std::vector<TSSR_ZELTA_ADAPTER> adapters;
    std::vector<TSSR_ZELTA_PHYPORT> ports;
    std::vector<TSSR_ZELTA_TARGET> targets;
    std::vector<TSSR_ZELTA_TARGET_LUN> luns;
    bool namespaces = false; // the LUNs of every target are NVMe namespaces
};
FakeProvider g_fake;

template <class Node> Node *build(const std::vector<Node> &nodes, uint32_t *count)
{
    Node *head = nullptr;
    Node **tail = &head;
    for (const Node &n : nodes) {
        Node *copy = static_cast<Node *>(calloc(1, sizeof(Node)));
        *copy = n;
        copy->pNext = nullptr;
        *tail = copy;
        tail = &copy->pNext;
    }
    if (count != nullptr)
        *count = static_cast<uint32_t>(nodes.size());
    return head;
}

template <class Node> void release(Node *list)
{
    while (list != nullptr) {
        Node *next = list->pNext;
        free(list);
        list = next;
    }
}

void copyText(char *field, size_t size, const char *text)
{
    strncpy(field, text, size - 1);
}

TSSR_ZELTA_ADAPTER adapter(uint64_t handle, const char *description)
{
    TSSR_ZELTA_ADAPTER a{};
    a.AdapterHandle = handle;
    copyText(a.HBADescription, sizeof a.HBADescription, description);
    a.VendorID = 0x1a2b;
    a.DeviceID = 0x7040;
    return a;
}

TSSR_ZELTA_PHYPORT port(uint64_t handle)
{
    TSSR_ZELTA_PHYPORT p{};
    p.PhyPortHandle = handle;
    for (int i = 0; i < 8; i++)
        p.PortName[i] = static_cast<uint8_t>(0x21 + i);
    p.ConnectionMode = 0xFF; // signed: -1
    return p;
}

TSSR_ZELTA_TARGET target(uint64_t portHandle, uint32_t handle)
{
    TSSR_ZELTA_TARGET t{};
    t.PortHandle = portHandle;
    t.TargetHandle = handle;
    return t;
}

TSSR_ZELTA_TARGET_LUN lun(uint64_t portHandle, uint32_t target, uint32_t number)
{
    TSSR_ZELTA_TARGET_LUN l{};
    l.PortHandle = portHandle;
    l.TargetHandle = target;
    l.LunHandle = number;
    return l;
}

template <class Model> nlohmann::json jsonOf(const Model &model)
{
    nlohmann::json j = nlohmann::json::object();
    to_json(j, model);
    return j;
}

class InventoryLists : public ::testing::Test {
protected:
    void SetUp() override { g_fake = FakeProvider(); }
    AdapterInitializer &inventory() { return AdapterInitializer::instance(); }
};

} // namespace

// The provider and library functions the inventory calls.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterList(uint32_t, TSSR_ZELTA_ADAPTER **list, uint32_t *count)
{
    *list = g_fake.listStatus == 0 ? build(g_fake.adapters, count) : nullptr;
    return g_fake.listStatus;
}
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterListOnHost(uint32_t, TSSR_ZELTA_ADAPTER **list, uint32_t *count)
{
    *list = build(g_fake.adapters, count);
    return 0;
}
void KRBN_FC_PRVDR_FreeAdapterList(TSSR_ZELTA_ADAPTER *list) { release(list); }

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortList(uint32_t, TSSR_ZELTA_PHYPORT **list, uint32_t *count, uint8_t)
{
    *list = g_fake.listStatus == 0 ? build(g_fake.ports, count) : nullptr;
    return g_fake.listStatus;
}
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortListOnAdapter(uint32_t, uint64_t, TSSR_ZELTA_PHYPORT **list,
                                                        uint32_t *count)
{
    *list = g_fake.portsOfAdapterStatus == 0 ? build(g_fake.ports, count) : nullptr;
    return g_fake.portsOfAdapterStatus;
}
void KRBN_FC_PRVDR_FreePortList(TSSR_ZELTA_PHYPORT *list) { release(list); }

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetList(uint32_t, TSSR_ZELTA_TARGET **list, uint32_t *count)
{
    *list = g_fake.listStatus == 0 ? build(g_fake.targets, count) : nullptr;
    return g_fake.listStatus;
}
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetListOnPort(uint32_t, uint64_t, TSSR_ZELTA_TARGET **list,
                                                       uint32_t *count)
{
    *list = g_fake.targetsOfPortStatus == 0 ? build(g_fake.targets, count) : nullptr;
    return g_fake.targetsOfPortStatus;
}
void KRBN_FC_PRVDR_FreeTargetList(TSSR_ZELTA_TARGET *list) { release(list); }

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetLUNList(uint32_t, TSSR_ZELTA_TARGET_LUN **list, uint32_t *count)
{
    *list = g_fake.listStatus == 0 ? build(g_fake.luns, count) : nullptr;
    return g_fake.listStatus;
}
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetLunListToTarget(uint32_t, uint64_t, uint32_t,
                                                            TSSR_ZELTA_TARGET_LUN **list, uint32_t *lunCount,
                                                            uint32_t *namespaceCount)
{
    if (g_fake.lunsOfTargetStatus != 0) {
        *list = nullptr;
        return g_fake.lunsOfTargetStatus;
    }
    uint32_t count = 0;
    *list = build(g_fake.luns, &count);
    *lunCount = g_fake.namespaces ? 0 : count;
    *namespaceCount = g_fake.namespaces ? count : 0;
    return 0;
}
void KRBN_FC_PRVDR_FreeTargetLUNList(TSSR_ZELTA_TARGET_LUN *list) { release(list); }

ZeltaStatus ZELTA_Initialize(int32_t, const char *) { return 0; }
ZeltaStatus ZELTA_Uninitialize(void) { return 0; }

TEST_F(InventoryLists, AdapterPortIdentities)
{
    g_fake.adapters = {adapter(0x3B00000002ull, "Dual port adapter")};
    g_fake.ports = {port(0x0000000355443322ull), port(0x0000000455443323ull)};
    server::common::AdapterDataList list = inventory().getAdapterDataList();
    ASSERT_EQ(list.size(), 1u);
    nlohmann::json a = jsonOf(list[0]);
    EXPECT_EQ(a["AdapterHandle"], "253403070466");
    EXPECT_EQ(a["VendorID"], "0x1A2B");
    EXPECT_EQ(a["PortList"], nlohmann::json({0x0000000355443322ull, 0x0000000455443323ull}));
    EXPECT_EQ(a["PortInfo"][1], "[KRBNFC_Port#2, HostHandle=0, PhyPortHandle=18610402083]");

    g_fake.ports.clear(); // an adapter without ports
    a = jsonOf(inventory().getAdapterDataList()[0]);
    EXPECT_EQ(a["PortInfo"], nlohmann::json({"[No Port Found]"}));
    EXPECT_EQ(a["PortList"], nlohmann::json({0}));

    g_fake.portsOfAdapterStatus = 40; // the sub-list failed: empty, but present
    a = jsonOf(inventory().getAdapterDataList()[0]);
    EXPECT_EQ(a["PortInfo"], nlohmann::json::array());
    EXPECT_EQ(a["PortList"], nlohmann::json::array());
}

TEST_F(InventoryLists, PortTextsAndTargetIdentities)
{
    TSSR_ZELTA_PHYPORT p = port(7);
    copyText(p.ValidFWImage[1], 32, "Firmware");
    copyText(p.ValidFWImage[3], 32, "UEFI");
    p.PrincipalFabricWWN[7] = 1;
    g_fake.ports = {p};
    g_fake.targets = {target(7, 0x010400), target(7, 0x010500)};
    nlohmann::json j = jsonOf(inventory().getPhyPortDataList().at(0));
    EXPECT_EQ(j["PortName"], "21:22:23:24:25:26:27:28");
    EXPECT_EQ(j["PrincipalFabricWWN"], "00:00:00:00:00:00:00:01");
    EXPECT_EQ(j["AdjacentFabricWWN"], "Not connected");
    EXPECT_EQ(j["ConnectionMode"], -1);
    EXPECT_EQ(j["ValidFWImage"], nlohmann::json({"Firmware", "UEFI"}));
    EXPECT_EQ(j["TargetList"], nlohmann::json({"66560", "66816"}));
    EXPECT_EQ(j["TargetInfo"][0], "[KRBNFC_PortTarget.HostHandle=0,FCTargetHandle=66560]");

    g_fake.targets.clear();
    g_fake.ports[0].ValidFWImage[1][0] = g_fake.ports[0].ValidFWImage[3][0] = '\0';
    j = jsonOf(inventory().getPhyPortDataList().at(0));
    EXPECT_EQ(j["TargetInfo"], nlohmann::json({"N/A"}));
    EXPECT_EQ(j["TargetList"], nlohmann::json({"N/A"}));
    EXPECT_EQ(j["ValidFWImage"], nlohmann::json::array());

    g_fake.targetsOfPortStatus = 40;
    j = jsonOf(inventory().getPhyPortDataList().at(0));
    EXPECT_EQ(j["TargetInfo"], nlohmann::json::array());
}

TEST_F(InventoryLists, TargetLunAndNamespaceIdentities)
{
    g_fake.targets = {target(9, 66560)};
    g_fake.luns = {lun(9, 66560, 0), lun(9, 66560, 1)};
    nlohmann::json t = jsonOf(inventory().getTargetDataList().at(0));
    EXPECT_EQ(t["LunList"], nlohmann::json({"LUN_0", "LUN_1"}));
    EXPECT_EQ(t["LunInfo"][1],
              "[KRBNFC_PortTargetLun.HostHandle=0, PortHandle=9, Targethandle=66560, LunHandle=1]");
    EXPECT_EQ(t["NamespaceInfo"], nlohmann::json({"[No NVMe NS found]"}));
    EXPECT_EQ(t["NamespaceList"], nlohmann::json({"[N/A]"}));

    g_fake.namespaces = true;
    g_fake.luns = {lun(9, 66560, 1)};
    t = jsonOf(inventory().getTargetDataList().at(0));
    EXPECT_EQ(t["LunInfo"], nlohmann::json({"[No LUN found]"}));
    EXPECT_EQ(t["LunList"], nlohmann::json({"[N/A]"}));
    EXPECT_EQ(t["NamespaceList"], nlohmann::json({"NSID_1"}));

    g_fake.luns.clear();
    t = jsonOf(inventory().getTargetDataList().at(0));
    EXPECT_EQ(t["LunInfo"], nlohmann::json({"[No LUN found]"}));
    EXPECT_EQ(t["NamespaceInfo"], nlohmann::json({"[No NVMe NS found]"}));

    g_fake.lunsOfTargetStatus = 40;
    t = jsonOf(inventory().getTargetDataList().at(0));
    for (const char *key : {"LunInfo", "LunList", "NamespaceInfo", "NamespaceList"})
        EXPECT_EQ(t[key], nlohmann::json::array()) << key;
}

TEST_F(InventoryLists, InvalidUtf8IsReplacedAndTheListStillWrites)
{
    g_fake.adapters = {adapter(1, "Adapter \xC3")};
    TSSR_ZELTA_TARGET_LUN l = lun(1, 2, 3);
    copyText(l.LunVendorID, sizeof l.LunVendorID, "Z\xFF");
    g_fake.luns = {l};
    nlohmann::json a = jsonOf(inventory().getAdapterDataList().at(0));
    EXPECT_EQ(a["HBADescription"], "Adapter \xEF\xBF\xBD");
    nlohmann::json lunJson = jsonOf(inventory().getLunDataList().at(0));
    EXPECT_EQ(lunJson["LunVendorID"], "Z\xEF\xBF\xBD");
    EXPECT_NO_THROW(a.dump());
    EXPECT_NO_THROW(lunJson.dump());
}

TEST_F(InventoryLists, ProviderFailureGivesAnEmptyList)
{
    g_fake.adapters = {adapter(1, "x")};
    g_fake.ports = {port(1)};
    g_fake.listStatus = 40;
    EXPECT_TRUE(inventory().getAdapterDataList().empty());
    EXPECT_TRUE(inventory().getPhyPortDataList().empty());
    EXPECT_TRUE(inventory().getTargetDataList().empty());
    EXPECT_TRUE(inventory().getLunDataList().empty());
}

TEST_F(InventoryLists, RebuildsOnTwoThreadsNeverMix)
{
    for (uint64_t i = 1; i <= 20; i++)
        g_fake.ports.push_back(port(i));
    const server::common::PortDataList expected = inventory().getPhyPortDataList();
    std::atomic<int> mixed{0};
    auto run = [&] {
        for (int i = 0; i < 50; i++)
            if (inventory().getPhyPortDataList() != expected)
                mixed++;
    };
    std::thread a(run), b(run);
    a.join();
    b.join();
    EXPECT_EQ(mixed.load(), 0);
}
