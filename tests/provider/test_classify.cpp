// The daemon's builds of the adapter tests answer as the library's own
// for the same device: both read one catalogue.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "core/core.h"
#include "device.h"

namespace {

// PCI device id with the subsystem vendor and device ids, kept in the order makeDevice takes them.
struct Board {
    uint16_t id, ssvid, ssdid;
};

// Builds the daemon's form of a device from the three property blocks alone; the rest of the
// CoreDevice stays zero, so a daemon check that read another field would see 0 there.
CoreDevice coreOf(const ZeltaDevice &d)
{
    CoreDevice c;
    // Cleared before the copies: c starts with undefined contents, and a later clear would wipe
    // the blocks.
    memset(&c, 0, sizeof c);
    c.DeviceChipProperty = d.DeviceChipProperty;
    c.DeviceNodeProperty = d.DeviceNodeProperty;
    c.DevicePortProperty = d.DevicePortProperty;
    return c;
}

// Compares the two builds with each other, not with fixed values, so a new board needs only a row
// and a new check only a line.
TEST(Classify, DaemonAndLibraryAgree)
{
    // Some device ids come back with another subsystem id, ZDEV_32G_F2X with three, so that a
    // check which looks at the subsystem is tried on more than one input.
    const Board boards[] = {
        {ZDEV_4G_PCIE, ZASTREL_PCI_VENDOR_ID, 0x2051},    {ZDEV_4G_PCIE, ZASTREL_PCI_VENDOR_ID, 0x2041},
        {ZDEV_8G_A, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT}, {ZDEV_16G_A, ZSSVID_HP, 0x3021},
        {ZDEV_16G_A, ZSSVID_HP, 0x3032},                   {ZDEV_16G_B, ZASTREL_PCI_VENDOR_ID, 0x20E3},
        {ZDEV_32G_B1, ZASTREL_PCI_VENDOR_ID, 0x2241},      {ZDEV_32G_B1, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT},
        {ZDEV_32G_B2, ZASTREL_PCI_VENDOR_ID, 0x2261},      {ZDEV_32G_F1, ZASTREL_PCI_VENDOR_ID, 0x2221},
        {ZDEV_32G_F2X, ZASTREL_PCI_VENDOR_ID, 0x20F2},     {ZDEV_32G_F2X, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_MEZZ_32G_ONLY},
        {ZDEV_32G_F2X, ZASTREL_PCI_VENDOR_ID, 0x20F1},     {ZDEV_64G_T1, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT},
        {ZDEV_64G_T3, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT}, {ZDEV_64G_SINGLE, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT},
        {ZDEV_CNA_GEN1, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT}, {ZDEV_CNA_10G_A, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT},
        {ZDEV_CNA_G3_FC, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT}, {ZDEV_CNA_G4_K904, ZASTREL_PCI_VENDOR_ID, 0x2121},
        {ZDEV_STRANDVEL_B2, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT}, {ZDEV_8G_B, ZSSVID_COMPAQ, 0x30B1},
        {ZDEV_8G_B, ZSSVID_COMPAQ, 0x3002},
    };
    for (const Board &b : boards) {
        auto d = makeDevice(b.id, b.ssvid, b.ssdid);
        const CoreDevice c = coreOf(*d);
        const ZeltaDevice *z = d.get();
        // Names the board in a failure, in hex, as the comparisons themselves say nothing of the
        // ids.
        SCOPED_TRACE(::testing::Message() << std::hex << b.id << "/" << b.ssvid << "/" << b.ssdid);
        // The left call takes the CoreDevice, the right one in krbn_prvdr the library's
        // ZeltaDevice; the qualifier keeps apart pairs that share a name.
        EXPECT_EQ(CoreGetKZPType(&c), krbn_prvdr::GetKZPType(z));
        EXPECT_EQ(isPCIExpressHBA(&c), krbn_prvdr::isPCIExpressHBA(z));
        EXPECT_EQ(isFCoECNA(&c), krbn_prvdr::isFCoECNA(z));
        EXPECT_EQ(isOlvenarHBA(&c), krbn_prvdr::isOlvenarHBA(z));
        EXPECT_EQ(isVEMTAR4GAdapter(&c), krbn_prvdr::isVEMTAR4GAdapter(z));
        EXPECT_EQ(isBrocadeFeatureUnSupportedAdapters(&c), krbn_prvdr::isBrocadeFeatureUnSupportedAdapters(z));
        EXPECT_EQ(is16GN4FCOnlyHBA(&c), krbn_prvdr::is16GN4FCOnlyHBA(z));
        EXPECT_EQ(isPilbetHBA(&c), krbn_prvdr::isPilbetHBA(z));
        EXPECT_EQ(isMordaleHBA(&c), krbn_prvdr::isMordaleHBA(z));
        EXPECT_EQ(isMezzHBA(&c), krbn_prvdr::isMezzHBA(z));
        EXPECT_EQ(isMezz16GHBA(&c), krbn_prvdr::isMezz16GHBA(z));
        EXPECT_EQ(isMezz32GHBA(&c), krbn_prvdr::isMezz32GHBA(z));
        EXPECT_EQ(isStorvanAdapter(&c), krbn_prvdr::isStorvanAdapter(z));
        EXPECT_EQ(isStrandvelAdapter(&c), krbn_prvdr::isStrandvelAdapter(z));
        EXPECT_EQ(isWandrelHBA(&c), krbn_prvdr::isWandrelHBA(z));
        EXPECT_EQ(isV9MHBA(&c), krbn_prvdr::isV9MHBA(z));
        EXPECT_EQ(isBrandolHBA(&c), krbn_prvdr::isBrandolHBA(z));
        EXPECT_EQ(isBrandol32GHBA(&c), krbn_prvdr::isBrandol32GHBA(z));
        EXPECT_EQ(isFenok32GHBA(&c), krbn_prvdr::isFenok32GHBA(z));
        EXPECT_EQ(CoreIsPomet(&c), krbn_prvdr::CoreIsPomet(z));
        EXPECT_EQ(CoreIsBrandol(&c), krbn_prvdr::CoreIsBrandol(z));
        EXPECT_EQ(CoreIsTulp(&c), krbn_prvdr::CoreIsTulp(z));
    }
}

} // namespace
