// One port listing on the shipped default host, its flash bytes followed
// from the simulated driver up: which spans the driver copies into the
// callback record, and every copy made of those bytes afterwards. The
// program's own memcpy and memmove see the copies of every library (their
// calls go through the dynamic linker, sanitized or not) and count those
// whose source holds flash bytes; a copy that escaped them would show as a
// region never copied out of the record. Buffers freed meanwhile are not
// followed: the address sanitizer's quarantine keeps them from being handed
// out again within one listing.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "provider_sim_fixture.h"
#include "xov_driver.h"
#include "xovsim.h"

namespace {

// Buffers known to hold flash bytes, by start: their end, how many copies
// from the flash they are (1: the driver's record) and the span of the
// listing's reads they came from.
struct Held {
    uintptr_t end;
    int layer;
    size_t span;
};

// A copy made of such bytes.
struct Out {
    int layer; // of its source: 1 the driver's record
    size_t span;
    size_t bytes;
};

struct CopyLog {
    std::mutex mutex;
    std::map<uintptr_t, Held> held;
    std::vector<Out> out;
};

CopyLog g_log;
std::atomic<bool> g_following{false};
thread_local bool t_inside = false;

void forget(uintptr_t at, uintptr_t end)
{
    auto it = g_log.held.lower_bound(at);
    if (it != g_log.held.begin() && std::prev(it)->second.end > at)
        --it;
    while (it != g_log.held.end() && it->first < end)
        it = g_log.held.erase(it);
}

const Held *held_in(uintptr_t at, uintptr_t end)
{
    auto it = g_log.held.upper_bound(at);
    if (it != g_log.held.begin() && std::prev(it)->second.end > at)
        return &std::prev(it)->second;
    return it != g_log.held.end() && it->first < end ? &it->second : nullptr;
}

// A copy of n bytes: if its source holds region bytes, its destination
// does now, one layer further; else the destination holds them no more.
void note_copy(void *d, const void *s, size_t n)
{
    if (n == 0 || !g_following.load(std::memory_order_relaxed) || t_inside)
        return;
    t_inside = true;
    {
        std::lock_guard<std::mutex> hold(g_log.mutex);
        const uintptr_t src = reinterpret_cast<uintptr_t>(s), dst = reinterpret_cast<uintptr_t>(d);
        const Held *from = held_in(src, src + n);
        const Held source = from != nullptr ? *from : Held{0, 0, 0};
        forget(dst, dst + n);
        if (source.layer != 0) {
            g_log.out.push_back(Out{source.layer, source.span, n});
            g_log.held[dst] = Held{dst + n, source.layer + 1, source.span};
        }
    }
    t_inside = false;
}

using CopyFn = void *(*)(void *, const void *, size_t);

// The next definition (the sanitizer's or the C library's), found once;
// until then, and inside the lookup, a plain byte loop.
CopyFn next_copy(const char *name, std::atomic<CopyFn> &fn)
{
    CopyFn f = fn.load(std::memory_order_acquire);
    if (f == nullptr && !t_inside) {
        t_inside = true;
        f = reinterpret_cast<CopyFn>(dlsym(RTLD_NEXT, name));
        t_inside = false;
        fn.store(f, std::memory_order_release);
    }
    return f;
}

std::atomic<CopyFn> g_memcpy{nullptr}, g_memmove{nullptr};

} // namespace

extern "C" void *memcpy(void *d, const void *s, size_t n)
{
    CopyFn f = next_copy("memcpy", g_memcpy);
    if (f == nullptr) {
        for (size_t i = 0; i < n; i++)
            static_cast<char *>(d)[i] = static_cast<const char *>(s)[i];
        return d;
    }
    note_copy(d, s, n);
    return f(d, s, n);
}

extern "C" void *memmove(void *d, const void *s, size_t n)
{
    CopyFn f = next_copy("memmove", g_memmove);
    if (f == nullptr) {
        if (d < s)
            for (size_t i = 0; i < n; i++)
                static_cast<char *>(d)[i] = static_cast<const char *>(s)[i];
        else
            for (size_t i = n; i > 0; i--)
                static_cast<char *>(d)[i - 1] = static_cast<const char *>(s)[i - 1];
        return d;
    }
    note_copy(d, s, n);
    return f(d, s, n);
}

namespace {

struct Span {
    std::string adapter;
    uint64_t address, bytes;
    bool operator<(const Span &o) const
    {
        return std::tie(adapter, address, bytes) < std::tie(o.adapter, o.address, o.bytes);
    }
    bool operator==(const Span &o) const { return !(*this < o) && !(o < *this); }
};

// The driver's copies, a read of several chunks as one span.
std::vector<Span> g_spans;
std::set<const void *> g_records;
bool g_oversized = false;

void driver_copied(const XovsimFlashCopy *c)
{
    t_inside = true;
    {
        std::lock_guard<std::mutex> hold(g_log.mutex);
        const uintptr_t at = reinterpret_cast<uintptr_t>(c->record_data);
        forget(at, at + c->bytes);
        g_records.insert(c->record_data);
        g_oversized = g_oversized || c->bytes > XOV_FLASH_CHUNK;
        Span *last = g_spans.empty() ? nullptr : &g_spans.back();
        if (last != nullptr && last->adapter == c->adapter && last->bytes % XOV_FLASH_CHUNK == 0 &&
            last->address + last->bytes == c->address)
            last->bytes += c->bytes;
        else
            g_spans.push_back(Span{c->adapter, c->address, c->bytes});
        g_log.held[at] = Held{at + c->bytes, 1, g_spans.size() - 1};
    }
    t_inside = false;
}

uint64_t number(const nlohmann::json &v)
{
    return v.is_string() ? std::stoull(v.get<std::string>(), nullptr, 0) : v.get<uint64_t>();
}

class ListingCopies : public ProviderSimTest {
protected:
    // Region code by (adapter, start, size) in the description.
    std::map<Span, uint32_t> regions_;

    void SetUp() override
    {
        ProviderSimTest::SetUp();
        if (HasFatalFailure())
            return;
        setenv("XOV_SIM_ADAPTERS", FCM_DEFAULT_HOST, 1);
        std::ifstream in(FCM_DEFAULT_HOST);
        const nlohmann::json desc = nlohmann::json::parse(in);
        for (const auto &a : desc["adapters"])
            for (const auto &r : a["flash"]["flt"]["regions"])
                regions_[Span{a["serial"], number(r["start"]), number(r["size"])}] = number(r["code"]);
        ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    }
    void TearDown() override
    {
        g_following = false;
        xovsim_observe_flash_copies(nullptr);
        ProviderSimTest::TearDown();
    }

    // One port (or adapter) listing followed; its spans in the driver's
    // order.
    std::vector<Span> listing(bool adapters = false)
    {
        g_spans.clear();
        g_records.clear();
        g_oversized = false;
        {
            std::lock_guard<std::mutex> hold(g_log.mutex);
            g_log.held.clear();
            g_log.out.clear();
        }
        TSSR_ZELTA_PHYPORT *ports = nullptr;
        TSSR_ZELTA_ADAPTER *list = nullptr;
        uint32_t count = 0;
        xovsim_observe_flash_copies(driver_copied);
        g_following = true;
        EXPECT_EQ(0u, adapters ? KRBN_FC_PRVDR_GetAdapterList(0, &list, &count)
                               : KRBN_FC_PRVDR_GetPortList(0, &ports, &count, 0));
        g_following = false;
        xovsim_observe_flash_copies(nullptr);
        EXPECT_EQ(adapters ? 3u : 5u, count);
        KRBN_FC_PRVDR_FreePortList(ports);
        KRBN_FC_PRVDR_FreeAdapterList(list);
        return g_spans;
    }

    // The checks of one listing's spans and the copies made of them.
    void follow(const std::vector<Span> &spans);
};

} // namespace

// Each flash region a listing reads travels as a driver does it: the
// driver copies it once, whole, into the access library's one record (a
// chunk at a time), the access library copies it out once into the
// management library's buffer, and no reader copies it from there (a
// reader may copy fields of it into its answer). A port's NVRAM image (512
// bytes) is the exception: the listing's read scope keeps a copy of its
// own and hands each later reader the image in the reader's buffer, as the
// NVRAM read's callers give one.
TEST_F(ListingCopies, EachRegionReadIsCopiedOnceByTheDriverAndOnceAbove)
{
    for (bool adapters : {false, true}) {
        SCOPED_TRACE(adapters ? "adapter listing" : "port listing");
        follow(listing(adapters));
    }
}

// Every listing reads the flash afresh, the same regions each time.
TEST_F(ListingCopies, EachListingReadsTheSameRegionsAgain)
{
    const std::vector<Span> first = listing();
    EXPECT_EQ(first, listing());
}

void ListingCopies::follow(const std::vector<Span> &spans)
{
    ASSERT_FALSE(spans.empty());
    EXPECT_FALSE(g_oversized);
    EXPECT_EQ(1u, g_records.size()) << "one record for every read of the thread";
    std::map<std::string, std::set<uint32_t>> read; // region codes per adapter
    for (const Span &s : spans) {
        auto r = regions_.find(s);
        ASSERT_NE(r, regions_.end()) << s.adapter << " 0x" << std::hex << s.address << "+0x" << s.bytes
                                     << " is not a whole region";
        EXPECT_TRUE(read[s.adapter].insert(r->second).second)
            << s.adapter << " region 0x" << std::hex << r->second << " read twice";
    }
    // The three adapters' component regions (boot code and firmware) among them.
    ASSERT_EQ(3u, read.size());
    for (const auto &a : read) {
        EXPECT_EQ(1u, a.second.count(0x07)) << a.first;
        EXPECT_EQ(1u, a.second.count(0x01)) << a.first;
    }

#ifndef __SANITIZE_ADDRESS__
    return; // the copies above the driver are followed in sanitized builds only
#endif
    std::lock_guard<std::mutex> hold(g_log.mutex);
    std::vector<uint64_t> out_of_record(spans.size(), 0), further(spans.size(), 0);
    for (const Out &o : g_log.out)
        (o.layer == 1 ? out_of_record : further)[o.span] += o.bytes;
    for (size_t i = 0; i < spans.size(); i++) {
        const Span &s = spans[i];
        EXPECT_EQ(s.bytes, out_of_record[i]) << s.adapter << " 0x" << std::hex << s.address
                                             << ": each byte out of the record once";
        // Fields a reader takes into its answer are not another copy of
        // the region.
        if (s.bytes > 512) {
            EXPECT_LT(further[i], s.bytes) << s.adapter << " 0x" << std::hex << s.address
                                           << ": copied again from the buffer the access library filled";
        }
    }
}

