// Chip kinds of every catalogue device id, the masked family tests and
// the LUN size.
#include <fcm/zastrel_ids.h>

#include "test_util.h"

// Checks how a PCI device id is mapped to a chip kind, how the family tests narrow that kind down,
// and how a LUN's size is worked out in MiB. The helpers build a zeroed device record that carries
// just an id and, if wanted, a subvendor, so a result can depend on nothing else in the record.
// The tables then feed such records to the functions under test. A kind is coarser than a family
// test: several ids share one kind and still get different family answers.
static CoreDevice dev_with(uint16_t id, uint16_t subvendor = 0)
{
    CoreDevice d;
    memset(&d, 0, sizeof(d));
    d.DeviceChipProperty.DeviceId = id;
    d.DeviceChipProperty.SubVendorId = subvendor;
    return d;
}

static uint32_t kind(uint16_t id)
{
    CoreDevice d = dev_with(id);
    return CoreGetKZPType(&d);
}

// Kinds run from 0 to 27, and a kind may cover several ids. The last two rows show the fallback:
// ids outside the catalogue, here 0x0000 and 0xFFFF, get kind 12, which they share with the 8G
// ids.
TEST(ChipKind, EveryCatalogueId)
{
    struct Case {
        uint16_t id;
        uint32_t kind;
    } cases[] = {
        {ZDEV_1G_A, 0},          {ZDEV_1G_B, 1},          {ZDEV_2G_A, 2},           {ZDEV_2G_B, 3},
        {ZDEV_2G_PCIX_A, 4},     {ZDEV_2G_PCIX_B, 5},     {ZDEV_2G_OEM_A, 6},       {ZDEV_2G_OEM_B, 7},
        {ZDEV_4G_OEM_A, 8},      {ZDEV_4G_OEM_B, 9},      {ZDEV_4G_PCIX, 10},       {ZDEV_4G_PCIE, 11},
        {ZDEV_4G_EXTRA, 12},     {ZDEV_8G_A, 12},         {ZDEV_8G_B, 12},          {ZDEV_CNA_GEN1, 13},
        {ZDEV_CNA_10G_A, 14},    {ZDEV_CNA_10G_B, 15},    {ZDEV_CNA_G2_A, 16},      {ZDEV_CNA_G2_V9M, 17},
        {ZDEV_CNA_G2_C, 18},     {ZDEV_CNA_G2_D, 19},     {ZDEV_CNA_G3_K901, 20},   {ZDEV_CNA_G3_FC, 21},
        {ZDEV_CNA_G3_FCOE, 21},  {ZDEV_CNA_G3_C, 22},     {ZDEV_CNA_G3_D, 23},      {ZDEV_16G_A, 24},
        {ZDEV_16G_B, 24},        {ZDEV_32G_B1, 25},       {ZDEV_32G_B1X, 25},       {ZDEV_32G_B2, 25},
        {ZDEV_32G_B2X, 25},      {ZDEV_32G_F1, 25},       {ZDEV_32G_F1X, 25},       {ZDEV_32G_F1Y, 25},
        {ZDEV_32G_F1Z, 25},      {ZDEV_32G_F2, 25},       {ZDEV_32G_F2X, 25},       {ZDEV_CNA_G4_A, 26},
        {ZDEV_CNA_G4_K904, 26},  {ZDEV_64G_T1, 27},       {ZDEV_64G_T1A, 27},       {ZDEV_64G_T1B, 27},
        {ZDEV_64G_T1C, 27},      {ZDEV_64G_T2, 27},       {ZDEV_64G_T2A, 27},       {ZDEV_64G_T2B, 27},
        {ZDEV_64G_T2C, 27},      {ZDEV_64G_T3, 27},       {ZDEV_64G_T3X, 27},       {ZDEV_64G_SINGLE, 27},
        {0x0000, 12},            {0xFFFF, 12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.kind, kind(c.id)) << std::hex << c.id;
    // Null also gives 0, the same value as the kind of ZDEV_1G_A, so 0 alone does not tell a
    // missing record from that chip.
    EXPECT_EQ(0u, CoreGetKZPType(nullptr));
}

using Test1 = uint32_t (*)(const CoreDevice *);

// Many rows are near misses, one bit or one chip away from a match, so that a mask made too wide
// or too narrow shows up. ZDEV_32G_B1X has kind 25 but fails the 32G test, and ZDEV_64G_T3 has
// kind 27 but fails the 64G test while its sister ZDEV_64G_T3X passes the Tulp test.
TEST(ChipKind, FamilyTests)
{
    struct Case {
        const char *name;
        Test1 test;
        uint16_t id;
        // Some answers are numbers and not flags. The 4G test gives 2 for the OEM ids, and the
        // m5xx test numbers its kinds from 14 on: kind 21 gives 21 - 13 = 8 and kind 23 gives 10.
        // Kind 13 lies just before that range and gives 0.
        uint32_t want;
    } cases[] = {
        {"4G pcix", CoreGetKZP4GbType, ZDEV_4G_PCIX, 1},
        {"4G pcie", CoreGetKZP4GbType, ZDEV_4G_PCIE, 1},
        {"4G oem", CoreGetKZP4GbType, ZDEV_4G_OEM_A, 2},
        {"4G oem b", CoreGetKZP4GbType, ZDEV_4G_OEM_B, 2},
        {"4G other bit", CoreGetKZP4GbType, ZDEV_4G_EXTRA, 0},
        {"8G a", CoreGetKZP8GbType, ZDEV_8G_A, 1},
        {"8G b", CoreGetKZP8GbType, ZDEV_8G_B, 1},
        {"8G next", CoreGetKZP8GbType, ZDEV_8G_B + 1, 0},
        {"16G bit 11 clear", CoreGetKZP16GbType, ZDEV_16G_A, 1},
        {"16G bit 11 set", CoreGetKZP16GbType, ZDEV_16G_B, 1},
        {"16G other bit", CoreGetKZP16GbType, ZDEV_16G_A | 0x0001, 0},
        {"32G", CoreGetKZP32GbType, ZDEV_32G_B1, 1},
        {"32G", CoreGetKZP32GbType, ZDEV_32G_F1, 1},
        {"32G not", CoreGetKZP32GbType, ZDEV_32G_B1X, 0},
        {"64G", CoreGetKZP64GbType, ZDEV_64G_T1A, 1},
        {"64G", CoreGetKZP64GbType, ZDEV_64G_T2C, 1},
        {"64G single", CoreGetKZP64GbType, ZDEV_64G_SINGLE, 1},
        {"64G four-port", CoreGetKZP64GbType, ZDEV_64G_T3, 0},
        {"m5xx first", CoreGetKZPm5xxType, ZDEV_CNA_10G_A, 1},
        {"m5xx kind 21", CoreGetKZPm5xxType, ZDEV_CNA_G3_FCOE, 8},
        {"m5xx last", CoreGetKZPm5xxType, ZDEV_CNA_G3_D, 10},
        {"m5xx none", CoreGetKZPm5xxType, ZDEV_CNA_GEN1, 0},
        {"cna gen1", CoreGetCNAType, ZDEV_CNA_GEN1, 1},
        {"cna kind 15", CoreGetCNAType, ZDEV_CNA_10G_B, 1},
        {"cna kind 17", CoreGetCNAType, ZDEV_CNA_G2_V9M, 1},
        {"cna kind 21", CoreGetCNAType, ZDEV_CNA_G3_FCOE, 1},
        {"cna kind 26 second", CoreGetCNAType, ZDEV_CNA_G4_K904, 1},
        {"cna kind 26 first", CoreGetCNAType, ZDEV_CNA_G4_A, 0},
        {"cna kind 11 own", CoreGetCNAType, ZDEV_4G_PCIE, 0},
        {"v9m", CoreIsV9M, ZDEV_CNA_G2_V9M, 1},
        {"v9m not", CoreIsV9M, ZDEV_CNA_10G_B, 0},
        {"pomet 16G", CoreIsPomet, ZDEV_16G_B, 1},
        {"pomet cna", CoreIsPomet, ZDEV_CNA_G3_FCOE, 1},
        {"pomet not", CoreIsPomet, ZDEV_CNA_G3_C, 0},
        {"drune", CoreIsDrune, ZDEV_CNA_G4_A, 1},
        {"sekto", CoreIsSekto, ZDEV_CNA_G4_K904, 1},
        {"brandol bit 9", CoreIsBrandol, ZDEV_32G_B1X, 1},
        {"brandol bit 8", CoreIsBrandol, ZDEV_32G_B2X, 1},
        {"brandol not fenok", CoreIsBrandol, ZDEV_32G_F1, 0},
        {"fenok bits 8 9", CoreIsFenok, ZDEV_32G_F1Z, 1},
        {"fenok bit 8", CoreIsFenok, ZDEV_32G_F2X, 1},
        {"fenok takes brandol", CoreIsFenok, ZDEV_32G_B2, 1},
        {"fenok not", CoreIsFenok, ZDEV_32G_F2 | 0x0200, 0},
        {"tulp", CoreIsTulp, ZDEV_64G_T1C, 1},
        {"tulp", CoreIsTulp, ZDEV_64G_T3X, 1},
        {"tulp single", CoreIsTulp, ZDEV_64G_SINGLE, 1},
        {"tulp not", CoreIsTulp, ZDEV_32G_F1, 0},
    };
    for (const Case &c : cases) {
        CoreDevice d = dev_with(c.id);
        EXPECT_EQ(c.want, c.test(&d)) << c.name << " " << std::hex << c.id;
    }
    // These functions share one signature, so a plain list can pass null to each of them; all must
    // answer 0.
    for (Test1 t : {CoreGetKZP4GbType, CoreGetKZP8GbType, CoreGetKZP16GbType, CoreGetKZP32GbType,
                    CoreGetKZP64GbType, CoreGetKZPm5xxType, CoreGetCNAType, CoreGetKZP16GbKavrelType})
        EXPECT_EQ(0u, t(nullptr));
}

// Kind 11 counts as a converged adapter only under the Cisco subvendor. The same record is changed
// in place, so the subvendor is the sole difference between the two answers.
TEST(ChipKind, CnaForKind11NeedsTheOemSubvendor)
{
    CoreDevice d = dev_with(ZDEV_4G_PCIE, ZASTREL_OEM_SUBVENDOR_CISCO);
    EXPECT_EQ(1u, CoreGetCNAType(&d));
    d.DeviceChipProperty.SubVendorId = ZASTREL_PCI_VENDOR_ID;
    EXPECT_EQ(0u, CoreGetCNAType(&d));
}

TEST(ChipKind, KavrelNeedsTheNvramParameters)
{
    // The NVRAM parameter read is not answered yet, so no 16G board is
    // taken for the OEM variant.
    CoreDevice d = dev_with(ZDEV_16G_A);
    EXPECT_EQ(0u, CoreGetKZP16GbKavrelType(&d));
    // The second id of kind 24 is tried as well, because both ids reach this test as 16G boards.
    d = dev_with(ZDEV_16G_B);
    EXPECT_EQ(0u, CoreGetKZP16GbKavrelType(&d));
}

TEST(ChipKind, LunSize)
{
    // The expected size is blocks times block size divided by 1048576, rounded down: 2097152 x 520
    // gives 1040, and a single 512-byte block gives 0. The result has 32 bits and stops at
    // 0xFFFFFFFF. The last row is the smallest power of two that needs this, since 2^40 blocks of
    // 4096 bytes make 2^32 MiB, one more than fits. In the row before it the byte count itself
    // exceeds 64 bits.
    struct Case {
        uint64_t blocks;
        uint32_t size;
        uint32_t mib;
    } cases[] = {
        {2097152, 512, 1024},
        {2097152, 520, 1040},
        {2097152, 4096, 8192},
        {2097152, 1048576, 2097152},
        {2097152, 65536, 131072}, // block sizes from 64 KiB up count in full
        {2097152, 0, 0},
        {1, 512, 0},
        {0xFFFFFFFFFFFFFFFFull, 4096, 0xFFFFFFFFu}, // saturated
        {0x0000010000000000ull, 4096, 0xFFFFFFFFu},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.mib, CoreCalcLunSize(c.blocks, c.size)) << c.blocks << " x " << c.size;
}
