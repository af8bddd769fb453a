// Driver settings: the user feature table, the write request built from
// it and the commands, over a driver double that reports the features.
#include "target_fixture.h"

class DriverSettings : public TargetReportTest {
protected:
    void SetUp() override
    {
        TargetReportTest::SetUp();
        InitializeFeatureTable();
        SetDriverSettingState(0);
        // {id, default, current, operation}
        target_hooks().features = {{1, 0, 1, 1}, {2, 1, 0, 1}, {4, 1, 1, 0}, {8, 0, 0, 0}, {16, 0, 0, 1}};
        target_hooks().features_readable = true;
    }

    static std::vector<int32_t> values()
    {
        std::vector<int32_t> v;
        for (const UserFeatureEntry &e : User_Feature_Entry)
            v.push_back(e.Value);
        return v;
    }
};

TEST_F(DriverSettings, NamesValuesAndExclusivePartners)
{
    for (const char *n : {"BindPortID", "bindportid", "BP", "bp", "bINDpORTid"})
        EXPECT_EQ(3u, ValidateFeatureName(n)) << n;
    EXPECT_EQ(0xFFFFFFFFu, ValidateFeatureName("BindPort"));
    EXPECT_EQ(0xFFFFFFFFu, ValidateFeatureName(nullptr));
    const struct {
        uint32_t index, value, rc;
    } cases[] = {{4, 0, 0}, {4, 2, 0}, {4, 1, 0xFFFFFFFFu}, {4, 3, 0xFFFFFFFFu}, {0, 1, 0},
                 {3, 2, 0xFFFFFFFFu}, {5, 0, 0xFFFFFFFFu}};
    for (const auto &c : cases)
        EXPECT_EQ(c.rc, ValidateFeatureValue(c.index, c.value)) << c.index << " " << c.value;

    AddUserFeatureConfig("PO", 1);
    EXPECT_EQ((std::vector<int32_t>{1, 0, -1, -1, 0}), values());
    AddUserFeatureConfig("BindWWPN", 0);
    EXPECT_EQ((std::vector<int32_t>{1, 0, 0, 1, 0}), values());
    EXPECT_EQ(0u, CheckUserFeatureConfigData());
    AddUserFeatureConfig("nosuch", 1);
    EXPECT_EQ((std::vector<int32_t>{1, 0, 0, 1, 0}), values());
    User_Feature_Entry[1].Value = 1; // two presentation rows at once
    EXPECT_EQ(100u, CheckUserFeatureConfigData());
    EXPECT_EQ(1u, RetrieveSpecificUserFeatureConfigData("PN"));
    EXPECT_EQ(0xFFFFFFFFu, RetrieveSpecificUserFeatureConfigData("XX"));
}

TEST_F(DriverSettings, SetRequestOfFiveNodesFromOneGivenValue)
{
    CoreDevice *d = list_ports({T64})[0];
    AddUserFeatureConfig("BW", 0);
    User_Feature_Entry[3].Value = -1; // only BW given
    EXPECT_EQ(0u, SetHBAFeatureList(d));
    EXPECT_EQ("Driver Settings - The commit operation completed. Please reboot the system for the changes to take "
              "effect.",
              printed().back());
    // BW from the user (operation 0), the other four as the driver has them.
    EXPECT_EQ((std::vector<std::array<uint32_t, 3>>{{1, 1, 1}, {2, 0, 1}, {4, 0, 0}, {8, 0, 0}, {16, 0, 1}}),
              target_hooks().written);
    EXPECT_EQ(nullptr, g_ptrSetFeatureList);
}

TEST_F(DriverSettings, RefusalsAndFailures)
{
    CoreDevice *d = list_ports({T64})[0];
    // NewOnly on a port without the failover driver.
    AddUserFeatureConfig("NO", 2);
    SetDriverSettingState(1);
    EXPECT_EQ(103u, SetHBAFeatureList(d));
    EXPECT_EQ("Unsupported driver feature settings on HBA 0 (ZT6402-TGT). Not a failover driver!", printed().back());
    EXPECT_TRUE(target_hooks().written.empty());
    // A failed write keeps its message and answers its status.
    InitializeFeatureTable();
    target_hooks().write_status = 0x20000075u;
    EXPECT_EQ(101u, SetHBAFeatureList(d));
    EXPECT_EQ("Unable to modify driver feature settings of this HBA 0!", printed().back());
    EXPECT_EQ(8u, SetHBAFeatureList(nullptr));
    // A feature the driver does not report.
    target_hooks().features.pop_back();
    EXPECT_EQ(101u, SetHBAFeatureList(d));
}

TEST_F(DriverSettings, ShowAndPopulate)
{
    CoreDevice *d = list_ports({T64})[0];
    EXPECT_EQ(0u, GetHBAFeatureList(d));
    EXPECT_TRUE(has_line("Driver Settings - Group: Persistent"));
    EXPECT_TRUE(has_line("Present targets that are persistently bound Only                     : Enable"));
    EXPECT_TRUE(has_line("Bind by World Wide Port Name      : Enable"));
    EXPECT_TRUE(has_line("Bind by Port ID                   : Disable"));
    EXPECT_EQ("", line_of("Present target with driver default"));
    EXPECT_EQ(nullptr, g_ptrGetFeatureList);

    // Defaults (mode 0) and current values; id 16 without the failover driver.
    EXPECT_EQ(100u, PopulateUserFeaturesTable(d, 0));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 1, 0, 0}), values());
    EXPECT_EQ(100u, PopulateUserFeaturesTable(d, 1));
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1, 0, 0}), values());
    EXPECT_EQ(8u, PopulateUserFeaturesTable(nullptr, 1));

    // An unreadable feature list shows its message and still answers 0.
    target_hooks().features_readable = false;
    printed().clear();
    EXPECT_EQ(0u, GetHBAFeatureList(d));
    EXPECT_EQ("Unable to read driver paramters (Error 0x20000064)", printed().back());
}
