// Fixture of the discovery tests: the access tests' scratch root over the
// simulated driver (description, state file and call trace inside it,
// shortened sleeps, a private event-database semaphore), LUN discovery on,
// and the device database emptied at the end (which unloads the access
// library).
#pragma once

#include <vector>

#include "discovery.h"
#include "lib_sim_fixture.h"
#include "test_util.h"

class DiscoveryTest : public LibSimFixture {
  public:
    void SetUp() override
    {
        LibSimFixture::SetUp();
        if (HasFatalFailure())
            return;
        semkey_ = 0x5D000000 | (int32_t)(getpid() & 0xFFFFFF);
        db_semkey = semkey_;
        CoreSetTargestLUNDiscoveryOption(1);
        InitDeviceList();
    }

    void TearDown() override
    {
        capture([] { RemoveAllDevicesFromDeviceList(); });
        LibSimFixture::TearDown();
    }

    void inject(uint64_t host, const json &events)
    {
        change_state([&](json &s) {
            json &q = s["ports"][std::to_string(host)]["events"];
            for (const auto &e : events)
                q.push_back(e);
        });
    }

    static std::vector<CoreDevice *> devices()
    {
        std::vector<CoreDevice *> out;
        for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next)
            out.push_back(d);
        return out;
    }

    static std::vector<CoreTarget *> targets(const CoreDevice *d)
    {
        std::vector<CoreTarget *> out;
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next)
            out.push_back(t);
        return out;
    }

    static std::vector<CoreLun *> luns(const CoreTarget *t)
    {
        std::vector<CoreLun *> out;
        for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
            out.push_back(l);
        return out;
    }

    static std::string wwn(const uint8_t *w)
    {
        char text[24];
        snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5],
                 w[6], w[7]);
        return text;
    }

    static uint32_t port_id(const uint8_t *p) { return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]; }

    static std::string text(const void *p, size_t n)
    {
        std::string s(static_cast<const char *>(p), n);
        return s.substr(0, s.find('\0'));
    }

    static std::string trimmed(const void *p, size_t n)
    {
        std::string s = text(p, n);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }

    static bool has(const std::string &hay, const std::string &needle) { return hay.find(needle) != std::string::npos; }
};
