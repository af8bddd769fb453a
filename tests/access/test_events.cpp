// Event database and event thread against the simulated driver
// (tests/fixtures/access-events-basic.json): instance 0 is a port whose
// host number is above 32 bits (0x100000002), 1 its virtual port (host 9),
// 2 a second port (host 3). Events are injected through the sim's state
// file; the event thread polls every 15 ms with the sleeps shortened.
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>

#include "fcm/seams.h"
#include "lib_sim_fixture.h"

using nlohmann::json;

namespace {

const uint64_t kHost0 = 0x100000002ull;

uint32_t u32_at(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

class EventsTest : public LibSimFixture {
protected:
    void SetUp() override
    {
        LibSimFixture::SetUp();
        use(fixture("access-events-basic.json"));
    }

    void inject(uint64_t host, const json &events)
    {
        change_state([&](json &s) {
            json &q = s["ports"][std::to_string(host)]["events"];
            for (const auto &e : events)
                q.push_back(e);
        });
    }

    // Waits (up to 5 seconds) until SDGetAen returns events for the handle.
    static std::vector<uint32_t> wait_events(uint32_t handle, uint32_t size = 1024)
    {
        std::vector<uint32_t> rec(size / 4 + 4, 0);
        for (int i = 0; i < 500; i++) {
            uint32_t n = 0;
            EXPECT_EQ(SDGetAen(handle, rec.data(), size, &n), 0u);
            if (n != 0) {
                std::vector<uint32_t> types;
                for (uint32_t k = 0; k < n; k++)
                    types.push_back(rec[4 * k]);
                return types;
            }
            usleep(10000);
        }
        return {};
    }

    static uint32_t aen_count(uint32_t handle, std::vector<uint32_t> *types = nullptr, uint32_t size = 1024)
    {
        std::vector<uint32_t> rec(size / 4 + 4, 0);
        uint32_t n = 0;
        EXPECT_EQ(SDGetAen(handle, rec.data(), size, &n), 0u);
        if (types != nullptr)
            for (uint32_t k = 0; k < n; k++)
                types->push_back(rec[4 * k]);
        return n;
    }

    // Slot words and queue blocks of the event file, written directly.
    void write_file_with_owners(const std::vector<uint32_t> &owners)
    {
        std::vector<uint8_t> img(XOV_EVENT_FILE_SIZE, 0);
        for (size_t i = 0; i < owners.size(); i++) {
            uint32_t w = XOV_SLOT_RECEIVES | XOV_SLOT_TAKEN;
            memcpy(&img[4 * i], &w, 4);
            memcpy(&img[XOV_EVQ_FIRST + i * XOV_EVQ_BLOCK_SIZE + 16388], &owners[i], 4);
        }
        std::ofstream(event_file(), std::ios::binary).write(reinterpret_cast<char *>(img.data()), img.size());
    }

    std::vector<uint8_t> file_bytes() { std::string s = read_file(event_file()); return {s.begin(), s.end()}; }

    static XovEvent event(uint32_t code, uint32_t host)
    {
        XovEvent ev = {};
        ev.code = code;
        ev.host_no = host;
        return ev;
    }
};

TEST_F(EventsTest, LoadOpensTheDatabaseOnceAndUnloadFreesTheSlot)
{
    uint32_t h = open_port(0);
    ASSERT_NE(api_shared_data, nullptr);
    EXPECT_EQ(api_library_instance, 0);
    EXPECT_NE(xovfcapi_ev_thread_id, 0u);
    struct stat st;
    ASSERT_EQ(lstat(event_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, (off_t)XOV_EVENT_FILE_SIZE);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(u32_at(api_shared_data), 0x5u);

    // A second open hands back the same descriptor and starts no thread.
    pthread_t tid = xovfcapi_ev_thread_id;
    int32_t fd = -1;
    EXPECT_EQ(xovfcapi_open_database(&fd), 0u);
    EXPECT_EQ(fd, api_shm_fildes);
    EXPECT_EQ(xovfcapi_ev_thread_id, tid);

    EXPECT_EQ(SDCloseDevice(h), 0u); // last close unloads
    EXPECT_EQ(api_shared_data, nullptr);
    EXPECT_EQ(api_shm_fildes, -1);
    EXPECT_EQ(xovfcapi_ev_thread_id, 0u);
    EXPECT_EQ(api_library_instance, 255);
    EXPECT_EQ(u32_at(file_bytes().data()), 0u);
}

TEST_F(EventsTest, EnabledPortEventsArePolledQueuedAndFetchedOnce)
{
    uint32_t h = open_port(0);
    uint32_t h3 = open_port(2);
    uint32_t n = 0;
    uint32_t rec[8];
    EXPECT_EQ(SDGetAen(h, rec, sizeof rec, &n), 0x20000073u); // not enabled
    ASSERT_EQ(SDEnableAen(h), 0u);
    EXPECT_EQ(state()["ports"][std::to_string(kHost0)]["events_registered"], true);

    inject(kHost0, {{{"code", "0x8015"}, {"data", "01 02 03 00"}}, "0x8014", "0x9999", "0x8010"});
    inject(3, {"0x8011"});
    std::vector<uint32_t> types = wait_events(h);
    // An unknown code takes its record but leaves it unwritten (0 here).
    EXPECT_EQ(types, (std::vector<uint32_t>{5, 6, 0, 1}));
    usleep(100000); // several more polling rounds
    EXPECT_EQ(aen_count(h), 0u);
    EXPECT_TRUE(state()["ports"][std::to_string(kHost0)]["events"].empty());

    // The other port was never enabled: never polled, never readable.
    EXPECT_EQ(count_calls(3, XOV_CB_EVENT_GET), 0);
    EXPECT_EQ(SDGetAen(h3, rec, sizeof rec, &n), 0x20000073u);

    // Disabled again: no driver call, and reading is refused.
    int regs = count_calls(kHost0, XOV_CB_EVENT_REG);
    ASSERT_EQ(SDDisableAen(h), 0u);
    EXPECT_EQ(count_calls(kHost0, XOV_CB_EVENT_REG), regs);
    EXPECT_EQ(SDGetAen(h, rec, sizeof rec, &n), 0x20000073u);
    EXPECT_EQ(SDGetAen(77, rec, sizeof rec, &n), 0x20000065u);
    EXPECT_EQ(SDEnableAen(77), 0x20000065u);
}

// The polling rounds run beside every operation, as often as the scheduler
// lets them: they leave a standing clock (FCM_CLOCK) standing, so that it
// moves only with the waits of the calls a test makes. The rounds run
// meanwhile: an injected event is fetched.
TEST_F(EventsTest, PollingRoundsLeaveAStandingClockStanding)
{
    struct StandingClock {
        StandingClock() { setenv("FCM_CLOCK", "1700000000", 1); }
        ~StandingClock() { unsetenv("FCM_CLOCK"); }
    } clock;
    uint32_t h = open_port(0);
    ASSERT_EQ(SDEnableAen(h), 0u);
    inject(kHost0, {"0x8014"});
    EXPECT_EQ(wait_events(h), std::vector<uint32_t>{6});
    usleep(20000); // more rounds
    EXPECT_EQ(fcm::now(), (time_t)1700000000);
}

TEST_F(EventsTest, FailedRegistrationIsTranslated)
{
    use(with_fault(fixture("access-events-basic.json"), {{"id", 35}, {"status", 27}}));
    uint32_t h = open_port(0);
    EXPECT_EQ(SDEnableAen(h), 0x20000066u);
    uint32_t n, rec[4];
    EXPECT_EQ(SDGetAen(h, rec, sizeof rec, &n), 0x20000073u);
}

TEST_F(EventsTest, ReadTakesOnlyWhatTheCallerHoldsAndMatchesTheLow32BitsOfTheHost)
{
    uint32_t h = open_port(0);
    ASSERT_EQ(SDEnableAen(h), 0u);
    {
        // Queued as the thread would, under the event semaphore.
        ASSERT_EQ(xovfcapi_sem_wait(api_dbupdate_sem_id), 0);
        const uint32_t codes[] = {0x8010, 0x8011, 0x8012, 0x8013, 0x8060};
        for (uint32_t c : codes) {
            XovEvent ev = event(c, 2);
            xovfcapi_add_portev_to_shared_mem(&ev);
        }
        XovEvent other = event(0x8080, 3);
        xovfcapi_add_portev_to_shared_mem(&other);
        for (int i = 0; i < 70; i++) {
            XovEvent ev = event(0x8080, 2);
            xovfcapi_add_portev_to_shared_mem(&ev);
        }
        xovfcapi_sem_signal(api_dbupdate_sem_id);
    }
    std::vector<uint32_t> types;
    EXPECT_EQ(aen_count(h, &types, 32), 2u); // room for two records
    EXPECT_EQ(types, (std::vector<uint32_t>{1, 2}));
    types.clear();
    EXPECT_EQ(aen_count(h, &types, 4096), 64u); // at most 64 per call
    EXPECT_EQ(std::vector<uint32_t>(types.begin(), types.begin() + 4), (std::vector<uint32_t>{3, 4, 7, 8}));
    EXPECT_EQ(aen_count(h, nullptr, 4096), 9u);
    EXPECT_EQ(aen_count(h, nullptr, 4096), 0u);
    uint32_t n = 7;
    EXPECT_EQ(SDGetAen(h, nullptr, 0, &n), 0u);
    EXPECT_EQ(n, 0u);

    // The event of host 3 is still in place.
    XovPdb *p3 = xovfcapi_get_pdb_from_user_instance(2);
    uint8_t out[1024];
    uint32_t cnt = 64;
    xovfcapi_empty_sh_portevq(api_library_instance, p3, out, &cnt);
    EXPECT_EQ(cnt, 1u);
}

TEST_F(EventsTest, FullQueueOverwritesTheOldestAndBadIndicesAreRepaired)
{
    open_port(0);
    ASSERT_NE(api_shared_data, nullptr);
    uint8_t *q = api_shared_data + XOV_EVQ_FIRST + api_library_instance * XOV_EVQ_BLOCK_SIZE;
    for (uint32_t i = 0; i < 1024; i++) {
        XovEvent ev = event(0x8010 + (i & 1), 2);
        xovfcapi_add_portev_to_shared_mem(&ev);
    }
    uint16_t wi;
    memcpy(&wi, q + 16386, 2);
    EXPECT_EQ(wi, 1024);
    XovEvent last = event(0x8080, 2);
    xovfcapi_add_portev_to_shared_mem(&last);
    memcpy(&wi, q + 16386, 2);
    EXPECT_EQ(wi, 1);
    EXPECT_EQ(u32_at(q), 0x8080u);

    // Indices from a damaged file are never used as they stand.
    memset(q, 0, 16384);
    uint16_t bad = 60000;
    memcpy(q + 16384, &bad, 2);
    memcpy(q + 16386, &bad, 2);
    xovfcapi_add_portev_to_shared_mem(&last);
    memcpy(&wi, q + 16386, 2);
    EXPECT_EQ(wi, 1);
    uint8_t out[1024];
    uint32_t cnt = 64;
    xovfcapi_empty_sh_portevq(api_library_instance, xovfcapi_get_pdb_from_user_instance(0), out, &cnt);
    EXPECT_EQ(cnt, 1u);
}

TEST_F(EventsTest, TwoProcessesEachFetchAnInjectedEventOnce)
{
    int up[2], go[2], result[2];
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(result), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint32_t h = 0, out[3] = {99, 99, 99};
        char c;
        if (SDOpenDevice(0, &h) == 0 && SDEnableAen(h) == 0 && write(up[1], "R", 1) == 1 &&
            read(go[0], &c, 1) == 1) {
            std::vector<uint32_t> types = wait_events(h);
            out[0] = (uint32_t)types.size();
            out[1] = types.empty() ? 0 : types[0];
            usleep(100000);
            out[2] = aen_count(h);
        }
        (void)!write(result[1], out, sizeof out);
        unload();
        _exit(0);
    }
    uint32_t h = open_port(0);
    ASSERT_EQ(SDEnableAen(h), 0u);
    char c;
    ASSERT_EQ(read(up[0], &c, 1), 1);
    EXPECT_NE(u32_at(api_shared_data + 4), 0u); // the child holds slot 1
    inject(kHost0, {"0x8012"});
    ASSERT_EQ(write(go[1], "G", 1), 1);

    std::vector<uint32_t> types = wait_events(h);
    EXPECT_EQ(types, (std::vector<uint32_t>{3}));
    uint32_t out[3] = {};
    ASSERT_EQ(read(result[0], out, sizeof out), (ssize_t)sizeof out);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 3u);
    EXPECT_EQ(out[2], 0u);
    usleep(100000);
    EXPECT_EQ(aen_count(h), 0u);
    int st = 0;
    waitpid(child, &st, 0);
    EXPECT_TRUE(WIFEXITED(st));
}

TEST_F(EventsTest, SlotOfAKilledProcessIsReclaimedAndLiveSlotsAreKept)
{
    // Slots 0-6 belong to this (running) process; a child takes slot 7 and
    // is killed without unloading.
    write_file_with_owners(std::vector<uint32_t>(7, (uint32_t)getpid()));
    int up[2];
    ASSERT_EQ(pipe(up), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint32_t h = 0;
        char c = SDOpenDevice(0, &h) == 0 && api_library_instance == 7 ? 'R' : 'F';
        (void)!write(up[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(up[0], &c, 1), 1);
    ASSERT_EQ(c, 'R');
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::vector<uint8_t> img = file_bytes();
    EXPECT_EQ(u32_at(&img[28]), 0x5u);
    EXPECT_EQ(u32_at(&img[XOV_EVQ_FIRST + 7 * XOV_EVQ_BLOCK_SIZE + 16388]), (uint32_t)child);

    open_port(0);
    EXPECT_EQ(api_library_instance, 7);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(u32_at(api_shared_data + 4 * i), 0x5u) << i;
    EXPECT_EQ(u32_at(api_shared_data + XOV_EVQ_FIRST + 7 * XOV_EVQ_BLOCK_SIZE + 16388), (uint32_t)getpid());
}

TEST_F(EventsTest, AllSlotsLiveLeavesTheLoadWithoutEvents)
{
    write_file_with_owners(std::vector<uint32_t>(8, (uint32_t)getpid()));
    uint32_t h = open_port(0);
    EXPECT_EQ(api_shared_data, nullptr);
    EXPECT_EQ(xovfcapi_ev_thread_id, 0u);
    EXPECT_EQ(u32_at(file_bytes().data()), 0x5u); // nobody's slot was taken
    // Without the database, reading answers no events and touches nothing.
    ASSERT_EQ(SDEnableAen(h), 0u);
    uint32_t n = 5, rec[4];
    EXPECT_EQ(SDGetAen(h, rec, sizeof rec, &n), 0u);
    EXPECT_EQ(n, 0u);
}

TEST_F(EventsTest, AnEventFileThatIsNotOursIsNotUsed)
{
    std::string other = dir_ + "/other";
    std::ofstream(other) << "keep";
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"symlink", [&] { ASSERT_EQ(symlink(other.c_str(), event_file().c_str()), 0); }},
        {"directory", [&] { ASSERT_EQ(mkdir(event_file().c_str(), 0755), 0); }},
        {"too large", [&] { ASSERT_EQ(truncate((std::ofstream(event_file()), event_file()).c_str(), 300000), 0); }},
    };
    for (const Case &c : cases) {
        (void)!system(("rm -rf '" + event_file() + "'").c_str());
        c.make();
        uint32_t h = open_port(0);
        EXPECT_EQ(api_shared_data, nullptr) << c.name;
        EXPECT_EQ(xovfcapi_ev_thread_id, 0u) << c.name;
        EXPECT_EQ(SDCloseDevice(h), 0u);
    }
    EXPECT_EQ(read_file(other), "keep");
}

TEST_F(EventsTest, AShortFileOfAnOlderVersionIsGrownWithItsBytesKept)
{
    std::string old(100000, '\0');
    for (size_t i = 32; i < old.size(); i++)
        old[i] = (char)(i % 251);
    std::ofstream(event_file(), std::ios::binary) << old;
    open_port(0);
    ASSERT_NE(api_shared_data, nullptr);
    std::vector<uint8_t> img = file_bytes();
    ASSERT_EQ(img.size(), XOV_EVENT_FILE_SIZE);
    // Slot 0 was claimed (its queue block zeroed); the other blocks kept
    // what the old file held.
    size_t q1 = XOV_EVQ_FIRST + XOV_EVQ_BLOCK_SIZE;
    for (size_t i = q1; i < old.size(); i += 997)
        ASSERT_EQ(img[i], (uint8_t)old[i]) << i;
    EXPECT_EQ(img[150000], 0);
}

TEST_F(EventsTest, WithoutTheDatabaseReadsAnswerNoEvents)
{
    rmdir((dir_ + "/tmp").c_str());
    uint32_t h = open_port(0);
    EXPECT_EQ(api_shared_data, nullptr);
    ASSERT_EQ(SDEnableAen(h), 0u);
    uint32_t n = 3, rec[4];
    EXPECT_EQ(SDGetAen(h, rec, sizeof rec, &n), 0u);
    EXPECT_EQ(n, 0u);
}

} // namespace
