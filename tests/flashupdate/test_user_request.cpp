// The user flash request: the keyword table, the size rules and the
// refusals that leave the request as it was.
#include "fu_fixture.h"

using UserRequest = FlashUpdateTest;

TEST_F(UserRequest, KeywordTable)
{
    std::string f20000 = write_file("a.bin", Bytes(0x20000, 1));
    std::string f20001 = write_file("b.bin", Bytes(0x20001, 1));
    std::string f40001 = write_file("c.bin", Bytes(0x40001, 1));
    struct Case {
        const char *keyword;
        std::string value;
        uint32_t want;
        uint32_t region;
    } cases[] = {
        {"all", f20000, 0, 0},        {"ALL", f20001, 0, 0xFF},    {"fw", f20000, 0, 1},
        {"boot", f20000, 0, 7},       {"region", "0x2b", 0, 0x2B}, {"fwm800fcoe", f20001, 0, 0xA4},
        {"fw", f40001, 30, 0xA4},     {"boot", f40001, 31, 0xA4},  {"sp", "", 0, 0x2B},
        {"bogus", f20000, 0, 0x2B},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(addUserOptionROMRequest(c.keyword, c.value.empty() ? nullptr : c.value.c_str()), c.want)
            << c.keyword;
        ASSERT_NE(getUserOptionROMReq(), nullptr);
        EXPECT_EQ(getUserOptionROMReq()->Region, c.region) << c.keyword << " " << c.value;
    }
    // The over-large firmware file is recorded although the region is kept.
    EXPECT_STREQ(getUserOptionROMReq()->FileName, f40001.c_str());
    EXPECT_EQ(getUserOptionROMReq()->FileSize, 0x40001u);
}

TEST_F(UserRequest, ActivateFlag)
{
    EXPECT_EQ(addUserOptionROMRequest("act", "1"), 0u);
    EXPECT_EQ(getUserOptionROMReq()->ActivateFw, 1u);
    EXPECT_EQ(addUserOptionROMRequest("act", "0"), 0u);
    EXPECT_EQ(getUserOptionROMReq()->ActivateFw, 0u);
    EXPECT_EQ(addUserOptionROMRequest("act", "yes"), 0u);
    EXPECT_EQ(getUserOptionROMReq()->ActivateFw, 1u);
    EXPECT_EQ(addUserOptionROMRequest("act", nullptr), 0u);
    EXPECT_EQ(getUserOptionROMReq()->ActivateFw, 1u);
}

TEST_F(UserRequest, OverlongPathAndMissingFileLeaveTheRequest)
{
    std::string f = write_file("a.bin", Bytes(0x10000, 1));
    ASSERT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
    std::string longpath = "/" + std::string(255, 'x');
    EXPECT_EQ(addUserOptionROMRequest("all", longpath.c_str()), 1u);
    EXPECT_EQ(addUserOptionROMRequest("fw", (dir_ + "/none.bin").c_str()), 1u);
    EXPECT_STREQ(getUserOptionROMReq()->FileName, f.c_str());
    EXPECT_EQ(getUserOptionROMReq()->Region, 0u);
    freeUserOptionROMReq();
    EXPECT_EQ(getUserOptionROMReq(), nullptr);
}

TEST_F(UserRequest, EachThreadHasItsOwn)
{
    ASSERT_EQ(addUserOptionROMRequest("region", "7"), 0u);
    UserOptionROMRequest *other = reinterpret_cast<UserOptionROMRequest *>(1);
    std::thread t([&] {
        other = getUserOptionROMReq();
        addUserOptionROMRequest("region", "1");
    });
    t.join();
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(getUserOptionROMReq()->Region, 7u);
}
