// Port status words and texts, serial numbers, descriptions and the code
// texts.
#include "inv_fixture.h"

namespace {

// One row of the status test. The word is preset before the refresh so that a row shows which bits
// the refresh clears, sets or keeps.
struct StatusCase {
    int instance;
    uint16_t device_id; // 0: the adapter's own
    uint32_t word_before;
    uint32_t port_state;
    uint32_t word_after;
    const char *text;
    // What GetAdapterStatus returns. It equals word_after except in the FEC mismatch row, where a
    // word of 0x80 is returned as 0x81.
    uint32_t result;
};

} // namespace

TEST_F(InvTest, PortStatusWordsAndTexts)
{
    // The words are sums of bits: 0x21 is 0x20 with 0x1, and 0x10241 is 0x200, 0x40 and 0x1 added
    // to the 0x10000 that was already there. Device id 0x5200 changes the text, not the word:
    // "Link Down" becomes "Loop Down", while "Invalid SFP Speed" stays.
    const StatusCase cases[] = {
        // Up again after an SFP mismatch: the down bits go, the status is clean.
        {P8G, 0, 0x1 | 0x40 | 0x80 | 0x1000, 1, 0, "Online", 0},
        {P8G_NOSFP, 0, 0, 2, 0x21, "SFP not present", 0x21},
        {P8G_NOSFP, 0x5200, 0, 2, 0x21, "Loop Down", 0x21},
        {P8G_SFPSPEED, 0, 0, 2, 0x101, "Invalid SFP Speed", 0x101},
        {P8G_SFPSPEED, 0x5200, 0, 2, 0x101, "Invalid SFP Speed", 0x101},
        {P8G_DOWN3, 0, 0x10000, 3, 0x10241, "Link Down", 0x10241},
        // Online keeps the mismatch bit of its link state; FEC clears 0x10000.
        {P8G_FECMISMATCH, 0, 0x1 | 0x80 | 0x1000 | 0x10000, 1, 0x80, "Link Down", 0x81},
        {P8G_SFP8G, 0, 0, 2, 0x1, "Link Down", 0x1},
        {P8G_SFP8G, 0x5200, 0, 2, 0x1, "Loop Down", 0x1},
        {P8G_ODD, 0, 0, 2, 0x1, "Link Down", 0x1},
        {P8G_ODD, 0x5200, 0, 2, 0x1, "Loop Down", 0x1},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.instance);
        SCOPED_TRACE(c.device_id);
        CoreDevice *d = open_dev((uint32_t)c.instance);
        // The id is replaced after the port is opened, so it changes the record and not the
        // simulated adapter.
        if (c.device_id != 0)
            d->DeviceChipProperty.DeviceId = c.device_id;
        d->DeviceState = c.word_before;
        // This call refreshes DeviceState, which GetAdapterStatus then turns into text, so it has
        // to run first.
        EXPECT_EQ(GetHBADevicePortStatus(d), c.port_state);
        EXPECT_EQ(d->DeviceState, c.word_after);
        char text[32];
        // Filling the buffer makes the text comparison fail if no terminator is written.
        memset(text, 'x', sizeof(text));
        EXPECT_EQ(GetAdapterStatus(d, text, sizeof(text)), c.result);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(InvTest, DiagPortTextNeedsExactlyThatWord)
{
    json desc = base();
    // Port 5 is P8G_SFP8G, whose word is otherwise 0x1; this link state adds 0x200.
    desc["adapters"][0]["ports"][5]["link_state1"] = 2; // down, SFP present, diagnostics link state
    use(desc);
    CoreDevice *d = open_dev(P8G_SFP8G);
    EXPECT_EQ(GetHBADevicePortStatus(d), 2u);
    EXPECT_EQ(d->DeviceState, 0x201u);
    char text[32];
    EXPECT_EQ(GetAdapterStatus(d, text, sizeof(text)), 0x201u);
    EXPECT_STREQ(text, "Diag Port");
    // One extra bit, 0x2, is enough to lose the diagnostics text. The word is set by hand and must
    // not be refreshed before the next call.
    d->DeviceState = 0x203;
    EXPECT_EQ(GetAdapterStatus(d, text, sizeof(text)), 0x203u);
    EXPECT_STREQ(text, "Link Down");
}

TEST_F(InvTest, StatusTextWithoutARefreshedWord)
{
    // The text reads the word as it stands; a clean word shows the port state.
    CoreDevice *down = open_dev(P8G_NOSFP);
    char text[32];
    // The word is still 0 because no refresh has run, so 0 is returned although the text says the
    // port is down. A zero result alone doesn't mean online.
    EXPECT_EQ(GetAdapterStatus(down, text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "Loop Down");
    CoreDevice *state3 = open_dev(P8G_DOWN3);
    EXPECT_EQ(GetAdapterStatus(state3, text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "Link Down");
    state3->DeviceChipProperty.DeviceId = 0x5200;
    EXPECT_EQ(GetAdapterStatus(state3, text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "Loop Down");
}

TEST_F(InvTest, StatusTextIsCutToTheBuffer)
{
    CoreDevice *d = open_dev(P8G_SFPSPEED);
    // Called for its effect on DeviceState; the next calls need the word 0x101.
    GetHBADevicePortStatus(d);
    char text[16];
    memset(text, 'x', sizeof(text));
    // A size of 10 leaves room for nine characters and the terminator, so text[10] must stay
    // untouched. The returned word isn't affected by the cut.
    EXPECT_EQ(GetAdapterStatus(d, text, 10), 0x101u);
    EXPECT_STREQ(text, "Invalid S");
    EXPECT_EQ(text[10], 'x');
    EXPECT_EQ(GetAdapterStatus(d, text, 1), 0x101u);
    EXPECT_STREQ(text, "");
}

TEST_F(InvTest, UnreadablePortKeepsItsRecord)
{
    CoreDevice *d = bare_dev(0x5800);
    // Both presets differ from what a refresh of a down port would store, so finding them
    // unchanged proves that a failed read writes nothing. The call still answers 2, the state of a
    // port that is down.
    d->DeviceState = 0x40;
    d->DevicePortProperty.PortState = 1;
    EXPECT_EQ(GetHBADevicePortStatus(d), 2u);
    EXPECT_EQ(d->DeviceState, 0x40u);
    EXPECT_EQ(d->DevicePortProperty.PortState, 1u);
    char text[16] = "old";
    // On failure the old text is replaced by an empty one, so a caller can't show a stale status.
    EXPECT_EQ(GetAdapterStatus(d, text, sizeof(text)), 1u);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(GetAdapterStatus(nullptr, text, sizeof(text)), 1u);
    EXPECT_EQ(GetAdapterStatus(d, nullptr, 8), 1u);
    EXPECT_EQ(GetHBADevicePortStatus(nullptr), 2u);
}

TEST_F(InvTest, SerialNumbersAndDescription)
{
    char sn[32];
    GetAdapterSerialNo(nullptr, sn);
    EXPECT_STREQ(sn, "N/A");
    GetAdapterSerialNoFromAPIs(nullptr, sn);
    EXPECT_STREQ(sn, "N/A");

    CoreDevice *d = open_dev(P16G);
    GetAdapterSerialNo(d, sn);
    EXPECT_STREQ(sn, "INV16A");
    GetAdapterSerialNoFromAPIs(d, sn);
    EXPECT_STREQ(sn, "INV16A");

    // A serial number that fills its field is cut to the 32-character buffer.
    memset(d->DeviceNodeProperty.SerialNumber, 'S', sizeof(d->DeviceNodeProperty.SerialNumber));
    // The function takes no buffer size, so callers must supply 32 characters. This buffer is
    // longer, to catch a write past them: 31 characters and the terminator end at index 31, and
    // index 32 keeps its 'g'.
    char guard[40];
    memset(guard, 'g', sizeof(guard));
    GetAdapterSerialNoFromAPIs(d, guard);
    EXPECT_EQ(strlen(guard), 31u);
    EXPECT_EQ(guard[32], 'g');

    char desc[130] = "unchanged";
    // A result of 0 doesn't mean the buffer was filled: without an adapter entry it is left as it
    // was. Callers should give it a value beforehand.
    EXPECT_EQ(GetAdapterDescription(d, desc, sizeof(desc)), 0u); // no adapter entry
    EXPECT_STREQ(desc, "unchanged");
    EXPECT_EQ(GetAdapterDescription(nullptr, desc, sizeof(desc)), 0u);
    EXPECT_STREQ(desc, "N/A");
    strcpy(desc, "kept");
    // With size 0 not even "N/A" or a terminator is written.
    EXPECT_EQ(GetAdapterDescription(nullptr, desc, 0), 0u);
    EXPECT_STREQ(desc, "kept");
    EXPECT_EQ(GetAdapterDescription(d, nullptr, 128), 0xFFFFFFFFu);
}

TEST_F(InvTest, NodePropertyRefresh)
{
    // Two failures are told apart: 8 for a null record, 9 for a handle the driver doesn't know.
    EXPECT_EQ(UpdateHBADeviceNodeProperty(nullptr), 8u);
    EXPECT_EQ(UpdateHBADeviceNodeProperty(bare_dev(0x5800)), 9u);
    EXPECT_EQ(UpdateHBADeviceNodeProperty(open_dev(P8G)), 0u);
}

TEST(InvCodes, CodeTexts)
{
    // Speed codes carry the decimal rate in their hexadecimal digits: 22 is 0x16 and gives 16, 598
    // is 0x256 and gives 256. Codes below 10 stay the same.
    const uint32_t speeds[][2] = {{16, 10}, {22, 16}, {32, 20}, {50, 32}, {100, 64}, {296, 128}, {598, 256},
                                  {3, 3},   {8, 8},   {4, 4}};
    for (const auto &s : speeds)
        EXPECT_EQ(ConvertPortSpeedToDecimal(s[0]), s[1]) << s[0];

    char buf[32];
    // The argument is a code, not always the lane count: 24 stands for x32 and 32 is unknown. The
    // upper half is ignored, so 0x10008 reads as 8.
    const std::pair<uint32_t, const char *> widths[] = {{1, "x1"}, {16, "x16"}, {24, "x32"}, {32, "Unknown Width"},
                                                        {0x10008, "x8"}};
    for (const auto &w : widths) {
        EXPECT_EQ(GetPCIWidthString(w.first, buf), 0u);
        EXPECT_STREQ(buf, w.second) << w.first;
    }
    const std::pair<uint32_t, const char *> pci[] = {{1, "2.5 Gtps"}, {8, "32.0 Gtps"}, {5, "Unknown Speed"}};
    for (const auto &p : pci) {
        EXPECT_EQ(GetPCISpeedString(p.first, buf), 0u);
        EXPECT_STREQ(buf, p.second) << p.first;
    }
    const std::pair<uint32_t, const char *> ls2[] = {
        {1, "SFP not present"}, {3, "SFP installed  (8Gb)"}, {4, "SFP mismatched (4Gb)"}, {0, "Unknown"}, {6, "Unknown"}};
    for (const auto &l : ls2) {
        // An unknown code still returns 0 and shows up in the text alone.
        EXPECT_EQ(GetLinkState2String(l.first, buf), 0u);
        EXPECT_STREQ(buf, l.second) << l.first;
    }
    // A null buffer is the failure these three functions report, with all bits set.
    EXPECT_EQ(GetPCIWidthString(1, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(GetPCISpeedString(1, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(GetLinkState2String(1, nullptr), 0xFFFFFFFFu);
}

TEST(InvCodes, AdapterEntryAccessorsWithoutAnEntry)
{
    // A new record has no adapter entry behind it. The reads answer with fixed values, 255 and
    // 0x1ED00FF, and the update is refused with 242.
    CoreDevice *d = CreateNewDevice();
    EXPECT_EQ(GetAdapterOSInstance(d), 255u);
    EXPECT_EQ(GetAdapterBeaconState(d), 0x1ED00FFu);
    EXPECT_EQ(UpdateAdapterBeaconState(d, BEACON_STATUS_ON), 242u);
    EXPECT_EQ(GetAdapterOSInstance(nullptr), 255u);
    uint8_t mac[6];
    EXPECT_EQ(GetDeviceMacAddress(nullptr, mac), 8u);
    // The virtual port id comes straight from the record, so it needs neither an adapter entry nor
    // a driver.
    d->DeviceNodeProperty.VirtualPortId = 7;
    EXPECT_EQ(GetVirtualPortID(d), 7u);
    CoreFree(d);
}
