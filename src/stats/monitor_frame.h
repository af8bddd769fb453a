// Shared pieces of the command-line monitors of the statistics layer:
// the thread frame that runs a monitor while the command thread waits,
// the terminal reset at a monitor's end, the keyboard check, console and
// XML messages, and the texts of a port that the monitors print.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "../core/core.h"

// Log texts of one thread frame.
struct MonitorFrameTexts {
    const char *fn;          // prefix of the frame's log lines
    bool returns_line;       // logs "<fn>: get_terminfo() returns %d"
    bool prefixed_get_fail;  // "<fn>: Unable to get terminal attribute!" (else without prefix)
    bool teardown_logs;      // "mutex_unlock!", "cond_destroy!", "mutex destroyed!"
    int32_t fail_level;      // log type of the terminal failures
};

// Saves the terminal, runs body(dev) on a thread of its own and waits
// until it has ended (the thread sets a done flag and signals on every
// path), then restores the terminal.
void stats_monitor_frame(const MonitorFrameTexts &t, uint32_t (*body)(CoreDevice *), CoreDevice *dev);

// A monitor's own terminal reset at its end: line mode and echo on again.
void stats_monitor_terminal_reset(void);

// The key waiting on standard input (read, logged with the prefix when
// one is given, and the input flushed), -1 when none is waiting, or at_end
// when standard input is at its end (kb_key).
int32_t stats_monitor_key(const char *log_prefix, int32_t at_end);

// Console lines through the print sinks.
void stats_print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void stats_diag_print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string stats_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Whether a row of an option table answers to name: its alias or its long
// name, either case.
template <class Row>
bool stats_row_named(const Row &row, const char *name)
{
    return name != nullptr && (striscmp(row.Alias, name) == 0 || striscmp(row.LongName, name) == 0);
}

// The index of the first row that answers to name, or CORE_FAIL.
template <class Row, size_t N>
uint32_t stats_row_index(const Row (&rows)[N], const char *name)
{
    for (uint32_t i = 0; i < N; i++)
        if (stats_row_named(rows[i], name))
            return i;
    return CORE_FAIL;
}

// A parameter check's message into the caller's buffer, when it gives one
// (of SCMR_MESSAGE_ROOM bytes at least).
void stats_message(char *buf, const char *text);

// A message: printed, or in XML mode a status element (failure with the
// text, success without one) of a whole document.
void stats_report(bool failed, const std::string &text);

// The model text of a port (the 32-byte field, terminated).
std::string stats_model(const CoreDevice *dev);
// The adapter's serial number, from the access library when the adapter
// list has none.
std::string stats_serial(const CoreDevice *dev);
// The first blank-separated word of the LogToFile option.
std::string stats_log_option_word(void);
// The AutoPoll and SetRate options with the value used when negative.
int32_t stats_option(const char *alias, int32_t when_negative);
// A port name as "%02x:...:%02x".
std::string stats_wwn(const uint8_t *w);
