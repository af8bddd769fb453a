// Congestion statistics of ports and targets, the congestion commands and
// the lockdown record, against tests/fixtures/access-props.json.
#include <string.h>

#include "sim_fixture.h"

namespace {

// Arguments for open(), each chosen for what its port supports in these tests: kTulp answers both
// versions of the statistics, kTulpV1 just version 1, kOld16G neither, and kTulpVport is a virtual
// port that reads the physical port's counters.
enum : uint32_t { kTulp = 0, kTulpVport = 1, kOld16G = 2, kTulpV1 = 3 };

// Names are stored in the order the trace prints them, so kTarget appears as "50 00 00 0a f5 c1 b0
// 01". Each target is known only behind its own port: kTarget goes with kTulp and kTargetV1 with
// kTulpV1, and a swapped pair is refused as unknown.
const uint8_t kTarget[8] = {0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0xb0, 0x01};
const uint8_t kTargetV1[8] = {0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0xc0, 0x09};

// Byte offsets of the 27 slots in the version-2 port and target records.
const int kPortOffsets[27] = {152, 160, 168, 176, 184, 192, 200, 40,  32,  48,  56,  64,  72, 80,
                              88,  0,   8,   16,  24,  96,  104, 112, 120, 128, 144, 136, 217};
// Offsets count from the start of the record, whose first 8 bytes are the WWPN, so the first
// counter sits at 8. The two -1 entries mark slots that a target record does not supply; a loop
// over this table must start at 2, or the expected value is computed from a negative offset.
const int kTargetOffsets[27] = {-1, -1, 160, 168, 176, 184, 192, 48,  40,  56,  64,  72,  80, 88,
                                96, 8,  16,  24,  32,  104, 112, 120, 128, 136, 152, 144, 208};

class CongestionTest : public SimLibTest {
protected:
    const char *fixture_name() const override { return "access-props.json"; }

    // The whole structure is zeroed first, so bytes outside the type and the name are the same in
    // each call. Passing another type with a valid name lets a test show that the type alone
    // causes the refusal.
    static SDScmAddress address(const uint8_t *wwpn, uint16_t type = SD_SCM_ADDRESS_WWPN)
    {
        SDScmAddress a;
        memset(&a, 0, sizeof a);
        a.AddressType = type;
        memcpy(a.WWPN, wwpn, 8);
        return a;
    }

    // Reads the record as an array of 8-byte values, which lets one loop compare it with an offset
    // table. This relies on the counters being laid out without gaps from byte 0. The copy through
    // memcpy avoids alignment and aliasing trouble.
    static uint64_t slot(const SDScmStatistics &s, int i)
    {
        uint64_t v;
        memcpy(&v, reinterpret_cast<const uint8_t *>(&s) + 8 * i, 8);
        return v;
    }
};

TEST_F(CongestionTest, PortStatisticsFillAllSlots)
{
    uint32_t h = open(kTulp);
    SDScmStatistics s;
    // A fill that no expected counter matches, so a slot the library skips fails the comparison
    // instead of passing by luck.
    memset(&s, 0xEE, sizeof s);
    ASSERT_EQ(SDGetSCMStatistics(h, 0, &s), 0u);
    // The fixture's counter at byte offset o holds 1000 + o / 8.
    for (int i = 0; i < 26; i++)
        EXPECT_EQ(slot(s, i), 1000u + kPortOffsets[i] / 8) << "slot " << i;
    EXPECT_EQ(s.LastValue, 0xABCDEF0123456789ull); // the unaligned value at 217
    // Named fields tie the slot numbers to the structure: slot 0 comes from offset 152, and 1000 +
    // 152 / 8 = 1019. PUNClearCount is slot 25 at offset 136, which gives 1017.
    EXPECT_EQ(s.CongestionAlarmCount, 1019u);
    EXPECT_EQ(s.PUNClearCount, 1017u);
}

TEST_F(CongestionTest, VirtualPortsMayAskForStatistics)
{
    uint32_t h = open(kTulpVport);
    SDScmStatistics s;
    memset(&s, 0, sizeof s);
    ASSERT_EQ(SDGetSCMStatistics(h, 0, &s), 0u);
    EXPECT_EQ(s.DeliveryFailureUnknownCount, 1000u); // the physical port's counters
}

TEST_F(CongestionTest, PortStatisticsRefusals)
{
    // Three handles are held at once so that the trace lines can be told apart by the handle
    // number printed in each.
    uint32_t tulp = open(kTulp), v1_only = open(kTulpV1), old = open(kOld16G);
    SDScmStatistics s;
    memset(&s, 0xEE, sizeof s);
    TraceCapture trace;
    EXPECT_EQ(SDGetSCMStatistics(tulp, 0, nullptr), 0x20000064u);
    EXPECT_EQ(SDGetSCMStatistics(999, 0, &s), 0x2000006Du);
    // Both ports return the same code, so the trace text is what tells a driver without version 2
    // from a card that is not supported.
    EXPECT_EQ(SDGetSCMStatistics(v1_only, 0, &s), 0x20000066u);
    EXPECT_EQ(SDGetSCMStatistics(old, 0, &s), 0x20000066u);
    std::string t = trace.text();
    EXPECT_NE(t.find("SDGetSCMStatistics(" + std::to_string(v1_only) +
                     "): Driver does not support SCM v2 statistics."),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("SDGetSCMStatistics(" + std::to_string(old) + "): Card not supported."), std::string::npos);
    // After four refused calls the fill is still there: a refusal must not touch the caller's
    // record.
    EXPECT_EQ(s.BottomOutCount, 0xEEEEEEEEEEEEEEEEull);
}

TEST_F(CongestionTest, DriverFailureIsTranslated)
{
    // Makes the simulated driver answer request 71 with status 2. The fault is in place before the
    // port is opened, and the library is expected to turn the status into 0x20000067 and leave the
    // record alone.
    use(with_fault(base(), {{"id", 71}, {"status", 2}}));
    uint32_t h = open(kTulp);
    SDScmStatistics s;
    memset(&s, 0xEE, sizeof s);
    EXPECT_EQ(SDGetSCMStatistics(h, 0, &s), 0x20000067u);
    EXPECT_EQ(s.CongestionAlarmCount, 0xEEEEEEEEEEEEEEEEull);
}

TEST_F(CongestionTest, TargetStatisticsVersion2KeepTheFirstTwoSlots)
{
    uint32_t h = open(kTulp);
    SDScmAddress a = address(kTarget);
    SDScmStatistics s;
    // Slots 0 and 1 have no source in a target record, so the caller's bytes must survive a
    // successful call. A library that cleared the record first would leave zeros here.
    memset(&s, 0x5A, sizeof s);
    TraceCapture trace;
    ASSERT_EQ(SDGetPortSCMStatisticsFC(h, 0, &a, &s), 0u);
    EXPECT_NE(trace.text().find("): Tgt WWPN=50 00 00 0a f5 c1 b0 01\n"), std::string::npos) << trace.text();
    EXPECT_EQ(s.CongestionAlarmCount, 0x5A5A5A5A5A5A5A5Aull);
    EXPECT_EQ(s.CongestionWarningCount, 0x5A5A5A5A5A5A5A5Aull);
    // The target's counter at byte offset o (from the WWPN) holds 3000 + (o - 8) / 8.
    for (int i = 2; i < 26; i++)
        EXPECT_EQ(slot(s, i), 3000u + (kTargetOffsets[i] - 8) / 8) << "slot " << i;
    // Checked apart from the loop because the fixture gives this value by itself; the formula for
    // offset 208 would yield 3000 + 200 / 8 = 3025.
    EXPECT_EQ(s.LastValue, 99u);
}

TEST_F(CongestionTest, TargetStatisticsVersion2Refusals)
{
    uint32_t h = open(kTulp);
    SDScmStatistics s;
    memset(&s, 0, sizeof s);
    // This name belongs to a known target, which leaves the address type as the one reason for the
    // refusal.
    SDScmAddress by_node = address(kTarget, 1);
    SDScmAddress unknown = address(kTargetV1);
    EXPECT_EQ(SDGetPortSCMStatisticsFC(h, 0, &by_node, &s), 0x20000064u);
    EXPECT_EQ(SDGetPortSCMStatisticsFC(h, 0, nullptr, &s), 0x20000064u);
    EXPECT_EQ(SDGetPortSCMStatisticsFC(h, 0, &by_node, nullptr), 0x20000064u);
    EXPECT_EQ(SDGetPortSCMStatisticsFC(h, 0, &unknown, &s), 0x2000006Du); // no such target behind the port
    uint32_t v1_only = open(kTulpV1);
    // Here the target does exist behind the port, so 0x20000066 can only concern the missing
    // version 2 support and not an unknown name.
    SDScmAddress a = address(kTargetV1);
    EXPECT_EQ(SDGetPortSCMStatisticsFC(v1_only, 0, &a, &s), 0x20000066u);
}

TEST_F(CongestionTest, TargetStatisticsVersion1)
{
    uint32_t h = open(kTulpV1);
    SDScmAddress a = address(kTargetV1);
    SDTargetScmStatistics s;
    memset(&s, 0xEE, sizeof s);
    ASSERT_EQ(SDGetPortSCMStatsFC(h, 0, &a, &s), 0u);
    // The version 1 record is checked as 32-bit words because the driver's values land in two
    // groups with a stretch between them that stays the caller's.
    const uint32_t *w = reinterpret_cast<const uint32_t *>(&s);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(w[i], 0xEEEEEEEEu) << "word " << i; // the caller's
    // Words 6 to 20 hold 1 to 15: word 6 gives 6 - 5 = 1 and word 20 gives 15. The count then goes
    // on at 16 in the named fields below, beyond the untouched words 21 to 25.
    for (int i = 6; i < 21; i++)
        EXPECT_EQ(w[i], (uint32_t)(i - 5)) << "word " << i;
    for (int i = 21; i < 26; i++)
        EXPECT_EQ(w[i], 0xEEEEEEEEu) << "word " << i;
    EXPECT_EQ(s.LinkUnknownEvent, 16u);
    EXPECT_EQ(s.LinkDeviceSpecificEvent, 17u);
}

TEST_F(CongestionTest, TargetStatisticsVersion1ChecksTheAddressBeforeTheFeature)
{
    uint32_t old = open(kOld16G), tulp = open(kTulp);
    SDTargetScmStatistics s;
    memset(&s, 0, sizeof s);
    SDScmAddress bad = address(kTargetV1, 3), good = address(kTarget);
    TraceCapture trace;
    // This call breaks two rules at once, a bad address type and a card without the feature.
    // Getting 0x20000064 shows that the address is checked first; the next call repeats it with a
    // good address and gets 0x20000066.
    EXPECT_EQ(SDGetPortSCMStatsFC(old, 0, &bad, &s), 0x20000064u);
    EXPECT_EQ(SDGetPortSCMStatsFC(old, 0, &good, &s), 0x20000066u);
    EXPECT_EQ(SDGetPortSCMStatsFC(999, 0, &good, &s), 0x2000006Du);
    EXPECT_NE(trace.text().find("): Unsupported WW Address Type=3\n"), std::string::npos) << trace.text();
    EXPECT_NE(trace.text().find("): Command not supported\n"), std::string::npos);
    ASSERT_EQ(SDGetPortSCMStatsFC(tulp, 0, &good, &s), 0u); // version 1 on a port with both
    EXPECT_EQ(s.LinkFailureCount, 2000u);
}

// Command 2 clears the version 2 counters and command 1 those of version 1. The test runs them one
// after the other and reads both sets in between, so a reset that reaches too far is seen.
TEST_F(CongestionTest, ResetCommandsClearTheirVersionsCounters)
{
    uint32_t h = open(kTulp);
    // The nines are markers: a reset returns no values, so they must still be there afterwards.
    SDScmCommand cmd = {2, 9, 9};
    ASSERT_EQ(SDSendSCMMgmt(h, 0, &cmd), 0u);
    EXPECT_EQ(cmd.Value1, 9); // nothing written back
    SDScmStatistics s;
    memset(&s, 0xEE, sizeof s);
    ASSERT_EQ(SDGetSCMStatistics(h, 0, &s), 0u);
    EXPECT_EQ(s.CongestionAlarmCount, 0u);
    EXPECT_EQ(s.DeliveryFailureUnknownCount, 0u);

    // Version 1 was not reset: the 64-bit values at bytes 132 and 140.
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(h);
    uint8_t v1[192] = {};
    ASSERT_EQ(xovfcapi_get_port_scm(pdb, v1), 0u);
    uint64_t c1, c2;
    // Offset 132 is not a multiple of 8, so the value is copied out rather than read through a
    // pointer.
    memcpy(&c1, v1 + 132, 8);
    memcpy(&c2, v1 + 140, 8);
    EXPECT_EQ(c1, 0x1122334455667788ull);
    EXPECT_EQ(c2, 7u);

    cmd = {1, 0, 0};
    ASSERT_EQ(SDSendSCMMgmt(h, 0, &cmd), 0u);
    ASSERT_EQ(xovfcapi_get_port_scm(pdb, v1), 0u);
    memcpy(&c1, v1 + 132, 8);
    EXPECT_EQ(c1, 0u);
    // The second counter ends at 140 + 8 = 148, so this is the first byte after the counters and
    // must not be cleared with them.
    EXPECT_EQ(v1[148], 0x11); // the state fields stay
    // Both resets are recorded in the port's state: command 2 followed by command 1 leaves 3,
    // where keeping just the last one would leave 1.
    EXPECT_EQ(state()["ports"]["2"]["scm_reset"], 3);
}

TEST_F(CongestionTest, ProfileIsSetAndReadBack)
{
    uint32_t h = open(kTulp);
    // Command 8 reads the profile into Value1 and Value2. The 0xEE markers are needed because the
    // expected control value is 0, which a zeroed command would show even if nothing were written.
    SDScmCommand cmd = {8, 0xEE, 0xEE};
    ASSERT_EQ(SDSendSCMMgmt(h, 0, &cmd), 0u);
    EXPECT_EQ(cmd.Value1, 0); // the driver's profile
    EXPECT_EQ(cmd.Value2, 2);

    cmd = {4, 1, 3};
    ASSERT_EQ(SDSendSCMMgmt(h, 0, &cmd), 0u);
    // Command 4 stores Value1 as the control and Value2 as the policy. Different numbers, 1 and 3,
    // make an exchange of the two visible.
    EXPECT_EQ(state()["ports"]["2"]["scm_profile"], (json{{"control", 1}, {"policy", 3}}));

    // A later process sees it.
    unload();
    // A handle from before the unload is not reused. The profile read next must come from the
    // saved state, since the library starts afresh.
    h = open(kTulp);
    cmd = {8, 0, 0};
    ASSERT_EQ(SDSendSCMMgmt(h, 0, &cmd), 0u);
    EXPECT_EQ(cmd.Value1, 1);
    EXPECT_EQ(cmd.Value2, 3);
}

TEST_F(CongestionTest, CommandRefusalsAndDriverErrors)
{
    uint32_t tulp = open(kTulp), v1_only = open(kTulpV1);
    SDScmCommand cmd = {8, 0, 0};
    EXPECT_EQ(SDSendSCMMgmt(tulp, 0, nullptr), 0x20000064u);
    EXPECT_EQ(SDSendSCMMgmt(999, 0, &cmd), 0x2000006Du);
    EXPECT_EQ(SDSendSCMMgmt(v1_only, 0, &cmd), 0x20000066u);
    cmd = {0x40, 0, 0}; // passed on unchecked; the driver refuses it
    // The code equals the one for a null command, but here it is the driver's refusal after
    // translation.
    EXPECT_EQ(SDSendSCMMgmt(tulp, 0, &cmd), 0x20000064u);
}

TEST_F(CongestionTest, LockdownState)
{
    uint32_t h = open(kTulp);
    SDLockdownState l;
    memset(&l, 0xEE, sizeof l);
    TraceCapture trace;
    ASSERT_EQ(SDGetAdapterLockdownState(h, 0, &l), 0u);
    EXPECT_EQ(l.Signature, 0x4C4F434Bu);
    // The four fields from here on hold 1, 2, 4 and 5, so two of them copied in the wrong order
    // would fail.
    EXPECT_EQ(l.ConfigDisableFlags, 1u);
    EXPECT_EQ(l.FwUpdateDisableFlags, 2u);
    EXPECT_EQ(l.MpiDisableFlags, 4u);
    EXPECT_EQ(l.LockdownSupport, 5u);
    EXPECT_EQ(l.KZPFwLockdown, 1u);
    EXPECT_NE(trace.text().find("SDGetAdapterLockdownState(" + std::to_string(h) + "): LockdownSupport=5\n"),
              std::string::npos)
        << trace.text();
}

TEST_F(CongestionTest, LockdownRefusals)
{
    uint32_t vport = open(kTulpVport), old = open(kOld16G), tulp = open(kTulp);
    SDLockdownState l;
    memset(&l, 0xEE, sizeof l);
    TraceCapture trace;
    EXPECT_EQ(SDGetAdapterLockdownState(tulp, 0, nullptr), 0x20000064u);
    EXPECT_EQ(SDGetAdapterLockdownState(999, 0, &l), 0x2000006Du);
    // Unlike the port statistics, which a virtual port may read, the lockdown record is refused
    // there although the call succeeds on the physical port.
    EXPECT_EQ(SDGetAdapterLockdownState(vport, 0, &l), 0x20000066u);
    EXPECT_EQ(SDGetAdapterLockdownState(old, 0, &l), 0x20000066u);
    EXPECT_NE(trace.text().find("(" + std::to_string(vport) + "): Not supported for vport.\n"), std::string::npos)
        << trace.text();
    EXPECT_NE(trace.text().find("(" + std::to_string(old) + "): Card not supported.\n"), std::string::npos);
    EXPECT_EQ(l.Signature, 0xEEEEEEEEu);
}

TEST_F(CongestionTest, LockdownDriverFailureIsTranslated)
{
    // Request 70 fails with status 39 in the driver; the caller sees its translation, 0x20000113,
    // and an unchanged record.
    use(with_fault(base(), {{"id", 70}, {"status", 39}}));
    uint32_t h = open(kTulp);
    SDLockdownState l;
    memset(&l, 0xEE, sizeof l);
    EXPECT_EQ(SDGetAdapterLockdownState(h, 0, &l), 0x20000113u);
    EXPECT_EQ(l.Signature, 0xEEEEEEEEu);
}

} // namespace
