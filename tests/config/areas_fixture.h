// Fixture of the flash-area tests of the configuration stores: the
// configuration ports with regions of their own laid into an adapter's
// flash (a region code, a size and its bytes) before the library loads.
#pragma once

#include "area_neighbours.h"
#include "config/config_areas.h"
#include "config_fixture.h"
#include "flashupdate/flashupdate.h"

class AreasTest : public ConfigTest {
protected:
    // Next free flash address of each adapter for added regions.
    uint32_t next_[8] = {0x200000, 0x200000, 0x200000, 0x200000, 0x200000, 0x200000, 0x200000, 0x200000};

    void SetUp() override
    {
        ConfigTest::SetUp();
        area_neighbours() = AreaNeighbours();
    }
    void TearDown() override
    {
        area_neighbours() = AreaNeighbours();
        ConfigTest::TearDown();
    }

    // Adds a region to adapter `a` (an A* index) holding `bytes` from its
    // start; the rest of the region reads as zeros.
    void add_region(int a, uint32_t code, uint32_t size, const std::vector<uint8_t> &bytes = {})
    {
        json &ad = desc_["adapters"][a];
        if (!ad.contains("flash")) {
            ad["flash"]["flt"]["address"] = "0x3f1000";
            ad["flash"]["flt"]["regions"] = json::array();
        }
        char start[16];
        snprintf(start, sizeof start, "0x%x", next_[a]);
        ad["flash"]["flt"]["regions"].push_back({{"code", code}, {"start", start}, {"size", size}});
        std::vector<uint8_t> content(bytes);
        content.resize(size, 0);
        ad["flash"]["blobs"].push_back({{"region", code}, {"hex", hex(content)}});
        next_[a] += (size + 0xFFF) & ~0xFFFu;
        rewrite();
    }

    // The region as the adapter holds it now.
    std::vector<uint8_t> region(const CoreDevice *d, uint32_t code)
    {
        uint32_t size = 0;
        EXPECT_EQ(GetOptionROMRegionSize(d, code, &size), 0u) << code;
        std::vector<uint8_t> b(size, 0);
        if (size != 0) {
            EXPECT_EQ(getHBAOptionROMInfos(d, b.data(), code, (uint32_t)b.size()), 0u) << code;
        }
        return b;
    }

    static void put32(std::vector<uint8_t> &b, size_t off, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            b[off + i] = (uint8_t)(v >> (8 * i));
    }
    static void set_fw(CoreDevice *d, const char *version)
    {
        memset(d->DeviceNodeProperty.FirmwareVersion, 0, sizeof(d->DeviceNodeProperty.FirmwareVersion));
        snprintf(d->DeviceNodeProperty.FirmwareVersion, sizeof(d->DeviceNodeProperty.FirmwareVersion), "%s", version);
    }
    static void set_subsys(CoreDevice *d, const zastrel::SubsysId &id)
    {
        d->DeviceChipProperty.SubVendorId = id.ssvid;
        d->DeviceChipProperty.SubSystemId = id.ssdid;
    }
};
