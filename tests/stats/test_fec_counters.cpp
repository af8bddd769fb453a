// FEC counter resets: the port's reset request and its failure, the
// command-line reset of one port, of all ports of an adapter and of all
// adapters.
#include "diag/diag.h"
#include "portstats_fixture.h"

namespace {

class FecCounters : public PortStatsTest {
protected:
    // Ports whose driver accepts the FEC counter reset (private-statistics
    // request with selector 4); the others refuse it.
    static json accepting(std::initializer_list<int> ports)
    {
        json desc = base();
        for (int p : ports) {
            int adapter = p <= P32_2 ? 0 : (p == P64 ? 1 : 3);
            int index = p == P32_2 ? 1 : 0;
            desc["adapters"][adapter]["ports"][index]["private_statistics_ex"] = {{"4", json::array()}};
        }
        return desc;
    }

    std::vector<std::string> reset_hosts() const
    {
        std::vector<std::string> hosts;
        for (const std::string &l : trace_lines())
            if (l.compare(0, 6, "fc 63 ") == 0)
                hosts.push_back(l.substr(6));
        return hosts;
    }
};

TEST_F(FecCounters, PortResetAndItsFailure)
{
    use(accepting({P32}));
    EXPECT_EQ(8u, ResetFECCounters(nullptr));
    EXPECT_EQ(8u, ResetFwPrivStatsCounters(nullptr, 4));
    CoreDevice *ok = open_dev(P32);
    EXPECT_EQ(0u, ResetFECCounters(ok));
    // The link counters' option is another request, which this port refuses.
    EXPECT_EQ(55u, ResetFwPrivStatsCounters(ok, 1));
    EXPECT_EQ(55u, ResetFECCounters(open_dev(P32_2)));
}

TEST_F(FecCounters, OnePortFromTheCommandLine)
{
    use(accepting({P32}));
    CoreDevice *ok = open_dev(P32);
    EXPECT_EQ(0u, ResetAdapterFECErrorCounters(ok, 0, 1, 1));
    EXPECT_TRUE(printed("FEC counters of HBA 0 (ZS3202) have been reset successfully"));

    EXPECT_EQ(312u, ResetAdapterFECErrorCounters(open_dev(P32_2), 0, 1, 1));
    EXPECT_TRUE(printed("Unable to reset FEC counters of HBA 1 (ZS3202)!"));

    clear_trace();
    CoreDevice *old_fw = open_dev(P32);
    snprintf(old_fw->DeviceNodeProperty.FirmwareVersion, sizeof(old_fw->DeviceNodeProperty.FirmwareVersion), "7.9.9");
    EXPECT_EQ(310u, ResetAdapterFECErrorCounters(old_fw, 0, 1, 1));
    EXPECT_TRUE(printed("Unsupported firmware on HBA 0 (ZS3202)"));
    EXPECT_TRUE(reset_hosts().empty());

    EXPECT_EQ(7u, ResetAdapterFECErrorCounters(open_dev(P8), 0, 1, 1));
    EXPECT_TRUE(printed("Operation not supported or disabled with current HBA 5 (ZS0801)!"));
    CoreDevice *vport = bare_dev(ZDEV_32G_F1);
    vport->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(7u, ResetAdapterFECErrorCounters(vport, 0, 1, 1));
    EXPECT_TRUE(reset_hosts().empty());
    EXPECT_EQ(0u, ResetAdapterFECErrorCounters(nullptr, 0, 1, 1));
}

TEST_F(FecCounters, AllPortsOfAnAdapterWithOneFailure)
{
    use(accepting({P32}));
    CoreDevice *a0 = open_dev(P32);
    CoreDevice *a1 = open_dev(P32_2);
    list_dev(a0);
    list_dev(a1);
    list_dev(open_dev(P64));
    clear_trace();
    EXPECT_EQ(312u, ResetAdapterFECErrorCounters(a0, 1, 1, 1));
    // Both ports of the adapter were asked, the other adapter was not.
    EXPECT_EQ((std::vector<std::string>{"0", "1"}), reset_hosts());
    EXPECT_TRUE(printed("Unable to reset FEC counters of HBA 0 (ZS3202)!"));
    EXPECT_FALSE(printed("FEC counters of HBA 0 (ZS3202) have been reset successfully"));
}

TEST_F(FecCounters, AllAdapters)
{
    struct Case {
        std::vector<int> accepting;
        uint32_t result;
    } cases[] = {{{P32, P32_2, P64}, 0}, {{P32, P64}, 312}};
    for (const Case &c : cases) {
        json desc = base();
        for (int p : c.accepting) {
            int adapter = p <= P32_2 ? 0 : 1;
            desc["adapters"][adapter]["ports"][p == P32_2 ? 1 : 0]["private_statistics_ex"] = {{"4", json::array()}};
        }
        use(desc);
        for (int p : {P32, P32_2, P64, P8})
            list_dev(open_dev(p));
        clear_trace();
        EXPECT_EQ(c.result, ResetAllAdaptersFECErrorCounters(nullptr, 0, 0, 0)) << c.accepting.size();
        // The 8G port is skipped; every other port is reset once.
        EXPECT_EQ((std::vector<std::string>{"0", "1", "2"}), reset_hosts());
        WexoDeviceList *l = GetMyDeviceList();
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
        unload();
    }
}

} // namespace

namespace {

class FecDisplay : public PortStatsTest {
protected:
    // Port 0 of the 32G adapter at 32 Gbps with 123 corrected and 7
    // uncorrectable errors; port 1 at 16 Gbps without statistics.
    static json counting()
    {
        json desc = base();
        std::vector<uint32_t> words(62, 0);
        words[58] = 123;
        words[59] = 7;
        desc["adapters"][0]["ports"][0]["private_statistics"] = words;
        desc["adapters"][0]["ports"][0]["current_speed"] = 50;
        desc["adapters"][0]["ports"][1]["current_speed"] = 22;
        return desc;
    }
};

TEST_F(FecDisplay, OnePortInExponentNotation)
{
    use(counting());
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(0u, DisplayAdapterFECErrorCounters(d, 0, 1, 1));
    const std::string dashes(27, '-');
    char port_line[64];
    snprintf(port_line, sizeof port_line, "Port %u Instance 0", GetPortIndex(d));
    EXPECT_EQ((std::vector<std::string>{dashes, "ZS3202 (SN STA32A) ", port_line, "Link Speed: 32 Gbps", dashes,
                                        "Received Correctable FEC Errors  : 1.230000E+02",
                                        "Received Uncorrectable FEC Errors: 7.000000E+00"}),
              lines());
}

TEST_F(FecDisplay, RefusalsAndAFailedRead)
{
    use(fault(counting(), XOV_CB_PRIV_STATS, P32, 5));
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(246u, DisplayAdapterFECErrorCounters(d, 0, 1, 1));
    EXPECT_TRUE(printed("Received Correctable FEC Errors  : 0.000000E+00"));

    // A 16G chip is shown, its statistics read answering 7.
    lines().clear();
    EXPECT_EQ(7u, DisplayAdapterFECErrorCounters(open_dev(P16), 0, 1, 1));
    EXPECT_TRUE(printed("Received Uncorrectable FEC Errors: 0.000000E+00"));

    EXPECT_EQ(7u, DisplayAdapterFECErrorCounters(open_dev(P8), 0, 1, 1));
    EXPECT_TRUE(printed("Operation not supported or disabled with current HBA 5 (ZS0801)!"));

    clear_trace();
    snprintf(d->DeviceNodeProperty.FirmwareVersion, sizeof d->DeviceNodeProperty.FirmwareVersion, "7.1.0");
    EXPECT_EQ(310u, DisplayAdapterFECErrorCounters(d, 0, 1, 1));
    EXPECT_TRUE(printed("Unsupported firmware on HBA 0 (ZS3202)"));
    EXPECT_EQ(0u, calls_of(XOV_CB_PRIV_STATS));
    EXPECT_EQ(0u, DisplayAdapterFECErrorCounters(nullptr, 0, 1, 1));

    // A firmware text filling its field is read within it.
    lines().clear();
    unterminated_firmware(d, "7.1.0");
    EXPECT_EQ(310u, DisplayAdapterFECErrorCounters(d, 0, 1, 1));
    EXPECT_TRUE(printed("Unsupported firmware on HBA 0 (ZS3202)"));
}

TEST_F(FecDisplay, AllPortsOfTheAdapter)
{
    use(counting());
    CoreDevice *a0 = open_dev(P32);
    CoreDevice *a1 = open_dev(P32_2);
    list_dev(a0);
    list_dev(open_dev(P64));
    list_dev(a1);
    EXPECT_EQ(0u, DisplayAdapterFECErrorCounters(a0, 1, 1, 1));
    std::vector<std::string> speeds, counts;
    for (const std::string &l : lines()) {
        if (l.compare(0, 11, "Link Speed:") == 0)
            speeds.push_back(l);
        if (l.compare(0, 21, "Received Correctable ") == 0)
            counts.push_back(l);
    }
    // Both ports of the adapter, the second with zero counts.
    EXPECT_EQ((std::vector<std::string>{"Link Speed: 32 Gbps", "Link Speed: 16 Gbps"}), speeds);
    EXPECT_EQ((std::vector<std::string>{"Received Correctable FEC Errors  : 1.230000E+02",
                                        "Received Correctable FEC Errors  : 0.000000E+00"}),
              counts);
}

} // namespace
