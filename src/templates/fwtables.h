// What the firmware table saves and updates share: whole-region reads
// through the shared region buffer, the adapter's texts in messages, the
// outcome messages of a table write and their output.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "read_scope.h"
#include "templates.h"

// Region codes of the tables.
#define FWT_PRELOAD 0x13u
#define FWT_PRELOAD_2 0x107u
#define FWT_SERDES 0x2Bu
#define FWT_BOARD 0xBAu
#define FWT_BOARD_2 0x10Bu
#define FWT_MPI_CFG 0x41u
#define FWT_JUMP 0xA5u
#define FWT_JUMP_K25 0xCEu

// Statuses of the table operations.
#define FWT_ERR_NOT_SUPPORTED 7u
#define FWT_ERR_NO_DEVICE 8u
#define FWT_ERR_SAVE_UNSUPPORTED 20u
#define FWT_ERR_UPDATE 34u
#define FWT_ERR_REGION_READ 36u
#define FWT_ERR_NO_MEMORY 115u
#define FWT_ERR_KIND 121u
#define FWT_ERR_XML_MODE 136u
#define FWT_REBOOT 201u
#define FWT_ERR_NO_ADAPTERS 215u
#define FWT_ERR_VIRTUAL 286u
#define FWT_ERR_PRELOAD 350u
#define FWT_ERR_PRELOAD_NO_RECORD 352u
#define FWT_ERR_PRELOAD_FILE 353u
#define FWT_ERR_SERDES 360u
#define FWT_ERR_SERDES_FILE 362u
#define FWT_ERR_SERDES_NO_RECORD 363u
#define FWT_ERR_JUMP 1806u

// Chip kinds 13 and 17 and those below 12 keep no firmware tables.
bool fwt_no_tables(uint32_t kind);
// The six chip kinds whose tables these operations write.
bool fwt_table_kind(uint32_t kind);
// The preload table's region: on chip kinds above 26 the copy the
// active-region record names (0x107 unless the global byte is 1).
uint32_t fwt_preload_region(CoreDevice *dev);

// A buffer of CoreZMalloc, freed with the scope.
struct FwtBuffer {
    uint8_t *data = nullptr;
    uint32_t size = 0;
    FwtBuffer() = default;
    FwtBuffer(const FwtBuffer &) = delete;
    FwtBuffer &operator=(const FwtBuffer &) = delete;
    ~FwtBuffer();
    bool alloc(uint32_t n, uint8_t fill = 0);
};

// Releases the shared region buffer when the scope ends.
struct FwtSharedRelease {
    ~FwtSharedRelease() { FreeOptionRomRegionBuffer(); }
};

// Reads a whole region into the shared region buffer, allocated anew at
// the region's size: 0 with *size, or the failure of the size or data read
// (115 without memory).
uint32_t fwt_read_shared(const CoreDevice *dev, uint32_t region, uint32_t *size);
// The same, then a copy in `out` and the shared buffer released.
uint32_t fwt_read_copy(const CoreDevice *dev, uint32_t region, FwtBuffer &out);
// The same reads and statuses for a reader that only reads: the region's
// bytes handed on read-only in *bytes, the shared buffer released.
uint32_t fwt_read_view(const CoreDevice *dev, uint32_t region, CoreKeptBytes *bytes);

// The model text of messages ("-S" for a Sun OEM adapter) and as stored.
std::string fwt_model(const CoreDevice *dev);
std::string fwt_raw_model(const CoreDevice *dev);
std::string fwt_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The virtual-port texts with the eight WWPN bytes.
std::string fwt_virtual_text(const CoreDevice *dev, const char *fmt);

// A line through the print sink (not in XML mode).
void fwt_print(const std::string &text);
// An outcome: printed, or in XML mode a failure block with the text or a
// success block with the reboot flag.
void fwt_show(const std::string &text, bool failure, uint32_t reboot = 0);
// The same inside the device's HBA element, for the all-adapter passes.
void fwt_show_in_hba(const CoreDevice *dev, const std::string &text, bool failure);

// What a message is filled with.
enum class FwtArgs {
    None,
    Hba,        // instance, model text
    HbaRaw,     // instance, model text as stored
    File,       // file name
    Instance,   // instance
    InstanceFile // instance, file name
};
struct FwtMessage {
    const char *text; // nullptr: the row is not used, the fallback applies
    FwtArgs args;
};
struct FwtOutcome {
    uint32_t status;
    FwtMessage message;
};
std::string fwt_fill(const FwtMessage &m, const CoreDevice *dev, const char *path);
// The outcome message of a table write: the operation's own rows first,
// then the common table, else the fallback. *listed tells whether a row
// (not the fallback) gave it.
std::string fwt_outcome(uint32_t status, const CoreDevice *dev, const char *path, const FwtOutcome *own, size_t n,
                        const FwtMessage &fallback, bool *listed = nullptr);
template <size_t N>
std::string fwt_outcome(uint32_t status, const CoreDevice *dev, const char *path, const FwtOutcome (&own)[N],
                        const FwtMessage &fallback, bool *listed = nullptr)
{
    return fwt_outcome(status, dev, path, own, N, fallback, listed);
}

// The refusals a command-style operation starts with, each shown with its
// text: no device (8), a virtual port (286), a chip kind without the
// table (121) and, with `check_supported`, an adapter the list does not
// support (7). 0 when none applies.
extern const char *const kFwtNoHba;         // "No compatible HBA(s) ..."
extern const char *const kFwtNoAdapter;     // "Adapter not found!"
extern const char *const kFwtIgnoredVirtual; // "Ignored virtual HBA (...)!"
extern const char *const kFwtOptionVirtual;  // "Option is not available with virtual port HBA (...)!"
uint32_t fwt_refusal(const CoreDevice *dev, const char *no_device, const char *virtual_fmt, bool kind_ok,
                     bool check_supported);
// The same inside the HBA element of an all-adapter pass (kind first, then
// the virtual port); true when the device is refused.
bool fwt_refused_in_pass(const CoreDevice *dev, bool kind_ok);
// The checks a save starts with: 8, 7, `kind_status` for a chip kind
// without tables, or the subsystem ids' failure; 0 with the ids.
uint32_t fwt_save_checks(const CoreDevice *dev, uint32_t kind_status, uint32_t *ssvid, uint32_t *ssdid);
// A region read for an update: "Unable to retrieve firmware area data of
// this HBA %u (%s)!" on a failure other than 115.
uint32_t fwt_read_for_update(const CoreDevice *dev, uint32_t region, const char *path, FwtBuffer &out);

// "Unable to update %s of HBA %u. Error 0x%x (%s)!"
std::string fwt_write_failure(const char *what, const CoreDevice *dev, uint32_t status);
// The file check of the command-style updates: 1 and 13 shown with their
// texts and returned; 0 otherwise.
uint32_t fwt_check_file(const char *path, const CoreDevice *xml_dev = nullptr);
uint32_t fwt_check_file_quiet(const char *path);
