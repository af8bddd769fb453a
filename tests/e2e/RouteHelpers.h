// What the route tests over a running daemon ask of its replies: the JSON
// body of a good reply, and a port's handle by its name.
#pragma once

#include "DaemonHarness.h"
#include "HttpClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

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
