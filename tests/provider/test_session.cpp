// The library session and host registry: load and unload over the
// simulated adapters, the host list, the persisted hosts file and the
// remote-host list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/utsname.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include "SyslogCapture.h"
#include "library_double.h"
#include "provider_sim_fixture.h"

namespace {

// The CRC-32 of the host name as the host id defines it: reflected
// polynomial 0xEDB88320, register from 0, result inverted.
uint32_t hostId(const std::string &name)
{
    uint32_t reg = 0;
    for (unsigned char c : name) {
        reg ^= c;
        for (int k = 0; k < 8; k++)
            reg = (reg & 1) ? 0xEDB88320u ^ (reg >> 1) : reg >> 1;
    }
    return ~reg;
}

std::vector<uint32_t> hosts()
{
    uint32_t count = 0;
    uint32_t *handles = nullptr;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetHosts(&count, &handles));
    std::vector<uint32_t> out(handles, handles + count);
    free(handles);
    return out;
}

TEST(DeleteLine, RemovesTheLineWhoseFirstFieldIsTheName)
{
    struct {
        const char *text, *name, *want;
    } cases[] = {
        {"a\nhostb\nc\n", "hostb", "a\nc\n"},
        {"a\nmyhostb\nc\n", "hostb", "a\nmyhostb\nc\n"},
        {"a\nhostbx\nc\n", "hostb", "a\nhostbx\nc\n"},
        {"a\nhostb user\nhostb\n", "hostb", "a\nhostb\n"},
        {"a\nhostb", "hostb", "a\n"},
        {"hostb\n", "hostb", ""},
        {"a\nc\n", "zz", "a\nc\n"},
        {"a\nc\n", "", "a\nc\n"},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        size_t n = DeleteLine(&text[0], text.size(), c.name);
        EXPECT_EQ(c.want, text.substr(0, n)) << c.text << " / " << c.name;
    }
}

TEST(RemoteHosts, ListKeepsItsOrderAndTail)
{
    EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, RemoveFromRemoteHostsList(5));
    AddToRemoteHostsList(1, "10.0.0.1");
    AddToRemoteHostsList(2, "10.0.0.2");
    AddToRemoteHostsList(3, "10.0.0.3");
    EXPECT_EQ(0u, RemoveFromRemoteHostsList(3)); // the tail
    AddToRemoteHostsList(4, "10.0.0.4");
    EXPECT_EQ(2u, KRBN_FC_PRVDR_GetHostHandle("10.0.0.2"));
    EXPECT_EQ(4u, KRBN_FC_PRVDR_GetHostHandle("10.0.0.4"));
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetHostHandle("10.0.0.3"));
    char ip[64] = {};
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetHostIP(4, ip));
    EXPECT_STREQ("10.0.0.4", ip);
    EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, KRBN_FC_PRVDR_GetHostIP(3, ip));
    for (uint32_t h : {1u, 2u, 4u})
        EXPECT_EQ(0u, RemoveFromRemoteHostsList(h));
    EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, RemoveFromRemoteHostsList(1));
}

TEST(HostConnect, RecordsThatDoNotConnect)
{
    HostConnectRecord rec;
    memset(&rec, 0, sizeof rec);
    rec.isLocal = 1;
    rec.useLocalLibrary = 1;
    EXPECT_EQ(KRBN_FC_PRVDR_INVALID_PARAMETER, KRBN_FC_PRVDR_ConnectHost(&rec, nullptr));
    rec.isLocal = 0;
    uint32_t handle = 7;
    size_t before = HostRegistry::current().size();
    EXPECT_EQ(0u, KRBN_FC_PRVDR_ConnectHost(&rec, &handle));
    EXPECT_EQ(0u, handle);
    EXPECT_EQ(before, HostRegistry::current().size());
}

TEST(HostConnect, LocalHostTwiceKeepsOneLiveEntry)
{
    HostConnectRecord rec;
    memset(&rec, 0, sizeof rec);
    rec.isLocal = 1;
    rec.useLocalLibrary = 1;
    uint32_t first = 0, second = 0;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_ConnectHost(&rec, &first));
    ASSERT_EQ(0u, KRBN_FC_PRVDR_ConnectHost(&rec, &second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(1u, HostRegistry::current().size());
    ZeltaHostInfo info;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetHostInfo(first, &info)); // the stored object is still alive
    EXPECT_EQ(first, info.HostID);
    EXPECT_EQ(0u, KRBN_FC_PRVDR_DisconnectHost(&first));
    EXPECT_EQ(0u, KRBN_FC_PRVDR_DisconnectHost(&first));
    EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, KRBN_FC_PRVDR_GetHostInfo(first, &info));
}

TEST(HostRegistryTest, AddFindRemove)
{
    HostRegistry &r = HostRegistry::instance();
    EXPECT_EQ(1, r.addHost(1, nullptr));
    HostObject *a = static_cast<HostObject *>(calloc(1, sizeof(HostObject)));
    HostObject *b = static_cast<HostObject *>(calloc(1, sizeof(HostObject)));
    EXPECT_EQ(0, r.addHost(1, a));
    EXPECT_EQ(0, r.addHost(1, a)); // the same object again is kept
    EXPECT_EQ(0, r.addHost(1, b)); // a new one replaces (and releases) it
    HostObject *found = nullptr;
    EXPECT_EQ(0, r.findHost(1, &found));
    EXPECT_EQ(b, found);
    EXPECT_EQ(1, r.findHost(2, &found));
    EXPECT_EQ(0, r.removeHost(1));
    EXPECT_EQ(0, r.removeHost(1));
    EXPECT_EQ(0u, r.size());
}

// ---------------------------------------------------------------------------
// Over the simulated adapters.

class Session : public ProviderSimTest {
protected:
    std::string persistDir() const { return dir_ + "/opt/Quindora/KRBN_FC_OMIProvider"; }
    std::string persistFile() const { return persistDir() + "/KRBN_FC_OMIProviderPersist.dat"; }
};

TEST_F(Session, LoadConnectsTheLocalHostOnce)
{
    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    EXPECT_TRUE(KRBN_FC_PRVDR_IsLibraryLoaded());
    std::vector<uint32_t> list = hosts();
    ASSERT_EQ(1u, list.size());

    struct utsname uts;
    ASSERT_EQ(0, uname(&uts));
    const std::string name = std::string(uts.nodename).substr(0, 63);
    EXPECT_EQ(hostId(name), list[0]);
    ZeltaHostInfo info;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetHostInfo(list[0], &info));
    EXPECT_EQ(name, info.HostName);
    ZeltaSystemInfo sys;
    memset(&sys, 0, sizeof sys);
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetSystemInfo(list[0], &sys));
    EXPECT_EQ(3u, sys.OperatingSystem);
    char ip[64] = {};
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetHostIP(list[0], ip));
    EXPECT_STREQ("127.0.0.1", ip);
    EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, KRBN_FC_PRVDR_GetHostInfo(list[0] + 1, &info));

    // A second load changes nothing.
    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    EXPECT_EQ(list, hosts());

    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(false));
    EXPECT_FALSE(KRBN_FC_PRVDR_IsLibraryLoaded());
    EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, KRBN_FC_PRVDR_GetHostInfo(list[0], &info));
    // The host list loads the library again.
    EXPECT_EQ(list, hosts());
    EXPECT_TRUE(KRBN_FC_PRVDR_IsLibraryLoaded());
}

TEST_F(Session, PersistedHostsEnterAsUnconnectedEntries)
{
    std::filesystem::create_directories(persistDir());
    std::ofstream(persistFile()) << "hosta\nhostb\nhostc\nunterminated";
    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    std::vector<uint32_t> list = hosts();
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ(0u, list[0]);
    EXPECT_EQ(0u, list[1]);
    EXPECT_EQ(0u, list[2]);
    EXPECT_NE(0u, list[3]);

    // Unload takes them out again: the next load enters each line once.
    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(false));
    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    EXPECT_EQ(4u, hosts().size());

    EXPECT_EQ(0u, RemovePersistedHost("hostb"));
    std::ifstream in(persistFile());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("hosta\nhostc\nunterminated", text);
    struct stat st;
    ASSERT_EQ(0, stat(persistFile().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    std::filesystem::remove(persistFile());
    EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, RemovePersistedHost("hosta"));
}

TEST_F(Session, PersistFileIsCreatedOwnerOnly)
{
    // Without its directory there is no file and no remote host.
    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    EXPECT_EQ(1u, hosts().size());
    EXPECT_FALSE(std::filesystem::exists(persistFile()));
    EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, PersistHost());

    std::filesystem::create_directories(persistDir());
    const mode_t old = umask(0);
    EXPECT_EQ(0u, PersistHost());
    umask(old);
    struct stat st;
    ASSERT_EQ(0, stat(persistFile().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_EQ(0, st.st_size);
    uint32_t count = 9;
    PersistHostRecord **records = RetrievePersistHost(&count);
    ASSERT_NE(nullptr, records);
    EXPECT_EQ(0u, count);
    free(records);
}

TEST_F(Session, SystemInformationFailureDoesNotFailTheLoad)
{
    libdouble::hooks().systemInfo = [](ZeltaSystemInfo *) { return ZELTA_ERR_GENERAL; };
    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    std::vector<uint32_t> list = hosts();
    ASSERT_EQ(1u, list.size());
    ZeltaHostInfo info;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetHostInfo(list[0], &info));
    ZeltaSystemInfo sys;
    memset(&sys, 0xAB, sizeof sys);
    EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, KRBN_FC_PRVDR_GetSystemInfo(list[0], &sys));
    EXPECT_EQ(0xABABu, sys.OperatingSystem); // untouched
    libdouble::reset();
}

} // namespace

// ---------------------------------------------------------------------------
// Refresh while the driver does not answer.

namespace {

using json = nlohmann::json;

// What the listings show: adapter handle and serial, port handle and name.
struct Listing {
    std::set<std::pair<uint64_t, std::string>> adapters;
    std::set<std::pair<uint64_t, std::string>> ports;
    bool operator==(const Listing &o) const { return adapters == o.adapters && ports == o.ports; }
    // A port's handle without its driver half, which names no port while
    // the driver has not answered for it.
    Listing names() const
    {
        Listing l{adapters, {}};
        for (const auto &p : ports)
            l.ports.insert({p.first & 0xFFFFFFFFu, p.second});
        return l;
    }
};

std::string wwn(const uint8_t *w)
{
    char text[24];
    snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5], w[6],
             w[7]);
    return text;
}

std::ostream &operator<<(std::ostream &out, const Listing &l)
{
    out << "adapters:";
    for (const auto &a : l.adapters)
        out << " " << a.second << "=" << a.first;
    out << ", ports:";
    for (const auto &p : l.ports)
        out << " " << p.second << "=" << p.first;
    return out;
}

Listing listing()
{
    Listing l;
    TSSR_ZELTA_ADAPTER *adapters = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetAdapterList(0, &adapters, &count));
    for (TSSR_ZELTA_ADAPTER *a = adapters; a != nullptr; a = a->pNext)
        l.adapters.insert({a->AdapterHandle, a->SerialNumber});
    KRBN_FC_PRVDR_FreeAdapterList(adapters);
    TSSR_ZELTA_PHYPORT *ports = nullptr;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPortList(0, &ports, &count, 0));
    for (TSSR_ZELTA_PHYPORT *p = ports; p != nullptr; p = p->pNext)
        l.ports.insert({p->PhyPortHandle, wwn(p->PortName)});
    KRBN_FC_PRVDR_FreePortList(ports);
    return l;
}

// Every port of the tree reaches its own port through its handle, or none.
void expectHandlesReachTheirOwnPorts()
{
    AdapterEntryList *root = ZELTA_GetAdapterList();
    for (AdapterEntry *a = root ? root->pFirst : nullptr; a != nullptr; a = a->pNext)
        for (PhyPortEntry *p = a->pPhyPortList->pFirst; p != nullptr; p = p->pNext)
            for (ProtocolEntry *e = p->pProtocolList->pFirst; e != nullptr; e = e->pNext) {
                DevicePortProperty prop;
                memset(&prop, 0, sizeof prop);
                if (ZELTA_GetHbaDevicePortProperty(e->ZeltaDevice.DeviceHandle, 0, &prop) == 0) {
                    EXPECT_EQ(wwn(e->WWPN), wwn(prop.WWPN)) << "handle " << e->ZeltaDevice.DeviceHandle;
                }
            }
}

struct DriverFault {
    const char *name;
    json init;      // "faults"."init", or null
    json callbacks; // "faults"."callbacks", or null
};

void PrintTo(const DriverFault &fault, std::ostream *out)
{
    *out << fault.name;
}

class RefreshFault : public ProviderSimTest, public ::testing::WithParamInterface<DriverFault> {};

} // namespace

// A refresh during which the driver does not answer says so and keeps the
// listings; once the driver answers again the next refresh lists it whole.
TEST_P(RefreshFault, FailedRefreshKeepsTheListingsAndTheNextOneRestoresThem)
{
    const DriverFault &fault = GetParam();
    const json good = fixture("zelta-tree.json");
    use(good);
    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    const Listing before = listing();
    ASSERT_EQ(2u, before.adapters.size());
    ASSERT_EQ(3u, before.ports.size());

    use(with_faults(good, fault.init, fault.callbacks));
    EXPECT_EQ(1u, KRBN_FC_PRVDR_RefreshData());
    char message[128] = {};
    KRBN_FC_PRVDR_GetStatusString(1, message, sizeof message);
    EXPECT_STREQ("Sync error", message);
    EXPECT_EQ(before.names(), listing().names());
    expectHandlesReachTheirOwnPorts();

    use(good);
    EXPECT_EQ(0u, KRBN_FC_PRVDR_RefreshData());
    EXPECT_EQ(before, listing());
    expectHandlesReachTheirOwnPorts();
}

INSTANTIATE_TEST_SUITE_P(
    DriverFaults, RefreshFault,
    ::testing::Values(
        DriverFault{"InitFailsTwice", json{{"fc", {{"code", 5}, {"count", 2}}}}, nullptr},
        DriverFault{"HostCountNeverReachesTheDriverTwice", nullptr,
                    json::array({{{"id", 16}, {"transport", "0xbad0013"}, {"count", 2}}})},
        DriverFault{"NodeRecordsAnswerAStatus", nullptr, json::array({{{"id", 18}, {"status", 7}}})},
        DriverFault{"OnePortsNodeRecordAnswersAStatus", nullptr,
                    json::array({{{"id", 18}, {"host", 1}, {"status", 7}}})},
        // The load reads the port record; the port's own property read after it fails.
        DriverFault{"OnePortsPropertyReadAnswersAStatus", nullptr,
                    json::array({{{"id", 19}, {"host", 1}, {"delay_ms", 0}, {"count", 1}},
                                 {{"id", 19}, {"host", 1}, {"status", 3}}})},
        // The same read reports an overrun and leaves the record unfilled.
        DriverFault{"OnePortsPortRecordIsLeftUnfilled", nullptr,
                    json::array({{{"id", 19}, {"host", 1}, {"delay_ms", 0}, {"count", 1}},
                                 {{"id", 19}, {"host", 1}, {"status", 7}}})}),
    [](const ::testing::TestParamInfo<DriverFault> &info) { return std::string(info.param.name); });

// A driver that answers it has no ports empties the listings, with success.
TEST_F(Session, RefreshOfADriverWithoutPortsListsNone)
{
    json desc = fixture("zelta-tree.json");
    use(desc);
    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    ASSERT_EQ(3u, listing().ports.size());
    desc["adapters"] = json::array();
    use(desc);
    EXPECT_EQ(0u, KRBN_FC_PRVDR_RefreshData());
    EXPECT_EQ(Listing{}, listing());
}

// Two ports with one WWPN and WWNN (a faulty description or firmware) are
// one port to whatever finds a port by its names: the load and every
// refresh that builds such a tree log the pair, naming both; a WWPN shared
// with another WWNN is two ports, and says nothing.
TEST_F(Session, PortsOfTheSameNamesAreLoggedWhenTheTreeIsBuilt)
{
    std::filesystem::create_directories(dir_ + "/var/log");
    setenv("DEBUG_LEVEL_OMIPROVIDER", "1", 1);
    LogInit();
    unsetenv("DEBUG_LEVEL_OMIPROVIDER");
    ASSERT_TRUE(IsLogEnabled());
    const auto logged = [] {
        std::vector<std::string> lines;
        for (const SyslogLine &l : takeSyslog())
            if (l.text.find("taken for one port") != std::string::npos)
                lines.push_back(l.text);
        return lines;
    };
    const json good = fixture("zelta-tree.json");
    json twice = good;
    json &copy = twice["adapters"][1]["ports"][0];
    copy["wwpn"] = good["adapters"][0]["ports"][0]["wwpn"];
    json otherNode = twice;
    copy["wwnn"] = good["adapters"][0]["ports"][0]["wwnn"];
    // The library puts the second port under the first one's adapter.
    const std::string line = "the ports of driver instances 0 (adapter 'ZCD0100') and 3 (adapter 'ZCD0100') have "
                             "the same WWPN 21:00:00:0a:f5:c1:81:02 and WWNN 20:00:00:0a:f5:c1:81:02: they are "
                             "taken for one port";

    use(twice);
    takeSyslog();
    ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    std::vector<std::string> lines = logged();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(line)) << lines[0];
    EXPECT_EQ(0u, KRBN_FC_PRVDR_RefreshData());
    lines = logged();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(line)) << lines[0];

    for (const json *description : std::vector<const json *>{&otherNode, &good}) {
        use(*description);
        EXPECT_EQ(0u, KRBN_FC_PRVDR_RefreshData());
        EXPECT_TRUE(logged().empty());
    }
}
