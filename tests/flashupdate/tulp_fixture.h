// Fixture of the Tulp online update tests: the kind-27 board of
// flashupdate-tulp.json with its running copies holding the components of
// the test image (so that a clean update needs no reboot), device records
// with their NVRAM, and the combined image the board accepts.
#pragma once

#include "image_sets_fixture.h"

class TulpUpdateTest : public ImageSetTest {
protected:
    static constexpr uint32_t kRunningAttributes = 0x1;

    void SetUp() override
    {
        ImageSetTest::SetUp();
        if (HasFatalFailure())
            return;
        adapter(TULP)["journal_activation"] = true;
        // The running copies hold what the image brings.
        for (const Comp &c : components())
            if (c.code == 0xD3 || c.code == 0xD1 || c.code == 0x102 || c.code == 0xCF || c.code == 0x13)
                set_blob_bytes(TULP, hex_code(c.code), c.data);
        set_blob_bytes(TULP, "0x07", boot_chain(ZDEV_64G_T1));
        set_blob_bytes(TULP, "0xBA", fc_board({1, 0, 0, 4}, 0x11));
        set_blob_bytes(TULP, "0x10B", fc_board({1, 0, 0, 4}, 0x22));
        rewrite();
    }

    static std::string hex_code(uint32_t code)
    {
        char text[16];
        snprintf(text, sizeof text, "0x%X", code);
        return text;
    }

    // A listed device record of a port with the subsystem ids in its NVRAM.
    CoreDevice *port(uint32_t instance) { return open_with_ids(instance); }

    // The board's journal: a flash region code per write, "attr" for an
    // attribute send, "act<code>" for an activation, "!" after a faulted
    // call; one entry per region however many chunks.
    std::vector<std::string> tulp_journal()
    {
        std::vector<std::string> out;
        for (const json &e : flash_journal("FU0027")) {
            std::string s;
            if (e.contains("activation"))
                s = "act" + std::to_string(e["activation"].get<int>());
            else if (e.contains("fw_attributes"))
                s = "attr";
            else
                s = hex_code((uint32_t)e["region"].get<int>());
            if (e.value("faulted", false))
                s += "!";
            if (out.empty() || out.back() != s || s.rfind("0x", 0) != 0)
                out.push_back(s);
        }
        return out;
    }

    bool token_file() const
    {
        struct stat st;
        return stat((dir_ + "/tmp/xovfu_FU0027").c_str(), &st) == 0;
    }

    // Area with a signature, a version at bytes 7-4, its length in words
    // at 12 and a checksum at 8 over that length.
    static void seal_area(uint8_t *a, uint32_t signature, std::array<uint8_t, 4> v, uint32_t bytes)
    {
        put32(a, signature);
        for (int i = 0; i < 4; i++)
            a[7 - i] = v[i];
        put32(a + 12, bytes / 4);
        put32(a + 8, 0);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < bytes / 4; i++)
            sum += get32(a + 4 * i);
        put32(a + 8, 0u - sum);
    }

    // FC board configuration: the board part (port settings bytes) and the
    // SerDes section at 0x1200.
    static Bytes fc_board(std::array<uint8_t, 4> v, uint8_t settings)
    {
        Bytes b(0x1300, 0);
        for (int p = 0; p < 4; p++)
            b[818 + 960 * p] = settings;
        seal_area(&b[0x1200], 0x28534C55u, {0, 0, 0, 1}, 0x100);
        seal_area(&b[0], 0x28464243u, v, 0x1200);
        return b;
    }
    static Bytes pep_board(std::array<uint8_t, 4> v)
    {
        Bytes b(0x200, 0);
        seal_area(&b[0], 0x54554C49u, v, 0x200);
        return b;
    }
    static Bytes preload_area(std::array<uint8_t, 4> v)
    {
        Bytes b(64, 0);
        seal_area(&b[0], 0x54554C4Au, v, 64);
        return b;
    }
    static Bytes risc_fw(uint32_t attributes = kRunningAttributes)
    {
        Bytes b = risc(9, 1, 2, 128);
        put_be32(&b[28], attributes);
        return b;
    }

    // Every component of the family, for card type 1, any chip revision.
    static std::vector<Comp> components()
    {
        return {
            Comp{0x9E, {3, 2, 1}, 0, 0, sig_region({3, 2, 1})},
            Comp{0x07, {}, 0, 0, boot_chain(ZDEV_64G_T1)},
            Comp{0x11, {}, 0, 0, boot_chain(ZDEV_64G_T1)},
            Comp{0xD2, {}, 0, 0, pep({17, 18, 19, 20})},
            Comp{0xD1, {}, 0, 0, pep({13, 14, 15, 16})},
            Comp{0xCF, {}, 0, 0, pep_board({9, 10, 11, 12})},
            Comp{0x13, {}, 0, 0, preload_area({1, 2, 3, 4})},
            Comp{0x101, {}, 0, 0, mpi_words(24, 25, 26)},
            Comp{0xD3, {}, 0, 0, mpi_words(21, 22, 23)},
            Comp{0x102, {}, 0, 0, config({27, 28, 29, 30})},
            Comp{0x103, {}, 0, 0, Bytes(16, 0)},
            Comp{0xBA, {}, 0, 0, fc_board({2, 0, 0, 1}, 0x33)},
            Comp{0x01, {9, 1, 2}, 0, 0, risc_fw()},
        };
    }
    static Image image(std::vector<Comp> comps = components())
    {
        Image img;
        img.comps = std::move(comps);
        img.lists = {CardList{0, {card(ZDEV_64G_T1, ZASTREL_PCI_VENDOR_ID, kTulpSsdid)}},
                     CardList{1, {card(ZDEV_64G_T1, ZASTREL_PCI_VENDOR_ID, kTulpSsdid)}}};
        return img;
    }
    std::string image_file(const Bytes &b, const char *name = "image.bin")
    {
        std::string f = write_file(name, b);
        EXPECT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
        return f;
    }
};
