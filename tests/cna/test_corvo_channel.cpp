// The engine channel: the five calls' common frame, the management
// operations (over the simulated driver and over the engine model), the
// parameter update's five requests, memory bounds, the firmware segments
// and the waits after a firmware load.
#include <gtest/gtest.h>

#include "cna_fixture.h"

namespace {

class CorvoChannel : public CnaTest {};

TEST_F(CorvoChannel, WithoutADeviceNothingIsSent)
{
    // With the model on, a request that got out would be recorded, which gives the check for no
    // calls at the end its meaning.
    engine().on = true;
    CorvoMgtRecord *r = info_record(3, 0);
    // 77 is the instance of no fixture device, so finding it afterwards shows that the caller's
    // record was not written.
    r->iAdapter = 77;
    // The call returns the address of the global status pointer, and GetCorvoMgtStatus reads the
    // outcome. CorvoManage_V2 reports through the same getter but puts its own name before the
    // text.
    EXPECT_EQ(&g_ptrCorvoManage, CorvoManage(nullptr, r));
    EXPECT_EQ(8u, GetCorvoMgtStatus()->Status);
    EXPECT_STREQ("Unable to locate specified adapter!", GetCorvoMgtStatus()->Message);
    EXPECT_EQ(77u, r->iAdapter);
    CorvoManage_V2(nullptr, r, nullptr);
    EXPECT_STREQ("CorvoManage_V2: Unable to locate specified adapter!", GetCorvoMgtStatus()->Message);
    struct Case {
        CorvoCmdStatus **(*call)(CoreDevice *, CorvoMgtRecord *);
        CorvoCmdStatus *(*status)(void);
        const char *message;
    };
    const Case cases[] = {
        {ResetCorvoASIC, GetCorvoASICResetStatus, "ResetCorvoASIC: Unable to locate specified adapter!"},
        {GetCorvoFWVersion, GetCorvoReadFWVersionStatus, "GetCorvoFWVersion: Unable to locate specified adapter!"},
        {UpdateCorvoFirmware, GetCorvoUpdateFWVersionStatus, "UpdateCorvoFW: Unable to locate specified adapter!"},
    };
    for (const Case &c : cases) {
        // These three getters return null until their call has run once, since the fixture frees
        // the records after each test. Even a call without a device creates its record.
        EXPECT_EQ(nullptr, c.status());
        ASSERT_NE(nullptr, c.call(nullptr, r));
        EXPECT_EQ(8u, c.status()->Status);
        EXPECT_STREQ(c.message, c.status()->Message);
    }
    EXPECT_TRUE(engine().calls.empty());
}

TEST_F(CorvoChannel, TheAccessLibraryAnswersOnlyTheStatisticsQuery)
{
    // The statistics query: all 32,768 bytes come back, the driver's
    // 4,096-byte block first.
    CorvoMgtRecord *r = info_record(3, 0);
    CorvoManage(dev(kDual1), r);
    // The pointer is kept and read again after later CorvoManage calls, so the test relies on the
    // status record being reused, not replaced.
    CorvoMgtRecord *st = GetCorvoMgtStatus();
    ASSERT_NE(nullptr, st);
    EXPECT_EQ(0u, st->Status);
    EXPECT_EQ(32768u, st->CorvoManageInfo.TotalByteCount);
    EXPECT_EQ(3u, st->CorvoManageInfo.info_param.InfoDataType);
    EXPECT_EQ(0u, r->iAdapter);
    uint64_t second;
    // Counter 1 lies at offset 8 and holds 2, because counter k holds k + 1. Byte 5000 is past the
    // driver's 4,096-byte block and reads as zero.
    memcpy(&second, st->CorvoManageInfo.Data + 8, 8);
    EXPECT_EQ(2u, second);
    EXPECT_EQ(0, st->CorvoManageInfo.Data[5000]);

    // Any other engine request is refused with its text.
    CorvoManage(dev(kDual1), info_record(6, 0));
    EXPECT_EQ(1104u, st->Status);
    EXPECT_STREQ("Command failed (0x20000064) - Invalid parameter", st->Message);
    // The answer of the earlier success stays.
    EXPECT_EQ(32768u, st->CorvoManageInfo.TotalByteCount);

    CorvoMgtRecord *v = record();
    v->iParam = CORVO_CMD_FW_VERSION;
    GetCorvoFWVersion(dev(kDual1), v);
    // Each kind of call has its own failure status: 1101 for a reset, 1102 for the version, 1103
    // for a refused firmware load and 1104 for a management call. The access library's code
    // appears only in the text.
    EXPECT_EQ(1102u, GetCorvoReadFWVersionStatus()->Status);
    EXPECT_STREQ("GetCorvoFWVersion: Unable to get FW Version (0x20000064) - Invalid parameter",
                 GetCorvoReadFWVersionStatus()->Message);
    CorvoMgtRecord *reset = record();
    reset->iParam = CORVO_CMD_RESET;
    ResetCorvoASIC(dev(kDual1), reset);
    EXPECT_EQ(1101u, GetCorvoASICResetStatus()->Status);
    EXPECT_STREQ("resetcorvo: Unable to reset Corvo (0x20000064) - Invalid parameter!",
                 GetCorvoASICResetStatus()->Message);

    // An FC-only port.
    CorvoManage(dev(kFcOnly), info_record(3, 0));
    // The version and reset calls in between report in records of their own, so st still shows the
    // management calls alone.
    EXPECT_EQ(1104u, st->Status);
    EXPECT_STREQ("Command failed (0x20000066) - Command not supported", st->Message);
}

TEST_F(CorvoChannel, OperationTwoWithAnotherCommandSendsNothing)
{
    engine().on = true;
    // The model has no answer for (9, 9), so this request fails and leaves a text to compare with.
    // The recorded calls are then cleared so that it is not counted.
    CorvoManage(dev(kDual1), info_record(9, 9)); // unknown kind: fails
    CorvoMgtRecord *st = GetCorvoMgtStatus();
    std::string before = st->Message;
    ASSERT_FALSE(before.empty());
    engine().calls.clear();
    CorvoMgtRecord *r = record();
    r->iParam = CORVO_CMD_RESET;
    r->CorvoManageInfo.Operation = CORVO_OP_SET_PARAMS;
    CorvoManage(dev(kDual1), r);
    EXPECT_EQ(1104u, st->Status);
    // This refusal sets the status but writes no text, so the message is still the one from the
    // request before.
    EXPECT_EQ(before, st->Message);
    EXPECT_TRUE(engine().calls.empty());
}

TEST_F(CorvoChannel, AnotherSuccessfulCommandCopiesNothingBack)
{
    engine().on = true;
    engine().info[{3, 1}] = {1, 2, 3};
    CorvoManage(dev(kDual1), info_record(3, 1));
    CorvoMgtRecord *st = GetCorvoMgtStatus();
    ASSERT_EQ(0u, st->Status);
    EXPECT_EQ(3u, st->CorvoManageInfo.TotalByteCount);
    CorvoMgtRecord *r = info_record(3, 1);
    r->iParam = CORVO_CMD_RESET;
    // The answer is changed between the two calls, so a copy back would show as 4 bytes starting
    // with 9 instead of 3 starting with 1.
    engine().info[{3, 1}] = {9, 9, 9, 9};
    CorvoManage(dev(kDual1), r);
    EXPECT_EQ(0u, st->Status);
    EXPECT_EQ(3u, st->CorvoManageInfo.TotalByteCount);
    EXPECT_EQ(1, st->CorvoManageInfo.Data[0]);
    EXPECT_EQ(1u, engine().calls_of(1));
    // The record's own byte count is zero, so the 32768 was put in by CorvoManage for the
    // information operation.
    EXPECT_EQ(32768u, engine().calls.back().total);
}

TEST_F(CorvoChannel, ASuccessKeepsTheMessageOfAnEarlierFailure)
{
    engine().on = true;
    engine().info[{5, 0}] = {7};
    CorvoManage(dev(kDual1), info_record(4, 6));
    std::string failed = GetCorvoMgtStatus()->Message;
    CorvoManage(dev(kDual1), info_record(5, 0));
    EXPECT_EQ(0u, GetCorvoMgtStatus()->Status);
    // Success does not clear the text, so a caller must go by Status and read Message only when
    // Status is not 0.
    EXPECT_EQ(failed, GetCorvoMgtStatus()->Message);
}

// A parameter update over the model: the words of each request sent.
struct ConfigCase {
    // The name becomes part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    bool v2;
    uint32_t fcoe_enable;
    // Results by request code; a code without an entry succeeds.
    std::map<uint32_t, SDStatus> results;
    std::vector<std::vector<uint32_t>> sent; // code, second, third word
    uint32_t status;
};

class ParameterUpdate : public CnaTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ParameterUpdate, SendsEachRequestAndCountsEveryOne)
{
    const ConfigCase &c = GetParam();
    engine().on = true;
    engine().config_status = c.results;
    CorvoMgtRecord *r = record();
    r->iParam = CORVO_CMD_MANAGE;
    r->CorvoManageInfo.Operation = CORVO_OP_SET_PARAMS;
    CorvoConfigParams &cfg = r->CorvoManageInfo.CorvoConfig;
    cfg.ConfigParamCode = 2;
    // One byte per value, lowest first, giving 0x08030201. CorvoManage gets the settings only from
    // these packed words, while CorvoManage_V2 is also handed the separate fields of p below,
    // which hold the same values.
    cfg.ConfigParamData0 = 1 | 2 << 8 | 3 << 16 | 8u << 24; // trunk, PFC, COS 3, retry 8
    // The timeouts are in tenths of a second: 0x64 is 100, or 10 s. The update time is in the low
    // half here (0x00320064) but in the high half of the word sent with code 5 (0x00640032).
    cfg.ConfigParamData1 = 0x0064 | 0x0032u << 16;          // 10 s update, 5 s engine
    // With FCoE enabled the word is 0x0101008A, otherwise 0x8A. In the request with code 4 the
    // 0x8A moves up one byte and the pause type 2 takes the low byte, giving 0x8A02.
    cfg.PauseFcoeWord = 0x8A | (c.fcoe_enable ? (1u << 16 | 1u << 24) : 0);
    CorvoParams p{};
    p.PortType = 1;
    p.PauseType = 2;
    p.FCoECOS = 3;
    p.RetryCount = 8;
    p.FirmwareUpdateTimeOut = 0x64;
    p.CorvoTimeOut = 0x32;
    p.FCoEConfig = 1;
    p.FCoEConfigEnable = c.fcoe_enable;
    p.FCMap[0] = 0x0E;
    p.FCMap[1] = 0xFC;
    p.FCMap[2] = 0x01;
    if (c.v2)
        CorvoManage_V2(dev(kDual1), r, &p);
    else
        CorvoManage(dev(kDual1), r);
    std::vector<std::vector<uint32_t>> sent;
    for (const EngineCall &call : engine().config_calls())
        sent.push_back({call.param[0], call.param[1], call.param[2]});
    EXPECT_EQ(c.sent, sent);
    CorvoMgtRecord *st = GetCorvoMgtStatus();
    EXPECT_EQ(c.status, st->Status);
    // The text is compared only on failure, since a success leaves the message as it was.
    if (c.status != 0) {
        EXPECT_STREQ(c.v2 ? "CorvoManage_V2: One or multiple parameters failed to be updated!"
                          : "One or multiple Corvo parameters failed to be updated!",
                     st->Message);
    }
}

// The requests go out in the order 2, 4, 6, 3, 5, not by code. In the V2 form, code 6 carries the
// three FCMap bytes 0E, FC, 01 followed by a byte of 1.
const std::vector<std::vector<uint32_t>> kV2Sent = {
    {2, 1, 0}, {4, 1, 0x8A02}, {6, 0x0EFC0101, 0}, {3, 0, 3}, {5, 8, 0x00640032}};
// The older call has no FCMap to send, so its code 6 repeats the two words of code 4.
const std::vector<std::vector<uint32_t>> kV1Sent = {
    {2, 1, 0}, {4, 1, 0x8A02}, {6, 1, 0x8A02}, {3, 0, 3}, {5, 8, 0x00640032}};
// Without FCoE both calls leave out code 6 and send the other four unchanged. A failure set for
// code 6 therefore cannot affect the status, whereas a failure of any request that is sent gives
// 1104 without stopping the ones after it.
const std::vector<std::vector<uint32_t>> kNoFcoe = {{2, 1, 0}, {4, 1, 0x8A02}, {3, 0, 3}, {5, 8, 0x00640032}};

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterUpdate,
    ::testing::Values(ConfigCase{"v2_all", true, 1, {}, kV2Sent, 0},
                      ConfigCase{"v2_no_fcoe", true, 0, {}, kNoFcoe, 0},
                      ConfigCase{"v2_no_fcoe_ignores_its_result", true, 0, {{6, SD_ERR_UNKNOWN}}, kNoFcoe, 0},
                      ConfigCase{"v2_pause_fails", true, 1, {{4, SD_ERR_UNKNOWN}}, kV2Sent, 1104},
                      ConfigCase{"v2_port_type_fails_rest_sent", true, 1, {{2, SD_ERR_UNKNOWN}}, kV2Sent, 1104},
                      ConfigCase{"v1_all", false, 1, {}, kV1Sent, 0},
                      ConfigCase{"v1_no_fcoe", false, 0, {}, kNoFcoe, 0},
                      ConfigCase{"v1_fcoe_fails", false, 1, {{6, SD_ERR_UNKNOWN}}, kV1Sent, 1104},
                      ConfigCase{"v1_timeouts_fail", false, 1, {{5, SD_ERR_UNKNOWN}}, kV1Sent, 1104}),
    [](const ::testing::TestParamInfo<ConfigCase> &i) { return std::string(i.param.name); });

TEST_F(CorvoChannel, MemoryAccessStaysInsideTheDataArea)
{
    engine().on = true;
    CorvoMgtRecord *w = record();
    w->iParam = CORVO_CMD_MANAGE;
    w->CorvoManageInfo.Operation = CORVO_OP_WRITE_MEMORY;
    // The 4 bytes land at offsets 0x10 to 0x13 of the model's zeroed memory. The read below starts
    // one byte earlier and takes 6, so a zero on either side shows that the write did not spill
    // over.
    w->CorvoManageInfo.CorvoMemory.StartingAddr = 0x80000010;
    w->CorvoManageInfo.CorvoMemory.Word2 = 0x55;
    w->CorvoManageInfo.TotalByteCount = 4;
    memcpy(w->CorvoManageInfo.Data, "\x01\x02\x03\x04", 4);
    CorvoManage(dev(kDual1), w);
    ASSERT_EQ(0u, GetCorvoMgtStatus()->Status);
    ASSERT_EQ(1u, engine().calls.size());
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), engine().calls[0].data);
    // Word2 is handed on untouched as the request's third word.
    EXPECT_EQ(0x55u, engine().calls[0].param[2]);
    EXPECT_EQ(4u, engine().calls[0].total);

    CorvoMgtRecord *rd = record();
    rd->iParam = CORVO_CMD_MANAGE;
    rd->CorvoManageInfo.Operation = CORVO_OP_READ_MEMORY;
    rd->CorvoManageInfo.CorvoMemory.StartingAddr = 0x8000000F;
    rd->CorvoManageInfo.TotalByteCount = 6;
    CorvoManage(dev(kDual1), rd);
    CorvoMgtRecord *st = GetCorvoMgtStatus();
    ASSERT_EQ(0u, st->Status);
    EXPECT_EQ(6u, st->CorvoManageInfo.TotalByteCount);
    EXPECT_EQ(0x8000000Fu, st->CorvoManageInfo.CorvoMemory.StartingAddr);
    EXPECT_EQ(0, memcmp(st->CorvoManageInfo.Data, "\x00\x01\x02\x03\x04\x00", 6));

    // The largest access passes; one byte more is refused unsent.
    for (uint32_t n : {CORVO_DATA_AREA, CORVO_DATA_AREA + 1}) {
        // Clearing in each round makes the final count exact: 2 when both the read and the write
        // went out, 0 when both were refused.
        engine().calls.clear();
        rd->CorvoManageInfo.TotalByteCount = n;
        w->CorvoManageInfo.TotalByteCount = n;
        CorvoManage(dev(kDual1), rd);
        EXPECT_EQ(n == CORVO_DATA_AREA ? 0u : 1104u, st->Status) << n;
        CorvoManage(dev(kDual1), w);
        EXPECT_EQ(n == CORVO_DATA_AREA ? 0u : 1104u, st->Status) << n;
        EXPECT_EQ(n == CORVO_DATA_AREA ? 2u : 0u, engine().calls.size()) << n;
    }
}

TEST_F(CorvoChannel, FirmwareVersionAndTheGoldenFlag)
{
    engine().on = true;
    CorvoMgtRecord *r = record();
    r->iParam = CORVO_CMD_FW_VERSION;
    // 0xC sets both bits: 0x8 marks the state as valid and 0x4 is the golden bit. The flag changes
    // only when 0x8 is set, while the version is stored either way.
    engine().states = {0xC};
    GetCorvoFWVersion(dev(kDual1), r);
    CorvoCmdStatus *st = GetCorvoReadFWVersionStatus();
    EXPECT_EQ(0u, st->Status);
    EXPECT_EQ(0x00030201u, st->FwVersion);
    EXPECT_EQ(1, st->GoldenImage);
    // State not valid: the flag stays; valid without the golden bit: 0.
    engine().states = {0x4};
    engine().property_reads = 0;
    engine().version = 0x00040000;
    GetCorvoFWVersion(dev(kDual1), r);
    EXPECT_EQ(1, st->GoldenImage);
    EXPECT_EQ(0x00040000u, st->FwVersion);
    engine().states = {0x8};
    engine().property_reads = 0;
    GetCorvoFWVersion(dev(kDual1), r);
    EXPECT_EQ(0, st->GoldenImage);
}

// A firmware request of chained segments of the given sizes.
struct Image {
    // Owns the segments after the first, which lies inside the record itself. The chain holds
    // plain pointers, so the Image must outlive the update call.
    std::vector<std::unique_ptr<CorvoFwSegment>> tail;
    void build(CorvoMgtRecord *r, const std::vector<int32_t> &sizes, int32_t total)
    {
        r->iParam = CORVO_CMD_FW_UPDATE;
        r->CorvoUpdateFw.TotalSize = total;
        CorvoFwSegment *prev = &r->CorvoUpdateFw.Segment;
        for (size_t i = 0; i < sizes.size(); i++) {
            CorvoFwSegment *s = prev;
            if (i > 0) {
                tail.emplace_back(new CorvoFwSegment());
                s = tail.back().get();
                prev->Next = s;
            }
            s->Kind = 1;
            s->DataSize = sizes[i];
            // A test may give a size that is too large or negative, so the fill is held to the
            // size of Data: a size of 65537 is stored as given, but no byte is written past the
            // array.
            int32_t fill = sizes[i] < CORVO_SEGMENT_DATA ? sizes[i] : CORVO_SEGMENT_DATA;
            if (fill > 0)
                memset(s->Data, (int)(0x10 + i), (size_t)fill);
            s->Next = nullptr;
            prev = s;
        }
    }
};

TEST_F(CorvoChannel, FirmwareSegmentsAreCheckedBeforeAnythingIsSent)
{
    engine().on = true;
    struct Case {
        std::vector<int32_t> sizes;
        int32_t total;
        uint32_t status;
        const char *message;
    };
    // An image of exactly the sum passes, and a total one byte short is refused: 65536 + 10 is
    // 65546, more than 65545. Sizes of zero or less are skipped, so 100, 0, -5 and 3 make up 103
    // bytes.
    const Case cases[] = {
        {{65536, 1}, 65537, 0, ""},
        {{65537}, 65537, 1108, "UpdateCorvoFW: Invalid segment size:  65537."},
        {{65536, 10}, 65546, 0, ""},
        {{65536, 10}, 65545, 1108, "UpdateCorvoFW: Segments exceed the image size 65545."},
        {{100, 0, -5, 3}, 103, 0, ""},
    };
    for (const Case &c : cases) {
        CorvoMgtRecord *r = record();
        Image img;
        img.build(r, c.sizes, c.total);
        engine().calls.clear();
        // The 0x4 bit is reported from the first read on, so the wait after the load ends at once.
        engine().states = {0x4};
        UpdateCorvoFirmware(dev(kDual1), r);
        CorvoCmdStatus *st = GetCorvoUpdateFWVersionStatus();
        EXPECT_EQ(c.status, st->Status) << c.total;
        if (c.status != 0) {
            EXPECT_STREQ(c.message, st->Message);
            EXPECT_EQ(0u, engine().calls.size());
            continue;
        }
        ASSERT_EQ(1u, engine().calls.size());
        const EngineCall &sent = engine().calls[0];
        EXPECT_EQ((uint32_t)c.total, sent.total);
        ASSERT_EQ((size_t)c.total, sent.data.size());
        EXPECT_EQ(0x10, sent.data[0]);
        // Segment i is filled with 0x10 + i, so the first and last bytes show that the pieces were
        // joined in chain order. For the four-segment case the last byte is 0x13.
        EXPECT_EQ(0x10 + (int)c.sizes.size() - 1, sent.data.back());
    }
}

TEST_F(CorvoChannel, AFirmwareLoadWaitsTwentyTimesForTheEngine)
{
    engine().on = true;
    CorvoMgtRecord *r = record();
    Image img;
    img.build(r, {16}, 16);
    engine().states = {0x0};
    UpdateCorvoFirmware(dev(kDual1), r);
    // The load itself succeeded, so the status stays 0 even though the engine never reported the
    // bit in its 20 reads.
    EXPECT_EQ(0u, GetCorvoUpdateFWVersionStatus()->Status);
    EXPECT_EQ(20u, engine().property_reads);
    // The bit seen on the third read ends the wait there.
    engine().states = {0, 0, 0x4};
    engine().property_reads = 0;
    UpdateCorvoFirmware(dev(kDual1), r);
    EXPECT_EQ(3u, engine().property_reads);
    // A refused load waits for nothing and says why.
    engine().command_status[3] = SD_ERR_UNKNOWN;
    engine().property_reads = 0;
    UpdateCorvoFirmware(dev(kDual1), r);
    EXPECT_EQ(1103u, GetCorvoUpdateFWVersionStatus()->Status);
    EXPECT_STREQ("UpdateCorvoFW: Unable to update Corvo Firmware (0x20000075) - Unknown error",
                 GetCorvoUpdateFWVersionStatus()->Message);
    EXPECT_EQ(0u, engine().property_reads);
}

TEST_F(CorvoChannel, TheReleaseFunctionsClearTheirPointers)
{
    engine().on = true;
    CorvoMgtRecord *r = record();
    r->iParam = CORVO_CMD_RESET;
    ResetCorvoASIC(dev(kDual1), r);
    EXPECT_EQ(0u, GetCorvoASICResetStatus()->Status);
    EXPECT_EQ(1u, engine().calls_of(1));
    FreeCorvoASICResetStatus();
    EXPECT_EQ(nullptr, GetCorvoASICResetStatus());
    // A second release finds the pointer already null and must do nothing.
    FreeCorvoASICResetStatus();
}

} // namespace
