// Virtual ports: the count, the creation loop with its byte-1 names and
// cap, the deletion texts, and the translation of each inventory status.
#include "fc_fixture.h"
#include "fc_hooks.h"

namespace {

class VPorts : public FcTest {
  protected:
    // Byte 1 of the name each creation was asked for.
    std::vector<uint32_t> made_;

    void record_creations(std::function<uint32_t(size_t)> answer)
    {
        fc_hooks().create_vport = [this, answer](const CoreDevice *) {
            made_.push_back(g_UserVPortOption != nullptr ? g_UserVPortOption->SecondByte : 0xFFFF);
            return answer(made_.size() - 1);
        };
    }

    static uint32_t available(const char *wwpn)
    {
        uint32_t n = 0xDEAD;
        EXPECT_EQ(0u, ZELTA_GetNumberofVirtualPortsSupported(port(wwpn), &n));
        return n;
    }
};

TEST_F(VPorts, CountIsTheDriverMaximumLessThePortsVirtualPortsAndZeroForAnUnknownPort)
{
    init();
    SetMaxSupportedNoVports(5);
    EXPECT_EQ(4u, available(kP32));
    EXPECT_EQ(5u, available(kP32b));
    ZeltaDevice other = stranger();
    uint32_t n = 7;
    EXPECT_EQ(0u, ZELTA_GetNumberofVirtualPortsSupported(&other, &n));
    EXPECT_EQ(0u, n);
}

TEST_F(VPorts, CreationIsCappedByTheAvailableCountAndSkipsTakenNames)
{
    init();
    SetMaxSupportedNoVports(3);
    ASSERT_EQ(2u, available(kP32));
    record_creations([](size_t) { return 0u; });
    // Byte 1 = 4 names the existing virtual port: 5 and 6 follow.
    EXPECT_EQ(0u, ZELTA_CreateVirtualPort(port(kP32), 5));
    EXPECT_EQ((std::vector<uint32_t>{5, 6}), made_);

    made_.clear();
    EXPECT_EQ(0u, ZELTA_CreateVirtualPort(port(kP32b), 2));
    EXPECT_EQ((std::vector<uint32_t>{4, 5}), made_);

    made_.clear();
    for (int32_t n : {0, -3})
        EXPECT_EQ(0u, ZELTA_CreateVirtualPort(port(kP32b), n));
    ZeltaDevice other = stranger();
    EXPECT_EQ(0u, ZELTA_CreateVirtualPort(&other, 2));
    EXPECT_TRUE(made_.empty());
}

TEST_F(VPorts, CreationIsCappedAtTheGenerationArray)
{
    init();
    SetMaxSupportedNoVports(300);
    record_creations([](size_t) { return 0u; });
    EXPECT_EQ(0u, ZELTA_CreateVirtualPort(port(kP32b), 300));
    ASSERT_EQ(126u, made_.size());
    EXPECT_EQ(4u, made_.front());
    EXPECT_EQ(129u, made_.back());
}

TEST_F(VPorts, NoFreeNameEndsBeforeAnythingIsCreated)
{
    init();
    SetMaxSupportedNoVports(10);
    // Every byte-1 name of the second port is taken by an adapter-list entry.
    CoreAdapterList *list = GetAdapterList();
    for (uint32_t b = 4; b <= 0xFF; b++) {
        CoreAdapter *e = CreateNewAdapter();
        ASSERT_NE(nullptr, e);
        memcpy(e->WWPN, port(kP32b)->DevicePortProperty.WWPN, 8);
        e->WWPN[1] = (uint8_t)b;
        core_list_append(list->AdapterCount, list->AdapterHead, list->AdapterTail, e);
    }
    record_creations([](size_t) { return 0u; });
    EXPECT_EQ(0xFFFFFFFFu, ZELTA_CreateVirtualPort(port(kP32b), 1));
    EXPECT_TRUE(made_.empty());
}

TEST_F(VPorts, CreationStopsAtTheFirstFailureWithItsTranslation)
{
    init();
    SetMaxSupportedNoVports(10);
    const struct {
        uint32_t inventory, api;
    } cases[] = {{120, 118}, {280, 125}, {7, 121}, {115, 40}, {293, 0xFFFFFFFF}, {8, 0xFFFFFFFF}, {282, 0xFFFFFFFF}};
    for (const auto &c : cases) {
        made_.clear();
        record_creations([&](size_t i) { return i == 0 ? 0u : c.inventory; });
        EXPECT_EQ(c.api, ZELTA_CreateVirtualPort(port(kP32b), 3)) << c.inventory;
        EXPECT_EQ(2u, made_.size()) << c.inventory;
    }
}

TEST_F(VPorts, TheAccessLibraryRefusesCreationAndDeletion)
{
    init();
    SetMaxSupportedNoVports(10);
    EXPECT_EQ(125u, ZELTA_CreateVirtualPort(port(kP32b), 1));
    EXPECT_EQ(127u, ZELTA_DeleteVirtualPort(port(kP32), "21:77:00:0a:f5:c1:32:01"));
    // The physical port without virtual ports.
    EXPECT_EQ(114u, ZELTA_DeleteVirtualPort(port(kP32b), "all"));
}

TEST_F(VPorts, DeletionTextsAndTranslations)
{
    init();
    std::vector<uint32_t> kinds;
    uint32_t answer = 0;
    fc_hooks().delete_vport = [&](const CoreDevice *) {
        kinds.push_back(g_UserVPortOption->iGenType);
        return answer;
    };
    EXPECT_EQ(0u, ZELTA_DeleteVirtualPort(port(kP32), "ALL"));
    EXPECT_EQ(0u, ZELTA_DeleteVirtualPort(port(kP32), "21-04-00-0a-f5-c1-32-01"));
    EXPECT_EQ(0u, ZELTA_DeleteVirtualPort(port(kP32), "2104000af5c13201"));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 1}), kinds);

    kinds.clear();
    for (const char *bad : std::vector<const char *>{"21:04:00:0a", "everything", nullptr})
        EXPECT_EQ(0xFFFFFFFFu, ZELTA_DeleteVirtualPort(port(kP32), bad));
    EXPECT_TRUE(kinds.empty());

    const struct {
        uint32_t inventory, api;
    } cases[] = {{120, 118}, {283, 127}, {284, 126}, {281, 128}, {8, 114}, {115, 40}, {7, 121}, {999, 0xFFFFFFFF}};
    for (const auto &c : cases) {
        answer = c.inventory;
        EXPECT_EQ(c.api, ZELTA_DeleteVirtualPort(port(kP32), "all")) << c.inventory;
    }
    ZeltaDevice other = stranger();
    EXPECT_EQ(0u, ZELTA_DeleteVirtualPort(&other, "all"));
}

} // namespace
