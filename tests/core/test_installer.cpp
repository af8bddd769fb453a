// Driver installer archives and the host user check on scratch files.
#include <crypt.h>

#include "test_util.h"

namespace {

int sh(const std::string &cmd) { return system(cmd.c_str()); }

class Archive : public testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override { std::filesystem::create_directories(dir.file("driver")); }
    // Makes driver/<name> holding the given directories.
    void make(const std::string &name, std::initializer_list<std::string> dirs)
    {
        std::string src = dir.file("src");
        std::filesystem::create_directories(src);
        std::string list;
        for (const std::string &d : dirs) {
            std::filesystem::create_directories(src + "/" + d);
            list += " '" + d + "'";
        }
        ASSERT_EQ(0, sh("tar -czf '" + dir.file("driver/" + name) + "' -C '" + src + "'" + list));
    }
};

TEST_F(Archive, VersionFromTheInstallerDirectory)
{
    make("pkg.tgz", {"xovafc-linux-8.07.00-1-install"});
    char out[256] = {0};
    EXPECT_EQ(0u, OSSGetDriverVersion(dir.path().c_str(), "pkg.tgz", out));
    EXPECT_STREQ("8.07.00-1", out);
    char name[256] = {0};
    EXPECT_EQ(0u, OSSGetDriverDirName(dir.path().c_str(), "pkg.tgz", name));
    EXPECT_STREQ("xovafc-linux-8.07.00-1-install", name);
}

TEST_F(Archive, WrongExtensionsRefusedBeforeExtraction)
{
    char out[256] = "keep";
    for (const char *n : {"pkg.zip", "pkg.tar", ".tg"}) {
        EXPECT_EQ(CORE_FAIL, OSSGetDriverVersion(dir.path().c_str(), n, out)) << n;
        EXPECT_EQ(CORE_FAIL, OSSGetDriverVersionHP(dir.path().c_str(), n, out)) << n;
        EXPECT_EQ(CORE_FAIL, OSSGetDriverDirName(dir.path().c_str(), n, out)) << n;
    }
    EXPECT_STREQ("keep", out);
}

TEST_F(Archive, MembersClimbingOutAreRefused)
{
    std::filesystem::create_directories(dir.file("src/in"));
    std::ofstream(dir.file("src/evil")) << "x";
    ASSERT_EQ(0, sh("tar -P -czf '" + dir.file("driver/bad.tgz") + "' -C '" + dir.file("src/in") + "' ../evil"));
    std::filesystem::remove(dir.file("src/evil"));
    char out[256] = {0};
    EXPECT_EQ(CORE_FAIL, OSSGetDriverVersion(dir.path().c_str(), "bad.tgz", out));
    EXPECT_FALSE(std::filesystem::exists(dir.file("evil")));
}

TEST_F(Archive, OptionLookingNamesStayNames)
{
    make("--checkpoint-action=exec=touch pwned.tgz", {"xovafc-linux-1.2-install"});
    char out[256] = {0};
    capture([&] {
        EXPECT_EQ(0u, OSSGetDriverVersion(dir.path().c_str(), "--checkpoint-action=exec=touch pwned.tgz", out));
    });
    EXPECT_STREQ("1.2-install", out); // third field, then the fourth
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

class User : public testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override
    {
        setenv("FCM_ROOT", dir.path().c_str(), 1);
        std::filesystem::create_directories(dir.file("etc"));
        char salt[CRYPT_GENSALT_OUTPUT_SIZE];
        ASSERT_NE(nullptr, crypt_gensalt_rn(nullptr, 0, nullptr, 0, salt, sizeof(salt)));
        struct crypt_data cd;
        memset(&cd, 0, sizeof(cd));
        std::string hash = crypt_r("s3cret", salt, &cd);
        std::ofstream(dir.file("etc/shadow")) << "root:" << hash << ":19000:0:99999:7:::\n"
                                              << "ops:" << hash << ":19000:0:99999:7:::\n"
                                              << "guest:" << hash << ":19000:0:99999:7:::\n"
                                              << "locked:!" << hash << ":19000:0:99999:7:::\n"
                                              << "empty::19000:0:99999:7:::\n"
                                              << "short:x:19000:0:99999:7:::\n";
        std::ofstream(dir.file("etc/group")) << "root:x:0:\nadm:x:4:ops,short,empty\n";
    }
    void TearDown() override { unsetenv("FCM_ROOT"); }
};

TEST_F(User, PasswordAndGroupRules)
{
    struct Case {
        const char *user, *password;
        int32_t want;
    } cases[] = {
        {"root", "s3cret", 0},   {"ops", "s3cret", 0},  {"ops", "wrong", -1},  {"guest", "s3cret", -1},
        {"nobody", "s3cret", -1}, {"locked", "s3cret", -1}, {"empty", "", -1},  {"short", "x", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, OSSValidateSystemUser(c.user, c.password)) << c.user << "/" << c.password;
}

} // namespace
