// Checks of the firmware areas: checksums, signature predicates and
// preserved bytes; the template check before a save; the data-file check
// before an update; the area kept from a file.
#include "templates_fixture.h"

using ChecksTest = TemplatesTest;

namespace {

// This value selects the chip kind for which the save check below expects the FC preload signature
// in region 0x13.
const uint16_t kUnknownChip = 0xEEEE; // chip kind 12

// The range 0-FFFFFFFFh makes the tokenizer read the value as a 32-bit field, so one such line
// fills four bytes of an area.
std::string sig_line(uint32_t sig) { return num("Signature", "0-FFFFFFFFh", hex32(sig)); }

} // namespace

TEST_F(ChecksTest, ChecksumsPredicatesAndPreservedBytes)
{
    // The checksum is the two's complement of the sum of little-endian 32-bit words, so adding it
    // to that sum gives 0. Here the sum is 1 and the result 0xFFFFFFFF; an empty or null buffer
    // gives 0.
    const uint8_t one[] = {1, 0, 0, 0};
    EXPECT_EQ(Compute32BitsChecksum(one, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Compute32BitsChecksum(one, 0), 0u);
    EXPECT_EQ(Compute32BitsChecksum(nullptr, 4), 0u);
    const uint8_t two[] = {1, 0, 0, 0, 2, 0, 0, 0, 0xFF};
    EXPECT_EQ(Compute32BitsChecksum(two, 8), 0xFFFFFFFDu);
    // The ninth byte counts as the word 0x000000FF: 1 + 2 + 255 = 0x102, and its negation is
    // 0xFFFFFEFE.
    EXPECT_EQ(Compute32BitsChecksum(two, 9), 0xFFFFFEFEu) << "a short last word, nothing read past it";
    // A size of 16 covers four words here: the first three add up to 6, and the negation 0xFFFA is
    // returned and also stored in the fourth. The old 9 there is not part of the sum.
    uint16_t words[4] = {1, 2, 3, 9};
    EXPECT_EQ(Compute16BitsChecksum(words, 16), 0xFFFAu);
    EXPECT_EQ(words[3], 0xFFFAu);
    // With a size of 4 the checksum slot is the first word itself, so nothing is summed and the
    // old 7 is overwritten by 0.
    uint16_t single[2] = {7, 7};
    EXPECT_EQ(Compute16BitsChecksum(single, 4), 0u);
    EXPECT_EQ(single[0], 0u);

    // The signatures are spelled as their bytes lie in memory; "ZFCS" read little-endian is
    // 0x5343465A. Flipping the lowest bit changes just the first byte, which shows that a near
    // miss is refused.
    struct Sig {
        uint32_t (*test)(uint32_t);
        const char *stored;
    } sigs[] = {{isSerdesImage, "ZFCS"},      {isFenokFirmwarePreloadImage, "RVOT"}, {isTulpFirmwarePreloadImage, "JLUT"},
                {isFenokFJTableImage, "NGKP"}, {isFenokSerdesImage, "ULS'"},         {isTulpSerdesImage, "ULS("},
                {isPEPBoardConfigImage, "_TL_"}};
    for (const Sig &s : sigs) {
        std::vector<uint8_t> b(s.stored, s.stored + 4);
        EXPECT_EQ(s.test(le32(b, 0)), 1u) << s.stored;
        EXPECT_EQ(s.test(le32(b, 0) ^ 1), 0u) << s.stored;
    }
    EXPECT_EQ(isPometFJTableImage(0x464A5400), 1u);
    EXPECT_EQ(isFirmwarePreloadFCImage(0xCABA3821), 1u);
    EXPECT_EQ(isFirmwarePreloadFCoEImage(0xCABA4821), 1u);
    EXPECT_EQ(isPometFirmwarePreloadImage(0xCABA8030), 1u);

    // The old table repeats after 256 bytes and neighbours differ by 7, so a copy taken from a
    // slightly wrong offset shows. 6000 bytes reach past 5472, the highest end of a preserved
    // range.
    std::vector<uint8_t> old_t(6000), new_t(6000, 0);
    for (size_t i = 0; i < old_t.size(); i++)
        old_t[i] = (uint8_t)(i * 7 + 1);
    EXPECT_EQ(PreserveFirmwarePreloadData(new_t.data(), nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(PreserveFirmwarePreloadData(new_t.data(), old_t.data()), 0u);
    // Each range is half open, from included and to excluded. Kind 0 is not passed on as a chip
    // kind: it selects PreserveFirmwarePreloadData, which keeps 16 bytes at 148. Kind 26 keeps
    // nothing and still returns 0.
    struct Kept {
        uint32_t kind, from, to;
    } kept[] = {{0, 148, 164}, {21, 128, 160}, {24, 5440, 5472}, {25, 5440, 5472}, {27, 5440, 5472}, {26, 0, 0}};
    for (const Kept &k : kept) {
        // Without this reset, bytes preserved for the previous kind would still be there and be
        // counted against the next one.
        std::fill(new_t.begin(), new_t.end(), 0);
        if (k.kind == 0)
            PreserveFirmwarePreloadData(new_t.data(), old_t.data());
        else
            EXPECT_EQ(PreservePometFirmwarePreloadData(k.kind, new_t.data(), old_t.data()), 0u);
        // The whole table is compared, so a byte copied outside the range fails the test just as a
        // missing one does.
        for (uint32_t i = 0; i < new_t.size(); i++)
            ASSERT_EQ(new_t[i], i >= k.from && i < k.to ? old_t[i] : 0) << k.kind << " byte " << i;
    }
}

// The accepted signature depends on the chip, the region and the offset together.
// FWAREA_SIG_PRELOAD_TULP in region 0x107, for example, gives 0 on ZDEV_64G_T1 but 35, the status
// for a wrong signature, on ZDEV_32G_F1.
TEST_F(ChecksTest, TemplateSignaturePerRegionAndChipKind)
{
    struct Case {
        uint16_t chip;
        uint32_t region, offset, sig, want;
        bool stops; // at once, before the text behind the signature
    } cases[] = {
        {kUnknownChip, 0x13, 0, FWAREA_SIG_PRELOAD_FC, 0, false},
        {ZDEV_CNA_10G_B, 0x13, 0, FWAREA_SIG_PRELOAD_FCOE, 0, false},
        {ZDEV_16G_A, 0x107, 0, FWAREA_SIG_PRELOAD_POMET, 0, false},
        {ZDEV_32G_F1, 0x13, 0, FWAREA_SIG_PRELOAD_FENOK, 0, false},
        {ZDEV_32G_F1, 0x107, 0, FWAREA_SIG_PRELOAD_TULP, 35, false},
        {ZDEV_64G_T1, 0x107, 0, FWAREA_SIG_PRELOAD_TULP, 0, false},
        {ZDEV_CNA_G4_A, 0x13, 0, FWAREA_SIG_PRELOAD_TULP, 35, false},
        {ZDEV_32G_F1, 0x2B, 0, FWAREA_SIG_SERDES, 0, false},
        {ZDEV_32G_F1, 0x2B, 0, FWAREA_SIG_SERDES_FENOK, 35, false},
        {ZDEV_16G_A, 0xBA, 2048, FWAREA_SIG_SERDES, 0, false},
        {ZDEV_16G_A, 0xBA, 2048, FWAREA_SIG_SERDES_FENOK, 35, true},
        {ZDEV_32G_F1, 0xBA, 4608, FWAREA_SIG_SERDES_FENOK, 0, false},
        {ZDEV_32G_F1, 0x10B, 65532, FWAREA_SIG_SERDES_FENOK, 0, false},
        {ZDEV_32G_F1, 0xBA, 4608, FWAREA_SIG_SERDES_TULP, 35, true},
        {ZDEV_64G_T1, 0x10B, 4608, FWAREA_SIG_SERDES_TULP, 0, false},
        {ZDEV_64G_T1, 0xBA, 65532, FWAREA_SIG_SERDES_FENOK, 35, true},
        {ZDEV_32G_F1, 0xBA, 2048, FWAREA_SIG_SERDES_FENOK, 35, false}, // no test there: never marked right
        {ZDEV_CNA_G4_A, 0xBA, 4608, FWAREA_SIG_SERDES_TULP, 35, false},
        {ZDEV_32G_F1, 0x71, 0, FWAREA_SIG_PRELOAD_FENOK, 35, false},
    };
    for (const Case &c : cases) {
        as_kind(c.chip);
        // The padding moves the signature to the byte offset under test, and the four Model bytes
        // follow directly, so the area needs offset + 8 bytes.
        std::string tmpl = pad(0, c.offset) + sig_line(c.sig) + text("Model", 4, "ZF32");
        std::vector<uint8_t> area(c.offset + 8, 0xEE);
        EXPECT_EQ(ValidateFwAreaBufferForSaveToFileOperation(dev_, file(tmpl).c_str(), area.data(),
                                                             (uint32_t)area.size(), c.region),
                  c.want)
            << std::hex << c.chip << " region " << c.region << " at " << std::dec << c.offset;
        // Texts of the template are copied into the area, numbers are not.
        EXPECT_EQ(le32(area, c.offset), 0xEEEEEEEEu);
        // A result of 35 does not imply an early return: in the cases without stops the parser
        // runs on and still copies the Model text. The three stopping cases, in region 0xBA, leave
        // the fill bytes untouched.
        EXPECT_EQ(std::string(area.begin() + c.offset + 4, area.end()), c.stops ? "\xEE\xEE\xEE\xEE" : "ZF32");
    }
    // The missing device is reported as 8 although the area is null and empty too; with a device,
    // a template that cannot be opened gives 1.
    EXPECT_EQ(ValidateFwAreaBufferForSaveToFileOperation(nullptr, "/x", nullptr, 0, 0x13), 8u);
    std::vector<uint8_t> area(8);
    EXPECT_EQ(ValidateFwAreaBufferForSaveToFileOperation(dev_, (dir_ + "/none").c_str(), area.data(), 8, 0x13), 1u);
}

namespace {

// A small preload table: signature, ids, checksum at 8, major at 12.
struct Table {
    uint32_t sig, vid, did, major;
    int checksum; // 1 right, 0 zero, -1 wrong
    // The negated sum makes the table's four 32-bit words add up to 0. With sig 0x10, vid 2, did 1
    // and major 4 the words sum to 0x10016, giving 0xFFFEFFEA. Both ids must fit 16 bits, or vid
    // would spill into did.
    uint32_t sum() const { return 0u - (sig + (vid | did << 16) + major); }
    // The order of these lines is the byte layout. Reserved adds the 24 bits that complete the
    // last word, so the table is 16 bytes long, and sum() relies on that field being zero.
    std::string dat() const
    {
        uint32_t c = checksum == 1 ? sum() : checksum == 0 ? 0 : sum() + 1;
        return sig_line(sig) + num("Subsystem Vendor ID", "0-FFFFh", hex32(vid)) +
               num("Subsystem Device ID", "0-FFFFh", hex32(did)) + num("Checksum", "0-FFFFFFFFh", hex32(c)) +
               num("File Version Major", "0-FFh", hex32(major)) + num("Reserved", "0-FFFFFFh", "0");
    }
};

} // namespace

TEST_F(ChecksTest, DataFileCheck)
{
    const uint32_t V = kSsvid, D = kSsdid, R = FWAREA_SIG_PRELOAD_FENOK, S = FWAREA_SIG_SERDES;
    // Expected statuses are 11 for ids that differ, 12 for a wrong checksum, 14 for a zero one, 35
    // for the signature and 354 for a major version that does not suit the chip revision. Region
    // 0x107 tolerates a bad checksum; region 0x2B does too, but accepts no id wildcards. In
    // regions 0xBA and 0x10B the same unsuitable signature gives 35 when the ids pass and 11 when
    // they differ, so the id result comes first.
    struct Case {
        const char *name;
        uint16_t chip, revision;
        uint32_t region;
        Table t;
        uint32_t want;
    } cases[] = {
        {"right", ZDEV_32G_F1, 0, 0x13, {R, V, D, 1, 1}, 0},
        {"checksum 0", ZDEV_32G_F1, 0, 0x13, {R, V, D, 1, 0}, 14},
        {"checksum 0, second copy", ZDEV_32G_F1, 0, 0x107, {R, V, D, 1, 0}, 0},
        {"checksum wrong", ZDEV_32G_F1, 0, 0x13, {R, V, D, 1, -1}, 12},
        {"checksum wrong, second copy", ZDEV_32G_F1, 0, 0x107, {R, V, D, 1, -1}, 0},
        {"device id wildcard FFFF", ZDEV_32G_F1, 0, 0x13, {R, V, 0xFFFF, 1, 1}, 0},
        {"vendor id wildcard 0", ZDEV_32G_F1, 0, 0x107, {R, 0, D, 1, 1}, 0},
        {"vendor id differs", ZDEV_32G_F1, 0, 0x13, {R, 0x1111, D, 1, 1}, 11},
        {"device id differs", ZDEV_32G_F1, 0, 0x107, {R, V, 0x1111, 1, 1}, 11},
        {"board region wildcard", ZDEV_CNA_G4_A, 0, 0xBA, {R, 0xFFFF, 0, 1, 1}, 35},
        {"board region mismatch", ZDEV_CNA_G4_A, 0, 0x10B, {R, 0x1111, D, 1, 1}, 11},
        {"SerDes table FFFF", ZDEV_32G_F1, 0, 0x2B, {S, V, 0xFFFF, 1, 1}, 11},
        {"SerDes table vendor 0", ZDEV_32G_F1, 0, 0x2B, {S, 0, D, 1, 1}, 11},
        {"SerDes table right", ZDEV_32G_F1, 0, 0x2B, {S, V, D, 1, -1}, 0},
        {"SerDes table signature", ZDEV_32G_F1, 0, 0x2B, {R, V, D, 1, 1}, 35},
        {"other region: no id check", ZDEV_32G_F1, 0, 0x71, {R, 0x1111, 0x2222, 1, 1}, 35},
        {"kind 15 revision 1 major 4", ZDEV_CNA_10G_B, 1, 0x13, {FWAREA_SIG_PRELOAD_FCOE, V, D, 4, 1}, 354},
        {"kind 15 revision 1 major 3", ZDEV_CNA_10G_B, 1, 0x13, {FWAREA_SIG_PRELOAD_FCOE, V, D, 3, 1}, 0},
        {"kind 15 revision 2 major 3", ZDEV_CNA_10G_B, 2, 0x13, {FWAREA_SIG_PRELOAD_FCOE, V, D, 3, 1}, 354},
        {"kind 15 revision 2 major 4", ZDEV_CNA_10G_B, 2, 0x13, {FWAREA_SIG_PRELOAD_FCOE, V, D, 4, 1}, 0},
        {"kind 25 major 9", ZDEV_32G_F1, 1, 0x13, {R, V, D, 9, 1}, 0},
    };
    for (const Case &c : cases) {
        as_kind(c.chip, c.revision);
        std::vector<uint8_t> area(32, 0xEE);
        EXPECT_EQ(ValidateFirmwareDataFile(dev_, c.region, file(c.t.dat()).c_str(), area.data(), 32), c.want)
            << c.name;
        if (c.want == 0) {
            EXPECT_EQ(le32(area, 0), c.t.sig) << c.name;
            // The 0xEE fill is gone here, so the field has been written, yet with 0 instead of the
            // checksum in the file. Code using the area must not expect the file's value.
            EXPECT_EQ(le32(area, 8), 0u) << c.name << ": the checksum field is left 0";
            EXPECT_EQ(area[12], c.t.major) << c.name;
        }
    }
    std::vector<uint8_t> area(32);
    EXPECT_EQ(ValidateFirmwareDataFile(nullptr, 0x13, "/x", area.data(), 32), 8u);
    EXPECT_EQ(ValidateFirmwareDataFile(dev_, 0x13, (dir_ + "/none").c_str(), area.data(), 32), 1u);
    // An empty file has a status of its own, 13, apart from the 1 for a file that cannot be
    // opened.
    EXPECT_EQ(ValidateFirmwareDataFile(dev_, 0x13, file("").c_str(), area.data(), 32), 13u);
}

TEST_F(ChecksTest, AreaKeptFromAFile)
{
    as_kind(ZDEV_32G_F1);
    Table t = {FWAREA_SIG_PRELOAD_FENOK, kSsvid, kSsdid, 2, 1};
    std::string path = file(t.dat());
    // A size of 0 is refused before anything is kept, so the getter still returns null.
    EXPECT_EQ(PopulateFwPreloadTableBufferReadFromFile(dev_, 0x13, 0, path.c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(GetOptionRomBufferReadFromFile(), nullptr);
    ASSERT_EQ(PopulateFwPreloadTableBufferReadFromFile(dev_, 0x13, 16, path.c_str()), 0u);
    ASSERT_NE(GetOptionRomBufferReadFromFile(), nullptr);
    // Byte 12 holds the major version from the file, which shows that the kept area has the
    // table's layout.
    EXPECT_EQ(GetOptionRomBufferReadFromFile()[12], 2);
    // A larger area after a smaller one gets room of its own.
    ASSERT_EQ(PopulateFwPreloadTableBufferReadFromFile(dev_, 0x13, 4096, path.c_str()), 0u);
    // The file fills just 16 bytes, so a 0 in the last byte shows that the room behind the table
    // is cleared.
    EXPECT_EQ(GetOptionRomBufferReadFromFile()[4095], 0);
    Table bad = t;
    bad.checksum = 0;
    // The data-file check runs here as well, and its status 14 for a zero checksum reaches the
    // caller unchanged.
    EXPECT_EQ(PopulateFwPreloadTableBufferReadFromFile(dev_, 0x13, 16, file(bad.dat()).c_str()), 14u);
    FreeOptionRomBufferReadFromFile();
    EXPECT_EQ(GetOptionRomBufferReadFromFile(), nullptr);
    // Freeing again with nothing kept has to be harmless, so callers need not track whether an
    // area exists.
    FreeOptionRomBufferReadFromFile();
}
