// Version numbers from flash images: the image walks and version texts,
// the versions the load keeps in the hardware record, the node record of
// adapters whose driver does not report versions, and MPI/PEP versions.
#include "flash_fixture.h"

using nlohmann::json;

namespace {

class VersionsTest : public SimFixture {};

void put_be(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (24 - 8 * i));
}

// A firmware image of two segments whose words each sum to 0.
std::vector<uint8_t> firmware(uint32_t major, uint32_t minor, uint32_t sub, bool break_second = false)
{
    const uint32_t w1 = 16, w2 = 8;
    std::vector<uint8_t> b(4 * (w1 + w2), 0);
    put_be(b, 12, w1);
    put_be(b, 16, major);
    put_be(b, 20, minor);
    put_be(b, 24, sub);
    put_be(b, 4 * (w1 - 1), 0u - (w1 + major + minor + sub));
    put_be(b, 4 * (w1 + 3), w2);
    put_be(b, 4 * (w1 + w2 - 1), 0u - w2 + (break_second ? 1 : 0));
    return b;
}

std::vector<uint8_t> rom_image(uint8_t type, uint16_t rev, uint16_t blocks, bool last)
{
    std::vector<uint8_t> b(512u * blocks, 0);
    b[0] = 0x55, b[1] = 0xAA, b[0x18] = 0x20;
    memcpy(&b[0x20], "PCIR", 4);
    b[0x30] = (uint8_t)blocks, b[0x31] = (uint8_t)(blocks >> 8);
    b[0x32] = (uint8_t)rev, b[0x33] = (uint8_t)(rev >> 8);
    b[0x34] = type;
    b[0x35] = last ? 0x80 : 0;
    return b;
}

TEST(Versions, BootCodeImagesAndTexts)
{
    std::vector<uint8_t> chain = rom_image(0, 0x0307, 1, false);
    std::vector<uint8_t> fcode = rom_image(1, 0x0410, 2, false);
    std::vector<uint8_t> efi = rom_image(3, 0x6402, 1, true);
    chain.insert(chain.end(), fcode.begin(), fcode.end());
    chain.insert(chain.end(), efi.begin(), efi.end());

    uint64_t len = 0;
    EXPECT_EQ(xovfcapi_find_image(chain.data(), chain.size(), 1, &len), chain.data() + 512);
    EXPECT_EQ(len, 1024u);
    len = 77;
    EXPECT_EQ(xovfcapi_find_image(chain.data(), chain.size(), 3, &len), chain.data() + 1536);
    EXPECT_EQ(len, 77u); // the last image reports no length
    EXPECT_EQ(xovfcapi_find_image(chain.data(), chain.size(), 2, nullptr), nullptr);
    // A chain cut short is never read past its end.
    EXPECT_EQ(xovfcapi_find_image(chain.data(), 530, 1, nullptr), nullptr);

    char text[16];
    ASSERT_EQ(xovfcapi_get_bootcode_version(chain.data(), chain.size(), 0, text, sizeof text), 0u);
    EXPECT_STREQ(text, " 3.07");
    ASSERT_EQ(xovfcapi_get_bootcode_version(chain.data(), chain.size(), 3, text, sizeof text), 0u);
    EXPECT_STREQ(text, "100.02");
    EXPECT_EQ(xovfcapi_get_bootcode_version(chain.data(), chain.size(), 3, text, 6), 1u); // no room for the zero
    EXPECT_EQ(xovfcapi_get_bootcode_version(chain.data(), chain.size(), 2, text, sizeof text), 1u);
    EXPECT_EQ(xovfcapi_get_bootcode_version(nullptr, 10, 0, text, sizeof text), 1u);
}

TEST(Versions, FirmwareImageChecksAndText)
{
    struct Case {
        std::vector<uint8_t> image;
        uint32_t region;
        const char *text; // null: no version
    };
    std::vector<uint8_t> whole(0x80000, 0xFF);
    std::vector<uint8_t> fw = firmware(9, 8, 2);
    whole.insert(whole.end(), fw.begin(), fw.end());
    const Case cases[] = {
        {firmware(9, 8, 2), 1, " 9.08.02"},
        {firmware(123, 1, 0), 1, "123.01.00"},
        {whole, 255, " 9.08.02"},
        {firmware(9, 8, 2), 255, nullptr}, // no image 0x80000 bytes in
        {firmware(9, 8, 2, true), 1, nullptr},
        {std::vector<uint8_t>(fw.begin(), fw.begin() + 80), 1, nullptr}, // second segment cut off
    };
    for (const Case &c : cases) {
        char text[32] = {};
        uint32_t n = 0;
        uint32_t found = xovfcapi_get_k1xx_fw_version(c.image.data(), c.image.size(), text, sizeof text, &n, c.region);
        if (c.text == nullptr) {
            EXPECT_EQ(found, 0u);
        } else {
            EXPECT_EQ(found, 1u);
            EXPECT_STREQ(text, c.text);
            EXPECT_EQ(n, strlen(c.text) + 1);
        }
    }
    char tiny[4];
    std::vector<uint8_t> f = firmware(9, 8, 2);
    ASSERT_EQ(xovfcapi_get_k1xx_fw_version(f.data(), f.size(), tiny, sizeof tiny, nullptr, 1), 1u);
    EXPECT_STREQ(tiny, " 9.");
}

TEST(Versions, ByteHelpers)
{
    uint8_t b[5] = {1, 2, 3, 4, 5};
    xovfcapi_chg_endian(b, 4);
    EXPECT_EQ(memcmp(b, "\x04\x03\x02\x01\x05", 5), 0);
    const uint8_t zero[8] = {};
    const uint8_t name[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(xovfcapi_is_wwn_zero(zero), 1u);
    EXPECT_EQ(xovfcapi_is_wwn_zero(name), 0u);
}

TEST_F(VersionsTest, LoadKeepsConvergedComponentVersions)
{
    XovPdb *p = pdb(C1_F0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(xov_cna_callbacks_supported, 1u);
    EXPECT_EQ(p->hw->version_valid, 0x04u | 0x08u | 0x10u | 0x20u | 0x40u);
    EXPECT_EQ(memcmp(p->hw->versions[XOV_VER_FLASH_MPI], "\x02\x03\x04", 3), 0);
    EXPECT_EQ(memcmp(p->hw->versions[XOV_VER_FLASH_EDC], "\x05\x06\x07", 3), 0);
    EXPECT_EQ(memcmp(p->hw->versions[XOV_VER_NIC_BIOS], "\x01\x02", 2), 0);
    EXPECT_EQ(memcmp(p->hw->versions[XOV_VER_NIC_FCODE], "\x03\x04", 2), 0);
    EXPECT_EQ(memcmp(p->hw->versions[XOV_VER_NIC_EFI], "\x05\x06", 2), 0);
}

TEST_F(VersionsTest, EdcImageWithoutCookieKeepsItsSlot)
{
    desc_["adapters"][2]["flash"]["blobs"][1]["content"].erase("cookie");
    write_desc();
    XovPdb *p = pdb(C1_F0);
    EXPECT_EQ(p->hw->version_valid & 0x08u, 0u);
    EXPECT_EQ(p->hw->versions[XOV_VER_FLASH_EDC][0], 0);
    EXPECT_EQ(p->hw->version_valid & 0x04u, 0x04u);
}

TEST_F(VersionsTest, NodeRecordVersionsFromFlash)
{
    XovNodePayload node;
    memset(&node, 0, sizeof node);
    xovfcapi_read_flash_versions(pdb(C2_F0), reinterpret_cast<uint8_t *>(&node));
    EXPECT_STREQ(node.optrom_version, "10.05");
    EXPECT_EQ(memcmp(node.bios_version, "\x0a\x05", 2), 0);
    EXPECT_EQ(memcmp(node.fcode_version, "\x0b\x06", 2), 0);
    EXPECT_EQ(memcmp(node.efi_version, "\x0c\x07", 2), 0);
    EXPECT_EQ(memcmp(node.flash_fw_version, "\x07\x01\x03", 3), 0);
    uint32_t flags;
    memcpy(&flags, node.rsvd1, 4);
    EXPECT_EQ(flags, 0x7u);

    // Without a boot code region nothing is filled.
    XovNodePayload none;
    memset(&none, 0, sizeof none);
    xovfcapi_read_flash_versions(pdb(T_F0), reinterpret_cast<uint8_t *>(&none));
    EXPECT_EQ(none.bios_version[0], 0);
    EXPECT_EQ(none.optrom_version[0], 0);
}

TEST_F(VersionsTest, MpiAndPepVersionsOfTheActiveImageSet)
{
    uint8_t mpi[4] = {};
    uint32_t pep = 0;
    ASSERT_EQ(xovfcapi_get_flash_mpi_pep_versions(pdb(A_F0), mpi, &pep), 0u);
    EXPECT_EQ(memcmp(mpi, "\x03\x01\x04\x01", 4), 0);
    EXPECT_EQ(pep, 0x05090206u);
    // The 64G adapter's global regions are in the secondary image set.
    ASSERT_EQ(xovfcapi_get_flash_mpi_pep_versions(pdb(T_F0), mpi, &pep), 0u);
    EXPECT_EQ(memcmp(mpi, "\x04\x03\x02\x01", 4), 0);
    EXPECT_EQ(pep, 0x05060708u);
    // No MPI region: nothing written.
    uint8_t untouched[4] = {9, 9, 9, 9};
    uint32_t pep2 = 7;
    EXPECT_EQ(xovfcapi_get_flash_mpi_pep_versions(pdb(K2_F0), untouched, &pep2), 1u);
    EXPECT_EQ(untouched[0], 9);
    EXPECT_EQ(pep2, 7u);
}

TEST_F(VersionsTest, FailedActiveRegionQueryKeepsThePrimarySet)
{
    add_fault({{"id", 67}, {"status", 6}});
    uint8_t mpi[4] = {};
    uint32_t pep = 0;
    ASSERT_EQ(xovfcapi_get_flash_mpi_pep_versions(pdb(T_F0), mpi, &pep), 0u);
    EXPECT_EQ(memcmp(mpi, "\x01\x01\x01\x01", 4), 0);
    EXPECT_EQ(pep, 0x01010101u);
}

} // namespace
