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

// Lines of a number field and a text field.
inline std::string num(const std::string &name, const std::string &range, const std::string &value)
{
    return name + "[" + range + "]= " + value + "\r\n";
}
inline std::string text(const std::string &name, uint32_t n, const std::string &value)
{
    return name + "[\"" + std::to_string(n) + "\"]= \"" + value + "\"\r\n";
}
// Number lines covering [from, to) of an area: 32-bit words where they
// fit, else single bytes.
inline std::string filler(uint32_t from, uint32_t to)
{
    std::string out;
    for (uint32_t at = from; at < to;) {
        bool word = at % 4 == 0 && to - at >= 4;
        out += num("Reserved " + std::to_string(at), word ? "0-FFFFFFFFh" : "0-FFh", "0");
        at += word ? 4 : 1;
    }
    return out;
}
// Text fields of zero bytes covering [from, to): a quick way to an offset.
inline std::string pad(uint32_t from, uint32_t to, uint32_t chunk = 512)
{
    std::string out;
    for (uint32_t at = from; at < to;) {
        uint32_t n = to - at < chunk ? to - at : chunk;
        out += text("Reserved " + std::to_string(at), n, "");
        at += n;
    }
    return out;
}
// A 32-bit number written as the writer writes it.
inline std::string hex32(uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "%X", v);
    return b;
}
