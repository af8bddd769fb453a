// Fixture of the flash update engine tests: the simulated adapters of
// flashupdate-ports.json (a kind-8 option-ROM board, a kind-24 and a
// kind-25 two-port board), device records opened on them and listed as
// the command-line handlers expect, the hooks of sd_fake.h reset around
// each test, the console lines collected and image files in the scratch
// directory.
#pragma once

#include <fcm/zastrel_ids.h>

#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/cli.h"
#include "flashimage/bootcode.h"
#include "flashupdate/flashupdate.h"
#include "inventory/inventory.h"
#include "path_hooks.h"
#include "rom_builder.h"
#include "sd_fake.h"
#include "sim_device_base.h"

class FlashUpdateTest : public SimDeviceBase {
public:
    enum { K8 = 0, K24, K24_P2, K25, K25_P2, ORDERED, QUAD_P1, QUAD_P2, QUAD_P3, QUAD_P4 };

protected:
    json desc_;
    static std::vector<std::string> &printed()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "flashupdate";
        o.trace = false;
        o.sleep_scale = "0.0001";
        o.tmp_dir = true; // flash update session tokens
        make_root(o);
        if (HasFatalFailure())
            return;
        desc_ = fixture("flashupdate-ports.json");
        use(desc_);
        sd_fake_reset();
        path_hooks() = PathHooks();
        printed().clear();
        core_set_print_sinks([](const char *l) { printed().push_back(l); }, nullptr);
        bXmlOutPut = 0;
        bAllHBA = 0;
        bMenu = 0;
        freeUserOptionROMReq();
        OSSInitCriticalSection();
    }

    void TearDown() override
    {
        freeUserOptionROMReq();
        OSSDeleteCriticalSection();
        path_hooks() = PathHooks();
        core_set_print_sinks(nullptr, nullptr);
        sd_fake_reset();
        RemoveAllAdaptersFromAdapterList();
        free_devs();
        SimTestBase::TearDown();
    }

    void rewrite() { use(desc_); }

    // A listed device record of an opened port, with its adapter entry.
    CoreDevice *open_dev(uint32_t instance)
    {
        CoreDevice *d = SimDeviceBase::open_dev(instance);
        list_dev(d);
        CoreAdapter *a = CreateNewAdapter();
        a->Instance = d->DeviceInstance;
        a->Handle = d->DeviceHandle;
        memcpy(a->WWNN, d->DeviceNodeProperty.WWNN, 8);
        memcpy(a->WWPN, d->DevicePortProperty.WWPN, 8);
        a->EnableStatus = 1;
        a->InterfaceType = 1;
        memcpy(a->SerialNo, d->DeviceNodeProperty.SerialNumber, sizeof(a->SerialNo) - 1);
        memcpy(a->Model, d->DeviceNodeProperty.Model, sizeof(a->Model) - 1);
        AddNewAdapterToAdapterList(a);
        CoreFree(a);
        return d;
    }

    std::string write_file(const std::string &name, const Bytes &b)
    {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), (long)b.size());
        return path;
    }

    static bool printed_line(const std::string &text)
    {
        for (const std::string &l : printed())
            if (l == text)
                return true;
        return false;
    }

    // The board described anew (faults, contents) with a fresh state file
    // and no device records: the next open loads it.
    void reload()
    {
        RemoveAllAdaptersFromAdapterList();
        free_devs();
        unload();
        ::unlink(state_path().c_str());
        rewrite();
    }

    // An image file named as the update request of every region.
    std::string request_file(const Bytes &b, const char *name)
    {
        std::string f = write_file(name, b);
        EXPECT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
        return f;
    }

    // The flash update session's token file of an adapter.
    bool token_file_of(const std::string &serial) const
    {
        struct stat st;
        return stat((dir_ + "/tmp/xovfu_" + serial).c_str(), &st) == 0;
    }

    // The session journal of an adapter: a flash region code per write
    // (region_fmt), "attr" for an attribute send, "act<code>" for an
    // activation, "!" after a faulted call; one entry per region however
    // many chunks.
    std::vector<std::string> session_journal(const std::string &serial, const char *region_fmt)
    {
        std::vector<std::string> out;
        for (const json &e : flash_journal(serial)) {
            std::string s;
            if (e.contains("activation"))
                s = "act" + std::to_string(e["activation"].get<int>());
            else if (e.contains("fw_attributes"))
                s = "attr";
            else {
                char code[16];
                snprintf(code, sizeof code, region_fmt, e["region"].get<int>());
                s = code;
            }
            if (e.value("faulted", false))
                s += "!";
            if (out.empty() || out.back() != s || s.rfind("0x", 0) != 0)
                out.push_back(s);
        }
        return out;
    }

    // The sim's write journal of an adapter: (region, length) per write.
    std::vector<std::pair<int, uint32_t>> journal(const std::string &serial)
    {
        std::vector<std::pair<int, uint32_t>> out;
        for (const json &e : flash_journal(serial))
            out.push_back({e["region"].get<int>(), e["length"].get<uint32_t>()});
        return out;
    }
};
