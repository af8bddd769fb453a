// The area builders, one group per member of the family: wildcard ids,
// signatures (marked and alternate), versions and checksums.
#include "templates_fixture.h"

// The builders share one signature, so the tables of cases can name them as data. A build returns
// a status: 0 for a right file, 11 for a wrong id, 35 for a wrong or missing signature; other
// codes mark single conditions.
class BuildersTest : public TemplatesTest {
  protected:
    using Builder = uint32_t (*)(const CoreDevice *, const char *, uint8_t *, uint32_t, uint32_t);

    // Goes through a real file, as the builders take a path. The area's size is passed along as
    // its limit; region is given just where the checks depend on it.
    uint32_t build(Builder b, const std::string &dat, std::vector<uint8_t> &area, uint32_t region = 0)
    {
        return b(dev_, file(dat).c_str(), area.data(), (uint32_t)area.size(), region);
    }

    static uint32_t sum(const std::vector<uint8_t> &a, size_t from, size_t to) { return word_sum(a.data() + from, to - from); }
};

namespace {

// Field widths follow from the range: four, two and one bytes for n32, n16 and n8. The offsets
// checked in the tests are the running sums of these widths.
std::string n32(const std::string &name, uint32_t v) { return num(name, "0-FFFFFFFFh", hex32(v)); }
std::string n16(const std::string &name, uint32_t v) { return num(name, "0-FFFFh", hex32(v)); }
std::string n8(const std::string &name, uint32_t v) { return num(name, "0-FFh", hex32(v)); }

// A preload table: signature, ids, checksum, major version, one data word.
std::string preload(uint32_t sig, uint32_t vid, uint32_t did, uint32_t major = 1, bool checksum = true)
{
    // Offsets: signature 0, vendor 4, device 6, checksum 8, major version 12, three spare bytes,
    // data 16, 20 bytes in all. Without a checksum a spare field of the same width takes its
    // place, so the data stays at 16.
    return n32("Table Signature", sig) + n16("Subsystem Vendor ID", vid) + n16("Subsystem Device ID", did) +
           (checksum ? n32("Checksum", 0xFFFFFFFF) : n32("Spare", 0)) + n8("File Version Major", major) +
           num("Spare bytes", "0-FFFFFFh", "0") + n32("Data", 0xA5A5A5A5);
}

// A two-part board configuration of chip kind 25 or 27: board part with
// its checksum, the MPI mark at 256 (kind 25), the SerDes part at 4608.
std::string board(uint32_t board_sig, uint32_t vid, uint32_t did, uint32_t mpi, uint32_t serdes_sig,
                  bool serdes_at_start = true)
{
    // Offsets in the board part: signature 0, revision 4, checksum 8, vendor 12, device 14, MPI
    // mark 256. In the SerDes part: signature 4608, revision 4612, checksum 4616, data 4620,
    // ending at 4624.
    std::string s = n32("Board Signature", board_sig) + n32("Board Revision", 0x01020304) +
                    n32("Board Checksum", 0) + n16("Subsystem Vendor ID", vid) + n16("Subsystem Device ID", did) +
                    pad(16, 256) + n32("MPI Signature", mpi) + pad(260, serdes_at_start ? 4608 : 4606);
    if (!serdes_at_start)
        s += n16("Shift", 0);
    return s + n32("Serdes Signature", serdes_sig) + n32("Serdes Revision", 7) + n32("Serdes Checksum", 0) +
           n32("Serdes Data", 0x11223344);
}

} // namespace

TEST_F(BuildersTest, PreloadAndSerdesTables)
{
    const uint32_t V = kSsvid, D = kSsdid, R = FWAREA_SIG_PRELOAD_FENOK;
    // Codes 0x13 and 0x107 take preload tables and 0x2B the SerDes table; 0x71 is neither, so even
    // a right preload file gives 35. In a preload table an id of 0 is a wildcard and so is vendor
    // FFFF; in the SerDes table device FFFF is refused. On kind 15 the major version is checked
    // against the chip revision: 4 on revision 1 gives 354, 2 on revision 2 passes.
    struct Case {
        const char *name;
        uint16_t chip, revision;
        uint32_t region;
        std::string dat;
        uint32_t want;
    } cases[] = {
        {"right", ZDEV_32G_F1, 0, 0x13, preload(R, V, D), 0},
        {"vendor wildcard 0", ZDEV_32G_F1, 0, 0x13, preload(R, 0, D), 0},
        {"vendor wildcard FFFF", ZDEV_32G_F1, 0, 0x107, preload(R, 0xFFFF, 0), 0},
        {"vendor differs", ZDEV_32G_F1, 0, 0x13, preload(R, 0x1111, D), 11},
        {"device differs", ZDEV_32G_F1, 0, 0x13, preload(R, V, 0x1111), 11},
        {"other region: vendor noted, device ends", ZDEV_32G_F1, 0, 0x71, preload(R, 0x1111, D), 11},
        {"other region", ZDEV_32G_F1, 0, 0x71, preload(R, V, D), 35},
        {"wrong kind's signature", ZDEV_32G_F1, 0, 0x13, preload(FWAREA_SIG_PRELOAD_TULP, V, D), 35},
        {"kind 27", ZDEV_64G_T1, 0, 0x107, preload(FWAREA_SIG_PRELOAD_TULP, V, D), 0},
        {"kind 26 has no preload test", ZDEV_CNA_G4_A, 0, 0x13, preload(R, V, D), 35},
        {"no checksum field", ZDEV_32G_F1, 0, 0x13, preload(R, V, D, 1, false), 35},
        {"kind 15 revision 1 major 4", ZDEV_CNA_10G_B, 1, 0x13, preload(FWAREA_SIG_PRELOAD_FCOE, V, D, 4), 354},
        {"kind 15 revision 2 major 2", ZDEV_CNA_10G_B, 2, 0x13, preload(FWAREA_SIG_PRELOAD_FCOE, V, D, 2), 0},
        {"SerDes table", ZDEV_32G_F1, 0, 0x2B, preload(FWAREA_SIG_SERDES, V, D), 0},
        {"SerDes table FFFF device", ZDEV_32G_F1, 0, 0x2B, preload(FWAREA_SIG_SERDES, V, 0xFFFF), 11},
        {"SerDes table vendor 0", ZDEV_32G_F1, 0, 0x2B, preload(FWAREA_SIG_SERDES, 0, D), 0},
        {"SerDes table signature", ZDEV_32G_F1, 0, 0x2B, preload(R, V, D), 35},
    };
    for (const Case &c : cases) {
        as_kind(c.chip, c.revision);
        std::vector<uint8_t> area(32, 0);
        EXPECT_EQ(build(updateFwAreaBuffer, c.dat, area, c.region), c.want) << c.name;
        if (c.want != 0)
            continue;
        EXPECT_EQ(le16(area, 4), V) << c.name << ": wildcards take the adapter's id";
        EXPECT_EQ(le32(area, 16), 0xA5A5A5A5u) << c.name;
        if (c.region != 0x2B)
            EXPECT_EQ(sum(area, 0, 20), 0u) << c.name << ": the checksum covers the stamped id";
        else
            EXPECT_EQ(le32(area, 8), 0xFFFFFFFFu) << c.name << ": the SerDes table gets no checksum";
    }
}

TEST_F(BuildersTest, PreloadAlternateSignature)
{
    // No signature field: the first four one-byte fields give it.
    std::string dat = n8("b0", 0x52) + n8("b1", 0x56) + n8("b2", 0x4F) + n8("b3", 0x54) + n32("Checksum", 0) +
                      n32("Data", 5);
    as_kind(ZDEV_32G_F1);
    // 12 bytes hold exactly the four single bytes, the checksum and the data word. Their sum is 0,
    // so the checksum is also filled in when no signature field is marked.
    std::vector<uint8_t> area(12, 0);
    EXPECT_EQ(build(updateFwAreaBuffer, dat, area, 0x13), 0u);
    EXPECT_EQ(sum(area, 0, 12), 0u);
    // The fallback is narrower than the marked field: the same bytes are refused for 0x107, where
    // a marked signature passes on this kind, and on kind 27.
    EXPECT_EQ(build(updateFwAreaBuffer, dat, area, 0x107), 35u);
    as_kind(ZDEV_64G_T1);
    EXPECT_EQ(build(updateFwAreaBuffer, dat, area, 0x13), 35u);
    // There is no checksum field at all and the result is still 0: the SerDes table needs none,
    // where a preload table without one gives 35.
    std::string serdes = n8("b0", 'Z') + n8("b1", 'F') + n8("b2", 'C') + n8("b3", 'S');
    EXPECT_EQ(build(updateFwAreaBuffer, serdes, area, 0x2B), 0u);
}

TEST_F(BuildersTest, TwoPartAreas)
{
    const uint32_t V = kSsvid, D = kSsdid;
    const uint32_t CBF = FWAREA_SIG_BOARD_FENOK, MPI = FWAREA_SIG_MPI_FENOK, ULS = FWAREA_SIG_SERDES_FENOK;
    // On kind 25 three marks are tested, at 0, 256 and 4608, and each case with + 1 spoils one of
    // them. Kind 27 tests the SerDes mark in the SerDes builder, and the mark at 0 as well in the
    // board builder. Kind 26 passes with all three wrong.
    struct Case {
        const char *name;
        // The two builders disagree on vendor FFFF: updatePometSerdesTableBuffer compares it and
        // gives 11, updatePometFCBoardCfgBuffer replaces it with the adapter's id.
        Builder b;
        uint16_t chip;
        std::string dat;
        uint32_t want;
    } cases[] = {
        {"kind 25", updatePometSerdesTableBuffer, ZDEV_32G_F1, board(CBF, V, D, MPI, ULS), 0},
        {"kind 25 offset 0", updatePometSerdesTableBuffer, ZDEV_32G_F1, board(CBF + 1, V, D, MPI, ULS), 35},
        {"kind 25 offset 256", updatePometSerdesTableBuffer, ZDEV_32G_F1, board(CBF, V, D, MPI + 1, ULS), 35},
        {"kind 25 SerDes part", updatePometSerdesTableBuffer, ZDEV_32G_F1, board(CBF, V, D, MPI, ULS + 1), 35},
        {"vendor 0 replaced", updatePometSerdesTableBuffer, ZDEV_32G_F1, board(CBF, 0, D, MPI, ULS), 0},
        {"vendor FFFF is no wildcard", updatePometSerdesTableBuffer, ZDEV_32G_F1, board(CBF, 0xFFFF, D, MPI, ULS), 11},
        {"device FFFF replaced", updatePometSerdesTableBuffer, ZDEV_32G_F1, board(CBF, V, 0xFFFF, MPI, ULS), 0},
        {"device differs", updatePometSerdesTableBuffer, ZDEV_32G_F1, board(CBF, V, 0x1111, MPI, ULS), 11},
        {"kind 27", updatePometSerdesTableBuffer, ZDEV_64G_T1, board(0, V, D, 0, FWAREA_SIG_SERDES_TULP), 0},
        {"kind 27 wrong SerDes", updatePometSerdesTableBuffer, ZDEV_64G_T1, board(0, V, D, 0, ULS), 35},
        {"kind 26 not tested", updatePometSerdesTableBuffer, ZDEV_CNA_G4_A, board(1, V, D, 2, 3), 0},
        {"board builder: vendor FFFF", updatePometFCBoardCfgBuffer, ZDEV_32G_F1, board(CBF, 0xFFFF, D, MPI, ULS), 0},
        {"board builder: vendor differs", updatePometFCBoardCfgBuffer, ZDEV_32G_F1, board(CBF, 0x11, D, MPI, ULS), 11},
        {"board builder: kind 27", updatePometFCBoardCfgBuffer, ZDEV_64G_T1,
         board(FWAREA_SIG_BOARD_TULP, V, D, 0, FWAREA_SIG_SERDES_TULP), 0},
        {"board builder: kind 27 offset 0", updatePometFCBoardCfgBuffer, ZDEV_64G_T1,
         board(CBF, V, D, 0, FWAREA_SIG_SERDES_TULP), 35},
    };
    for (const Case &c : cases) {
        as_kind(c.chip);
        std::vector<uint8_t> area(4624, 0xEE);
        EXPECT_EQ(build(c.b, c.dat, area), c.want) << c.name;
        if (c.want != 0)
            continue;
        EXPECT_EQ(le16(area, 12), V) << c.name;
        EXPECT_EQ(le16(area, 14), D) << c.name;
        if (c.chip == ZDEV_CNA_G4_A) {
            // No SerDes start on this kind: one sum over the whole area.
            EXPECT_EQ(sum(area, 0, 4624), 0u) << c.name;
            continue;
        }
        // Two checksums, each over its own part: a changed byte below 4608 needs the word at 8
        // redone, one from 4608 on the word at 4616.
        EXPECT_EQ(sum(area, 0, 4608), 0u) << c.name << ": board part";
        EXPECT_EQ(sum(area, 4608, 4624), 0u) << c.name << ": SerDes part";
        EXPECT_NE(le32(area, 4616), 0u) << c.name;
    }
    // No field starts at the SerDes start: the board checksum is 0 and the
    // SerDes checksum covers the whole area.
    as_kind(ZDEV_32G_F1);
    std::vector<uint8_t> area(4624, 0);
    EXPECT_EQ(build(updatePometSerdesTableBuffer, board(CBF, V, D, MPI, 0, false), area), 35u)
        << "the alternate signature at 4608 is not ULS'";
    std::string shifted = board(CBF, V, D, MPI, ULS, false);
    as_kind(ZDEV_CNA_G4_A);
    // Kind 26 has no signature test to stop the build, so the placing of the checksums can be seen
    // on its own.
    area.assign(4624, 0);
    EXPECT_EQ(build(updatePometSerdesTableBuffer, shifted, area), 0u);
    EXPECT_EQ(le32(area, 8), 0u);
    EXPECT_EQ(sum(area, 0, 4624), 0u);
}

TEST_F(BuildersTest, TwoPartAlternateSignatureAndPometKinds)
{
    // Kind 24: the SerDes part at 2048; its bytes give the signature when no
    // signature field is marked.
    as_kind(ZDEV_16G_A);
    std::string alt = n32("Board Checksum", 0) + pad(4, 2048) + n8("s0", 'Z') + n8("s1", 'F') + n8("s2", 'C') +
                      n8("s3", 'S') + n32("Serdes Checksum", 0);
    std::vector<uint8_t> area(2056, 0);
    EXPECT_EQ(build(updatePometSerdesTableBuffer, alt, area), 0u);
    EXPECT_EQ(sum(area, 0, 2048), 0u);
    EXPECT_EQ(sum(area, 2048, 2056), 0u);
    // The letters Z, F, C, S read as a little-endian word are 0x5343465A; the marked value here is
    // one higher and is refused.
    std::string wrong = n32("Board Checksum", 0) + pad(4, 2048) + n32("Serdes Signature", 0x5343465B);
    EXPECT_EQ(build(updatePometSerdesTableBuffer, wrong, area), 35u);
    // The board builder wants GFCB elsewhere on kinds 21 and 24; a match
    // there does not make the file right.
    std::string gfcb = n32("Board Signature", FWAREA_SIG_BOARD_POMET) + pad(4, 2048) +
                       n32("Serdes Signature", FWAREA_SIG_SERDES);
    EXPECT_EQ(build(updatePometFCBoardCfgBuffer, gfcb, area), 0u);
    std::string bad = n32("Board Signature", FWAREA_SIG_BOARD_POMET + 1) + pad(4, 2048) +
                      n32("Serdes Signature", FWAREA_SIG_SERDES);
    EXPECT_EQ(build(updatePometFCBoardCfgBuffer, bad, area), 35u);
    // The board mark is right, but the file ends without a SerDes signature, so the result is 35:
    // both are required.
    std::string only_gfcb = n32("Board Signature", FWAREA_SIG_BOARD_POMET) + pad(4, 2052);
    EXPECT_EQ(build(updatePometFCBoardCfgBuffer, only_gfcb, area), 35u);
}

TEST_F(BuildersTest, JumpTable)
{
    auto fjt = [](bool with_sig, uint32_t sig, uint32_t vid, uint32_t did) {
        // Offsets: signature 0, vendor 4, device 6, checksum 8, versions from 12, 16 bytes in all.
        // The spare field keeps these places when the signature is left out.
        return (with_sig ? n32("FJT Signature ", sig) : n32("Spare", 0)) + n16("Subsystem Vendor ID", vid) +
               n16("Subsystem Device ID", did) + n32("Checksum", 0) + n8("Major Version Number", 1) +
               n8("Minor Version Number", 2) + n16("Test Version Number", 3);
    };
    // Kind 26 expects a table without a signature field and refuses one that has it; the others
    // compare the value, which on kind 24 is a different one. The wildcards here are vendor 0 and
    // device FFFF; vendor FFFF is compared and gives 11.
    struct Case {
        const char *name;
        uint16_t chip;
        std::string dat;
        uint32_t want;
    } cases[] = {
        {"no signature field", ZDEV_CNA_G4_A, fjt(false, 0, kSsvid, kSsdid), 0},
        {"kind 26 with one", ZDEV_CNA_G4_A, fjt(true, FWAREA_SIG_FJT_FENOK, kSsvid, kSsdid), 35},
        {"kind 25", ZDEV_32G_F1, fjt(true, FWAREA_SIG_FJT_FENOK, kSsvid, kSsdid), 0},
        {"kind 27", ZDEV_64G_T1, fjt(true, FWAREA_SIG_FJT_FENOK, kSsvid, kSsdid), 0},
        {"kind 24", ZDEV_16G_A, fjt(true, FWAREA_SIG_FJT_POMET, kSsvid, kSsdid), 0},
        {"kind 24 wrong", ZDEV_16G_A, fjt(true, FWAREA_SIG_FJT_FENOK, kSsvid, kSsdid), 35},
        {"vendor 0", ZDEV_32G_F1, fjt(true, FWAREA_SIG_FJT_FENOK, 0, 0xFFFF), 0},
        {"vendor FFFF", ZDEV_32G_F1, fjt(true, FWAREA_SIG_FJT_FENOK, 0xFFFF, kSsdid), 11},
        {"device differs", ZDEV_32G_F1, fjt(true, FWAREA_SIG_FJT_FENOK, kSsvid, 1), 11},
    };
    for (const Case &c : cases) {
        as_kind(c.chip);
        std::vector<uint8_t> area(16, 0);
        EXPECT_EQ(build(updateFlashJumpTableBuffer, c.dat, area), c.want) << c.name;
        if (c.want == 0) {
            // Read as one little-endian word, the vendor id at 4 is the low half and the device id
            // at 6 the high half; the wildcard case has to end up with the same word.
            EXPECT_EQ(le32(area, 4), kSsvid | kSsdid << 16) << c.name;
            EXPECT_EQ(sum(area, 0, 16), 0u) << c.name;
        }
    }
}

TEST_F(BuildersTest, PepBoardConfiguration)
{
    // "ILUT" header (signature, version, checksum, length) for the stamping
    // on kind 27, the marked "_TL_" signature field at 20, the ids' second
    // copy at 0x108.
    auto pep = [](uint32_t sig, uint32_t vid, uint32_t did) {
        // Offsets: checksum 8, length 12 (0x110 / 4 = 68 words), vendor 16, device 18, signature
        // 20, second ids 0x108. The gap from 24 to 0x108 is 240 bytes, more than the 128 that one
        // text may have here.
        return n32("Header", 0x54554C49) + n32("Version", 0x01000000) + n32("Checksum", 0) +
               n32("Length words", 0x110 / 4) + n16("Subsystem Vendor ID", vid) + n16("Subsystem Device ID", did) +
               n32("Board Signature", sig) + pad(24, 0x108, 128) + n32("Second ids", 0) + n32("Tail", 0);
    };
    struct Case {
        const char *name;
        Builder b;
        uint16_t chip;
        std::string dat;
        uint32_t want;
    } cases[] = {
        {"kind 25", updatePEPBoardConfigBuffer, ZDEV_32G_F1, pep(FWAREA_SIG_PEP_BOARD, 0, kSsdid), 0},
        {"signature", updatePEPBoardConfigBuffer, ZDEV_32G_F1, pep(FWAREA_SIG_PEP_BOARD + 1, kSsvid, kSsdid), 35},
        {"vendor FFFF", updatePEPBoardConfigBuffer, ZDEV_32G_F1, pep(FWAREA_SIG_PEP_BOARD, 0xFFFF, kSsdid), 11},
        {"device FFFF", GetPEPBoardConfigBufferFromFile, ZDEV_64G_T1, pep(FWAREA_SIG_PEP_BOARD, kSsvid, 0xFFFF), 0},
        {"kind 27 stamped", updatePEPBoardConfigBuffer, ZDEV_64G_T1, pep(FWAREA_SIG_PEP_BOARD, kSsvid, kSsdid), 0},
    };
    for (const Case &c : cases) {
        as_kind(c.chip);
        std::vector<uint8_t> area(0x110, 0);
        EXPECT_EQ(build(c.b, c.dat, area), c.want) << c.name;
        if (c.want != 0)
            continue;
        EXPECT_EQ(le16(area, 16), kSsvid) << c.name;
        EXPECT_EQ(le16(area, 18), kSsdid) << c.name;
        // The sum is taken after the stamping, so the checksum has to account for the second ids
        // as well.
        EXPECT_EQ(sum(area, 0, 0x110), 0u) << c.name;
        // Of the two builders only the update one stamps, and only on kind 27. The stamped copy
        // has its halves swapped against offset 16: device low, vendor high.
        bool stamped = c.b == updatePEPBoardConfigBuffer && c.chip == ZDEV_64G_T1;
        EXPECT_EQ(le32(area, 0x108), stamped ? (kSsdid | kSsvid << 16) : 0u) << c.name;
    }
    // Kind 27: the stamping's result comes back; a short area fails its check.
    as_kind(ZDEV_64G_T1);
    std::vector<uint8_t> area(0x110, 0);
    // 20 bytes with a length field of 4 words, or 16 bytes: the stamping ends with 22, while the
    // builder that does not stamp accepts the same file.
    std::string short_pep = n32("Header", 0x54554C49) + n32("Version", 0) + n32("Checksum", 0) + n32("Length", 4) +
                            n32("Board Signature", FWAREA_SIG_PEP_BOARD);
    EXPECT_EQ(build(updatePEPBoardConfigBuffer, short_pep, area), 22u);
    EXPECT_EQ(build(GetPEPBoardConfigBufferFromFile, short_pep, area), 0u);
    // Texts go through a 128-byte scratch here.
    EXPECT_EQ(build(GetPEPBoardConfigBufferFromFile, text("Model", 129, ""), area), 15u);
    EXPECT_EQ(build(GetPEPBoardConfigBufferFromFile, text("Model", 128, ""), area), 0u);
}

TEST_F(BuildersTest, LayoutAndBoardConfiguration)
{
    std::string flt = n32("Signature", 0x12345678) + n16("Version", 0x0102) + n16("Length", 0x10) +
                      n16("Checksum", 0xFFFF) + n16("Spare", 0x8001) + n32("Entry", 0xCAFEF00D);
    std::vector<uint8_t> area(16, 0);
    EXPECT_EQ(build(updateFlashLayoutTableBuffer, flt, area), 0u);
    // The cast keeps the sum to 16 bits, the width of this table's checksum. The other words of
    // the file add up to 0xA4CA, so the word at 8 becomes 0x5B36 in place of the file's 0xFFFF.
    uint16_t s = 0;
    for (size_t i = 0; i < 16; i += 2)
        s = (uint16_t)(s + le16(area, i));
    EXPECT_EQ(s, 0u) << "the 16-bit words add up to 0";
    EXPECT_NE(le16(area, 8), 0u);
    // The board configuration of the Pomet and Drune families is read as it
    // stands: no id or signature check, no checksum.
    std::string brd = n32("Signature", 1) + n16("Subsystem vendor ID", 0x1111) + n16("Subsystem device id", 0x2222) +
                      n32("Checksum", 0x55) + n8("feature_exclusive", 3);
    area.assign(16, 0);
    EXPECT_EQ(build(updatePometBoardConfigBuffer, brd, area), 0u);
    // The ids stay as in the file, vendor in the low half, and 0x55 remains although the words do
    // not add up to 0.
    EXPECT_EQ(le32(area, 4), 0x22221111u);
    EXPECT_EQ(le32(area, 8), 0x55u);
    // Every builder refuses a missing device and a missing file.
    for (Builder b : {updateFwAreaBuffer, updatePometSerdesTableBuffer, updatePometFCBoardCfgBuffer,
                      updateFlashJumpTableBuffer, updatePEPBoardConfigBuffer, GetPEPBoardConfigBufferFromFile,
                      updateFlashLayoutTableBuffer, updatePometBoardConfigBuffer}) {
        EXPECT_EQ(b(nullptr, "/x", area.data(), 16, 0x13), 8u);
        EXPECT_EQ(b(dev_, (dir_ + "/none").c_str(), area.data(), 16, 0x13), 1u);
    }
}

TEST_F(BuildersTest, FailedIdReadEndsTheBuild)
{
    // A handle the access library does not know hands its status back as
    // the id; it is never stamped into a wildcard field.
    uint32_t handle = dev_->DeviceHandle;
    dev_->DeviceHandle = 0xDEAD;
    std::vector<uint8_t> area(32, 0);
    as_kind(ZDEV_32G_F1);
    // Vendor and device 0 are wildcards, so the builder needs the adapter's ids, and reading them
    // through the bad handle gives the 8.
    EXPECT_EQ(build(updateFwAreaBuffer, preload(FWAREA_SIG_PRELOAD_FENOK, 0, 0), area, 0x13), 8u);
    EXPECT_EQ(build(updateFlashJumpTableBuffer, n16("Subsystem Vendor ID", 0), area), 8u);
    // Even the signature, which comes before the ids in the preload file, has not been written: a
    // failed id read ends the build before the first field is stored.
    EXPECT_EQ(area, std::vector<uint8_t>(32, 0));
    dev_->DeviceHandle = handle;
}
