// The D-Port test: both answer layouts, waiting for the switch, the
// failure answers, the result-code texts, the display and the
// command-line gate and run with their statuses.
#include <math.h>

#include "diag_fixture.h"
#include "hooks.h"

namespace {

// Runs the D-Port test against a simulated port whose answer is built byte by byte, then checks
// the decoded record, the printed report and the statuses of the command-line entry points. Every
// printed line goes through one sink into this shared list, which is searched by substring. Each
// test builds its port configuration, loads it, opens a device on it and switches on the D-Port
// option in the record's NVRAM image. To change the driver's behaviour midway, a test unloads,
// loads a new configuration and opens the handle again.
std::vector<std::string> g_lines;
// Stores a copy of the text, so the list does not depend on the printer's buffer.
void sink(const char *line) { g_lines.push_back(line); }

// Looks within one stored line at a time, so text that was printed in two calls is not found as a
// whole.
bool printed(const std::string &text)
{
    for (const std::string &l : g_lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

std::string hex(const std::vector<uint8_t> &b)
{
    std::string s;
    // Room for two digits, the space and the terminator.
    char two[4];
    for (uint8_t x : b) {
        snprintf(two, sizeof two, "%02x ", x);
        s += two;
    }
    return s;
}

// A response as the driver lays it out (version 1 from answer byte 8,
// version 2 the block), the switch fields most significant byte first.
std::vector<uint8_t> response(size_t size, uint8_t overall)
{
    std::vector<uint8_t> r(size, 0);
    // Writes consecutive bytes without a bounds check. The last one lands at offset 61, so size
    // must be at least 62; the callers use 64 and 72.
    auto put = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            r[at++] = b;
    };
    put(0, {0, 0, 0, 0x40});
    put(4, {7, 1});
    put(8, {0, 0, 0, 0x0f});
    put(12, {0, 0, 0x01, 0xa4}); // 420 ns
    put(16, {0, 0, 0x03, 0xe8}); // 1000 m
    // Three groups of type, result and a two-byte latency: electrical (1, 0x10), optical (2, 0x20)
    // and link traffic (4, 0x30). The closing 5 and 6 are two single-byte fields that check_common
    // reads back.
    put(20, {1, 1, 0, 0x10, 2, 1, 0, 0x20, 4, 1, 0, 0x30, 5, 6});
    put(36, {0, 0, 0, 9});
    // From here on come the error count and the adapter's own part: the overall result at 45, then
    // a type and result pair for each phase at 48, 52 and 60.
    put(45, {overall});
    put(48, {1, 1});
    put(52, {2, 1});
    put(60, {4, 1});
    return r;
}

// Adds to the diagnostics fixture a port with a prepared D-Port answer and a console sink.
// with_port edits the configuration, dport_dev loads it and opens the device, and check_common
// verifies the fields that both answer versions share.
class DPort : public DiagTest {
protected:
    void SetUp() override
    {
        DiagTest::SetUp();
        g_lines.clear();
        core_set_print_sinks(sink, sink);
    }
    void TearDown() override
    {
        core_set_print_sinks(nullptr, nullptr);
        // The hooks are process-wide, so a D-Port answer set by one test would otherwise still be
        // given in the next.
        diag_hooks() = DiagHooks();
        DiagTest::TearDown();
    }
    json with_port(json keys, json adapter_keys = json::object())
    {
        // Starts from a fresh base each time. A given key replaces the whole value under it, so
        // passing "dport" drops any entries of it that are not repeated.
        json d = base();
        for (auto it = keys.begin(); it != keys.end(); ++it)
            d["adapters"][1]["ports"][0][it.key()] = it.value();
        for (auto it = adapter_keys.begin(); it != adapter_keys.end(); ++it)
            d["adapters"][1][it.key()] = it.value();
        return d;
    }
    static std::vector<uint8_t> v2_block(uint8_t overall)
    {
        // Version 2 is longer and carries power words in tenths of a microwatt: 0x00fa is 250,
        // which is 25 uW. The adapter's transmit power equals the switch's receive power, so the
        // egress loss comes out as 0.
        std::vector<uint8_t> b = response(72, overall);
        b[40] = 0x00, b[41] = 0xfa; // switch receive power, 25 uW
        b[42] = 0x01, b[43] = 0xf4; // switch transmit power, 50 uW
        b[56] = 0x12, b[57] = 0x34;
        b[64] = 0x01, b[65] = 0xf4; // adapter receive power
        b[66] = 0x00, b[67] = 0xfa; // adapter transmit power
        return b;
    }
    CoreDevice *dport_dev(json port_keys = json::object(), json adapter_keys = json::object())
    {
        // The status word holds two mailbox values: 0x00054000 gives 0x4000 for Mbx1 from its low
        // half and 0x0005 for Mbx2 from its high half.
        json keys = {{"dport", {{"test_status", "0x00054000"}, {"results", hex(response(64, 1))},
                                {"results_v2", hex(v2_block(1))}}}};
        for (auto it = port_keys.begin(); it != port_keys.end(); ++it)
            keys[it.key()] = it.value();
        use(with_port(keys, adapter_keys));
        CoreDevice *d = open_dev(DPORT_PORT);
        // Must follow open_dev, which reads the NVRAM into the record and would overwrite the
        // option. Variable 132 is what CheckAdapterDPortOption reports.
        EXPECT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 132, 1), 0u);
        return d;
    }
    static void check_common(const DPortTestResult &r)
    {
        // Multi-byte fields stay in the order they arrived in, so this one is compared as bytes
        // and the others are swapped before comparing.
        const uint8_t size[4] = {0, 0, 0, 0x40};
        EXPECT_EQ(memcmp(&r.ResponseSize, size, 4), 0);
        EXPECT_EQ(r.SwitchPort, 7);
        EXPECT_EQ(r.SwitchTestResult, 1);
        EXPECT_EQ(swapint(r.RoundTripLinkLatency), 420u);
        EXPECT_EQ(swapint(r.LinkDistance), 1000u);
        EXPECT_EQ(r.ElectricalLoopbackTestType, 1);
        EXPECT_EQ(swapshort(r.ElectricalLoopbackMeasuredLatency), 0x10);
        EXPECT_EQ(r.OpticalLoopbackTestType, 2);
        EXPECT_EQ(swapshort(r.OpticalLoopbackTestMeasuredLatency), 0x20);
        EXPECT_EQ(r.LinkTrafficTestType, 4);
        EXPECT_EQ(swapshort(r.LinkTrafficTestMeasuredLatency), 0x30);
        EXPECT_EQ(r.EnTestResult, 5);
        EXPECT_EQ(r.EnTestResultBlockSize, 6);
        EXPECT_EQ(swapint(r.ErrorStats), 9u);
        EXPECT_EQ(r.HBAOveralTestResult, 1);
        EXPECT_EQ(r.HBAElectricalLoopbackTestType, 1);
        EXPECT_EQ(r.HBAOpticalLoopbackTestType, 2);
        EXPECT_EQ(r.HBALinkTrafficTestType, 4);
        EXPECT_EQ(r.HBALinkTrafficTestResult, 1);
        EXPECT_EQ(r.AdapterNumber, (uint32_t)DPORT_PORT);
        EXPECT_EQ(r.PortWWPN[7], 0x03);
        EXPECT_EQ(r.PortId[0], 0x02);
        // The time is 24 characters with a newline behind them, so the newline of EndTime is at
        // index 24.
        EXPECT_EQ(strlen(r.StartTime), 25u); // "Thu Mar 14 09:26:53 2024\n"
        EXPECT_EQ(r.EndTime[24], '\n');
    }
};

TEST_F(DPort, BothAnswerLayouts)
{
    CoreDevice *d = dport_dev();
    DPortTestResult r;
    memset(&r, 0, sizeof r);
    ASSERT_EQ(DPortDiagnosticTest(d, &r), &r);
    check_common(r);
    EXPECT_EQ(r.Mbx1, 0x4000);
    EXPECT_EQ(r.Mbx2, 0x0005);
    // The first version carries no power words; the field keeps the 0 from the memset.
    EXPECT_EQ(r.SwRxPower, 0);
    EXPECT_EQ(g_iDiagResult, 1);

    memset(&r, 0, sizeof r);
    ASSERT_EQ(DPortDiagnosticTestV2(d, &r), &r);
    check_common(r);
    EXPECT_EQ(r.Mbx1, 0x4000);
    EXPECT_EQ(swapshort(r.SwRxPower), 250);
    EXPECT_EQ(swapshort(r.SwTxPower), 500);
    EXPECT_EQ(swapshort(r.V2Word), 0x1234);
    EXPECT_EQ(swapshort(r.HBARxPower), 500);
    EXPECT_EQ(swapshort(r.HBATxPower), 250);
    // Without a record to fill, both versions answer null instead of the record's address.
    EXPECT_EQ(DPortDiagnosticTest(d, nullptr), nullptr);
    EXPECT_EQ(DPortDiagnosticTestV2(d, nullptr), nullptr);
}

TEST_F(DPort, SwitchNotReadyTenTimesFails)
{
    CoreDevice *d = dport_dev();
    unload();
    // The rule has no count, so every request 62 is answered with status 2 and the test can end
    // only by running out of attempts.
    use(with_fault(with_port({{"dport", {{"test_status", 1}}}}), {{"id", 62}, {"status", 2}}));
    clear_trace();
    // The old handle belongs to the configuration that was just unloaded, so the record needs a
    // new one.
    d->DeviceHandle = 0;
    ASSERT_EQ(SDOpenDevice(DPORT_PORT, &d->DeviceHandle), 0u);
    DPortTestResult r;
    memset(&r, 0, sizeof r);
    DPortDiagnosticTest(d, &r);
    EXPECT_EQ(r.HBAOveralTestResult, 71);
    EXPECT_EQ(g_iDiagResult, 71);
    EXPECT_EQ(sent(62), 10u);
}

// A paced run makes one attempt per call and leaves each wait for the
// switch to its caller: the attempts, the waits and the outcome are those
// of a run that waits itself.
TEST_F(DPort, PacedRunLeavesTheWaitsForTheSwitchToItsCaller)
{
    // The first version sends one more request after its start, to read the result: two refusals,
    // the start and the read make 4. The second version gets its result with the start, so the
    // same case takes 3. When the switch is never ready, each of the ten attempts is followed by a
    // wait of 5, the last one included, and one further call ends the run without a request.
    const struct {
        const char *what;
        bool v2;
        int notReady; // the first answers "switch not ready"; -1: all of them
        size_t requests;
        std::vector<uint32_t> waits;
        uint8_t overall;
    } cases[] = {
        // A passed start is read back after the test's own run of 90 s.
        {"first version, ready at once", false, 0, 2, {90}, 1},
        {"first version, ready at the third attempt", false, 2, 4, {5, 5, 90}, 1},
        {"first version, never ready", false, -1, 10, std::vector<uint32_t>(10, 5u), 71},
        {"second version, ready at the third attempt", true, 2, 3, {5, 5}, 1},
        {"second version, never ready", true, -1, 10, std::vector<uint32_t>(10, 5u), 71},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CoreDevice *d = dport_dev();
        const int id = c.v2 ? 79 : 62;
        unload();
        json rule = {{"id", id}, {"status", 2}};
        // With no count the fault applies to every request, which is the case marked -1.
        if (c.notReady >= 0)
            rule["count"] = c.notReady;
        use(with_fault(with_port({{"dport", {{"test_status", "0x00054000"}, {"results", hex(response(64, 1))},
                                             {"results_v2", hex(v2_block(1))}}}}),
                       rule));
        clear_trace();
        d->DeviceHandle = 0;
        ASSERT_EQ(SDOpenDevice(DPORT_PORT, &d->DeviceHandle), 0u);
        DPortTestResult r;
        // Cleared once for the whole run and not per call, since the paced calls build up the same
        // record.
        memset(&r, 0, sizeof r);
        const std::vector<uint32_t> waits = run_paced([&](ZeltaStatsPace *pace) {
            // run_paced does not clear Wait itself; a value left from the call before would be
            // counted as a new wait.
            pace->Wait = 0;
            // A failed ASSERT leaves only this lambda, so run_paced goes on with its next call.
            ASSERT_EQ(c.v2 ? DPortDiagnosticTestV2Paced(d, &r, pace) : DPortDiagnosticTestPaced(d, &r, pace), &r);
        });
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(sent(id), c.requests);
        EXPECT_EQ(r.HBAOveralTestResult, c.overall);
        EXPECT_EQ(g_iDiagResult, c.overall);
        EXPECT_EQ(strlen(r.StartTime), 25u);
        if (c.overall == 1)
            check_common(r);
    }
}

TEST_F(DPort, RefusedByTheFirmwareAndNoDPortOnTheSwitch)
{
    CoreDevice *d = dport_dev();
    unload();
    // The firmware's refusal comes with a status word that is still decoded: 0x00604005 splits
    // into 0x4005 and 0x60, and the display takes its reason from them.
    use(with_fault(with_port({{"dport", {{"test_status", "0x00604005"}}}}),
                   {{"id", 79}, {"status", 40}, {"answer", true}}));
    d->DeviceHandle = 0;
    ASSERT_EQ(SDOpenDevice(DPORT_PORT, &d->DeviceHandle), 0u);
    DPortTestResult r;
    memset(&r, 0, sizeof r);
    DPortDiagnosticTestV2(d, &r);
    EXPECT_EQ(r.Mbx1, 0x4005);
    EXPECT_EQ(r.Mbx2, 0x60);
    EXPECT_EQ(r.HBAOveralTestResult, 71);
    EXPECT_EQ(DisplayAdapterDPortDiagnosticResult(d, &r), 71u);
    EXPECT_TRUE(printed("SFP not supported WRAP capability"));

    // Only the first version's start goes through this hook. Its failure status becomes result 79,
    // apart from the general 71.
    diag_hooks().dport_v1 = [](uint32_t, uint32_t, void *) -> SDStatus { return 0x20000073; };
    memset(&r, 0, sizeof r);
    DPortDiagnosticTest(d, &r);
    EXPECT_EQ(r.HBAOveralTestResult, 79);
    EXPECT_EQ(g_iDiagResult, 79);
}

TEST_F(DPort, ResultCodeTexts)
{
    // The text and the process-wide result are separate: code 1 prints "Passed" but leaves 0.
    // 0x147 has 0x47, or 71, in its low byte and is treated as 71, while 300 has 44 there and is
    // unknown.
    struct Case {
        uint32_t code;
        const char *text;
        int32_t result;
    } cases[] = {{0, "Not Started", 73}, {1, "Passed", 0},    {2, "Skipped", 75},    {3, "Failed", 71},
                 {71, "Failed", 71},     {6, "Stopped", 77},  {59, "Timeout", 59},   {79, "Not SPTD", 79},
                 {115, "Mem Error", 115}, {300, "Unknown", 73}, {0x147, "Failed", 71}};
    for (const Case &c : cases) {
        char buf[20] = "";
        EXPECT_EQ(GetDportTestResult(c.code, buf, sizeof buf), buf);
        EXPECT_STREQ(buf, c.text) << c.code;
        EXPECT_EQ(g_iDiagResult, c.result) << c.code;
    }
    // Four bytes hold three characters and the terminator, so "Not Started" is cut to "Not".
    char small[4];
    GetDportTestResult(0, small, sizeof small);
    EXPECT_STREQ(small, "Not");
    EXPECT_EQ(GetDportTestResult(1, nullptr, 4), nullptr);
}

TEST_F(DPort, DisplayOfAPassedTestAndOfAFailedPhase)
{
    CoreDevice *d = dport_dev();
    DPortTestResult r;
    memset(&r, 0, sizeof r);
    DPortDiagnosticTestV2(d, &r);
    EXPECT_EQ(DisplayAdapterDPortDiagnosticResult(d, &r), 0u);
    EXPECT_TRUE(printed("Allowable Power Loss: 7.000000"));
    EXPECT_TRUE(printed("Cable Link Distance: 1000 meters"));
    EXPECT_TRUE(printed("Roundtrip Link Latency: 420 ns"));
    // 25 uW is -16.02 dBm; egress compares the adapter's transmit with the switch's receive.
    char want[128];
    // Built with the same conversion as the report, so the digits agree; 25 uW is 0.025 mW, the
    // unit that dBm is measured against.
    snprintf(want, sizeof want, "Egress Power: Tx: %lf dBm, Rx: %lf dBm, Diff: %lf dBm", 10 * log10(0.025), 10 * log10(0.025),
             0.0);
    EXPECT_TRUE(printed(want)) << want;

    g_lines.clear();
    // Result 3 alone would be a failure, 71. The mailbox pair 2 and 4 names a timeout, and that
    // reason decides the returned 59.
    r.HBAOveralTestResult = 3;
    r.Mbx1 = 0x0002;
    r.Mbx2 = 0x0004;
    EXPECT_EQ(DisplayAdapterDPortDiagnosticResult(d, &r), 59u);
    EXPECT_TRUE(printed("Reason: Test Timeout (0x4)"));
}

TEST_F(DPort, CommandLineRunStatusesAndTheStatusWordRestored)
{
    CoreDevice *d = dport_dev();
    // Fills in the status word first, so that the comparison after each run is made against a real
    // value.
    GetHBADevicePortStatus(d);
    uint32_t word = d->DeviceState;
    EXPECT_EQ(StartAdapterDPortDiagnosticsTest(d), 0u);
    EXPECT_EQ(d->DeviceState, word);
    EXPECT_EQ(diag_state(), 1u);
    EXPECT_EQ(g_iDiagResult, 0);
    EXPECT_EQ(CreateDPortDiagnosticThreadTest(d), 0u);
    EXPECT_EQ(d->DeviceState, word);

    // Each case changes one aspect of the port so that the run is turned down with its own status:
    // port and link state 72, the second link state 98, the current speed 75.
    struct Case {
        json keys;
        uint32_t rc;
    } cases[] = {
        {{{"port_state", 2}, {"link_state1", 2}}, 72},
        {{{"link_state2", 1}}, 98},
        {{{"current_speed", 16}}, 75},
    };
    for (const Case &c : cases) {
        unload();
        CoreDevice *x = dport_dev(c.keys);
        GetHBADevicePortStatus(x);
        uint32_t before = x->DeviceState;
        EXPECT_EQ(StartAdapterDPortDiagnosticsTest(x), c.rc) << c.keys.dump();
        // The returned status is also left in the process-wide result, and the status word is put
        // back on these failing runs too.
        EXPECT_EQ(g_iDiagResult, (int32_t)c.rc);
        EXPECT_EQ(x->DeviceState, before) << c.keys.dump();
    }
    unload();
    CoreDevice *off = dport_dev();
    // Only the option in the record's NVRAM image is switched off; the port itself is still able
    // to run the test, so 70 comes from the option.
    ASSERT_EQ(SDSetVariableValue(off->DeviceHandle, off->DeviceCurrentNVRAM, 132, 0), 0u);
    EXPECT_EQ(CheckAdapterDPortOption(off), 0u);
    EXPECT_EQ(StartAdapterDPortDiagnosticsTest(off), 70u);
    EXPECT_EQ(StartAdapterDPortDiagnosticsTest(nullptr), 8u);
}

TEST_F(DPort, CommandLineGate)
{
    CoreDevice *d = dport_dev();
    EXPECT_EQ(CheckAdapterDPortOption(d), 1u);
    EXPECT_EQ(RunDPortDiagnosticTest(d), 0u);
    EXPECT_TRUE(printed("Starting diagnostic port test of HBA 2 (ZF3202), please wait..."));
    // Changed in the record only, after a run that passed, so the new answer 286 can come from
    // nothing but the interface type.
    d->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(RunDPortDiagnosticTest(d), 286u);
    // The loop port's record was opened without the D-Port setup and is refused with 7.
    EXPECT_EQ(RunDPortDiagnosticTest(open_dev(LOOP_PORT)), 7u);
    EXPECT_EQ(RunDPortDiagnosticTest(nullptr), 8u);

    unload();
    CoreDevice *old_fw = dport_dev({}, {{"firmware_version", "8.04.00"}});
    EXPECT_EQ(RunDPortDiagnosticTest(old_fw), 18u);
    unload();
    // A different PCI identity on an otherwise capable port is enough for the gate to refuse it
    // with 49.
    json pci = {{"device", "0x7040"}, {"bus", "0x30"}, {"subvendor", "0x193D"}, {"subsystem", "0x3061"}};
    CoreDevice *mezz = dport_dev({}, {{"pci", pci}});
    EXPECT_EQ(RunDPortDiagnosticTest(mezz), 49u);
}

} // namespace
