// Adapter and port aliases in the global and local alias files.
#include <sys/stat.h>
#include <unistd.h>

#include "../../src/cli/cli.h"
#include "test_util.h"

namespace {

std::vector<std::string> g_lines;
void sink(const char *line) { g_lines.push_back(line); }

class Alias : public testing::Test {
  protected:
    ScratchDir dir;
    CoreDevice dev;
    void SetUp() override
    {
        setenv("FCM_ROOT", dir.path().c_str(), 1);
        std::filesystem::create_directories(dir.file("etc"));
        std::filesystem::create_directories(dir.file("inst/data"));
        std::ofstream(dir.file("inst/data/adapters_adapter_provider.properties")) << "";
        SetAppPath(dir.file("inst").c_str());
        memset(&dev, 0, sizeof(dev));
        for (int i = 0; i < 8; i++) {
            dev.DeviceNodeProperty.WWNN[i] = (uint8_t)(0x20 + i);
            dev.DevicePortProperty.WWPN[i] = (uint8_t)(0xa0 + i);
        }
        snprintf(reinterpret_cast<char *>(dev.DeviceNodeProperty.SerialNumber), sizeof(dev.DeviceNodeProperty.SerialNumber),
                 "%s", "ZS1234");
        g_lines.clear();
        core_set_print_sinks(sink, nullptr);
    }
    void TearDown() override
    {
        core_set_print_sinks(nullptr, nullptr);
        unsetenv("FCM_ROOT");
    }
    std::string global() const { return read_file(dir.file("etc/agent.properties")); }
};

TEST_F(Alias, SetTwiceKeepsOneLine)
{
    EXPECT_EQ(0u, SetAdapterAlias(&dev, "first", 0));
    EXPECT_EQ(0u, SetAdapterAlias(&dev, "second", 0));
    EXPECT_EQ("host.ZS1234.hba.alias=second\n", global());
    EXPECT_EQ(global(), read_file(dir.file("inst/agent.properties")));
    char out[300] = {0};
    EXPECT_EQ(6u, GetAdapterAlias(&dev, out, 0));
    EXPECT_STREQ("second", out);
}

TEST_F(Alias, PortAliasKeyIsUpperCase)
{
    EXPECT_EQ(0u, SetAdapterAlias(&dev, "fast", 1));
    EXPECT_EQ("adapter.wwnn.20-21-22-23-24-25-26-27.wwpn.A0-A1-A2-A3-A4-A5-A6-A7.name=fast\n", global());
    std::ofstream(dir.file("etc/agent.properties"))
        << "adapter.wwnn.20-21-22-23-24-25-26-27.wwpn.a0-a1-a2-a3-a4-a5-a6-a7.name=low\n";
    char out[300] = {0};
    EXPECT_EQ(0u, GetAdapterAlias(&dev, out, 1));
}

TEST_F(Alias, LocalFileWhenNoGlobal)
{
    std::ofstream(dir.file("inst/agent.properties")) << "host.ZS1234.hba.alias=local\n";
    char out[300] = {0};
    EXPECT_EQ(5u, GetAdapterAlias(&dev, out, 0));
    EXPECT_STREQ("local", out);
    std::filesystem::remove(dir.file("inst/agent.properties"));
    EXPECT_EQ(1u, GetAdapterAlias(&dev, out, 0));
}

TEST_F(Alias, RefusedTextsLeaveTheFilesAlone)
{
    EXPECT_EQ(0u, SetAdapterAlias(&dev, "ok", 0));
    std::string before = global();
    EXPECT_EQ(251u, SetAdapterAlias(&dev, "two\nlines", 0));
    EXPECT_EQ(253u, SetAdapterAlias(&dev, "a=b", 1));
    EXPECT_EQ(before, global());
    EXPECT_EQ(8u, SetAdapterAlias(nullptr, "x", 0));
}

// The local copy keeps its owner and group (1234:1234 here; the tests run
// as root); its mode and times are the global file's. Before the mend it
// came back owned by the writer.
TEST_F(Alias, TheLocalCopyKeepsItsOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    ASSERT_EQ(0u, SetAdapterAlias(&dev, "first", 0));
    const std::string local = dir.file("inst/agent.properties");
    ASSERT_EQ(0, chown(local.c_str(), 1234, 1234));
    ASSERT_EQ(0, chmod(dir.file("etc/agent.properties").c_str(), 0640));
    EXPECT_EQ(0u, SetAdapterAlias(&dev, "second", 0));
    EXPECT_EQ(global(), read_file(local));
    struct stat st;
    ASSERT_EQ(0, stat(local.c_str(), &st));
    EXPECT_EQ(1234u, st.st_uid);
    EXPECT_EQ(1234u, st.st_gid);
    EXPECT_EQ(0640u, st.st_mode & 07777);
}

TEST_F(Alias, Display)
{
    SetAdapterAlias(&dev, " ", 0);
    SetAdapterAlias(&dev, "p1", 1);
    EXPECT_EQ(0u, DisplayAdapterAlias(&dev, 0));
    EXPECT_EQ(0u, DisplayAdapterAlias(&dev, 1));
    EXPECT_EQ(8u, DisplayAdapterAlias(nullptr, 0));
    ASSERT_EQ(3u, g_lines.size());
    EXPECT_EQ("HBA 20:21:22:23:24:25:26:27 does not have an alias.", g_lines[0]);
    EXPECT_EQ("HBA port alias a0:a1:a2:a3:a4:a5:a6:a7 is p1", g_lines[1]);
    EXPECT_EQ("Adapter not found!", g_lines[2]);
}

} // namespace
