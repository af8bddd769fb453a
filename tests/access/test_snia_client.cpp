// A client of the SNIA common library: the access library, registered in
// the /etc/hba.conf of the test's own host, loaded by libHBAAPI and read
// through its HBA_ calls, against tests/fixtures/access-snia-basic.json.
#include <time.h>

#include <hbaapi.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fcm/zastrel_ids.h"
#include "hba_conf.h"

using nlohmann::json;
using hba_conf::read_file;

namespace {

HBA_WWN wwn(const std::string &text)
{
    HBA_WWN w = {};
    std::string hex;
    for (char c : text)
        if (c != ':')
            hex += c;
    for (int i = 0; i < 8 && 2 * i + 1 < (int)hex.size(); i++)
        w.wwn[i] = (uint8_t)std::stoul(hex.substr(2 * i, 2), nullptr, 16);
    return w;
}

uint32_t number(const json &v)
{
    if (v.is_number())
        return v.get<uint32_t>();
    return (uint32_t)std::stoul(v.get<std::string>(), nullptr, 0);
}

// The port id field as the driver lays it out: 0, domain, area, AL_PA.
std::vector<uint8_t> port_id_bytes(uint32_t id)
{
    return {0, (uint8_t)(id >> 16), (uint8_t)(id >> 8), (uint8_t)id};
}

struct Port {
    json adapter;
    json port; // the physical port's entry, or the virtual port's
    bool vport;
};

class SniaClientTest : public ::testing::Test {
protected:
    virtual std::string description_file() const { return std::string(FCM_FIXTURES) + "/access-snia-basic.json"; }

    std::string dir_;
    json desc_;
    std::vector<Port> ports_;
    bool loaded_ = false;

    void SetUp() override
    {
        char tmpl[] = "/tmp/snia-client-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(mkdir((dir_ + "/tmp").c_str(), 0755), 0);
        std::string text;
        ASSERT_TRUE(read_file(description_file(), &text));
        desc_ = json::parse(text);
        setenv("FCM_ROOT", dir_.c_str(), 1);
        // The description where it stands: the files it names are relative
        // to its own folder.
        setenv("XOV_SIM_ADAPTERS", description_file().c_str(), 1);
        setenv("XOV_SIM_STATE", (dir_ + "/sim.state").c_str(), 1);
        setenv("FCM_SLEEP_SCALE", "0.001", 1);
        unsetenv("XOV_FCAPI_DEBUG");
        for (const auto &a : desc_["adapters"])
            for (const auto &p : a["ports"]) {
                ports_.push_back({a, p, false});
                for (const auto &v : p.value("vports", json::array()))
                    ports_.push_back({a, v, true});
            }

        HBA_CONF_REQUIRE_REGISTERED(XOVNLX_PATH);
        ASSERT_EQ(HBA_LoadLibrary(), (HBA_STATUS)HBA_STATUS_OK);
        loaded_ = true;
    }

    void TearDown() override
    {
        if (loaded_) {
            EXPECT_EQ(HBA_FreeLibrary(), (HBA_STATUS)HBA_STATUS_OK);
        }
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)!system(cmd.c_str());
    }

    // Our adapters' names in the order the SNIA library lists them.
    std::vector<std::string> our_names()
    {
        std::vector<std::string> names;
        HBA_UINT32 n = HBA_GetNumberOfAdapters();
        for (HBA_UINT32 i = 0; i < n; i++) {
            char name[256] = {};
            EXPECT_EQ(HBA_GetAdapterName(i, name), (HBA_STATUS)HBA_STATUS_OK);
            if (strncmp(name, "zastrel-", 8) == 0)
                names.push_back(name);
        }
        return names;
    }
};

TEST_F(SniaClientTest, EveryAdapterMatchesTheDescription)
{
    std::vector<std::string> names = our_names();
    ASSERT_EQ(names.size(), ports_.size());
    for (size_t i = 0; i < names.size(); i++) {
        const Port &p = ports_[i];
        SCOPED_TRACE(names[i]);
        HBA_HANDLE h = HBA_OpenAdapter(const_cast<char *>(names[i].c_str()));
        ASSERT_NE(h, 0u);

        HBA_ADAPTERATTRIBUTES a;
        memset(&a, 0, sizeof a);
        ASSERT_EQ(HBA_GetAdapterAttributes(h, &a), (HBA_STATUS)HBA_STATUS_OK);
        EXPECT_EQ(std::string(a.Model), p.adapter["model"].get<std::string>());
        EXPECT_EQ(std::string(a.SerialNumber), p.adapter["serial"].get<std::string>());
        EXPECT_EQ(std::string(a.DriverName), "xovnativefc");
        EXPECT_EQ(memcmp(a.NodeWWN.wwn, wwn(p.port["wwnn"]).wwn, 8), 0);

        HBA_PORTATTRIBUTES pa;
        memset(&pa, 0, sizeof pa);
        ASSERT_EQ(HBA_GetAdapterPortAttributes(h, 0, &pa), (HBA_STATUS)HBA_STATUS_OK);
        EXPECT_EQ(memcmp(pa.PortWWN.wwn, wwn(p.port["wwpn"]).wwn, 8), 0);
        std::vector<uint8_t> id = port_id_bytes(p.port.contains("port_id") ? number(p.port["port_id"]) : 0);
        EXPECT_EQ(memcmp(&pa.PortFcId, id.data(), 4), 0);
        static const std::map<uint32_t, HBA_PORTSTATE> states = {
            {0, HBA_PORTSTATE_ONLINE}, {1, HBA_PORTSTATE_OFFLINE}, {2, HBA_PORTSTATE_LINKDOWN}};
        uint32_t state = p.port.contains("port_state") ? number(p.port["port_state"]) : 0;
        EXPECT_EQ(pa.PortState, states.count(state) ? states.at(state) : (HBA_PORTSTATE)HBA_PORTSTATE_UNKNOWN);

        if (!p.vport) {
            // Discovered ports: the targets, then the remote ports.
            std::vector<json> seen;
            for (const auto &t : p.port.value("targets", json::array()))
                seen.push_back(t);
            for (const auto &r : p.port.value("remote_ports", json::array()))
                seen.push_back(r);
            EXPECT_EQ(pa.NumberofDiscoveredPorts, p.port.value("discovered_ports", 0u));
            for (HBA_UINT32 d = 0; d < pa.NumberofDiscoveredPorts && d < seen.size(); d++) {
                HBA_PORTATTRIBUTES dp;
                memset(&dp, 0, sizeof dp);
                ASSERT_EQ(HBA_GetDiscoveredPortAttributes(h, 0, d, &dp), (HBA_STATUS)HBA_STATUS_OK);
                EXPECT_EQ(memcmp(dp.PortWWN.wwn, wwn(seen[d]["wwpn"]).wwn, 8), 0) << d;
                EXPECT_EQ(memcmp(dp.NodeWWN.wwn, wwn(seen[d]["wwnn"]).wwn, 8), 0) << d;
            }

            HBA_PORTSTATISTICS s;
            ASSERT_EQ(HBA_GetPortStatistics(h, 0, &s), (HBA_STATUS)HBA_STATUS_OK);
            json words = p.port.value("statistics", json::array());
            auto word = [&](size_t k) { return k < words.size() ? (HBA_INT64)number(words[k]) : 0; };
            EXPECT_EQ(s.LIPCount, word(4));
            EXPECT_EQ(s.LinkFailureCount, word(6));
            EXPECT_EQ(s.InvalidCRCCount, word(11));
            EXPECT_EQ(s.ErrorFrames, -1);
            EXPECT_EQ(s.SecondsSinceLastReset, -1);

            // Target mapping: every LUN of every SCSI target.
            uint32_t luns = 0;
            for (const auto &t : p.port.value("targets", json::array()))
                if (t.value("kind", std::string("fcp")) == "fcp")
                    luns += (uint32_t)t.value("luns", json::array()).size();
            std::vector<uint8_t> buf(8 + sizeof(HBA_FCPSCSIENTRY) * 16, 0);
            auto *m = reinterpret_cast<HBA_FCPTARGETMAPPING *>(buf.data());
            m->NumberOfEntries = 16;
            HBA_STATUS st = HBA_GetFcpTargetMapping(h, m);
            EXPECT_EQ(st, (HBA_STATUS)HBA_STATUS_OK);
            EXPECT_EQ(m->NumberOfEntries, luns);
        }
        HBA_CloseAdapter(h);
    }
}

TEST_F(SniaClientTest, ScsiInquiryAndTargetMappingThroughTheSniaLibrary)
{
    std::vector<std::string> names = our_names();
    ASSERT_FALSE(names.empty());
    HBA_HANDLE h = HBA_OpenAdapter(const_cast<char *>(names[0].c_str()));
    ASSERT_NE(h, 0u);
    const json &target = ports_[0].port["targets"][0];
    uint8_t inq[96] = {}, sense[64] = {};
    ASSERT_EQ(HBA_SendScsiInquiry(h, wwn(target["wwpn"]), 0, 0, 0, inq, sizeof inq, sense, sizeof sense),
              (HBA_STATUS)HBA_STATUS_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(inq + 8), 7), target["luns"][0]["vendor"].get<std::string>());
    EXPECT_EQ(std::string(reinterpret_cast<char *>(inq + 16), 11), target["luns"][0]["product"].get<std::string>());

    // Room for two of the five mapped LUNs.
    std::vector<uint8_t> buf(8 + sizeof(HBA_FCPSCSIENTRY) * 2, 0);
    auto *m = reinterpret_cast<HBA_FCPTARGETMAPPING *>(buf.data());
    m->NumberOfEntries = 2;
    EXPECT_EQ(HBA_GetFcpTargetMapping(h, m), (HBA_STATUS)HBA_STATUS_ERROR_MORE_DATA);
    EXPECT_EQ(m->NumberOfEntries, 5u);
    EXPECT_EQ(memcmp(m->entry[1].FcpId.PortWWN.wwn, wwn(target["wwpn"]).wwn, 8), 0);
    EXPECT_EQ(m->entry[1].ScsiId.ScsiOSLun, 1u);

    HBA_PORTATTRIBUTES pa;
    EXPECT_EQ(HBA_GetPortAttributesByWWN(h, wwn("50:0a:f5:c1:00:00:99:99"), &pa),
              (HBA_STATUS)HBA_STATUS_ERROR_ILLEGAL_WWN);
    HBA_CloseAdapter(h);
}

TEST_F(SniaClientTest, CtPassThroughOfAPortOffTheFabricIsRefused)
{
    std::vector<std::string> names = our_names();
    ASSERT_EQ(names.size(), ports_.size());
    HBA_HANDLE h = HBA_OpenAdapter(const_cast<char *>(names[2].c_str())); // offline, not in a fabric
    ASSERT_NE(h, 0u);
    uint8_t req[16] = {0x01, 0, 0, 0, 0xFC, 0x02, 0, 0, 0x01, 0x12, 0, 0, 0, 0, 0, 0};
    uint8_t rsp[256] = {};
    EXPECT_EQ(HBA_SendCTPassThru(h, req, sizeof req, rsp, sizeof rsp), (HBA_STATUS)HBA_STATUS_ERROR);
    HBA_UINT32 size = sizeof rsp;
    EXPECT_EQ(HBA_SendCTPassThruV2(h, wwn("21:00:00:0a:f5:c1:81:01"), req, sizeof req, rsp, &size),
              (HBA_STATUS)HBA_STATUS_ERROR_ILLEGAL_WWN);
    HBA_CloseAdapter(h);
}

// The host that scripts/run serves.
class DefaultHostSniaTest : public SniaClientTest {
protected:
    std::string description_file() const override { return FCM_DEFAULT_HOST; }
};

TEST_F(DefaultHostSniaTest, EveryDiscoveredPortBelowEachCountIsThere)
{
    std::vector<std::string> names = our_names();
    ASSERT_EQ(names.size(), ports_.size());
    for (size_t i = 0; i < names.size(); i++) {
        SCOPED_TRACE(names[i]);
        HBA_HANDLE h = HBA_OpenAdapter(const_cast<char *>(names[i].c_str()));
        ASSERT_NE(h, 0u);
        HBA_PORTATTRIBUTES pa;
        memset(&pa, 0, sizeof pa);
        ASSERT_EQ(HBA_GetAdapterPortAttributes(h, 0, &pa), (HBA_STATUS)HBA_STATUS_OK);
        const json &p = ports_[i].port;
        EXPECT_EQ(pa.NumberofDiscoveredPorts,
                  p.value("targets", json::array()).size() + p.value("remote_ports", json::array()).size());
        for (HBA_UINT32 d = 0; d < pa.NumberofDiscoveredPorts; d++) {
            HBA_PORTATTRIBUTES dp;
            memset(&dp, 0, sizeof dp);
            EXPECT_EQ(HBA_GetDiscoveredPortAttributes(h, 0, d, &dp), (HBA_STATUS)HBA_STATUS_OK) << d;
        }
        HBA_PORTATTRIBUTES past;
        EXPECT_EQ(HBA_GetDiscoveredPortAttributes(h, 0, pa.NumberofDiscoveredPorts, &past),
                  (HBA_STATUS)HBA_STATUS_ERROR_ILLEGAL_INDEX);
        HBA_CloseAdapter(h);
    }
}

} // namespace
