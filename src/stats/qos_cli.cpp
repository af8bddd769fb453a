// The command-line side of vPort QoS: applying a requested lock, enable,
// type and value to one vPort, checking and running the parsed requests,
// the console menu of one vPort and the one-line display of an entry.
#include <stdio.h>

#include "qos.h"

namespace {

bool priority_level(int32_t v) { return v == 1 || v == 3 || v == 5; }

// Any unit other than QOS_BW_SPEED_MBPS, an unset one included, is shown as Gbps.
const char *unit_text(uint16_t unit) { return unit == QOS_BW_SPEED_MBPS ? "Mbps" : "Gbps"; }

// Reads one decimal choice from standard input; -1 when none can be read.
int32_t read_choice()
{
    // Preset to a value no menu offers, so a failed read ends in the default branch of the menus
    // and is refused as a percentage.
    int32_t n = -1;
    fflush(stdout);
    if (scanf("%d", &n) != 1) {
        int c;
        // Input that is not a number stays in the stream after a failed scanf, so the rest of the
        // line is dropped; otherwise the next read would fail on the same characters.
        while ((c = getchar()) != EOF && c != '\n') {
        }
        return -1;
    }
    return n;
}

void menu(const char *text)
{
    fputs(text, stdout);
    // The prompts end without a newline, so a line-buffered console might not show them before the
    // program waits for input.
    fflush(stdout);
}

// One result text of UpdateVirtualPorts: the print sink, or in XML mode an
// HBA element with a status.
void report(const CoreDevice *dev, uint32_t status, const char *text)
{
    if (bXmlOutPut == 0) {
        tavpPrint(text);
        return;
    }
    XML_EmitHBAHeaderFooter(dev, 1, 0);
    // A text goes into the XML status for failures only; a success is reported by its status of 0.
    XML_EmitStatusMessage(status, status != 0 ? text : nullptr, 0, 0, 0);
    XML_EmitHBAHeaderFooter(nullptr, 0, 1);
}

} // namespace

// Applies the lock, then the enable state, then type and value. QOS_NOT_GIVEN as type means that a
// lock or enable change is all that is wanted, unless enabling finds a stored value that has to be
// reset.
ZC_EXPORT uint32_t SetvPortQoS(const CoreDevice *dev, uint32_t type, uint32_t lock, uint32_t enable, uint32_t value)
{
    CoreAdapter *rec = dev != nullptr ? FindAdapterInAdapterListByNLXDevice(dev) : nullptr;
    if (rec == nullptr)
        return CORE_FAIL;
    char buf[16] = {0};
    uint32_t cur_enable = GetQoSEnableState(rec, buf, 1);
    if (cur_enable == 0) {
        // A disabled vPort is left alone, also when the request enables it.
        WEXOLogMessage(CORE_MSG_DEBUG, "SetvPortQoS: QoS settings is currently disabled with selected virtual port %d",
                       rec->vPortId);
        return QOS_ERR_DISABLED;
    }
    uint32_t status = 0;
    uint32_t cur_lock = GetQoSLockState(rec, buf, 1);
    // Tells a lock placed by this very call from one that was there before. Only the earlier lock
    // may block the new value, so a request can set a value and lock it in one go.
    bool lock_set_here = false;
    uint32_t locked = cur_lock;
    if (lock == cur_lock) {
    } else if (lock == QOS_NOT_GIVEN) {
        status = CORE_FAIL;
    } else if (cur_lock == 0) {
        status = SetQoSLockState(rec, "true", 1);
        // The record's own lock field is not set yet; that waits until shortly before the value is
        // sent to the device.
        lock_set_here = true;
    } else if (lock == 0) {
        status = SetQoSLockState(rec, "false", 1);
        // The record and the local state follow only a successful change, so after a failed unlock
        // the vPort still counts as locked below.
        if (status == 0) {
            rec->QoSSettingLock = 0;
            locked = 0;
        }
    } else {
        status = SetQoSLockState(rec, "true", 1);
        if (status == 0) {
            rec->QoSSettingLock = (uint16_t)lock;
            locked = lock;
        }
    }
    bool reset = false;
    if (enable != cur_enable && enable != QOS_NOT_GIVEN) {
        if (enable == 0) {
            status = SetQoSEnableState(rec, "false", 1);
            if (status == 0)
                rec->QoSSettingEnable = 0;
        } else {
            uint32_t rc = SetQoSEnableState(rec, "true", 1);
            // Without a new type the vPort would go on with its stored value, so that value is
            // checked first. A bandwidth total above 100 or a level other than 1, 3 or 5 marks it
            // for reset.
            if (type == QOS_NOT_GIVEN) {
                if (rec->QoSType == QOS_BY_BANDWIDTH) {
                    if (QoSListInitialized == 0)
                        InitializeQoSList();
                    if (masterList.portCount == 0) {
                        WEXOLogMessage(CORE_MSG_DEBUG, "SetvPortQoS: Could not validate bandwidth value, QoS List is empty");
                    } else if (GetTotalPercentageBW(GetVirtualPortList(rec->WWPN), (int16_t)rec->QoSVal) > 100) {
                        WEXOLogMessage(CORE_MSG_DEBUG,
                                       "SetvPortQoS: Detected invalid bandwidth value, it will be set to default");
                        reset = true;
                    }
                } else if (rec->QoSType == QOS_BY_PRIORITY) {
                    reset = !priority_level((int16_t)rec->QoSVal);
                } else {
                    WEXOLogMessage(CORE_MSG_DEBUG, "SetvPortQoS: Unknown QoS type %d", rec->QoSType);
                }
            }
            if (rc != 0) {
                // A failed enable ends the call only when nothing else remains to be done; with a
                // type or a reset pending the work goes on.
                if (type == QOS_NOT_GIVEN && !reset)
                    return rc;
            } else {
                rec->QoSSettingEnable = (uint16_t)enable;
                status = 0;
            }
        }
    }
    // Requests for lock or enable alone end here and leave the stored type and value as they are.
    if (type == QOS_NOT_GIVEN && !reset)
        return status;
    // A lock from before this call protects the value, unless the call itself released it above. A
    // reset passes, because it replaces a value that is not valid.
    if (locked != 0 && !lock_set_here && !reset)
        return QOS_ERR_LOCKED;
    if (reset) {
        // The type parameter is QOS_NOT_GIVEN in this branch, so type and value are filled from
        // the record's type: level 1 for priority, 0 % for bandwidth.
        if (rec->QoSType == QOS_BY_PRIORITY) {
            type = QOS_BY_PRIORITY;
            value = 1;
            rec->QoSVal = 1;
        } else if (rec->QoSType == QOS_BY_BANDWIDTH) {
            type = QOS_BY_BANDWIDTH;
            value = 0;
            rec->QoSVal = 0;
        } else {
            type = QOS_BY_PRIORITY;
            value = 0;
        }
    } else {
        // The record is changed before the device is asked and is not restored if the update below
        // fails.
        rec->QoSType = (uint16_t)type;
        rec->QoSVal = (uint16_t)value;
    }
    if (lock_set_here)
        rec->QoSSettingLock = (uint16_t)lock;
    uint32_t rc = UpdatevPortQoSTypeAndValue(dev, type, value);
    if (rc != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "SetvPortQoS: Failed to update vPort QoS type and value, status=%d", rc);
    return rc;
}

// Checks one parsed request and also rewrites it: a speed becomes a percentage and a refused one
// is cleared. For a request with a type, the closing call stores and commits the setting in the
// QoS list, so the caller must pass the same request on to SetvPortQoS afterwards.
ZC_EXPORT uint32_t ValidateQoSvPortUpdateOptions(const CoreDevice *phys, UservPortQoSParameters *req,
                                                 uint32_t *changed)
{
    if (req == nullptr)
        return QOS_ERR_NO_VPORT;
    CoreDevice *vdev = FindDeviceInDeviceListByDeviceWWPN(req->WWPN);
    if (vdev == nullptr)
        return QOS_ERR_NO_VPORT;
    if (!isVirtualPortHBA(vdev))
        return QOS_ERR_NOT_VPORT;
    CoreAdapter *rec = FindAdapterInAdapterListByNLXDevice(vdev);
    if (rec == nullptr)
        return QOS_ERR_NO_VPORT;
    if (rec->vPortId > QOS_MAX_VPORTS) {
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "ValidateQoSvPortUpdateOptions: QoS settings is not supported with virtual port id %d",
                       rec->vPortId);
        return QOS_ERR_DISABLED;
    }
    // Without a type there is no value to check; SetvPortQoS deals with the lock and enable
    // states.
    if (req->QoSType == QOS_NOT_GIVEN) {
        if (req->Lock == QOS_NOT_GIVEN && req->Enable == QOS_NOT_GIVEN)
            WEXOLogMessage(CORE_MSG_DEBUG, "ValidateQoSvPortUpdateOptions: Not setting anything!");
        else
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "ValidateQoSvPortUpdateOptions: Only set lock and/or enable state: Lock=%d, Enable=%d",
                           req->Lock, req->Enable);
        return 0;
    }
    // A change of type concerns all vPorts of the port, since a list has one type. The caller uses
    // the flag to update the others.
    if (req->QoSType != rec->QoSType && changed != nullptr)
        *changed = 1;
    if (req->QoSType == QOS_BY_BANDWIDTH) {
        // A speed is turned into a percentage here, so the code after this block deals with
        // percentages alone. Zero needs no conversion, being 0 in either form.
        if (req->QoSBwType == QOS_BW_RATE && req->Value != 0.0f) {
            if (req->Value < 0.0f)
                return QOS_ERR_SPEED;
            float gbps;
            if (req->SpeedUnit == QOS_BW_SPEED_GBPS)
                gbps = req->Value;
            else if (req->SpeedUnit == QOS_BW_SPEED_MBPS)
                gbps = req->Value * (1.0f / 1024.0f);
            else
                return QOS_ERR_SPEED;
            uint32_t port = ConvertPortSpeedToDecimal(vdev->DevicePortProperty.PortSpeed);
            // The limit lies a little above the nominal speed, and port speeds without a fixed
            // limit get a sixteenth more: for 8 it is 8.5 Gbps.
            float limit = port == 20 ? 21.04f : port == 10 ? 10.52f : port == 16 ? 14.03f : (float)port * 1.0625f;
            if (gbps > limit)
                return QOS_ERR_SPEED;
            uint32_t phys_speed = phys != nullptr ? ConvertPortSpeedToDecimal(phys->DevicePortProperty.PortSpeed) : 0;
            float current =
                rec->QoSType == QOS_BY_BANDWIDTH ? PercentageToSpeed((int16_t)rec->QoSVal, phys_speed) : 0.0f;
            // If the requested speed equals what the stored percentage already stands for, that
            // percentage is kept, so repeating a setting does not shift it by rounding.
            int32_t percent = current == gbps ? (int16_t)rec->QoSVal : SpeedToPercentage(port, gbps);
            if (percent > 100)
                return QOS_ERR_SPEED;
            req->Value = (float)percent;
        }
        req->QoSBwType = QOS_BW_PERCENT;
    }
    // A locked vPort accepts a type and value only when the same request unlocks it. Otherwise the
    // request is cleared, so that its values cannot be applied later.
    if (GetQoSLockState(rec, nullptr, 1) != 0 && req->Lock != 0) {
        req->QoSType = req->QoSBwType = QOS_NOT_GIVEN;
        req->Value = 0.0f;
        return QOS_ERR_LOCKED;
    }
    // The casts drop the fraction: 12.7 is applied as 12 %.
    return ValidateQoSTypeAndValue(req->WWPN, req->QoSType, (int16_t)(int32_t)req->Value, changed);
}

// Runs the parsed requests in their order, reporting each one. The returned status is that of the
// last request handled, so an earlier failure that did not stop the loop can be followed by a 0.
ZC_EXPORT uint32_t UpdateVirtualPorts(const CoreDevice *phys)
{
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    uint32_t status = 0;
    for (UservPortQoSParameters *req = GetUserQoSvPortList(); req != nullptr; req = req->pNext) {
        uint32_t changed = 0;
        const uint8_t *w = req->WWPN;
        CoreDevice *vdev = FindDeviceInDeviceListByDeviceWWPN(w);
        status = ValidateQoSvPortUpdateOptions(phys, req, &changed);
        if (status == 0)
            status = SetvPortQoS(vdev, req->QoSType, req->Lock, req->Enable, (uint16_t)(int32_t)req->Value);
        if (status == 0 && changed != 0)
            status = UpdateQoSForVPortsPerHBA(phys, req->QoSType);
        char text[640];
        // A WWPN without a device cannot be reported at its own vPort, so the physical port stands
        // in for it.
        const CoreDevice *at = vdev != nullptr ? vdev : phys;
        if (status == 0) {
            snprintf(text, sizeof(text),
                     "Successfully updated QoS Settings for vPort WWPN: %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0],
                     w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
            report(at, 0, text);
            continue;
        }
        // Errors such as a locked vPort concern one request and let the next one run. An unknown
        // vPort or a value out of range sets this flag and gives up the remaining requests.
        bool stop = false;
        switch (status) {
        case QOS_ERR_LOCKED:
            snprintf(text, sizeof(text),
                     "Unable to update vPort %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x.  The selected vPort is currently "
                     "locked!",
                     w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
            break;
        case QOS_ERR_NOT_OWNED:
            snprintf(text, sizeof(text),
                     "Unable to update vPort %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x.  The selected vPort does not "
                     "belong to the physical port!",
                     w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
            stop = true;
            break;
        case QOS_ERR_NOT_VPORT:
            snprintf(text, sizeof(text), "Specified WWPN=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x is not a virtual port!",
                     w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
            stop = true;
            break;
        case QOS_ERR_NO_VPORT:
            snprintf(text, sizeof(text), "Unable to find maching vPort %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x!", w[0],
                     w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
            stop = true;
            break;
        case QOS_ERR_ENABLE:
            snprintf(text, sizeof(text),
                     "Failed to update QoS enable state of vPort %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x!", w[0], w[1],
                     w[2], w[3], w[4], w[5], w[6], w[7]);
            break;
        case QOS_ERR_LOCK:
            snprintf(text, sizeof(text),
                     "Failed to update QoS locked state of vPort %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x!", w[0], w[1],
                     w[2], w[3], w[4], w[5], w[6], w[7]);
            break;
        case QOS_ERR_SPEED:
            snprintf(text, sizeof(text),
                     "Unable to update vPort %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x.  The new QoS bandwidth speed "
                     "(%.02f %s) is out of range!",
                     w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], (double)req->Value, unit_text(req->SpeedUnit));
            stop = true;
            break;
        case QOS_ERR_OVERFLOW:
            snprintf(text, sizeof(text),
                     "Unable to update vPort %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x.  The new QoS value exceeds the "
                     "maximum QoS limit!",
                     w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
            stop = true;
            break;
        default:
            // Codes without a text of their own are merged into this one, which is then both
            // printed and kept as the status.
            status = QOS_ERR_LOCK_ENABLE;
            snprintf(text, sizeof(text),
                     "Unable to set HBA QoS of vPort WWPN: %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x (Error=%d).\n"
                     "Possible causes are:\n"
                     "    1. Incorrect/old Firmware Preload Table is loaded for the specific adapter type.\n"
                     "    2. The current O/S does not support MSI-X!\n"
                     "    3. Insufficient system resources to support QoS!",
                     w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], status);
            break;
        }
        report(at, 1, text);
        if (stop)
            break;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainFooter();
    // Releases the request list after a full run and after an early stop alike, so no request may
    // be used beyond this point.
    FreeParsingvPortList();
    return status;
}

// Shows the menu that fits the vPort's lock and enable state and carries out one choice. It
// returns 1 when the choice was handled, returning included, and 0 for a bad selection, a missing
// vPort or a share that cannot be given.
ZC_EXPORT uint32_t SelectAndSetBandwidth(int32_t list_index, int32_t position)
{
    if (list_index < 0 || list_index >= masterList.portCount || list_index >= QOS_MASTER_PORTS)
        return 0;
    QoSvPortList *l = masterList.index[list_index];
    if (l == nullptr || l->pHead == nullptr)
        return 0;
    QoSvPortEntry *e = l->pHead;
    // A position beyond the end settles on the last entry instead of failing.
    for (int32_t i = 0; i < position && e->pNext != nullptr; i++)
        e = e->pNext;
    CoreAdapter *rec = FindAdapterInAdapterListByWWN(e->WWPN);
    if (rec == nullptr)
        return 0;
    char name[40];
    snprintf(name, sizeof(name), "%s", GetWwpn(e->WWPN));
    // Ids outside QoS read as locked and disabled here, so they get the first menu and not the
    // bandwidth prompt.
    bool locked = IsVirtualPortLocked(e) != 0, enabled = IsVirtualPortEnabled(e) != 0;
    auto invalid = []() {
        tavpPrint("\n\tError : Invalid Selection...\n");
        return 0u;
    };
    if (locked && !enabled) {
        qos_print("\n  Adapter : %s  is currently LOCKED and DISABLED\n", name);
        menu("  1. Enable and Unlock vPort\n  2. Enable vPort\n  3. Unlock vPort\n  4. Return\n\n  Enter Selection : ");
        switch (read_choice()) {
        case 1:
            SetQoSLockState(rec, "false", 1);
            SetQoSEnableState(rec, "true", 1);
            return 1;
        case 2:
            SetQoSEnableState(rec, "true", 1);
            return 1;
        case 3:
            SetQoSLockState(rec, "false", 1);
            // The list entry is unlocked along with the record, which also recalculates the
            // remaining bandwidth of the port.
            UnlockVirtualPort(e, l);
            return 1;
        case 4:
            return 1;
        default:
            return invalid();
        }
    }
    if (!locked && !enabled) {
        qos_print("\n  Adapter : %s  is currently UNLOCKED and DISABLED\n", name);
        menu("  1. Enable vPort\n  2. Return\n\n  Enter Selection : ");
        switch (read_choice()) {
        case 1:
            SetQoSEnableState(rec, "true", 1);
            return 1;
        case 2:
            return 1;
        default:
            return invalid();
        }
    }
    if (locked) {
        qos_print("\n  Adapter : %s  is currently LOCKED and ENABLED\n ", name);
        menu("  1. Unlock vPort\n  2. Disable vPort\n  3. Return\n\n  Enter Selection : ");
        switch (read_choice()) {
        case 1:
            SetQoSLockState(rec, "false", 1);
            return 1;
        case 2:
            SetQoSEnableState(rec, "false", 1);
            return 1;
        case 3:
            return 1;
        default:
            return invalid();
        }
    }
    char prompt[64];
    snprintf(prompt, sizeof(prompt), "\n  Enter Bandwidth Percent [0-%d]: ", l->MaxRemainingPercentageBW);
    menu(prompt);
    int32_t percent = read_choice();
    uint32_t changed = 0;
    // Input that could not be read arrives as -1 and is refused like any negative number. A share
    // above what remains is refused by SetPercentBwFor, so the range in the prompt needs no test
    // here.
    if (percent < 0 || SetPercentBwFor(e, l, percent, &changed) != 0) {
        tavpPrint("\n\tError :  Can't allocate the bandwidth\n");
        return 0;
    }
    qos_print("\n  Adapter : %s  is currently UNLOCKED\n\n", name);
    menu("  1. LOCK and apply new setting\n  2. Return to Previous Menu with new value (apply setting later)\n\n"
         "  Enter Selection : ");
    switch (read_choice()) {
    case 1: {
        // Up to now the new share is in the QoS list only. The commit has to come first, because
        // the arguments of SetvPortQoS below are read from the adapter record.
        CommitChangesToAdapterList();
        CoreDevice *vdev = FindDeviceInDeviceListByDeviceWWPN(e->WWPN);
        uint32_t rc = SetvPortQoS(vdev, rec->QoSType, rec->QoSSettingLock, rec->QoSSettingEnable, rec->QoSVal);
        WEXOLogMessage(CORE_MSG_DEBUG, "SetvPortQoS: returnVal=%d\n", rc);
        if (rc == 0) {
            UpdateQoSForVPortsPerHBA(FindDeviceInDeviceListByDeviceWWPN(l->WWPN), rec->QoSType);
            // The lock is set last, since SetvPortQoS refuses a new value for a vPort that is
            // already locked.
            SetQoSLockState(rec, "true", 1);
        } else if (rc == QOS_ERR_DISABLED) {
            qos_print("\n\tError : QoS settings is currently disabled with selected virtual port %d\n", rec->vPortId);
        } else {
            tavpPrint("\n\tError : Failed to LOCK...\n");
        }
        return 1;
    }
    case 2:
        // The new share stays in the QoS list without a commit, to be applied later as the menu
        // says.
        return 1;
    default:
        return invalid();
    }
}

// Bracket texts of an entry.

ZC_EXPORT const char *PrintQoSType(const QoSvPortEntry *e)
{
    if (e == nullptr)
        return "[Unspecified]";
    return e->QoSType == 0 ? "[Priority]" : e->QoSType == 1 || e->QoSType == 2 ? "[BW]" : "[Unspecified]";
}

ZC_EXPORT const char *PrintBwType(const QoSvPortEntry *e)
{
    if (e == nullptr)
        return "[Unspecified]";
    return e->QoSBwType == 1 ? "[Percent]" : e->QoSBwType == 2 ? "[Rate]" : "[Unspecified]";
}

ZC_EXPORT const char *PrintPriorityLevel(const QoSvPortEntry *e)
{
    if (e == nullptr)
        return "[Unspecified]";
    // QoSVal is read as a level without looking at the type, so this text makes sense for priority
    // entries only.
    switch (e->QoSVal) {
    case 5:
        return "[High]";
    case 3:
        return "[Medium]";
    case 1:
        return "[Low]";
    default:
        return "[Unspecified]";
    }
}

ZC_EXPORT const char *PrintLock(const QoSvPortEntry *e)
{
    if (e == nullptr)
        return "[Unknown]";
    return e->QoSSettingLock != 0 ? "[QoSSettingLock]" : "[Unlocked]";
}

ZC_EXPORT const char *PrintEnable(const QoSvPortEntry *e)
{
    if (e == nullptr)
        return "[Unknown]";
    return e->QoSSettingEnable != 0 ? "[QoSSettingEnable]" : "[Diabled]";
}

// Returns a static buffer that the next call overwrites, so a caller that needs two texts at once
// must copy the first. A null entry or a type above 1 gives a single blank.
ZC_EXPORT char *GetVirtualPortStr(const QoSvPortEntry *e)
{
    static char text[256];
    if (e == nullptr || e->QoSType > 1) {
        snprintf(text, sizeof(text), " ");
        return text;
    }
    // Priority entries get a shorter line without bandwidth unit, lock or bar.
    if (e->QoSType == QOS_BY_PRIORITY) {
        snprintf(text, sizeof(text), " %s %s %s", PrintQoSType(e), PrintPriorityLevel(e), PrintEnable(e));
        return text;
    }
    std::string s = std::string(" ") + PrintQoSType(e) + " " + PrintBwType(e);
    char part[64];
    if (e->QoSBwType == QOS_BW_PERCENT)
        snprintf(part, sizeof(part), " [%d%%]", e->QoSVal);
    else if (e->QoSBwType == QOS_BW_RATE)
        snprintf(part, sizeof(part), " [%1.02f Gbps]", (double)PercentageToSpeed(e->QoSVal, e->PortSpeed));
    else
        snprintf(part, sizeof(part), " [X]");
    s += part;
    s += std::string(" ") + PrintEnable(e) + " " + PrintLock(e) + "\n    ";
    // Draws a bar with one character for every two percent, rounded up: 25 gives 13 and 100 gives
    // 50. The test keeps zero and negative shares out, since a negative count cast to size_t would
    // become huge.
    if (e->QoSVal > 0)
        s.append((size_t)((e->QoSVal + 1) / 2), (char)254);
    core_copy(text, sizeof(text), s.c_str());
    return text;
}
