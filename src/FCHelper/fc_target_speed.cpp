// Port and target property refreshes of the FC_ layer, the link speed the
// adapter uses toward a target (read, set per target, set for all of a
// port's targets) and the port's QoS configuration.
#include <stdio.h>
#include <string.h>

#include "../inventory/inventory.h"
#include "../zelta/zelta.h"

namespace {

// The access library's statuses as the property refreshes report them.
uint32_t property_status(uint32_t st)
{
    if (st == SD_ERR_OUT_OF_MEMORY)
        return ZELTA_ERR_NO_MEMORY;
    if (st == SD_ERR_INVALID_HANDLE)
        return ZELTA_ERR_INVALID_ARGUMENT;
    return ZELTA_ERR_GENERAL;
}

// Speeds a chip kind refuses: above `highest`, and 10 Gb/s where flagged.
struct SpeedLimitRow {
    uint8_t kinds[4];
    uint8_t nkinds;
    uint32_t highest;
    bool refuse_10g;
    const char *line; // after the function's prefix
};

const SpeedLimitRow kSpeedLimits[] = {
    {{10, 11, 13}, 3, 0x4, false, " Invalid Input. Max supported speed is 4 GBPS for target having wwpn = %s "},
    {{12}, 1, 0x8, false, " Invalid Input. Max supported speed is 8 GBPS for target having wwpn = %s "},
    {{15, 17, 26}, 3, 0x10, false, nullptr},
    {{21, 24},
     2,
     0x16,
     true,
     " Invalid Input. Max supported speed is 16 GBPS and 10GBPS speed is not supported for target having wwpn = %s "},
    {{25},
     1,
     0x32,
     true,
     " Invalid Input. Max supported speed is 32 GBPS and 10GBPS speed is not supported for target having wwpn = %s "},
    {{27},
     1,
     0x64,
     true,
     " Invalid Input. Max supported speed is 64 GBPS and 10GBPS speed is not supported for target having wwpn = %s "},
};

// The 10 Gb/s line differs between the two functions.
const char *const kTenGigLineOne =
    " Invalid Input.Max supported speed is 10 GBPS for target having wwpn = %s ";
const char *const kTenGigLineAll =
    " Invalid Input. Max supported speed is 10 GBPS for target having wwpn = %s ";

// True when the chip kind refuses the speed; the refusal is logged.
bool speed_refused(const char *fn, uint32_t kind, uint32_t speed, const char *wwpn, bool all_targets)
{
    for (const SpeedLimitRow &row : kSpeedLimits) {
        bool match = false;
        for (uint8_t i = 0; i < row.nkinds; i++)
            match = match || row.kinds[i] == kind;
        if (!match)
            continue;
        if (speed <= row.highest && !(row.refuse_10g && speed == 0x10))
            return false;
        const char *line = row.line != nullptr ? row.line : all_targets ? kTenGigLineAll : kTenGigLineOne;
        char fmt[192];
        snprintf(fmt, sizeof(fmt), "%s:%s", fn, line);
        char text[256];
        snprintf(text, sizeof(text), fmt, wwpn);
        ZLOG_D("%s", text);
        return true;
    }
    return false;
}

// The n-th target of a device's list, counting from 0.
CoreTarget *nth_target(const CoreDevice *d, uint16_t n, const char *fn)
{
    uint32_t count = 0;
    for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next, count++) {
        ZLOG_D("%s ptrGTarget = %p, targetcnt =%u, targetnum = %u ", fn, (void *)t, count, (uint32_t)n);
        if (count == n)
            return t;
    }
    return nullptr;
}

// Records the requested speed for the target in the target beacon list and
// gives the entry's value, or false when no entry could be made.
bool record_speed(const CoreDevice *d, const CoreTarget *t, uint32_t speed, uint32_t number, uint32_t *value)
{
    char text[16];
    snprintf(text, sizeof(text), "%x", speed);
    const uint8_t *wwpn = t->DiscTargetProperty.WWPN;
    if (FindTargetInBeaconList(d, wwpn) == nullptr) {
        if (AddTargetToBeaconTargetList(d, wwpn, text, number, 0) != 0)
            return false;
    } else {
        UpdateEntryInBeaconTargetList(d, wwpn, text);
    }
    BeaconTargetEntry *e = FindTargetInBeaconList(d, wwpn);
    if (e == nullptr)
        return false;
    *value = e->Value;
    return true;
}

// Steps shared by both setting functions: the port, virtual-port, family
// and chip-kind refusals. Gives the device, or null with the status.
CoreDevice *settable_device(const ZeltaDevice *r, const char *fn, uint32_t *status)
{
    if (r == nullptr) {
        ZLOG_D("%s: pDevice is NULL", fn);
        *status = ZELTA_ERR_ADAPTER_NOT_FOUND;
        return nullptr;
    }
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr) {
        ZLOG_D("%s: Device not found", fn);
        *status = ZELTA_ERR_INVALID_ARGUMENT;
        return nullptr;
    }
    if (isVirtualPortHBA(d)) {
        ZLOG_D("%s: Not applicable to Virtual Port", fn);
        *status = ZELTA_ERR_VPORT_NOT_APPLICABLE;
        return nullptr;
    }
    if (isV9MHBA(d) || isDruneHBA(d)) {
        ZLOG_D("%s: Not applicable V9MHBA and Drune HBA", fn);
        *status = ZELTA_ERR_ADAPTER_UNSUPPORTED;
        return nullptr;
    }
    if (CoreGetKZPType(d) <= 9) {
        ZLOG_D("%s: IIDMA not supported on device", fn);
        *status = ZELTA_ERR_TARGET_SPEED_UNSUPPORTED;
        return nullptr;
    }
    return d;
}

} // namespace

ZC_EXPORT uint32_t FC_UpdatePortProperty(ZeltaDevice *r)
{
    ZeltaProfile p("FC_UpdatePortProperty");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    DevicePortProperty prop;
    memset(&prop, 0, sizeof(prop));
    uint32_t st = SDGetHbaDevicePortProperty(d->DeviceHandle, 0, &prop);
    if (st != SD_OK) {
        ZLOG_E("FC_UpdatePortProperty(): SDGetHbaDevicePortProperty() failed, status = 0x%x", st);
        return property_status(st);
    }
    r->DevicePortProperty = prop;
    CoreGetPrincipalFabricWWN(d, r->DevicePortProperty.PrincipalFabricWWPN, 8);
    CoreGetAdjacentFabricWWN(d, r->DevicePortProperty.AdjacentFabricWWN, 8);
    return 0;
}

ZC_EXPORT uint32_t FC_UpdateDiscTargetProperty(ZeltaDevice *r, uint16_t n)
{
    ZeltaProfile p("FC_UpdateDiscTargetProperty");
    if (GetNLXDevice(r) == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    ZeltaTarget *t = r->TargetList.pFirst;
    uint32_t count = 0;
    for (; t != nullptr; t = t->pNext, count++) {
        ZLOG_D("FC_UpdateDiscTargetProperty ptrGTarget = %p, targetcnt =%u, targetnum = %u ", (void *)t, count,
               (uint32_t)n);
        if (count == n)
            break;
    }
    if (t == nullptr) {
        ZLOG_D("FC_UpdateDiscTargetProperty() : Target not found");
        return ZELTA_ERR_TARGET_NOT_FOUND;
    }
    DiscTargetProperty prop;
    memset(&prop, 0, sizeof(prop));
    uint32_t st = SDGetDiscTargetProperty(r->DeviceHandle, 0, n, 0, &prop);
    ZLOG_D("FC_UpdateDiscTargetProperty SDGetDiscTargetProperty, sdmResult = %u", st);
    if (st != SD_OK)
        return property_status(st);
    // A record that names no target (the driver never filled it, as in a
    // request that did not reach it) is not copied: it would give the
    // target another handle than its LUNs carry. The null test is the one
    // target discovery uses.
    if (prop.WWNN[0] == 0 && prop.WWNN[4] == 0) {
        ZLOG_D("FC_UpdateDiscTargetProperty() : null target record, not copied");
        return ZELTA_ERR_TARGET_NOT_FOUND;
    }
    t->DiscTargetProperty = prop;
    ZLOG_D("FC_UpdateDiscTargetProperty Done copying DiscTargetProperty");
    return 0;
}

ZC_EXPORT uint32_t FC_GetTargetLinkSpeed(const ZeltaDevice *r, uint16_t n, uint32_t *speed)
{
    return core_run_paced([&](ZeltaStatsPace *pace) { return FC_GetTargetLinkSpeedPaced(r, n, speed, pace); });
}

ZC_EXPORT uint32_t FC_GetTargetLinkSpeedPaced(const ZeltaDevice *r, uint16_t n, uint32_t *speed, ZeltaStatsPace *pace)
{
    ZeltaProfile p("FC_GetTargetLinkSpeed");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    CoreTarget *t = nth_target(d, n, "FC_GetTargetLinkSpeed");
    if (t == nullptr) {
        ZLOG_D("FC_GetTargetLinkSpeed : Target not found");
        return ZELTA_ERR_TARGET_NOT_FOUND;
    }
    ZLOG_D("FC_GetTargetLinkSpeed target found");
    uint32_t st = GetFCTargetLinkSpeedPaced(d, t, speed, pace);
    if (pace->Wait != 0)
        return 0;
    ZLOG_D("FC_GetTargetLinkSpeed : sdmResult = %u", st);
    switch (st) {
    case 0:
        return 0;
    case 230:
        return ZELTA_ERR_TARGET_SPEED_QUERY;
    case 232:
        return ZELTA_ERR_TARGET_SPEED_UNSUPPORTED;
    case SD_ERR_INVALID_HANDLE:
        return ZELTA_ERR_INVALID_ARGUMENT;
    case SD_ERR_OUT_OF_MEMORY:
        return ZELTA_ERR_NO_MEMORY;
    default:
        return ZELTA_ERR_GENERAL;
    }
}

ZC_EXPORT uint32_t FC_SetTargetLinkSpeed(const ZeltaDevice *r, uint16_t n, uint32_t speed)
{
    static const char *fn = "FC_SetTargetLinkSpeed";
    ZeltaProfile p(fn);
    uint32_t status = 0;
    CoreDevice *d = settable_device(r, fn, &status);
    if (d == nullptr)
        return status;
    CoreTarget *t = nth_target(d, n, fn);
    uint32_t value = 0;
    if (t == nullptr || !record_speed(d, t, speed, 0, &value)) {
        FreeBeaconTargetList();
        ZLOG_D("FC_SetTargetLinkSpeed: target not found");
        return ZELTA_ERR_TARGET_NOT_FOUND;
    }
    char name[24];
    snprintf(name, sizeof(name), "%s", ZeltaWwnText(t->DiscTargetProperty.WWPN).text);
    if (speed_refused(fn, CoreGetKZPType(d), value, name, false)) {
        FreeBeaconTargetList();
        ZLOG_D("FC_SetTargetLinkSpeed: Invalid  setting for IIDMA speed for target having WWPN - %s", name);
        return ZELTA_ERR_TARGET_SPEED;
    }
    uint32_t st = SetFCTargetIIDMA(d, t, value);
    FreeBeaconTargetList();
    if (st == 0) {
        ZLOG_D("FC_SetTargetLinkSpeed: success in setting IIDMA speed for target having WWPN - %s", name);
        return 0;
    }
    if (st == 233)
        ZLOG_D("FC_SetTargetLinkSpeed: Invalid  setting for IIDMA speed for target having WWPN - %s", name);
    else
        ZLOG_D("FC_SetTargetLinkSpeed: Failed to set IIDMA speed for target having WWPN - %s", name);
    return ZELTA_ERR_TARGET_SPEED;
}

ZC_EXPORT uint32_t FC_SetTargetLinkSpeedToAlltargets(const ZeltaDevice *r, uint32_t speed, uint8_t *buffer,
                                                     uint32_t size)
{
    static const char *fn = "FC_SetTargetLinkSpeedToAlltargets";
    ZeltaProfile p(fn);
    uint32_t status = 0;
    CoreDevice *d = settable_device(r, fn, &status);
    if (d == nullptr)
        return status;
    if (d->TargetHead == nullptr) {
        FreeBeaconTargetList();
        ZLOG_D("FC_SetTargetLinkSpeedToAlltargets: target not found");
        return ZELTA_ERR_TARGET_NOT_FOUND;
    }
    bool skipped = false, set = false;
    const CoreTarget *failed = nullptr;
    uint32_t number = 0;
    for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next) {
        if (t->TargetFlags & 0x800u) {
            skipped = true;
            continue;
        }
        uint32_t value = 0;
        if (!record_speed(d, t, speed, number++, &value)) {
            failed = t;
            break;
        }
        char name[24];
        snprintf(name, sizeof(name), "%s", ZeltaWwnText(t->DiscTargetProperty.WWPN).text);
        bool refused = speed_refused(fn, CoreGetKZPType(d), value, name, true);
        uint32_t st = refused ? 233 : SetFCTargetIIDMA(d, t, value);
        if (st != 0) {
            if (!refused && st != 233)
                ZLOG_D("FC_SetTargetLinkSpeedToAlltargets: Failed to set IIDMA speed for target having WWPN - %s",
                       name);
            FreeBeaconTargetList();
            ZLOG_D("FC_SetTargetLinkSpeedToAlltargets: Invalid  setting for IIDMA speed for target having WWPN - %s",
                   name);
            if (buffer != nullptr) {
                memset(buffer, 0, size);
                if (size >= 8)
                    memcpy(buffer, t->DiscTargetProperty.WWPN, 8);
            }
            return ZELTA_ERR_TARGET_SPEED;
        }
        ZLOG_D("FC_SetTargetLinkSpeedToAlltargets: success in setting IIDMA speed for target having WWPN - %s", name);
        set = true;
    }
    FreeBeaconTargetList();
    if (!set) {
        ZLOG_D("FC_SetTargetLinkSpeedToAlltargets: target not found");
        return ZELTA_ERR_TARGET_NOT_FOUND;
    }
    if (skipped || failed != nullptr) {
        if (buffer != nullptr) {
            memset(buffer, 0, size);
            if (failed != nullptr && size >= 8)
                memcpy(buffer, failed->DiscTargetProperty.WWPN, 8);
        }
        return ZELTA_ERR_TARGET_SPEED;
    }
    return 0;
}

ZC_EXPORT uint32_t FC_SDGetQoS(const ZeltaDevice *r, SDQosTable *table)
{
    ZeltaProfile p("FC_SDGetQoS");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr || isVirtualPortHBA(d))
        return ZELTA_ERR_INVALID_ARGUMENT;
    uint32_t st = SDGetQoS(d->DeviceHandle, table);
    if (st == SD_ERR_BUFFER_TOO_SMALL) {
        ZLOG_D("SDGetQoS(): Buffer is small");
        return ZELTA_ERR_BUFFER_TOO_SMALL;
    }
    if (st != SD_OK) {
        ZLOG_D("SDGetQoS(): Failed, status=%d", (int)st);
        return st;
    }
    ZLOG_D("SDGetQoS(): Successful");
    return 0;
}

ZC_EXPORT uint32_t FC_SDSetQoS(const ZeltaDevice *r, SDQosTable *table)
{
    ZeltaProfile p("FC_SDSetQoS");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr || isVirtualPortHBA(d))
        return ZELTA_ERR_INVALID_ARGUMENT;
    ZLOG_D("Before calling SDSetQoS()");
    uint32_t st = SDSetQoS(d->DeviceHandle, table);
    ZLOG_D("After calling SDSetQoS()");
    if (st != SD_OK) {
        ZLOG_D("SDSetQoS(): Failed, status=%d", (int)st);
        return st;
    }
    ZLOG_D("SDSetQoS(): Successful");
    return 0;
}
