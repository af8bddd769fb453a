// State file of the simulated driver (state_store.h): flock on
// "<state>.lock", atomic replacement through "<state>.tmp.<pid>.<n>".
#include "state_store.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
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

private:
    int fd_ = -1;
};

json read_unlocked(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        return json::object();
    std::stringstream ss;
    ss << in.rdbuf();
    if (ss.str().empty())
        return json::object();
    json j = json::parse(ss.str(), nullptr, false);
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
    fsync(fd);
    close(fd);
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        unlink(tmp.c_str());
        throw std::runtime_error("cannot rename " + tmp + ": " + strerror(e));
    }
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

json state_read(const std::string &state_path)
{
    StateLock lock(state_path, LOCK_SH);
    return read_unlocked(state_path);
}

void state_update(const std::string &state_path, const std::function<void(json &)> &change)
{
    StateLock lock(state_path, LOCK_EX);
    json state = read_unlocked(state_path);
    change(state);
    write_unlocked(state_path, state);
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
