// Test double for the library lock's take: the executable's definition
// takes the place of the library's and passes every call on to it, except
// while a test asks it to refuse.
#pragma once

#include <atomic>

extern std::atomic<int> g_refuseLocks;  // calls still to refuse
extern std::atomic<int> g_lockCalls;    // calls seen
