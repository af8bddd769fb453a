// The provider's loop for a call that waits (a statistics read, a
// diagnostic test with its retries, a write that settles): each wait the
// library answers in the pace is made without the tree lock, and every call
// after one is made on the port the run began on, found again by its names,
// whatever handle a refresh gave it meanwhile. A test also has its port to
// itself for its whole run.
#include "prvdr.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcm/seams.h>

namespace {

// The ports a test runs on now. A test for one of them waits, holding no
// tree lock, until the one there ends. Once the daemon stops, no test takes
// a port any more: one waiting gives up at once.
class PortTests {
public:
    static PortTests &instance()
    {
        static PortTests tests;
        return tests;
    }
    // False when another test runs on the port (then `stopping` is false)
    // or the stop has come.
    bool tryClaim(const PrvdrPortNames &names, bool *stopping)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *stopping = m_stopping;
        if (m_stopping || runningOn(names))
            return false;
        m_running.push_back(names);
        return true;
    }
    // False when the stop came first.
    bool claim(const PrvdrPortNames &names)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ended.wait(lock, [&] { return m_stopping || !runningOn(names); });
        if (m_stopping)
            return false;
        m_running.push_back(names);
        return true;
    }
    void release(const PrvdrPortNames &names)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running.erase(std::find_if(m_running.begin(), m_running.end(),
                                         [&](const PrvdrPortNames &n) { return PrvdrSameNames(n, names); }));
        }
        m_ended.notify_all();
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_ended.notify_all();
    }

private:
    bool runningOn(const PrvdrPortNames &names) const
    {
        return std::any_of(m_running.begin(), m_running.end(),
                           [&](const PrvdrPortNames &n) { return PrvdrSameNames(n, names); });
    }
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::vector<PrvdrPortNames> m_running;
    bool m_stopping = false;
};

// A test's hold on its port, from its claim to the end of the run.
class TestClaim {
public:
    ~TestClaim()
    {
        if (m_held)
            PortTests::instance().release(m_names);
    }
    bool tryTake(const PrvdrPortNames &names, bool *stopping)
    {
        m_names = names;
        m_held = PortTests::instance().tryClaim(names, stopping);
        return m_held;
    }
    bool take()
    {
        m_held = PortTests::instance().claim(m_names);
        return m_held;
    }

private:
    PrvdrPortNames m_names = {};
    bool m_held = false;
};

KRBN_FC_PRVDR_STATUS notBegun(const char *func)
{
    LogWrite(KRBN_LOG_ERROR, "%s() <%d>: the test was not begun: the daemon is stopping", func, __LINE__);
    return KRBN_FC_PRVDR_STOPPING;
}

// The run from its first call on: `first` is the port it begins on, found
// under the tree lock by the caller's rule (null: the call ends with
// `answer`), and every call after a wait is made on the port of its names.
KRBN_FC_PRVDR_STATUS pacedRun(const char *func, PrvdrPaced kind, const PrvdrPacedRead &read,
                              const std::function<ProtocolEntry *(KRBN_FC_PRVDR_STATUS *)> &first)
{
    ZeltaStatsPace pace = {};
    PrvdrPortNames names = {};
    TestClaim claim;
    bool begun = false;
    bool stopping = false;
    for (;;) {
        bool claimWait = false;
        {
            KrbnFcTreeReadGuard tree;
            KRBN_FC_PRVDR_STATUS st = 0;
            ProtocolEntry *p = nullptr;
            if (!begun) {
                p = first(&st);
                if (p == nullptr)
                    return st;
                names = PrvdrPortNamesOf(p);
                begun = true;
                claimWait = kind == PrvdrPaced::Test && !claim.tryTake(names, &stopping);
                if (stopping)
                    return notBegun(func);
            } else {
                // Refused as the resolver would refuse a request beginning now.
                st = PrvdrPortOfNames(func, names, &p);
                if (st != 0)
                    return st;
            }
            if (!claimWait) {
                pace.Wait = 0;
                st = read(p, &pace);
                if (st != 0 || pace.Wait == 0)
                    return st;
            }
        }
        // Every other request may take the tree meanwhile, a refresh too.
        if (claimWait) {
            if (!claim.take())
                return notBegun(func);
            continue;
        }
        fcm::sleep_us(static_cast<unsigned long long>(pace.Wait) * 1000000ULL);
        pace.Waited++;
    }
}

} // namespace

void KRBN_FC_PRVDR_StopTests(void)
{
    PortTests::instance().stop();
}

PrvdrPortNames PrvdrPortNamesOf(const ProtocolEntry *protocol)
{
    PrvdrPortNames names;
    memcpy(names.wwpn, protocol->ZeltaDevice.DevicePortProperty.WWPN, sizeof names.wwpn);
    memcpy(names.wwnn, protocol->ZeltaDevice.DeviceNodeProperty.WWNN, sizeof names.wwnn);
    return names;
}

bool PrvdrSameNames(const PrvdrPortNames &a, const PrvdrPortNames &b)
{
    return memcmp(a.wwpn, b.wwpn, sizeof a.wwpn) == 0 && memcmp(a.wwnn, b.wwnn, sizeof a.wwnn) == 0;
}

KRBN_FC_PRVDR_STATUS PrvdrPacedPortRead(const char *func, uint64_t portHandle, const PrvdrPacedRead &read,
                                        PrvdrPortResolver resolve, PrvdrPaced kind)
{
    return pacedRun(func, kind, read, [&](KRBN_FC_PRVDR_STATUS *answer) {
        ProtocolEntry *p = nullptr;
        return resolve(func, portHandle, &p, answer) ? p : nullptr;
    });
}

KRBN_FC_PRVDR_STATUS PrvdrPacedNamedRead(const char *func, const PrvdrPortNames &names, const PrvdrPacedRead &read)
{
    return pacedRun(func, PrvdrPaced::Read, read, [&](KRBN_FC_PRVDR_STATUS *answer) {
        ProtocolEntry *p = nullptr;
        *answer = PrvdrPortOfNames(func, names, &p);
        return p;
    });
}
