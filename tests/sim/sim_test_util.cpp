// Helpers of the simulated-driver tests (sim_test_util.h).
#include "sim_test_util.h"

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace simtest {

// Gives the tests their surroundings: fixture files, a temporary directory, the environment
// variables the simulated driver is steered by, and handles opened with a complete API signature.
// SimEnv has to exist before a Handle is opened, since the handle is meant to find the description
// through the environment. That environment belongs to the whole process, so two SimEnv objects
// alive at once would share it and the later one would win.
std::string fixture_path(const std::string &name)
{
    return std::string(FCM_FIXTURES) + "/" + name;
}

// A missing fixture reads as empty text, which json::parse rejects with an exception, so a wrong
// name fails the test here.
json fixture(const std::string &name)
{
    return json::parse(read_file(fixture_path(name)));
}

TempDir::TempDir()
{
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && base[0] ? base : "/tmp") + "/sim_tests.XXXXXX";
    // mkdtemp writes the final name into its argument, so it gets a writable copy; the string's
    // iterators leave out the terminating zero, which is added by hand.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir()
{
    // FTW_DEPTH visits the contents before their directory, as remove only deletes an empty one.
    // FTW_PHYS doesn't follow symbolic links, so a link is removed and its target left alone.
    nftw(
        path_.c_str(),
        [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

SimEnv::SimEnv(const json &description)
{
    rewrite(description);
    write_file(dir_.file("sim-blob.bin"), read_file(fixture_path("sim-blob.bin")));
    setenv("XOV_SIM_ADAPTERS", description_path().c_str(), 1);
    // Variables set by an earlier test in the same process would still be there, so tracing and
    // journalling start switched off for each SimEnv.
    unsetenv("XOV_SIM_STATE");
    unsetenv("XOV_SIM_TRACE");
    unsetenv("XOV_SIM_JOURNAL");
}

void SimEnv::rewrite(const json &description)
{
    write_file(description_path(), description.dump(2));
}

void SimEnv::enable_trace() const
{
    setenv("XOV_SIM_TRACE", trace_path().c_str(), 1);
}

void SimEnv::enable_journal() const
{
    setenv("XOV_SIM_JOURNAL", "1", 1);
}

namespace {

Signature make_signature(const char *name, uint32_t first, uint32_t count, uint32_t (*size)(uint64_t), bool fc)
{
    Signature s;
    s.sig.version = XOV_SIGNATURE_VERSION;
    snprintf(s.sig.name, sizeof s.sig.name, "%s", name);
    snprintf(s.sig.vendor, sizeof s.sig.vendor, "%s", XOV_SIGNATURE_VENDOR);
    s.sig.numCallbacks = count;
    s.table.resize(count);
    for (uint32_t i = 0; i < count; i++) {
        vmk_MgmtCallbackInfo &cb = s.table[i];
        memset(&cb, 0, sizeof cb);
        cb.location = 1;
        cb.synchronous = 1;
        cb.numParms = 1;
        cb.callbackId = first + i;
        cb.parmSizes[0] = size(first + i);
        // Only the FC host count is declared as input; the fc flag keeps a CNA id with the same
        // number from being treated that way.
        cb.parmTypes[0] = (fc && first + i == XOV_CB_HOST_COUNT) ? VMK_MGMT_PARM_IN : VMK_MGMT_PARM_INOUT;
    }
    // The pointer can only be set once the table has its final size. Copies repeat this in the
    // copy constructor, as a copied pointer would still refer to the source's table.
    s.fix();
    return s;
}

uint32_t fc_size(uint64_t id) { return xov_fc_record_size(id); }
uint32_t cna_size(uint64_t id) { return xov_cna_record_size(id); }

} // namespace

Signature fc_signature()
{
    return make_signature(XOV_FC_SIGNATURE_NAME, XOV_FC_FIRST_CB, XOV_FC_NUM_CB, fc_size, true);
}

Signature cna_signature()
{
    return make_signature(XOV_CNA_SIGNATURE_NAME, XOV_CNA_FIRST_CB, XOV_CNA_NUM_CB, cna_size, false);
}

Handle::Handle(bool cna) : cna_(cna), s_(cna ? cna_signature() : fc_signature())
{
    // The signature is a member, so it and its callback table live as long as the handle. After a
    // failed open h_ is null, which keeps the destructor from closing it, and init_result gives
    // the error.
    rc_ = vmk_MgmtUserInit(&s_.sig, cna ? XOV_CNA_COOKIE : XOV_FC_COOKIE, &h_);
    if (rc_ != 0)
        h_ = nullptr;
}

Handle::~Handle()
{
    if (h_ != nullptr)
        vmk_MgmtUserDestroy(h_);
}

// The buffer is passed without its length, so it must have the full size declared for this id;
// record creates it that way.
int Handle::invoke(uint64_t id, std::vector<uint8_t> &rec) const
{
    return vmk_MgmtUserCallbackInvokeInt(h_, 0, id, 1, rec.data());
}

std::vector<uint8_t> record(uint64_t id, uint64_t host_no, bool cna)
{
    std::vector<uint8_t> rec(cna ? xov_cna_record_size(id) : xov_fc_record_size(id), 0);
    memcpy(rec.data(), &host_no, 8);
    return rec;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string l;
    // A final newline adds no empty line: "a\n" gives one element, while "a\n\n" gives "a" and an
    // empty string.
    while (std::getline(ss, l))
        out.push_back(l);
    return out;
}

} // namespace simtest
