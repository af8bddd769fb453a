// The command-line road of the FC boot configuration: the boot device
// list compared with and merged into a port's boot fields (the list forms
// and the earlier single-entry forms) and the four command-line handlers.
#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../core/discovery.h"
#include "../inventory/inventory.h"
#include "adapter_lock.h"
#include "config.h"

namespace {

// Turns boot entries from the command line into fields of an HbaParamsInfo record and writes that
// record back to the port. A handler reads the record, changes it in memory, stores it with
// SetBootDeviceInfo and then runs PostVerifyHBAParameter; a failure before the store ends the call
// without reaching it. The search functions only return a verdict, while the update functions do
// the merge and can refuse an entry. SetAdapterBootDevices takes its entries from the global
// g_NLXBootDeviceList, not from a parameter. In entries and record alike, an all-zero WWPN stands
// for no particular target.
const char *const kLunErrorText = "Configuration aborted. Invalid LUN number!";
const char *const kNvmeErrorText = "Configuring BFS for NVMe over Fabric is not supported!";

// The list search leaves through here once its verdict is known, so the debug log shows each
// result. The verdicts it passes are 0, 2 and 3, the same three that SetAdapterBootDevices
// accepts.
uint32_t search_exit(uint32_t v)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SearchBootDeviceEntryList: returned %d", (int)v);
    return v;
}

void log_entry(const char *who, const BootDeviceEntry *e)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: %s %s TID=%d LID=%d BType=%d", who, cfg_wwn_text(e->TargetWWNN).c_str(),
                   cfg_wwn_text(e->TargetWWPN).c_str(), (int)e->TargetId, (int)e->LunID, (int)e->Entry);
}

// Walks the target's LUN chain up to the first match; an empty chain gives false. `wide` sets how
// much of the requested number counts: for 65537 against a LunID of 1, the narrow form cuts 65537
// to 16 bits, gets 1 and matches, while the wide form compares all 32 bits and does not.
bool lun_in_target(const CoreTarget *t, uint32_t lun, bool wide)
{
    for (const CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
        if (wide ? (uint32_t)l->LunID == lun : l->LunID == (uint16_t)lun)
            return true;
    return false;
}

// The start every handler but SetSelectableBootOption shares: 0 when the
// port may be configured, else the status after its message.
uint32_t common_start(CoreDevice *dev, char *model, size_t size)
{
    // The port check has to pass before `dev` is used for the model text and the instance number.
    // The model text is fetched ahead of the support test because that refusal prints it.
    uint32_t rc = cfg_port_check(dev);
    if (rc != 0)
        return rc;
    cfg_model_text(dev, model, size);
    uint16_t chip = 0;
    if (isAdapterSupported(dev, &chip) == 0) {
        cfg_show_failure(cfg_format("Unsupported HBA %u (%s)!", dev->DeviceInstance, model).c_str());
        return CFG_ERR_NOT_SUPPORTED_HBA;
    }
    return 0;
}

// Called only after both the store and the verify have succeeded. In XML mode the plain text is
// left out entirely, and with it the reboot hint.
void report_saved(const CoreDevice *dev, const char *model)
{
    if (bXmlOutPut != 0) {
        cfg_show_success(nullptr);
        return;
    }
    if (IsNoRebootRequired() != 0)
        tavpPrint(cfg_format("Boot device settings have been saved to HBA %u (%s).", dev->DeviceInstance, model).c_str());
    else
        tavpPrint(cfg_format("Boot device settings have been saved toHBA %u (%s) and require a reboot.",
                             dev->DeviceInstance, model)
                      .c_str());
}

} // namespace

// Judges a single entry, the first one whose slot lies in 0 to 7, against the WWPN and LUN the
// record holds for that slot. With no such entry, or no record, the verdict is 3. The record is
// only read here; UpdateBootDeviceEntryList makes the changes and walks the whole list. The caller
// goes on to the update with any of the verdicts and later uses the value to pick a failure
// message.
ZC_EXPORT uint32_t SearchBootDeviceEntryList(CoreDevice *dev, const HbaParamsInfo *p, const BootDeviceEntry *head)
{
    PrintStructBootParamsInfo(dev, p);
    for (const BootDeviceEntry *e = head; e != nullptr; e = e->Next)
        log_entry("SearchBootDeviceEntryList", e);
    // With entries for slots 9, 2 and 0 in that order, 9 is passed over and 2 decides; 0 has been
    // logged but is not compared. Slots above 7 must be skipped because the number is used below
    // to address a slot of the record.
    const BootDeviceEntry *e = head;
    while (e != nullptr && e->Entry > 7)
        e = e->Next;
    if (e == nullptr || p == nullptr)
        return search_exit(3);
    int slot = (int)e->Entry;
    const uint8_t *cur = cfg_slot_name(p, slot);
    bool cur_set = !cfg_zero8(cur), new_set = !cfg_zero8(e->TargetWWPN);
    bool efi = cfg_efi_host();
    // Equal names cover two cases: the same target on both sides, or no target on either.
    // `cur_set` tells them apart and so has to be tested before the match is read as a duplicate.
    if (memcmp(cur, e->TargetWWPN, 8) == 0) {
        if (cur_set) {
            // The LUN is compared before Option is looked at, so Option 0 counts as a disable
            // request only for an exact match. With LUN 5 stored, an entry for LUN 6 gives 2
            // whatever its Option, and one for LUN 5 with Option 0 gives 3.
            if (e->LunID != cfg_slot_lun(p, slot))
                return search_exit(2);
            if (e->Option == 0) {
                WEXOLogMessage(CORE_MSG_DEBUG, "SearchBootDeviceEntryList: Disable current boot device settings.");
                return search_exit(3);
            }
            WEXOLogMessage(CORE_MSG_DEBUG, "SearchBootDeviceEntryList: Duplicate boot device settings.");
            return search_exit(2);
        }
        if (e->Option == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, efi ? "SearchBootDeviceEntryList: Disable EFI boot default."
                                               : "SearchBootDeviceEntryList: Disable BIOS boot default.");
            return search_exit(3);
        }
        // Both names are zero and Option is not 0, so the entry asks for the boot default. On an
        // EFI host the record's selective login flag decides between 0 and 3. A BIOS host gets 0
        // in all three cases below, which differ only in the log text.
        if (efi) {
            if (p->EnableSelectiveLogin != 0) {
                WEXOLogMessage(CORE_MSG_DEBUG, "SearchBootDeviceEntryList: Set EFI boot default.");
                return search_exit(0);
            }
            WEXOLogMessage(CORE_MSG_DEBUG, "SearchBootDeviceEntryList: Delete EFI boot default.");
            return search_exit(3);
        }
        if (p->EnableSelectableBoot == 0)
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "SearchBootDeviceEntryList: Boot device added but enable selectable boot is disabled.");
        else if (cfg_slot_lun(p, slot) != 0)
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "SearchBootDeviceEntryList: Boot from a specific lun but from any target wwn mode.");
        else
            WEXOLogMessage(CORE_MSG_DEBUG, "SearchBootDeviceEntryList: Set BIOS boot default.");
        return search_exit(0);
    }
    // From here on the names differ, so an empty stored name means the entry brings a real one. An
    // EFI host gets 0; a BIOS host gets 2 with selectable boot on and 0 with it off.
    if (!cur_set)
        return search_exit(efi ? 0 : (p->EnableSelectableBoot != 0 ? 2 : 0));
    // The record names a target and the entry names none: 2 with selectable boot on, 3 with it
    // off. Two different real names fall through to 2.
    if (!new_set)
        return search_exit(p->EnableSelectableBoot != 0 ? 2 : 3);
    return search_exit(2);
}

// Merges the entries in list order, changing the record in place. A refusal returns at once with
// the earlier entries already merged, so the caller must drop the record on a non-zero result, as
// SetAdapterBootDevices does by returning before the store. An empty list changes nothing and
// returns 0.
ZC_EXPORT uint32_t UpdateBootDeviceEntryList(CoreDevice *dev, HbaParamsInfo *p, const BootDeviceEntry *head)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (p == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint8_t mode = GetBfsConfigMode();
    bool efi = cfg_efi_host();
    uint32_t result = CFG_ERR_INVALID_LUN;
    for (const BootDeviceEntry *e = head; e != nullptr; e = e->Next) {
        log_entry("UpdateBootDeviceEntryList", e);
        int slot = (int)e->Entry;
        if (cfg_zero8(e->TargetWWPN)) {
            if (efi) {
                memset(p->BootNodeName, 0, 8);
                memset(p->BootPortName, 0, 8);
                p->BootLunNumber = 0;
                p->BootTargetID = 0;
                p->ForceWorldLogin = 0;
            } else if (slot == 0) {
                // Only the names are cleared; the entry's LUN and target ID are still stored. This
                // keeps the setting that SearchBootDeviceEntryList logs as a specific LUN with any
                // target.
                memset(p->BootNodeName, 0, 8);
                memset(p->BootPortName, 0, 8);
                p->BootLunNumber = (uint16_t)e->LunID;
                p->BootTargetID = (uint16_t)e->TargetId;
            } else if (slot <= 7) {
                // For slots 1 to 7 only the port name and the LUN are written; the entry's node
                // name and target ID are not used. A slot above 7 matches no branch and is passed
                // over.
                memset(cfg_slot_name(p, slot), 0, 8);
                cfg_set_slot_lun(p, slot, (uint16_t)e->LunID);
            }
            continue;
        }
        const CoreTarget *t = FindTargetInTargetListByWWPN(dev, e->TargetWWPN);
        // The NVMe and LUN checks need a discovered target. An entry whose WWPN the lookup does
        // not find goes straight on to the copy.
        if (t != nullptr) {
            // The refusal applies here only while the mode is exactly BFS_MODE_BIOS;
            // UpdateBootDeviceEntries refuses an NVMe target in every mode.
            if (mode == BFS_MODE_BIOS && (t->TargetFlags & CORE_TGTFLAG_NVME) != 0) {
                cfg_set_boot_error(kNvmeErrorText);
                return CFG_ERR_NVME_TARGET;
            }
            if (lun_in_target(t, e->LunID, false)) {
                result = 0;
            } else if (result == CFG_ERR_INVALID_LUN) {
                cfg_set_boot_error(kLunErrorText);
                return CFG_ERR_INVALID_LUN;
            }
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateBootDeviceEntryList: Copying %s", cfg_wwn_text(e->TargetWWPN).c_str());
        if (slot == 0) {
            memcpy(p->BootNodeName, e->TargetWWNN, 8);
            memcpy(p->BootPortName, e->TargetWWPN, 8);
            p->BootLunNumber = (uint16_t)e->LunID;
            p->BootTargetID = (uint16_t)e->TargetId;
        } else if (slot <= 7) {
            memcpy(cfg_slot_name(p, slot), e->TargetWWPN, 8);
            cfg_set_slot_lun(p, slot, (uint16_t)e->LunID);
        }
        // On an EFI host, naming a target also switches selective login and selective LUN on and
        // world login off. The search reads that same selective login flag when it judges a later
        // request for the EFI default.
        if (efi) {
            p->EnableSelectiveLogin = 1;
            p->EnableSelectiveLUN = 1;
            p->ForceWorldLogin = 0;
        } else {
            PrintStructBootParamsInfo(dev, p);
        }
    }
    return 0;
}

// Compares one entry with the primary boot fields only; the entry's slot and Option play no part.
// It has a verdict the list form lacks, 1 for a full match. With target ID 3 and LUN 5 stored
// under the same WWPN, an entry with 3 and 5 gives 1, and one with 3 and 6 gives 2.
ZC_EXPORT uint32_t SearchBootDeviceEntries(CoreDevice *, const HbaParamsInfo *p, const BootDeviceEntry *e)
{
    if (e == nullptr || p == nullptr)
        return 3;
    bool efi = cfg_efi_host();
    bool prim_set = !cfg_zero8(p->BootPortName);
    if (memcmp(p->BootPortName, e->TargetWWPN, 8) == 0) {
        if (prim_set) {
            if (e->TargetId != p->BootTargetID)
                return 2;
            return e->LunID == p->BootLunNumber ? 1 : 2;
        }
        // Neither side names a target. The default counts as set (0) when the flag that belongs to
        // the host kind is on: selective login for EFI, selectable boot for BIOS. With that flag
        // off the verdict is 3.
        if (efi && p->EnableSelectiveLogin != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "SearchBootDeviceEntries: Set EFI boot default.");
            return 0;
        }
        if (!efi && p->EnableSelectableBoot != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "SearchBootDeviceEntries: Set BIOS boot default.");
            return 0;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "SearchBootDeviceEntries: Delete BIOS boot default.");
        return 3;
    }
    // The names differ. A stored target gives 2 even when the entry's name is zero, so the host
    // kind and the flags matter only when the record names none.
    if (prim_set)
        return 2;
    if (efi)
        return 0;
    return p->EnableSelectableBoot != 0 ? 2 : 3;
}

// Every entry writes the same primary fields, since the slot is not read, so the last entry's
// names are the ones that remain. As in the list form, a refusal can leave a partly merged record
// that must not be stored.
ZC_EXPORT uint32_t UpdateBootDeviceEntries(CoreDevice *dev, HbaParamsInfo *p, const BootDeviceEntry *head)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (p == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    bool efi = cfg_efi_host();
    // Sampled before the loop because the loop changes EnableSelectableBoot itself. If the flag is
    // off at the start, an entry with a real name turns it on, yet a zero-WWPN entry after it
    // still takes the last branch, which disables the BIOS and clears the names.
    bool selectable_at_start = p->EnableSelectableBoot != 0;
    uint32_t result = CFG_ERR_INVALID_LUN;
    for (const BootDeviceEntry *e = head; e != nullptr; e = e->Next) {
        if (cfg_zero8(e->TargetWWPN)) {
            if (efi) {
                memset(p->BootNodeName, 0, 8);
                memset(p->BootPortName, 0, 8);
                p->ForceWorldLogin = 0;
            } else if (selectable_at_start) {
                memcpy(p->BootNodeName, e->TargetWWNN, 8);
                // The port name copied here is all zero, so selectable boot stays on with no
                // target named, which is the BIOS boot default.
                memcpy(p->BootPortName, e->TargetWWPN, 8);
                p->DisableBIOS = 0;
                p->EnableSelectableBoot = 1;
            } else {
                p->DisableBIOS = 1;
                p->EnableSelectableBoot = 0;
                memset(p->BootNodeName, 0, 8);
                memset(p->BootPortName, 0, 8);
            }
            // LUN and target ID are cleared for every zero-WWPN entry, whereas the list form keeps
            // the entry's values for slot 0 on a BIOS host.
            p->BootLunNumber = 0;
            p->BootTargetID = 0;
            continue;
        }
        const CoreTarget *t = FindTargetInTargetListByWWPN(dev, e->TargetWWPN);
        if (t != nullptr) {
            if ((t->TargetFlags & CORE_TGTFLAG_NVME) != 0) {
                cfg_set_boot_error(kNvmeErrorText);
                return CFG_ERR_NVME_TARGET;
            }
            if (lun_in_target(t, e->LunID, true)) {
                result = 0;
            } else if (result == CFG_ERR_INVALID_LUN) {
                cfg_set_boot_error(kLunErrorText);
                return CFG_ERR_INVALID_LUN;
            }
        }
        memcpy(p->BootNodeName, e->TargetWWNN, 8);
        memcpy(p->BootPortName, e->TargetWWPN, 8);
        if (efi) {
            p->BootLunNumber = 0;
            p->BootTargetID = 0;
            p->ForceWorldLogin = 0;
        } else {
            p->DisableBIOS = 0;
            p->EnableSelectableBoot = 1;
            p->BootTargetID = (uint16_t)e->TargetId;
            p->BootLunNumber = (uint16_t)e->LunID;
        }
    }
    return 0;
}

ZC_EXPORT uint32_t SetAdapterBootDevices(CoreDevice *dev)
{
    char model[64] = "";
    uint32_t rc = common_start(dev, model, sizeof(model));
    if (rc != 0)
        return rc;
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAdapterBootDevices: enter...");
    // Declared before the read so that its scope spans the read, the merge, the store and the
    // verify. Moving it below the read would put the record's source values outside that span.
    AdapterConfigLock lock(dev);
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof(rec));
    rc = GetBootDeviceInfo(dev, &rec, 1);
    if (rc != 0)
        return rc;
    // Has to run before the search, so that any change it makes to `rec` is already there when the
    // entries are compared and merged.
    UpdateUserNVRAMConfig(dev, &rec, 39);
    BootDeviceEntry *head = g_NLXBootDeviceList;
    uint32_t decision = SearchBootDeviceEntryList(dev, &rec, head);
    if (decision != 0 && decision != 2 && decision != 3) {
        cfg_show_failure("Unknown error occurred!");
        return CFG_ERR_UNKNOWN_DECISION;
    }
    rc = UpdateBootDeviceEntryList(dev, &rec, head);
    if (rc != 0) {
        // With both pointers valid, the update can fail only for an NVMe target or an invalid LUN,
        // and it calls cfg_set_boot_error just before returning either.
        cfg_show_failure(g_BootConfigErrorText);
        return rc;
    }
    rc = SetBootDeviceInfo(dev, &rec);
    if (rc != 0)
        return rc;
    // The store has already been made at this point and is not undone on failure. The verdict only
    // picks the message: 0 reports the settings as not saved, 2 and 3 report that the parameters
    // could not be retrieved.
    rc = PostVerifyHBAParameter(dev);
    if (rc != 0) {
        if (decision == 0)
            cfg_show_failure(cfg_format("Boot device settings failed. Changes has not been saved toHBA %u (%s)!",
                                        dev->DeviceInstance, model)
                                 .c_str());
        else
            cfg_show_failure(
                cfg_format("Unable to retrieve HBA parameters of HBA %u (%s)!", dev->DeviceInstance, model).c_str());
        return rc;
    }
    report_saved(dev, model);
    return 0;
}

// Clears nothing by itself but hands over to the setter for the current mode. On the FC road it is
// the zero-WWPN entries in g_NLXBootDeviceList that make UpdateBootDeviceEntryList empty the
// fields.
ZC_EXPORT uint32_t ClearBootDevices(CoreDevice *dev)
{
    char model[64] = "";
    uint32_t rc = common_start(dev, model, sizeof(model));
    if (rc != 0)
        return rc;
    WEXOLogMessage(CORE_MSG_DEBUG, "ClearBootDevices: Enter...");
    uint8_t mode = GetBfsConfigMode();
    WEXOLogMessage(CORE_MSG_DEBUG, "ClearBootDevices: Boot Config Type=%d", mode);
    // The NVMe bit is tested rather than the whole mode value, so a mode that carries it along
    // with other bits also takes the NVMe road.
    rc = (mode & BFS_MODE_NVME) != 0 ? SetAdapterNVMeBootDevices(dev) : SetAdapterBootDevices(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "ClearBootDevices: Return %d", (int)rc);
    return rc;
}

// Sets the BIOS boot default without looking at the entry list: BIOS on, selectable boot on, and
// no name, LUN or target ID.
ZC_EXPORT uint32_t SetAutoBootDevices(CoreDevice *dev)
{
    char model[64] = "";
    uint32_t rc = common_start(dev, model, sizeof(model));
    if (rc != 0)
        return rc;
    AdapterConfigLock lock(dev);
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof(rec));
    // A failed read would write a stale record back.
    rc = GetBootDeviceInfo(dev, &rec, 1);
    if (rc != 0) {
        cfg_show_failure(
            cfg_format("Unable to retrieve HBA parameters of HBA %u (%s)!", dev->DeviceInstance, model).c_str());
        return rc;
    }
    // All three conditions must hold to skip the store and the verify. A record with no port name
    // and selectable boot on, but DisableBIOS at 1, fails the test and is rewritten below.
    if (cfg_zero8(rec.BootPortName) && rec.DisableBIOS == 0 && rec.EnableSelectableBoot == 1) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
        else
            tavpPrint(cfg_format("Current HBA already configured with BIOS boot default (HBA %u).",
                                 dev->DeviceInstance)
                          .c_str());
        return 0;
    }
    rec.DisableBIOS = 0;
    rec.EnableSelectableBoot = 1;
    memset(rec.BootNodeName, 0, 8);
    memset(rec.BootPortName, 0, 8);
    rec.BootLunNumber = 0;
    rec.BootTargetID = 0;
    rc = SetBootDeviceInfo(dev, &rec);
    if (rc != 0) {
        cfg_show_failure(cfg_format("Unable to set the BIOS boot default on HBA %u!", dev->DeviceInstance).c_str());
        return rc;
    }
    rc = PostVerifyHBAParameter(dev);
    if (rc != 0) {
        cfg_show_failure(
            cfg_format("Unable to retrieve HBA parameters of HBA %u (%s)!", dev->DeviceInstance, model).c_str());
        return rc;
    }
    report_saved(dev, model);
    return 0;
}

// Applies just the user options to the record; no boot entry is read or merged. Only a null `dev`
// is refused up front, with no port check or adapter support test at this point.
ZC_EXPORT uint32_t SetSelectableBootOption(CoreDevice *dev)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    char model[64];
    cfg_model_text(dev, model, sizeof(model));
    AdapterConfigLock lock(dev);
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof(rec));
    // A failed read would write a stale record back.
    uint32_t rc = GetBootDeviceInfo(dev, &rec, 1);
    if (rc != 0)
        return rc;
    // A failure has to end the call before the store; otherwise a record without the requested
    // options could be written and then reported as saved.
    rc = UpdateUserNVRAMConfig(dev, &rec, 39);
    if (rc != 0)
        return rc;
    rc = SetBootDeviceInfo(dev, &rec);
    if (rc != 0)
        return rc;
    rc = PostVerifyHBAParameter(dev);
    if (rc != 0) {
        cfg_show_failure(cfg_format("Boot device settings failed. Changes has not been saved toHBA %u (%s)!",
                                    dev->DeviceInstance, model)
                             .c_str());
        return rc;
    }
    report_saved(dev, model);
    return 0;
}
