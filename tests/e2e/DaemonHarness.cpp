// The end-to-end harness.
#include "DaemonHarness.h"

#include "HttpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

extern char **environ;

namespace fs = std::filesystem;

namespace {

std::string randomText(size_t length)
{
    static const char chars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    std::string out;
    while (out.size() < length) {
        unsigned char c = (unsigned char)urandom.get();
        out += chars[c % (sizeof chars - 1)];
    }
    return out;
}

// From here on every bind() of this process and what it runs fails with
// `error` (a seccomp filter; the daemon makes native system calls only).
bool failBinds(int error)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_bind, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{};
    program.len = sizeof filter / sizeof filter[0];
    program.filter = filter;
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

unsigned short freePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

PamWrapperStart::PamWrapperStart()
{
    lock_ = open("/tmp/.krbnfc-e2e-pam-wrapper.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ >= 0)
        while (flock(lock_, LOCK_EX) != 0 && errno == EINTR) {
        }
}

PamWrapperStart::~PamWrapperStart()
{
    if (lock_ >= 0)
        close(lock_);
}

void PamWrapperStart::started(pid_t child)
{
    const std::string pid = std::to_string(child);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (lock_ >= 0 && std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
            break;
        std::error_code ec;
        bool held = false;
        for (fs::directory_iterator entry("/tmp", ec), end; !ec && !held && entry != end; entry.increment(ec)) {
            const std::string name = entry->path().filename().string();
            held = name.size() == 5 && name.rfind("pam.", 0) == 0 && readFile(entry->path().string() + "/pid") == pid;
        }
        if (held)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (lock_ >= 0)
        close(lock_);
    lock_ = -1;
}

bool acceptsConnections(unsigned short port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    if (ok) {
        // Waits (10 s at most) for the daemon to end the connection in turn,
        // so that a count of its sockets taken next does not hold this one.
        shutdown(fd, SHUT_WR);
        pollfd end{fd, POLLIN, 0};
        char byte;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (poll(&end, 1, 100) > 0 && recv(fd, &byte, 1, 0) <= 0)
                break;
        }
    }
    close(fd);
    return ok;
}

namespace {

// Whether process `pid` holds a socket listening on TCP `port`. A free port
// can be taken by another test's daemon between the pick and the bind: ours
// then fails its bind, but the other answers what was meant for ours.
bool listensOn(unsigned short port, pid_t pid)
{
    std::vector<std::string> listeners;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos &&
                std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port)
                listeners.push_back("socket:[" + inode + "]");
        }
    }
    std::error_code ec;
    for (fs::directory_iterator fd("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && fd != end;
         fd.increment(ec)) {
        const std::string target = fs::read_symlink(fd->path(), ec).string();
        for (const auto &listener : listeners)
            if (target == listener)
                return true;
    }
    return false;
}

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

} // namespace

size_t countOf(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Daemon::Daemon(const std::string &binary, DaemonOptions options)
{
    char tmpl[] = "/tmp/krbnfc-e2e-XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    password_ = randomText(20);
    fs::create_directories(root_ + "/pam.d");
    fs::create_directories(workDir());
    fs::create_directories(root_ + "/fs");
    if (!options.bareRoot) {
        fs::create_directories(root_ + "/fs/etc");
        fs::create_directories(root_ + "/fs/var/log");
        fs::create_directories(root_ + "/fs/var/tmp");
        // A root without /tmp is no host: the access library keeps its shared
        // database there, and the common HBA library finds no adapter without it.
        fs::create_directories(root_ + "/fs/tmp");
        fs::permissions(root_ + "/fs/tmp", fs::perms::all | fs::perms::sticky_bit);
    }
    if (!options.hbaConf.empty()) {
        fs::create_directories(root_ + "/fs/etc");
        writeFile(root_ + "/fs/etc/hba.conf", options.hbaConf);
    }
    const std::string passdb = root_ + "/passdb";
    writeFile(passdb, "demo:" + password_ + ":daemonvx\nroot:" + password_ + ":daemonvx\nnoacct:" + password_ +
                          ":otherservice\n");
    std::string service;
    if (options.slowPam)
        service += "auth optional " FCM_PAM_EXEC " quiet /bin/sleep 1\n";
    if (options.unixPam)
        service += "auth sufficient " FCM_PAM_MATRIX " passdb=" + passdb + "\nauth required " FCM_PAM_UNIX "\n";
    else
        service += "auth required " FCM_PAM_MATRIX " passdb=" + passdb + "\n";
    service += "account required " FCM_PAM_MATRIX " passdb=" + passdb + "\n";
    writeFile(root_ + "/pam.d/daemonvx", service);
    writeFile(root_ + "/pam.d/other", "auth required " FCM_PAM_DENY "\naccount required " FCM_PAM_DENY "\n");

    // A free port can be taken by another test between the pick and the bind.
    for (int attempt = 0; attempt < 5 && pid_ < 0; attempt++) {
        port_ = options.port != 0 ? options.port : freePort();
        if (!launch(binary, options) && options.port != 0)
            break;
    }
}

Daemon::~Daemon()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // A ThreadSanitizer report ends the daemon (halt_on_error): the test
    // fails on it also when its requests were all answered before.
    const std::string out = output();
    if (out.find("WARNING: ThreadSanitizer") != std::string::npos)
        ADD_FAILURE() << "ThreadSanitizer report in the daemon:\n" << out;
    std::error_code ec;
    fs::remove_all(root_, ec);
}

bool Daemon::launch(const std::string &binary, const DaemonOptions &options)
{
    exitStatus_ = -1; // an earlier try's end is not this start's
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; e++) {
        std::string entry(*e);
        for (const char *drop : {"LD_PRELOAD=", "DEBUG_LEVEL_OMIPROVIDER=", "FCM_ROOT=", "FCM_DAEMON_PORT=",
                                 "ASAN_OPTIONS=", "XOV_SIM_ADAPTERS=", "XOV_SIM_STATE=", "XOV_SIM_TRACE=",
                                 "XOV_SIM_DATA=", "XOV_SIM_JOURNAL=", "FCM_SLEEP_SCALE=", "LD_LIBRARY_PATH=",
                                 "FCM_SYSLOG_SOCKET="})
            if (entry.rfind(drop, 0) == 0)
                entry.clear();
        if (!entry.empty())
            env.push_back(entry);
    }
    const char *asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=verify_asan_link_order=0") + (asan ? std::string(":") + asan : ""));
    env.push_back("LD_PRELOAD=" FCM_PAM_WRAPPER_LIB ":" FCM_SYSLOG_CAPTURE_LIB);
    env.push_back("PAM_WRAPPER=1");
    env.push_back("PAM_WRAPPER_SERVICE_DIR=" + root_ + "/pam.d");
    // The sanitizers cannot run libpam opened with RTLD_DEEPBIND.
    env.push_back("UID_WRAPPER_DISABLE_DEEPBIND=1");
    env.push_back("FCM_ROOT=" + (options.fcmRoot.empty() ? root_ + "/fs" : options.fcmRoot));
    env.push_back("FCM_DAEMON_PORT=" + options.portText.value_or(std::to_string(port_)));
    env.push_back("FCM_SYSLOG_CAPTURE=" + root_ + "/syslog");
    // The capture stands for the system log: its socket is taken as there.
    env.push_back("FCM_SYSLOG_SOCKET=/dev/null");
    if (options.logOn)
        env.push_back("DEBUG_LEVEL_OMIPROVIDER=1");
    // The simulated driver's state stays in the scratch directory.
    if (!options.adapters.empty())
        env.push_back("XOV_SIM_ADAPTERS=" + options.adapters);
    env.push_back("XOV_SIM_STATE=" + root_ + "/sim.state");
    // Its flash write journal, which the tests read there.
    env.push_back("XOV_SIM_JOURNAL=1");
    // Files a description names relatively and does not hold beside it.
    env.push_back("XOV_SIM_DATA=" FCM_DATA_DIR);
    if (options.callTrace)
        env.push_back("XOV_SIM_TRACE=" + callTraceFile());
    if (!options.sleepScale.empty())
        env.push_back("FCM_SLEEP_SCALE=" + options.sleepScale);
    else if (options.shortWaits)
        env.push_back("FCM_SLEEP_SCALE=0.001");
    // The library takes its installation folder from where the access
    // library was loaded: a link to it in a folder of this daemon's own.
    if (!options.dataFiles.empty()) {
        const std::string inst = root_ + "/inst";
        std::error_code ec;
        fs::create_directories(inst + "/data");
        fs::remove(inst + "/libxovnlx.so", ec);
        fs::create_symlink(FCM_ACCESS_LIBRARY, inst + "/libxovnlx.so");
        for (const auto &[name, contents] : options.dataFiles)
            writeFile(inst + "/data/" + name, contents);
        env.push_back("LD_LIBRARY_PATH=" + inst);
    }
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = root_ + "/daemon.out";
    const std::string work = workDir();
    // The child reports through a pipe whether it could take the host name.
    int ready[2] = {-1, -1};
    if (pipe2(ready, O_CLOEXEC) != 0)
        return false;
    PamWrapperStart pamStart;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        FILE *f = freopen(out.c_str(), "a", stdout);
        (void)f;
        dup2(fileno(stdout), 2);
        char named = 0;
        if (!options.hostName.empty())
            named = unshare(CLONE_NEWUTS) == 0 &&
                    sethostname(options.hostName.data(), options.hostName.size()) == 0;
        ssize_t ignored = write(ready[1], &named, 1);
        (void)ignored;
        if (options.descriptorLimit != 0) {
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = options.descriptorLimit;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                _exit(125);
        }
        if (options.bindError != 0 && !failBinds(options.bindError))
            _exit(124);
        // What the daemon leaves in its working directory goes with the scratch directory.
        if (chdir(work.c_str()) != 0)
            _exit(126);
        char *argv[] = {const_cast<char *>(binary.c_str()), nullptr};
        execve(binary.c_str(), argv, envp.data());
        _exit(127);
    }
    close(ready[1]);
    char named = 0;
    hostNameSet_ = read(ready[0], &named, 1) == 1 && named != 0;
    close(ready[0]);
    pamStart.started(pid);
    pid_ = pid;
    if (!options.waitReady)
        return true;
    // A start waits for the flash semaphore, which another daemon of the
    // test may hold (without a host of its own: any process of the library).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDaemonStartSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            exitStatus_ = status;
            return false;
        }
        // Another's listener is no start of ours: ours ends, failing its bind.
        if (listensOn(port_, pid_) && acceptsConnections(port_))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return false;
}

std::string Daemon::auth() const
{
    return basicAuth("demo", password_);
}

std::string Daemon::rootAuth() const
{
    return basicAuth("root", password_);
}

std::string Daemon::syslogText() const
{
    return readFile(root_ + "/syslog");
}

std::string Daemon::output() const
{
    return readFile(root_ + "/daemon.out");
}

double Daemon::cpuSeconds() const
{
    // Fields 14 and 15 of /proc/<pid>/stat, after the name in parentheses.
    const std::string stat = readFile("/proc/" + std::to_string(pid_) + "/stat");
    const size_t name = stat.rfind(')');
    if (pid_ <= 0 || name == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(name + 2));
    std::string field;
    for (int i = 3; i < 14; i++)
        fields >> field;
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

int Daemon::openDescriptors() const
{
    if (pid_ <= 0)
        return -1;
    std::error_code ec;
    fs::directory_iterator it("/proc/" + std::to_string(pid_) + "/fd", ec);
    if (ec)
        return -1;
    int n = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return -1;
        n++;
    }
    return n;
}

long Daemon::residentKiB() const
{
    if (pid_ <= 0)
        return -1;
    std::istringstream status(readFile("/proc/" + std::to_string(pid_) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

int Daemon::stop(int signal, int timeoutSeconds)
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, signal);
    return waitExit(timeoutSeconds);
}

void Daemon::signal(int signal) const
{
    if (pid_ > 0)
        kill(pid_, signal);
}

int Daemon::waitExit(int timeoutSeconds)
{
    if (pid_ <= 0)
        return exitStatus_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

uint32_t hostIdOf(const std::string &name)
{
    uint32_t table[256];
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    uint32_t reg = 0;
    for (unsigned char b : name)
        reg = table[(reg ^ b) & 0xFF] ^ (reg >> 8);
    return reg ^ 0xFFFFFFFFu;
}

std::string localHostHandle()
{
    utsname uts;
    uname(&uts);
    return std::to_string(hostIdOf(uts.nodename));
}

std::map<std::string, std::string> portHandlesOf(const Daemon &daemon)
{
    std::map<std::string, std::string> out;
    HttpReply r = httpRequest(daemon.port(), "GET", "/krbnFcArboliteVexa/fcport", daemon.auth());
    const nlohmann::json list = nlohmann::json::parse(r.body, nullptr, false);
    if (list.is_object() && list.contains("FcPortList"))
        for (const nlohmann::json &p : list["FcPortList"])
            out[p["PortName"].get<std::string>()] = p["PhyPortHandle"].get<std::string>();
    return out;
}

ScratchDescription::ScratchDescription(const std::function<void(nlohmann::json &description)> &edit,
                                       const std::string &base)
{
    char dir[] = "/tmp/krbnfc-adapters-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    dir_ = dir;
    std::ifstream(base) >> description_;
    edit(description_);
    std::ofstream(path()) << description_.dump();
}

void ScratchDescription::change(const std::function<void(nlohmann::json &description)> &edit)
{
    edit(description_);
    const std::string next = path() + ".next";
    std::ofstream(next) << description_.dump();
    fs::rename(next, path());
}

ScratchDescription::~ScratchDescription()
{
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

bool generateDefaultHostImages(const std::string &dir, std::string &printed)
{
    const std::string command = std::string(FCM_SIM_IMAGEGEN) + " " + FCM_DEFAULT_HOST + " " + dir + " 2>&1";
    FILE *out = popen(command.c_str(), "r");
    if (out == nullptr)
        return false;
    printed.clear();
    char buf[256];
    while (fgets(buf, sizeof buf, out) != nullptr)
        printed += buf;
    return pclose(out) == 0;
}
