// Selective LUN persistence: the selection list, the saves over the
// store and the displays.
#include "binding_fixture.h"

#include <map>

namespace {

// The whole success message, with the adapter number and port name of the fixture's device; a save
// for another adapter would not match it.
const std::string kSaved =
    "Configuration saved on HBA 0 (WWPN 21:00:00:0a:f5:c1:00:01). LUN persistent data saved successfully.\n"
    "Please reload the XOVA driver module for the saved configuration to take effect.";

// Every test starts with one bound target that has LUNs 0, 1 and 2, so a selection of any other
// LUN number has nothing to match.
class SelectiveLun : public BindingTest {
  protected:
    Name node_ = wwn(0x5001), port_ = wwn(0x5101);

    void SetUp() override
    {
        // An override replaces the base version, so the base setup has to be called here, before
        // the target is added to it.
        BindingTest::SetUp();
        stored(target(3, 0x5001, 0x5101, 0x0a0001));
        discovered(0x5001, 0x5101, 0x0a0001, {0, 1, 2});
    }
    // The stored LUN byte of the target.
    uint8_t stored_lun(uint32_t lun)
    {
        LunList l;
        FoHbaData hba{};
        set_name(hba.PortName, kAdapterPort);
        EXPECT_EQ(0u, ISDFoGetLunData(1, 0, &hba, l.get(), 1));
        for (uint32_t i = 0; i < l->EntryCount; i++)
            if (memcmp(l->Entry[i].PortName, port_.data(), 8) == 0)
                return l->Entry[i].Lun[lun];
        // The byte 0 returned below could pass for a stored value, so a missing target is recorded
        // as a failure first.
        ADD_FAILURE() << "target not stored";
        return 0;
    }
};

} // namespace

TEST_F(SelectiveLun, RepeatedSelectionKeepsTheLaterValue)
{
    // Four calls leave two items. LUN 4 goes in as 1, the second call turns it to 0, and the
    // third, with 1 as its last argument, does not change it back. LUN 5 follows it in the list.
    EXPECT_EQ(0u, AddLunItemToList(node_.data(), port_.data(), 4, 1, 0));
    EXPECT_EQ(0u, AddLunItemToList(node_.data(), port_.data(), 4, 0, 0));
    EXPECT_EQ(0u, AddLunItemToList(node_.data(), port_.data(), 4, 1, 1)); // kept
    EXPECT_EQ(0u, AddLunItemToList(node_.data(), port_.data(), 5, 1, 0));
    ASSERT_NE(nullptr, g_headlunitemlist);
    EXPECT_EQ(0u, g_headlunitemlist->Enable);
    ASSERT_NE(nullptr, g_headlunitemlist->Next);
    EXPECT_EQ(5, g_headlunitemlist->Next->LunId);
    EXPECT_EQ(nullptr, g_headlunitemlist->Next->Next);
    FreeLunItemList();
    EXPECT_EQ(nullptr, g_headlunitemlist);
    EXPECT_NE(std::string::npos, log().find("FreeLunItemList: Freeing lun item...")) << log();
}

TEST_F(SelectiveLun, UnselectAndSelectKeepThePreferredBit)
{
    ASSERT_EQ(0xC0, stored_lun(1));
    ASSERT_EQ(0u, AddLunItemToList(node_.data(), port_.data(), 1, 0, 0));
    EXPECT_EQ(0u, saveLunDataSpecificTargetSpecificLun(dev_));
    EXPECT_TRUE(printed_has(kSaved));
    // A successful save uses up the selection list, so each later save needs its own
    // AddLunItemToList call.
    EXPECT_EQ(nullptr, g_headlunitemlist);
    EXPECT_EQ(0x40, stored_lun(1));
    EXPECT_EQ(0xC0, stored_lun(0));
    // The menu form answers with the LUN's state instead of printing it: 10 for LUN 1, now
    // disabled, and 9 for LUN 0, still enabled.
    EXPECT_EQ(10u, retrieveLunDataSpecificTargetSpecificLunOnMenu(dev_, node_.data(), port_.data(), 1));
    EXPECT_EQ(9u, retrieveLunDataSpecificTargetSpecificLunOnMenu(dev_, node_.data(), port_.data(), 0));
    ASSERT_EQ(0u, AddLunItemToList(node_.data(), port_.data(), 1, 1, 0));
    EXPECT_EQ(0u, saveLunDataSpecificTargetSpecificLun(dev_));
    EXPECT_EQ(0xC0, stored_lun(1));
    // All LUNs of the target off, then of every bound target on.
    EXPECT_EQ(0u, saveLunDataSpecificTarget(dev_, node_.data(), port_.data(), 0));
    EXPECT_EQ(0x40, stored_lun(2));
    EXPECT_EQ(0u, saveLunDataAll(dev_, 1));
    EXPECT_EQ(0xC0, stored_lun(2));
}

TEST_F(SelectiveLun, RefusedSelectionsChangeNothing)
{
    auto before = files();
    // LUN 7 is not among the discovered 0, 1 and 2, so the save answers 118; the unknown target
    // further down answers 116 instead.
    ASSERT_EQ(0u, AddLunItemToList(node_.data(), port_.data(), 7, 0, 0));
    EXPECT_EQ(118u, saveLunDataSpecificTargetSpecificLun(dev_));
    EXPECT_TRUE(printed_has("Configuration aborted. Invalid LUN number!"));
    Name other = wwn(0x5002);
    ASSERT_EQ(0u, AddLunItemToList(other.data(), other.data(), 0, 0, 0));
    EXPECT_EQ(116u, saveLunDataSpecificTargetSpecificLun(dev_));
    EXPECT_TRUE(printed_has("Configuration aborted with this HBA 0). No persistent binding data found!"));
    // The value may be 0 or 1; 2 is refused with the same code as a bad LUN number.
    EXPECT_EQ(118u, saveLunDataSpecificTarget(dev_, node_.data(), port_.data(), 2));
    EXPECT_EQ(118u, retrieveLunDataSpecificTargetSpecificLun(dev_, node_.data(), port_.data(), 300));
    EXPECT_TRUE(printed_has("Error: Specified LUN ID (300) is invalid!"));
    EXPECT_EQ(118u, retrieveLunDataSpecificTargetSpecificLun(dev_, node_.data(), port_.data(), 70000));
    EXPECT_EQ(before, files());
    // The refusals must not mark the target in memory either, besides leaving the files as they
    // were.
    EXPECT_EQ(0, dev_->TargetHead->TargetAgentFlags);
}

TEST_F(SelectiveLun, DisplaysShowOnlyTheTargetsLuns)
{
    printed().clear();
    EXPECT_EQ(0u, retrieveLunDataSpecificTargetSpecificLun(dev_, node_.data(), port_.data(), 2));
    ASSERT_FALSE(printed().empty());
    EXPECT_NE(std::string::npos, printed().back().find("  Yes")) << printed().back();
    EXPECT_NE(std::string::npos, printed().back().find("51:01 2")) << printed().back();
    printed().clear();
    EXPECT_EQ(0u, retrieveLunDataSpecificTarget(dev_, node_.data(), port_.data()));
    int rows = 0;
    // Only lines with the target's port name count, which passes over the headings and leaves one
    // row for each of the three LUNs.
    for (const std::string &l : printed())
        rows += l.find("00:00:00:00:00:00:51:01") != std::string::npos;
    EXPECT_EQ(3, rows);
    printed().clear();
    EXPECT_EQ(0u, retrieveLunDataAll(dev_));
    // Fourth from the end is the rule under the headings, followed by exactly three LUN rows. With
    // fewer than four lines the index wraps round and at() throws, so the test fails cleanly.
    EXPECT_EQ("------ ----------- ----------------------- ----------------------- ------", printed().at(printed().size() - 4));
}

TEST_F(SelectiveLun, WithoutTheDoubleEveryCommandEndsAtTheFirstRead)
{
    // With the double off, the first read of target and LUN data fails. Saves, displays and both
    // list readers must then answer 114 and stop before they change a file or the target's flags.
    compat().Active = false;
    inst_entry(0).Features = 0x60;
    auto before = files();
    ASSERT_EQ(0u, AddLunItemToList(node_.data(), port_.data(), 1, 0, 0));
    EXPECT_EQ(114u, saveLunDataSpecificTargetSpecificLun(dev_));
    EXPECT_TRUE(printed_has("Unable to get Target/LUN data!"));
    // Cleared so that the message looked for below can only come from the calls that follow.
    printed().clear();
    EXPECT_EQ(114u, saveLunDataSpecificTarget(dev_, node_.data(), port_.data(), 1));
    EXPECT_EQ(114u, saveLunDataAll(dev_, 1));
    EXPECT_TRUE(printed_has("Unable to read persistent data from persistent storage!"));
    EXPECT_EQ(114u, retrieveLunDataSpecificTargetSpecificLun(dev_, node_.data(), port_.data(), 1));
    EXPECT_EQ(114u, retrieveLunDataSpecificTargetSpecificLunOnMenu(dev_, node_.data(), port_.data(), 1));
    EXPECT_EQ(114u, retrieveLunDataSpecificTarget(dev_, node_.data(), port_.data()));
    EXPECT_EQ(114u, retrieveLunDataAll(dev_));
    EXPECT_EQ(114u, GetTargetItemBindingListfromHBA(dev_, 1));
    EXPECT_EQ(114u, GetPersistentDeviceListSpecificHBA(dev_, 1));
    EXPECT_EQ(before, files());
    EXPECT_EQ(0, dev_->TargetHead->TargetAgentFlags);
}
