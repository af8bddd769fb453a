// Adapter classification: a table of ports and what each test answers.
#include "../../src/zelta/zelta.h"
#include "adapters_util.h"

using Test_ = uint32_t (*)(const CoreDevice *);

namespace {

// Checks the adapter classification, in which the chip's device id, the subsystem vendor and
// device ids and the port type together decide the answer. A shared table is walked twice, once
// with a port record built from each row and once with null in place of the record. Further tests
// check that the 16G and 32G Fenok answers exclude each other, that recognising an OEM board
// leaves a line in the library log, and that the model texts are built, cut and extended
// correctly. Records come from make_port and are given back with CoreFree.
constexpr uint16_t M = ZASTREL_PCI_VENDOR_ID;

struct Case {
    // Printed on failure; it names the rule that the row pins.
    const char *what;
    Test_ test;
    uint16_t device_id, ssvid, ssdid, port_type;
    // Not always a flag: isStrandvelAdapter tells its two pairs apart as 1 and 2, isIBM8GMezzHBA
    // answers up to 7, and the Fenok and Brandol tests use 1 for 16G and 2 for 32G.
    uint32_t want;
};

// Neighbouring rows change one input to show which one matters. SSDID 0x2224 means 16G on
// ZDEV_32G_F1 but 32G on ZDEV_32G_F1X. SSDID 0x20A1 is accepted under HP's vendor id, while 0x20A4
// under the same vendor gives 0 and needs the maker's id. A new rule is best added as such a pair,
// the match and its nearest miss.
const Case kCases[] = {
    {"virtual port", isVirtualPortHBA, ZDEV_32G_F1, M, 1, 3, 1},
    {"physical port is no virtual port", isVirtualPortHBA, ZDEV_32G_F1, M, 1, 1, 0},
    {"FCoE function", isFCOeHBA, ZDEV_CNA_G3_FCOE, M, 1, 4, 1},
    {"kind 25 is LR", isAdapterLRType, ZDEV_32G_B1, M, 1, 1, 1},
    {"kind 24 is not LR", isAdapterLRType, ZDEV_16G_A, M, 1, 1, 0},
    {"LR option kind 21", isCNAWithLROptionEnable, ZDEV_CNA_G3_FC, M, 1, 1, 1},
    {"LR option kind 22", isCNAWithLROptionEnable, ZDEV_CNA_G3_C, M, 1, 1, 0},
    {"LR option kind 24", isCNAWithLROptionEnable, ZDEV_16G_A, M, 1, 1, 1},
    {"Tulp is never named", isTulpHBA, ZDEV_64G_T1, M, 1, 1, 0},
    {"PCI Express", isPCIExpressHBA, ZDEV_8G_A, M, 1, 1, 1},
    {"PCI-X is not PCI Express", isPCIExpressHBA, ZDEV_2G_PCIX_A, M, 1, 1, 0},
    {"converged adapter", isFCoECNA, ZDEV_CNA_G2_A, M, 1, 1, 1},
    {"Strandvel first pair", isStrandvelAdapter, ZDEV_STRANDVEL_A2, M, 1, 1, 1},
    {"Strandvel second pair", isStrandvelAdapter, ZDEV_STRANDVEL_B1, M, 1, 1, 2},
    {"Strandvel other", isStrandvelAdapter, ZDEV_8G_A, M, 1, 1, 0},
    {"V9M family", isV9MHBA, ZDEV_CNA_G2_D, M, 1, 1, 1},
    {"Pomet FC function", isPometHBA, ZDEV_16G_B, M, 1, 1, 1},
    {"Pomet FC function is no CNA", isPometCNA, ZDEV_16G_B, M, 1, 1, 0},
    {"Pomet converged function", isPometCNA, ZDEV_CNA_G3_FCOE, M, 1, 1, 1},
    {"k1v3 chip", isKZPk1v3, ZDEV_4G_EXTRA, M, 1, 1, 1},
    {"OpenPOWER Brandol", isOpenPowerPCBrandol, ZDEV_32G_B1X, M, 1, 1, 1},
    {"Storvan needs Compaq", isStorvanAdapter, ZDEV_2G_A, ZSSVID_COMPAQ, 0x3002, 1, 1},
    {"Storvan SSDID of another vendor", isStorvanAdapter, ZDEV_2G_A, M, 0x3002, 1, 0},
    {"Dell blade by Dell", isDellBladeServerHBA, ZDEV_8G_A, ZSSVID_DELL, 0x3012, 1, 1},
    {"Dell blade by maker", isDellBladeServerHBA, ZDEV_8G_A, M, 0x2025, 1, 1},
    {"IBM 8G mezzanine first SSDID, any vendor", isIBM8GMezzHBA, ZDEV_8G_A, ZSSVID_HP, 0x20A1, 1, 1},
    {"IBM 8G mezzanine fourth", isIBM8GMezzHBA, ZDEV_8G_A, M, 0x20A4, 1, 4},
    {"IBM 8G mezzanine fourth needs the maker", isIBM8GMezzHBA, ZDEV_8G_A, ZSSVID_HP, 0x20A4, 1, 0},
    {"IBM 8G mezzanine by IBM", isIBM8GMezzHBA, ZDEV_8G_A, ZSSVID_IBM, 0x20A6, 1, 6},
    {"IBM 8G mezzanine last", isIBM8GMezzHBA, ZDEV_8G_A, M, 0x20A7, 1, 7},
    {"Sun 4G", isSUNHBA, ZDEV_4G_PCIE, M, 0x206D, 1, 1},
    {"Sun 8G", isSUNHBA, ZDEV_8G_A, M, 0x2081, 1, 2},
    {"Olvenar needs its chip", isOlvenarHBA, ZDEV_8G_A, M, 0x2051, 1, 0},
    {"Olvenar", isOlvenarHBA, ZDEV_4G_PCIE, M, 0x2051, 1, 1},
    {"EDC update on kind 14", isEDCUpdateSupported, ZDEV_CNA_10G_A, M, 0x20C5, 1, 1},
    {"EDC update not on kind 16", isEDCUpdateSupported, ZDEV_CNA_G2_A, M, 0x20C5, 1, 0},
    {"mezzanine 16G by 0x1590", isMezzHBA, ZDEV_32G_B1, ZSSVID_OEM_1590, 0x3052, 1, 1},
    {"mezzanine 16G pair of 0x19E5", isMezzHBA, ZDEV_32G_B1, ZSSVID_OEM_19E5, 0x3071, 1, 1},
    {"mezzanine 8G by Cisco", isMezzHBA, ZDEV_8G_A, ZSSVID_CISCO, 0x3092, 1, 1},
    {"mezzanine Gravlind by Compaq", isMezzHBA, ZDEV_2G_A, ZSSVID_COMPAQ, 0x30B3, 1, 1},
    {"mezzanine Brackenmoor", isMezzHBA, ZDEV_2G_A, M, 0x2172, 1, 1},
    {"no mezzanine", isMezzHBA, ZDEV_2G_A, M, 0x2001, 1, 0},
    {"switch feature unsupported by HP", isBrocadeFeatureUnSupportedAdapters, ZDEV_16G_A, ZSSVID_HP, 0x3021, 1, 1},
    {"16G FC only", is16GN4FCOnlyHBA, ZDEV_16G_A, M, 0x2031, 1, 1},
    {"target mode Vj", isTargetModeVJ, ZDEV_32G_F1, M, 0x2107, 1, 1},
    {"Fenok 16G", isFenokHBA, ZDEV_32G_F1X, M, 0x2210, 1, 1},
    {"Fenok 16G second set on its one chip", isFenokHBA, ZDEV_32G_F1, M, 0x2224, 1, 1},
    {"Fenok second set on another chip is 32G", isFenokHBA, ZDEV_32G_F1X, M, 0x2224, 1, 2},
    {"Fenok 32G only chip", isFenokHBA, ZDEV_32G_F2X, M, 0x2201, 1, 2},
    {"Fenok not on another family", isFenokHBA, ZDEV_32G_B1, M, 0x2201, 1, 0},
    {"Brandol 16G base by 0x193D", isBrandolHBA, ZDEV_32G_B1, ZSSVID_OEM_193D, 0x30C4, 1, 1},
    {"Brandol 16G second chip", isBrandolHBA, ZDEV_32G_B2, M, 0x2261, 1, 1},
    {"Brandol second chip with the base SSDID is 32G", isBrandolHBA, ZDEV_32G_B2, M, 0x2241, 1, 2},
    {"Brandol OpenPOWER chip is neither", isBrandolHBA, ZDEV_32G_B1X, M, 0x2241, 1, 0},
};

} // namespace

TEST(Classify, TableOfCases)
{
    for (const Case &c : kCases) {
        // A fresh spec for each row lets the fields not set here keep their defaults instead of
        // values from the row before.
        PortSpec s;
        s.device_id = c.device_id;
        s.ssvid = c.ssvid;
        s.ssdid = c.ssdid;
        s.port_type = c.port_type;
        CoreDevice *d = make_port(s);
        EXPECT_EQ(c.want, c.test(d)) << c.what;
        // The check above is an EXPECT, which carries on after a mismatch, so the record is freed
        // either way.
        CoreFree(d);
    }
}

TEST(Classify, NullRecords)
{
    for (const Case &c : kCases) {
        // This function is left out because it answers 8 for null, a value apart from its normal
        // 0, 1 and 2; it is checked on its own below the loop.
        if (c.test != isStrandvelAdapter) {
            EXPECT_EQ(0u, c.test(nullptr)) << c.what;
        }
    }
    EXPECT_EQ(8u, isStrandvelAdapter(nullptr));
    // These two do not appear in the table, so the loop has not covered them.
    EXPECT_EQ(0u, isV9MAdapter(nullptr));
    EXPECT_EQ(0u, isPometAdapter(nullptr));
}

TEST(Classify, SixteenAndThirtyTwoGigabitSistersExcludeEachOther)
{
    const uint16_t chips[] = {ZDEV_32G_F1, ZDEV_32G_F1X, ZDEV_32G_F1Y, ZDEV_32G_F1Z, ZDEV_32G_F2, ZDEV_32G_F2X};
    // The last value, 0x0001, stands for an SSDID that no table row lists for Fenok; even then the
    // board must fall into one of the two classes.
    const uint16_t ssdids[] = {0x2201, 0x2212, 0x2221, 0x0001};
    for (uint16_t chip : chips)
        for (uint16_t ssdid : ssdids) {
            PortSpec s;
            s.device_id = chip;
            s.ssdid = ssdid;
            CoreDevice *d = make_port(s);
            // A sum of 1 means that exactly one test said yes. It fails both when neither claims
            // the board and when both do, over all 24 pairs of chip and SSDID.
            EXPECT_EQ(1u, isFenok16GHBA(d) + isFenok32GHBA(d)) << std::hex << chip << " " << ssdid;
            CoreFree(d);
        }
}

TEST(Classify, OemRecognitionIsTraced)
{
    ScratchDir dir;
    // The root must be set and var/tmp must exist before the log file is initialised, since the
    // log is expected below that root.
    setenv("FCM_ROOT", dir.path().c_str(), 1);
    std::filesystem::create_directories(dir.file("var/tmp"));
    InitializeLogMessageFile();
    // Without the debug switch the recognition would leave no text in the log.
    SetCoreEnableDebugMessage(1);
    PortSpec s;
    s.device_id = ZDEV_2G_A;
    s.ssvid = ZSSVID_HP;
    s.ssdid = 0x30B5;
    CoreDevice *d = make_port(s);
    EXPECT_EQ(1u, isMezzHBA(d));
    // The switch is global and is turned off again so that later tests do not trace.
    SetCoreEnableDebugMessage(0);
    unsetenv("FCM_ROOT");
    // The whole file is compared, so building the port must log nothing and the recognition must
    // log exactly one line, with both ids in lower-case hex.
    EXPECT_EQ("Debug: Mezzanine HBA/Gravlind detected (SSVID/SSDID = 0x103c/0x30b5)\n",
              read_file(dir.file("var/tmp/zelta.log")));
    CoreFree(d);
}

TEST(Classify, ModelTexts)
{
    char buf[64];
    // The filler makes every byte that the function did not write visible.
    memset(buf, 'x', sizeof(buf));
    // With room for 7 bytes the text "KZP2100" fills it completely, and the eighth byte must still
    // be the filler.
    EXPECT_EQ(0u, GetKZPModelName(ZDEV_1G_B, buf, 7));
    EXPECT_EQ(0, memcmp("KZP2100x", buf, 8)) << "cut without a terminator";
    // Bits above the low 16 are ignored, so this gives the same text as the plain id.
    GetKZPModelName(0x10000 | ZDEV_8G_A, buf, sizeof(buf));
    EXPECT_STREQ("KZP2532 based 8Gb PCI Express Fibre Channel Adapter", buf);
    // An id without a model text falls back to a general name built from its hex digits.
    GetKZPModelName(0xBEEF, buf, sizeof(buf));
    EXPECT_STREQ("KZPbeef PCI Express Adapter", buf);
    EXPECT_EQ(0u, GetKZPModelName(0xBEEF, nullptr, 8));

    PortSpec s;
    // The two functions format this id differently: the hardware type is padded to four digits,
    // "0a2f", while the adapter type drops the leading zero and returns 3, the length of "a2f".
    s.device_id = 0x0A2F;
    CoreDevice *d = make_port(s);
    EXPECT_EQ(0u, GetHardwareType(d, buf, sizeof(buf)));
    EXPECT_STREQ("0a2f", buf);
    EXPECT_EQ(9u, GetHardwareType(nullptr, buf, sizeof(buf)));
    EXPECT_EQ(3u, GetAdapterType(d, buf));
    EXPECT_STREQ("a2f", buf);
    d->DeviceChipProperty.SubVendorId = ZSSVID_DELL;
    d->DeviceChipProperty.SubSystemId = zastrel::kDellAdapterTypeIds[0].ssdid;
    EXPECT_EQ(5u, GetAdapterType(d, buf));
    EXPECT_STREQ(ZASTREL_DELL_ADAPTER_TYPE, buf);

    // The first single-BIOS SSDID renames the model; the others only answer.
    d->DeviceChipProperty.SubSystemId = zastrel::kSingleBiosModelIds[1].ssdid;
    // A known model is stored first, so that an unwanted rename would be seen. The SSDID that
    // keeps the model is tried before the one that replaces it.
    core_copy(d->DeviceNodeProperty.Model, 32, "ZE2462");
    EXPECT_EQ(1u, updateModelStrForSingleBIOSHBA(d));
    EXPECT_STREQ("ZE2462", d->DeviceNodeProperty.Model);
    d->DeviceChipProperty.SubSystemId = zastrel::kSingleBiosModelIds[0].ssdid;
    EXPECT_EQ(1u, updateModelStrForSingleBIOSHBA(d));
    EXPECT_STREQ(ZASTREL_SINGLE_BIOS_MODEL, d->DeviceNodeProperty.Model);
    CoreFree(d);
}

TEST(Classify, BladeModelSuffix)
{
    // The suffix goes only onto matching names and is not added twice. The last model has 31
    // characters, which with its terminator fills the 32-byte field, so nothing of the suffix
    // fits.
    struct Case {
        const char *model, *want;
    } cases[] = {
        {"IBM HS20 FC", "IBM HS20 FC" ZASTREL_BLADE_MODEL_SUFFIX},
        {"FCEC" ZASTREL_BLADE_MODEL_SUFFIX, "FCEC" ZASTREL_BLADE_MODEL_SUFFIX},
        {"ZE2462", "ZE2462"},
        // A full field keeps what fits and stays terminated.
        {"IBM 4Gb Fibre Channel Expansion", "IBM 4Gb Fibre Channel Expansion"},
    };
    for (const Case &c : cases) {
        char model[32] = {0};
        core_copy(model, sizeof(model), c.model);
        // The result is 0 whether or not the text changed, so only the text tells what happened.
        EXPECT_EQ(0u, UpdateModelStringForBladeServer(model));
        EXPECT_STREQ(c.want, model);
    }
    EXPECT_EQ(0u, UpdateModelStringForBladeServer(nullptr));
}
