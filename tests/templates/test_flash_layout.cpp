// The flash layout table: validity within its 4,096 bytes, the entry
// lookup, the version despite a bad checksum, the releases.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "templates/templates.h"

namespace {

// A table of exactly 4,096 bytes (so a read past it is an ASan report),
// its checksum set so that its words sum to 0.
struct Table {
    // Owned by the struct: allocated in the constructor and released in the destructor. A copied
    // Table would release the same memory twice, so pass it by reference.
    FlashLayoutTable *t;
    Table() : t(static_cast<FlashLayoutTable *>(CoreZMalloc(FLASH_LAYOUT_TABLE_SIZE))) {}
    ~Table() { DestroyFlashLayout(&t); }
    uint8_t *bytes() { return reinterpret_cast<uint8_t *>(t); }

    void entry(uint32_t i, uint8_t code, uint32_t length, uint32_t offset)
    {
        // Entries take 16 bytes each behind an 8-byte header, so entry 2 starts at 40. Set the
        // entries before seal(), whose checksum covers them.
        FlashLayoutEntry &e = *reinterpret_cast<FlashLayoutEntry *>(bytes() + 8 + 16 * i);
        e.RegionCode = code;
        e.Attribute = 2;
        e.Length = length;
        e.Offset = offset;
    }
    // Seals the (length + 24) / 2 words (at most the whole table).
    void seal(uint16_t length, bool bad = false)
    {
        t->Version = 7;
        t->Length = length;
        t->Checksum = 0;
        // Length 32 gives 28 words, or 56 bytes; length 4072 gives 2048 words, exactly the table.
        // The cap keeps larger lengths from running past the allocation, so those cases must be
        // refused for their length.
        uint32_t words = ((uint32_t)length + 24) / 2;
        if (words > FLASH_LAYOUT_TABLE_SIZE / 2)
            words = FLASH_LAYOUT_TABLE_SIZE / 2;
        uint16_t sum = 0;
        for (uint32_t i = 0; i < words; i++)
            sum = (uint16_t)(sum + (bytes()[2 * i] | bytes()[2 * i + 1] << 8));
        // The negated sum brings the 16-bit total to 0: a sum of 0x1234 gives 0xEDCC. bad adds 1,
        // which leaves the total at 1.
        t->Checksum = (uint16_t)(0u - sum + (bad ? 1 : 0));
    }
    uint16_t *words() { return reinterpret_cast<uint16_t *>(t); }
};

} // namespace

TEST(FlashLayout, ValidityAndLookup)
{
    struct Case {
        const char *name;
        uint16_t length;
        bool bad;
        int32_t lookup;
        uint32_t valid;
        int found; // entry index, -1 none
    } cases[] = {
        {"no entries", 0, false, 0x13, 1, -1},
        {"two entries, the second", 32, false, 0x2B, 1, 1},
        {"low 8 bits of the code", 32, false, 0x113, 1, 0},
        {"duplicates: the first", 48, false, 0x13, 1, 0},
        {"missing code", 48, false, 0xBA, 1, -1},
        {"bad checksum", 32, true, 0x13, 0, -1},
        {"last length inside the table", 4072, false, 0x13, 1, 0},
        {"length 0x1000 runs past the table", 0x1000, false, 0x13, 0, -1},
        {"length 0xFFFF", 0xFFFF, false, 0x13, 0, -1},
    };
    for (const Case &c : cases) {
        Table t;
        // All three entries are present in every case; how many the lookup sees depends on the
        // length, so length 0 finds none although 0x13 is there.
        t.entry(0, 0x13, 0x10000, 0x100000);
        t.entry(1, 0x2B, 0x8000, 0x148000);
        t.entry(2, 0x13, 0x20000, 0x200000);
        t.seal(c.length, c.bad);
        EXPECT_EQ(ValidateFlashLayout(t.words()), c.valid) << c.name;
        FlashLayoutEntry *e = GetFlashLayoutEntryByRegionCode(t.t, c.lookup);
        if (c.found < 0)
            EXPECT_EQ(e, nullptr) << c.name;
        else
            EXPECT_EQ(reinterpret_cast<uint8_t *>(e), t.bytes() + 8 + 16 * c.found) << c.name;
    }
    EXPECT_EQ(GetFlashLayoutEntryByRegionCode(nullptr, 0x13), nullptr);
}

TEST(FlashLayout, VersionDespiteABadChecksum)
{
    Table t;
    t.seal(16, true);
    ASSERT_EQ(ValidateFlashLayout(t.words()), 0u);
    EXPECT_EQ(GetFlashLayoutVersion(t.t), 7u);
    EXPECT_EQ(GetFlashLayoutVersion(nullptr), 0u);
}

TEST(FlashLayout, ReleasesTwice)
{
    FlashLayoutTable *t = static_cast<FlashLayoutTable *>(CoreZMalloc(FLASH_LAYOUT_TABLE_SIZE));
    DestroyFlashLayout(&t);
    EXPECT_EQ(t, nullptr);
    // The first call set the pointer to null through its address, which leaves the second nothing
    // to release; a null address is accepted too.
    DestroyFlashLayout(&t);
    DestroyFlashLayout(nullptr);

    g_ptrOptionROMData = static_cast<uint8_t *>(CoreZMalloc(64));
    // The getter hands out the global pointer itself, not a copy of the data, so a pointer kept
    // from it dangles after the free, which resets the global to null.
    EXPECT_EQ(GetOptionRomRegionBuffer(), g_ptrOptionROMData);
    FreeOptionRomRegionBuffer();
    EXPECT_EQ(GetOptionRomRegionBuffer(), nullptr);
    FreeOptionRomRegionBuffer();
    EXPECT_EQ(GetOptionRomRegionBuffer(), nullptr);
}
