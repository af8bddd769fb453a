// Selective LUN persistence: saving which LUNs of a bound target are
// presented, and showing the stored selections.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "../cli/xml_writers.h"
#include "binding.h"
#include "../cli/state/option_state.h"
#include "../core/discovery.h"
#include "../inventory/inventory.h"

using core_disc::hba_record;

namespace {

#define LUN_LOG CORE_MSG_DEBUG
#define WWN8 "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
#define WWN8_ARGS(p) (p)[0], (p)[1], (p)[2], (p)[3], (p)[4], (p)[5], (p)[6], (p)[7]

const char kNotAvailable[] = "Selective LUN configuration not available on selected target (WWPN " WWN8 ")!";
const char kNoDevices[] = "No fabric attached devices on selected HBA %u!";
const char kRule80[] = "--------------------------------------------------------------------------------";

bool same8(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 8) == 0; }

void saved(const CoreDevice *dev)
{
    if (bXmlOutPut != 0) {
        XML_EmitStatusMessage(0, nullptr, 1, 1, 1);
        return;
    }
    const uint8_t *p = dev->DevicePortProperty.WWPN;
    pb_console("Configuration saved on HBA %u (WWPN " WWN8 "). LUN persistent data saved successfully.\n"
            "Please reload the XOVA driver module for the saved configuration to take effect.",
            dev->DeviceInstance, WWN8_ARGS(p));
}

uint32_t read_luns(const CoreDevice *dev, FOLunDataList *list) { return pb_read_luns(dev, list, 1); }

uint32_t lun_count(const FOLunDataList *list) { return pb_lun_count(list); }

CoreLun *find_lun(const CoreTarget *t, uint32_t id)
{
    for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
        if (l->LunID == id)
            return l;
    return nullptr;
}

const FoPortSummaryEntry *entry_by_names(const FOPortSummaryList *list, const uint8_t *wwnn, const uint8_t *wwpn)
{
    uint32_t n = pb_entry_count(list);
    for (uint32_t i = 0; i < n; i++)
        if (same8(list->Entry[i].NodeName, wwnn) && same8(list->Entry[i].PortName, wwpn))
            return &list->Entry[i];
    return nullptr;
}

// The target's records as its stored entry binds it, or unconfigured.
void bind_from_entry(CoreTarget *t, const FoPortSummaryEntry *e)
{
    if (e == nullptr) {
        t->TargetNonMultipathControl = 0x40;
        return;
    }
    t->TargetAgentFlags |= 0x40;
    t->TargetBindState = 0;
    t->DiscTargetProperty.TargetID = e->TargetId;
    t->TargetNonMultipathControl = e->Control;
}

// Selects (1) or unselects (0) every LUN of the target; other values
// leave them. Unselecting keeps the preferred-path and other bits.
void select_all(CoreTarget *t, uint32_t enable)
{
    for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next) {
        if (enable == 1)
            l->LunMaskState |= FO_LUN_ENABLED;
        else if (enable == 0)
            l->LunMaskState &= (uint8_t)~FO_LUN_ENABLED;
    }
}

// The stored bytes of the entry into the target's LUNs.
void copy_bytes(CoreTarget *t, const FoLunDataEntry &e)
{
    for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
        if (l->LunID < FO_MAX_LUNS)
            l->LunMaskState = e.Lun[l->LunID];
}

void table_head()
{
    tavpPrint("Enable Type        Target/LUN Info         Port Name               LUN ID");
    tavpPrint("------ ----------- ----------------------- ----------------------- ------");
}

void row(const CoreTarget *t, const FoLunDataEntry &e, uint32_t lun)
{
    char type[64] = {0};
    GetDeviceTypeStr(t, type, sizeof(type));
    char info[32];
    pb_target_info(t, info, sizeof(info));
    pb_console("%5s%9s%24s  " WWN8 " %d", (e.Lun[lun] & FO_LUN_ENABLED) != 0 ? "Yes" : "No", type, info,
            WWN8_ARGS(e.PortName), (int)lun);
}

// Rows of the entry for every LUN id 0 to 255 the target has; a rule of
// dashes after the selected (dash_selected) or unselected rows, or none.
enum class Dashes { None, Selected, Unselected };
void entry_rows(const CoreTarget *t, const FoLunDataEntry &e, Dashes dashes)
{
    for (uint32_t lun = 0; lun < 256; lun++) {
        if (find_lun(t, lun) == nullptr)
            continue;
        row(t, e, lun);
        bool on = (e.Lun[lun] & FO_LUN_ENABLED) != 0;
        if ((dashes == Dashes::Selected && on) || (dashes == Dashes::Unselected && !on))
            tavpPrint(kRule80);
    }
}

// The stored LUN data for the one-LUN queries: 0, or the status that
// ends the query.
uint32_t one_lun_read(const CoreDevice *dev, FOLunDataList *list)
{
    if (dev == nullptr) {
        pb_message("Adapter not found!");
        return PB_INVALID_ID;
    }
    if (list == nullptr) {
        pb_message("Unable to allocate memory!");
        return PB_NO_MEMORY;
    }
    return read_luns(dev, list) != 0 ? PB_STORE_READ : 0;
}

} // namespace

ZC_EXPORT uint32_t updateLunPersistentList(CoreDevice *dev)
{
    WEXOLogMessage(LUN_LOG, "updateLunPersistentList: enter...");
    if (dev == nullptr)
        return PB_NO_ADAPTER;
    HeapBlock<FOPortSummaryList> targets;
    if (targets.get() == nullptr)
        return PB_NO_MEMORY;
    if (pb_read_targets(dev, targets.get()) != 0)
        return PB_STORE_READ;
    // Every selection is checked before a record changes.
    for (const LunItem *it = g_headlunitemlist; it != nullptr; it = it->Next) {
        if (pb_entry_count(targets.get()) == 0 || entry_by_names(targets.get(), it->NodeName, it->PortName) == nullptr)
            return PB_NO_BINDING;
        const CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, it->NodeName, it->PortName);
        if (t == nullptr)
            return PB_NO_BINDING;
        if (t->LunHead == nullptr || find_lun(t, it->LunId) == nullptr)
            return PB_INVALID_LUN;
    }
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        const FoPortSummaryEntry *e =
            entry_by_names(targets.get(), t->DiscTargetProperty.WWNN, t->DiscTargetProperty.WWPN);
        bind_from_entry(t, e);
        if (e == nullptr)
            WEXOLogMessage(LUN_LOG, "updateLunPersistentList: Setting " WWN8 " to unconfigured (0x%x)...",
                           WWN8_ARGS(t->DiscTargetProperty.WWPN), t->TargetNonMultipathControl);
    }
    HeapBlock<FOLunDataList> luns;
    if (luns.get() == nullptr)
        return PB_NO_MEMORY;
    if (read_luns(dev, luns.get()) != 0)
        return PB_STORE_READ;
    uint32_t n = lun_count(luns.get());
    for (uint32_t i = 0; i < n; i++) {
        const FoLunDataEntry &e = luns->Entry[i];
        CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, e.NodeName, e.PortName);
        if (t == nullptr)
            continue;
        t->TargetAgentFlags |= 0x40;
        t->TargetBindState = 0;
        WEXOLogMessage(LUN_LOG, "updateLunPersistentList: Setting target agent flags=0x%x, bind flag=0x%x (" WWN8 ")",
                       t->TargetAgentFlags, t->TargetBindState, WWN8_ARGS(e.PortName));
        copy_bytes(t, e);
    }
    for (const LunItem *it = g_headlunitemlist; it != nullptr; it = it->Next) {
        CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, it->NodeName, it->PortName);
        if (t == nullptr)
            continue;
        t->TargetAgentFlags |= 0x40;
        t->TargetBindState = 0;
        WEXOLogMessage(LUN_LOG, "updateLunPersistentList (step4): Setting target bind flag=0x%x (" WWN8 ")",
                       t->TargetBindState, WWN8_ARGS(it->PortName));
        CoreLun *l = find_lun(t, it->LunId);
        if (l == nullptr)
            continue;
        if (it->Enable != 0)
            l->LunMaskState |= FO_LUN_ENABLED;
        else
            l->LunMaskState &= (uint8_t)~FO_LUN_ENABLED;
        WEXOLogMessage(LUN_LOG, "updateLunPersistentList: Set LUN %d to 0x%x", it->LunId, l->LunMaskState);
    }
    uint32_t st = SaveLinuxDeviceConfiguration(dev);
    WEXOLogMessage(LUN_LOG, "updateLunPersistentList: return with status=%d", (int)st);
    return st;
}

ZC_EXPORT uint32_t saveLunDataSpecificTargetSpecificLun(CoreDevice *dev)
{
    WEXOLogMessage(LUN_LOG, "saveLunDataSpecificTargetSpecificLun: enter...");
    uint32_t st = PB_NO_ADAPTER;
    if (dev == nullptr) {
        pb_message("Adapter not found!");
    } else {
        st = updateLunPersistentList(dev);
        switch (st) {
        case PB_INVALID_LUN:
            pb_message("Configuration aborted. Invalid LUN number!");
            break;
        case PB_NO_BINDING:
            pb_messagef("Configuration aborted with this HBA %u). No persistent binding data found!", dev->DeviceInstance);
            break;
        case PB_STORE_READ:
            pb_message("Unable to get Target/LUN data!");
            break;
        case PB_NO_MEMORY:
            pb_message("Unable to allocate memory!");
            break;
        case 0:
            saved(dev);
            break;
        default:
            break;
        }
    }
    FreeLunItemList();
    WEXOLogMessage(LUN_LOG, "saveLunDataSpecificTargetSpecificLun: return with status=%d", (int)st);
    return st;
}

ZC_EXPORT uint32_t saveLunDataSpecificTarget(CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn,
                                             uint32_t enable)
{
    if (dev == nullptr) {
        pb_message("Adapter not found!");
        return PB_NO_ADAPTER;
    }
    if (enable > 1) {
        pb_message("Configuration aborted. Invalid selection value!");
        return PB_INVALID_LUN;
    }
    HeapBlock<FOPortSummaryList> targets;
    if (targets.get() == nullptr || pb_read_targets(dev, targets.get()) != 0) {
        tavpPrint("Unable to read persistent data from persistent storage!");
        return PB_STORE_READ;
    }
    uint32_t n = pb_entry_count(targets.get());
    WEXOLogMessage(LUN_LOG, "SaveLunDataSpecificTarget: Port entry count: %d\n", (int)n);
    uint32_t by_port_name = 0;
    if (isBindByPortName(dev, &by_port_name) != 0) {
        pb_message("Unable to get Target/LUN data!");
        return PB_STORE_READ;
    }
    // Whether the entry belongs to the discovered target (by port id) or
    // carries the names (by port name).
    auto belongs = [&](const FoPortSummaryEntry &e, const uint8_t *node, const uint8_t *port) {
        if (by_port_name != 0)
            return same8(e.NodeName, node) && same8(e.PortName, port);
        const CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, node, port);
        return t != nullptr && FindTargetByWWNNAndWWPNOrPortIdInTargetList(dev, e.NodeName, e.PortName, e.PortId) == t;
    };
    bool bound = false;
    for (uint32_t i = 0; i < n; i++) {
        const FoPortSummaryEntry &e = targets->Entry[i];
        WEXOLogMessage(LUN_LOG, "saveLunDataSpecificTarget: Port (" WWN8 " %02x:%02x:%02x)", WWN8_ARGS(e.PortName),
                       e.PortId[0], e.PortId[1], e.PortId[2]);
        if (!bound && belongs(e, wwnn, wwpn))
            bound = true;
    }
    if (!bound) {
        pb_messagef("Configuration aborted. Target " WWN8 " is not persistently bound!", WWN8_ARGS(wwnn));
        return PB_NO_BINDING;
    }
    if (dev->TargetHead == nullptr) {
        pb_messagef(kNoDevices, dev->DeviceInstance);
        return PB_NO_BINDING;
    }
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        const FoPortSummaryEntry *found = nullptr;
        for (uint32_t i = 0; i < n && found == nullptr; i++)
            if (belongs(targets->Entry[i], t->DiscTargetProperty.WWNN, t->DiscTargetProperty.WWPN))
                found = &targets->Entry[i];
        bind_from_entry(t, found);
    }
    HeapBlock<FOLunDataList> luns;
    if (luns.get() == nullptr) {
        pb_message("Unable to allocate memory!");
        return PB_NO_MEMORY;
    }
    if (read_luns(dev, luns.get()) != 0) {
        pb_message("Unable to get Target/LUN data!");
        return PB_STORE_READ;
    }
    uint32_t ln = lun_count(luns.get());
    for (uint32_t i = 0; i < ln; i++) {
        const FoLunDataEntry &e = luns->Entry[i];
        CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, e.NodeName, e.PortName);
        if (t == nullptr)
            continue;
        t->TargetAgentFlags |= 0x40;
        t->TargetBindState = 0;
        if (same8(e.NodeName, wwnn) && same8(e.PortName, wwpn))
            select_all(t, enable);
        else
            copy_bytes(t, e);
    }
    uint32_t st = SaveLinuxDeviceConfiguration(dev);
    if (st != 0) {
        pb_message("Unable to save selective LUN configuration of selected target!");
        return st;
    }
    saved(dev);
    return 0;
}

ZC_EXPORT uint32_t saveLunDataAll(CoreDevice *dev, uint32_t enable)
{
    if (dev == nullptr) {
        pb_message("Adapter not found!");
        return PB_NO_ADAPTER;
    }
    HeapBlock<FOPortSummaryList> targets;
    if (targets.get() == nullptr || pb_read_targets(dev, targets.get()) != 0) {
        tavpPrint("Unable to read persistent data from persistent storage!");
        return PB_STORE_READ;
    }
    uint32_t n = pb_entry_count(targets.get());
    bool matched = false;
    for (uint32_t i = 0; i < n; i++) {
        const FoPortSummaryEntry &e = targets->Entry[i];
        CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, e.NodeName, e.PortName);
        if (t == nullptr)
            continue;
        matched = true;
        t->TargetAgentFlags |= 0x40;
        select_all(t, enable);
    }
    if (dev->TargetHead == nullptr) {
        pb_messagef(kNoDevices, dev->DeviceInstance);
        return PB_NO_BINDING;
    }
    if (!matched) {
        pb_message("Configuration aborted. Device(s) not currently bound!");
        return PB_NO_BINDING;
    }
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        const FoPortSummaryEntry *last = nullptr;
        for (uint32_t i = 0; i < n; i++)
            if (same8(targets->Entry[i].NodeName, t->DiscTargetProperty.WWNN) &&
                same8(targets->Entry[i].PortName, t->DiscTargetProperty.WWPN))
                last = &targets->Entry[i];
        bind_from_entry(t, last);
        debugPrint(4, "saveLunDataAll: Total FO Port entry count: %d\n", (int)n);
    }
    if (SaveLinuxDeviceConfiguration(dev) != 0) {
        pb_messagef("Unable to save selective LUN configuration of all targets on this HBA %u)!", dev->DeviceInstance);
        return 200;
    }
    saved(dev);
    return 0;
}

ZC_EXPORT uint32_t retrieveLunDataSpecificTargetSpecificLun(CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn,
                                                            uint32_t lun)
{
    HeapBlock<FOLunDataList> luns;
    uint32_t st = one_lun_read(dev, luns.get());
    if (st != 0)
        return st;
    uint32_t n = lun_count(luns.get());
    if (n == 0) {
        pb_messagef(kNotAvailable, WWN8_ARGS(wwpn));
        return PB_NO_BINDING;
    }
    for (uint32_t i = 0; i < n; i++) {
        const FoLunDataEntry &e = luns->Entry[i];
        if (!same8(e.NodeName, wwnn) || !same8(e.PortName, wwpn))
            continue;
        CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, wwnn, wwpn);
        if (t == nullptr) {
            pb_messagef("Device not found - " WWN8 "!", WWN8_ARGS(wwpn));
            return PB_NO_BINDING;
        }
        if (lun >= FO_MAX_LUNS || find_lun(t, lun) == nullptr) {
            pb_messagef("Error: Specified LUN ID (%d) is invalid!", (int)lun);
            return PB_INVALID_LUN;
        }
        if (bXmlOutPut != 0) {
            if ((e.Lun[lun] & FO_LUN_ENABLED) != 0)
                XML_EmitSelectiveSingleLunInfo(dev, t, &e, lun, 1, 1, 1, 1);
            else
                XML_EmitUnSelectiveSingleLunInfo(dev, t, &e, lun, 1, 0, 0, 1);
        } else {
            PrintHBAHeader(dev);
            table_head();
            row(t, e, lun);
        }
        return 0;
    }
    pb_messagef(kNotAvailable, WWN8_ARGS(wwpn));
    return 0;
}

ZC_EXPORT uint32_t retrieveLunDataSpecificTargetSpecificLunOnMenu(CoreDevice *dev, const uint8_t *wwnn,
                                                                  const uint8_t *wwpn, uint32_t lun)
{
    HeapBlock<FOLunDataList> luns;
    uint32_t st = one_lun_read(dev, luns.get());
    if (st != 0)
        return st;
    uint32_t n = lun_count(luns.get());
    if (n == 0)
        return PB_NO_BINDING;
    debugPrint(4, WWN8 " " WWN8, WWN8_ARGS(wwnn), WWN8_ARGS(wwpn));
    for (uint32_t i = 0; i < n; i++) {
        const FoLunDataEntry &e = luns->Entry[i];
        debugPrint(4, WWN8 " " WWN8, WWN8_ARGS(e.NodeName), WWN8_ARGS(e.PortName));
        if (!same8(e.NodeName, wwnn) || !same8(e.PortName, wwpn))
            continue;
        CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, wwnn, wwpn);
        if (t == nullptr)
            return PB_NO_BINDING;
        if (lun >= FO_MAX_LUNS || find_lun(t, lun) == nullptr) {
            pb_console("Error: Specified LUN ID (%d) is invalid!", (int)lun);
            return 0;
        }
        return (e.Lun[lun] & FO_LUN_ENABLED) != 0 ? 9 : 10;
    }
    return 0;
}

ZC_EXPORT uint32_t retrieveLunDataSpecificTarget(CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn)
{
    if (dev == nullptr) {
        pb_message("Adapter not found!");
        return PB_NO_ADAPTER;
    }
    if (bXmlOutPut != 0) {
        CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, wwnn, wwpn);
        if (t == nullptr) {
            char text[128];
            snprintf(text, sizeof(text), "Specified device not found (" WWN8 ")!", WWN8_ARGS(wwpn));
            XML_EmitErrorMessage(dev, nullptr, 1, text, 0);
            return PB_NOTHING;
        }
        XML_EmitSelectiveLuns(dev, t, 1, 1, 1);
        return 0;
    }
    HeapBlock<FOLunDataList> luns;
    if (luns.get() == nullptr)
        return PB_NO_MEMORY;
    if (read_luns(dev, luns.get()) != 0)
        return PB_STORE_READ;
    uint32_t n = lun_count(luns.get());
    if (n == 0) {
        pb_messagef(kNotAvailable, WWN8_ARGS(wwpn));
        return PB_NO_BINDING;
    }
    PrintHBAHeader(dev);
    table_head();
    for (uint32_t i = 0; i < n; i++) {
        const FoLunDataEntry &e = luns->Entry[i];
        if (!same8(e.NodeName, wwnn) || !same8(e.PortName, wwpn))
            continue;
        const CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, wwnn, wwpn);
        if (t != nullptr)
            entry_rows(t, e, Dashes::Selected);
    }
    return 0;
}

ZC_EXPORT uint32_t retrieveLunDataAll(CoreDevice *dev)
{
    if (dev == nullptr) {
        pb_message("Adapter not found!");
        return PB_INVALID_ID;
    }
    if (dev->TargetHead == nullptr) {
        pb_messagef(kNoDevices, dev->DeviceInstance);
        return PB_NO_BINDING;
    }
    if (bXmlOutPut != 0) {
        XML_EmitSelectiveLuns(dev, nullptr, 1, 1, 1);
        return 0;
    }
    HeapBlock<FOLunDataList> luns;
    if (luns.get() == nullptr) {
        WEXOLogMessage(LUN_LOG, "retrieveLunDataAll: memory allocation error\n");
        return PB_NO_MEMORY;
    }
    if (read_luns(dev, luns.get()) != 0)
        return PB_STORE_READ;
    uint32_t n = lun_count(luns.get());
    if (n == 0) {
        pb_messagef("LUN configuration is disabled with this HBA %u. No persistent binding data!", dev->DeviceInstance);
        return PB_NO_BINDING;
    }
    PrintHBAHeader(dev);
    table_head();
    for (uint32_t i = 0; i < n; i++) {
        const FoLunDataEntry &e = luns->Entry[i];
        const CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, e.NodeName, e.PortName);
        if (t != nullptr)
            entry_rows(t, e, Dashes::None);
    }
    return 0;
}

ZC_EXPORT void DisplaySelectiveLunsThisOneTarget(CoreDevice *dev, CoreTarget *target)
{
    if (dev == nullptr || target == nullptr)
        return;
    HeapBlock<FOLunDataList> luns;
    if (luns.get() == nullptr || read_luns(dev, luns.get()) != 0)
        return;
    PrintTargetHeader(dev, target);
    table_head();
    uint32_t n = lun_count(luns.get());
    for (uint32_t i = 0; i < n; i++) {
        const FoLunDataEntry &e = luns->Entry[i];
        if (same8(e.NodeName, target->DiscTargetProperty.WWNN) && same8(e.PortName, target->DiscTargetProperty.WWPN))
            entry_rows(target, e, Dashes::Unselected);
    }
}
