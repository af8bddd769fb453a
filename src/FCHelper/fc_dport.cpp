// D-Port option, setting and tests, and the link status counters of the
// FC_ layer. The refusals of the two checked test variants come in a
// fixed order and leave the caller's record zero.
#include <stdio.h>
#include <string.h>

#include <mutex>

#include "../config/config.h"
#include "../config/config_areas.h"
#include "../diag/diag.h"
#include "../zelta/zelta.h"

namespace {

using DiagHold = std::lock_guard<std::recursive_mutex>;

const uint32_t kMinDportSpeedCode = 22; // 16 Gb/s
const size_t kBootRecordSize = 512;
const size_t kBootTargetOffsets[] = {116, 168, 180, 192};

enum : uint32_t {
    kDportNotEnabled = 129,
    kDportPortDown = 130,
    kDportSpeed = 131,
    kDportBootFromSan = 132,
};

void log_port_names(const char *fn, const ZeltaDevice *r)
{
    ZLOG_D("%s() WWNN = %s", fn, ZeltaWwnText(r->DeviceNodeProperty.WWNN).text);
    ZLOG_D("%s() WWPN = %s", fn, ZeltaWwnText(r->DevicePortProperty.WWPN).text);
}

void log_result(const DPortTestResult *t, bool v2)
{
#define DPORT_LINE(label, value) ZLOG_D("DisplayAdapterDPortDiagnosticResult: " label "=0x%X", (unsigned)(value))
    DPORT_LINE("ResponseSize", t->ResponseSize);
    DPORT_LINE("Sw TestCapabilityBitMask", t->TestCapabilityBitMask);
    DPORT_LINE("Sw RoundTripLinkLatency", t->RoundTripLinkLatency);
    DPORT_LINE("Sw LinkDistance", t->LinkDistance);
    DPORT_LINE("Sw Port", t->SwitchPort);
    DPORT_LINE("Sw TestResult", t->SwitchTestResult);
    DPORT_LINE("Sw ElectricalLoopbackTestType", t->ElectricalLoopbackTestType);
    DPORT_LINE("Sw ElectricalLoopbackTestResult", t->ElectricalLoopbackTestResult);
    DPORT_LINE("Sw ElectricalLoopbackMeasuredLatency", t->ElectricalLoopbackMeasuredLatency);
    DPORT_LINE("Sw OpticalLoopbackTestType", t->OpticalLoopbackTestType);
    DPORT_LINE("Sw OpticalLoopbackTestResult", t->OpticalLoopbackTestResult);
    DPORT_LINE("Sw OpticalLoopbackTestMeasuredLatency", t->OpticalLoopbackTestMeasuredLatency);
    DPORT_LINE("Sw LinkTrafficTestType", t->LinkTrafficTestType);
    DPORT_LINE("Sw LinkTrafficTestResult", t->LinkTrafficTestResult);
    DPORT_LINE("Sw LinkTrafficTestMeasuredLatency", t->LinkTrafficTestMeasuredLatency);
    DPORT_LINE("Sw EnTestResult", t->EnTestResult);
    DPORT_LINE("Sw EnTestResultBlockSize", t->EnTestResultBlockSize);
    DPORT_LINE("Sw ErrorStats", t->ErrorStats);
    DPORT_LINE("HBAPort", t->HBAPort);
    DPORT_LINE("HBAOveralTestResult", t->HBAOveralTestResult);
    DPORT_LINE("HBAElectricalLoopbackTestType", t->HBAElectricalLoopbackTestType);
    DPORT_LINE("HBAElectricalLoopbackTestResult", t->HBAElectricalLoopbackTestResult);
    DPORT_LINE("HBAOpticalLoopbackTestType", t->HBAOpticalLoopbackTestType);
    DPORT_LINE("HBAOpticalLoopbackTestResult", t->HBAOpticalLoopbackTestResult);
    DPORT_LINE("HBALinkTrafficTestType", t->HBALinkTrafficTestType);
    DPORT_LINE("HBALinkTrafficTestResult", t->HBALinkTrafficTestResult);
    DPORT_LINE("Mbx1", t->Mbx1);
    DPORT_LINE("Mbx2", t->Mbx2);
    if (v2) {
        DPORT_LINE("Sw RxPower", t->SwRxPower);
        DPORT_LINE("Sw TxPower", t->SwTxPower);
        DPORT_LINE("HBA RxPower", t->HBARxPower);
        DPORT_LINE("HBA TxPower", t->HBATxPower);
    }
#undef DPORT_LINE
}

// The refusals of steps shared by the EX and V2 variants, up to the
// boot-from-SAN check; 0 when the port may run the test.
uint32_t dport_refusal(const char *fn, const ZeltaDevice *r, CoreDevice *d)
{
    if (isVirtualPortHBA(d)) {
        ZLOG_D("%s() : DPort Diagnostic test is not applicable to Virtual Port", fn);
        return ZELTA_ERR_VIRTUAL_PORT;
    }
    uint8_t mezz = 0;
    FC_IsMezzAdapter(r, &mezz);
    if (mezz != 0) {
        ZLOG_D("%s() : Not supported on Mezz Adapter", fn);
        return ZELTA_ERR_NOT_SUPPORTED;
    }
    if (!CoreIsPomet(d) && !CoreIsFenok(d) && !CoreIsBrandol(d) && !CoreIsTulp(d))
        return ZELTA_ERR_NOT_SUPPORTED;
    if (FC_CheckAdapterDPortOption(r) == 0) {
        ZLOG_D("%s() : DPort Mode need to be enabled.", fn);
        return kDportNotEnabled;
    }
    if (r->DevicePortProperty.PortState != 1) {
        ZLOG_D("%s() : Port state should not be down.", fn);
        return kDportPortDown;
    }
    if (r->DevicePortProperty.PortSpeed < kMinDportSpeedCode) {
        ZLOG_D("%s() : Port speed not supported", fn);
        return kDportSpeed;
    }
    return 0;
}

// A run logs the port and starts the test on its first call, and logs the
// result on its last one.
DPortTestResult *run_dport(const char *fn, const ZeltaDevice *r, CoreDevice *d, DPortTestResult *rec, bool v2,
                           ZeltaStatsPace *pace)
{
    if (ZeltaPaceFirst(pace)) {
        log_port_names(fn, r);
        diag_set_state(2);
    }
    DPortTestResult *res = v2 ? DPortDiagnosticTestV2Paced(d, rec, pace) : DPortDiagnosticTestPaced(d, rec, pace);
    if (res == nullptr)
        ZLOG_D("ERROR:: DPortDiagnosticTest returns results == NULL");
    else if (pace->Wait == 0)
        log_result(res, v2);
    return res;
}

// The checked test of either variant: the checks are made on the run's
// first call, whose status its last call answers; the calls after a wait
// only go on with the test.
uint32_t checked_dport(const ZeltaDevice *r, DPortTestResult *rec, ZeltaStatsPace *pace, bool v2)
{
    const char *fn = v2 ? "FC_DiagnosticsDPortTestV2" : "FC_DiagnosticsDPortTestEX";
    const bool first = ZeltaPaceFirst(pace);
    if (rec != nullptr && first)
        memset(rec, 0, sizeof(*rec));
    CoreDevice *d = fc_FirstSameNames(r);
    if (d == nullptr)
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    if (first) {
        uint32_t refusal = dport_refusal(fn, r, d);
        if (refusal != 0)
            return refusal;
        uint32_t status = 0;
        if (v2) {
            uint8_t bfs = 0;
            status = FC_IsBootFromSANConfigured(r, &bfs);
            if (bfs == 1) {
                ZLOG_D("%s() : DPort Diagnostic test is not allowed in BFS mode", fn);
                return kDportBootFromSan;
            }
        } else {
            static_assert(sizeof(HbaParamsInfo) == kBootRecordSize, "boot settings record");
            HbaParamsInfo info;
            memset(&info, 0, sizeof(info));
            status = ZELTA_GetBootDeviceInfo(const_cast<ZeltaDevice *>(r), &info, 0);
            const uint8_t *boot = reinterpret_cast<const uint8_t *>(&info);
            static const uint8_t zero[8] = {0};
            for (size_t off : kBootTargetOffsets)
                if (memcmp(boot + off, zero, 8) != 0) {
                    ZLOG_D("%s() : DPort Diagnostic test is not allowed in BFS mode", fn);
                    return kDportBootFromSan;
                }
        }
        pace->Kept = status;
    }
    DiagHold hold(fcm_diag_mutex());
    run_dport(fn, r, d, rec, v2, pace);
    // A failed check's status is the run's answer once it is done.
    return pace->Wait != 0 ? 0 : pace->Kept;
}

} // namespace

ZC_EXPORT uint32_t FC_CheckAdapterDPortOption(const ZeltaDevice *r)
{
    ZeltaProfile p("FC_CheckAdapterDPortOption");
    uint32_t result = 0xFFFFFFFFu;
    fc_EachSameNames(r, [&](CoreDevice *d) {
        result = CheckAdapterDPortOption(d);
        ZLOG_D("FC_CheckAdapterDPortOption() DPort Enabled = %u", result);
    });
    return result;
}

ZC_EXPORT uint32_t FC_ConfigureAdapterDPortSettings(const ZeltaDevice *r, uint8_t value, uint8_t all_ports)
{
    ZeltaProfile p("FC_ConfigureAdapterDPortSettings");
    return fc_EachSameNames(r, [&](CoreDevice *d) {
        const uint32_t result = ConfigureAdapterDPortSettings(d, value, all_ports);
        ZLOG_D("FC_ConfigureAdapterDPortSettings ConfigureAdapterDPortSettings ret = %u", result);
        return result;
    });
}

ZC_EXPORT DPortTestResult FC_DiagnosticDPortTest(const ZeltaDevice *r, DPortTestResult *rec)
{
    ZeltaProfile p("FC_DiagnosticDPortTest");
    DPortTestResult result;
    memset(&result, 0, sizeof(result));
    fc_EachSameNames(r, [&](CoreDevice *d) {
        DiagHold hold(fcm_diag_mutex());
        core_run_paced([&](ZeltaStatsPace *pace) {
            DPortTestResult *res = run_dport("FC_DiagnosticDPortTest", r, d, rec, false, pace);
            if (res != nullptr && pace->Wait == 0)
                memcpy(&result, res, sizeof(result));
            return 0u;
        });
    });
    return result;
}

ZC_EXPORT uint32_t FC_DiagnosticDPortTestEX(const ZeltaDevice *r, DPortTestResult *rec)
{
    return core_run_paced([&](ZeltaStatsPace *pace) { return FC_DiagnosticDPortTestEXPaced(r, rec, pace); });
}

ZC_EXPORT uint32_t FC_DiagnosticDPortTestEXPaced(const ZeltaDevice *r, DPortTestResult *rec, ZeltaStatsPace *pace)
{
    ZeltaProfile p("FC_DiagnosticDPortTestEX");
    return checked_dport(r, rec, pace, false);
}

ZC_EXPORT uint32_t FC_DiagnosticDPortTestV2(const ZeltaDevice *r, DPortTestResult *rec)
{
    return core_run_paced([&](ZeltaStatsPace *pace) { return FC_DiagnosticDPortTestV2Paced(r, rec, pace); });
}

ZC_EXPORT uint32_t FC_DiagnosticDPortTestV2Paced(const ZeltaDevice *r, DPortTestResult *rec, ZeltaStatsPace *pace)
{
    ZeltaProfile p("FC_DiagnosticDPortTestV2");
    return checked_dport(r, rec, pace, true);
}

ZC_EXPORT LinkStatusEntry *FC_GetLinkStatus(const ZeltaDevice *r)
{
    ZeltaProfile p("FC_GetLinkStatus");
    LinkStatusEntry *result = nullptr;
    fc_EachSameNames(r, [&](CoreDevice *d) {
        const uint32_t kind = GetKZPType(d);
        LinkStatusEntry *list = nullptr;
        if (kind == 13 || kind == 15) {
            char raw[sizeof d->DeviceNodeProperty.FirmwareVersion + 1] = {0};
            char fw[sizeof raw] = {0};
            memcpy(raw, d->DeviceNodeProperty.FirmwareVersion, sizeof d->DeviceNodeProperty.FirmwareVersion);
            CleanStr(raw, fw);
            list = isFCoELinkStatsSupport(fw) != 0 ? GetFCoELinkStatus(d) : GetLinkStatus(d);
        } else {
            list = GetLinkStatus(d);
        }
        if (list != nullptr) {
            ZLOG_D("pTempResult->iLinkStatus = %u", (unsigned)list->iLinkStatus);
            ZLOG_D("acLinkStatusMessage = %.*s", (int)sizeof(list->acLinkStatusMessage), list->acLinkStatusMessage);
            ZLOG_D("iLoopID = %d", list->iLoopID);
            ZLOG_D("acDevType = %.*s", (int)sizeof(list->acDevType), list->acDevType);
            ZLOG_D("acNodeWWN = %s", ZeltaWwnText(list->acNodeWWN).text);
            ZLOG_D("acPortWWN = %s", ZeltaWwnText(list->acPortWWN).text);
        }
        result = list;
    });
    return result;
}

ZC_EXPORT void FC_FreeLinkStatusResultList(LinkStatusEntry *list) { FreeLinkStatusResultList(list); }
