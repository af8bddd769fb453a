// What the boot-code routines write to the library log: the data
// structure dump, the file header failures, the updater and validator
// lines.
#include <gtest/gtest.h>

#include "flashimage/bootcode.h"
#include "rom_builder.h"
#include "log_fixture.h"

namespace {

using BootCodeLog = LibraryLogTest;

TEST_F(BootCodeLog, DataStructureDump)
{
    RomLayout s = of_type(3, 1, false);
    s.revision = 0x0205; // offset 18 holds 0x05, 19 holds 0x02
    Bytes b = rom_image(s);
    // The whole log is compared, so an extra line would fail as well. The index passed in is
    // printed as given, and "More" stands for an image without the last flag.
    PrintDataStructure(b.data(), b.data() + 0x60, 2);
    EXPECT_EQ("Debug: Image 2  (More)\n"
              "Debug: Signature PCIR\n"
              "Debug: Vendor Id F5C1\n"
              "Debug: Device Id 0001 (VPD data)\n"
              "Debug: Revision  02.05\n"
              "Debug: Length    512 bytes\n"
              "Debug: Code Type 03  (EFI driver)\n",
              log());
}

TEST_F(BootCodeLog, FileHeaderFailureIsAnErrorLine)
{
    FILE *f = tmpfile();
    ASSERT_NE(nullptr, f);
    // Zeros give enough bytes for a header but no signature, so the failure is the signature's.
    // Here 0 means failure, unlike the updaters, where 0 is success.
    Bytes zero(64, 0);
    fwrite(zero.data(), 1, zero.size(), f);
    uint8_t h[32], d[32];
    EXPECT_EQ(0u, GetFileImageHeader(f, h, d, 0));
    fclose(f);
    EXPECT_EQ("Error: Failed to recognize header signature!\n", log());
}

TEST_F(BootCodeLog, UnknownHardwareTypeAndUpdaterResult)
{
    Bytes c = chain({rom_image(bios(0x1111, false)), rom_image(of_type(3, 0x1111, true))});
    // The number 0x9999 is turned into the type name KZP9999 for UpdateImage, whose code 9 comes
    // back unchanged as the result of the walk.
    EXPECT_EQ(9u, UpdateAllPciHeaders(c.data(), 1, 2, 0x9999, "M", (uint32_t)c.size()));
    std::string text = log();
    EXPECT_NE(std::string::npos, text.find("Debug: UpdateAllPciHeaders: Entry for KZP9999!\n"));
    EXPECT_NE(std::string::npos, text.find("Error: UpdateImage: Unknown hardware type (KZP9999)!\n"));
    EXPECT_NE(std::string::npos, text.find("Debug: UpdateAllPciHeaders: Unable to update BIOS boot code\n"));
    EXPECT_NE(std::string::npos, text.find("Debug: UpdateAllPciHeaders: return 9\n"));
}

TEST_F(BootCodeLog, ValidatorLines)
{
    // The BIOS image passes without a check of its device; the EFI image for 0x7010 is what fails
    // against 0x5800. The log then says that the last image was not found, although the second one
    // carries the last flag.
    Bytes c = chain({rom_image(bios(0x5800, false)), rom_image(of_type(3, 0x7010, true))});
    EXPECT_EQ(0u, ValidateFCoEPciHeaders(c.data(), 0x5800, (uint32_t)c.size()));
    std::string text = log();
    for (const char *line : {"ValidateFCoEPciHeaders: Entry for 5800!", "ValidateFCoEPciHeaders: Validate BIOS Image Done",
                             "ValidateFCoEPciHeaders: Validate EFI Image",
                             "ValidateFCoEPciHeaders: [ERROR] ERROR_INVALID_SSID",
                             "ValidateFCoEPciHeaders: Last Image not found\n"})
        EXPECT_NE(std::string::npos, text.find(std::string("Debug: ") + line + "\n")) << line;
}

} // namespace
