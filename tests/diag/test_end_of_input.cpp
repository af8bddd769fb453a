// The command-line test loops with standard input at its end, as a
// script's or a service's is: no key will ever come, so a continuous run
// ends as its abort key would end it, and a counted run makes its passes.
#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "diag_fixture.h"
#include "time_bound.h"

namespace {

class EndOfInput : public DiagTest {
protected:
    int saved_in_ = -1;

    void SetUp() override
    {
        DiagTest::SetUp();
        if (HasFatalFailure())
            return;
        saved_in_ = dup(0);
        int null = open("/dev/null", O_RDONLY);
        ASSERT_GE(null, 0);
        dup2(null, 0);
        close(null);
    }

    void TearDown() override
    {
        if (saved_in_ >= 0) {
            dup2(saved_in_, 0);
            close(saved_in_);
        }
        DiagTest::TearDown();
    }
};

TEST_F(EndOfInput, ContinuousRunsEndCountedRunsMakeTheirPasses)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    struct Case {
        const char *name;
        uint32_t table;                // the diagnostics table's kind
        std::function<void()> run;     // the command-line loop
        int32_t continuous;            // passes of a test count of 0
    } cases[] = {
        // The loopback reads the keyboard before its pass, the others after it.
        {"loopback", 2, [&] { DiagnosticsLoopbackTest(d); }, 0},
        {"read/write buffer", 1, [&] { RunDiagnosticsRwBufferTest(d); }, 1},
        {"FC ping", 1, [&] { RunFCPingTest(d); }, 1},
    };
    for (const Case &c : cases) {
        // A test count of 4 by 2 makes 2 passes.
        for (const auto &[count, passes] : {std::pair<const char *, int32_t>{"0", c.continuous}, {"4", 2}}) {
            InitializeUserDiagnosticsTable(c.table);
            AddUserDiagnosticsData("TC", count);
            AddUserDiagnosticsData("TI", "2");
            diag_set_state(2);
            g_TotalRun = 0;
            within_seconds(120, c.name, c.run);
            EXPECT_EQ(passes, g_TotalRun) << c.name << " TC " << count;
        }
    }

    // The link status shows the port's line once a round.
    static std::vector<std::string> shown;
    core_set_print_sinks([](const char *l) { shown.push_back(l); }, [](const char *l) { shown.push_back(l); });
    for (const auto &[polls, rounds] : {std::pair<const char *, size_t>{"0", 1}, {"3", 3}}) {
        AddUserDataForLinkStatus("AP", polls);
        AddUserDataForLinkStatus("SR", "0");
        AddUserDataForLinkStatus("LF", "N/A");
        shown.clear();
        within_seconds(120, "link status", [&] { EXPECT_EQ(StartGetLinkStatus(d), 0u); });
        size_t n = 0;
        for (const std::string &l : shown)
            n += l.rfind("21:00:00:0a:f5:c1:dd:01 ", 0) == 0;
        EXPECT_EQ(rounds, n) << "AutoPoll " << polls;
    }
    core_set_print_sinks(nullptr, nullptr);
}

} // namespace
