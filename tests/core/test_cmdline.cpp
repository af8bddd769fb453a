// Command-line start-up, shutdown, signals and event handling.
#include <signal.h>
#include <thread>
#include <pty.h>
#include <sys/wait.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <termios.h>

#include <set>
#include <unistd.h>

#include "../../src/cli/cli.h"
#include "test_util.h"
#include "xov_internal.h"

namespace {

std::vector<std::string> g_lines;
void sink(const char *line) { g_lines.push_back(line); }

class CmdLine : public testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override
    {
        setenv("FCM_ROOT", dir.path().c_str(), 1);
        setenv("FCM_SLEEP_SCALE", "0.001", 1);
        g_lines.clear();
        core_set_print_sinks(sink, nullptr);
    }
    void TearDown() override
    {
        core_set_print_sinks(nullptr, nullptr);
        unsetenv("FCM_ROOT");
        unsetenv("FCM_SLEEP_SCALE");
    }
};

// Runs f in a child process; its exit status, or -1 for a signal.
template <typename F>
int in_child(F f)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        f();
        _exit(100);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CmdLine, CleanupRunsOnce)
{
    capture([] { EXPECT_EQ(0u, cleanup()); });
    EXPECT_EQ(1u, g_ResourcesDeallocated);
    EXPECT_EQ(0u, OSSContinueCorePollingLoop());
    EXPECT_EQ(1u, cleanup());
    g_ResourcesDeallocated = 0;
    bHelp = 1;
    EXPECT_EQ(1u, cleanup());
    EXPECT_EQ(0u, g_ResourcesDeallocated);
    bHelp = 0;
}

TEST_F(CmdLine, StartUpAndInterruptInAChild)
{
    // Standard input is no terminal here, so restoring it fails and the
    // process ends with that status after cleaning up.
    int rc = in_child([] {
        char arg0[] = "tool";
        char *argv[] = {arg0, nullptr};
        CmdInit(1, argv);
        if (g_ResourcesDeallocated != 0)
            _exit(3);
        raise(SIGINT);
        for (int i = 0; i < 3000; i++)
            usleep(10000);
        _exit(4); // the signal was not handled
    });
    EXPECT_EQ(255, rc);
}

TEST_F(CmdLine, SecondSignalGoesStraightToTheExit)
{
    int rc = in_child([] {
        g_signalHandlerInProgress = 1;
        termination_handler(SIGTERM);
    });
    EXPECT_EQ(255, rc);
    EXPECT_EQ(0u, g_ResourcesDeallocated); // the parent's state is untouched
}

TEST_F(CmdLine, HandlerWaitsForARunningDiagnosticsTest)
{
    int rc = in_child([] {
        bLoopBackTest = 1;
        g_DiagState = 2;
        termination_handler(SIGINT);
    });
    EXPECT_EQ(255, rc);
}

CoreDevice *aen_device()
{
    CoreDevice *d = CreateNewDevice();
    d->DeviceInstance = 3;
    snprintf(d->DeviceNodeProperty.Model, sizeof(d->DeviceNodeProperty.Model), "%s", "ZF3202");
    d->DeviceState = 0;
    return d;
}

void put_events(uint8_t *buf, std::initializer_list<uint32_t> codes)
{
    int i = 0;
    for (uint32_t c : codes)
        memcpy(buf + 16 * i++, &c, 4);
}

TEST_F(CmdLine, EventsUpdateTheDeviceState)
{
    CoreDevice *d = aen_device();
    uint8_t buf[70 * 16] = {0};
    put_events(buf, {3, 2});
    EXPECT_TRUE(core_apply_aen_events(d, buf, 2)); // link down counts, even after link up
    EXPECT_EQ(0x8u, d->DeviceState);
    ASSERT_EQ(3u, g_lines.size());
    EXPECT_EQ("HBA 3-ZF3202: Event[0] (Link Down)", g_lines[1]);
    EXPECT_EQ("HBA 3-ZF3202: Event[1] (Link Up)", g_lines[2]);

    d->DeviceState = 0x10;
    put_events(buf, {8});
    EXPECT_FALSE(core_apply_aen_events(d, buf, 1));
    EXPECT_EQ(0u, d->DeviceState); // FEC Active alone: 0x200 removed

    put_events(buf, {3});
    EXPECT_TRUE(core_apply_aen_events(d, buf, 1));
    EXPECT_EQ(0x1001u, d->DeviceState);

    g_lines.clear();
    memset(buf, 0, sizeof(buf));
    for (int i = 0; i < 70; i++)
        put_events(buf + 16 * i, {77});
    EXPECT_FALSE(core_apply_aen_events(d, buf, 70));
    EXPECT_EQ(65u, g_lines.size()); // the empty line and 64 events
    EXPECT_EQ("HBA 3-ZF3202: Event[63] (**Unknown**)", g_lines.back());
    EXPECT_EQ(0u, g_lastAenCode);
    CoreFree(d);
}

TEST_F(CmdLine, PollingLoopEndsWhenStopped)
{
    OSSInitCriticalSection();
    // The loop runs once its start hook has run, whatever an earlier test of
    // this process stopped; the hook wants a device in the list.
    ASSERT_EQ(0u, AddDeviceToDeviceList(make_device(1)));
    capture([] { OSSPreCorePollingLoop(); });
    capture([] { RemoveAllDevicesFromDeviceList(); });
    forceSingleRefresh();
    std::thread stop([] {
        usleep(100000);
        OSSStopCorePollingLoop();
    });
    capture([] { EXPECT_EQ(0u, startGetAenEvents()); });
    stop.join();
    EXPECT_EQ(1u, GetConfigChangeStatus());
    EXPECT_EQ(0u, getRebuildDBRequest());
    EXPECT_EQ(0u, g_firstPollPass);
    EXPECT_TRUE(g_lines.empty()); // nothing reported on the first pass
    OSSDeleteCriticalSection();
}

} // namespace

// Start-up on a terminal with the simulated driver's default host, the
// terminal then changed as a key loop does, and a shutdown by signal: the
// child ends with status 0, the terminal as it was, the log complete.
TEST_F(CmdLine, StartUpAndSignalOnATerminal)
{
    int master = -1, slave = -1;
    ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
    struct termios before;
    ASSERT_EQ(0, tcgetattr(slave, &before));
    ASSERT_TRUE(before.c_lflag & ICANON);
    const int32_t semkey = 0x5E000000 | (int32_t)(getpid() & 0xFFFFFF);
    std::string desc = dir.file("adapters.json");
    std::ofstream(desc) << read_file(FCM_FIXTURES "/core-fabric-sim.json");
    setenv("XOV_SIM_ADAPTERS", desc.c_str(), 1);
    setenv("XOV_SIM_STATE", dir.file("sim.state").c_str(), 1);

    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        int rc = in_child([&] {
            dup2(slave, 0);
            db_semkey = semkey; // a semaphore of this test's own
            char arg0[] = "tool";
            char *argv[] = {arg0, nullptr};
            initialize(1, argv);
            if (GetDeviceList()->DeviceCount != 3)
                _exit(10 + (int)GetDeviceList()->DeviceCount);
            struct termios raw;
            tcgetattr(0, &raw);
            raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
            tcsetattr(0, TCSANOW, &raw);
            raise(sig);
            for (int i = 0; i < 3000; i++)
                usleep(10000);
            _exit(4); // the signal was not handled
        });
        EXPECT_EQ(0, rc) << sig;
        struct termios after;
        ASSERT_EQ(0, tcgetattr(slave, &after));
        EXPECT_EQ(before.c_lflag, after.c_lflag) << sig;
        // Nothing left behind but the simulated driver's own files.
        std::set<std::string> left;
        for (auto &e : std::filesystem::recursive_directory_iterator(dir.path()))
            left.insert(e.path().filename());
        EXPECT_EQ((std::set<std::string>{"adapters.json", "sim.state", "sim.state.lock"}), left) << sig;
        int id = semget(semkey, 1, 0);
        if (id >= 0)
            semctl(id, 0, IPC_RMID);
    }
    close(master);
    close(slave);
    unsetenv("XOV_SIM_ADAPTERS");
    unsetenv("XOV_SIM_STATE");
}
