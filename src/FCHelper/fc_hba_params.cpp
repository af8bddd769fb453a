// HBA parameters and boot settings of a port: the device-list members
// over the configuration stores, the supported-speed default of the
// parameter read, the boot-from-SAN decision, the boot configuration mode
// and the FC-NVMe boot block with its status translation.
#include <stdio.h>
#include <string.h>

#include "../config/config.h"
#include "../inventory/inventory.h"
#include "../zelta/zelta.h"

namespace {

// An all-zero port name marks an empty boot slot or entry. The pointer must give 8 readable bytes.
bool zero8(const uint8_t *p)
{
    static const uint8_t zeros[8] = {};
    return memcmp(p, zeros, 8) == 0;
}

// One device-list member: find the device, run the work, log its outcome.
template <typename Work>
uint32_t device_member(const char *fn, const char *work_name, const char *success, const ZeltaDevice *r, Work work)
{
    // A null port gives ZELTA_ERR_NULL_PORT here but ZELTA_ERR_ADAPTER_NOT_FOUND in nvme_member,
    // so the two wrappers cannot be swapped without changing what callers see. There is also no
    // virtual-port test in this one.
    ZeltaProfile p(fn);
    if (r == nullptr)
        return ZELTA_ERR_NULL_PORT;
    CoreDevice *d = fc_FirstSameNames(r);
    if (d == nullptr) {
        ZLOG_E("%s(): no device carries the port's names", fn);
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    }
    ZLOG_D("%s() WWNN = %s", fn, ZeltaWwnText(r->DeviceNodeProperty.WWNN).text);
    ZLOG_D("%s() WWPN = %s", fn, ZeltaWwnText(r->DevicePortProperty.WWPN).text);
    ZLOG_D("%s(): calling %s", fn, work_name);
    // The work's own status goes to the log only. The caller gets ZELTA_ERR_CONFIG_STORE for each
    // failure, whether it was a bad parameter or a store that could not be read.
    uint32_t st = work(d);
    if (st != 0) {
        ZLOG_E("%s(): %s call failed, return code = %d", fn, work_name, (int)st);
        return ZELTA_ERR_CONFIG_STORE;
    }
    ZLOG_E("%s(): %s", fn, success);
    return 0;
}

// Speed mask for chip kinds 25 and 27 when the driver does not report
// the supported speeds.
void default_data_rate(CoreDevice *d, HbaParamsInfo *params)
{
    uint32_t kind = CoreGetKZPType(d);
    ZLOG_D("FC_GetHBAParamsInfo() - kzpType = %u fom CoreGetKZPType", kind);
    if (kind != 25 && kind != 27)
        return;
    // One byte longer than the field, so a version text that fills the field completely still ends
    // in a terminator before it is used as a string.
    char driver[sizeof(d->DeviceNodeProperty.DriverVersion) + 1];
    memcpy(driver, d->DeviceNodeProperty.DriverVersion, sizeof(d->DeviceNodeProperty.DriverVersion));
    driver[sizeof(driver) - 1] = '\0';
    // A driver that reports the supported speeds needs no default, so the value from the parameter
    // read stands.
    if (isEsxDriverWithSupportedSpeed(driver) != 0) {
        ZLOG_D("FC_GetHBAParamsInfo() - supported speeds = 0x%X", (uint32_t)d->DevicePortProperty.SupportedSpeed);
        return;
    }
    ZLOG_D("FC_GetHBAParamsInfo() current value returned - hbaParams->DataRate = %u", params->DataRate);
    // The tests run from general to special and the last match wins. A board that is both Fenok
    // 32G and mezzanine 32G starts with 0x70, three bits, and ends with 0x40 alone; a board that
    // matches none keeps 0x38. Moving the mezzanine tests up would lose their values.
    uint32_t rate = (isFenok32GHBA(d) != 0 || isBrandol32GHBA(d) != 0) ? 0x70u : 0x38u;
    if (isMezz32GHBA(d) != 0)
        rate = 0x40;
    if (isMezz16GHBA(d) != 0)
        rate = 0x20;
    // Replaces the value that the parameter read has just delivered; the old one survives only in
    // the log line above.
    params->DataRate = rate;
    ZLOG_D("FC_GetHBAParamsInfo() after reset the current value returned - hbaParams->DataRate = %u",
           params->DataRate);
}

// Work statuses of the FC-NVMe boot block, for the read and the write.
struct NVMeStatusRow {
    uint32_t work;
    uint32_t get;
    uint32_t set;
};
// The casts are needed because the statuses travel unsigned: -20 arrives as 4294967276 and would
// not match a plain signed entry without a conversion.
const NVMeStatusRow kNVMeStatus[] = {
    {0, 0, 0},
    {(uint32_t)-20, ZELTA_ERR_NVME_BOOT_PARAMS, ZELTA_ERR_NVME_BOOT_PARAMS},
    {(uint32_t)-17, ZELTA_ERR_NO_MEMORY, ZELTA_ERR_NO_MEMORY},
    {7, ZELTA_ERR_ADAPTER_UNSUPPORTED, ZELTA_ERR_ADAPTER_UNSUPPORTED},
    {8, ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_ERR_ADAPTER_NOT_FOUND},
    {34, ZELTA_ERR_GENERAL, ZELTA_ERR_OPERATION_FAILED},
    {36, ZELTA_ERR_NVME_BOOT_PARAMS, ZELTA_ERR_NVME_BOOT_PARAMS},
    {115, ZELTA_ERR_NO_MEMORY, ZELTA_ERR_NO_MEMORY},
    {120, ZELTA_ERR_COMMAND_ABORTED, ZELTA_ERR_COMMAND_ABORTED},
    {204, ZELTA_ERR_GENERAL, ZELTA_ERR_OPERATION_FAILED},
};

// A status without a row becomes ZELTA_ERR_GENERAL in both directions, so a new work code needs a
// row here before callers can tell it apart.
uint32_t translate_nvme(uint32_t st, bool set)
{
    for (const NVMeStatusRow &row : kNVMeStatus)
        if (row.work == st)
            return set ? row.set : row.get;
    return ZELTA_ERR_GENERAL;
}

template <typename Work>
uint32_t nvme_member(const char *fn, bool set, const ZeltaDevice *r, Work work)
{
    // Common frame of the NVMe boot calls: it finds the device, refuses virtual ports, runs the
    // work and translates its status. The set argument only picks the column of the table; it does
    // not change what is run.
    ZeltaProfile p(fn);
    if (r == nullptr) {
        ZLOG_D("%s: pDevice is NULL", fn);
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    }
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr) {
        ZLOG_D("%s: Device not found", fn);
        return ZELTA_ERR_INVALID_ARGUMENT;
    }
    if (isVirtualPortHBA(d)) {
        ZLOG_D("%s: Not supported for Virtual Port", fn);
        return ZELTA_ERR_INVALID_ARGUMENT;
    }
    uint32_t st = work(d);
    ZLOG_D("%s: retVal = %d", fn, (int)st);
    return translate_nvme(st, set);
}

// Prints exactly 8 bytes, so the name must be that long. The function name in the text is fixed,
// which ties this helper to FC_IsBootFromSANConfigured.
void log_name8(const char *label, const uint8_t *n)
{
    ZLOG_D("FC_IsBootFromSANConfigured() : %s=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", label, n[0], n[1], n[2], n[3],
           n[4], n[5], n[6], n[7]);
}

// Indexed by the same slot number as cfg_slot_name and cfg_slot_lun, so order and count must
// follow the loops over 8 slots below.
const char *const kSlotLabel[8] = {"Prim", "Alt1", "Alt2", "Alt3", "Alt4", "Alt5", "Alt6", "Alt7"};

} // namespace

ZC_EXPORT uint32_t FC_GetHBAParamsInfo(const ZeltaDevice *r, HbaParamsInfo *params, void *unused, uint32_t selector)
{
    return device_member("FC_GetHBAParamsInfo", "GetHBAParamsInfo", "Success retrieving HBA parameters", r,
                         [&](CoreDevice *d) {
                             // The default speed mask is applied only to a successful read,
                             // because it overwrites a field of the result. A null params is
                             // passed to the read but kept from default_data_rate, which writes
                             // through it.
                             uint32_t st = GetHBAParamsInfo(d, params, unused, selector);
                             if (st == 0 && params != nullptr)
                                 default_data_rate(d, params);
                             return st;
                         });
}

ZC_EXPORT uint32_t FC_UpdateHBAParameters(const ZeltaDevice *r, const HbaParamsInfo *params)
{
    return device_member("FC_UpdateHBAParameters", "UpdateHBAParameters", "Success updating HBA parameters", r,
                         [&](CoreDevice *d) { return UpdateHBAParameters(d, params); });
}

ZC_EXPORT uint32_t FC_GetBootDeviceInfo(const ZeltaDevice *r, HbaParamsInfo *params, uint32_t selector)
{
    return device_member("FC_GetBootDeviceInfo", "GetBootDeviceInfo", "Success retrieving HBA boot parameters", r,
                         [&](CoreDevice *d) { return GetBootDeviceInfo(d, params, selector); });
}

ZC_EXPORT uint32_t FC_SetBootDeviceInfo(const ZeltaDevice *r, const HbaParamsInfo *params)
{
    // The store's own code is lost to the caller, as with every device_member call: anything but 0
    // comes back as ZELTA_ERR_CONFIG_STORE.
    return device_member("FC_SetBootDeviceInfo", "SetBootDeviceInfo", "Success updating HBA boot parameters", r,
                         [&](CoreDevice *d) { return SetBootDeviceInfo(d, params); });
}

ZC_EXPORT uint32_t FC_LoadHBAParametersFromTemplateFile(const ZeltaDevice *r, uint32_t number)
{
    return device_member("FC_LoadHBAParametersFromTemplateFile", "LoadHBAParametersFromTemplateFile",
                         "Success loading HBA parameters", r,
                         [&](CoreDevice *d) { return LoadHBAParametersFromTemplateFile(d, number); });
}

ZC_EXPORT uint32_t FC_PostVerifyHBAParameter(const ZeltaDevice *r)
{
    return device_member("FC_PostVerifyHBAParameter", "PostVerifyHBAParameter", "Success verifying HBA parameters", r,
                         [&](CoreDevice *d) { return PostVerifyHBAParameter(d); });
}

ZC_EXPORT uint32_t FC_GetNVMeBootDeviceEntries(const ZeltaDevice *r, FcNVMeBootParams *block)
{
    // false selects the read column, so a work status of 34 comes back as ZELTA_ERR_GENERAL.
    return nvme_member("FC_GetNVMeBootDeviceEntries", false, r,
                       [&](CoreDevice *d) { return GetNVMeBootDeviceEntries(d, block); });
}

ZC_EXPORT uint32_t FC_SetNVMeBootDeviceEntries(const ZeltaDevice *r, const FcNVMeBootParams *block)
{
    // true selects the write column, where the same 34 becomes ZELTA_ERR_OPERATION_FAILED.
    return nvme_member("FC_SetNVMeBootDeviceEntries", true, r,
                       [&](CoreDevice *d) { return SetNVMeBootDeviceEntries(d, block); });
}

ZC_EXPORT uint32_t FC_SetNVMeBootDeviceEntriesPaced(const ZeltaDevice *r, const FcNVMeBootParams *block,
                                                    ZeltaStatsPace *pace)
{
    // Logs and translates exactly as the unpaced write, and under the same name. The pace object
    // is handed to the work untouched.
    return nvme_member("FC_SetNVMeBootDeviceEntries", true, r,
                       [&](CoreDevice *d) { return SetNVMeBootDeviceEntriesPaced(d, block, pace); });
}

// The decision runs in stages and the first hit ends it: BIOS disabled gives 0, a named boot slot
// gives 1, NVMe switched off gives 0, a flagged NVMe entry gives 1, and last come NVMe entries
// that are reachable targets. The flag pointer is optional at every stage.
ZC_EXPORT uint32_t FC_IsBootFromSANConfigured(const ZeltaDevice *r, uint8_t *flag)
{
    // Cleared before any check, so each error return leaves a defined 0.
    if (flag != nullptr)
        *flag = 0;
    ZeltaProfile p("FC_IsBootFromSANConfigured");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr) {
        ZLOG_D("FC_IsBootFromSANConfigured() : pDeviceIter is NULL");
        return ZELTA_ERR_INVALID_ARGUMENT;
    }
    if (isVirtualPortHBA(d)) {
        ZLOG_D("FC_IsBootFromSANConfigured() : pDeviceIter is Virtual Port");
        return ZELTA_ERR_INVALID_ARGUMENT;
    }
    uint8_t configured = 0;
    bool mezz = isMezzHBA(d) != 0;
    bool no_fabric_lun = isBrocadeFeatureUnSupportedAdapters(d) != 0;

    HbaParamsInfo boot;
    // A failed settings read does not end the function. If that read left the struct untouched,
    // the zeros make the slots look empty and NVMe look disabled, and the answer is 0.
    memset(&boot, 0, sizeof(boot));
    bool selectable = false, fabric_lun = false, selective_login = false;
    if (GetBootDeviceInfo(d, &boot, 0) == 0) {
        // Decides for the NVMe entries as well: with the BIOS disabled they are not looked at.
        if (boot.DisableBIOS != 0) {
            ZLOG_D("FC_IsBootFromSANConfigured() : Enable BIOS= Disabled");
            return 0;
        }
        selectable = boot.EnableSelectableBoot != 0;
        // The stored setting counts only on boards that can use it; mezzanine boards and those
        // without the fabric feature have it treated as off.
        fabric_lun = !mezz && !no_fabric_lun && boot.EnableFabricAssignBootLun != 0;
        selective_login = boot.EnableSelectiveLogin != 0;
        ZLOG_D("FC_IsBootFromSANConfigured() : Enable BIOS= Enabled");
        ZLOG_D("FC_IsBootFromSANConfigured() : Selectable Boot=%d", selectable ? 1 : 0);
        ZLOG_D("FC_IsBootFromSANConfigured() : Fabric Assigned Boot LUN=%d", fabric_lun ? 1 : 0);
        ZLOG_D("FC_IsBootFromSANConfigured() : Selective Login=%d", selective_login ? 1 : 0);
        for (int s = 0; s < 8; s++) {
            char label[40];
            snprintf(label, sizeof(label), "%s Boot Port Name", kSlotLabel[s]);
            log_name8(label, cfg_slot_name(&boot, s));
            ZLOG_D("FC_IsBootFromSANConfigured() : %s LUN ID=%d", kSlotLabel[s], (int)cfg_slot_lun(&boot, s));
        }
    }

    // One nonzero port name is enough, whatever the three options and the NVMe setting say. The
    // LUN plays no part in the decision.
    for (int s = 0; s < 8; s++) {
        if (!zero8(cfg_slot_name(&boot, s))) {
            ZLOG_D("FC_IsBootFromSANConfigured() : %s boot entry is configured", kSlotLabel[s]);
            if (flag != nullptr)
                *flag = 1;
            return 0;
        }
    }

    // Has no bearing on the slots above. It only decides whether the second pass over the NVMe
    // entries takes place.
    bool options = selectable || fabric_lun || selective_login;
    if (boot.NVMeEnable == 0) {
        ZLOG_D("FC_IsBootFromSANConfigured() : NVMe Enable is 0");
        ZLOG_D("FC_IsBootFromSANConfigured() : bIsBootDeviceConfigured=%d", 0);
        return 0;
    }

    // Taken from calloc, so it must go back through free and not CoreFree, and every return below
    // this point has to release it.
    FcNVMeBootParams *block = static_cast<FcNVMeBootParams *>(calloc(1, sizeof(FcNVMeBootParams)));
    if (block == nullptr)
        return ZELTA_ERR_NO_MEMORY;
    // Goes through the FC_ function with the caller's r, so the status is already translated and
    // can be returned directly.
    uint32_t st = FC_GetNVMeBootDeviceEntries(r, block);
    if (st != 0) {
        ZLOG_D("FC_IsBootFromSANConfigured() : bIsBootDeviceConfigured=%d", 0);
        free(block);
        return st;
    }
    for (uint32_t k = 0; k < FC_NVME_BOOT_ENTRIES; k++) {
        const FcNVMeBootEntry &e = block->BootEntry[k];
        const uint8_t *n = e.TargetWWPN;
        ZLOG_D("FC_IsBootFromSANConfigured() : NVMe Boot Name (%u) =%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", k, n[0],
               n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
        // First pass: the entry needs a name and a Flags value of exactly 1. A named entry with
        // Flags 3 does not count here and is left to the second pass.
        if (!zero8(n) && e.Flags == 1) {
            ZLOG_D("FC_IsBootFromSANConfigured() : NVMe boot entry (%u) is configured", k);
            if (flag != nullptr)
                *flag = 1;
            free(block);
            return 0;
        }
    }
    if (options) {
        // Drives named without the boot flag count when they are reachable
        // NVMe targets of the port.
        for (uint32_t k = 0; k < FC_NVME_BOOT_ENTRIES && configured == 0; k++) {
            // Empty entries are skipped before the lookup, so a zero name is not searched for
            // among the targets.
            const uint8_t *n = block->BootEntry[k].TargetWWPN;
            if (zero8(n))
                continue;
            const CoreTarget *t = FindTargetInTargetListByWWPN(d, n);
            // Both 0x800 and 0x001 must be set in TargetFlags, hence the comparison with the full
            // mask: 0x803 passes, 0x001 alone does not. A plain nonzero test would accept either
            // bit.
            if (t != nullptr && (t->TargetAgentFlags & 0x2) != 0 && (t->TargetFlags & 0x801) == 0x801)
                configured = 1;
        }
        ZLOG_D("FC_IsBootFromSANConfigured() : bIsBootDeviceConfigured=%d", configured);
    }
    free(block);
    // Still 0 when none of the options is on, because the second pass was then skipped.
    if (flag != nullptr)
        *flag = configured;
    return 0;
}

ZC_EXPORT uint32_t FC_IsConfigureToBootFromSAN(const ZeltaDevice *r, uint8_t *flag)
{
    ZeltaProfile p("FC_IsConfigureToBootFromSAN");
    CoreDevice *d = GetNLXDevice(r);
    // Unlike FC_IsBootFromSANConfigured, this leaves the flag unwritten on an error, so it is
    // valid only with a return of 0.
    if (d == nullptr || isVirtualPortHBA(d))
        return ZELTA_ERR_INVALID_ARGUMENT;
    uint8_t value = IsConfigureToBootFromSAN(d) != 0 ? 1 : 0;
    ZLOG_D(value ? "IsConfigureToBootFromSAN(): returns true" : "IsConfigureToBootFromSAN(): returns false");
    // A null flag is accepted; the answer then appears in the log only.
    if (flag != nullptr)
        *flag = value;
    return 0;
}

// Returns the mode itself and not a status. Neither this nor the setter takes a device, so the
// mode is not chosen for each port.
ZC_EXPORT uint8_t FC_GetBfsConfigMode(void)
{
    ZeltaProfile p("FC_GetBfsConfigMode");
    uint8_t mode = GetBfsConfigMode();
    ZLOG_D("FC_GetBfsConfigMode: Current BFS Mode = %u", (uint32_t)mode);
    return mode;
}

ZC_EXPORT uint32_t FC_SetBfsConfigMode(uint8_t mode)
{
    ZeltaProfile p("FC_SetBfsConfigMode");
    // Only the three known modes get through. A refused value leaves the current mode in force.
    if (mode != BFS_MODE_BIOS && mode != BFS_MODE_UEFI && mode != BFS_MODE_NVME) {
        ZLOG_D("FC_SetBfsConfigMode: Invalid Mode = %u", (uint32_t)mode);
        return ZELTA_ERR_INVALID_ARGUMENT;
    }
    SetBfsConfigMode(mode);
    // Logs the mode read back from the store, not the argument, so the line shows what took
    // effect.
    ZLOG_D("FC_SetBfsConfigMode: BFS Mode set = %u", (uint32_t)GetBfsConfigMode());
    return 0;
}
