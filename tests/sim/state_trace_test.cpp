// Flash update capabilities (callback 58), the state file (kept across a
// restart, shared between processes, locked) and the call trace file.
#include "sim_test_util.h"

#include "state_store.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace simtest;

namespace {

// Lays the request out by byte offset: the mode at 8, the 64-bit attributes at 12 and the
// attribute word at 20. The attributes start at an offset that is not a multiple of 8, hence
// memcpy rather than a cast pointer. The tests read the answer back from the same offsets, with
// the status word at 44.
std::vector<uint8_t> caps_request(uint64_t host, uint32_t mode, uint64_t attrs = 0, uint32_t word = 0)
{
    std::vector<uint8_t> rec = record(XOV_CB_FLASH_UPDATE_CAPS, host);
    memcpy(rec.data() + 8, &mode, 4);
    memcpy(rec.data() + 12, &attrs, 8);
    memcpy(rec.data() + 20, &word, 4);
    return rec;
}

} // namespace

TEST(SimState, CapabilitiesReadGivesRunningAttributes)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    // Both answer fields go in as all ones, so the checks below show that the call wrote them: a
    // word left at its default of 0 would look the same as a word answered with 0.
    std::vector<uint8_t> rec = caps_request(10, 1, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFF);
    EXPECT_EQ(fc.invoke(XOV_CB_FLASH_UPDATE_CAPS, rec), 0);
    EXPECT_EQ(at<uint32_t>(rec, 44), 0u);
    EXPECT_EQ(at<uint64_t>(rec, 12), 0x1122334455667788ull);
    EXPECT_EQ(at<uint32_t>(rec, 20), 0u);
    std::vector<uint8_t> b = caps_request(30, 1);
    fc.invoke(XOV_CB_FLASH_UPDATE_CAPS, b);
    EXPECT_EQ(at<uint64_t>(b, 12), 0u);
    // Mode 3 is neither the read (1) nor the send (2) used in these tests. The refusal is looked
    // for in the record's status word at 44, which becomes 6.
    std::vector<uint8_t> bad = caps_request(10, 3);
    fc.invoke(XOV_CB_FLASH_UPDATE_CAPS, bad);
    EXPECT_EQ(at<uint32_t>(bad, 44), 6u);
}

TEST(SimState, SentAttributesSurviveARestart)
{
    SimEnv env(fixture("sim-basic.json"));
    {
        // The inner scope ends the first handle before the second is made, so the two never hold
        // the state at the same time.
        Handle fc;
        std::vector<uint8_t> rec = caps_request(11, 2, 0xABCDEF0123456789ull, 0x42);
        EXPECT_EQ(fc.invoke(XOV_CB_FLASH_UPDATE_CAPS, rec), 0);
        EXPECT_EQ(at<uint32_t>(rec, 44), 0u);
    }
    Handle again; // a new load reads the same state file
    ASSERT_EQ(again.init_result(), 0);
    json s = xovsim::state_read(env.state_path());
    // The state is keyed by the adapter's serial number, not by the host: the request went to host
    // 11, and that number is kept as a field inside the adapter's entry.
    const json &a = xovsim::state_adapter(s, "SIMA0001");
    ASSERT_TRUE(a.is_object());
    EXPECT_EQ(a["sent_fw_attributes"]["attributes"].get<uint64_t>(), 0xABCDEF0123456789ull);
    EXPECT_EQ(a["sent_fw_attributes"]["attribute_word"].get<uint32_t>(), 0x42u);
    EXPECT_EQ(a["sent_fw_attributes"]["host"].get<uint64_t>(), 11u);
}

TEST(SimState, StatePathFromEnvironment)
{
    SimEnv env(fixture("sim-basic.json"));
    std::string other = env.dir().file("elsewhere.state");
    // The variable must be in place before the handle is made, and it is removed after the handle
    // is gone so that later tests use their own state path again.
    setenv("XOV_SIM_STATE", other.c_str(), 1);
    {
        Handle fc;
        std::vector<uint8_t> rec = caps_request(10, 2, 1, 2);
        fc.invoke(XOV_CB_FLASH_UPDATE_CAPS, rec);
    }
    unsetenv("XOV_SIM_STATE");
    EXPECT_FALSE(read_file(other).empty());
    EXPECT_TRUE(read_file(env.state_path()).empty());
}

TEST(SimState, SharedBetweenProcesses)
{
    SimEnv env(fixture("sim-basic.json"));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child reports through its exit code, since a failed expectation recorded in its copy of
    // the test framework would not reach the parent.
    if (pid == 0) {
        Handle fc;
        std::vector<uint8_t> rec = caps_request(30, 2, 77, 5);
        int rc = fc.invoke(XOV_CB_FLASH_UPDATE_CAPS, rec);
        // _exit skips destructors and exit handlers. Returning instead would destroy the child's
        // copy of env and go on to run the remaining tests a second time.
        _exit(rc == 0 && at<uint32_t>(rec, 44) == 0 ? 0 : 1);
    }
    int st = 0;
    // Waiting first makes sure the child's update is finished before the state file is read.
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    json s = xovsim::state_read(env.state_path());
    EXPECT_EQ(xovsim::state_adapter(s, "SIMB0002")["sent_fw_attributes"]["attributes"].get<uint64_t>(), 77u);
}

TEST(SimState, ConcurrentUpdatesAreAllKept)
{
    SimEnv env(fixture("sim-basic.json"));
    std::string path = env.state_path();
    pid_t pid = fork(); // another process writes at the same time (forked before any thread)
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Each writer has a port entry of its own (99 here, 0 to 3 for the threads) and adds the
        // keys n0 to n24 to it. All 125 updates rewrite one file, so an update that started from a
        // stale copy would drop another writer's key.
        for (int i = 0; i < 25; i++)
            xovsim::state_update(path, [&](json &s) { xovsim::state_port(s, 99)["n" + std::to_string(i)] = i; });
        _exit(0);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; i++)
                xovsim::state_update(path, [&](json &s) {
                    xovsim::state_port(s, (uint64_t)t)["n" + std::to_string(i)] = i;
                });
        });
    for (auto &th : threads)
        th.join();
    int st = 0;
    waitpid(pid, &st, 0);
    const json s = xovsim::state_read(path);
    // A count below 25 means a lost update, and the port printed with it tells whose: 99 is the
    // other process, 0 to 3 are the threads.
    for (uint64_t t : {0, 1, 2, 3, 99})
        EXPECT_EQ(xovsim::state_port(s, t).size(), 25u) << t;
    EXPECT_TRUE(xovsim::state_port(s, 5).is_null());
}

TEST(SimTrace, OneLinePerCallback)
{
    SimEnv env(fixture("sim-basic.json"));
    env.enable_trace();
    {
        // The two handles are of different kinds and append to one trace file, so the expected
        // list also checks the order of calls across them.
        Handle fc, cna(true);
        std::vector<uint8_t> r16 = record(XOV_CB_HOST_COUNT, 0);
        fc.invoke(XOV_CB_HOST_COUNT, r16);
        std::vector<uint8_t> r17 = record(XOV_CB_HOST_NUMBER, 3);
        fc.invoke(XOV_CB_HOST_NUMBER, r17);
        std::vector<uint8_t> r18 = record(XOV_CB_NODE, 30);
        fc.invoke(XOV_CB_NODE, r18);
        std::vector<uint8_t> r42 = record(XOV_CB_BEACON, 11);
        fc.invoke(XOV_CB_BEACON, r42);
        std::vector<uint8_t> c17 = record(XOV_CNA_CB_VERSIONS, 10, true);
        cna.invoke(XOV_CNA_CB_VERSIONS, c17);
    }
    unsetenv("XOV_SIM_TRACE");
    // A line holds the handle's kind, the callback number and the number the record was built
    // with. Callback 17 occurs for both kinds, and only the prefix tells those two lines apart.
    std::vector<std::string> want = {"fc 16 0", "fc 17 3", "fc 18 30", "fc 42 11", "cna 17 10"};
    EXPECT_EQ(lines(read_file(env.trace_path())), want);
}

TEST(SimTrace, DataBytesOnRequest)
{
    SimEnv env(fixture("sim-basic.json"));
    env.enable_trace();
    setenv("XOV_SIM_TRACE_BYTES", "1", 1);
    {
        Handle fc;
        std::vector<uint8_t> r21 = record(XOV_CB_FLASH_READ, 10);
        // 0x2000 is 8192, the last field of the expected flash line.
        uint64_t len = 0x2000;
        memcpy(r21.data() + offsetof(XovFlashReq, total_len), &len, 8);
        memcpy(r21.data() + offsetof(XovFlashReq, chunk_len), &len, 8);
        fc.invoke(XOV_CB_FLASH_READ, r21);
        std::vector<uint8_t> r44 = record(XOV_CB_DRIVER, 10);
        fc.invoke(XOV_CB_DRIVER, r44);
    }
    unsetenv("XOV_SIM_TRACE_BYTES");
    unsetenv("XOV_SIM_TRACE");
    // A flash record carries its chunk, any other record its whole size.
    std::vector<std::string> want = {"fc 21 10 8192", "fc 44 10 210"};
    EXPECT_EQ(lines(read_file(env.trace_path())), want);
}

TEST(SimTrace, FaultedCallsAreTracedToo)
{
    json d = fixture("sim-basic.json");
    // The rule names no host, only callback 44, and it must be in the description before SimEnv is
    // built from it.
    d["faults"]["callbacks"] = json::array({{{"id", 44}, {"transport", "0xbad0013"}}});
    SimEnv env(d);
    env.enable_trace();
    {
        Handle fc;
        std::vector<uint8_t> rec = record(XOV_CB_DRIVER, 10);
        fc.invoke(XOV_CB_DRIVER, rec);
    }
    unsetenv("XOV_SIM_TRACE");
    // The line has the same form as that of a call that succeeds: the trace does not show the
    // fault.
    EXPECT_EQ(lines(read_file(env.trace_path())), std::vector<std::string>{"fc 44 10"});
}
