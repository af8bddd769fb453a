// Fixture of the access tests that drive the library against the
// simulated driver: the common scratch root with its tmp directory and
// shortened sleeps, a private event-database semaphore removed at the end,
// and helpers to change the sim's state and read the calls per host.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include <functional>

#include "sim_test_base.h"

class LibSimFixture : public SimTestBase {
protected:
    int32_t semkey_ = 0;

    void SetUp() override
    {
        RootOptions o;
        o.tmp_dir = true;
        o.sleep_scale = "0.001";
        make_root(o);
        if (HasFatalFailure())
            return;
        semkey_ = 0x5E000000 | (int32_t)(getpid() & 0xFFFFFF);
        db_semkey = semkey_;
    }

    void TearDown() override
    {
        unload();
        int id = semget(semkey_, 1, 0);
        if (id >= 0)
            semctl(id, 0, IPC_RMID);
        SimTestBase::TearDown();
    }

    static void unload()
    {
        SimTestBase::unload();
        api_dbupdate_sem_id = -1;
    }

    std::string event_file() const { return dir_ + "/tmp/xovnative_shared.dat"; }

    // Changes the sim's state file as the sim does: under its lock, replaced whole.
    void change_state(const std::function<void(json &)> &change)
    {
        int fd = ::open((state_path() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        json s = state();
        change(s);
        std::string tmp = state_path() + ".test";
        std::ofstream(tmp) << s.dump();
        ASSERT_EQ(rename(tmp.c_str(), state_path().c_str()), 0);
        flock(fd, LOCK_UN);
        close(fd);
    }

    // Callback ids the library sent for a host, in order.
    std::vector<int> calls_for(uint64_t host)
    {
        std::vector<int> ids;
        std::istringstream in(read_file(dir_ + "/trace"));
        std::string sig;
        int id;
        unsigned long long h;
        while (in >> sig >> id >> h)
            if (sig == "fc" && h == host)
                ids.push_back(id);
        return ids;
    }

    int count_calls(uint64_t host, int id)
    {
        int n = 0;
        for (int c : calls_for(host))
            n += c == id;
        return n;
    }
};
