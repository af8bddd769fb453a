// LUN QoS: the data-line parser, the QoS LUN list, and the display, apply
// and save of a target's LUN QoS against the simulated adapter's answers.
#include "qos_fixture.h"

namespace {

class LunQoSLines : public testing::Test {
  protected:
    void TearDown() override { FreeQoSLunList(); }
};

const uint8_t kTargetC[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xc0, 0x01};
const uint8_t kTargetD[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xd0, 0x01};

} // namespace

TEST_F(LunQoSLines, ParserCases)
{
    struct Case {
        const char *line;
        int32_t result;
        uint16_t kind, low, high;
        uint8_t value;
        uint32_t command; // ParseQoSCommandLineInput
    } cases[] = {
        {"Lun [1-5] = 2", 12, 36, 1, 5, 2, 0},
        {"Target[7]=3", 10, 20, 7, 7, 3, 0},
        {" \tLun [ 2 - 9 ]=1", 14, 36, 2, 9, 1, 0},
        {"Lun [1-300] = 2", 14, 36, 1, 300, 2, 135},
        {"Lun [1-5] = 4", 12, 36, 1, 5, 4, 135},
    };
    for (const Case &c : cases) {
        char line[64];
        snprintf(line, sizeof(line), "%s", c.line);
        uint16_t lo = 0xAA, hi = 0xAA;
        uint8_t v = 0xAA;
        EXPECT_EQ(c.result, parseQoSDataType(line, &lo, &hi, &v)) << c.line;
        EXPECT_EQ(c.kind, getQoSDataType()) << c.line;
        EXPECT_EQ(c.low, lo) << c.line;
        EXPECT_EQ(c.high, hi) << c.line;
        EXPECT_EQ(c.value, v) << c.line;
        snprintf(line, sizeof(line), "%s", c.line);
        EXPECT_EQ(c.command, ParseQoSCommandLineInput(line, &lo, &hi, &v)) << c.line;
    }
    // Refused lines, and what is left alone when they are.
    for (const char *bad : {"Lun [1-5] = ", "Lun", "Lun 5 = 1", "Lun [1-5] = x"}) {
        char line[64];
        snprintf(line, sizeof(line), "%s", bad);
        uint16_t lo = 0xAA, hi = 0xAA;
        uint8_t v = 0xAA;
        EXPECT_EQ(135u, ParseQoSCommandLineInput(line, &lo, &hi, &v)) << bad;
        EXPECT_EQ(0xAA, lo) << bad;
        EXPECT_EQ(0xAA, v) << bad;
    }
    EXPECT_EQ(0u, ParseQoSCommandLineInput(nullptr, nullptr, nullptr, nullptr));
    // A comment is kind 1 and yields zeros.
    char comment[] = "; LUN QoS of the array";
    uint16_t lo = 9, hi = 9;
    uint8_t v = 9;
    EXPECT_EQ(0u, ParseQoSCommandLineInput(comment, &lo, &hi, &v));
    EXPECT_EQ(1, getQoSDataType());
    EXPECT_EQ(0, lo);
    EXPECT_EQ(0, hi);
    EXPECT_EQ(0, v);
    EXPECT_EQ(0u, ParseQoSFileInput(comment, &lo, &hi, &v));
    char file_line[] = "Lun [3] = 1";
    EXPECT_EQ(0u, ParseQoSFileInput(file_line, &lo, &hi, &v));
    EXPECT_EQ(3, lo);
    EXPECT_EQ(1, v);
    char no_value[] = "Lun [3] =";
    EXPECT_EQ(135u, ParseQoSFileInput(no_value, &lo, &hi, &v));
}

TEST_F(LunQoSLines, TokenHelpers)
{
    EXPECT_EQ(4, GetQoSIndexOf("Lun [1-5]", '[', 0));
    EXPECT_EQ(-1, GetQoSIndexOf("Lun [1-5]", '[', 5));
    EXPECT_EQ(-1, GetQoSIndexOf("Lun", '[', 40));
    char v[] = "Lun [1-5] = 3";
    EXPECT_EQ(3, getQoSValue(v));
    char none[] = "Lun [1-5] =";
    EXPECT_EQ(-1, getQoSValue(none));
    EXPECT_EQ(0, getQoSValue(nullptr));
    EXPECT_EQ(3, getQoSDataNumSize("Lun [1-5]", 0));
    EXPECT_EQ(0, getQoSDataNumSize("Lun [1-0]", 0));
    EXPECT_EQ(0, getQoSDataNumSize("Lun [7]", 0));
    EXPECT_EQ(12, getQoSDataCharSize("x= \t12", 1));
    char out[8] = "-------";
    getQoSDataChar("a \"b\" \"cd\" z", 2, out);
    EXPECT_EQ("cd-----", std::string(out));
    getQoSDataChar("a \"b\" \"xyz\" z", 2, out);
    EXPECT_EQ("cd-----", std::string(out));
    std::string long_text = " \t" + std::string(300, 'k');
    std::vector<char> buf(long_text.begin(), long_text.end());
    buf.push_back('\0');
    skipWhiteSpaceQoS(buf.data());
    EXPECT_EQ(std::string(255, 'k'), std::string(buf.data()));
    char list[] = "1,2-4,7";
    EXPECT_EQ(0u, GetQoSLunValue(list));
    EXPECT_EQ(0u, getQoSDataNumBufUsed());
}

TEST_F(LunQoSLines, ListKeepsOneEntryPerTargetAndLun)
{
    EXPECT_EQ(0u, AddQoSLunToList(kTargetC, 4, 1));
    EXPECT_EQ(0u, AddQoSLunToList(kTargetC, 4, 3));
    EXPECT_EQ(0u, AddQoSLunToList(kTargetD, 4, 2));
    EXPECT_EQ(0u, BuildQoSLunList(kTargetC, 5, 6, 2));
    EXPECT_EQ(0u, BuildQoSLunList(kTargetC, 9, 8, 2));
    EXPECT_EQ(0u, BuildQoSLunList(nullptr, 1, 2, 2));
    EXPECT_EQ(0u, AddQoSLunToList(nullptr, 1, 1));
    std::vector<std::tuple<uint8_t, uint16_t, uint8_t>> got;
    for (QoSLunEntry *e = GetQoSLunList(); e != nullptr; e = e->pNext)
        got.emplace_back(e->TargetWWPN[6], e->LunId, e->QoS);
    EXPECT_EQ((std::vector<std::tuple<uint8_t, uint16_t, uint8_t>>{
                  {0xc0, 4, 3}, {0xd0, 4, 2}, {0xc0, 5, 2}, {0xc0, 6, 2}}),
              got);
    PrintQoSLunList();
    // Initialising again releases what was there.
    InitQoSLunList();
    EXPECT_EQ(nullptr, GetQoSLunList());
}

namespace {

class LunQoS : public QoSSimTest {
  protected:
    void SetUp() override
    {
        QoSSimTest::SetUp();
        if (HasFatalFailure())
            return;
        build();
    }
    void TearDown() override
    {
        FreeQoSLunList();
        QoSSimTest::TearDown();
    }
    static std::vector<int> read(const uint8_t *target, int n)
    {
        SDLunQos rec;
        memset(&rec, 0, sizeof(rec));
        memcpy(rec.wwpn, target, 8);
        EXPECT_EQ(0u, CoreGetTargetLunQoSData(physical(), &rec));
        return std::vector<int>(rec.qos, rec.qos + n);
    }
    static int count(const std::string &text)
    {
        int n = 0;
        for (const std::string &l : qos_lines())
            n += l.find(text) != std::string::npos;
        return n;
    }
};

} // namespace

TEST_F(LunQoS, DisplayShowsTheNamedTargetsLuns)
{
    CoreDevice *p = physical();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, DisplayTargetLunQoSConfig(p, kTargetC));
    EXPECT_EQ(3, count("LUN ID  "));
    EXPECT_TRUE(qos_printed("LUN QOS                        : 3"));
    EXPECT_TRUE(qos_printed("Product Vendor                 : ZASTREL"));
    // Entries of the other target do not pick LUNs of this one.
    qos_lines().clear();
    AddQoSLunToList(kTargetD, 1, 3);
    EXPECT_EQ(0u, DisplayTargetLunQoSConfig(p, kTargetC));
    EXPECT_EQ(0, count("LUN ID  "));
    AddQoSLunToList(kTargetC, 1, 0);
    EXPECT_EQ(0u, DisplayTargetLunQoSConfig(p, kTargetC));
    EXPECT_EQ(1, count("LUN ID                         : 1"));
    EXPECT_TRUE(qos_printed("LUN QOS                        : 2"));
}

TEST_F(LunQoS, SetAppliesOnlyTheNamedTargetsEntries)
{
    CoreDevice *p = physical();
    ASSERT_EQ((std::vector<int>{1, 2, 3, 0}), read(kTargetC, 4));
    // With no entries the adapter's own values go back unchanged.
    EXPECT_EQ(0u, SetTargetLunQoSConfig(p, kTargetC));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), read(kTargetC, 4));
    EXPECT_TRUE(qos_printed("LUN QoS configuration updated. Changes have been applied to Target "
                            "50:0a:f5:c1:00:00:c0:01"));
    AddQoSLunToList(kTargetC, 1, 0);
    AddQoSLunToList(kTargetD, 0, 1);
    AddQoSLunToList(kTargetC, 3, 2);
    EXPECT_EQ(0u, SetTargetLunQoSConfig(p, kTargetC));
    EXPECT_EQ((std::vector<int>{1, 0, 3, 2}), read(kTargetC, 4));
    EXPECT_EQ((std::vector<int>{3, 3, 3, 3}), read(kTargetD, 4));
}

TEST_F(LunQoS, RefusalsOfTheTargetCommands)
{
    CoreDevice *p = physical();
    const uint8_t unknown[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0xee, 0x01};
    EXPECT_EQ(8u, DisplayTargetLunQoSConfig(nullptr, kTargetC));
    EXPECT_TRUE(qos_printed("Adapter not found!"));
    EXPECT_EQ(8u, SetTargetLunQoSConfig(nullptr, kTargetC));
    EXPECT_EQ(8u, SaveTargetLunQoSConfig(nullptr));
    EXPECT_EQ(0u, DisplayTargetLunQoSConfig(p, nullptr));
    EXPECT_EQ(0u, SetTargetLunQoSConfig(p, nullptr));
    EXPECT_EQ(8u, DisplayTargetLunQoSConfig(p, unknown));
    EXPECT_EQ(8u, SetTargetLunQoSConfig(p, unknown));
    EXPECT_TRUE(qos_printed("Specified device not found (50:0a:f5:c1:00:00:ee:01)!"));
    // The virtual port has no LUN QoS.
    CoreDevice *v = device(1);
    EXPECT_EQ(109u, DisplayTargetLunQoSConfig(v, kTargetC));
    EXPECT_EQ(109u, SetTargetLunQoSConfig(v, kTargetC));
    EXPECT_EQ(109u, SaveTargetLunQoSConfig(v));
    EXPECT_TRUE(qos_printed("LUN QoS feature is not supported with HBA"));
}

TEST_F(LunQoS, SaveNeedsANewerChipAndReportsTheStore)
{
    CoreDevice *p = physical();
    // The simulated access library cannot read the LUN QoS region back.
    EXPECT_EQ(108u, SaveTargetLunQoSConfig(p));
    EXPECT_TRUE(qos_printed("Unable to save new LUN QoS configuration of HBA"));
    uint16_t id = p->DeviceChipProperty.DeviceId;
    p->DeviceChipProperty.DeviceId = ZDEV_8G_A;
    EXPECT_EQ(121u, SaveTargetLunQoSConfig(p));
    EXPECT_TRUE(qos_printed("Operation not supported or disabled with current HBA"));
    p->DeviceChipProperty.DeviceId = id;
}
