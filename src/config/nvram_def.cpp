// NVRAM definition files: the line tokenizer and the builders that turn a
// definition file into a port image, a global NVRAM image or an iSCSI
// parameter block. The tokenizer state is process-wide; every build holds
// cfg_def_mutex().
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../core/reqfile.h"
#include "nvram_def.h"
#include "vpd.h"
#include "nvram_image.h"

namespace {

uint32_t g_DataType;
uint8_t g_NumBuf[512];
uint32_t g_NumBufLen;
uint32_t g_NumBufUsedBits;

uint32_t bit_length(uint64_t v)
{
    uint32_t n = 0;
    while (v != 0) {
        n++;
        v >>= 1;
    }
    return n;
}

size_t skip_blanks(const char *s, size_t i)
{
    while (s[i] == ' ' || s[i] == '\t')
        i++;
    return i;
}

// The decimal number at i (blanks skipped), 64-bit; false without digits.
bool number_at(const char *s, size_t i, uint64_t &v)
{
    i = skip_blanks(s, i);
    if (!isdigit((unsigned char)s[i]))
        return false;
    v = 0;
    while (isdigit((unsigned char)s[i])) {
        v = v * 10 + (uint64_t)(s[i] - '0');
        if (v > 0xFFFFFFFFFFull)
            v = 0xFFFFFFFFFFull;
        i++;
    }
    return true;
}

} // namespace

std::recursive_mutex &cfg_def_mutex()
{
    static std::recursive_mutex m;
    return m;
}

uint32_t cfg_read_def_file(const char *path, std::string &out)
{
    out.clear();
    int fd = core_open_request_fd(path);
    if (fd < 0)
        return DEF_ERR_OPEN;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size > (off_t)DEF_FILE_MAX) {
        close(fd);
        return DEF_ERR_OPEN;
    }
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return DEF_ERR_READ;
        }
        if (n == 0)
            break;
        out.append(chunk, (size_t)n);
        if (out.size() > DEF_FILE_MAX) {
            close(fd);
            return DEF_ERR_OPEN;
        }
    }
    close(fd);
    return 0;
}

bool cfg_split_lines(const std::string &text, std::vector<std::string> &lines)
{
    lines.clear();
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        if (end - at > DEF_LINE_MAX)
            return false;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return true;
}

uint16_t cfg_ssvid(const CoreDevice *dev)
{
    return (uint16_t)core_nvram_image_value(dev, CoreImage::Current, 127);
}

uint16_t cfg_ssdid(const CoreDevice *dev)
{
    return (uint16_t)core_nvram_image_value(dev, CoreImage::Current, 128);
}

ZC_EXPORT int32_t indexOf(const char *text, char c, int32_t start)
{
    if (text == nullptr || start < 0)
        return -1;
    size_t n = strlen(text);
    for (size_t i = (size_t)start; i < n; i++)
        if (text[i] == c)
            return (int32_t)i;
    return -1;
}

ZC_EXPORT int32_t parseDataType(char *line)
{
    g_DataType = 0;
    if (line == nullptr)
        return 0;
    skipWhiteSpace(line);
    WEXOLogMessage(CORE_MSG_DEBUG, "parseDataType: %s", line);
    if (line[0] == ';' || strlen(line) <= 10) {
        g_DataType = DEF_COMMENT;
        return 0;
    }
    if (strstr(line, "checksum") != nullptr)
        g_DataType |= DEF_CHECKSUM;
    else if (strstr(line, "serial number") != nullptr)
        g_DataType |= DEF_SERIAL;
    else if (strstr(line, "subsystem vendor ID") != nullptr)
        g_DataType |= DEF_SSVID;
    else if (strstr(line, "subsystem device ID") != nullptr)
        g_DataType |= DEF_SSDID;
    int32_t open = indexOf(line, '[', 0);
    if (open < 0)
        return 0;
    int32_t i = (int32_t)skip_blanks(line, (size_t)open + 1);
    if (line[i] == '"') {
        g_DataType |= DEF_STRING;
        WEXOLogMessage(CORE_MSG_DEBUG, "parseDataType: str[i]=%c", line[i]);
    } else {
        g_DataType |= DEF_NUMBER;
        WEXOLogMessage(CORE_MSG_DEBUG, "parseDataType: *str[i]=%c", line[i] != '\0' ? line[i] : ' ');
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "parseDataType: return %d strdatatype=0x%x", i, g_DataType);
    return i;
}

ZC_EXPORT uint32_t getDataType(void) { return g_DataType; }

ZC_EXPORT uint32_t getDataCharSize(const char *line, int32_t index)
{
    if (line == nullptr || index < 0 || (size_t)index >= strlen(line))
        return 0;
    uint64_t v = 0;
    if (!number_at(line, (size_t)index + 1, v))
        return 0;
    return (uint32_t)v;
}

ZC_EXPORT void getDataChar(const char *line, uint32_t size, uint8_t *dest)
{
    if (line == nullptr || dest == nullptr)
        return;
    int32_t q = -1;
    for (int k = 0; k < 3; k++) {
        q = indexOf(line, '"', q + 1);
        if (q < 0)
            return;
    }
    int32_t e = indexOf(line, '"', q + 1);
    if (e < 0 || (uint32_t)(e - q - 1) != size)
        return;
    memcpy(dest, line + q + 1, size);
}

ZC_EXPORT uint32_t getDataNumSize(const char *line, int32_t index)
{
    if (line == nullptr || index < 0)
        return 0;
    int32_t dash = indexOf(line, '-', index);
    if (dash < 0)
        return 0;
    int32_t close = indexOf(line, ']', dash);
    uint64_t v = 0;
    if (!number_at(line, (size_t)dash + 1, v))
        return 0;
    (void)close;
    return bit_length(v);
}

ZC_EXPORT int32_t getDataNumBufSize(const char *line, uint32_t width, uint8_t pending_byte, uint32_t pending_bits)
{
    g_NumBufLen = 0;
    g_NumBufUsedBits = 0;
    if (line == nullptr)
        return -1;
    int32_t eq = indexOf(line, '=', 0);
    size_t from = skip_blanks(line, eq < 0 ? 0 : (size_t)eq + 1);
    size_t last = std::string::npos;
    for (size_t i = from; line[i] != '\0'; i++)
        if (isdigit((unsigned char)line[i]))
            last = i;
    if (last == std::string::npos)
        return -1;
    // Read as 64 bits and kept as the low 32.
    std::string text(line + from, last - from + 1);
    errno = 0;
    int64_t read = strtoll(text.c_str(), nullptr, 10);
    uint64_t value = (uint64_t)read & 0xFFFFFFFFull;
    // A value wider than its field would run into the next fields: such a
    // line has invalid data, whichever reader asks.
    if (errno == ERANGE || read > (int64_t)0xFFFFFFFFll || read < (int64_t)INT32_MIN || bit_length(value) > width) {
        WEXOLogMessage(CORE_MSG_DEBUG, "getDataNumBufSize: value %s wider than its %u-bit field", text.c_str(),
                       width);
        return -1;
    }
    uint32_t bytes = width / 8, spare = width % 8;
    if (pending_bits != 0) {
        spare += pending_bits;
        value = (uint64_t)pending_byte | (value << pending_bits);
        if (spare > 7) {
            spare -= 8;
            bytes++;
        }
    }
    uint32_t span = bytes + (spare != 0 ? 1 : 0);
    if (span > sizeof(g_NumBuf))
        return -1;
    for (uint32_t i = 0; i < span; i++)
        g_NumBuf[i] = i < 8 ? (uint8_t)(value >> (8 * i)) : 0;
    g_NumBufLen = span;
    g_NumBufUsedBits = spare;
    WEXOLogMessage(CORE_MSG_DEBUG, "getDataNumBufSize: sizebbufused=%d", (int)spare);
    WEXOLogMessage(CORE_MSG_DEBUG, "getDataNumBufSize: number of bytes required sizeresbuf=%d", (int)span);
    return (int32_t)span;
}

ZC_EXPORT uint32_t getDataNumBufUsed(void) { return g_NumBufUsedBits; }

ZC_EXPORT void getDataNum(uint8_t *dest)
{
    if (dest != nullptr)
        memcpy(dest, g_NumBuf, g_NumBufLen);
}

namespace {

// Mfg: the manufacturing NVRAM image, whose identity entries are only
// logged and whose serial field is kept as the file gives it.
enum class Build { Port, Global, Iscsi, Mfg };

struct Serial {
    uint32_t value = 0;
    bool ok = false;
};

// Six characters: a letter "a" to "u" and five digits.
bool encode_serial(const char *six, uint32_t &value)
{
    if (strlen(six) != 6)
        return false;
    char c = (char)tolower((unsigned char)six[0]);
    if (c < 'a' || c > 'u')
        return false;
    for (int i = 1; i < 6; i++)
        if (!isdigit((unsigned char)six[i]))
            return false;
    value = (uint32_t)(c - 'a') * 100000u + (uint32_t)atoi(six + 1);
    return true;
}

uint32_t build(Build kind, const char *name, const CoreDevice *dev, const char *path, char *serial, uint8_t *image,
               uint32_t size, uint32_t update_serial, uint32_t ignore_ids, uint32_t global_update)
{
    std::lock_guard<std::recursive_mutex> hold(cfg_def_mutex());
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: enter....", name);
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (image == nullptr || size == 0)
        return DEF_ERR_INVALID;
    uint16_t ssdid = cfg_ssdid(dev), ssvid = cfg_ssvid(dev);
    std::string text;
    uint32_t rc = cfg_read_def_file(path, text);
    if (rc != 0)
        return rc;
    WEXOLogMessage(CORE_MSG_DEBUG, "fileSize=%d bufSize=%d", (int)text.size(), (int)size);
    if (text.size() < size)
        return DEF_ERR_SHORT;
    std::vector<std::string> lines;
    if (!cfg_split_lines(text, lines))
        return DEF_ERR_INVALID;

    uint32_t offset = 0;
    bool overflow = false;
    uint8_t pending_byte = 0;
    uint32_t pending_bits = 0;
    int64_t serial_start = -1;
    uint32_t serial_bits = 0;
    int64_t checksum_end = -1;
    char line[DEF_LINE_MAX + 1];
    for (const std::string &l : lines) {
        snprintf(line, sizeof(line), "%s", l.c_str());
        Trim(line);
        int32_t idx = parseDataType(line);
        uint32_t flags = getDataType();
        if (flags & DEF_COMMENT)
            continue;
        uint32_t width_bits = 0;
        if (flags & DEF_STRING) {
            uint32_t sz = getDataCharSize(line, idx);
            if (sz > 80)
                sz = 80;
            if (sz >= 1) {
                if (offset + sz <= size) {
                    memset(image + offset, 0, sz);
                    getDataChar(line, sz, image + offset);
                } else {
                    overflow = true;
                }
                offset += sz;
            }
            width_bits = sz;
        } else if (flags & DEF_NUMBER) {
            uint32_t width = getDataNumSize(line, idx);
            int32_t n = getDataNumBufSize(line, width, pending_byte, pending_bits);
            if (n < 0)
                return DEF_ERR_INVALID;
            uint8_t bytes[512] = {0};
            getDataNum(bytes);
            uint32_t used = getDataNumBufUsed();
            uint32_t complete = (uint32_t)n;
            if (used != 0 && n > 0) {
                complete = (uint32_t)n - 1;
                pending_byte = bytes[n - 1];
                pending_bits = used;
            } else {
                pending_byte = 0;
                pending_bits = 0;
            }
            uint16_t first16 = (uint16_t)(bytes[0] | (bytes[1] << 8));
            if (kind == Build::Mfg && (((flags & DEF_SSVID) && first16 != ssvid) || ((flags & DEF_SSDID) && first16 != ssdid)))
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: HBA SSVID=0x%04x SSDID=0x%04x, file id 0x%04x", name, ssvid, ssdid,
                               first16);
            if ((flags & DEF_SSVID) && kind != Build::Iscsi && first16 != ssvid && ignore_ids == 0 &&
                !(global_update != 0 && first16 == 0)) {
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: HBA SSVID=0x%04x NVRAM SSVID=0x%04x", name, ssvid, first16);
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: HBA subsystem vendor id does not match the nvram file!", name);
                return DEF_ERR_IDS;
            }
            if ((flags & DEF_SSDID) && kind != Build::Iscsi && first16 != ssdid && ignore_ids == 0) {
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: buffer SSDID=0x%04x NVRAM SSDID=0x%04x", name, ssdid, first16);
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: HBA subsystem device id does not match the nvram file!", name);
                return DEF_ERR_IDS;
            }
            if (offset + complete <= size)
                memcpy(image + offset, bytes, complete);
            else
                overflow = true;
            offset += complete;
            if (flags & DEF_CHECKSUM)
                checksum_end = offset;
            width_bits = width;
        } else {
            continue;
        }
        if (flags & DEF_SERIAL) {
            if (serial_start < 0) {
                serial_start = (int64_t)offset - 1;
                serial_bits = width_bits;
            } else {
                serial_bits += width_bits;
            }
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: sizeserial=%d", name, (int)serial_bits);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: bytebuflen=%d", name, (int)offset);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: tmpbytesize=%d", name, (int)size);
    if (overflow || offset != size) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: tempbytebuflen=%d, bufSize=%d..", name, (int)offset, (int)size);
        return DEF_ERR_CORRUPT;
    }
    if (kind == Build::Iscsi)
        return 0;
    if (serial_bits % 8 != 0)
        return DEF_ERR_INVALID;
    uint32_t area = serial_bits / 8;
    bool area_inside = serial_start >= 0 && (uint64_t)serial_start + area <= size;
    if (kind == Build::Mfg) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Not updating Serial Number", name);
    } else if (update_serial == 0) {
        if (area >= 4 && area_inside)
            memset(image + serial_start, 0, area - 3);
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Not updating Serial Number", name);
    } else {
        char vpd_sn[32] = {0};
        std::string six;
        size_t n = serial != nullptr ? strlen(serial) : 0;
        if (n == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Invalid serial number (API) len=%d!", name, (int)n);
            uint32_t vrc = retrieveSpecificVpdField(dev, "SN", vpd_sn, sizeof(vpd_sn));
            if (vrc != 0)
                return vrc;
            // The VPD serial's characters 8 to 13.
            if (strlen(vpd_sn) < 14)
                return DEF_ERR_SERIAL;
            six.assign(vpd_sn + 7, 6);
        } else {
            six = n > 6 ? std::string(serial + n - 6) : std::string(serial);
        }
        uint32_t value = 0;
        if (!encode_serial(six.c_str(), value)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "The last 5 characters must be numberic values");
            return DEF_ERR_SERIAL;
        }
        if (value > 0x1FFFFF) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Serial Number must be less then u97152!", name);
            return DEF_ERR_SERIAL;
        }
        if (area >= 3 && area_inside) {
            uint32_t mp = cfg_option_value("MP"), dc = cfg_option_value("DC");
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: date code=%d", name, (int)dc);
            memset(image + serial_start, 0, area - 3);
            size_t p = (size_t)serial_start + area - 3;
            image[p] = (uint8_t)(((value >> 16) & 0x1F) | (mp != 0 ? 0x20 : 0) | (dc >= 525 && dc <= 9699 ? 0x80 : 0));
            image[p + 1] = (uint8_t)(value & 0xFF);
            image[p + 2] = (uint8_t)((value >> 8) & 0xFF);
            if (mp != 0 && p >= 4) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Setting bit = 1 to create unique serial number");
                image[p - 4] = 1;
            }
        } else {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Not updating Serial Number", name);
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Computing checksum...", name);
    if (size == 256) {
        uint32_t at = kind == Build::Global && checksum_end > 0 ? (uint32_t)checksum_end - 1 : offset - 1;
        image[at] = 0;
        uint32_t sum = 0;
        for (uint32_t i = 0; i + 4 <= size; i += 4)
            sum += (uint32_t)image[i] | (uint32_t)image[i + 1] << 8 | (uint32_t)image[i + 2] << 16 |
                   (uint32_t)image[i + 3] << 24;
        image[at] = (uint8_t)sum;
    } else if (checksum_end >= 4) {
        // The four bytes that end the last checksum field, zeroed first.
        uint32_t at = (uint32_t)checksum_end - 4;
        memset(image + at, 0, 4);
        uint32_t sum = 0;
        for (uint32_t i = 0; i + 4 <= size; i += 4)
            sum += (uint32_t)image[i] | (uint32_t)image[i + 1] << 8 | (uint32_t)image[i + 2] << 16 |
                   (uint32_t)image[i + 3] << 24;
        uint32_t ck = 0u - sum;
        for (int i = 0; i < 4; i++)
            image[at + i] = (uint8_t)(ck >> (8 * i));
        if (kind == Build::Global)
            WEXOLogMessage(CORE_MSG_DEBUG, "updateGlobalNvramBuffer: realchecksum=%08X (%08X)..", sum, ck);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: return 0", name);
    return 0;
}

} // namespace

ZC_EXPORT uint32_t updateNvramBuffer(const CoreDevice *dev, const char *path, char *serial, uint8_t *image,
                                     uint32_t size, uint32_t update_serial, uint32_t ignore_ids,
                                     uint32_t global_update)
{
    return build(Build::Port, "updateNvramBuffer", dev, path, serial, image, size, update_serial, ignore_ids,
                 global_update);
}

ZC_EXPORT uint32_t updateGlobalNvramBuffer(const CoreDevice *dev, const char *path, char *serial, uint8_t *image,
                                           uint32_t size, uint32_t update_serial, uint32_t ignore_ids,
                                           uint32_t global_update)
{
    return build(Build::Global, "updateGlobalNvramBuffer", dev, path, serial, image, size, update_serial,
                 ignore_ids, global_update);
}

uint32_t cfg_build_mfg_nvram(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size)
{
    return build(Build::Mfg, "PDWKUpdateNvramBuffer", dev, path, nullptr, image, size, 0, 1, 0);
}

ZC_EXPORT uint32_t updateIscsiNvramBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                          uint32_t)
{
    return build(Build::Iscsi, "updateIscsiNvramBuffer", dev, path, nullptr, buffer, size, 0, 1, 0);
}
