// Manufacturing region commands over the three-adapter host: saves of one
// port and of every adapter (adjacent and separated ports, cleaned file
// names, files never written over or through links), binary updates over
// the start of a region, and erases of any region and of the four fixed
// Pomet regions.
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "cli_fixture.h"
#include "config/adapter_lock.h"

namespace {

class MfgRegions : public FuCliTest {
protected:
    std::string kModel = "ZF1624-CLI";

    std::string bin(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        return write_file(name, Bytes(bytes.begin(), bytes.end()));
    }
    size_t printed_count(const std::string &prefix)
    {
        size_t n = 0;
        for (const std::string &l : printed())
            n += l.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(MfgRegions, SaveOnePort)
{
    auto d = list({A1, A2});
    std::string out = dir_ + "/region40.bin";
    EXPECT_EQ(PDWKSaveAdapterFlashRegionToFile(d[0], 0x40, out.c_str()), 0u);
    EXPECT_TRUE(printed_line("Saving current adapter (" + kModel + ") flash to '" + out + "'..., please wait"));
    EXPECT_TRUE(printed_line("Command completed successfully."));
    std::vector<uint8_t> r = region(d[0], 0x40);
    std::string saved = read_file(out);
    ASSERT_EQ(saved.size(), 0x2000u);
    EXPECT_EQ(saved, std::string(r.begin(), r.end()));
    EXPECT_EQ((uint8_t)saved[0], 0x11);
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A save never writes over a file, nor through a link.
    printed().clear();
    EXPECT_EQ(PDWKSaveAdapterFlashRegionToFile(d[0], 0x40, out.c_str()), 1u);
    EXPECT_TRUE(printed_line("Unable to complete request!"));
    std::string target = dir_ + "/target.bin";
    std::string link = dir_ + "/link.bin";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(PDWKSaveAdapterFlashRegionToFile(d[0], 0x40, link.c_str()), 1u);
    EXPECT_NE(access(target.c_str(), F_OK), 0);
}

TEST_F(MfgRegions, SaveRefusals)
{
    auto d = list({A1});
    CoreDevice *v = vport(d[0]);
    std::string out = dir_ + "/x.bin";
    struct Case {
        CoreDevice *dev;
        uint32_t region;
        const char *path;
        uint32_t status;
        std::string text;
    } cases[] = {
        {nullptr, 0x40, out.c_str(), 8, "No compatible HBA(s) found in current system !"},
        {d[0], 0x40, nullptr, 1, "Unable to open file '' for reading!"},
        {v, 0x40, out.c_str(), 286, "Option is not available with virtual port HBA (2a:00:00:0a:f5:c4:61:00)!"},
        {d[0], 0x55, out.c_str(), 37, "Unable to find valid flash region of HBA 0 (" + kModel + ")!"},
        // A listed region of size 0 cannot be read.
        {d[0], 0x41, out.c_str(), 36, "Unable to find valid flash region of HBA 0 (" + kModel + ")!"},
    };
    for (const Case &c : cases) {
        printed().clear();
        EXPECT_EQ(PDWKSaveAdapterFlashRegionToFile(c.dev, c.region, c.path), c.status) << c.text;
        EXPECT_TRUE(printed_line(c.text)) << c.text;
        EXPECT_NE(access(out.c_str(), F_OK), 0);
    }
    // An adapter that lists no region: size 0, reported, yet the save answers 0.
    sd_fake().rom_layout = [](uint32_t, uint32_t *layout) {
        layout[0] = 0;
        layout[1] = 0;
        return (SDStatus)0;
    };
    printed().clear();
    EXPECT_EQ(PDWKSaveAdapterFlashRegionToFile(d[0], 0x40, out.c_str()), 0u);
    EXPECT_TRUE(printed_line("Unable to find valid flash region of HBA 0 (" + kModel + ")!"));
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}

TEST_F(MfgRegions, SaveAllOneFilePerAdjacentAdapter)
{
    list({A1, A2, B1, B2, C1, C2});
    std::string name = dir_ + "/reg.bin";
    EXPECT_EQ(PDWKSaveAllAdaptersFlashRegionToFile(0x40, name.c_str()), 0u);
    EXPECT_EQ(printed_count("Saving current adapter"), 3u);
    for (const char *f : {"/ZF1624-CLI_FUC0024A_reg.bin", "/ZF1624-CLI_FUC0024B_reg.bin", "/ZC3226-CLI_FUC0026_reg.bin"})
        EXPECT_EQ(read_file(dir_ + f).size(), 0x2000u) << f;
    EXPECT_NE(access(name.c_str(), F_OK), 0);

    EXPECT_EQ(PDWKSaveAllAdaptersFlashRegionToFile(0x40, nullptr), 1u);
    free_devs();
    EXPECT_EQ(PDWKSaveAllAdaptersFlashRegionToFile(0x40, name.c_str()), 8u);
    EXPECT_TRUE(printed_line("No compatible HBA(s) found in current system !"));
}

TEST_F(MfgRegions, SaveAllBuildsRelativeNamesInTheWorkingDirectory)
{
    desc_["adapters"][0]["serial"] = "../A/B";
    rewrite();
    list({A1, A2, B1, B2, C1, C2});
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(0, chdir(dir_.c_str()));
    uint32_t rc = PDWKSaveAllAdaptersFlashRegionToFile(0x40, "reg.bin");
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_EQ(rc, 0u);
    // The serial's unsafe characters are still cleaned from the built name.
    for (const char *f : {"/ZF1624-CLI__._A_B_reg.bin", "/ZF1624-CLI_FUC0024B_reg.bin", "/ZC3226-CLI_FUC0026_reg.bin"})
        EXPECT_EQ(read_file(dir_ + f).size(), 0x2000u) << f;
    EXPECT_NE(access((dir_ + "/../A").c_str(), F_OK), 0);
}

TEST_F(MfgRegions, SaveAllSeparatedPortsAndCleanedNames)
{
    desc_["adapters"][0]["serial"] = "../A/B";
    rewrite();
    list({A1, B1, A2});
    std::string name = dir_ + "/reg.bin";
    // Adapter A comes twice: its second save finds its file made.
    EXPECT_EQ(PDWKSaveAllAdaptersFlashRegionToFile(0x40, name.c_str()), 1u);
    EXPECT_EQ(printed_count("Saving current adapter"), 3u);
    EXPECT_EQ(read_file(dir_ + "/ZF1624-CLI__._A_B_reg.bin").size(), 0x2000u);
    EXPECT_EQ(read_file(dir_ + "/ZF1624-CLI_FUC0024B_reg.bin").size(), 0x2000u);
    EXPECT_NE(access((dir_ + "/../A").c_str(), F_OK), 0);
}

TEST_F(MfgRegions, BinaryUpdateChangesOnlyTheFileBytes)
{
    auto d = list({A1});
    std::string f = bin("short.bin", {0xde, 0xad, 0xbe, 0xef});
    std::vector<uint8_t> before = region(d[0], 0x40);
    EXPECT_EQ(PDWKUpdateAdapterFlashRegionFromBinFile(d[0], 0x40, f.c_str()), 0u);
    EXPECT_TRUE(printed_line("Updating adapter (" + kModel + ") flash from file '" + f + "'..., please wait"));
    EXPECT_TRUE(printed_line("Success."));
    std::vector<uint8_t> after = region(d[0], 0x40);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 4), (std::vector<uint8_t>{0xde, 0xad, 0xbe, 0xef}));
    EXPECT_TRUE(std::equal(after.begin() + 4, after.end(), before.begin() + 4));
    EXPECT_EQ(written(A1), (std::vector<uint32_t>{0x40}));
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].size, 0x2000u);

    // Answered "flashed but not activated": written, reboot required.
    printed().clear();
    answer_[{A1, 0x40}] = SD_ERR_NOT_ACTIVATED;
    EXPECT_EQ(PDWKUpdateAdapterFlashRegionFromBinFile(d[0], 0x40, f.c_str()), 201u);
    EXPECT_TRUE(printed_line("Success (Reboot required)."));
    printed().clear();
    answer_[{A1, 0x40}] = 0x20000088;
    EXPECT_EQ(PDWKUpdateAdapterFlashRegionFromBinFile(d[0], 0x40, f.c_str()), 0x20000088u);
    EXPECT_TRUE(printed_line("Unable to update region 0x40!"));
}

TEST_F(MfgRegions, BinaryUpdateRefusals)
{
    auto d = list({A1});
    std::string big = bin("big.bin", std::vector<uint8_t>(0x2001, 0x5A));
    std::string exact = bin("exact.bin", std::vector<uint8_t>(0x2000, 0x5A));
    std::string link = dir_ + "/link.bin";
    ASSERT_EQ(symlink(exact.c_str(), link.c_str()), 0);
    std::string missing = dir_ + "/missing.bin";
    struct Case {
        uint32_t region;
        std::string path;
        uint32_t status;
        std::string text;
    } cases[] = {
        // A file larger than the region is refused before anything is written.
        {0x40, big, 32,
         big + " is not an acceptable flash data file for this HBA 0 (" + kModel +
             "), wrong size and wrong file for this specific adapter!!"},
        {0x40, missing, 1, "Unable to open file '" + missing + "' for reading!"},
        {0x40, link, 2, "Unable to open file '" + link + "' for reading!"},
        {0x55, exact, 37, "Unable to find valid flash region of HBA 0 (" + kModel + ")!"},
    };
    for (const Case &c : cases) {
        printed().clear();
        EXPECT_EQ(PDWKUpdateAdapterFlashRegionFromBinFile(d[0], c.region, c.path.c_str()), c.status) << c.text;
        EXPECT_TRUE(printed_line(c.text)) << c.text;
    }
    EXPECT_TRUE(writes_.empty());
    // A file of the region's size fills it.
    EXPECT_EQ(PDWKUpdateAdapterFlashRegionFromBinFile(d[0], 0x40, exact.c_str()), 0u);
    EXPECT_EQ(region(d[0], 0x40), std::vector<uint8_t>(0x2000, 0x5A));
}

TEST_F(MfgRegions, BinaryUpdateAllByFamilyAndAdapter)
{
    // B's ports are separated by C's: B is updated twice, A once, C and D never.
    list({A1, A2, B1, C1, B2, D1});
    std::string f = bin("short.bin", {1, 2, 3});
    EXPECT_EQ(PDWKUpdateAllAdaptersFlashRegionFromBinFile(0x40, f.c_str(), 3), 0u);
    EXPECT_EQ(written(A1).size(), 1u);
    EXPECT_TRUE(written(A2).empty());
    EXPECT_EQ(written(B1).size(), 1u);
    EXPECT_EQ(written(B2).size(), 1u);
    EXPECT_TRUE(written(C1).empty());
    EXPECT_TRUE(written(D1).empty());
    writes_.clear();
    EXPECT_EQ(PDWKUpdateAllAdaptersFlashRegionFromBinFile(0x40, f.c_str(), 7), 0u);
    EXPECT_EQ(written(D1).size(), 1u);
    EXPECT_EQ(writes_.size(), 1u);
    // No port of the family: 8.
    EXPECT_EQ(PDWKUpdateAllAdaptersFlashRegionFromBinFile(0x40, f.c_str(), 9), 8u);
    EXPECT_EQ(PDWKUpdateAllAdaptersFlashRegionFromBinFile(0x40, nullptr, 3), 1u);
}

TEST_F(MfgRegions, EraseOnePort)
{
    auto d = list({A1, A2});
    CoreDevice *v = vport(d[0]);
    EXPECT_EQ(PDWKFlashRegionEraseHBAPort(d[0], 0x40), 0u);
    EXPECT_TRUE(diag_line("Erasing region 0x40 of HBA 0 (" + kModel + ")..."));
    EXPECT_TRUE(diag_line("Success"));
    EXPECT_EQ(region(d[0], 0x40), std::vector<uint8_t>(0x2000, 0xFF));

    // Flashed but not activated: 201, still a success.
    diag().clear();
    answer_[{A2, 0x40}] = SD_ERR_NOT_ACTIVATED;
    EXPECT_EQ(PDWKFlashRegionEraseHBAPort(d[1], 0x40), 201u);
    EXPECT_TRUE(diag_line("Success"));

    diag().clear();
    answer_[{A1, 0x70}] = 0x20000088;
    EXPECT_EQ(PDWKFlashRegionEraseHBAPort(d[0], 0x70), 220u);
    EXPECT_TRUE(diag_line("Failed"));
    EXPECT_EQ(PDWKEraseAdapterFlashRegion(d[0], 0x55, 0), 38u);
    EXPECT_EQ(PDWKEraseAdapterFlashRegion(d[0], 0x41, 0), 38u);
    EXPECT_EQ(PDWKEraseAdapterFlashRegion(v, 0x40, 0), 286u);
    EXPECT_EQ(PDWKEraseAdapterFlashRegion(nullptr, 0x40, 0), 8u);

    printed().clear();
    EXPECT_EQ(PDWKFlashRegionEraseHBAPort(v, 0x40), 8u);
    EXPECT_TRUE(printed_line("Option is unsupported with NPIV port (2a:00:00:0a:f5:c4:61:00)"));
    EXPECT_EQ(PDWKFlashRegionEraseHBAPort(nullptr, 0x40), 8u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
}

TEST_F(MfgRegions, EraseAllPortsWithFilter)
{
    auto d = list({A1, A2, B1, B2});
    vport(d[0]);
    // Every port, not every adapter; the filter picks B's.
    EXPECT_EQ(PDWKEraseFlashRegionAllHBAs(0x40, 0x0242), 0u);
    EXPECT_TRUE(written(A1).empty());
    EXPECT_EQ(written(B1).size(), 1u);
    EXPECT_EQ(written(B2).size(), 1u);
    // 201 is no failure; another failing port gives 218.
    answer_[{A1, 0x40}] = SD_ERR_NOT_ACTIVATED;
    EXPECT_EQ(PDWKEraseFlashRegionAllHBAs(0x40, 0xFFFF), 0u);
    answer_[{B2, 0x40}] = 0x20000088;
    EXPECT_EQ(PDWKEraseFlashRegionAllHBAs(0x40, 0xFFFF), 218u);
    EXPECT_EQ(PDWKEraseFlashRegionAllHBAs(0x40, 0x0999), 8u);
}

TEST_F(MfgRegions, FixedPometRegions)
{
    using PortFn = uint32_t (*)(CoreDevice *, uint32_t, uint32_t);
    using AllFn = uint32_t (*)(uint32_t, uint32_t);
    struct Family {
        PortFn port;
        AllFn all;
        uint32_t region;
        std::string message;
        uint32_t not_applicable, failed;
    } families[] = {
        {PDWKEraseCRBInitHBAPort, PDWKEraseCRBInitAllHBAs, 0x70, "Erasing CRBInit of HBA 0 (ZF1624-CLI)", 216, 216},
        {PDWKEraseNicBootCodeHBAPort, PDWKEraseNicBootCodeAllHBAs, 0x2E, "Erasing NIC boot code of HBA 0 (ZF1624-CLI)",
         217, 217},
        {PDWKEraseISCSIBootCodeHBAPort, PDWKEraseISCSIBootCodeAllHBAs, 0x4F,
         "Erasing iSCSI boot code of HBA 0 (ZF1624-CLI)", 218, 218},
        {PDWKEraseFCoEBootCodeHBAPort, PDWKEraseFCoEBootCodeAllHBAs, 0xA2,
         "Erasing FCoE boot code of HBA 0 (ZF1624-CLI)", 217, 219},
    };
    auto d = list({A1, C1, B1});
    for (const Family &f : families) {
        SCOPED_TRACE(f.message);
        printed().clear();
        writes_.clear();
        answer_.clear();
        EXPECT_EQ(f.port(d[0], 3, 0), 0u);
        EXPECT_TRUE(printed_line(f.message));
        EXPECT_TRUE(printed_line("Success"));
        EXPECT_EQ(written(A1), std::vector<uint32_t>{f.region});
        // Not for this selector or chip kind: the family's status, silently.
        printed().clear();
        EXPECT_EQ(f.port(d[0], 2, 0), f.not_applicable);
        EXPECT_EQ(f.port(d[1], 3, 0), f.not_applicable);
        EXPECT_TRUE(printed().empty());
        EXPECT_EQ(f.port(nullptr, 3, 0), f.not_applicable);
        EXPECT_TRUE(printed_line("Adapter not found!"));
        // The Drune port is passed over; B failing gives the family's status.
        writes_.clear();
        EXPECT_EQ(f.all(3, 0xFFFF), 0u);
        EXPECT_EQ(writes_.size(), 2u);
        answer_[{B1, f.region}] = 0x20000088;
        printed().clear();
        EXPECT_EQ(f.all(3, 0xFFFF), f.failed);
        EXPECT_TRUE(printed_line("Unable to complete request!"));
        EXPECT_EQ(f.all(2, 0xFFFF), 8u);
    }
}

} // namespace

namespace {

// Whether another thread finds the mutex taken.
bool held_elsewhere(std::recursive_mutex &m)
{
    bool taken = false;
    std::thread([&] {
        taken = !m.try_lock();
        if (!taken)
            m.unlock();
    }).join();
    return taken;
}

TEST_F(MfgRegions, WritesHoldTheAdapterAndFlashLocks)
{
    auto d = list({A1});
    std::vector<std::pair<bool, bool>> held;
    auto real = sd_fake().region_write;
    sd_fake().region_write = [&](uint32_t h, uint32_t o, void *buf, uint32_t size, uint32_t region) {
        held.push_back({held_elsewhere(ConfigAdapterMutex(d[0])), held_elsewhere(FlashWriteLock())});
        return real(h, o, buf, size, region);
    };
    std::string f = bin("short.bin", {1, 2});
    EXPECT_EQ(PDWKUpdateAdapterFlashRegionFromBinFile(d[0], 0x40, f.c_str()), 0u);
    EXPECT_EQ(PDWKFlashRegionEraseHBAPort(d[0], 0x40), 0u);
    EXPECT_EQ(PDWKEraseCRBInitHBAPort(d[0], 3, 0), 0u);
    ASSERT_EQ(held.size(), 3u);
    for (const auto &h : held) {
        EXPECT_TRUE(h.first);
        EXPECT_TRUE(h.second);
    }
    EXPECT_FALSE(held_elsewhere(FlashWriteLock()));
}

} // namespace
