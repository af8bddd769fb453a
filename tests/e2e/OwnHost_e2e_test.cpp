// The daemons' host of their own (tests/own-host): while daemons run and
// load the SNIA library, they read an /etc/hba.conf of the test's own that
// names this build's access library, and the machine's /etc/hba.conf stays
// byte for byte what it was before the test's namespaces were entered.
// The registration line of the daemon's root: one that names another build's
// access library stays as it is, and the start-up says so.
#include "DaemonHarness.h"
#include "HttpClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <fcm/zastrel_ids.h>

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;

// A descriptor the launcher handed down in an environment variable, or -1.
int inheritedFd(const char *variable)
{
    const char *text = getenv(variable);
    if (text == nullptr || *text == '\0')
        return -1;
    char *end = nullptr;
    long fd = strtol(text, &end, 10);
    return *end == '\0' && fd >= 0 ? (int)fd : -1;
}

// Written in place: /etc/hba.conf is a file bound over the machine's.
bool writeHostConf(const std::string &text)
{
    FILE *f = fopen("/etc/hba.conf", "w");
    if (f == nullptr)
        return false;
    const bool written = fputs(text.c_str(), f) >= 0;
    return fclose(f) == 0 && written;
}

// Puts the host's /etc/hba.conf back as it was when made.
struct HostConfRestore {
    std::string text = readFile("/etc/hba.conf");
    ~HostConfRestore() { writeHostConf(text); }
};

// The whole of an open file, from its start.
std::string readAll(int fd)
{
    std::string out;
    char buf[4096];
    for (off_t at = 0;;) {
        ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n <= 0)
            return out;
        out.append(buf, (size_t)n);
        at += n;
    }
}

// The machine's /etc/hba.conf, looked up again through the launcher's /etc,
// past the bind mount of this host.
std::string machineConf(int etc, struct stat *st)
{
    int fd = openat(etc, "hba.conf", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<cannot open: " + std::string(strerror(errno)) + ">";
    fstat(fd, st);
    std::string text = readAll(fd);
    close(fd);
    return text;
}

} // namespace

TEST(OwnHost, TheMachineHbaConfIsUntouchedWhileDaemonsLoadTheSniaLibrary)
{
    const char *own = getenv("FCM_OWN_HOST");
    if (own == nullptr || strcmp(own, "1") != 0)
        GTEST_SKIP() << "no host of its own here (tests/own-host): the daemons read the machine's /etc/hba.conf";
    const int etc = inheritedFd("FCM_HOST_ETC_FD");
    const int saved = inheritedFd("FCM_HOST_HBA_CONF_FD");
    ASSERT_GE(etc, 0);
    ASSERT_GE(saved, 0);
    const std::string before = readAll(saved);

    // Each start-up and each refresh frees and loads the SNIA library, which
    // reads /etc/hba.conf, and registers the access library.
    Daemon first(kDaemon);
    Daemon second(kDaemon);
    ASSERT_TRUE(first.running()) << first.output();
    ASSERT_TRUE(second.running()) << second.output();
    for (const Daemon *d : {&first, &second})
        EXPECT_EQ(httpRequest(d->port(), "GET", "/krbnFcArboliteVexa/host/sync", d->auth()).status, 200);

    struct stat machine {};
    EXPECT_EQ(machineConf(etc, &machine), before);
    // What the daemons read is another file, naming this build's library.
    struct stat mine {};
    ASSERT_EQ(stat("/etc/hba.conf", &mine), 0);
    EXPECT_FALSE(mine.st_dev == machine.st_dev && mine.st_ino == machine.st_ino);
    const std::string conf = readFile("/etc/hba.conf");
    EXPECT_NE(conf.find(FCM_ACCESS_LIBRARY), std::string::npos) << conf;

    EXPECT_EQ(httpRequest(first.port(), "GET", "/krbnFcArboliteVexa/host/sync", first.auth()).status, 200);
    EXPECT_EQ(machineConf(etc, &machine), before);
}

namespace {

// The lines of a text that hold a piece.
size_t linesWith(const std::string &text, const std::string &piece)
{
    size_t count = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (text.substr(at, end - at).find(piece) != std::string::npos)
            count++;
        at = end + 1;
    }
    return count;
}

} // namespace

// An earlier checkout's build registered under the name: the line is never
// rewritten, and the start-up names both libraries once on the console and
// in the library log, with what is loaded: both while the file the line
// names is there, only this build's once it is gone (the checkout removed).
// The line naming this build's library, also through a link, says nothing.
// In a host of its own the SNIA library reads the same line, and the
// daemon's mappings show that the line says what is so.
TEST(HbaConfRegistration, ALineNamingAnotherBuildIsKeptAndNamedAtStartUp)
{
    namespace fs = std::filesystem;
    char dir[] = "/tmp/krbnfc-other-build-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string other = std::string(dir) + "/libxovnlx.so";
    const std::string link = std::string(dir) + "/link.so";
    const std::string gone = std::string(dir) + "/removed-checkout/libxovnlx.so";
    fs::copy_file(FCM_ACCESS_LIBRARY, other);
    fs::create_symlink(FCM_ACCESS_LIBRARY, link);
    const std::string notice = "registers " ZASTREL_HBA_LIBRARY_NAME " as ";
    const char *ownHost = getenv("FCM_OWN_HOST");
    const bool sniaReadsIt = ownHost != nullptr && strcmp(ownHost, "1") == 0;
    std::optional<HostConfRestore> restore;
    if (sniaReadsIt)
        restore.emplace();

    enum Named { kSilent, kBothLoaded, kOwnOnly };
    struct Case {
        std::string registered;
        Named named;
    } cases[] = {{other, kBothLoaded}, {gone, kOwnOnly}, {link, kSilent}, {FCM_ACCESS_LIBRARY, kSilent}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.registered);
        DaemonOptions options;
        options.hbaConf = "# libraries\n" ZASTREL_HBA_LIBRARY_NAME "\t" + c.registered + "\n";
        if (sniaReadsIt) {
            ASSERT_TRUE(writeHostConf(options.hbaConf)) << strerror(errno);
        }
        // Two copies of one library in the daemon: a sanitized build takes
        // their globals for one defined twice, which is what this case is.
        const char *asan = getenv("ASAN_OPTIONS");
        const std::string asanBefore = asan != nullptr ? asan : "";
        if (sniaReadsIt && c.named == kBothLoaded)
            setenv("ASAN_OPTIONS", (asanBefore + ":detect_odr_violation=0").c_str(), 1);
        Daemon daemon(kDaemon, options);
        if (asan != nullptr)
            setenv("ASAN_OPTIONS", asanBefore.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
        ASSERT_TRUE(daemon.running()) << daemon.output();
        EXPECT_EQ(httpRequest(daemon.port(), "GET", "/krbnFcArboliteVexa/host/sync", daemon.auth()).status, 200);
        EXPECT_EQ(readFile(daemon.root() + "/fs/etc/hba.conf"), options.hbaConf);
        if (sniaReadsIt) {
            const std::string maps = readFile("/proc/" + std::to_string(daemon.pid()) + "/maps");
            EXPECT_NE(maps.find(FCM_ACCESS_LIBRARY), std::string::npos);
            // A second library, from the other build's folder, only where the line says both.
            EXPECT_EQ(maps.find(std::string(dir) + "/") != std::string::npos, c.named == kBothLoaded) << maps;
        }

        const std::string console = daemon.output();
        const std::string log = readFile(daemon.root() + "/fs/var/tmp/zelta.log");
        if (c.named == kSilent) {
            EXPECT_EQ(linesWith(console, notice), 0u) << console;
            EXPECT_EQ(linesWith(log, notice), 0u) << log;
            continue;
        }
        const std::string line =
            notice + c.registered + ", but this program loads " FCM_ACCESS_LIBRARY +
            (c.named == kBothLoaded ? std::string(", so the SNIA library reading that file loads both.")
                                    : "; " + gone +
                                          " is not there, so the SNIA library reading that file loads no library "
                                          "of that name and only this program's own is loaded.");
        EXPECT_EQ(linesWith(console, line), 1u) << console;
        EXPECT_EQ(linesWith(console, "Remove that line"), 1u) << console;
        EXPECT_GE(linesWith(log, "Warning: " + daemon.root() + "/fs/etc/hba.conf " + line), 1u) << log;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Under FCM_ROOT the daemon registers its access library in the root's
// etc/hba.conf, while the SNIA library reads the machine's /etc/hba.conf:
// a start-up whose machine file does not register this build's library
// says so, once on the console and in the library log; one that does says
// nothing of it.
TEST(HbaConfRegistration, AStartUpUnderARootSaysWhenTheMachineFileLacksTheLibrary)
{
    const char *ownHost = getenv("FCM_OWN_HOST");
    if (ownHost == nullptr || strcmp(ownHost, "1") != 0)
        GTEST_SKIP() << "no host of its own here (tests/own-host): the machine's /etc/hba.conf is not the test's";
    const HostConfRestore restore;
    const std::string warning = "/etc/hba.conf, which the SNIA library reads (FCM_ROOT does not move it), ";
    const std::string lacking = warning + "does not register " FCM_ACCESS_LIBRARY " as " ZASTREL_HBA_LIBRARY_NAME
                                          ", so the SNIA library does not load this program's access library";
    const struct {
        std::string machine;
        bool told;
    } cases[] = {
        {"# libraries\n", true},
        {"# libraries\n" ZASTREL_HBA_LIBRARY_NAME "\t/elsewhere/libxovnlx.so\n", true},
        {"# libraries\n" ZASTREL_HBA_LIBRARY_NAME "\t" FCM_ACCESS_LIBRARY "\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.machine);
        ASSERT_TRUE(writeHostConf(c.machine)) << strerror(errno);
        Daemon daemon(kDaemon);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        EXPECT_EQ(httpRequest(daemon.port(), "GET", "/krbnFcArboliteVexa/host/sync", daemon.auth()).status, 200);
        const std::string console = daemon.output();
        const std::string log = readFile(daemon.root() + "/fs/var/tmp/zelta.log");
        EXPECT_EQ(linesWith(console, lacking), c.told ? 1u : 0u) << console;
        EXPECT_EQ(linesWith(console, warning), c.told ? 1u : 0u) << console;
        if (c.told)
            EXPECT_GE(linesWith(log, "Warning: " + lacking), 1u) << log;
        else
            EXPECT_EQ(linesWith(log, warning), 0u) << log;
        // The root's file is the daemon's own, as ever.
        EXPECT_NE(readFile(daemon.root() + "/fs/etc/hba.conf").find(FCM_ACCESS_LIBRARY), std::string::npos);
    }
}
