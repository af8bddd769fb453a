// Component versions read from the simulated adapters' flash at their
// record positions, the version comparisons and the PEP board
// configuration version.
#include <dlfcn.h>
#include <sys/resource.h>

#include <map>

#include "config/config_areas.h"
#include "versions_fixture.h"

using ComponentVersions = VersionsTest;

namespace {

using V = std::vector<uint8_t>;
V bytes(const uint8_t *p, size_t n) { return V(p, p + n); }

// The file half of the PEP comparison, set by a test.
struct PepFileHook {
    bool armed = false;
    uint32_t status = 0;
    uint8_t version[4] = {0, 0, 0, 0};
};
PepFileHook &pep_file()
{
    static PepFileHook h;
    return h;
}

} // namespace

extern "C" uint32_t ReadPEPBoardConfigBufferFromFile(const CoreDevice *dev, const char *path, PepVersionPair *pair,
                                                     uint32_t flag)
{
    if (pep_file().armed) {
        if (pep_file().status == 0)
            memcpy(pair->File, pep_file().version, 4);
        return pep_file().status;
    }
    using Fn = uint32_t (*)(const CoreDevice *, const char *, PepVersionPair *, uint32_t);
    static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "ReadPEPBoardConfigBufferFromFile"));
    return next(dev, path, pair, flag);
}

TEST_F(ComponentVersions, RecordPositionsPerChipKind)
{
    FlashComponentVersions r24{};
    ASSERT_EQ(GetAdapterFlashComponentsVersion(open_dev(V24), reinterpret_cast<uint8_t *>(&r24)), 0u);
    uint8_t *raw = reinterpret_cast<uint8_t *>(&r24);
    EXPECT_EQ(bytes(raw + 78, 2), (V{3, 7}));  // BIOS revision 0x0307
    EXPECT_EQ(bytes(raw + 88, 2), (V{6, 2}));  // EFI
    EXPECT_EQ(bytes(raw + 73, 3), (V{9, 1, 2})); // big-endian words at 16, 20, 24
    EXPECT_EQ(bytes(raw + 37, 3), (V{1, 2, 3})); // preload record of kind 24
    EXPECT_EQ(bytes(raw + 43, 4), (V{1, 2, 3, 4})); // bytes 7-4
    EXPECT_EQ(bytes(raw + 49, 3), (V{1, 2, 3}));
    EXPECT_EQ(bytes(raw + 19, 4), (V{0, 0, 0, 0})); // no PEP on kind 24

    FlashComponentVersions r25{};
    ASSERT_EQ(GetAdapterFlashComponentsVersion(open_dev(V25), reinterpret_cast<uint8_t *>(&r25)), 0u);
    EXPECT_EQ(bytes(r25.RiscFirmware, 3), (V{12, 3, 4}));
    EXPECT_EQ(bytes(r25.FwPreload, 4), (V{1, 2, 3, 4}));
    EXPECT_EQ(bytes(r25.FcBoardConfig, 4), (V{5, 6, 7, 8}));
    EXPECT_EQ(bytes(r25.PepSoftRom, 4), (V{1, 2, 3, 4})); // bytes 79-76
    EXPECT_EQ(bytes(r25.PepFirmware, 4), (V{0xFF, 0xFF, 0xFF, 0xFF})); // erased
    EXPECT_EQ(bytes(r25.PepBoardConfig, 4), (V{9, 10, 11, 12}));
    EXPECT_EQ(bytes(r25.MpiFirmware, 3), (V{5, 6, 7}));

    FlashComponentVersions r21{};
    ASSERT_EQ(GetAdapterFlashComponentsVersion(open_dev(V21), reinterpret_cast<uint8_t *>(&r21)), 0u);
    EXPECT_EQ(bytes(r21.FwPreload, 3), (V{1, 2, 3}));
    EXPECT_EQ(bytes(r21.CrbInit, 3), (V{5, 6, 7}));
    EXPECT_EQ(bytes(r21.Pegtune, 3), (V{8, 9, 10}));
    EXPECT_EQ(GetAdapterFlashComponentsVersion(nullptr, raw), 8u);
}

TEST_F(ComponentVersions, SecondarySetIsReadAndAMissingRegionKeepsTheCallersBytes)
{
    FlashComponentVersions r{};
    memset(r.PcieSerdes, 0xAB, 4);
    // No PCIe SerDes region: the rest is still filled and the result is 0.
    ASSERT_EQ(GetAdapterFlashComponentsVersion(open_dev(V27), reinterpret_cast<uint8_t *>(&r)), 0u);
    EXPECT_EQ(bytes(r.Bios, 2), (V{3, 7}));               // 0x09
    EXPECT_EQ(bytes(r.RiscFirmware, 3), (V{20, 1, 2}));   // 0x02, not 0x01
    EXPECT_EQ(bytes(r.FwPreload, 4), (V{1, 2, 3, 4}));    // 0x107
    EXPECT_EQ(bytes(r.FcBoardConfig, 4), (V{5, 6, 7, 8})); // 0x10B
    EXPECT_EQ(bytes(r.PepSoftRom, 4), (V{1, 2, 3, 4}));   // 0x105
    EXPECT_EQ(bytes(r.PepFirmware, 4), (V{5, 6, 7, 8}));  // 0xF1
    EXPECT_EQ(bytes(r.PepBoardConfig, 4), (V{9, 10, 11, 12})); // 0x106
    EXPECT_EQ(bytes(r.MpiSoftRom, 3), (V{6, 7, 8}));      // 0x108
    EXPECT_EQ(bytes(r.MpiFirmware, 3), (V{5, 6, 7}));     // 0xF0
    EXPECT_EQ(bytes(r.PcieSerdes, 4), (V{0xAB, 0xAB, 0xAB, 0xAB}));
}

// A walk reads each component region once (the size query's read is the
// region's), into a buffer that the next walk takes again as it was left:
// no buffer mapped or zero-filled per read, here or below the access
// library (the driver's record is kept too, so a walk faults in no pages).
TEST_F(ComponentVersions, EachRegionIsReadOnceIntoAKeptBuffer)
{
    struct Read {
        int walk;
        uint32_t region;
        const void *buf;
        bool reused;      // the buffer held an earlier read's bytes
        bool left_as_was; // ... and still holds them at this read
    };
    std::vector<Read> reads;
    std::map<const void *, V> last; // the first bytes each buffer was left with
    int walk = 0;
    sd_fake().region_read = [&](uint32_t h, void *buf, uint32_t size, uint32_t region) {
        const uint8_t *b = static_cast<const uint8_t *>(buf);
        size_t n = size < 64 ? size : 64;
        auto seen = last.find(buf);
        reads.push_back({walk, region, buf, seen != last.end(), seen != last.end() && seen->second == bytes(b, n)});
        SDStatus st = sd_real_read_region(h, buf, size, region);
        last[buf] = bytes(b, n);
        return st;
    };
    CoreDevice *dev = open_dev(V27);
    FlashComponentVersions first{}, second{};
    ASSERT_EQ(GetAdapterFlashComponentsVersion(dev, reinterpret_cast<uint8_t *>(&first)), 0u);
    walk = 1;
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    ASSERT_EQ(GetAdapterFlashComponentsVersion(dev, reinterpret_cast<uint8_t *>(&second)), 0u);
    getrusage(RUSAGE_SELF, &after);
    sd_fake_reset();

    EXPECT_EQ(bytes(reinterpret_cast<uint8_t *>(&first), sizeof first),
              bytes(reinterpret_cast<uint8_t *>(&second), sizeof second));
    std::map<uint32_t, int> per_region[2];
    for (const Read &r : reads) {
        per_region[r.walk][r.region]++;
        if (r.walk == 1) {
            EXPECT_TRUE(r.reused) << "region 0x" << std::hex << r.region << " read into a new buffer";
            EXPECT_TRUE(r.left_as_was) << "region 0x" << std::hex << r.region << " buffer cleared before the read";
        }
    }
    EXPECT_EQ(per_region[0].size(), 9u); // boot, RISC, preload, FC and PEP board, PEP, PEP and MPI SoftROM, MPI
    for (int w = 0; w < 2; w++)
        for (const auto &[region, count] : per_region[w])
            EXPECT_EQ(count, 1) << "walk " << w << " region 0x" << std::hex << region;
    EXPECT_EQ(per_region[0], per_region[1]);
    // A 2 MiB driver record or a region buffer taken anew faults in its
    // pages at every read; what is left are the walk's small allocations.
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 64) << "pages faulted in by one walk";
}

TEST_F(ComponentVersions, ShortRegionsGiveNoVersion)
{
    // A firmware region of 16 bytes holds none of the words at 16-24.
    adapter(V24)["flash"]["flt"]["regions"][1]["size"] = "0x10";
    rewrite();
    FlashComponentVersions r{};
    ASSERT_EQ(GetAdapterFlashComponentsVersion(open_dev(V24), reinterpret_cast<uint8_t *>(&r)), 0u);
    EXPECT_EQ(bytes(r.RiscFirmware, 3), (V{0, 0, 0}));
    EXPECT_EQ(bytes(r.FcBoardConfig, 4), (V{1, 2, 3, 4}));
}

TEST_F(ComponentVersions, PrintShowsErasedComponentsAsNA)
{
    CoreDevice *d = open_dev(V25);
    FlashComponentVersions r{};
    ASSERT_EQ(GetAdapterFlashComponentsVersion(d, reinterpret_cast<uint8_t *>(&r)), 0u);
    ASSERT_EQ(PrintAdapterFlashComponentsVersion(d, reinterpret_cast<uint8_t *>(&r)), 0u);
    EXPECT_TRUE(printed_line("FC Bios Version                : 3.07.00"));
    EXPECT_TRUE(printed_line("FC FCode Version               : N/A"));
    EXPECT_TRUE(printed_line("FC Firmware Version            : 12.03.04"));
    EXPECT_TRUE(printed_line("PEP Firmware Version           : N/A"));
    EXPECT_TRUE(printed_line("PEP SoftROM Version            : 1.02.03"));
    EXPECT_TRUE(printed_line("FC Brd Cfg Version             : 5.06.07"));
    EXPECT_FALSE(printed_line("PCIe Serdes Version            : N/A")); // kind 27 only
    EXPECT_EQ(PrintAdapterFlashComponentsVersion(d, nullptr), 8u);
}

TEST(VersionCompareTexts, Table)
{
    struct Case {
        const char *a, *b;
        int32_t want;
    } cases[] = {
        {"2.1", "2.1.0", 0},      {"2.1.1", "2.1", 0},  {"10.0", "9.9", 1},  {"9.9", "10.0", -1},
        {"1.2.3", "", -2},        {"3-4:5", "3.4.5", 0}, {"3-4:6", "3.4.5", 1}, {"1.02.03", "1.2.4", -1},
        {"12.00.01.02", "12.0.1.3", -1},
    };
    for (const Case &c : cases) {
        char a[32], b[32];
        snprintf(a, sizeof(a), "%s", c.a);
        snprintf(b, sizeof(b), "%s", c.b);
        EXPECT_EQ(VersionCompare(a, b), c.want) << c.a << " vs " << c.b;
    }
    char t[] = "1.0";
    EXPECT_EQ(VersionCompare(nullptr, t), -2);
    EXPECT_EQ(VersionCompare(t, nullptr), -2);
}

TEST_F(ComponentVersions, ComponentComparisons)
{
    CoreDevice *d25 = open_dev(V25);
    FlashComponentVersions a{}, i{};
    memcpy(a.Bios, "\x03\x07", 2);
    memcpy(i.Bios, "\x03\x07", 2);
    a.FCode[0] = 2;
    i.FCode[0] = 1;
    i.Efi[0] = 9; // not reached: FCode decides
    EXPECT_EQ(CompareFlashComponentsVersion(d25, &a, &i, 1), 1);
    memcpy(a.PcieSerdes, "\x01\x02\x03\x04", 4);
    memcpy(i.PcieSerdes, "\x01\x02\x03\x05", 4);
    EXPECT_EQ(CompareFlashComponentsVersion(d25, &a, &i, 4), -1);
    EXPECT_EQ(CompareFlashComponentsVersion(d25, &a, &i, 6), 0);
    for (uint32_t none : {0u, 13u, 16u})
        EXPECT_EQ(CompareFlashComponentsVersion(d25, &a, &i, none), -1) << none;
    EXPECT_EQ(CompareFlashComponentsVersion(open_dev(V24), &a, &i, 4), -1); // below kind 25
    EXPECT_EQ(CompareFlashComponentsVersion(nullptr, &a, &i, 4), -1);

    CnaImageVersions img{};
    memcpy(img.NewFcFirmware, "\x0c\x03\x05", 3);
    memcpy(a.RiscFirmware, "\x0c\x03\x04", 3);
    EXPECT_EQ(CompareFenokFlashComponentsVersion(d25, &a, &img, 12), -1);
    memcpy(img.NewEdcFirmware, "\x01\x00\x00", 3); // Fenok PEP firmware
    a.PepFirmware[0] = 2;
    EXPECT_EQ(CompareFenokFlashComponentsVersion(d25, &a, &img, 10), 1);
    EXPECT_EQ(CompareFenokFlashComponentsVersion(d25, &a, &img, 2), -1); // not compared on Fenok
    EXPECT_EQ(CompareFenokFlashComponentsVersion(d25, &a, &img, 4), -1);
}

TEST_F(ComponentVersions, PepBoardConfigComparison)
{
    // A PEP board configuration image: signature, version 2.1.7.9 at bytes
    // 7-4 and a word that makes the 0x20000 bytes sum to 0.
    Bytes pep(0x20000, 0);
    put32(&pep[0], 0x5F4C545Fu);
    pep[4] = 9, pep[5] = 7, pep[6] = 1, pep[7] = 2;
    put32(&pep[8], 0u - word_sum(pep.data(), pep.size()));
    std::string file = write_file("pep.bin", pep);
    json &blobs = adapter(V25)["flash"]["blobs"];
    blobs.push_back({{"region", 0xCF}, {"offset", 0}, {"file", file}});
    rewrite();
    CoreDevice *d = open_dev(V25);
    char text[32];
    ASSERT_EQ(RetrievePEPBrdCfgVersionFromAdapter(d, text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "2.1.7.9");
    EXPECT_EQ(RetrievePEPBrdCfgVersionFromAdapter(d, text, 0), 135u);

    pep_file().armed = true;
    struct Case {
        uint8_t v[4];
        uint32_t want;
    } cases[] = {{{2, 1, 7, 10}, 0x8002}, {{2, 1, 7, 9}, 0x8001}, {{2, 0, 9, 9}, 0x8000}, {{3, 0, 0, 0}, 0x8002}};
    for (const Case &c : cases) {
        memcpy(pep_file().version, c.v, 4);
        EXPECT_EQ(ComparePEPBoardConfigVersion(d, "/x/pep.dat"), c.want);
    }
    pep_file().status = 22;
    EXPECT_EQ(ComparePEPBoardConfigVersion(d, "/x/pep.dat"), 0x8000u);
    pep_file().status = 0;
    EXPECT_EQ(ComparePEPBoardConfigVersion(d, nullptr), 0x8000u);
    // Only kind 25 has an adapter half.
    EXPECT_EQ(ComparePEPBoardConfigVersion(open_dev(V27), "/x/pep.dat"), 0x8000u);
    pep_file().armed = false;
}

TEST_F(ComponentVersions, CheckAdapterBiosByFirstImage)
{
    EXPECT_EQ(checkAdapterBios(open_dev(V24)), 0u); // BIOS first
    EXPECT_EQ(checkAdapterBios(open_dev(V25)), 0u);
    // EFI first on the secondary boot region of the kind-27 board.
    blob_of(V27, 0x09)["images"] = json::array({json{{"type", 3}, {"revision", "0x0602"}}});
    rewrite();
    EXPECT_EQ(checkAdapterBios(open_dev(V27)), 63u);
    EXPECT_EQ(checkAdapterBios(nullptr), 8u);
}
