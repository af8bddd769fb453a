// Diagnostics through the provider over a tree built in the test: the
// checks of a test's settings by chip kind, the names accepted for the ELS
// echo, the D-Port texts and measurements, the refusals that still name the
// port, and the link status copy.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include <cstring>
#include <string>

#include "library_double.h"

namespace {

using libdouble::Tree;

constexpr uint8_t kWwpn[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x66, 0x01};
constexpr uint8_t kTargetWwpn[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0x66, 0x01};
constexpr uint8_t kFabricWwpn[8] = {0x10, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x00, 0x01};

// Holds a tree with one port for the tests that need it. TearDown drops the hooks while the tree
// still exists, as members are destroyed only after it has run.
class Diagnostics : public ::testing::Test {
protected:
    void TearDown() override { libdouble::reset(); }

    // Builds an adapter with one port of the given device id, handle 7 and instance 3, and
    // installs the tree so that calls which look a port up by handle can find it. The instance
    // comes back later as AdapterNumber.
    ProtocolEntry *port(uint16_t deviceId)
    {
        AdapterEntry *a = tree.adapter("D1");
        PhyPortEntry *p = tree.port(a, 0, 0x41, 0);
        ProtocolEntry *e = tree.protocol(p, deviceId, 7, 3, kWwpn);
        // Copies the 8 bytes of the name and leaves out the literal's own terminator.
        memcpy(e->WWNN, "\x20\x00\x00\x0a\xf5\xc1\x66\x01", 8);
        const uint8_t id[3] = {0x01, 0x02, 0x03};
        memcpy(e->ZeltaDevice.DevicePortProperty.PortId, id, 3);
        tree.install();
        return e;
    }
    // Asks the provider for the handle, so tests don't depend on how it is formed; 0x99 serves as
    // one that matches no port and gives 114.
    uint64_t handle(ProtocolEntry *e) { return KRBN_FC_PRVDR_GetPortHandle(&e->ZeltaDevice); }

    Tree tree;
};

DiagParam params(uint32_t type, int32_t size)
{
    DiagParam p;
    memset(&p, 0, sizeof p);
    p.LoopbackType = type;
    p.DataSize = size;
    return p;
}

TEST_F(Diagnostics, SettingsByChipKind)
{
    // The size is both input and output. Kind 24 lowers 65536 to 65535 and kind 17 raises 65535 to
    // 65536, while a refused size such as 100 stays as it was. Types 0 and 3 depend on the chip:
    // an unsupported one gives 113, but kind 0 answers type 0 with 2.
    const struct {
        uint16_t device;
        uint32_t type;
        int32_t size;
        uint32_t status;
        int32_t sizeAfter;
        const char *message;
    } cases[] = {
        {ZDEV_16G_A, 4, 65536, 0, 65535, ""},          // kind 24
        {ZDEV_CNA_G2_V9M, 4, 65535, 0, 65536, ""},     // kind 17
        {ZDEV_CNA_G2_V9M, 4, 65536, 0, 65536, ""},
        {ZDEV_16G_A, 4, 100, 2, 100, "Error! Invalid Data Size '100' provided !! Valid Data Size values are 8, 16"},
        {ZDEV_1G_A, 0, 8, 2, 8, "Error! Invalid Diagnostic test selected !!"}, // kind 0
        {ZDEV_16G_A, 0, 8, 113, 8, "Option not supported for this adapter"},
        {ZDEV_8G_A, 0, 8, 0, 8, ""},
        {ZDEV_4G_PCIE, 0, 8, 0, 8, ""},
        {ZDEV_16G_A, 3, 8, 113, 8, "Option not supported for FC adapter"},
        {ZDEV_CNA_G3_FCOE, 3, 8, 0, 8, ""},
    };
    // A tree for each row, not installed, because the check gets the device itself and looks
    // nothing up by handle.
    for (const auto &c : cases) {
        Tree t;
        ProtocolEntry *e = t.protocol(t.port(t.adapter("D1"), 0, 0x41, 0), c.device, 7, 3, kWwpn);
        DiagParam p = params(c.type, c.size);
        char message[128] = {};
        EXPECT_EQ(c.status, KRBN_FC_PRVDR_ValidateInputDiagnosticParameters(&e->ZeltaDevice, &p, 0, message,
                                                                            sizeof message))
            << std::hex << c.device << " " << message;
        EXPECT_EQ(c.sizeAfter, p.DataSize) << std::hex << c.device;
        // Searching backwards from position 0 is a test for the beginning, so a row may give just
        // the start of a long message; an empty text matches whatever was written.
        EXPECT_EQ(0, std::string(message).rfind(c.message, 0)) << message;
    }
}

TEST_F(Diagnostics, SettingsOfAPointToPointEcho)
{
    ProtocolEntry *e = port(ZDEV_CNA_G3_FC); // kind 21
    ZeltaDevice &d = e->ZeltaDevice;
    d.DevicePortProperty.Topology = 1;
    d.DevicePortProperty.PortState = 1;
    // frame and answer are captured by reference, so assigning to them later steers the next call
    // without setting the hook again.
    uint32_t frame = 2048;
    ZeltaStatus answer = 0;
    libdouble::hooks().hbaParams = [&](ZeltaDevice *, HbaParamsInfo *b) {
        b->FrameSize = frame;
        return answer;
    };
    // A data size equal to the frame size is still accepted; 4096 against 2048 below is not.
    DiagParam p = params(2, 2048);
    char message[128] = {};
    EXPECT_EQ(0u, KRBN_FC_PRVDR_ValidateInputDiagnosticParameters(&d, &p, 0, message, sizeof message)) << message;
    EXPECT_EQ(3u, p.LoopbackType); // the online converged port echoes
    EXPECT_EQ(1, p.ConnectionKind);

    // Built anew, since the call before changed the type in p from 2 to 3.
    p = params(2, 4096);
    EXPECT_EQ(2u, KRBN_FC_PRVDR_ValidateInputDiagnosticParameters(&d, &p, 0, message, sizeof message));
    EXPECT_STREQ("Error! FrameSize '2048' is smaller than diagnostic data size '4096'!!", message);

    // The library's 6 is not passed on: a failed read of the frame size gives 0xFFFFFFFF. The size
    // 8 would fit the frame, so only the read can be the cause.
    answer = 6;
    p = params(2, 8);
    EXPECT_EQ(0xFFFFFFFFu, KRBN_FC_PRVDR_ValidateInputDiagnosticParameters(&d, &p, 0, message, sizeof message));
    EXPECT_STREQ("Error! Failed to get 'FrameSize' from NVRAM !!", message);

    // Skipped: nothing checked, nothing changed.
    p = params(5, 100);
    EXPECT_EQ(0u, KRBN_FC_PRVDR_ValidateInputDiagnosticParameters(&d, &p, 1, message, sizeof message));
    EXPECT_EQ(0, p.DataIntegrityCheck);
    // With the check on, type 5 sets DataIntegrityCheck as a side effect.
    p = params(5, 8);
    EXPECT_EQ(0u, KRBN_FC_PRVDR_ValidateInputDiagnosticParameters(&d, &p, 0, message, sizeof message));
    EXPECT_EQ(1, p.DataIntegrityCheck);
}

// The size is checked before a test is run, so the refusal's status and text come back in the
// result itself.
TEST_F(Diagnostics, LoopbackRefusalCallsNoTest)
{
    ProtocolEntry *e = port(ZDEV_16G_A);
    DiagParam p = params(4, 100);
    const LoopbackTestResult r = KRBN_FC_PRVDR_DiagnosticsLoopBackTest(0, handle(e), &p);
    EXPECT_EQ(2u, r.Status);
    EXPECT_EQ(2u, r.TestResult);
    // The message is cut to 61 characters here and ends inside the word values.
    EXPECT_EQ(std::string("Error! Invalid Data Size '100' provided !! Valid Data Size va"), r.ResultText);
    // p still has the refused size 100, yet the answer is 114 and not 2, so the handle is looked
    // up before the settings are checked.
    EXPECT_EQ(114u, KRBN_FC_PRVDR_DiagnosticsLoopBackTest(0, 0x99, &p).Status);
}

// The echo accepts the name of a target on the port or of the principal fabric. The plain target
// check refuses the fabric's name with 2, and the port's own name is refused by the wider check as
// well.
TEST_F(Diagnostics, EchoAcceptsThePrincipalFabricName)
{
    ProtocolEntry *e = port(ZDEV_32G_F1);
    tree.target(e, 0x010200, kTargetWwpn);
    memcpy(e->ZeltaDevice.DevicePortProperty.PrincipalFabricWWPN, kFabricWwpn, 8);
    EXPECT_EQ(0u, KRBN_FC_PRVDR_ValidateTargetOrPrincipalWWPN(0, handle(e), kTargetWwpn));
    EXPECT_EQ(0u, KRBN_FC_PRVDR_ValidateTargetOrPrincipalWWPN(0, handle(e), kFabricWwpn));
    EXPECT_EQ(2u, KRBN_FC_PRVDR_ValidatetargetOnPort(0, handle(e), kFabricWwpn));
    EXPECT_EQ(2u, KRBN_FC_PRVDR_ValidateTargetOrPrincipalWWPN(0, handle(e), kWwpn));
    EXPECT_EQ(114u, KRBN_FC_PRVDR_ValidateTargetOrPrincipalWWPN(0, 0x99, kFabricWwpn));
}

TEST_F(Diagnostics, DPortTexts)
{
    // Different codes may share a text, as 3 and 0x47 do; a code without one, such as 7, reads
    // Unknown.
    const struct {
        uint8_t code;
        const char *text;
    } states[] = {{0, "Not Started"}, {1, "Passed"},          {3, "Failed"},       {0x47, "Failed"},
                  {0x4E, "Not Supported"}, {0x4F, "Not Supported"}, {0x73, "Memory Error"}, {7, "Unknown"}};
    for (const auto &s : states) {
        char text[128] = {};
        KRBN_FC_PRVDR_GetDportStatusString(s.code, text, sizeof text);
        EXPECT_STREQ(s.text, text) << int(s.code);
    }
    // The code is appended in hex, also for one without a text of its own. The two blanks after
    // user belong to the expected string.
    const struct {
        uint8_t code;
        const char *text;
    } errors[] = {{0, "Reserved (0x0)"},
                  {4, "Test Timeout (0x4)"},
                  {6, "Test stopped by user  (0x6)"},
                  {9, "Unknown error (0x9)"}};
    for (const auto &e : errors) {
        char text[128] = {};
        KRBN_FC_PRVDR_GetDportErrorString(e.code, text, sizeof text);
        EXPECT_STREQ(e.text, text) << int(e.code);
    }
}

TEST_F(Diagnostics, DPortMeasurements)
{
    DPortTestResult r;
    memset(&r, 0, sizeof r);
    // The result holds its numbers with the high byte first: 0x01F4 is 500 ns and 0x03E8 is 1000
    // meters. They are laid down as bytes so that the test doesn't depend on the host's byte
    // order.
    const uint8_t latency[4] = {0, 0, 0x01, 0xF4}, distance[4] = {0, 0, 0x03, 0xE8};
    memcpy(&r.RoundTripLinkLatency, latency, 4);
    memcpy(&r.LinkDistance, distance, 4);
    // The powers are 5000, -32768 and 500. A reading becomes 10 * log10(reading / 10000) dBm, so
    // 5000 gives -3.0103 and 500 gives -13.0103.
    const uint8_t tx[2] = {0x13, 0x88}, rx[2] = {0x80, 0x00}, remoteTx[2] = {0x01, 0xF4};
    memcpy(&r.HBATxPower, tx, 2);
    memcpy(&r.HBARxPower, rx, 2);
    memcpy(&r.SwTxPower, remoteTx, 2);
    TSSR_ZELTA_DPORT_DETAILS d;
    KRBN_FC_PRVDR_GetDportResultDetails(1, &d, r);
    EXPECT_STREQ("0x1388", d.TxPower);
    EXPECT_STREQ("0xffff8000", d.RxPower); // a negative reading, sign-extended
    EXPECT_STREQ("500 ns", d.RoundTripLinkLatency);
    EXPECT_STREQ("1000 meters", d.CableLinkDistance);
    EXPECT_STREQ("7.000000", d.AllowablePowerLoss);
    // Readings of 0 and below read 0 dBm.
    EXPECT_STREQ("Tx: -3.010300 dBm, Rx: 0.000000 dBm, Diff: -3.010300 dBm", d.EgressPower);
    // Ingress pairs the switch's transmit power with the adapter's receive power, egress the other
    // way round. SwRxPower was never set, so its 0 is the receive side of the egress line.
    EXPECT_STREQ("Tx: -13.010300 dBm, Rx: 0.000000 dBm, Diff: -13.010300 dBm", d.IngressPower);

    // A latency above the signed range prints as the unsigned number.
    const uint8_t big[4] = {0xFF, 0xFF, 0xFF, 0xFE};
    memcpy(&r.RoundTripLinkLatency, big, 4);
    KRBN_FC_PRVDR_GetDportResultDetails(1, &d, r);
    EXPECT_STREQ("4294967294 ns", d.RoundTripLinkLatency);

    // With 0 as the first argument the texts read N/A, although r still holds its readings.
    KRBN_FC_PRVDR_GetDportResultDetails(0, &d, r);
    for (const char *t : {d.TxPower, d.RxPower, d.RoundTripLinkLatency, d.CableLinkDistance, d.AllowablePowerLoss,
                          d.EgressPower, d.IngressPower})
        EXPECT_STREQ("N/A", t);
}

TEST_F(Diagnostics, RefusedPortsStillNamed)
{
    ProtocolEntry *e = port(ZDEV_8G_A); // kind 12: no D-Port, no RDP
    DPortTestResult r;
    memset(&r, 0, sizeof r);
    uint8_t node[8] = {};
    // Starts at 9 so that the 0 below proves the call wrote it, even though it refused the port.
    uint8_t version = 9;
    EXPECT_EQ(121u, KRBN_FC_PRVDR_DiagnosticDPortTest(0, handle(e), node, &version, &r));
    EXPECT_EQ(0, version);
    EXPECT_EQ(0, memcmp(r.PortWWPN, kWwpn, 8));
    EXPECT_EQ(0x01, r.PortId[0]);
    EXPECT_EQ(3u, r.AdapterNumber);

    char wwpn[64] = {}, wwnn[64] = {}, id[32] = {}, rdp[64] = {};
    // The names and the port id are filled in despite the 121, and only the RDP text stays empty.
    EXPECT_EQ(121u, KRBN_FC_PRVDR_DiagnosticsRDPTest(0, handle(e), wwpn, sizeof wwpn, wwnn, sizeof wwnn, id,
                                                     sizeof id, rdp, sizeof rdp));
    EXPECT_STREQ("21:00:00:0a:f5:c1:66:01", wwpn);
    EXPECT_STREQ("20:00:00:0a:f5:c1:66:01", wwnn);
    EXPECT_STREQ("01:02:03", id);
    EXPECT_STREQ("", rdp);

    // Cleared because the call above filled it. An unknown handle has no port to name, so the text
    // must stay empty.
    memset(wwpn, 0, sizeof wwpn);
    EXPECT_EQ(114u, KRBN_FC_PRVDR_DiagnosticsRDPTest(0, 0x99, wwpn, sizeof wwpn, wwnn, sizeof wwnn, id, sizeof id,
                                                     rdp, sizeof rdp));
    EXPECT_STREQ("", wwpn);
    EXPECT_EQ(114u, KRBN_FC_PRVDR_DiagnosticDPortTest(0, 0x99, node, &version, &r));
}

TEST_F(Diagnostics, LinkStatusCopy)
{
    ProtocolEntry *e = port(ZDEV_32G_F1);
    LinkStatusEntry second;
    memset(&second, 0, sizeof second);
    second.iLoopID = 2;
    second.lInvalidCRCCount = 60;
    memset(second.acStatus, 'x', sizeof second.acStatus); // no terminator
    // Copied while second.Next is still null, then given its own id and linked, so the chain is
    // first, second, end.
    LinkStatusEntry first = second;
    first.iLoopID = 1;
    first.Next = &second;
    TSSR_ZELTA_LINKSTATUS *list = nullptr;
    // Marker values: without a source list the call returns 0 and leaves the list, the text and
    // the count as they were.
    char text[64] = "kept";
    uint32_t count = 77;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_UpdateLinkStatusResultList(&e->ZeltaDevice, &list, nullptr, text, sizeof text,
                                                           &count));
    EXPECT_EQ(nullptr, list);
    EXPECT_STREQ("kept", text);
    EXPECT_EQ(77u, count);

    EXPECT_EQ(0u, KRBN_FC_PRVDR_UpdateLinkStatusResultList(&e->ZeltaDevice, &list, &first, text, sizeof text,
                                                           &count));
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, list->pNext);
    EXPECT_EQ(2u, count);
    EXPECT_EQ(1, list->iLoopID);
    EXPECT_EQ(2, list->pNext->iLoopID);
    EXPECT_EQ(60u, list->pNext->lInvalidCRCCount);
    // The entries carry the port's handle, which the source list doesn't have; it comes from the
    // device passed in.
    EXPECT_EQ(handle(e), list->phyPortHandle);
    // The source fills its whole field with x and has no terminator, so the copy has to stop at
    // 255 characters and end the text itself.
    EXPECT_EQ(255u, strlen(list->status.acStatus));
    EXPECT_EQ(nullptr, list->pNext->pNext);
    // The copy belongs to the caller and goes back through the provider's own function, which also
    // takes null.
    KRBN_FC_PRVDR_FreeLinkStatusResultList(list);
    KRBN_FC_PRVDR_FreeLinkStatusResultList(nullptr);
}

} // namespace
