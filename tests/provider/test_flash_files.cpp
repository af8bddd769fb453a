// Adapter files, flash and dumps through the provider over a tree built in
// the test: the tool names, the memo block's version fill, the MPI
// configuration files, the flash update by family, the firmware dump walk
// with its one new file, and the personality rules.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library_double.h"

namespace {

using libdouble::Tree;

constexpr uint8_t kWwpn1[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x57, 0x01};
constexpr uint8_t kWwpn2[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x57, 0x02};
constexpr uint8_t kWwpnV[8] = {0x21, 0x04, 0x00, 0x0a, 0xf5, 0xc1, 0x57, 0x01};

class FlashFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/prvdr_flashXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
    }
    void TearDown() override
    {
        libdouble::reset();
        std::filesystem::remove_all(dir);
    }

    // One adapter of that chip whose ports carry the WWPNs; a port entry
    // of interface type 3 is a virtual port.
    AdapterEntry *adapter(uint16_t deviceId, std::vector<std::pair<const uint8_t (*)[8], uint16_t>> ports)
    {
        AdapterEntry *a = tree.adapter("A57");
        uint32_t handle = 10;
        for (const auto &p : ports) {
            PhyPortEntry *port = tree.port(a, static_cast<uint8_t>(handle - 10), 0x41, 0);
            entries.push_back(tree.protocol(port, deviceId, handle++, 1, *p.first, p.second));
        }
        tree.install();
        return a;
    }
    AdapterEntry *adapter(uint16_t deviceId) { return adapter(deviceId, {{&kWwpn1, 1}}); }
    uint64_t handleOf(const AdapterEntry *a)
    {
        uint64_t h = 0;
        EXPECT_TRUE(PrvdrAdapterHandleOf(a, &h));
        return h;
    }
    std::string path(const char *name) const { return dir + "/" + name; }
    static std::string slurp(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    Tree tree;
    std::vector<ProtocolEntry *> entries;
    std::string dir;
};

std::vector<KRBN_FC_PRVDR_STATUS> statuses(const FirmwareDumpPortResult *r)
{
    std::vector<KRBN_FC_PRVDR_STATUS> out;
    for (; r != nullptr; r = r->pNext)
        out.push_back(r->Status);
    return out;
}

} // namespace

TEST_F(FlashFiles, ToolNamesMatchOnlyTheExactId)
{
    const struct {
        const char *id;
        const char *name;
    } cases[] = {
        {"ZAR1", "FC Arbolite"}, {"ZCL1", "Lumora CLI"}, {"PDWK", "Manufacturing Tool"}, {"ZTH1", "IBM AIX Driver"},
        {"ZAR", "Unknown"},      {"ZAR1x", "Unknown"},   {"zar1", "Unknown"},            {"N/A", "Unknown"},
        {"", "Unknown"},         {nullptr, "Unknown"},
    };
    for (const auto &c : cases) {
        char name[64];
        memset(name, 'x', sizeof name);
        KRBN_FC_PRVDR_Mapp_FlashToolId(c.id, 32, name, sizeof name);
        EXPECT_STREQ(c.name, name) << (c.id != nullptr ? c.id : "null");
    }
    // The name is cut to the buffer, never past it.
    char small[8];
    KRBN_FC_PRVDR_Mapp_FlashToolId("ZTC1", 32, small, sizeof small);
    EXPECT_LT(strlen(small), sizeof small);
    EXPECT_EQ(0, strncmp(small, "UEFI", 4));
}

TEST_F(FlashFiles, MemoVersionFromTheMultiBootText)
{
    AdapterEntry *a = adapter(ZDEV_32G_F1);
    const struct {
        const char *mbi;
        ZeltaStatus library;
        uint8_t libraryVersion;
        ZeltaStatus status;
        uint8_t bytes[3];
    } cases[] = {
        {"1.2.3", 36, 0, 0, {1, 2, 3}},
        {"9.00.01", 0, 0, 0, {9, 0, 1}},
        {"4.5", 36, 0, 0, {4, 0, 0}}, // one point: the major version only
        {"7", 36, 0, 36, {0, 0, 0}},  // no point: nothing read, the failure stays
        {"", 36, 0, 36, {0, 0, 0}},
        {"1.2.3", 0, 8, 0, {8, 8, 8}}, // the block's own version stays
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mbi);
        snprintf(a->FlashMultiBootVersion, sizeof a->FlashMultiBootVersion, "%s", c.mbi);
        libdouble::hooks().memoBlock = [&](ZeltaDevice *, uint8_t *b) {
            memset(b + 20, c.libraryVersion, 3);
            b[32] = 'Z';
            return c.library;
        };
        uint8_t block[KRBN_FC_PRVDR_FLASH_MEMO_BLOCK_SIZE] = {};
        EXPECT_EQ(c.status, KRBN_FC_PRVDR_GetAdapterFlashMemoBlock(0, handleOf(a), block));
        EXPECT_EQ(0, memcmp(block + 20, c.bytes, 3));
        EXPECT_EQ('Z', block[32]);
    }
    uint8_t block[KRBN_FC_PRVDR_FLASH_MEMO_BLOCK_SIZE];
    memset(block, 0xAA, sizeof block);
    EXPECT_EQ(114u, KRBN_FC_PRVDR_GetAdapterFlashMemoBlock(0, 12345, block));
    for (uint8_t b : block)
        ASSERT_EQ(0xAA, b);
}

TEST_F(FlashFiles, MpiConfigurationFiles)
{
    AdapterEntry *a = adapter(ZDEV_CNA_G4_K904, {{&kWwpn1, 1}, {&kWwpn2, 1}});
    std::vector<std::string> calls;
    std::vector<int> holds;
    libdouble::hooks().fileCall = [&](const char *function, ZeltaDevice *d, const char *p) {
        calls.push_back(std::string(function) + " " + p);
        holds.push_back(KrbnFcTreeLock::heldByThisThread());
        EXPECT_EQ(d, &entries[0]->ZeltaDevice); // the adapter's first port
        return ZeltaStatus(17);
    };
    const uint64_t h = handleOf(a);
    std::ofstream(path("mpi.dat")) << "cfg";
    EXPECT_EQ(17u, KRBN_FC_PRVDR_SaveAdapterConfigMpiCfgToDatFile(0, h, path("new.dat").c_str()));
    EXPECT_EQ(17u, KRBN_FC_PRVDR_UpdateAdapterMpiCfgFromDatFile(0, h, path("mpi.dat").c_str()));
    const std::vector<std::string> expected = {"ZELTA_SaveAdapterMpiCfgToDatFile " + path("new.dat"),
                                               "ZELTA_UpdateAdapterMpiCfgFromDatFile " + path("mpi.dat")};
    EXPECT_EQ(expected, calls);
    // The save reads the tree; the update holds it alone.
    EXPECT_EQ((std::vector<int>{1, 2}), holds);

    // Nothing reaches the library for a path the rules refuse, a missing
    // or irregular file to read, or an unknown adapter.
    calls.clear();
    std::filesystem::create_symlink(path("mpi.dat"), path("link.dat"));
    const struct {
        std::string file;
        KRBN_FC_PRVDR_STATUS status;
    } reads[] = {{path("absent.dat"), 3}, {path("link.dat"), 3}, {dir, 3}, {"mpi.dat", 500},
                 {dir + "/../mpi.dat", 500}, {dir + "/none/mpi.dat", 501}};
    for (const auto &r : reads)
        EXPECT_EQ(r.status, KRBN_FC_PRVDR_UpdateAdapterMpiCfgFromDatFile(0, h, r.file.c_str())) << r.file;
    EXPECT_EQ(500u, KRBN_FC_PRVDR_SaveAdapterConfigMpiCfgToDatFile(0, h, "new.dat"));
    EXPECT_EQ(502u, KRBN_FC_PRVDR_SaveAdapterConfigMpiCfgToDatFile(0, h, (dir + "/").c_str()));
    EXPECT_EQ(114u, KRBN_FC_PRVDR_SaveAdapterConfigMpiCfgToDatFile(0, 12345, path("new.dat").c_str()));
    EXPECT_EQ(114u, KRBN_FC_PRVDR_UpdateAdapterMpiCfgFromDatFile(0, 12345, path("mpi.dat").c_str()));
    EXPECT_TRUE(calls.empty());
}

TEST_F(FlashFiles, MpiDumpTouchesNoFile)
{
    AdapterEntry *a = adapter(ZDEV_32G_F1, {{&kWwpn1, 1}, {&kWwpn2, 1}});
    std::ofstream(path("kept")) << "kept";
    for (const std::string &file : {path("kept"), path("new")}) {
        FirmwareDumpPortResult *list = nullptr;
        uint16_t count = 9;
        EXPECT_EQ(0u, KRBN_FC_PRVDR_SaveMPIFirmwareDumpToFile(0, handleOf(a), file.c_str(), &list, &count));
        EXPECT_EQ(2, count);
        EXPECT_EQ((std::vector<KRBN_FC_PRVDR_STATUS>{36, 36}), statuses(list));
        KRBN_FC_PRVDR_FreeFirmwareDumpResultList(list);
    }
    EXPECT_EQ("kept", slurp(path("kept")));
    EXPECT_FALSE(std::filesystem::exists(path("new")));
}

TEST_F(FlashFiles, FirmwareDumpWalk)
{
    // Port 2 is a virtual port: skipped.
    AdapterEntry *a = adapter(ZDEV_32G_F1, {{&kWwpn1, 1}, {&kWwpnV, 3}, {&kWwpn2, 1}});
    std::vector<uint32_t> asked;
    libdouble::hooks().fwDump = [&](uint32_t handle, uint32_t, uint8_t **buffer, uint32_t *size) {
        asked.push_back(handle);
        if (handle != entries[0]->ZeltaDevice.DeviceHandle)
            return ZeltaStatus(124);
        *buffer = static_cast<uint8_t *>(malloc(3));
        memcpy(*buffer, "abc", 3);
        *size = 3;
        return ZeltaStatus(0);
    };
    FirmwareDumpPortResult *list = nullptr;
    uint16_t count = 0;
    const std::string file = path("fw.dmp");
    ASSERT_EQ(0u, KRBN_FC_PRVDR_SaveFirmwareDumpToFile(0, handleOf(a), file.c_str(), &list, &count));
    ASSERT_EQ(2, count);
    EXPECT_EQ((std::vector<KRBN_FC_PRVDR_STATUS>{0, 124}), statuses(list));
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&entries[0]->ZeltaDevice), list->PhyPortHandle);
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&entries[2]->ZeltaDevice), list->pNext->PhyPortHandle);
    KRBN_FC_PRVDR_FreeFirmwareDumpResultList(list);
    EXPECT_EQ((std::vector<uint32_t>{10, 12}), asked);
    EXPECT_EQ("abc", slurp(file));
    struct stat st;
    ASSERT_EQ(0, lstat(file.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // The file is made at the first dump with bytes: a name in the way (a
    // file, a link) answers 101 there, and nothing goes through it.
    std::filesystem::create_symlink(path("elsewhere"), path("link"));
    for (const std::string &taken : {file, path("link")}) {
        asked.clear();
        list = nullptr;
        count = 0;
        EXPECT_EQ(101u, KRBN_FC_PRVDR_SaveFirmwareDumpToFile(0, handleOf(a), taken.c_str(), &list, &count));
        EXPECT_EQ(nullptr, list);
        EXPECT_EQ(0, count);
        EXPECT_EQ((std::vector<uint32_t>{10}), asked);
    }
    EXPECT_EQ("abc", slurp(file));
    EXPECT_FALSE(std::filesystem::exists(path("elsewhere")));

    // No port with a dump (none held, or one without bytes): no file, so
    // the name stays free for the next request.
    libdouble::hooks().fwDump = [&](uint32_t handle, uint32_t, uint8_t **, uint32_t *size) {
        *size = 0;
        return ZeltaStatus(handle == entries[0]->ZeltaDevice.DeviceHandle ? 124 : 0);
    };
    for (int round = 0; round < 2; round++) {
        list = nullptr;
        count = 0;
        EXPECT_EQ(0u, KRBN_FC_PRVDR_SaveFirmwareDumpToFile(0, handleOf(a), path("empty").c_str(), &list, &count));
        EXPECT_EQ((std::vector<KRBN_FC_PRVDR_STATUS>{124, 0}), statuses(list));
        KRBN_FC_PRVDR_FreeFirmwareDumpResultList(list);
        EXPECT_FALSE(std::filesystem::exists(path("empty"))) << round;
    }

    // An unknown adapter makes no file.
    EXPECT_EQ(114u, KRBN_FC_PRVDR_SaveFirmwareDumpToFile(0, 12345, path("none").c_str(), &list, &count));
    EXPECT_FALSE(std::filesystem::exists(path("none")));
}

TEST_F(FlashFiles, FirmwareDumpEndsOnAShortWriteOr106)
{
    AdapterEntry *a = adapter(ZDEV_32G_F1, {{&kWwpn1, 1}, {&kWwpn2, 1}});
    ZeltaStatus second = 0;
    libdouble::hooks().fwDump = [&](uint32_t handle, uint32_t, uint8_t **buffer, uint32_t *size) {
        *buffer = static_cast<uint8_t *>(malloc(8));
        memcpy(*buffer, "12345678", 8);
        *size = 8;
        return handle == entries[0]->ZeltaDevice.DeviceHandle ? ZeltaStatus(0) : second;
    };
    // A dump status of 106 keeps its record and ends the walk.
    second = 106;
    FirmwareDumpPortResult *list = nullptr;
    uint16_t count = 0;
    EXPECT_EQ(106u, KRBN_FC_PRVDR_SaveFirmwareDumpToFile(0, handleOf(a), path("a").c_str(), &list, &count));
    EXPECT_EQ((std::vector<KRBN_FC_PRVDR_STATUS>{0, 106}), statuses(list));
    EXPECT_EQ(2, count);
    KRBN_FC_PRVDR_FreeFirmwareDumpResultList(list);
    EXPECT_EQ("12345678", slurp(path("a")));

    // The file may hold 12 bytes: the second dump goes out short and gets
    // no record.
    second = 0;
    signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = 12;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    list = nullptr;
    const KRBN_FC_PRVDR_STATUS st =
        KRBN_FC_PRVDR_SaveFirmwareDumpToFile(0, handleOf(a), path("b").c_str(), &list, &count);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(106u, st);
    EXPECT_EQ((std::vector<KRBN_FC_PRVDR_STATUS>{0}), statuses(list));
    EXPECT_EQ(1, count);
    KRBN_FC_PRVDR_FreeFirmwareDumpResultList(list);
}

TEST_F(FlashFiles, DumpOfAnAdapterWithOnlyVirtualPorts)
{
    AdapterEntry *a = adapter(ZDEV_32G_F1, {{&kWwpnV, 3}});
    int asked = 0;
    libdouble::hooks().fwDump = [&](uint32_t, uint32_t, uint8_t **, uint32_t *) {
        asked++;
        return ZeltaStatus(0);
    };
    FirmwareDumpPortResult *list = nullptr;
    uint16_t count = 5;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_SaveFirmwareDumpToFile(0, handleOf(a), path("v").c_str(), &list, &count));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, asked);
}

TEST_F(FlashFiles, FlashUpdateByFamily)
{
    std::ofstream(path("image")) << "image";
    const struct {
        uint16_t deviceId;
        ZeltaStatus library;
        KRBN_FC_PRVDR_STATUS status;
    } cases[] = {
        {ZDEV_32G_B1, 0, 0},   {ZDEV_32G_F1, 0, 0},   {ZDEV_64G_T1, 0, 0}, {ZDEV_8G_A, 0, 201},
        {ZDEV_16G_A, 0, 201},  {ZDEV_64G_T1, 6, 6},   {ZDEV_8G_A, 113, 113},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.deviceId);
        Tree own;
        AdapterEntry *a = own.adapter("F");
        own.protocol(own.port(a, 0, 0x41, 0), c.deviceId, 7, 1, kWwpn1);
        own.install();
        int held = 0;
        std::string file;
        uint32_t option = 9;
        libdouble::hooks().optionRomUpdate = [&](ZeltaDevice *, const char *p, uint32_t o) {
            held = KrbnFcTreeLock::heldByThisThread();
            file = p;
            option = o;
            return c.library;
        };
        uint64_t h = 0;
        ASSERT_TRUE(PrvdrAdapterHandleOf(a, &h));
        EXPECT_EQ(c.status, KRBN_FC_PRVDR_UpdateFlashFromFile(0, h, path("image").c_str(), 1));
        EXPECT_EQ(2, held);
        EXPECT_EQ(path("image"), file);
        EXPECT_EQ(0u, option);
        held = 0;
        EXPECT_EQ(3u, KRBN_FC_PRVDR_UpdateFlashFromFile(0, h, path("absent").c_str(), 0));
        EXPECT_EQ(0, held);
    }
}

TEST_F(FlashFiles, Personality)
{
    int changes = 0;
    uint8_t written = 0;
    int held = 0;
    uint32_t option = 1;
    // Every tree clears the hooks: set them again after each.
    auto hook = [&] {
        libdouble::hooks().personalityOption = [&](ZeltaDevice *) { return option; };
        libdouble::hooks().personalityGet = [](ZeltaDevice *, uint8_t *p) {
            *p = 1;
            return ZeltaStatus(0);
        };
        libdouble::hooks().personalityChange = [&](ZeltaDevice *, uint8_t p) {
            changes++;
            written = p;
            held = KrbnFcTreeLock::heldByThisThread();
            return ZeltaStatus(0);
        };
    };

    // Outside the converged family: FC, and no change.
    {
        Tree own;
        AdapterEntry *a = own.adapter("F");
        own.protocol(own.port(a, 0, 0x41, 0), ZDEV_32G_F1, 7, 1, kWwpn1);
        own.install();
        hook();
        uint64_t h = 0;
        ASSERT_TRUE(PrvdrAdapterHandleOf(a, &h));
        uint8_t p = 9;
        EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPersonalityType(0, h, &p));
        EXPECT_EQ(0, p);
        EXPECT_EQ(121u, KRBN_FC_PRVDR_SetPersonalityType(0, h, 1));
        EXPECT_EQ(0, changes);
    }
    AdapterEntry *a = adapter(ZDEV_16G_A);
    hook();
    const uint64_t h = handleOf(a);
    uint8_t p = 9;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPersonalityType(0, h, &p));
    EXPECT_EQ(1, p);
    p = 9;
    EXPECT_EQ(114u, KRBN_FC_PRVDR_GetPersonalityType(0, 12345, &p));
    EXPECT_EQ(9, p);

    const struct {
        uint32_t option;
        KRBN_FC_PRVDR_STATUS status;
        int changes;
    } cases[] = {{1, 0, 1}, {0x101, 0, 1}, {0, 121, 0}, {0x100, 121, 0}, {29, 29, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        option = c.option;
        changes = 0;
        EXPECT_EQ(c.status, KRBN_FC_PRVDR_SetPersonalityType(0, h, 0));
        EXPECT_EQ(c.changes, changes);
    }
    EXPECT_EQ(0, written);
    EXPECT_EQ(2, held);
    EXPECT_EQ(114u, KRBN_FC_PRVDR_SetPersonalityType(0, 12345, 1));
}
