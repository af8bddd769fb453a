// Reads kept for the length of one request (see read_scope.h).
#include "read_scope.h"

#include <atomic>
#include <new>
#include <vector>

namespace {

// What one scope may hold at a time; the oldest reads go first.
const size_t kScopeBudget = 16u << 20;

// One kept read or object. A lookup returns it only while writes still equals g_writes. Objects
// are stored with code 0 and their footprint as bytes.size.
struct Kept {
    CoreKept kind;
    uint64_t key;
    uint32_t code;
    uint64_t writes; // the write count when it was read
    CoreKeptBytes bytes;
};

struct Scope {
    int depth = 0;
    // Sum of bytes.size over kept. Each insert and erase must adjust it, or the budget check goes
    // wrong.
    size_t held = 0;
    // Oldest first. The entries all carry the same write count, since core_scope_keep empties the
    // list before it adds one with a different count.
    std::vector<Kept> kept;
};

thread_local Scope t_scope;
std::atomic<uint64_t> g_writes{0};
std::atomic<void (*)()> g_release{nullptr};

// The list must not be empty. A reader that still holds the shared_ptr keeps its bytes alive after
// the drop.
void drop_oldest(Scope &s)
{
    s.held -= s.kept.front().bytes.size;
    s.kept.erase(s.kept.begin());
}

} // namespace

void core_read_scope_begin() { t_scope.depth++; }

void core_read_scope_on_end(void (*release)()) { g_release.store(release, std::memory_order_release); }

void core_read_scope_end()
{
    // An end without a begin is ignored. At depth 0 the bytes go first, then release runs with the
    // scope already closed.
    if (t_scope.depth > 0 && --t_scope.depth == 0) {
        t_scope.kept.clear();
        t_scope.held = 0;
        if (auto release = g_release.load(std::memory_order_acquire))
            release();
    }
}

bool core_read_scope_open() { return t_scope.depth > 0; }

CoreKeptBytes core_scope_find(CoreKept kind, uint64_t key, uint32_t code, uint32_t size)
{
    Scope &s = t_scope;
    if (s.depth == 0)
        return {};
    const uint64_t writes = g_writes.load(std::memory_order_acquire);
    for (const Kept &k : s.kept)
        if (k.kind == kind && k.key == key && k.code == code && k.bytes.size == size && k.writes == writes)
            return k.bytes;
    return {};
}

uint64_t core_scope_writes() { return g_writes.load(std::memory_order_acquire); }

void core_scope_keep(CoreKept kind, uint64_t key, uint32_t code, CoreKeptBytes bytes, uint64_t writes)
{
    Scope &s = t_scope;
    // A count that has moved on means a write came after the reader took it, so the bytes may be
    // old. Refusing a read larger than the whole budget here lets the eviction loop below always
    // make room.
    if (s.depth == 0 || !bytes || bytes.size > kScopeBudget || writes != core_scope_writes())
        return;
    // Lookups take the first match, so an older entry for the same read has to go before the new
    // one is appended.
    for (auto it = s.kept.begin(); it != s.kept.end(); ++it) {
        if (it->kind == kind && it->key == key && it->code == code && it->bytes.size == bytes.size) {
            s.held -= it->bytes.size;
            s.kept.erase(it);
            break;
        }
    }
    // Whatever was kept before a write is of no further use.
    if (!s.kept.empty() && s.kept.back().writes != writes) {
        s.kept.clear();
        s.held = 0;
    }
    // With 5, 4 and 3 MiB held, a 6 MiB read makes 18, over the 16 allowed. Dropping the 5 leaves
    // 7 + 6 = 13, which fits.
    while (!s.kept.empty() && s.held + bytes.size > kScopeBudget)
        drop_oldest(s);
    s.held += bytes.size;
    s.kept.push_back(Kept{kind, key, code, writes, std::move(bytes)});
}

void core_scope_keep_copy(CoreKept kind, uint64_t key, uint32_t code, const void *bytes, uint32_t size,
                          uint64_t writes)
{
    if (t_scope.depth == 0 || bytes == nullptr || size == 0)
        return;
    std::shared_ptr<uint8_t> copy(new (std::nothrow) uint8_t[size], std::default_delete<uint8_t[]>());
    if (copy == nullptr)
        return;
    memcpy(copy.get(), bytes, size);
    CoreKeptBytes kept;
    kept.data = std::move(copy);
    kept.size = size;
    core_scope_keep(kind, key, code, std::move(kept), writes);
}

std::shared_ptr<const void> core_scope_find_object(CoreKept kind, uint64_t key)
{
    Scope &s = t_scope;
    if (s.depth == 0)
        return {};
    const uint64_t writes = g_writes.load(std::memory_order_acquire);
    for (const Kept &k : s.kept)
        if (k.kind == kind && k.key == key && k.writes == writes)
            return k.bytes.data;
    return {};
}

void core_scope_keep_object(CoreKept kind, uint64_t key, std::shared_ptr<const void> object, uint32_t footprint,
                            uint64_t writes)
{
    if (t_scope.depth == 0 || object == nullptr)
        return;
    // An earlier object of the key goes first: the kept list matches on size too.
    for (auto it = t_scope.kept.begin(); it != t_scope.kept.end(); ++it) {
        if (it->kind == kind && it->key == key) {
            t_scope.held -= it->bytes.size;
            t_scope.kept.erase(it);
            break;
        }
    }
    CoreKeptBytes kept;
    // The aliasing constructor shares ownership with object, so the object's own deleter still
    // runs when the last reference goes.
    kept.data = std::shared_ptr<const uint8_t>(object, static_cast<const uint8_t *>(object.get()));
    kept.size = footprint != 0 ? footprint : 1;
    core_scope_keep(kind, key, 0, std::move(kept), writes);
}

// Nothing is freed here. Entries in any thread's scope just stop matching, and go at that thread's
// next successful keep or when its scope ends.
void core_scope_forget() { g_writes.fetch_add(1, std::memory_order_acq_rel); }

// Shifting PciDevFn by 3 drops the function number, so the ports of one adapter share a key: bus 3
// with devfn 0x08 or 0x09 gives 0x30001 both times.
uint64_t core_adapter_key(const CoreDevice *dev)
{
    const DeviceChipProperty &chip = dev->DeviceChipProperty;
    return (uint64_t)chip.PciDomain << 32 | (uint64_t)chip.PciBus << 16 | (uint64_t)(chip.PciDevFn >> 3);
}

SDStatus core_get_nvram(uint32_t handle, uint32_t reserved1, uint32_t reserved2, void *buffer, uint32_t size)
{
    // The access library fills at most 512 bytes; only reads it fills
    // whole are kept.
    const bool whole = buffer != nullptr && size != 0 && size <= 512;
    if (whole) {
        CoreKeptBytes kept = core_scope_find(CoreKept::Nvram, handle, 0, size);
        if (kept) {
            memcpy(buffer, kept.data.get(), size);
            return SD_OK;
        }
    }
    // Taken before the driver call, so a write counted during the read makes the keep refuse this
    // buffer.
    const uint64_t writes = core_scope_writes();
    SDStatus st = SDGetNVRam(handle, reserved1, reserved2, buffer, size);
    if (st == SD_OK && whole)
        core_scope_keep_copy(CoreKept::Nvram, handle, 0, buffer, size, writes);
    return st;
}
