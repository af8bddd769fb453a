// The persistent binding working lists: matching rules, target ids and
// the readers over the store.
#include "binding_fixture.h"

namespace {

class BindingLists : public BindingTest {
  protected:
    static void item(TargetItem **head, uint64_t wwnn, uint64_t wwpn, uint32_t port_id, uint16_t id)
    {
        TargetItem *it = static_cast<TargetItem *>(CoreZMalloc(sizeof(TargetItem)));
        set_name(it->NodeName, wwnn);
        set_name(it->PortName, wwpn);
        PortId p = pid(port_id);
        memcpy(it->PortId, p.data(), 3);
        it->TargetId = id;
        TargetItem **at = head;
        while (*at != nullptr)
            at = &(*at)->Next;
        *at = it;
    }
    static std::vector<uint16_t> ids(const TargetItem *it)
    {
        std::vector<uint16_t> out;
        for (; it != nullptr; it = it->Next)
            out.push_back(it->TargetId);
        return out;
    }
    static uint32_t used_count()
    {
        uint32_t n = 0;
        for (const UsedTargetId *u = g_UsedTargetIDList; u != nullptr; u = u->Next)
            n++;
        return n;
    }
    static void use(uint32_t from, uint32_t to)
    {
        for (uint32_t i = from; i <= to; i++)
            ASSERT_EQ(0u, AddIDToUsedIDList(i));
    }
};

} // namespace

TEST_F(BindingLists, FreePersistentDeviceListOnAnEmptyListIsSilent)
{
    FreePersistentDeviceList();
    FreePersistentDeviceList();
    EXPECT_EQ(nullptr, g_GetDevicePersisListWWNList);
    EXPECT_EQ("", log());
}

TEST_F(BindingLists, SearchAndLocationByTheBindingMode)
{
    item(&g_headtargetitemlist, 0x5001, 0x5101, 0x010101, 4);
    item(&g_headtargetitemlist, 0x5002, 0x5102, 0x010102, 9);
    item(&g_headtargetitemlist, 0x5002, 0x5103, 0x010102, 12);
    struct Case {
        const char *name;
        uint32_t by_port_name;
        uint64_t wwnn, wwpn;
        uint32_t port_id;
        int32_t want;
    } cases[] = {
        {"both names", 1, 0x5002, 0x5102, 0, 1},
        {"the port id is not looked at by name", 1, 0x5001, 0x5101, 0x999999, 0},
        {"node name alone", 1, 0x5001, 0x5102, 0x010101, -1},
        {"port id, first of two", 0, 0, 0, 0x010102, 1},
        {"names are not looked at by port id", 0, 0x5001, 0x5101, 0x777777, -1},
    };
    for (const Case &c : cases) {
        Name n = wwn(c.wwnn), p = wwn(c.wwpn);
        PortId d = pid(c.port_id);
        EXPECT_EQ(c.want, FindLocationInTargetItemList(n.data(), p.data(), d.data(), 0, c.by_port_name)) << c.name;
        TargetItem *it = SearchTargetInTargetItemList(n.data(), p.data(), d.data(), 0, c.by_port_name);
        EXPECT_EQ(c.want < 0, it == nullptr) << c.name;
    }
    Name n = wwn(0x5002), p = wwn(0x5103);
    uint8_t names[16];
    memcpy(names, n.data(), 8);
    memcpy(names + 8, p.data(), 8);
    ASSERT_NE(nullptr, SearchPersistentDeviceInTargetItemList(names));
    EXPECT_EQ(12, SearchPersistentDeviceInTargetItemList(names)->TargetId);
    // isUniqueID: free id, holder with a shared name, holder of another target.
    Name other = wwn(0x6000);
    EXPECT_EQ(1u, isUniqueID(other.data(), other.data(), nullptr, 77));
    EXPECT_EQ(1u, isUniqueID(n.data(), other.data(), nullptr, 9));
    EXPECT_EQ(0u, isUniqueID(other.data(), other.data(), nullptr, 9));
    EXPECT_EQ(3, GetTotalTargetInTargetItemList());
    EXPECT_EQ(1u, FindAndUpdateTargetInTargetItemList(other.data(), other.data(), pid(1).data(), 9));
    EXPECT_EQ(0u, FindAndUpdateTargetInTargetItemList(other.data(), other.data(), pid(0x010102).data(), 9));
}

TEST_F(BindingLists, AddTargetItemToListCases)
{
    struct Step {
        uint64_t wwnn;
        uint32_t id, keep, want;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::vector<uint16_t> ids;
    } cases[] = {
        {"append two", {{1, 5, 0, 0}, {2, 6, 0, 0}}, {5, 6}},
        {"equal item takes the new id", {{1, 5, 0, 0}, {1, 8, 0, 0}}, {8}},
        {"keep flag leaves it", {{1, 5, 0, 0}, {1, 8, 1, 0}}, {5}},
        {"new id of another target", {{1, 5, 0, 0}, {2, 5, 0, 110}}, {5}},
        {"equal item first, holder after it", {{1, 5, 0, 0}, {2, 6, 0, 0}, {1, 6, 0, 0}}, {6, 6}},
        {"holder before the equal item", {{1, 5, 0, 0}, {2, 6, 0, 0}, {2, 5, 0, 110}}, {5, 6}},
    };
    for (const Case &c : cases) {
        for (const Step &s : c.steps) {
            Name n = wwn(s.wwnn), p = wwn(s.wwnn + 0x100);
            EXPECT_EQ(s.want, AddTargetItemToList(n.data(), p.data(), pid(0x10).data(), s.id, s.keep)) << c.name;
        }
        EXPECT_EQ(c.ids, ids(g_cmdtargetitemlist)) << c.name;
        while (g_cmdtargetitemlist != nullptr) {
            TargetItem *it = g_cmdtargetitemlist;
            g_cmdtargetitemlist = it->Next;
            CoreFree(it);
        }
    }
}

TEST_F(BindingLists, AddNewEntryExchangesIdsOrRefusesAHeldOne)
{
    item(&g_headtargetitemlist, 0x5001, 0x5101, 0x010101, 4);
    item(&g_headtargetitemlist, 0x5002, 0x5102, 0x010102, 9);
    Name n1 = wwn(0x5001), p1 = wwn(0x5101);
    EXPECT_EQ(0u, AddNewEntryToTargetItemList(n1.data(), p1.data(), pid(0x010101).data(), 9, 1));
    EXPECT_EQ((std::vector<uint16_t>{9, 4}), ids(g_headtargetitemlist));
    Name n3 = wwn(0x5003), p3 = wwn(0x5103);
    EXPECT_EQ(110u, AddNewEntryToTargetItemList(n3.data(), p3.data(), pid(0x010103).data(), 4, 1));
    // A holder sharing the port id does not block the append.
    EXPECT_EQ(0u, AddNewEntryToTargetItemList(n3.data(), p3.data(), pid(0x010102).data(), 4, 1));
    EXPECT_EQ((std::vector<uint16_t>{9, 4, 4}), ids(g_headtargetitemlist));
    EXPECT_EQ(110u, checkForInvalidAndDuplicateID(dev_));
    EXPECT_EQ(2u, DeleteEntryInTargetItemList(n3.data(), p3.data(), pid(0x010102).data(), 4));
    EXPECT_EQ(117u, DeleteEntryInTargetItemList(n3.data(), p3.data(), pid(0x010102).data(), 4));
    EXPECT_EQ(0u, checkForInvalidAndDuplicateID(dev_));
    // Updates: by port name the current id decides, by port id the port id.
    EXPECT_EQ(1, UpdateTargetEntryInTargetItemList(nullptr, nullptr, nullptr, 4, 20, 1));
    EXPECT_EQ(0, UpdateTargetEntryInTargetItemList(nullptr, nullptr, pid(0x010101).data(), 0, 21, 0));
    EXPECT_EQ(-1, UpdateTargetEntryInTargetItemList(nullptr, nullptr, nullptr, 4, 22, 1));
    EXPECT_EQ((std::vector<uint16_t>{21, 20}), ids(g_headtargetitemlist));
}

TEST_F(BindingLists, IdValidationCoversEveryItem)
{
    struct Case {
        std::vector<uint16_t> ids;
        uint32_t want;
    } cases[] = {
        {{}, 0}, {{0, 254}, 0}, {{255}, 111}, {{3, 255}, 111}, {{7, 7}, 110}, {{1, 2, 1}, 110}, {{1, 1, 300}, 110},
    };
    for (const Case &c : cases) {
        for (size_t i = 0; i < c.ids.size(); i++)
            item(&g_headtargetitemlist, 0x5000 + i, 0x5100 + i, (uint32_t)i, c.ids[i]);
        EXPECT_EQ(c.want, checkForInvalidAndDuplicateID(dev_)) << testing::PrintToString(c.ids);
        FreeTargetItemList();
    }
    EXPECT_EQ(8u, checkForInvalidAndDuplicateID(nullptr));
}

TEST_F(BindingLists, IdAllocationNeverHandsOutAHeldId)
{
    EXPECT_EQ(0, GenRandomTargetID(0));
    EXPECT_EQ(0u, used_count());
    EXPECT_EQ(0, GenRandomTargetID(5));
    EXPECT_EQ(1u, used_count());
    EXPECT_EQ(110u, AddIDToUsedIDList(0));
    use(1, 2);
    EXPECT_EQ(3, GetAvailableIDFromTargetItemList(77, 254));
    EXPECT_EQ(3u, used_count());
    use(3, 4);
    EXPECT_EQ(PB_ID_NONE_FREE, GenRandomTargetID(5));
    EXPECT_EQ(5, GetAvailableIDFromTargetItemList(0, 5));
    use(5, 254);
    EXPECT_EQ(PB_ID_NONE_FREE, GetAvailableIDFromTargetItemList(0, 254));
    EXPECT_EQ(255u, used_count());
    EXPECT_EQ(0, GetAvailableIDFromTargetItemList(0, -3));
    FreeUsedTargetIDList();
    EXPECT_EQ(nullptr, g_UsedTargetIDList);
    // Ids of the lists are recorded once each.
    item(&g_headtargetitemlist, 1, 1, 1, 7);
    item(&g_headtargetitemlist, 2, 2, 2, 7);
    item(&g_headtargetitemlist, 3, 3, 3, 2);
    EXPECT_EQ(2u, AddIDFromTargetItemList());
    EXPECT_EQ(2u, used_count());
    FreeTargetItemList();
    EXPECT_EQ(65535u, AddIDFromTargetItemList());
    EXPECT_EQ(0u, AddIDFromFOPortSumary());
    EXPECT_EQ(0u, FindNextAvailableIDFromFOPortSumary());
}

TEST_F(BindingLists, ReadersSkipUnnamedEntriesAndFollowTheMode)
{
    stored(target(3, 0x5001, 0x5101, 0x0a0001) + target(4, 0, 0x5102, 0x0a0002) + target(5, 0x5003, 0, 0x0a0003) +
           target(6, 0x5004, 0x5104, 0x0a0004, 0x80) + target(7, 0x5005, 0x5105, 0x0a0005));
    discovered(0x5001, 0x5101, 0x0b0001); // moved to another port id
    discovered(0x5009, 0x5109, 0x0a0005); // holds the port id of the last entry
    ASSERT_EQ(0u, GetTargetItemBindingListfromHBA(dev_, 1));
    EXPECT_EQ((std::vector<uint16_t>{3, 6, 7}), ids(g_headtargetitemlist));
    EXPECT_EQ(0x0b, g_headtargetitemlist->PortId[0]); // the discovered port id
    EXPECT_EQ(0x0a, g_headtargetitemlist->Next->PortId[0]);
    FreeTargetItemList();
    ASSERT_EQ(0u, GetTargetItemBindingListfromHBA(dev_, 0));
    EXPECT_EQ((std::vector<uint16_t>{7}), ids(g_headtargetitemlist));
    EXPECT_EQ(0x05, g_headtargetitemlist->NodeName[7]);

    ASSERT_EQ(0u, GetPersistentDeviceListSpecificHBA(dev_, 1));
    ASSERT_EQ(0u, GetPersistentDeviceListSpecificHBA(dev_, 1)); // no record twice
    EXPECT_EQ(3u, PersistentDeviceListCount());
    EXPECT_EQ(0x0a, g_GetDevicePersisListWWNList->PortId[0]); // the entry's own
    EXPECT_EQ(7u, AddIDFromFOPortSumary());
    EXPECT_EQ(8u, FindNextAvailableIDFromFOPortSumary());
    Name n = wwn(0x5004), p = wwn(0x5104), other = wwn(0x5001);
    uint8_t names[16];
    memcpy(names, n.data(), 8);
    memcpy(names + 8, p.data(), 8);
    EXPECT_EQ(1u, SearchTargetIDInPersistentDeviceList(names, 6));
    EXPECT_EQ(0u, SearchTargetIDInPersistentDeviceList(names, 3));
    EXPECT_EQ(1u, SearchTargetIDInPersistentDeviceList(names, 100));
    EXPECT_NE(nullptr, SearchPersistentDeviceInPersistentDeviceList(other.data()));
    EXPECT_NE(nullptr, SearchPersistentDeviceInPersistentDeviceListByPortId(pid(0x0a0005).data()));
    EXPECT_EQ(nullptr, SearchPersistentDeviceInPersistentDeviceListByWWPN(n.data(), p.data()));

    EXPECT_EQ(1u, DetectFailOverConfigBySBMSpecificHBA(dev_));
    uint16_t id = 0;
    CoreTarget *t = dev_->TargetHead;
    t->DiscTargetProperty.TargetID = 99;
    EXPECT_EQ(0u, GetTargetIdFromFOPortSummaryPerAdapter(dev_, t, &id));
    EXPECT_EQ(3, id);
    EXPECT_EQ(0u, GetTargetIdFromFOPortSummaryPerAdapter(dev_, t->Next, &id));
    EXPECT_EQ(0, id); // the target's own id: none stored for it
    EXPECT_EQ(119u, GetTargetIdFromFOPortSummaryPerAdapter(dev_, nullptr, &id));

    FreePersistentDeviceList();
    EXPECT_NE(std::string::npos, log().find("Deallocating Persistent id 3 - 00:00:00:00:00:00:50:01")) << log();
    EXPECT_EQ(nullptr, g_GetDevicePersisListWWNList);
}

TEST_F(BindingLists, ReaderStatuses)
{
    EXPECT_EQ(8u, GetTargetItemBindingListfromHBA(nullptr, 1));
    EXPECT_TRUE(printed_has("Adapter not found!"));
    EXPECT_EQ(8u, GetPersistentDeviceListSpecificHBA(nullptr, 1));
    stored("");
    EXPECT_EQ(116u, GetTargetItemBindingListfromHBA(dev_, 1));
    EXPECT_EQ(116u, GetPersistentDeviceListSpecificHBA(dev_, 1));
    EXPECT_EQ(0u, DetectFailOverConfigBySBMSpecificHBA(dev_));
    // Without the double the store answers "not supported".
    compat().Active = false;
    inst_entry(0).Features = 0x60;
    printed().clear();
    EXPECT_EQ(114u, GetTargetItemBindingListfromHBA(dev_, 1));
    EXPECT_EQ(114u, DetectFailOverConfigBySBMSpecificHBA(dev_));
    EXPECT_TRUE(printed_has("Unable to read persistent data from persistent storage!"));
    EXPECT_EQ(nullptr, g_headtargetitemlist);
}

TEST_F(BindingLists, PersistentDeviceListNumbersTheStoredNames)
{
    stored(target(9, 0x5001, 0x5101, 1) + target(2, 0x5002, 0x5102, 2) + target(4, 0x5003, 0x5103, 3));
    ASSERT_EQ(0u, GetPersistentDeviceList());
    std::vector<uint16_t> got;
    for (const PersistentDevice *d = g_GetDevicePersisListWWNList; d != nullptr; d = d->Next)
        got.push_back(d->TargetId);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), got);
    ASSERT_EQ(0u, GetPersistentDeviceList()); // rebuilt, not appended
    EXPECT_EQ(3u, PersistentDeviceListCount());
}
