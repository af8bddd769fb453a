// Records of the diagnostic tests that the management library shares with
// the daemon: the run record, the loopback, read/write buffer and D-Port
// results and the link status entries. Every size and offset is pinned.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define DIAG_EXCLUDED_PORT_IDS 20
#define DIAG_TEXT_SIZE 256 // the capacity of every detail text below
#define DIAG_RW_DATA_SIZE 2048

// The run record of the loopback, read/write buffer, ping and ELS echo
// tests (zero-filled before use).
struct DiagParam {
    uint32_t iAdapterNumber;
    uint32_t TestCount; // 0: run until aborted
    uint32_t Continuous;
    uint32_t OnError; // 0 ignore, 1 stop, 2 loop
    uint32_t Reserved1;
    uint32_t TestIncrement;
    uint32_t PatternType;  // 0 random, 1 CRPAT, 2 CJTPAT, 3 CSPAT, 4 custom, 5 one byte repeated
    uint32_t LoopbackType; // 0 to 6
    int32_t DataSize;
    uint16_t DataIntegrityCheck;
    uint8_t DataPattern[8];
    uint8_t ExcludeMark; // 'D' when ExcludedPortIds holds a list
    uint8_t ExcludedPortIds[DIAG_EXCLUDED_PORT_IDS][3];
    uint8_t DestinationWWN[8];
    uint8_t ConnectionKind; // 1 point-to-point, 2 loop, 3 unknown
    uint8_t Reserved2[28];
};

struct LoopbackTestResult {
    uint32_t TestResult;
    char ResultText[64];
    uint32_t CRCErrors;
    uint32_t DisparityErrors;
    uint32_t FrameLengthErrors;
    uint32_t Status;
    char Message[DIAG_TEXT_SIZE];
    uint32_t PatternType;
    uint8_t DataPattern[8];
};

// One target's entry of the read/write buffer and ping result lists.
struct RWBufferTestResult {
    int32_t ResultCode;
    char ResultText[DIAG_TEXT_SIZE];
    uint32_t LoopOrPortId;
    uint8_t PortId[3];
    int32_t DataMiscompares;
    int32_t LinkFailures;
    int32_t LossOfSync;
    int32_t LossOfSignal;
    int32_t InvalidCRC;
    int32_t Status; // 42 until decided, 0 passed, 43 miscompare, 44 not present
    char Message[DIAG_TEXT_SIZE];
    uint8_t TargetWWNN[8];
    uint8_t TargetWWPN[8];
    uint8_t ReceivedData[DIAG_RW_DATA_SIZE];
    uint8_t SentData[DIAG_RW_DATA_SIZE];
    int32_t MiscompareSize;
    RWBufferTestResult *Next;
};

// The D-Port result; the switch fields keep the driver's byte order (most
// significant byte first).
struct DPortTestResult {
    uint32_t ResponseSize;
    uint32_t TestCapabilityBitMask;
    uint32_t RoundTripLinkLatency;
    uint32_t LinkDistance;
    uint8_t SwitchPort;
    uint8_t SwitchTestResult;
    uint8_t ElectricalLoopbackTestType;
    uint8_t ElectricalLoopbackTestResult;
    uint16_t ElectricalLoopbackMeasuredLatency;
    uint8_t OpticalLoopbackTestType;
    uint8_t OpticalLoopbackTestResult;
    uint16_t OpticalLoopbackTestMeasuredLatency;
    uint8_t LinkTrafficTestType;
    uint8_t LinkTrafficTestResult;
    uint16_t LinkTrafficTestMeasuredLatency;
    uint8_t EnTestResult;
    uint8_t EnTestResultBlockSize;
    uint32_t ErrorStats;
    uint8_t PortWWPN[8];
    uint8_t PortId[3];
    uint32_t AdapterNumber;
    uint32_t HBAPort;
    uint8_t HBAOveralTestResult;
    uint8_t HBAElectricalLoopbackTestType;
    uint8_t HBAElectricalLoopbackTestResult;
    uint8_t HBAOpticalLoopbackTestType;
    uint8_t HBAOpticalLoopbackTestResult;
    uint8_t HBALinkTrafficTestType;
    uint8_t HBALinkTrafficTestResult;
    uint8_t Reserved0;
    char StartTime[64];
    char EndTime[64];
    uint16_t Mbx1;
    uint16_t Mbx2;
    uint16_t SwRxPower;
    uint16_t SwTxPower;
    uint16_t V2Word;
    uint16_t HBARxPower;
    uint16_t HBATxPower;
    uint8_t Reserved[34];
};

struct LinkStatusEntry {
    int32_t iLinkStatus;
    char acLinkStatusMessage[64];
    int32_t iLoopID;
    uint8_t acPortID[3];
    uint8_t acNodeWWN[8];
    uint8_t acPortWWN[8];
    char acDevType[16];
    uint32_t lControllerErrorCount;
    uint32_t lDeviceErrorCount;
    uint32_t lIOCount;
    uint32_t lMegabyteCount;
    uint32_t lLipResetCount;
    uint32_t lInterruptCount;
    uint32_t lLinkFailureCount;
    uint32_t lLossOfSyncCount;
    uint32_t lLossOfSignalCount;
    uint32_t lPrimitiveSeqProtocolErrorCount;
    uint32_t lInvalidTranmissionWordCount;
    uint32_t lInvalidCRCCount;
    int32_t iStatus;
    char acStatus[DIAG_TEXT_SIZE];
    char acReservedStatus[128]; // time stamp at 0, short copy at 72
    LinkStatusEntry *Next;
};

static_assert(sizeof(DiagParam) == 144, "DiagParam");
static_assert(offsetof(DiagParam, TestCount) == 4, "DiagParam");
static_assert(offsetof(DiagParam, OnError) == 12, "DiagParam");
static_assert(offsetof(DiagParam, TestIncrement) == 20, "DiagParam");
static_assert(offsetof(DiagParam, PatternType) == 24, "DiagParam");
static_assert(offsetof(DiagParam, LoopbackType) == 28, "DiagParam");
static_assert(offsetof(DiagParam, DataSize) == 32, "DiagParam");
static_assert(offsetof(DiagParam, DataIntegrityCheck) == 36, "DiagParam");
static_assert(offsetof(DiagParam, DataPattern) == 38, "DiagParam");
static_assert(offsetof(DiagParam, ExcludeMark) == 46, "DiagParam");
static_assert(offsetof(DiagParam, ExcludedPortIds) == 47, "DiagParam");
static_assert(offsetof(DiagParam, DestinationWWN) == 107, "DiagParam");
static_assert(offsetof(DiagParam, ConnectionKind) == 115, "DiagParam");

static_assert(sizeof(LoopbackTestResult) == 352, "LoopbackTestResult");
static_assert(offsetof(LoopbackTestResult, ResultText) == 4, "LoopbackTestResult");
static_assert(offsetof(LoopbackTestResult, CRCErrors) == 68, "LoopbackTestResult");
static_assert(offsetof(LoopbackTestResult, Status) == 80, "LoopbackTestResult");
static_assert(offsetof(LoopbackTestResult, Message) == 84, "LoopbackTestResult");
static_assert(offsetof(LoopbackTestResult, PatternType) == 340, "LoopbackTestResult");
static_assert(offsetof(LoopbackTestResult, DataPattern) == 344, "LoopbackTestResult");

static_assert(offsetof(RWBufferTestResult, ResultText) == 4, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, LoopOrPortId) == 260, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, PortId) == 264, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, DataMiscompares) == 268, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, InvalidCRC) == 284, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, Status) == 288, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, Message) == 292, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, TargetWWNN) == 548, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, TargetWWPN) == 556, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, ReceivedData) == 564, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, SentData) == 2612, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, MiscompareSize) == 4660, "RWBufferTestResult");
static_assert(offsetof(RWBufferTestResult, Next) == 4664, "RWBufferTestResult");
static_assert(sizeof(RWBufferTestResult) == 4672, "RWBufferTestResult");

static_assert(sizeof(DPortTestResult) == 240, "DPortTestResult");
static_assert(offsetof(DPortTestResult, SwitchPort) == 16, "DPortTestResult");
static_assert(offsetof(DPortTestResult, ElectricalLoopbackMeasuredLatency) == 20, "DPortTestResult");
static_assert(offsetof(DPortTestResult, OpticalLoopbackTestType) == 22, "DPortTestResult");
static_assert(offsetof(DPortTestResult, LinkTrafficTestMeasuredLatency) == 28, "DPortTestResult");
static_assert(offsetof(DPortTestResult, EnTestResult) == 30, "DPortTestResult");
static_assert(offsetof(DPortTestResult, ErrorStats) == 32, "DPortTestResult");
static_assert(offsetof(DPortTestResult, PortWWPN) == 36, "DPortTestResult");
static_assert(offsetof(DPortTestResult, PortId) == 44, "DPortTestResult");
static_assert(offsetof(DPortTestResult, AdapterNumber) == 48, "DPortTestResult");
static_assert(offsetof(DPortTestResult, HBAPort) == 52, "DPortTestResult");
static_assert(offsetof(DPortTestResult, HBAOveralTestResult) == 56, "DPortTestResult");
static_assert(offsetof(DPortTestResult, HBALinkTrafficTestResult) == 62, "DPortTestResult");
static_assert(offsetof(DPortTestResult, StartTime) == 64, "DPortTestResult");
static_assert(offsetof(DPortTestResult, EndTime) == 128, "DPortTestResult");
static_assert(offsetof(DPortTestResult, Mbx1) == 192, "DPortTestResult");
static_assert(offsetof(DPortTestResult, Mbx2) == 194, "DPortTestResult");
static_assert(offsetof(DPortTestResult, SwRxPower) == 196, "DPortTestResult");
static_assert(offsetof(DPortTestResult, SwTxPower) == 198, "DPortTestResult");
static_assert(offsetof(DPortTestResult, V2Word) == 200, "DPortTestResult");
static_assert(offsetof(DPortTestResult, HBARxPower) == 202, "DPortTestResult");
static_assert(offsetof(DPortTestResult, HBATxPower) == 204, "DPortTestResult");

static_assert(sizeof(LinkStatusEntry) == 552, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, acLinkStatusMessage) == 4, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, iLoopID) == 68, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, acPortID) == 72, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, acNodeWWN) == 75, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, acPortWWN) == 83, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, acDevType) == 91, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, lControllerErrorCount) == 108, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, lLinkFailureCount) == 132, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, lInvalidCRCCount) == 152, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, iStatus) == 156, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, acStatus) == 160, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, acReservedStatus) == 416, "LinkStatusEntry");
static_assert(offsetof(LinkStatusEntry, Next) == 544, "LinkStatusEntry");
