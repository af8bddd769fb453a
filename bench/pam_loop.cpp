// PAM checks through the bridge, as the daemon makes one per request
// (Start, Authenticate, Acct_Mgmt, End), in a loop on a number of threads
// for a number of seconds. Prints "<checks per second> <failed checks>".
//
// bench_pam_loop <service> <user> <password file> <threads> <seconds>
#include "vmkuser_pam.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool check(const char *service, const char *user, const char *password)
{
    VmkuserPamHandle_t h = nullptr;
    if (VmkuserPam_Start(service, user, password, &h) != VMKUSER_STATUS_OK)
        return false;
    bool ok = VmkuserPam_Authenticate(h, 3) == VMKUSER_STATUS_OK && VmkuserPam_Acct_Mgmt(h, 3) == VMKUSER_STATUS_OK;
    VmkuserPam_End(h);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: %s service user password-file threads seconds\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[3]);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string password = ss.str();
    const int threads = atoi(argv[4]);
    const double seconds = atof(argv[5]);
    if (!in || threads < 1 || seconds <= 0) {
        fprintf(stderr, "%s: bad arguments\n", argv[0]);
        return 2;
    }

    std::atomic<bool> stop{false};
    std::atomic<long> done{0}, failed{0};
    std::vector<std::thread> pool;
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                if (!check(argv[1], argv[2], password.c_str()))
                    failed++;
                done++;
            }
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto &th : pool)
        th.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("%.1f %ld\n", (double)done.load() / elapsed, failed.load());
    return failed.load() == 0 ? 0 : 1;
}
