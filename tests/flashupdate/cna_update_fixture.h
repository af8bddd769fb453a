// Fixture of the converged adapters' region-update drivers: the four
// families of cna-update.json over the simulated driver, device records
// with their NVRAM, combined images built for an adapter that pass every
// check of its family, and the sim's write journal by region.
#pragma once

#include <fcm/zastrel_ids.h>

#include "flashimage/bootcode.h"
#include "flashupdate/cna_combine.h"
#include "flashupdate/cna_steps.h"
#include "flashupdate/cna_update.h"
#include "flashupdate/fu_internal.h"
#include "fu_fixture.h"
#include "ilt_builder.h"

using namespace zastrel;

class CnaUpdateTest : public FlashUpdateTest {
public:
    // Instances, in the description's port order.
    enum { FIRST = 0, V9M, POMET, POMET_P2, DRUNE };

protected:
    UserOptionROMRequest req_{};

    void SetUp() override
    {
        FlashUpdateTest::SetUp();
        if (HasFatalFailure())
            return;
        desc_ = fixture("cna-update.json");
        use(desc_);
        req_.Region = FU_REGION_ALL;
        g_ptrOptionROMRequest = &req_;
    }

    void TearDown() override
    {
        g_ptrOptionROMRequest = nullptr;
        FlashUpdateTest::TearDown();
    }

    // The changed description from a fresh load: its state, the device
    // records and the adapter list forgotten.
    void reload()
    {
        RemoveAllAdaptersFromAdapterList();
        free_devs();
        unload();
        unlink(state_path().c_str());
        use(desc_);
    }

    static const char *serial_of(int instance)
    {
        switch (instance) {
        case FIRST:
            return "CU0015";
        case V9M:
            return "CU0017";
        case POMET:
        case POMET_P2:
            return "CU0021";
        default:
            return "CU0026";
        }
    }
    static int adapter_of(int instance) { return instance <= POMET ? instance : instance - 1; }
    json &adapter(int instance) { return desc_["adapters"][adapter_of(instance)]; }

    // A listed device record with its NVRAM, as discovery builds it.
    CoreDevice *dev(int instance)
    {
        CoreDevice *d = open_dev((uint32_t)instance);
        EXPECT_EQ(SDGetNVRam(d->DeviceHandle, 0, 1, d->DeviceCurrentNVRAM, sizeof(d->DeviceCurrentNVRAM)), 0u);
        return d;
    }

    // The regions written, in order, one per write (the sim's journal).
    std::vector<int> written(int instance)
    {
        std::vector<int> out;
        for (auto &[region, length] : journal(serial_of(instance))) {
            (void)length;
            out.push_back(region);
        }
        return out;
    }

    // Region size of the description's layout table.
    uint32_t listed(int instance, uint32_t code)
    {
        for (const json &r : adapter(instance)["flash"]["flt"]["regions"])
            if (std::stoul(r["code"].get<std::string>(), nullptr, 16) == code)
                return (uint32_t)std::stoul(r["size"].get<std::string>(), nullptr, 16);
        return 0;
    }
    void set_listed(int instance, uint32_t code, uint32_t size)
    {
        for (json &r : adapter(instance)["flash"]["flt"]["regions"])
            if (std::stoul(r["code"].get<std::string>(), nullptr, 16) == code)
                r["size"] = "0x" + hex(size);
    }
    // The region, or only the blobs laid into it (the region left blank),
    // gone from the description.
    void drop_listed(int instance, uint32_t code)
    {
        drop_blobs(instance, code);
        drop_entries(adapter(instance)["flash"]["flt"]["regions"], "code", code);
    }
    void drop_blobs(int instance, uint32_t code) { drop_entries(adapter(instance)["flash"]["blobs"], "region", code); }
    static void drop_entries(json &list, const char *field, uint32_t code)
    {
        json kept = json::array();
        for (const json &e : list)
            if (std::stoul(e[field].get<std::string>(), nullptr, 16) != code)
                kept.push_back(e);
        list = kept;
    }
    static std::string hex(uint32_t v)
    {
        char b[16];
        snprintf(b, sizeof b, "%X", v);
        return b;
    }

    // A boot-code chain: a two-block BIOS image with BIOS defaults of `fill`
    // and an EFI image, both of the device id, optionally the flash layout
    // table locator behind it.
    static Bytes boot_region(uint16_t device, bool with_locator, uint8_t fill = 0x11)
    {
        RomLayout s = bios(device, false);
        s.blocks = 2;
        s.revision = 0x0102;
        Bytes bios = rom_image(s);
        memcpy(&bios[0x100], "MEKZP ", 6);
        memset(&bios[0x106], fill, 512);
        Bytes b = chain({bios, boot(3, device, 0x0304, true)});
        if (with_locator) {
            Bytes l = locator();
            b.insert(b.end(), l.begin(), l.end());
        }
        return b;
    }

    // The components of a good image of each family, every one for card
    // type 0 (all adapters) and chip revision 0.
    static std::vector<Comp> components(int instance, uint32_t chip_rev = 0x54)
    {
        switch (instance) {
        case FIRST:
            return {Comp{0x2E, {}, 0, 0, boot_region(kIltWandrelNic, true)},
                    Comp{0x41, {}, 0, 0, mpi_cfg({6, 7, 8})},
                    Comp{0x45, {9, 8, 7}, 0, 0, edc(0x5555BBBBu, {9, 8, 7}, 0x20000008u)},
                    Comp{0x40, {3, 4, 5}, 0, 0, edc(0, {3, 4, 5}, 0x10000008u)},
                    Comp{0x07, {}, 0, 0, boot_region(kIltWandrelFcoe, true)},
                    Comp{0x01, {8, 1, 5}, 0, 0, risc(8, 1, 5, 8)}};
        case V9M:
            return {Comp{0x07, {}, 0, 0, boot_region(kIltV9MFcoe, true)},
                    Comp{0x4F, {}, 0, 0, boot_region(kIltV9MIscsi, true)},
                    Comp{0x2E, {}, 0, 0, boot_region(kIltV9MNic, true)},
                    Comp{0x70, {}, 0, 0, trailer_comp(0x4000, 0x40400000u, {1, 1, 1})},
                    Comp{0x72, {}, 0, 0, trailer_comp(0x20000, 0x40400002u, {2, 2, 2})},
                    Comp{0x73, {}, 0, 0, trailer_comp(0x20000, 0x40400001u, {3, 3, 3})},
                    Comp{(uint16_t)(chip_rev == 0x54 ? 0x74 : 0x97), {}, 0, 0, nic_fw({4, 4, 4})}};
        case POMET:
        case POMET_P2:
            return {Comp{0x07, {}, 0, 0, boot_region(kIltPometFc, false)},
                    Comp{0x2E, {}, 0, 0, boot_region(kIltPometNic, false)},
                    Comp{0xA2, {}, 0, 0, boot_region(kIltPometFcoe, false)},
                    Comp{0x4F, {}, 0, 0, boot_region(kIltPometIscsi, false)},
                    Comp{0x70, {}, 0, 0, trailer_comp(0x400, 0x40400000u, {1, 1, 1})},
                    Comp{0x72, {}, 0, 0, trailer_comp(0x400, 0x40400002u, {2, 2, 2})},
                    Comp{0x73, {}, 0, 0, trailer_comp(0x400, 0x40400001u, {3, 3, 3})},
                    Comp{0xA4, {9, 9, 9}, 0, 0, risc(9, 9, 9, 16)},
                    Comp{0x01, {8, 1, 5}, 0, 0, risc(8, 1, 5, 32)},
                    Comp{0x97, {}, 0, 0, nic_fw({4, 4, 4})}};
        default:
            return {Comp{0x2E, {}, 0, 0, boot_region(kIltDruneNic, false)},
                    Comp{0xA2, {}, 0, 0, boot_region(kIltDruneFcoe, false)},
                    Comp{0x4F, {}, 0, 0, boot_region(kIltDruneIscsi, false)},
                    Comp{0x70, {}, 0, 0, trailer_comp(0x400, 0x40400000u, {1, 1, 1})},
                    Comp{0x72, {}, 0, 0, trailer_comp(0x400, 0x40400002u, {2, 2, 2})},
                    Comp{0x73, {}, 0, 0, trailer_comp(0x400, 0x40400001u, {3, 3, 3})},
                    Comp{0xB1, {}, 0, 0, Bytes(64, 0xB1)},
                    Comp{0xA3, {}, 0, 0, Bytes(64, 0xA3)},
                    Comp{0x97, {}, 0, 0, nic_fw({4, 4, 4})}};
        }
    }

    // The image of the adapter's family that serves the adapter: its ids in
    // the default list and in the list of card type 2.
    static Image image_for(const CoreDevice *d, std::vector<Comp> comps)
    {
        Image img;
        img.mbi = {4, 5, 6};
        img.comps = std::move(comps);
        CardEntry mine = card(d->DeviceChipProperty.DeviceId, fu_ssvid(d), fu_ssdid(d));
        img.lists = {CardList{0, {mine}}, CardList{2, {mine}}};
        return img;
    }

    std::string image_file(const CoreDevice *d, int instance, const char *name = "image.bin")
    {
        return write_file(name, image_for(d, components(instance, d->DeviceChipProperty.ChipRevision)).build());
    }
};
