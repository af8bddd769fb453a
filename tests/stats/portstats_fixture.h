// Fixture of the port query tests of the statistics layer: the access
// tests' scratch root over the simulated adapters of stats-ports.json, a
// standing clock (FCM_CLOCK) in UTC, instant sleeps, device records opened
// the way the device database fills them, and the console lines of the
// print sink.
#pragma once

#include <fcntl.h>
#include <sys/file.h>

#include <fcm/seams.h>
#include <fcm/zastrel_ids.h>

#include <functional>
#include <string>
#include <vector>

#include "sim_device_base.h"
#include "stats/port_stats.h"

class PortStatsTest : public SimDeviceBase {
public:
    // Ports of stats-ports.json, by instance (= host number).
    enum { P32 = 0, P32_2, P64, P32_OFF, P16, P8 };

protected:
    static std::vector<std::string> &lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    static void sink(const char *line) { lines().push_back(line); }

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "portstats";
        o.sleep_scale = "0";
        make_root(o);
        if (HasFatalFailure())
            return;
        setenv("TZ", "UTC0", 1);
        tzset();
        unsetenv("FCM_CLOCK");
        (void)fcm::now(); // forgets the sleeps of an earlier standing clock
        set_clock(1700000000);
        use(base());
        lines().clear();
        core_set_print_sinks(sink, sink);
        ResetDefaultUserStatSettings();
        AddUserDataForHBAStatistics("LO", "5", USER_STAT_OPTIONS);
        AddUserDataForHBAStatistics("HI", "100", USER_STAT_OPTIONS);
        g_bStopGetStat = 0;
        g_bStopGetSanCongMgmtStat = 0;
    }

    void TearDown() override
    {
        core_set_print_sinks(nullptr, nullptr);
        FreeHBAStatisticList();
        for (CoreDevice *d : devs_)
            RemoveAllTargetsFromTargetList(d);
        free_devs();
        unsetenv("FCM_CLOCK");
        SimTestBase::TearDown();
    }

    static json base() { return fixture("stats-ports.json"); }

    static void set_clock(long long seconds) { setenv("FCM_CLOCK", std::to_string(seconds).c_str(), 1); }

    // A device record that no driver knows: chip kind from its PCI id.
    CoreDevice *bare_dev(uint16_t device_id, const char *firmware = "9.10.01")
    {
        CoreDevice *d = CreateNewDevice();
        devs_.push_back(d);
        d->DeviceChipProperty.DeviceId = device_id;
        d->DeviceHandle = 0x7777;
        d->DeviceInstance = 30;
        snprintf(d->DeviceNodeProperty.FirmwareVersion, sizeof(d->DeviceNodeProperty.FirmwareVersion), "%s",
                 firmware);
        snprintf(d->DeviceNodeProperty.Model, sizeof(d->DeviceNodeProperty.Model), "ZBARE");
        return d;
    }

    // A firmware version text that fills its field without a terminator
    // (padded with dots, which the version checks skip), the fields after it
    // full too: a read past the field runs over a 64-byte copy of the text.
    static void unterminated_firmware(CoreDevice *d, const char *version)
    {
        DeviceNodeProperty &n = d->DeviceNodeProperty;
        memset(n.FirmwareVersion, '.', sizeof n.FirmwareVersion);
        memcpy(n.FirmwareVersion, version, strlen(version));
        memset(n.OptionRomVersion, 'A', sizeof n.OptionRomVersion);
        n.VirtualPortId = 0x4141;
    }

    // Changes the sim's state file under its lock.
    void edit_state(const std::function<void(json &)> &change)
    {
        std::string lock_path = state_path() + ".lock";
        int fd = open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        json s = state();
        change(s);
        std::string tmp = state_path() + ".tmp.test";
        std::ofstream(tmp) << s.dump();
        ASSERT_EQ(rename(tmp.c_str(), state_path().c_str()), 0);
        close(fd);
    }

    // The counters the driver reports for a host from now on.
    void set_port_stats(uint64_t host, const std::vector<uint32_t> &words)
    {
        edit_state([&](json &s) { s["ports"][std::to_string(host)]["statistics"] = words; });
    }

    // The description with a fault rule for one callback of one host.
    static json fault(json desc, int id, int host, int status, int count = 0)
    {
        json rule = {{"id", id}, {"host", host}, {"status", status}};
        if (count > 0)
            rule["count"] = count;
        return with_fault(desc, rule);
    }

    size_t calls_of(int id) const
    {
        size_t n = 0;
        std::string want = "fc " + std::to_string(id) + " ";
        for (const std::string &l : trace_lines())
            if (l.compare(0, want.size(), want) == 0)
                n++;
        return n;
    }

    // The first port's two fixture targets as discovery lists them;
    // present when discovered and ready, the second one NVMe when asked.
    void add_targets(CoreDevice *d, bool first_present, bool second_present, bool second_nvme = false)
    {
        const json desc = base();
        const json &targets = desc["adapters"][0]["ports"][0]["targets"];
        bool present[2] = {first_present, second_present};
        for (int i = 0; i < 2; i++) {
            CoreTarget *t = CreateNewTarget();
            ASSERT_NE(t, nullptr);
            DiscTargetProperty &p = t->DiscTargetProperty;
            ASSERT_EQ(0u, WWNatoi(targets[i]["wwnn"].get<std::string>().c_str(), p.WWNN));
            ASSERT_EQ(0u, WWNatoi(targets[i]["wwpn"].get<std::string>().c_str(), p.WWPN));
            p.PortId[0] = 0x01;
            p.PortId[1] = (uint8_t)(2 + i);
            p.TargetID = (uint16_t)(4 + i);
            t->TargetAgentFlags = present[i] ? 2 : 1;
            t->TargetFlags = (present[i] ? 1u : 0u) | (i == 1 && second_nvme ? 1u << 11 : 0u);
            AddTargetToTargetList(d, t);
        }
    }

    static bool printed(const std::string &text)
    {
        for (const std::string &l : lines())
            if (l == text)
                return true;
        return false;
    }
};
