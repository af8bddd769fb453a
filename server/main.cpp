// KrbnFcVexaDaemon: serves the REST routes under "/krbnFcArboliteVexa" on
// 0.0.0.0 port 39999 with two worker threads until SIGQUIT, SIGINT,
// SIGTERM or SIGHUP.
#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "Endpoint.h"
#include "api/ApiFrame.h"
#include "impl/AdapterInitializer.h"
#include "impl/KrbnFcAdapterApiImpl.h"
#include "impl/KrbnFcHostInfoApiImpl.h"
#include "impl/KrbnFcLunApiImpl.h"
#include "impl/KrbnFcPortApiImpl.h"
#include "impl/KrbnFcTargetApiImpl.h"

#include <fcm/seams.h>

#include <pistache/router.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <string>
#include <system_error>

using namespace Pistache;

namespace {

const uint16_t kDaemonPort = 39999;

// FCM_DAEMON_PORT replaces the port for tests; unset or empty, 39999. Decimal
// digits only (leading zeros allowed), 1 to 65535: no sign, blank or other
// base, which strtoul would take and wrap.
bool daemonPort(uint16_t &port)
{
    const char *env = getenv("FCM_DAEMON_PORT");
    if (env == nullptr || env[0] == '\0') {
        port = kDaemonPort;
        return true;
    }
    unsigned long value = 0;
    const char *c = env;
    for (; *c >= '0' && *c <= '9'; c++)
        if (value <= 65535)
            value = value * 10 + static_cast<unsigned long>(*c - '0');
    if (c == env || *c != '\0' || value == 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// The descriptors the daemon was started with beyond the standard three
// (scripts/run's lock among them) stay its own: no program it starts gets
// one, so none outlives the daemon holding them.
void keepInheritedDescriptors()
{
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return;
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == dirfd(dir))
            continue;
        const int flags = fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0)
            fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(dir);
}

// After a bind that failed as the port is in use: when nothing listens on
// the port but a connection of this host has it as its local port (any
// state), says so and how the host keeps the port for the daemon.
void explainPortHeldByConnection(uint16_t port)
{
    bool listening = false, connection = false;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        FILE *f = fopen(table, "re");
        if (f == nullptr)
            continue;
        char line[512];
        while (fgets(line, sizeof line, f) != nullptr) {
            // "  0: 0100007F:9C3F 00000000:0000 0A ...": the local address, the state.
            char local[64];
            unsigned state = 0;
            if (sscanf(line, "%*s %63s %*s %x", local, &state) != 2)
                continue; // the heading
            const char *colon = strrchr(local, ':');
            if (colon == nullptr || strtoul(colon + 1, nullptr, 16) != port)
                continue;
            (state == 0x0A ? listening : connection) = true;
        }
        fclose(f);
    }
    if (listening || !connection)
        return;
    fprintf(stderr,
            "KrbnFcVexaDaemon: nothing listens on port %u, a connection's local port holds it "
            "(ss -tan 'sport = :%u' shows it); it is free once that connection has gone (one in TIME-WAIT "
            "within a minute)\n",
            port, port);
    unsigned low = 0, high = 0;
    FILE *range = fopen("/proc/sys/net/ipv4/ip_local_port_range", "re");
    if (range == nullptr)
        return;
    const bool known = fscanf(range, "%u %u", &low, &high) == 2;
    fclose(range);
    if (!known || port < low || port > high)
        return;
    // The reserved ports are one list: the port is added to what it holds.
    char reserved[256] = "";
    if (FILE *f = fopen("/proc/sys/net/ipv4/ip_local_reserved_ports", "re")) {
        if (fgets(reserved, sizeof reserved, f) == nullptr)
            reserved[0] = '\0';
        reserved[strcspn(reserved, "\n")] = '\0';
        fclose(f);
    }
    fprintf(stderr,
            "KrbnFcVexaDaemon: port %u lies in the range Linux gives outgoing connections as their local "
            "ports (net.ipv4.ip_local_port_range %u-%u); keep it for the daemon by adding it to "
            "net.ipv4.ip_local_reserved_ports (as root: sysctl -w net.ipv4.ip_local_reserved_ports=%s%s%u), "
            "or set FCM_DAEMON_PORT to a port outside that range\n",
            port, low, high, reserved, reserved[0] != '\0' ? "," : "", port);
}

const int kShutdownSignals[] = {SIGQUIT, SIGINT, SIGTERM, SIGHUP};

// A shutdown signal came in (and waits, blocked) while the library started.
bool shutdownPending()
{
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0)
        return false;
    for (int sig : kShutdownSignals)
        if (sigismember(&pending, sig) == 1)
            return true;
    return false;
}

} // namespace

int main()
{
    keepInheritedDescriptors();

    // The four shutdown signals stay blocked in every thread; the main
    // thread takes them through the endpoint's poll once it serves, so no
    // worker is cut off inside the library. One that comes in while the
    // library starts ends the daemon as soon as that start returns.
    sigset_t signals;
    sigemptyset(&signals);
    for (int sig : kShutdownSignals)
        sigaddset(&signals, sig);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    uint16_t port = 0;
    if (!daemonPort(port)) {
        fprintf(stderr, "KrbnFcVexaDaemon: FCM_DAEMON_PORT is not a port number (a decimal number of 1 to 65535)\n");
        return 1;
    }

    // A scratch root gets the folders its host would have.
    std::string made, error;
    if (!fcm::make_root_folders(made, error)) {
        fprintf(stderr, "KrbnFcVexaDaemon: %s\n", error.c_str());
        return 1;
    }
    if (!made.empty())
        fprintf(stderr, "KrbnFcVexaDaemon: made %s in FCM_ROOT %s\n", made.c_str(), getenv("FCM_ROOT"));

    auto endpoint = std::make_unique<server::Endpoint>(Address(Ipv4::any(), Port(port)));
    auto router = std::make_shared<Rest::Router>();
    server::EndpointOptions options;
    options.threads = 2;
    options.reuseAddr = true;
    // A stop waits for the tests running, not for those waiting for their port.
    options.onStop = KRBN_FC_PRVDR_StopTests;
    try {
        endpoint->init(options);
    } catch (const std::exception &e) {
        fprintf(stderr, "KrbnFcVexaDaemon: cannot serve on 0.0.0.0:%u: %s\n", port, e.what());
        // Only a port in use can be one a connection holds.
        const auto *failed = dynamic_cast<const std::system_error *>(&e);
        if (failed != nullptr && failed->code() == std::errc::address_in_use)
            explainPortHeldByConnection(port);
        return 1;
    }

    LogInit();
    KRBN_FC_PRVDR_LoadZeltaLibrary(true);
    if (shutdownPending())
        return 0;

    server::impl::KrbnFcAdapterApiImpl adapterApi(router);
    adapterApi.initRoutes();
    server::impl::KrbnFcHostInfoApiImpl hostInfoApi(router);
    hostInfoApi.initRoutes();
    server::impl::KrbnFcPortApiImpl portApi(router);
    portApi.initRoutes();
    server::impl::KrbnFcTargetApiImpl targetApi(router);
    targetApi.initRoutes();
    server::impl::KrbnFcLunApiImpl lunApi(router);
    lunApi.initRoutes();

    server::common::AdapterInitializer &inventory = server::common::AdapterInitializer::instance();
    inventory.initialize();
    inventory.retrieveHostInfo();
    if (shutdownPending())
        return 0;

    endpoint->setHandler(*router);
    try {
        // The main thread serves until one of the four signals: then no
        // request starts (nor a test waiting for its port), the running
        // ones finish before the API objects go, and replies not yet
        // written (a refusal held for PAM's delay among them) go with their
        // connections.
        endpoint->serve(&signals);
    } catch (const std::exception &e) {
        fprintf(stderr, "KrbnFcVexaDaemon: cannot serve on 0.0.0.0:%u: %s\n", port, e.what());
        return 1;
    }
    endpoint.reset();
    return 0;
}
