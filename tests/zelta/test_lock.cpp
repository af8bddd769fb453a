// The library lock across threads and processes: re-entry, exclusion,
// time-outs, release when the holder dies, and the refusal of a set that
// root does not own. Each case uses a key name of its own.
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "zelta_test_util.h"

namespace {

// Tests a lock made of two System V semaphores: one says free or taken, the other counts down from
// 1000 with each nested hold. The fixture picks a key name, lets the library create the set from
// it, and removes the set at the end. Threads in the tests probe ownership, since a hold belongs
// to a thread, while child processes probe exclusion and what the kernel gives back when a holder
// ends. Both semaphores are read directly, next to the library's return values.
class LockTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id keep parallel runs and neighbouring tests off each other's set.
        name_ = std::string("zelta_tests.") + info->name() + "." + std::to_string(getpid());
        // The name must be set before the id is asked for, as the set's key is computed from it.
        zelta_SetMutexKeyName(name_.c_str());
        id = getZELTAMutexID();
        ASSERT_GE(id, 0);
    }
    // Such a set outlives the process, so it stays in the system unless it is removed here.
    void TearDown() override { zelta_DestroyAccessMutex(id); }

    int value(int sem) { return semctl(id, sem, GETVAL); }

    // Runs f in a child process and returns its exit status. The child is in
    // the test's IPC namespace: it meets the same semaphore set.
    template <typename F>
    int in_child(F f)
    {
        pid_t pid = fork();
        // _exit skips the test framework's and the parent's exit handlers in the child. Just the
        // low 8 bits of the result come back, enough for the 0 and 1 used here; a child ended by a
        // signal gives -1.
        if (pid == 0)
            _exit(f());
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string name_;
    int32_t id = -1;
};

// A second, bit-by-bit computation of CRC-32 to check the library's against. For each bit, 0u - (c
// & 1) is all ones if the lowest bit is set and zero otherwise, so the polynomial is mixed in
// without a branch.
uint32_t plain_crc32(const std::string &s)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; k++)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

TEST(LockKey, CrcOfTheKeyName)
{
    const std::string check = "123456789";
    // 0xCBF43926 is the usual check value of CRC-32 for "123456789". The next line passes 13, the
    // length of the name without its closing zero, so the terminator is not part of the key.
    EXPECT_EQ(0xCBF43926u, zelta_crc(reinterpret_cast<const uint8_t *>(check.data()), check.size()));
    EXPECT_EQ(plain_crc32("ZELTAMutexKey"), zelta_crc(reinterpret_cast<const uint8_t *>("ZELTAMutexKey"), 13));
    EXPECT_STREQ("ZELTAMutexKey", zelta_GetMutexKeyName());
}

TEST_F(LockTest, TheSetIsKeyedByTheNameAndRootsAlone)
{
    // Without IPC_CREAT the call can just find a set, so an equal id proves that the key is the
    // CRC of the name.
    EXPECT_EQ(id, semget((key_t)plain_crc32(name_), 0, 0));
    EXPECT_EQ(id, getZELTAMutexID()); // remembered
    struct semid_ds ds;
    ASSERT_EQ(0, semctl(id, 0, IPC_STAT, &ds));
    EXPECT_EQ(0600u, ds.sem_perm.mode & 0777u);
    EXPECT_EQ(2u, ds.sem_nsems);
    EXPECT_EQ(1, value(0));
    EXPECT_EQ(1000, value(1));
    // A second opener finds the same set.
    EXPECT_EQ(id, zelta_CreateAccessMutex(name_.c_str(), name_.size()));
}

TEST_F(LockTest, ReentrantInTheHoldingThread)
{
    // Semaphore 1 goes 1000, 999, 998, 999, 1000 over the two locks and unlocks, while semaphore 0
    // stays 0 until the last unlock.
    EXPECT_EQ(0u, zelta_LockAccessMutex(id, ZELTA_LOCK_WAIT_FOREVER));
    EXPECT_EQ(0, value(0));
    EXPECT_EQ(999, value(1));
    EXPECT_EQ(0u, zelta_LockAccessMutex(id, ZELTA_LOCK_WAIT_FOREVER));
    EXPECT_EQ(998, value(1));
    EXPECT_EQ(0u, zelta_UnlockAccessMutex(id));
    EXPECT_EQ(0, value(0));
    EXPECT_EQ(999, value(1));
    EXPECT_EQ(0u, zelta_UnlockAccessMutex(id));
    EXPECT_EQ(1, value(0));
    EXPECT_EQ(1000, value(1));
    ZeltaLockInfo *info = zelta_getLockInfo(id);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(0u, info->Held);
    // All ones marks "no owner"; the owner has to be cleared with the last hold, or the next
    // caller could be taken for the holder.
    EXPECT_EQ(~0ULL, info->Owner);
}

TEST_F(LockTest, ASecondThreadWaitsForTheOutermostUnlock)
{
    ASSERT_EQ(0u, zelta_LockAccessMutex(id, ZELTA_LOCK_WAIT_FOREVER));
    ASSERT_EQ(0u, zelta_LockAccessMutex(id, ZELTA_LOCK_WAIT_FOREVER));
    // -1 means the other thread is still waiting; the lock call itself gives 0 or 1.
    std::atomic<int> got{-1};
    std::thread other([&] {
        got = (int)zelta_LockAccessMutex(id, ZELTA_LOCK_WAIT_FOREVER);
        // The thread that took the lock has to release it, because an unlock from elsewhere is
        // refused, as the check below shows.
        EXPECT_EQ(0u, zelta_UnlockAccessMutex(id));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(-1, got.load());
    // Another thread's unlock does not release the holder's lock.
    std::thread([&] { EXPECT_EQ(1u, zelta_UnlockAccessMutex(id)); }).join();
    // The first of two unlocks lowers the depth from 2 to 1, so the waiting thread must still be
    // blocked after the pause.
    zelta_UnlockAccessMutex(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(-1, got.load());
    zelta_UnlockAccessMutex(id);
    other.join();
    EXPECT_EQ(0, got.load());
    EXPECT_EQ(1, value(0));
}

TEST_F(LockTest, ASecondProcessIsExcludedAndTimesOut)
{
    ASSERT_EQ(0u, zelta_LockAccessMutex(id, ZELTA_LOCK_WAIT_FOREVER));
    auto start = std::chrono::steady_clock::now();
    // A wait of 30 is expected to last about 300 ms: the lower bound of 280 leaves room for
    // rounding, the upper one of 2000 for a busy machine.
    EXPECT_EQ(1, in_child([&] { return (int)zelta_LockAccessMutex(id, 30); }));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 280);
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(0u, zelta_UnlockAccessMutex(id));
    EXPECT_EQ(0, in_child([&] { return (int)zelta_LockAccessMutex(id, 30); }));
    // The child's hold ended with it.
    EXPECT_EQ(1, value(0));
}

TEST_F(LockTest, TheLockOfAKilledHolderIsFreed)
{
    // The pipe makes the order certain: the parent goes on once the child has tried both locks and
    // sent 'y'. A pause would only make that likely.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t pid = fork();
    if (pid == 0) {
        uint32_t r = zelta_LockAccessMutex(id, ZELTA_LOCK_WAIT_FOREVER);
        zelta_LockAccessMutex(id, ZELTA_LOCK_WAIT_FOREVER);
        char c = r == 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        for (;;)
            pause();
    }
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    ASSERT_EQ('y', c);
    EXPECT_EQ(1u, zelta_LockAccessMutex(id, 20));
    // SIGKILL cannot be caught, so no code of the child can unlock. The wait that follows ensures
    // the process is gone before the semaphores are read; 1000 shows that both nested holds were
    // undone.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(1, value(0));
    EXPECT_EQ(1000, value(1));
    EXPECT_EQ(0u, zelta_LockAccessMutex(id, 30));
    EXPECT_EQ(0u, zelta_UnlockAccessMutex(id));
    close(ready[0]);
    close(ready[1]);
}

TEST_F(LockTest, GuardReleasesOnlyWhatItTook)
{
    {
        ZeltaLockGuard outer(id);
        EXPECT_TRUE(outer.held());
        {
            ZeltaLockGuard inner(id);
            EXPECT_TRUE(inner.held());
            EXPECT_EQ(998, value(1));
        }
        EXPECT_EQ(999, value(1));
        // A guard that could not take the lock leaves the holder's alone.
        std::thread([&] {
            ZeltaLockGuard refused(id, 10);
            EXPECT_FALSE(refused.held());
        }).join();
        EXPECT_EQ(0, value(0));
    }
    EXPECT_EQ(1, value(0));
    // -1 is the id of a set that could not be opened; guard, lock and unlock all report failure
    // for it.
    ZeltaLockGuard failed(-1);
    EXPECT_FALSE(failed.held());
    EXPECT_EQ(1u, zelta_LockAccessMutex(-1, 30));
    EXPECT_EQ(1u, zelta_UnlockAccessMutex(-1));
}

TEST(LockOwner, ASetThatRootDoesNotOwnIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "handing a set to another user needs root";
    std::string name = "zelta_tests.foreign." + std::to_string(getpid());
    uint32_t key = zelta_crc(reinterpret_cast<const uint8_t *>(name.data()), name.size());
    // IPC_EXCL makes the call fail if the set exists, so the owner changed below is that of a set
    // made by this test.
    int planted = semget((key_t)key, 2, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE(planted, 0);
    struct semid_ds ds;
    ASSERT_EQ(0, semctl(planted, 0, IPC_STAT, &ds));
    ds.sem_perm.uid = 65534;
    ASSERT_EQ(0, semctl(planted, 0, IPC_SET, &ds));

    // Three ways to reach the set are tried: by the current name, by a given name and by key. Each
    // must give a negative id although root could use the set.
    zelta_SetMutexKeyName(name.c_str());
    EXPECT_EQ(-1, getZELTAMutexID());
    EXPECT_EQ(-1, zelta_CreateAccessMutex(name.c_str(), name.size()));
    EXPECT_LT(zelta_CreateAccessMutex2(key), 0);
    // No fixture cleans up here, so the planted set is removed by hand.
    semctl(planted, 0, IPC_RMID);
}

} // namespace
