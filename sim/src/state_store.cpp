// State file of the simulated driver (state_store.h): flock on
// "<state>.lock", atomic replacement through "<state>.tmp.<pid>.<n>", a
// 64-bit generation word at the start of the lock file. The file is not
// synced to the disk: it has to survive a restart of the processes, not of
// the machine, and a sync per change made a loaded machine's refreshes wait.
// A read that finds the state unchanged costs one stat of the state file
// and a load of the generation word through a shared mapping of the lock
// file; only a change takes the lock and reads the file.
#include "state_store.h"

#include "flash_content.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace xovsim {
namespace {

using json = nlohmann::json;

// Holds flock on the lock file beside the state file for one scope.
class StateLock {
public:
    StateLock(const std::string &state_path, int op)
    {
        std::string lock_path = state_path + ".lock";
        fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw std::runtime_error("cannot open " + lock_path + ": " + strerror(errno));
        while (flock(fd_, op) != 0) {
            if (errno != EINTR) {
                int e = errno;
                close(fd_);
                throw std::runtime_error("cannot lock " + lock_path + ": " + strerror(e));
            }
        }
    }
    ~StateLock()
    {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
    StateLock(const StateLock &) = delete;
    StateLock &operator=(const StateLock &) = delete;

    int fd() const { return fd_; }

    uint64_t generation() const
    {
        uint64_t g = 0;
        if (pread(fd_, &g, sizeof g, 0) != (ssize_t)sizeof g)
            return 0;
        return g;
    }

    // Under the exclusive lock only. A word that cannot be written leaves
    // the file's identity and times to tell the change.
    void count_generation()
    {
        uint64_t g = generation() + 1;
        ssize_t n = pwrite(fd_, &g, sizeof g, 0);
        (void)n;
    }

private:
    int fd_ = -1;
};

// No file yet is an empty state; one that is not a regular file (a FIFO
// would hold the driver) or cannot be read is refused, not taken as empty
// and then written over.
json read_unlocked(const std::string &path)
{
    const std::string text = read_regular_file(path, "state file ", UINT64_MAX, true);
    if (text.empty())
        return json::object();
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        throw std::runtime_error("state file " + path + " is not a JSON object");
    return j;
}

void write_unlocked(const std::string &path, const json &state)
{
    static std::atomic<unsigned> serial{0};
    std::string tmp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(serial++);
    std::string text = state.dump(1) + "\n";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + tmp + ": " + strerror(errno));
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int e = errno;
            close(fd);
            unlink(tmp.c_str());
            throw std::runtime_error("cannot write " + tmp + ": " + strerror(e));
        }
        done += (size_t)n;
    }
    close(fd);
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        unlink(tmp.c_str());
        throw std::runtime_error("cannot rename " + tmp + ": " + strerror(e));
    }
}

// What tells one content of the state file from another.
struct Stamp {
    bool present = false;
    uint64_t generation = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {}, ctime = {};

    bool operator==(const Stamp &o) const
    {
        return present == o.present && generation == o.generation && dev == o.dev && ino == o.ino &&
               size == o.size && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

Stamp stamp_with(const std::string &path, uint64_t generation)
{
    Stamp s;
    s.generation = generation;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return s;
    s.present = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

Stamp stamp_of(const std::string &path, const StateLock &lock) { return stamp_with(path, lock.generation()); }

// The generation word of a lock file, mapped shared so that a check reads
// it without a system call. The lock file is never truncated, so the page
// stays backed once the word is there.
class GenerationMap {
public:
    // Maps the word of the lock file held open by `lock` (any lock held);
    // null when it cannot.
    static std::shared_ptr<const GenerationMap> of(const StateLock &lock)
    {
        struct stat st;
        if (fstat(lock.fd(), &st) != 0)
            return nullptr;
        // A new lock file is empty: a word of 0 is the generation it has.
        if (st.st_size < (off_t)sizeof(uint64_t) && ftruncate(lock.fd(), sizeof(uint64_t)) != 0)
            return nullptr;
        void *p = mmap(nullptr, sizeof(uint64_t), PROT_READ, MAP_SHARED, lock.fd(), 0);
        if (p == MAP_FAILED)
            return nullptr;
        return std::shared_ptr<const GenerationMap>(new GenerationMap(p, st.st_dev, st.st_ino));
    }
    ~GenerationMap() { munmap(word_, sizeof(uint64_t)); }
    GenerationMap(const GenerationMap &) = delete;
    GenerationMap &operator=(const GenerationMap &) = delete;

    uint64_t generation() const { return __atomic_load_n(static_cast<const uint64_t *>(word_), __ATOMIC_ACQUIRE); }

    // Whether `lock` holds the same file, so the map may be kept.
    bool maps(const StateLock &lock) const
    {
        struct stat st;
        return fstat(lock.fd(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
    }

private:
    GenerationMap(void *word, dev_t dev, ino_t ino) : word_(word), dev_(dev), ino_(ino) {}
    void *word_;
    dev_t dev_;
    ino_t ino_;
};

// The state this process read or wrote last, and the mapped generation
// word of its lock file.
struct Cache {
    std::mutex mutex;
    std::string path;
    Stamp stamp;
    std::shared_ptr<const json> state;
    std::shared_ptr<const GenerationMap> generation;
};

Cache &cache()
{
    static Cache c;
    return c;
}

// Keeps what was read or written under the held lock (c.mutex held).
void remember(Cache &c, const std::string &path, const Stamp &stamp, std::shared_ptr<const json> state,
              const StateLock &lock)
{
    if (c.path != path || !c.generation || !c.generation->maps(lock))
        c.generation = GenerationMap::of(lock);
    c.path = path;
    c.stamp = stamp;
    c.state = std::move(state);
}

// The cached state when the file and the generation word are as they
// were when it was read; null otherwise. No lock: a writer replaces the
// file before it counts the word, and both under its exclusive lock, so a
// stamp taken in the middle of an update differs from either side's.
std::shared_ptr<const json> unchanged(const std::string &path)
{
    Cache &c = cache();
    std::shared_ptr<const json> state;
    std::shared_ptr<const GenerationMap> generation;
    Stamp was;
    {
        std::lock_guard<std::mutex> g(c.mutex);
        if (!c.state || !c.generation || c.path != path)
            return nullptr;
        state = c.state;
        generation = c.generation;
        was = c.stamp;
    }
    if (!(stamp_with(path, generation->generation()) == was))
        return nullptr;
    return state;
}

// The state under the held lock: the cached one while the file has not
// changed, else read again.
std::shared_ptr<const json> read_cached(const std::string &path, const StateLock &lock)
{
    Stamp now = stamp_of(path, lock);
    Cache &c = cache();
    {
        std::lock_guard<std::mutex> g(c.mutex);
        if (c.state && c.path == path && c.stamp == now)
            return c.state;
    }
    auto state = std::make_shared<const json>(read_unlocked(path));
    std::lock_guard<std::mutex> g(c.mutex);
    remember(c, path, now, state, lock);
    return state;
}

const json &null_json()
{
    static const json n;
    return n;
}

} // namespace

std::string state_path_for(const std::string &description_path)
{
    const char *env = getenv("XOV_SIM_STATE");
    if (env != nullptr && env[0] != '\0')
        return env;
    return description_path + ".state";
}

std::shared_ptr<const json> state_snapshot(const std::string &state_path)
{
    if (std::shared_ptr<const json> state = unchanged(state_path))
        return state;
    StateLock lock(state_path, LOCK_SH);
    return read_cached(state_path, lock);
}

json state_read(const std::string &state_path)
{
    return *state_snapshot(state_path);
}

void state_update(const std::string &state_path, const std::function<void(json &)> &change)
{
    StateLock lock(state_path, LOCK_EX);
    std::shared_ptr<const json> before = read_cached(state_path, lock);
    json state = *before;
    change(state);
    if (state == *before)
        return; // nothing changed: the file stays as it is
    write_unlocked(state_path, state);
    lock.count_generation();
    auto written = std::make_shared<const json>(std::move(state));
    Stamp now = stamp_of(state_path, lock);
    Cache &c = cache();
    std::lock_guard<std::mutex> g(c.mutex);
    remember(c, state_path, now, std::move(written), lock);
}

json &state_adapter(json &state, const std::string &adapter_key)
{
    json &a = state["adapters"][adapter_key];
    if (a.is_null())
        a = json::object();
    return a;
}

json &state_port(json &state, uint64_t host_no)
{
    json &p = state["ports"][std::to_string(host_no)];
    if (p.is_null())
        p = json::object();
    return p;
}

const json &state_adapter(const json &state, const std::string &adapter_key)
{
    auto a = state.find("adapters");
    if (a == state.end() || !a->is_object())
        return null_json();
    auto it = a->find(adapter_key);
    return it == a->end() ? null_json() : *it;
}

const json &state_port(const json &state, uint64_t host_no)
{
    auto p = state.find("ports");
    if (p == state.end() || !p->is_object())
        return null_json();
    auto it = p->find(std::to_string(host_no));
    return it == p->end() ? null_json() : *it;
}

} // namespace xovsim
