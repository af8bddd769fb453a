// Flash update sessions against the simulated driver: capabilities, the
// token file shared by processes, session start and end, the firmware
// attributes and the online activation.
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "access_sim.h"

using namespace accesstest;

namespace {

enum { kALate = 0, kVport = 1, kALate2 = 2, kTulp = 3, k8g = 4 };

class AccessFlashUpdateSim : public AccessSim {
protected:
    void SetUp() override
    {
        start("access-fu.json");
        ofu_enabled = 0;
    }

    // The adapter's serial number keeps only name characters.
    std::string token_path() const { return dir_ + "/tmp/xovfu_.._ZS_A_01"; }

    void write_token(unsigned long long expiry, int token)
    {
        unlink(token_path().c_str());
        std::ofstream(token_path()) << expiry << "\n" << token << "\n";
    }
};

} // namespace

TEST_F(AccessFlashUpdateSim, CapabilitiesOfOnlineUpdateChips)
{
    uint32_t h = open(kALate), hv = open(kVport), ht = open(kTulp), h8 = open(k8g);
    uint64_t caps = 0x100;
    ASSERT_EQ(SDGetFlashUpdateCapabilities(h, 0, &caps), SD_OK);
    EXPECT_EQ(caps, 0x104u);
    EXPECT_EQ(ofu_enabled, 1);

    ofu_enabled = 0;
    caps = 0x1;
    EXPECT_EQ(SDGetFlashUpdateCapabilities(ht, 0, &caps), SD_ERR_NOT_SUPPORTED); // no running attributes
    EXPECT_EQ(caps, 0x1u);
    EXPECT_EQ(ofu_enabled, 0);
    EXPECT_EQ(SDGetFlashUpdateCapabilities(hv, 0, &caps), SD_ERR_NOT_SUPPORTED);
    EXPECT_EQ(SDGetFlashUpdateCapabilities(h8, 0, &caps), SD_ERR_NOT_SUPPORTED);
    EXPECT_EQ(SDGetFlashUpdateCapabilities(h, 0, nullptr), SD_ERR_INVALID_PARAMETER);
    EXPECT_EQ(SDGetFlashUpdateCapabilities(77, 0, &caps), SD_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(ofu_enabled, 0);
}

// The flag belongs to one load of the library: a process that unloads it
// and loads it again starts without it, whatever the earlier load asked.
TEST_F(AccessFlashUpdateSim, TheOnlineUpdateFlagEndsWithTheLoad)
{
    uint64_t caps = 0;
    ASSERT_EQ(SDGetFlashUpdateCapabilities(open(kALate), 0, &caps), SD_OK);
    EXPECT_EQ(ofu_enabled, 1);
    unload();
    EXPECT_EQ(SDGetNumberOfAdapters(), 5u); // loads it again
    EXPECT_EQ(ofu_enabled, 0);
}

TEST_F(AccessFlashUpdateSim, SessionStartSecondStartTokenFileAndEnd)
{
    uint32_t h = open(kALate);
    uint64_t caps = 0;
    ASSERT_EQ(SDGetFlashUpdateCapabilities(h, 0, &caps), SD_OK);
    int32_t token = 0;
    time_t before = time(nullptr);
    ASSERT_EQ(SDStartFlashUpdate(h, 0, &token), SD_OK);
    EXPECT_EQ(token, (int32_t)getpid());

    struct stat st;
    ASSERT_EQ(lstat(token_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::istringstream lines(read_file(token_path()));
    unsigned long long expiry = 0;
    int pid = 0;
    lines >> expiry >> pid;
    EXPECT_GE(expiry, (unsigned long long)before + 900);
    EXPECT_LE(expiry, (unsigned long long)time(nullptr) + 900);
    EXPECT_EQ(pid, token);

    int32_t second = 0;
    EXPECT_EQ(SDStartFlashUpdate(h, 0, &second), SD_ERR_SESSION_IN_PROGRESS);
    // The other function of the adapter shares the token file.
    EXPECT_EQ(SDStartFlashUpdate(open(kALate2), 0, &second), SD_ERR_SESSION_IN_PROGRESS);

    // Not the file's token: the file stays, and this process's mode ends.
    EXPECT_EQ(SDEndFlashUpdate(h, 0, (uint32_t)token + 1), 0x20000075u);
    EXPECT_EQ(access(token_path().c_str(), F_OK), 0);
    EXPECT_EQ(ofu_enabled, 0);
    ASSERT_EQ(SDGetFlashUpdateCapabilities(h, 0, &caps), SD_OK);
    ASSERT_EQ(SDEndFlashUpdate(h, 0, (uint32_t)token), SD_OK);
    EXPECT_NE(access(token_path().c_str(), F_OK), 0);
    EXPECT_EQ(ofu_enabled, 0);
    EXPECT_EQ(SDEndFlashUpdate(h, 0, (uint32_t)token), SD_ERR_SESSION_EXPIRED);
}

TEST_F(AccessFlashUpdateSim, SessionOfAnotherProcessBlocksAStart)
{
    uint32_t h = open(kALate);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int32_t t = 0;
        _exit(SDStartFlashUpdate(h, 0, &t) == SD_OK ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int32_t token = 0;
    EXPECT_EQ(SDStartFlashUpdate(h, 0, &token), SD_ERR_SESSION_IN_PROGRESS);
    EXPECT_EQ(SDEndFlashUpdate(h, 0, (uint32_t)getpid()), 0x20000075u);
    EXPECT_EQ(SDEndFlashUpdate(h, 0, (uint32_t)child), SD_OK);
}

TEST_F(AccessFlashUpdateSim, ExpiryEdges)
{
    uint32_t h = open(kALate);
    // Expired: a start overwrites the file.
    write_token((unsigned long long)time(nullptr) - 1, 4242);
    int32_t token = 0;
    EXPECT_EQ(SDEndFlashUpdate(h, 0, 4242), SD_ERR_SESSION_EXPIRED);
    ASSERT_EQ(SDStartFlashUpdate(h, 0, &token), SD_OK);
    EXPECT_NE(read_file(token_path()).find("\n" + std::to_string(getpid()) + "\n"), std::string::npos);

    // At the second of the expiry a start finds no session and an end
    // finds one.
    for (int tries = 0; tries < 5; tries++) {
        time_t now = time(nullptr);
        write_token((unsigned long long)now, 4242);
        uint32_t exist = xovfcapi_is_fut_exist(xovfcapi_get_pdb_from_user_handle(h));
        uint32_t valid = xovfcapi_is_fut_expired(xovfcapi_get_pdb_from_user_handle(h));
        if (time(nullptr) != now)
            continue;
        EXPECT_EQ(exist, 1u);
        EXPECT_EQ(valid, 1u);
        break;
    }
}

TEST_F(AccessFlashUpdateSim, TokenFileIsNeverFollowedOrTrustedBlindly)
{
    uint32_t h = open(kALate);
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(h);
    char path[512];
    xovfcapi_fut_path(pdb, path, sizeof(path));
    EXPECT_EQ(std::string(path), token_path());

    // A link planted at the path: not a session, and a start replaces the
    // link without writing through it.
    std::string target = dir_ + "/victim";
    std::ofstream(target) << "keep\n";
    ASSERT_EQ(symlink(target.c_str(), token_path().c_str()), 0);
    EXPECT_EQ(xovfcapi_is_fut_exist(pdb), 1u);
    int32_t token = 0;
    ASSERT_EQ(SDStartFlashUpdate(h, 0, &token), SD_OK);
    EXPECT_EQ(read_file(target), "keep\n");
    struct stat st;
    ASSERT_EQ(lstat(token_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // Numbers out of range read as 0: the session is expired.
    unlink(token_path().c_str());
    std::ofstream(token_path()) << "99999999999999999999999\n" << getpid() << "\n";
    EXPECT_EQ(xovfcapi_is_fut_exist(pdb), 1u);
    EXPECT_EQ(SDEndFlashUpdate(h, 0, (uint32_t)getpid()), SD_ERR_SESSION_EXPIRED);
    std::ofstream(token_path(), std::ios::trunc) << time(nullptr) + 100 << "\n" << "12345678901\n";
    EXPECT_EQ(xovfcapi_clear_fut(pdb, 0), 0u); // an unreadable token reads as 0
}

TEST_F(AccessFlashUpdateSim, StartFailsWhenTheTokenFileCannotBeCreated)
{
    uint32_t h = open(kALate);
    std::string cmd = "rm -rf '" + dir_ + "/tmp'";
    (void)!system(cmd.c_str());
    int32_t token = -1;
    EXPECT_EQ(SDStartFlashUpdate(h, 0, &token), 0x20000075u);
    EXPECT_EQ(token, -1);
}

TEST_F(AccessFlashUpdateSim, OnlineActivation)
{
    uint32_t h = open(kALate);
    XovHwInfo *hw = xovfcapi_get_pdb_from_user_handle(h)->hw;
    size_t caps_calls = count_calls("fc 58 ");

    // Attributes that differ from the running ones: nothing is sent.
    ASSERT_EQ(SDSendFlashUpdateFWAttributes(h, 0, 0x999, 0x5), SD_OK);
    EXPECT_EQ(hw->new_fw_attr, 0x999u);
    EXPECT_EQ(hw->new_fw_attr_word, 5u);
    EXPECT_EQ(SDOnlineActivateFlashUpdate(h), SD_ERR_NOT_ACTIVATED);
    EXPECT_EQ(count_calls("fc 58 "), caps_calls);

    // Matching attributes go to the driver with the attribute word.
    ASSERT_EQ(SDSendFlashUpdateFWAttributes(h, 0, 0x0000000800000201ull, 0x77), SD_OK);
    SDStatus rc = SDOnlineActivateFlashUpdate(h);
    EXPECT_EQ(count_calls("fc 58 "), caps_calls + 1);
    json sent = state()["adapters"]["../ZS A/01"]["sent_fw_attributes"];
    EXPECT_EQ(sent["attributes"], 0x0000000800000201ull);
    EXPECT_EQ(sent["attribute_word"], 0x77);
    if (xovfcapi_is_region_reset_needed(xovfcapi_get_pdb_from_user_handle(h), 1) != 0) {
        // The region attribute tests come with the flash code.
        EXPECT_EQ(rc, SD_ERR_NOT_SUPPORTED);
    } else {
        EXPECT_EQ(rc, SD_OK);
        EXPECT_GE(count_calls("fc 27 2"), 1u);
    }

    use(with_fault(fixture("access-fu.json"), {{"id", 58}, {"status", 2}, {"host", 2}}));
    unload();
    h = open(kALate);
    ASSERT_EQ(SDSendFlashUpdateFWAttributes(h, 0, 0, 0), SD_OK); // the failed load read none
    EXPECT_EQ(SDOnlineActivateFlashUpdate(h), SD_ERR_NOT_ACTIVATED);
}
