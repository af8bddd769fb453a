// Congestion texts of a port and of one of its targets, from the SAN
// congestion management fields the driver keeps in the device records.
#include "prvdr.h"
#include "prvdr_list.h"

#include <cstring>

using namespace krbn_prvdr;
using namespace prvdr_list;

namespace {

// Feature number handed to CheckFeatureSupport, where a result of zero is treated as supported.
constexpr uint8_t kFeatureCongestion = 6;

// Codes 0 to 6 index the table directly and 15 is the device-specific code. Anything else, such as
// 9, reads "Reserved", so the result is never null.
const char *linkIntegrityText(uint32_t v)
{
    static const char *const texts[7] = {"Unknown",
                                         "Link Failure",
                                         "Loss-of-Synchronization",
                                         "Loss-of-Signal",
                                         "Primitive Sequence Protocol Error",
                                         "Invalid Transmission Word",
                                         "Invalid CRC"};
    if (v < 7)
        return texts[v];
    return v == 15 ? "Device Specific" : "Reserved";
}

// Works like linkIntegrityText with a shorter table: 0 to 3 are named, 15 is device specific, and
// 4 to 14 are reserved along with anything above 15.
const char *congestionText(uint32_t v)
{
    static const char *const texts[4] = {"Clear", "Lost Credit", "Credit Stall", "Oversubscription"};
    if (v < 4)
        return texts[v];
    return v == 15 ? "Device Specific" : "Reserved";
}

const char *severityText(uint8_t v)
{
    switch (v) {
    case 0xF1:
        return "Warning";
    case 0xF7:
        return "Alarm";
    case 0:
        return "None";
    default:
        return "Reserved";
    }
}

const char *stateText(uint8_t v)
{
    return v == 0 ? "Healthy" : v == 1 ? "Congested" : "Unknown";
}

const char *yesNo(uint8_t flag)
{
    return flag != 0 ? "Yes" : "No";
}

// The array reference supplies the field size, so the texts cannot be passed as bare pointers. A
// value of 500 gives "500 (ms)".
template <size_t N>
void putMs(char (&field)[N], uint32_t ms)
{
    KRBN_FC_PRVDR_Snprintf(field, N, 0, "%u (ms)", ms);
}

template <size_t N>
void putCount(char (&field)[N], uint32_t n)
{
    KRBN_FC_PRVDR_Snprintf(field, N, 0, "%u", n);
}

bool isVirtualPort(const ZeltaDevice *dev)
{
    return dev->DeviceNodeProperty.PortInterfaceType == 3;
}

// Gives one text to all the fields PrvdrFormatPortPLWT may set. That function skips fields in some
// branches and counts on this default, so a field it starts to write should be added here too.
void fillPort(TSSR_ZELTA_PLWT_TEXTS *t, const char *text)
{
    put(t->CongestionCurrentState, text);
    put(t->LastEventKind, text);
    put(t->SecondsSinceLastEvent, text);
    put(t->LinkIntegrityEventType, text);
    put(t->LinkIntegrityEventThreshold, text);
    put(t->DeliveryReasonCode, text);
    put(t->CongestionEventType, text);
    put(t->CongestionEventPeriod, text);
    put(t->CongestionSeverity, text);
    put(t->FabricConnectionFlags, text);
    put(t->LinkIntegrityEvents, text);
    put(t->DeliveryNotificationEvents, text);
}

// Does the same for a target, but leaves NodeName, PortName and PortID alone.
// PrvdrFormatTargetPLWT fills those before a possible second call, and they must survive it.
void fillTarget(TSSR_ZELTA_TARGET_PLWT_STATE *s, const char *text)
{
    put(s->CurrentState, text);
    put(s->LastEvent, text);
    put(s->SecondsSinceLastEvent, text);
    put(s->LinkIntegrityEventType, text);
    put(s->LinkIntegrityEventThreshold, text);
    put(s->DeliveryReasonCodeType, text);
    put(s->PeerCongestionEventType, text);
    put(s->PeerCongestionEventPeriod, text);
    put(s->LinkIntegrityEvents, text);
    put(s->VirtualLane, text);
    put(s->IOThrottling, text);
}

// Adds one event word to the last-event text, joined by ", ".
void addEvent(char (&field)[128], const char *word)
{
    // "N/A" left by fillTarget counts as no event yet and is replaced, so the joined text never
    // starts with "N/A, ".
    if (field[0] == '\0' || strcmp(field, "N/A") == 0) {
        put(field, word);
        return;
    }
    KRBN_FC_PRVDR_StrCat(field, sizeof field, ", ");
    KRBN_FC_PRVDR_StrCat(field, sizeof field, word);
}

} // namespace

bool PrvdrInPlwtFamilies(const ZeltaDevice *dev)
{
    return isBrandolHBA(dev) != 0 || isFenokHBA(dev) != 0 || isTulpHBA(dev) != 0;
}

// Turns the congestion fields of a port into texts. They are set to "N/A" as soon as t is known to
// be valid, so each later early return leaves readable texts. The checks run from device to family
// to virtual port before the feature query is made.
KRBN_FC_PRVDR_STATUS PrvdrFormatPortPLWT(const ZeltaDevice *dev, PrvdrPlwtQuery query, TSSR_ZELTA_PLWT_TEXTS *t)
{
    if (t == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    fillPort(t, "N/A");
    if (dev == nullptr)
        return KRBN_FC_PRVDR_NO_HBA;
    if (!PrvdrInPlwtFamilies(dev))
        return KRBN_FC_PRVDR_OPTION_UNSUPPORTED;
    if (isVirtualPort(dev))
        return KRBN_FC_PRVDR_VIRTUAL_PORT;

    uint8_t enabled = 0;
    // A failed query does not stop the texts; its status is the result.
    const ZeltaStatus feature = query(const_cast<ZeltaDevice *>(dev), &enabled);
    // Only a successful query that reports the feature as off ends here. The texts then read
    // "Unknown" with zero seconds, which sets a disabled feature apart from an unsupported one
    // with its "N/A".
    if (feature == 0 && enabled != 1) {
        fillPort(t, "Unknown");
        put(t->SecondsSinceLastEvent, "0");
        return KRBN_FC_PRVDR_PLWT_DISABLED;
    }
    if (CheckFeatureSupport(dev, kFeatureCongestion) != 0)
        return KRBN_FC_PRVDR_OPTION_UNSUPPORTED;

    const uint8_t flags = CoreGetSanCongMgmtFabricConnectionMode(dev);
    const DevicePortProperty &p = dev->DevicePortProperty;
    // The two driver generations fill different texts. With version 2 the state, the yes/no event
    // flags and the severity are set, while the last event kind and the event types, threshold and
    // period keep "N/A". With the older driver it is the state and the yes/no flags that keep it.
    if (CoreIsDriverWithSanCongMgmtV2Support(dev)) {
        put(t->CongestionCurrentState, stateText(p.ScmCurrentState));
        put(t->LinkIntegrityEvents, yesNo(p.ScmLinkIntegrityEvents));
        put(t->DeliveryNotificationEvents, yesNo(p.ScmDeliveryEvents));
        put(t->CongestionSeverity, severityText(p.ScmCongestionSeverity));
        putCount(t->SecondsSinceLastEvent, p.ScmSecondsSinceLastEvent);
    } else {
        // One event is named even if several bits are set, and the lowest tested bit wins: 6 has
        // the delivery and link integrity bits and reads "Delivery". A value with none of the
        // three bits, such as 8, leaves "N/A".
        const uint16_t events = p.ScmCurrentEvents;
        if (events == 0)
            put(t->LastEventKind, "None");
        else if (events & 1)
            put(t->LastEventKind, "Congestion");
        else if (events & 2)
            put(t->LastEventKind, "Delivery");
        else if (events & 4)
            put(t->LastEventKind, "Link Integrity");
        putCount(t->SecondsSinceLastEvent, p.ScmSecondsSinceLastEvent);
        put(t->LinkIntegrityEventType, linkIntegrityText(p.ScmLinkIntegrityEventType));
        putMs(t->LinkIntegrityEventThreshold, p.ScmLinkIntegrityThreshold);
        // There is no default case, so a reason code outside 0, 1, 2 and 15 keeps the "N/A" set at
        // the start.
        switch (p.ScmDeliveryReason) {
        case 0:
            put(t->DeliveryReasonCode, "Unknown");
            break;
        case 1:
            put(t->DeliveryReasonCode, "Timeout");
            break;
        case 2:
            put(t->DeliveryReasonCode, "Unable to Route");
            break;
        case 15:
            put(t->DeliveryReasonCode, "Device Specific");
            break;
        }
        put(t->CongestionEventType, congestionText(p.ScmCongestionEventType));
        putMs(t->CongestionEventPeriod, p.ScmCongestionEventPeriod);
        put(t->CongestionSeverity, severityText(p.ScmCongestionSeverity));
    }
    // Bit 0 decides between reject and completed, and the other bits count only when it is set: 6
    // reads "RDF Reject". Bit 1 is tested before bit 2, so 7 gives the bit 1 text, and 1 alone
    // gives the plain "RDF Completed".
    if ((flags & 1) == 0)
        put(t->FabricConnectionFlags, "RDF Reject");
    else if (flags & 2)
        put(t->FabricConnectionFlags, "RDF Completed (Brocade)");
    else if (flags & 4)
        put(t->FabricConnectionFlags, "RDF Completed (Cisco)");
    else
        put(t->FabricConnectionFlags, "RDF Completed");
    // The query's status is returned even though the texts are filled, so a nonzero result does
    // not by itself mean that the texts are empty.
    return feature;
}

// Formats the congestion state of one target, taking the event values from the target and the
// driver attributes from the port's device. The feature query comes before the family and virtual
// port checks, so a port with the feature off reports that first, unlike in PrvdrFormatPortPLWT.
KRBN_FC_PRVDR_STATUS PrvdrFormatTargetPLWT(const ZeltaDevice *dev, const ZeltaTarget *target, PrvdrPlwtQuery query,
                                           TSSR_ZELTA_TARGET_PLWT_STATE *s)
{
    if (s == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    fillTarget(s, "N/A");
    if (dev == nullptr || target == nullptr)
        return KRBN_FC_PRVDR_NO_HBA;
    const DiscTargetProperty &tp = target->DiscTargetProperty;
    // The names are copied before the feature checks, so the caller can identify the target even
    // when a later check fails. The sizes are those of the destination fields, which the source
    // arrays must at least match.
    memcpy(s->NodeName, tp.WWNN, sizeof s->NodeName);
    memcpy(s->PortName, tp.WWPN, sizeof s->PortName);
    memcpy(s->PortID, tp.PortId, sizeof s->PortID);

    uint8_t enabled = 0;
    const ZeltaStatus feature = query(const_cast<ZeltaDevice *>(dev), &enabled);
    if (feature == 0 && enabled != 1) {
        fillTarget(s, "Unknown");
        put(s->SecondsSinceLastEvent, "0");
        return KRBN_FC_PRVDR_PLWT_DISABLED;
    }
    if (!PrvdrInPlwtFamilies(dev))
        return KRBN_FC_PRVDR_OPTION_UNSUPPORTED;
    if (isVirtualPort(dev))
        return KRBN_FC_PRVDR_VIRTUAL_PORT;
    // A connection mode with no bit set at all ends the call here; the single bits are not looked
    // at as they are for a port.
    if (CoreGetSanCongMgmtFabricConnectionMode(dev) == 0)
        return KRBN_FC_PRVDR_SCM_FABRIC_UNAVAILABLE;
    // Either driver generation is enough, since the target texts below are filled the same way for
    // both.
    if (!CoreIsDriverWithSanCongMgmtV2Support(dev) && !CoreIsDriverWithSanCongMgmtSupport(dev))
        return KRBN_FC_PRVDR_DRIVER_UNSUPPORTED;
    if (CheckFeatureSupport(dev, kFeatureCongestion) != 0)
        return KRBN_FC_PRVDR_OPTION_UNSUPPORTED;

    put(s->LinkIntegrityEvents, yesNo(tp.ScmLinkIntegrityEvents));
    putCount(s->SecondsSinceLastEvent, tp.ScmSecondsSinceLastEvent);
    put(s->CurrentState, stateText(tp.ScmCurrentState));

    const uint16_t events = tp.ScmCurrentEvents;
    if (events == 0)
        put(s->LastEvent, "None");
    // This put replaces the field and the later events append to it, so delivery has to stay
    // first. A value of 14 gives "Delivery, Link Integrity, Peer Congestion", and 12 gives "Link
    // Integrity, Peer Congestion".
    if (events & 2)
        put(s->LastEvent, "Delivery");
    if (events & 4)
        addEvent(s->LastEvent, "Link Integrity");
    if (events & 8)
        addEvent(s->LastEvent, "Peer Congestion");

    put(s->LinkIntegrityEventType, linkIntegrityText(tp.ScmLinkIntegrityEventType));
    putMs(s->LinkIntegrityEventThreshold, tp.ScmLinkIntegrityThreshold);
    switch (tp.ScmDeliveryReason) {
    case 0:
        put(s->DeliveryReasonCodeType, "Unknown");
        break;
    case 1:
        put(s->DeliveryReasonCodeType, "Timeout");
        break;
    case 2:
        put(s->DeliveryReasonCodeType, "Unable to Route");
        break;
    // Codes without a name read "Reserved" here, where the port's version of this switch leaves
    // "N/A".
    default:
        put(s->DeliveryReasonCodeType, "Reserved");
        break;
    }
    put(s->PeerCongestionEventType, congestionText(tp.ScmCongestionEventType));
    putMs(s->PeerCongestionEventPeriod, tp.ScmCongestionEventPeriod);

    // The target's lane state in the low byte of its version-2 word, its
    // throttling state in the high byte.
    const uint8_t lane = static_cast<uint8_t>(tp.ScmV2Word & 0xFF);
    // A word of 0x0203 splits into lane 3, "Fast" on adapters that report lanes, and throttle 2,
    // "Active".
    const uint8_t throttle = static_cast<uint8_t>(tp.ScmV2Word >> 8);
    const uint32_t attributes = dev->DeviceDriverProperty.DriverAttributes;
    // Lanes are reported for this one family, and others keep "N/A". A lane value outside 1 to 3
    // is settled by bit 30 of the driver attributes: set means "Non-Operational", clear means
    // "N/A".
    if (isTulpHBA(dev)) {
        switch (lane) {
        case 1:
            put(s->VirtualLane, "Slow");
            break;
        case 2:
            put(s->VirtualLane, "Normal");
            break;
        case 3:
            put(s->VirtualLane, "Fast");
            break;
        default:
            put(s->VirtualLane, (attributes >> 30) & 1 ? "Non-Operational" : "N/A");
            break;
        }
    }
    // Unlike the lane, throttling is set for each family that gets this far. For values other than
    // 1 and 2, bit 31 of the driver attributes chooses between "Disabled" and "None".
    if (throttle == 1)
        put(s->IOThrottling, "None");
    else if (throttle == 2)
        put(s->IOThrottling, "Active");
    else
        put(s->IOThrottling, (attributes >> 31) & 1 ? "Disabled" : "None");
    return feature;
}

// Runs the port formatter with ZELTA_IsPLWTFeatureEnabled as its query. Null arguments are left to
// the formatter, which answers them with a status.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortPLWTStatsDetails(const ZeltaDevice *device, TSSR_ZELTA_PLWT_TEXTS *texts)
{
    PRVDR_ENTER();
    KRBN_FC_PRVDR_STATUS status = PrvdrFormatPortPLWT(device, ZELTA_IsPLWTFeatureEnabled, texts);
    PRVDR_EXIT();
    return status;
}

// The target counterpart: a null state gives the invalid-parameter status, and a null device or
// target gives the no-HBA status with the texts at "N/A".
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetPLWTStatsDetails(const ZeltaDevice *device, const ZeltaTarget *target,
                                                            TSSR_ZELTA_TARGET_PLWT_STATE *state)
{
    PRVDR_ENTER();
    KRBN_FC_PRVDR_STATUS status = PrvdrFormatTargetPLWT(device, target, ZELTA_IsPLWTFeatureEnabled, state);
    PRVDR_EXIT();
    return status;
}
