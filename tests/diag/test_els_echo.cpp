// The command-line ELS echo test over the simulated fabric: frames and
// their payloads, the answers' lengths, the destination address, the
// options and the destination list.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "diag_fixture.h"

namespace {

struct EchoCall {
    FcAddress addr;
    std::vector<uint8_t> payload;
};
std::vector<EchoCall> g_echo_calls;
uint32_t g_answer_short_by = 0; // bytes the answer lacks

} // namespace

extern "C" uint32_t CoreSendElsEcho(uint32_t handle, uint16_t port, const FcAddress *dest, const uint8_t *request,
                                    uint32_t request_len, uint8_t *response, uint32_t *response_len)
{
    g_echo_calls.push_back({*dest, std::vector<uint8_t>(request, request + request_len)});
    using Fn = uint32_t (*)(uint32_t, uint16_t, const FcAddress *, const uint8_t *, uint32_t, uint8_t *, uint32_t *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "CoreSendElsEcho"));
    uint32_t st = real(handle, port, dest, request, request_len, response, response_len);
    if (st == 0 && response_len != nullptr && *response_len >= g_answer_short_by)
        *response_len -= g_answer_short_by;
    return st;
}

namespace {

const char *kSwitch = "10:00:00:0a:f5:c1:ee:01";

class ElsEcho : public DiagTest {
protected:
    void SetUp() override
    {
        DiagTest::SetUp();
        if (HasFatalFailure())
            return;
        g_echo_calls.clear();
        g_answer_short_by = 0;
        json d = base();
        // The first target echoes, so does the fabric controller; the
        // switch is an element of the fabric.
        d["adapters"][0]["ports"][0]["fabric"] = {
            {"els",
             {{{"command", "0x10"}, {"wwpn", kT1}, {"echo", true}},
              {{"command", "0x10"}, {"port_id", "0xFFFFFD"}, {"echo", true}}}},
            {"ct",
             {{{"gs_type", "0xFA"}, {"command", "0x0101"},
               {"accept", "00 00 00 01 10 00 00 0a f5 c1 ee 01 00 00 00 00"}}}}};
        d["adapters"][0]["ports"][0]["port_state"] = 0; // online in a fabric
        d["adapters"][0]["ports"][0]["topology"] = 4;
        use(d);
        diag_set_state(2);
        bEchoPingTest = 1;
        InitializeUserDiagnosticsTable(6);
    }
    void TearDown() override
    {
        FreeDiagnosticsElsEchoPingTestResultList();
        FreeDiagnosticsElsEchoPingList();
        bEchoPingTest = 0;
        DiagTest::TearDown();
    }

    static DiagParam record(const char *dest, int32_t size)
    {
        DiagParam p;
        memset(&p, 0, sizeof p);
        p.DataSize = size;
        p.PatternType = 5;
        memset(p.DataPattern, 0xA5, 8);
        memcpy(p.DestinationWWN, wwn(dest).data(), 8);
        return p;
    }
};

TEST_F(ElsEcho, FramesOfEachPayloadSize)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    struct Case {
        int32_t size;
        size_t frames;
        size_t length;
    } cases[] = {{8, 1, 8}, {251, 1, 251}, {252, 1, 252}, {600, 2, 252}, {2048, 8, 252}};
    for (const Case &c : cases) {
        g_echo_calls.clear();
        FreeDiagnosticsElsEchoPingTestResultList();
        DiagParam p = record(kT1, c.size);
        ElsEchoResult *list = DiagnosticsElsEchoPingTest(d, nullptr, &p);
        ASSERT_NE(list, nullptr) << c.size;
        ASSERT_EQ(g_echo_calls.size(), c.frames) << c.size;
        uint32_t seq = 1;
        for (ElsEchoResult *e = list; e != nullptr; e = e->Next, seq++) {
            EXPECT_EQ(e->Status, 0u) << c.size;
            EXPECT_STREQ(e->StatusText, "Success");
            EXPECT_EQ(e->Sequence, seq);
            EXPECT_EQ(e->FramesSent, 1u);
            EXPECT_EQ(e->FramesReceived, 1u);
            EXPECT_EQ(e->ResponseBytes, c.length + 4);
            EXPECT_EQ(e->PayloadSize, (uint32_t)c.size);
        }
        EXPECT_EQ(seq - 1, c.frames);
        for (const EchoCall &call : g_echo_calls) {
            ASSERT_EQ(call.payload.size(), c.length);
            EXPECT_EQ(std::vector<uint8_t>(call.payload.begin(), call.payload.begin() + 4),
                      (std::vector<uint8_t>{0x10, 0, 0, 0}));
            EXPECT_EQ(call.payload[4], 0xA5);
            EXPECT_EQ(call.payload.back(), 0xA5);
            EXPECT_EQ(call.addr.AddressType, SD_FC_ADDRESS_PORT_NAME);
            EXPECT_EQ(memcmp(call.addr.Name, wwn(kT1).data(), 8), 0);
        }
    }
}

TEST_F(ElsEcho, AnswersAndDestinations)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    // A short answer is received but wrong.
    g_answer_short_by = 2;
    DiagParam p = record(kT1, 8);
    ElsEchoResult *list = DiagnosticsElsEchoPingTest(d, nullptr, &p);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Status, 197u);
    EXPECT_STREQ(list->StatusText, "Error ");
    EXPECT_EQ(list->FramesReceived, 1u);
    EXPECT_EQ(list->ResponseBytes, 6u + 4u);
    FreeDiagnosticsElsEchoPingTestResultList();
    g_answer_short_by = 0;

    // The switch is addressed as the fabric controller.
    g_echo_calls.clear();
    p = record(kSwitch, 8);
    list = DiagnosticsElsEchoPingTest(d, nullptr, &p);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(g_echo_calls.size(), 1u);
    EXPECT_EQ(g_echo_calls[0].addr.AddressType, SD_FC_ADDRESS_PORT_ID);
    EXPECT_EQ(std::vector<uint8_t>(g_echo_calls[0].addr.Name, g_echo_calls[0].addr.Name + 3),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFD}));
    EXPECT_EQ(list->Status, 0u);
    FreeDiagnosticsElsEchoPingTestResultList();

    // An unknown destination: the send is rejected.
    p = record("50:0a:f5:c1:00:00:99:01", 8);
    list = DiagnosticsElsEchoPingTest(d, nullptr, &p);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Status, 196u);
    EXPECT_STREQ(list->StatusText, "Failed");
    EXPECT_EQ(list->FramesReceived, 0u);
    EXPECT_EQ(g_bDiagErr, 1);

    EXPECT_EQ(DiagnosticsElsEchoPingTest(nullptr, nullptr, &p), nullptr);
    EXPECT_EQ(g_iDiagResult, 40);
}

TEST_F(ElsEcho, LoopRefusals)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    uint8_t zero[8] = {0};
    // No destination and no attached switch.
    ASSERT_EQ(AddDiagnosticsElsEchoPingDestList(zero, nullptr, 0, 8, 1), 0u);
    json desc = base();
    use(desc);
    EXPECT_EQ(StartAdapterDiagnosticsEchoPingTest(d), 207u);
    FreeDiagnosticsElsEchoPingList();
    EXPECT_EQ(StartAdapterDiagnosticsEchoPingTest(nullptr), 8u);
    d->DeviceState = 1;
    EXPECT_EQ(StartAdapterDiagnosticsEchoPingTest(d), 195u);
}

TEST_F(ElsEcho, LoopRunsItsPasses)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    ASSERT_EQ(AddDiagnosticsElsEchoPingDestList(wwn(kT1).data(), nullptr, 0, 8, 1), 0u);
    AddUserDiagnosticsElsEchoPingData("-C", "3");
    AddUserDiagnosticsElsEchoPingData("--PayloadSize", "600");
    AddUserDiagnosticsElsEchoPingData("-I", "0");
    EXPECT_EQ(RunEchoPingTest(d), 0u);
    EXPECT_EQ(g_TotalRun, 3);
    EXPECT_EQ(g_echo_calls.size(), 3u * 2u);
    EXPECT_EQ(GetDiagnosticsElsEchoPingList(), nullptr);
    EXPECT_EQ(gDiagElsEchoPingResultList, nullptr);
    EXPECT_EQ(RunEchoPingTest(nullptr), 8u);
}

TEST_F(ElsEcho, OptionsAndParameters)
{
    EXPECT_EQ(ValidateDiagnosticsElsEchoPingParamName("--payloadpattern"), 0);
    EXPECT_EQ(ValidateDiagnosticsElsEchoPingParamName("-l"), 1);
    EXPECT_EQ(ValidateDiagnosticsElsEchoPingParamName("--Echo"), 5);
    EXPECT_EQ(ValidateDiagnosticsElsEchoPingParamName("--Type"), 5);
    EXPECT_EQ(ValidateDiagnosticsElsEchoPingParamName("--Nope"), -1);
    EXPECT_EQ(ValidateDiagnosticsElsEchoPingParamName(nullptr), -1);
    // The type is stored and found under both its names.
    AddUserDiagnosticsElsEchoPingData("--Echo", "4");
    EXPECT_EQ(GetUserDiagnosticsElsEchoParamValue("--Type"), 4u);
    AddUserDiagnosticsElsEchoPingData("--Type", "6");
    EXPECT_EQ(GetUserDiagnosticsElsEchoParamValue("--Echo"), 6u);
    EXPECT_EQ(GetUserDiagnosticsElsEchoParamValue("-X"), 0xFFFFFFFFu);
    char out[32];
    EXPECT_EQ(GetUserDiagnosticsElsEchoParamStr("-P", out), 4u);
    EXPECT_STREQ(out, "RPAT");
    EXPECT_EQ(GetUserDiagnosticsElsEchoParamStr("--PayloadPattern", out), 0xFFFFFFFFu);

    DiagParam p;
    memset(&p, 0, sizeof p);
    AddUserDiagnosticsElsEchoPingData("-P", "A5");
    AddUserDiagnosticsElsEchoPingData("-L", "4096");
    AddUserDiagnosticsElsEchoPingData("-C", "0");
    UpdateElsEchoTestParameters(nullptr, &p, 6);
    EXPECT_EQ(p.PatternType, 5u);
    EXPECT_EQ(p.DataPattern[0], 0xA5);
    EXPECT_EQ(p.DataPattern[7], 0xA5);
    EXPECT_EQ(p.DataSize, 2048);
    EXPECT_EQ(p.Continuous, 1u);
    EXPECT_EQ(p.LoopbackType, 6u);
    EXPECT_EQ(p.DataIntegrityCheck, 1);
    AddUserDiagnosticsElsEchoPingData("-P", "rpat");
    g_bGenerateRandom = 0;
    UpdateElsEchoTestParameters(nullptr, &p, 6);
    EXPECT_EQ(p.PatternType, 0u);
    EXPECT_EQ(g_bGenerateRandom, 1u);
}

TEST_F(ElsEcho, DestinationList)
{
    std::vector<uint8_t> a = wwn(kT1), b = wwn(kT2);
    ASSERT_EQ(AddDiagnosticsElsEchoPingDestList(a.data(), nullptr, 0x1FF, 8, 2), 0u);
    ASSERT_EQ(AddDiagnosticsElsEchoPingDestList(b.data(), nullptr, 1, 16, 3), 0u);
    ElsEchoDestination *first = GetDiagnosticsElsEchoPingList();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Interval, 0xFFu);
    EXPECT_EQ(FindDestTargetInDiagnosticsList(nullptr, b.data()), first->Next);
    ElsEchoDestination change = *first->Next;
    change.PayloadSize = 99;
    change.Flag = 1;
    UpdateEntryInDestinationTargetList(nullptr, &change);
    EXPECT_EQ(first->Next->PayloadSize, 99u);
    EXPECT_EQ(first->Next->Flag, 1);
    DeletEntryInDiagnosticsList(a.data());
    EXPECT_EQ(GetDiagnosticsElsEchoPingList()->PayloadSize, 99u);
    DeletEntryInDiagnosticsList(a.data()); // not there any more
    EXPECT_EQ(AddDiagnosticsElsEchoPingTestList(nullptr), 115u);
    FreeDiagnosticsElsEchoPingList();
    EXPECT_EQ(GetDiagnosticsElsEchoPingList(), nullptr);
}

} // namespace
