// The device overview, the NVMe host lines and the alias updates.
#include "reports_fixture.h"

namespace {

class Overview : public ReportTest {
protected:
    // Fails the alias update of the port with this instance.
    static void fail_alias_of(uint32_t instance)
    {
        // The instance is captured by value because the hook runs after this function has
        // returned. Ports with another instance still get 0, so an update over several ports can
        // fail in part.
        report_hooks().set_alias = [instance](const CoreDevice *d, const char *, uint32_t) -> uint32_t {
            return d->DeviceInstance == instance ? 251 : 0;
        };
    }
};

TEST_F(Overview, OneHeaderPerAdapterAndTheTotalCountsEachOnce)
{
    // Five ports give a total of three: P32_1 and P32_2 are one adapter, VPORT adds none, and P16
    // and FCOE count once each.
    list_ports({P32_1, VPORT, P32_2, P16, FCOE});
    EXPECT_EQ(DisplayZastrelDevices(), 0u);
    expect_golden("overview");
    EXPECT_EQ(printed().back(), "Total Zastrel HBA(s) : 3\n");
}

TEST_F(Overview, EmptyListAndXmlMode)
{
    // No port has been listed yet, which gives 8 and a message; XML mode below gives 0 and no text
    // lines.
    EXPECT_EQ(DisplayZastrelDevices(), 8u);
    EXPECT_EQ(printed(), std::vector<std::string>{"No compatible HBA(s) found in current system !"});
    printed().clear();
    list_ports({P16});
    bXmlOutPut = 1;
    EXPECT_EQ(DisplayZastrelDevices(), 0u);
    EXPECT_TRUE(printed().empty());
}

TEST_F(Overview, NVMeHostLinesAndTheirFailureForm)
{
    CoreDevice *d = list_ports({P32_1, P16})[0];
    // The second argument is a bit mask: 1 asks for the NQN, 2 for the host ID, 3 for both.
    EXPECT_EQ(DisplayNVMeHostInfo(d, 3), 0u);
    EXPECT_EQ(printed(), (std::vector<std::string>{"Host NQN       : nqn.2026-01.com.zastrel:host-rpt",
                                                   "Host ID        : 00112233445566778899aabbccddeeff"}));
    printed().clear();
    // The tail is P16, the port listed last. Its host data cannot be read, yet the asked line is
    // still printed with N/A or 32 zeros, and the result is 8.
    CoreDevice *other = GetMyDeviceList()->DeviceTail;
    EXPECT_EQ(DisplayNVMeHostInfo(other, 1), 8u);
    EXPECT_EQ(printed(), std::vector<std::string>{"Host NQN       : N/A"});
    printed().clear();
    EXPECT_EQ(DisplayNVMeHostInfo(other, 2), 8u);
    EXPECT_EQ(printed(), std::vector<std::string>{"Host ID        : 00000000000000000000000000000000"});
    EXPECT_EQ(DisplayNVMeHostInfo(nullptr, 3), 8u);
}

TEST_F(Overview, PortAliasIsStoredUnderThePortKey)
{
    CoreDevice *d = list_ports({P32_1})[0];
    EXPECT_EQ(UpdateAdapterAlias(d, "fast-port", 1), 0u);
    EXPECT_EQ(printed().back(), "Update completed. Changes have been saved to HBA WWPN 21:00:00:0a:f5:c1:47:01!");
    char alias[257] = {0};
    // The result is the length of the alias, 9 for "fast-port". The last argument picks the key: 1
    // for the port, 0 for the adapter.
    EXPECT_EQ(GetAdapterAlias(d, alias, 1), 9u);
    EXPECT_STREQ(alias, "fast-port");
    fail_alias_of(P32_1);
    // For a single port a refused store still returns 0, so the message is what tells the failure.
    EXPECT_EQ(UpdateAdapterAlias(d, "other", 1), 0u);
    EXPECT_EQ(printed().back(), "Failed to update alias of HBA WWPN 21:00:00:0a:f5:c1:47:01!");
    EXPECT_EQ(UpdateAdapterAlias(nullptr, "x", 1), 8u);
    EXPECT_EQ(printed().back(), "Cannot find the selected HBA!");
}

TEST_F(Overview, AdapterAliasReturnsTheNumberOfFailedPorts)
{
    std::vector<CoreDevice *> d = list_ports({P32_1, VPORT, P32_2, P16});
    EXPECT_EQ(UpdateAdapterAlias(d[0], "array-a", 0), 0u);
    EXPECT_EQ(printed().back(), "Update completed. Changes have been saved to HBA WWNN 20:00:00:0a:f5:c1:47:01!");
    char alias[257] = {0};
    // The alias was set through P32_1 and is read through P32_2, as both share the adapter key.
    // P16 belongs to another adapter and reads an empty alias of length 0.
    EXPECT_EQ(GetAdapterAlias(d[2], alias, 0), 7u);
    EXPECT_STREQ(alias, "array-a");
    char none[257] = {0};
    EXPECT_EQ(GetAdapterAlias(d[3], none, 0), 0u);

    fail_alias_of(P32_2);
    // P32_1 is stored and P32_2 is refused: one failed port gives the result 1 and turns the whole
    // message into a failure.
    EXPECT_EQ(UpdateAdapterAlias(d[0], "array-b", 0), 1u);
    EXPECT_EQ(printed().back(), "Failed to update alias of HBA WWNN 20:00:00:0a:f5:c1:47:01!");

    bXmlOutPut = 1;
    printed().clear();
    EXPECT_EQ(UpdateAdapterAlias(d[0], "array-c", 0), 1u);
    // In XML mode the count stays the same and the failure text goes into the document.
    std::string xml = xml_document();
    EXPECT_NE(xml.find("Failed to update alias of HBA WWNN 20:00:00:0a:f5:c1:47:01!"), std::string::npos) << xml;
}

} // namespace
