// Diagnostics of one port: loopback, read/write buffer, link status, RDP,
// FC ping, ELS echo, CT command and the D-Port test, the tests' default
// settings and their texts.
#include "prvdr.h"

#include "fcm/zastrel_ids.h"
#include "KrbnFcDecoders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace krbn_prvdr;

namespace {

constexpr uint32_t kUnsupportedHba = 121;
constexpr uint32_t kDportV2Attribute = 1u << 29;
constexpr uint32_t kRdpResponseSize = 508;
constexpr size_t kRdpTextSize = 8192;
constexpr uint8_t kPointToPoint = 1;

// Adds a log line to PrvdrResolvePort and keeps its signature, so it can also be handed to
// PrvdrPacedPortRead as the way to find the port. False may come with *answer still 0; that case
// is not logged, and callers must go by the return value and not by the status.
bool resolvePort(const char *func, uint64_t portHandle, ProtocolEntry **protocol, KRBN_FC_PRVDR_STATUS *answer)
{
    if (PrvdrResolvePort(func, portHandle, protocol, answer))
        return true;
    if (*answer != 0)
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: status %u, failed after calling  KRBN_FC_PRVDR_GetFCDevDetailsFromHandle",
                 func, __LINE__, *answer);
    return false;
}

// A null or one-byte buffer is skipped, so operations can pass on a caller's optional name buffer
// unchecked. The full text takes 24 bytes with its terminator, and w must hold eight bytes.
void nameText(char *text, size_t size, const uint8_t *w)
{
    if (text != nullptr && size > 1)
        KRBN_FC_PRVDR_Snprintf(text, size, size - 1, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3],
                               w[4], w[5], w[6], w[7]);
}

// Takes three bytes of id; the full text, such as 01:0a:00, needs nine bytes with its terminator.
void portIdText(char *text, size_t size, const uint8_t *id)
{
    if (text != nullptr && size > 1)
        KRBN_FC_PRVDR_Snprintf(text, size, size - 1, "%02x:%02x:%02x", id[0], id[1], id[2]);
}

// A device id has meaning only together with its vendor, so the chip tables are consulted after
// this test.
bool vendorChip(const ZeltaDevice *d)
{
    return d->DeviceChipProperty.VendorId == ZASTREL_PCI_VENDOR_ID;
}

// The sizes a test's data may have on a port whose library takes 65536
// (large) or 65535.
bool validDataSize(int32_t size, bool large)
{
    // Exactly one of the two largest sizes is valid for a port: 65536 if large, else 65535. The
    // condition in the loop drops 65535 from the table for large ports; the smaller sizes hold for
    // both.
    static const int32_t kSizes[] = {8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65535};
    if (large && size == 65536)
        return true;
    for (int32_t s : kSizes)
        if (s == size && (s != 65535 || !large))
            return true;
    return false;
}

// A text field into a smaller one, cut and terminated.
void copyText(char *dest, size_t destSize, const char *src, size_t srcSize)
{
    // The length is bounded by both fields, so a source without a terminator is not read past its
    // end. destSize must be at least 1, because destSize - 1 would wrap around at 0.
    const size_t n = strnlen(src, srcSize < destSize - 1 ? srcSize : destSize - 1);
    memcpy(dest, src, n);
    dest[n] = '\0';
}

// Reads the value's bytes in memory order, most significant first, so the result is the same on
// hosts of either byte order: bytes 0x13 0x88 give 0x1388, which is 5000.
uint16_t be16(uint16_t v)
{
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&v);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

// Each byte is widened to uint32_t before its shift; a plain uint8_t would be promoted to int, and
// a first byte of 0x80 or more would be shifted into the sign bit.
uint32_t be32(uint32_t v)
{
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&v);
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
           b[3];
}

// A power reading in units of 0.1 microwatt as dBm; nothing to take the
// logarithm of reads 0.
double dbm(int16_t reading)
{
    // Zero and negative readings stop here, as log10 has no finite value for them. Otherwise the
    // two factors lead from tenths of a microwatt to milliwatts: 10000 is 1 mW and gives 0 dBm,
    // 5000 is 0.5 mW and gives about -3.01 dBm.
    if (reading <= 0)
        return 0.0;
    const float milliwatts = static_cast<float>(reading) * 0.1f * 0.001f;
    return 10.0 * log10(static_cast<double>(milliwatts));
}

} // namespace

// Checks the settings of a loopback test and also adjusts them in place: data size, integrity
// check, connection kind and loopback type may differ afterwards, so the test must run with the
// same params. The first failure ends the checks with its text in message, which may be null. A
// nonzero skip accepts the settings untouched.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidateInputDiagnosticParameters(const ZeltaDevice *d, DiagParam *params,
                                                                    uint8_t skip, char *message, size_t size)
{
    PRVDR_ENTER();
    if (skip != 0) {
        PRVDR_EXIT();
        return 0;
    }
    // Logs the message as it stands, so say has to run first. It also does the PRVDR_EXIT of each
    // refused path, which keeps the pair with PRVDR_ENTER.
    auto refuse = [&](KRBN_FC_PRVDR_STATUS st) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: %s", __func__, __LINE__, message != nullptr ? message : "");
        PRVDR_EXIT();
        return st;
    };
    auto say = [&](const char *format, auto... values) {
        if (message != nullptr && size > 1)
            KRBN_FC_PRVDR_Snprintf(message, size, size - 1, format, values...);
    };
    const uint32_t kind = GetKZPType(d);
    const bool large = kind == 17 || kind == 26;
    // Both spellings of the largest size are accepted and turned into the one that fits the port,
    // so this has to come before validDataSize. On kind 17 or 26 a size of 65535 becomes 65536; on
    // other kinds 65536 becomes 65535.
    if (large && params->DataSize == 65535) {
        params->DataSize = 65536;
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: CopyUserDiagnosticsDataToDiagTable: Adjusted data size (V9M)= %d",
                 __func__, __LINE__, params->DataSize);
    } else if (!large && params->DataSize == 65536) {
        params->DataSize = 65535;
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: CopyUserDiagnosticsDataToDiagTable: Adjusted data size (FCoE) = %d",
                 __func__, __LINE__, params->DataSize);
    }
    if (!validDataSize(params->DataSize, large)) {
        say("Error! Invalid Data Size '%u' provided !! Valid Data Size values are 8, 16, 32, 64, 128, 256, 512, "
            "1024, 2048, 4096, 8192, 16384, 32768 & 65535",
            static_cast<uint32_t>(params->DataSize));
        return refuse(KRBN_FC_PRVDR_INVALID_PARAMETER);
    }
    // Loopback type 5 always runs with the integrity check on, whatever the caller asked for.
    if (params->LoopbackType == 5)
        params->DataIntegrityCheck = 1;
    if ((params->LoopbackType == 0 || params->LoopbackType == 1) && kind == 0) {
        say("%s", "Error! Invalid Diagnostic test selected !!");
        return refuse(KRBN_FC_PRVDR_INVALID_PARAMETER);
    }
    params->ConnectionKind = d->DevicePortProperty.Topology;
    // Only a test that came in as type 2 on a point-to-point port enters here. The frame size is
    // checked even if the type has just become 3, because the condition was evaluated before the
    // change.
    if (params->ConnectionKind == kPointToPoint && params->LoopbackType == 2) {
        if ((kind == 15 || kind == 17 || kind == 21 || kind == 26) && d->NotificationStatus == 0 &&
            d->DevicePortProperty.PortState == 1) {
            // The new type is subject to the kFcoeEchoLoopbackChips test further down, so that
            // test must stay behind this line.
            params->LoopbackType = 3;
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Setting LoopBackType = 3", __func__, __LINE__);
        }
        // The block is zeroed so that no stray stack content reaches the library or the comparison
        // below. The const_cast is there because d is const here and the call takes a plain
        // pointer.
        HbaParamsInfo block;
        memset(&block, 0, sizeof block);
        if (ZELTA_GetHBAParamsInfo(const_cast<ZeltaDevice *>(d), &block, nullptr, 0) != 0) {
            say("%s", "Error! Failed to get 'FrameSize' from NVRAM !!");
            return refuse(KRBN_FC_PRVDR_FAILURE);
        }
        // The data has to fit into one frame of the configured size: with a FrameSize of 2048,
        // data of 2048 bytes passes and 4096 is refused.
        if (params->DataSize > static_cast<int32_t>(block.FrameSize)) {
            say("Error! FrameSize '%u' is smaller than diagnostic data size '%u'!!", block.FrameSize,
                static_cast<uint32_t>(params->DataSize));
            return refuse(KRBN_FC_PRVDR_INVALID_PARAMETER);
        }
    }
    const uint16_t device = d->DeviceChipProperty.DeviceId;
    // The two chip checks look at the final loopback type. Types 0 and 3 each need a chip of the
    // vendor that is in their table; other types pass without a look at the chip.
    if (params->LoopbackType == 0 && !(vendorChip(d) && zastrel::id_in(zastrel::kTenBitLoopbackChips, device))) {
        say("%s", "Option not supported for this adapter");
        return refuse(KRBN_FC_PRVDR_OPTION_UNSUPPORTED);
    }
    if (params->LoopbackType == 3 && !(vendorChip(d) && zastrel::id_in(zastrel::kFcoeEchoLoopbackChips, device))) {
        say("%s", "Option not supported for FC adapter");
        return refuse(KRBN_FC_PRVDR_OPTION_UNSUPPORTED);
    }
    PRVDR_EXIT();
    return 0;
}

LoopbackTestResult KRBN_FC_PRVDR_DiagnosticsLoopBackTest(uint32_t, uint64_t portHandle, const DiagParam *params)
{
    PRVDR_ENTER();
    LoopbackTestResult result;
    memset(&result, 0, sizeof result);
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: PortHandle = 0x%llx, DiagParam->iAdapterNumber = %u", __func__, __LINE__,
             static_cast<unsigned long long>(portHandle), params != nullptr ? params->iAdapterNumber : 0);
    if (params == nullptr) {
        result.Status = KRBN_FC_PRVDR_INVALID_PARAMETER;
        PRVDR_EXIT();
        return result;
    }
    // The waits between attempts are spent without the tree lock; the
    // settings and the counters of the run are kept here.
    DiagParam copy = *params;
    // The function given here can run several times for one test, with the tree lock released in
    // between. It must therefore take the port from its argument each time and keep no pointer
    // into the tree, while copy and result carry the run from one attempt to the next.
    const KRBN_FC_PRVDR_STATUS st = PrvdrPacedPortRead(
        __func__, portHandle,
        [&](ProtocolEntry *p, ZeltaStatsPace *pace) {
            // The settings are validated and adjusted on the first attempt only; later ones use
            // the adjusted copy. The caller's params stay unchanged.
            if (ZeltaPaceFirst(pace)) {
                char message[128] = {};
                if (KRBN_FC_PRVDR_ValidateInputDiagnosticParameters(&p->ZeltaDevice, &copy, 0, message,
                                                                   sizeof message) != 0) {
                    KRBN_FC_PRVDR_Snprintf(result.ResultText, 63, 63, "%s", message);
                    result.TestResult = KRBN_FC_PRVDR_INVALID_PARAMETER;
                    result.Status = KRBN_FC_PRVDR_INVALID_PARAMETER;
                    // The refusal is already in result, so 0 is returned to end the attempts
                    // without the assignment below replacing Status.
                    return KRBN_FC_PRVDR_STATUS{0};
                }
            }
            return ZELTA_DiagnosticsLoopBackTestPaced(&p->ZeltaDevice, &copy, &result, pace);
        },
        resolvePort, PrvdrPaced::Test);
    // A nonzero status, from finding the port or from the test, replaces the one in the result; 0
    // keeps what the run has stored there.
    if (st != 0)
        result.Status = st;
    // The route answers the result's text: a test the stop kept from
    // beginning says so.
    if (st == KRBN_FC_PRVDR_STOPPING)
        PrvdrStatusText(st, result.ResultText, sizeof result.ResultText);
    PRVDR_EXIT();
    return result;
}

// The record starts zeroed, so after a failed lookup Params is all zero and only Status tells the
// failure. The port's name is written to wwpn only when the port was found.
TSSR_ZELTA_DIAG_DEFAULTS KRBN_FC_PRVDR_ResetToDefault(uint32_t, uint64_t portHandle, char *wwpn, uint16_t size,
                                                      uint32_t testKind)
{
    PRVDR_ENTER();
    TSSR_ZELTA_DIAG_DEFAULTS defaults;
    memset(&defaults, 0, sizeof defaults);
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!resolvePort(__func__, portHandle, &p, &st)) {
        defaults.Status = st;
        PRVDR_EXIT();
        return defaults;
    }
    defaults.Params = ZELTA_ResetToDefaultSettings(&p->ZeltaDevice, testKind);
    nameText(wwpn, size, p->WWPN);
    PRVDR_EXIT();
    return defaults;
}

// Takes the shared tree guard itself instead of going through PrvdrPacedPortRead as a test: a test
// waits for the one running on the port, and that is the one to be stopped here. The status tells
// whether the handle resolved.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsAbortTest(uint32_t, uint64_t portHandle, char *wwpn, uint16_t size)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (resolvePort(__func__, portHandle, &p, &st)) {
        // The library's abort request stops whatever test it runs.
        ZELTA_AbortDiagTest(&p->ZeltaDevice, 0);
        nameText(wwpn, size, p->WWPN);
    }
    PRVDR_EXIT();
    return st;
}

// Arguments are checked before the port is looked up, so a missing params or target never has to
// wait for another test. Only TestCount and OnError are taken from params.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsFCPingTest(uint32_t, uint64_t portHandle, const DiagParam *params,
                                                        const char *target, char *wwpn, uint16_t size,
                                                        uint32_t *elapsedMs, char *message, uint32_t messageSize)
{
    PRVDR_ENTER();
    if (params == nullptr || target == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    // A test: it waits for one running on the port.
    const KRBN_FC_PRVDR_STATUS st = PrvdrPacedPortRead(
        __func__, portHandle,
        [&](ProtocolEntry *p, ZeltaStatsPace *) {
            nameText(wwpn, size, p->WWPN);
            return ZELTA_DiagnosticsFCPingTest(&p->ZeltaDevice, target, static_cast<int32_t>(params->TestCount),
                                               params->OnError, elapsedMs, message, messageSize);
        },
        resolvePort, PrvdrPaced::Test);
    PRVDR_EXIT();
    return st;
}

// Queues behind a running test like the FC ping. addressType arrives signed and is passed on as
// the unsigned 16-bit value with the same bits.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsEchoElsTest(uint32_t, uint64_t portHandle, const char *target,
                                                         int32_t count, uint32_t stopOnError, int16_t addressType,
                                                         char *wwpn, uint16_t size, ElsEchoTestResult *result)
{
    PRVDR_ENTER();
    if (target == nullptr || result == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    const KRBN_FC_PRVDR_STATUS st = PrvdrPacedPortRead(
        __func__, portHandle,
        [&](ProtocolEntry *p, ZeltaStatsPace *) {
            nameText(wwpn, size, p->WWPN);
            return ZELTA_DiagnosticsEchoElsTest(&p->ZeltaDevice, target, count, stopOnError,
                                                static_cast<uint16_t>(addressType), result);
        },
        resolvePort, PrvdrPaced::Test);
    PRVDR_EXIT();
    return st;
}

// The paced call gets the same pace on each attempt, and that is where its progress is kept; the
// arguments stay the same. wwpn is simply written again when the port is found anew.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsCTCommandTest(uint32_t, uint64_t portHandle, const char *target,
                                                           int32_t count, uint32_t stopOnError, uint32_t *elapsedMs,
                                                           char *message, uint32_t messageSize, uint32_t command,
                                                           char *wwpn, uint16_t size)
{
    PRVDR_ENTER();
    if (target == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    // The seconds before a resend to a busy fabric are spent without the
    // tree lock; each call finds the port and its target again.
    const KRBN_FC_PRVDR_STATUS st = PrvdrPacedPortRead(
        __func__, portHandle,
        [&](ProtocolEntry *p, ZeltaStatsPace *pace) {
            nameText(wwpn, size, p->WWPN);
            return ZELTA_DiagnosticsCTCommandPaced(&p->ZeltaDevice, target, count, stopOnError, elapsedMs, message,
                                                   messageSize, command, pace);
        },
        resolvePort, PrvdrPaced::Test);
    PRVDR_EXIT();
    return st;
}

void KRBN_FC_PRVDR_FreeLinkStatusResultList(TSSR_ZELTA_LINKSTATUS *list)
{
    while (list != nullptr) {
        // The successor must be read before the node is freed.
        TSSR_ZELTA_LINKSTATUS *next = list->pNext;
        free(list);
        list = next;
    }
}

// Turns the library's entries into nodes that the caller frees with
// KRBN_FC_PRVDR_FreeLinkStatusResultList; the entries stay the caller's to release. *list is
// written only when the whole conversion succeeds. With null entries the answer is 0 and the
// outputs stay as they were, so both callers start from a null list.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateLinkStatusResultList(const ZeltaDevice *d, TSSR_ZELTA_LINKSTATUS **list,
                                                             const LinkStatusEntry *entries, char *text, size_t size,
                                                             uint32_t *count)
{
    PRVDR_ENTER();
    if (entries == nullptr || list == nullptr) {
        PRVDR_EXIT();
        return 0;
    }
    if (text != nullptr && size > 0)
        GetPortStatus(d, text, size);
    const uint64_t handle = KRBN_FC_PRVDR_GetPortHandle(d);
    TSSR_ZELTA_LINKSTATUS *head = nullptr;
    // tail points to the link that the next node goes into, at first head itself, so the first
    // node needs no special case and the order of the entries is kept.
    TSSR_ZELTA_LINKSTATUS **tail = &head;
    uint32_t n = 0;
    for (const LinkStatusEntry *e = entries; e != nullptr; e = e->Next) {
        // The zeroed memory matters: it gives the last node its null pNext, and it lets the free
        // function walk a partly built list after a failure.
        auto *node = static_cast<TSSR_ZELTA_LINKSTATUS *>(calloc(1, sizeof(TSSR_ZELTA_LINKSTATUS)));
        if (node == nullptr) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: malloc error", __func__, __LINE__);
            KRBN_FC_PRVDR_FreeLinkStatusResultList(head);
            PRVDR_EXIT();
            return KRBN_FC_PRVDR_FAILURE;
        }
        node->phyPortHandle = handle;
        node->iLinkStatus = e->iLinkStatus;
        // The precision limits how much of the entry's text is read, as that field may be full and
        // lack a terminator.
        KRBN_FC_PRVDR_Snprintf(node->acLinkStatusMessage, sizeof node->acLinkStatusMessage, 63, "%.*s",
                               static_cast<int>(sizeof e->acLinkStatusMessage), e->acLinkStatusMessage);
        node->iLoopID = e->iLoopID;
        memcpy(node->acPortID, e->acPortID, sizeof node->acPortID);
        memcpy(node->acNodeWWN, e->acNodeWWN, sizeof node->acNodeWWN);
        memcpy(node->acPortWWN, e->acPortWWN, sizeof node->acPortWWN);
        KRBN_FC_PRVDR_Snprintf(node->acDevType, sizeof node->acDevType, 15, "%.*s",
                               static_cast<int>(sizeof e->acDevType), e->acDevType);
        node->lControllerErrorCount = e->lControllerErrorCount;
        node->lDeviceErrorCount = e->lDeviceErrorCount;
        node->lIOCount = e->lIOCount;
        node->lMegabyteCount = e->lMegabyteCount;
        node->lLipResetCount = e->lLipResetCount;
        node->lInterruptCount = e->lInterruptCount;
        node->lLinkFailureCount = e->lLinkFailureCount;
        node->lLossOfSyncCount = e->lLossOfSyncCount;
        node->lLossOfSignalCount = e->lLossOfSignalCount;
        node->lPrimitiveSeqProtocolErrorCount = e->lPrimitiveSeqProtocolErrorCount;
        node->lInvalidTranmissionWordCount = e->lInvalidTranmissionWordCount;
        node->lInvalidCRCCount = e->lInvalidCRCCount;
        node->status.iStatus = e->iStatus;
        copyText(node->status.acStatus, sizeof node->status.acStatus, e->acStatus, sizeof e->acStatus);
        copyText(node->status.acReserved, sizeof node->status.acReserved, e->acReservedStatus,
                 sizeof e->acReservedStatus);
        *tail = node;
        tail = &node->pNext;
        n++;
    }
    *list = head;
    if (count != nullptr)
        *count = n;
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_LinkStatus_DiagTest(uint32_t, uint64_t portHandle, TSSR_ZELTA_LINKSTATUS **list,
                                                      char *text, size_t size, uint32_t *count)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    // A null list skips the lookup and leaves st at 0, so the return value has to tell the two
    // failures apart.
    if (list == nullptr || !resolvePort(__func__, portHandle, &p, &st)) {
        PRVDR_EXIT();
        return list == nullptr ? KRBN_FC_PRVDR_INVALID_PARAMETER : st;
    }
    LinkStatusEntry *entries = ZELTA_GetLinkStatus(&p->ZeltaDevice);
    TSSR_ZELTA_LINKSTATUS *converted = nullptr;
    st = KRBN_FC_PRVDR_UpdateLinkStatusResultList(&p->ZeltaDevice, &converted, entries, text, size, count);
    // The nodes are copies, so the library's list can go before the result is handed over. It must
    // go back through the library's own function, whereas the converted list is released with
    // free.
    if (entries != nullptr)
        ZELTA_FreeLinkStatusResultList(entries);
    if (st == 0)
        *list = converted;
    PRVDR_EXIT();
    return st;
}

// Joins the link status of each Fibre Channel port in the tree into one list, in tree order. The
// answer is all or nothing: one failed conversion discards what earlier ports contributed. An
// empty tree gives a null list and status 0. The guard covers the whole walk, as the loops follow
// the tree's own links.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetLinkStatus(TSSR_ZELTA_LINKSTATUS **list)
{
    PRVDR_ENTER();
    if (list == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    *list = nullptr;
    KrbnFcTreeReadGuard tree;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    TSSR_ZELTA_LINKSTATUS **tail = list;
    for (AdapterEntry *a = root != nullptr ? root->pFirst : nullptr; a != nullptr; a = a->pNext)
        for (PhyPortEntry *port = a->pPhyPortList != nullptr ? a->pPhyPortList->pFirst : nullptr; port != nullptr;
             port = port->pNext)
            for (ProtocolEntry *e = port->pProtocolList != nullptr ? port->pProtocolList->pFirst : nullptr;
                 e != nullptr; e = e->pNext) {
                if (!PrvdrIsFibreChannel(e))
                    continue;
                LinkStatusEntry *entries = ZELTA_GetLinkStatus(&e->ZeltaDevice);
                TSSR_ZELTA_LINKSTATUS *part = nullptr;
                // Text and count are not wanted per port, so null is passed for both. part stays
                // null for a port without entries.
                const KRBN_FC_PRVDR_STATUS st =
                    KRBN_FC_PRVDR_UpdateLinkStatusResultList(&e->ZeltaDevice, &part, entries, nullptr, 0, nullptr);
                if (entries != nullptr)
                    ZELTA_FreeLinkStatusResultList(entries);
                if (st != 0) {
                    KRBN_FC_PRVDR_FreeLinkStatusResultList(*list);
                    *list = nullptr;
                    PRVDR_EXIT();
                    return st;
                }
                *tail = part;
                // Moves tail to the end of the part just attached. If ports give two, no and one
                // entries, tail stands still for the second and the third is linked behind the
                // first two.
                while (*tail != nullptr)
                    tail = &(*tail)->pNext;
            }
    PRVDR_EXIT();
    return 0;
}

void KRBN_FC_PRVDR_FreeReadWriteBufferResultList(TSSR_ZELTA_RWBUFFER *list)
{
    while (list != nullptr) {
        TSSR_ZELTA_RWBUFFER *next = list->Next;
        free(list);
        list = next;
    }
}

// Copies the library's results node by node; null entries give an empty list. As in the link
// status conversion, a failed allocation frees the partial list and leaves *list alone.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateReadWriteBufferResultList(TSSR_ZELTA_RWBUFFER **list,
                                                                  const RWBufferTestResult *entries)
{
    TSSR_ZELTA_RWBUFFER *head = nullptr;
    TSSR_ZELTA_RWBUFFER **tail = &head;
    for (const RWBufferTestResult *e = entries; e != nullptr; e = e->Next) {
        auto *node = static_cast<TSSR_ZELTA_RWBUFFER *>(malloc(sizeof(TSSR_ZELTA_RWBUFFER)));
        if (node == nullptr) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: malloc error", __func__, __LINE__);
            KRBN_FC_PRVDR_FreeReadWriteBufferResultList(head);
            return KRBN_FC_PRVDR_FAILURE;
        }
        // The record is copied as raw bytes, so TSSR_ZELTA_RWBUFFER must match the start of
        // RWBufferTestResult in layout and be no larger. This also fills the memory that malloc
        // left uninitialised.
        memcpy(node, e, sizeof *node);
        // The copied link still points into the library's list, which the caller frees soon after,
        // so it has to be cut at once.
        node->Next = nullptr;
        *tail = node;
        tail = &node->Next;
    }
    *list = head;
    return 0;
}

// The tree guard is held for the whole test, because the device belongs to the tree. A library
// answer without results ends as status 0 with a null *list. On failure *list keeps the caller's
// value.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsReadWriteBufferTest(uint32_t, uint64_t portHandle,
                                                                 TSSR_ZELTA_RWBUFFER **list, DiagParam *params)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (list == nullptr || params == nullptr || !resolvePort(__func__, portHandle, &p, &st)) {
        PRVDR_EXIT();
        return list == nullptr || params == nullptr ? KRBN_FC_PRVDR_INVALID_PARAMETER : st;
    }
    RWBufferTestResult *entries = ZELTA_DiagnosticsReadWriteBufferTest(&p->ZeltaDevice, params);
    TSSR_ZELTA_RWBUFFER *copy = nullptr;
    st = KRBN_FC_PRVDR_UpdateReadWriteBufferResultList(&copy, entries);
    if (entries != nullptr)
        ZELTA_FreeRWBufferTestResultList(entries);
    if (st == 0)
        *list = copy;
    PRVDR_EXIT();
    return st;
}

// Reads the diagnostic data, decodes it to text in rdp and names the port. Only a successful read
// writes rdp, while the names and the port id are given for each port that was found.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsRDPTest(uint32_t, uint64_t portHandle, char *wwpn, size_t wwpnSize,
                                                     char *wwnn, size_t wwnnSize, char *portId, size_t portIdSize,
                                                     char *rdp, size_t rdpSize)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!resolvePort(__func__, portHandle, &p, &st)) {
        PRVDR_EXIT();
        return st;
    }
    ZeltaDevice *d = &p->ZeltaDevice;
    // Kinds up to 23 are refused without a request to the port, with a status of their own.
    if (GetKZPType(d) <= 23) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Unsupported HBA", __func__, __LINE__);
        st = kUnsupportedHba;
    } else {
        uint8_t response[kRdpResponseSize] = {};
        // size goes in as the room in response and comes back as the length delivered. It is
        // limited again before parsing, so the parser never gets a length beyond the 508 bytes of
        // the buffer.
        uint32_t size = sizeof response;
        st = ZELTA_DiagnosticsRDPTest(d, response, &size);
        if (st == 0) {
            // The decoded text is this call's own, so two requests need no lock.
            char *text = static_cast<char *>(calloc(1, kRdpTextSize));
            if (text == nullptr) {
                st = KRBN_FC_PRVDR_NO_MEMORY;
            } else {
                KRBN_FC_PRVDR_ParseRDPData(response, size < sizeof response ? size : sizeof response, text,
                                           kRdpTextSize);
                KRBN_FC_PRVDR_StrCopyN(rdp, rdpSize, text, rdpSize);
                free(text);
            }
        } else {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: ZELTA_DiagnosticsRDPTest status = %u", __func__, __LINE__, st);
        }
    }
    // These lines stand behind both branches so that a refused or failed port can still be
    // identified. Each buffer may be null.
    nameText(wwpn, wwpnSize, p->WWPN);
    nameText(wwnn, wwnnSize, p->WWNN);
    portIdText(portId, portIdSize, d->DevicePortProperty.PortId);
    PRVDR_EXIT();
    return st;
}

// Runs the test in the version that the driver supports and reports that version, which
// KRBN_FC_PRVDR_GetDportResultDetails needs to read the result. *version is cleared before the
// other checks, so it is 0 after an early failure as well.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticDPortTest(uint32_t, uint64_t portHandle, uint8_t *nodeName,
                                                      uint8_t *version, DPortTestResult *result)
{
    PRVDR_ENTER();
    if (version != nullptr)
        *version = 0;
    if (result == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    // The waits for the switch and the first version's run are spent
    // without the tree lock; the record keeps what the attempts found.
    const char *const fn = __func__;
    bool started = false;
    KRBN_FC_PRVDR_STATUS st = PrvdrPacedPortRead(
        fn, portHandle,
        [&](ProtocolEntry *p, ZeltaStatsPace *pace) {
            ZeltaDevice *d = &p->ZeltaDevice;
            // The adapter is checked for refusal on the first attempt only, as a test under way
            // has passed it. fn was taken outside because __func__ inside a lambda names the
            // lambda's own function.
            KRBN_FC_PRVDR_STATUS s = ZeltaPaceFirst(pace) ? PrvdrDportRefusal(fn, d) : 0;
            if (s == 0) {
                if (nodeName != nullptr)
                    memcpy(nodeName, d->DeviceNodeProperty.WWNN, 8);
                if ((d->DeviceDriverProperty.DriverAttributes & kDportV2Attribute) != 0) {
                    if (version != nullptr)
                        *version = 1;
                    s = ZELTA_DiagnosticDPortTestV2Paced(d, result, pace);
                } else {
                    s = ZELTA_DiagnosticDPortTestEXPaced(d, result, pace);
                }
                // A nonzero Wait means that the test is not finished and another attempt follows,
                // so the function leaves before the identity is filled in. started records that
                // the test had begun.
                if (pace->Wait != 0) {
                    started = true;
                    return KRBN_FC_PRVDR_STATUS{0};
                }
            }
            // The identity of the tested port, also for a refused adapter.
            memcpy(result->PortWWPN, p->WWPN, sizeof result->PortWWPN);
            memcpy(result->PortId, d->DevicePortProperty.PortId, sizeof result->PortId);
            result->AdapterNumber = d->Instance;
            uint32_t index = 0;
            // HBAPort is set only if the index could be read; otherwise it keeps its value.
            if (ZELTA_GetPortIndex(d, &index) == 0)
                result->HBAPort = index;
            return s;
        },
        resolvePort, PrvdrPaced::Test);
    // The port was there when the test began but is gone at a later attempt. The result is marked
    // so that KRBN_FC_PRVDR_GetDportStatusString says "Results could not be read"; the returned
    // status stays KRBN_FC_PRVDR_NO_HBA.
    if (st == KRBN_FC_PRVDR_NO_HBA && started)
        result->HBAOveralTestResult = KRBN_FC_PRVDR_DPORT_RESULTS_UNREAD;
    PRVDR_EXIT();
    return st;
}

void KRBN_FC_PRVDR_GetDportStatusString(uint8_t code, char *text, size_t size)
{
    static const struct {
        uint8_t code;
        const char *text;
    } kStates[] = {
        {0, "Not Started"},         {1, "Passed"},          {2, "Skipped"},        {3, "Failed"},
        {4, "Running"},             {5, "Remote Port"},     {6, "Stopped"},        {0x38, "Unexpected Reject"},
        {0x39, "Unexpected Phase"}, {0x3A, "Retry Exceeded"}, {0x3B, "Timeout"},   {0x47, "Failed"},
        {0x4E, "Not Supported"},    {0x4F, "Not Supported"}, {0x73, "Memory Error"},
        {KRBN_FC_PRVDR_DPORT_RESULTS_UNREAD, "Results could not be read"},
    };
    const char *out = "Unknown";
    // Codes are sparse, so the table is searched and not indexed; a code that is missing keeps
    // "Unknown". The loop does not stop at a match, so with a code listed twice the later text
    // would win.
    for (const auto &s : kStates)
        if (s.code == code)
            out = s.text;
    KRBN_FC_PRVDR_Snprintf(text, size, size, "%s", out);
}

void KRBN_FC_PRVDR_GetDportErrorString(uint8_t code, char *text, size_t size)
{
    static const char *const kErrors[] = {
        "Reserved (0x%x)",
        "Unexpected reject code (0x%x)",
        "Unexpected Phase (0x%x)",
        "Retry exceeded (0x%x)",
        "Test Timeout (0x%x)",
        "Dynamic mode not supported by attached switch (0x%x)",
        "Test stopped by user  (0x%x)",
    };
    // The code is the index, so the order of kErrors is fixed. Each text must have exactly one %x,
    // as the code is the single argument and the compiler's format check is switched off here.
    // Code 3 gives "Retry exceeded (0x3)", code 7 is past the end and gives "Unknown error (0x7)".
    const char *format = code < sizeof kErrors / sizeof kErrors[0] ? kErrors[code] : "Unknown error (0x%x)";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    KRBN_FC_PRVDR_Snprintf(text, size, size, format, code);
#pragma GCC diagnostic pop
}

void KRBN_FC_PRVDR_GetDportResultDetails(uint8_t version, TSSR_ZELTA_DPORT_DETAILS *details, DPortTestResult result)
{
    PRVDR_ENTER();
    if (details == nullptr) {
        PRVDR_EXIT();
        return;
    }
    TSSR_ZELTA_DPORT_DETAILS &o = *details;
    // Only the version 1 result carries the power, latency and distance values; for others the
    // seven texts become "N/A", so the log lines below always have something to print.
    if (version != 1) {
        // Within this list the fields are plain char pointers without a known size, so the 32 is
        // written out and each of the five must have at least that many bytes.
        for (char *t : {o.TxPower, o.RxPower, o.RoundTripLinkLatency, o.CableLinkDistance, o.AllowablePowerLoss})
            KRBN_FC_PRVDR_Snprintf(t, 32, 31, "%s", "N/A");
        KRBN_FC_PRVDR_Snprintf(o.EgressPower, sizeof o.EgressPower, 127, "%s", "N/A");
        KRBN_FC_PRVDR_Snprintf(o.IngressPower, sizeof o.IngressPower, 127, "%s", "N/A");
    } else {
        // The values lie in the result with the most significant byte first. The powers are read
        // as signed, so that dbm can turn away negative readings.
        const int16_t tx = static_cast<int16_t>(be16(result.HBATxPower));
        const int16_t rx = static_cast<int16_t>(be16(result.HBARxPower));
        const int16_t remoteRx = static_cast<int16_t>(be16(result.SwRxPower));
        const int16_t remoteTx = static_cast<int16_t>(be16(result.SwTxPower));
        const uint32_t latency = be32(result.RoundTripLinkLatency);
        const uint32_t distance = be32(result.LinkDistance);
        // The raw readings are printed sign-extended to 32 bits: -200 shows as 0xffffff38, and
        // 5000 as 0x1388.
        KRBN_FC_PRVDR_Snprintf(o.TxPower, sizeof o.TxPower, 31, "0x%x", static_cast<uint32_t>(int32_t{tx}));
        KRBN_FC_PRVDR_Snprintf(o.RxPower, sizeof o.RxPower, 31, "0x%x", static_cast<uint32_t>(int32_t{rx}));
        KRBN_FC_PRVDR_Snprintf(o.RoundTripLinkLatency, sizeof o.RoundTripLinkLatency, 31, "%u ns", latency);
        KRBN_FC_PRVDR_Snprintf(o.CableLinkDistance, sizeof o.CableLinkDistance, 31, "%u meters", distance);
        // The loss grows linearly with the length: the distance in meters becomes kilometers and
        // is multiplied by 3 and 7/3, so 1000 meters give 7.000000 and 100 meters 0.700000.
        KRBN_FC_PRVDR_Snprintf(o.AllowablePowerLoss, sizeof o.AllowablePowerLoss, 31, "%lf",
                               static_cast<double>(distance) * 0.001 * 3.0 * 2.3333333333333335);
        const double txDbm = dbm(tx), rxDbm = dbm(rx), remoteRxDbm = dbm(remoteRx), remoteTxDbm = dbm(remoteTx);
        // Egress pairs this port's transmit power with what the remote side receives, and ingress
        // the reverse, so each difference is the loss in one direction. A Tx of 5000 and a remote
        // Rx of 2500 give about -3.01 and -6.02 dBm, a difference of 3.01.
        KRBN_FC_PRVDR_Snprintf(o.EgressPower, sizeof o.EgressPower, 127, "Tx: %lf dBm, Rx: %lf dBm, Diff: %lf dBm",
                               txDbm, remoteRxDbm, txDbm - remoteRxDbm);
        KRBN_FC_PRVDR_Snprintf(o.IngressPower, sizeof o.IngressPower, 127, "Tx: %lf dBm, Rx: %lf dBm, Diff: %lf dBm",
                               remoteTxDbm, rxDbm, remoteTxDbm - rxDbm);
    }
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: TxPower              = %s", __func__, __LINE__, o.TxPower);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: RxPower              = %s", __func__, __LINE__, o.RxPower);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: RoundtripLinkLatency = %s", __func__, __LINE__, o.RoundTripLinkLatency);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: CableLinkDistance    = %s", __func__, __LINE__, o.CableLinkDistance);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: AllowablePowerLoss   = %s", __func__, __LINE__, o.AllowablePowerLoss);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: EgressPower          = %s", __func__, __LINE__, o.EgressPower);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: IngressPower         = %s", __func__, __LINE__, o.IngressPower);
    PRVDR_EXIT();
}
