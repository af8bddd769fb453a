/*
 * Checks how the provider turns raw device fields into the port state, current speed and supported
 * speeds shown to a user. The table tests build a new device per row with makeDevice, fill in the
 * fields under test, call the provider function and compare its text, and for supported speeds
 * also a numeric code. Rows share no device, so their order does not matter. Further calls cover
 * null devices, short buffers and kinds without a text, where what stays unwritten matters as much
 * as what is written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device.h"

namespace {

std::string stateOf(const ZeltaDevice *d)
{
    // Zeroed, so that a call which writes nothing gives an empty string to compare and not stray
    // bytes. The check below is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    char text[64] = {};
    EXPECT_EQ(0u, GetPortStatus(d, text, sizeof text));
    return text;
}

TEST(PortState, Texts)
{
    struct {
        const char *name;
        uint16_t id;
        uint32_t status;
        uint8_t state;
        // With status 1 and l2 of 6, l3 gives the SFP reason with bit 15 ignored: 0x8001 counts as
        // 1, the vendor text. With status 4 bit 15 counts, so 0x8001 gives the speed text and
        // plain 1 the vendor text. With status 0 and state 1, 0x8000 is instead the FEC bit, which
        // shows only if chip and firmware qualify.
        uint16_t l2, l3;
        const char *firmware;
        const char *want;
    } cases[] = {
        {"online with FEC", ZDEV_32G_F1, 0, 1, 0, 0x8000, "9.08.01", "Online (FEC)"},
        {"FEC bit, old firmware", ZDEV_32G_F1, 0, 1, 0, 0x8000, "7.08.01", "Online"},
        {"FEC bit on kind 12", ZDEV_8G_A, 0, 1, 0, 0x8000, "9.08.01", "Online"},
        {"online", ZDEV_64G_T1, 0, 1, 0, 0, "9.08.01", "Online"},
        {"state 2", ZDEV_16G_B, 0, 2, 0, 0, "", "Loop Down"},
        {"state 2 converged", ZDEV_CNA_10G_A, 0, 2, 0, 0, "", "Link Down"},
        {"state 3 new", ZDEV_8G_A, 0, 3, 0, 0, "", "Link Down"},
        {"state 3 old", ZDEV_2G_OEM_B, 0, 3, 0, 0, "", "Loop Down"},
        {"state 9", ZDEV_8G_A, 0, 9, 0, 0, "", "Unknown"},
        {"no SFP", ZDEV_8G_A, 4, 0, 1, 0, "", "SFP not present"},
        {"no SFP old chip", ZDEV_1G_A, 4, 0, 1, 0, "", "Loop Down"},
        {"status 1 vendor", ZDEV_32G_F1, 1, 0, 6, 0x8001, "", "Unsupported SFP Vendor"},
        {"status 1 speed", ZDEV_32G_F1, 1, 0, 6, 0x8002, "", "Invalid SFP Speed"},
        {"status 1 access", ZDEV_32G_F1, 1, 0, 6, 3, "", "SFP Acess Failure"},
        {"status 1 other", ZDEV_32G_F1, 1, 0, 6, 9, "", "Invalid SFP"},
        {"status 4 bit 15 kept", ZDEV_32G_F1, 4, 0, 6, 0x8001, "", "Invalid SFP Speed"},
        {"status 4 vendor", ZDEV_32G_F1, 4, 0, 6, 1, "", "Unsupported SFP Vendor"},
        {"diag port", ZDEV_32G_F1, 0x200, 0, 2, 0, "", "Diag Port"},
        {"diag port odd status", ZDEV_32G_F1, 0x201, 0, 7, 0, "", "Diag Port"},
        {"other status", ZDEV_32G_F1, 0x202, 0, 2, 0, "", "Link Down"},
        {"old chip down", ZDEV_2G_A, 0x200, 0, 2, 0, "", "Loop Down"},
    };
    for (const auto &c : cases) {
        auto d = makeDevice(c.id);
        d->NotificationStatus = c.status;
        d->DevicePortProperty.PortState = c.state;
        d->DevicePortProperty.LinkState2 = c.l2;
        d->DevicePortProperty.LinkState3 = c.l3;
        setText(d->DeviceNodeProperty.FirmwareVersion, 32, c.firmware);
        EXPECT_EQ(c.want, stateOf(d.get())) << c.name;
    }

    // Status 0x200 on this chip gives "Diag Port" in the table; with subsystem device 0x20E1 and
    // LinkState2 at 3 it must fall back to "Link Down".
    auto noSwitch = makeDevice(ZDEV_32G_F1, ZASTREL_PCI_VENDOR_ID, 0x20E1);
    noSwitch->NotificationStatus = 0x200;
    noSwitch->DevicePortProperty.LinkState2 = 3;
    EXPECT_EQ("Link Down", stateOf(noSwitch.get()));

    // A null device must leave the caller's buffer as it was, without even ending it at the first
    // byte.
    char text[8] = "keep";
    GetPortStatus(nullptr, text, sizeof text);
    EXPECT_STREQ("keep", text);
}

TEST(PortState, FirmwareTextIsCutAtUnprintable)
{
    auto d = makeDevice(ZDEV_32G_F1);
    d->DevicePortProperty.PortState = 1;
    // Port state and FEC bit are both set, so the firmware text alone decides whether "(FEC)"
    // follows.
    d->DevicePortProperty.LinkState3 = 0x8000;
    // The literal is split because a hex escape takes in all hex digits after it, and the 9 would
    // join \x01. The unprintable first byte cuts the version to nothing, so it does not qualify
    // for FEC.
    setText(d->DeviceNodeProperty.FirmwareVersion, 32, "\x01" "9.08.01");
    EXPECT_EQ("Online", stateOf(d.get()));
    // Here the cut comes at \r, which leaves "9.08.01", a version that qualifies.
    setText(d->DeviceNodeProperty.FirmwareVersion, 32, "9.08.01\r\x02junk");
    EXPECT_EQ("Online (FEC)", stateOf(d.get()));
}

TEST(PortState, CurrentSpeedTexts)
{
    // The codes are decimal speeds written as hex digits: 0x16 is 16 Gbps, not 22. 0x3 is the
    // exception and means "Auto"; codes outside the set, such as 0x5 and 0x11, give "Unknown".
    struct {
        uint32_t code;
        const char *text;
    } cases[] = {{0x1, "1 Gbps"},   {0x3, "Auto"},      {0x10, "10 Gbps"}, {0x16, "16 Gbps"},
                 {0x20, "20 Gbps"}, {0x32, "32 Gbps"},  {0x128, "128 Gbps"}, {0x256, "256 Gbps"},
                 {0, "Unknown"},    {0x11, "Unknown"},    {0x5, "Unknown"}};
    for (const auto &c : cases) {
        auto d = makeDevice(ZDEV_32G_F1);
        d->DevicePortProperty.PortSpeed = c.code;
        char text[32] = {};
        KRBN_FC_PRVDR_GetActualDataRate(d.get(), text, sizeof text);
        EXPECT_STREQ(c.text, text) << std::hex << c.code;
    }
    auto d = makeDevice(ZDEV_32G_F1);
    d->DevicePortProperty.PortSpeed = 0x128;
    // Left uninitialised, so the comparison holds only if the function also writes the terminator.
    // With 6 bytes, "128 Gbps" is cut to its first four characters.
    char small[6];
    KRBN_FC_PRVDR_GetActualDataRate(d.get(), small, sizeof small);
    EXPECT_STREQ("128 ", small); // at most size - 2 characters
}

// One row: the ids choose the chip kind and board, driver and mask are what the driver reports,
// and text and code are the expected answers. The code is the highest speed in the text, as hex
// digits that read as decimal, or 0 when the text names no speed.
struct SpeedCase {
    const char *name;
    uint16_t id, ssvid, ssdid;
    const char *driver;
    // Bits 0 to 7 stand for 1, 2, 10, 4, 8, 16, 32 and 64 Gbps, so 0x38 (bits 3, 4 and 5) reads "4
    // 8 16 Gbps".
    uint8_t mask;
    const char *text;
    uint32_t code;
};

TEST(SupportedSpeed, ByChipKind)
{
    // The driver version decides whether the mask counts. Kind 25 with driver "1.0" and mask 0x70
    // would read "8 16 32" by its bits, yet ZDEV_32G_B1X expects "4 8 16": the chip and subsystem
    // ids give the answer there.
    const SpeedCase cases[] = {
        {"kind 0", ZDEV_1G_A, ZASTREL_PCI_VENDOR_ID, 1, "", 0, "1 Gbps", 0x1},
        {"kind 5", ZDEV_2G_PCIX_B, ZASTREL_PCI_VENDOR_ID, 1, "", 0, "1 2 Gbps", 0x2},
        {"kind 9", ZDEV_4G_OEM_B, ZASTREL_PCI_VENDOR_ID, 1, "", 0, "2 Gbps", 0x2},
        {"kind 11", ZDEV_4G_PCIE, ZASTREL_PCI_VENDOR_ID, 1, "", 0, "1 2 4 Gbps", 0x4},
        {"kind 11 embedded 4G", ZDEV_4G_PCIE, ZASTREL_PCI_VENDOR_ID, 0x2041, "", 0, "1 2 Gbps", 0x2},
        {"kind 12", ZDEV_8G_A, ZASTREL_PCI_VENDOR_ID, 1, "", 0, "2 4 8 Gbps", 0x8},
        {"kind 13", ZDEV_CNA_GEN1, ZASTREL_PCI_VENDOR_ID, 1, "", 0, "4 Gbps", 0x4},
        {"kind 17", ZDEV_CNA_G2_V9M, ZASTREL_PCI_VENDOR_ID, 1, "", 0, "10 Gbps", 0x10},
        {"kind 24", ZDEV_16G_A, ZASTREL_PCI_VENDOR_ID, 1, "", 0, "4 8 16 Gbps", 0x16},
        {"kind 24 FC only", ZDEV_16G_A, ZSSVID_HP, 0x3021, "", 0, "8 16 Gbps", 0x16},
        {"kind 24 pilbet", ZDEV_16G_A, ZSSVID_HP, 0x3032, "", 0, "16 Gbps", 0x16},
        {"kind 25 driver 0x38", ZDEV_32G_F1, ZASTREL_PCI_VENDOR_ID, 1, "8.07.00.50-k", 0x38, "4 8 16 Gbps", 0x16},
        {"kind 25 driver 0x07", ZDEV_32G_F1, ZASTREL_PCI_VENDOR_ID, 1, "8.07.00.50-k", 0x07, "1 2 10 Gbps", 0x10},
        // The 10 Gbps bit sits below the 4 Gbps bit: the highest speed is kept.
        {"kind 25 driver 0x0C", ZDEV_32G_F1, ZASTREL_PCI_VENDOR_ID, 1, "8.07.00.50-k", 0x0C, "10 4 Gbps", 0x10},
        {"kind 25 driver none", ZDEV_32G_F1, ZASTREL_PCI_VENDOR_ID, 1, "8.07.00.50-k", 0, "Gbps", 0},
        {"kind 25 old driver", ZDEV_32G_B1X, ZASTREL_PCI_VENDOR_ID, 1, "1.0", 0x70, "4 8 16 Gbps", 0x16},
        {"kind 25 old driver 32G", ZDEV_32G_F2X, ZASTREL_PCI_VENDOR_ID, 1, "1.0", 0x70, "8 16 32 Gbps", 0x32},
        {"kind 25 mezz 32G", ZDEV_32G_F2X, ZASTREL_PCI_VENDOR_ID, 0x20F2, "1.0", 0, "16 32 Gbps", 0x32},
        {"kind 25 mezz 32G only", ZDEV_32G_F2X, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_MEZZ_32G_ONLY, "1.0", 0, "32 Gbps",
         0x32},
        {"kind 25 mezz 16G", ZDEV_32G_F2X, ZASTREL_PCI_VENDOR_ID, 0x20F1, "1.0", 0, "16 Gbps", 0x16},
        {"kind 26 driver", ZDEV_CNA_G4_A, ZASTREL_PCI_VENDOR_ID, 1, "2.1.60", 0x60, "16 32 Gbps", 0x32},
        {"kind 26 old driver", ZDEV_CNA_G4_A, ZASTREL_PCI_VENDOR_ID, 1, "1.0", 0x30, "4 8 16 Gbps", 0x16},
        {"kind 27 old driver tulp", ZDEV_64G_T2, ZASTREL_PCI_VENDOR_ID, 1, "1.0", 0, "16 32 64 Gbps", 0x64},
        {"kind 27 old driver four-port", ZDEV_64G_T3, ZASTREL_PCI_VENDOR_ID, 1, "1.0", 0, "16 32 64 Gbps", 0x64},
        {"kind 27 driver", ZDEV_64G_T3, ZASTREL_PCI_VENDOR_ID, 1, "9.0", 0xE0, "16 32 64 Gbps", 0x64},
        {"kind 22 settings 5 and 6", ZDEV_CNA_G3_C, ZASTREL_PCI_VENDOR_ID, 1, "9.0", 0x60, "16 32 Gbps", 0x32},
        {"kind 23 old driver", ZDEV_CNA_G3_D, ZASTREL_PCI_VENDOR_ID, 1, "1.0", 0x60, "Unknown", 0},
    };
    for (const SpeedCase &c : cases) {
        auto d = makeDevice(c.id, c.ssvid, c.ssdid);
        setText(d->DeviceDriverProperty.DriverVersion, 32, c.driver);
        d->DevicePortProperty.SupportedSpeed = c.mask;
        char text[32] = {};
        // A value no row expects, so that rows wanting 0 prove the code was written and not just
        // left alone.
        uint32_t code = 0xDEAD;
        // The kind comes from the device's own ids, so a change in GetKZPType's mapping can fail
        // these rows too.
        EXPECT_EQ(0u, KRBN_FC_PRVDR_GetSupportedSpeed(d.get(), krbn_prvdr::GetKZPType(d.get()), text, sizeof text,
                                                      &code));
        EXPECT_STREQ(c.text, text) << c.name;
        EXPECT_EQ(c.code, code) << c.name;
    }
}

// Text and code are treated differently when there is no answer: the text buffer stays untouched,
// while the code is set to 0. A caller must therefore prepare the text itself.
TEST(SupportedSpeed, KindsWithoutTextWriteNothing)
{
    auto d = makeDevice(ZDEV_CNA_G3_FC); // kind 21
    char text[32] = "keep";
    uint32_t code = 0xDEAD;
    KRBN_FC_PRVDR_GetSupportedSpeed(d.get(), 21, text, sizeof text, &code);
    EXPECT_STREQ("keep", text);
    EXPECT_EQ(0u, code);

    // Set again because the first call left 0 here, and the last check would then pass even if
    // nothing were written.
    code = 0xDEAD;
    // Kind 25 has texts in the table above, so it is the null device that stops the text here.
    KRBN_FC_PRVDR_GetSupportedSpeed(nullptr, 25, text, sizeof text, &code);
    EXPECT_STREQ("keep", text);
    EXPECT_EQ(0u, code);
}

} // namespace
