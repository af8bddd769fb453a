// Starts a daemon binary on a free port under pam_wrapper with pam_matrix
// and its own scratch directory (its working directory in it), and stops it
// with a signal. The daemons of one test share its host (tests/own-host) on
// purpose: one /etc/hba.conf, one loopback and one set of the libraries'
// SysV semaphores, so that they meet on the cross-process locks as daemons
// of one machine do.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

#include <nlohmann/json.hpp>

// The longest a daemon's start-up may take: it initializes the library twice,
// which takes a sanitized daemon tens of seconds when many run at once.
constexpr int kDaemonStartSeconds = 120;

struct DaemonOptions {
    bool slowPam = false;   // authentication takes a second (requests in flight)
    bool unixPam = false;   // credentials pam_matrix refuses go on to the shipped pam_unix (its failure delay)
    bool waitReady = true;  // false: return at once, without waiting for the port
    bool logOn = false;     // DEBUG_LEVEL_OMIPROVIDER set
    unsigned short port = 0; // 0: pick a free one
    std::optional<std::string> portText; // FCM_DAEMON_PORT as written, in place of the port's number
    std::string adapters;    // adapter description; empty: the default one
    std::string hostName;    // host name in a UTS namespace of its own; empty: the machine's
    bool callTrace = false;  // the simulated driver's calls go to callTraceFile()
    bool shortWaits = false; // the libraries' waits a thousand times shorter
    std::string sleepScale;  // FCM_SLEEP_SCALE as written, in place of shortWaits' own
    unsigned descriptorLimit = 0; // the daemon's limit of open descriptors; 0: the test's own
    int bindError = 0;       // every bind() of the daemon fails with this errno (exit status 124 where it cannot be so)
    // Files of the library's data folder (name, contents): the daemon then
    // loads the access library from a folder of its own, whose data folder
    // holds them (the supported adapters list, payload files).
    std::map<std::string, std::string> dataFiles;
    bool bareRoot = false;   // the scratch root (FCM_ROOT) is an empty folder: no etc, tmp or var
    std::string hbaConf;     // the scratch root's etc/hba.conf before the start; empty: none
    std::string fcmRoot;     // FCM_ROOT in place of the scratch root (root() + "/fs")
};

class Daemon {
public:
    explicit Daemon(const std::string &binary, DaemonOptions options = {});
    ~Daemon();
    Daemon(const Daemon &) = delete;
    Daemon &operator=(const Daemon &) = delete;

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The processor time the daemon has used so far (user and system), in seconds.
    double cpuSeconds() const;
    // Its open descriptors now (the entries of /proc/<pid>/fd); -1 when they cannot be read.
    int openDescriptors() const;
    // Its resident memory now (VmRSS of /proc/<pid>/status), in KiB; -1 when it cannot be read.
    long residentKiB() const;
    unsigned short port() const { return port_; }
    const std::string &password() const { return password_; }
    const std::string &root() const { return root_; }
    std::string workDir() const { return root_ + "/work"; } // the daemon's working directory
    std::string auth() const;              // good Basic credentials of "demo"
    std::string rootAuth() const;          // good Basic credentials of "root" (user id 0)
    bool hostNameSet() const { return hostNameSet_; } // false: no UTS namespace here
    std::string syslogText() const;        // what the daemon sent to the system log
    std::string output() const;            // its stdout and stderr
    std::string callTraceFile() const { return root_ + "/sim.trace"; }
    std::string stateFile() const { return root_ + "/sim.state"; } // the simulated driver's state

    // Sends the signal and waits; the wait status, or -1 when it did not end.
    int stop(int signal, int timeoutSeconds = 30);
    // Waits for the daemon to end by itself; the wait status, or -1 (0: looks once).
    // A daemon that ended during its start answers the status of that end.
    int waitExit(int timeoutSeconds);
    // Sends a signal and returns at once.
    void signal(int signal) const;

private:
    bool launch(const std::string &binary, const DaemonOptions &options);

    std::string root_;
    std::string password_;
    unsigned short port_ = 0;
    pid_t pid_ = -1;
    int exitStatus_ = -1; // of a daemon that ended during its start
    bool hostNameSet_ = false;
};

std::string readFile(const std::string &path);
// How often `what` stands in `text`.
size_t countOf(const std::string &text, const std::string &what);
// A port no socket is bound to on any address now (until another takes it).
unsigned short freePort();
// A start of a process under pam_wrapper, one at a time on this machine.
// pam_wrapper takes a /tmp/pam.<letter> folder at each start: it looks for
// one no live process holds, then makes it, and goes on with it also when
// another process made it in between; two daemons started at once then read
// each other's service files and passwords. Made before the fork; the lock
// is held until the child has written its pid in its folder (or has ended).
class PamWrapperStart {
public:
    PamWrapperStart();
    ~PamWrapperStart();
    PamWrapperStart(const PamWrapperStart &) = delete;
    PamWrapperStart &operator=(const PamWrapperStart &) = delete;
    // Waits (10 s at most) until `child` holds its folder or has ended, and
    // lets the next start go; the child is left to be waited for.
    void started(pid_t child);

private:
    int lock_ = -1;
};
// True when a connection to 127.0.0.1 on the port is accepted; it returns
// once the daemon has ended that connection too.
bool acceptsConnections(unsigned short port);
// The library's host id of a host name: the reflected CRC-32, the register
// starting at 0, the result inverted.
uint32_t hostIdOf(const std::string &name);
// The HostHandle of this machine: hostIdOf its node name, in decimal.
std::string localHostHandle();
// The PhyPortHandle of every physical port of GET /fcport, by port name.
std::map<std::string, std::string> portHandlesOf(const Daemon &daemon);

// The end-to-end fixture's adapters (e2e-inventory.json, or the fixture
// `base` names) as `edit` changes them, in a scratch file removed at the end.
class ScratchDescription {
public:
    explicit ScratchDescription(const std::function<void(nlohmann::json &description)> &edit,
                                const std::string &base = FCM_FIXTURES_DIR "/e2e-inventory.json");
    ~ScratchDescription();
    ScratchDescription(const ScratchDescription &) = delete;
    ScratchDescription &operator=(const ScratchDescription &) = delete;
    std::string path() const { return dir_ + "/adapters.json"; }
    // The description changed again, written whole in one step: the
    // simulated driver reads it at its next open (a GET /host/sync).
    void change(const std::function<void(nlohmann::json &description)> &edit);

private:
    std::string dir_;
    nlohmann::json description_;
};

// Those adapters with fault rules of the simulated driver (its
// "faults"."callbacks").
class FaultyDescription : public ScratchDescription {
public:
    explicit FaultyDescription(const nlohmann::json &rules)
        : ScratchDescription([&](nlohmann::json &description) { description["faults"]["callbacks"] = rules; })
    {
    }
};

// Runs the simulated host's image generator over the default host, one
// update image per adapter into dir; true when it ended with status 0.
// printed receives what it wrote (standard error too).
bool generateDefaultHostImages(const std::string &dir, std::string &printed);
