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

using namespace Pistache;

namespace {

const uint16_t kDaemonPort = 39999;

// FCM_DAEMON_PORT replaces the port for tests; unset, 39999.
bool daemonPort(uint16_t &port)
{
    const char *env = getenv("FCM_DAEMON_PORT");
    if (env == nullptr || env[0] == '\0') {
        port = kDaemonPort;
        return true;
    }
    char *end = nullptr;
    unsigned long value = strtoul(env, &end, 10);
    if (*end != '\0' || value == 0 || value > 65535)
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
        fprintf(stderr, "KrbnFcVexaDaemon: FCM_DAEMON_PORT is not a port number\n");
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
    try {
        endpoint->init(options);
    } catch (const std::exception &e) {
        fprintf(stderr, "KrbnFcVexaDaemon: cannot serve on 0.0.0.0:%u: %s\n", port, e.what());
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
        // request starts, the running ones finish before the API objects
        // go, and replies not yet written (a refusal held for PAM's delay
        // among them) go with their connections.
        endpoint->serve(&signals);
    } catch (const std::exception &e) {
        fprintf(stderr, "KrbnFcVexaDaemon: cannot serve on 0.0.0.0:%u: %s\n", port, e.what());
        return 1;
    }
    endpoint.reset();
    return 0;
}
