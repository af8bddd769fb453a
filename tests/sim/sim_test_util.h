// Helpers of the simulated-driver tests: a temporary directory with a
// description written into it, the two API signatures as the access
// library declares them, handles and raw record access.
#pragma once

#include "vmkmgmt_user.h"
#include "xov_driver.h"

#include <nlohmann/json.hpp>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace simtest {

using json = nlohmann::json;

// The fixture file tests/fixtures/<name> parsed.
json fixture(const std::string &name);
std::string fixture_path(const std::string &name);

// A fresh temporary directory, removed with its files at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &text);

// Sets the sim's environment for one test: XOV_SIM_ADAPTERS to a
// description written into the temp dir, XOV_SIM_STATE, XOV_SIM_TRACE and
// XOV_SIM_JOURNAL unset. Restores nothing (each test sets what it needs).
class SimEnv {
public:
    explicit SimEnv(const json &description);
    void rewrite(const json &description); // same path, new content
    std::string description_path() const { return dir_.file("desc.json"); }
    std::string state_path() const { return description_path() + ".state"; }
    std::string trace_path() const { return dir_.file("trace.txt"); }
    void enable_trace() const;
    void enable_journal() const; // at the next open
    const TempDir &dir() const { return dir_; }

private:
    TempDir dir_;
};

// An API signature with its callback table, built as the access library's.
struct Signature {
    vmk_MgmtApiSignature sig{};
    std::vector<vmk_MgmtCallbackInfo> table;
    Signature(const Signature &o) : sig(o.sig), table(o.table) { sig.callbacks = table.data(); }
    Signature() = default;
    void fix() { sig.callbacks = table.data(); }
};
Signature fc_signature();
Signature cna_signature();

// An open handle, destroyed at scope end.
class Handle {
public:
    explicit Handle(bool cna = false);
    ~Handle();
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    int init_result() const { return rc_; }
    vmk_MgmtUserHandle get() const { return h_; }
    // Sends callback id with the record; returns the transport result.
    int invoke(uint64_t id, std::vector<uint8_t> &rec) const;

private:
    bool cna_;
    Signature s_;
    vmk_MgmtUserHandle h_ = nullptr;
    int rc_ = -1;
};

// A zeroed record of the FC (or CNA) size of id, host number in bytes 0-7.
std::vector<uint8_t> record(uint64_t id, uint64_t host_no, bool cna = false);

template <typename T>
T at(const std::vector<uint8_t> &rec, size_t off)
{
    T v;
    memcpy(&v, rec.data() + off, sizeof v);
    return v;
}

inline uint32_t fc_status(const std::vector<uint8_t> &rec, uint64_t id)
{
    return at<uint32_t>(rec, xov_fc_status_offset(id));
}

inline std::string text_at(const std::vector<uint8_t> &rec, size_t off, size_t width)
{
    return std::string(reinterpret_cast<const char *>(rec.data() + off), strnlen(reinterpret_cast<const char *>(rec.data() + off), width));
}

std::vector<std::string> lines(const std::string &text);

} // namespace simtest
