// Diagnostic test routes of a port: the CT command, ELS echo, FC ping,
// loopback, read/write buffer and link status tests, their default settings,
// and the D-Port test.
#include "impl/KrbnFcPortApiImpl.h"

#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "model/FcPortCTCommandReply.h"
#include "model/FcPortDPortDiagTestReply.h"
#include "model/FcPortEchoDiagTestReply.h"
#include "model/FcPortLinkStatusDiagTestReply.h"
#include "model/FcPortLoopbackDiagTestReply.h"
#include "model/FcPortPingDiagTestReply.h"
#include "model/FcPortReadWriteBufferDiagTestReply.h"
#include "model/FcPortReadWriteBufferResetReply.h"
#include "model/FcPortResetCTParamsReply.h"
#include "model/FcPortResetLoopbackReply.h"

#include <cstring>
#include <string>
#include <vector>

namespace server::impl {

namespace {

using server::model::LinkStatusTestData;
using server::model::ReadWriteDiagTestData;

// How far a target test's checks came.
enum class TargetCheck { Passed, ForeignHost, Iteration, NameText, NotOnPort };

// Form shared by the library calls that tie a name to a port, so that checkTarget can run either
// one: the CT and ping tests pass KRBN_FC_PRVDR_ValidatetargetOnPort, the echo test
// KRBN_FC_PRVDR_ValidateTargetOrPrincipalWWPN. The last argument is the name as eight bytes, not
// its text, and 0 means accepted.
typedef KRBN_FC_PRVDR_STATUS (*TargetValidator)(uint32_t, uint64_t, const uint8_t *);

// The checks before a target test: the local host, the iteration count,
// the WWPN text and the name against the port. The refusal text goes into
// message; the status is 0 when the test may run.
TargetCheck checkTarget(const char *name, uint32_t hostHandle, uint64_t portHandle, const std::string &target,
                        int32_t iteration, TargetValidator validator, char *message, size_t size, uint32_t *status)
{
    *status = checkLocalHost(name, hostHandle);
    // A refusal here leaves message untouched and keeps the code of checkLocalHost in status. The
    // callers pass both to statusTextUnlessSet later, which supplies the text.
    if (*status != 0)
        return TargetCheck::ForeignHost;
    *status = KRBN_FC_PRVDR_INVALID_PARAMETER;
    // By now status already holds the invalid parameter code, so the refusals below need only
    // their text. The cast lets one range test cover negative input too: -1 becomes 4294967295 and
    // fails the upper bound, 0 fails the lower one, 1 and 65535 pass.
    const uint32_t count = static_cast<uint32_t>(iteration);
    if (count < 1 || count > 65535) {
        KRBN_FC_PRVDR_Snprintf(message, size, size - 1, "%s", "iIteration should be in between 1-65535 !!");
        return TargetCheck::Iteration;
    }
    // Filled from the text by the next call and then read by the validator, so the text check has
    // to come before the port check.
    uint8_t wwpn[8] = {};
    if (KRBN_FC_PRVDR_ValidateWWPN(target.c_str(), static_cast<uint32_t>(target.size()), wwpn) != 0) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d> :TargetWWPN is not valid WWPN string !!", name, __LINE__);
        KRBN_FC_PRVDR_Snprintf(message, size, size - 1, "%s", "TargetWWPN is not valid WWPN string !!");
        return TargetCheck::NameText;
    }
    // The name is well formed at this point; what remains is whether it belongs to this port. The
    // caller picks that rule through validator, while the refusal text is the same for either
    // rule.
    if (validator(hostHandle, portHandle, wwpn) != 0) {
        LogWrite(KRBN_LOG_ERROR,
                 "%s() <%d> :TargetWWPN is not a valid target WWPN of target connected to provided port !!", name,
                 __LINE__);
        KRBN_FC_PRVDR_Snprintf(message, size, size - 1, "%s",
                               "TargetWWPN is not a valid target WWPN of target connected to provided port !!");
        return TargetCheck::NotOnPort;
    }
    *status = 0;
    // This is the one exit where status is 0, so the returned value and the status agree: the test
    // may run on Passed and on nothing else.
    return TargetCheck::Passed;
}

// The pattern types that stand for one fixed data pattern of zeros and ones.
bool fixedPattern(int32_t type, uint8_t *pattern)
{
    // Indexed by type - 5, so the order of the entries is part of the interface: type 5 gives
    // "00000000", type 7 "01011010" and type 10 "11111111". A new entry needs the range test below
    // widened as well.
    static const char *const kPatterns[] = {"00000000", "01010101", "01011010", "10100101", "10101010", "11111111"};
    if (type < 5 || type > 10)
        return false;
    // Copies the eight characters without the terminating null, so pattern must have room for
    // eight bytes and is no C string afterwards. The bytes are the digits as characters: type 6
    // stores 0x30, 0x31, 0x30, 0x31 and so on.
    memcpy(pattern, kPatterns[type - 5], 8);
    return true;
}

// The pattern type of a run: 0 and the record set for the library, or 2 with
// the refusal in message. The caller's own pattern (type 4) is read by the
// read/write buffer test only.
uint32_t applyPattern(const char *name, int32_t type, DiagParam *params, char *message, size_t size)
{
    // Leaves params as the caller set it, with DataPattern not filled in here. The read/write
    // buffer test handles type 4 before it would call this function, so the branch is reached from
    // the loopback test.
    if (type == 4)
        return 0;
    // Types 5 to 10 all go to the library as pattern type 5, and what tells them apart is the
    // content of DataPattern. Type 8, for example, becomes PatternType 5 with "10100101". Callers
    // must therefore store their own PatternType before this call, or they would overwrite the 5.
    if (fixedPattern(type, params->DataPattern)) {
        params->PatternType = 5;
        return 0;
    }
    // Types 4 to 10 have returned already, so this test parts the values from 11 upward, which are
    // refused, from those below 4. The latter go to the library with the PatternType that the
    // caller stored.
    if (type >= 11) {
        KRBN_FC_PRVDR_Snprintf(message, size, size, "%s", "Invalid Data Pattern.");
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: Input Data pattern = %u", name, __LINE__, static_cast<uint32_t>(type));
    return 0;
}

// Gives eight bytes as two-digit lower-case hex with colons: FF 00 AA 55 01 02 03 04 becomes
// "ff:00:aa:55:01:02:03:04". That is 23 characters for any input, within the limit of 31. The
// pointer must lead to at least eight bytes.
std::string patternText(const uint8_t *p)
{
    char text[32] = {};
    KRBN_FC_PRVDR_Snprintf(text, sizeof text, 31, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", p[0], p[1], p[2], p[3],
                           p[4], p[5], p[6], p[7]);
    return text;
}

// Turns the library's linked list into model records, one per node and in list order. The nodes
// are only read, so the list still belongs to the caller, who frees it after this returns. A null
// list or a count of 0 gives an empty vector.
std::vector<LinkStatusTestData> Fill_TSSR_FCPort_LinkStat_RunDiagTest(const TSSR_ZELTA_LINKSTATUS *list,
                                                                      uint32_t count)
{
    static const char kName[] = "Fill_TSSR_FCPort_LinkStat_RunDiagTest";
    IMPL_ENTER(kName);
    std::vector<LinkStatusTestData> out;
    uint32_t taken = 0;
    // Two limits end the walk, whichever comes first: the end of the chain or the count the
    // library reported. With a count of 2 and three nodes the third is left out; with a count of 5
    // and three nodes the walk stops at the null link.
    for (const TSSR_ZELTA_LINKSTATUS *n = list; n != nullptr && taken < count; n = n->pNext, taken++) {
        LinkStatusTestData d;
        d.setacLinkStatusMessage(fieldText(n->acLinkStatusMessage));
        d.setacPortID(portIdText(n->acPortID));
        d.setacNodeWWN(wwnText(n->acNodeWWN));
        d.setacPortWWN(wwnText(n->acPortWWN));
        d.setacDevType(fieldText(n->acDevType, 15));
        d.setacStatus(fieldText(n->status.acStatus, 255));
        d.setacReservedStatus(fieldText(n->status.acReserved, 63));
        d.setiLinkStatus(n->iLinkStatus);
        d.setiLoopID(n->iLoopID);
        // The model takes the counters as signed 32-bit values, hence the explicit conversions
        // from here on. The debug line further down prints lIOCount from the node itself, as
        // unsigned.
        d.setlControllerErrorCount(static_cast<int32_t>(n->lControllerErrorCount));
        d.setlDeviceErrorCount(static_cast<int32_t>(n->lDeviceErrorCount));
        d.setlIOCount(static_cast<int32_t>(n->lIOCount));
        d.setlMegabyteCount(static_cast<int32_t>(n->lMegabyteCount));
        d.setlLipResetCount(static_cast<int32_t>(n->lLipResetCount));
        d.setlInterruptCount(static_cast<int32_t>(n->lInterruptCount));
        d.setlLinkFailureCount(static_cast<int32_t>(n->lLinkFailureCount));
        d.setlLossOfSyncCount(static_cast<int32_t>(n->lLossOfSyncCount));
        d.setlLossOfSignalCount(static_cast<int32_t>(n->lLossOfSignalCount));
        d.setlPrimitiveSeqProtocolErrorCount(static_cast<int32_t>(n->lPrimitiveSeqProtocolErrorCount));
        d.setlInvalidTranmissionWordCount(static_cast<int32_t>(n->lInvalidTranmissionWordCount));
        d.setlInvalidCRCCount(static_cast<int32_t>(n->lInvalidCRCCount));
        d.setiStatus(n->status.iStatus);
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: currStat->acLinkStatusMessage = %s", kName, __LINE__,
                 d.getacLinkStatusMessage().c_str());
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: acPortID : %s", kName, __LINE__, d.getacPortID().c_str());
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: acPortWWN = %s", kName, __LINE__, d.getacPortWWN().c_str());
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: currStat->lIOCount                          = %u", kName, __LINE__,
                 n->lIOCount);
        out.push_back(d);
    }
    IMPL_EXIT(kName);
    return out;
}

// Does the same job for the read/write buffer results, but this list comes without a count, so the
// null Next link alone ends the walk. The last node must carry that null. Freeing the list stays
// with the caller.
std::vector<ReadWriteDiagTestData> Fill_TSSR_FCPort_ReadWriteBuffer_RunDiagTest(const TSSR_ZELTA_RWBUFFER *list)
{
    static const char kName[] = "Fill_TSSR_FCPort_ReadWriteBuffer_RunDiagTest";
    IMPL_ENTER(kName);
    std::vector<ReadWriteDiagTestData> out;
    // Logged but not treated as a failure: the loop is skipped and an empty vector returned. The
    // caller also passes null when it refused the request before running the test, so this log
    // line does not prove that a test ran.
    if (list == nullptr)
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Result list is Empty!!!", kName, __LINE__);
    for (const TSSR_ZELTA_RWBUFFER *n = list; n != nullptr; n = n->Next) {
        ReadWriteDiagTestData d;
        d.setacReadWriteBufferTestMessage(fieldText(n->ResultText, 254));
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: acReadWriteBufferTestMessage = %s", kName, __LINE__,
                 d.getacReadWriteBufferTestMessage().c_str());
        d.setiReadWriteBufferTestStatus(n->ResultCode);
        d.setlDataMiscompare(n->DataMiscompares);
        d.setlLinkFailure(n->LinkFailures);
        d.setlSyncLoss(n->LossOfSync);
        d.setlSignalLoss(n->LossOfSignal);
        d.setlInvalidCRC(n->InvalidCRC);
        out.push_back(d);
    }
    IMPL_EXIT(kName);
    return out;
}

// The library's defaults of the port's chip; the status text in message.
TSSR_ZELTA_DIAG_DEFAULTS readDefaults(uint32_t hostHandle, uint64_t portHandle, char *message, size_t size)
{
    char wwpn[64] = {};
    // One call returns both parts by value: Params with the default settings and Status with the
    // outcome. The reset routes take their return code from that Status, so the message and the
    // code always describe the same call.
    TSSR_ZELTA_DIAG_DEFAULTS defaults = KRBN_FC_PRVDR_ResetToDefault(hostHandle, portHandle, wwpn, sizeof wwpn, 0);
    statusTextUnlessSet(defaults.Status, message, size);
    return defaults;
}

// The CT, echo, ping and link status defaults answer the same two keys.
void resetCTParams(const char *name, const Optional<std::string> &HostHandle,
                   const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    server::model::FcPortResetCTParamsReply reply;
    IMPL_ENTER(name);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    const TSSR_ZELTA_DIAG_DEFAULTS d = readDefaults(hostHandle, portHandle, message, sizeof message);
    // OnError is the stop-on-error setting for these tests. The loopback routes use the same field
    // of the record for their test type, so its meaning depends on the route that reads it.
    reply.setiIteration(static_cast<int32_t>(d.Params.TestCount));
    reply.setiStopOnError(static_cast<int32_t>(d.Params.OnError));
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(d.Status));
    sendReply(name, reply, response);
    IMPL_EXIT(name);
}

} // namespace

// Reads the parameters, lets checkTarget decide, runs the library test if it passed, and sends the
// same reply layout in each case. When the checks refuse, the elapsed time stays 0 and the reply
// carries the refusal text and code.
void KrbnFcPortApiImpl::runctdiagtest(const Optional<std::string> &HostHandle,
                                      const Optional<std::string> &PhyPortHandle,
                                      const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration,
                                      const Optional<int32_t> &iStopOnError, const Optional<int32_t> &CTDiagType,
                                      ResponseWriter &response)
{
    static const char kName[] = "runctdiagtest";
    server::model::FcPortCTCommandReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const std::string target = fileNameOf(TargetWWPN, "TargetWWPN");
    const int32_t iteration = requiredInt(iIteration, "iIteration");
    const int32_t stopOnError = requiredInt(iStopOnError, "iStopOnError");
    const int32_t type = requiredInt(CTDiagType, "CTDiagType");
    char message[1024] = {};
    LogWrite(KRBN_LOG_INFO, "%s() <%d>:targetwwpn = %s", kName, __LINE__, target.c_str());
    uint32_t status = 0;
    uint32_t elapsed = 0;
    // checkTarget fills message and status on refusal, and the library call overwrites both
    // otherwise, so after this block the two variables describe the last step that was reached.
    if (checkTarget(kName, hostHandle, portHandle, target, iteration, KRBN_FC_PRVDR_ValidatetargetOnPort, message,
                    sizeof message, &status) == TargetCheck::Passed) {
        char wwpn[64] = {};
        // The length given for the text is one below the buffer size. As message starts out
        // zero-filled, its last byte then stays null.
        status = KRBN_FC_PRVDR_DiagnosticsCTCommandTest(hostHandle, portHandle, target.c_str(), iteration,
                                                        static_cast<uint32_t>(stopOnError), &elapsed, message, 1023,
                                                        static_cast<uint32_t>(type), wwpn, sizeof wwpn);
        // Success reads as its status text whatever the library wrote.
        if (status == 0)
            message[0] = '\0';
    }
    // Must follow the clearing above, since it fills in a text where none is present. A host
    // refusal and a success get the status text here, while the texts of checkTarget and of a
    // failed test stay.
    statusTextUnlessSet(status, message, sizeof message);
    reply.setuElapsedTime(static_cast<int32_t>(elapsed));
    reply.setResultMessage(fieldText(message));
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

// Follows the same course as the CT test, but the outcome comes back in a result record with its
// own status and message. The reply carries these beside the status of the call, so a client can
// tell a failed call from what the echo itself reported.
void KrbnFcPortApiImpl::runechodiagtest(const Optional<std::string> &HostHandle,
                                        const Optional<std::string> &PhyPortHandle,
                                        const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration,
                                        const Optional<int32_t> &iStopOnError, const Optional<int32_t> &iAddressType,
                                        ResponseWriter &response)
{
    static const char kName[] = "runechodiagtest";
    server::model::FcPortEchoDiagTestReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const std::string target = fileNameOf(TargetWWPN, "TargetWWPN");
    const int32_t iteration = requiredInt(iIteration, "iIteration");
    const int32_t stopOnError = requiredInt(iStopOnError, "iStopOnError");
    const int32_t addressType = requiredInt(iAddressType, "iAddressType");
    char message[1024] = {};
    ElsEchoTestResult result;
    // Cleared because the reply copies its fields even when the checks refuse and the test never
    // fills it. Such a reply then shows zero frames, length and time rather than leftover stack
    // content.
    memset(&result, 0, sizeof result);
    uint32_t status = 0;
    if (checkTarget(kName, hostHandle, portHandle, target, iteration, KRBN_FC_PRVDR_ValidateTargetOrPrincipalWWPN,
                    message, sizeof message, &status) == TargetCheck::Passed) {
        char wwpn[64] = {};
        // No general message buffer goes into this call; the library's own text arrives in
        // result.ElsEchoTestMessage. The address type is narrowed to 16 bits on the way, so a
        // value such as 65537 would arrive as 1.
        status = KRBN_FC_PRVDR_DiagnosticsEchoElsTest(hostHandle, portHandle, target.c_str(), iteration,
                                                      static_cast<uint32_t>(stopOnError),
                                                      static_cast<int16_t>(addressType), wwpn, 63, &result);
    }
    // After a completed call message is still empty, so ResultMessage becomes the status text, and
    // the echo text goes out separately below.
    statusTextUnlessSet(status, message, sizeof message);
    reply.setFrameSent(static_cast<int32_t>(result.FrameSent));
    reply.setFrameReceived(static_cast<int32_t>(result.FrameReceived));
    reply.setResponseLength(static_cast<int32_t>(result.ResponseLength));
    reply.setElsEchoTestStatus(static_cast<int32_t>(result.ElsEchoTestStatus));
    reply.setuElapsedTime(static_cast<int32_t>(result.ElapsedTime));
    reply.setElsEchoTestMessage(fieldText(result.ElsEchoTestMessage));
    reply.setResultMessage(fieldText(message));
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

// Keeps two texts apart: pingMessage goes out as Message, and message as ResultMessage. Which of
// them is filled depends on how far the checks came, so the result of checkTarget is kept in a
// variable here instead of being compared once.
void KrbnFcPortApiImpl::runpingdiagtest(const Optional<std::string> &HostHandle,
                                        const Optional<std::string> &PhyPortHandle,
                                        const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration,
                                        const Optional<int32_t> &iStopOnError, ResponseWriter &response)
{
    static const char kName[] = "runpingdiagtest";
    server::model::FcPortPingDiagTestReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const std::string target = fileNameOf(TargetWWPN, "TargetWWPN");
    const int32_t iteration = requiredInt(iIteration, "iIteration");
    const int32_t stopOnError = requiredInt(iStopOnError, "iStopOnError");
    char message[1024] = {};
    char instance[64] = {};
    char pingMessage[508] = {};
    DiagParam params;
    // The library receives the whole record although only the count and the stop setting are
    // assigned, so the other fields must be zero instead of undefined.
    memset(&params, 0, sizeof params);
    params.TestCount = static_cast<uint32_t>(iteration);
    params.OnError = static_cast<uint32_t>(stopOnError);
    uint32_t status = 0;
    uint32_t elapsed = 0;
    const TargetCheck check = checkTarget(kName, hostHandle, portHandle, target, iteration,
                                          KRBN_FC_PRVDR_ValidatetargetOnPort, message, sizeof message, &status);
    if (check == TargetCheck::Passed) {
        // Both lengths are one less than their zero-filled buffers, 63 of 64 and 507 of 508, which
        // leaves a null at the end. Here instance is filled by the test itself.
        status = KRBN_FC_PRVDR_DiagnosticsFCPingTest(hostHandle, portHandle, &params, target.c_str(), instance, 63,
                                                     &elapsed, pingMessage, 507);
    } else if (check != TargetCheck::ForeignHost) {
        // Without a run nothing has filled instance, so the port's name is fetched for the reply's
        // FCPortInstanceID. A foreign host is left out, because the port handle was not accepted
        // for this host.
        KRBN_FC_PRVDR_GetPortWWPN(hostHandle, portHandle, instance, sizeof instance);
        // A bad WWPN or one not on the port is reported in both texts, a bad iteration count in
        // one. With an iteration of 0 the client gets the range text in ResultMessage and an empty
        // Message; with a malformed name both fields hold the same sentence.
        if (check != TargetCheck::Iteration)
            KRBN_FC_PRVDR_Snprintf(pingMessage, sizeof pingMessage, 507, "%s", message);
    }
    statusTextUnlessSet(status, message, sizeof message);
    reply.setFCPortInstanceID(fieldText(instance));
    reply.setMessage(fieldText(pingMessage));
    reply.setuElapsedTime(static_cast<int32_t>(elapsed));
    reply.setResultMessage(fieldText(message));
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

// Tests the port itself, so no target name is checked. The settings are collected in params first,
// then the host, the count and the pattern are checked in that order, and the first refusal stops
// the chain. Both outcomes end up in result, from which the reply is built.
void KrbnFcPortApiImpl::runloopbackdiagtest(const Optional<std::string> &HostHandle,
                                            const Optional<std::string> &PhyPortHandle,
                                            const Optional<int32_t> &iNumberOfTest, const Optional<int32_t> &iTestType,
                                            const Optional<int32_t> &iPatternType,
                                            const Optional<int32_t> &iLoopBackType, const Optional<int32_t> &iDataSize,
                                            const Optional<std::string> &, ResponseWriter &response)
{
    static const char kName[] = "runloopbackdiagtest";
    server::model::FcPortLoopbackDiagTestReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    // Unsigned from the start, so that a negative input turns into a very large count and is
    // caught by the upper limit below: -5 becomes 4294967291.
    const uint32_t count = static_cast<uint32_t>(requiredInt(iNumberOfTest, "iNumberOfTest"));
    const int32_t testType = requiredInt(iTestType, "iTestType");
    const int32_t patternType = requiredInt(iPatternType, "iPatternType");
    const int32_t loopbackType = requiredInt(iLoopBackType, "iLoopBackType");
    const int32_t dataSize = requiredInt(iDataSize, "iDataSize");
    char message[128] = {};
    DiagParam params;
    memset(&params, 0, sizeof params);
    // The upper half of the 64-bit port handle is the adapter number: a handle of
    // 0x0000000200000001 gives adapter 2.
    params.iAdapterNumber = static_cast<uint32_t>(portHandle >> 32);
    params.TestCount = count;
    // For loopback this field carries the test type and not a stop-on-error flag.
    // resetloopbackdiagtest reads the default test type back from the same field, so the two must
    // change together.
    params.OnError = static_cast<uint32_t>(testType);
    // Equal to the count here, whereas the read/write buffer test always sends an increment of 1.
    params.TestIncrement = count;
    params.PatternType = static_cast<uint32_t>(patternType);
    params.LoopbackType = static_cast<uint32_t>(loopbackType);
    params.DataSize = dataSize;
    LoopbackTestResult result;
    memset(&result, 0, sizeof result);
    uint32_t refusal = checkLocalHost(kName, hostHandle);
    if (refusal != 0) {
        statusTextUnlessSet(refusal, message, sizeof message);
    } else if (count < 1 || count > 65535) {
        LogWrite(KRBN_LOG_INFO, "%s() <%d>: Invalid number of tests '%u'! Test number can be in between 0-65535.",
                 kName, __LINE__, count);
        KRBN_FC_PRVDR_Snprintf(message, sizeof message, 127,
                               "Invalid iNumberOfTest '%u'! Valid input should be in the rage of 0 - 65535.", count);
        refusal = KRBN_FC_PRVDR_INVALID_PARAMETER;
    } else {
        // Runs last because it may replace the PatternType stored above and fill DataPattern; a
        // later assignment of the raw pattern type would undo that.
        refusal = applyPattern(kName, patternType, &params, message, sizeof message);
    }
    if (refusal != 0) {
        // The two codes can differ: the test status is the invalid parameter code for any refusal,
        // while Status keeps the actual reason, such as the code from checkLocalHost. The error
        // counters stay at the zeros set above.
        result.TestResult = KRBN_FC_PRVDR_INVALID_PARAMETER;
        result.Status = refusal;
    } else {
        // Replaces the whole record, so nothing stored in result before this line survives a run.
        result = KRBN_FC_PRVDR_DiagnosticsLoopBackTest(hostHandle, portHandle, &params);
        // On this path message is still empty, and no status text is filled in afterwards. If the
        // library gives no text, ResultMessage is therefore empty and the client has to go by the
        // codes. Longer texts are cut to 127 characters.
        if (result.ResultText[0] != '\0')
            KRBN_FC_PRVDR_Snprintf(message, sizeof message, 127, "%s", fieldText(result.ResultText).c_str());
    }
    reply.setiLoopbackTestStatus(static_cast<int32_t>(result.TestResult));
    reply.setlCRCError(static_cast<int32_t>(result.CRCErrors));
    reply.setlDisparityError(static_cast<int32_t>(result.DisparityErrors));
    reply.setlFrameLengthError(static_cast<int32_t>(result.FrameLengthErrors));
    reply.setResultMessage(fieldText(message));
    reply.setReturnCode(static_cast<int32_t>(result.Status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

// Checks the host, then the pattern, then the count, and runs the test if all three pass. The
// library hands back a linked list that is copied into the reply and freed at the end. The count
// limit is 10000 here, not the 65535 of the other tests.
void KrbnFcPortApiImpl::runreadwritediagtest(const Optional<std::string> &HostHandle,
                                             const Optional<std::string> &PhyPortHandle,
                                             const Optional<int32_t> &iNumberOfTest, const Optional<int32_t> &,
                                             const Optional<int32_t> &iPatternType, const Optional<int32_t> &iDataSize,
                                             const Optional<std::string> &acTestPattern, ResponseWriter &response)
{
    static const char kName[] = "runreadwritediagtest";
    server::model::FcPortReadWriteBufferDiagTestReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const uint32_t count = static_cast<uint32_t>(requiredInt(iNumberOfTest, "iNumberOfTest"));
    const int32_t patternType = requiredInt(iPatternType, "iPatternType");
    const int32_t dataSize = requiredInt(iDataSize, "iDataSize");
    // The text is optional because pattern type 4 alone needs it. An absent parameter becomes an
    // empty string, so leaving it out and sending it empty meet the same refusal below.
    const std::string pattern = acTestPattern ? *acTestPattern : std::string();
    char message[128] = {};
    DiagParam params;
    memset(&params, 0, sizeof params);
    params.iAdapterNumber = static_cast<uint32_t>(portHandle >> 32);
    params.TestCount = count;
    params.PatternType = static_cast<uint32_t>(patternType);
    params.DataSize = dataSize;
    uint32_t status = checkLocalHost(kName, hostHandle);
    // Type 4 has to be caught before applyPattern, which would accept it without putting anything
    // into DataPattern.
    if (status == 0 && patternType == 4) {
        if (pattern.empty()) {
            KRBN_FC_PRVDR_Snprintf(message, sizeof message, sizeof message, "%s", "The acTestPattern is not provided.");
            status = KRBN_FC_PRVDR_INVALID_PARAMETER;
        } else {
            LogWrite(KRBN_LOG_INFO, "%s() <%d>: Input User Data pattern = %s", kName, __LINE__, pattern.c_str());
            // The library checks the caller's text and writes the pattern into the record in one
            // step. It also has the message buffer, so a refusal can bring its own wording, which
            // the code below leaves in place.
            status = KRBN_FC_PRVDR_ValidateUserDataPattern(pattern.c_str(), static_cast<uint32_t>(pattern.size()),
                                                           params.DataPattern, message, sizeof message);
        }
    } else if (status == 0) {
        status = applyPattern(kName, patternType, &params, message, sizeof message);
    }
    // The test on status keeps an earlier refusal from being overwritten. A request with pattern
    // type 12 and a count of 0 is thus answered with the pattern text, not the count text.
    if (status == 0 && (count < 1 || count > 10000)) {
        KRBN_FC_PRVDR_Snprintf(message, sizeof message, 127, "%s", "iNumberOfTest can be in between 1-10000 !!");
        status = KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    // Stays null if any check refused, and the steps after the run depend on that: the reply then
    // gets an empty result list.
    TSSR_ZELTA_RWBUFFER *list = nullptr;
    if (status == 0) {
        params.TestIncrement = 1;
        status = KRBN_FC_PRVDR_DiagnosticsReadWriteBufferTest(hostHandle, portHandle, &list, &params);
    }
    reply.setReadWriteDiagTestList(Fill_TSSR_FCPort_ReadWriteBuffer_RunDiagTest(list));
    // Placed before statusTextUnlessSet so that this text wins over the status text. It depends on
    // the missing list and not on the status, so a host refusal, which sets no message, is also
    // answered with this sentence while ReturnCode holds the actual reason.
    if (message[0] == '\0' && list == nullptr)
        KRBN_FC_PRVDR_Snprintf(message, sizeof message, 127, "%s", "Targets are not available !");
    statusTextUnlessSet(status, message, sizeof message);
    reply.setResultMessage(fieldText(message));
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    // Comes after the nodes have been copied into the reply; the list must not be read past this
    // point.
    KRBN_FC_PRVDR_FreeReadWriteBufferResultList(list);
    IMPL_EXIT(kName);
}

// Takes no settings beyond the host and the port. The answer has two layers: one overall state
// text for the port, and one record per node of the library's list with its counters.
void KrbnFcPortApiImpl::runlinkstatusdiagtest(const Optional<std::string> &HostHandle,
                                              const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "runlinkstatusdiagtest";
    server::model::FcPortLinkStatusDiagTestReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    char state[64] = {};
    // Set by the library along with the list and passed on as the upper limit for the copy. On a
    // host refusal it stays 0 and the list null, so the reply holds no records.
    uint32_t count = 0;
    TSSR_ZELTA_LINKSTATUS *list = nullptr;
    uint32_t status = checkLocalHost(kName, hostHandle);
    if (status == 0)
        status = KRBN_FC_PRVDR_LinkStatus_DiagTest(hostHandle, portHandle, &list, state, sizeof state, &count);
    reply.setLinkStatusTestList(Fill_TSSR_FCPort_LinkStat_RunDiagTest(list, count));
    statusTextUnlessSet(status, message, sizeof message);
    reply.setLinkStatus(fieldText(state));
    reply.setResultMessage(fieldText(message));
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    // The list is released once its content is in the reply and the reply is sent, on the refused
    // path as well as after a run.
    KRBN_FC_PRVDR_FreeLinkStatusResultList(list);
    IMPL_EXIT(kName);
}

// The four routes from here on differ in nothing but the name handed over, which resetCTParams
// uses for its log lines and for sendReply. A change to the defaults they report belongs in that
// helper and affects all four.
void KrbnFcPortApiImpl::resetctdiagtest(const Optional<std::string> &HostHandle,
                                        const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    resetCTParams("resetctdiagtest", HostHandle, PhyPortHandle, response);
}

void KrbnFcPortApiImpl::resetechodiagtest(const Optional<std::string> &HostHandle,
                                          const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    resetCTParams("resetechodiagtest", HostHandle, PhyPortHandle, response);
}

void KrbnFcPortApiImpl::resetpingdiagtest(const Optional<std::string> &HostHandle,
                                          const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    resetCTParams("resetpingdiagtest", HostHandle, PhyPortHandle, response);
}

void KrbnFcPortApiImpl::resetlinkstatusdiagtest(const Optional<std::string> &HostHandle,
                                                const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    resetCTParams("resetlinkstatusdiagtest", HostHandle, PhyPortHandle, response);
}

// Reports the defaults under the names that runloopbackdiagtest takes as input, so a client can
// send them back as settings. The pattern is the exception in form: it goes out as hex text.
void KrbnFcPortApiImpl::resetloopbackdiagtest(const Optional<std::string> &HostHandle,
                                              const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "resetloopbackdiagtest";
    server::model::FcPortResetLoopbackReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    const TSSR_ZELTA_DIAG_DEFAULTS d = readDefaults(hostHandle, portHandle, message, sizeof message);
    reply.setiNumberOfTest(static_cast<int32_t>(d.Params.TestCount));
    // Mirrors the run route, where the test type travels in OnError.
    reply.setiTestType(static_cast<int32_t>(d.Params.OnError));
    reply.setiPatternType(static_cast<int32_t>(d.Params.PatternType));
    reply.setiLoopBackType(static_cast<int32_t>(d.Params.LoopbackType));
    reply.setiDataSize(d.Params.DataSize);
    reply.setacTestPattern(patternText(d.Params.DataPattern));
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(d.Status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

// Unlike the loopback defaults, this reply carries the test increment and has no test type or
// loopback type. The increment is for information: runreadwritediagtest sets its own value of 1
// and takes none from the client.
void KrbnFcPortApiImpl::resetreadwritebufferdiagtest(const Optional<std::string> &HostHandle,
                                                     const Optional<std::string> &PhyPortHandle,
                                                     ResponseWriter &response)
{
    static const char kName[] = "resetreadwritebufferdiagtest";
    server::model::FcPortReadWriteBufferResetReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    const TSSR_ZELTA_DIAG_DEFAULTS d = readDefaults(hostHandle, portHandle, message, sizeof message);
    reply.setiNumberOfTest(static_cast<int32_t>(d.Params.TestCount));
    reply.setiTestIncrement(static_cast<int32_t>(d.Params.TestIncrement));
    reply.setiPatternType(static_cast<int32_t>(d.Params.PatternType));
    reply.setiDataSize(d.Params.DataSize);
    reply.setacTestPattern(patternText(d.Params.DataPattern));
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(d.Status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

// Runs the test on the port and then spreads one result record over the reply: each test's type as
// hex, its result as a number and as text, the times, the mailbox values and the measured link
// data. The reply is built in full even if the host was refused, from a record of zeros.
void KrbnFcPortApiImpl::rundportdiagtest(const Optional<std::string> &HostHandle,
                                         const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "rundportdiagtest";
    server::model::FcPortDPortDiagTestReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    uint8_t nodeName[8] = {};
    // Filled by the test and needed again further down, where the library uses it to read the
    // measured values out of the result. The two calls must therefore get the same variable.
    uint8_t version = 0;
    DPortTestResult result;
    memset(&result, 0, sizeof result);
    uint32_t status = checkLocalHost(kName, hostHandle);
    if (status == 0)
        status = KRBN_FC_PRVDR_DiagnosticDPortTest(hostHandle, portHandle, nodeName, &version, &result);

    // Lets the library name a result code. The buffer is local, so the text is returned as a
    // string copy; the numeric code goes into the reply next to it.
    auto stateText = [](uint8_t code) {
        char text[128] = {};
        KRBN_FC_PRVDR_GetDportStatusString(code, text, sizeof text);
        return std::string(text);
    };
    // Gives lower-case hex without leading zeros: 31 becomes "0x1f" and 0 becomes "0x0".
    auto hexText = [](uint32_t value) {
        char text[32] = {};
        snprintf(text, sizeof text, "0x%x", value);
        return std::string(text);
    };
    // A time text without its trailing line feed.
    auto timeText = [](const char (&raw)[64]) {
        // The parameter is a reference to an array of exactly 64 characters, so a field of another
        // size will not compile here, and the limit of 63 always fits. A single line feed is
        // removed, and the test for an empty text is needed because back() and pop_back() are
        // undefined on an empty string.
        std::string text = fieldText(raw, 63);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    };
    // The port name is part of the result record, while the node name comes back in its own
    // buffer.
    reply.setHBAPortName(wwnText(result.PortWWPN));
    reply.setHBANodeName(wwnText(nodeName));
    reply.setHBAPortId(portIdText(result.PortId));
    reply.setHBAInstanceNo(static_cast<int32_t>(result.AdapterNumber));
    reply.setHBAPort(static_cast<int32_t>(result.HBAPort));
    reply.setHBAElectricalLoopbackTestType(hexText(result.HBAElectricalLoopbackTestType));
    reply.setHBAElectricalLoopbackTestResult(result.HBAElectricalLoopbackTestResult);
    reply.setHBAElectricalLoopbackTestResultMessage(stateText(result.HBAElectricalLoopbackTestResult));
    reply.setHBAOpticalLoopbackTestType(hexText(result.HBAOpticalLoopbackTestType));
    reply.setHBAOpticalLoopbackTestResult(result.HBAOpticalLoopbackTestResult);
    reply.setHBAOpticalLoopbackTestResultMessage(stateText(result.HBAOpticalLoopbackTestResult));
    reply.setHBAOveralTestResult(result.HBAOveralTestResult);
    reply.setHBAOveralTestResultMessage(stateText(result.HBAOveralTestResult));
    reply.setHBALinkTrafficTestType(hexText(result.HBALinkTrafficTestType));
    reply.setHBALinkTrafficTestResult(result.HBALinkTrafficTestResult);
    reply.setHBALinkTrafficTestResultMessage(stateText(result.HBALinkTrafficTestResult));
    reply.setStartTime(timeText(result.StartTime));
    reply.setStopTime(timeText(result.EndTime));
    reply.setMbx1(hexText(result.Mbx1));
    reply.setMbx2(hexText(result.Mbx2));
    // Decided by the overall result and not by the status of the call. Each value other than 1
    // leads to the lookup, including the 0 that remains when the test was not run.
    if (result.HBAOveralTestResult == 1) {
        reply.setDetails("N/A");
    } else {
        char details[128] = {};
        // The lowest four bits of Mbx2 select the error text: a value of 0x1234 gives code 4. The
        // full value is already in the reply as hex.
        KRBN_FC_PRVDR_GetDportErrorString(static_cast<uint8_t>(result.Mbx2 & 0xF), details, sizeof details);
        reply.setDetails(details);
    }
    TSSR_ZELTA_DPORT_DETAILS measured;
    memset(&measured, 0, sizeof measured);
    // Derives the optical and cable readings from the finished result, so it has to come after the
    // test. The record is cleared first, so a reading that the library does not fill goes out as
    // an empty text.
    KRBN_FC_PRVDR_GetDportResultDetails(version, &measured, result);
    reply.setTxPower(fieldText(measured.TxPower));
    reply.setRxPower(fieldText(measured.RxPower));
    reply.setRoundtripLinkLatency(fieldText(measured.RoundTripLinkLatency));
    reply.setCableLinkDistance(fieldText(measured.CableLinkDistance));
    reply.setAllowablePowerLoss(fieldText(measured.AllowablePowerLoss));
    reply.setEgressPower(fieldText(measured.EgressPower));
    reply.setIngressPower(fieldText(measured.IngressPower));
    statusTextUnlessSet(status, message, sizeof message);
    reply.setResultMessage(message);
    // Tells whether the call went through, not whether the port passed. The outcome of the test is
    // in HBAOveralTestResult, so a client has to look at both.
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

} // namespace server::impl
