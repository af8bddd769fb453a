// Flash regions kept within one read scope over the simulated adapters:
// each region of an adapter asked of the driver once for all its ports,
// and asked again in the next scope.
#include <map>

#include "read_scope.h"
#include "versions_fixture.h"

namespace {

using V = std::vector<uint8_t>;

V record_bytes(const FlashComponentVersions &r)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&r);
    return V(p, p + sizeof r);
}

class ReadScope : public VersionsTest {
protected:
    // The adapter of chip kind 27 gets a second port (PCI function 1).
    void SetUp() override
    {
        VersionsTest::SetUp();
        if (HasFatalFailure())
            return;
        json second = adapter(V27)["ports"][0];
        second["host"] = 60;
        second["function"] = 1;
        second["port_number"] = 2;
        second["wwnn"] = "20:00:00:0a:f5:c1:27:01";
        second["wwpn"] = "21:00:00:0a:f5:c1:27:01";
        adapter(V27)["ports"].push_back(second);
        rewrite();
    }

    // Region reads by (handle, region).
    std::map<std::pair<uint32_t, uint32_t>, int> regions_;

    void count_reads()
    {
        sd_fake().region_read = [this](uint32_t h, void *buf, uint32_t size, uint32_t region) {
            regions_[{h, region}]++;
            return sd_real_read_region(h, buf, size, region);
        };
    }

    int region_reads() const
    {
        int n = 0;
        for (const auto &r : regions_)
            n += r.second;
        return n;
    }

    V versions(CoreDevice *dev)
    {
        FlashComponentVersions r{};
        EXPECT_EQ(GetAdapterFlashComponentsVersion(dev, reinterpret_cast<uint8_t *>(&r)), 0u);
        return record_bytes(r);
    }
};

} // namespace

// Both ports of one adapter read its flash: in a scope each region is
// read once, through the first port, with the answers of reads outside.
TEST_F(ReadScope, EachRegionOfAnAdapterIsReadOnceForAllItsPorts)
{
    CoreDevice *first = open_dev(V27);
    CoreDevice *second = open_dev(V27 + 1);
    ASSERT_NE(first->DeviceHandle, second->DeviceHandle);
    count_reads();
    const V a = versions(first), b = versions(second);
    const int unscoped = region_reads();
    ASSERT_GT(unscoped, 0);
    for (int round = 0; round < 2; round++) {
        regions_.clear();
        {
            CoreReadScope scope;
            EXPECT_EQ(versions(first), a);
            EXPECT_EQ(versions(second), b);
        }
        // Each scope asks the driver anew; the region size query and the
        // walk share one read.
        EXPECT_EQ(region_reads(), unscoped / 2) << "round " << round;
        for (const auto &r : regions_) {
            EXPECT_EQ(r.first.first, first->DeviceHandle) << "region 0x" << std::hex << r.first.second;
            EXPECT_EQ(r.second, 1) << "region 0x" << std::hex << r.first.second;
        }
    }
    // A size query followed by the read of the data: one driver read.
    regions_.clear();
    {
        CoreReadScope scope;
        uint32_t size = 0;
        ASSERT_EQ(GetOptionROMRegionSize(second, 0x09, &size), 0u);
        ASSERT_GT(size, 0u);
        V data(size);
        uint32_t got = 0;
        ASSERT_EQ(GetOptionROMRegionData(first, data.data(), 0x09, &got), 0u);
        EXPECT_EQ(got, size);
    }
    EXPECT_EQ(region_reads(), 1);
}

// A failed read is not kept: the next read asks the driver again.
TEST_F(ReadScope, AFailedRegionReadIsAskedAgain)
{
    CoreDevice *dev = open_dev(V27);
    int calls = 0;
    sd_fake().region_read = [&](uint32_t h, void *buf, uint32_t size, uint32_t region) {
        return ++calls == 1 ? SD_ERR_INVALID_PARAMETER : sd_real_read_region(h, buf, size, region);
    };
    CoreReadScope scope;
    uint32_t size = 0;
    EXPECT_NE(GetOptionROMRegionSize(dev, 0x09, &size), 0u);
    EXPECT_EQ(GetOptionROMRegionSize(dev, 0x09, &size), 0u);
    EXPECT_EQ(GetOptionROMRegionSize(dev, 0x09, &size), 0u);
    EXPECT_EQ(calls, 2);
}
