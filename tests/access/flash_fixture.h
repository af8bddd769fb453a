// Fixture of the flash, NVRAM and version tests: the common scratch root
// with short sleeps, the simulated driver pointed at a description built
// from tests/fixtures/access-flash.json (optionally changed by the test),
// and helpers to add faults and read the call trace and the state.
#pragma once

#include "sim_test_base.h"

class SimFixture : public SimTestBase {
protected:
    json desc_;

    // Instances of the base description, in enumeration order.
    enum { A_F0, A_F1, A_VPORT, K2_F0, K2_F1, C1_F0, T_F0, T_F1, T_F2, T_F3, C2_F0, K1_F0 };

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "access-flash";
        o.sleep_scale = "0.0001";
        make_root(o);
        if (HasFatalFailure())
            return;
        desc_ = fixture("access-flash.json");
        write_desc();
    }

    void write_desc() { use(desc_); }

    // The driver reads its description when the library loads: a new
    // fault unloads the library, and the next call loads it again (the
    // handles of a new open are the same).
    void add_fault(const json &rule)
    {
        desc_["faults"]["callbacks"].push_back(rule);
        write_desc();
        unload();
    }

    // A fault on callback `id` of `host` that starts after the calls the
    // load makes: the load is run once to count them.
    void fault_after_load(uint32_t id, uint64_t host, json rule)
    {
        clear_trace();
        unload();
        SDGetNumberOfAdapters();
        int n = count(id, host);
        rule["id"] = id;
        rule["host"] = host;
        desc_["faults"]["callbacks"].push_back({{"id", id}, {"host", host}, {"count", n}});
        desc_["faults"]["callbacks"].push_back(rule);
        write_desc();
        unload();
    }

    static uint32_t open(uint32_t instance) { return open_port(instance); }

    XovPdb *pdb(uint32_t instance)
    {
        if (!load_library_done)
            SDGetNumberOfAdapters();
        return xovfcapi_get_pdb_from_user_instance(instance);
    }

    // How often "fc <id> <host>" appears in the trace.
    int count(uint32_t id, uint64_t host)
    {
        std::string want = "fc " + std::to_string(id) + " " + std::to_string(host);
        int n = 0;
        for (const auto &l : trace_lines())
            n += l == want;
        return n;
    }
};
