// The parsed model of a description (targets read once at load, bad keys
// still told by the callbacks that need them), the counts of a virtual
// port, and the state kept between reads but re-read when it changed.
#include "sim_test_util.h"

#include "state_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>

using namespace simtest;

namespace {

// Asks for one entry of a discovery list and returns the status held in the record; the invoke
// itself is expected to return 0 even when that status is an error. The index goes into the first
// two bytes after the 8-byte head. In these tests status 9 means there is no entry at that index,
// and 6 that the list could not be used.
uint32_t disc(const Handle &fc, uint64_t id, uint64_t host, uint16_t index, std::vector<uint8_t> *out = nullptr)
{
    std::vector<uint8_t> rec = record(id, host);
    memcpy(rec.data() + 8, &index, 2);
    EXPECT_EQ(fc.invoke(id, rec), 0);
    if (out != nullptr)
        *out = rec;
    return fc_status(rec, id);
}

// The block count and product depend on n, so an answer tells which LUN gave it.
json lun(int n)
{
    return {{"lun", n}, {"blocks", 1000 + n}, {"product", "P" + std::to_string(n)}};
}

// Runs fn in a child process; true when it ended with status 0.
template <typename Fn>
bool in_child(Fn fn)
{
    // The child gets a copy of this process's memory. What it changes there stays unseen here, so
    // only files can carry news back to the parent.
    pid_t pid = fork();
    // Leaves with _exit, so the child runs no destructors or exit handlers that belong to the
    // parent's test run.
    if (pid == 0)
        _exit(fn() ? 0 : 1);
    int st = 0;
    // The pid is checked first, because waitpid with -1 after a failed fork would wait for any
    // child. A child killed by a signal counts as false.
    return pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

} // namespace

TEST(SimModel, BadTargetKeysFailOnlyTheCallbacksThatNeedThem)
{
    struct Case {
        const char *what;
        json targets, remote;
        uint32_t want_targets, want_ports; // statuses of 34 and 33 at index 0
    };
    const json good = json::array({{{"wwpn", "50:00:00:00:00:00:00:01"}, {"luns", {lun(0)}}}});
    // The port callback lists targets and remote ports together, so bad targets spoil both
    // answers, while bad remote ports leave the target callback at 0.
    const Case cases[] = {
        {"targets not a list", "x", nullptr, 6, 6},
        {"bad target kind", json::array({{{"kind", "tape"}}}), nullptr, 6, 6},
        {"remote ports not a list", good, 7, 0, 6},
        {"good", good, json::array({{{"wwpn", "50:00:00:00:00:00:00:09"}}}), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        json d = fixture("sim-basic.json");
        // A reference into d, so the edits below change the description itself. They have to be
        // done before SimEnv is made from it.
        json &port = d["adapters"][0]["ports"][1]; // host 11
        port["targets"] = c.targets;
        // A null remote means that the key is left as the fixture has it, not that a null is
        // written.
        if (!c.remote.is_null())
            port["remote_ports"] = c.remote;
        SimEnv env(d);
        Handle fc;
        ASSERT_EQ(fc.init_result(), 0);
        // The node callback needs neither list and must answer in every row, which shows that the
        // bad keys did not spoil the port as a whole.
        std::vector<uint8_t> node = record(XOV_CB_NODE, 11);
        fc.invoke(XOV_CB_NODE, node);
        EXPECT_EQ(fc_status(node, XOV_CB_NODE), 0u);
        EXPECT_EQ(disc(fc, XOV_CB_DISC_TARGET, 11, 0), c.want_targets);
        EXPECT_EQ(disc(fc, XOV_CB_DISC_PORT, 11, 0), c.want_ports);
        EXPECT_EQ(disc(fc, XOV_CB_DISC_TARGET, 10, 0), 9u) << "other ports keep their own (empty) lists";
    }
}

TEST(SimModel, TargetsAndLunsKeepTheirOrderAndNumbers)
{
    json d = fixture("sim-basic.json");
    json luns = json::array();
    // Neither sorted nor without gaps, so a lookup that used the LUN number as a position, or the
    // reverse, would give a wrong answer.
    for (int n : {5, 0, 300, 2})
        luns.push_back(lun(n));
    d["adapters"][0]["ports"][1]["targets"] = json::array(
        {{{"wwpn", "50:00:00:00:00:00:00:01"}, {"luns", luns}}, {{"wwpn", "50:00:00:00:00:00:00:02"}}});
    d["adapters"][0]["ports"][1]["remote_ports"] = json::array({{{"wwpn", "50:00:00:00:00:00:00:03"}}});
    SimEnv env(d);
    Handle fc;
    std::vector<uint8_t> rec;
    // The two targets come first and the remote port after them, so entry 2 is the one whose WWPN
    // ends in 03. Byte 16 + 8 + 7 is that last byte.
    for (uint16_t i = 0; i < 3; i++) {
        ASSERT_EQ(disc(fc, XOV_CB_DISC_PORT, 11, i, &rec), 0u) << i;
        EXPECT_EQ(rec[16 + 8 + 7], i + 1) << "wwpn of entry " << i;
        EXPECT_EQ(at<uint16_t>(rec, 16 + 26), i) << "target id follows the position";
    }
    EXPECT_EQ(disc(fc, XOV_CB_DISC_PORT, 11, 3), 9u);
    EXPECT_EQ(disc(fc, XOV_CB_DISC_TARGET, 11, 1), 0u);
    EXPECT_EQ(disc(fc, XOV_CB_DISC_TARGET, 11, 2), 9u) << "remote ports are not targets";

    // READ CAPACITY (10) of each LUN by number, and of one not there.
    for (int n : {5, 0, 300, 2, 7}) {
        std::vector<uint8_t> r = record(XOV_CB_SCSI_PT, 11);
        auto *q = reinterpret_cast<XovScsiReq *>(r.data());
        q->target_id = 0;
        q->lun = (uint16_t)n;
        q->cdb_len = 10;
        q->cdb[0] = 0x25;
        q->data_len = 8;
        q->sense_len = 18;
        ASSERT_EQ(fc.invoke(XOV_CB_SCSI_PT, r), 0);
        // Taken again from the vector, so the pointer is right even if the invoke gave the record
        // new storage.
        q = reinterpret_cast<XovScsiReq *>(r.data());
        // The LUN that is not there is told by the SCSI status, and no capacity is read from its
        // data.
        if (n == 7) {
            EXPECT_EQ(q->scsi_status, 2u) << "no such LUN";
            continue;
        }
        ASSERT_EQ(fc_status(r, XOV_CB_SCSI_PT), 0u) << n;
        // The capacity comes big-endian and is the address of the last block, one less than the
        // count: LUN 300 has 1300 blocks and answers 1299, which is 999 + 300.
        uint32_t last = ((uint32_t)q->data[0] << 24) | ((uint32_t)q->data[1] << 16) | ((uint32_t)q->data[2] << 8) |
                        q->data[3];
        EXPECT_EQ(last, 999u + n) << n;
    }
}

TEST(SimModel, VirtualPortCountsComeFromItsOwnLists)
{
    SimEnv env(fixture("sim-basic.json")); // host 10 counts 3 ports, its virtual port 20 none of its own
    Handle fc;
    for (uint64_t host : {10, 20}) {
        std::vector<uint8_t> rec = record(XOV_CB_PORT, host);
        fc.invoke(XOV_CB_PORT, rec);
        ASSERT_EQ(fc_status(rec, XOV_CB_PORT), 0u);
        // Two 16-bit counts next to each other. A virtual port that borrowed the lists of its
        // physical port would show 3 and 2 for host 20 as well.
        EXPECT_EQ(at<uint16_t>(rec, 8 + 18), host == 10 ? 3 : 0) << host;
        EXPECT_EQ(at<uint16_t>(rec, 8 + 20), host == 10 ? 2 : 0) << host;
    }
    EXPECT_EQ(disc(fc, XOV_CB_DISC_PORT, 20, 0), 9u);
}

TEST(SimState, ChangesOfAnotherProcessAreSeenByTheNextRead)
{
    SimEnv env(fixture("sim-basic.json"));
    const std::string path = env.state_path();
    // Gives -1 when the port or its value is missing. The is_object check has to come first, since
    // value() throws on json that is not an object.
    auto value = [&] {
        const json s = xovsim::state_read(path);
        const json &p = xovsim::state_port(s, 1);
        return p.is_object() ? p.value("v", -1) : -1;
    };
    EXPECT_EQ(value(), -1);
    // The last value of a round alternates between 2 and 3, so it always differs from the one
    // before and a kept, outdated state is noticed. One digit each time keeps the file size equal,
    // so size cannot give the change away.
    for (int round = 0; round < 20; round++) {
        // Two quick updates of the same size: the second may reuse the
        // first file's inode within one clock tick.
        ASSERT_TRUE(in_child([&] {
            xovsim::state_update(path, [&](json &s) { xovsim::state_port(s, 1)["v"] = 1; });
            xovsim::state_update(path, [&](json &s) { xovsim::state_port(s, 1)["v"] = round % 2 == 0 ? 2 : 3; });
            return true;
        }));
        EXPECT_EQ(value(), round % 2 == 0 ? 2 : 3) << round;
    }
}

TEST(SimState, AFileReplacedOrRemovedFromOutsideIsSeen)
{
    SimEnv env(fixture("sim-basic.json"));
    const std::string path = env.state_path();
    xovsim::state_update(path, [](json &s) { xovsim::state_port(s, 1)["v"] = 1; });
    EXPECT_EQ(xovsim::state_port(xovsim::state_read(path), 1)["v"], 1);
    write_file(path, R"({"ports": {"1": {"v": 22}}})");
    EXPECT_EQ(xovsim::state_port(xovsim::state_read(path), 1)["v"], 22);
    unlink(path.c_str());
    // A removed file has to read as an empty object, not as the state kept from the last read.
    EXPECT_EQ(xovsim::state_read(path), json::object());
    xovsim::state_update(path, [](json &s) { xovsim::state_port(s, 2)["w"] = 5; });
    const json s = xovsim::state_read(path);
    EXPECT_TRUE(xovsim::state_port(s, 1).is_null()) << "an update starts from the file as it is";
    EXPECT_EQ(xovsim::state_port(s, 2)["w"], 5);
}

TEST(SimState, AnUnchangedStateIsAnsweredWithoutItsLock)
{
    // A callback of an unchanged state costs a check, not the lock: it is
    // answered while another holder keeps the lock, and a change made under
    // that lock is read once the lock is free.
    SimEnv env(fixture("sim-basic.json"));
    const std::string path = env.state_path();
    xovsim::state_update(path, [](json &s) { xovsim::state_port(s, 1)["v"] = 1; });
    auto value = [&] { return xovsim::state_port(*xovsim::state_snapshot(path), 1)["v"].get<int>(); };
    // This read is needed for more than its value: it makes sure the state is kept before the lock
    // is taken below.
    EXPECT_EQ(value(), 1);

    // Opened without O_CREAT, so the lock file must already exist; the update above has left it
    // there.
    int fd = open((path + ".lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // flock belongs to the open file and not to the process, so a second open of the lock file in
    // this same process has to wait too. No child process is needed.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    // Runs on its own thread, so a read that waits for the lock shows up as a timeout here.
    std::future<int> unchanged = std::async(std::launch::async, value);
    ASSERT_EQ(unchanged.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "waited for the lock";
    EXPECT_EQ(unchanged.get(), 1);

    // Written beside the state and renamed over it, so a reader finds the old file or the new one,
    // never half of one.
    write_file(path + ".next", R"({"ports": {"1": {"v": 2}}})");
    ASSERT_EQ(rename((path + ".next").c_str(), path.c_str()), 0);
    std::future<int> changed = std::async(std::launch::async, value);
    EXPECT_EQ(changed.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "a changed file is read under the lock";
    // Has to come before changed.get(), which would otherwise wait for a lock that this thread
    // still holds.
    flock(fd, LOCK_UN);
    close(fd);
    EXPECT_EQ(changed.get(), 2);
}

TEST(SimState, ABeaconWrittenByAnotherProcessIsAnswered)
{
    SimEnv env(fixture("sim-basic.json"));
    // Sends one beacon request and returns the first four data bytes as the callback left them,
    // which for a read is the current value.
    auto beacon = [](const Handle &fc, uint32_t op, uint32_t v) {
        std::vector<uint8_t> rec = record(XOV_CB_BEACON, 10);
        auto *r = reinterpret_cast<XovBeaconReq *>(rec.data());
        r->operation = op;
        memcpy(r->data, &v, 4);
        EXPECT_EQ(fc.invoke(XOV_CB_BEACON, rec), 0);
        r = reinterpret_cast<XovBeaconReq *>(rec.data());
        EXPECT_EQ(r->status, 0u);
        uint32_t out;
        memcpy(&out, r->data, 4);
        return out;
    };
    Handle fc;
    uint32_t was = beacon(fc, XOV_BEACON_OP_READ, 0);
    // Both values are counted from the one read first, so each differs from what fc last saw and a
    // kept answer would be noticed.
    for (uint32_t v : {was + 5, was + 6}) {
        ASSERT_TRUE(in_child([&] {
            Handle other;
            beacon(other, XOV_BEACON_OP_WRITE, v);
            // Expectations that fail in the child are not seen by the parent's test run, so they
            // are turned into the exit status that in_child checks.
            return !::testing::Test::HasFailure();
        }));
        EXPECT_EQ(beacon(fc, XOV_BEACON_OP_READ, 0), v);
    }
}

TEST(SimState, AnUpdateThatChangesNothingLeavesTheFile)
{
    SimEnv env(fixture("sim-basic.json"));
    const std::string path = env.state_path();
    struct stat st;
    xovsim::state_update(path, [](json &) {});
    EXPECT_NE(stat(path.c_str(), &st), 0) << "no file for an empty state";
    xovsim::state_update(path, [](json &s) { xovsim::state_port(s, 3)["beacon"] = 1; });
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The inode number stands for the written file: an update that writes puts a new file in its
    // place, so an equal number means that nothing was written.
    const ino_t written = st.st_ino;
    xovsim::state_update(path, [](json &s) { xovsim::state_port(s, 3)["beacon"] = 1; });
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, written) << "the same value again is no change";
    xovsim::state_update(path, [](json &s) { xovsim::state_port(s, 3)["beacon"] = 2; });
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_ino, written);
    const json now = xovsim::state_read(path);
    EXPECT_EQ(xovsim::state_port(now, 3)["beacon"], 2);
}
