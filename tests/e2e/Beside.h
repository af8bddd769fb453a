// Requests sent beside one that waits, as the tests of the routes that wait
// ask them: each on a connection of its own, all sent at once.
#pragma once

#include "Figures.h"
#include "RawConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

inline double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

inline std::string describe(const RawReply &r)
{
    return std::to_string(r.status) + " " + r.body;
}

struct BesideRequest {
    const char *what;
    std::string text;
};

// Each of `beside` is answered 200 within `seconds` of their sending (where
// the figures are not checked, answered at all: within 30 s).
inline void expectAnsweredWithin(unsigned short port, const std::vector<BesideRequest> &beside, double seconds)
{
    if (!kFiguresChecked)
        seconds = 30;
    std::vector<std::unique_ptr<RawConnection>> conns;
    const auto asked = std::chrono::steady_clock::now();
    for (const auto &b : beside) {
        conns.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(conns.back()->send(b.text)) << b.what;
    }
    for (size_t i = 0; i < conns.size(); i++) {
        RawReply r;
        EXPECT_TRUE(conns[i]->readReply(r, std::max(0.01, seconds - secondsSince(asked))))
            << beside[i].what << " not answered within " << seconds << " s";
        EXPECT_EQ(r.status, 200) << beside[i].what << ": " << describe(r);
    }
}
