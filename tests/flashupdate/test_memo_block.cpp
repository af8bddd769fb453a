// The flash memo block: the reader and its "fmb.bin" copy, the block
// writer's rules with a fixed clock and the region update with its
// read-back.
#include <atomic>
#include <thread>

#include "versions_fixture.h"

using MemoBlock = VersionsTest;

namespace {

Bytes file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CnaImageVersions image(uint16_t ilt_version, uint8_t level)
{
    CnaImageVersions v{};
    v.NewMbi[0] = 12, v.NewMbi[1] = 4, v.NewMbi[2] = 1;
    // As the version readers fill it: the family firmware version 14.2.3.4
    // with its third part at byte 119 and its fourth at 118.
    v.NewFfv[0] = 14, v.NewFfv[1] = 2, v.NewFfv[2] = 4, v.NewFfv[3] = 3;
    v.BuildYear = 2025, v.BuildMonth = 2, v.BuildDay = 9;
    v.IltVersion = ilt_version;
    v.ActivationLevel = level;
    return v;
}

// A valid block of the given table version and level at the start of a
// region of n bytes.
Bytes block(uint32_t version, uint8_t level, size_t n = 0x100)
{
    Bytes b(n, 0x5A);
    memcpy(&b[0], "FMBS", 4);
    put32(&b[4], 12);
    put32(&b[8], version);
    b[43] = level;
    put32(&b[12], 0);
    uint32_t sum = 0;
    for (int i = 0; i < 48; i += 4)
        sum += get32(&b[i]);
    put32(&b[12], 0u - sum);
    return b;
}

} // namespace

TEST_F(MemoBlock, ReaderCopiesAValidBlockAndLeavesAPrivateDump)
{
    CoreDevice *d = open_dev(V24);
    uint8_t out[48];
    ASSERT_EQ(GetAdapterFlashMemoBlock(d, out), 0u);
    Bytes reg = region(d, 0x89);
    EXPECT_EQ(Bytes(out, out + 48), Bytes(reg.begin(), reg.begin() + 48));
    const SFlashMemoBlock *b = reinterpret_cast<const SFlashMemoBlock *>(out);
    EXPECT_EQ(Bytes(b->MultiBootVersion, b->MultiBootVersion + 3), (Bytes{8, 5, 7}));
    EXPECT_EQ(file_bytes("fmb.bin"), reg);
    struct stat st;
    ASSERT_EQ(lstat("fmb.bin", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link in its place is replaced, its target left alone.
    std::string target = dir_ + "/victim";
    std::ofstream(target) << "keep";
    ASSERT_EQ(unlink("fmb.bin"), 0);
    ASSERT_EQ(symlink(target.c_str(), "fmb.bin"), 0);
    ASSERT_EQ(GetAdapterFlashMemoBlock(d, out), 0u);
    ASSERT_EQ(lstat("fmb.bin", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(file_bytes(target), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST_F(MemoBlock, ReaderResults)
{
    uint8_t out[48];
    memset(out, 0xAB, sizeof(out));
    EXPECT_EQ(GetAdapterFlashMemoBlock(open_dev(V25), out), 35u); // bad checksum
    EXPECT_EQ(Bytes(out, out + 48), Bytes(48, 0xAB));
    EXPECT_EQ(GetAdapterFlashMemoBlock(open_dev(V23), out), 7u);
    EXPECT_EQ(GetAdapterFlashMemoBlock(nullptr, out), 8u);
    EXPECT_EQ(GetAdapterFlashMemoBlock(open_dev(V24), nullptr), 115u);
    // Kind 27 with its secondary set active reads 0x124.
    ASSERT_EQ(GetAdapterFlashMemoBlock(open_dev(V27), out), 0u);
    EXPECT_EQ(Bytes(out + 20, out + 23), (Bytes{3, 4, 5}));
    // A dump that cannot be put in place changes nothing and leaves no file.
    ASSERT_EQ(unlink("fmb.bin"), 0);
    ASSERT_EQ(mkdir("fmb.bin", 0755), 0);
    EXPECT_EQ(GetAdapterFlashMemoBlock(open_dev(V24), out), 0u);
    EXPECT_EQ(out[20], 8);
    EXPECT_EQ(system("test $(ls -A | wc -l) -eq 1"), 0);
}

// A region that has grown since its size was asked (a driver reloaded in
// between) is refused, not read past the size its buffer was sized by:
// the reader answers nothing, the update writes nothing.
TEST_F(MemoBlock, ARegionThatGrewSinceItsSizeWasAskedIsRefused)
{
    CoreDevice *d = open_dev(V24);
    int layouts = 0;
    sd_fake().rom_layout = [&](uint32_t h, uint32_t *layout) {
        SDStatus st = sd_real_get_layout(h, layout);
        // Fetches 0 and 1 of four are the size query's, 2 and 3 the read's.
        if (layouts++ % 4 >= 2 && st == SD_OK)
            for (uint32_t i = 0; i < layout[1]; i++)
                if (layout[2 + 2 * i] == 0x89)
                    layout[3 + 2 * i] *= 2;
        return st;
    };
    // A driver that fills what it is asked to.
    sd_fake().region_read = [](uint32_t, void *buf, uint32_t size, uint32_t) -> SDStatus {
        memset(buf, 0, size);
        return SD_OK;
    };
    uint8_t out[48];
    memset(out, 0xAB, sizeof(out));
    EXPECT_EQ(GetAdapterFlashMemoBlock(d, out), FU_ERR_REGION_MISSING);
    EXPECT_EQ(Bytes(out, out + 48), Bytes(48, 0xAB));
    EXPECT_EQ(layouts, 4);
    CnaImageVersions img = image(5, 2);
    EXPECT_EQ(UpdateFlashMemoBlockRegion(d, &img), 526u);
    EXPECT_EQ(layouts, 8);
    EXPECT_TRUE(journal("FV0024").empty());
}

TEST_F(MemoBlock, TwoThreadsReadTwoAdapters)
{
    CoreDevice *a = open_dev(V24), *b = open_dev(V27);
    std::atomic<int> wrong{0};
    auto reader = [&wrong](CoreDevice *d, uint8_t mbi) {
        for (int i = 0; i < 10; i++) {
            uint8_t out[48] = {0};
            if (GetAdapterFlashMemoBlock(d, out) != 0 || out[20] != mbi)
                wrong++;
        }
    };
    std::thread t1(reader, a, 8), t2(reader, b, 3);
    t1.join();
    t2.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(MemoBlock, NewBlockOverARegionWithoutOne)
{
    fix_clock();
    CoreSetToolId(13);
    CoreSetToolVersion(1, 2, 3, 4);
    CoreDevice *d = open_dev(V24);
    Bytes reg(0x100, 0);
    CnaImageVersions img = image(4, 7);
    ASSERT_EQ(UpdateFlashMemoBlockData(d, reg.data(), (uint32_t)reg.size(), &img), 0u);
    EXPECT_EQ(std::string(reg.begin(), reg.begin() + 4), "FMBS");
    EXPECT_EQ(get32(&reg[4]), 12u);
    EXPECT_EQ(get32(&reg[8]), 3u);
    EXPECT_EQ(word_sum(reg.data(), 48), 0u);
    EXPECT_EQ(Bytes(reg.begin() + 16, reg.begin() + 23), (Bytes{14, 2, 3, 4, 12, 4, 1}));
    EXPECT_EQ(reg[23], 0xFF);
    EXPECT_EQ(std::string(reg.begin() + 24, reg.begin() + 32), "20250209");
    EXPECT_EQ(std::string(reg.begin() + 32, reg.begin() + 36), "ZAR1");
    EXPECT_EQ(reg[36] | reg[37] << 8, 2023);
    EXPECT_EQ(Bytes(reg.begin() + 38, reg.begin() + 43), (Bytes{11, 14, 22, 13, 20}));
    EXPECT_EQ(reg[43], 0xFF); // a table of version 4 carries no level
    EXPECT_EQ(Bytes(reg.begin() + 44, reg.begin() + 48), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Bytes(reg.begin() + 48, reg.end()), Bytes(reg.size() - 48, 0xFF));
}

TEST_F(MemoBlock, LevelAndVersionRules)
{
    CoreDevice *d = open_dev(V24);
    struct Case {
        uint32_t version;
        uint8_t level;
        uint16_t ilt;
        uint32_t want_version;
        uint8_t want_level;
    } cases[] = {
        {3, 255, 4, 3, 255}, {3, 255, 5, 4, 7}, {3, 0, 5, 4, 7}, {3, 5, 4, 3, 255},
        {3, 5, 5, 3, 7},     {4, 9, 4, 4, 255}, {4, 9, 5, 4, 7},
    };
    for (const Case &c : cases) {
        Bytes reg = block(c.version, c.level);
        CnaImageVersions img = image(c.ilt, 7);
        ASSERT_EQ(UpdateFlashMemoBlockData(d, reg.data(), (uint32_t)reg.size(), &img), 0u);
        EXPECT_EQ(get32(&reg[8]), c.want_version) << c.version << "/" << (int)c.level << " ilt " << c.ilt;
        EXPECT_EQ(reg[43], c.want_level) << c.version << "/" << (int)c.level << " ilt " << c.ilt;
        EXPECT_EQ(word_sum(reg.data(), 48), 0u);
        EXPECT_EQ(reg[48], 0x5A); // the rest of the region is kept
    }
}

TEST_F(MemoBlock, ToolIdsAndRefusals)
{
    CoreDevice *d = open_dev(V24);
    struct Case {
        uint32_t tool;
        const char *id;
    } cases[] = {{10, "ZNB1"}, {11, "ZSQ1"}, {13, "ZAR1"}, {14, "ZYH1"}, {12, "\xff\xff\xff\xff"}};
    for (const Case &c : cases) {
        CoreSetToolId(c.tool);
        Bytes reg(64, 0);
        ASSERT_EQ(UpdateFlashMemoBlockData(d, reg.data(), (uint32_t)reg.size(), nullptr), 0u);
        EXPECT_EQ(std::string(reg.begin() + 32, reg.begin() + 36), c.id) << c.tool;
    }
    Bytes small(47, 0);
    EXPECT_EQ(UpdateFlashMemoBlockData(d, small.data(), (uint32_t)small.size(), nullptr), 115u);
    EXPECT_EQ(small, Bytes(47, 0));
    EXPECT_EQ(UpdateFlashMemoBlockData(d, nullptr, 64, nullptr), 115u);
    EXPECT_EQ(UpdateFlashMemoBlockData(nullptr, small.data(), 64, nullptr), 0xFFFFFFFFu);
}

TEST_F(MemoBlock, RegionUpdateWritesOnceAndVerifies)
{
    fix_clock();
    CoreSetToolId(13);
    CoreDevice *d = open_dev(V24);
    CnaImageVersions img = image(5, 2);
    ASSERT_EQ(UpdateFlashMemoBlockRegion(d, &img), 0u);
    auto j = journal("FV0024");
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].second, 0x1000u);
    uint8_t out[48];
    ASSERT_EQ(GetAdapterFlashMemoBlock(d, out), 0u);
    EXPECT_EQ(Bytes(out + 20, out + 23), (Bytes{12, 4, 1}));
    EXPECT_EQ(out[43], 2);

    // Kind 25 writes 0xDF, over a block whose checksum was wrong.
    ASSERT_EQ(UpdateFlashMemoBlockRegion(open_dev(V25), &img), 0u);
    EXPECT_EQ(GetAdapterFlashMemoBlock(open_dev(V25), out), 0u);

    // A read-back that differs.
    desc_["faults"] = {{"callbacks", {{{"id", 22}, {"region", "0x89"}, {"alter", "0x01"}}}}};
    rewrite();
    d = open_dev(V24);
    EXPECT_EQ(UpdateFlashMemoBlockRegion(d, &img), 526u);
    // No memo region: the update fails.
    EXPECT_EQ(UpdateFlashMemoBlockRegion(open_dev(V23), &img), 526u);
    EXPECT_EQ(UpdateFlashMemoBlockRegion(nullptr, &img), 8u);
}
