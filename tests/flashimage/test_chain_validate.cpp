// Whole chains: the updaters over mixed chains and the four validators on
// what they produce, for the patched chip and for another.
#include <gtest/gtest.h>

#include "flashimage/bootcode.h"
#include "rom_builder.h"

namespace {

// A common boot file: BIOS, PXE, EFI and FCode images built for one chip.
Bytes common_chain(uint16_t built_for = 0x1111)
{
    return chain({rom_image(bios(built_for, false)), rom_image(of_type(2, built_for, false)),
                  rom_image(of_type(3, built_for, false)), rom_image(of_type(1, built_for, true))});
}

uint32_t update_all(Bytes &c, uint16_t dev, const char *model = "ZT0802")
{
    return UpdateAllPciHeaders(c.data(), 0xF5C1, 0x0001, dev, model, (uint32_t)c.size());
}

TEST(ChainUpdate, UpdateAllPatchesEveryBootImageButPxe)
{
    Bytes c = common_chain();
    ASSERT_EQ(0u, update_all(c, 0x5800));
    EXPECT_EQ("5800", std::string((const char *)&c[9], 4));
    EXPECT_EQ(0x20, c[20]);
    EXPECT_EQ("ZT0802 ", std::string((const char *)&c[68], 7));
    EXPECT_EQ(1u, ComputeChecksum(0, c.data(), 0, 512));
    EXPECT_EQ(0x1111, pcir_device(c, 512)); // PXE left alone
    EXPECT_EQ(0x5800, pcir_device(c, 1024));
    EXPECT_EQ(0x5800, pcir_device(c, 1536));
}

TEST(ChainUpdate, PatchedChainPassesTheValidatorsForItsChipOnly)
{
    Bytes c = common_chain();
    ASSERT_EQ(0u, update_all(c, 0x5800));
    uint32_t n = (uint32_t)c.size();
    EXPECT_EQ(1u, ValidateFCoEPciHeaders(c.data(), 0x5800, n));
    EXPECT_EQ(1u, ValidateiSCSIPciHeaders(c.data(), 0x5800, n));
    EXPECT_EQ(1u, ValidateNICPartitionPciHeaders(c.data(), 0x5800, n));
    // An adapter of another family: the EFI image's device id refuses it
    // (the check's 11 fails the chain).
    EXPECT_EQ(0u, ValidateFCoEPciHeaders(c.data(), 0x7010, n));
    EXPECT_EQ(0u, ValidateiSCSIPciHeaders(c.data(), 0x7010, n));
    // FCode alone refusing: an EFI image that fits, an FCode image that does not.
    Bytes f = chain({rom_image(of_type(3, 0x7510, false)), rom_image(of_type(1, 0x5800))});
    EXPECT_EQ(0u, ValidateFCoEPciHeaders(f.data(), 0x7010, (uint32_t)f.size()));
    EXPECT_EQ(1u, ValidateFCoEPciHeaders(f.data(), 0x5801, (uint32_t)f.size()));
}

TEST(ChainUpdate, BiosImagesAreNotCheckedByTheFcoeWalk)
{
    Bytes c = chain({rom_image(bios(0x7010, false)), rom_image(of_type(3, 0x5800))});
    EXPECT_EQ(1u, ValidateFCoEPciHeaders(c.data(), 0x5800, (uint32_t)c.size()));
}

TEST(ChainUpdate, NicValidatorChecksEveryImagesDeviceId)
{
    const uint16_t nic = 0x6220;
    Bytes c = chain({rom_image(of_type(0, nic, false)), rom_image(of_type(2, nic, false)),
                     rom_image(of_type(3, nic, false)), rom_image(of_type(1, nic, true))});
    uint32_t n = (uint32_t)c.size();
    EXPECT_EQ(1u, ValidateNICPciHeaders(c.data(), nic, n));
    EXPECT_EQ(0u, ValidateNICPciHeaders(c.data(), 0x6221, n));     // BIOS id differs
    Bytes fcode_other = chain({rom_image(of_type(2, nic, false)), rom_image(of_type(1, 0x6221, true))});
    EXPECT_EQ(0u, ValidateNICPciHeaders(fcode_other.data(), nic, (uint32_t)fcode_other.size()));
    // The wildcard takes BIOS, PXE and FCode images of any id; EFI is still checked.
    Bytes any = chain({rom_image(of_type(0, 0x1234, false)), rom_image(of_type(2, 0x4321, false)),
                       rom_image(of_type(1, 0x7777, true))});
    EXPECT_EQ(1u, ValidateNICPciHeaders(any.data(), zastrel::kNicWildcardChip, (uint32_t)any.size()));
    Bytes efi = chain({rom_image(of_type(2, 0x4321, false)), rom_image(of_type(3, 0x7010, true))});
    EXPECT_EQ(0u, ValidateNICPciHeaders(efi.data(), zastrel::kNicWildcardChip, (uint32_t)efi.size()));
}

TEST(ChainUpdate, SinglePxeImage)
{
    Bytes c = rom_image(of_type(2, 0x6400, true));
    Bytes before = c;
    EXPECT_EQ(0u, update_all(c, 0x5800));
    EXPECT_EQ(22u, UpdateiSCSIPciHeaders(c.data(), 1, 2, ZDEV_ISCSI_POMET, "M", (uint32_t)c.size()));
    EXPECT_EQ(before, c);
}

TEST(ChainUpdate, UpdateiSCSIPatchesForTheIscsiFunction)
{
    Bytes c = chain({rom_image(bios(0x1111, false)), rom_image(of_type(2, 0x1111, false)),
                     rom_image(of_type(3, 0x1111, true))});
    ASSERT_EQ(0u, UpdateiSCSIPciHeaders(c.data(), 0xF5C1, 1, ZDEV_ISCSI_POMET, "ZI1602", (uint32_t)c.size()));
    EXPECT_EQ(0x73, c[20]);
    EXPECT_EQ(ZDEV_ISCSI_POMET, get16(&c[42]));
    EXPECT_EQ(ZDEV_ISCSI_POMET, pcir_device(c, 1024));
    EXPECT_EQ(1u, ValidateiSCSIPciHeaders(c.data(), ZDEV_ISCSI_POMET, (uint32_t)c.size()));
    // An FC chip is not in the iSCSI table: the BIOS step fails with its code.
    Bytes d = common_chain();
    EXPECT_EQ(9u, UpdateiSCSIPciHeaders(d.data(), 1, 2, 0x5800, "M", (uint32_t)d.size()));
}

TEST(ChainUpdate, FailuresAndBrokenChains)
{
    Bytes c = common_chain();
    EXPECT_EQ(9u, update_all(c, 0x9999)); // unknown hardware type at the BIOS image
    Bytes efi_first = chain({rom_image(of_type(3, 1, false)), rom_image(of_type(3, 0x1111, true))});
    EXPECT_EQ(22u, update_all(efi_first, 0x5800)); // VPD-like first image: not an image

    RomLayout short_bios = bios(0x1111, false);
    short_bios.blocks = 1;
    Bytes bad_sum = chain({rom_image(short_bios), rom_image(of_type(3, 0x1111, true))});
    bad_sum[2] = 4; // the BIOS init size runs past the region
    EXPECT_EQ(12u, update_all(bad_sum, 0x5800));

    // A chain that loses its end: patched as far as it goes, then refused.
    Bytes open = chain({rom_image(bios(0x1111, false)), rom_image(of_type(3, 0x1111, false))});
    EXPECT_EQ(22u, update_all(open, 0x5800));
    EXPECT_EQ(0x5800, pcir_device(open, 512));
    Bytes open2 = chain({rom_image(bios(0x1111, false)), rom_image(of_type(3, 0x1111, false))});
    EXPECT_EQ(22u, UpdateiSCSIPciHeaders(open2.data(), 1, 2, ZDEV_ISCSI_POMET, "M", (uint32_t)open2.size()));

    Bytes full = common_chain();
    for (uint32_t n = 0; n < full.size(); n += 37) {
        Exact part(Bytes(full.begin(), full.begin() + n));
        EXPECT_EQ(22u, UpdateAllPciHeaders(part.data.get(), 1, 2, 0x5800, "M", n)) << n;
    }
    EXPECT_EQ(22u, UpdateAllPciHeaders(nullptr, 1, 2, 0x5800, "M", 0));
}

} // namespace
