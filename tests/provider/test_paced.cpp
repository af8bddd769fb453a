// The provider's loop for calls that wait, over a tree built in the test:
// a refresh between two calls of a run that gives the run's handle to
// another port (whose WWPN shares bytes 4-7) leaves the run on its own port,
// under its new handle, or ends it with 114 when its port went; the
// statistics listing lists each port's own counters, no handle twice; a
// test waits for the one running on its port, and after the daemon's stop
// none begins.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

#include "library_double.h"

namespace {

using libdouble::hooks;
using libdouble::Tree;

// Two ports of two adapters whose WWPNs share bytes 4-7: their handles
// differ only in the driver's handle.
constexpr uint8_t kWwpnA[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x30, 0x01};
constexpr uint8_t kWwpnB[8] = {0x22, 0x00, 0x00, 0x0b, 0xf5, 0xc1, 0x30, 0x01};

// The two ports on a tree of their own (which clears the double's hooks).
struct TwoPorts {
    TwoPorts()
    {
        a = tree.protocol(tree.port(tree.adapter("PA"), 0, 0x41, 0), ZDEV_32G_B1, 4, 4, kWwpnA);
        b = tree.protocol(tree.port(tree.adapter("PB"), 0, 0x42, 0), ZDEV_32G_B1, 5, 5, kWwpnB);
        tree.install();
    }
    // What a refresh between two calls leaves: port B under A's driver
    // handle, and A under another one, or gone (its names changed).
    void refresh(bool removeA)
    {
        b->ZeltaDevice.DeviceHandle = 4;
        a->ZeltaDevice.DeviceHandle = 6;
        if (removeA)
            a->ZeltaDevice.DevicePortProperty.WWPN[0] = 0x2f;
    }

    Tree tree;
    ProtocolEntry *a = nullptr;
    ProtocolEntry *b = nullptr;
};

uint64_t handle(const ProtocolEntry *e) { return KRBN_FC_PRVDR_GetPortHandle(&e->ZeltaDevice); }

class PacedRun : public ::testing::Test {
protected:
    void SetUp() override { setenv("FCM_SLEEP_SCALE", "0.01", 1); }
    void TearDown() override
    {
        unsetenv("FCM_SLEEP_SCALE");
        libdouble::reset();
    }
};

} // namespace

TEST_F(PacedRun, ACallAfterAWaitIsMadeOnThePortTheRunBeganOn)
{
    const struct {
        const char *what;
        bool removeA;
        PrvdrPaced kind;
        KRBN_FC_PRVDR_STATUS answer;
    } cases[] = {
        {"a read, its port renumbered", false, PrvdrPaced::Read, 0},
        {"a test, its port renumbered", false, PrvdrPaced::Test, 0},
        {"a read, its port gone", true, PrvdrPaced::Read, KRBN_FC_PRVDR_NO_HBA},
        {"a test, its port gone", true, PrvdrPaced::Test, KRBN_FC_PRVDR_NO_HBA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TwoPorts ports;
        ProtocolEntry *a = ports.a, *b = ports.b;
        const uint64_t started = handle(a);
        std::vector<const ProtocolEntry *> calls;
        const KRBN_FC_PRVDR_STATUS st = PrvdrPacedPortRead(
            "test", started,
            [&](ProtocolEntry *p, ZeltaStatsPace *pace) {
                calls.push_back(p);
                if (pace->Waited == 0) {
                    ports.refresh(c.removeA);
                    pace->Wait = 1;
                }
                return KRBN_FC_PRVDR_STATUS{0};
            },
            PrvdrResolvePort, c.kind);
        EXPECT_EQ(c.answer, st);
        // The handle the run began with is port B's by the format now.
        EXPECT_EQ(started, PrvdrPortHandleOf(&b->ZeltaDevice));
        ASSERT_EQ(c.removeA ? 1u : 2u, calls.size());
        for (const ProtocolEntry *p : calls)
            EXPECT_EQ(a, p) << "a call made on port B";
    }
}

TEST_F(PacedRun, AStatisticsListingWaitingThroughARefreshListsEachPortsOwnCounters)
{
    for (const bool removeA : {false, true}) {
        SCOPED_TRACE(removeA ? "port A gone" : "port A renumbered");
        TwoPorts ports;
        ProtocolEntry *a = ports.a, *b = ports.b;
        int calls = 0;
        hooks().refreshStatsPaced = [&](ZeltaDevice *d, ZeltaStatsPace *pace) {
            // The first read waits out the rate, and a refresh comes meanwhile.
            if (calls++ == 0 && pace->Waited == 0) {
                ports.refresh(removeA);
                pace->Wait = 1;
                return ZeltaStatus(0);
            }
            d->DeviceStatistics.Counters[0] = d->DevicePortProperty.WWPN[0];
            return ZeltaStatus(0);
        };
        TSSR_ZELTA_PORTSTAT *head = nullptr;
        uint32_t count = 0;
        EXPECT_EQ(removeA ? KRBN_FC_PRVDR_STATUS{KRBN_FC_PRVDR_NO_HBA} : 0u,
                  KRBN_FC_PRVDR_GetPortStatList(0, &head, &count));
        // As of its end: A (or, gone, the port of its new names, read after
        // the others) and B, each by the handle that names it then.
        ASSERT_EQ(2u, count);
        const TSSR_ZELTA_PORTSTAT *first = head;
        const TSSR_ZELTA_PORTSTAT *last = head->pNext;
        const TSSR_ZELTA_PORTSTAT *ofA = removeA ? last : first, *ofB = removeA ? first : last;
        EXPECT_EQ(handle(b), ofB->PhyPortHandle);
        EXPECT_EQ(0x22u, ofB->ControllerErrorCount);
        EXPECT_EQ(handle(a), ofA->PhyPortHandle);
        EXPECT_EQ(removeA ? 0x2fu : 0x21u, ofA->ControllerErrorCount);
        for (const TSSR_ZELTA_PORTSTAT *s = head; s != nullptr; s = s->pNext) {
            ProtocolEntry *e = nullptr;
            ASSERT_EQ(0u, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(s->PhyPortHandle, nullptr, nullptr, &e, false));
            EXPECT_EQ(e->ZeltaDevice.DevicePortProperty.WWPN[0], s->ControllerErrorCount);
        }
        EXPECT_NE(first->PhyPortHandle, last->PhyPortHandle);
        KRBN_FC_PRVDR_FreePortStatList(head);
    }
}

// A second test on a port waits for the first's end, holding no tree lock
// meanwhile; a test on another port does not wait.
TEST_F(PacedRun, ATestWaitsForTheOneRunningOnItsPort)
{
    TwoPorts ports;
    ProtocolEntry *a = ports.a, *b = ports.b;
    std::atomic<int> phase{0};
    std::atomic<bool> secondRan{false};
    std::thread firstTest([&] {
        PrvdrPacedPortRead(
            "first", handle(a),
            [&](ProtocolEntry *, ZeltaStatsPace *pace) {
                if (pace->Waited == 0) {
                    phase = 1;
                    pace->Wait = 100; // 1 s at the test's scale
                    return KRBN_FC_PRVDR_STATUS{0};
                }
                // The run's end: the second has not reached its port.
                EXPECT_FALSE(secondRan.load());
                phase = 2;
                return KRBN_FC_PRVDR_STATUS{0};
            },
            PrvdrResolvePort, PrvdrPaced::Test);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (phase.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(1, phase.load());
    // Another port's test runs at once.
    bool otherRan = false;
    EXPECT_EQ(0u, PrvdrPacedPortRead(
                      "other", handle(b),
                      [&](ProtocolEntry *p, ZeltaStatsPace *) {
                          otherRan = p == b && phase.load() == 1;
                          return KRBN_FC_PRVDR_STATUS{0};
                      },
                      PrvdrResolvePort, PrvdrPaced::Test));
    EXPECT_TRUE(otherRan);
    EXPECT_EQ(0u, PrvdrPacedPortRead(
                      "second", handle(a),
                      [&](ProtocolEntry *p, ZeltaStatsPace *) {
                          EXPECT_EQ(2, phase.load());
                          EXPECT_EQ(a, p);
                          secondRan = true;
                          return KRBN_FC_PRVDR_STATUS{0};
                      },
                      PrvdrResolvePort, PrvdrPaced::Test));
    firstTest.join();
    EXPECT_TRUE(secondRan.load());
}

// A port a sync kept without a device of the driver while a call waited:
// the call after the wait, and a test that waited for the port, are refused
// as a request beginning then is (-1), and nothing more is asked of it.
TEST_F(PacedRun, APortKeptWithoutADeviceIsRefusedAfterAWaitAsAtTheStart)
{
    {
        SCOPED_TRACE("a read, its port kept without a device");
        TwoPorts ports;
        int calls = 0;
        EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, PrvdrPacedPortRead("read", handle(ports.a),
                                                            [&](ProtocolEntry *p, ZeltaStatsPace *pace) {
                                                                if (calls++ == 0) {
                                                                    p->ZeltaDevice.DeviceHandle = 0;
                                                                    pace->Wait = 1;
                                                                }
                                                                return KRBN_FC_PRVDR_STATUS{0};
                                                            }));
        EXPECT_EQ(1, calls);
        EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, PrvdrPacedPortRead("new", handle(ports.a), [&](ProtocolEntry *, ZeltaStatsPace *) {
            calls++;
            return KRBN_FC_PRVDR_STATUS{0};
        }));
        EXPECT_EQ(1, calls);
    }
    SCOPED_TRACE("a test that waited for its port");
    TwoPorts ports;
    ProtocolEntry *a = ports.a;
    const uint64_t aHandle = handle(a);
    std::atomic<int> phase{0};
    std::thread firstTest([&] {
        PrvdrPacedPortRead(
            "first", aHandle,
            [&](ProtocolEntry *, ZeltaStatsPace *pace) {
                // Two waits of 1 s at the test's scale; the second test
                // starts during the first, the sync comes in the second.
                if (pace->Waited < 2) {
                    phase = static_cast<int>(pace->Waited) + 1;
                    pace->Wait = 100;
                }
                return KRBN_FC_PRVDR_STATUS{0};
            },
            PrvdrResolvePort, PrvdrPaced::Test);
    });
    const auto waitFor = [&](int wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (phase.load() < wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return phase.load() >= wanted;
    };
    ASSERT_TRUE(waitFor(1));
    std::atomic<bool> secondRan{false};
    KRBN_FC_PRVDR_STATUS second = 0;
    std::thread secondTest([&] {
        second = PrvdrPacedPortRead(
            "second", aHandle,
            [&](ProtocolEntry *, ZeltaStatsPace *) {
                secondRan = true;
                return KRBN_FC_PRVDR_STATUS{0};
            },
            PrvdrResolvePort, PrvdrPaced::Test);
    });
    EXPECT_TRUE(waitFor(2));
    {
        KrbnFcTreeWriteGuard sync;
        a->ZeltaDevice.DeviceHandle = 0;
    }
    firstTest.join();
    secondTest.join();
    EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, second);
    EXPECT_FALSE(secondRan.load());
}

// An NVMe boot configuration write whose port went during the settle wait
// after it answers that the write was made.
TEST_F(PacedRun, ANvmeBootWriteWhosePortWentSaysItWasWritten)
{
    TwoPorts ports;
    ports.a->ZeltaDevice.DeviceNodeProperty.OptionRomFlags = 0x2; // a UEFI driver in the flash
    int writes = 0;
    hooks().nvmeBootGet = [](ZeltaDevice *, FcNVMeBootParams *) { return ZeltaStatus(0); };
    hooks().nvmeBootSet = [&](ZeltaDevice *, FcNVMeBootParams *, ZeltaStatsPace *pace) {
        if (pace->Waited == 0) {
            writes++;
            // A refresh meanwhile: the port is no longer there.
            ports.a->ZeltaDevice.DevicePortProperty.WWPN[7] = 0x7f;
            pace->Wait = 1;
        }
        return ZeltaStatus(0);
    };
    char message[128] = {};
    EXPECT_EQ(KRBN_FC_PRVDR_STATUS{KRBN_FC_PRVDR_NO_HBA},
              KRBN_FC_PRVDR_SetPortNVMeParamters(0, handle(ports.a), nullptr, message, sizeof message));
    EXPECT_EQ(1, writes);
    EXPECT_STREQ("NVMe Boot Config written, but the port went before its image status was checked !!", message);
}

namespace {

// The stop's case, in a process of its own (the stop is for the process's
// life): a test running on port A goes on to its end, one waiting for A and
// one begun on B after the stop answer at once without a call, and a read
// still runs. What went wrong, or empty.
std::string stopWhileATestWaitsForItsPort()
{
    TwoPorts ports;
    ProtocolEntry *a = ports.a, *b = ports.b;
    std::atomic<int> phase{0};
    std::atomic<bool> release{false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto before = [&] { return std::chrono::steady_clock::now() < deadline; };
    KRBN_FC_PRVDR_STATUS firstAnswer = 1;
    std::thread first([&] {
        firstAnswer = PrvdrPacedPortRead(
            "first", handle(a),
            [&](ProtocolEntry *, ZeltaStatsPace *) {
                phase = 1;
                while (!release.load() && before())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                phase = 2;
                return KRBN_FC_PRVDR_STATUS{0};
            },
            PrvdrResolvePort, PrvdrPaced::Test);
    });
    while (phase.load() == 0 && before())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::atomic<bool> secondDone{false}, secondCalled{false};
    KRBN_FC_PRVDR_STATUS secondAnswer = 0;
    std::thread second([&] {
        secondAnswer = PrvdrPacedPortRead(
            "second", handle(a),
            [&](ProtocolEntry *, ZeltaStatsPace *) {
                secondCalled = true;
                return KRBN_FC_PRVDR_STATUS{0};
            },
            PrvdrResolvePort, PrvdrPaced::Test);
        secondDone = true;
    });
    // Whether the second waits for the port by then or not, its answer is one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    KRBN_FC_PRVDR_StopTests();
    while (!secondDone.load() && before())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string wrong;
    if (!secondDone.load())
        wrong += "the test waiting for its port still waits after the stop; ";
    else if (phase.load() != 1)
        wrong += "the waiting test answered only after the running one ended; ";

    bool otherCalled = false, readCalled = false;
    const KRBN_FC_PRVDR_STATUS other = PrvdrPacedPortRead(
        "other", handle(b),
        [&](ProtocolEntry *, ZeltaStatsPace *) {
            otherCalled = true;
            return KRBN_FC_PRVDR_STATUS{0};
        },
        PrvdrResolvePort, PrvdrPaced::Test);
    const KRBN_FC_PRVDR_STATUS read = PrvdrPacedPortRead("read", handle(b), [&](ProtocolEntry *, ZeltaStatsPace *) {
        readCalled = true;
        return KRBN_FC_PRVDR_STATUS{0};
    });
    release = true;
    second.join();
    first.join();
    if (secondCalled.load() || secondAnswer != KRBN_FC_PRVDR_STOPPING)
        wrong += "the waiting test began (answer " + std::to_string(secondAnswer) + "); ";
    if (otherCalled || other != KRBN_FC_PRVDR_STOPPING)
        wrong += "a test begun after the stop began (answer " + std::to_string(other) + "); ";
    if (!readCalled || read != 0)
        wrong += "a read after the stop did not run; ";
    if (phase.load() != 2 || firstAnswer != 0)
        wrong += "the running test did not run to its end; ";
    return wrong;
}

} // namespace

// On the daemon's stop a test not begun does not begin, so that the stop
// waits for the running tests only.
TEST_F(PacedRun, AfterTheStopNoTestBeginsAndTheRunningOneEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string wrong = stopWhileATestWaitsForItsPort();
            fprintf(stderr, "%s\n", wrong.c_str());
            _exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
