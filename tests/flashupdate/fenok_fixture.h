// Fixture of the Fenok update tests: the two-port adapter of
// fenok-update.json (both image sets, image-status, VPD and memo block
// regions), a combined image that fits it, and the regions the simulated
// driver saw written, in order.
#pragma once

#include <fcm/zastrel_ids.h>

#include "flashupdate/cna_steps.h"
#include "flashupdate/fenok_update.h"
#include "fu_fixture.h"
#include "ilt_builder.h"

class FenokUpdateTest : public FlashUpdateTest {
protected:
    enum { P1 = 0, P2 = 1 };
    static const uint16_t kSsvid = 0xF5C1, kSsdid = 0x0123;
    static constexpr const char *kSerial = "FN0001";

    void SetUp() override
    {
        FlashUpdateTest::SetUp();
        if (HasFatalFailure())
            return;
        desc_ = fixture("fenok-update.json");
        use(desc_);
        progress_lines().clear();
        core_set_print_sinks([](const char *l) { printed().push_back(l); },
                             [](const char *l) { progress_lines().push_back(l); });
    }

    // The diagnostics sink's lines (progress marks).
    static std::vector<std::string> &progress_lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool progress_line(const std::string &text)
    {
        for (const std::string &l : progress_lines())
            if (l == text)
                return true;
        return false;
    }

    // A listed device record with the port's subsystem ids in its NVRAM
    // copy, as the device database fills it.
    CoreDevice *open_dev(uint32_t instance)
    {
        CoreDevice *d = FlashUpdateTest::open_dev(instance);
        EXPECT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 128, kSsdid), 0u);
        EXPECT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 127, kSsvid), 0u);
        return d;
    }

    // The description as it stands now, loaded afresh with an empty state
    // (records opened before are stale).
    void reload()
    {
        unload();
        std::remove(state_path().c_str());
        use(desc_);
    }

    static Bytes fc_boot() { return chain({boot(0, ZDEV_32G_F1, 0x0102, false), boot(3, ZDEV_32G_F1, 0x0304, true)}); }

    // A combined image for the adapter's card type 1: every region the
    // offline update writes, the PEP soft ROM and an entry of another card
    // type.
    static Image image()
    {
        Image img;
        img.comps = {
            Comp{0x9E, {}, 1, 0, Bytes(256, 0x9E)},
            Comp{0x07, {}, 1, 0, fc_boot()},
            Comp{0xE1, {}, 1, 0, mpi_words(0x105, 6, 8)},
            Comp{0xD3, {}, 1, 0, mpi_words(5, 6, 7)},
            Comp{0xD1, {}, 1, 0, pep({4, 3, 2, 1})},
            Comp{0x66, {}, 1, 0, Bytes(64, 0x66)},
            Comp{0xD2, {}, 1, 0, pep({1, 2, 3, 9})},
            Comp{0x01, {8, 1, 5}, 1, 0, risc(8, 1, 5, 64)},
            Comp{0x01, {9, 9, 9}, 4, 0, risc(9, 9, 9, 64)},
        };
        img.lists = {CardList{0, {card(ZDEV_32G_F1, kSsvid, kSsdid)}}, CardList{1, {card(ZDEV_32G_F1, kSsvid, kSsdid)}}};
        return img;
    }

    std::string image_file(const Image &img, const std::string &name = "fenok.bin")
    {
        return write_file(name, img.build());
    }

    // The regions written, one per write (a write's chunks counted once),
    // faulted writes marked negative.
    std::vector<int> written()
    {
        std::vector<int> out;
        int64_t next = -1;
        for (const json &e : flash_journal(kSerial)) {
            int region = e["region"].get<int>();
            bool faulted = e.value("faulted", false);
            int64_t address = e["address"].get<int64_t>();
            int mark = faulted ? -region : region;
            // A chunk continuing the previous write of the same region.
            if (!out.empty() && out.back() == mark && address == next) {
                next = address + e["length"].get<int64_t>();
                continue;
            }
            out.push_back(mark);
            next = address + e["length"].get<int64_t>();
        }
        return out;
    }

    // A blob of the description's flash, by region code.
    json &blob(int region)
    {
        for (json &b : desc_["adapters"][0]["flash"]["blobs"])
            if (std::stoi(b["region"].get<std::string>(), nullptr, 16) == region)
                return b;
        desc_["adapters"][0]["flash"]["blobs"].push_back({{"region", "0x" + hex(region)}});
        return desc_["adapters"][0]["flash"]["blobs"].back();
    }

    void image_status(int region, json content)
    {
        content["kind"] = "image_status";
        blob(region)["content"] = content;
    }

    // The layout's region entry, by code.
    json &flt_region(int code)
    {
        for (json &r : desc_["adapters"][0]["flash"]["flt"]["regions"])
            if (r["code"].get<int>() == code)
                return r;
        ADD_FAILURE() << "no region " << code;
        static json none;
        return none;
    }

    void drop_region(int code)
    {
        json &regions = desc_["adapters"][0]["flash"]["flt"]["regions"];
        for (size_t i = 0; i < regions.size(); i++)
            if (regions[i]["code"].get<int>() == code) {
                regions.erase(i);
                return;
            }
    }

    // The image-status record now in a region.
    ImageStatusRecord record_of(CoreDevice *d, uint32_t region)
    {
        std::vector<uint8_t> buf(0x1000, 0);
        EXPECT_EQ(getHBAOptionROMInfos(d, buf.data(), region, (uint32_t)buf.size()), 0u);
        ImageStatusRecord r;
        memcpy(&r, buf.data(), sizeof r);
        return r;
    }

    static std::string hex(int v)
    {
        char b[16];
        snprintf(b, sizeof b, "%X", v);
        return b;
    }
};
