// The primary FCF VLAN settings of converged ports: the NVRAM fields, the
// one-shot user parameters, the displays and the API road to them.
#include "FCHelper/fchelper.h"
#include "cli/cna_params.h"
#include "xml2_fixture.h"

namespace {

// Puts named user parameters into a table, lets the settings call write them to a port's NVRAM,
// and reads the raw image back through nvram(). The raw bytes are checked as well as the getters,
// so an error shared by writer and getter would still show. A settings call uses up the parameters
// it was given, and the table outlives a single call, so it is emptied both before and after each
// test.
class FcfVlan : public Xml2Test {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so text mode holds whatever mode the base chose.
        Xml2Test::SetUp();
        bXmlOutPut = 0;
        InitUserFcFParamConfig();
    }

    void TearDown() override
    {
        InitUserFcFParamConfig();
        Xml2Test::TearDown();
    }

    static std::vector<uint8_t> nvram(CoreDevice *dev)
    {
        // An EXPECT_ is used because ASSERT_ cannot return from a function with a value. After a
        // failed read the caller still gets an image of 512 bytes, so indexing stays in range.
        std::vector<uint8_t> image(512, 0);
        EXPECT_EQ(SDGetNVRam(dev->DeviceHandle, 0, 1, image.data(), 512), 0u);
        return image;
    }
};

TEST_F(FcfVlan, VlanIdIsStoredLowByteFirst)
{
    std::vector<CoreDevice *> d = list_ports({CNA});
    // Two different bytes reveal the order: 0x34 must land at 0x86 and 0x12 at 0x87. The value is
    // wider than twelve bits, and this road stores it whole.
    AddUserFcFParamConfig("VI", 0x1234);
    AddUserFcFParamConfig("SE", 1);
    EXPECT_EQ(SetFCFPrimaryVLanIdSettings(d[0]), 0u);
    std::vector<uint8_t> image = nvram(d[0]);
    EXPECT_EQ(image[0x86], 0x34);
    EXPECT_EQ(image[0x87], 0x12);
    EXPECT_EQ(image[0x82], 0xA1);
    uint32_t vlan = 0;
    // 9 is no valid answer, so reading 1 afterwards proves that the getter wrote it.
    uint8_t enable = 9;
    EXPECT_EQ(getFCFPrimVLANConfig(d[0], &vlan, &enable), 0u);
    EXPECT_EQ(vlan, 0x1234u);
    EXPECT_EQ(enable, 1);
    // back() on an empty vector is undefined, so this check must stop the test.
    ASSERT_FALSE(printed().empty());
    EXPECT_EQ(printed().back().rfind("HBA Parameters update complete. Changes have been saved to HBA 3", 0), 0u);
}

TEST_F(FcfVlan, SelectionEnableAndPartialParameters)
{
    std::vector<CoreDevice *> d = list_ports({CNA});
    struct Row {
        int32_t enable, vlan; // -1: not given
        uint8_t flags;
        uint16_t stored_vlan;
    };
    // The flags byte starts as 0xA1 and the VLAN id as 10; the other bits stay.
    const Row rows[] = {
        {0, 5, 0xA0, 5},
        {2, 6, 0xA0, 6}, // 2 leaves bit 0 as it is; the id is still written
        {1, -1, 0xA1, 6},
        {-1, 7, 0xA1, 7},
        {0, -1, 0xA0, 7},
    };
    // The rows build on each other and their order matters: the third gives no id and so finds the
    // 6 stored by the second.
    for (const Row &r : rows) {
        // A value of -1 adds nothing, which works only because the previous call used up its
        // parameters.
        if (r.enable >= 0)
            AddUserFcFParamConfig("SelectionEnable", (uint32_t)r.enable);
        if (r.vlan >= 0)
            AddUserFcFParamConfig("VlanId", (uint32_t)r.vlan);
        EXPECT_EQ(SetFCFPrimaryVLanIdSettings(d[0]), 0u) << r.enable << "/" << r.vlan;
        std::vector<uint8_t> image = nvram(d[0]);
        EXPECT_EQ(image[0x82], r.flags) << r.enable << "/" << r.vlan;
        // The shift binds tighter than the or, so this is low byte | (high byte << 8).
        EXPECT_EQ(image[0x86] | image[0x87] << 8, r.stored_vlan) << r.enable << "/" << r.vlan;
    }
}

TEST_F(FcfVlan, SecondCallWithoutParametersChangesNothing)
{
    std::vector<CoreDevice *> d = list_ports({CNA});
    AddUserFcFParamConfig("VI", 100);
    EXPECT_EQ(SetFCFPrimaryVLanIdSettings(d[0]), 0u);
    printed().clear();
    // The first call consumed "VI"; with nothing left to apply the answer is 2012.
    EXPECT_EQ(SetFCFPrimaryVLanIdSettings(d[0]), 2012u);
    EXPECT_EQ(printed(), std::vector<std::string>{"No configuration change!"});
}

TEST_F(FcfVlan, SelectableTestKnowsOnlyTheConvergedFamilyOfPomet)
{
    std::vector<CoreDevice *> d = list_ports({CNA, V9M, DRUNE});
    EXPECT_EQ(isVLANIDSelectableEnabled(d[0]), 1u);
    // Not being selectable does not block reading: these ports still report enable 1 and VLAN 10,
    // and the zero start values show that both were filled in.
    for (CoreDevice *dev : {d[1], d[2]}) {
        EXPECT_EQ(isVLANIDSelectableEnabled(dev), 0u) << dev->DeviceInstance;
        uint32_t vlan = 0;
        uint8_t enable = 0;
        EXPECT_EQ(getFCFPrimVLANConfig(dev, &vlan, &enable), 0u);
        EXPECT_EQ(enable, 1) << dev->DeviceInstance;
        EXPECT_EQ(vlan, 10u) << dev->DeviceInstance;
    }
}

TEST_F(FcfVlan, SettersAndRefusedPorts)
{
    std::vector<CoreDevice *> d = list_ports({CNA, T0});
    // Bits above 16 are dropped, so 0x10FFF is stored as 0x0FFF. In the next call 0x100 has bit 0
    // clear and therefore turns the flags from 0xA1 to 0xA0.
    EXPECT_EQ(setFCoEVLANID(d[0], 0x10FFF), 0u);
    EXPECT_EQ(setVLANIDSelectableEnable(d[0], 0x100), 0u);
    std::vector<uint8_t> image = nvram(d[0]);
    EXPECT_EQ(image[0x86] | image[0x87] << 8, 0x0FFF);
    EXPECT_EQ(image[0x82], 0xA0);
    EXPECT_EQ(setFCoEVLANID(d[1], 1), 8u);
    EXPECT_EQ(setVLANIDSelectableEnable(nullptr, 1), 8u);
    uint32_t vlan = 0;
    uint8_t enable = 0;
    EXPECT_EQ(getFCFPrimVLANConfig(d[1], &vlan, &enable), 61u);
    EXPECT_EQ(getFCFPrimVLANConfig(nullptr, &vlan, &enable), 8u);
    printed().clear();
    EXPECT_EQ(SetFCFPrimaryVLanIdSettings(d[1]), 7u);
    EXPECT_EQ(printed(), std::vector<std::string>{"Option is unsupported with HBA 0 (ZT6402-X2)!"});
    EXPECT_EQ(SetFCFPrimaryVLanIdSettings(nullptr), 8u);
}

TEST_F(FcfVlan, DisplayInTextAndXml)
{
    std::vector<CoreDevice *> d = list_ports({DRUNE, T0, TV});
    EXPECT_EQ(DisplayFCFPrimaryVLanIdSettings(d[0], 1, 1), 0u);
    const std::vector<std::string> tail = {"Primary FCF VLAN ID                 : 10",
                                           "Primary FCF VLAN ID Selection Enable: 1", std::string(80, '-')};
    // Keeps end() - 3 within the vector; only the tail is compared.
    ASSERT_GE(printed().size(), 3u);
    EXPECT_EQ(std::vector<std::string>(printed().end() - 3, printed().end()), tail);
    printed().clear();
    bXmlOutPut = 1;
    EXPECT_EQ(DisplayFCFPrimaryVLanIdSettings(d[0], 1, 1), 0u);
    expect_doc("fcf-display.xml");
    struct Row {
        CoreDevice *dev;
        uint32_t rc;
        const char *text;
    };
    // The last row answers 0 although it shows a refusal, so callers cannot rely on the code
    // alone.
    const Row rows[] = {
        {nullptr, 8, "Adapter not found!"},
        {d[2], 286, "Option is not available with virtual port HBA (21:00:00:0a:f5:c1:53:11)!"},
        {d[1], 0, "HBA 0 (ZT6402-X2) is not a Converged Network adapter!"},
    };
    for (const Row &r : rows) {
        printed().clear();
        EXPECT_EQ(DisplayFCFPrimaryVLanIdSettings(r.dev, 1, 1), r.rc) << r.text;
        EXPECT_NE(joined(printed()).find(r.text), std::string::npos) << r.text;
        // XML mode is still on, so even a refusal has to form a document that parses.
        expect_parses(joined(printed()));
    }
}

TEST_F(FcfVlan, ApiRefusesVlanIdsAboveTwelveBits)
{
    // 4096 is the first id that needs thirteen bits. It is refused before the null port is
    // noticed, whereas 4095 passes that check and ends in 8.
    EXPECT_EQ(FC_SetFCFPrimVLANConfig(nullptr, 4096, 1), (uint32_t)ZELTA_ERR_INVALID_ARGUMENT);
    // A refused port leaves no parameter behind for the next call.
    EXPECT_EQ(FC_SetFCFPrimVLANConfig(nullptr, 4095, 1), 8u);
    EXPECT_EQ(RetrieveValueFromUserFcFParamConfig("VI"), -1);
    EXPECT_EQ(RetrieveValueFromUserFcFParamConfig("SE"), -1);
}

} // namespace
