// Congestion, lockdown and property-extension callbacks of the simulated
// driver (45, 55, 57, 68-73): fields at the byte offsets the library reads,
// and the commands' state in the state file.
#include "sim_test_util.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Reads the congestion, lockdown, firmware and extension records at fixed offsets, then changes
// state by command and reads the records again. The handle is declared after env because it needs
// the description in place when it opens. Requests go out through ask, optionally with a target
// WWPN, or through command, and the answer comes back in the same buffer. Offsets are written as 8
// + n, where 8 skips the host number and n counts within the payload.
class SimScm : public ::testing::Test {
protected:
    SimEnv env{fixture("access-props.json")};
    Handle fc;

    std::vector<uint8_t> ask(uint64_t id, uint64_t host, const uint8_t *wwpn = nullptr)
    {
        std::vector<uint8_t> rec = record(id, host);
        if (wwpn != nullptr)
            memcpy(rec.data() + 8, wwpn, 8);
        EXPECT_EQ(fc.invoke(id, rec), 0);
        return rec;
    }

    // Bytes 9 and 10 work both ways: command 4 takes the two profile values from them, and command
    // 8 returns the stored values there, so a read can leave both arguments at 0.
    std::vector<uint8_t> command(uint64_t host, uint8_t cmd, uint8_t v1 = 0, uint8_t v2 = 0)
    {
        std::vector<uint8_t> rec = record(XOV_CB_SCM_MGMT, host);
        rec[8] = cmd;
        rec[9] = v1;
        rec[10] = v2;
        EXPECT_EQ(fc.invoke(XOV_CB_SCM_MGMT, rec), 0);
        return rec;
    }
};

const uint8_t kTarget[8] = {0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0xb0, 0x01};

} // namespace

TEST_F(SimScm, PortRecordsAtTheirOffsets)
{
    ASSERT_EQ(fc.init_result(), 0);
    std::vector<uint8_t> v1 = ask(XOV_CB_PORT_SCM, 2);
    EXPECT_EQ(fc_status(v1, XOV_CB_PORT_SCM), 0u);
    EXPECT_EQ(at<uint16_t>(v1, 8 + 0), 0x0102);
    EXPECT_EQ(at<uint32_t>(v1, 8 + 16), 0x01020304u);
    EXPECT_EQ(at<uint32_t>(v1, 8 + 112), 1000u);
    EXPECT_EQ(at<uint64_t>(v1, 8 + 132), 0x1122334455667788ull);
    EXPECT_EQ(at<uint64_t>(v1, 8 + 140), 7u);
    EXPECT_EQ(v1[8 + 148], 0x11);

    std::vector<uint8_t> v2 = ask(XOV_CB_PORT_SCM_V2, 2);
    EXPECT_EQ(at<uint64_t>(v2, 8 + 0), 1000u);
    // The fixture's counters rise by one with each 8-byte slot: offset 200 is slot 25, hence 1000
    // + 25 = 1025. A field read one slot off would show a neighbour's number.
    EXPECT_EQ(at<uint64_t>(v2, 8 + 200), 1025u);
    EXPECT_EQ(v2[8 + 208], 0x22);
    EXPECT_EQ(at<uint32_t>(v2, 8 + 210), 3600u);
    EXPECT_EQ(v2[8 + 214], 6);
    EXPECT_EQ(at<uint64_t>(v2, 8 + 217), 0xABCDEF0123456789ull);

    // The virtual port (host 3) reports its physical port's data.
    EXPECT_EQ(at<uint64_t>(ask(XOV_CB_PORT_SCM_V2, 3), 8 + 200), 1025u);
    EXPECT_EQ(at<uint16_t>(ask(XOV_CB_PORT_EX, 3), 8 + 2), 0x44);
}

TEST_F(SimScm, TargetRecordsByWwpn)
{
    std::vector<uint8_t> v1 = ask(XOV_CB_TARGET_SCM, 2, kTarget);
    EXPECT_EQ(fc_status(v1, XOV_CB_TARGET_SCM), 0u);
    EXPECT_EQ(memcmp(v1.data() + 8, kTarget, 8), 0);
    EXPECT_EQ(at<uint32_t>(v1, 8 + 140), 2000u);
    // Same scheme in 4-byte steps: (204 - 140) / 4 = 16, so 2016. In version 2 the steps are 8
    // bytes, and (192 - 8) / 8 = 23 gives 3023.
    EXPECT_EQ(at<uint32_t>(v1, 8 + 204), 2016u);
    std::vector<uint8_t> v2 = ask(XOV_CB_TARGET_SCM_V2, 2, kTarget);
    EXPECT_EQ(at<uint64_t>(v2, 8 + 8), 3000u);
    EXPECT_EQ(at<uint64_t>(v2, 8 + 192), 3023u);
    EXPECT_EQ(at<uint64_t>(v2, 8 + 208), 99u);

    const uint8_t other[8] = {0x50, 0, 0, 0, 0, 0, 0, 2};
    // A target is found by port and WWPN together: an unknown WWPN on host 2 fails, and so does
    // the known one when asked through host 4.
    EXPECT_EQ(fc_status(ask(XOV_CB_TARGET_SCM, 2, other), XOV_CB_TARGET_SCM), 9u);
    EXPECT_EQ(fc_status(ask(XOV_CB_TARGET_SCM_V2, 4, kTarget), XOV_CB_TARGET_SCM_V2), 9u);
}

TEST_F(SimScm, ResetAndProfileLiveInTheStateFile)
{
    EXPECT_EQ(command(2, 8)[10], 2); // the description's profile
    EXPECT_EQ(fc_status(command(2, 4, 1, 3), XOV_CB_SCM_MGMT), 0u);
    // Command 2 resets the statistics. It is sent after the profile was set, so the checks below
    // also show that a reset leaves the profile alone.
    EXPECT_EQ(fc_status(command(2, 2), XOV_CB_SCM_MGMT), 0u);
    // A command the driver doesn't accept is refused with status 6 in the record, while the
    // transport still reports 0.
    EXPECT_EQ(fc_status(command(2, 0x10), XOV_CB_SCM_MGMT), 6u);

    Handle again; // a new handle reads the state afresh
    std::vector<uint8_t> rec = record(XOV_CB_SCM_MGMT, 2);
    rec[8] = 8;
    ASSERT_EQ(again.invoke(XOV_CB_SCM_MGMT, rec), 0);
    EXPECT_EQ(rec[9], 1);
    EXPECT_EQ(rec[10], 3);
    // This goes through the first handle, opened before the reset; the version 2 counters of the
    // port (1025 before) and of its target (3000 before) now read 0.
    EXPECT_EQ(at<uint64_t>(ask(XOV_CB_PORT_SCM_V2, 2), 8 + 200), 0u);
    EXPECT_EQ(at<uint64_t>(ask(XOV_CB_TARGET_SCM_V2, 2, kTarget), 8 + 8), 0u);
    EXPECT_EQ(at<uint64_t>(ask(XOV_CB_PORT_SCM, 2), 8 + 132), 0x1122334455667788ull); // version 1 kept
    EXPECT_EQ(at<uint32_t>(ask(XOV_CB_TARGET_SCM, 2, kTarget), 8 + 140), 2000u);
    EXPECT_EQ(command(4, 8)[9], 0); // other ports keep theirs
}

TEST_F(SimScm, LockdownFirmwareAndNodeExtension)
{
    std::vector<uint8_t> l = ask(XOV_CB_LOCKDOWN, 2);
    EXPECT_EQ(at<uint32_t>(l, 8), 0x4C4F434Bu);
    EXPECT_EQ(at<uint32_t>(l, 8 + 16), 5u);
    // A port without lockdown data still answers, with zeros in place of the signature value.
    EXPECT_EQ(at<uint32_t>(ask(XOV_CB_LOCKDOWN, 4), 8), 0u);
    std::vector<uint8_t> fw = ask(XOV_CB_FIRMWARE, 2);
    EXPECT_EQ(fw[8], 0xf1);
    EXPECT_EQ(fw[12], 0xf5);
    EXPECT_EQ(fc_status(fw, XOV_CB_FIRMWARE), 0u);
    std::vector<uint8_t> ex = ask(XOV_CB_NODE_EX, 2);
    EXPECT_EQ(ex[8], 2);
    EXPECT_EQ(ex[12], 5);
}

TEST(SimFaultAnswer, StatusRuleCanAnswerFirst)
{
    json d = fixture("access-props.json");
    // Both rules force status 7. With "answer" the driver fills the record first and the status is
    // then replaced, so the WWPN's first byte, 0x21, is there; without it the record comes back
    // with its zeros.
    d["faults"]["callbacks"] = json::array({{{"id", 19}, {"host", 2}, {"status", 7}, {"answer", true}},
                                            {{"id", 19}, {"host", 4}, {"status", 7}}});
    SimEnv env(d);
    Handle fc;
    std::vector<uint8_t> answered = record(XOV_CB_PORT, 2), bare = record(XOV_CB_PORT, 4);
    ASSERT_EQ(fc.invoke(XOV_CB_PORT, answered), 0);
    ASSERT_EQ(fc.invoke(XOV_CB_PORT, bare), 0);
    EXPECT_EQ(fc_status(answered, XOV_CB_PORT), 7u);
    EXPECT_EQ(answered[8], 0x21);
    EXPECT_EQ(fc_status(bare, XOV_CB_PORT), 7u);
    EXPECT_EQ(bare[8], 0);
}
