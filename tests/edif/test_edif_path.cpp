// The configuration directory from the tool's preference file, and the
// commands while no directory is stored.
#include "edif_fixture.h"

namespace {

class EdifPath : public EdifTest {
protected:
    std::string inst_;
    void SetUp() override
    {
        EdifTest::SetUp();
        // The default installation directory under the scratch root.
        inst_ = root_ + "/opt/Pellhaven/LumoraCLI";
        std::filesystem::create_directories(inst_);
        SetAppPath(inst_.c_str());
        CoreSetEDiffConfigPath("");
    }
    void prefs(const std::string &text) { std::ofstream(std::string(WEXOGetConfigFileName())) << text; }
    std::string dir_with_file(const char *name)
    {
        std::string d = root_ + "/" + name;
        std::filesystem::create_directories(d);
        std::ofstream(d + "/auth-els.conf") << "auth-els\n{\n}\n";
        return d;
    }
};

TEST_F(EdifPath, LookupCases)
{
    std::string empty = root_ + "/empty";
    std::filesystem::create_directories(empty);
    std::string src = dir_with_file("src");
    std::string cfg = dir_with_file("cfg");
    std::string odd = root_ + "/odd";
    std::filesystem::create_directories(odd + "/auth-els.conf");
    const struct {
        const char *what;
        std::string prefs;
        uint32_t rc;
        std::string stored;
    } kCases[] = {
        {"config path without the file, source with it",
         "node.agent.edif.config.path=" + empty + "\nnode.agent.edif.source.path=" + src + "\n", 0, src},
        {"config path with the file", "node.agent.edif.source.path=" + src + "\nnode.agent.edif.config.path=" + cfg + "\n",
         0, cfg},
        {"neither key", "other.key=1\n", 0xFFFFFFFFu, ""},
        {"source without the file", "node.agent.edif.source.path=" + empty + "\n", 0xFFFFFFFFu, ""},
        {"the file is not regular", "node.agent.edif.config.path=" + odd + "\n", 0xFFFFFFFFu, ""},
        {"an empty value names no directory",
         "node.agent.edif.config.path=\nnode.agent.edif.source.path=" + src + "\n", 0, src},
        {"a value too long is refused, not cut", "node.agent.edif.config.path=/" + std::string(300, 'd') + "\n",
         0xFFFFFFFFu, ""},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        CoreSetEDiffConfigPath("");
        prefs(c.prefs);
        EXPECT_EQ(c.rc, WEXOSetEDiffConfigPath());
        EXPECT_EQ(c.stored, CoreGetEDiffConfigPath());
    }
    std::filesystem::remove(WEXOGetConfigFileName());
    EXPECT_EQ(0xFFFFFFFFu, WEXOSetEDiffConfigPath());
}

TEST_F(EdifPath, NoDirectoryReadsAndCreatesNothing)
{
    auto before = std::distance(std::filesystem::recursive_directory_iterator(root_),
                                std::filesystem::recursive_directory_iterator());
    bool root_file = std::filesystem::exists("/auth-els.conf");
    record("rekey_1", 4, 1, "all");
    EXPECT_EQ(227u, CmdLineDisplayEDifRemoteGroup());
    EXPECT_EQ("Error reading confile file (/auth-els.conf)!\n", joined());
    EXPECT_EQ(227u, AddEDifCfgSharedSecretGroup("NewSecret1"));
    EXPECT_EQ(227u, DeleteEDifCfgRemotePort("remote_1", "2100000af5c1a001"));
    EXPECT_EQ(226u, AddEDifCfgRemotePort("2100000af5c1a001"));
    EXPECT_EQ(227u, GetEDifConfigOverrideLowerLimitOption());
    EXPECT_EQ(225u, DisplayEConfigAllRemoteGroups());
    EXPECT_EQ(root_file, std::filesystem::exists("/auth-els.conf"));
    EXPECT_EQ(before, std::distance(std::filesystem::recursive_directory_iterator(root_),
                                    std::filesystem::recursive_directory_iterator()));
    EXPECT_EQ("", reload_calls());
}

} // namespace
