// Applying a QoS type and value to one vPort through the model, the pass
// that brings each physical port's vPort shares back within 100 % at every
// device-list build, and the QoS type checks of the vPort code.
#include "qos.h"

namespace {

// Kinds below 12 and kind 13 count as having no vPort QoS, so 12 and everything from 14 up pass.
// The callers turn a true result into a null physical record and return 0 without walking any
// vPort.
bool no_vport_qos(const CoreDevice *dev)
{
    uint32_t kind = CoreGetKZPType(dev);
    return kind < 12 || kind == 13;
}

// Calls f for the record of every vPort named in the device's slots; a
// NULL slot ends the walk when stop_at_null. f returns true to stop.
template <typename F>
void vport_walk(const CoreAdapter *phys, bool stop_at_null, F f)
{
    for (int i = 0; i < QOS_VPORT_SLOTS; i++) {
        const uint8_t *w = phys->vPortWWPN[i];
        // With stop_at_null false a gap in the slots is skipped: slots A, NULL, B visit both A and
        // B. With it true only A is visited. The two modes can therefore give different answers
        // for the same adapter.
        if (w == nullptr) {
            if (stop_at_null)
                return;
            continue;
        }
        // A slot whose WWPN is not valid, or whose record is not found below, is passed over in
        // both modes and does not end the walk.
        if (!IsWwpnValid(w))
            continue;
        CoreAdapter *v = FindAdapterInAdapterListByWWN(w);
        if (v != nullptr && f(v))
            return;
    }
}

} // namespace

ZC_EXPORT uint32_t UpdateAdapterQoS(const CoreDevice *, const QoSvPortRequest *) { return 0; }

ZC_EXPORT uint32_t UpdateQoSForVPortsPerHBA(const CoreDevice *, uint32_t) { return 0; }

// Packs the type and value with the device's instance and vPort id into a temporary request. The
// request belongs to this function and is freed before the return, whatever the update gave back.
// 115 means the allocation failed; with a null device the id fields are not filled in here.
ZC_EXPORT uint32_t UpdatevPortQoSTypeAndValue(const CoreDevice *dev, uint32_t type, uint32_t value)
{
    auto *req = static_cast<QoSvPortRequest *>(CoreZMalloc(sizeof(QoSvPortRequest)));
    if (req == nullptr)
        return 115;
    if (dev != nullptr) {
        req->Instance = dev->DeviceInstance;
        req->vPortId = GetVirtualPortID(dev);
    }
    req->QoSType = type;
    req->QoSVal = value;
    uint32_t rc = UpdateAdapterQoS(dev, req);
    CoreFree(req);
    return rc;
}

// Does more than check: it switches the type of the whole list, stores the share or level in the
// entry and commits. The caller must clear *changed beforehand, since it is set to 1 here but not
// reset.
ZC_EXPORT uint32_t ValidateQoSTypeAndValue(const uint8_t *wwpn, uint32_t type, int32_t value, uint32_t *changed)
{
    if (type == QOS_NOT_GIVEN)
        return 0;
    // The list has to be built before the two lookups below, which search it.
    if (QoSListInitialized == 0)
        InitializeQoSList();
    QoSvPortList *l = GetVirtualPortList(wwpn);
    QoSvPortEntry *e = GetVirtualPort(wwpn);
    if (!IsVirtualListValid(l) || !IsVirtualPortValid(e)) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ValidateQoSTypeAndValue: Detected an invalid vPort or vPort List");
        return QOS_ERR_INVALID_REF;
    }
    if (type == QOS_BY_PRIORITY) {
        // The order matters. The level is tested first, so a value such as 2 is refused before
        // anything is touched. The list must then take the priority type before SetPriority, which
        // rejects an entry of another type.
        if ((value != 1 && value != 3 && value != 5) || SetListQoSType(l, 0) != 0 || SetPriority(e, value) != 0)
            return QOS_ERR_PRIORITY;
        CommitChangesToAdapterList();
        return 0;
    }
    if (type != QOS_BY_BANDWIDTH)
        return QOS_ERR_TYPE;
    uint32_t local = 0;
    // Each step runs only when the one before succeeded: SetQoSValType, reached through
    // SetPercentBwFor, insists on an entry that already has the bandwidth type.
    uint32_t rc = SetListQoSType(l, 1);
    if (rc == 0)
        rc = SetListBwType(l, QOS_BW_PERCENT);
    if (rc == 0)
        rc = SetPercentBwFor(e, l, value, &local);
    if (rc != 0)
        return rc;
    CommitChangesToAdapterList();
    // SetPercentBwFor sets local when a share is raised or kept equal, because the other vPorts
    // may have given something up. A lowered share leaves the caller's flag alone.
    if (local != 0 && changed != nullptr)
        *changed = 1;
    return 0;
}

// One vPort with the bandwidth type decides the result: types 0, 1, 0 end the walk at the second
// and return 1. Without one, the type of the last vPort visited is returned, or 0 when there is
// none. The 8 for a null device is a status, not a type.
ZC_EXPORT uint32_t CheckVirtualPortsQoSType(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    const CoreAdapter *phys = no_vport_qos(dev) ? nullptr : FindAdapterInAdapterListByNLXDevice(dev);
    if (phys == nullptr)
        return 0;
    uint32_t type = 0;
    vport_walk(phys, false, [&](CoreAdapter *v) {
        type = v->QoSType;
        return type == QOS_BY_BANDWIDTH;
    });
    return type;
}

ZC_EXPORT uint32_t AddjustVirtualPortsQoS(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    const CoreAdapter *phys = no_vport_qos(dev) ? nullptr : FindAdapterInAdapterListByNLXDevice(dev);
    if (phys == nullptr)
        return 0;
    uint32_t flag = CheckVirtualPortsQoSType(dev);
    int16_t total = 0; // never lowered: every later share is re-validated
    vport_walk(phys, false, [&](CoreAdapter *v) {
        // Set before the filters below, so vPorts without active QoS also get the physical port of
        // their adapter.
        v->PhysicalPort = phys->PhysicalPort;
        if (v->vPortId >= QOS_MAX_VPORTS || v->QoSSettingEnable != 1 || flag != 1)
            return false;
        // Read before the record is changed below, because the re-validation still has to ask for
        // the full former share.
        int16_t value = (int16_t)v->QoSVal;
        // Shares are summed in slot order, so earlier slots keep theirs. With 60, 30 and 20 the
        // sums are 60, 90 and 110, and the third vPort alone is validated again with its 20.
        total = (int16_t)(total + value);
        if (total <= 100)
            return false;
        WEXOLogMessage(CORE_MSG_DEBUG, "AddjustVirtualPortsQoS: Max bandwith exceeded!");
        if (value > 1) {
            auto *copy = static_cast<CoreAdapter *>(CoreZMalloc(sizeof(CoreAdapter)));
            if (copy != nullptr) {
                // The update goes through a temporary record that takes over the fields in front
                // of vPortWWPN, with the share set to 0. It is freed here after the list has been
                // updated from it.
                memcpy(copy, v, offsetof(CoreAdapter, vPortWWPN)); // the slots stay the record's
                copy->QoSType = QOS_BY_BANDWIDTH;
                copy->QoSVal = 0;
                UpdateAdapterEntryInAdapterList(copy);
                CoreFree(copy);
            }
        }
        uint32_t local = 0;
        uint8_t wwpn[8];
        memcpy(wwpn, v->WWPN, 8);
        ValidateQoSTypeAndValue(wwpn, QOS_BY_BANDWIDTH, value, &local);
        // The walk goes on whatever the re-validation returned, so one refused share does not keep
        // the later vPorts from being handled.
        return false;
    });
    return 0;
}

// The first vPort's type is the reference and the first difference ends the walk. Fewer than two
// vPorts give 0, and vPorts behind a NULL slot are not compared.
ZC_EXPORT uint32_t DetectQoSTypeInconsistenciesPerHBA(const CoreDevice *dev)
{
    const CoreAdapter *phys = dev != nullptr ? FindAdapterInAdapterListByNLXDevice(dev) : nullptr;
    if (phys == nullptr)
        return 0;
    bool first = true, differs = false;
    uint16_t type = 0;
    vport_walk(phys, true, [&](CoreAdapter *v) {
        if (first) {
            type = v->QoSType;
            first = false;
            return false;
        }
        differs = v->QoSType != type;
        return differs;
    });
    return differs ? 1 : 0;
}

ZC_EXPORT uint32_t DetectAndAdjustQoSInconsistenciesPerHBA(const CoreDevice *dev)
{
    if (DetectQoSTypeInconsistenciesPerHBA(dev) != 0)
        return UpdateQoSForVPortsPerHBA(dev, 1);
    return 0;
}

ZC_EXPORT uint32_t DetectAndReAdjustQoSSettings(void)
{
    // Holds the result of the latest matching device, each one overwriting the one before; it
    // stays 0 when no device matches.
    uint32_t rc = 0;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (IsQoSSupportedDevice(d->DeviceChipProperty.DeviceId) && d->DeviceNodeProperty.PortInterfaceType == 1)
            rc = DetectAndAdjustQoSInconsistenciesPerHBA(d);
    return rc;
}

// Stops at the first vPort whose type differs from the requested one and leaves that type in
// *current. If all agree, *current ends with the last vPort's type; without vPorts it is not
// written.
ZC_EXPORT uint32_t IsQoSTypeChanged(const CoreDevice *dev, uint32_t *current, uint32_t requested)
{
    const CoreAdapter *phys = dev != nullptr ? FindAdapterInAdapterListByNLXDevice(dev) : nullptr;
    if (phys == nullptr)
        return 0;
    uint32_t changed = 0;
    vport_walk(phys, true, [&](CoreAdapter *v) {
        if (current != nullptr)
            *current = v->QoSType;
        changed = v->QoSType != requested;
        return changed != 0;
    });
    return changed;
}

// The first vPort's type is the answer even when others differ; a difference is logged once and
// ends the walk. A result of 0 can also mean that there is no device, record or vPort.
ZC_EXPORT uint32_t GetCurrentAdapterQoSType(const CoreDevice *dev)
{
    const CoreAdapter *phys = dev != nullptr ? FindAdapterInAdapterListByNLXDevice(dev) : nullptr;
    if (phys == nullptr)
        return 0;
    bool first = true;
    uint32_t type = 0;
    vport_walk(phys, true, [&](CoreAdapter *v) {
        if (first) {
            type = v->QoSType;
            first = false;
            return false;
        }
        if (v->QoSType != type) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetCurrentAdapterQoSType: Detected QoS type inconsistency!");
            return true;
        }
        return false;
    });
    return type;
}

// What the locked shares leave of 100. Locked shares of 40 and 30 give 30, while 70 and 40 pass
// 100, stop the walk and give 0. A device without a record has the full 100 left; 8 is the status
// for a null device.
ZC_EXPORT uint32_t GetRemainingPercentageBW(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    const CoreAdapter *phys = FindAdapterInAdapterListByNLXDevice(dev);
    if (phys == nullptr)
        return 100;
    int32_t sum = 0;
    bool over = false;
    vport_walk(phys, false, [&](CoreAdapter *v) {
        // Unlocked shares are left out because they can still be reduced in favour of another
        // vPort.
        if (v->QoSType == QOS_BY_BANDWIDTH && v->QoSSettingLock == 1 && v->QoSSettingEnable == 1)
            sum += (int16_t)v->QoSVal;
        over = sum > 100;
        return over;
    });
    return over ? 0 : (uint32_t)(100 - sum);
}

// Writes straight into the record found, without range checks and cut to 16 bits. The returned
// pointer is that same record, so the caller must not free it.
ZC_EXPORT CoreAdapter *ModifyAdapterEntryQoSAdapterEntryQoS(const CoreDevice *dev, uint32_t type, uint32_t value)
{
    CoreAdapter *a = dev != nullptr ? FindAdapterInAdapterListByNLXDevice(dev) : nullptr;
    if (a == nullptr)
        return nullptr;
    a->QoSType = (uint16_t)type;
    a->QoSVal = (uint16_t)value;
    return a;
}

// Gives one vPort its new type and value, then brings the entries of every physical port to that
// type, not just those of the port concerned. Entries that break a rule are sent to their device.
// A nonzero result can therefore mean that something was found and pushed, not that nothing was
// done.
ZC_EXPORT uint32_t ValidateAndAdjustQoSList(const CoreAdapter *rec, uint32_t type, int32_t value)
{
    if (masterList.portCount == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ValidateAndAdjustQoSList: QoS List is empty");
        return 0;
    }
    if (rec == nullptr)
        return QOS_ERR_INVALID_REF;
    uint32_t status = 0;
    bool pushed = false;
    for (uint32_t i = 0; i < masterList.portCount; i++) {
        QoSvPortList *l = masterList.index[i];
        if (l == nullptr)
            continue;
        // Restarts for each physical port, since the 100 % limit holds per port.
        int32_t total = 0;
        for (QoSvPortEntry *e = l->pHead; e != nullptr; e = e->pNext) {
            bool flagged = false;
            // The new setting is stored before the checks, so it is judged by the same rules as
            // its neighbours.
            if (memcmp(e->WWPN, rec->WWPN, 8) == 0) {
                e->QoSType = (uint16_t)type;
                e->QoSVal = (int16_t)value;
            }
            if (type != 0 && type != 1) {
                e->QoSType = (uint16_t)type;
                status = QOS_ERR_TYPE;
                flagged = true;
            } else if (e->QoSType != type) {
                e->QoSType = type == 1 ? 1 : 0;
                status = QOS_ERR_TYPE;
                flagged = true;
            }
            if (type == 0 && e->QoSVal != 1 && e->QoSVal != 3 && e->QoSVal != 5) {
                status = QOS_ERR_PRIORITY;
                flagged = true;
            } else if (type == 1) {
                // A share that would break the limit is flagged but not added. With 60, 50 and 30,
                // the 50 would make 110 and is flagged, while the 30 still fits at 90.
                if (e->QoSVal > 100 || total + e->QoSVal > 100) {
                    status = QOS_ERR_PERCENT;
                    flagged = true;
                } else {
                    total += e->QoSVal;
                }
            }
            if (!flagged)
                continue;
            CoreDevice *d = FindDeviceInDeviceListByDeviceWWPN(e->WWPN);
            if (d == nullptr) {
                WEXOLogMessage(CORE_MSG_DEBUG,
                               "ValidateAndAdjustQoSList: Unable to find device in device list for the subsequent "
                               "vPort WWPN=%s",
                               GetWwpn(e->WWPN));
                // Leaves both loops at once, so the commit after them is not reached, even if
                // earlier entries were already sent.
                return QOS_ERR_NO_VPORT;
            }
            uint32_t rc = UpdatevPortQoSTypeAndValue(d, type, (uint32_t)e->QoSVal);
            if (rc != 0)
                return rc;
            pushed = true;
        }
    }
    if (pushed)
        CommitChangesToAdapterList();
    return status;
}

ZC_EXPORT uint32_t AutoAdjustAndUpdateQoS(const CoreAdapter *rec, uint32_t type, int32_t value, uint32_t *changed)
{
    if (rec == nullptr)
        return CORE_FAIL;
    // Must come before the portCount test, or a list that was not built yet would be taken for an
    // empty one.
    if (QoSListInitialized == 0)
        InitializeQoSList();
    if (value < 0)
        return QOS_ERR_NEGATIVE;
    if (masterList.portCount == 0)
        return CORE_FAIL;
    int32_t li = GetVirtualPortListIndex(rec->WWPN);
    if (li < 0)
        return CORE_FAIL;
    int32_t pos = GetVirtualPortIndex(rec->WWPN);
    if (pos < 0)
        return CORE_FAIL;
    QoSvPortList *l = masterList.index[li];
    QoSvPortEntry *e = l->pHead;
    // The position is turned into an entry by stepping through the links, and the list's cursor is
    // left on it. The null test below covers a chain shorter than the index.
    for (int32_t i = 0; e != nullptr && i < pos; i++)
        e = e->pNext;
    l->pCurrent = e;
    if (e == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "AutoAdjustAndUpdateQoS: Unable to find vPort!");
        return QOS_ERR_NOT_FOUND;
    }
    if (type == QOS_BY_PRIORITY)
        return ValidateQoSTypeAndValue(rec->WWPN, 0, value, changed);
    if (type != QOS_BY_BANDWIDTH)
        return CORE_FAIL;
    if (rec->QoSBandwidthType == QOS_BW_PERCENT) {
        if (value > 100)
            return QOS_ERR_PERCENT;
    } else {
        if ((int16_t)rec->QoSVal > 100)
            return QOS_ERR_PERCENT;
        if (rec->QoSBandwidthType == QOS_BW_RATE)
            WEXOLogMessage(CORE_MSG_DEBUG, "AutoAdjustAndUpdateQoS: Current speed=%.2f Gbps",
                           PercentageToSpeed((int16_t)rec->QoSVal, rec->PortSpeed));
    }
    return ValidateQoSTypeAndValue(rec->WWPN, 1, value, changed);
}
