// The Fenok and Tulp update sequences and the Fenok region-set mappings:
// each table by set, the low byte of the image-status set, and no code
// written past the caller's length.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "flashupdate/fenok_update.h"

namespace {

const uint32_t kGuard = 0xA5A5A5A5u;

// The first `length` entries after the initialiser ran over an array of
// guards; the guard behind them must stay.
std::vector<uint32_t> run(const std::function<void(uint32_t *, uint32_t)> &init, uint32_t length)
{
    std::vector<uint32_t> a(length + 1, kGuard);
    init(a.data(), length);
    EXPECT_EQ(a[length], kGuard) << "written past the length";
    a.resize(length);
    return a;
}

using Codes = std::vector<uint32_t>;

} // namespace

TEST(FenokSequences, TablesBySet)
{
    auto fenok = [](uint32_t *s, uint32_t n) { InitFenokFlashUpdateSequence(s, n, 0); };
    auto secured = [](uint32_t set) {
        return [set](uint32_t *s, uint32_t n) { InitFenokSecuredOnlineFlashUpdateSequence(s, n, 0, set); };
    };
    auto status = [](uint32_t set) {
        return [set](uint32_t *s, uint32_t n) { InitImageStatusFlashUpdateSequence(s, n, 0, set); };
    };
    auto vpd = [](uint32_t set) { return [set](uint32_t *s, uint32_t n) { InitFenokVpdUpdateSequence(s, n, 0, set); }; };
    auto tulp = [](uint32_t set) {
        return [set](uint32_t *s, uint32_t n) { InitOnlineFlashUpdateSequenceForTulpAdapter(s, n, 0x10, set); };
    };
    struct Case {
        const char *name;
        std::function<void(uint32_t *, uint32_t)> init;
        uint32_t length;
        Codes want;
    };
    const Case cases[] = {
        {"Fenok: the trunking PEP firmware as 0x66, two zeros behind", fenok, 14,
         {0x9E, 0x07, 0xE1, 0xD3, 0xD1, 0x66, 0xD2, 0x01, 0x14, 0x16, 0xD4, 0xD6, 0, 0}},
        {"Fenok secured set 1", secured(1), 14,
         {0x9E, 0x07, 0xD3, 0xE1, 0xD1, 0x67, 0xD2, 0x01, 0x95, 0x96, 0x14, 0x16, 0xD4, 0xD6}},
        {"Fenok secured set 2", secured(2), 14,
         {0x9F, 0x09, 0xD3, 0xE5, 0xD1, 0x68, 0xD2, 0x02, 0x95, 0x96, 0x50, 0x52, 0xD8, 0xDA}},
        {"Fenok secured other set", secured(3), 14, Codes(14, 0)},
        {"image status set 1", status(1), 2, {0x95, 0x96}},
        {"image status set 0x101 read as 1", status(0x101), 2, {0x95, 0x96}},
        {"image status set 2", status(2), 2, {0x96, 0x95}},
        {"image status other set", status(7), 2, {0x96, 0x95}},
        {"VPD set 1", vpd(1), 4, {0x14, 0x16, 0xD4, 0xD6}},
        {"VPD set 2", vpd(2), 4, {0x50, 0x52, 0xD8, 0xDA}},
        {"VPD other set", vpd(0), 4, {0, 0, 0, 0}},
        {"Tulp set 1, zeros behind", tulp(1), 20,
         {0x9E, 0x07, 0x11, 0xD2, 0xD1, 0xCF, 0x13, 0x101, 0xD3, 0x102, 0x103, 0xBA, 0x01, 0xDF, 0x95, 0x125, 0, 0,
          0, 0}},
        {"Tulp set 2", tulp(2), 16,
         {0x9F, 0x09, 0x0A, 0x105, 0xF1, 0x106, 0x107, 0x108, 0xF0, 0x109, 0x10A, 0x10B, 0x02, 0x211, 0x96, 0x126}},
        {"Tulp other set", tulp(0), 16, Codes(16, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.init, c.length), c.want);
    }
}

TEST(FenokSequences, ShortArraysAreNotOverrun)
{
    EXPECT_EQ(run([](uint32_t *s, uint32_t n) { InitFenokFlashUpdateSequence(s, n, 0); }, 3), (Codes{0x9E, 0x07, 0xE1}));
    EXPECT_EQ(run([](uint32_t *s, uint32_t n) { InitFenokSecuredOnlineFlashUpdateSequence(s, n, 0, 2); }, 1),
              (Codes{0x9F}));
    EXPECT_EQ(run([](uint32_t *s, uint32_t n) { InitImageStatusFlashUpdateSequence(s, n, 0, 1); }, 1), (Codes{0x95}));
    EXPECT_EQ(run([](uint32_t *s, uint32_t n) { InitFenokVpdUpdateSequence(s, n, 0, 2); }, 2), (Codes{0x50, 0x52}));
    EXPECT_EQ(run([](uint32_t *s, uint32_t n) { InitFenokVpdUpdateSequence(s, n, 0, 5); }, 2), (Codes{0, 0}));
    EXPECT_EQ(run([](uint32_t *s, uint32_t n) { InitOnlineFlashUpdateSequenceForTulpAdapter(s, n, 0, 1); }, 0),
              Codes{});
    InitFenokFlashUpdateSequence(nullptr, 14, 0); // no array: nothing happens
}

TEST(FenokSequences, RegionSetMappings)
{
    struct Case {
        uint32_t code, flash, table;
    };
    const Case secondary[] = {
        {0x01, 0x02, 0x02}, {0x07, 0x09, 0x09}, {0x66, 0x67, 0x67}, {0x9E, 0x9F, 0x9F},
        {0xD1, 0xD1, 0xF1}, {0xD3, 0xD3, 0xF0}, {0xE1, 0xE5, 0xE1}, {0xD2, 0xD2, 0xD2},
    };
    for (const Case &c : secondary) {
        SCOPED_TRACE(c.code);
        for (uint32_t set : {2u, 0u, 0x101u}) {
            uint32_t out = 0;
            EXPECT_EQ(GetActualRegionToUpdate(c.code, &out, set), c.flash);
            EXPECT_EQ(out, c.flash);
            EXPECT_EQ(GetFenokFlashImageILTRegion(c.code, set), c.table);
        }
        uint32_t out = 0;
        EXPECT_EQ(GetActualRegionToUpdate(c.code, &out, 1), c.code);
        EXPECT_EQ(out, c.code);
        EXPECT_EQ(GetFenokFlashImageILTRegion(c.code, 1), c.code);
    }
    EXPECT_EQ(GetActualRegionToUpdate(0x07, nullptr, 2), 0x09u);
}
