// A test fixture for the access library against the simulated driver: the
// common scratch root with its tmp directory, a description made from a
// fixture file, and the call trace read as lines.
#pragma once

#include <string.h>

#include "sim_test_base.h"

namespace accesstest {

using nlohmann::json;

// A 16-bit field of a record, in host order.
inline uint16_t word(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

class AccessSim : public SimTestBase {
protected:
    void start(const std::string &fixture_name)
    {
        RootOptions o;
        o.tmp_dir = true;
        make_root(o);
        if (HasFatalFailure())
            return;
        use(fixture(fixture_name));
    }

    static uint32_t open(uint32_t instance) { return open_port(instance); }

    std::vector<std::string> trace() const { return trace_lines(); }

    size_t count_calls(const std::string &prefix) const
    {
        size_t n = 0;
        for (const auto &l : trace())
            if (l.rfind(prefix, 0) == 0)
                n++;
        return n;
    }
};

} // namespace accesstest
