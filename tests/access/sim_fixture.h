// Fixture of the access tests that query ports of the simulated driver:
// the common scratch root without a call trace, and a description made
// from the fixture file each test class names.
#pragma once

#include "sim_test_base.h"

class SimLibTest : public SimTestBase {
protected:
    virtual const char *fixture_name() const = 0;

    void SetUp() override
    {
        RootOptions o;
        o.trace = false;
        make_root(o);
        if (HasFatalFailure())
            return;
        use(base());
    }

    json base() const { return fixture(fixture_name()); }

    static uint32_t open(uint32_t instance) { return open_port(instance); }
};

// Collects the library's trace lines of one block (mask 0x6).
class TraceCapture {
public:
    TraceCapture()
    {
        saved_ = xov_debug;
        xov_debug = XOV_DBG_TRACE | XOV_DBG_ERR;
        testing::internal::CaptureStderr();
    }
    std::string text()
    {
        if (!done_) {
            text_ = testing::internal::GetCapturedStderr();
            xov_debug = saved_;
            done_ = true;
        }
        return text_;
    }
    ~TraceCapture() { text(); }

private:
    uint32_t saved_ = 0;
    bool done_ = false;
    std::string text_;
};
