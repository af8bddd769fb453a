// Diagnostics and statistics requests against the simulated driver
// (tests/fixtures/access-diag-basic.json): instance 0 is a 32G port
// (host 2), 1 its virtual port (host 9), 2 an 8G port (host 5), 3 a 16G
// port (host 6).
#include <string.h>

#include "lib_sim_fixture.h"

using nlohmann::json;

namespace {

class DiagTest : public LibSimFixture {
protected:
    // The base class has to be set up first, since use() works on what it prepares. Tests that
    // need a fault or another description call use() again before opening a port.
    void SetUp() override
    {
        LibSimFixture::SetUp();
        use(fixture("access-diag-basic.json"));
    }

    // Reloads the library with the description changed by edit.
    void reload(const std::function<void(json &)> &edit)
    {
        // The library is unloaded before the description changes, so handles from before a reload
        // must not be used again. Each call starts from a fresh copy of the fixture, so edits made
        // in a loop do not add up.
        unload();
        json d = fixture("access-diag-basic.json");
        edit(d);
        use(d);
    }

    // Returns a reference into d, so that an edit changes the description itself. This is the port
    // that open_port(0) opens and whose calls are counted under host 2.
    static json &port0(json &d) { return d["adapters"][0]["ports"][0]; }
};

// Reads in host byte order and from any address; one record below has a 32-bit field at offset 2.
uint32_t u32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

uint16_t u16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

TEST_F(DiagTest, StatisticsFillTheFirst48BytesAndTheCongestionCounters)
{
    uint32_t h = open_port(0);
    DeviceStatistics st;
    uint8_t *rec = reinterpret_cast<uint8_t *>(&st);
    memset(rec, 0xEE, sizeof st);
    ASSERT_EQ(SDGetStatistics(h, 0, &st), 0u);
    // The first 48 bytes are 12 words that hold 1 to 12 in the fixture. The fill must survive from
    // byte 48 to 87 and again from 104 on, which leaves bytes 88 to 103 for the two congestion
    // counters.
    for (uint32_t i = 0; i < 12; i++)
        EXPECT_EQ(u32(rec + 4 * i), i + 1) << i;
    for (size_t i = 48; i < 88; i++)
        EXPECT_EQ(rec[i], 0xEE) << i;
    // The port qualifies for congestion data: two counters of its
    // congestion record.
    EXPECT_EQ(st.ScmCounter1, 11u);
    EXPECT_EQ(st.ScmCounter2, 12u);
    for (size_t i = 104; i < sizeof st; i++)
        EXPECT_EQ(rec[i], 0xEE) << i;

    // The 8G port does not qualify: bytes 88-103 stay as they were.
    uint32_t h8 = open_port(2);
    memset(rec, 0xEE, sizeof st);
    ASSERT_EQ(SDGetStatistics(h8, 0, &st), 0u);
    // The zero shows that the basic counters were written for this port as well, while byte 88
    // keeps the fill.
    EXPECT_EQ(u32(rec), 0u);
    EXPECT_EQ(rec[88], 0xEE);

    // The reset is proved by the first word, which was 1 above and must be 0 when read again.
    ASSERT_EQ(SDResetStatistics(h), 0u);
    memset(rec, 0xEE, sizeof st);
    ASSERT_EQ(SDGetStatistics(h, 0, &st), 0u);
    EXPECT_EQ(u32(rec), 0u);
    EXPECT_EQ(SDGetStatistics(77, 0, &st), 0x2000006Du);
}

TEST_F(DiagTest, RemotePortStatisticsNeedAPortNameAddress)
{
    uint32_t h = open_port(0);
    // Two bytes of address type, 2 with the low byte first, followed by the 8 bytes of the port
    // name. The test later changes the last byte to name an unknown port and the first to give a
    // wrong type.
    uint8_t addr[10] = {2, 0, 0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0xaa, 0x01};
    DeviceStatistics st;
    uint8_t *rec = reinterpret_cast<uint8_t *>(&st);
    memset(rec, 0xEE, sizeof st);
    ASSERT_EQ(SDGetPortStatisticsFC(h, 0, addr, &st), 0u);
    EXPECT_EQ(u32(rec), 101u);
    // Offset 44 is the twelfth and last word copied: the values run from 101 to 112.
    EXPECT_EQ(u32(rec + 44), 112u);
    EXPECT_EQ(rec[48], 0xEE); // the 13th word is not copied

    addr[9] = 0x02; // a port the driver does not know
    EXPECT_EQ(SDGetStatisticsFC(h, 0, addr, &st), 0x2000006Du);

    // The count is taken just before the refused call, because the calls above have already
    // reached the driver. An unchanged count shows that the address type is rejected inside the
    // library.
    int before = count_calls(2, XOV_CB_PORT_STATS);
    addr[0] = 1;
    EXPECT_EQ(SDGetStatisticsFC(h, 0, addr, &st), 0x20000064u);
    EXPECT_EQ(count_calls(2, XOV_CB_PORT_STATS), before);
}

TEST_F(DiagTest, FailedStatisticsAndBeaconRequestsTranslateWithTheirDetail)
{
    json d = fixture("access-diag-basic.json");
    // The second fault is added to the description that already holds the first, so both are
    // active. They share status 15 and differ in detail, 2 against 8, which must lead to the
    // different codes 0x20000040 and 0x20000042.
    d = with_fault(d, {{"id", 37}, {"status", 15}, {"detail", 2}});
    d = with_fault(d, {{"id", 42}, {"status", 15}, {"detail", 8}});
    use(d);
    uint32_t h = open_port(0);
    DeviceStatistics st = {};
    EXPECT_EQ(SDGetStatistics(h, 0, &st), SDXlateNLXErr(15, 2));
    EXPECT_EQ(SDXlateNLXErr(15, 2), 0x20000040u);
    uint32_t state = 0;
    EXPECT_EQ(SDGetBeaconControl(h, &state), 0x20000042u);
}

TEST_F(DiagTest, LoopbackEchoesAndMapsEachCompletionCode)
{
    uint32_t h = open_port(0);
    std::vector<uint8_t> xmit(4096), recv(4096);
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so an echo shifted
    // by a few bytes does not compare equal.
    for (size_t i = 0; i < xmit.size(); i++)
        xmit[i] = (uint8_t)(i * 7 + 1);

    struct Case {
        // The expected contents of the 13-byte result: result at byte 0, subcode at 2, d1 at 4, d2
        // at 8 and detail_byte at 12.
        uint16_t result, subcode;
        uint32_t d1, d2;
        uint8_t detail_byte;
    };
    // The sim answers the fixture's results in order, one per request.
    const Case cases[] = {
        {1, 0, 0, 0, 9}, {2, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {4, 7, 0x11111111, 0x22222222, 0}, {4, 0, 0, 0, 0},
    };
    // The order of the cases must match the order of the results in the fixture, because each
    // request uses up one answer.
    for (const Case &c : cases) {
        uint8_t res[13];
        memset(res, 0xEE, sizeof res);
        // Without this the data echoed in the previous round would still be there and would hide a
        // request that returned none.
        std::fill(recv.begin(), recv.end(), 0);
        ASSERT_EQ(SDRunDiagLoopbackEx(h, 0, 1, xmit.data(), 4096, recv.data(), 4096, 1, res), 0u);
        EXPECT_EQ(recv, xmit);
        EXPECT_EQ(u16(res), c.result);
        EXPECT_EQ(u16(res + 2), c.subcode);
        EXPECT_EQ(u32(res + 4), c.d1); // bytes 0-7 are cleared before each attempt
        // Bytes 8-11 are written only with the details of 0x400C.
        EXPECT_EQ(u32(res + 8), c.result == 4 && c.subcode ? c.d2 : 0xEEEEEEEEu);
        EXPECT_EQ(res[12], c.detail_byte);
    }

    // The 16-bit form runs the same request.
    uint8_t res[13] = {};
    EXPECT_EQ(SDRunDiagLoopback(h, 0, 1, xmit.data(), 16, recv.data(), 16, 1, res), 0u);
    EXPECT_EQ(u16(res), 4);
}

TEST_F(DiagTest, LoopbackRefusesLengthsBeyondTheDataAreas)
{
    uint32_t h = open_port(0);
    // The buffers really have 65537 bytes, one more than the library accepts, so the refused
    // lengths do not overstate them.
    std::vector<uint8_t> xmit(65537), recv(65537);
    uint8_t res[13] = {};
    EXPECT_EQ(SDRunDiagLoopbackEx(h, 0, 0, xmit.data(), 65537, recv.data(), 16, 1, res), 0x20000064u);
    EXPECT_EQ(SDRunDiagLoopbackEx(h, 0, 0, xmit.data(), 16, recv.data(), 65537, 1, res), 0x20000064u);
    // Neither refused request reached the driver; the lengths are checked before anything is sent.
    EXPECT_EQ(count_calls(2, XOV_CB_LOOPBACK), 0);
    // Exactly 65536 in both directions is still allowed, so the limit is inclusive.
    EXPECT_EQ(SDRunDiagLoopbackEx(h, 0, 0, xmit.data(), 65536, recv.data(), 65536, 1, res), 0u);
    EXPECT_EQ(recv[65535], xmit[65535]);
    // The loopback call answers an unknown handle with 0x20000065, where the statistics and beacon
    // calls use 0x2000006D.
    EXPECT_EQ(SDRunDiagLoopbackEx(99, 0, 0, xmit.data(), 16, recv.data(), 16, 1, res), 0x20000065u);
}

TEST_F(DiagTest, LoopbackRetriesSubcode23AfterResettingTheFirmware)
{
    // The 8G port answers sub-code 23 every time: three requests, with a
    // firmware reset before each retry.
    uint32_t h8 = open_port(2);
    uint8_t xmit[16] = {1, 2, 3}, recv[16] = {};
    uint8_t res[13] = {};
    // The call itself succeeds even though the third attempt fails like the others; the outcome is
    // left to the result bytes.
    EXPECT_EQ(SDRunDiagLoopbackEx(h8, 0, 0, xmit, 16, recv, 16, 1, res), 0u);
    EXPECT_EQ(count_calls(5, XOV_CB_LOOPBACK), 3);
    EXPECT_EQ(count_calls(5, XOV_CB_ACTIVATE_REGION), 2);

    // A port outside the retry list takes sub-code 23 as it comes.
    reload([](json &d) { port0(d)["loopback"] = {{"results", {{{"completion", "0x4000"}, {"subcode", 23}}}}}; });
    // Opened after the reload, since the library was unloaded in between. The same sub-code on
    // this port must cause one request and no repeat.
    uint32_t h = open_port(0);
    EXPECT_EQ(SDRunDiagLoopbackEx(h, 0, 0, xmit, 16, recv, 16, 1, res), 0u);
    EXPECT_EQ(count_calls(2, XOV_CB_LOOPBACK), 1);
}

TEST_F(DiagTest, FailedLoopbackStillPassesOnTheResponse)
{
    // Request 38 fails with status 2. The test checks that the data and the result bytes are
    // filled in all the same, so a caller cannot take changed buffers as a sign of success.
    use(with_fault(fixture("access-diag-basic.json"), {{"id", 38}, {"status", 2}}));
    uint32_t h = open_port(0);
    uint8_t xmit[16] = {1}, recv[16];
    memset(recv, 0xEE, sizeof recv);
    uint8_t res[13];
    memset(res, 0xEE, sizeof res);
    EXPECT_EQ(SDRunDiagLoopbackEx(h, 0, 0, xmit, 16, recv, 16, 1, res), SDXlateNLXErr(2, 0));
    // The fill was 0xEE, so a zero here proves that the response was copied in spite of the error.
    EXPECT_EQ(recv[0], 0);   // the response data, as the driver left it
    EXPECT_EQ(u16(res), 4);  // no known completion code
    EXPECT_EQ(res[12], 0);
}

TEST_F(DiagTest, BeaconIsReadAndWrittenPerPortButNotOnAVirtualPort)
{
    uint32_t h = open_port(0);
    uint32_t hv = open_port(1);
    uint32_t state = 0xFFFFFFFF;
    ASSERT_EQ(SDGetBeaconControl(h, &state), 0u);
    EXPECT_EQ(state, 0x01ED00FFu); // off
    ASSERT_EQ(SDUpdateBeaconControl(h, 0x01ED0017), 0u);
    ASSERT_EQ(SDGetBeaconControl(h, &state), 0u);
    EXPECT_EQ(state, 0x01ED0017u);
    EXPECT_EQ(state_path().empty(), false);
    // The local variable named state hides the fixture's method, so the call needs this->.
    EXPECT_EQ(this->state()["ports"]["2"]["beacon"], 0x01ED0017u);

    EXPECT_EQ(SDUpdateBeaconControl(hv, 0x01ED0017), 0x20000066u);
    // The write is refused before the driver is called for host 9, the virtual port. Reading
    // remains allowed and gives that port's own value, still off after the physical port was
    // switched.
    EXPECT_EQ(count_calls(9, XOV_CB_BEACON), 0);
    ASSERT_EQ(SDGetBeaconControl(hv, &state), 0u);
    EXPECT_EQ(state, 0x01ED00FFu);
    EXPECT_EQ(SDGetBeaconControl(42, &state), 0x2000006Du);
    EXPECT_EQ(SDUpdateBeaconControl(42, 0), 0x2000006Du);
}

TEST_F(DiagTest, BoardTemperature)
{
    uint32_t h = open_port(0);
    uint32_t t[4];
    memset(t, 0xEE, sizeof t);
    // 63 is one short of the smallest size accepted. The refusal must come before anything is
    // stored, which the next line checks.
    EXPECT_EQ(SDGetBoardTemp(h, 0, t, 63), 0x20000072u);
    EXPECT_EQ(t[0], 0xEEEEEEEEu);
    ASSERT_EQ(SDGetBoardTemp(h, 0, t, 64), 0u);
    EXPECT_EQ(t[0], 41u);
    // The temperature takes one word; the second word stays the caller's.
    EXPECT_EQ(t[1], 0xEEEEEEEEu);
    EXPECT_EQ(SDGetBoardTemp(open_port(2), 0, t, 64), 0x20000066u);
    EXPECT_EQ(SDGetBoardTemp(55, 0, t, 64), 0x2000006Du);
}

TEST_F(DiagTest, SerdesParametersCopyAtMostTheBlock)
{
    uint32_t h16 = open_port(3);
    // Larger than the block of 4096 bytes, so that the end of the copy can be seen: byte 4095
    // belongs to the block and byte 4096 still holds the fill.
    std::vector<uint8_t> buf(10000, 0xEE);
    ASSERT_EQ(SDReadSerdesParams(h16, buf.data(), 10000), 0u);
    EXPECT_EQ(buf[0], 0xC0);
    EXPECT_EQ(buf[3], 0x33);
    EXPECT_EQ(buf[4095], 0x33);
    EXPECT_EQ(buf[4096], 0xEE);
    EXPECT_EQ(SDReadSerdesParams(99, buf.data(), 0), 0x20000064u); // size checked before the handle
    EXPECT_EQ(SDReadSerdesParams(open_port(0), buf.data(), 16), 0x20000066u);
}

TEST_F(DiagTest, TraceBufferSizes)
{
    std::vector<uint8_t> buf(0x40000, 0xEE);
    // One byte less than the 0x30000 the call requires. The size is both input and output: when it
    // is too small, the call fails and stores the needed size in it.
    uint32_t size = 0x2FFFF;
    EXPECT_EQ(SDGetTraceBuffer(99, buf.data(), &size), 0x20000072u); // before the handle
    EXPECT_EQ(size, 0x30000u);

    uint32_t h = open_port(0);
    // The refused call above raised the size, so it is set back to repeat the test with a good
    // handle.
    size = 0x2FFFF;
    EXPECT_EQ(SDGetTraceBuffer(h, buf.data(), &size), 0x20000072u);
    EXPECT_EQ(size, 0x30000u);
    EXPECT_EQ(count_calls(2, XOV_CB_FCE_BUFFER), 0);

    // Uses the size that the refused call has just stored, the way a caller would ask again with a
    // bigger buffer.
    ASSERT_EQ(SDGetTraceBuffer(h, buf.data(), &size), 0u);
    EXPECT_EQ(size, 0x30000u); // left as it was
    EXPECT_EQ(buf[0], 0x01);
    EXPECT_EQ(buf[4], 0x5A);
    // The trace in the fixture is 150000 bytes long. Bytes after it keep the fill although the
    // buffer has room for 196608.
    EXPECT_EQ(buf[149999], 0x5A);
    EXPECT_EQ(buf[150000], 0xEE);

    EXPECT_EQ(SDGetTraceBuffer(99, buf.data(), &size), 0x20000065u);
    EXPECT_EQ(SDGetTraceBuffer(open_port(3), buf.data(), &size), 0x20000066u);
    // Zero counts as a bad parameter and not as a buffer that is too small.
    size = 0;
    EXPECT_EQ(SDGetTraceBuffer(h, buf.data(), &size), 0x20000064u);
}

TEST_F(DiagTest, TraceLongerThanTheBufferAsksForItsLength)
{
    // A driver length beyond the record's trace area counts as the area.
    for (uint32_t length : {250000u, 400000u}) {
        // Both lengths exceed the buffer of 0x30000 = 196608 bytes. For 250000 the call asks for
        // that length; for 400000 it asks for 262144, the size of the trace area.
        reload([&](json &d) { d["adapters"][0]["fce_trace"]["length"] = length; });
        uint32_t h = open_port(0);
        std::vector<uint8_t> buf(0x30000, 0xEE);
        uint32_t size = 0x30000;
        EXPECT_EQ(SDGetTraceBuffer(h, buf.data(), &size), 0x20000072u);
        EXPECT_EQ(size, std::min(length, 262144u));
        EXPECT_EQ(buf[0x2FFFF], 0x5A); // the buffer is filled up to its size, never past it
    }
}

TEST_F(DiagTest, BbcrRecordFromTheReply)
{
    struct Case {
        const char *reply;
        // All five record bytes, with 0xEE where the library must not write. The first reply byte
        // selects the form. With 2, reply byte 5 determines record byte 4: 0x1b gives 8, 0x05
        // gives 6 and 0x09 gives 0.
        uint8_t expect[5];
    };
    // Record bytes start as 0xEE, so untouched bytes show.
    const Case cases[] = {
        {"02 00 00 00 00 1b 00", {2, 0, 0xEE, 0xEE, 8}},
        {"02 00 00 00 00 05 00", {2, 0, 0xEE, 0xEE, 6}},
        {"02 00 00 00 00 09 00", {2, 0, 0xEE, 0xEE, 0}},
        {"01 01 05 06 03", {1, 1, 5, 6, 0xEE}},
        {"01 00 05 06 03", {1, 0, 5, 0xEE, 3}},
        {"01 00 05 06 09", {1, 0, 5, 0xEE, 0xEE}},
        {"07", {0, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case &c : cases) {
        reload([&](json &d) { port0(d)["bbcr"] = c.reply; });
        uint8_t rec[5];
        memset(rec, 0xEE, sizeof rec);
        ASSERT_EQ(SDGetBBCRData(open_port(0), 0, rec), 0u) << c.reply;
        // Compared as vectors, so that a failure prints the whole record next to the reply that
        // produced it.
        EXPECT_EQ(std::vector<uint8_t>(rec, rec + 5), std::vector<uint8_t>(c.expect, c.expect + 5)) << c.reply;
    }
    uint8_t rec[5];
    EXPECT_EQ(SDGetBBCRData(open_port(1), 0, rec), 0x20000066u); // virtual port
    EXPECT_EQ(SDGetBBCRData(open_port(2), 0, rec), 0x20000066u); // chip without credit recovery
    // Both the record and the handle are bad; the code shows that the null pointer is noticed
    // first.
    EXPECT_EQ(SDGetBBCRData(99, 0, nullptr), 0x20000064u);
}

TEST_F(DiagTest, PrivateStatisticsClearTheWholeBuffer)
{
    uint32_t h = open_port(0);
    // Longer than the 512 bytes the call needs at least. The driver's data fill the first 12
    // bytes, and the rest must be zero up to the length passed in, not just up to 512.
    std::vector<uint8_t> buf(600, 0xEE);
    ASSERT_EQ(SDGetPrivStats(h, 0, buf.data(), 600), 0u);
    EXPECT_EQ(u32(&buf[0]), 1u);
    EXPECT_EQ(u32(&buf[8]), 3u);
    for (size_t i = 12; i < 600; i++)
        ASSERT_EQ(buf[i], 0) << i;
    // 511 is one below the minimum, and it is refused before the unknown handle is looked at.
    EXPECT_EQ(SDGetPrivStats(99, 0, buf.data(), 511), 0x20000064u);

    // The selector goes as its low 16 bits.
    std::fill(buf.begin(), buf.end(), 0xEE);
    // 0x10003 keeps 3 in its low 16 bits and so selects set 3. The length is now 512, which is why
    // byte 599 must keep its fill.
    ASSERT_EQ(SDGetPrivStatsEx(h, 0, buf.data(), 512, 0x10003), 0u);
    EXPECT_EQ(u32(&buf[0]), 0xDEADBEEFu);
    EXPECT_EQ(buf[599], 0xEE);
    EXPECT_EQ(SDGetPrivStatsEx(h, 0, buf.data(), 512, 4), 0x20000064u); // unknown selector: driver status 6
}

TEST_F(DiagTest, DportStartsThenReadsResults)
{
    uint32_t h = open_port(0);
    uint8_t rec[72];
    memset(rec, 0xEE, sizeof rec);
    ASSERT_EQ(SDRunDportDiagEx(h, 0, rec), 0u);
    EXPECT_EQ(u32(rec), 5u);
    EXPECT_EQ(u32(rec + 4), 0u);
    EXPECT_EQ(rec[8], 0xAA);
    EXPECT_EQ(rec[10], 0xCC);
    EXPECT_EQ(rec[71], 0);
    // The single call makes two driver requests, the start and then the fetching of results. The
    // second version further down needs one.
    EXPECT_EQ(count_calls(2, XOV_CB_DPORT), 2);
    EXPECT_EQ(state()["ports"]["2"]["dport_started"], true);

    std::vector<uint8_t> rec2(1146, 0xEE);
    ASSERT_EQ(SDRunDportDiagEx2(h, 0, rec2.data()), 0u);
    EXPECT_EQ(u16(&rec2[0]), 0);
    // The second version begins with a 16-bit field, which puts this 32-bit value at the
    // odd-looking offset 2; u32 copes with the alignment.
    EXPECT_EQ(u32(&rec2[2]), 5u);
    EXPECT_EQ(rec2[121], 0);
    EXPECT_EQ(rec2[122], 0x11);
    EXPECT_EQ(rec2[124], 0x33);
    EXPECT_EQ(rec2[1145], 0);
    EXPECT_EQ(count_calls(2, XOV_CB_DPORT_V2), 1);
}

// The first version's request in its two calls: the start answers the
// test's run time without waiting it out, the results are those of the
// one-call form.
TEST_F(DiagTest, DportStartAndResultsInTwoCalls)
{
    uint32_t h = open_port(0);
    uint8_t rec[72];
    memset(rec, 0xEE, sizeof rec);
    // A marker that is neither the run time of 90 nor the 0 of a refused start, so both results
    // show that wait was written.
    uint32_t wait = 7;
    ASSERT_EQ(SDStartDportDiagEx(h, 0, rec, &wait), 0u);
    EXPECT_EQ(wait, 90u);
    EXPECT_EQ(count_calls(2, XOV_CB_DPORT), 1);
    EXPECT_EQ(state()["ports"]["2"]["dport_started"], true);
    // The start clears the record but has no results yet: zero and not the 0xEE fill, and not the
    // 0xAA that the second call brings.
    EXPECT_EQ(rec[8], 0);

    ASSERT_EQ(SDGetDportDiagExResults(h, 0, rec), 0u);
    EXPECT_EQ(count_calls(2, XOV_CB_DPORT), 2);
    EXPECT_EQ(u32(rec), 5u);
    EXPECT_EQ(u32(rec + 4), 0u);
    EXPECT_EQ(rec[8], 0xAA);
    EXPECT_EQ(rec[10], 0xCC);
    EXPECT_EQ(rec[71], 0);

    // A refused start asks for no wait.
    EXPECT_EQ(SDStartDportDiagEx(99, 0, rec, &wait), 0x2000006Du);
    EXPECT_EQ(wait, 0u);
    EXPECT_EQ(SDGetDportDiagExResults(99, 0, rec), 0x2000006Du);
    EXPECT_EQ(SDStartDportDiagEx(h, 0, nullptr, &wait), 0x20000064u);
    EXPECT_EQ(wait, 0u);
    // Without this entry the simulated driver does not support the test, so the refusal now comes
    // from the driver and not from the library's own checks.
    reload([](json &d) { port0(d).erase("dport"); });
    h = open_port(0);
    // wait is already 0 from the refusals above, so it is set again to prove that this path clears
    // it too.
    wait = 7;
    EXPECT_EQ(SDStartDportDiagEx(h, 0, rec, &wait), 0x20000066u);
    EXPECT_EQ(wait, 0u);
}

TEST_F(DiagTest, DportRefusals)
{
    // Sized for the longer second-version record, so that both calls can share it.
    uint8_t rec[1146];
    EXPECT_EQ(SDRunDportDiagEx(99, 0, nullptr), 0x20000064u);
    EXPECT_EQ(SDRunDportDiagEx2(99, 0, nullptr), 0x20000064u);
    EXPECT_EQ(SDRunDportDiagEx(99, 0, rec), 0x2000006Du);
    // The 8G chip has no D-Port.
    uint32_t h8 = open_port(2);
    EXPECT_EQ(SDRunDportDiagEx(h8, 0, rec), 0x20000066u);
    EXPECT_EQ(SDRunDportDiagEx2(h8, 0, rec), 0x20000066u);
    // The chip is ruled out inside the library, without a request to the driver.
    EXPECT_EQ(count_calls(5, XOV_CB_DPORT), 0);

    // A driver that answers "not supported" to the start.
    reload([](json &d) { port0(d).erase("dport"); });
    uint32_t h = open_port(0);
    memset(rec, 0xEE, sizeof rec);
    EXPECT_EQ(SDRunDportDiagEx(h, 0, rec), 0x20000066u);
    EXPECT_EQ(rec[0], 0); // the record was cleared first
    // After the refused start, no request for results may follow.
    EXPECT_EQ(count_calls(2, XOV_CB_DPORT), 1);
    EXPECT_EQ(SDRunDportDiagEx2(h, 0, rec), 0x20000066u);
}

} // namespace
