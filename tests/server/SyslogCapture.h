// Captures what the code under test sends to the system log: this test
// program defines the C library's syslog entry points itself.
#pragma once

#include <string>
#include <vector>

struct SyslogLine {
    int priority; // without the facility
    std::string text;
};

std::vector<SyslogLine> takeSyslog();
std::string syslogIdent();
