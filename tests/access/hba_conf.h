// The registration of the access library for the tests of the SNIA library:
// each test runs in a host of its own (tests/own-host), whose /etc/hba.conf
// names this build's access library. The machine's /etc/hba.conf is never
// edited: where no such host can be made, these tests are skipped.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fcm/zastrel_ids.h"

namespace hba_conf {

inline const char *kConf = "/etc/hba.conf";

inline bool read_file(const std::string &path, std::string *out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

// True when the test runs in a host of its own.
inline bool own_host()
{
    const char *own = getenv("FCM_OWN_HOST");
    return own != nullptr && strcmp(own, "1") == 0;
}

// True when text has a line registering lib under our name.
inline bool registers(const std::string &text, const std::string &lib)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, path;
        if (fields >> name >> path && name == ZASTREL_HBA_LIBRARY_NAME && path == lib)
            return true;
    }
    return false;
}

inline const char *kNoOwnHost = "no host of its own here (tests/own-host): the access library is not registered "
                                "for the SNIA library, and the machine's /etc/hba.conf is not edited";

} // namespace hba_conf

// In a fixture's SetUp: skips the test without a host of its own, and fails
// it when that host's /etc/hba.conf does not name lib.
#define HBA_CONF_REQUIRE_REGISTERED(lib)                                                                               \
    do {                                                                                                               \
        if (!hba_conf::own_host())                                                                                     \
            GTEST_SKIP() << hba_conf::kNoOwnHost;                                                                      \
        std::string conf_text_;                                                                                        \
        ASSERT_TRUE(hba_conf::read_file(hba_conf::kConf, &conf_text_));                                                \
        ASSERT_TRUE(hba_conf::registers(conf_text_, lib)) << conf_text_;                                               \
    } while (0)
