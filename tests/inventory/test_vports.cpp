// Virtual port names, parameters, lookup, creation and deletion.
#include <set>

#include "inv_fixture.h"

namespace {

// Port names already in the adapter list; emptied again at the end.
struct TakenNames {
    void add(const uint8_t *base, uint8_t second)
    {
        CoreAdapter *e = CreateNewAdapter();
        ASSERT_NE(e, nullptr);
        memcpy(e->WWPN, base, 8);
        e->WWPN[1] = second;
        ASSERT_EQ(AddAdapterToAdapterList(e), 0u);
    }
    ~TakenNames() { RemoveAllAdaptersFromAdapterList(); }
};

const uint8_t kBase[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x08, 0x01};

class VportParams : public ::testing::Test {
protected:
    void TearDown() override { FreeUserVportOptions(); }
};

} // namespace

TEST(VportNames, ArrayOperations)
{
    initVPortWWNArray();
    EXPECT_EQ(GetNumberOfVPortWWN(), 0u);
    EXPECT_EQ(updateVPortWWNArray(2, 0x07, 5), 0u);
    EXPECT_EQ(updateVPortWWNArray(5, 0x08, 5), 0xFFFFFFFFu);
    EXPECT_EQ(updateVPortWWNArray(126, 0x08, 200), 0xFFFFFFFFu);
    EXPECT_EQ(updateVPortWWNArray(-1, 0x08, 5), 0xFFFFFFFFu);
    EXPECT_EQ(GetNumberOfVPortWWN(), 1u);
    EXPECT_EQ(isUniqueValInArray(2, 0x07, 5), 1u); // only at the asked index
    EXPECT_EQ(isUniqueValInArray(3, 0x07, 5), 0u);
    EXPECT_EQ(isUniqueValInArray(3, 0x07, 2), 1u);
    EXPECT_EQ(isUniqueValInArray(3, 0x07, 0), 1u);
    EXPECT_EQ(isUniqueValInArray(3, 0x09, 1000), 1u); // bounded by the array
    resetVPortWWNArray(2, 0x06);
    EXPECT_EQ(GetNumberOfVPortWWN(), 1u);
    resetVPortWWNArray(2, 0x07);
    EXPECT_EQ(GetNumberOfVPortWWN(), 0u);
    resetVPortWWNArray(500, 0x07);
}

TEST(VportNames, SequentialRunSkipsNamesInUse)
{
    TakenNames taken;
    taken.add(kBase, 0x04);
    taken.add(kBase, 0x05);
    ASSERT_EQ(populateVPortWWNArray(kBase, 2, 63, 0), 0u);
    EXPECT_EQ(GetVPortWWNArray()[0], 0x06u);
    EXPECT_EQ(GetVPortWWNArray()[1], 0x07u);
    EXPECT_EQ(GetNumberOfVPortWWN(), 2u);
    EXPECT_EQ(populateVPortWWNArray(kBase, 0, 63, 0), 0xFFFFFFFFu);
}

TEST(VportNames, RunsStayInsideTheArray)
{
    // More names than the array holds: the run fills the array and stops.
    ASSERT_EQ(populateVPortWWNArray(kBase, 200, 200, 0), 0u);
    EXPECT_EQ(GetNumberOfVPortWWN(), 126u);
    std::set<uint32_t> seen(GetVPortWWNArray(), GetVPortWWNArray() + 126);
    EXPECT_EQ(seen.size(), 126u);
    EXPECT_EQ(*seen.begin(), 0x04u);
    ASSERT_EQ(populateVPortWWNArray(kBase, 126, 126, 1), 0u);
    seen = std::set<uint32_t>(GetVPortWWNArray(), GetVPortWWNArray() + 126);
    EXPECT_EQ(seen.size(), 126u);
    EXPECT_GE(*seen.begin(), 0x04u);
}

TEST(VportNames, NoFreeNameFailsInsteadOfLooping)
{
    TakenNames taken;
    for (int b = 0; b < 256; b++)
        if (b != 0x42)
            taken.add(kBase, (uint8_t)b);
    ASSERT_EQ(populateVPortWWNArray(kBase, 1, 63, 1), 0u);
    EXPECT_EQ(GetVPortWWNArray()[0], 0x42u);
    taken.add(kBase, 0x42);
    for (uint32_t mode : {0u, 1u}) {
        EXPECT_EQ(populateVPortWWNArray(kBase, 2, 63, mode), 0xFFFFFFFFu) << mode;
        EXPECT_EQ(GetNumberOfVPortWWN(), 0u) << mode;
    }
    CoreDevice *d = CreateNewDevice();
    memcpy(d->DevicePortProperty.WWPN, kBase, 8);
    uint8_t out[8] = {};
    EXPECT_EQ(GenerateVPortWWN(d, out, 0), 293u);
    CoreFree(d);
}

TEST_F(VportParams, CreateArguments)
{
    EXPECT_EQ(ParseVportParameters(1, "3"), 287u);
    EXPECT_EQ(ParseVportParameters(1, "12345"), 282u);
    EXPECT_EQ(ParseVportParameters(1, "zz"), 282u);
    EXPECT_EQ(ParseVportParameters(1, "1234"), 0u);
    ASSERT_NE(g_UserVPortOption, nullptr);
    EXPECT_EQ(g_UserVPortOption->SecondByte, 0x12u);
    EXPECT_EQ(g_UserVPortOption->iGenType, 1u);
    EXPECT_EQ(g_UserVPortOption->Count, 1u);
    EXPECT_EQ(ParseVportParameters(1, "AUTO"), 0u);
    EXPECT_EQ(g_UserVPortOption->iGenType, 0u);
    EXPECT_EQ(ParseVportParameters(9, "all"), 282u);
}

TEST_F(VportParams, DeleteAndListArguments)
{
    EXPECT_EQ(ParseVportParameters(2, "21:05:00:0a:f5:c1:08:01"), 0u);
    const uint8_t w[8] = {0x21, 0x05, 0x00, 0x0a, 0xf5, 0xc1, 0x08, 0x01};
    EXPECT_EQ(memcmp(g_UserVPortOption->PortName, w, 8), 0);
    EXPECT_EQ(g_UserVPortOption->CommandType, 2u);
    EXPECT_EQ(ParseVportParameters(2, "All"), 0u);
    EXPECT_EQ(g_UserVPortOption->iGenType, 0u);
    EXPECT_EQ(ParseVportParameters(4, "all"), 282u);
    EXPECT_EQ(ParseVportParameters(0, "2105000af5c10801"), 0u);
    EXPECT_EQ(memcmp(g_UserVPortOption->NodeName, w, 8), 0);
}

TEST_F(VportParams, PortCounts)
{
    EXPECT_EQ(ParseVportParametersEx(1, "auto", "max"), 0u);
    EXPECT_EQ(g_UserVPortOption->Count, 126u);
    EXPECT_EQ(g_UserVPortOption->iGenType, 2u);
    EXPECT_EQ(ParseVportParametersEx(1, "auto", "63"), 0u);
    EXPECT_EQ(g_UserVPortOption->Count, 63u);
    for (const char *bad : {"64", "0", "x", ""})
        EXPECT_EQ(ParseVportParametersEx(1, "auto", bad), 0xFFFFFFFFu) << bad;
    EXPECT_EQ(g_UserVPortOption->Count, 63u);
    EXPECT_EQ(ParseVportParametersEx(7, "auto", "1"), 0xFFFFFFFFu);
}

TEST_F(VportParams, GeneratedNames)
{
    uint8_t out[8];
    memset(out, 0xAA, sizeof(out));
    EXPECT_EQ(GenerateVPortWWN(nullptr, out, 0), 8u);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[7], 0u);

    CoreDevice *d = CreateNewDevice();
    memcpy(d->DevicePortProperty.WWPN, kBase, 8);
    EXPECT_EQ(GenerateVPortWWN(d, out, 0), 0u); // no parameter record: a random free byte
    EXPECT_GE(out[1], 0x04u);
    EXPECT_EQ(memcmp(out + 2, kBase + 2, 6), 0);

    ASSERT_EQ(AddUserVPortParameters(1, 1, (const uint8_t[]){0x02}), 0u);
    EXPECT_EQ(GenerateVPortWWN(d, out, 0), 293u);
    EXPECT_EQ(out[1], 0x02u); // the candidate is still written
    ASSERT_EQ(ParseVportParameters(1, "10"), 0u);
    EXPECT_EQ(GenerateVPortWWN(d, out, 0), 0u);
    EXPECT_EQ(out[1], 0x10u);
    EXPECT_EQ(memcmp(g_UserVPortOption->PortName, out, 8), 0);
    EXPECT_EQ(memcmp(g_UserVPortOption->NodeName, out, 8), 0);
    {
        TakenNames taken;
        taken.add(kBase, 0x10);
            EXPECT_EQ(GenerateVPortWWN(d, out, 0), 293u);
    }
    CoreFree(d);
}

TEST(VportLookup, LimitsAndMissingRecords)
{
    EXPECT_EQ(GetMaxSupportedNoVports(), 126u);
    SetMaxSupportedVPortsByDriver(nullptr, "any");
    EXPECT_EQ(GetMaxVports(), 63u);
    CoreDevice *d = CreateNewDevice();
    EXPECT_EQ(GetNumberOfAvailableVports(d), 63); // no adapter entry
    SetMaxSupportedNoVports(10);
    EXPECT_EQ(GetNumberOfAvailableVports(nullptr), 10);
    EXPECT_EQ(FindVPortByVPortID(5, 1), nullptr);
    // A physical port without a port ID has no virtual port.
    EXPECT_EQ(FindVMwareVirtualPort(d, "SN", 1), nullptr);
    EXPECT_EQ(FindSolarisVirtualPort(d, "SN", 1), nullptr);
    CoreAdapter e = {};
    e.vSANId = 0xFFFF;
    EXPECT_EQ(GetvPortBindingState(&e), 0xFFFFFFFFu);
    e.vSANId = 3;
    EXPECT_EQ(GetvPortBindingState(&e), 3u);
    EXPECT_EQ(UpdatevPortBoundvSANId(&e, 4), 0xFFFFFFFFu); // empty adapter list
    CoreFree(d);
}

class VportCreate : public InvTest {
protected:
    void SetUp() override
    {
        InvTest::SetUp();
        phys_ = open_dev(P8G);
        list_dev(phys_);
    }
    void TearDown() override
    {
        FreeUserVportOptions();
        InvTest::TearDown();
    }
    CoreDevice *phys_ = nullptr;
};

TEST_F(VportCreate, CreationGoesToTheDriver)
{
    ASSERT_EQ(ParseVportParameters(1, "10"), 0u);
    // The driver does not create virtual ports: the creation fails.
    EXPECT_EQ(CreateVirtualPortHBA(phys_), 280u);
    VPortCreateRequest req = {};
    req.Instance = phys_->DeviceInstance;
    VPortCreateResult *res = CreateVirtualPortAdapter(&req);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->Status, SD_ERR_NOT_SUPPORTED);
    // An instance the device list does not hold reports a failure, not the
    // status of an earlier creation.
    req.Instance = 29;
    EXPECT_EQ(CreateVirtualPortAdapter(&req)->Status, SD_ERR_DEVICE_NOT_FOUND);

    CoreDevice *old = open_dev(P4G); // chip kind 8
    EXPECT_EQ(CreateVirtualPortHBA(old), 7u);
    EXPECT_EQ(CreateVirtualPortHBA(nullptr), 8u);
    ASSERT_EQ(AddUserVPortParameters(1, 1, (const uint8_t[]){0x03}), 0u);
    EXPECT_EQ(CreateVirtualPortHBA(phys_), 293u);
}

TEST_F(VportCreate, DeletionGoesToTheDriver)
{
    VPortDeleteRequest req = {phys_->DeviceInstance, 1};
    EXPECT_EQ(DeleteVirtualPort(&req), 281u); // the driver refuses
    req.Instance = 29;
    EXPECT_EQ(DeleteVirtualPort(&req), 281u);

    ASSERT_EQ(ParseVportParameters(2, "21:10:00:0a:f5:c1:08:01"), 0u);
    EXPECT_EQ(DeleteVirtualPortHBA(phys_), 283u);
    ASSERT_EQ(ParseVportParameters(2, "all"), 0u);
    EXPECT_EQ(DeleteVirtualPortHBA(phys_), 8u); // none selected
    EXPECT_EQ(DeleteVirtualPortHBA(open_dev(P4G)), 7u);
    EXPECT_EQ(DeleteVirtualPortHBA(nullptr), 8u);
    EXPECT_EQ(DeletevPortInAdapterList(nullptr), 8u);
    EXPECT_EQ(CmdLineCreateVirtualPortsHBA(nullptr), 280u);
}
