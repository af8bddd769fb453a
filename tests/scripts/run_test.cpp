// scripts/run's checks before it changes anything: the port as the daemon
// reads FCM_DAEMON_PORT, a port something listens on, another run's lock.
// The script runs from a scratch checkout whose scripts/install-deps and
// whose cmake (first on PATH) only note that they ran: the build the script
// goes on to fails at once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeProgram(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

// A socket listening on a port of its own on every address; -1 when none.
int listenAnywhere(unsigned short &port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

unsigned short freePort()
{
    unsigned short port = 0;
    const int fd = listenAnywhere(port);
    if (fd >= 0)
        close(fd);
    return port;
}

struct RunResult {
    int status = -1; // the wait status; -1: it did not end in time
    std::string output;
};

class RunScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/krbnfc-run-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        fs::create_directories(root_ + "/scripts");
        fs::create_directories(root_ + "/bin");
        fs::copy_file(FCM_RUN_SCRIPT, root_ + "/scripts/run");
        writeProgram(root_ + "/scripts/install-deps", "#!/bin/sh\necho install-deps >> " + ran() + "\n");
        writeProgram(root_ + "/bin/cmake", "#!/bin/sh\necho \"cmake FCM_DAEMON_PORT=$FCM_DAEMON_PORT\" >> " +
                                               ran() + "\nexit 3\n");
    }

    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    std::string ran() const { return root_ + "/ran"; } // what the stand-ins noted
    std::string build() const { return root_ + "/build-run"; }

    // The script with FCM_DAEMON_PORT set to port.
    RunResult run(const std::string &port) const
    {
        std::vector<std::string> env;
        for (char **e = environ; *e != nullptr; e++) {
            const std::string entry(*e);
            if (entry.rfind("FCM_DAEMON_PORT=", 0) != 0 && entry.rfind("PATH=", 0) != 0)
                env.push_back(entry);
        }
        const char *path = getenv("PATH");
        env.push_back("PATH=" + root_ + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin"));
        env.push_back("FCM_DAEMON_PORT=" + port);
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string script = root_ + "/scripts/run", out = root_ + "/out";

        RunResult result;
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            char *argv[] = {const_cast<char *>("bash"), const_cast<char *>(script.c_str()), nullptr};
            execve("/bin/bash", argv, envp.data());
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waitpid(pid, &result.status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                result.status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        result.output = readFile(out);
        return result;
    }

    std::string root_;
};

bool exitedWith(const RunResult &r, int code)
{
    return r.status != -1 && WIFEXITED(r.status) && WEXITSTATUS(r.status) == code;
}

} // namespace

// What is not decimal digits of 1 to 65535, as the daemon judges it (a
// sign, a blank, another base, a number past the range): refused
// before the packages are looked at, no build tree made.
TEST_F(RunScript, APortTheDaemonRefusesStopsItBeforeAnything)
{
    for (const char *port : {"abc", "99999", "65536", "100000", "0", "000", "-1", "-18446744073709551615", "+80",
                             " 80", "\t80", "80 ", "+", " ", "0x50", "99999999999999999999999"}) {
        SCOPED_TRACE(std::string("FCM_DAEMON_PORT=[") + port + "]");
        const RunResult r = run(port);
        EXPECT_TRUE(exitedWith(r, 1)) << r.status << "\n" << r.output;
        EXPECT_NE(r.output.find(std::string("FCM_DAEMON_PORT=") + port +
                                " is no port the daemon takes (a number of 1 to 65535). Nothing was changed.\n"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(readFile(ran()), "");
        EXPECT_FALSE(fs::exists(build()));
    }
}

// The daemon reads a port written with leading zeros as its number: that
// number is the one checked for a listener. The refused start leaves no
// build tree (nor its lock) in a checkout that had none.
TEST_F(RunScript, APortSomethingListensOnStopsItInEveryFormTheDaemonReads)
{
    unsigned short port = 0;
    const int listener = listenAnywhere(port);
    ASSERT_GE(listener, 0);
    const std::string number = std::to_string(port);
    for (const std::string &written : {number, "0" + number, std::string(24, '0') + number}) {
        SCOPED_TRACE("FCM_DAEMON_PORT=[" + written + "]");
        const RunResult r = run(written);
        EXPECT_TRUE(exitedWith(r, 1)) << r.status << "\n" << r.output;
        EXPECT_NE(r.output.find("Port " + number + " is taken (ss -ltn shows what listens on it)"), std::string::npos)
            << r.output;
        EXPECT_EQ(readFile(ran()).find("cmake"), std::string::npos) << readFile(ran());
        EXPECT_FALSE(fs::exists(build()));
    }
    close(listener);
}

// A free port in a form the daemon reads goes on to the build, and the
// daemon is handed its number.
TEST_F(RunScript, AFreePortGoesOnToTheBuildAsItsNumber)
{
    const unsigned short port = freePort();
    ASSERT_NE(port, 0);
    const RunResult r = run("0" + std::to_string(port));
    EXPECT_TRUE(exitedWith(r, 3)) << r.status << "\n" << r.output;
    EXPECT_EQ(readFile(ran()), "install-deps\ncmake FCM_DAEMON_PORT=" + std::to_string(port) + "\n") << r.output;
}

// Another run holds the lock: this one stops before its build.
TEST_F(RunScript, AnotherRunsLockStopsItBeforeTheBuild)
{
    fs::create_directories(build());
    const int lock = open((build() + "/run.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const unsigned short port = freePort();
    ASSERT_NE(port, 0);
    const RunResult r = run(std::to_string(port));
    close(lock);
    EXPECT_TRUE(exitedWith(r, 1)) << r.status << "\n" << r.output;
    EXPECT_NE(r.output.find("Another scripts/run of this checkout is running (it holds build-run/run.lock); stop it "
                            "first. Nothing was changed.\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(readFile(ran()).find("cmake"), std::string::npos) << readFile(ran());
}
