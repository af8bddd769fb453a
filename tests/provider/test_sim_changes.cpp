// Changes of a port's HBA parameters over the shipped default host through
// the real libraries, beside listings and reads of the same port on other
// threads, as the daemon's two workers run them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <tuple>

#include "provider_sim_fixture.h"

namespace {

// The three settings the test changes together.
struct Settings {
    uint32_t login, portDown, linkDown;
    bool operator==(const Settings &o) const
    {
        return std::tie(login, portDown, linkDown) == std::tie(o.login, o.portDown, o.linkDown);
    }
};

std::string text(const Settings &s)
{
    return std::to_string(s.login) + "/" + std::to_string(s.portDown) + "/" + std::to_string(s.linkDown);
}

class SimChanges : public ProviderSimTest {
protected:
    uint64_t port_ = 0;

    void SetUp() override
    {
        ProviderSimTest::SetUp();
        if (HasFatalFailure())
            return;
        setenv("XOV_SIM_ADAPTERS", FCM_DEFAULT_HOST, 1);
        ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
        TSSR_ZELTA_PHYPORT *ports = nullptr;
        uint32_t count = 0;
        ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortList(0, &ports, &count, 0));
        ASSERT_NE(nullptr, ports);
        port_ = ports->PhyPortHandle;
        KRBN_FC_PRVDR_FreePortList(ports);
    }

    // The port's HBA parameters as a read of them answers.
    TSSR_FC_PORT_HBA_PARAM read()
    {
        TSSR_FC_PORT_HBA_PARAM mine;
        memset(&mine, 0, sizeof mine);
        mine.ReadStatus = ~0u;
        TSSR_FC_PORT_HBA_PARAM *list = nullptr;
        uint32_t count = 0;
        EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPortHBAParameter(0, &list, &count, 1, 0));
        for (TSSR_FC_PORT_HBA_PARAM *r = list; r != nullptr; r = r->pNext)
            if (r->PhyPortHandle == port_)
                mine = *r;
        KRBN_FC_PRVDR_FreePortHBAParameter(list);
        mine.pNext = nullptr;
        EXPECT_EQ(0u, mine.ReadStatus);
        return mine;
    }

    static Settings settings(const TSSR_FC_PORT_HBA_PARAM &r)
    {
        return Settings{r.LoginRetryCount, r.PortDownRetryCount, r.LinkDownTimeout};
    }

    void set(const Settings &s)
    {
        TSSR_FC_PORT_HBA_PARAM r = read();
        r.LoginRetryCount = s.login;
        r.PortDownRetryCount = s.portDown;
        r.LinkDownTimeout = s.linkDown;
        char message[256] = {};
        EXPECT_EQ(0u, KRBN_FC_PRVDR_SetPortHBAParameter(0, &r, 1, message, sizeof message, 0)) << message;
    }
};

} // namespace

// Two threads list the ports and read the port's parameters while a third
// sets them, back and forth between two whole sets of values. Every read
// answers one set whole (never some values of each), and the port ends with
// the last set: no change is lost or torn by a listing's read of the same
// NVRAM.
TEST_F(SimChanges, ParameterSetsBesideListingsOfThePort)
{
    const Settings a{8, 30, 30}, b{12, 45, 60};
    set(a);
    ASSERT_EQ(a, settings(read()));

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    auto lister = [&] {
        while (!done || reads < 4) {
            TSSR_ZELTA_PHYPORT *ports = nullptr;
            uint32_t count = 0;
            EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPortList(0, &ports, &count, 0));
            KRBN_FC_PRVDR_FreePortList(ports);
            const Settings got = settings(read());
            if (!(got == a) && !(got == b)) {
                torn++;
                ADD_FAILURE() << "read " << text(got) << ", neither " << text(a) << " nor " << text(b);
            }
            reads++;
        }
    };
    std::thread first(lister), second(lister);
    Settings last = a;
    for (int i = 0; i < 12; i++) {
        last = i % 2 == 0 ? b : a;
        set(last);
    }
    done = true;
    first.join();
    second.join();
    EXPECT_EQ(0, torn.load());
    EXPECT_EQ(last, settings(read()));
}
