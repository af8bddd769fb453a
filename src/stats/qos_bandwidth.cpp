// The rules by which the vPorts of one physical port share its bandwidth:
// types, priority levels, the cap, the locked and reserved shares, and the
// raise of one vPort's share at the cost of the other unlocked vPorts.
#include <stdlib.h>

#include <vector>

#include "qos.h"

namespace {

bool same8(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 8) == 0; }

bool priority_level(int32_t v) { return v == 1 || v == 3 || v == 5; }

// Calls f for each entry of the list, by count, and leaves the cursor on
// the last entry visited.
template <typename F>
void walk(QoSvPortList *l, F f)
{
    // Both the chain's end and NumOfVirtualPorts bound the walk, so an entry linked beyond the
    // count is not visited. Since pCurrent moves along, a caller that relies on the cursor must
    // set it again after any function that walks.
    QoSvPortEntry *e = l->pHead;
    for (int32_t i = 0; e != nullptr && i < l->NumOfVirtualPorts; i++, e = e->pNext) {
        l->pCurrent = e;
        f(e);
    }
}

// Ids from QOS_MAX_VPORTS upward take no part in QoS: they read as locked and disabled, and cannot
// be enabled.
bool beyond_qos(const QoSvPortEntry *e) { return e->vPortId >= QOS_MAX_VPORTS; }

} // namespace

// Per entry.

ZC_EXPORT uint32_t SetQosType(QoSvPortEntry *entry, uint32_t type)
{
    if (entry == nullptr)
        return QOS_ERR_INVALID_REF;
    if (type > 1)
        return QOS_ERR_TYPE;
    entry->QoSType = type != 0 ? 1 : 0;
    return 0;
}

ZC_EXPORT uint32_t SetBwType(QoSvPortEntry *entry, uint32_t type)
{
    if (entry == nullptr)
        return QOS_ERR_INVALID_REF;
    if (type != QOS_BW_PERCENT && type != QOS_BW_RATE)
        return QOS_ERR_TYPE;
    entry->QoSBwType = (uint16_t)type;
    return 0;
}

// Needs an entry that already has the priority type, so SetListQoSType or SetQosType must come
// first. Accepted levels are 1, 3 and 5; on an error the entry keeps its value.
ZC_EXPORT uint32_t SetPriority(QoSvPortEntry *entry, int32_t level)
{
    if (entry == nullptr)
        return QOS_ERR_INVALID_REF;
    if (entry->QoSType != QOS_BY_PRIORITY)
        return QOS_ERR_TYPE;
    if (!priority_level(level))
        return QOS_ERR_PRIORITY;
    entry->QoSVal = (int16_t)level;
    return 0;
}

ZC_EXPORT uint32_t SetQoSValType(QoSvPortEntry *entry, QoSvPortList *list, int32_t percent)
{
    if (entry == nullptr)
        return QOS_ERR_INVALID_REF;
    // The cast lets one comparison catch small negative values too: -1 becomes 65535 and is
    // refused like 101.
    if ((uint16_t)percent >= 101)
        return QOS_ERR_PERCENT;
    if (entry->QoSType != QOS_BY_BANDWIDTH)
        return QOS_ERR_TYPE;
    int16_t old = entry->QoSVal;
    // The value is stored on trial, because the recalculation reads the shares from the entries.
    // If the locked shares then exceed the cap, the old value goes back; the remaining figure
    // needs no repair, as a failed recalculation does not write it.
    entry->QoSVal = (int16_t)percent;
    uint32_t rc = CalculateRemainingPercentageBW(list);
    if (rc != 0)
        entry->QoSVal = old;
    return rc;
}

// A null entry or an id outside QoS reads as locked, and in IsVirtualPortEnabled as disabled, so
// callers treat it as something they may not change.
ZC_EXPORT uint32_t IsVirtualPortLocked(const QoSvPortEntry *entry)
{
    if (entry == nullptr || beyond_qos(entry))
        return 1;
    return entry->QoSSettingLock;
}

ZC_EXPORT uint32_t IsVirtualPortEnabled(const QoSvPortEntry *entry)
{
    if (entry == nullptr || beyond_qos(entry))
        return 0;
    return entry->QoSSettingEnable;
}

static uint32_t set_lock(QoSvPortEntry *entry, QoSvPortList *list, uint16_t lock)
{
    if (!IsVirtualListValid(list) || !IsVirtualPortValid(entry))
        return QOS_ERR_INVALID_REF;
    entry->QoSSettingLock = lock;
    // The lock state decides whether an enabled entry's share counts as taken, so the remaining
    // figure has to follow each change of it.
    return CalculateRemainingPercentageBW(list);
}

ZC_EXPORT uint32_t LockVirtualPort(QoSvPortEntry *entry, QoSvPortList *list) { return set_lock(entry, list, 1); }
ZC_EXPORT uint32_t UnlockVirtualPort(QoSvPortEntry *entry, QoSvPortList *list) { return set_lock(entry, list, 0); }

// Sets both flags before recalculating, since a share counts as locked only when the entry is
// locked and enabled. All unusable arguments, ids outside QoS included, give the same error code.
static uint32_t set_lock_enable(QoSvPortEntry *entry, QoSvPortList *list, uint16_t lock)
{
    if (entry == nullptr || list == nullptr || beyond_qos(entry))
        return QOS_ERR_LOCK_ENABLE;
    entry->QoSSettingLock = lock;
    entry->QoSSettingEnable = 1;
    return CalculateRemainingPercentageBW(list);
}

ZC_EXPORT uint32_t LockAndEnableVirtualPort(QoSvPortEntry *entry, QoSvPortList *list)
{
    return set_lock_enable(entry, list, 1);
}

ZC_EXPORT uint32_t UnlockAndEnableVirtualPort(QoSvPortEntry *entry, QoSvPortList *list)
{
    return set_lock_enable(entry, list, 0);
}

ZC_EXPORT uint32_t EnableVirtualPort(QoSvPortEntry *entry, QoSvPortList *list)
{
    if (!IsVirtualListValid(list) || !IsVirtualPortValid(entry))
        return QOS_ERR_INVALID_REF;
    if (beyond_qos(entry))
        return QOS_ERR_DISABLED;
    // An entry that is already enabled is left untouched; without this test a priority entry would
    // fall back to level 1 on every call.
    if (entry->QoSSettingEnable == 1)
        return 0;
    entry->QoSSettingEnable = 1;
    if (entry->QoSType == QOS_BY_PRIORITY) {
        // A priority entry starts again at the lowest level, whatever value it had while disabled.
        entry->QoSVal = 1;
        return 0;
    }
    if (entry->QoSType != QOS_BY_BANDWIDTH)
        return QOS_ERR_TYPE;
    uint32_t rc = CalculateRemainingPercentageBW(list);
    // Enabling a locked entry can push the locked shares over the cap: 80 locked elsewhere plus
    // its own 30 make 110. The entry is then enabled with a share of 0 and the call counts as
    // successful.
    if (rc == QOS_ERR_OVERFLOW) {
        entry->QoSVal = 0;
        return 0;
    }
    return rc;
}

ZC_EXPORT uint32_t DisableVirtualPort(QoSvPortEntry *entry, QoSvPortList *list)
{
    if (!IsVirtualListValid(list) || !IsVirtualPortValid(entry))
        return QOS_ERR_INVALID_REF;
    // The share stays in the entry, and the remaining figure is not refreshed here. The next
    // CalculateRemainingPercentageBW counts the share as reserved.
    entry->QoSSettingEnable = 0;
    return 0;
}

// Per list.

ZC_EXPORT uint32_t SetListQoSType(QoSvPortList *list, uint32_t type)
{
    if (type > 1)
        return QOS_ERR_TYPE;
    if (!IsVirtualListValid(list))
        return QOS_ERR_INVALID_REF;
    uint32_t rc = 0;
    // The list's own defaults are reset only on a real change of type, so repeating the current
    // type keeps the cap and the remaining figure.
    if (type != list->QoSType) {
        if (type == QOS_BY_BANDWIDTH) {
            list->QoSType = QOS_BY_BANDWIDTH;
            list->QoSVal = 0;
            rc = InitializePortListValues(list);
        } else {
            list->QoSType = QOS_BY_PRIORITY;
            list->QoSVal = 1;
        }
    }
    // Runs even when the list already had the type, which brings single entries that differ back
    // in line. The entries keep their QoSVal: after a switch from bandwidth to priority a 40 stays
    // until a level is set.
    walk(list, [&](QoSvPortEntry *e) { SetQosType(e, type); });
    return rc;
}

ZC_EXPORT uint32_t SetListBwType(QoSvPortList *list, uint32_t type)
{
    if (type != QOS_BW_PERCENT && type != QOS_BW_RATE)
        return QOS_ERR_TYPE;
    if (!IsVirtualListValid(list))
        return QOS_ERR_INVALID_REF;
    list->QoSBwType = (uint16_t)type;
    walk(list, [&](QoSvPortEntry *e) { SetBwType(e, type); });
    return 0;
}

// Changes the cap alone; MaxRemainingPercentageBW keeps its old value until the next
// recalculation.
ZC_EXPORT uint32_t SetMaxPercentageBW(QoSvPortList *list, int32_t percent)
{
    if (list == nullptr)
        return QOS_ERR_INVALID_REF;
    if (percent > 100)
        return QOS_ERR_PERCENT;
    list->MaxPercentageBW = (int16_t)percent;
    return 0;
}

ZC_EXPORT uint32_t InitializePortListValues(QoSvPortList *list)
{
    if (list == nullptr)
        return CORE_FAIL;
    list->MaxPercentageBW = MAX_BW_PERCENTAGE;
    return CalculateRemainingPercentageBW(list);
}

// Works out how much of the cap the unlocked, enabled vPorts can share among themselves. Their own
// shares are not deducted: with a cap of 100, 30 locked, 10 disabled and 40 unlocked, the result
// is 60, not 20.
ZC_EXPORT uint32_t CalculateRemainingPercentageBW(QoSvPortList *list)
{
    if (list == nullptr)
        return QOS_ERR_INVALID_REF;
    int32_t locked = 0, reserved = 0;
    walk(list, [&](QoSvPortEntry *e) {
        // The two sums cannot overlap: a disabled entry counts as reserved whether or not it is
        // locked, and an enabled one counts only when locked.
        if (e->QoSSettingLock == 1 && e->QoSSettingEnable == 1)
            locked += e->QoSVal;
        if (e->QoSSettingEnable == 0)
            reserved += e->QoSVal;
    });
    // Only the locked sum is held against the cap, and on overflow the previous remaining figure
    // is kept. The reserved sum can still bring the result below zero: 80 locked and 30 disabled
    // give -10 and status 0.
    if (list->MaxPercentageBW < locked)
        return QOS_ERR_OVERFLOW;
    list->MaxRemainingPercentageBW = (int16_t)(list->MaxPercentageBW - (locked + reserved));
    return 0;
}

// Shared frame of the two setters below, which differ in the function they hand in. An empty
// master list or a port without a valid list means there is nothing to set and gives 0, not an
// error.
static uint32_t set_adapter_list(const uint8_t *wwpn, uint32_t value, uint32_t (*apply)(QoSvPortList *, uint32_t))
{
    if (QoSListInitialized == 0)
        InitializeQoSList();
    if (wwpn == nullptr)
        return QOS_ERR_INVALID_REF;
    if (masterList.portCount == 0)
        return 0;
    QoSvPortList *l = GetPhysicalPortList(wwpn);
    return IsVirtualListValid(l) ? apply(l, value) : 0;
}

ZC_EXPORT uint32_t SetAdapterListQoSType(const uint8_t *wwpn, uint32_t type)
{
    return set_adapter_list(wwpn, type, SetListQoSType);
}

ZC_EXPORT uint32_t SetAdapterListQoSBwType(const uint8_t *wwpn, uint32_t type)
{
    return set_adapter_list(wwpn, type, SetListBwType);
}

// Sums.

ZC_EXPORT int16_t GetTotalPercentageBW(QoSvPortList *list, int16_t included)
{
    // The sum starts from the caller's figure, so a share can be tried out before it is stored in
    // an entry.
    int16_t total = included;
    if (list != nullptr)
        walk(list, [&](QoSvPortEntry *e) {
            if (e->QoSSettingEnable < QOS_ENABLE_OUTSIDE)
                total = (int16_t)(total + e->QoSVal);
        });
    return total;
}

// Looks at the lock alone, so disabled entries count here too, unlike in the sums of
// CalculateRemainingPercentageBW.
ZC_EXPORT int16_t GetUnlockedPercentBw(QoSvPortList *list)
{
    int16_t sum = 0;
    if (list != nullptr)
        walk(list, [&](QoSvPortEntry *e) {
            if (e->QoSSettingLock == 0)
                sum = (int16_t)(sum + e->QoSVal);
        });
    return sum;
}

ZC_EXPORT int16_t GetLockedPercentBw(QoSvPortList *list)
{
    int16_t sum = 0;
    if (list != nullptr)
        walk(list, [&](QoSvPortEntry *e) {
            if (e->QoSSettingLock == 1)
                sum = (int16_t)(sum + e->QoSVal);
        });
    return sum;
}

ZC_EXPORT uint8_t GetNumOfUnlockedPorts(QoSvPortList *list)
{
    uint8_t n = 0;
    if (list != nullptr)
        walk(list, [&](QoSvPortEntry *e) { n = (uint8_t)(n + (e->QoSSettingLock == 0)); });
    return n;
}

ZC_EXPORT uint32_t GetNumOfLockedPorts(QoSvPortList *list)
{
    uint32_t n = 0;
    if (list != nullptr)
        walk(list, [&](QoSvPortEntry *e) { n += e->QoSSettingLock == 1; });
    return n;
}

// The result is the number of unlocked entries other than the given one, not a sum of their
// shares.
ZC_EXPORT uint32_t GetUnlockedReservedPercentBw(const QoSvPortEntry *entry, QoSvPortList *list)
{
    uint32_t n = 0;
    if (list != nullptr && entry != nullptr)
        walk(list, [&](QoSvPortEntry *e) { n += e->QoSSettingLock == 0 && !same8(e->WWPN, entry->WWPN); });
    WEXOLogMessage(CORE_MSG_DEBUG, "GetUnlockedReservedPercentBw: Reserved BW=%d%%", n);
    return n;
}

// Shares.

ZC_EXPORT uint32_t SetPercentBwFor(QoSvPortEntry *entry, QoSvPortList *list, int32_t percent, uint32_t *changed)
{
    if (entry == nullptr || list == nullptr)
        return QOS_ERR_INVALID_REF;
    // Lowering a share takes nothing from anyone, so it is stored directly. An equal or higher
    // value goes through the steal below.
    if (entry->QoSVal > percent)
        return SetQoSValType(entry, list, percent);
    // A failed final store must not leave the others scaled and trimmed.
    std::vector<int16_t> before;
    walk(list, [&](QoSvPortEntry *e) { before.push_back(e->QoSVal); });
    uint32_t rc = StealPercentBwFor(entry, list, percent);
    if (rc != 0) {
        if (rc == QOS_ERR_OVERFLOW)
            WEXOLogMessage(CORE_MSG_DEBUG, "SetPercentBwFor: Percentage overflow error");
        return rc;
    }
    if (changed != nullptr)
        *changed = 1;
    // When shares had to be taken, the steal adjusted the other entries only; the entry's own new
    // share is stored here.
    rc = SetQoSValType(entry, list, percent);
    if (rc != 0) {
        size_t i = 0;
        // The same walk in the same order as the one that took the snapshot, so each value returns
        // to its own entry. The remaining figure is then derived again from the restored shares.
        walk(list, [&](QoSvPortEntry *e) {
            if (i < before.size())
                e->QoSVal = before[i++];
        });
        CalculateRemainingPercentageBW(list);
    }
    return rc;
}

ZC_EXPORT uint32_t StealPercentBwFor(QoSvPortEntry *entry, QoSvPortList *list, int32_t percent)
{
    if (entry == nullptr)
        return QOS_ERR_INVALID_REF;
    // Refreshes the remaining figure used below and also catches a null list before it is
    // dereferenced.
    uint32_t rc = CalculateRemainingPercentageBW(list);
    if (rc != 0)
        return rc;
    // The remaining figure leaves out unlocked shares, so it is the most this vPort could get if
    // every other unlocked one gave up all of its share.
    if (list->MaxRemainingPercentageBW < percent) {
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "StealPercentBwFor: Overflow error, NewQoSVal=%d, vPortList->MaxRemainingPercentageBW=%d, "
                       "vPort->QoSVal=%d",
                       percent, list->MaxRemainingPercentageBW, entry->QoSVal);
        return QOS_ERR_OVERFLOW;
    }
    int16_t unlocked = GetUnlockedPercentBw(list);
    // The part of the cap nobody holds yet. With 20 locked, this entry at 30 and another at 40,
    // remaining is 80, unlocked 70 and headroom 10. A request for 45 makes steal 35 and others 40,
    // so the factor is 0 and the trimming in StealPercentFromOthers does the work.
    int16_t headroom = (int16_t)(list->MaxRemainingPercentageBW - unlocked);
    if (percent <= headroom)
        return SetQoSValType(entry, list, percent);
    int32_t steal = percent - headroom;
    int16_t others = (int16_t)(unlocked - entry->QoSVal);
    // An integer quotient: 0 while the steal is below the others' sum.
    float factor = others == 0 ? 0.0f : (float)(steal / others);
    return StealPercentFromOthers(entry, list, percent, factor);
}

// Sorts by share, largest first, and by higher id among equals. The share is weighted by 256 so
// that ids below 256 cannot outweigh it: 20 % with id 7 gives 5127 and goes before id 3 with 5123.
ZC_EXPORT int CompareBw(const void *a, const void *b)
{
    const QoSBwCandidate *x = static_cast<const QoSBwCandidate *>(a);
    const QoSBwCandidate *y = static_cast<const QoSBwCandidate *>(b);
    return (int)(((int32_t)y->Percent * 256 + y->vPortId) - ((int32_t)x->Percent * 256 + x->vPortId));
}

// Makes room in two steps: first it scales the other unlocked, enabled shares by the factor, then
// it trims single points until the total fits. The entry's own share is read but not written; the
// caller stores it afterwards.
ZC_EXPORT uint32_t StealPercentFromOthers(QoSvPortEntry *entry, QoSvPortList *list, int32_t percent, float factor)
{
    if (entry == nullptr || list == nullptr)
        return 0;
    walk(list, [&](QoSvPortEntry *e) {
        if (e->QoSSettingLock != 0 || e->QoSSettingEnable != 1 || same8(e->WWPN, entry->WWPN) || e->QoSVal <= 0)
            return;
        // A factor of 0 keeps the shares and 1 takes them entirely. Above 1 the product turns
        // negative, which the clamp below brings back to 0. Rounding is to the nearest whole
        // percent.
        double v = (double)((float)e->QoSVal * (1.0f - factor));
        int32_t r = v >= 0 ? (int32_t)(v + 0.5) : (int32_t)(v - 0.5);
        e->QoSVal = (int16_t)(r < 0 ? 0 : r);
    });
    // The total as it will be after the raise: the new share is counted in and the entry's old one
    // taken out. In the case of 20 locked, 40 elsewhere and a raise from 30 to 45 this gives 105,
    // so 5 points must go.
    int16_t total = (int16_t)(GetTotalPercentageBW(list, (int16_t)percent) - entry->QoSVal);
    if (total <= list->MaxPercentageBW)
        return 0;
    std::vector<QoSBwCandidate> cands;
    walk(list, [&](QoSvPortEntry *e) {
        if (e->QoSSettingLock == 0 && !same8(e->WWPN, entry->WWPN))
            cands.push_back({e->vPortId, e->QoSVal});
    });
    if (!cands.empty())
        qsort(cands.data(), cands.size(), sizeof(QoSBwCandidate), CompareBw);
    auto candidate = [&](const QoSvPortEntry *e) {
        for (const QoSBwCandidate &c : cands)
            if (c.vPortId == e->vPortId)
                return true;
        return false;
    };
    while (list->MaxPercentageBW < total) {
        bool took = false;
        // Each round takes at most one point from each candidate, which spreads the loss. With 5
        // points to find, shares of 20, 10 and 3 become 18, 8 and 2.
        for (QoSvPortEntry *e = list->pHead; e != nullptr; e = e->pNext) {
            if (same8(e->WWPN, entry->WWPN) || !candidate(e) || e->QoSSettingLock != 0)
                continue;
            // The total is tested again for each entry, so the trimming stops exactly at the cap
            // in the middle of a round.
            if (e->QoSVal > 0 && total > list->MaxPercentageBW) {
                e->QoSVal--;
                total--;
                took = true;
            }
        }
        // Without this exit the loop would not end once all candidates are at 0 and the total is
        // still above the cap.
        if (!took)
            break; // nothing left to take
    }
    return 0;
}

ZC_EXPORT int32_t GetMaxQoSBandWidthValue(const uint8_t *wwpn, uint32_t type)
{
    if (type == QOS_NOT_GIVEN)
        return 0;
    if (QoSListInitialized == 0)
        InitializeQoSList();
    QoSvPortList *l = GetVirtualPortList(wwpn);
    QoSvPortEntry *e = GetVirtualPort(wwpn);
    if (l == nullptr || e == nullptr || type != QOS_BY_BANDWIDTH)
        return 0;
    // Asking for the maximum also resets the list's cap to 100, replacing one set by
    // SetMaxPercentageBW.
    l->MaxPercentageBW = 100;
    if (CalculateRemainingPercentageBW(l) == 0)
        return l->MaxRemainingPercentageBW;
    return l->MaxPercentageBW - GetLockedPercentBw(l);
}
