// Fixture of the firmware-area template tests: a simulated port's device
// record (its NVRAM image gives the subsystem ids, its PCI device id the
// chip kind), a fake installation directory with a "data" folder, and
// .dat files written into the scratch root or taken from
// tests/fixtures/templates.
#pragma once

#include <fcm/zastrel_ids.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "../flashimage/region_fixture.h"
#include "board_template.h"
#include "templates/templates.h"

class TemplatesTest : public RegionTest {
  protected:
    CoreDevice *dev_ = nullptr;
    std::string install_;
    int files_ = 0;

    static constexpr uint32_t kSsvid = 0x1234;
    static constexpr uint32_t kSsdid = 0x5678;

    void SetUp() override
    {
        RegionTest::SetUp();
        if (HasFatalFailure())
            return;
        dev_ = open_dev(K25_P1);
        set_ids(kSsvid, kSsdid);
        install_ = dir_ + "/install";
        mkdir(install_.c_str(), 0700);
        mkdir((install_ + "/data").c_str(), 0700);
        WEXOSetInstallationDir(install_.c_str(), 0);
    }

    void TearDown() override
    {
        WEXOSetInstallationDir("", 0);
        RegionTest::TearDown();
    }

    void set_ids(uint32_t ssvid, uint32_t ssdid)
    {
        ASSERT_EQ(SDSetVariableValue(dev_->DeviceHandle, dev_->DeviceCurrentNVRAM, 127, ssvid), 0u);
        ASSERT_EQ(SDSetVariableValue(dev_->DeviceHandle, dev_->DeviceCurrentNVRAM, 128, ssdid), 0u);
    }

    // The device record as an adapter of another chip kind.
    void as_kind(uint16_t device_id, uint16_t revision = 0)
    {
        dev_->DeviceChipProperty.DeviceId = device_id;
        dev_->DeviceChipProperty.ChipRevision = revision;
    }

    // A new file of the scratch root holding `text`.
    std::string file(const std::string &text, const std::string &name = "")
    {
        std::string path = dir_ + "/" + (name.empty() ? "f" + std::to_string(files_++) + ".dat" : name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static std::string fixture_path(const std::string &name)
    {
        return std::string(FCM_FIXTURES) + "/templates/" + name;
    }

    static uint32_t le32(const std::vector<uint8_t> &b, size_t at)
    {
        return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
    }
    static uint32_t le16(const std::vector<uint8_t> &b, size_t at) { return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8; }
};

