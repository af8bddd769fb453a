// The template writer: an area read from an adapter becomes a ".dat" data
// file, one line per template field. The line buffer, the abort state and
// whether the last line was a text field are per thread.
#include <ctype.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "../core/reqfile.h"
#include "fwarea_internal.h"

thread_local char g_curStr[256];

namespace {

struct WriterState {
    bool abort = false;
    bool text = false;
};
thread_local WriterState t_writer;

struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The hexadecimal digits between "[" and "-" (or "]").
uint32_t range_min(const char *line, int32_t index)
{
    const char *p = line + index;
    size_t n = strcspn(p, "-]\r\n");
    char text[64] = {0};
    memcpy(text, p, n < sizeof text ? n : sizeof text - 1);
    // A suffix "h" and blanks behind the digits go.
    for (size_t k = strlen(text); k > 0 && !isxdigit((unsigned char)text[k - 1]); k--)
        text[k - 1] = '\0';
    return hexToDec(text);
}

uint32_t stop(const char *why)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "BuildFwAreaPrefixStringFromFile: %s: %s", why, g_curStr);
    t_writer.abort = true;
    return 0;
}

} // namespace

ZC_EXPORT void initialize_FwAreaOffset(FwAreaOffset *pos)
{
    if (pos != nullptr)
        pos->Byte = pos->Bit = 0;
}

ZC_EXPORT void inc_FwAreaOffset(uint32_t bytes, uint32_t bits, FwAreaOffset *pos)
{
    if (pos == nullptr)
        return;
    int32_t bit = pos->Bit + (int32_t)bits;
    pos->Byte += (int32_t)bytes + bit / 8;
    pos->Bit = bit % 8;
}

ZC_EXPORT uint32_t RetrieveFwAreaData(const uint8_t *buffer, const FwAreaOffset *pos, uint32_t bit,
                                      uint32_t lsb_first)
{
    if (buffer == nullptr || pos == nullptr)
        return 0;
    uint32_t at = (uint32_t)pos->Bit + bit;
    uint8_t b = buffer[(uint32_t)pos->Byte + at / 8];
    return lsb_first == 1 ? (b >> (at % 8)) & 1u : (b >> (7 - at % 8)) & 1u;
}

ZC_EXPORT uint32_t BuildFwAreaPrefixStringFromFile(FILE *tmpl, FILE *out, uint32_t *bytes, uint32_t *bits,
                                                   uint32_t ssdid, uint32_t ssvid)
{
    if (tmpl == nullptr || out == nullptr || bytes == nullptr || bits == nullptr)
        return stop("no file");
    for (;;) {
        if (fgets(g_curStr, sizeof g_curStr, tmpl) == nullptr)
            return 0;
        int32_t index = parseFwAreaDataType(g_curStr);
        uint16_t cls = getFwAreaDataType();
        // Comments, blank and other non-field lines come out as they stand.
        if ((cls & FWAREA_LINE_SKIP) != 0 || (cls & (FWAREA_LINE_TEXT | FWAREA_LINE_NUMBER)) == 0) {
            fputs(g_curStr, out);
            continue;
        }
        char *eq = strchr(g_curStr, '=');
        if (eq == nullptr)
            return stop("field line without \"=\"");
        if ((cls & FWAREA_LINE_TEXT) != 0) {
            *bytes = getFwAreaDataCharSize(g_curStr, index);
            *bits = 0;
            t_writer.text = true;
        } else {
            uint32_t value = 0;
            if (!fw_line_value(g_curStr, &value))
                return stop("field line without a value");
            if ((cls & FWA_KEY_SSVID) != 0)
                WEXOLogMessage(CORE_MSG_DEBUG, "BuildFwAreaPrefixStringFromFile: ssvid 0x%x, HBA ssvid 0x%x", value,
                               ssvid);
            else if ((cls & FWA_KEY_SSDID) != 0)
                WEXOLogMessage(CORE_MSG_DEBUG, "BuildFwAreaPrefixStringFromFile: ssdid 0x%x, HBA ssdid 0x%x", value,
                               ssdid);
            uint32_t max = fw_range_max(g_curStr, index);
            if (range_min(g_curStr, index) >= max)
                return stop("range minimum not below its maximum");
            uint32_t width = fw_bits_of(max);
            *bytes = width / 8;
            *bits = width % 8;
            t_writer.text = false;
        }
        // The prefix ends with "= ".
        size_t e = (size_t)(eq - g_curStr);
        if (e + 2 < sizeof g_curStr) {
            eq[1] = ' ';
            eq[2] = '\0';
        } else {
            eq[1] = '\0';
        }
        return 1;
    }
}

ZC_EXPORT uint32_t WriteFwAreaBufferToFile(const uint8_t *buffer, const char *tmpl, const char *path, uint32_t ssdid,
                                           uint32_t ssvid, uint32_t size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "WriteFwAreaBufferToFile: template=%s file=%s", tmpl != nullptr ? tmpl : "(null)",
                   path != nullptr ? path : "(null)");
    if (buffer == nullptr)
        return FWAREA_ERR_OPEN;
    FilePtr in(core_open_request_file(tmpl));
    if (in == nullptr)
        return FWAREA_ERR_OPEN;
    // A new file only: an existing file or a link is left as it is.
    int fd = core_create_request_file(path);
    if (fd < 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "WriteFwAreaBufferToFile: cannot create %s", path != nullptr ? path : "(null)");
        return FWAREA_ERR_OPEN;
    }
    FilePtr out(fdopen(fd, "w"));
    if (out == nullptr) {
        close(fd);
        return FWAREA_ERR_OPEN;
    }
    FwAreaOffset pos;
    initialize_FwAreaOffset(&pos);
    t_writer = WriterState();
    uint32_t rc = 0;
    uint64_t area_bits = (uint64_t)size * 8;
    for (;;) {
        uint32_t bytes = 0, bits = 0;
        if (BuildFwAreaPrefixStringFromFile(in.get(), out.get(), &bytes, &bits, ssdid, ssvid) == 0) {
            if (t_writer.abort)
                rc = FWAREA_ERR_MISMATCH;
            break;
        }
        uint64_t at = (uint64_t)pos.Byte * 8 + (uint64_t)pos.Bit;
        uint64_t width = (uint64_t)bytes * 8 + bits;
        if (at + width > area_bits) {
            WEXOLogMessage(CORE_MSG_DEBUG, "WriteFwAreaBufferToFile: field runs past the area (%u bytes)", size);
            rc = FWAREA_ERR_MISMATCH;
            break;
        }
        std::string line = g_curStr;
        if (t_writer.text) {
            // At most 32 bytes are shown; the position moves by the whole field.
            const uint8_t *p = buffer + pos.Byte;
            uint32_t shown = bytes < 32 ? bytes : 32;
            line += '"';
            for (uint32_t i = 0; i < shown; i++)
                line += bytes > 0 && p[0] == 0 ? ' ' : (p[i] < 0x20 ? ' ' : (char)p[i]);
            line += "\"\r\n";
        } else {
            uint64_t value = 0;
            if (bits > 0 || pos.Bit != 0) {
                // Bit fields, and whole bytes starting inside a byte: least
                // significant bit first, the mirror of the reader's packing.
                for (uint32_t i = 0; i < width; i++)
                    value |= (uint64_t)RetrieveFwAreaData(buffer, &pos, i, 1) << i;
            } else {
                for (uint32_t i = 0; i < bytes && i < 8; i++)
                    value |= (uint64_t)buffer[pos.Byte + i] << (8 * i);
            }
            char digits[24];
            snprintf(digits, sizeof digits, "%llX", (unsigned long long)value);
            line += digits;
            line += "\r\n";
        }
        snprintf(g_curStr, sizeof g_curStr, "%s", line.c_str());
        if (fputs(line.c_str(), out.get()) < 0) {
            rc = FWAREA_ERR_OPEN;
            break;
        }
        inc_FwAreaOffset(bytes, bits, &pos);
    }
    if (rc == FWAREA_ERR_MISMATCH)
        WEXOLogMessage(CORE_MSG_DEBUG, "WriteFwAreaBufferToFile: Aborting at byte offset %d bit offset=%d\n", pos.Byte,
                       pos.Bit);
    if (fclose(out.release()) != 0 && rc == 0)
        rc = FWAREA_ERR_OPEN;
    WEXOLogMessage(CORE_MSG_DEBUG, "WriteFwAreaBufferToFile: returns %u", rc);
    return rc;
}
