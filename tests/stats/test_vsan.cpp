// User vSANs: the default set of every device-list build, bind and unbind
// slot rules, the vSAN priorities of the command line and the adapter
// operations, which the access library answers with "Command not supported".
#include "qos_fixture.h"

namespace {

std::vector<uint32_t> bound(uint32_t id)
{
    std::vector<uint32_t> out;
    for (UserVSANNode *n = GetUserVSANList(); n != nullptr; n = n->pNext)
        if (n->vSANId == id)
            for (uint32_t s : n->iVPortBoundIdList)
                out.push_back(s);
    while (!out.empty() && out.back() == 0xFFFFFFFFu)
        out.pop_back();
    return out;
}

struct IdList {
    uint32_t ids[126];
    IdList(std::initializer_list<std::pair<int, uint32_t>> at)
    {
        for (uint32_t &i : ids)
            i = 0xFFFFFFFFu;
        for (const auto &p : at)
            ids[p.first] = p.second;
    }
};

class UserVSANs : public QoSListTest {
  protected:
    void TearDown() override
    {
        FreeUservSANList();
        FreeParsingvSANList();
        QoSListTest::TearDown();
    }
    static void parsed(uint32_t id, uint32_t qos)
    {
        auto *n = static_cast<ParsedVSANNode *>(CoreZMalloc(sizeof(ParsedVSANNode)));
        n->vSANId = id;
        n->QoS = qos;
        ParsedVSANNode **at = &g_ParsingVSANList;
        while (*at != nullptr)
            at = &(*at)->pNext;
        *at = n;
    }
};

constexpr uint32_t F = 0xFFFFFFFFu;
constexpr uint32_t kNotSupported = 0x20000066u;

} // namespace

TEST_F(UserVSANs, DefaultSetIsMadeOnce)
{
    EXPECT_EQ(0u, CreateUservSANs());
    EXPECT_EQ(0u, CreateUservSANs());
    ASSERT_EQ(7u, GetTotalvSANCount());
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (UserVSANNode *n = GetUserVSANList(); n != nullptr; n = n->pNext)
        got.push_back({n->vSANId, n->QoS});
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}}), got);
    EXPECT_EQ(1u, DoesVSANExist(6));
    EXPECT_EQ(0u, DoesVSANExist(7));
    EXPECT_EQ(0xFFFFFFFFu, AddUserVSANParameters(5, 9, nullptr, 1));
    EXPECT_EQ(0xFFFFFFFFu, AddUserVSANParameters(128, 0, nullptr, 2));
    EXPECT_EQ(0u, AddUserVSANParameters(5, 7, nullptr, 2));
    EXPECT_EQ(0u, AddUserVSANParameters(5, 1, nullptr, 1)); // exists: nothing changes
    EXPECT_EQ(288u, AddUserVSANParameters(5, 1, nullptr, 3));
    EXPECT_EQ(7u, GetUserVSANList()->pNext->pNext->pNext->pNext->pNext->QoS);
    FreeUservSANList();
    EXPECT_EQ(0u, GetTotalvSANCount());
    EXPECT_EQ(nullptr, GetUserVSANList());
}

TEST_F(UserVSANs, BindAndUnbindSlotRules)
{
    ASSERT_EQ(0u, AddUserVSANParameters(2, 1, nullptr, 0));
    ASSERT_EQ(0u, AddUserVSANParameters(2, 1, IdList({{0, 1}, {1, 7}, {2, 3}}).ids, 4));
    EXPECT_EQ((std::vector<uint32_t>{1, 7, 3}), bound(2));
    // New ids go to the first free slots.
    EXPECT_EQ(0u, AddUserVSANParameters(2, 1, IdList({{0, 8}, {1, 9}}).ids, 4));
    EXPECT_EQ((std::vector<uint32_t>{1, 7, 3, 8, 9}), bound(2));
    // A repeat first in the list stores none of the later ids.
    EXPECT_EQ(290u, AddUserVSANParameters(2, 1, IdList({{0, 7}, {1, 10}}).ids, 4));
    // A repeat held in a slot below its list position is found too.
    EXPECT_EQ(290u, AddUserVSANParameters(2, 1, IdList({{5, 1}}).ids, 4));
    EXPECT_EQ((std::vector<uint32_t>{1, 7, 3, 8, 9}), bound(2));
    EXPECT_EQ(288u, AddUserVSANParameters(2, 1, IdList({}).ids, 4));
    // Unbinding frees the slot where the id was found, only that one.
    EXPECT_EQ(0u, AddUserVSANParameters(2, 1, IdList({{0, 7}}).ids, 5));
    EXPECT_EQ((std::vector<uint32_t>{1, F, 3, 8, 9}), bound(2));
    EXPECT_EQ(0u, AddUserVSANParameters(2, 1, IdList({{4, 1}}).ids, 5));
    EXPECT_EQ((std::vector<uint32_t>{F, F, 3, 8, 9}), bound(2));
    EXPECT_EQ(289u, AddUserVSANParameters(2, 1, IdList({{0, 42}}).ids, 5));
    EXPECT_EQ(289u, AddUserVSANParameters(2, 1, IdList({}).ids, 5));
    // The next bind fills the freed slots first.
    EXPECT_EQ(0u, AddUserVSANParameters(2, 1, IdList({{0, 11}}).ids, 4));
    EXPECT_EQ((std::vector<uint32_t>{11, F, 3, 8, 9}), bound(2));
}

TEST_F(UserVSANs, DisplayTexts)
{
    CreateUservSANs();
    AddUserVSANParameters(1, 0, IdList({{0, 7}}).ids, 4);
    EXPECT_EQ(0u, ListAllvSANs());
    EXPECT_TRUE(qos_printed("VF (0), QoS 0"));
    EXPECT_TRUE(qos_printed("VF (6), QoS 3"));
    EXPECT_TRUE(qos_printed("Bound to vPort 7"));
    EXPECT_TRUE(qos_printed("No Bound vPorts"));
    EXPECT_EQ(0xFFFFFFFFu, PrintVSANInfo(nullptr));
    FreeUservSANList();
    EXPECT_EQ(0u, ListAllvSANs());
}

TEST_F(UserVSANs, CommandLinePrioritiesStopAtAMissingVSAN)
{
    CreateUservSANs();
    parsed(2, 5);
    parsed(9, 1);
    parsed(3, 4);
    EXPECT_EQ(410u, UpdateVirtualFabrics(nullptr));
    EXPECT_TRUE(qos_printed("VF QoS Priority Settings completed with good status for VF 2"));
    EXPECT_TRUE(qos_printed("Virtual Fabric 9 does not exist!"));
    EXPECT_FALSE(qos_printed("for VF 3"));
    EXPECT_EQ(nullptr, g_ParsingVSANList);
    UserVSANNode *n = GetUserVSANList();
    EXPECT_EQ(5u, n->pNext->pNext->QoS);
    EXPECT_EQ(1u, n->pNext->pNext->pNext->QoS);
    EXPECT_EQ(0u, UpdateVirtualFabrics(nullptr));
}

TEST_F(UserVSANs, ParseVSANParameters)
{
    EXPECT_EQ(0u, ParseVSANParameters(3, "ALL"));
    EXPECT_EQ(1u, bAllVF);
    EXPECT_EQ(0u, ParseVSANParameters(3, "127"));
    EXPECT_EQ(127u, g_vSANNumber);
    EXPECT_EQ(0xFFFFFFFFu, ParseVSANParameters(3, "128"));
    EXPECT_EQ(0xFFFFFFFFu, ParseVSANParameters(3, "1x"));
    EXPECT_EQ(0u, ParseVSANParameters(9, "junk"));
    EXPECT_EQ(0u, ParseVportParametersEx(4, "21:00:00:0a:f5:c1:90:00", "12"));
    ASSERT_NE(nullptr, g_UserVPortOption);
    EXPECT_EQ(12u, g_UserVPortOption->vSAN);
    EXPECT_EQ(0xFFFFFFFFu, ParseVSANParameters(5, "300"));
    EXPECT_EQ(12u, g_UserVPortOption->vSAN);
    FreeUserVportOptions();
    EXPECT_EQ(0xFFFFFFFFu, ParseVSANParameters(4, "5"));
}

namespace {

class VSANSim : public QoSSimTest {
  protected:
    void TearDown() override
    {
        FreeUservSANList();
        QoSSimTest::TearDown();
    }
};

} // namespace

TEST_F(VSANSim, EveryBuildWithThePreferenceKeepsSevenVSANs)
{
    build();
    EXPECT_EQ(0u, GetTotalvSANCount());
    std::ofstream(inst_ + "/vgcli.properties") << "node.hba.virtual.vf.enable=1\n";
    build();
    build();
    EXPECT_EQ(7u, GetTotalvSANCount());
    capture([] { FreeMyDeviceList(0); });
    EXPECT_EQ(0u, GetTotalvSANCount());
}

TEST_F(VSANSim, AdapterOperationsPassTheAccessLibraryAnswerOn)
{
    build();
    CoreDevice *p = physical();
    ASSERT_NE(nullptr, p);
    VSANRequest req = {p->DeviceInstance, 3, 1};
    VSANRequest none = {77, 3, 1};
    EXPECT_EQ(kNotSupported, BindHBAVportToVSAN(&req));
    EXPECT_EQ(kNotSupported, UnbindHBAVportFromVSAN(&req));
    EXPECT_EQ(0xFFFFFFFFu, BindHBAVportToVSAN(&none));
    EXPECT_EQ(0xFFFFFFFFu, UnbindHBAVportFromVSAN(&none));
    EXPECT_EQ(kNotSupported, DeleteVirtualSAN(&req));
    EXPECT_EQ(0xFFFFFFFFu, DeleteVirtualSAN(&none));
    VirtualSANCreateResult **created = CreateVirtualSAN(&req);
    ASSERT_NE(nullptr, *created);
    EXPECT_EQ(kNotSupported, (*created)->Status);
    EXPECT_EQ(created, CreateVirtualSAN(&none));
    EXPECT_EQ(0xFFFFFFFFu, (*created)->Status);
    EXPECT_EQ(nullptr, FindVSANByVSANID(p->DeviceInstance, 3));
    EXPECT_EQ(nullptr, FindVSANByVSANID(77, 3));
    CoreFree(*created);
    *created = nullptr;
}

TEST_F(VSANSim, ReportHoldsTheFictitiousVSANAndIsReplacedEachTime)
{
    build();
    VSANRequest req = {physical()->DeviceInstance, 0, 0};
    VirtualSANReport **r = nullptr;
    for (int i = 0; i < 3; i++) {
        r = GetVirtualSANInfo(&req);
        ASSERT_NE(nullptr, *r);
        EXPECT_EQ(0, (*r)->Status);
        VSANReportNode *n = (*r)->pFirst;
        ASSERT_NE(nullptr, n);
        EXPECT_EQ(999u, n->vSANId);
        EXPECT_EQ(req.DeviceNumber, n->DeviceNumber);
        EXPECT_EQ(nullptr, n->pVirtualPort); // the driver lists no vPort
        EXPECT_EQ(nullptr, n->pNext);
    }
    VSANRequest none = {77, 0, 0};
    EXPECT_EQ(r, GetVirtualSANInfo(&none));
    EXPECT_EQ(-1, (*r)->Status);
    EXPECT_EQ(nullptr, (*r)->pFirst);
    CoreFree(*r);
    *r = nullptr;
    // A copy without a target node does nothing.
    EXPECT_EQ(0u, CopyNlxToRpcVSANInfo(0, nullptr, nullptr));
}
