// Fixture of the image-set tests: the simulated adapters of
// flashupdate-tulp.json (a two-port kind-27 board with both image sets, a
// one-port kind-25 and a one-port kind-24 board) over the flash update
// fixture, and images built for the kind-27 board.
#pragma once

#include "fu_fixture.h"
#include "ilt_builder.h"

class ImageSetTest : public FlashUpdateTest {
public:
    // Ports by instance, and the boards of the description.
    enum { T1 = 0, T2, F1, P24 };
    enum Board { TULP = 0, FENOK, K24 };
    static constexpr uint16_t kTulpSsdid = 0x0027;

protected:
    void SetUp() override
    {
        FlashUpdateTest::SetUp();
        if (HasFatalFailure())
            return;
        desc_ = fixture("flashupdate-tulp.json");
        use(desc_);
    }

    // Rewrites the description with a fresh state file; the next open loads it.
    void reuse()
    {
        unload();
        unlink(state_path().c_str());
        use(desc_);
    }

    json &adapter(size_t i) { return desc_["adapters"][i]; }

    // The layout entry of a region code of an adapter.
    json &flt_region(size_t a, uint32_t code)
    {
        for (json &r : adapter(a)["flash"]["flt"]["regions"])
            if (std::stoul(r["code"].get<std::string>(), nullptr, 16) == code)
                return r;
        ADD_FAILURE() << std::hex << code;
        static json none;
        return none;
    }

    void set_blob(size_t a, const std::string &region, const json &content)
    {
        for (json &b : adapter(a)["flash"]["blobs"])
            if (b["region"] == region) {
                b["content"] = content;
                return;
            }
        adapter(a)["flash"]["blobs"].push_back({{"region", region}, {"content", content}});
    }

    // A region's bytes as hex in the description (replacing its blob).
    void set_blob_bytes(size_t a, const std::string &region, const Bytes &bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (uint8_t b : bytes) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        json &blobs = adapter(a)["flash"]["blobs"];
        for (size_t i = 0; i < blobs.size(); i++)
            if (blobs[i]["region"] == region)
                blobs.erase(i--);
        blobs.push_back({{"region", region}, {"hex", hex}});
    }

    // A boot code chain of a BIOS and an EFI image built for the device.
    static Bytes boot_chain(uint16_t device, uint32_t efi_blocks = 1)
    {
        RomLayout efi = of_type(3, device, true);
        efi.blocks = efi_blocks;
        return chain({rom_image(bios(device, false)), rom_image(efi)});
    }

    static json status_record(int mask, int generation, const char *signature = "0xFACEFADF")
    {
        return {{"kind", "image_status"}, {"mask", mask}, {"generation", generation}, {"signature", signature}};
    }

    // A device record with the subsystem ids in its NVRAM image.
    CoreDevice *open_with_ids(uint32_t instance)
    {
        CoreDevice *d = open_dev(instance);
        EXPECT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 128, d->DeviceChipProperty.SubSystemId),
                  0u);
        EXPECT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 127, ZASTREL_PCI_VENDOR_ID), 0u);
        return d;
    }

    // Codes of the regions written so far on an adapter, in order.
    std::vector<int> written(const std::string &serial)
    {
        std::vector<int> out;
        for (const auto &w : journal(serial))
            out.push_back(w.first);
        return out;
    }

    // An image that serves the kind-27 board: boot code and firmware, a
    // default list and a typed list naming the board.
    static Image tulp_image()
    {
        Image img;
        img.comps = {Comp{0x07, {1, 2, 3}, 0, 0, Bytes(64, 7)}, Comp{0x01, {9, 1, 2}, 0, 0, Bytes(128, 1)}};
        img.lists = {CardList{0, {card(ZDEV_64G_T1, ZASTREL_PCI_VENDOR_ID, kTulpSsdid)}},
                     CardList{1, {card(ZDEV_64G_T1, ZASTREL_PCI_VENDOR_ID, kTulpSsdid)}}};
        return img;
    }
};
