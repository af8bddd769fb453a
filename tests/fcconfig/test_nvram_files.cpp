// NVRAM, flash region and configuration files of a port: the wrappers'
// file rule, null and unknown port records, the preload table refusal on
// chip kind 27 and the status translations over doubles of the work
// functions; the NVRAM save, update and defaults restore through the real
// configuration stores over simulated NVRAM; the global update's flag.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "fcconfig_fixture.h"

namespace {

using Entry = ZeltaStatus (*)(ZeltaDevice *, const char *);

struct FileMember {
    const char *name;
    Entry entry;
    const char *work;  // its work function
    bool update;       // reads its file: a missing one is refused
    uint32_t null_rec; // answer for a null port record
};

ZeltaStatus restore(ZeltaDevice *z, const char *) { return ZELTA_RestoreDefaultNVRAM(z); }

const FileMember kMembers[] = {
    {"NVRAM update", ZELTA_UpdateAdapterNVRAMFromFile, "UpdateAdapterNVRAMFromFile", true, 6},
    {"preload update", ZELTA_UpdateAdapterFirmwareTableFromFile, "UpdateAdapterFirmwareTableFromFile", true, 14},
    {"SerDes update", ZELTA_UpdateSpecificFlashRegionFromFile, "UpdateAdapterSerdesRegionFromFile", true, 15},
    {"MPI update", ZELTA_UpdateAdapterMpiCfgFromDatFile, "UpdateAdapterMpiCfgFromDatFile", true, 15},
    {"PEP update", ZELTA_UpdateAdapterPEPCfgFromFile, "UpdateAdapterPEPBoardConfigFromFile", true, 62},
    {"SerDes save", ZELTA_SaveAdapterSerdesRegionToFile, "SaveAdapterSerdesRegionToFile", false, 15},
    {"preload save", ZELTA_SaveAdapterFirmwareTableToFile, "SaveAdapterFirmwareTableToFile", false, 15},
    {"MPI save", ZELTA_SaveAdapterMpiCfgToDatFile, "SaveAdapterMpiCfgToDatFile", false, 15},
    {"NVRAM save", ZELTA_SaveSingleAdapterNVRAMToFile, "SaveSingleAdapterNVRAMToFile", false, 15},
    {"restore", restore, "RestoreDefaultNVRAM", false, 11},
};

const FileMember &member(const char *name)
{
    for (const FileMember &m : kMembers)
        if (strcmp(m.name, name) == 0)
            return m;
    throw std::runtime_error(name);
}

class NvramFileMembers : public FcConfigTest {
  protected:
    std::vector<std::string> calls_;

    void SetUp() override
    {
        FcConfigTest::SetUp();
        if (HasFatalFailure())
            return;
        existing_ = dir_ + "/input.txt";
        std::ofstream(existing_) << "x\n";
    }

    // Every work function answers `status` and is counted.
    void answer(uint32_t status)
    {
        work_doubles().file_work = [this, status](const std::string &work, CoreDevice *, const char *, uint32_t) {
            calls_.push_back(work);
            return status;
        };
    }

    std::string existing_;
};

TEST_F(NvramFileMembers, MissingInputFileIsRefusedBeforeTheWork)
{
    answer(0);
    std::string none = dir_ + "/no-such-file.txt";
    for (const FileMember &m : kMembers) {
        if (!m.update)
            continue;
        uint32_t want = strcmp(m.name, "NVRAM update") == 0 ? 6 : 3;
        EXPECT_EQ(want, m.entry(port(kK25), none.c_str())) << m.name;
        EXPECT_EQ(want, m.entry(port(kK25), nullptr)) << m.name;
    }
    EXPECT_EQ(3u, ZELTA_DoGlobalNVRAMUpdateAll(none.c_str()));
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(logged("FC_UpdateAdapterNVRAMFromFile() failed with error code = 3"));
    EXPECT_TRUE(logged("FC_UpdateAdapterMpiCfgFromDatFile() failed with error code = 3"));
}

TEST_F(NvramFileMembers, NullAndUnknownPortRecords)
{
    answer(0);
    ZeltaDevice s = stranger();
    for (const FileMember &m : kMembers) {
        EXPECT_EQ(m.null_rec, m.entry(nullptr, existing_.c_str())) << m.name;
        EXPECT_EQ(0u, m.entry(&s, existing_.c_str())) << m.name;
    }
    EXPECT_TRUE(calls_.empty());
    // The success line stands for a port that matches nothing.
    for (const char *line : {"FC_UpdateAdapterNVRAMFromFile(): Success doing nvram update",
                             "FC_UpdateAdapterPEPCfgFromFile(): Success doing PEP Config update",
                             "FC_RestoreDefaultNVRAM(): Success restoring nvram defaults",
                             "FC_SaveAdapterMpiCfgToDatFile(): Success doing specific flash region update"})
        EXPECT_TRUE(logged(line)) << line;
}

TEST_F(NvramFileMembers, SuccessLineNeedsTheErrorTraceBit)
{
    ZELTA_Uninitialize();
    ASSERT_EQ(0u, ZELTA_Initialize(1, nullptr));
    answer(0);
    ZeltaDevice s = stranger();
    EXPECT_EQ(0u, ZELTA_RestoreDefaultNVRAM(&s));
    EXPECT_FALSE(logged("Success restoring nvram defaults"));
}

TEST_F(NvramFileMembers, WorkGetsTheLiveDeviceAndTheFileUnchanged)
{
    struct Seen {
        std::string work;
        CoreDevice *dev;
        std::string file;
        uint32_t kind;
    };
    std::vector<Seen> seen;
    work_doubles().file_work = [&](const std::string &work, CoreDevice *d, const char *f, uint32_t kind) {
        seen.push_back({work, d, f != nullptr ? f : "", kind});
        return 0u;
    };
    for (const FileMember &m : kMembers)
        EXPECT_EQ(0u, m.entry(port(kK25), existing_.c_str())) << m.name;
    EXPECT_EQ(0u, ZELTA_UpdateAdapterPEPCfgFromFile(port(kK27), existing_.c_str()));
    ASSERT_EQ(std::size(kMembers) + 1, seen.size());
    for (size_t i = 0; i < std::size(kMembers); i++) {
        EXPECT_EQ(kMembers[i].work, seen[i].work);
        EXPECT_EQ(live(kK25), seen[i].dev) << seen[i].work;
        EXPECT_EQ(strcmp(kMembers[i].name, "restore") == 0 ? "" : existing_, seen[i].file) << seen[i].work;
    }
    // PEP board kind: 9 on chip kind 27, 7 elsewhere.
    EXPECT_EQ(7u, seen[4].kind);
    EXPECT_EQ(9u, seen.back().kind);
    EXPECT_TRUE(logged("FC_SaveAdapterMpiCfgToDatFile(): about to call SaveAdapterMpiCfgToDatFile() with FileName = " +
                       existing_));
    EXPECT_TRUE(logged("FC_UpdateAdapterNVRAMFromFile(): about to call UpdateAdapterNVRAMFromFile() with ROMFileName = " +
                       existing_));
    EXPECT_TRUE(logged("FC_RestoreDefaultNVRAM(): about to call RestoreDefaultNVRAM()"));
    EXPECT_TRUE(logged("FC_UpdateAdapterNVRAMFromFile() WWPN = 21-00-00-0A-F5-C1-05-00"));
    EXPECT_TRUE(logged("ZELTA_UpdateAdapterMpiCfgFromDatFile(): Before calling FC_UpdateAdapterMpiCfgFromDatFile()"));
    EXPECT_TRUE(logged("ZELTA_UpdateAdapterMpiCfgFromDatFile(): After calling FC_UpdateAdapterMpiCfgFromDatFile()"));
}

TEST_F(NvramFileMembers, PreloadTableUpdateRefusedOnChipKind27)
{
    answer(0);
    EXPECT_EQ(113u, ZELTA_UpdateAdapterFirmwareTableFromFile(port(kK27), existing_.c_str()));
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(logged("FC_UpdateAdapterFirmwareTableFromFile() : Operation not supported on TULP adapter"));
    // Its save is not refused there.
    EXPECT_EQ(0u, ZELTA_SaveAdapterFirmwareTableToFile(port(kK27), existing_.c_str()));
    EXPECT_EQ(1u, calls_.size());
}

TEST_F(NvramFileMembers, TranslationsWhereMembersDiffer)
{
    struct Case {
        const char *member;
        uint32_t work;
        uint32_t want;
    } cases[] = {
        {"preload update", 12, 104}, {"SerDes update", 12, 15},   {"MPI update", 12, 15},
        {"preload update", 286, 100}, {"SerDes update", 286, 15}, {"NVRAM save", 286, 100},
        {"restore", 286, 100},        {"MPI save", 286, 100},     {"NVRAM save", 115, 20},
        {"MPI update", 115, 40},      {"restore", 115, 40},       {"SerDes update", 8, 114},
        {"preload update", 8, 14},    {"restore", 8, 114},        {"SerDes save", 20, 109},
        {"preload save", 20, 17},     {"restore", 10, 115},       {"MPI save", 10, 18},
        {"restore", 1, 11},           {"MPI save", 1, 101},       {"PEP update", 213, 62},
        {"PEP update", 214, 0},       {"PEP update", 32769, 0},   {"PEP update", 467, 133},
        {"MPI update", 467, 15},      {"preload update", 354, 120}, {"SerDes update", 354, 15},
        {"SerDes save", 11, 104},     {"PEP update", 11, 62},     {"PEP update", 194, 112},
        {"SerDes update", 194, 15},   {"restore", 121, 113},      {"NVRAM save", 121, 20},
        {"preload save", 999, 17},    {"SerDes save", 999, 16},   {"restore", 63, 116},
        {"NVRAM update", 5, 6},       {"NVRAM update", 286, 6},
    };
    for (const Case &c : cases) {
        answer(c.work);
        EXPECT_EQ(c.want, member(c.member).entry(port(kK25), existing_.c_str())) << c.member << " " << c.work;
    }
    EXPECT_TRUE(logged("FC_SaveAdapterMpiCfgToDatFile(): SaveAdapterMpiCfgToDatFile call failed, return code = 10"));
    EXPECT_TRUE(
        logged("FC_UpdateAdapterPEPCfgFromFile(): FC_UpdateAdapterPEPBoardConfigFromFile() call failed, return code = 213"));
    EXPECT_TRUE(logged("FC_UpdateAdapterNVRAMFromFile() failed with error code = 11"));
    EXPECT_TRUE(logged("FC_RestoreDefaultNVRAM() failed with error code = 116"));
}

TEST_F(NvramFileMembers, GlobalUpdateRaisesItsFlagOnlyDuringTheCall)
{
    std::vector<uint32_t> flags;
    uint32_t status = 0;
    work_doubles().file_work = [&](const std::string &work, CoreDevice *, const char *, uint32_t) {
        EXPECT_EQ("DoGlobalNVRAMUpdateAll", work);
        flags.push_back(bUpdateGlobalNVRAM);
        return status;
    };
    EXPECT_EQ(0u, bUpdateGlobalNVRAM);
    EXPECT_EQ(0u, ZELTA_DoGlobalNVRAMUpdateAll(existing_.c_str()));
    EXPECT_EQ(0u, bUpdateGlobalNVRAM);
    status = 5;
    EXPECT_EQ(11u, ZELTA_DoGlobalNVRAMUpdateAll(existing_.c_str()));
    EXPECT_EQ(0u, bUpdateGlobalNVRAM);
    EXPECT_EQ((std::vector<uint32_t>{1, 1}), flags);
    EXPECT_TRUE(logged("FC_DoGlobalNVRAMUpdateAll(): DoGlobalNVRAMUpdateAll() call failed with ret = 5."));
}

// The real configuration stores: an installation directory with the
// shipped NVRAM templates.
class NvramFileStores : public FcConfigTest {
  protected:
    void SetUp() override
    {
        FcConfigTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string install = dir_ + "/install";
        std::filesystem::create_directories(install + "/data");
        for (auto &e : std::filesystem::directory_iterator(std::string(FCM_FIXTURES) + "/../../data"))
            std::filesystem::copy_file(e.path(), install + "/data/" + e.path().filename().string());
        ZELTA_Uninitialize();
        ASSERT_EQ(0u, ZELTA_Initialize(5, (install + "/").c_str()));
        // No subsystem-id list here: mark the port's adapter supported, as
        // a list naming it would.
        CoreAdapter *a = const_cast<CoreAdapter *>(FindAdapterInAdapterListByNLXDevice(live(kK12)));
        ASSERT_NE(nullptr, a);
        a->EnableStatus = 1;
    }

    static std::string slurp(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(NvramFileStores, SavedNvramEditedAndWrittenBack)
{
    ZeltaDevice *z = port(kK12);
    std::string out = dir_ + "/port.txt";
    ASSERT_EQ(0u, ZELTA_SaveSingleAdapterNVRAMToFile(z, out.c_str()));
    // A save never overwrites.
    EXPECT_EQ(101u, ZELTA_SaveSingleAdapterNVRAMToFile(z, out.c_str()));
    std::string text = slurp(out);
    const std::string key = "Execution Throttle [0-65535]= ";
    size_t at = text.find(key);
    ASSERT_NE(std::string::npos, at) << text;
    size_t end = text.find("\r\n", at);
    std::string old = text.substr(at, end - at);
    std::string now = key + (old == key + "321" ? "123" : "321");
    text.replace(at, old.size(), now);
    std::string edited = dir_ + "/edited.txt";
    std::ofstream(edited, std::ios::binary) << text;
    ASSERT_EQ(0u, ZELTA_UpdateAdapterNVRAMFromFile(z, edited.c_str()));
    EXPECT_TRUE(logged("FC_UpdateAdapterNVRAMFromFile(): Success doing nvram update"));
    std::string again = dir_ + "/again.txt";
    ASSERT_EQ(0u, ZELTA_SaveSingleAdapterNVRAMToFile(z, again.c_str()));
    EXPECT_NE(std::string::npos, slurp(again).find(now + "\r\n"));
    // A file the parser refuses: 6, the adapter unchanged.
    std::string bad = dir_ + "/bad.txt";
    std::ofstream(bad) << "not an NVRAM file\n";
    EXPECT_EQ(6u, ZELTA_UpdateAdapterNVRAMFromFile(z, bad.c_str()));
    std::string last = dir_ + "/last.txt";
    ASSERT_EQ(0u, ZELTA_SaveSingleAdapterNVRAMToFile(z, last.c_str()));
    EXPECT_EQ(slurp(again), slurp(last));
}

} // namespace
