// Reads kept for the length of one request. Inside a scope a reader asks
// for what an earlier read of the same bytes returned before it asks the
// driver again; outside one nothing is kept. Scopes are per thread and
// nest; the bytes go when the outermost scope ends. A write through the
// library (any thread) makes everything kept until then unusable, so a
// read after it goes to the driver.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "core.h"

enum class CoreKept : uint32_t {
    Region,        // a whole flash region, keyed by adapter
    Nvram,         // a port's NVRAM image, keyed by port handle
    Vpd,           // a port's VPD as read into a zero-filled buffer
    ActiveRegions, // a port's active image set record
    TemplateLines, // a template file's lines as its reader took them apart
};

struct CoreKeptBytes {
    std::shared_ptr<const uint8_t> data;
    uint32_t size = 0;
    explicit operator bool() const { return data != nullptr; }
};

void core_read_scope_begin();
void core_read_scope_end();
bool core_read_scope_open();
// Something else a thread keeps for its scope lets go of it here: called
// on that thread when its outermost scope ends.
void core_read_scope_on_end(void (*release)());

// A read scope for the length of a C++ scope.
class CoreReadScope {
  public:
    CoreReadScope() { core_read_scope_begin(); }
    ~CoreReadScope() { core_read_scope_end(); }
    CoreReadScope(const CoreReadScope &) = delete;
    CoreReadScope &operator=(const CoreReadScope &) = delete;
};

// What an earlier read in this scope left for (kind, key, code, size).
CoreKeptBytes core_scope_find(CoreKept kind, uint64_t key, uint32_t code, uint32_t size);
// The count of writes so far: a reader takes it before it asks the driver
// and hands it to the keep, so that bytes a write overtook are not kept.
uint64_t core_scope_writes();
// Keeps the bytes of a successful read, shared; the scope holds a
// reference until it ends.
void core_scope_keep(CoreKept kind, uint64_t key, uint32_t code, CoreKeptBytes bytes, uint64_t writes);
// Keeps a copy of size bytes.
void core_scope_keep_copy(CoreKept kind, uint64_t key, uint32_t code, const void *bytes, uint32_t size,
                          uint64_t writes);

// Something other than bytes a reader keeps for the scope, by kind and
// key; `footprint` counts against the scope's budget. The reader checks
// that what it finds answers its question (keys may collide).
std::shared_ptr<const void> core_scope_find_object(CoreKept kind, uint64_t key);
void core_scope_keep_object(CoreKept kind, uint64_t key, std::shared_ptr<const void> object, uint32_t footprint,
                            uint64_t writes);

// After a write to an adapter: nothing kept so far is used again, in any
// thread's scope.
void core_scope_forget();

// The key of the adapter (its PCI device) whose flash a port reads.
uint64_t core_adapter_key(const CoreDevice *dev);

// SDGetNVRam through the scope (both reserved words are the access
// library's, not part of what is read).
SDStatus core_get_nvram(uint32_t handle, uint32_t reserved1, uint32_t reserved2, void *buffer, uint32_t size);
