// The virtual-port listing over the command-line adapter list.
#include "target_fixture.h"

namespace {

// The two names differ in the last byte alone, so a comparison that stops short of eight bytes
// would take one for the other and fail the tests.
const uint8_t kVportWWPN[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x48, 0x91};
const uint8_t kOtherWWPN[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x48, 0x92};

} // namespace

// Sets the listing up from its two global inputs: the adapter list, which holds a record for the
// physical port and one for its virtual port, and g_UserVPortOption, which can narrow the listing
// to one port name. Tests call adapter_list first and then the listing.
class VportListing : public TargetReportTest {
protected:
    CoreDevice *phys_ = nullptr;

    void SetUp() override
    {
        TargetReportTest::SetUp();
        g_UserVPortOption = static_cast<UserVPortOption *>(CoreZMalloc(sizeof(UserVPortOption)));
        phys_ = list_ports({T64})[0];
    }

    void TearDown() override
    {
        // Releases the options allocated in SetUp, before the base fixture is taken down.
        FreeUserVportOptions();
        TargetReportTest::TearDown();
    }

    // The physical port's adapter-list record, with a virtual port in slot 3
    // when asked, and that virtual port's own record.
    void adapter_list(bool with_vport, uint8_t vport_selected)
    {
        CoreAdapter *p = CreateNewAdapter();
        memcpy(p->WWNN, phys_->DeviceNodeProperty.WWNN, 8);
        memcpy(p->WWPN, phys_->DevicePortProperty.WWPN, 8);
        p->Instance = 0;
        p->InterfaceType = 1;
        if (with_vport) {
            // The slot number has to agree with the vPortId of the virtual port's own record
            // below, as the two describe the same port. It is also the number the listing prints.
            p->vPortWWPN[3] = static_cast<uint8_t *>(CoreZMalloc(8));
            memcpy(p->vPortWWPN[3], kVportWWPN, 8);
        }
        // A fatal check returns from this helper and not from the test, and it needs the helper to
        // return void.
        ASSERT_EQ(0u, AddNewAdapterToAdapterList(p));
        CoreFree(p);
        if (!with_vport)
            return;
        CoreAdapter *v = CreateNewAdapter();
        // The virtual port shares the node name of its physical port and differs in the port name.
        memcpy(v->WWNN, phys_->DeviceNodeProperty.WWNN, 8);
        memcpy(v->WWPN, kVportWWPN, 8);
        v->Instance = 2;
        v->vPortId = 3;
        v->InterfaceType = 3;
        // Nonzero marks the record as selected, which ListVirtualPortsHBA asks for before it shows
        // a port.
        v->ConfigState = vport_selected;
        snprintf(v->Model, sizeof(v->Model), "%s", "ZT6402-TGT");
        ASSERT_EQ(0u, AddNewAdapterToAdapterList(v));
        CoreFree(v);
    }
};

TEST_F(VportListing, PortWithoutVirtualPorts)
{
    adapter_list(false, 0);
    EXPECT_EQ(283u, CmdLineListVirtualPortsHBA(phys_));
    EXPECT_EQ("HBA 0 does not have any virtual port!", printed().back());
    EXPECT_EQ(8u, ListVirtualPortsHBA(nullptr));
    // An unsupported port gives 7 and a message, a null one 8.
    EXPECT_EQ(7u, ListVirtualPortsHBA(bare_dev(ZDEV_4G_OEM_A)));
    EXPECT_EQ("Operation not supported or disabled with current HBA 30 (ZBARE)!", printed().back());
}

TEST_F(VportListing, OnlySelectedVirtualPortsAreShown)
{
    adapter_list(true, 0);
    // The slot is filled but its record is not selected, so the answer is the same 283 as for a
    // port without virtual ports.
    EXPECT_EQ(283u, ListVirtualPortsHBA(phys_));
    printed().clear();
    // The command marks the physical port and its virtual ports first.
    EXPECT_EQ(0u, CmdLineListVirtualPortsHBA(phys_));
    EXPECT_TRUE(has_line("Port Name                      : 21:00:00:0a:f5:c1:48:91"));
    EXPECT_TRUE(has_line("Virtual Port                   : 3"));
}

TEST_F(VportListing, NamedVirtualPort)
{
    adapter_list(true, 1);
    // With 1 here the listing is limited to the name in PortName.
    g_UserVPortOption->iGenType = 1;
    memcpy(g_UserVPortOption->PortName, kVportWWPN, 8);
    EXPECT_EQ(0u, CmdLineListVirtualPortsHBA(phys_));
    EXPECT_TRUE(has_line("Port Name                      : 21:00:00:0a:f5:c1:48:91"));
    // A name that is not among the port's slots.
    memcpy(g_UserVPortOption->PortName, kOtherWWPN, 8);
    EXPECT_EQ(284u, ListVirtualPortsHBA(phys_));
    EXPECT_EQ("Specified vPort 21:00:00:0a:f5:c1:48:92 does not exist (HBA 0)!", printed().back());
    // The command answers 0 when no record has that name.
    EXPECT_EQ(0u, CmdLineListVirtualPortsHBA(phys_));
}

TEST_F(VportListing, DriverSlotsOfThisSystem)
{
    // The access library answers no virtual port slot here.
    EXPECT_EQ(283u, ListVirtualPortsHBA_1(phys_));
    // No adapter record was added in this test: this variant looks at the driver's slots, and it
    // words the missing name differently from the other listing.
    g_UserVPortOption->iGenType = 1;
    memcpy(g_UserVPortOption->PortName, kOtherWWPN, 8);
    EXPECT_EQ(284u, ListVirtualPortsHBA_1(phys_));
    EXPECT_EQ("Virtual port (21:00:00:0a:f5:c1:48:92) not found on this HBA (Instance 0)!", printed().back());
}
