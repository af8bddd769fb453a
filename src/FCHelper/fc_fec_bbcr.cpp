// Forward error correction and buffer-to-buffer credit recovery of the
// FC_ layer: the port's FEC setting read and written through the board
// configuration, the FEC counter reset, and the credit-recovery setting.
#include <string.h>

#include "../stats/port_features.h"
#include "../stats/port_stats.h"
#include "../zelta/zelta.h"

namespace {

bool fec_kind(uint32_t kind) { return kind == 24 || kind == 25 || kind == 27; }
bool bbcr_kind(uint32_t kind) { return kind == 25 || kind == 27; }

// The port's setting byte of a FEC record (ports 1 to 4), or null.
uint8_t *fec_slot(FecDataInfo *info, uint8_t port)
{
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
    rec.info->AdapterInstance = r->Instance;
    rec.info->ChipRevision = r->DeviceChipProperty.ChipRevision;
    memcpy(rec.info->Model, r->DeviceNodeProperty.Model, sizeof(rec.info->Model));
    memcpy(rec.info->WWPN, r->DevicePortProperty.WWPN, sizeof(rec.info->WWPN));
    rec.info->PortNumber = r->DeviceChipProperty.PortNumber;
    rec.info->AccessDirection = 0;
    uint32_t st = GetAdapterFECSupportInfo(d, rec.info);
    if (st != 0) {
        ZLOG_E("GetAdapterFECSupportInfo(): Failed, status=%d", (int)st);
        return ZELTA_ERR_GENERAL;
    }
    if (const uint8_t *slot = fec_slot(rec.info, rec.info->PortNumber))
        *option = *slot;
    return 0;
}

ZC_EXPORT uint32_t FC_SetFECSupportInfo(const ZeltaDevice *r, uint32_t option)
{
    ZeltaProfile p("FC_SetFECSupportInfo");
    CoreDevice *d = GetNLXDevice(r);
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
    if (uint8_t *slot = fec_slot(rec.info, rec.info->PortNumber))
        *slot = option != 0 ? 2 : 0;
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
    uint32_t result = 0;
    if (r == nullptr)
        return result;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (!fc_SameNames(d, r))
            continue;
        result = ResetFECCounters(d);
        ZLOG_D("FC_ResetFECCounters return %u", result);
    }
    return result;
}

ZC_EXPORT uint32_t FC_SetBBCSupportInfo(const ZeltaDevice *r, uint8_t option, uint8_t value)
{
    ZeltaProfile p("FC_SetBBCSupportInfo");
    CoreDevice *d = GetNLXDevice(r);
    if (d != nullptr && isVirtualPortHBA(d))
        return ZELTA_ERR_VIRTUAL_PORT;
    if (!bbcr_kind(CoreGetKZPType(d)))
        return ZELTA_FUNCTION_NOT_APPLICABLE;
    uint32_t st = ConfigureAdapterBBCRSCN(d, option, value, 0);
    if (st != 0) {
        ZLOG_E("ConfigureAdapterBBCRSCN(): Failed, status=%d", (int)st);
        return ZELTA_ERR_GENERAL;
    }
    ZLOG_E("ConfigureAdapterBBCRSCN(): Successful - uOption = %u - uConfigured = %u", option, value);
    return 0;
}
