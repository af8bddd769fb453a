// Entry points of the simulated FC driver (xovsim.h): the two registered
// signatures, the description re-read at every open (parsed into the model
// only when it changed, and a refused one not parsed again while it stays
// the same), fault injection, the call trace, and the dispatch
// of each callback to its answer.
#include "xovsim.h"

#include "call_trace.h"
#include "cna_callbacks.h"
#include "faults.h"
#include "fc_callbacks.h"
#include "fc_flash.h"
#include "fc_image_sets.h"
#include "flash_image.h"
#include "sim_model.h"

#include "fcm/seams.h"
#include "xov_driver.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace xovsim {
namespace {

std::mutex g_mutex;
std::shared_ptr<const Description> g_desc; // the description of the last open

// The description refused last (its identity) and why.
std::string g_refused_identity, g_refused_why;

// Signature name -> FC (false) or CNA (true); false return for others.
bool signature_kind(const char *name, bool *cna)
{
    if (name == nullptr)
        return false;
    if (strcmp(name, XOV_FC_SIGNATURE_NAME) == 0) {
        *cna = false;
        return true;
    }
    if (strcmp(name, XOV_CNA_SIGNATURE_NAME) == 0) {
        *cna = true;
        return true;
    }
    return false;
}

std::shared_ptr<const Description> reload()
{
    DescriptionFile file = read_description_file();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The same description (path, state file and content) as last
        // time: keep its model and built flash images. The one refused
        // last is refused again with the same reason, not parsed again.
        if (g_desc && g_desc->identity == file.identity)
            return g_desc;
        if (g_refused_identity == file.identity)
            throw std::runtime_error(g_refused_why);
    }
    std::shared_ptr<Description> d;
    try {
        d = load_description(file);
        build_flash_images(*d);
    } catch (const std::runtime_error &e) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_refused_identity = std::move(file.identity);
        g_refused_why = e.what();
        throw;
    }
    faults_use_description(*d);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_desc = d;
    return d;
}

std::shared_ptr<const Description> current()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_desc)
            return g_desc;
    }
    try {
        return reload();
    } catch (const std::exception &e) {
        fprintf(stderr, "xovsim: %s\n", e.what());
        return nullptr;
    }
}

void write_status(bool cna, uint64_t id, uint8_t *rec, uint32_t size, uint32_t status)
{
    uint32_t off = cna ? size - 4 : xov_fc_status_offset(id);
    if (size >= 4 && off <= size - 4)
        memcpy(rec + off, &status, 4);
}

// The word after the status, in the FC records that carry one there.
void write_detail(bool cna, uint64_t id, uint8_t *rec, uint32_t size, uint32_t detail)
{
    if (cna)
        return;
    uint32_t off = xov_fc_status_offset(id) + 4;
    if (size >= 4 && off <= size - 4)
        memcpy(rec + off, &detail, 4);
}

} // namespace
} // namespace xovsim

using namespace xovsim;

extern "C" int xovsim_open(const char *signature_name)
{
    bool cna = false;
    if (!signature_kind(signature_name, &cna))
        return (int)kInitNotFound;
    std::shared_ptr<const Description> d;
    try {
        d = reload();
        if (!cna)
            settle_active_sets(*d); // a restart: the active sets as the records say
    } catch (const std::exception &e) {
        fprintf(stderr, "xovsim: %s\n", e.what());
        return (int)kInitNotFound;
    }
    return fault_for_init(*d, cna);
}

extern "C" uint32_t xovsim_invoke(const char *signature_name, uint64_t callback_id, void *rec,
                                  uint32_t size)
{
    bool cna = false;
    if (!signature_kind(signature_name, &cna) || rec == nullptr || size < 12)
        return 0;
    auto *bytes = static_cast<uint8_t *>(rec);
    uint64_t first8;
    memcpy(&first8, bytes, 8);
    trace_callback(cna, callback_id, bytes, size);

    std::shared_ptr<const Description> d = current();
    if (!d) {
        write_status(cna, callback_id, bytes, size, kStatusNotSupported);
        return 0;
    }

    if (const FaultRule *f = fault_for_callback(*d, cna, callback_id, first8, bytes, size)) {
        if (f->delay_ms != 0)
            fcm::sleep_us((unsigned long long)f->delay_ms * 1000ULL);
        if (f->transport != 0)
            return f->transport; // the record is not touched
        if (f->has_alter && !cna)
            fault_alter_write(*d, *f, bytes, size);
        if (f->has_status) {
            if (f->answer && !cna)
                (void)answer_fc(*d, callback_id, bytes, size);
            write_status(cna, callback_id, bytes, size, f->status);
            if (!cna)
                journal_faulted_call(*d, callback_id, bytes, size);
            if (f->has_detail)
                write_detail(cna, callback_id, bytes, size, f->detail);
            return 0;
        }
        // A delay alone: answer late.
    }

    uint32_t status = cna ? answer_cna(*d, callback_id, bytes, size) : answer_fc(*d, callback_id, bytes, size);
    write_status(cna, callback_id, bytes, size, status);
    return 0;
}

extern "C" void xovsim_close(const char *signature_name)
{
    (void)signature_name;
}
