// The QoS enable and lock keys of the adapter alias file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "qos_fixture.h"

namespace {

const char kPhysKey[] = "adapter.wwnn.20-00-00-0A-F5-C1-01-00.wwpn.21-00-00-0A-F5-C1-01-00";

class Settings : public QoSListTest {
  protected:
    ScratchDir dir_{"qos_settings"};
    CoreAdapter *p_ = nullptr, *v_ = nullptr;

    void SetUp() override
    {
        QoSListTest::SetUp();
        setenv("FCM_ROOT", dir_.path().c_str(), 1);
        std::filesystem::create_directories(dir_.file("inst/data"));
        std::ofstream(dir_.file("inst/data/adapters_adapter_provider.properties")) << "";
        SetAppPath(dir_.file("inst").c_str());
        write("");
        g_bQoSConfigChanged = 0;
        p_ = phys(1);
        v_ = vport(p_, 2, 3, 1, 20, 0, 1);
    }
    void TearDown() override
    {
        unsetenv("FCM_ROOT");
        QoSListTest::TearDown();
    }
    std::string path() const { return dir_.file("inst/agent.properties"); }
    std::string file() const { return read_file(path()); }
    void write(const std::string &text) const { std::ofstream(path()) << text; }
};

} // namespace

TEST_F(Settings, KeysAreWrittenAndReadBackExactly)
{
    struct Case {
        uint32_t (*set)(CoreAdapter *, const char *, uint32_t);
        uint32_t (*get)(CoreAdapter *, char *, uint32_t);
        bool vport;
        std::string tail;
    } cases[] = {
        {SetQoSEnableState, GetQoSEnableState, true, ".vp3.qos.enable"},
        {SetQoSLockState, GetQoSLockState, true, ".vp3.lock.enable"},
        {SetQoSEnableState, GetQoSEnableState, false, ".vpp.qos.enable"},
        {SetQoSLockState, GetQoSLockState, false, ".vpp.qos.lock"},
    };
    for (const Case &c : cases) {
        write("");
        g_bQoSConfigChanged = 0;
        CoreAdapter *rec = c.vport ? v_ : p_;
        std::string key = kPhysKey + c.tail;
        // Absent: appended, the changed flag left alone.
        EXPECT_EQ(0u, c.set(rec, "true", c.vport)) << c.tail;
        EXPECT_EQ(key + "=true\n", file());
        EXPECT_EQ(0u, g_bQoSConfigChanged);
        char value[16] = {0};
        EXPECT_EQ(1u, c.get(rec, value, c.vport)) << c.tail;
        EXPECT_STREQ("true", value);
        // The same value in another case changes nothing.
        EXPECT_EQ(0u, c.set(rec, "TRUE", c.vport));
        EXPECT_EQ(key + "=true\n", file());
        EXPECT_EQ(0u, g_bQoSConfigChanged);
        // Another value is rewritten and sets the flag.
        EXPECT_EQ(0u, c.set(rec, "false", c.vport));
        EXPECT_EQ(key + "=false\n", file());
        EXPECT_EQ(1u, g_bQoSConfigChanged);
        EXPECT_EQ(0u, c.get(rec, value, c.vport));
        EXPECT_STREQ("false", value);
        // Anything but "true" reads as off; the value text is cut to 15.
        write(key + "=TrUe\n");
        EXPECT_EQ(1u, c.get(rec, nullptr, c.vport));
        write(key + "=yes-and-a-long-tail\n");
        EXPECT_EQ(0u, c.get(rec, value, c.vport));
        EXPECT_STREQ("yes-and-a-long-", value);
    }
}

TEST_F(Settings, AbsentKeysAndMissingRecordsGiveTheCachedState)
{
    v_->QoSSettingEnable = 2; // outside QoS
    v_->QoSSettingLock = 1;
    EXPECT_EQ(2u, GetQoSEnableState(v_, nullptr, 1));
    EXPECT_EQ(1u, GetQoSLockState(v_, nullptr, 1));
    // A vPort whose physical port is gone: the file is not read.
    write(std::string(kPhysKey) + ".vp3.qos.enable=false\n");
    strcpy(v_->SerialNo, "ELSEWHERE");
    EXPECT_EQ(2u, GetQoSEnableState(v_, nullptr, 1));
    EXPECT_EQ(372u, SetQoSEnableState(v_, "true", 1));
    EXPECT_EQ(373u, SetQoSLockState(v_, "true", 1));
    EXPECT_EQ(0u, GetQoSEnableState(nullptr, nullptr, 1));
    EXPECT_EQ(370u, SetQoSEnableState(nullptr, "true", 1));
    EXPECT_EQ(371u, SetQoSLockState(nullptr, "true", 1));
    // No alias file at all.
    std::filesystem::remove(path());
    EXPECT_EQ(370u, SetQoSEnableState(p_, "true", 0));
    EXPECT_EQ(371u, SetQoSLockState(p_, "true", 0));
    p_->QoSSettingLock = 1;
    EXPECT_EQ(1u, GetQoSLockState(p_, nullptr, 0));
}

TEST_F(Settings, FailedWritesAreReported)
{
    std::string key = kPhysKey;
    write(key + ".vp3.qos.enable=true\n" + key + ".vpp.qos.lock=true\n");
    std::string before = file();
    pid_t pid = fork();
    if (pid == 0) {
        // No file may grow: neither a rewrite nor an append can be written.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {8, 8};
        setrlimit(RLIMIT_FSIZE, &rl);
        bool ok = SetQoSEnableState(v_, "false", 1) == 370 && SetQoSLockState(p_, "false", 0) == 373 &&
                  SetQoSLockState(v_, "true", 1) == 371 && SetQoSEnableState(p_, "true", 0) == 370 &&
                  g_bQoSConfigChanged == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(before, file());
}
