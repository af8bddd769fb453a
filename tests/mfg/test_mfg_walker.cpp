// The driver walk over a table row: a made-up area of two families whose
// work only records the ports it ran on and answers what the test asks.
#include <map>

#include "mfg_fixture.h"

namespace {

std::vector<uint32_t> g_ran;               // instances the work ran on
std::map<uint32_t, uint32_t> g_answer;     // instance -> work status (default 0)

uint32_t record(const CoreDevice *dev, const MfgArgs &)
{
    g_ran.push_back(dev->DeviceInstance);
    auto it = g_answer.find(dev->DeviceInstance);
    return it == g_answer.end() ? 0 : it->second;
}

bool only_param_0(const CoreDevice *, const MfgArgs &a) { return a.param == 0; }

const MfgFit kPometFits[] = {
    {3, MfgChips(21, 24), MFG_FIT_ALL},
    {7, MfgChips(25), MFG_FIT_ALL & ~MFG_FIT_ALL_DISPATCH},
    {8, MfgChips(25), MFG_FIT_PORT | MFG_FIT_DISPATCH},
};
const MfgFit kDruneFits[] = {{6, MfgChips(26), MFG_FIT_ALL}};
const MfgFamily kFamilies[] = {
    {"AllPomet", kPometFits, 3, record, nullptr, 500, 8, MFG_FAMILY_OEM_11},
    {"AllDrune", kDruneFits, 1, record, only_param_0, 501, 82, 0},
};
const MfgArea kArea = {kFamilies, 2, 360, 8, 9, 10, MFG_AREA_FILE_CHECK | MFG_AREA_ADMIT | MFG_AREA_REBOOT_OK |
                                                      MFG_AREA_UNKNOWN_MSG | MFG_AREA_PORT_FILE_CHECK};

class MfgWalkerTest : public MfgTest {
protected:
    std::string path_;
    void SetUp() override
    {
        MfgTest::SetUp();
        g_ran.clear();
        g_answer.clear();
        path_ = file("area.dat", "data\n");
    }
    MfgArgs args(uint32_t type, uint32_t param = 0) const { return {path_.c_str(), type, param}; }
};

TEST_F(MfgWalkerTest, PortDriverChecksTypeChipAndPort)
{
    CoreDevice *p21 = listed(P21), *p25 = listed(P25), *p26 = listed(P26);
    struct Case {
        size_t family;
        const CoreDevice *dev;
        uint32_t type, param, want;
        bool ran;
    } cases[] = {
        {0, p21, 3, 0, 0, true},     {0, p25, 7, 0, 0, true},     {0, p25, 8, 0, 0, true},
        {0, p21, 7, 0, 500, false},  {0, p25, 3, 0, 500, false},  {0, p26, 3, 0, 500, false},
        {1, p26, 6, 0, 0, true},     {1, p26, 6, 1, 501, false},  {1, p21, 6, 0, 501, false},
    };
    for (const Case &c : cases) {
        g_ran.clear();
        EXPECT_EQ(MfgPortDriver(kArea, c.family, c.dev, args(c.type, c.param)), c.want)
            << c.dev->DeviceInstance << " type " << c.type;
        EXPECT_EQ(!g_ran.empty(), c.ran) << c.dev->DeviceInstance << " type " << c.type;
    }
    printed().clear();
    EXPECT_EQ(MfgPortDriver(kArea, 0, nullptr, args(3)), 500u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
    EXPECT_EQ(MfgPortDriver(kArea, 0, virtual_of(p21), args(3)), 500u);
    EXPECT_TRUE(g_ran.empty());
}

TEST_F(MfgWalkerTest, PortDispatchChecksFileThenPortThenRoutes)
{
    CoreDevice *p21 = listed(P21), *p25 = listed(P25);
    EXPECT_EQ(MfgPortDispatch(kArea, p21, {"/nonexistent/x.dat", 3, 0}), 1u);
    EXPECT_TRUE(printed_line("Unable to open file '/nonexistent/x.dat' for reading!"));
    EXPECT_EQ(MfgPortDispatch(kArea, nullptr, args(3)), 9u);
    EXPECT_EQ(MfgPortDispatch(kArea, virtual_of(p21), args(3)), 9u);
    EXPECT_TRUE(g_ran.empty());
    printed().clear();
    EXPECT_EQ(MfgPortDispatch(kArea, p21, args(5)), 10u);
    EXPECT_TRUE(printed().empty());
    EXPECT_EQ(MfgPortDispatch(kArea, p25, args(8)), 0u);
    EXPECT_EQ(MfgPortDispatch(kArea, p21, args(6)), 501u); // routed to the Drune family, which refuses
    EXPECT_EQ(g_ran, std::vector<uint32_t>({P25}));
}

TEST_F(MfgWalkerTest, AllDriverEmptyListComesBeforeTheFile)
{
    EXPECT_EQ(MfgAllDriver(kArea, 0, {"/nonexistent/x.dat", 3, 0}, 0xFFFF), 8u);
    EXPECT_EQ(MfgAllDriver(kArea, 1, {"/nonexistent/x.dat", 6, 0}, 0xFFFF), 82u);
    EXPECT_TRUE(printed_line("No compatible HBA(s) found in current system !"));
    EXPECT_EQ(MfgAllDispatch(kArea, {"/nonexistent/x.dat", 3, 0}, 0xFFFF), 8u);
    list_all();
    EXPECT_EQ(MfgAllDriver(kArea, 0, {"/nonexistent/x.dat", 3, 0}, 0xFFFF), 1u);
    EXPECT_EQ(MfgAllDispatch(kArea, {"/nonexistent/x.dat", 3, 0}, 0xFFFF), 1u);
    EXPECT_TRUE(g_ran.empty());
}

// One admitted port per two-port adapter, in list order; virtual ports
// and ports of other families are passed over.
TEST_F(MfgWalkerTest, AllDriverTakesTheAdmittedPortOfEachFittingAdapter)
{
    std::vector<CoreDevice *> all = list_all();
    list_dev(virtual_of(all[P21]));
    EXPECT_EQ(MfgAllDriver(kArea, 0, args(3), 0xFFFF), 0u);
    EXPECT_EQ(g_ran, std::vector<uint32_t>({P21, P24}));
    g_ran.clear();
    EXPECT_EQ(MfgAllDriver(kArea, 0, args(7), 0xFFFF), 0u);
    EXPECT_EQ(g_ran, std::vector<uint32_t>({P25, P25B}));
    g_ran.clear();
    // HBA type 8 is a per-port type only.
    EXPECT_EQ(MfgAllDriver(kArea, 0, args(8), 0xFFFF), 8u);
    EXPECT_TRUE(g_ran.empty());
    // The filter names the subsystem device id of the kind-24 adapter.
    EXPECT_EQ(MfgAllDriver(kArea, 0, args(3), 0x0224), 0u);
    EXPECT_EQ(g_ran, std::vector<uint32_t>({P24}));
    g_ran.clear();
    EXPECT_EQ(MfgAllDriver(kArea, 0, args(3), 0x0999), 8u);
    EXPECT_TRUE(g_ran.empty());
    // The all-adapters dispatcher routes 3 and 6, not 7.
    printed().clear();
    EXPECT_EQ(MfgAllDispatch(kArea, args(7), 0xFFFF), 10u);
    EXPECT_TRUE(printed_line("Option is unsupported with selected HBA!"));
    EXPECT_EQ(MfgAllDispatch(kArea, args(6), 0xFFFF), 0u);
    EXPECT_EQ(g_ran, std::vector<uint32_t>({P26}));
}

TEST_F(MfgWalkerTest, AllDriverAggregatesFailuresAndRestarts)
{
    list_all();
    struct Case {
        uint32_t first, second, oem, want;
    } cases[] = {
        {0, 0, 0, 0},       {201, 0, 0, 201},   {0, 201, 0, 201}, {77, 0, 0, 360},
        {201, 77, 0, 360},  {11, 0, 0, 360},    {11, 0, 3, 0},    {0, 11, 3, 11},
    };
    for (const Case &c : cases) {
        g_ran.clear();
        g_answer = {{P21, c.first}, {P24, c.second}};
        uOEMType = (uint8_t)c.oem;
        EXPECT_EQ(MfgAllDriver(kArea, 0, args(3), 0xFFFF), c.want) << c.first << " " << c.second << " " << c.oem;
        EXPECT_EQ(g_ran, std::vector<uint32_t>({P21, P24})) << "a failure does not stop the walk";
    }
}

} // namespace
