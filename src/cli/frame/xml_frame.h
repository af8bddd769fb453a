// The command-line XML report: its frame (document head and foot, status
// block, HBA and Target wrappers, in both forms) and the one line composer
// every XML writer of the library uses.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "../../core/core.h"

// Version constants of the tool: banner, version query and document head.
#define CLI_APP_NAME "Lumora FCAPI"
#define CLI_VERSION_MAJOR 2
#define CLI_VERSION_MINOR 5
#define CLI_VERSION_SUBMINOR 1
#define CLI_VERSION_BUILD 8

extern "C" {

void XML_EmitMainHeader(void);
void XML_2_EmitMainHeader(void);
void XML_EmitMainFooter(void);
void XML_2_EmitMainFooter(void);
void XML_EmitStatusMessage(uint32_t status, const char *text, uint32_t reboot, uint32_t head, uint32_t foot);
void XML_2_EmitStatusMessage(uint32_t status, const char *text, uint32_t reboot, uint32_t head, uint32_t foot);
// The status block without a fixed Reboot element: none, or only a reboot
// flag below 2.
void XML_EmitStatusMessageNoRebootOption(uint32_t status, const char *text, uint32_t head, uint32_t foot);
void XML_2_EmitStatusMessageNoRebootOption(uint32_t status, const char *text, uint32_t head, uint32_t foot);
void XML_EmitStatusMessageEx(uint32_t status, const char *text, uint32_t reboot, uint32_t head, uint32_t foot);
void XML_2_EmitStatusMessageEx(uint32_t status, const char *text, uint32_t reboot, uint32_t head, uint32_t foot);
void XML_EmitHBAHeader(const CoreDevice *dev);
void XML_2_EmitHBAHeader(const CoreDevice *dev);
void XML_EmitHBAFooter(const CoreDevice *dev);
void XML_2_EmitHBAFooter(const CoreDevice *dev);
void XML_EmitHBAHeaderFooter(const CoreDevice *dev, uint32_t open, uint32_t close);
void XML_2_EmitHBAHeaderFooter(const CoreDevice *dev, uint32_t open, uint32_t close);
void XML_EmitTargetHeader(const CoreTarget *tgt);
void XML_2_EmitTargetHeader(const CoreTarget *tgt);
void XML_EmitTargetFooter(void);
void XML_2_EmitTargetFooter(void);

} // extern "C"

namespace cli_xml {

// Longest line handed to the console: the 256-byte line buffer.
constexpr size_t kLineMax = 255;

// One report line made of fixed text and inserted values. Values are
// escaped (&, <, >, " as entities, control characters but tab dropped);
// a line that would exceed kLineMax is cut inside its values, the last
// value first, so the closing quotes and tags stay.
class Line {
public:
    Line &fixed(const char *text);
    Line &fixedf(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    Line &value(const char *text);
    // A text field of a record: at most size bytes, NUL or not.
    Line &value(const char *text, size_t size);
    // The line cut to max bytes; a longer bound is for a value that must
    // stay whole (a host NQN).
    std::string str(size_t max = kLineMax) const;
    void print(size_t max = kLineMax) const;

private:
    struct Seg {
        std::string text;
        bool value;
    };
    std::vector<Seg> segs_;
};

// A value as the report writes it: escaped, control characters dropped.
std::string escape(const char *text, size_t size = (size_t)-1);
inline std::string escape(const std::string &text) { return escape(text.c_str(), text.size()); }

// "xx:xx:xx:xx:xx:xx:xx:xx" of 8 bytes in stored order; "xx:xx:xx" of a port id.
std::string wwn(const uint8_t *name);
std::string port_id(const uint8_t *id);

// The device's model text as stored (at most 31 characters) and cleaned for
// the second form, "-S" added for SUN adapters that lack it.
std::string model_text(const CoreDevice *dev);
std::string cleaned_model_text(const CoreDevice *dev);

// The frame functions of one form, for writers that exist in both.
struct Frame {
    bool second;
    void (*main_header)(void);
    void (*main_footer)(void);
    void (*status)(uint32_t, const char *, uint32_t, uint32_t, uint32_t);
    void (*hba_header)(const CoreDevice *);
    void (*hba_footer)(const CoreDevice *);
    void (*hba_header_footer)(const CoreDevice *, uint32_t, uint32_t);
    void (*target_header)(const CoreTarget *);
    void (*target_footer)(void);
};
const Frame &frame(bool second);

} // namespace cli_xml
