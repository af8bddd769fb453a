// Flash reads (callback 21): chunks, the laid-out flash layout table and
// its checksum, blobs, FLT faults, reads past the end, state overlays.
#include "sim_test_util.h"

#include "flash_image.h"
#include "json_values.h"
#include "state_store.h"
#include "xovsim.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace simtest;

namespace {

// Reads simulated flash through the read callback and compares the bytes with the fixture's
// description, with fault settings, or with writes recorded in the state file. Most tests go
// through read or read_chunk, which build the request and return a Chunk of status and data, and
// the word helpers then decode layout tables from it. Changes to the description are followed by a
// new handle, whereas writes put into the state file are seen by a handle that is already open.
// Hosts 10 and 30 sit on different adapters; recorded writes go to host 30's, SIMB0002.
struct Chunk {
    uint32_t status = 0xFFFFFFFF;
    std::vector<uint8_t> data;
};

// Fills the request by byte offset: total at 8, start at 16, offset at 24, chunk length at 32,
// with data from 40 on. The flash address read is start + offset. A refused read still returns len
// bytes of data, so callers look at the status before they trust the contents.
Chunk read_chunk(const Handle &h, uint64_t host, uint64_t start, uint64_t total, uint64_t offset, uint64_t len)
{
    std::vector<uint8_t> rec = record(XOV_CB_FLASH_READ, host);
    memcpy(rec.data() + 8, &total, 8);
    memcpy(rec.data() + 16, &start, 8);
    memcpy(rec.data() + 24, &offset, 8);
    memcpy(rec.data() + 32, &len, 8);
    Chunk c;
    EXPECT_EQ(h.invoke(XOV_CB_FLASH_READ, rec), 0);
    c.status = fc_status(rec, XOV_CB_FLASH_READ);
    // A length over the chunk limit is sent on purpose by one test; copying that many bytes would
    // run past the end of the record, so the data stays empty then.
    c.data.assign(rec.begin() + 40, rec.begin() + 40 + (len <= XOV_FLASH_CHUNK ? len : 0));
    return c;
}

// A transfer of a single chunk: total equals the chunk length and the offset is 0, so len may not
// exceed XOV_FLASH_CHUNK if the read is to succeed.
Chunk read(const Handle &h, uint64_t host, uint64_t start, uint64_t len)
{
    return read_chunk(h, host, start, len, 0, len);
}

// Flash values are little-endian, low byte first: the bytes DE FA CE FA read as the dword
// 0xFACEFADE. The offset has to leave room for the whole value, as nothing here checks the bounds.
uint16_t word(const std::vector<uint8_t> &b, size_t off) { return (uint16_t)(b[off] | (b[off + 1] << 8)); }
uint32_t dword(const std::vector<uint8_t> &b, size_t off) { return word(b, off) | ((uint32_t)word(b, off + 2) << 16); }

// Adds up the 8-byte header and as many bytes as the length word at 2 states, in 16-bit steps that
// wrap. The checksum word at 4 is part of the sum, so an intact table gives 0. The length comes
// from the table itself: with 0 there, only the four header words are added.
uint16_t flt_sum(const std::vector<uint8_t> &flt)
{
    uint16_t sum = 0;
    for (size_t i = 0; i < (8u + word(flt, 2)) / 2; i++)
        sum = (uint16_t)(sum + word(flt, 2 * i));
    return sum;
}

} // namespace

TEST(SimFlash, FltIsLaidOutWithAZeroWordSum)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    Chunk c = read(fc, 10, 0x3F1000, 4096);
    ASSERT_EQ(c.status, 0u);
    EXPECT_EQ(word(c.data, 0), 1u);
    // Five entries of 16 bytes each, 80 in all; the 8 header bytes are not counted in the length.
    EXPECT_EQ(word(c.data, 2), 5u * 16);
    EXPECT_EQ(word(c.data, 6), 0u);
    EXPECT_EQ(flt_sum(c.data), 0u);
    // Entry 1: firmware.
    EXPECT_EQ(word(c.data, 8 + 16), 1u);
    EXPECT_EQ(c.data[8 + 16 + 2], 2);
    EXPECT_EQ(c.data[8 + 16 + 3], 0);
    EXPECT_EQ(dword(c.data, 8 + 16 + 4), 0x100000u);
    EXPECT_EQ(dword(c.data, 8 + 16 + 8), 0x100000u);
    // The end address is inclusive: 0x100000 + 0x100000 - 1 = 0x1FFFFF.
    EXPECT_EQ(dword(c.data, 8 + 16 + 12), 0x1FFFFFu);
    // Past the entries: the fill byte.
    EXPECT_EQ(c.data[8 + 80], 0xFF);
}

TEST(SimFlash, VirtualPortReadsItsAdaptersFlash)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    Chunk c = read(fc, 20, 0x3F6000, 16);
    ASSERT_EQ(c.status, 0u);
    EXPECT_EQ(c.data[0], 0x01);
    EXPECT_EQ(c.data[1], 0x05);
    EXPECT_EQ(dword(c.data, 12), 0xFACEFADEu);
    // The four dwords add up to 0 modulo 2^32, the same idea as the table's checksum but with
    // 32-bit words.
    uint32_t sum = dword(c.data, 0) + dword(c.data, 4) + dword(c.data, 8) + dword(c.data, 12);
    EXPECT_EQ(sum, 0u);
}

TEST(SimFlash, ChunkedReadOfTheWholeFlashWithBlobs)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    // The total is the exact size of this adapter's flash and more than one chunk can carry, so
    // the second chunk takes the rest and ends on the last byte.
    const uint64_t total = 0x300000;
    Chunk c0 = read_chunk(fc, 30, 0, total, 0, XOV_FLASH_CHUNK);
    Chunk c1 = read_chunk(fc, 30, 0, total, XOV_FLASH_CHUNK, total - XOV_FLASH_CHUNK);
    ASSERT_EQ(c0.status, 0u);
    ASSERT_EQ(c1.status, 0u);
    std::vector<uint8_t> img = c0.data;
    img.insert(img.end(), c1.data.begin(), c1.data.end());
    ASSERT_EQ(img.size(), total);
    EXPECT_EQ(img[0], 0x5A);
    EXPECT_EQ(img[0x100], 0xde);
    EXPECT_EQ(img[0x103], 0xef);
    // The blob is only four bytes long, so the fill byte has to return right behind it.
    EXPECT_EQ(img[0x104], 0x5A);
    EXPECT_EQ(img[0x13004], 0xaa);
    EXPECT_EQ(img[0x13005], 0xbb);
    // This blob ends exactly at the end of the flash, the furthest that a blob may reach.
    EXPECT_EQ(std::string(img.end() - 16, img.end()), "0123456789ABCDEF");
    // FLT at 0x11000 with an explicit end address.
    EXPECT_EQ(word(img, 0x11000), 1u);
    EXPECT_EQ(word(img, 0x11002), 32u);
    EXPECT_EQ(img[0x11008 + 2], 6);
    // The end address of the second entry, 12 bytes into it, is taken from the description as
    // given and not worked out from start and size.
    EXPECT_EQ(dword(img, 0x11008 + 16 + 12), 0x12345678u);
    std::vector<uint8_t> flt(img.begin() + 0x11000, img.begin() + 0x11000 + 4096);
    EXPECT_EQ(flt_sum(flt), 0u);
    // A chunk in the middle of a transfer reads start + offset.
    Chunk mid = read_chunk(fc, 30, 0x100, 8, 2, 2);
    ASSERT_EQ(mid.status, 0u);
    // 0x100 + 2 = 0x102, so the chunk holds the last two bytes of the blob de ad be ef.
    EXPECT_EQ(mid.data[0], 0xbe);
    EXPECT_EQ(mid.data[1], 0xef);
}

TEST(SimFlash, ReadPastTheEndGivesStatus6)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    // 0x2FF000 + 0x1000 is exactly the size, 0x300000, and is still allowed; one byte more is
    // refused, and so is a read that starts at the end.
    EXPECT_EQ(read(fc, 30, 0x2FF000, 0x1000).status, 0u);
    EXPECT_EQ(read(fc, 30, 0x2FF000, 0x1001).status, 6u);
    EXPECT_EQ(read(fc, 30, 0x300000, 1).status, 6u);
    // The offset counts towards the address too: start + offset is 0x300001, already behind the
    // end although start alone is inside.
    EXPECT_EQ(read_chunk(fc, 30, 0x200000, 0x200000, 0x100001, 0x100000).status, 6u);
    EXPECT_EQ(read(fc, 10, 0x3FFFFF, 2).status, 6u); // 4 MiB default size
    // This range lies within the flash; it is refused because one chunk cannot carry it.
    EXPECT_EQ(read(fc, 30, 0, XOV_FLASH_CHUNK + 1).status, 6u);
    // In 64 bits start + len wraps round to 0x10, which would look like an address inside the
    // flash, so the bounds check must not rely on that plain sum.
    EXPECT_EQ(read(fc, 30, 0xFFFFFFFFFFFFFFF0ull, 0x20).status, 6u);
}

TEST(SimFlash, FltFaults)
{
    json d = fixture("sim-basic.json");
    // A reference into d, so each change of the faults below changes the description that rewrite
    // then stores. Every variant gets a handle of its own, opened after the rewrite.
    json &flt = d["adapters"][1]["flash"]["flt"];

    flt["faults"] = {{"version", 2}};
    SimEnv env(d);
    {
        Handle fc;
        Chunk c = read(fc, 30, 0x11000, 4096);
        EXPECT_EQ(word(c.data, 0), 2u);
        // The checksum is worked out after the version was changed, so a reader meets a wrong
        // version in a table that is otherwise consistent.
        EXPECT_EQ(flt_sum(c.data), 0u);
    }
    flt["faults"] = {{"bad_checksum", true}};
    env.rewrite(d);
    {
        Handle fc;
        Chunk c = read(fc, 30, 0x11000, 4096);
        EXPECT_EQ(word(c.data, 0), 1u);
        EXPECT_NE(flt_sum(c.data), 0u);
    }
    flt["faults"] = {{"length", 0}};
    env.rewrite(d);
    {
        Handle fc;
        Chunk c = read(fc, 30, 0x11000, 4096);
        EXPECT_EQ(word(c.data, 2), 0u);
        // With a length of 0 the sum covers the four header words alone, and the checksum has been
        // made to fit that shorter range.
        EXPECT_EQ(flt_sum(c.data), 0u);
        EXPECT_EQ(word(c.data, 8), 1u); // the entries are still there
    }
    flt["faults"] = {{"checksum", "0x1234"}};
    env.rewrite(d);
    {
        Handle fc;
        Chunk c = read(fc, 30, 0x11000, 4096);
        // An explicit checksum goes into the table as it is, in place of the computed one.
        EXPECT_EQ(word(c.data, 4), 0x1234u);
    }
}

TEST(SimFlash, BadFlashDescriptionFailsTheOpen)
{
    json d = fixture("sim-basic.json");
    // Two bytes at 0x2FFFFF would end at 0x300001, one past the 0x300000 bytes of this flash; the
    // mistake has to show at the open and not at a later read.
    d["adapters"][1]["flash"]["blobs"] = json::array({{{"address", "0x2FFFFF"}, {"hex", "0102"}}});
    SimEnv env(d);
    Handle fc;
    EXPECT_NE(fc.init_result(), 0);
}

TEST(SimFlash, StateOverlaysAreRead)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    const uint8_t bytes[] = {1, 2, 3, 4};
    // The state is changed after the open, so the read below passes only if the driver looks at
    // the state again.
    xovsim::state_update(env.state_path(), [&](json &s) {
        xovsim::flash_overlay_store(xovsim::state_adapter(s, "SIMB0002"), 0x1FE, bytes, 4);
    });
    Chunk c = read(fc, 30, 0x1FC, 8);
    ASSERT_EQ(c.status, 0u);
    // The read starts at 0x1FC and the write at 0x1FE, so two fill bytes come first, then the four
    // written ones, then fill again.
    const uint8_t want[] = {0x5A, 0x5A, 1, 2, 3, 4, 0x5A, 0x5A};
    EXPECT_EQ(memcmp(c.data.data(), want, 8), 0);
    Chunk other = read(fc, 10, 0x1FC, 8); // the other adapter is untouched
    EXPECT_EQ(other.data[2], 0xFF);
}

// Writes apart, beside, over, inside and between earlier ones: the state
// keeps one {address, hex} extent per written range, in address order,
// holding the bytes written last.
TEST(SimFlash, RecordedWritesAreFoldedIntoOneExtentPerWrittenRange)
{
    struct Write {
        uint64_t at;
        const char *hex;
    };
    auto extents = [](std::initializer_list<Write> list) {
        json j = json::array();
        for (const Write &e : list)
            j.push_back({{"address", e.at}, {"hex", e.hex}});
        return j;
    };
    // Each case starts from an empty adapter and stores its writes in the order listed. In
    // "joining two, over one end" the write at 0x11 replaces bb, fills 0x12 and 0x13 and touches
    // 0x14, so the three become one extent, aa ee ff 00 cc dd, at 0x10.
    const struct {
        const char *name;
        std::vector<Write> writes;
        json want;
    } cases[] = {
        {"apart, the later lower", {{0x20, "bb"}, {0x10, "aa"}}, extents({{0x10, "aa"}, {0x20, "bb"}})},
        {"right after", {{0x10, "aabb"}, {0x12, "cc"}}, extents({{0x10, "aabbcc"}})},
        {"right before", {{0x12, "cc"}, {0x10, "aabb"}}, extents({{0x10, "aabbcc"}})},
        {"over the tail", {{0x10, "aabbcc"}, {0x12, "ddee"}}, extents({{0x10, "aabbddee"}})},
        {"over the head", {{0x11, "bbcc"}, {0x10, "ddee"}}, extents({{0x10, "ddeecc"}})},
        {"inside", {{0x10, "aabbccdd"}, {0x11, "ee"}}, extents({{0x10, "aaeeccdd"}})},
        {"the same bytes again", {{0x10, "aabb"}, {0x10, "ccdd"}}, extents({{0x10, "ccdd"}})},
        {"over several", {{0x10, "aa"}, {0x12, "bb"}, {0x14, "cc"}, {0x0F, "11223344556677"}},
         extents({{0x0F, "11223344556677"}})},
        {"filling the gap", {{0x10, "aa"}, {0x12, "bb"}, {0x11, "cc"}}, extents({{0x10, "aaccbb"}})},
        {"joining two, over one end", {{0x10, "aabb"}, {0x14, "ccdd"}, {0x11, "eeff00"}},
         extents({{0x10, "aaeeff00ccdd"}})},
        {"one byte short of touching", {{0x10, "aa"}, {0x12, "bb"}}, extents({{0x10, "aa"}, {0x12, "bb"}})},
        {"nothing written", {{0x10, ""}}, json()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        json a = json::object();
        for (const Write &w : c.writes) {
            const std::vector<uint8_t> bytes = xovsim::parse_hex(w.hex, "test");
            xovsim::flash_overlay_store(a, w.at, bytes.data(), bytes.size());
        }
        // A missing key reads as null here, so the "nothing written" case also requires that an
        // empty write leaves no empty list behind.
        EXPECT_EQ(a.value("flash_writes", json()), c.want);
    }
}

// A state file of an earlier version keeps every write in its order,
// overlapping: it reads as written, and the next write folds it.
TEST(SimFlash, AListOfWritesInTheirOrderReadsAsWrittenAndFoldsAtTheNextWrite)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    xovsim::state_update(env.state_path(), [&](json &s) {
        xovsim::state_adapter(s, "SIMB0002")["flash_writes"] = json::parse(R"([
          {"address": 510, "hex": "01020304"}, {"address": 509, "hex": "0909"},
          {"address": 600, "hex": "77"}, {"address": 510, "hex": "0a"}])");
    });
    // By address: 509 holds 09, 510 first 01, then 09 and finally 0a, and 511 to 513 keep 02 03
    // 04. The read starts at 508, which was never written.
    const std::vector<uint8_t> want = {0x5A, 9, 0x0a, 2, 3, 4, 0x5A, 0x5A};
    EXPECT_EQ(read(fc, 30, 0x1FC, 8).data, want);

    const uint8_t more[] = {0x88};
    xovsim::state_update(env.state_path(), [&](json &s) {
        // Address 601 lies right behind the extent at 600 and joins it. The overlapping writes
        // around 510 are folded by the same store, though it does not touch them.
        xovsim::flash_overlay_store(xovsim::state_adapter(s, "SIMB0002"), 601, more, 1);
    });
    EXPECT_EQ(xovsim::state_read(env.state_path())["adapters"]["SIMB0002"]["flash_writes"],
              json::parse(R"([{"address": 509, "hex": "090a020304"}, {"address": 600, "hex": "7788"}])"));
    EXPECT_EQ(read(fc, 30, 0x1FC, 8).data, want);
    EXPECT_EQ(read(fc, 30, 600, 3).data, (std::vector<uint8_t>{0x77, 0x88, 0x5A}));
}

TEST(SimFlash, WritesMadeAfterAReadAreSeenByTheNextRead)
{
    // The written bytes are parsed once per state: each newer state, from
    // this process or another, brings its own writes, applied in order.
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    // Each call is a state update of its own, so every store yields a newer state for the next
    // read to pick up.
    auto store = [&](uint64_t at, std::vector<uint8_t> bytes) {
        xovsim::state_update(env.state_path(), [&](json &s) {
            xovsim::flash_overlay_store(xovsim::state_adapter(s, "SIMB0002"), at, bytes.data(), bytes.size());
        });
    };
    store(0x1FE, {1, 2, 3, 4});
    EXPECT_EQ(read(fc, 30, 0x1FC, 8).data, (std::vector<uint8_t>{0x5A, 0x5A, 1, 2, 3, 4, 0x5A, 0x5A}));
    store(0x1FD, {9, 9});
    EXPECT_EQ(read(fc, 30, 0x1FC, 8).data, (std::vector<uint8_t>{0x5A, 9, 9, 2, 3, 4, 0x5A, 0x5A}));
    // The child writes from another process, so the parent can learn of the byte at 0x202 only
    // through the state file.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        store(0x202, {7});
        // _exit skips the destructors and exit handlers the child inherited; running them could
        // clean up things that the parent still uses.
        _exit(0);
    }
    int st = 0;
    // Waiting for the child makes sure its write is finished before the read.
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_EQ(read(fc, 30, 0x1FC, 8).data, (std::vector<uint8_t>{0x5A, 9, 9, 2, 3, 4, 7, 0x5A}));
}

// The kernel-management stand-in hands the caller's record to the driver,
// and the driver copies the chunk into it, once: neither reads or writes
// the rest of the 2 MiB record. The record's middle is unmapped here, so a
// copy of the whole record would fault.
TEST(SimFlash, AReadTouchesOnlyTheChunkAndTheStatus)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    const size_t size = sizeof(XovFlashReq);
    // The size is rounded up to whole pages, the unit in which mprotect works.
    const size_t span = (size + page - 1) / page * page;
    void *map = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto *rec = static_cast<XovFlashReq *>(map);
    const uint64_t len = 4096;
    rec->host_no = 10;
    rec->total_len = len;
    rec->start = 0x3F6000;
    rec->chunk_offset = 0;
    rec->chunk_len = len;
    // A value other than 0 beforehand, so that the 0 checked later must have been written by the
    // driver.
    rec->status = 0xFFFFFFFF;
    // The first page boundary at or after the end of the chunk. With 4096-byte pages the data ends
    // at 40 + 4096 = 4136, so the hole starts at 8192.
    uint8_t *hole = reinterpret_cast<uint8_t *>(map) + ((offsetof(XovFlashReq, data) + len + page - 1) / page) * page;
    // The hole stops at least one page below the status and is then rounded down to a page
    // boundary, so the page that holds the status stays writable.
    uint8_t *hole_end = reinterpret_cast<uint8_t *>(&rec->status) - page;
    hole_end -= (size_t)(hole_end - reinterpret_cast<uint8_t *>(map)) % page;
    // If the rounding left no page in between, the test would pass without proving anything.
    ASSERT_LT(hole, hole_end);
    ASSERT_EQ(mprotect(hole, (size_t)(hole_end - hole), PROT_NONE), 0);

    EXPECT_EQ(vmk_MgmtUserCallbackInvokeInt(fc.get(), 0, XOV_CB_FLASH_READ, 1, rec), 0);
    EXPECT_EQ(rec->status, 0u);
    Chunk whole = read(fc, 10, 0x3F6000, len);
    ASSERT_EQ(whole.status, 0u);
    EXPECT_EQ(std::vector<uint8_t>(rec->data, rec->data + len), whole.data);
    munmap(map, span);
}

// What the driver tells a test of each read: the bytes it copied into the
// record, each once even where written bytes lie over the built image,
// the chunk's flash address, the adapter and the record's data.
TEST(SimFlash, AReadCopiesEachByteOfItsChunkOnce)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    xovsim::state_update(env.state_path(), [&](json &s) {
        json &a = xovsim::state_adapter(s, "SIMB0002");
        const uint8_t one[] = {1, 2, 3, 4}, two[] = {9, 9};
        xovsim::flash_overlay_store(a, 0x1FE, one, sizeof one);
        xovsim::flash_overlay_store(a, 0x1FD, two, sizeof two);
        xovsim::flash_overlay_store(a, 0x300, one, sizeof one);
    });
    // The observer is a lambda without captures, so it can reach only variables of static storage.
    // They outlive the test body and are therefore cleared before use.
    static std::vector<XovsimFlashCopy> copies;
    static std::vector<std::string> keys;
    copies.clear();
    keys.clear();
    xovsim_observe_flash_copies([](const XovsimFlashCopy *c) {
        copies.push_back(*c);
        // The name is kept as a string of its own, so the checks do not depend on how long the
        // observer's pointer stays valid.
        keys.push_back(c->adapter);
    });
    struct Case {
        uint64_t start, offset, len;
    };
    // No written byte, written bytes inside, at both ends, a second chunk.
    const Case cases[] = {{0x100, 0, 4}, {0x1F0, 0, 0x200}, {0x1FD, 0, 3}, {0x200, 0, 0x104}, {0x100, 0x200, 8}};
    // The written bytes are 0x1FD to 0x201 and 0x300 to 0x303. The third case lies wholly inside
    // the first range; the fourth, 0x200 to 0x303, begins in one range and ends with the other.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start + c.offset);
        copies.clear();
        keys.clear();
        std::vector<uint8_t> rec = record(XOV_CB_FLASH_READ, 30);
        const uint64_t total = c.offset + c.len;
        memcpy(rec.data() + 8, &total, 8);
        memcpy(rec.data() + 16, &c.start, 8);
        memcpy(rec.data() + 24, &c.offset, 8);
        memcpy(rec.data() + 32, &c.len, 8);
        ASSERT_EQ(fc.invoke(XOV_CB_FLASH_READ, rec), 0);
        ASSERT_EQ(fc_status(rec, XOV_CB_FLASH_READ), 0u);
        // One report for each read, even where the chunk is pieced together from the flash image
        // and several written ranges.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(keys[0], "SIMB0002");
        EXPECT_EQ(copies[0].host_no, 30u);
        EXPECT_EQ(copies[0].address, c.start + c.offset);
        EXPECT_EQ(copies[0].bytes, c.len);
        // The reported target is the caller's own buffer, which rules out a copy by way of a
        // second record.
        EXPECT_EQ(copies[0].record_data, rec.data() + offsetof(XovFlashReq, data));
        // The comparison read is observed as well and adds to copies, so it comes after the checks
        // on them, and each round starts by clearing the lists.
        EXPECT_EQ(std::vector<uint8_t>(rec.begin() + 40, rec.begin() + 40 + c.len),
                  read(fc, 30, c.start + c.offset, c.len).data);
    }
    // A refused read copies nothing.
    copies.clear();
    EXPECT_EQ(read(fc, 30, 0xFFFFFF, 8).status, 6u);
    EXPECT_TRUE(copies.empty());
    // Takes the observer out again, so that reads in later tests are not reported to it; the read
    // below shows that it is gone.
    xovsim_observe_flash_copies(nullptr);
    read(fc, 30, 0x100, 4);
    EXPECT_TRUE(copies.empty());
}

// Many recorded writes, overlapping one another in every way: each byte
// reads as the last write over it left it, whatever the read's bounds, and
// bytes no write touched read as the flash holds them.
TEST(SimFlash, ManyOverlappingWritesReadAsWrittenInTheirOrder)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    const uint64_t window = 0x1000, size = 0x3000;
    // The 0x6000 bytes reach 0x2000 beyond the written window, enough for the longest reads below
    // that start near its end.
    Chunk before = read(fc, 30, 0, window + size + 0x2000);
    ASSERT_EQ(before.status, 0u);
    std::vector<uint8_t> want = before.data;

    // A fixed seed gives the same writes on each run, so a failure can be repeated. The low 8 bits
    // are dropped because they repeat after short periods in this kind of generator.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> writes;
    for (int i = 0; i < 400; i++) {
        uint64_t len = 1 + next(i % 10 == 0 ? 2048 : 64);
        // The start is limited so that the last byte stays inside the window: with 64 bytes the
        // greatest offset is 0x3000 - 64.
        uint64_t at = window + next((uint32_t)(size - len + 1));
        std::vector<uint8_t> bytes(len);
        for (auto &b : bytes)
            b = (uint8_t)next(256);
        writes.push_back({at, bytes});
        // The expected image is built by plain copying in the same order as the writes,
        // independent of the folding under test.
        std::copy(bytes.begin(), bytes.end(), want.begin() + at);
    }
    // One write exactly over another, and one inside a longer earlier one.
    writes.push_back({window, std::vector<uint8_t>(16, 0xA1)});
    writes.push_back({window, std::vector<uint8_t>(16, 0xA2)});
    writes.push_back({window + 0x800, std::vector<uint8_t>(64, 0xB1)});
    writes.push_back({window + 0x810, std::vector<uint8_t>(8, 0xB2)});
    // The four writes added after the loop are not in the expected image yet; they go in by order
    // of writing, so A2 wins over A1 and B2 lies inside B1.
    for (size_t i = writes.size() - 4; i < writes.size(); i++)
        std::copy(writes[i].second.begin(), writes[i].second.end(), want.begin() + writes[i].first);
    xovsim::state_update(env.state_path(), [&](json &s) {
        for (const auto &[at, bytes] : writes)
            xovsim::flash_overlay_store(xovsim::state_adapter(s, "SIMB0002"), at, bytes.data(), bytes.size());
    });

    // Stored folded: extents in address order, none touching the next.
    const json stored = xovsim::state_read(env.state_path())["adapters"]["SIMB0002"]["flash_writes"];
    uint64_t end = 0;
    for (const json &e : stored) {
        const uint64_t at = e["address"].get<uint64_t>();
        // Strictly greater: an extent that started right at the previous end should have been
        // joined to it. The first one passes because the window starts at 0x1000.
        EXPECT_GT(at, end) << e["address"];
        // Two hex digits stand for one byte.
        end = at + e["hex"].get<std::string>().size() / 2;
    }
    Chunk all = read(fc, 30, 0, want.size());
    ASSERT_EQ(all.status, 0u);
    EXPECT_EQ(all.data, want);
    for (uint64_t step : {1u, 7u, 500u, 4096u}) {
        SCOPED_TRACE(step);
        // The stride is no multiple of the read length, so reads begin at varied places relative
        // to the extents: 14 apart for length 1, 92 for length 7. For 4096 it exceeds the window
        // and leaves a single read, at 0xFFD.
        for (uint64_t at = window - 3; at < window + size + 3; at += step * 13 + 1) {
            Chunk c = read(fc, 30, at, step);
            ASSERT_EQ(c.status, 0u);
            ASSERT_EQ(c.data, std::vector<uint8_t>(want.begin() + at, want.begin() + at + step)) << at;
        }
    }
    // A read that no write touches: the flash as described.
    EXPECT_EQ(read(fc, 30, 0x100, 4).data, (std::vector<uint8_t>{0xde, 0xad, 0xbe, 0xef}));
}
