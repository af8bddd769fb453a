// What the command groups of the second pass share: the operands, the
// word forms, the shared failure texts and the adapter selectors. Each
// group's rules are declared here for the dispatcher's command table.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cli_parse.h"

namespace cli_cmd {

// The operand at index i of the argument list; absent beyond its end.
inline const char *A(uint32_t i) { return cli_arg(i); }
// The operand count, the command word included.
inline uint32_t N() { return argumentCount; }

bool word(const char *arg, const char *w);
// A keyword in its bare, "--" and "/" forms.
bool keyword(const char *arg, const char *w);
// A keyword in its "--" and "/" forms only ("info" for "--info", "/info").
bool dashed(const char *arg, const char *w);
// Either of two words.
inline bool either(const char *arg, const char *a, const char *b) { return word(arg, a) || word(arg, b); }

// A command flag is set only while the command may run.
void set_flag(uint32_t &flag);
// A gated command: bOptionEnable becomes the preference's value.
uint32_t gate(const char *pref);

uint32_t unsupported(uint32_t status);
uint32_t unsupported_operand(const char *operand, uint32_t status);
uint32_t missing_operand(void);
uint32_t adapter_required(void);
// A failure with the failure flag set and no text of its own.
uint32_t silent_failure(uint32_t status);

// The strict adapter selector: a WWPN or an instance number, never "all".
uint32_t strict_adapter(const char *text);
// ParseHBAId, a failure reported with the operand it was given.
uint32_t hba_id_or_fail(const char *text, uint32_t status);
// ParseHBAId, a failure replaced by the adapter-required text.
uint32_t hba_id_or_required(const char *text);
// A WWPN of 16 or 23 characters or an instance number; "all" refused.
// Returns false for "all" (nothing selected).
bool wwpn_or_number(const char *text);

// How a command takes its adapter operand A1, and what a failure of it
// gives: Report, the selector's own text and status 0 (a strict refusal
// of "all" keeps its 130); NameA1 or NameA2, that operand named with 135;
// Required, the adapter-required text with 130.
enum class Sel { None, HbaId, Strict };
enum class OnFail { Report, NameA1, NameA2, Required };

// The opening rules most commands share, in order: the flag, the help
// test, target discovery, the least operand count (its status 134 gives
// the missing-operand text, any other the unsupported one), a parse error
// already pending (status 0), then the adapter operand.
struct Opening {
    uint32_t *flag;
    uint32_t min_n;
    uint32_t short_status;
    Sel sel;
    OnFail on_fail;
    bool discovery;
    bool pending;
};
// True when the command goes on; otherwise *status is what it returns.
bool opening(const Opening &o, uint32_t *status);
// The adapter operand alone, as the opening takes it.
bool select_adapter(Sel sel, OnFail on_fail, uint32_t *status);

// A keyword table: the word (its "--" and "/" forms) and its number.
struct Keyword {
    const char *word;
    int32_t number;
};
// The number of the row naming arg, or -1.
int32_t lookup(const Keyword *table, size_t rows, const char *arg);
template <size_t R>
int32_t lookup(const Keyword (&table)[R], const char *arg)
{
    return lookup(table, R, arg);
}

// The .dat rule of saved files: the extension after the last '.' of the
// file's own name becomes "dat", or ".dat" is appended.
void set_dat_file_name(const char *operand);
// An image file that cannot be measured is refused: 1 it cannot be
// opened, 13 it cannot be read, 134 none was named.
uint32_t image_file_measured(const char *file);
// The file operand, cut to FileName.
void set_file_name(const char *operand);

// The rules of each command word.
uint32_t cmd_set_hba_params(void);
uint32_t cmd_raw_nvram(void);
uint32_t cmd_global_nvram(void);
uint32_t cmd_program_nvram(void);
uint32_t cmd_set_driver_settings(void);
uint32_t cmd_get_driver_settings(void);
uint32_t cmd_personality(void);
uint32_t cmd_boot_device(void);
uint32_t cmd_flash(void);
uint32_t cmd_fw_preload_table(void);
uint32_t cmd_serdes_table(void);
uint32_t cmd_pep_config(void);
uint32_t cmd_edc_firmware(void);
uint32_t cmd_multiboot_versions(void);
uint32_t cmd_fw_dump(void);
uint32_t cmd_fce_trace(void);
uint32_t cmd_mpi_dump(void);
uint32_t cmd_loopback(void);
uint32_t cmd_rw_buffer(void);
uint32_t cmd_fc_ping(void);
uint32_t cmd_ct_ping(void);
uint32_t cmd_trace_route(void);
uint32_t cmd_echo_ping(void);
uint32_t cmd_statistics(void);
uint32_t cmd_link_status(void);
uint32_t cmd_temperature_monitor(void);
uint32_t cmd_temperature(void);
uint32_t cmd_adapter_beacon(void);
uint32_t cmd_target_beacon(void);
uint32_t cmd_link_cable_beacon(void);
uint32_t cmd_rdp(void);
uint32_t cmd_fec(void);
uint32_t cmd_bbcr(void);
uint32_t cmd_smart_san(void);
uint32_t cmd_dport(void);
uint32_t cmd_congestion(void);
uint32_t cmd_persistent_binding(void);
uint32_t cmd_selective_lun(void);
uint32_t cmd_target_link_speed(void);
uint32_t cmd_udev_names(void);
uint32_t cmd_lun_qos(void);
uint32_t cmd_virtual_port(void);
uint32_t cmd_qos(void);
uint32_t cmd_cna(void);
uint32_t cmd_fcoe(void);
uint32_t cmd_manufacturing(void);

} // namespace cli_cmd
