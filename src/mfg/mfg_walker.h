// The manufacturing driver walk: the four driver layers of every
// manufacturing area (per-port family driver, per-port dispatcher,
// all-adapters family driver, all-adapters dispatcher) as one walk over a
// table row per area, plus the output and locking helpers the per-port
// work functions share.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <mutex>
#include <string>

#include "../cli/frame/xml_frame.h"
#include "../config/adapter_lock.h"
#include "../core/core.h"
#include "../flashupdate/flashupdate.h"

// A set of chip kinds (0 to 31) as a bit mask: MfgChips(21, 24).
template <class... K>
constexpr uint32_t MfgChips(K... kind)
{
    return ((1u << kind) | ... | 0u);
}

// What the caller handed the entry point.
struct MfgArgs {
    const char *path;  // the file; null for operations without one
    uint32_t hba_type; // the family selector (uHBAType)
    uint32_t param;    // an area's own word (NVRAM type, region number); 0 when unused
};

// The per-port work of a family; its status is the per-port driver's.
using MfgWork = uint32_t (*)(const CoreDevice *dev, const MfgArgs &args);
// An extra admission test of a family (beside HBA type and chip kind).
using MfgAccept = bool (*)(const CoreDevice *dev, const MfgArgs &args);

// Where a (HBA type, chip kinds) pair of a family counts.
enum : uint32_t {
    MFG_FIT_PORT = 1,         // the per-port family driver accepts it
    MFG_FIT_WALK = 2,         // the all-adapters family driver takes such ports
    MFG_FIT_DISPATCH = 4,     // the per-port dispatcher routes the HBA type here
    MFG_FIT_ALL_DISPATCH = 8, // the all-adapters dispatcher routes the HBA type here
    MFG_FIT_ALL = 15,
};

struct MfgFit {
    uint32_t hba_type;
    uint32_t chips; // MfgChips(...)
    uint32_t uses;  // MFG_FIT_*
};

// Family flags.
enum : uint32_t {
    // A per-port result of 11 counts as a failure of the all-adapters run
    // only when the command line's OEM type is not 3.
    MFG_FAMILY_OEM_11 = 1,
};

// One family member of an area.
struct MfgFamily {
    const char *all_name; // the family's all-adapters function, heads its skip log line
    const MfgFit *fits;
    size_t fit_count;
    MfgWork work;
    MfgAccept accept;    // null: HBA type and chip kind decide alone
    uint32_t refusal;    // per-port family driver: no port, virtual port, port does not fit
    uint32_t empty_list; // all-adapters family driver: empty device list
    uint32_t flags;      // MFG_FAMILY_*
};

// Area flags.
enum : uint32_t {
    // The all-adapters drivers and dispatcher check the file (getFileSize
    // 1 and 13) after the device list and before they look at a port.
    MFG_AREA_FILE_CHECK = 1,
    // The all-adapters family driver updates only ports that
    // CheckAdapterFlashUpdateStatus(port, 0) answers 1 or 3 for.
    MFG_AREA_ADMIT = 2,
    // 201 (written, active after restart) counts as a success of the
    // all-adapters run, which answers 201 when no port failed.
    MFG_AREA_REBOOT_OK = 4,
    // The all-adapters dispatcher puts out "Option is unsupported with
    // selected HBA!" for an HBA type no family takes (the per-port
    // dispatcher answers in silence).
    MFG_AREA_UNKNOWN_MSG = 8,
    // The per-port dispatcher checks the file before it looks at the port.
    MFG_AREA_PORT_FILE_CHECK = 16,
};

// One row per area.
struct MfgArea {
    const MfgFamily *families;
    size_t family_count;
    uint32_t failure;      // all-adapters family driver: at least one port failed
    uint32_t none_updated; // all-adapters family driver: no port was updated
    uint32_t no_port;      // per-port dispatcher: no port or a virtual port
    uint32_t unknown_type; // dispatchers: an HBA type no family takes
    uint32_t flags;        // MFG_AREA_*
};

// Status of a written region that becomes active after a restart.
#define MFG_REBOOT 201u
// Access-library answer of such a write.
#define MFG_SD_NOT_ACTIVATED 0x20000100u

// The four layers. `family` indexes the area's families.
uint32_t MfgPortDriver(const MfgArea &area, size_t family, const CoreDevice *dev, const MfgArgs &args);
uint32_t MfgPortDispatch(const MfgArea &area, const CoreDevice *dev, const MfgArgs &args);
uint32_t MfgAllDriver(const MfgArea &area, size_t family, const MfgArgs &args, uint32_t filter);
uint32_t MfgAllDispatch(const MfgArea &area, const MfgArgs &args, uint32_t filter);

// The file check of the dispatchers: 1 and 13 with their messages
// (always to tavpPrint), else 0.
uint32_t MfgCheckFile(const char *path);
// The same check for a work function: its messages go out by MfgShow.
uint32_t MfgCheckFileShown(const char *path);

// Output of a work function: with XML output on, the status block with
// status 1, the text as error text, reboot flag 0, head and foot;
// otherwise one line to tavpPrint.
void MfgShow(const std::string &text);
// Success of a work function: the status block with status 0, no text and
// reboot flag 1 with XML output on, otherwise the line `text`.
void MfgShowSuccess(const char *text);
// A progress line, put out only without XML output.
void MfgProgress(const std::string &text);
// A bounded message of at most 255 characters.
std::string MfgFormat(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Adapter names in messages: cli_xml::model_text (as stored) and
// cli_xml::cleaned_model_text (StripEndWhiteSpace, "-S" for isSUNHBA).
// "Option is not available with virtual port HBA (..)!" for the port's WWPN.
std::string MfgVirtualPortText(const CoreDevice *dev);

// Held around one region's read, rebuild and write: the adapter's
// configuration mutex first, then the flash write lock.
class MfgRegionLock {
public:
    explicit MfgRegionLock(const CoreDevice *dev) : adapter_(dev), flash_(FlashWriteLock()) {}

private:
    AdapterConfigLock adapter_;
    std::lock_guard<std::recursive_mutex> flash_;
};

// The write statuses of a work function: 0, 201 for a write answered
// MFG_SD_NOT_ACTIVATED, else `failure`.
inline uint32_t MfgWriteStatus(SDStatus rc, uint32_t failure)
{
    if (rc == 0)
        return 0;
    return rc == MFG_SD_NOT_ACTIVATED ? MFG_REBOOT : failure;
}
