// The read/write buffer test over the simulated targets: the commands, an
// echoing target, a target without the commands, miscompares, link errors
// gained during the test, exclusions, a removed device and the
// command-line loop.
#include "diag_fixture.h"
#include "hooks.h"

namespace {

class RwBuffer : public DiagTest {
protected:
    void SetUp() override
    {
        DiagTest::SetUp();
        diag_set_state(2); // as the daemon's entry point leaves it
    }
    void TearDown() override
    {
        diag_hooks().record_scsi = false;
        FreeDiagRWBufferList();
        DiagTest::TearDown();
    }

    // Changes target i of the loop port.
    void target_keys(int i, json keys)
    {
        json d = base();
        for (auto it = keys.begin(); it != keys.end(); ++it)
            d["adapters"][0]["ports"][LOOP_PORT]["targets"][i][it.key()] = it.value();
        use(d);
    }
    void remote_stats(const char *wwpn, json snapshots)
    {
        json d = base();
        d["adapters"][0]["ports"][LOOP_PORT]["remote_statistics"][wwpn] = snapshots;
        use(d);
    }

    static DiagParam run_record(uint32_t count)
    {
        DiagParam p;
        memset(&p, 0, sizeof p);
        p.TestCount = count;
        p.PatternType = 5;
        p.DataSize = 512;
        memset(p.DataPattern, 0x5A, 8);
        return p;
    }

    static const RWBufferTestResult *entry(const RWBufferTestResult *list, const char *wwpn)
    {
        std::vector<uint8_t> w = wwn(wwpn);
        for (const RWBufferTestResult *e = list; e != nullptr; e = e->Next)
            if (memcmp(e->TargetWWPN, w.data(), 8) == 0)
                return e;
        return nullptr;
    }
};

TEST_F(RwBuffer, EchoingTargetPassesAndATargetWithoutTheCommandsIsMarked)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    diag_hooks().record_scsi = true;
    DiagParam p = run_record(2);
    RWBufferTestResult *list = DiagnosticsReadWriteBufferTest(d, &p);
    EXPECT_EQ(p.DataSize, 128);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, gDiagRWBufferTestResultList);
    const RWBufferTestResult *t1 = entry(list, kT1);
    ASSERT_NE(t1, nullptr);
    EXPECT_STREQ(t1->ResultText, "Success");
    EXPECT_EQ(t1->ResultCode, 0);
    EXPECT_EQ(t1->Status, 0);
    EXPECT_EQ(t1->LoopOrPortId, 2u);
    EXPECT_EQ(t1->PortId[1], 0x02);
    for (int i = 0; i < 128; i++)
        ASSERT_EQ(t1->SentData[i], 0x5A) << i;
    const RWBufferTestResult *t2 = entry(list, kT2);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->ResultCode, -1);
    EXPECT_STREQ(t2->ResultText, "R/W Buffer not supported");
    EXPECT_STREQ(t2->Message, "SCSI Cmd WRITE_DATA_BUFF is not supported on target");
    EXPECT_EQ(target(d, kT2)->TargetAbilityFlags & 0x80000000u, 0u);

    // Two cycles for T1 (write, read each), one refused write for T2.
    ASSERT_EQ(diag_hooks().scsi_calls.size(), 5u);
    const ScsiCall &w = diag_hooks().scsi_calls[0];
    EXPECT_EQ(w.cdb, (std::vector<uint8_t>{0x3B, 0x02, 0, 0, 0, 0, 0, 0, 128, 0}));
    EXPECT_EQ(w.write_len, 128u);
    EXPECT_EQ(w.sense_len, 80u);
    EXPECT_EQ(w.addr.AddressType, 2);
    EXPECT_EQ(memcmp(w.addr.Name, wwn(kT1).data(), 8), 0);
    const ScsiCall &r = diag_hooks().scsi_calls[1];
    EXPECT_EQ(r.cdb, (std::vector<uint8_t>{0x3C, 0x02, 0, 0, 0, 0, 0, 0, 128, 0}));
    EXPECT_EQ(r.read_len, 128u);
    // The target kept what was written: 128 bytes of the pattern.
    std::string kept = state()["ports"]["1"]["rw_buffer"]["500af5c10000d101"];
    EXPECT_EQ(kept.size(), 256u);
    EXPECT_EQ(kept.substr(0, 4), "5a5a");

    // A later run skips the marked target without sending anything to it.
    FreeDiagRWBufferList();
    diag_hooks().scsi_calls.clear();
    p = run_record(1);
    list = DiagnosticsReadWriteBufferTest(d, &p);
    t2 = entry(list, kT2);
    ASSERT_NE(t2, nullptr);
    EXPECT_STREQ(t2->Message, "Cmd READ/WRITE DATA_BUFF is unsupported on target");
    EXPECT_EQ(diag_hooks().scsi_calls.size(), 2u);
}

TEST_F(RwBuffer, TwoMiscomparesKeepTheLastDifferingBuffer)
{
    target_keys(0, {{"rw_buffer", {{"miscompares", 2}}}});
    CoreDevice *d = open_dev(LOOP_PORT, true);
    DiagParam p = run_record(3);
    p.DataSize = 64;
    const RWBufferTestResult *t1 = entry(DiagnosticsReadWriteBufferTest(d, &p), kT1);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->DataMiscompares, 2);
    EXPECT_EQ(t1->ResultCode, -7);
    EXPECT_EQ(t1->Status, 43);
    EXPECT_STREQ(t1->ResultText, "Data mis-compare");
    EXPECT_STREQ(t1->Message, "Data mis-compare occurred");
    EXPECT_EQ(t1->MiscompareSize, 64);
    EXPECT_EQ(t1->ReceivedData[0], 0xA5);
    EXPECT_EQ(t1->ReceivedData[63], 0xA5);
    EXPECT_EQ(g_bDiagErr, 1);
}

TEST_F(RwBuffer, LinkFailuresGainedDuringTheTest)
{
    remote_stats(kT1, {{0, 0, 0, 0, 0, 0, 10, 1, 1, 0, 0, 5}, {0, 0, 0, 0, 0, 0, 13, 1, 1, 0, 0, 5}});
    CoreDevice *d = open_dev(LOOP_PORT, true);
    DiagParam p = run_record(1);
    const RWBufferTestResult *t1 = entry(DiagnosticsReadWriteBufferTest(d, &p), kT1);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->ResultCode, -12);
    EXPECT_STREQ(t1->ResultText, "Error ");
    EXPECT_EQ(t1->LinkFailures, 3);
    EXPECT_STREQ(t1->Message, "\tLnkFailure: 3 SyncLoss: 0 SignalLoss: 0 InvalidCRC: 0\n");
}

TEST_F(RwBuffer, ExcludedTargetsGetNoEntry)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    DiagParam p = run_record(1);
    p.ExcludeMark = 'D';
    p.ExcludedPortIds[0][0] = 0x01;
    p.ExcludedPortIds[0][1] = 0x03; // T2's port id
    RWBufferTestResult *list = DiagnosticsReadWriteBufferTest(d, &p);
    EXPECT_NE(entry(list, kT1), nullptr);
    EXPECT_EQ(entry(list, kT2), nullptr);
    FreeDiagRWBufferList();

    ASSERT_EQ(AddDeviceToDisableList(wwn(kT1).data(), 0), 0u);
    p = run_record(1);
    list = DiagnosticsReadWriteBufferTest(d, &p);
    EXPECT_EQ(entry(list, kT1), nullptr);
    EXPECT_NE(entry(list, kT2), nullptr);
    EXPECT_EQ(memcmp(g_NLXDisableDiagDeviceList->WWNN, wwn("50:0a:f5:c1:00:00:d1:00").data(), 8), 0);
}

TEST_F(RwBuffer, RemovedDeviceAndAbsentTarget)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    unload();
    use(with_fault(base(), {{"id", 37}, {"status", 11}}));
    d->DeviceHandle = 0;
    ASSERT_EQ(SDOpenDevice(LOOP_PORT, &d->DeviceHandle), 0u);
    target(d, kT2)->TargetFlags &= ~1u; // no longer ready
    DiagParam p = run_record(1);
    RWBufferTestResult *list = DiagnosticsReadWriteBufferTest(d, &p);
    const RWBufferTestResult *t1 = entry(list, kT1);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->ResultCode, -11);
    EXPECT_STREQ(t1->ResultText, "Device has been removed");
    EXPECT_EQ(std::string(t1->Message).rfind("Device has been removed (0x2000006f) (", 0), 0u) << t1->Message;
    const RWBufferTestResult *t2 = entry(list, kT2);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->Status, 44);
    EXPECT_STREQ(t2->ResultText, "Unknown/Device not present");
    EXPECT_STREQ(t2->Message, "Target (50:0a:f5:c1:00:00:d2:01) not present. Skipping...");
}

TEST_F(RwBuffer, CommandLineEntryPoints)
{
    CoreDevice *none = open_dev(P2P_PORT, true);
    EXPECT_EQ(StartAdapterDiagnosticsReadWriteBufferTest(none), 119u);
    EXPECT_EQ(RunDiagnosticsReadWriteBufferTest(none), 46u);
    EXPECT_EQ(StartAdapterDiagnosticsReadWriteBufferTest(nullptr), 8u);
    EXPECT_EQ(diag_state(), 1u);

    CoreDevice *d = open_dev(LOOP_PORT, true);
    InitializeUserDiagnosticsTable(1);
    AddUserDiagnosticsData("TC", "4");
    AddUserDiagnosticsData("TI", "2");
    EXPECT_EQ(RunDiagnosticsRwBufferTest(d), 42u); // T2 cannot run the commands
    EXPECT_EQ(g_TotalRun, 2);
    EXPECT_EQ(gDiagRWBufferTestResultList, nullptr);
    EXPECT_EQ(g_NLXDisableDiagDeviceList, nullptr);

    ASSERT_EQ(AddDeviceToDisableList(wwn(kT1).data(), 0), 0u);
    ASSERT_EQ(AddDeviceToDisableList(wwn(kT2).data(), 1), 0u);
    EXPECT_EQ(capture_printed([&] { EXPECT_EQ(RunDiagnosticsReadWriteBufferTest(d), 45u); }),
              "All devices are currently disabled!");
}

} // namespace
