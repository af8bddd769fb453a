// The library's two log routines, hooked so the tests see every line.
#include <dlfcn.h>

#include "edif_fixture.h"

std::vector<std::string> &edif_log_lines()
{
    static std::vector<std::string> lines;
    return lines;
}

extern "C" uint32_t WEXOOSSLogMessage(int32_t type, const char *text)
{
    using Fn = uint32_t (*)(int32_t, const char *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "WEXOOSSLogMessage"));
    edif_log_lines().push_back(text != nullptr ? text : "");
    return real != nullptr ? real(type, text) : 0;
}

extern "C" uint32_t OSSLogMessage(int32_t type, const char *text)
{
    using Fn = uint32_t (*)(int32_t, const char *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "OSSLogMessage"));
    edif_log_lines().push_back(text != nullptr ? text : "");
    return real != nullptr ? real(type, text) : 0;
}
