// The flash utility's copy routines by name: one component copied to its
// own offset of the update buffer, boot code adapted to the function id
// given, the flash layout table locator checked by the V9M routines only,
// and a component outside the image left uncopied.
#include <gtest/gtest.h>

#include <functional>

#include <fcm/zastrel_ids.h>

#include "ilt_builder.h"
#include "xovfu_fixture.h"

namespace {

const uint16_t kV9M = ZDEV_FU_V9M_BASE;
const uint16_t kUnknownChip = 0x1234; // in no chip table

Bytes damaged_locator(uint16_t id)
{
    Bytes b = xovfu_boot_chain(id);
    b[b.size() - 3] ^= 1;
    return b;
}

uint32_t offset_of(const Bytes &image, uint32_t i)
{
    const uint8_t *e = &image[Image::entry_at(i)];
    return get16(e + 6) | (uint32_t)get16(e + 8) << 16;
}

} // namespace

using XovfuCombine = XovfuTest;

TEST_F(XovfuCombine, CopyRoutinesByName)
{
    g_xovfuLogMsg = fake_log;
    Image img;
    img.version = 2;
    img.comps = {
        Comp(0x97, {}, 0, 0, nic_fw({4, 5, 6})),                      // 0
        Comp(0x07, {}, 0, 0, xovfu_boot_chain(kV9M + 1)),             // 1
        Comp(0x2E, {}, 0, 0, damaged_locator(kV9M)),                  // 2
        Comp(0x4F, {}, 0, 0, xovfu_boot_chain(kV9M + 2)),             // 3
        Comp(0x97, {}, 0, 0, Bytes(16, 0x5A), -1, 0x100000),          // 4: past the image
    };
    const Bytes image = img.build();
    const uint32_t size = (uint32_t)image.size();
    XovfuAdapterInfo a{};
    a.SubsystemVendorId = 0x10;
    a.SubsystemDeviceId = 0x20;
    snprintf(a.Model, sizeof(a.Model), "ZC9M01");

    using Call = std::function<uint32_t(uint8_t *, const ILT_Region_t *)>;
    struct Case {
        const char *what;
        uint32_t entry;
        Call call;
        uint32_t want;
        const char *line; // null: none of the copy's lines
        bool copied;
    } cases[] = {
        {"firmware", 0, [&](uint8_t *u, const ILT_Region_t *r) { return xovfuUpdateV9MFirmware(u, image.data(), r, size); },
         1, "UpdateV9MFirmware: Finished!", true},
        {"generic", 0, [&](uint8_t *u, const ILT_Region_t *r) { return xovfuUpdateGeneric(u, image.data(), r, size); },
         1, "UpdateV9MFirmware: Finished!", true},
        {"outside", 4, [&](uint8_t *u, const ILT_Region_t *r) { return xovfuUpdateV9MFirmware(u, image.data(), r, size); },
         0, nullptr, false},
        {"V9M FCoE", 1,
         [&](uint8_t *u, const ILT_Region_t *r) { return xovfuUpdateV9MFCoEBootCode(u, image.data(), r, kV9M + 1, a, size); },
         1, "UpdateV9MFCoEBootCode: Finished!", true},
        {"FCoE, unknown chip", 1,
         [&](uint8_t *u, const ILT_Region_t *r) { return xovfuUpdatePometFCoEBootCode(u, image.data(), r, kUnknownChip, a, size); },
         0, "UpdateV9MFCoEBootCode: UpdateAllPciHeaders failed!", true},
        {"V9M NIC, damaged locator", 2,
         [&](uint8_t *u, const ILT_Region_t *r) { return xovfuUpdateV9MNICBootCode(u, image.data(), r, size); }, 0,
         "UpdateV9MNICBootCode: Unable to validate FLTDS.", true},
        {"Pomet NIC, no locator check", 2,
         [&](uint8_t *u, const ILT_Region_t *r) { return xovfuUpdatePometNICBootCode(u, image.data(), r, size); }, 1,
         "UpdateV9MNICBootCode: Finished!", true},
        {"V9M iSCSI", 3,
         [&](uint8_t *u, const ILT_Region_t *r) { return xovfuUpdateV9MiSCSIBootCode(u, image.data(), r, kV9M + 2, a, size); },
         1, "UpdateV9MiSCSIBootCode: Finished!", true},
        {"V9M iSCSI, unknown chip", 3,
         [&](uint8_t *u, const ILT_Region_t *r) { return xovfuUpdateV9MiSCSIBootCode(u, image.data(), r, kUnknownChip, a, size); },
         0, nullptr, true},
        // The Pomet form writes its finished line after a failed rewrite too.
        {"Pomet iSCSI, unknown chip", 3,
         [&](uint8_t *u, const ILT_Region_t *r) { return xovfuUpdatePometiSCSIBootCode(u, image.data(), r, kUnknownChip, a, size); },
         0, "UpdateV9MiSCSIBootCode: Finished!", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        flash.log.clear();
        Bytes update(size, 0);
        EXPECT_EQ(c.call(update.data(), region_of(image, c.entry)), c.want);
        if (c.line != nullptr) {
            EXPECT_TRUE(flash.logged(c.line));
        } else {
            EXPECT_FALSE(flash.logged_prefix("UpdateV9M"));
        }
        uint32_t off = offset_of(image, c.entry);
        bool any = false;
        for (uint8_t byte : update)
            any = any || byte != 0;
        EXPECT_EQ(any, c.copied);
        if (c.copied && c.entry == 0) {
            EXPECT_TRUE(std::equal(update.begin() + off, update.begin() + off + 256, image.begin() + off));
        }
    }

    // The adapted FCoE chain carries the function id and the subsystem vendor.
    Bytes update(size, 0);
    ASSERT_EQ(xovfuUpdateV9MFCoEBootCode(update.data(), image.data(), region_of(image, 1), kV9M + 1, a, size), 1u);
    uint32_t off = offset_of(image, 1);
    EXPECT_EQ(get16(&update[off + 32]), 0x10);
    EXPECT_EQ(get16(&update[off + 42]), kV9M + 1);
    EXPECT_EQ(xovfuUpdateV9MFirmware(nullptr, image.data(), region_of(image, 0), size), 0u);
}
