// Fixture of the MPI configuration, DCB and E-port tests: the converged
// adapters of mpi-ports.json, device records opened on them and listed as
// the command-line handlers expect (their NVRAM, read as the device
// database reads it, carries the chip's subsystem ids as parameters 127
// and 128), an installation directory
// whose "data" folder holds the shipped templates, the console lines, and
// the simulated driver's write journal.
#pragma once

#include <fcm/zastrel_ids.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cna_params.h"
#include "flashupdate/flashupdate.h"
#include "inventory/inventory.h"
#include "sd_fake.h"
#include "sim_device_base.h"
#include "templates/mpi_internal.h"

class MpiTest : public SimDeviceBase {
  public:
    // Ports of mpi-ports.json by instance.
    enum { K15 = 0, K15_P2, K17, K17_P2, K21, K21_P2, K21B, K26, K26_P2, K25 };

  protected:
    json desc_;
    std::string install_, data_;

    static std::vector<std::string> &printed()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "mpicfg";
        o.trace = false;
        o.sleep_scale = "0.00001";
        make_root(o);
        if (HasFatalFailure())
            return;
        desc_ = fixture("mpi-ports.json");
        use(desc_);
        sd_fake_reset();
        printed().clear();
        core_set_print_sinks([](const char *l) { printed().push_back(l); }, nullptr);
        bXmlOutPut = 0;
        bAllHBA = 0;
        OSSInitCriticalSection();
        install_ = dir_ + "/install";
        data_ = install_ + "/data";
        mkdir(install_.c_str(), 0700);
        mkdir(data_.c_str(), 0700);
        for (const char *t : {"mpicfg1.dat", "v9mcfg1.dat", "pometcfg1.dat"})
            copy(std::string(FCM_FIXTURES) + "/../../data/" + t, data_ + "/" + t);
        WEXOSetInstallationDir(install_.c_str(), 0);
        InitializeNicMpiParamTable();
    }

    void TearDown() override
    {
        WEXOSetInstallationDir("", 0);
        FreeMpiCfgVersion();
        FreeMpiBufferReadFromFile();
        OSSDeleteCriticalSection();
        core_set_print_sinks(nullptr, nullptr);
        sd_fake_reset();
        bXmlOutPut = 0;
        InitializeNicMpiParamTable();
        RemoveAllAdaptersFromAdapterList();
        free_devs();
        SimTestBase::TearDown();
    }

    static void copy(const std::string &from, const std::string &to)
    {
        std::ofstream(to, std::ios::binary) << slurp(from);
    }

    // A supported, listed device record whose NVRAM holds its chip's
    // subsystem ids.
    CoreDevice *port(uint32_t instance)
    {
        CoreDevice *d = SimDeviceBase::open_dev(instance);
        // As the device database reads it; the Fibre Channel adapter keeps none.
        uint32_t st = SDGetNVRam(d->DeviceHandle, 0, 1, d->DeviceCurrentNVRAM, sizeof d->DeviceCurrentNVRAM);
        if (instance != K25) {
            EXPECT_EQ(st, 0u) << instance;
            EXPECT_EQ(SDGetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 127),
                      (uint32_t)d->DeviceChipProperty.SubVendorId);
            EXPECT_EQ(SDGetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 128),
                      (uint32_t)d->DeviceChipProperty.SubSystemId);
        }
        list_supported(d);
        return d;
    }

    // Every port of the fixture, listed in instance order.
    std::vector<CoreDevice *> all_ports()
    {
        std::vector<CoreDevice *> out;
        for (uint32_t i = K15; i <= K25; i++)
            out.push_back(port(i));
        return out;
    }

    std::string file(const std::string &name, const std::string &text)
    {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string tmpl(const char *name) const { return data_ + "/" + name; }

    // A file's bytes, as the base class reads them.
    static std::string slurp(const std::string &path) { return read_file(path); }

    static bool printed_line(const std::string &text)
    {
        for (const std::string &l : printed())
            if (l == text)
                return true;
        return false;
    }

    static std::vector<uint8_t> region(const CoreDevice *d, uint32_t code, uint32_t size)
    {
        std::vector<uint8_t> b(size, 0);
        EXPECT_EQ(SDGetOptionRomEx(d->DeviceHandle, 0, b.data(), size, code), 0u) << std::hex << code;
        return b;
    }

    // The writes of the simulated driver's journal for an adapter: region
    // and length, in order.
    std::vector<std::pair<int, uint64_t>> journal(const std::string &serial)
    {
        std::vector<std::pair<int, uint64_t>> out;
        for (const json &e : flash_journal(serial))
            out.push_back({e["region"].get<int>(), e["length"].get<uint64_t>()});
        return out;
    }

    static uint32_t word_sum(const std::vector<uint8_t> &b, size_t from, size_t to)
    {
        uint32_t s = 0;
        for (size_t i = from; i + 4 <= to; i += 4)
            s += (uint32_t)b[i] | (uint32_t)b[i + 1] << 8 | (uint32_t)b[i + 2] << 16 | (uint32_t)b[i + 3] << 24;
        return s;
    }

    // Region writes that go through and then answer "written, active after
    // a reboot", as the simulated driver never does.
    static void answer_not_activated()
    {
        sd_fake().region_write = [](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t r) {
            SDStatus st = sd_real_update_region(h, o, b, s, r);
            return st == SD_OK ? SD_ERR_NOT_ACTIVATED : st;
        };
    }

    // Sets one user DCB parameter as the command-line parser does.
    static void user_param(const char *name, int32_t value)
    {
        for (UserMpiParamEntry &e : User_MpiParam_Entry)
            if (strcmp(e.Name, name) == 0)
                e.Value = value;
    }
};
