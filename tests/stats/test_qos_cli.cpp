// The command-line QoS updates over the simulated adapter: SetvPortQoS,
// the request checks with their speed conversions, the message table of
// UpdateVirtualPorts, the console menu fed through standard input, and the
// one-line display of an entry.
#include <unistd.h>

#include "qos_fixture.h"

namespace {

const char kKey[] = "adapter.wwnn.20-00-00-0A-F5-C1-90-00.wwpn.21-00-00-0A-F5-C1-90-00";

class Cli : public QoSSimTest {
  protected:
    void SetUp() override
    {
        QoSSimTest::SetUp();
        if (HasFatalFailure())
            return;
        // vPorts 1 and 2 on the 8 Gb/s port, 3 at 16 Gb/s, all by percent.
        qos_stored()[1] = {1, 20, 1, 0};
        qos_stored()[2] = {1, 30, 1, 0};
        qos_stored()[3] = {1, 10, 1, 0};
        build();
    }
    void TearDown() override
    {
        FreeParsingvPortList();
        QoSSimTest::TearDown();
    }
    void keys(const std::string &text) const { std::ofstream(inst_ + "/agent.properties") << text; }
    static std::string key(int vport, const char *what)
    {
        return std::string(kKey) + ".vp" + std::to_string(vport) + what;
    }
    static UservPortQoSParameters *request(uint8_t last, uint16_t type, float value, uint16_t bw = 0xFFFF,
                                           uint16_t unit = 0, uint8_t first = 0x29)
    {
        UservPortQoSParameters *r = CreateNewUservPortQoSParameters();
        wwpn_of(last, r->WWPN, first);
        r->QoSType = type;
        r->QoSBwType = bw;
        r->Value = value;
        r->SpeedUnit = unit;
        return r;
    }
    // Standard input reads the text.
    static void feed(const std::string &text)
    {
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        ASSERT_EQ((ssize_t)text.size(), write(fds[1], text.data(), text.size()));
        close(fds[1]);
        ASSERT_EQ(0, dup2(fds[0], 0));
        close(fds[0]);
        clearerr(stdin);
    }
};

} // namespace

TEST_F(Cli, DisabledVPortIsNotChangedNotEvenEnabled)
{
    keys(key(1, ".qos.enable=false\n"));
    CoreAdapter *r = record(1);
    EXPECT_EQ(379u, SetvPortQoS(device(1), 1, 1, 1, 50));
    EXPECT_EQ(20, (int16_t)r->QoSVal);
    EXPECT_EQ(key(1, ".qos.enable=false\n"), alias());
    EXPECT_EQ(0xFFFFFFFFu, SetvPortQoS(nullptr, 1, 1, 1, 50));
}

TEST_F(Cli, LockOnlyRequestWritesTheLockAndNothingElse)
{
    UservPortQoSParameters *req = request(1, 0xFFFF, 0);
    req->Lock = 1;
    uint32_t changed = 0;
    EXPECT_EQ(0u, ValidateQoSvPortUpdateOptions(physical(), req, &changed));
    EXPECT_EQ(0u, SetvPortQoS(device(1), 0xFFFF, 1, 0xFFFF, 0));
    EXPECT_EQ(key(1, ".lock.enable=true\n"), alias());
    EXPECT_EQ(1, record(1)->QoSType);
    EXPECT_EQ(20, (int16_t)record(1)->QoSVal);
    CoreFree(req);
}

TEST_F(Cli, LockedVPortNeedsAnUnlock)
{
    keys(key(2, ".lock.enable=true\n"));
    EXPECT_EQ(291u, SetvPortQoS(device(2), 1, 0xFFFF, 0xFFFF, 40));
    EXPECT_EQ(30, (int16_t)record(2)->QoSVal);
    EXPECT_EQ(0u, SetvPortQoS(device(2), 1, 0, 0xFFFF, 40));
    EXPECT_EQ(key(2, ".lock.enable=false\n"), alias());
    EXPECT_EQ(40, (int16_t)record(2)->QoSVal);
    EXPECT_EQ(0, record(2)->QoSSettingLock);
}

TEST_F(Cli, EnablingAnInvalidPriorityResetsIt)
{
    CoreAdapter *r = record(1);
    r->QoSType = 0;
    r->QoSVal = 2;
    EXPECT_EQ(0u, SetvPortQoS(device(1), 0xFFFF, 0xFFFF, 2, 0));
    EXPECT_EQ(0, r->QoSType);
    EXPECT_EQ(1, r->QoSVal);
    EXPECT_EQ(2, r->QoSSettingEnable);
    EXPECT_EQ(key(1, ".qos.enable=true\n"), alias());
}

TEST_F(Cli, SpeedRequestsBecomePercentOfTheLineRate)
{
    uint32_t changed = 0;
    // 4 Gbps of an 8 Gb/s port: 4 / 8.5 = 47 %.
    UservPortQoSParameters *a = request(1, 1, 4.0f, 2);
    EXPECT_EQ(0u, ValidateQoSvPortUpdateOptions(physical(), a, &changed));
    EXPECT_FLOAT_EQ(47.0f, a->Value);
    EXPECT_EQ(1, a->QoSBwType);
    EXPECT_EQ(47, (int16_t)record(1)->QoSVal);
    EXPECT_EQ(1u, changed); // it took from the others
    // 512 Mbps on the 16 Gb/s vPort: 0.5 / 14.025 = 3 %.
    UservPortQoSParameters *b = request(3, 1, 512.0f, 2, 1);
    EXPECT_EQ(0u, ValidateQoSvPortUpdateOptions(physical(), b, &changed));
    EXPECT_FLOAT_EQ(3.0f, b->Value);
    EXPECT_EQ(3, (int16_t)record(3)->QoSVal);
    // The same speed as stored keeps the stored percent.
    UservPortQoSParameters *c = request(1, 1, PercentageToSpeed(47, 8), 2);
    EXPECT_EQ(0u, ValidateQoSvPortUpdateOptions(physical(), c, &changed));
    EXPECT_FLOAT_EQ(47.0f, c->Value);
    struct Bad {
        float value;
        uint16_t unit;
    } bad[] = {{-1.0f, 0}, {9.0f, 0}, {1.0f, 2}, {9000.0f, 1}};
    for (const Bad &x : bad) {
        UservPortQoSParameters *r = request(1, 1, x.value, 2, x.unit);
        EXPECT_EQ(377u, ValidateQoSvPortUpdateOptions(physical(), r, &changed)) << x.value << " " << x.unit;
        CoreFree(r);
    }
    CoreFree(a);
    CoreFree(b);
    CoreFree(c);
}

TEST_F(Cli, RequestChecks)
{
    uint32_t changed = 0;
    UservPortQoSParameters *phys = request(0x00, 1, 10, 1, 0, 0x21);
    EXPECT_EQ(282u, ValidateQoSvPortUpdateOptions(physical(), phys, &changed));
    UservPortQoSParameters *none = request(0x77, 1, 10, 1);
    EXPECT_EQ(283u, ValidateQoSvPortUpdateOptions(physical(), none, &changed));
    // vPort 15 passes the id check; only ids above 15 are refused.
    UservPortQoSParameters *v15 = request(4, 0xFFFF, 0);
    EXPECT_EQ(0u, ValidateQoSvPortUpdateOptions(physical(), v15, &changed));
    record(4)->vPortId = 16;
    EXPECT_EQ(379u, ValidateQoSvPortUpdateOptions(physical(), v15, &changed));
    // A locked vPort: the request loses its type unless it unlocks.
    keys(key(2, ".lock.enable=true\n"));
    UservPortQoSParameters *locked = request(2, 0, 5);
    EXPECT_EQ(291u, ValidateQoSvPortUpdateOptions(physical(), locked, &changed));
    EXPECT_EQ(0xFFFF, locked->QoSType);
    EXPECT_EQ(0xFFFF, locked->QoSBwType);
    EXPECT_FLOAT_EQ(0.0f, locked->Value);
    EXPECT_EQ(1u, changed); // priority asked of a bandwidth vPort
    UservPortQoSParameters *unlock = request(2, 0, 5);
    unlock->Lock = 0;
    EXPECT_EQ(0u, ValidateQoSvPortUpdateOptions(physical(), unlock, &changed));
    EXPECT_EQ(5, (int16_t)record(2)->QoSVal);
    for (auto *r : {phys, none, v15, locked, unlock})
        CoreFree(r);
}

TEST_F(Cli, UpdateVirtualPortsMessagesGoOnOrStop)
{
    struct Case {
        std::vector<UservPortQoSParameters *> reqs;
        uint32_t status;
        std::vector<std::string> texts;
        std::string absent;
    };
    auto lock_only = [this](uint8_t last) {
        UservPortQoSParameters *r = request(last, 0xFFFF, 0);
        r->Lock = 1;
        return r;
    };
    std::vector<Case> cases;
    cases.push_back({{lock_only(1), request(2, 1, 20, 1), request(0x00, 1, 10, 1, 0, 0x21), lock_only(3)},
                     282,
                     {"Successfully updated QoS Settings for vPort WWPN: 29:00:00:0a:f5:c1:90:01",
                      "Unable to update vPort 29:00:00:0a:f5:c1:90:02.  The selected vPort is currently locked!",
                      "Specified WWPN=21:00:00:0a:f5:c1:90:00 is not a virtual port!"},
                     "90:03"});
    cases.push_back({{request(0x77, 1, 10, 1), lock_only(1)},
                     283,
                     {"Unable to find maching vPort 29:00:00:0a:f5:c1:90:77!"},
                     "Successfully"});
    cases.push_back({{request(1, 1, 9000.0f, 2, 1)},
                     377,
                     {"Unable to update vPort 29:00:00:0a:f5:c1:90:01.  The new QoS bandwidth speed (9000.00 Mbps) is "
                      "out of range!"},
                     ""});
    cases.push_back({{request(3, 1, 99, 1)},
                     378,
                     {"The new QoS value exceeds the maximum QoS limit!"},
                     ""});
    cases.push_back({{request(4, 0, 3), lock_only(2)},
                     0,
                     {"Unable to set HBA QoS of vPort WWPN: 29:00:00:0a:f5:c1:90:04 (Error=381).\nPossible causes are:",
                      "Successfully updated QoS Settings for vPort WWPN: 29:00:00:0a:f5:c1:90:02"},
                     ""});
    for (size_t i = 0; i < cases.size(); i++) {
        qos_lines().clear();
        keys(key(2, ".lock.enable=true\n") + key(15, ".qos.enable=false\n")); // vPort 15 ends in 04
        record(1)->QoSSettingLock = 1; // vPort 1's share is locked in the model
        FreeQoSList();
        for (UservPortQoSParameters *r : cases[i].reqs)
            BuildUservPortQoSParameters(r);
        EXPECT_EQ(cases[i].status, UpdateVirtualPorts(physical())) << i;
        for (const std::string &t : cases[i].texts)
            EXPECT_TRUE(qos_printed(t)) << i << ": " << t;
        if (!cases[i].absent.empty()) {
            EXPECT_FALSE(qos_printed(cases[i].absent)) << i;
        }
        EXPECT_EQ(nullptr, GetUserQoSvPortList());
    }
    EXPECT_EQ(0u, UpdateVirtualPorts(physical()));
}

TEST_F(Cli, FailedPreferenceWritesAreReportedAndTheRunGoesOn)
{
    std::filesystem::remove(inst_ + "/agent.properties");
    UservPortQoSParameters *disable = request(1, 0xFFFF, 0);
    disable->Enable = 0;
    UservPortQoSParameters *lock = request(2, 0xFFFF, 0);
    lock->Lock = 1;
    BuildUservPortQoSParameters(disable);
    BuildUservPortQoSParameters(lock);
    EXPECT_EQ(371u, UpdateVirtualPorts(physical()));
    EXPECT_TRUE(qos_printed("Failed to update QoS enable state of vPort 29:00:00:0a:f5:c1:90:01!"));
    EXPECT_TRUE(qos_printed("Failed to update QoS locked state of vPort 29:00:00:0a:f5:c1:90:02!"));
    EXPECT_EQ(1, record(1)->QoSSettingEnable);
}

TEST_F(Cli, ConsoleMenuThroughStandardInput)
{
    InitializeQoSList();
    QoSvPortList *l = masterList.index[0];
    ASSERT_NE(nullptr, l);
    SetListQoSType(l, 1);
    SetListBwType(l, 1);
    // vPort 1 (position 0) is unlocked and enabled: a share, then return;
    // a share too large; a share with lock and apply. Then vPort 2 locked
    // and disabled: unlock it. Then an invalid choice.
    feed("25\n2\n250\n35\n1\n3\n9\n");
    capture([&] {
        EXPECT_EQ(1u, SelectAndSetBandwidth(0, 0));
        EXPECT_EQ(25, l->pHead->QoSVal);
        EXPECT_EQ(0u, SelectAndSetBandwidth(0, 0));
        EXPECT_TRUE(qos_printed("Can't allocate the bandwidth"));
        EXPECT_EQ(1u, SelectAndSetBandwidth(0, 0));
    });
    EXPECT_EQ(35, (int16_t)record(1)->QoSVal);
    EXPECT_EQ(key(1, ".lock.enable=true\n"), alias());
    QoSvPortEntry *second = l->pHead->pNext;
    second->QoSSettingLock = 1;
    second->QoSSettingEnable = 0;
    capture([&] {
        EXPECT_EQ(1u, SelectAndSetBandwidth(0, 1));
        EXPECT_EQ(0, second->QoSSettingLock);
        EXPECT_TRUE(qos_printed("is currently LOCKED and DISABLED"));
        EXPECT_EQ(0u, SelectAndSetBandwidth(0, 1)); // unlocked and disabled now: 9 is no choice
        EXPECT_TRUE(qos_printed("Error : Invalid Selection..."));
    });
    EXPECT_EQ(key(1, ".lock.enable=true\n") + key(2, ".lock.enable=false\n"), alias());
    EXPECT_EQ(0u, SelectAndSetBandwidth(5, 0));
}

TEST_F(QoSListTest, EntryDisplayText)
{
    EXPECT_STREQ(" ", GetVirtualPortStr(nullptr));
    QoSvPortEntry e;
    memset(&e, 0, sizeof(e));
    e.QoSType = 1;
    e.QoSBwType = 1;
    e.QoSVal = 5;
    e.QoSSettingEnable = 1;
    EXPECT_EQ(std::string(" [BW] [Percent] [5%] [QoSSettingEnable] [Unlocked]\n    ") + std::string(3, (char)254),
              GetVirtualPortStr(&e));
    e.QoSBwType = 2;
    e.QoSVal = 100;
    e.PortSpeed = 8;
    e.QoSSettingLock = 1;
    EXPECT_EQ(std::string(" [BW] [Rate] [8.50 Gbps] [QoSSettingEnable] [QoSSettingLock]\n    ") +
                  std::string(50, (char)254),
              GetVirtualPortStr(&e));
    e.QoSBwType = 0;
    e.QoSSettingEnable = 0;
    e.QoSVal = 0;
    EXPECT_STREQ(" [BW] [Unspecified] [X] [Diabled] [QoSSettingLock]\n    ", GetVirtualPortStr(&e));
    e.QoSType = 0;
    e.QoSVal = 5;
    EXPECT_STREQ(" [Priority] [High] [Diabled]", GetVirtualPortStr(&e));
    e.QoSType = 3;
    EXPECT_STREQ(" ", GetVirtualPortStr(&e));
    EXPECT_STREQ("[Unknown]", PrintLock(nullptr));
    EXPECT_STREQ("[Unspecified]", PrintPriorityLevel(nullptr));
}
