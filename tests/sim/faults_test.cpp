// Callback fault injection: transport results (the mapping failure leaves
// the record untouched), driver statuses per id, host and signature,
// "first N calls" counts, and late answers.
#include "sim_test_util.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace simtest;

namespace {

// Puts a list of fault rules into the basic fixture, opens a handle on the result and checks what
// single callbacks bring back. A fault can show in two places: the return value of invoke is the
// transport result, while the driver's status lies inside the record at an offset that depends on
// the callback. The rules replace the fixture's whole callback list. Calls use up a rule's count,
// so the order of invokes within a test matters.
json with_faults(const json &rules)
{
    json d = fixture("sim-basic.json");
    d["faults"]["callbacks"] = rules;
    return d;
}

} // namespace

TEST(SimFaults, MappingFailureLeavesTheRecordUntouched)
{
    SimEnv env(with_faults(json::array({{{"id", 44}, {"transport", "0xbad0013"}}})));
    Handle fc;
    std::vector<uint8_t> rec = record(XOV_CB_DRIVER, 10);
    // The fill starts at byte 8 because the first word carries the host number. It differs from
    // byte to byte (0xAD at 8, 0xAC at 9), so clearing or shifting the record would show in the
    // comparison with the copy.
    for (size_t i = 8; i < rec.size(); i++)
        rec[i] = (uint8_t)(0xA5 ^ i);
    std::vector<uint8_t> sent = rec;
    EXPECT_EQ((uint32_t)fc.invoke(XOV_CB_DRIVER, rec), VMK_MGMT_BAD_MAPPING);
    EXPECT_EQ(rec, sent);
    // Other ids answer.
    std::vector<uint8_t> port = record(XOV_CB_PORT, 10);
    EXPECT_EQ(fc.invoke(XOV_CB_PORT, port), 0);
    EXPECT_EQ(fc_status(port, XOV_CB_PORT), 0u);
}

TEST(SimFaults, OtherTransportResultsAreReturned)
{
    SimEnv env(with_faults(json::array({{{"id", 19}, {"transport", 5}}})));
    Handle fc;
    std::vector<uint8_t> rec = record(XOV_CB_PORT, 10);
    EXPECT_EQ(fc.invoke(XOV_CB_PORT, rec), 5);
    EXPECT_EQ(fc_status(rec, XOV_CB_PORT), 0u);
    // Status 0 alone would not tell an unanswered record from a good one; an answered port record
    // for this host has 0x21 here, as DelayAnswersLate checks.
    EXPECT_EQ(rec[8], 0); // not answered
}

TEST(SimFaults, DriverStatusPerIdAtItsStatusOffset)
{
    // Rule values may be plain numbers or hex strings: 7 and "0x30" both arrive as numbers.
    SimEnv env(with_faults(json::array({{{"id", 19}, {"status", 7}}, {{"id", 42}, {"status", "0x30"}}})));
    Handle fc;
    std::vector<uint8_t> rec = record(XOV_CB_PORT, 10);
    EXPECT_EQ(fc.invoke(XOV_CB_PORT, rec), 0);
    EXPECT_EQ(at<uint32_t>(rec, 58), 7u);
    std::vector<uint8_t> beacon = record(XOV_CB_BEACON, 10);
    EXPECT_EQ(fc.invoke(XOV_CB_BEACON, beacon), 0);
    EXPECT_EQ(at<uint32_t>(beacon, 24), 0x30u);
    // The word at 32 has to stay 0, which shows that the status went to byte 24 and was not put
    // further on in the record.
    EXPECT_EQ(at<uint32_t>(beacon, 32), 0u);
}

TEST(SimFaults, DriverStatusPerHost)
{
    SimEnv env(with_faults(json::array({{{"id", 18}, {"host", 11}, {"status", 5}}})));
    Handle fc;
    std::vector<uint8_t> a = record(XOV_CB_NODE, 10), b = record(XOV_CB_NODE, 11);
    fc.invoke(XOV_CB_NODE, a);
    fc.invoke(XOV_CB_NODE, b);
    EXPECT_EQ(fc_status(a, XOV_CB_NODE), 0u);
    EXPECT_EQ(fc_status(b, XOV_CB_NODE), 5u);
}

TEST(SimFaults, HostCountAndIndexFaultsMatchTheFirstWord)
{
    // These two callbacks have no host number in their first word: the count call sends 0 here and
    // the number call sends an index. "host": 2 therefore matches index 2, not a host numbered 2.
    SimEnv env(with_faults(json::array({{{"id", 16}, {"status", 3}, {"count", 1}},
                                        {{"id", 17}, {"host", 2}, {"status", 9}}})));
    Handle fc;
    std::vector<uint8_t> count = record(XOV_CB_HOST_COUNT, 0);
    fc.invoke(XOV_CB_HOST_COUNT, count);
    EXPECT_EQ(at<uint32_t>(count, 8), 3u);
    // A fresh record, so that the 3 from the first call cannot be taken for the second call's
    // status.
    count = record(XOV_CB_HOST_COUNT, 0);
    fc.invoke(XOV_CB_HOST_COUNT, count);
    EXPECT_EQ(at<uint32_t>(count, 8), 0u);
    EXPECT_EQ(at<uint64_t>(count, 0), 4u);
    std::vector<uint8_t> idx1 = record(XOV_CB_HOST_NUMBER, 1), idx2 = record(XOV_CB_HOST_NUMBER, 2);
    fc.invoke(XOV_CB_HOST_NUMBER, idx1);
    fc.invoke(XOV_CB_HOST_NUMBER, idx2);
    EXPECT_EQ(at<uint32_t>(idx1, 16), 0u);
    EXPECT_EQ(at<uint32_t>(idx2, 16), 9u);
}

TEST(SimFaults, PerSignature)
{
    // Id 17 exists under both signatures, as the versions call for cna and as the host number call
    // for fc, so the id alone would hit both handles.
    SimEnv env(with_faults(json::array({{{"id", 17}, {"signature", "cna"}, {"status", 8}}})));
    Handle fc, cna(true);
    std::vector<uint8_t> crec = record(XOV_CNA_CB_VERSIONS, 10, true);
    cna.invoke(XOV_CNA_CB_VERSIONS, crec);
    // The status is the last 4 bytes of this record, hence the offset from its size.
    EXPECT_EQ(at<uint32_t>(crec, crec.size() - 4), 8u);
    std::vector<uint8_t> frec = record(XOV_CB_HOST_NUMBER, 0);
    fc.invoke(XOV_CB_HOST_NUMBER, frec);
    EXPECT_EQ(at<uint32_t>(frec, 16), 0u);
    EXPECT_EQ(at<uint64_t>(frec, 8), 10u);
}

TEST(SimFaults, FirstNCallsThenAnswers)
{
    // A count of 2 is spent by one call in the first handle and one in the second, so the second
    // handle's next call already answers.
    SimEnv env(with_faults(json::array({{{"id", 19}, {"status", 4}, {"count", 2}}})));
    auto status = [](const Handle &h) {
        std::vector<uint8_t> rec = record(XOV_CB_PORT, 10);
        h.invoke(XOV_CB_PORT, rec);
        return fc_status(rec, XOV_CB_PORT);
    };
    {
        Handle fc;
        EXPECT_EQ(status(fc), 4u);
    }
    {
        Handle fc; // the count lives on across opens of the same description
        EXPECT_EQ(status(fc), 4u);
        EXPECT_EQ(status(fc), 0u);
        EXPECT_EQ(status(fc), 0u);
    }
    // A changed description starts the counts again.
    json d = with_faults(json::array({{{"id", 19}, {"status", 4}, {"count", 1}}}));
    env.rewrite(d);
    Handle fc;
    EXPECT_EQ(status(fc), 4u);
    EXPECT_EQ(status(fc), 0u);
}

TEST(SimFaults, LaterRulesApplyWhenEarlierOnesAreSpent)
{
    SimEnv env(with_faults(json::array({{{"id", 19}, {"status", 4}, {"count", 1}},
                                        {{"id", 19}, {"status", 5}, {"count", 1}}})));
    Handle fc;
    uint32_t got[3];
    // Each call passes over spent rules to the next match: rule one gives 4, rule two gives 5, and
    // with both spent the third call is answered normally.
    for (auto &g : got) {
        std::vector<uint8_t> rec = record(XOV_CB_PORT, 10);
        fc.invoke(XOV_CB_PORT, rec);
        g = fc_status(rec, XOV_CB_PORT);
    }
    EXPECT_EQ(got[0], 4u);
    EXPECT_EQ(got[1], 5u);
    EXPECT_EQ(got[2], 0u);
}

TEST(SimFaults, DelayAnswersLate)
{
    // A scale left in the environment could shorten the wait, and this test needs the real 60 ms.
    unsetenv("FCM_SLEEP_SCALE");
    SimEnv env(with_faults(json::array({{{"id", 19}, {"delay_ms", 60}}})));
    Handle fc;
    std::vector<uint8_t> rec = record(XOV_CB_PORT, 10);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(fc.invoke(XOV_CB_PORT, rec), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // The bound leaves 5 ms of slack below the asked 60, as the measured time is cut to whole
    // milliseconds.
    EXPECT_GE(ms, 55);
    EXPECT_EQ(fc_status(rec, XOV_CB_PORT), 0u);
    EXPECT_EQ(rec[8], 0x21); // answered after the delay
}

TEST(SimFaults, DelayFollowsTheSleepSeam)
{
    // Scale 0 removes the wait but not the rest of the rule: a 5000 ms delay has to finish in
    // under 1000 ms and still deliver status 2.
    setenv("FCM_SLEEP_SCALE", "0", 1);
    SimEnv env(with_faults(json::array({{{"id", 19}, {"delay_ms", 5000}, {"status", 2}}})));
    Handle fc;
    std::vector<uint8_t> rec = record(XOV_CB_PORT, 10);
    auto t0 = std::chrono::steady_clock::now();
    fc.invoke(XOV_CB_PORT, rec);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    unsetenv("FCM_SLEEP_SCALE");
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(fc_status(rec, XOV_CB_PORT), 2u);
}
