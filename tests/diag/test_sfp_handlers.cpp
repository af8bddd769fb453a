// The command-line SFP handlers over the simulated adapters: the adapter
// check, the read record, saved files and their refusals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "diag_fixture.h"
#include "hooks.h"

namespace {

class SfpHandlers : public DiagTest {
protected:
    std::string dir;
    void SetUp() override
    {
        DiagTest::SetUp();
        char t[] = "/tmp/sfp-handlers-XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override
    {
        diag_hooks().sfp_read = nullptr;
        (void)system(("rm -rf " + dir).c_str());
        DiagTest::TearDown();
    }
    std::string printed(const std::function<void()> &fn)
    {
        return capture_printed(fn);
    }
    std::string write(const std::string &name, size_t size)
    {
        std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        std::vector<uint8_t> bytes(size, 0x11);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
};

TEST_F(SfpHandlers, OldChipIsRefusedWithoutARead)
{
    CoreDevice *d = bare_dev(ZDEV_2G_OEM_B); // chip kind 7
    int reads = 0;
    diag_hooks().sfp_read = [&](uint32_t, void *, uint32_t) -> SDStatus {
        reads++;
        return 0;
    };
    std::string got = printed([&] { EXPECT_EQ(DisplayDMIDetailsHBA(d, 0, 0), 8u); });
    EXPECT_NE(got.find("Operation not supported or disabled with current HBA 30"), std::string::npos) << got;
    EXPECT_EQ(DisplayDMIGenHBA(d, 0, 0), 8u);
    EXPECT_EQ(SaveSFPDataToFile(d, (dir + "/x.bin").c_str()), 8u);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(DisplayDMIDetailsHBA(nullptr, 0, 0), 8u);
}

TEST_F(SfpHandlers, FailedReadKeepsTheRecord)
{
    CoreDevice *d = open_dev(LOOP_PORT);
    diag_hooks().sfp_read = [](uint32_t, void *, uint32_t) -> SDStatus { return 0x20000075; };
    std::string got = printed([&] { EXPECT_EQ(DisplayDMIGenHBA(d, 0, 0), 42u); });
    EXPECT_NE(got.find("Unable to retrieve SFP data!"), std::string::npos);
    SfpDataRecord *kept = GetDMIData(d);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Status, 42u);
    EXPECT_EQ(GetDMIData(d), kept);
    diag_hooks().sfp_read = nullptr;
    EXPECT_EQ(DisplayDMIDetailsHBA(d, 0, 0), 0u);
    EXPECT_EQ(SaveSFPDataToFile(d, (dir + "/ok.bin").c_str()), 0u);
}

TEST_F(SfpHandlers, SavedFileShowsWhatTheLivePortShows)
{
    CoreDevice *d = open_dev(LOOP_PORT);
    std::string path = dir + "/sfp.bin";
    std::string saved = printed([&] { EXPECT_EQ(SaveSFPDataToFile(d, path.c_str()), 0u); });
    EXPECT_NE(saved.find("SFP data was saved successfully as " + path), std::string::npos);
    for (uint32_t fields : {1u, 0u}) {
        std::string live = printed([&] {
            EXPECT_EQ(fields != 0 ? DisplayDMIDetailsHBA(d, 0, 0) : DisplayDMIGenHBA(d, 0, 0), 0u);
        });
        std::string file =
            printed([&] { EXPECT_EQ(DisplayOpticalTransDiagCurrentHBA(d, path.c_str(), fields, 0, 0), 0u); });
        EXPECT_FALSE(live.empty());
        EXPECT_EQ(live, file) << fields;
    }
    // A save never writes over a file.
    EXPECT_EQ(SaveSFPDataToFile(d, path.c_str()), 1u);
    std::string got = printed([&] { EXPECT_EQ(SaveSFPDataToFile(d, (dir + "/no/such/dir.bin").c_str()), 1u); });
    EXPECT_NE(got.find("Unable to save SFP data to  " + dir + "/no/such/dir.bin"), std::string::npos);
}

TEST_F(SfpHandlers, FilesOfAnotherSizeAreRefused)
{
    CoreDevice *d = open_dev(LOOP_PORT);
    for (size_t size : {511u, 513u}) {
        std::string path = write("f" + std::to_string(size), size);
        std::string got = printed([&] { EXPECT_EQ(DisplayOpticalTransDiagCurrentHBA(d, path.c_str(), 1, 0, 0), 13u); });
        EXPECT_NE(got.find("Invalid DMI buffer size!"), std::string::npos) << size;
    }
    std::string got = printed([&] { EXPECT_EQ(DisplayOpticalTransDiagCurrentHBA(d, nullptr, 1, 0, 0), 8u); });
    EXPECT_NE(got.find("Please specify the SFP data file!"), std::string::npos);
    EXPECT_EQ(DisplayOpticalTransDiagCurrentHBA(d, (dir + "/missing").c_str(), 1, 0, 0), 1u);
    EXPECT_EQ(DisplayOpticalTransDiagCurrentHBA(d, "relative.bin", 1, 0, 0), 1u);
    EXPECT_EQ(DisplayOpticalTransDiagCurrentHBA(d, write("ok", 512).c_str(), 0, 0, 0), 0u);
}

} // namespace
