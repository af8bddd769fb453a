// The real daemon's life: shutdown signals with a request in flight, a
// restart on the same port, the HTTP library's size limit, IPv4 only, what
// reaches the logs, and the scratch root's folders.
#include "DaemonHarness.h"
#include "HttpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kHost = "/krbnFcArboliteVexa/host";

class ShutdownSignal : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(ShutdownSignal, EndsTheDaemonWithStatus0WhileARequestIsInFlight)
{
    DaemonOptions options;
    options.slowPam = true;
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();

    HttpReply inFlight;
    std::thread client([&] { inFlight = httpRequest(daemon.port(), "GET", kHost, daemon.auth()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the request is inside PAM now
    int status = daemon.stop(GetParam());
    client.join();

    ASSERT_NE(status, -1) << "the daemon did not end";
    EXPECT_TRUE(WIFEXITED(status)) << daemon.output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << daemon.output();
    // The in-flight request is cut off with the connection, never half answered.
    EXPECT_TRUE(inFlight.status == 0 || inFlight.status == 200) << inFlight.status;
}

INSTANTIATE_TEST_SUITE_P(Signals, ShutdownSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

TEST(Lifecycle, RestartBindsTheSamePortAtOnce)
{
    unsigned short port = 0;
    {
        Daemon first(kDaemon);
        ASSERT_TRUE(first.running()) << first.output();
        port = first.port();
        // Connections the daemon closed linger in TIME-WAIT.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(httpRequest(port, "GET", kHost, first.auth()).status, 200);
        int status = first.stop(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    DaemonOptions options;
    options.port = port;
    Daemon second(kDaemon, options);
    ASSERT_TRUE(second.running()) << second.output();
    EXPECT_EQ(httpRequest(port, "GET", kHost, second.auth()).status, 200);
}

TEST(Lifecycle, AnotherProcessOnThePortEndsTheDaemonWithoutServing)
{
    Daemon first(kDaemon);
    ASSERT_TRUE(first.running()) << first.output();
    DaemonOptions options;
    options.port = first.port();
    Daemon second(kDaemon, options);
    // It finds the port taken only after its whole start-up; the first one's
    // listener is not taken for its own.
    EXPECT_FALSE(second.running());
    int status = second.waitExit(kDaemonStartSeconds);
    ASSERT_NE(status, -1) << "the second daemon serves";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(second.output().find("cannot serve on 0.0.0.0:" + std::to_string(first.port())),
              std::string::npos)
        << second.output();
    EXPECT_EQ(second.output().find("a connection's local port holds it"), std::string::npos) << second.output();
}

// FCM_DAEMON_PORT is decimal digits only, 1 to 65535: a sign, a blank,
// another base or a number past the range ends the start at once, never
// wrapped or cut into a port (empty is as unset: 39999).
TEST(Lifecycle, APortThatIsNotDecimalDigitsOfTheRangeEndsTheStart)
{
    for (const char *text : {"-18446744073709551615", "-1", "+80", " 80", "\t80", "80 ", " ", "0", "00000",
                             "65536", "4294967297", "18446744073709551617", "99999999999999999999999", "0x50",
                             "8e1", "80abc"}) {
        SCOPED_TRACE(std::string("FCM_DAEMON_PORT=[") + text + "]");
        DaemonOptions options;
        options.portText = text;
        options.waitReady = false;
        Daemon daemon(kDaemon, options);
        // It reads the port before anything else: a daemon still there serves.
        const int status = daemon.waitExit(30);
        if (status == -1) {
            ADD_FAILURE() << "the daemon took it as a port\n" << daemon.output();
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(daemon.output().find(
                      "KrbnFcVexaDaemon: FCM_DAEMON_PORT is not a port number (a decimal number of 1 to 65535)\n"),
                  std::string::npos)
            << daemon.output();
    }
}

// Leading zeros are the number's: the daemon serves on it.
TEST(Lifecycle, APortWrittenWithLeadingZerosIsServedOnItsNumber)
{
    const unsigned short port = freePort();
    ASSERT_NE(port, 0);
    for (const std::string &text : {"0" + std::to_string(port), std::string(24, '0') + std::to_string(port)}) {
        SCOPED_TRACE("FCM_DAEMON_PORT=[" + text + "]");
        DaemonOptions options;
        options.port = port;
        options.portText = text;
        Daemon daemon(kDaemon, options);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        EXPECT_EQ(httpRequest(port, "GET", kHost, daemon.auth()).status, 200);
        const int status = daemon.stop(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

namespace {

sockaddr_in loopbackAt(unsigned short port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// A connection on loopback whose local port is port() (as a connection of
// the range Linux gives outgoing ones takes one), with nothing listening
// there.
class PortHeldByAConnection {
public:
    PortHeldByAConnection()
    {
        sockaddr_in at = loopbackAt(0), local = loopbackAt(0);
        socklen_t length = sizeof at;
        server_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        client_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        made_ = server_ >= 0 && client_ >= 0 && bind(server_, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 &&
                listen(server_, 1) == 0 && getsockname(server_, reinterpret_cast<sockaddr *>(&at), &length) == 0 &&
                bind(client_, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 &&
                getsockname(client_, reinterpret_cast<sockaddr *>(&local), &length) == 0 &&
                connect(client_, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0;
        port_ = ntohs(local.sin_port);
    }
    ~PortHeldByAConnection()
    {
        for (int fd : {client_, server_})
            if (fd >= 0)
                close(fd);
    }
    PortHeldByAConnection(const PortHeldByAConnection &) = delete;
    PortHeldByAConnection &operator=(const PortHeldByAConnection &) = delete;

    bool made() const { return made_; }
    unsigned short port() const { return port_; }

private:
    int server_ = -1;
    int client_ = -1;
    bool made_ = false;
    unsigned short port_ = 0;
};

} // namespace

// Nothing listens on the port, but a connection has it as its local port
// (one of the range Linux gives outgoing connections): the daemon's refusal
// says so, and how the host keeps the port for it.
TEST(Lifecycle, APortAConnectionHoldsIsNamedWithHowToKeepItForTheDaemon)
{
    PortHeldByAConnection held;
    ASSERT_TRUE(held.made()) << strerror(errno);
    const std::string port = std::to_string(held.port());

    DaemonOptions options;
    options.port = held.port();
    Daemon daemon(kDaemon, options);
    ASSERT_FALSE(daemon.running());
    const std::string out = daemon.output();
    EXPECT_NE(out.find("cannot serve on 0.0.0.0:" + port + ": cannot bind 0.0.0.0:" + port +
                       ": Address already in use\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("nothing listens on port " + port + ", a connection's local port holds it (ss -tan 'sport = :" +
                       port + "' shows it); it is free once that connection has gone"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("keep it for the daemon by adding it to net.ipv4.ip_local_reserved_ports"), std::string::npos)
        << out;
}

// A bind that fails for another reason than the port in use (here for want
// of permission) says what failed, and nothing of the connection that has
// the port as its local port.
TEST(Lifecycle, ABindRefusedForAnotherReasonBlamesNoConnectionOnThePort)
{
    PortHeldByAConnection held;
    ASSERT_TRUE(held.made()) << strerror(errno);
    const std::string port = std::to_string(held.port());

    DaemonOptions options;
    options.port = held.port();
    options.bindError = EACCES;
    options.waitReady = false;
    Daemon daemon(kDaemon, options);
    const int status = daemon.waitExit(kDaemonStartSeconds);
    ASSERT_NE(status, -1) << daemon.output();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 124)
        GTEST_SKIP() << "no seccomp filter can be set here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string out = daemon.output();
    EXPECT_NE(out.find("cannot serve on 0.0.0.0:" + port + ": cannot bind 0.0.0.0:" + port + ": Permission denied\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("local port holds it"), std::string::npos) << out;
    EXPECT_EQ(out.find("ip_local_reserved_ports"), std::string::npos) << out;
}

// scripts/run hands the daemon the descriptor of its lock: no program the
// daemon starts is given it (or any other the daemon was started with), so
// none keeps the lock once the daemon has gone.
TEST(Lifecycle, NoProgramTheDaemonStartsGetsADescriptorItWasStartedWith)
{
    char path[] = "/tmp/krbnfc-lock-XXXXXX";
    const int lock = mkstemp(path); // open across exec, as a shell's redirection is
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    Daemon daemon(kDaemon);
    close(lock);
    const std::string held = std::filesystem::read_symlink("/proc/" + std::to_string(daemon.pid()) + "/fd/" +
                                                           std::to_string(lock));
    unlink(path);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    ASSERT_EQ(held, path);
    // "flags:\t<octal>" of the daemon's descriptor.
    const std::string info = readFile("/proc/" + std::to_string(daemon.pid()) + "/fdinfo/" + std::to_string(lock));
    const size_t at = info.find("flags:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_NE(strtoul(info.c_str() + at + 6, nullptr, 8) & O_CLOEXEC, 0u) << info;
}

TEST(Lifecycle, OversizedRequestIsRefusedByTheHttpLibrary)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    HttpReply r = httpRequest(daemon.port(), "GET", kHost + "?x=" + std::string(5000, 'a'), daemon.auth());
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(r.body, "Request exceeded maximum buffer size");
}

TEST(Lifecycle, ListensOnIpv4Only)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    int fd = socket(AF_INET6, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_port = htons(daemon.port());
    addr.sin6_addr = in6addr_loopback;
    EXPECT_NE(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    close(fd);
}

TEST(Lifecycle, PasswordsNeverReachTheLogs)
{
    DaemonOptions options;
    options.logOn = true;
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const std::string wrong = "Wr0ng" + daemon.password();
    EXPECT_EQ(httpRequest(daemon.port(), "GET", kHost, basicAuth("demo", wrong)).status, 401);
    EXPECT_EQ(httpRequest(daemon.port(), "GET", kHost, basicAuth("noacct", daemon.password())).status, 401);
    EXPECT_EQ(httpRequest(daemon.port(), "GET", kHost, daemon.auth()).status, 200);
    EXPECT_EQ(httpRequest(daemon.port(), "GET", "/krbnFcArboliteVexa/fcadapter", daemon.auth()).status, 200);
    int status = daemon.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string logged = daemon.syslogText();
    EXPECT_NE(logged.find("3\tVmkuserPam_Authenticate failed with error 7\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("3\tVmkuserPam_Acct_Mgmt failed with error "), std::string::npos) << logged;
    EXPECT_NE(logged.find("7\t[DEBUG]  adapters_handler() <"), std::string::npos) << logged;
    EXPECT_EQ(logged.find(daemon.password()), std::string::npos) << logged;
    EXPECT_EQ(daemon.output().find(daemon.password()), std::string::npos);
    // The daemon log's file only gates the output.
    EXPECT_EQ(readFile(daemon.root() + "/fs/var/log/KrbnFcArbolite.log"), "");
}

// FCM_ROOT naming an empty folder: the daemon makes the host's folders its
// libraries write in (the log, the access library's shared database, the
// registration), says so, and serves the adapters.
TEST(Lifecycle, AnEmptyRootGetsTheFoldersOfAHost)
{
    DaemonOptions options;
    options.bareRoot = true;
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const std::string fs = daemon.root() + "/fs";
    for (const char *dir : {"/etc", "/tmp", "/var/tmp", "/var/log"})
        EXPECT_TRUE(std::filesystem::is_directory(fs + dir)) << dir;
    EXPECT_NE(daemon.output().find("made etc, tmp, var/tmp, var/log in FCM_ROOT " + fs + "\n"), std::string::npos)
        << daemon.output();
    EXPECT_NE(readFile(fs + "/var/tmp/zelta.log"), "");
    EXPECT_NE(readFile(fs + "/etc/hba.conf").find(FCM_ACCESS_LIBRARY), std::string::npos);
    HttpReply r = httpRequest(daemon.port(), "GET", "/krbnFcArboliteVexa/fcport", daemon.auth());
    ASSERT_EQ(r.status, 200);
    const nlohmann::json list = nlohmann::json::parse(r.body, nullptr, false);
    ASSERT_TRUE(list.is_object() && list.contains("FcPortList")) << r.body;
    EXPECT_FALSE(list["FcPortList"].empty()) << r.body;

    // A second start finds them there and says nothing of them.
    ASSERT_EQ(daemon.stop(SIGTERM), 0);
    DaemonOptions again;
    again.fcmRoot = fs;
    Daemon second(kDaemon, again);
    ASSERT_TRUE(second.running()) << second.output();
    EXPECT_EQ(second.output().find("FCM_ROOT"), std::string::npos) << second.output();
}

// FCM_ROOT naming no folder (a typing error): the daemon does not start,
// with one line saying why.
TEST(Lifecycle, ARootThatIsNoFolderEndsTheStart)
{
    char dir[] = "/tmp/krbnfc-root-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/file";
    std::ofstream(file) << "x";
    struct Case {
        std::string root;
        std::string said;
    } cases[] = {
        {std::string(dir) + "/missing", "FCM_ROOT " + std::string(dir) + "/missing is not a folder: No such file or directory"},
        {file, "FCM_ROOT " + file + " is not a folder"},
        {file + "/sub", "FCM_ROOT " + file + "/sub is not a folder: Not a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.root);
        DaemonOptions options;
        options.fcmRoot = c.root;
        options.waitReady = false;
        Daemon daemon(kDaemon, options);
        int status = daemon.waitExit(kDaemonStartSeconds);
        ASSERT_NE(status, -1) << "the daemon runs";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(daemon.output().find(c.said + "\n"), std::string::npos) << daemon.output();
        EXPECT_FALSE(std::filesystem::exists(std::string(dir) + "/missing"));
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
