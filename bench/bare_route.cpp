// A bare Pistache route of the daemon's shape: the same endpoint options
// and two worker threads, GET /krbnFcArboliteVexa/fcport answering a fixed
// JSON body (the daemon's own reply, read from a file) with no credential
// check and no library call. Serves until SIGINT or SIGTERM.
//
// bench_bare_route <port> <body file>
#include <pistache/endpoint.h>
#include <pistache/router.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <string>

using namespace Pistache;

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s port body-file\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string body = ss.str();

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    Http::Endpoint endpoint(Address(Ipv4::any(), Port((uint16_t)atoi(argv[1]))));
    endpoint.init(Http::Endpoint::options().threads(2).flags(Tcp::Options::ReuseAddr));
    Rest::Router router;
    Rest::Routes::Get(router, "/krbnFcArboliteVexa/fcport",
                      [&body](const Rest::Request &, Http::ResponseWriter response) {
                          response.send(Http::Code::Ok, body, MIME(Application, Json));
                          return Rest::Route::Result::Ok;
                      });
    endpoint.setHandler(router.handler());
    endpoint.serveThreaded();
    int received = 0;
    while (sigwait(&signals, &received) != 0) {
    }
    endpoint.shutdown();
    return 0;
}
