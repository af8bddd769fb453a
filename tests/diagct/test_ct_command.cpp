// The CT ping and trace route over the simulated fabric: the daemon's
// command through the SNIA HBA API (the access library registered in the
// /etc/hba.conf of the test's own host), with the requests the fabric's rules accept only when
// they are right, and the command line's passes through the core.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "diag_fixture.h"
#include "hba_conf.h"

namespace {

// What the library sends and opens, seen on its way to the SNIA library.
struct Seen {
    std::vector<std::vector<uint8_t>> requests;
    std::vector<HBA_HANDLE> handles; // of each request
    int v1 = 0, opens = 0, closes = 0, one_second_waits = 0;
};
Seen g_seen;

template <typename Fn>
Fn next(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

HBA_STATUS HBA_SendCTPassThruV2(HBA_HANDLE h, HBA_WWN port, void *req, HBA_UINT32 req_len, void *rsp,
                                HBA_UINT32 *rsp_len)
{
    const uint8_t *q = static_cast<const uint8_t *>(req);
    g_seen.requests.emplace_back(q, q + req_len);
    g_seen.handles.push_back(h);
    return next<HBA_STATUS (*)(HBA_HANDLE, HBA_WWN, void *, HBA_UINT32, void *, HBA_UINT32 *)>("HBA_SendCTPassThruV2")(
        h, port, req, req_len, rsp, rsp_len);
}

HBA_STATUS HBA_SendCTPassThru(HBA_HANDLE h, void *req, HBA_UINT32 req_len, void *rsp, HBA_UINT32 rsp_len)
{
    const uint8_t *q = static_cast<const uint8_t *>(req);
    g_seen.requests.emplace_back(q, q + req_len);
    g_seen.handles.push_back(h);
    g_seen.v1++;
    return next<HBA_STATUS (*)(HBA_HANDLE, void *, HBA_UINT32, void *, HBA_UINT32)>("HBA_SendCTPassThru")(
        h, req, req_len, rsp, rsp_len);
}

uint32_t OSSSleep(uint32_t seconds)
{
    if (seconds == 1)
        g_seen.one_second_waits++;
    return next<uint32_t (*)(uint32_t)>("OSSSleep")(seconds);
}

HBA_HANDLE HBA_OpenAdapter(char *name)
{
    HBA_HANDLE h = next<HBA_HANDLE (*)(char *)>("HBA_OpenAdapter")(name);
    if (h != 0)
        g_seen.opens++;
    return h;
}

void HBA_CloseAdapter(HBA_HANDLE h)
{
    g_seen.closes++;
    next<void (*)(HBA_HANDLE)>("HBA_CloseAdapter")(h);
}

} // extern "C"

namespace {

const char *kPort = "21:00:00:0a:f5:c1:dd:01";

std::string hex(const std::vector<uint8_t> &b)
{
    std::string s;
    char t[4];
    for (uint8_t c : b) {
        snprintf(t, sizeof t, "%02x ", c);
        s += t;
    }
    return s;
}

std::vector<uint8_t> bytes(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> be32(uint32_t v) { return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}; }

class CtCommand : public DiagTest {
protected:
    bool loaded_ = false;
    char msg_[128];
    uint32_t ms_ = 0xFFFFFFFFu;

    // The fabric of the loop port: the configuration server pings and
    // traces the first target only when the request is right, traces the
    // second with no path, and rejects everything else.
    // The second target's pings are answered busy eleven times, then
    // accepted.
    static json fabric()
    {
        std::vector<uint8_t> t1 = wwn(kT1), t2 = wwn(kT2), port = wwn(kPort);
        std::vector<uint8_t> fixed = {0, 0, 0, 1, 0, 2, 0, 8};
        json rules = json::array();
        rules.push_back({{"gs_type", "0xFA"}, {"command", "0x0401"}, {"request", hex(bytes({fixed, t1}))},
                         {"accept", "00 00 00 00"}});
        rules.push_back({{"gs_type", "0xFA"}, {"command", "0x0401"}, {"request", hex(bytes({fixed, t2}))},
                         {"reject", {5, 0, 0}}, {"count", 11}});
        rules.push_back({{"gs_type", "0xFA"}, {"command", "0x0401"}, {"request", hex(bytes({fixed, t2}))},
                         {"accept", "00 00 00 00"}});
        std::vector<uint8_t> ftr = bytes({fixed, port, {0, 2, 0, 8}, t1});
        std::vector<uint8_t> paths(28, 0);
        paths = bytes({paths, be32(3)});
        for (uint32_t i = 0; i < 3; i++)
            paths = bytes({paths, std::vector<uint8_t>(8, (uint8_t)(0x10 + i)), be32(i + 1),
                           std::vector<uint8_t>(8, (uint8_t)(0x20 + i)), be32(0x100 + i),
                           std::vector<uint8_t>(8, (uint8_t)(0x30 + i)), be32(0x200 + i)});
        rules.push_back({{"gs_type", "0xFA"}, {"command", "0x0400"}, {"request", hex(ftr)}, {"accept", hex(paths)}});
        std::vector<uint8_t> ftr2 = bytes({fixed, port, {0, 2, 0, 8}, t2});
        rules.push_back({{"gs_type", "0xFA"}, {"command", "0x0400"}, {"request", hex(ftr2)},
                         {"accept", hex(std::vector<uint8_t>(32, 0))}});
        return rules;
    }

    void SetUp() override
    {
        DiagTest::SetUp();
        if (HasFatalFailure())
            return;
        with_fabric(fabric());
        g_seen = Seen();
        gHbaApiVersion = 2;
        diag_set_state(2);
        // The access library opens its event database there when loaded.
        ASSERT_EQ(mkdir((dir_ + "/tmp").c_str(), 0755), 0);
        HBA_CONF_REQUIRE_REGISTERED(XOVNLX_PATH);
        ASSERT_EQ(HBA_LoadLibrary(), (HBA_STATUS)HBA_STATUS_OK);
        loaded_ = true;
    }

    void TearDown() override
    {
        if (loaded_) {
            EXPECT_EQ(HBA_FreeLibrary(), (HBA_STATUS)HBA_STATUS_OK);
        }
        gHbaApiVersion = 2;
        DiagTest::TearDown();
    }

    void with_fabric(const json &rules)
    {
        json d = base();
        json &port = d["adapters"][0]["ports"][0];
        port["fabric"] = {{"ct", rules}};
        port["port_state"] = 0; // online in a fabric: CT requests go out
        port["topology"] = 4;
        use(d);
    }

    uint32_t command(CoreDevice *d, const char *wwpn, int32_t count, uint32_t type, uint32_t stop = 0)
    {
        memset(msg_, 'x', sizeof msg_);
        ms_ = 0xFFFFFFFFu;
        return DiagnosticsCTCommand(d, wwpn, count, stop, &ms_, msg_, sizeof msg_, type);
    }
};

TEST_F(CtCommand, PingRequestsBusyRejectsAndAccept)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    EXPECT_EQ(command(d, kT1, 3, 1), 0u);
    EXPECT_STREQ(msg_, "Success");
    EXPECT_LT(ms_, 60000u);
    ASSERT_EQ(g_seen.requests.size(), 3u);
    const std::vector<uint8_t> &r = g_seen.requests[0];
    ASSERT_EQ(r.size(), 36u);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 16),
              (std::vector<uint8_t>{0x01, 0, 0, 0, 0xFA, 0x01, 0, 0, 0x04, 0x01, 0x00, 0x01, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 24, r.begin() + 32), wwn(kT1));
    EXPECT_EQ(r[32], 0); // the token is a 16-bit number
    EXPECT_EQ(r[33], 0);
    // One adapter handle for the call, opened and closed once.
    EXPECT_EQ(g_seen.handles[0], g_seen.handles[2]);
    EXPECT_EQ(g_seen.opens, g_seen.closes);
    EXPECT_EQ(g_seen.v1, 0);

    // Six busy answers end the pass: five waits of a second in between,
    // each resend with the same token.
    g_seen = Seen();
    EXPECT_EQ(command(d, kT2, 1, 1), 209u);
    EXPECT_STREQ(msg_, "Failed");
    ASSERT_EQ(g_seen.requests.size(), 6u);
    EXPECT_EQ(g_seen.one_second_waits, 5);
    for (size_t i = 1; i < 6; i++)
        EXPECT_EQ(g_seen.requests[i], g_seen.requests[0]) << i;
    EXPECT_EQ(g_seen.opens, g_seen.closes);
    // Five more busy answers, then the accept within one pass.
    g_seen = Seen();
    EXPECT_EQ(command(d, kT2, 1, 1), 0u);
    EXPECT_EQ(g_seen.requests.size(), 6u);
    EXPECT_EQ(g_seen.one_second_waits, 5);
    EXPECT_STREQ(msg_, "Success");

    // Count 0 sends nothing and succeeds once the adapter was found.
    g_seen = Seen();
    EXPECT_EQ(command(d, kT1, 0, 1), 0u);
    EXPECT_STREQ(msg_, "Success");
    EXPECT_TRUE(g_seen.requests.empty());
}

// Paced, the command makes none of its waits before a resend: each call
// answers the second to wait, and the next goes on with the same request,
// its token and the resends it had, with the adapter opened again.
TEST_F(CtCommand, APacedCommandLeavesEachResendsWaitToItsCaller)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    uint32_t rc = 0xFFFFFFFFu;
    // Eleven busy answers: the first request's six sends, then five of
    // the second's before its accept.
    const std::vector<uint32_t> waits = run_paced([&](ZeltaStatsPace *pace) {
        rc = DiagnosticsCTCommandPaced(d, kT2, 2, 0, &ms_, msg_, sizeof msg_, 1, pace);
    });
    EXPECT_EQ(rc, 0u);
    EXPECT_STREQ(msg_, "Success");
    EXPECT_EQ(waits, std::vector<uint32_t>(10, 1));
    EXPECT_EQ(g_seen.one_second_waits, 0);
    ASSERT_EQ(g_seen.requests.size(), 12u);
    for (size_t i = 1; i < 6; i++)
        EXPECT_EQ(g_seen.requests[i], g_seen.requests[0]) << i;
    for (size_t i = 7; i < 12; i++)
        EXPECT_EQ(g_seen.requests[i], g_seen.requests[6]) << i;
    EXPECT_GE(g_seen.opens, 11); // once a call at least
    EXPECT_EQ(g_seen.opens, g_seen.closes);
}

// An abort made during a wait: the request being resent is finished, no
// request after it is sent.
TEST_F(CtCommand, AnAbortDuringAPacedWaitEndsTheCommandAfterItsRequest)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    uint32_t rc = 0xFFFFFFFFu;
    const std::vector<uint32_t> waits = run_paced([&](ZeltaStatsPace *pace) {
        if (pace->Waited == 1)
            diag_set_state(1);
        rc = DiagnosticsCTCommandPaced(d, kT2, 3, 0, &ms_, msg_, sizeof msg_, 1, pace);
    });
    EXPECT_EQ(rc, 209u);
    EXPECT_STREQ(msg_, "Failed");
    EXPECT_EQ(waits.size(), 5u);
    EXPECT_EQ(g_seen.requests.size(), 6u);
    EXPECT_EQ(g_seen.opens, g_seen.closes);
}

TEST_F(CtCommand, TraceRoute)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    EXPECT_EQ(command(d, kT1, 1, 2), 0u);
    EXPECT_STREQ(msg_, "Success");
    ASSERT_EQ(g_seen.requests.size(), 1u);
    const std::vector<uint8_t> &r = g_seen.requests[0];
    ASSERT_EQ(r.size(), 68u);
    EXPECT_EQ(r[10], 0x01); // 467 words
    EXPECT_EQ(r[11], 0xD3);
    EXPECT_EQ(std::string(r.begin() + 48, r.begin() + 56), "Zastrel ");
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 56, r.end()), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0}));

    // The path list itself, through the SNIA handle.
    HBA_HANDLE h = HBA_OpenAdapter(const_cast<char *>("zastrel-xovnativefc-0"));
    if (h == 0) {
        char name[256] = {};
        uint32_t index = 0;
        ASSERT_EQ(SDGetHBAAPIIndexUsingNLXIndex(0, &index, d->DevicePortProperty.WWPN), 0u);
        ASSERT_EQ(HBA_GetAdapterName(index, name), (HBA_STATUS)HBA_STATUS_OK);
        h = HBA_OpenAdapter(name);
    }
    ASSERT_NE(h, 0u);
    CtPathList *paths = nullptr;
    ASSERT_EQ(CTGetTraceRoutePath(h, wwn(kT1).data(), &paths), 0u);
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(paths->PathCount, 3u);
    uint32_t i = 0;
    for (CtPathEntry *e = paths->First; e != nullptr; e = e->Next, i++) {
        EXPECT_EQ(e->FabricWWN[0], 0x10 + i);
        EXPECT_EQ(e->DomainId[3], i + 1);
        EXPECT_EQ(e->IngressPortNumber, 0x100 + i);
        EXPECT_EQ(e->EgressPortName[7], 0x30 + i);
        EXPECT_EQ(e->EgressPortNumber, 0x200 + i);
    }
    EXPECT_EQ(i, 3u);
    CoreFreeCtPathList(paths);
    // No path: a failure.
    EXPECT_EQ(CTGetTraceRoutePath(h, wwn(kT2).data(), &paths), CORE_FAIL);
    EXPECT_EQ(paths, nullptr);
    HBA_CloseAdapter(h);
    EXPECT_EQ(command(d, kT2, 1, 2), 210u);
    EXPECT_STREQ(msg_, "Failed");
}

TEST_F(CtCommand, StatusesMessagesAndApiVersions)
{
    CoreDevice *none = open_dev(P2P_PORT, true);
    CoreDevice *d = open_dev(LOOP_PORT, true);
    struct Case {
        CoreDevice *dev;
        const char *wwpn;
        uint32_t rc;
        const char *text;
    } cases[] = {
        {nullptr, kT1, 8, "Unable to find matching adapter port."},
        {none, kT1, 206, "Unable to find any target device."},
        {d, nullptr, 207, "Invalid target WWPN!"},
        {d, "50:0a:zz", 207, "Invalid World Wide Port Name!"},
        {d, "50:0a:f5:c1:00:00:ee:01", 208,
         "Unable to send CT command on selected target device (LUN 0 not available)."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(command(c.dev, c.wwpn, 1, 1), c.rc) << c.text;
        EXPECT_STREQ(msg_, c.text);
        EXPECT_EQ(ms_, 0xFFFFFFFFu);
    }
    auto flags = target(d, kT1)->TargetAgentFlags;
    target(d, kT1)->TargetAgentFlags = 0;
    EXPECT_EQ(command(d, kT1, 1, 1), 206u);
    EXPECT_STREQ(msg_, "Target 50:0a:f5:c1:00:00:d1:01 is offline");
    EXPECT_TRUE(g_seen.requests.empty());
    EXPECT_EQ(g_seen.opens, 0);
    target(d, kT1)->TargetAgentFlags = flags; // online again

    // The HBA API versions.
    gHbaApiVersion = 1;
    EXPECT_EQ(command(d, kT1, 2, 1), 0u);
    EXPECT_EQ(g_seen.v1, 2);
    EXPECT_EQ(command(d, kT1, 1, 2), 0u) << "the trace route reads the port's name with either version";
    EXPECT_EQ(g_seen.v1, 3);
    gHbaApiVersion = 3;
    g_seen.requests.clear();
    EXPECT_EQ(command(d, kT1, 1, 1), 209u);
    EXPECT_EQ(command(d, kT1, 1, 2), 210u);
    EXPECT_TRUE(g_seen.requests.empty());
    EXPECT_EQ(g_seen.opens, g_seen.closes);
}

TEST_F(CtCommand, CommandLinePasses)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    DiagParam p;
    memset(&p, 0, sizeof p);
    p.TestCount = 2;
    size_t before = sent(32);
    // The core's ping counts a reject as carried: both targets pass.
    RWBufferTestResult *list = DiagnosticsCTPingTest(d, &p);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->Next, nullptr);
    EXPECT_EQ(memcmp(list->TargetWWPN, wwn(kT1).data(), 8), 0);
    EXPECT_EQ(list->Status, 0);
    EXPECT_STREQ(list->ResultText, "Success");
    EXPECT_EQ(list->LinkFailures, 0); // the counters did not move
    EXPECT_STREQ(list->Next->ResultText, "Success");
    EXPECT_EQ(sent(32) - before, 4u); // two pings of each target
    FreeRWBufferTestResultList(list);
    gDiagRWBufferTestResultList = nullptr;

    // The second target has no path: its trace route fails.
    list = DiagnosticsCTFabricTraceRouteTest(d, &p);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->ResultText, "Success");
    ASSERT_NE(list->Next, nullptr);
    EXPECT_EQ(list->Next->ResultCode, -9);
    EXPECT_EQ(std::string(list->Next->Message).rfind("Unable to send CT FTR to target (0x", 0), 0u);
    FreeRWBufferTestResultList(list);
    gDiagRWBufferTestResultList = nullptr;

    target(d, kT2)->TargetAgentFlags = 0;
    InitializeUserDiagnosticsTable(1);
    AddUserDiagnosticsData("TC", "4");
    AddUserDiagnosticsData("TI", "2");
    before = sent(32);
    EXPECT_EQ(RunCTPingTest(d), 0u);
    EXPECT_EQ(g_TotalRun, 2);
    EXPECT_EQ(sent(32) - before, 2u * 4u);
    EXPECT_EQ(gDiagRWBufferTestResultList, nullptr);
    EXPECT_EQ(RunCTFabricTraceRouteTest(nullptr), 8u);
    EXPECT_EQ(RunCTPingTest(open_dev(P2P_PORT, true)), 46u);
    ASSERT_EQ(AddDeviceToDisableList(wwn(kT1).data(), 0), 0u);
    ASSERT_EQ(AddDeviceToDisableList(wwn(kT2).data(), 1), 0u);
    EXPECT_EQ(RunCTFabricTraceRouteTest(d), 45u);
}

} // namespace
