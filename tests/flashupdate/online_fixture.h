// Fixture of the online flash update tests: the engine's fixture over the
// two-port Fenok board of flashupdate-online.json (both image sets,
// primary active, journalled activations), its device records with their
// NVRAM, the flash update session's token file and a combined image the
// board accepts.
#pragma once

#include <fcm/zastrel_ids.h>

#include <fstream>
#include <string>
#include <vector>

#include "flashupdate/online_update.h"
#include "fu_fixture.h"
#include "ilt_builder.h"

class OnlineTest : public FlashUpdateTest {
protected:
    enum { PORT1 = 0, PORT2 = 1 };
    static constexpr uint16_t kSsvid = 0xF5C1, kSsdid = 0x0123;
    static constexpr uint32_t kRunningAttributes = 0x1234;

    void SetUp() override
    {
        FlashUpdateTest::SetUp();
        if (HasFatalFailure())
            return;
        desc_ = fixture("flashupdate-online.json");
        use(desc_);
    }

    json &adapter() { return desc_["adapters"][0]; }

    // A listed device record of a port with its NVRAM and adapter entry.
    CoreDevice *port(uint32_t instance)
    {
        CoreDevice *d = open_dev(instance);
        EXPECT_EQ(SDGetNVRam(d->DeviceHandle, 0, 0, d->DeviceCurrentNVRAM, sizeof d->DeviceCurrentNVRAM), 0u);
        return d;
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
