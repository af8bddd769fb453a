// The configuration-area updates of one adapter over the simulated
// adapters: what lands in the region, the checks of subsystem ids and
// signature, the checksums, the messages and results, and that every
// refusal leaves the flash untouched.
#include <gtest/gtest.h>

#include "cfgarea_fixture.h"

namespace {

const char kFeatureFile[] = "; feature configuration\n"
                            "FCFG Signature [0-FFFFFFFFh] = 47434647h\n"
                            "Personality Control [0-FFh] = 1\n"
                            "Reserved field [0-FFh] = 0\n"
                            "subsystem vendor ID [0-FFFFh] = F5C1h\n"
                            "subsystem device ID [0-FFFFh] = 0224h\n"
                            "Minor Version [0-FFh] = 2\n"
                            "Major version [0-FFh] = 3\n"
                            "checksum [0-FFFFFFFFh] = 0\n"
                            "Option low [0-Fh] = 5\n"
                            "Option high [0-Fh] = A\n";

} // namespace

TEST_F(CfgAreaTest, FeatureAreaLaysFieldsSealsAndWritesOnce)
{
    CoreDevice *d = listed(P24);
    std::string path = file("feature.txt", kFeatureFile);
    ASSERT_EQ(UpdatePometAdapterFeatureConfigAreaFromFile(d, path.c_str()), 0u);

    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].region, 166u);
    EXPECT_EQ(writes_[0].size, 0x10000u);
    std::vector<uint8_t> b = region(d, 166);
    EXPECT_EQ(le(b, 0, 4), 0x47434647u);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(le(b, 6, 2), 0xF5C1u);
    EXPECT_EQ(le(b, 8, 2), 0x0224u);
    EXPECT_EQ(b[10], 2);
    EXPECT_EQ(b[11], 3);
    EXPECT_EQ(b[16], 0xA5);
    EXPECT_NE(le(b, 12, 4), 0u);
    EXPECT_EQ(sum32(b, 17), 0u) << "the words below the offset, the last one reaching into the adapter's bytes";
    for (size_t i = 17; i < 80; i++)
        ASSERT_EQ(b[i], pattern(166, i)) << i;
    EXPECT_EQ(printed(),
              (std::vector<std::string>{"Updating feature config area of HBA instance 4 - ZF1624-MFG...", "Success"}));
}

TEST_F(CfgAreaTest, FeatureAreaIdsAndChecksumPlaces)
{
    struct Case {
        const char *name;
        const char *text;
        uint32_t rc;
        size_t checksum_at; // where the checksum stands
        size_t end;         // the offset after the last field
        size_t id_at;       // a 16-bit id field and what it holds
        uint32_t id;
    };
    const Case cases[] = {
        {"device id 0 takes the adapter's",
         "FCFG Signature [0-FFFFFFFFh] = 47434647\nsubsystem device ID [0-FFFFh] = 0\nPad [0-FFFFh] = 0\n"
         "checksum [0-FFFFFFFFh] = 0\n",
         0, 8, 12, 4, 0x0224},
        {"vendor mismatch without a device id after it",
         "FCFG Signature [0-FFFFFFFFh] = 47434647\nsubsystem vendor ID [0-FFFFh] = 1234\nPad [0-FFFFh] = 0\n"
         "checksum [0-FFFFFFFFh] = 0\n",
         0, 8, 12, 4, 0x1234},
        {"no checksum entry: bytes 0 to 3",
         "FCFG Signature [0-FFFFFFFFh] = 47434647\nsubsystem vendor ID [0-FFFFh] = F5C1\n", 0, 0, 6, 4, 0xF5C1},
        {"vendor mismatch, then the device id",
         "FCFG Signature [0-FFFFFFFFh] = 47434647\nsubsystem vendor ID [0-FFFFh] = 1234\n"
         "subsystem device ID [0-FFFFh] = 0224\n",
         CFGA_ERR_SUBSYS_ID, 0, 0, 0, 0},
        {"nonzero wrong device id", "FCFG Signature [0-FFFFFFFFh] = 47434647\nsubsystem device ID [0-FFFFh] = 0999\n",
         CFGA_ERR_SUBSYS_ID, 0, 0, 0, 0},
        {"no signature", "Personality Control [0-FFh] = 1\nchecksum [0-FFFFFFFFh] = 0\n", CFGA_ERR_SIGNATURE, 0, 0, 0,
         0},
        {"wrong signature", "FCFG Signature [0-FFFFFFFFh] = 47434648\n", CFGA_ERR_SIGNATURE, 0, 0, 0, 0},
    };
    CoreDevice *d = listed(P24);
    std::vector<uint8_t> before = region(d, 166);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writes_.clear();
        printed().clear();
        std::string path = file("feature.txt", c.text);
        ASSERT_EQ(UpdatePometAdapterFeatureConfigAreaFromFile(d, path.c_str()), c.rc);
        if (c.rc != 0) {
            EXPECT_TRUE(writes_.empty());
            EXPECT_EQ(region(d, 166), before);
            const char *text = c.rc == CFGA_ERR_SIGNATURE ? "Incorrect input data file for HBA 4 (ZF1624-MFG)!"
                                                          : "Incorrect file for HBA 4 (ZF1624-MFG) (ssvid or ssvid)!";
            EXPECT_EQ(printed(), std::vector<std::string>{text});
            continue;
        }
        std::vector<uint8_t> b = region(d, 166);
        EXPECT_EQ(le(b, c.id_at, 2), c.id);
        EXPECT_EQ(sum32(b, c.end), 0u);
        EXPECT_EQ(le(b, 0, 4) == 0x47434647u, c.checksum_at != 0) << "the checksum lands on the signature";
        EXPECT_EQ(b[c.end], before[c.end]) << "the adapter's byte after the fields";
        before = b;
    }
}

TEST_F(CfgAreaTest, UserInfoAreaPometAndV9M)
{
    CoreDevice *pomet = listed(P24);
    std::string path = file("user.txt", "Signature [0-FFFFFFFFh] = 5A5A5A5A\n"
                                        "Reserved dword [0-FFFFFFFFh] = 0\n"
                                        "Subsystem vendor ID [0-FFFFh] = F5C1\n"
                                        "Subsystem device ID [0-FFFFh] = 0\n"
                                        "Serial number [\"8\"] = \"ZS000001\"\n"
                                        "File Version Major [0-FFh] = 4\n");
    ASSERT_EQ(UpdateAdapterUserInfoAreaFromFile(pomet, path.c_str()), 0u);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].region, 128u);
    EXPECT_EQ(writes_[0].size, 3072u);
    std::vector<uint8_t> b = region(pomet, 128);
    EXPECT_EQ(le(b, 0, 4), 0x5A5A5A5Au);
    EXPECT_NE(le(b, 4, 4), 0u) << "the checksum sits at 4 without an entry";
    EXPECT_EQ(le(b, 10, 2), 0u) << "a device id of 0 is written as 0";
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 20), "ZS000001");
    EXPECT_EQ(b[20], 4);
    EXPECT_EQ(sum32(b, 21), 0u);
    EXPECT_EQ(b[21], pattern(128, 21));

    writes_.clear();
    printed().clear();
    CoreDevice *v9m = listed(P16);
    path = file("user.txt", "Reserved dword [0-FFFFFFFFh] = 11111111\n"
                            "Serial number [\"8\"] = \"ZS000001\"\n"
                            "Subsystem vendor ID [0-FFFFh] = 1234\n"
                            "Some word [0-FFFFh] = 3333\n"
                            "Checksum [0-FFFFFFFFh] = 0\n");
    ASSERT_EQ(UpdateAdapterUserInfoAreaFromFileForV9M(v9m, path.c_str()), 0u);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].size, 3072u);
    b = region(v9m, 128);
    EXPECT_EQ(le(b, 0, 4), 0x11111111u);
    EXPECT_EQ(le(b, 4, 2), 0x1234u) << "the text is skipped and the ids go unchecked";
    EXPECT_EQ(le(b, 6, 2), 0x3333u);
    EXPECT_EQ(le(b, 8, 4), 0u - 0x11111111u - 0x33331234u);
    EXPECT_EQ(sum32(b, 12), 0u);
    EXPECT_EQ(printed(),
              (std::vector<std::string>{"Updating User Info region of HBA instance 0 - ZC0216-MFG...", "Success"}));
}

TEST_F(CfgAreaTest, UserInfoWrongIdAndSignature)
{
    CoreDevice *d = listed(P24);
    std::vector<uint8_t> before = region(d, 128);
    std::string path = file("user.txt", "Signature [0-FFFFFFFFh] = 5A5A5A5A\nSubsystem device ID [0-FFFFh] = 0225\n");
    EXPECT_EQ(UpdateAdapterUserInfoAreaFromFile(d, path.c_str()), CFGA_ERR_SUBSYS_ID);
    EXPECT_EQ(printed(), std::vector<std::string>{"Incorrect file for HBA 4 (ZF1624-MFG) (ssvid or ssvid)!"});
    path = file("user.txt", "Signature [0-FFFFFFFFh] = 5A5A5A5B\nSubsystem device ID [0-FFFFh] = 0224\n");
    EXPECT_EQ(UpdateAdapterUserInfoAreaFromFile(d, path.c_str()), CFGA_ERR_SIGNATURE);
    EXPECT_TRUE(writes_.empty());
    EXPECT_EQ(region(d, 128), before);
}

namespace {

// Two records of a signature, four fields and a 16-bit checksum.
std::string records(const char *second_signature)
{
    std::string r;
    for (const char *sig : {"FADEFADE", second_signature}) {
        r += std::string("Signature [0-FFFFFFFFh] = ") + sig + "\n";
        r += "Config Bit Mask [0-FFFFFFFFh] = 3\n"
             "Port Number [0-FFFFh] = 1\n"
             "Max Bandwidth [0-FFFFh] = 64\n"
             "Min Bandwidth [0-FFFFh] = A\n"
             "Checksum [0-FFFFh] = 0\n";
    }
    return r;
}

} // namespace

TEST_F(CfgAreaTest, ActiveConfigRecordsEachSumToZero)
{
    CoreDevice *d = listed(P24);
    std::string path = file("active.txt", records("12345678"));
    ASSERT_EQ(UpdateAdapterActiveConfigAreaFromFile(d, path.c_str(), 147), 0u) << "the first signature is enough";
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].region, 147u);
    EXPECT_EQ(writes_[0].size, 0x1000u) << "the whole region";
    std::vector<uint8_t> b = region(d, 147);
    EXPECT_EQ(le(b, 0, 4), 0xFADEFADEu);
    EXPECT_EQ(le(b, 16, 4), 0x12345678u);
    EXPECT_NE(le(b, 14, 2), 0u);
    EXPECT_EQ(sum16(b, 0, 16), 0u);
    EXPECT_EQ(sum16(b, 16, 32), 0u);
    EXPECT_EQ(b[32], pattern(147, 32));
}

TEST_F(CfgAreaTest, ActiveConfigSignatureSpelledByBytes)
{
    const std::string spelled = "Byte zero [0-FFh] = DE\nByte one [0-FFh] = FA\nByte two [0-FFh] = DE\n"
                                "Byte three [0-FFh] = FA\nChecksum [0-FFFFh] = 0\n";
    struct Case {
        uint32_t instance;
        const char *text;
        uint32_t rc;
    };
    const Case cases[] = {
        {P24, spelled.c_str(), 0},
        {P21, spelled.c_str(), 0},
        {P26, spelled.c_str(), CFGA_ERR_SIGNATURE},
        {P26, "Signature [0-FFFFFFFFh] = FADEFADE\nChecksum [0-FFFFh] = 0\n", 0},
        {P24, "Signature [0-FFFFFFFFh] = FADEFADF\nChecksum [0-FFFFh] = 0\n", CFGA_ERR_SIGNATURE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instance);
        SCOPED_TRACE(c.text);
        writes_.clear();
        printed().clear();
        CoreDevice *d = listed(c.instance);
        std::string path = file("active.txt", c.text);
        EXPECT_EQ(UpdateAdapterActiveConfigAreaFromFile(d, path.c_str(), 145), c.rc);
        EXPECT_EQ(writes_.size(), c.rc == 0 ? 1u : 0u);
        if (c.rc == CFGA_ERR_SIGNATURE) {
            char model[32];
            cfg_model_text(d, model, sizeof model);
            EXPECT_EQ(printed(), std::vector<std::string>{"Incorrect input data file for HBA " +
                                                          std::to_string(c.instance) + " (" + model + ")!"});
        }
    }
    CoreDevice *v9m = listed(P16);
    std::string path = file("active.txt", spelled);
    EXPECT_EQ(UpdateAdapterActiveConfigAreaFromFileForV9M(v9m, path.c_str(), 147), 0u);
}

TEST_F(CfgAreaTest, ActiveAndDefaultTextsFollowTheRegion)
{
    struct Case {
        uint32_t region;
        const char *progress;
        const char *area;
        uint32_t failure;
    };
    const Case cases[] = {
        {147, "Updating active config of HBA instance 4 - ZF1624-MFG...", "Active Config region", 1803},
        {145, "Updating default config of HBA instance 4 - ZF1624-MFG...", "Default Config region", 1804},
    };
    desc_ = with_fault(desc_, json::parse(R"({"id": 22, "region": "0x93", "status": 6})"));
    desc_ = with_fault(desc_, json::parse(R"({"id": 22, "region": "0x91", "status": 6})"));
    rewrite();
    CoreDevice *d = listed(P24);
    std::string path = file("active.txt", records("FADEFADE"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.region);
        printed().clear();
        std::vector<uint8_t> before = region(d, c.region);
        EXPECT_EQ(UpdateAdapterActiveConfigAreaFromFile(d, path.c_str(), c.region), c.failure);
        ASSERT_EQ(printed().size(), 2u);
        EXPECT_EQ(printed()[0], c.progress);
        EXPECT_EQ(printed()[1].rfind(std::string("Unable to update ") + c.area + " of HBA 4. Error 0x", 0), 0u)
            << printed()[1];
        EXPECT_EQ(region(d, c.region), before);
    }
}

TEST_F(CfgAreaTest, NotActivatedIsRebootInTextAndXml)
{
    writes_not_activated();
    CoreDevice *pomet = listed(P24);
    CoreDevice *v9m = listed(P16);
    std::string feature = file("feature.txt", kFeatureFile);
    std::string user = file("user.txt", "Signature [0-FFFFFFFFh] = 5A5A5A5A\n");
    std::string active = file("active.txt", records("FADEFADE"));
    struct Case {
        const char *name;
        std::function<uint32_t()> run;
    };
    const Case cases[] = {
        {"feature", [&] { return UpdatePometAdapterFeatureConfigAreaFromFile(pomet, feature.c_str()); }},
        {"user info", [&] { return UpdateAdapterUserInfoAreaFromFile(pomet, user.c_str()); }},
        {"active", [&] { return UpdateAdapterActiveConfigAreaFromFile(pomet, active.c_str(), 147); }},
        {"default", [&] { return UpdateAdapterActiveConfigAreaFromFile(pomet, active.c_str(), 145); }},
        {"V9M default", [&] { return UpdateAdapterActiveConfigAreaFromFileForV9M(v9m, active.c_str(), 145); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bXmlOutPut = 0;
        printed().clear();
        EXPECT_EQ(c.run(), CFGA_REBOOT);
        EXPECT_EQ(printed().back(), "Success");
        bXmlOutPut = 1;
        printed().clear();
        EXPECT_EQ(c.run(), CFGA_REBOOT);
        EXPECT_TRUE(printed_success_xml());
    }
    bXmlOutPut = 0;
}

TEST_F(CfgAreaTest, RefusalsBeforeTheBuild)
{
    CoreDevice *pomet = listed(P24);
    CoreDevice *drune = listed(P26);
    CoreDevice *v9m = listed(P16);
    std::string good = file("feature.txt", kFeatureFile);
    std::string empty = file("empty.txt", "");
    CoreDevice *virt = virtual_of(pomet);
    struct Case {
        const char *name;
        CoreDevice *dev;
        std::string path;
        uint32_t rc;
        std::string text;
    };
    const Case cases[] = {
        {"no device", nullptr, good, 8, "Adapter not found!"},
        {"virtual port", virt, good, 286, "Option is not available with virtual port HBA (21:00:00:0a:f5:c2:18:55)!"},
        {"Drune by the Pomet update", drune, good, 121,
         "Operation not supported or disabled with current HBA 6 (ZC3226-MFG)!"},
        {"V9M by the Pomet update", v9m, good, 121,
         "Operation not supported or disabled with current HBA 0 (ZC0216-MFG)!"},
        {"missing file", pomet, dir_ + "/none.txt", 1, "Unable to open file '" + dir_ + "/none.txt' for reading!"},
        {"empty file", pomet, empty, 13, "Selected file (" + empty + ") appears to be corrupted!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        printed().clear();
        EXPECT_EQ(UpdatePometAdapterFeatureConfigAreaFromFile(c.dev, c.path.c_str()), c.rc);
        EXPECT_EQ(printed(), std::vector<std::string>{c.text});
    }
    EXPECT_TRUE(writes_.empty());
    EXPECT_EQ(UpdateDruneAdapterFeatureConfigAreaFromFile(drune, good.c_str()), CFGA_ERR_SUBSYS_ID)
        << "the Drune form admits kind 26; the file names the Pomet adapter's id";
}

// A region smaller than the write, a field past the area's end, a text
// inside an incomplete byte: refused, nothing written.
TEST_F(CfgAreaTest, MendsRefuseWithoutWriting)
{
    const std::string sig = "FCFG Signature [0-FFFFFFFFh] = 47434647\n";
    struct Case {
        const char *name;
        uint32_t region; // shrunk to `size` when nonzero
        const char *size;
        int area; // 0 feature, 1 user info, 2 active
        std::string text;
        uint32_t rc;
    };
    const Case cases[] = {
        {"feature region below 0x10000", 166, "0x8000", 0, sig, 121},
        {"user info region below 3072", 128, "0x800", 1, "Signature [0-FFFFFFFFh] = 5A5A5A5A\n", 121},
        {"text past the feature area", 0, nullptr, 0, sig + "Blob [\"70000\"] = \"\"\n", 15},
        {"number past the feature area", 0, nullptr, 0, sig + "Blob [\"65532\"] = \"\"\nTail [0-FFFFh] = 1\n", 15},
        {"number just fits", 0, nullptr, 0, sig + "Blob [\"65530\"] = \"\"\nTail [0-FFFFh] = 1\n", 0},
        {"text past the user info area", 0, nullptr, 1, "Signature [0-FFFFFFFFh] = 5A5A5A5A\nBlob [\"3070\"] = \"\"\n",
         15},
        {"text past the active area", 0, nullptr, 2, "Signature [0-FFFFFFFFh] = FADEFADE\nBlob [\"4093\"] = \"\"\n",
         15},
        {"text inside a byte", 0, nullptr, 0, sig + "Nibble [0-Fh] = 1\nName [\"2\"] = \"AB\"\nNibble [0-Fh] = 2\n",
         15},
        {"checksum at the start of the active area", 0, nullptr, 2,
         "Checksum entry first\nSignature [0-FFFFFFFFh] = FADEFADE\n", 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        desc_ = patterned();
        if (c.region != 0)
            for (auto &r : desc_["adapters"][A24]["flash"]["flt"]["regions"])
                if (r["code"] == c.region)
                    r["size"] = c.size;
        rewrite();
        unload();
        writes_.clear();
        printed().clear();
        CoreDevice *d = listed(P24);
        uint32_t code = c.area == 0 ? 166 : c.area == 1 ? 128 : 147;
        std::vector<uint8_t> before = region(d, code);
        std::string path = file("area.txt", c.text);
        uint32_t rc = c.area == 0   ? UpdatePometAdapterFeatureConfigAreaFromFile(d, path.c_str())
                      : c.area == 1 ? UpdateAdapterUserInfoAreaFromFile(d, path.c_str())
                                    : UpdateAdapterActiveConfigAreaFromFile(d, path.c_str(), 147);
        EXPECT_EQ(rc, c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(writes_.size(), 1u);
            continue;
        }
        EXPECT_TRUE(writes_.empty());
        EXPECT_EQ(region(d, code), before);
        if (c.rc == 15)
            EXPECT_EQ(printed(), std::vector<std::string>{"Selected file has invalid data (" + path + ")!"});
        else
            EXPECT_EQ(printed(),
                      std::vector<std::string>{"Operation not supported or disabled with current HBA 4 (ZF1624-MFG)!"});
    }
}

// A bit field left incomplete at the end of the file keeps the adapter's
// byte.
TEST_F(CfgAreaTest, HeldBackByteAtTheEndKeepsTheAdaptersContent)
{
    CoreDevice *d = listed(P24);
    std::string path = file("feature.txt", "FCFG Signature [0-FFFFFFFFh] = 47434647\nchecksum [0-FFFFFFFFh] = 0\n"
                                           "Nibble [0-Fh] = 1\n");
    ASSERT_EQ(UpdatePometAdapterFeatureConfigAreaFromFile(d, path.c_str()), 0u);
    std::vector<uint8_t> b = region(d, 166);
    EXPECT_EQ(b[8], pattern(166, 8));
    EXPECT_EQ(sum32(b, 8), 0u);
}

// Which chip kinds each update admits: the V9M forms 16 to 18, the Pomet
// and Drune forms 21, 24 and 26; the record's device id names the kind.
TEST_F(CfgAreaTest, ChipKindsOfEachUpdate)
{
    CoreDevice *v9m = listed(P16);
    CoreDevice *pomet = listed(P24);
    std::string user = file("user.txt", "Signature [0-FFFFFFFFh] = 5A5A5A5A\n");
    struct Case {
        CoreDevice *dev;
        uint16_t device_id;
        bool v9m_form;
        uint32_t rc;
    };
    const Case cases[] = {
        {v9m, ZDEV_CNA_G2_A, true, 0},    {v9m, ZDEV_CNA_G2_V9M, true, 0},    {v9m, ZDEV_CNA_G2_C, true, 0},
        {v9m, ZDEV_CNA_G2_D, true, 121},  {v9m, ZDEV_CNA_G2_V9M, false, 121}, {pomet, ZDEV_16G_A, false, 0},
        {pomet, ZDEV_32G_B1, false, 121}, {pomet, ZDEV_16G_A, true, 121},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device_id);
        c.dev->DeviceChipProperty.DeviceId = c.device_id;
        uint32_t rc = c.v9m_form ? UpdateAdapterUserInfoAreaFromFileForV9M(c.dev, user.c_str())
                                 : UpdateAdapterUserInfoAreaFromFile(c.dev, user.c_str());
        EXPECT_EQ(rc, c.rc);
    }
}
