// What the route tests over a running daemon ask of its replies: the JSON
// body of a good reply, a port's handle by its name, and a daemon on a
// description changed between syncs.
#pragma once

#include "DaemonHarness.h"
#include "HttpClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

// The body of a 200 reply; otherwise a test failure that names what was
// asked, and an empty value.
inline nlohmann::json okJson(const HttpReply &r, const std::string &what)
{
    EXPECT_EQ(r.status, 200) << what << ": " << r.body;
    return r.status == 200 ? nlohmann::json::parse(r.body) : nlohmann::json();
}

// The PhyPortHandle of the daemon's port of that name; a test failure and
// "0" when it lists none.
inline std::string portHandleOf(const Daemon &daemon, const std::string &wwpn)
{
    const auto handles = portHandlesOf(daemon);
    const auto it = handles.find(wwpn);
    if (it != handles.end())
        return it->second;
    ADD_FAILURE() << "no port " << wwpn;
    return "0";
}

// Sleeps to just after the next boundary of a second of the wall clock, the
// statistics rate's: two reads at once then fall into one second, and a read
// into a second of its own.
inline void toNextSecond()
{
    const auto now = std::chrono::system_clock::now();
    const auto next = std::chrono::time_point_cast<std::chrono::seconds>(now) + std::chrono::seconds(1);
    std::this_thread::sleep_until(next + std::chrono::milliseconds(20));
}

// The real daemon on a scratch copy of a fixture (as `edit` changes it),
// which a test changes between syncs.
class ChangingHost {
public:
    using Params = std::map<std::string, std::string>;
    explicit ChangingHost(const std::function<void(nlohmann::json &)> &edit,
                          const std::string &base = FCM_FIXTURES_DIR "/e2e-inventory.json")
        : scratch(edit, base)
    {
        DaemonOptions options;
        options.adapters = scratch.path();
        daemon = std::make_unique<Daemon>(FCM_REAL_DAEMON, options);
    }
    ScratchDescription scratch;
    std::unique_ptr<Daemon> daemon;

    void change(const std::function<void(nlohmann::json &)> &edit) { scratch.change(edit); }
    nlohmann::json sync() const { return get("/host/sync"); }
    nlohmann::json get(const std::string &route) const
    {
        return okJson(httpRequest(daemon->port(), "GET", kBase + route, daemon->auth()), route);
    }
    // A route of this host: HostHandle is the local host's unless given.
    nlohmann::json call(const std::string &method, const std::string &route, Params params = {}) const
    {
        params.emplace("HostHandle", localHostHandle());
        return okJson(httpRequest(daemon->port(), method, kBase + route + queryString(params), daemon->auth()),
                      route);
    }
    nlohmann::json onPort(const std::string &method, const std::string &route, uint64_t port, Params more = {}) const
    {
        more["PhyPortHandle"] = std::to_string(port);
        return call(method, route, more);
    }
    // The listed ports by name, the listed adapters by serial number, with
    // their whole handles.
    std::map<std::string, uint64_t> ports() const { return listed("/fcport", "FcPortList", "PortName", "PhyPortHandle"); }
    std::map<std::string, uint64_t> adapters() const
    {
        return listed("/fcadapter", "AdapterList", "SerialNumber", "AdapterHandle");
    }
    // A file under the daemon's root.
    std::string file(const std::string &name) const { return daemon->root() + "/" + name; }

private:
    static inline const std::string kBase = "/krbnFcArboliteVexa";
    std::map<std::string, uint64_t> listed(const std::string &route, const char *list, const char *name,
                                           const char *handle) const
    {
        std::map<std::string, uint64_t> out;
        const nlohmann::json listing = get(route);
        for (const nlohmann::json &e : listing[list])
            out[e[name]] = std::stoull(e[handle].get<std::string>());
        return out;
    }
};
