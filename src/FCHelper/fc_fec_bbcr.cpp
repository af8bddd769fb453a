// Forward error correction and buffer-to-buffer credit recovery of the
// FC_ layer: the port's FEC setting read and written through the board
// configuration, the FEC counter reset, and the credit-recovery setting.
#include <string.h>

#include "../stats/port_features.h"
#include "../stats/port_stats.h"
#include "../zelta/zelta.h"

namespace {

// Chip kinds with forward error correction. Kind 24 is in this set but not in bbcr_kind, so such a
// port accepts the FEC calls and is refused the credit-recovery ones.
bool fec_kind(uint32_t kind) { return kind == 24 || kind == 25 || kind == 27; }
bool bbcr_kind(uint32_t kind) { return kind == 25 || kind == 27; }

// The port's setting byte of a FEC record (ports 1 to 4), or null.
uint8_t *fec_slot(FecDataInfo *info, uint8_t port)
{
    // Ports count from 1. For 0, 5 or anything else the result is null, which both callers must
    // test: the read then leaves the option unwritten, the write sends the record with no setting
    // filled in.
    switch (port) {
    case 1:
        return &info->FECPort1;
    case 2:
        return &info->FECPort2;
    case 3:
        return &info->FECPort3;
    case 4:
        return &info->FECPort4;
    default:
        return nullptr;
    }
}

// Owns the record for the length of a call, so each early return frees it. The constructor cannot
// report a failed allocation, so info has to be tested before use. Do not copy one: both copies
// would free the same block.
struct FecRecord {
    FecDataInfo *info = static_cast<FecDataInfo *>(CoreZMalloc(sizeof(FecDataInfo)));
    ~FecRecord() { CoreFree(info); }
};

} // namespace

ZC_EXPORT uint32_t FC_GetFECSupportInfo(const ZeltaDevice *r, uint32_t *option)
{
    ZeltaProfile p("FC_GetFECSupportInfo");
    if (r == nullptr || option == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    ZLOG_D("FC_GetFECSupportInfo() WWNN = %s", ZeltaWwnText(r->DeviceNodeProperty.WWNN).text);
    CoreDevice *d = GetNLXDevice(r);
    if (!fec_kind(CoreGetKZPType(d)))
        return ZELTA_FUNCTION_NOT_APPLICABLE;
    FecRecord rec;
    if (rec.info == nullptr)
        return ZELTA_ERR_NO_MEMORY;
    // The record tells the configuration layer which port is meant. Here these fields come from
    // the caller's r, while the write takes all but the port name from the device it found.
    rec.info->AdapterInstance = r->Instance;
    rec.info->ChipRevision = r->DeviceChipProperty.ChipRevision;
    memcpy(rec.info->Model, r->DeviceNodeProperty.Model, sizeof(rec.info->Model));
    memcpy(rec.info->WWPN, r->DevicePortProperty.WWPN, sizeof(rec.info->WWPN));
    rec.info->PortNumber = r->DeviceChipProperty.PortNumber;
    // 0 marks a read; FC_SetFECSupportInfo puts 1 in the same field for its write.
    rec.info->AccessDirection = 0;
    uint32_t st = GetAdapterFECSupportInfo(d, rec.info);
    if (st != 0) {
        ZLOG_E("GetAdapterFECSupportInfo(): Failed, status=%d", (int)st);
        return ZELTA_ERR_GENERAL;
    }
    // The port's byte is passed on as it stands. With a port number outside 1 to 4 the call still
    // returns 0 but does not write the option, so a caller should set it beforehand.
    if (const uint8_t *slot = fec_slot(rec.info, rec.info->PortNumber))
        *option = *slot;
    return 0;
}

ZC_EXPORT uint32_t FC_SetFECSupportInfo(const ZeltaDevice *r, uint32_t option)
{
    ZeltaProfile p("FC_SetFECSupportInfo");
    CoreDevice *d = GetNLXDevice(r);
    // Tested before the chip kind, so a virtual port gets its own code even on a board without
    // FEC. FC_GetFECSupportInfo has no such test.
    if (d != nullptr && isVirtualPortHBA(d))
        return ZELTA_ERR_VIRTUAL_PORT;
    if (!fec_kind(CoreGetKZPType(d)))
        return ZELTA_FUNCTION_NOT_APPLICABLE;
    FecRecord rec;
    if (rec.info == nullptr)
        return ZELTA_ERR_NO_MEMORY;
    rec.info->AdapterInstance = d->DeviceInstance;
    rec.info->ChipRevision = d->DeviceChipProperty.ChipRevision;
    memcpy(rec.info->Model, d->DeviceNodeProperty.Model, sizeof(rec.info->Model));
    rec.info->PortNumber = d->DeviceChipProperty.PortNumber;
    memcpy(rec.info->WWPN, r->DevicePortProperty.WWPN, sizeof(rec.info->WWPN));
    rec.info->AccessDirection = 1;
    // Any nonzero option is sent as 2, so 1 and 2 have the same effect and only 0 sends 0. The
    // bytes of the other three ports are not set here.
    if (uint8_t *slot = fec_slot(rec.info, rec.info->PortNumber))
        *slot = option != 0 ? 2 : 0;
    // The detailed status goes to the log only; the caller gets ZELTA_ERR_GENERAL for every
    // failure.
    uint32_t st = ConfigureAdapterFECSupport(d, rec.info);
    if (st != 0) {
        ZLOG_E("ConfigureAdapterFECSupport(): Failed, status=%d", (int)st);
        return ZELTA_ERR_GENERAL;
    }
    ZLOG_E("ConfigureAdapterFECSupport(): Successful - uOption = %u", option);
    return 0;
}

ZC_EXPORT uint32_t FC_ResetFECCounters(const ZeltaDevice *r)
{
    ZeltaProfile p("FC_ResetFECCounters");
    // The reset runs for the devices that fc_EachSameNames picks for this port, and each result is
    // reduced to 0 or ZELTA_ERR_GENERAL before the walk sees it.
    return fc_EachSameNames(r, [](CoreDevice *d) {
        uint32_t result = ResetFECCounters(d);
        ZLOG_D("FC_ResetFECCounters return %u", result);
        // The reset's own codes (55, 115) are not ZeltaStatus values.
        return result == 0 ? 0u : ZELTA_ERR_GENERAL;
    });
}

ZC_EXPORT uint32_t FC_SetBBCSupportInfo(const ZeltaDevice *r, uint8_t option, uint8_t value)
{
    ZeltaProfile p("FC_SetBBCSupportInfo");
    CoreDevice *d = GetNLXDevice(r);
    if (d != nullptr && isVirtualPortHBA(d))
        return ZELTA_ERR_VIRTUAL_PORT;
    // Narrower than the FEC check: kind 24 is turned away here.
    if (!bbcr_kind(CoreGetKZPType(d)))
        return ZELTA_FUNCTION_NOT_APPLICABLE;
    // Both option and value are passed on without a range check.
    uint32_t st = ConfigureAdapterBBCRSCN(d, option, value, 0);
    if (st != 0) {
        ZLOG_E("ConfigureAdapterBBCRSCN(): Failed, status=%d", (int)st);
        return ZELTA_ERR_GENERAL;
    }
    ZLOG_E("ConfigureAdapterBBCRSCN(): Successful - uOption = %u - uConfigured = %u", option, value);
    return 0;
}

namespace {

// Works like FecRecord: it frees its block on every way out and must not be copied, which is why
// bbcr_read takes it by reference.
struct BbcrRecord {
    AdapterBBCRInfo *info = static_cast<AdapterBBCRInfo *>(CoreZMalloc(sizeof(AdapterBBCRInfo)));
    ~BbcrRecord() { CoreFree(info); }
};

// The refusals and the read shared by both forms: 0 with the adapter's
// answer in *code, or the refusal.
uint32_t bbcr_read(const ZeltaDevice *r, BbcrRecord &rec, uint32_t *code)
{
    // Two results are kept apart: the return value holds refusals made before the adapter is
    // asked, *code the adapter's own answer. *code is written only on a return of 0, and a nonzero
    // one is left for each caller to judge.
    CoreDevice *d = GetNLXDevice(r);
    if (d != nullptr && isVirtualPortHBA(d))
        return ZELTA_ERR_VIRTUAL_PORT;
    if (!bbcr_kind(CoreGetKZPType(d)))
        return ZELTA_FUNCTION_NOT_APPLICABLE;
    // The record was allocated by the caller before this function ran, but the failure is reported
    // only here, after the device checks, so a refusal takes precedence over lack of memory.
    if (rec.info == nullptr)
        return ZELTA_ERR_NO_MEMORY;
    rec.info->AdapterInstance = r->Instance;
    rec.info->ChipRevision = r->DeviceChipProperty.ChipRevision;
    memcpy(rec.info->WWPN, r->DevicePortProperty.WWPN, sizeof(rec.info->WWPN));
    memcpy(rec.info->SerialNumber, r->DeviceNodeProperty.SerialNumber, sizeof(rec.info->SerialNumber));
    memcpy(rec.info->Model, r->DeviceNodeProperty.Model, sizeof(rec.info->Model));
    rec.info->PortNumber = r->DeviceChipProperty.PortNumber;
    rec.info->Command = 0;
    *code = GetAdapterBBCRInfo(d, rec.info, 0);
    return 0;
}

// Used by the extended form only. Code 7 becomes ZELTA_ERR_DISABLED, for instance, and codes not
// listed become ZELTA_ERR_GENERAL.
const struct {
    uint32_t from, to;
} kBbcrStatus[] = {
    {8, ZELTA_ERR_ADAPTER_NOT_FOUND}, {7, ZELTA_ERR_DISABLED},     {115, ZELTA_ERR_NO_MEMORY},
    {120, ZELTA_ERR_COMMAND_ABORTED}, {281, ZELTA_ERR_VPORT_DELETE}, {283, ZELTA_ERR_VPORT_MISSING},
    {284, ZELTA_ERR_NO_VPORT},
};

// Not in the table above because the extended form takes it as a usable answer: the settings are
// still returned, with a reason text on top.
const uint32_t kBbcrLinkDown = 248;

} // namespace

ZC_EXPORT uint32_t FC_GetBBCSupportInfo(const ZeltaDevice *r, uint8_t *option, uint8_t *configured)
{
    ZeltaProfile p("FC_GetBBCSupportInfo");
    if (r == nullptr || option == nullptr || configured == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    BbcrRecord rec;
    uint32_t code = 0;
    uint32_t refusal = bbcr_read(r, rec, &code);
    if (refusal != 0)
        return refusal;
    // Here each nonzero code is a failure, 248 included. A caller that needs the settings while
    // the link is down has to use the extended form.
    if (code != 0) {
        ZLOG_E("GetAdapterBBCRInfo(): Failed, status=%d", (int)code);
        return ZELTA_ERR_GENERAL;
    }
    uint8_t port = rec.info->PortNumber;
    // Outside ports 1 to 4 there is no group to read; the call returns 0 and leaves both outputs
    // unwritten.
    if (port >= 1 && port <= 4) {
        const BBCRPortGroup *g = BBCRGroup(rec.info, port);
        *option = g->Enable;
        *configured = g->Configured;
    }
    return 0;
}

ZC_EXPORT uint32_t FC_GetBBCSupportInfoEx(const ZeltaDevice *r, uint8_t *option, uint8_t *configured,
                                          uint8_t *status, uint8_t *negotiated, char *reason, uint32_t size)
{
    ZeltaProfile p("FC_GetBBCSupportInfoEx");
    // The reason buffer is not part of this test because it is optional; a null one only skips the
    // text.
    if (r == nullptr || option == nullptr || configured == nullptr || status == nullptr || negotiated == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    BbcrRecord rec;
    uint32_t code = 0;
    uint32_t refusal = bbcr_read(r, rec, &code);
    if (refusal != 0)
        return refusal;
    // Cleared over its full size, so it reads as an empty string whenever no reason is written
    // below. This comes after the refusals, which leave the buffer as it was.
    if (reason != nullptr)
        memset(reason, 0, size);
    if (code != 0 && code != kBbcrLinkDown) {
        ZLOG_E("GetAdapterBBCRInfo(): Failed, status=%d", (int)code);
        for (const auto &m : kBbcrStatus)
            if (m.from == code)
                return m.to;
        return ZELTA_ERR_GENERAL;
    }
    uint8_t port = rec.info->PortNumber;
    // Same rule as in the short form: success without any of the four values written.
    if (port < 1 || port > 4)
        return 0;
    const BBCRPortGroup *g = BBCRGroup(rec.info, port);
    *option = g->Enable;
    *configured = g->Configured;
    *status = g->State;
    *negotiated = g->Negotiated;
    // Only the link-down answer carries a reason, and the size test keeps a buffer of length 0
    // from being written.
    if (code == kBbcrLinkDown && reason != nullptr && size > 0)
        GetBBCreditOfflineReasonCodeString(g->OfflineReason, reason, size);
    ZLOG_D("GetAdapterBBCRInfo(): Successful - *puOption = %u, *puConfigured = %u, *puStatus  = %u, "
           "*puNegotiatedSCN = %u",
           *option, *configured, *status, *negotiated);
    return 0;
}
