// FC ping: the INQUIRY and its address, counts and stop-on-error, the
// statuses and messages, elapsed time, and the command-line passes.
#include "diag_fixture.h"
#include "hooks.h"

namespace {

class FcPing : public DiagTest {
protected:
    char msg_[507];
    uint32_t ms_ = 0xFFFFFFFFu;

    void SetUp() override
    {
        DiagTest::SetUp();
        diag_set_state(2);
        memset(msg_, 'x', sizeof msg_);
    }
    void TearDown() override
    {
        diag_hooks() = DiagHooks();
        DiagTest::TearDown();
    }
    uint32_t ping(CoreDevice *d, const char *wwpn, int32_t count, uint32_t stop = 0)
    {
        return DiagnosticsFCPing(d, wwpn, count, stop, &ms_, msg_, sizeof msg_);
    }
    size_t pings() const { return diag_hooks().scsi_calls.size(); }
};

TEST_F(FcPing, InquiryBlockAddressAndCounts)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    diag_hooks().record_scsi = true;
    EXPECT_EQ(ping(d, kT1, 5), 0u);
    ASSERT_EQ(pings(), 5u);
    const ScsiCall &c = diag_hooks().scsi_calls[0];
    EXPECT_EQ(c.cdb, (std::vector<uint8_t>{0x12, 0, 0, 0, 74, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.read_len, 74u);
    EXPECT_EQ(c.write_len, 0u);
    EXPECT_EQ(c.sense_len, 80u);
    EXPECT_EQ(c.addr.AddressType, 2);
    EXPECT_EQ(c.addr.Lun, 0);
    EXPECT_EQ(memcmp(c.addr.Name, wwn(kT1).data(), 8), 0);
    EXPECT_EQ(std::string(msg_).rfind("5 replies in ", 0), 0u) << msg_;
    EXPECT_NE(ms_, 0xFFFFFFFFu);
    EXPECT_EQ(msg_[sizeof msg_ - 1], '\0'); // cleared over the whole buffer

    diag_hooks().scsi_calls.clear();
    EXPECT_EQ(ping(d, "500af5c10000d101", -1), 0u);
    EXPECT_EQ(pings(), 100u);
    EXPECT_EQ(std::string(msg_).rfind("100 replies in ", 0), 0u) << msg_;

    diag_hooks().scsi_calls.clear();
    EXPECT_EQ(ping(d, kT1, 0), 192u);
    EXPECT_EQ(pings(), 0u);
    EXPECT_STREQ(msg_, "Failed");
}

TEST_F(FcPing, StopOnErrorAndTheLastCommandDecides)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    diag_hooks().record_scsi = true;
    diag_hooks().scsi_fail_first = 1;
    EXPECT_EQ(ping(d, kT1, 3, 0), 0u); // a failure followed by answers
    EXPECT_EQ(pings(), 3u);
    diag_hooks().scsi_calls.clear();
    diag_hooks().scsi_fail_first = 1;
    EXPECT_EQ(ping(d, kT1, 3, 1), 192u);
    EXPECT_EQ(pings(), 1u);
    EXPECT_STREQ(msg_, "Failed");
}

TEST_F(FcPing, StatusesAndMessages)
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
        {none, kT1, 46, "Unable to find any target device."},
        {d, nullptr, 132, "Invalid target WWPN!"},
        {d, "50:0a:zz", 132, "Invalid World Wide Port Name!"},
        {d, "50:0a:f5:c1:00:00:ee:01", 118,
         "Unable to send Pass-Thru Inquiry on selected target device (LUN 0 not available)."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ping(c.dev, c.wwpn, 1), c.rc) << c.text;
        EXPECT_STREQ(msg_, c.text);
    }
    // A target without LUNs cannot be pinged; an offline one is a failure with nothing sent.
    CoreTarget *t1 = target(d, kT1);
    CoreLun *luns = t1->LunHead;
    t1->LunHead = nullptr;
    EXPECT_EQ(ping(d, kT1, 1), 118u);
    t1->LunHead = luns;
    t1->TargetAgentFlags = 0;
    diag_hooks().record_scsi = true;
    EXPECT_EQ(ping(d, kT1, 1), 192u);
    EXPECT_STREQ(msg_, "Target 50:0a:f5:c1:00:00:d1:01 is offline.");
    EXPECT_EQ(pings(), 0u);
    // No message buffer: the same status, nothing written.
    ms_ = 77;
    EXPECT_EQ(DiagnosticsFCPing(d, kT2, 1, 0, &ms_, nullptr, 0), 0u);
    EXPECT_EQ(ms_, 77u);
    EXPECT_EQ(DiagnosticsFCPing(d, kT2, 1, 0, &ms_, msg_, 0), 0u);
    EXPECT_EQ(ms_, 77u);
}

TEST_F(FcPing, ElapsedTimeIsWallClock)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    diag_hooks().record_scsi = true;
    diag_hooks().scsi_delay_us = 20000;
    EXPECT_EQ(ping(d, kT1, 3), 0u);
    EXPECT_GE(ms_, 50u);
    EXPECT_EQ(std::string(msg_), "3 replies in " + std::to_string(ms_) + " ms");
}

TEST_F(FcPing, CommandLinePassesOverEveryTarget)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    diag_hooks().record_scsi = true;
    DiagParam p;
    memset(&p, 0, sizeof p);
    p.TestCount = 4;
    RWBufferTestResult *list = DiagnosticsFCPingTest(d, &p);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->Next, nullptr);
    EXPECT_EQ(list->Next->Next, nullptr);
    EXPECT_EQ(pings(), 8u);
    EXPECT_EQ(std::string(list->ResultText).rfind("4 replies in ", 0), 0u) << list->ResultText;
    EXPECT_EQ(list->Status, 0);
    EXPECT_NE(gDiagRWBufferTestResultList, nullptr); // the baseline of each target
    FreeRWBufferTestResultList(list);
    DeleteReadWriteBufferTestResultList();

    InitializeUserDiagnosticsTable(1);
    AddUserDiagnosticsData("TC", "10");
    AddUserDiagnosticsData("TI", "3");
    diag_hooks().scsi_calls.clear();
    EXPECT_EQ(RunFCPingTest(d), 0u);
    EXPECT_EQ(g_TotalRun, 4);
    EXPECT_EQ(pings(), 4u * 2u * 10u);
    EXPECT_EQ(gDiagRWBufferTestResultList, nullptr);
    EXPECT_EQ(diag_state(), 1u);

    ASSERT_EQ(AddDeviceToDisableList(wwn(kT1).data(), 0), 0u);
    ASSERT_EQ(AddDeviceToDisableList(wwn(kT2).data(), 1), 0u);
    EXPECT_EQ(capture_printed([&] { EXPECT_EQ(RunFCPingTest(d), 45u); }), "No destination target selected!");
    EXPECT_EQ(RunFCPingTest(nullptr), 8u);
}

} // namespace
