/*
 * Checks how the SCM fields of a port or a target become display texts and a status in
 * PrvdrFormatPortPLWT and PrvdrFormatTargetPLWT. Devices are built in memory and the feature query
 * is passed in as a function, so a test picks on, off or failing without a library; one call goes
 * through KRBN_FC_PRVDR_GetPortPLWTStatsDetails instead. Status and texts are separate results: a
 * refusal fills the texts with N/A, a feature that is off fills them with Unknown, and a failing
 * query returns its status beside normal texts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device.h"

namespace {

// Feature queries of the PLWT setting.
ZeltaStatus featureOn(ZeltaDevice *, uint8_t *enabled)
{
    *enabled = 1;
    return 0;
}
// The query itself succeeds here; the 503 in the tests comes from the value 0, not from the
// status.
ZeltaStatus featureOff(ZeltaDevice *, uint8_t *enabled)
{
    *enabled = 0;
    return 0;
}
// Leaves the switch unwritten, so the caller has only the status 2 to go by.
ZeltaStatus featureFails(ZeltaDevice *, uint8_t *)
{
    return 2;
}

// A 64G port whose driver supports SCM (version 1) on a fabric that accepted it.
std::unique_ptr<ZeltaDevice> scmPort(bool v2 = false)
{
    auto d = makeDevice(ZDEV_64G_T1);
    // One bit or the other, not both: bit 23 brings the event details, bit 26 the current state
    // and the Yes/No texts.
    d->DeviceDriverProperty.DriverAttributes = v2 ? (1u << 26) : (1u << 23);
    d->DevicePortProperty.ScmFabricConnection = 1;
    return d;
}

// With bit 23 alone the port shows its event details, while the fields of the newer driver read
// N/A.
TEST(PortCongestion, DriverWithoutScmr)
{
    auto d = scmPort();
    DevicePortProperty &p = d->DevicePortProperty;
    // 6 has the bits 2 and 4 set, yet a port names just one kind, Delivery; a target with the same
    // 6 lists both.
    p.ScmCurrentEvents = 6;
    p.ScmSecondsSinceLastEvent = 42;
    p.ScmLinkIntegrityEventType = 2;
    p.ScmLinkIntegrityThreshold = 500;
    p.ScmDeliveryReason = 15;
    p.ScmCongestionEventType = 3;
    p.ScmCongestionEventPeriod = 100;
    // 0xF7 reads Alarm; ScmrDriver has 0xF1, which reads Warning.
    p.ScmCongestionSeverity = 0xF7;
    p.ScmFabricConnection = 3;
    TSSR_ZELTA_PLWT_TEXTS t;
    EXPECT_EQ(0u, PrvdrFormatPortPLWT(d.get(), featureOn, &t));
    EXPECT_STREQ("Delivery", t.LastEventKind);
    EXPECT_STREQ("42", t.SecondsSinceLastEvent);
    EXPECT_STREQ("Loss-of-Synchronization", t.LinkIntegrityEventType);
    EXPECT_STREQ("500 (ms)", t.LinkIntegrityEventThreshold);
    EXPECT_STREQ("Device Specific", t.DeliveryReasonCode);
    EXPECT_STREQ("Oversubscription", t.CongestionEventType);
    EXPECT_STREQ("100 (ms)", t.CongestionEventPeriod);
    EXPECT_STREQ("Alarm", t.CongestionSeverity);
    EXPECT_STREQ("RDF Completed (Brocade)", t.FabricConnectionFlags);
    EXPECT_STREQ("N/A", t.CongestionCurrentState);
    EXPECT_STREQ("N/A", t.LinkIntegrityEvents);
    EXPECT_STREQ("N/A", t.DeliveryNotificationEvents);

    // Codes without a text give N/A. The meaning is the port's own: a target reads event 8 as Peer
    // Congestion and reason 7 as Reserved.
    p.ScmDeliveryReason = 7;
    p.ScmCurrentEvents = 8; // no known bit
    PrvdrFormatPortPLWT(d.get(), featureOn, &t);
    EXPECT_STREQ("N/A", t.DeliveryReasonCode);
    EXPECT_STREQ("N/A", t.LastEventKind);
}

// The reverse of the test above: with bit 26 the state and the Yes/No texts appear and the event
// details are held back.
TEST(PortCongestion, ScmrDriver)
{
    auto d = scmPort(true);
    DevicePortProperty &p = d->DevicePortProperty;
    p.ScmCurrentState = 1;
    p.ScmLinkIntegrityEvents = 1;
    p.ScmDeliveryEvents = 0;
    p.ScmCongestionSeverity = 0xF1;
    p.ScmSecondsSinceLastEvent = 7;
    // Set so that the N/A below comes from the driver's kind and not from an empty field; with bit
    // 23 the same 2 reads Loss-of-Synchronization.
    p.ScmLinkIntegrityEventType = 2;
    TSSR_ZELTA_PLWT_TEXTS t;
    EXPECT_EQ(0u, PrvdrFormatPortPLWT(d.get(), featureOn, &t));
    EXPECT_STREQ("Congested", t.CongestionCurrentState);
    EXPECT_STREQ("Yes", t.LinkIntegrityEvents);
    EXPECT_STREQ("No", t.DeliveryNotificationEvents);
    EXPECT_STREQ("Warning", t.CongestionSeverity);
    EXPECT_STREQ("7", t.SecondsSinceLastEvent);
    EXPECT_STREQ("N/A", t.LinkIntegrityEventType);
    EXPECT_STREQ("RDF Completed", t.FabricConnectionFlags);
}

TEST(PortCongestion, FabricFlagTexts)
{
    // Bit 0 decides between completed and rejected, so 2 is still a reject. Bit 1 adds Brocade and
    // bit 2 Cisco, and Brocade wins when both are set: 7 is 1 + 2 + 4 and reads Brocade.
    struct {
        uint8_t flags;
        const char *text;
    } cases[] = {{0, "RDF Reject"},
                 {2, "RDF Reject"},
                 {1, "RDF Completed"},
                 {3, "RDF Completed (Brocade)"},
                 {5, "RDF Completed (Cisco)"},
                 {7, "RDF Completed (Brocade)"}};
    for (const auto &c : cases) {
        auto d = scmPort();
        d->DevicePortProperty.ScmFabricConnection = c.flags;
        TSSR_ZELTA_PLWT_TEXTS t;
        PrvdrFormatPortPLWT(d.get(), featureOn, &t);
        // The cast makes the flags print as a number; a uint8_t would go to the stream as a
        // character.
        EXPECT_STREQ(c.text, t.FabricConnectionFlags) << int(c.flags);
    }
}

TEST(PortCongestion, RefusalsAndFeatureSwitch)
{
    TSSR_ZELTA_PLWT_TEXTS t;
    auto old = makeDevice(ZDEV_16G_A);
    EXPECT_EQ(113u, PrvdrFormatPortPLWT(old.get(), featureOn, &t));
    EXPECT_STREQ("N/A", t.CongestionSeverity);

    // The family is accepted here, so the 29 comes from the interface type 3 alone.
    auto vport = scmPort();
    vport->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(29u, PrvdrFormatPortPLWT(vport.get(), featureOn, &t));

    auto d = scmPort();
    EXPECT_EQ(503u, PrvdrFormatPortPLWT(d.get(), featureOff, &t));
    const char *texts[] = {t.CongestionCurrentState,      t.LastEventKind,        t.LinkIntegrityEventType,
                           t.LinkIntegrityEventThreshold, t.DeliveryReasonCode,   t.CongestionEventType,
                           t.CongestionEventPeriod,       t.CongestionSeverity,   t.FabricConnectionFlags,
                           t.LinkIntegrityEvents,         t.DeliveryNotificationEvents};
    for (const char *s : texts)
        EXPECT_STREQ("Unknown", s);
    // The seconds are a number in text form, so they fall back to 0 and not to Unknown.
    EXPECT_STREQ("0", t.SecondsSinceLastEvent);

    // A failing query still gives the texts, and its status.
    d->DevicePortProperty.ScmCurrentEvents = 0;
    EXPECT_EQ(2u, PrvdrFormatPortPLWT(d.get(), featureFails, &t));
    // No event at all reads None, unlike an unknown bit, which reads N/A.
    EXPECT_STREQ("None", t.LastEventKind);

    // Kind 25 outside both families is refused by the family check.
    auto b1x = makeDevice(ZDEV_32G_B1X);
    EXPECT_EQ(113u, PrvdrFormatPortPLWT(b1x.get(), featureOn, &t));

    // The library finds no such port in its device list (2): the texts come all the same.
    EXPECT_EQ(2u, KRBN_FC_PRVDR_GetPortPLWTStatsDetails(d.get(), &t));
    // The text follows from the flag 1 that scmPort set, so it was read from the device passed in.
    EXPECT_STREQ("RDF Completed", t.FabricConnectionFlags);
}

// A target with a name and the port id 01:00:EF; its SCM fields are zero, so a test sets only what
// it looks at.
ZeltaTarget makeTarget()
{
    ZeltaTarget t;
    memset(&t, 0, sizeof t);
    const uint8_t wwpn[8] = {0x50, 0x06, 0x01, 0x60, 0x3b, 0x20, 0x19, 0x7a};
    memcpy(t.DiscTargetProperty.WWPN, wwpn, 8);
    t.DiscTargetProperty.WWNN[0] = 0x50;
    t.DiscTargetProperty.PortId[0] = 0x01;
    t.DiscTargetProperty.PortId[2] = 0xEF;
    return t;
}

TEST(TargetCongestion, LastEventWords)
{
    // The bits 2, 4 and 8 name Delivery, Link Integrity and Peer Congestion, joined in that order:
    // 12 is 4 + 8 and gives the last two. Bit 1 has no name, so 1 alone gives N/A, while 0 gives
    // None.
    struct {
        uint16_t events;
        const char *text;
    } cases[] = {{0, "None"},
                 {1, "N/A"},
                 {2, "Delivery"},
                 {6, "Delivery, Link Integrity"},
                 {12, "Link Integrity, Peer Congestion"},
                 {14, "Delivery, Link Integrity, Peer Congestion"},
                 {8, "Peer Congestion"}};
    auto d = scmPort();
    for (const auto &c : cases) {
        ZeltaTarget target = makeTarget();
        target.DiscTargetProperty.ScmCurrentEvents = c.events;
        TSSR_ZELTA_TARGET_PLWT_STATE s;
        EXPECT_EQ(0u, PrvdrFormatTargetPLWT(d.get(), &target, featureOn, &s));
        EXPECT_STREQ(c.text, s.LastEvent) << c.events;
        // The target's name and port id are copied along with the texts, so a caller can tell
        // whose state it holds.
        EXPECT_EQ(0, memcmp(target.DiscTargetProperty.WWPN, s.PortName, 8));
        EXPECT_EQ(0xEF, s.PortID[2]);
    }
}

TEST(TargetCongestion, Texts)
{
    auto d = scmPort();
    ZeltaTarget target = makeTarget();
    DiscTargetProperty &tp = target.DiscTargetProperty;
    tp.ScmLinkIntegrityEvents = 1;
    tp.ScmSecondsSinceLastEvent = 3;
    tp.ScmCurrentState = 0;
    tp.ScmLinkIntegrityEventType = 15;
    tp.ScmLinkIntegrityThreshold = 20;
    tp.ScmDeliveryReason = 15;
    tp.ScmCongestionEventType = 1;
    tp.ScmCongestionEventPeriod = 30;
    tp.ScmV2Word = 0x0203; // throttling active, lane fast
    TSSR_ZELTA_TARGET_PLWT_STATE s;
    EXPECT_EQ(0u, PrvdrFormatTargetPLWT(d.get(), &target, featureOn, &s));
    EXPECT_STREQ("Yes", s.LinkIntegrityEvents);
    EXPECT_STREQ("3", s.SecondsSinceLastEvent);
    EXPECT_STREQ("Healthy", s.CurrentState);
    EXPECT_STREQ("Device Specific", s.LinkIntegrityEventType);
    EXPECT_STREQ("20 (ms)", s.LinkIntegrityEventThreshold);
    // Reason 15 is Reserved for a target, though the port formatter calls it Device Specific.
    EXPECT_STREQ("Reserved", s.DeliveryReasonCodeType);
    EXPECT_STREQ("Lost Credit", s.PeerCongestionEventType);
    EXPECT_STREQ("30 (ms)", s.PeerCongestionEventPeriod);
    EXPECT_STREQ("Fast", s.VirtualLane);
    EXPECT_STREQ("Active", s.IOThrottling);

    tp.ScmDeliveryReason = 7;
    tp.ScmV2Word = 0;
    // Added with |= to keep bit 23, as a port without driver attributes is refused with 118. With
    // these bits a word of 0 reads Disabled for throttling; without them a zero high byte reads
    // None, as on the 32G port below.
    d->DeviceDriverProperty.DriverAttributes |= (1u << 30) | (1u << 31);
    PrvdrFormatTargetPLWT(d.get(), &target, featureOn, &s);
    EXPECT_STREQ("Reserved", s.DeliveryReasonCodeType);
    EXPECT_STREQ("Non-Operational", s.VirtualLane);
    EXPECT_STREQ("Disabled", s.IOThrottling);

    // Lanes are a 64G matter; a 32G port shows N/A.
    auto fenok = makeDevice(ZDEV_32G_F1);
    fenok->DeviceDriverProperty.DriverAttributes = 1u << 23;
    fenok->DevicePortProperty.ScmFabricConnection = 1;
    // The low byte 3 read Fast on the 64G port above.
    tp.ScmV2Word = 0x0003;
    EXPECT_EQ(0u, PrvdrFormatTargetPLWT(fenok.get(), &target, featureOn, &s));
    EXPECT_STREQ("N/A", s.VirtualLane);
    EXPECT_STREQ("None", s.IOThrottling);
}

TEST(TargetCongestion, ChecksInOrder)
{
    ZeltaTarget target = makeTarget();
    TSSR_ZELTA_TARGET_PLWT_STATE s;

    // The feature switch comes first, before the family check.
    auto old = makeDevice(ZDEV_16G_A);
    EXPECT_EQ(503u, PrvdrFormatTargetPLWT(old.get(), &target, featureOff, &s));
    EXPECT_STREQ("Unknown", s.CurrentState);
    EXPECT_STREQ("Unknown", s.IOThrottling);
    EXPECT_STREQ("0", s.SecondsSinceLastEvent);

    // The same device with the switch on now gets as far as the family check, and the texts change
    // from Unknown to N/A.
    EXPECT_EQ(113u, PrvdrFormatTargetPLWT(old.get(), &target, featureOn, &s));
    EXPECT_STREQ("N/A", s.CurrentState);

    auto vport = scmPort();
    vport->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(29u, PrvdrFormatTargetPLWT(vport.get(), &target, featureOn, &s));

    // A rejected fabric connection stops a target with 301, whereas the port formatter has the
    // text RDF Reject for the same flag 0.
    auto rejected = scmPort();
    rejected->DevicePortProperty.ScmFabricConnection = 0;
    EXPECT_EQ(301u, PrvdrFormatTargetPLWT(rejected.get(), &target, featureOn, &s));

    // The fabric flag is still 1, so only the missing driver attributes can cause the 118.
    auto noDriver = scmPort();
    noDriver->DeviceDriverProperty.DriverAttributes = 0;
    EXPECT_EQ(118u, PrvdrFormatTargetPLWT(noDriver.get(), &target, featureOn, &s));
    EXPECT_STREQ("N/A", s.LastEvent);

    auto d = scmPort();
    EXPECT_EQ(2u, PrvdrFormatTargetPLWT(d.get(), &target, featureFails, &s));
    EXPECT_STREQ("None", s.LastEvent);
}

} // namespace
