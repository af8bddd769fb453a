// Line forms and value tables that the adapter, parameter, general
// information and congestion reports share.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "../cli/state/option_state.h"
#include "inventory.h"
#include "../zelta/zelta.h"

void inv_field(const char *label, const char *fmt, ...)
{
    char value[256] = {0};
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(value, sizeof(value), fmt, ap);
    va_end(ap);
    char line[256] = {0};
    snprintf(line, sizeof(line), "%-31s: %.222s", label, value);
    tavpPrint(line);
}

void inv_separator(void)
{
    static const char kLine[] = "--------------------------------------------------------------------------------";
    static_assert(sizeof(kLine) == 81, "80 hyphens");
    tavpPrint(kLine);
}

void inv_wwn_text(const uint8_t *w, char *out, size_t size)
{
    snprintf(out, size, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

void inv_model_text(const CoreDevice *dev, char *out, size_t size)
{
    char raw[sizeof(dev->DeviceNodeProperty.Model) + 1] = {0};
    memcpy(raw, dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model));
    char work[64] = {0};
    if (StripEndWhiteSpace(raw, work) != 0)
        work[0] = '\0';
    char model[40] = {0};
    core_copy(model, 32, work);
    if (isSUNHBA(dev) != 0 && strstr(model, "-S") == nullptr)
        s_strcat(model, sizeof(model), "-S");
    core_copy(out, size, model);
}

uint32_t inv_report_model(const CoreDevice *dev, uint32_t result, const char *form)
{
    char model[40];
    inv_model_text(dev, model, sizeof(model));
    char text[256];
    snprintf(text, sizeof(text), form, dev->DeviceInstance, model);
    inv_report(result, text);
    return result;
}

namespace {

// Actual data rates: decimal digits written in hexadecimal.
constexpr InvCodeText kPortSpeeds[] = {
    {0x1, "1 Gbps"},    {0x2, "2 Gbps"},    {0x3, "Auto"},      {0x4, "4 Gbps"},     {0x8, "8 Gbps"},
    {0x10, "10 Gbps"},  {0x16, "16 Gbps"},  {0x20, "20 Gbps"},  {0x32, "32 Gbps"},   {0x64, "64 Gbps"},
    {0x128, "128 Gbps"}, {0x256, "256 Gbps"},
};

// Speeds of the supported-speed bits, in bit order.
constexpr uint32_t kSpeedBitGbps[8] = {1, 2, 10, 4, 8, 16, 32, 64};

// Chip steppings by revision and the chip kinds that have them (none
// listed: every kind).
struct Stepping {
    uint16_t revision;
    const char *text;
    uint8_t kinds[6]; // 0-terminated; empty: every kind
};
constexpr Stepping kSteppings[] = {
    {0x1, "A0", {15, 21, 24, 25, 27, 0}},
    {0x2, "A1", {15, 27, 0}},
    {0x2, "B0", {21, 24, 25, 0}},
    {0x3, "B1", {0}},
    {0x42, "B2", {0}},
    {0x50, "A0", {0}},
    {0x54, "B0", {0}},
    {0x55, "B1", {0}},
    {0x58, "C0", {0}},
    {0x5C, "D0", {0}},
};

bool kind_listed(const uint8_t (&kinds)[6], uint32_t kind)
{
    if (kinds[0] == 0)
        return true;
    for (uint8_t k : kinds) {
        if (k == 0)
            break;
        if (k == kind)
            return true;
    }
    return false;
}

} // namespace

const char *inv_port_speed_text(uint32_t code) { return inv_lookup(kPortSpeeds, code, "Unknown"); }

void inv_speed_list(uint32_t mask, char *out, size_t size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "Supported Speed=0x%x", mask);
    std::string s;
    for (int bit = 0; bit < 8; bit++) {
        uint32_t set = (mask >> bit) & 1u;
        WEXOLogMessage(CORE_MSG_DEBUG, "Supported Speed (bit %d)=%d", bit, set);
        if (set != 0)
            s += std::to_string(kSpeedBitGbps[bit]) + " ";
    }
    s += "Gbps";
    core_copy(out, size, s.c_str());
}

const char *inv_lockdown_text(uint32_t rc, uint8_t state, InvLockdownLine line)
{
    switch (rc) {
    case 0:
        return state != 0 ? "Enabled" : "Disabled";
    case 221:
        return "Unknown";
    case 222:
        return line == InvLockdownLine::Information ? "Unsupported Firmware" : "Unsupported firmware";
    case 223:
        return "Unsupported driver";
    case 224:
        return line == InvLockdownLine::FirmwareUpdate ? "MPI Firmware not active" : "N/A";
    default:
        return "N/A";
    }
}

const char *inv_enabled(uint32_t value) { return value == 1 ? "Enabled" : "Disabled"; }

void inv_menu_pause(void)
{
    if (bMenu == 0)
        return;
    tavpDiagnosticsPrint("\n\t\tPress <Enter> to continue: ");
    TAVP_GetEnterKeystroke();
}

bool inv_ia64_host(void) { return isHostSystemType("IA64") != 0 || isHostSystemType("ia64") != 0; }

uint32_t inv_no_such_instance(uint32_t instance)
{
    char text[256];
    snprintf(text, sizeof(text), "Unable to locate the specified HBA (Instance %u)!", instance);
    inv_report(8, text);
    return 8;
}

uint32_t inv_no_such_wwpn(const uint8_t *wwpn)
{
    char name[24] = "00:00:00:00:00:00:00:00";
    if (wwpn != nullptr)
        inv_wwn_text(wwpn, name, sizeof(name));
    char text[256];
    snprintf(text, sizeof(text), "Adapter not found (WWPN=%s)!", name);
    inv_report(8, text);
    return 8;
}

uint32_t inv_query_result(uint32_t rc, uint32_t instance)
{
    if (rc != 0) {
        char text[256];
        snprintf(text, sizeof(text), "Unable to query adapter information (HBA %u)!", instance);
        inv_report(rc, text);
    }
    return rc;
}

extern "C" ZC_EXPORT const char *GetFCChipVersionMappingStr(uint32_t revision, uint32_t kind)
{
    static char text[16];
    uint16_t r = (uint16_t)revision;
    const char *stepping = nullptr;
    for (const Stepping &s : kSteppings)
        if (s.revision == r && kind_listed(s.kinds, kind)) {
            stepping = s.text;
            break;
        }
    if (stepping != nullptr)
        snprintf(text, sizeof(text), "0x%x(%s)", r, stepping);
    else
        snprintf(text, sizeof(text), "0x%x", r);
    return text;
}
