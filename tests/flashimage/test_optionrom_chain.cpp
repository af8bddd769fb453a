// The PCI option-ROM chain: image predicates, the walk's end and bounds,
// the file header reader.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include "flashimage/bootcode.h"
#include "rom_builder.h"

namespace {

TEST(OptionRomChain, ImagePredicatesByDeviceIdAndCodeType)
{
    struct Case {
        const char *what;
        RomLayout layout;
        uint32_t is_image;
    };
    RomLayout vpd = of_type(0, 1), fw2 = of_type(0, 2), fw3 = of_type(3, 3), type4 = of_type(4, 0x5800);
    RomLayout no_rom = of_type(0, 0x5800), no_pcir = of_type(0, 0x5800), far = of_type(0, 0x5800);
    no_rom.rom_signature = false;
    no_pcir.pcir_signature = false;
    far.pcir_at = 0x1F0; // structure runs past the image's buffer
    const Case cases[] = {
        {"BIOS", of_type(0, 0x5800), 1}, {"FCode", of_type(1, 0x5800), 1}, {"PXE", of_type(2, 0x5800), 1},
        {"EFI", of_type(3, 0x5800), 1},  {"VPD data", vpd, 0},             {"firmware 2", fw2, 0},
        {"firmware 3", fw3, 0},          {"code type 4", type4, 0},        {"no 55 AA", no_rom, 0},
        {"no PCIR", no_pcir, 0},         {"PCIR outside", far, 0},
    };
    for (const Case &c : cases) {
        Exact img(rom_image(c.layout));
        EXPECT_EQ(c.is_image, IsThisPciImage(img.data.get(), img.size)) << c.what;
        const uint8_t *h = nullptr, *d = nullptr;
        EXPECT_EQ(c.is_image, GetHeaderAndData(img.data.get(), &h, &d, img.size)) << c.what;
    }
}

TEST(OptionRomChain, KindPredicatesNeedBothSignaturesExceptPxe)
{
    RomLayout pxe = of_type(2, 0x6400);
    pxe.rom_signature = false;
    Exact img(rom_image(pxe));
    EXPECT_EQ(1u, IsPciPXEImage(img.data.get(), img.size));
    EXPECT_EQ(0u, IsThisPciImage(img.data.get(), img.size));
    EXPECT_EQ(0u, GetPciImageLength(img.data.get(), img.size));

    Exact efi(rom_image(of_type(3, 0x5800, false)));
    EXPECT_EQ(1u, IsPciEfiImage(efi.data.get(), efi.size));
    EXPECT_EQ(0u, IsPciBiosImage(efi.data.get(), efi.size));
    EXPECT_EQ(0u, IsPciLastImage(efi.data.get(), efi.size));
    EXPECT_EQ(512u, GetPciImageLength(efi.data.get(), efi.size));
    const uint8_t *h = nullptr, *d = nullptr;
    ASSERT_EQ(1u, GetHeaderAndData(efi.data.get(), &h, &d, efi.size));
    EXPECT_EQ(efi.data.get(), h);
    EXPECT_EQ(efi.data.get() + 0x60, d);
    EXPECT_EQ(1u, IsVendorImage(d));
    RomLayout other = of_type(3, 0x5800);
    other.vendor = 0x1234;
    Bytes o = rom_image(other);
    EXPECT_EQ(0u, IsVendorImage(o.data() + 0x60));
    EXPECT_EQ(0x0205, xovpci_chg_endian(d + 18, 2));
    EXPECT_EQ(24u, GetDataLength(d));
}

TEST(OptionRomChain, BootCodeEndOfAChainOfThree)
{
    Bytes c = chain({rom_image(bios(0x5800, false)), rom_image(of_type(3, 0x5800, false)),
                     rom_image([] {
                         RomLayout s = of_type(1, 0x5800);
                         s.blocks = 3;
                         return s;
                     }())});
    c.resize(c.size() + 64, 0xEE); // the layout locator would follow
    Exact r(c);
    EXPECT_EQ(r.data.get() + 512 + 512 + 1536, GetBootCodeEnd(r.data.get(), r.size));
    EXPECT_EQ(1u, ValidateNICPartitionPciHeaders(r.data.get(), 0x5800, r.size));
}

// Chains whose walk must end inside the region without an end found.
TEST(OptionRomChain, WalkStopsAtNonImagesAndAtTheRegionsEnd)
{
    RomLayout zero = of_type(3, 0x5800, false);
    zero.blocks = 0;
    zero.bytes = 512;
    RomLayout overlong = of_type(0, 0x5800, true);
    overlong.blocks = 4;
    overlong.bytes = 1024;
    RomLayout vpd = of_type(0, 1, true);
    struct Case {
        const char *what;
        Bytes region;
    } cases[] = {
        {"VPD image first", rom_image(vpd)},
        {"zero length, not last", chain({rom_image(bios(0x5800, false)), rom_image(zero)})},
        {"last image longer than the region", chain({rom_image(bios(0x5800, false)), rom_image(overlong)})},
        {"no last-image bit", chain({rom_image(bios(0x5800, false)), rom_image(of_type(3, 0x5800, false))})},
        {"empty region", Bytes()},
    };
    for (const Case &c : cases) {
        Exact r(c.region);
        EXPECT_EQ(nullptr, GetBootCodeEnd(r.data.get(), r.size)) << c.what;
        EXPECT_EQ(0u, ValidateNICPartitionPciHeaders(r.data.get(), 0x5800, r.size)) << c.what;
        EXPECT_EQ(0u, ValidateFCoEPciHeaders(r.data.get(), 0x5800, r.size)) << c.what;
    }
    // A last image of length 0 ends the chain where it starts.
    RomLayout empty_last = of_type(3, 0x5800, true);
    empty_last.blocks = 0;
    Exact r(chain({rom_image(bios(0x5800, false)), rom_image(empty_last)}));
    EXPECT_EQ(r.data.get() + 512, GetBootCodeEnd(r.data.get(), r.size));
}

TEST(OptionRomChain, EveryTruncationOfAChainIsRefusedWithinItsBuffer)
{
    Bytes full = chain({rom_image(bios(0x5800, false)), rom_image(of_type(2, 0x5800, false)),
                        rom_image(of_type(3, 0x5800, true))});
    for (uint32_t n = 0; n < full.size(); n += 7) {
        Exact r(Bytes(full.begin(), full.begin() + n));
        EXPECT_EQ(nullptr, GetBootCodeEnd(r.data.get(), r.size)) << n;
        EXPECT_EQ(0u, ValidateNICPciHeaders(r.data.get(), 0x5800, r.size)) << n;
        EXPECT_EQ(0u, ValidateiSCSIPciHeaders(r.data.get(), 0x5800, r.size)) << n;
    }
    Exact r(full);
    EXPECT_EQ(r.data.get() + r.size, GetBootCodeEnd(r.data.get(), r.size));
}

TEST(OptionRomChain, NicImageIdCheck)
{
    RomLayout no_pcir = of_type(0, 0x6400);
    no_pcir.pcir_signature = false;
    Exact bad(rom_image(no_pcir));
    EXPECT_EQ(31u, CheckNicImageId(bad.data.get(), 0x6400, bad.size));
    Exact img(rom_image(of_type(2, 0x6220)));
    EXPECT_EQ(0u, CheckNicImageId(img.data.get(), 0x6220, img.size));
    EXPECT_EQ(10u, CheckNicImageId(img.data.get(), 0x6221, img.size));
    EXPECT_EQ(0u, CheckNicImageId(img.data.get(), zastrel::kNicWildcardChip, img.size));
    EXPECT_EQ(31u, CheckNicImageId(img.data.get(), 0x6220, 0x60)); // structure outside the buffer
}

class FileHeader : public ::testing::Test {
  protected:
    void SetUp() override { f_ = tmpfile(); }
    void TearDown() override
    {
        if (f_ != nullptr)
            fclose(f_);
    }
    void write(const Bytes &b)
    {
        ASSERT_EQ(b.size(), fwrite(b.data(), 1, b.size(), f_));
        fflush(f_);
    }
    FILE *f_ = nullptr;
    uint8_t header_[32] = {0}, data_[32] = {0};
};

TEST_F(FileHeader, ReadsBothBlocksOfTheImageAtTheOffset)
{
    write(chain({rom_image(bios(0x5800, false)), rom_image(of_type(3, 0x7010))}));
    ASSERT_EQ(1u, GetFileImageHeader(f_, header_, data_, 512));
    EXPECT_EQ(0, memcmp(data_, "PCIR", 4));
    EXPECT_EQ(0x7010, get16(data_ + 6));
    EXPECT_EQ(3, data_[20]);
}

TEST_F(FileHeader, Failures)
{
    RomLayout no_pcir = of_type(0, 0x5800);
    no_pcir.pcir_signature = false;
    RomLayout far = of_type(0, 0x5800);
    far.pcir_at = 0x7FF0; // past the file's end
    struct Case {
        const char *what;
        Bytes file;
        uint32_t offset;
    } cases[] = {
        {"short header", Bytes(20, 0x55), 0},
        {"offset past the end", rom_image(bios(0x5800)), 4096},
        {"no 55 AA", Bytes(512, 0), 0},
        {"data past the end", rom_image(far), 0},
        {"no PCIR", rom_image(no_pcir), 0},
    };
    for (const Case &c : cases) {
        FILE *f = tmpfile();
        ASSERT_NE(nullptr, f);
        fwrite(c.file.data(), 1, c.file.size(), f);
        fflush(f);
        EXPECT_EQ(0u, GetFileImageHeader(f, header_, data_, c.offset)) << c.what;
        fclose(f);
    }
    EXPECT_EQ(0u, GetFileImageHeader(nullptr, header_, data_, 0));
}

} // namespace
