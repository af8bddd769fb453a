// Diagnostic entry points over the simulated adapters of diag-ports.json:
// the ELS echo loop and its counters, the RDP request, the default test
// settings, the read/write buffer list handed over, the abort, the D-Port
// refusals and runs, link status.
#include <atomic>
#include <chrono>
#include <thread>

#include "../../src/diag/diag.h"
#include "fc_fixture.h"

namespace {

const char *const kLoop = "21:00:00:0a:f5:c1:dd:01";  // 8G, two targets
const char *const kPtp = "21:00:00:0a:f5:c1:dd:02";   // 8G, no targets
const char *const kDport = "21:00:00:0a:f5:c1:dd:03"; // 32G, D-Port results
const char *const kEchoPeer = "50:00:00:0a:f5:c1:e0:01";
const char *const kRejectPeer = "50:00:00:0a:f5:c1:e0:02";

class Diag : public FcTest {
  protected:
    // Every port gets the same four rules: an echo for port ID 0xFFFFFD, an echo for kEchoPeer, a
    // reject for kRejectPeer, and an accept for command 0x18 that depends on the exact request
    // bytes. A delay_ms above 0 also slows callback 32, which the timing test uses to give each
    // echo a measurable length.
    static json desc(int delay_ms = 0)
    {
        json d = fixture("diag-ports.json");
        json els = json::array({
            {{"command", "0x10"}, {"port_id", "0xFFFFFD"}, {"echo", true}},
            {{"command", "0x10"}, {"wwpn", kEchoPeer}, {"echo", true}},
            {{"command", "0x10"}, {"wwpn", kRejectPeer}, {"reject", json::array({9, "0x2a", 0})}},
            {{"command", "0x18"},
             {"port_id", "0xFFFFFE"},
             {"request", "00 00 00 0c 00 00 00 03 00 00 00 04 00 02 01 00"},
             {"accept", "de ad be ef 01 02 03 04"}},
        });
        // The rules go on all ports, so a test may pick any port for an echo and the outcome
        // depends only on the destination.
        for (auto &a : d["adapters"])
            for (auto &p : a["ports"])
                p["fabric"] = {{"els", els}};
        if (delay_ms > 0)
            d["faults"] = {{"callbacks", json::array({{{"id", 32}, {"delay_ms", delay_ms}}})}};
        return d;
    }

    void SetUp() override
    {
        FcTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failed base set-up has to
        // be looked for before going on.
        if (HasFatalFailure())
            return;
        // The base class has already chosen its own description; init_over unloads the access
        // library so that the simulated driver reads this one instead.
        init_over(desc());
    }

    static ElsEchoTestResult fresh()
    {
        // The echo test adds to the counters in the record, so each exact count needs a zeroed
        // start.
        ElsEchoTestResult r;
        memset(&r, 0, sizeof(r));
        return r;
    }
};

TEST_F(Diag, EchoCountsAndAddressTypes)
{
    ZeltaDevice *p = port(kDport);
    // Type 2 takes the destination from the name, while type 3 succeeds even with "not a name", so
    // it does not use the text. Types 1 and 7 fail with 2 but still count both frames as sent. A
    // count of -1 runs 100 frames. The reject case gives 135 as return code and 196 as status, so
    // the two must not be mixed up.
    struct Case {
        int32_t count;
        uint16_t type;
        const char *dest;
        uint32_t rc, sent, received, status;
        const char *message;
    } cases[] = {
        {3, 2, kEchoPeer, 0, 3, 3, 0, "Success"},
        {2, 3, "not a name", 0, 2, 2, 0, "Success"},
        {2, 1, kEchoPeer, 2, 2, 0, 196, "ECHO ELS test Failed !!"},
        {2, 7, kEchoPeer, 2, 2, 0, 196, "ECHO ELS test Failed !!"},
        {2, 2, kRejectPeer, 135, 2, 0, 196, "ECHO ELS test Failed !!"},
        {-1, 2, kEchoPeer, 0, 100, 100, 0, "Success"},
    };
    for (const Case &c : cases) {
        ElsEchoTestResult r = fresh();
        EXPECT_EQ(c.rc, ZELTA_DiagnosticsEchoElsTest(p, c.dest, c.count, 0, c.type, &r)) << c.type << c.dest;
        EXPECT_EQ(c.sent, r.FrameSent);
        EXPECT_EQ(c.received, r.FrameReceived);
        EXPECT_EQ(c.status, r.ElsEchoTestStatus);
        EXPECT_EQ(c.status, r.Status);
        EXPECT_EQ(c.rc, r.ReturnCode);
        EXPECT_STREQ(c.message, r.ElsEchoTestMessage);
        // The response length adds up over the run at 256 bytes a frame: 3 frames give 768 and 100
        // give 25600. The product uses the frames sent, which equals those received in the cases
        // that get here.
        if (c.received != 0) {
            EXPECT_EQ(c.sent * 256, r.ResponseLength);
        }
        // The state ends at 3 after failed runs as well as good ones.
        EXPECT_EQ(3u, diag_state());
    }
    // The counters add to what the record holds.
    ElsEchoTestResult r = fresh();
    // 10 already in the record plus 1 frame sent gives 11. A caller that reuses a record gets
    // running totals.
    r.FrameSent = 10;
    EXPECT_EQ(0u, ZELTA_DiagnosticsEchoElsTest(p, kEchoPeer, 1, 0, 2, &r));
    EXPECT_EQ(11u, r.FrameSent);
}

TEST_F(Diag, EchoNothingSentAndStopOnError)
{
    ZeltaDevice *p = port(kDport);
    ElsEchoTestResult r;
    // The 0xAB pattern makes any write visible. A count of 0 succeeds without touching a byte, and
    // an unknown port returns its error just as quietly, so the caller must not read the record
    // after either.
    memset(&r, 0xAB, sizeof(r));
    ElsEchoTestResult before = r;
    EXPECT_EQ(0u, ZELTA_DiagnosticsEchoElsTest(p, kEchoPeer, 0, 0, 2, &r));
    EXPECT_EQ(0, memcmp(&before, &r, sizeof(r)));
    EXPECT_EQ(3u, diag_state());
    ZeltaDevice other = stranger();
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_DiagnosticsEchoElsTest(&other, kEchoPeer, 3, 0, 2, &r));
    EXPECT_EQ(0, memcmp(&before, &r, sizeof(r)));

    r = fresh();
    // The fourth argument is 1, which ends the run at the first error: 5 frames asked for, 1 sent.
    // With 0 there, the reject case of the table above sends both of its 2 frames.
    EXPECT_EQ(135u, ZELTA_DiagnosticsEchoElsTest(p, kRejectPeer, 5, 1, 2, &r));
    EXPECT_EQ(1u, r.FrameSent);
    EXPECT_EQ(0u, r.FrameReceived);
    EXPECT_EQ(196u, r.Status);
}

TEST_F(Diag, EchoElapsedTimeCountsTheWaitAndAbortStopsIt)
{
    // Set before init_over so that the freshly loaded library finds it in the environment.
    setenv("FCM_SLEEP_SCALE", "1", 1);
    init_over(desc(150));
    ZeltaDevice *p = port(kDport);
    ElsEchoTestResult r = fresh();
    EXPECT_EQ(0u, ZELTA_DiagnosticsEchoElsTest(p, kEchoPeer, 1, 0, 2, &r));
    // The callback is delayed by 150 ms; the limit of 140 leaves 10 ms for timer rounding.
    EXPECT_GE(r.ElapsedTime, 140u);

    r = fresh();
    // Left alone, a count of -1 would send 100 frames of at least 150 ms, about 15 seconds. The
    // abort after 400 ms leaves time for two or three. The limit of 20 frames, about 3 seconds,
    // leaves room for a slow machine and still proves an early stop.
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ZELTA_AbortDiagTest(nullptr, 0);
    });
    // An aborted run returns 0, so the code alone does not tell it from a complete one; the frame
    // count does.
    EXPECT_EQ(0u, ZELTA_DiagnosticsEchoElsTest(p, kEchoPeer, -1, 0, 2, &r));
    stopper.join();
    EXPECT_GE(r.FrameSent, 1u);
    EXPECT_LT(r.FrameSent, 20u);
}

TEST_F(Diag, TwoEchoTestsAtOnceKeepTheirOwnResults)
{
    // The two runs differ in port, peer, count and outcome, so a counter or status shared between
    // them would show in at least one record.
    ZeltaDevice *a = port(kDport);
    ZeltaDevice *b = port(kLoop);
    ElsEchoTestResult ra = fresh(), rb = fresh();
    // 99 is neither expected code, so a result that was never assigned cannot pass. Codes and
    // records are read only after both joins, which is what makes the plain variables usable
    // across threads.
    uint32_t ca = 99, cb = 99;
    std::thread ta([&] { ca = ZELTA_DiagnosticsEchoElsTest(a, kEchoPeer, 20, 0, 2, &ra); });
    std::thread tb([&] { cb = ZELTA_DiagnosticsEchoElsTest(b, kRejectPeer, 7, 0, 2, &rb); });
    ta.join();
    tb.join();
    EXPECT_EQ(0u, ca);
    EXPECT_EQ(20u, ra.FrameReceived);
    EXPECT_EQ(135u, cb);
    EXPECT_EQ(7u, rb.FrameSent);
    EXPECT_EQ(0u, rb.FrameReceived);
}

TEST_F(Diag, RdpPayloadAndResponse)
{
    uint8_t resp[64];
    // The accept brings 8 bytes. The 0xEE fill proves that byte 8 became 0 through the call and
    // was not 0 before.
    memset(resp, 0xEE, sizeof(resp));
    uint32_t size = sizeof(resp);
    ASSERT_EQ(0u, ZELTA_DiagnosticsRDPTest(port(kDport), resp, &size));
    const uint8_t want[8] = {0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4};
    EXPECT_EQ(0, memcmp(want, resp, 8));
    EXPECT_EQ(0, resp[8]); // cleared over the size given
    // An accept fills the room given: the access library reports the
    // caller's length, not the payload's.
    EXPECT_EQ(sizeof(resp), size);
    EXPECT_EQ(3u, diag_state());
    ZeltaDevice other = stranger();
    EXPECT_EQ(8u, ZELTA_DiagnosticsRDPTest(&other, resp, &size));
    // Another port ID in the payload: no rule answers, LS_RJT.
    ZeltaDevice copy = *port(kDport);
    // The names stay as they were, so the port is still found, but the request is built from the
    // record given and no longer equals the bytes listed in desc(). The caller's record thus
    // decides what goes on the wire, not only which port is used.
    copy.DevicePortProperty.PortId[2] = 0x55;
    size = sizeof(resp);
    EXPECT_EQ(0x200000B0u, ZELTA_DiagnosticsRDPTest(&copy, resp, &size));
}

TEST_F(Diag, DefaultsFollowTheChipKind)
{
    // The 8G port gets loopback type 2 and the 32G port type 3. The record comes back by value
    // with no status beside it, so an unknown port can be told only by a record of all zeros.
    DiagParam d8 = ZELTA_ResetToDefaultSettings(port(kLoop), 0);
    EXPECT_EQ(10u, d8.TestCount);
    EXPECT_EQ(1u, d8.TestIncrement);
    EXPECT_EQ(2u, d8.LoopbackType);
    EXPECT_EQ(8, d8.DataSize);
    DiagParam d32 = ZELTA_ResetToDefaultSettings(port(kDport), 1);
    EXPECT_EQ(3u, d32.LoopbackType);
    ZeltaDevice other = stranger();
    DiagParam none = ZELTA_ResetToDefaultSettings(&other, 0);
    DiagParam zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(0, memcmp(&zero, &none, sizeof(zero)));
}

TEST_F(Diag, ReadWriteBufferListSurvivesTheNextTest)
{
    diag_set_state(2);
    DiagParam params = ZELTA_ResetToDefaultSettings(port(kLoop), 1);
    // One pass keeps the test short; the default count is 10.
    params.TestCount = 1;
    const uint8_t pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    memcpy(params.DataPattern, pattern, 8);
    RWBufferTestResult *first = ZELTA_DiagnosticsReadWriteBufferTest(port(kLoop), &params);
    ASSERT_NE(nullptr, first);
    // The pattern is also copied into the global CustomizedDataPattern, so it outlives the call
    // and the next test's pattern replaces it.
    EXPECT_EQ(0, memcmp(pattern, CustomizedDataPattern, 8));
    RWBufferTestResult *second = ZELTA_DiagnosticsReadWriteBufferTest(port(kLoop), &params);
    ASSERT_NE(nullptr, second);
    // The first list is still the caller's to read and free.
    EXPECT_NE(0, first->TargetWWPN[0] | first->TargetWWPN[7]);
    ZELTA_FreeRWBufferTestResultList(first);
    ZELTA_FreeRWBufferTestResultList(second);
    ZeltaDevice other = stranger();
    EXPECT_EQ(nullptr, ZELTA_DiagnosticsReadWriteBufferTest(&other, &params));

    LoopbackTestResult none = ZELTA_DiagnosticsLoopBackTest(&other, &params);
    LoopbackTestResult zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(0, memcmp(&zero, &none, sizeof(zero)));
}

// The D-Port option starts switched off in this description; a test that needs a run has to call
// enable() first.
class DPortApi : public Diag {
  protected:
    // Writes NVRAM variable 132 through the live record, 1 for on and 0 for off. Call it after
    // init_over, because a reload builds the live records anew.
    void enable(const char *wwpn, uint32_t value = 1)
    {
        CoreDevice *d = live(wwpn);
        // ASSERT ends only this helper; the test itself goes on after a failed write.
        ASSERT_EQ(0u, SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 132, value));
    }
};

TEST_F(DPortApi, RefusalsInTheirOrder)
{
    json d = desc();
    // Gives the D-Port adapter a test result to report, so the cases that are not refused have
    // something to fill the record with.
    d["adapters"][1]["ports"][0]["dport"] = {{"test_status", "0x00054000"}};
    init_over(d);
    enable(kDport);
    // State and speed are changed in copies of this record, and the entry points judge the copy
    // they are given. The port of the simulated driver stays as it was.
    ZeltaDevice base = *port(kDport);
    // The speed values are codes, not gigabits: 16 is the 10G case and refused, while 22 and 32
    // are 16G and 20G and run. The last case is both down and slow and gives 130, so the port
    // state is checked before the speed.
    struct Case {
        const char *what;
        uint8_t state;
        uint32_t speed;
        uint32_t want;
    } cases[] = {
        {"down", 0, 50, 130}, {"1G", 1, 1, 131},   {"8G", 1, 8, 131},    {"10G", 1, 16, 131},
        {"16G", 1, 22, 0},    {"20G", 1, 32, 0},   {"down and slow", 0, 8, 130},
    };
    for (const Case &c : cases) {
        ZeltaDevice r = base;
        r.DevicePortProperty.PortState = c.state;
        r.DevicePortProperty.PortSpeed = c.speed;
        for (int v2 = 0; v2 < 2; ++v2) {
            DPortTestResult rec;
            // The 0x77 fill shows that a refusal clears the whole record and does not just return
            // early.
            memset(&rec, 0x77, sizeof(rec));
            uint32_t got = v2 ? ZELTA_DiagnosticDPortTestV2(&r, &rec) : ZELTA_DiagnosticDPortTestEX(&r, &rec);
            if (c.want != 0) {
                EXPECT_EQ(c.want, got) << c.what << v2;
                DPortTestResult zero;
                memset(&zero, 0, sizeof(zero));
                EXPECT_EQ(0, memcmp(&zero, &rec, sizeof(rec))) << c.what;
            } else {
                // 0x03 is the last byte of kDport's name, so the record was filled for the right
                // port.
                EXPECT_EQ(0x03, rec.PortWWPN[7]) << c.what << v2;
            }
        }
    }
    // The option comes before the port state; the family before the option.
    enable(kDport, 0);
    // The port is down but the code is 129, not 130, so the option is looked at first. The 8G
    // port, whose option was never enabled, gives 38 and not 129, so the family is looked at
    // before the option.
    ZeltaDevice down = base;
    down.DevicePortProperty.PortState = 0;
    DPortTestResult rec;
    EXPECT_EQ(129u, ZELTA_DiagnosticDPortTestEX(&down, &rec));
    EXPECT_EQ(38u, ZELTA_DiagnosticDPortTestV2(port(kLoop), &rec));
    ZeltaDevice other = stranger();
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_DiagnosticDPortTestEX(&other, &rec));
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_DiagnosticDPortTestV2(&other, &rec));
    // Three answers are possible: 1 for on, 0 for off and 0xFFFFFFFF for a port that is not found.
    // A plain test for nonzero would take the last one for on.
    EXPECT_EQ(0xFFFFFFFFu, ZELTA_CheckAdapterDPortOption(&other));
    EXPECT_EQ(0u, ZELTA_CheckAdapterDPortOption(port(kDport)));
    enable(kDport);
    EXPECT_EQ(1u, ZELTA_CheckAdapterDPortOption(port(kDport)));
}

TEST_F(DPortApi, RunFillsTheRecordAndTheCopy)
{
    enable(kDport);
    DPortTestResult rec;
    memset(&rec, 0, sizeof(rec));
    // This form delivers the result twice, in the caller's record and by value, and both must
    // agree byte for byte.
    DPortTestResult copy = ZELTA_DiagnosticDPortTest(port(kDport), &rec);
    EXPECT_EQ(0x03, rec.PortWWPN[7]);
    EXPECT_EQ(0, memcmp(&rec, &copy, sizeof(rec)));
    ZeltaDevice other = stranger();
    // With no status returned, the all-zero copy is the only sign that the port was not found.
    DPortTestResult none = ZELTA_DiagnosticDPortTest(&other, &rec);
    DPortTestResult zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(0, memcmp(&zero, &none, sizeof(zero)));
}

TEST_F(DPortApi, VirtualPortIsRefusedFirst)
{
    // The virtual port exists only in the base description, so the library is loaded again over
    // that one.
    init_over(base());
    DPortTestResult rec;
    // Both the option and the link could be objected to here as well; 29 shows that the virtual
    // port is recognized before them.
    EXPECT_EQ(29u, ZELTA_DiagnosticDPortTestEX(port(kV32), &rec));
    EXPECT_EQ(29u, ZELTA_DiagnosticDPortTestV2(port(kV32), &rec));
    EXPECT_EQ(38u, ZELTA_DiagnosticDPortTestEX(port(kP8), &rec));
    // stranger() returns a temporary whose address cannot be taken directly. The unique_ptr holds
    // a copy until the end of the full expression, which covers the call.
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_ConfigureAdapterDPortSettings(&*std::make_unique<ZeltaDevice>(stranger()), 1, 0));
}

TEST_F(Diag, LinkStatusOfAPort)
{
    // The list belongs to the caller and goes back through the library's own free function.
    LinkStatusEntry *list = ZELTA_GetLinkStatus(port(kLoop));
    ASSERT_NE(nullptr, list);
    ZELTA_FreeLinkStatusResultList(list);
    ZeltaDevice other = stranger();
    EXPECT_EQ(nullptr, ZELTA_GetLinkStatus(&other));
}

// A port no device carries the names of (one a refresh kept that the driver
// did not answer for) has nothing done, which is no success.
TEST_F(Diag, SfpDataOfAnUnknownPortIsNotFound)
{
    uint8_t buf[512];
    ZeltaDevice other = stranger();
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_GetSFPData(&other, buf));
    uint32_t elapsed = 0;
    char msg[64];
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_DiagnosticsFCPingTest(&other, kEchoPeer, 1, 0, &elapsed, msg, sizeof(msg)));
    // A malformed name gives 2 on a port that has targets, while a well-formed name on the port
    // without targets gives 139.
    EXPECT_EQ(2u, ZELTA_DiagnosticsFCPingTest(port(kLoop), "nonsense", 1, 0, &elapsed, msg, sizeof(msg)));
    EXPECT_EQ(139u, ZELTA_DiagnosticsFCPingTest(port(kPtp), kEchoPeer, 1, 0, &elapsed, msg, sizeof(msg)));
}

} // namespace

namespace {

// The loop port's live record as a port of another chip kind and firmware:
// the entry points take both from it.
class DiagKinds : public Diag {
  protected:
    // Changes the library's live record in place, so the next entry point sees the new kind
    // without a reload. The change lasts until the library is initialized again, which SetUp does
    // for each test.
    static void as_kind(uint16_t device_id, const char *firmware)
    {
        CoreDevice *d = live(kLoop);
        d->DeviceChipProperty.DeviceId = device_id;
        // Clearing the field first removes the tail of a longer old version and supplies the
        // terminator that the copy below leaves out. The text must be shorter than the field.
        memset(d->DeviceNodeProperty.FirmwareVersion, 0, sizeof(d->DeviceNodeProperty.FirmwareVersion));
        memcpy(d->DeviceNodeProperty.FirmwareVersion, firmware, strlen(firmware));
    }
};

TEST_F(DiagKinds, DefaultsOfChipKind15)
{
    as_kind(ZDEV_CNA_10G_B, "5.02.00");
    // Makes sure the device ID really maps to kind 15, so that a wrong default below cannot be
    // blamed on the set-up.
    ASSERT_EQ(15u, CoreGetKZPType(live(kLoop)));
    DiagParam d = ZELTA_ResetToDefaultSettings(port(kLoop), 0);
    EXPECT_EQ(512, d.DataSize);
    EXPECT_EQ(0u, d.LoopbackType);
    EXPECT_EQ(10u, d.TestCount);
    // Test kinds 1 and 2 hold the frame at 128 bytes.
    for (uint32_t kind : {1u, 2u}) {
        d = ZELTA_ResetToDefaultSettings(port(kLoop), kind);
        EXPECT_EQ(128, d.DataSize) << kind;
        EXPECT_EQ(0u, d.LoopbackType) << kind;
    }
    // Kind 13 is below 15: the older chips' mode.
    as_kind(ZDEV_CNA_GEN1, "5.02.00");
    ASSERT_EQ(13u, CoreGetKZPType(live(kLoop)));
    d = ZELTA_ResetToDefaultSettings(port(kLoop), 0);
    EXPECT_EQ(2u, d.LoopbackType);
    EXPECT_EQ(8, d.DataSize);
}

// Chip kinds 13 and 15 take the converged counters when their firmware has
// them (the loss-of-signal count stays 0 there), every other port the FC ones.
TEST_F(DiagKinds, LinkStatusChoosesTheConvergedCountersByFirmware)
{
    // The first two counters read 1 and 2 from either source, so only the loss-of-signal count
    // tells them apart: 0 for the converged counters, 3 for the FC ones. The same two chips with
    // 4.10.00 give 3, and so does the 32G chip with 5.02.00: chip and firmware must both fit.
    struct Case {
        uint16_t device;
        const char *firmware;
        uint32_t loss_of_signal;
    } cases[] = {
        {ZDEV_CNA_10G_B, "5.02.00", 0}, {ZDEV_CNA_GEN1, "5.02.00", 0}, {ZDEV_CNA_10G_B, "4.10.00", 3},
        {ZDEV_CNA_GEN1, "4.10.00", 3},  {ZDEV_32G_F1, "5.02.00", 3},
    };
    for (const Case &c : cases) {
        as_kind(c.device, c.firmware);
        LinkStatusEntry *list = ZELTA_GetLinkStatus(port(kLoop));
        ASSERT_NE(nullptr, list) << c.device << " " << c.firmware;
        EXPECT_EQ(1u, list->lLinkFailureCount) << c.device << " " << c.firmware;
        EXPECT_EQ(2u, list->lLossOfSyncCount) << c.device << " " << c.firmware;
        EXPECT_EQ(c.loss_of_signal, list->lLossOfSignalCount) << c.device << " " << c.firmware;
        ZELTA_FreeLinkStatusResultList(list);
    }
}

// The CT command's own codes reach the caller unchanged; a port that is not
// in the device list runs nothing.
TEST_F(Diag, CtCommandPassesItsCodesThrough)
{
    // The messages are checked along with the codes because the caller gets both. A well-formed
    // name on a port without targets gives 206, a malformed one 207, and a name that is none of
    // the port's targets 208.
    struct Case {
        const char *what;
        const char *wwpn;
        const char *target;
        uint32_t command, want;
        const char *message;
    } cases[] = {
        {"no targets", kPtp, "50:0a:f5:c1:00:00:d1:01", 1, 206, "Unable to find any target device."},
        {"bad name", kLoop, "nonsense", 1, 207, "Invalid World Wide Port Name!"},
        {"no such target", kLoop, kEchoPeer, 2, 208,
         "Unable to send CT command on selected target device (LUN 0 not available)."},
    };
    // The one-call form and the paced one (which asks for no wait here).
    auto run = [](bool paced, ZeltaDevice *device, const char *target, uint32_t command, uint32_t *elapsed,
                  char *msg, uint32_t size) {
        if (!paced)
            return ZELTA_DiagnosticsCTCommand(device, target, 1, 0, elapsed, msg, size, command);
        // Zeroed because the paced form carries its progress in this record between calls. A
        // nonzero Wait would ask the caller to wait and call again; these refusals finish in one
        // call.
        ZeltaStatsPace pace = {};
        const ZeltaStatus st =
            ZELTA_DiagnosticsCTCommandPaced(device, target, 1, 0, elapsed, msg, size, command, &pace);
        EXPECT_EQ(0u, pace.Wait);
        return st;
    };
    for (bool paced : {false, true}) {
        SCOPED_TRACE(paced ? "paced" : "one call");
        for (const Case &c : cases) {
            char msg[128];
            // Filled without a terminator, so the string comparison holds only if the call writes
            // its own.
            memset(msg, 'x', sizeof(msg));
            // 77 must survive: a refused command leaves the elapsed time alone.
            uint32_t elapsed = 77;
            // Reset on each pass, so that the 3 expected below comes from this call and not from
            // the one before.
            diag_set_state(0);
            EXPECT_EQ(c.want, run(paced, port(c.wwpn), c.target, c.command, &elapsed, msg, sizeof(msg))) << c.what;
            EXPECT_STREQ(c.message, msg) << c.what;
            EXPECT_EQ(77u, elapsed) << c.what;
            EXPECT_EQ(3u, diag_state()) << c.what;
        }
        ZeltaDevice other = stranger();
        char msg[16] = "untouched";
        uint32_t elapsed = 0;
        // For an unknown port the state stays 0 and the message is kept, whereas the refusals
        // above move the state to 3 and write a message.
        diag_set_state(0);
        EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, run(paced, &other, kEchoPeer, 1, &elapsed, msg, sizeof(msg)));
        EXPECT_STREQ("untouched", msg);
        EXPECT_EQ(0u, diag_state());
    }
}

TEST_F(DPortApi, MezzanineIsRefusedBeforeTheOption)
{
    json d = desc();
    // These two PCI IDs are what turns the adapter into a mezzanine card; they have to be in the
    // description before the load.
    d["adapters"][1]["pci"]["subvendor"] = "0x193D";
    d["adapters"][1]["pci"]["subsystem"] = "0x3061";
    init_over(d);
    ZeltaDevice r = *port(kDport);
    // With the port up, the link state cannot be the reason for the refusal.
    r.DevicePortProperty.PortState = 1;
    DPortTestResult rec;
    memset(&rec, 0x77, sizeof(rec));
    // D-Port mode is off: the mezzanine refusal comes first.
    EXPECT_EQ(38u, ZELTA_DiagnosticDPortTestEX(&r, &rec));
    DPortTestResult zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(0, memcmp(&zero, &rec, sizeof(rec)));
    EXPECT_EQ(38u, ZELTA_DiagnosticDPortTestV2(&r, &rec));
    EXPECT_TRUE(logged("FC_DiagnosticsDPortTestEX() : Not supported on Mezz Adapter"));
}

// EX looks at the primary and the first three alternate boot targets, V2 at
// every boot entry: only the fourth alternate set lets EX run and stops V2.
TEST_F(DPortApi, BootTargetsBeyondTheThirdAlternateStopOnlyV2)
{
    json d = desc();
    json &flash = d["adapters"][1]["flash"];
    // The layout gains a region with code 21, and the blob names the same code to give it content.
    // Both must be in place before init_over, when the driver reads the description.
    flash["flt"]["regions"].push_back({{"code", 21}, {"attr", 2}, {"start", "0x3F3000"}, {"size", "0x000200"}});
    flash["blobs"] = json::array({{{"region", 21}, {"content", {{"kind", "nvram"}, {"hex", "4b 5a 50 20 01 00 00 00"}}}}});
    init_over(d);
    ZeltaDevice r = *port(kDport);
    r.DevicePortProperty.PortState = 1;
    HbaParamsInfo boot;
    memset(&boot, 0, sizeof(boot));
    // The settings are read first and then changed, so the write below alters only the fields
    // meant here.
    ASSERT_EQ(0u, ZELTA_GetBootDeviceInfo(&r, &boot, 0));
    boot.DisableBIOS = 0;
    const uint8_t name[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0xa0, 4};
    memcpy(boot.Alt4BootPortName, name, 8);
    ASSERT_EQ(0u, ZELTA_SetBootDeviceInfo(&r, &boot));

    // Comes after the boot settings are written, so the option is on whatever that write did to
    // the NVRAM.
    enable(kDport);
    DPortTestResult rec;
    memset(&rec, 0, sizeof(rec));
    EXPECT_EQ(0u, ZELTA_DiagnosticDPortTestEX(&r, &rec));
    EXPECT_EQ(0x03, rec.PortWWPN[7]);
    // Filled again so that the 0 checked after the V2 refusal cannot be left over from the EX run.
    memset(&rec, 0x77, sizeof(rec));
    EXPECT_EQ(132u, ZELTA_DiagnosticDPortTestV2(&r, &rec));
    EXPECT_EQ(0, rec.PortWWPN[7]);

    // The third alternate stops both.
    memset(boot.Alt4BootPortName, 0, 8);
    memcpy(boot.Alt3BootPortName, name, 8);
    ASSERT_EQ(0u, ZELTA_SetBootDeviceInfo(&r, &boot));
    enable(kDport);
    EXPECT_EQ(132u, ZELTA_DiagnosticDPortTestEX(&r, &rec));
    EXPECT_EQ(132u, ZELTA_DiagnosticDPortTestV2(&r, &rec));
    EXPECT_TRUE(logged("FC_DiagnosticsDPortTestEX() : DPort Diagnostic test is not allowed in BFS mode"));
}

} // namespace
