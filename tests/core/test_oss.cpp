// The OS layer: start-up (SNIA library reload, host texts, root check),
// the distribution probe, the critical section and the small services.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "test_util.h"

// Calls into the SNIA library are recorded here and passed on to the real
// library, so the reload is seen whatever /etc/hba.conf holds.
static std::vector<std::string> g_hbaCalls;
static int g_lastFree = -1;
static int g_lastLoad = -1;

extern "C" uint32_t HBA_FreeLibrary(void)
{
    auto real = reinterpret_cast<uint32_t (*)(void)>(dlsym(RTLD_NEXT, "HBA_FreeLibrary"));
    g_hbaCalls.push_back("free");
    g_lastFree = real ? (int)real() : 1;
    return (uint32_t)g_lastFree;
}

extern "C" uint32_t HBA_LoadLibrary(void)
{
    auto real = reinterpret_cast<uint32_t (*)(void)>(dlsym(RTLD_NEXT, "HBA_LoadLibrary"));
    g_hbaCalls.push_back("load");
    g_lastLoad = real ? (int)real() : 1;
    return (uint32_t)g_lastLoad;
}

// A child that ends through exit() must not run the leak check of the
// parent's heap.
static int g_inChild = 0;
extern "C" int __lsan_is_turned_off(void) { return g_inChild; }

static bool contains(const std::string &hay, const std::string &needle) { return hay.find(needle) != std::string::npos; }

class OssTest : public testing::Test {
  protected:
    void TearDown() override
    {
        OSSDeleteCriticalSection();
        HBA_FreeLibrary();
        unsetenv("FCM_ROOT");
    }
};

TEST_F(OssTest, LibraryStartReloadsSnia)
{
    Captured got = capture([] { EXPECT_EQ(0u, OSSInitialize(0, nullptr)); });
    ASSERT_EQ((std::vector<std::string>{"free", "load"}), g_hbaCalls);
    EXPECT_EQ(g_lastFree == 0, contains(got.out, "Debug: HBAAPI library was sucessfully unloaded.\n"));
    EXPECT_EQ(g_lastLoad != 0, contains(got.out, "Debug: Unable to load the HBAAPI library, may already be loaded.\n"));
    EXPECT_FALSE(contains(got.out, "Cmd line option"));
    EXPECT_TRUE(contains(got.out, "Debug: Configuration Path (/etc/)...\n"));
    EXPECT_STREQ("/etc/", OSSGetConfigPath());
}

TEST_F(OssTest, ZOptionSkipsReloadAndLogsArguments)
{
    for (const char *opt : {"-Z", "/z"}) {
        g_hbaCalls.clear();
        char tool[] = "tool";
        std::string o = opt;
        char *argv[] = {tool, o.data()};
        Captured got = capture([&] { EXPECT_EQ(0u, OSSInitialize(2, argv)); });
        EXPECT_TRUE(g_hbaCalls.empty()) << opt;
        EXPECT_TRUE(contains(got.out, std::string("Debug: OSSInitialize: Cmd line option: ") + opt + "\n\n")) << got.out;
        EXPECT_TRUE(contains(got.out, "Debug: OSSInitialize: Not loading HBA library...\n"));
        EXPECT_TRUE(contains(got.out, "Debug: OSSInitialize: fabricScanningEnable = 0\n"));
    }
}

TEST_F(OssTest, HostTextsComeFromUname)
{
    struct utsname u;
    ASSERT_EQ(0, uname(&u));
    setenv("FCM_ROOT", FCM_FIXTURES "/release/none", 1);
    capture([] { OSSInitialize(0, nullptr); });
    EXPECT_EQ(std::string(u.nodename).substr(0, 63), OSSGetHostName());
    char info[256];
    memset(info, 'x', sizeof(info));
    EXPECT_EQ(0u, OSSGetHostInformation(info));
    EXPECT_EQ(std::string(u.nodename).substr(0, 63), info);
    EXPECT_EQ((std::string(u.sysname) + " " + u.machine).substr(0, 63), info + 64);
    EXPECT_EQ(std::string(u.release).substr(0, 63), info + 128);
    EXPECT_STREQ("1.00.1280-22", info + 192);
}

TEST_F(OssTest, DistributionProbe)
{
    struct utsname u;
    ASSERT_EQ(0, uname(&u));
    std::string hw = std::string(" ") + u.machine;
    struct Case {
        const char *root;
        std::string os_type;
    } cases[] = {
        {"pretty", "Linux - Zeta OS 7" + hw},
        {"empty-pretty", "Linux" + hw},
        {"redhat", "Linux - Product Server release 9.2 " + hw},
        {"no-equals", "Linux - Zeta Linux 3" + hw},
    };
    for (const Case &c : cases) {
        setenv("FCM_ROOT", (std::string(FCM_FIXTURES "/release/") + c.root).c_str(), 1);
        capture([] { OSSInitialize(0, nullptr); });
        char info[256] = {0};
        OSSGetHostInformation(info);
        EXPECT_EQ(c.os_type.substr(0, 63), info + 64) << c.root;
    }
}

TEST_F(OssTest, OsTypeIsCutAt63)
{
    ScratchDir root;
    std::filesystem::create_directories(root.file("etc"));
    std::ofstream(root.file("etc/redhat-release")) << std::string(100, 'n') << "\n";
    setenv("FCM_ROOT", root.path().c_str(), 1);
    capture([] { OSSInitialize(0, nullptr); });
    char info[256] = {0};
    OSSGetHostInformation(info);
    EXPECT_EQ("Linux - " + std::string(55, 'n'), info + 64);
}

// Runs f in a child process under uid 65534; gives its exit status and
// what it wrote to standard error.
template <typename F>
static std::pair<int, std::string> as_nobody(F f)
{
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        g_inChild = 1;
        dup2(fds[1], 2);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        close(fds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(99);
        _exit(f());
    }
    close(fds[1]);
    std::string err;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof(buf))) > 0)
        err.append(buf, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

TEST_F(OssTest, RootCheckEndsCommandLineRun)
{
    auto [code, err] = as_nobody([] {
        char tool[] = "tool";
        char *argv[] = {tool};
        OSSInitialize(1, argv);
        return 42; // not reached
    });
    EXPECT_EQ(1, code);
    // The HBA API library may add its own line for a library listed in
    // /etc/hba.conf that this account cannot load.
    EXPECT_NE(std::string::npos, err.find("Error: You must be root to use this program.\n")) << err;
}

TEST_F(OssTest, RootCheckFailsLibraryStartWithoutEndingProcess)
{
    auto [code, err] = as_nobody([] {
        uint32_t rc = OSSInitialize(0, nullptr);
        // Host texts are set before the check; no critical section made.
        if (strcmp(OSSGetHostName(), "<unknown>") == 0 || OSSGetHostName()[0] == '\0')
            return 5;
        if (OSSEnterCriticalSection() != -1)
            return 6;
        return rc == 0xFFFFFFFFu ? 0 : 7;
    });
    EXPECT_EQ(0, code);
    EXPECT_NE(std::string::npos, err.find("Error: You must be root to use this program.\n")) << err;
}

TEST_F(OssTest, CriticalSectionMisuse)
{
    Captured got = capture([] { EXPECT_EQ(-1, OSSEnterCriticalSection()); });
    EXPECT_EQ("Error: OSSEnterCriticalSection: The mutex has not been properly initialized!\n", got.err);
    got = capture([] { EXPECT_EQ(-1, OSSLeaveCriticalSection()); });
    EXPECT_EQ("Error: OSSLeaveCriticalSection: The mutex has not been properly initialized!\n", got.err);
    EXPECT_EQ(0u, OSSDeleteCriticalSection()); // none to delete

    ASSERT_EQ(0u, OSSInitCriticalSection());
    ASSERT_EQ(0, OSSEnterCriticalSection());
    got = capture([] { EXPECT_EQ(-1, OSSEnterCriticalSection()); });
    EXPECT_EQ("Error: OSSEnterCriticalSection: The mutex is already locked by the caller!\n", got.err);
    int foreign = 0;
    got = capture([&] { std::thread([&] { foreign = OSSLeaveCriticalSection(); }).join(); });
    EXPECT_EQ(-1, foreign);
    EXPECT_EQ("Error: OSSLeaveCriticalSection: The caller does not own the mutex!\n", got.err);
    EXPECT_EQ(0, OSSLeaveCriticalSection());

    EXPECT_EQ(0u, OSSDeleteCriticalSection());
    got = capture([] { EXPECT_EQ(-1, OSSEnterCriticalSection()); });
    EXPECT_EQ("Error: OSSEnterCriticalSection: The mutex has not been properly initialized!\n", got.err);
}

TEST_F(OssTest, DeleteWhileHeldKeepsMutex)
{
    ASSERT_EQ(0u, OSSInitCriticalSection());
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    std::thread holder([&] {
        OSSEnterCriticalSection();
        std::unique_lock<std::mutex> lk(m);
        held = true;
        cv.notify_all();
        cv.wait(lk, [&] { return release; });
        OSSLeaveCriticalSection();
    });
    {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return held; });
    }
    Captured got = capture([] { EXPECT_EQ(0xFFFFFFFFu, OSSDeleteCriticalSection()); });
    EXPECT_EQ("Error: OSSDeleteCriticalSection: The mutex is currently locked!\n", got.err);
    {
        std::lock_guard<std::mutex> lk(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    EXPECT_EQ(0u, OSSDeleteCriticalSection());
}

TEST_F(OssTest, ReinitializeKeepsTheHeldMutex)
{
    // A thread inside the critical section stays alone in it across a
    // second start-up.
    ASSERT_EQ(0u, OSSInitCriticalSection());
    ASSERT_EQ(0, OSSEnterCriticalSection());
    capture([] { OSSInitialize(0, nullptr); });
    int other = 1;
    std::thread t([&] {
        other = OSSEnterCriticalSection(); // blocks until we leave
        OSSLeaveCriticalSection();
    });
    usleep(50000);
    EXPECT_EQ(1, other);
    EXPECT_EQ(0, OSSLeaveCriticalSection());
    t.join();
    EXPECT_EQ(0, other);
}

TEST_F(OssTest, SmallServices)
{
    EXPECT_EQ(0xFFFFFFFFu, OSSRebootHost());
    EXPECT_EQ(0u, OSSSleep(0));
    char buf[4];
    EXPECT_EQ(0u, GetAppDataPath(buf, 4));
    EXPECT_STREQ("/va", buf);
    EXPECT_EQ(0xFFFFFFFFu, GetAppDataPath(nullptr, 4));
    EXPECT_EQ(1u, OSSContinueCorePollingLoop());
    EXPECT_EQ(0u, OSSStopCorePollingLoop());
    EXPECT_EQ(0u, OSSContinueCorePollingLoop());
}

TEST_F(OssTest, PreInitializeDevicesBlocksSignals)
{
    sigset_t before, cur;
    pthread_sigmask(SIG_BLOCK, nullptr, &before);
    EXPECT_EQ(0, OSSPreInitializeDevices());
    pthread_sigmask(SIG_BLOCK, nullptr, &cur);
    for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGPIPE})
        EXPECT_EQ(1, sigismember(&cur, sig)) << sig;
    pthread_sigmask(SIG_SETMASK, &before, nullptr); // later tests raise these
}

TEST_F(OssTest, HostInformationForCommandLine)
{
    setenv("FCM_ROOT", FCM_FIXTURES "/release/pretty", 1);
    capture([] { OSSInitialize(0, nullptr); });
    EXPECT_EQ(0u, getHostSystemType());
    EXPECT_EQ(1u, isHostSystemType("Zeta"));
    EXPECT_EQ(0u, isHostSystemType("VMkernel"));
    EXPECT_EQ(0u, isHostSystemType(nullptr));
    EXPECT_EQ(1u, CoreIsHostSystemType("Zeta OS"));
    EXPECT_EQ(0u, CoreIsHostSystemEFISupportedType());

    char host[8], type[64], version[64];
    EXPECT_EQ(0u, GetHostInfo(host, type, nullptr, sizeof(host)));
    EXPECT_EQ(std::string(OSSGetHostName()).substr(0, 7), host);
    EXPECT_EQ(0u, GetHostInfo(nullptr, type, version, sizeof(type)));
    EXPECT_EQ(0, strncmp(type, "Linux - Zeta OS 7", 17));

    // The record: texts, access library version, failover API version.
    uint8_t *rec = static_cast<uint8_t *>(CreateNewHostInformation());
    ASSERT_NE(nullptr, rec);
    EXPECT_EQ(0u, GetHostInformation(rec));
    uint32_t valid;
    memcpy(&valid, rec + 256, 4);
    EXPECT_EQ(1u, valid);
    EXPECT_STREQ("v1.03 build66", (const char *)rec + 260);
    EXPECT_STREQ("3.0.1 build9", (const char *)rec + 328);
    EXPECT_EQ(0u, DeleteHostInformation(rec));
    EXPECT_EQ(0xFFFFFFFFu, DeleteHostInformation(nullptr));
    EXPECT_EQ(0xFFFFFFFFu, GetHostInformation(nullptr));
}
