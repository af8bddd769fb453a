// Fixture of the online flash update tests: the two-port Fenok board of
// flashupdate-online.json (both image sets, primary active, journalled
// activations), its device records with their NVRAM, the hooks of
// sd_fake.h reset around each test, the console lines collected, the flash
// update session's token file and a combined image the board accepts.
#pragma once

#include <fcm/zastrel_ids.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "flashupdate/flashupdate.h"
#include "flashupdate/online_update.h"
#include "ilt_builder.h"
#include "inventory/inventory.h"
#include "sd_fake.h"
#include "sim_device_base.h"

class OnlineTest : public SimDeviceBase {
protected:
    enum { PORT1 = 0, PORT2 = 1 };
    static constexpr uint16_t kSsvid = 0xF5C1, kSsdid = 0x0123;
    static constexpr uint32_t kRunningAttributes = 0x1234;
    json desc_;

    static std::vector<std::string> &printed()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "fu-online";
        o.trace = false;
        o.sleep_scale = "0.0001";
        o.tmp_dir = true; // flash update session tokens
        make_root(o);
        if (HasFatalFailure())
            return;
        desc_ = fixture("flashupdate-online.json");
        use(desc_);
        sd_fake_reset();
        printed().clear();
        core_set_print_sinks([](const char *l) { printed().push_back(l); },
                             [](const char *l) { printed().push_back(l); });
        bXmlOutPut = 0;
        bAllHBA = 0;
        freeUserOptionROMReq();
        OSSInitCriticalSection();
    }

    void TearDown() override
    {
        freeUserOptionROMReq();
        OSSDeleteCriticalSection();
        core_set_print_sinks(nullptr, nullptr);
        sd_fake_reset();
        RemoveAllAdaptersFromAdapterList();
        free_devs();
        SimTestBase::TearDown();
    }

    void rewrite() { use(desc_); }
    json &adapter() { return desc_["adapters"][0]; }

    // A listed device record of a port with its NVRAM and adapter entry.
    CoreDevice *port(uint32_t instance)
    {
        CoreDevice *d = open_dev(instance);
        EXPECT_EQ(SDGetNVRam(d->DeviceHandle, 0, 0, d->DeviceCurrentNVRAM, sizeof d->DeviceCurrentNVRAM), 0u);
        list_supported(d);
        return d;
    }

    static bool printed_line(const std::string &text)
    {
        for (const std::string &l : printed())
            if (l == text)
                return true;
        return false;
    }

    std::string write_file(const std::string &name, const Bytes &b)
    {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), (long)b.size());
        return path;
    }

    // The journal of the board: a flash region code per write, "attr" for
    // an attribute send, "act<code>" for an activation, "!" after a
    // faulted call.
    std::vector<std::string> journal()
    {
        std::vector<std::string> out;
        for (const json &e : flash_journal("FO0001")) {
            std::string s;
            if (e.contains("activation"))
                s = "act" + std::to_string(e["activation"].get<int>());
            else if (e.contains("fw_attributes"))
                s = "attr";
            else {
                char code[16];
                snprintf(code, sizeof code, "0x%02X", e["region"].get<int>());
                s = code;
            }
            if (e.value("faulted", false))
                s += "!";
            if (out.empty() || out.back() != s || s.rfind("0x", 0) != 0)
                out.push_back(s); // one entry per region, however many chunks
        }
        return out;
    }

    // The session token file of the board.
    bool token_file() const
    {
        struct stat st;
        return stat((dir_ + "/tmp/xovfu_FO0001").c_str(), &st) == 0;
    }

    // The components of a combined image the board accepts.
    static Bytes risc_fw(uint32_t attributes = kRunningAttributes)
    {
        Bytes b = risc(8, 1, 5, 64);
        put_be32(&b[28], attributes);
        return b;
    }
    static std::vector<Comp> components()
    {
        return {
            Comp{0x9E, {}, 0, 0, Bytes(16, 0)},
            Comp{0x07, {}, 0, 0, chain({boot(0, ZDEV_32G_F1, 0x0102, false), boot(3, ZDEV_32G_F1, 0x0304, true)})},
            Comp{0xE1, {}, 0, 0, mpi_words(0x105, 6, 8)},
            Comp{0xD3, {}, 0, 0, mpi_words(5, 6, 7)},
            Comp{0xD1, {}, 0, 0, pep({4, 3, 2, 1})},
            Comp{0xD2, {}, 0, 0, pep({1, 2, 3, 9})},
            Comp{0x01, {8, 1, 5}, 0, 0, risc_fw()},
        };
    }
    static Image image(std::vector<Comp> comps = components())
    {
        Image img;
        img.comps = std::move(comps);
        img.lists = {CardList{0, {card(ZDEV_32G_F1, kSsvid, kSsdid)}}, CardList{1, {card(ZDEV_32G_F1, kSsvid, kSsdid)}}};
        return img;
    }
    std::string image_file(const Bytes &b, const char *name = "image.bin")
    {
        std::string f = write_file(name, b);
        EXPECT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
        return f;
    }
};
