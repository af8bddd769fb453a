// Fixture of the firmware table tests: the adapters of fwtables-ports.json
// (one per chip kind with firmware tables), device records opened on them
// and listed as the command-line handlers expect (supported adapters with
// the subsystem ids 1234/5678), a fake installation directory whose "data"
// folder takes the templates and payload files, the console lines
// collected and the simulated driver's write journal.
#pragma once

#include <fcm/zastrel_ids.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "flashupdate/flashupdate.h"
#include "inventory/inventory.h"
#include "sd_fake.h"
#include "table_hooks.h"
#include "sim_device_base.h"
#include "templates/templates.h"

class FwTablesTest : public SimDeviceBase {
  public:
    // Ports of fwtables-ports.json by instance, named by chip kind.
    enum { K12 = 0, K21, K24, K24_P2, K25, K25_P2, K27, K27_P2, K26 };

  protected:
    json desc_;
    std::string install_, data_;
    static constexpr uint32_t kSsvid = 0x1234;
    static constexpr uint32_t kSsdid = 0x5678;

    static std::vector<std::string> &printed()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "fwtables";
        o.trace = false;
        o.sleep_scale = "0.00001";
        make_root(o);
        if (HasFatalFailure())
            return;
        desc_ = fixture("fwtables-ports.json");
        use(desc_);
        sd_fake_reset();
        table_hooks() = TableHooks();
        printed().clear();
        core_set_print_sinks([](const char *l) { printed().push_back(l); }, nullptr);
        bXmlOutPut = 0;
        bAllHBA = 0;
        freeUserOptionROMReq();
        OSSInitCriticalSection();
        install_ = dir_ + "/install";
        data_ = install_ + "/data";
        mkdir(install_.c_str(), 0700);
        mkdir(data_.c_str(), 0700);
        WEXOSetInstallationDir(install_.c_str(), 0);
    }

    void TearDown() override
    {
        WEXOSetInstallationDir("", 0);
        FreeFwPreloadVersion();
        FreeSerdesVersion();
        FreeOptionRomRegionBuffer();
        freeUserOptionROMReq();
        OSSDeleteCriticalSection();
        core_set_print_sinks(nullptr, nullptr);
        sd_fake_reset();
        table_hooks() = TableHooks();
        bXmlOutPut = 0;
        RemoveAllAdaptersFromAdapterList();
        free_devs();
        SimTestBase::TearDown();
    }

    // Writes the changed description with a fresh state file.
    void reuse()
    {
        unload();
        unlink(state_path().c_str());
        use(desc_);
    }

    // A supported, listed device record with the fixture's subsystem ids;
    // `device_id` makes it a record of another chip kind.
    CoreDevice *port(uint32_t instance, uint16_t device_id = 0, uint16_t revision = 0xFFFF)
    {
        CoreDevice *d = SimDeviceBase::open_dev(instance);
        if (device_id != 0)
            d->DeviceChipProperty.DeviceId = device_id;
        if (revision != 0xFFFF)
            d->DeviceChipProperty.ChipRevision = revision;
        EXPECT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 127, kSsvid), 0u);
        EXPECT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 128, kSsdid), 0u);
        list_supported(d);
        return d;
    }

    // A file of the scratch root, or of the data folder with `in_data`.
    std::string file(const std::string &name, const std::string &text, bool in_data = false)
    {
        std::string path = (in_data ? data_ : dir_) + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A file's bytes, as the base class reads them.
    static std::string slurp(const std::string &path) { return read_file(path); }

    static bool printed_line(const std::string &text)
    {
        for (const std::string &l : printed())
            if (l == text)
                return true;
        return false;
    }

    // A region's bytes as the adapter holds them now.
    static std::vector<uint8_t> region(const CoreDevice *d, uint32_t code, uint32_t size)
    {
        std::vector<uint8_t> b(size, 0);
        EXPECT_EQ(SDGetOptionRomEx(d->DeviceHandle, 0, b.data(), size, code), 0u) << std::hex << code;
        return b;
    }

    // The regions of the simulated driver's write journal of an adapter, one
    // per write (the tables are smaller than a chunk).
    std::vector<int> journal(const std::string &serial)
    {
        std::vector<int> out;
        for (const json &e : flash_journal(serial))
            out.push_back(e["region"].get<int>());
        return out;
    }

    static uint32_t word_sum(const std::vector<uint8_t> &b, size_t from, size_t to)
    {
        uint32_t s = 0;
        for (size_t i = from; i + 4 <= to; i += 4)
            s += (uint32_t)b[i] | (uint32_t)b[i + 1] << 8 | (uint32_t)b[i + 2] << 16 | (uint32_t)b[i + 3] << 24;
        return s;
    }
};

// Lines of a ".dat" file or template: a number field and a text field.
inline std::string fld(const std::string &name, const std::string &range, const std::string &value)
{
    return name + " [" + range + "] = " + value + "\r\n";
}
inline std::string fld_text(const std::string &name, uint32_t n, const std::string &value)
{
    return name + " [\"" + std::to_string(n) + "\"] = \"" + value + "\"\r\n";
}
inline std::string f32(const std::string &name, uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "%X", v);
    return fld(name, "0-FFFFFFFFh", b);
}
inline std::string f16(const std::string &name, uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "%X", v);
    return fld(name, "0-FFFFh", b);
}
inline std::string f8(const std::string &name, uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "%X", v);
    return fld(name, "0-FFh", b);
}
// Zero text fields covering [from, to).
inline std::string zeros(uint32_t from, uint32_t to)
{
    std::string out;
    for (uint32_t at = from; at < to;) {
        uint32_t n = to - at < 256 ? to - at : 256;
        out += fld_text("Reserved " + std::to_string(at), n, "");
        at += n;
    }
    return out;
}
