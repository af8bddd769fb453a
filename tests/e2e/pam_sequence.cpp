// Runs whole PAM sessions of the bridge one after the other on one thread:
// for each "user:password" argument after the service, Start,
// Authenticate, Acct_Mgmt and End. Prints one line per session, "<user>
// <status>" (0, or the first failing status), then "modules <n>": how many
// mappings of the service's module are left once every session ended.
#include "vmkuser_pam.h"

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <string>

namespace {

int session(const char *service, const std::string &user, const std::string &password)
{
    VmkuserPamHandle_t h = nullptr;
    int rc = VmkuserPam_Start(service, user.c_str(), password.c_str(), &h);
    if (rc != VMKUSER_STATUS_OK)
        return rc;
    rc = VmkuserPam_Authenticate(h, 3);
    if (rc == VMKUSER_STATUS_OK)
        rc = VmkuserPam_Acct_Mgmt(h, 3);
    int end = VmkuserPam_End(h);
    return rc != VMKUSER_STATUS_OK ? rc : end;
}

int mappings_of(const char *module)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int n = 0;
    while (std::getline(maps, line))
        if (line.find(module) != std::string::npos)
            n++;
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s service module user:password...\n", argv[0]);
        return 2;
    }
    for (int i = 3; i < argc; i++) {
        std::string arg = argv[i];
        size_t colon = arg.find(':');
        std::string user = arg.substr(0, colon);
        std::string password = colon == std::string::npos ? "" : arg.substr(colon + 1);
        printf("%s %d\n", user.c_str(), session(argv[1], user, password));
    }
    printf("modules %d\n", mappings_of(argv[2]));
    return 0;
}
