// The persistent binding commands over a stored configuration: automatic
// configuration, saves, boot and command-line bindings, the unbind forms
// and the binding tables.
#include <functional>
#include <map>

#include "binding_fixture.h"
#include "cli/state/option_state.h"
#include "include/hba_params.h"

namespace {

const char kChanged[] =
    "Configuration changed on HBA 0 (WWPN 21:00:00:0a:f5:c1:00:01). Changes have been saved to persistent storage.\n"
    "You must reload the XOVA driver module/rebuild the RAM disk in order for the saved configuration to become "
    "effective.";
const char kSaved[] =
    "Configuration saved on HBA 0 (WWPN 21:00:00:0a:f5:c1:00:01). Changes have been saved to persistent storage.\n"
    "Please reload the XOVA driver module/rebuild the RAM disk for the saved configuration to take effect.";

class BindingCommands : public BindingTest {
  protected:
    WexoDeviceList saved_list_{};

    void SetUp() override
    {
        BindingTest::SetUp();
        // The adapter is the command line's only adapter.
        WexoDeviceList *l = GetMyDeviceList();
        saved_list_ = *l;
        l->DeviceHead = l->DeviceTail = dev_;
        l->DeviceCount = 1;
    }
    void TearDown() override
    {
        *GetMyDeviceList() = saved_list_;
        bSetFeatures = 0;
        bAllHBA = 0;
        BindingTest::TearDown();
    }

    // Stored target ids by port name.
    std::map<uint64_t, uint32_t> stored_ids()
    {
        TargetList l;
        FoHbaData hba{};
        set_name(hba.PortName, kAdapterPort);
        std::map<uint64_t, uint32_t> ids;
        EXPECT_EQ(0u, ISDFoGetTargetData(1, 0, &hba, l.get(), 1));
        for (uint32_t i = 0; i < l->EntryCount; i++) {
            uint64_t v = 0;
            for (int b = 0; b < 8; b++)
                v = v << 8 | l->Entry[i].PortName[b];
            ids[v] = l->Entry[i].TargetId;
        }
        return ids;
    }
    void expect_lists_freed()
    {
        EXPECT_EQ(nullptr, g_headtargetitemlist);
        EXPECT_EQ(nullptr, g_UsedTargetIDList);
        EXPECT_EQ(nullptr, g_GetDevicePersisListWWNList);
    }
};

} // namespace

TEST_F(BindingCommands, AutoConfigurationTakesTheFreeIdsInTargetOrder)
{
    stored(target(0, 0x5001, 0x5101, 0x0a0001) + target(2, 0x5002, 0x5102, 0x0a0002));
    discovered(0x5001, 0x5101, 0x0a0001);
    CoreTarget *x = discovered(0x5003, 0x5103, 0x0a0003);
    discovered(0x5002, 0x5102, 0x0a0002);
    CoreTarget *y = discovered(0x5004, 0x5104, 0x0a0004);
    CoreTarget *z = discovered(0x5005, 0x5105, 0x0a0005);
    EXPECT_EQ(0u, AutoConfigureTargetPersistentBinding(dev_));
    EXPECT_TRUE(printed_has(kSaved)) << printed().size();
    EXPECT_EQ((std::map<uint64_t, uint32_t>{{0x5101, 0}, {0x5102, 2}, {0x5103, 1}, {0x5104, 3}, {0x5105, 4}}),
              stored_ids());
    EXPECT_EQ(1, x->DiscTargetProperty.TargetID);
    EXPECT_EQ(3, y->DiscTargetProperty.TargetID);
    EXPECT_EQ(4, z->DiscTargetProperty.TargetID);
    expect_lists_freed();
}

TEST_F(BindingCommands, AutoConfigurationOfBoundTargetsTakesNoNewId)
{
    stored(target(4, 0x5001, 0x5101, 0x0a0001) + target(9, 0x5002, 0x5102, 0x0a0002));
    discovered(0x5001, 0x5101, 0x0a0001);
    discovered(0x5002, 0x5102, 0x0a0002);
    EXPECT_EQ(0u, AutoConfigureTargetPersistentBinding(dev_));
    EXPECT_EQ((std::map<uint64_t, uint32_t>{{0x5101, 4}, {0x5102, 9}}), stored_ids());
    // No targets at all: nothing to configure.
    RemoveAllTargetsFromTargetList(dev_);
    printed().clear();
    EXPECT_EQ(119u, AutoConfigureTargetPersistentBinding(dev_));
    EXPECT_TRUE(printed_has("No devices found on HBA 0 (WWPN 21:00:00:0a:f5:c1:00:01). Skipping target persistent\n"
                            "binding configuration."));
    expect_lists_freed();
}

TEST_F(BindingCommands, AFailoverDriverRefusesAutoConfiguration)
{
    snprintf(dev_->DeviceDriverProperty.DriverVersion, sizeof(dev_->DeviceDriverProperty.DriverVersion), "8.2-fo");
    EXPECT_EQ(126u, AutoConfigureTargetPersistentBinding(dev_));
    EXPECT_EQ(126u, AutoConfigureTargetPersistentBindingAllHBAs());
    EXPECT_TRUE(printed_has("Option is unsupported with failover driver!"));
    EXPECT_EQ(PB_NO_ADAPTER, AutoConfigureTargetPersistentBinding(nullptr));
}

TEST_F(BindingCommands, AllAdaptersInOneDocument)
{
    stored(target(0, 0x5001, 0x5101, 0x0a0001));
    discovered(0x5001, 0x5101, 0x0a0001);
    discovered(0x5003, 0x5103, 0x0a0003);
    bXmlOutPut = 1;
    EXPECT_EQ(0u, AutoConfigureTargetPersistentBindingAllHBAs());
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", printed().front());
    EXPECT_EQ(1, std::count(printed().begin(), printed().end(), "<Zastrel>"));
    EXPECT_EQ(1, std::count(printed().begin(), printed().end(), "</Zastrel>"));
    EXPECT_EQ("</Zastrel>", printed().back());
    EXPECT_EQ("    <Status> 0 </Status>", printed()[printed().size() - 3]);
    EXPECT_EQ(0u, bAllHBA);
    EXPECT_EQ((std::map<uint64_t, uint32_t>{{0x5101, 0}, {0x5103, 1}}), stored_ids());
    // The last adapter's list is freed too.
    expect_lists_freed();
}

TEST_F(BindingCommands, DuplicateIdsLeaveTheTargetRecordsAlone)
{
    stored(target(3, 0x5001, 0x5101, 0x0a0001));
    CoreTarget *a = discovered(0x5001, 0x5101, 0x0a0001, {0, 1});
    CoreTarget *b = discovered(0x5002, 0x5102, 0x0a0002);
    a->DiscTargetProperty.TargetID = 3;
    b->DiscTargetProperty.TargetID = 8;
    std::map<std::string, std::string> before = files();
    const uint8_t *pa = a->DiscTargetProperty.PortId, *pb = b->DiscTargetProperty.PortId;
    ASSERT_EQ(0u, AddConfiguredTargetItemToList(wwn(0x5001).data(), wwn(0x5101).data(), pa, 5));
    ASSERT_EQ(0u, AddConfiguredTargetItemToList(wwn(0x5002).data(), wwn(0x5102).data(), pb, 5));
    EXPECT_EQ(110u, saveTargetPersistentData(dev_));
    EXPECT_EQ(3, a->DiscTargetProperty.TargetID);
    EXPECT_EQ(8, b->DiscTargetProperty.TargetID);
    EXPECT_EQ(0u, a->TargetBindState);
    EXPECT_EQ(0, a->TargetNonMultipathControl);
    EXPECT_EQ(0, a->TargetAgentFlags);
    EXPECT_EQ(0, a->LunHead->LunMaskState);
    EXPECT_EQ(before, files());
    EXPECT_NE(std::string::npos, log().find("Configuration aborted. Duplicate target id!"));
    // An id past 254 is refused the same way.
    FreeTargetItemList();
    ASSERT_EQ(0u, AddConfiguredTargetItemToList(wwn(0x5001).data(), wwn(0x5101).data(), pa, 255));
    EXPECT_EQ(111u, saveTargetData(dev_, 0));
    EXPECT_TRUE(printed_has("Unable to save persistent binding configuration on HBA 0 (WWPN 21:00:00:0a:f5:c1:00:01)!"));
    EXPECT_EQ(3, a->DiscTargetProperty.TargetID);
}

TEST_F(BindingCommands, UnbindingOneTarget)
{
    stored(target(3, 0x5001, 0x5101, 0x0a0001) + target(6, 0x5002, 0x5102, 0x0a0002));
    discovered(0x5001, 0x5101, 0x0a0001);
    discovered(0x5002, 0x5102, 0x0a0002);
    discovered(0x5003, 0x5103, 0x0a0003);
    struct Row {
        uint64_t node;
        uint32_t rc;
        const char *message;
    } rows[] = {
        {0x5009, 116, "Configuration aborted. Target 00:00:00:00:00:00:50:09 is not found!"},
        {0x5003, 117, "Configuration aborted. Target 00:00:00:00:00:00:51:03 is not persistently bound!"},
        {0x5001, 0, kChanged},
    };
    for (const Row &r : rows) {
        printed().clear();
        EXPECT_EQ(r.rc, UnbindSingleTarget(dev_, wwn(r.node).data())) << std::hex << r.node;
        EXPECT_TRUE(printed_has(r.message)) << std::hex << r.node;
        EXPECT_EQ(nullptr, g_headtargetitemlist);
    }
    EXPECT_EQ((std::map<uint64_t, uint32_t>{{0x5102, 6}}), stored_ids());
}

TEST_F(BindingCommands, DeletingOneTargetByName)
{
    stored(target(3, 0x5001, 0x5101, 0x0a0001) + target(6, 0x5002, 0x5102, 0x0a0002));
    discovered(0x5001, 0x5101, 0x0a0001);
    const std::string not_bound = "Configuration aborted. Target 00:00:00:00:00:00:50:09 is not persistently bound!";
    // A name in no store slot is not reported as a change.
    EXPECT_EQ(117u, removeTargetPersistentDataSpecificTarget3(dev_, wwn(0x5009).data()));
    EXPECT_TRUE(printed_has(not_bound));
    printed().clear();
    EXPECT_EQ(117u, unbindSpecificTargetPerHBA(dev_, wwn(0x5009).data()));
    EXPECT_TRUE(printed_has(not_bound));
    EXPECT_FALSE(printed_has(kChanged));
    printed().clear();
    EXPECT_EQ(0u, removeTargetPersistentDataSpecificTarget3(dev_, wwn(0x5001).data()));
    EXPECT_TRUE(printed_has(kChanged));
    EXPECT_EQ((std::map<uint64_t, uint32_t>{{0x5102, 6}}), stored_ids());
    EXPECT_EQ(0u, unbindSpecificTargetPerHBA(dev_, wwn(0x5002).data()));
    EXPECT_NE(std::string::npos, log().find("FO entry 00:00:00:00:00:00:50:02")) << log();
    EXPECT_TRUE(stored_ids().empty());
    expect_lists_freed();
}

TEST_F(BindingCommands, UnbindingAllTargetsOfAnAdapter)
{
    const std::string no_data = "Configuration aborted with this HBA 0). No persistent binding data found!";
    store("");
    EXPECT_EQ(116u, UnbindAllTargetsSpecificHBA(dev_));
    EXPECT_TRUE(printed_has(no_data));
    printed().clear();
    EXPECT_EQ(116u, UnbindAllTargetsSingleHBA(dev_));
    EXPECT_TRUE(printed_has(no_data));

    for (int form = 0; form < 2; form++) {
        stored(target(3, 0x5001, 0x5101, 0x0a0001));
        discovered(0x5001, 0x5101, 0x0a0001, {0, 1});
        printed().clear();
        EXPECT_EQ(0u, form == 0 ? UnbindAllTargetsSpecificHBA(dev_) : UnbindAllTargetsSingleHBA(dev_));
        EXPECT_TRUE(printed_has(kChanged)) << form;
        EXPECT_TRUE(stored_ids().empty()) << form;
        RemoveAllTargetsFromTargetList(dev_);
    }
    // With driver features set as well, the LUNs are enabled again.
    stored(target(3, 0x5001, 0x5101, 0x0a0001));
    CoreTarget *t = discovered(0x5001, 0x5101, 0x0a0001, {0, 1});
    bSetFeatures = 1;
    EXPECT_EQ(0u, UnbindAllTargetsAllHBAs());
    EXPECT_EQ(FO_LUN_ENABLED, t->LunHead->LunMaskState & FO_LUN_ENABLED);
    EXPECT_EQ(PB_NO_ADAPTER, UnbindAllTargetsSpecificHBA(nullptr));
}

TEST_F(BindingCommands, BootTargetKeepsItsBoundId)
{
    stored(target(2, 0x5001, 0x5101, 0x0a0001));
    discovered(0x5001, 0x5101, 0x0a0001);
    discovered(0x5003, 0x5103, 0x0a0003);
    HbaParamsInfo boot{};
    boot.EnableSelectableBoot = 1;
    set_name(boot.BootPortName, 0x5103);
    EXPECT_EQ(116u, UpdateBindingEntryWithBootSettings(dev_, &boot)); // the boot target has no binding
    set_name(boot.BootPortName, 0x5101);
    EXPECT_EQ(0u, UpdateBindingEntryWithBootSettings(dev_, &boot));
    EXPECT_TRUE(printed_has(kSaved));
    EXPECT_EQ((std::map<uint64_t, uint32_t>{{0x5101, 2}}), stored_ids());
    boot.EnableSelectableBoot = 0;
    printed().clear();
    EXPECT_EQ(0u, UpdateBindingEntryWithBootSettings(dev_, &boot));
    EXPECT_TRUE(printed().empty());
    expect_lists_freed();
    stored("");
    EXPECT_EQ(116u, UpdateBindingEntryWithBootSettings(dev_, &boot));
    EXPECT_EQ(PB_NO_ADAPTER, UpdateBindingEntryWithBootSettings(nullptr, &boot));
}

TEST_F(BindingCommands, CommandLineBindings)
{
    stored(target(2, 0x5001, 0x5101, 0x0a0001));
    discovered(0x5001, 0x5101, 0x0a0001);
    discovered(0x5003, 0x5103, 0x0a0003);
    discovered(0x5004, 0x5104, 0x0a0004);
    EXPECT_EQ(116u, updateBindingEntriesFromCmdLine(dev_, 1));
    // Items for targets the adapter does not see are kept.
    ASSERT_EQ(0u, AddTargetItemToList(wwn(0x5009).data(), wwn(0x5109).data(), pid(0x0a0009).data(), 5, 0));
    FreeTargetItemList();
    EXPECT_EQ(116u, updateBindingEntriesFromCmdLine(dev_, 1));
    EXPECT_NE(nullptr, g_cmdtargetitemlist);
    ASSERT_EQ(0u, AddTargetItemToList(wwn(0x5003).data(), wwn(0x5103).data(), pid(0x0a0003).data(), 7, 0));
    FreeTargetItemList();
    EXPECT_EQ(0u, updateBindingEntriesFromCmdLine(dev_, 1));
    EXPECT_EQ(nullptr, g_cmdtargetitemlist);
    EXPECT_EQ(0u, saveTargetData(dev_, 0));
    EXPECT_EQ((std::map<uint64_t, uint32_t>{{0x5101, 2}, {0x5103, 7}}), stored_ids());
    // An id another target holds ends the merge.
    FreeTargetItemList();
    ASSERT_EQ(0u, AddTargetItemToList(wwn(0x5004).data(), wwn(0x5104).data(), pid(0x0a0004).data(), 2, 0));
    EXPECT_EQ(110u, updateBindingEntriesFromCmdLine(dev_, 1));
}

TEST_F(BindingCommands, BindingTables)
{
    stored(target(3, 0x5001, 0x5101, 0x0a0001));
    CoreTarget *a = discovered(0x5001, 0x5101, 0x0a0001);
    memcpy(a->TargetInquiryData + 8, "ZASTREL", 7);
    memcpy(a->TargetInquiryData + 16, "TABLEDISK", 9);
    a->TargetType = 0;
    discovered(0x5003, 0x5103, 0x0a0003);
    const std::vector<std::string> rows = {
        " Yes   FCP Disk        ZASTREL TABLEDISK 00:00:00:00:00:00:51:01 0a:00:01 3",
        "  No     Device                          00:00:00:00:00:00:51:03 0a:00:03",
    };
    for (int form = 0; form < 3; form++) {
        printed().clear();
        uint32_t rc = form == 0   ? DisplayTargetPersistBinding(dev_)
                      : form == 1 ? GetTargetPersistentData(dev_)
                                  : retrieveTargetPersistentDataSpecificHBAOld(dev_);
        EXPECT_EQ(0u, rc) << form;
        ASSERT_GE(printed().size(), 4u) << form;
        EXPECT_EQ(rows, std::vector<std::string>(printed().end() - 2, printed().end())) << form;
        EXPECT_TRUE(printed_has("Bind Type       Target Info               Port Name               Port ID  Target ID"));
    }
    // The stored id went into the target record.
    EXPECT_EQ(3, a->DiscTargetProperty.TargetID);
    expect_lists_freed();
    stored("");
    printed().clear();
    EXPECT_EQ(0u, retrieveTargetPersistentDataSpecificHBA(dev_));
    EXPECT_TRUE(printed_has("No target persistent binding configuration on HBA 0 (WWPN 21:00:00:0a:f5:c1:00:01)."));
}

TEST_F(BindingCommands, TheDisplayOfAllAdaptersSkipsFcoe)
{
    stored(target(3, 0x5001, 0x5101, 0x0a0001));
    discovered(0x5001, 0x5101, 0x0a0001);
    CoreDevice *fcoe = CreateNewDevice();
    fcoe->DeviceNodeProperty.PortInterfaceType = 4;
    fcoe->DeviceInstance = 7;
    WexoDeviceList *l = GetMyDeviceList();
    dev_->Next = fcoe;
    l->DeviceTail = fcoe;
    l->DeviceCount = 2;
    EXPECT_EQ(0u, DisplayTargetPersistBinding(nullptr));
    dev_->Next = nullptr;
    CoreFree(fcoe);
    bool fcoe_shown = false;
    for (const std::string &line : printed())
        fcoe_shown = fcoe_shown || line.find("HBA 7") != std::string::npos;
    EXPECT_FALSE(fcoe_shown);
    EXPECT_TRUE(printed_has(" Yes     Device                          00:00:00:00:00:00:51:01 0a:00:01 3"));
}

TEST_F(BindingCommands, WithoutTheDoubleEveryCommandEndsAtItsFirstStoreRead)
{
    stored(target(3, 0x5001, 0x5101, 0x0a0001));
    discovered(0x5001, 0x5101, 0x0a0001, {0});
    compat_reset();
    std::map<std::string, std::string> before = files();
    Name node = wwn(0x5001), port = wwn(0x5101);
    HbaParamsInfo boot{};
    struct Row {
        const char *name;
        std::function<uint32_t()> run;
        uint32_t rc;
        const char *message; // nullptr: none expected
    } rows[] = {
        {"saveTargetData", [&] { return saveTargetData(dev_, 0); }, 114,
         "Unable to save persistent binding configuration on HBA 0 (WWPN 21:00:00:0a:f5:c1:00:01)!"},
        {"AutoConfigure", [&] { return AutoConfigureTargetPersistentBinding(dev_); }, 114,
         "Unable to save persistent binding configuration on HBA 0 (WWPN 21:00:00:0a:f5:c1:00:01)!"},
        {"Boot", [&] { return UpdateBindingEntryWithBootSettings(dev_, &boot); }, 114, nullptr},
        {"UnbindSingle", [&] { return UnbindSingleTarget(dev_, node.data()); }, 114,
         "Unable to read persistent data from persistent storage!"},
        {"Target3", [&] { return removeTargetPersistentDataSpecificTarget3(dev_, node.data()); }, 114,
         "Unable to read persistent data from persistent storage!"},
        {"UnbindAll", [&] { return UnbindAllTargetsSpecificHBA(dev_); }, 114,
         "Unable to read persistent data from persistent storage!"},
        {"RemoveAll", [&] { return removeAllTargetPersistentDataSpecificHBA(dev_); }, 114,
         "Unable to read persistent data from persistent storage!"},
        {"Table", [&] { return retrieveTargetPersistentDataSpecificHBA(dev_); }, 114,
         "Unable to read persistent data from persistent storage!"},
        {"StoredTable", [&] { return GetTargetPersistentData(dev_); }, 114,
         "Unable to read persistent data from persistent storage!"},
        {"LunsAll", [&] { return saveLunDataAll(dev_, 1); }, 114,
         "Unable to read persistent data from persistent storage!"},
        {"LunsTarget", [&] { return saveLunDataSpecificTarget(dev_, node.data(), port.data(), 1); }, 114,
         "Unable to read persistent data from persistent storage!"},
        {"LunsShow", [&] { return retrieveLunDataAll(dev_); }, 114, nullptr},
    };
    for (const Row &r : rows) {
        printed().clear();
        EXPECT_EQ(r.rc, r.run()) << r.name;
        if (r.message != nullptr) {
            EXPECT_TRUE(printed_has(r.message)) << r.name;
        }
        FreeTargetItemList();
        FreeUsedTargetIDList();
    }
    EXPECT_EQ(before, files());
}

TEST_F(BindingCommands, NoFreeIdLeavesTheTargetUnbound)
{
    CoreTarget *t = discovered(0x5001, 0x5101, 0x0a0001);
    for (uint32_t id = 0; id <= PB_MAX_TARGET_ID; id++)
        ASSERT_EQ(0u, AddConfiguredTargetItemToList(wwn(0x6000 + id).data(), wwn(0x7000 + id).data(),
                                                    pid(0x0b0000 + id).data(), id));
    EXPECT_EQ(PB_INVALID_ID, AddDevicesToHBABindingList(dev_, 1));
    EXPECT_EQ(nullptr, SearchTargetInTargetItemList(t->DiscTargetProperty.WWNN, t->DiscTargetProperty.WWPN,
                                                    t->DiscTargetProperty.PortId, 0, 1));
    EXPECT_EQ(PB_NO_ADAPTER, AddDevicesToHBABindingList(nullptr, 1));
}

TEST_F(BindingCommands, DeletingTheBindingsOfEveryAdapter)
{
    stored(target(3, 0x5001, 0x5101, 0x0a0001));
    EXPECT_EQ(0u, DeleteAllTargetPersistentBindingAllHBAs());
    EXPECT_TRUE(printed_has("Configuration changed. Changes have been saved to persistent storage.\nYou must reload "
                            "the XOVA driver module/rebuild the RAM\ndisk in order for the saved configuration to "
                            "become effective."));
    EXPECT_TRUE(stored_ids().empty());
    // A second adapter the store does not know fails; the walk goes on.
    stored(target(3, 0x5001, 0x5101, 0x0a0001));
    CoreDevice *other = CreateNewDevice();
    set_name(other->DevicePortProperty.WWPN, 0x2100000af5c10999ull);
    other->DeviceHandle = 1;
    other->DeviceInstance = 7;
    dev_->Next = other;
    GetMyDeviceList()->DeviceTail = other;
    GetMyDeviceList()->DeviceCount = 2;
    printed().clear();
    EXPECT_EQ(117u, DeleteAllTargetPersistentBindingAllHBAs());
    // Its read fails as well; one delete message names it.
    EXPECT_EQ("Unable to delete existing target persistent data on this HBA 7)!", printed().back());
    EXPECT_EQ(1, std::count_if(printed().begin(), printed().end(), [](const std::string &l) {
                  return l.find("Unable to delete") != std::string::npos;
              }));
    EXPECT_TRUE(stored_ids().empty());
    // All adapters unbound in one document.
    stored(target(3, 0x5001, 0x5101, 0x0a0001));
    bXmlOutPut = 1;
    printed().clear();
    EXPECT_NE(0u, UnbindAllTargetsAllHBAs());
    EXPECT_EQ(1, std::count(printed().begin(), printed().end(), "<Zastrel>"));
    EXPECT_EQ("</Zastrel>", printed().back());
    dev_->Next = nullptr;
    CoreFree(other);
}
