// PEP and FC board configuration updates: the payload file of an adapter,
// the PEP image version, the one-adapter decisions and the all-ports
// counting, over simulated ports and doubles of the writers.
#include <fstream>
#include <map>

#include "areas_fixture.h"

namespace {

class BoardUpdates : public AreasTest {
protected:
    std::string inst_, cur_;
    std::vector<std::string> written_;

    void SetUp() override
    {
        AreasTest::SetUp();
        inst_ = dir_ + "/inst";
        cur_ = dir_ + "/cur";
        for (const std::string &d : {inst_, inst_ + "/data", cur_, cur_ + "/data"})
            ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
        WEXOSetInstallationDir(inst_.c_str(), 0);
        WEXOSetCurrentDir(cur_.c_str(), 0);
        area_neighbours().pep_write = [this](const CoreDevice *, const char *path, uint32_t) {
            written_.push_back(path);
            return 0u;
        };
        area_neighbours().fc_write = area_neighbours().pep_write;
    }
    static void touch(const std::string &path) { std::ofstream(path) << "payload\n"; }

    // A PEP image: signature, version a.b.c.d and a sum of 0.
    static std::vector<uint8_t> pep_image(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
    {
        std::vector<uint8_t> img(CFG_PEP_IMAGE_SIZE, 0);
        memcpy(img.data(), "_TL_", 4);
        img[4] = d;
        img[5] = c;
        img[6] = b;
        img[7] = a;
        img[1000] = 0x77;
        uint32_t sum = word_sum(img.data(), CFG_PEP_IMAGE_SIZE);
        put32(img, 16, 0u - sum);
        return img;
    }
    void real_signature()
    {
        area_neighbours().pep_signature = [](uint32_t s) { return s == 0x5F4C545Fu ? 1u : 0u; };
    }
};

TEST_F(BoardUpdates, PayloadFileLookup)
{
    char path[260];
    touch(cur_ + "/data/x1234x00AB_board.dat");
    touch(inst_ + "/data/x1234x00AB_board.dat");
    EXPECT_EQ(FindMatchingPayloadFile("board.dat", path, sizeof(path), 0x00AB, 0x1234), 1u);
    EXPECT_EQ(std::string(path), inst_ + "/data/x1234x00AB_board.dat");
    unlink((inst_ + "/data/x1234x00AB_board.dat").c_str());
    EXPECT_EQ(FindMatchingPayloadFile("board.dat", path, sizeof(path), 0x00AB, 0x1234), 1u);
    EXPECT_EQ(std::string(path), cur_ + "/data/x1234x00AB_board.dat");
    // A link is not followed, a directory is not a payload file.
    unlink((cur_ + "/data/x1234x00AB_board.dat").c_str());
    touch(dir_ + "/elsewhere.dat");
    ASSERT_EQ(symlink((dir_ + "/elsewhere.dat").c_str(), (inst_ + "/data/x1234x00AB_board.dat").c_str()), 0);
    ASSERT_EQ(mkdir((cur_ + "/data/x1234x00AB_board.dat").c_str(), 0755), 0);
    EXPECT_EQ(FindMatchingPayloadFile("board.dat", path, sizeof(path), 0x00AB, 0x1234), 0u);
    EXPECT_EQ(std::string(path), cur_ + "/data/x1234x00AB_board.dat");
    // The process's working directory is not searched.
    char here[512];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    ASSERT_EQ(mkdir((dir_ + "/wd").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/wd/data").c_str(), 0755), 0);
    touch(dir_ + "/wd/data/x1234x00AB_other.dat");
    ASSERT_EQ(chdir((dir_ + "/wd").c_str()), 0);
    EXPECT_EQ(FindMatchingPayloadFile("other.dat", path, sizeof(path), 0x00AB, 0x1234), 0u);
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(FindMatchingPayloadFile("../board.dat", path, sizeof(path), 0x00AB, 0x1234), 0u);
    EXPECT_EQ(FindMatchingPayloadFile(nullptr, path, sizeof(path), 1, 2), 0u);
}

TEST_F(BoardUpdates, PepImageVersion)
{
    real_signature();
    PepVersionPair v{};
    std::vector<uint8_t> img = pep_image(2, 1, 7, 9);
    EXPECT_EQ(GetAdapterPEPBrdCfgVersion(img.data(), &v, 0), 0u);
    EXPECT_EQ(std::vector<uint8_t>(v.Adapter, v.Adapter + 4), (std::vector<uint8_t>{2, 1, 7, 9}));
    EXPECT_EQ(GetPEPBrdCfgVersionFromFile(img.data(), &v, 0), 0u);
    EXPECT_EQ(std::vector<uint8_t>(v.File, v.File + 4), (std::vector<uint8_t>{2, 1, 7, 9}));
    std::vector<uint8_t> bad_sum(img);
    bad_sum[2000] ^= 1;
    EXPECT_EQ(GetAdapterPEPBrdCfgVersion(bad_sum.data(), &v, 0), 22u);
    std::vector<uint8_t> bad_sig(img);
    memcpy(bad_sig.data(), "_TX_", 4);
    EXPECT_EQ(GetPEPBrdCfgVersionFromFile(bad_sig.data(), &v, 0), 22u);

    // Through the file reader.
    CoreDevice *d = open_dev(K25);
    std::string file = dir_ + "/pep.dat";
    touch(file);
    area_neighbours().pep_file = [&](const char *, uint8_t *buf, uint32_t size) {
        EXPECT_EQ(size, CFG_PEP_IMAGE_SIZE);
        memcpy(buf, img.data(), size);
        return 0u;
    };
    PepVersionPair w{};
    EXPECT_EQ(ReadPEPBoardConfigBufferFromFile(d, file.c_str(), &w, 0), 0u);
    EXPECT_EQ(w.File[0], 2u);
    EXPECT_EQ(ReadPEPBoardConfigBufferFromFile(d, (dir_ + "/none").c_str(), &w, 0), 1u);
    EXPECT_EQ(ReadPEPBoardConfigBufferFromFile(d, nullptr, &w, 0), 135u);
    EXPECT_EQ(ReadPEPBoardConfigBufferFromFile(open_dev(K24), file.c_str(), &w, 0), 121u);
}

TEST_F(BoardUpdates, OneAdapterDecisions)
{
    CoreDevice *d = open_dev(K25);
    list_dev(d);
    std::string file = dir_ + "/pep.dat";
    touch(file);
    struct Row {
        uint32_t compare;
        uint32_t rc;
        size_t writes;
    };
    const Row rows[] = {{0x8000, 213, 0}, {0x8001, 214, 0}, {0x8002, 0, 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.compare);
        written_.clear();
        area_neighbours().pep_compare = [&](const CoreDevice *, const char *) { return r.compare; };
        EXPECT_EQ(UpdateAdapterPEPBoardConfigFromFile(d, file.c_str(), 0, 7), r.rc);
        EXPECT_EQ(written_.size(), r.writes);
        area_neighbours().serdes = true;
        area_neighbours().serdes_versions = serdes_pair({1, 2, 3}, {1, 2, r.compare == 0x8000 ? (uint8_t)2 : r.compare == 0x8001 ? (uint8_t)3 : (uint8_t)4});
        written_.clear();
        EXPECT_EQ(CompareFCBoardConfigVersion(d, file.c_str()), r.compare);
        EXPECT_EQ(UpdateAdapterFCBoardConfigFromFile(d, file.c_str(), 0, 8), r.rc);
        EXPECT_EQ(written_.size(), r.writes);
        area_neighbours().serdes = false;
    }
    EXPECT_TRUE(printed_line("Update not needed. HBA 4 (ZF3202-CFG) already has latest version."));
    // A version that cannot be read counts as no update needed.
    area_neighbours().serdes = true;
    area_neighbours().serdes_file_rc = 121;
    EXPECT_EQ(CompareFCBoardConfigVersion(d, file.c_str()), 0x8000u);

    // The force option writes without comparing and passes the status on.
    config_neighbours().force = 1;
    area_neighbours().pep_compare = [](const CoreDevice *, const char *) { return 0x8001u; };
    area_neighbours().pep_write = [](const CoreDevice *, const char *, uint32_t) { return 11u; };
    printed().clear();
    EXPECT_EQ(UpdateAdapterPEPBoardConfigFromFile(d, file.c_str(), 0, 7), 11u);
    EXPECT_TRUE(printed().empty());
    config_neighbours().force = 0;

    // Write statuses and their messages.
    area_neighbours().pep_compare = [](const CoreDevice *, const char *) { return 0x8002u; };
    struct Out {
        uint32_t st, pep, fc;
        const char *text;
    };
    const Out outs[] = {
        {201, 201, 201, "Successful, please reboot for the change to take effect."},
        {35, 35, 35, "Incorrect PEP board config file for HBA 4 (ZF3202-CFG)!"},
        {115, 115, 115, "Unable to allocate memory!"},
        {77, 77, 360, nullptr},
    };
    area_neighbours().serdes_file_rc = 0;
    area_neighbours().serdes_versions = serdes_pair({1, 2, 3}, {1, 3, 0});
    for (const Out &o : outs) {
        SCOPED_TRACE(o.st);
        area_neighbours().pep_write = [&](const CoreDevice *, const char *, uint32_t) { return o.st; };
        area_neighbours().fc_write = area_neighbours().pep_write;
        printed().clear();
        EXPECT_EQ(UpdateAdapterPEPBoardConfigFromFile(d, file.c_str(), 0, 7), o.pep);
        if (o.text != nullptr)
            EXPECT_TRUE(printed_line(o.text));
        else
            EXPECT_TRUE(printed_line("Unable to continue. File validation failed (" + file + ")!"));
        EXPECT_EQ(UpdateAdapterFCBoardConfigFromFile(d, file.c_str(), 0, 8), o.fc);
    }
}

TEST_F(BoardUpdates, OneAdapterGates)
{
    CoreDevice *p1 = open_dev(K25);
    CoreDevice *p2 = open_dev(K25_P2);
    list_dev(p1);
    list_dev(p2);
    std::string file = dir_ + "/pep.dat";
    touch(file);
    area_neighbours().pep_compare = [](const CoreDevice *, const char *) { return 0x8002u; };
    EXPECT_EQ(UpdateAdapterPEPBoardConfigFromFile(p1, file.c_str(), 0, 6), 8u);
    EXPECT_EQ(UpdateAdapterFCBoardConfigFromFile(p1, file.c_str(), 0, 9), 8u);
    EXPECT_EQ(UpdateAdapterPEPBoardConfigFromFile(p1, nullptr, 0, 7), 8u);
    EXPECT_EQ(UpdateAdapterPEPBoardConfigFromFile(virtual_of(p1), file.c_str(), 0, 7), 8u);
    EXPECT_EQ(UpdateAdapterPEPBoardConfigFromFile(open_dev(K24), file.c_str(), 0, 7), 8u);
    // The second port does not write the adapter's flash.
    EXPECT_EQ(UpdateAdapterPEPBoardConfigFromFile(p2, file.c_str(), 0, 7), 215u);
    EXPECT_TRUE(written_.empty());
    EXPECT_EQ(UpdateAdapterPEPBoardConfigFromFile(p1, file.c_str(), 0, 7), 0u);
    EXPECT_EQ(written_.size(), 1u);
}

TEST_F(BoardUpdates, AllPortsCountOnlyFailures)
{
    EXPECT_EQ(UpdatePEPBoardConfigFromFileToAllHBAs("board.dat", 7), 215u);
    CoreDevice *k25 = open_dev(K25);
    CoreDevice *k27 = open_dev(K27);
    CoreDevice *k24 = open_dev(K24);
    list_dev(k25);
    list_dev(virtual_of(k25));
    list_dev(k27);
    list_dev(k24);
    uint32_t ssvid = get(k25, k25->DeviceCurrentNVRAM, 127), ssdid = get(k25, k25->DeviceCurrentNVRAM, 128);
    char prefix[32];
    snprintf(prefix, sizeof prefix, "x%04Xx%04X", ssvid, ssdid);
    // Both ports read the same ids (zeros): one payload file serves them.
    touch(inst_ + "/data/" + prefix + "_board.dat");
    std::map<const CoreDevice *, uint32_t> compare = {{k25, 0x8002}, {k27, 0x8000}};
    area_neighbours().pep_compare = [&](const CoreDevice *d, const char *) { return compare[d]; };
    // One port newest (213): not a failure.
    EXPECT_EQ(UpdatePEPBoardConfigFromFileToAllHBAs("board.dat", 7), 0u);
    EXPECT_EQ(written_.size(), 1u);
    // No payload file: not a failure either.
    EXPECT_EQ(UpdatePEPBoardConfigFromFileToAllHBAs("missing.dat", 7), 0u);
    // A failing write is.
    area_neighbours().pep_write = [](const CoreDevice *, const char *, uint32_t) { return 77u; };
    EXPECT_EQ(UpdatePEPBoardConfigFromFileToAllHBAs("board.dat", 7), 211u);
    // FC with selector 9: the kind-27 port is eligible and refused with 8.
    area_neighbours().fc_write = [](const CoreDevice *, const char *, uint32_t) { return 0u; };
    EXPECT_EQ(UpdateFCBoardConfigFromFileToAllHBAs("board.dat", 9), 360u);
    // The command-line form uses the one file; a missing one ends the run.
    EXPECT_EQ(UpdatePEPBoardConfigFromFileCmdLineToAllHBAs((dir_ + "/none.dat").c_str(), 7), 1u);
    EXPECT_TRUE(printed_line("Unable to open file '" + dir_ + "/none.dat' for reading!"));
    EXPECT_EQ(UpdatePEPBoardConfigFromFileCmdLineToAllHBAs("relative.dat", 7), 1u);
}

} // namespace
