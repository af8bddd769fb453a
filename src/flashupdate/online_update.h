// The frame of the online flash update of the families with two image sets
// (FenokOnlineFlashUpdate in fenok_online.cpp; the Tulp member plugs in the
// same way). A member is one function that runs the frame's steps in its
// own order over one OnlineRun and supplies its differences as data:
//
//   OnlineRun run("TulpOnlineFlashUpdate");
//   if ((st = online_begin(run, dev, path, disable_reset)) != 0) return st;
//   ... choose run.region_set, online_read_layout, online_backup (boot code,
//       and any other region the member preserves), its sequences ...
//   online_prepare_session(run, sequence, ...)   validation (family validators
//                                                as calls), entry check,
//                                                announce, session, token
//   online_region_step(run, sequence, step)      rows per component code,
//                                                the region mapping, texts
//   ... its own closing steps (image status, memo block, VPD) ...
//   online_end_session(run), then online_activate and its own failure text.
//
// The member's data beside the run (its version record, prepared records,
// active-region record) hangs on run.member for its row hooks. Texts go to
// the console sinks (empty in this library) unless bXmlOutPut is set; only
// the early failures have an XML form.
#pragma once

#include <stdint.h>

#include <vector>

#include "../flashimage/ilt.h"
#include "fenok_update.h"
#include "fu_internal.h"

// Statuses of the online updates (beside those of fenok_update.h).
#define FU_ERR_SUBSYS_MISMATCH 11u
#define FU_ERR_SESSION_OPEN 525u
#define FU_ERR_ACTIVATE_REBOOT 523u
#define FU_ERR_ACTIVATE_FAILED 524u
#define FU_ERR_LOCKDOWN 467u
#define FU_VALIDATION_GOES_ON 28u
#define FU_SESSION_MINUTES 15u

// What one online update knows of its adapter, its image and its progress.
struct OnlineRun {
    explicit OnlineRun(const char *name) : fn(name) {}
    ~OnlineRun();
    OnlineRun(const OnlineRun &) = delete;
    OnlineRun &operator=(const OnlineRun &) = delete;

    // The capabilities query of online_begin switches the online-update
    // mode on: an update that ends no session leaves the mode as it was.
    OnlineModeKept mode;
    const char *fn; // the member's name, first word of its trace lines
    CoreDevice *dev = nullptr;
    const char *path = nullptr;
    uint16_t disable_reset = 0;
    uint32_t inst = 0;
    char model[64] = {0};
    uint16_t ssdid = 0, ssvid = 0; // from the NVRAM (equal to the PCI ones)
    SubsysInfoRecord info{};
    uint16_t chip_rev = 0;
    std::vector<uint8_t> image;    // the file without a PLDM package header
    std::vector<uint8_t> combined; // the regions of this adapter
    OptionRomRegionInfo *layout = nullptr;
    std::vector<uint8_t> boot_backup; // the active boot code region
    bool have_boot_backup = false;
    uint32_t boot_size = 0x3FFFF; // its size; the write size before any listed code
    uint32_t region_set = 1;      // 1 primary, 2 secondary
    uint32_t card_type = 0;
    int32_t token = 0;
    bool session = false;
    uint16_t option = 1; // every write of the session goes without a reset
    bool reboot = false; // only ever set
    uint32_t status = 0;
    uint32_t count = 0; // regions written and verified
    FlashComponentVersions current{}; // the adapter's versions before the update
    char text[256] = {0};             // the failure text the close shows
    void *member = nullptr;           // the member's own data, for its hooks
};

// Frame steps up to the combined buffer: absent device (8), virtual port,
// subsystem ids, online capability, the image file (PLDM header skipped)
// and the buffers. 0 to go on, else the status (its text shown).
uint32_t online_begin(OnlineRun &run, CoreDevice *dev, const char *path, uint16_t disable_reset);

// The adapter's flash region list; its status (its text shown) when none.
uint32_t online_read_layout(OnlineRun &run);
// The layout size of a code; false when the layout does not list it.
bool online_layout_size(const OnlineRun &run, uint32_t code, uint32_t *size);
// A region read whole before anything is written, when the layout lists
// it (listed set then, the backup and its size filled); 36 with the text
// (instance, model) when the read fails, 115 without memory.
uint32_t online_backup(OnlineRun &run, uint32_t region, const char *fail_fmt, std::vector<uint8_t> &backup,
                       bool *listed, uint32_t *size);

// The family's validators of a combined image, called in order.
struct OnlineValidators {
    uint32_t sequence_length; // of the match sequence; validate_length of them go to the region check
    uint32_t validate_length;
    uint32_t (*regions)(const void *image, const uint32_t *sequence, uint32_t seq_size, uint32_t chip_rev,
                        uint32_t size);
    uint32_t (*header)(uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size, uint32_t chip_rev);
    // The component walk and the combining: each returns the count it handled.
    uint32_t (*components)(OnlineRun &run, uint32_t expected);
    uint32_t (*combine)(OnlineRun &run, uint32_t expected);
};
// Validation and combining: 0, 28 (goes on without writing), or the status
// of the validation table (its text shown). On 0 the adapter's current
// versions are read; their failure becomes run.status.
uint32_t online_validate(OnlineRun &run, const uint32_t *sequence, const OnlineValidators &v);

// The validation table: the returned code of a validation status and its
// text (path, instance, model, subsystem ids).
uint32_t fu_validation_outcome(uint32_t status, const char *path, uint32_t inst, const char *model, uint16_t ssdid,
                               uint16_t ssvid, char *line, size_t size);

// Announces the update and opens the flash update session; 525 with its
// text while another session is open, else 0 and the token recorded.
uint32_t online_open_session(OnlineRun &run);
// Ends the session; the token is cleared in the adapter entry and the
// online-update mode left as the end set it when it ended.
SDStatus online_end_session(OnlineRun &run);

struct OnlineRegionStep;
// Validation, the entry check (when validation left run.status 0), the
// image released, the session opened: 0 to go on (28 from validation goes
// on too), else the status.
uint32_t online_prepare_session(OnlineRun &run, const uint32_t *sequence, uint32_t length,
                                const OnlineValidators &v, const OnlineRegionStep &step);
// The RISC firmware's attributes (for the device-support value) sent to
// the driver before its write: 0, or FU_ONLINE_SKIP when they were refused.
uint32_t online_send_fw_attributes(OnlineRun &run, uint32_t support, uint8_t *buffer, uint32_t size);
// The boot code defaults of the backup carried into the new boot code,
// with its progress lines: 0, or FU_ERR_FENOK_PRESERVE.
uint32_t online_preserve_boot(OnlineRun &run, uint8_t *buffer, uint32_t size);
// The activation after a clean update (reboot_text when a reboot is due
// or the session did not end, saved_text when activated): 0,
// FU_REBOOT_REQUIRED, FU_ERR_ACTIVATE_REBOOT, or FU_ERR_ACTIVATE_FAILED
// with no text shown and the driver's answer in *answer.
uint32_t online_activate(OnlineRun &run, bool ended, const char *reboot_text, const char *saved_text,
                         SDStatus *answer);

// One component kind of the region step.
enum class OnlineGate {
    None,
    ChipRevision, // ValidateImageChipRevision
    EntryRevision // entry revision 0 or the chip's, then ValidateImageChipRevision
};
#define FU_ONLINE_SKIP 0xFFFFFFFFu // a before hook's answer: entry passed over, no pause
struct OnlineRow {
    uint32_t code;
    OnlineGate gate;
    uint32_t failure;    // status of a failed write or read-back
    bool read_back;      // false: counted at once (signature)
    bool layout_behind;  // the layout table follows the data in the write buffer (boot code)
    const char *progress; // printed before the write when there is no progress hook
    // Before the write: comparisons, progress line, preservation. 0 writes,
    // FU_ONLINE_SKIP passes the entry over, any other value is the entry's
    // status (the region is not written, run.text may hold its text).
    uint32_t (*before)(OnlineRun &run, const OnlineRow &row, uint8_t *buffer, uint32_t size);
    // After a verified write.
    void (*after)(OnlineRun &run, const OnlineRow &row);
    uint32_t settle_seconds; // pause between the write and its read-back
};
struct OnlineRegionStep {
    const OnlineRow *rows;
    size_t row_count;
    uint32_t (*region_of)(const OnlineRun &run, uint32_t code); // the flash region written
    bool write_texts;      // a failed write shows its own text (else the close does)
    uint32_t expected;     // the total in the progress log lines
    uint32_t pause_seconds; // after each handled entry
};
// The region step over the match sequence; run.status and run.count tell
// the result.
void online_region_step(OnlineRun &run, const uint32_t *sequence, uint32_t length, const OnlineRegionStep &step);
// Every entry the region step can handle lies inside the image and fits
// its write size (with the layout table behind it where the row says so):
// 0, 521 for an entry outside the image, 34 for one too large for its
// region (its text shown); checked before the session opens.
uint32_t online_check_entries(OnlineRun &run, const uint32_t *sequence, uint32_t length,
                              const OnlineRegionStep &step);

// The failure text of a region write's answer into run.text; its status.
uint32_t online_write_failure(OnlineRun &run, SDStatus answer, uint32_t failure);
// An early failure: console text, or an XML status block (with the HBA
// element closed first when header is set).
uint32_t online_fail(const char *text, uint32_t status, bool header);
// The console outcome line, and a progress mark on the diagnostics sink.
void online_show(const char *text);
void online_diag(const char *text);

// The Fenok member's choice of the image set to write from the two
// image-status masks (1 active, 0 inactive, 2 unknown) and generations.
struct FenokRegionSet {
    uint32_t set;
    uint16_t generation; // of the written set's record
    const char *row;     // the trace name of the rule that chose
};
FenokRegionSet fu_fenok_region_set(uint32_t primary_mask, uint32_t secondary_mask, uint16_t primary_generation,
                                   uint16_t secondary_generation);
