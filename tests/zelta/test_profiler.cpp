// The profiler's enter and exit lines, its stack repair, its per-thread
// stacks, and the clock arithmetic.
#include <regex>
#include <thread>

#include "zelta_test_util.h"

namespace {

class ProfilerTest : public ::testing::Test {
  protected:
    void SetUp() override { zelta_ApplyTraceLevel(1); }
    std::vector<std::string> lines() { return lines_of(read_file(root.file("/var/tmp/zelta.log"))); }
    ScratchRoot root;
};

TEST_F(ProfilerTest, EnterAndExitLines)
{
    ProfilerEnterFunction("ZELTA_GetHostInfo");
    xovmsleep(20);
    ProfilerExitFunction("ZELTA_GetHostInfo");
    ProfilerEnterFunction("g");
    ProfilerExitFunction2("g", -5);
    std::vector<std::string> got = lines();
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ("Profile: PROFILER ENTER FUNCTION ZELTA_GetHostInfo", got[0]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(got[1], m, std::regex(R"(Profile: PROFILER EXIT FUNCTION ZELTA_GetHostInfo (\d+) ms)")))
        << got[1];
    EXPECT_GE(std::stoi(m[1]), 19);
    EXPECT_TRUE(std::regex_match(got[3], std::regex(R"(Profile: PROFILER EXIT FUNCTION g \d+ ms  status=-5)"))) << got[3];
}

TEST_F(ProfilerTest, ExitBelowTheTopDiscardsTheNodesAbove)
{
    ProfilerEnterFunction("A");
    ProfilerEnterFunction("B");
    ProfilerEnterFunction("C");
    ProfilerExitFunction("A");
    ProfilerExitFunction("A"); // the stack is empty now
    std::vector<std::string> got = lines();
    ASSERT_EQ(6u, got.size());
    EXPECT_EQ("Profile: PROFILER ERROR - A expected at top of stack, C found instead", got[3]);
    EXPECT_EQ(0u, got[4].find("Profile: PROFILER EXIT FUNCTION A ")) << got[4];
    EXPECT_EQ("Profile: PROFILER ERROR - A not found in stack", got[5]);
}

TEST_F(ProfilerTest, UnknownNameEmptiesTheStack)
{
    ProfilerEnterFunction("A");
    ProfilerExitFunction("Z");
    ProfilerExitFunction("A");
    std::vector<std::string> got = lines();
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ("Profile: PROFILER ERROR - Z expected at top of stack, A found instead", got[1]);
    EXPECT_EQ("Profile: PROFILER ERROR - Z not found in stack", got[2]);
    EXPECT_EQ("Profile: PROFILER ERROR - A not found in stack", got[3]);
}

TEST_F(ProfilerTest, NamesAreKeptTo127Characters)
{
    std::string name(200, 'n');
    ProfilerEnterFunction(name.c_str());
    ProfilerExitFunction(name.c_str());
    std::vector<std::string> got = lines();
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ("Profile: PROFILER ENTER FUNCTION " + name, got[0]);
    // Profile lines are formatted into 256 bytes.
    std::string error = "PROFILER ERROR - " + name + " expected at top of stack, " + std::string(127, 'n');
    EXPECT_EQ("Profile: " + error.substr(0, 255), got[1]);
    EXPECT_EQ("Profile: PROFILER ERROR - " + name + " not found in stack", got[2]);
}

// Two threads in and out at once: each exit finds its own enter.
TEST_F(ProfilerTest, ThreadsKeepTheirOwnStacks)
{
    auto worker = [](const char *outer, const char *inner) {
        for (int i = 0; i < 200; i++) {
            ProfilerEnterFunction(outer);
            ProfilerEnterFunction(inner);
            ProfilerExitFunction(inner);
            ProfilerExitFunction(outer);
        }
    };
    std::thread a(worker, "A", "A2"), b(worker, "B", "B2");
    a.join();
    b.join();
    std::string text = read_file(root.file("/var/tmp/zelta.log"));
    EXPECT_EQ(std::string::npos, text.find("PROFILER ERROR"));
    EXPECT_EQ(1600u, lines_of(text).size());
}

TEST(Clock, Arithmetic)
{
    xovTime t{1, 999000000};
    EXPECT_EQ(2, xovIncRTime(&t, 1));
    EXPECT_EQ(0, t.tv_nsec);
    xovTime u{5, 500000000};
    EXPECT_EQ(4, xovIncRTime(&u, -1000));
    EXPECT_EQ(500000000, u.tv_nsec);
    xovTime v{5, 0};
    EXPECT_EQ(4, xovIncRTime(&v, -1));
    EXPECT_EQ(999000000, v.tv_nsec);

    xovTime a{5, 0}, b{4, 999000000};
    EXPECT_EQ(1, xovMSDiffRTime(&a, &b));
    EXPECT_EQ(-1, xovMSDiffRTime(&b, &a));
    EXPECT_GT((int32_t)xovCompRTime(&a, &b), 0);
    EXPECT_LT((int32_t)xovCompRTime(&b, &a), 0);
    EXPECT_EQ(0u, xovCompRTime(&a, &a));

    xovTime now;
    xovRTime(&now);
    EXPECT_EQ(0, now.tv_nsec % 1000000);
}

} // namespace
