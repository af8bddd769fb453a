// PCI vital product data of a port: field reads by keyword, the tag and
// checksum tests, the field rewrite with its reseal, the version rewrite
// and the command-line displays and debugging dumps. Every walk carries
// the buffer size and stops at an item that would run past it.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "../cli/state/option_state.h"
#include "../inventory/inventory.h"
#include "../zelta/zelta.h"
#include "config.h"
#include "vpd.h"
#include "read_scope.h"

namespace {

const uint8_t kTagId = 0x82;
const uint8_t kTagRo = 0x90;
const uint8_t kTagRw = 0x91;
const uint8_t kTagEnd = 0x78;

// How a 0x00 byte is taken by a walk.
enum class Zero { Filler, Keyword };

struct Item {
    size_t off = 0;
    uint8_t tag = 0;
    const uint8_t *data = nullptr;
    size_t len = 0;
    size_t total = 0;
};

enum class Step { Item, End, Past };

// The item at off: the end tag, an item inside the buffer, or one that
// runs past it (also when off is at or beyond the end).
Step item_at(const uint8_t *buf, size_t size, size_t off, Zero zero, Item &it)
{
    if (off >= size)
        return Step::Past;
    it = Item();
    it.off = off;
    it.tag = buf[off];
    if (it.tag == kTagEnd)
        return Step::End;
    if (off + 3 > size)
        return Step::Past;
    if (it.tag == kTagRo || it.tag == kTagRw || (it.tag == 0 && zero == Zero::Filler)) {
        it.total = 3;
        it.len = 0;
    } else if (it.tag == kTagId) {
        it.len = (size_t)buf[off + 1] | ((size_t)buf[off + 2] << 8);
        it.total = 3 + it.len;
    } else {
        it.len = buf[off + 2];
        it.total = 3 + it.len;
    }
    if (off + it.total > size)
        return Step::Past;
    it.data = buf + off + 3;
    return Step::Item;
}

bool is_keyword(const Item &it, const char *kw)
{
    return it.tag != kTagId && it.tag != kTagRo && it.tag != kTagRw && it.tag != 0 &&
           (char)it.tag == kw[0] && (char)it.data[-2] == kw[1];
}

void key_of(const Item &it, char *kw)
{
    kw[0] = (char)it.tag;
    kw[1] = (char)it.data[-2];
    kw[2] = '\0';
}

void trim_both(std::string &s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) {
        s.clear();
        return;
    }
    size_t b = s.find_last_not_of(" \t");
    s = s.substr(a, b - a + 1);
}

// The text of the data bytes up to the first NUL, at most max bytes.
std::string data_text(const uint8_t *data, size_t len, size_t max)
{
    size_t n = len < max ? len : max;
    size_t z = 0;
    while (z < n && data[z] != 0)
        z++;
    return std::string((const char *)data, z);
}

enum class Extract { None, Stored, Trimmed, First2 };

Extract extraction(const char *kw)
{
    static const char *const stored[] = {"PN", "EC", "SN", "V0", "MN"};
    static const char *const trimmed[] = {"V1", "V2", "V3", "V4", "V5", "V9", "RM", "VV", "VA", "FC", "FN", "YA"};
    for (const char *k : stored)
        if (strncmp(kw, k, 2) == 0)
            return Extract::Stored;
    for (const char *k : trimmed)
        if (strncmp(kw, k, 2) == 0)
            return Extract::Trimmed;
    if (strncmp(kw, "RV", 2) == 0 || strncmp(kw, "RW", 2) == 0)
        return Extract::First2;
    return Extract::None;
}

// The sum of the bytes from offset 0 up to and including RV's length
// byte; false when the walk reaches the end tag or the end of the buffer
// first, or RV holds no data byte.
bool sum_to_rv(const uint8_t *buf, size_t size, uint8_t &sum, size_t &rv_data)
{
    uint8_t s = 0;
    size_t off = 0;
    Item it;
    while (item_at(buf, size, off, Zero::Keyword, it) == Step::Item) {
        if (is_keyword(it, "RV")) {
            if (it.len < 1)
                return false;
            for (size_t i = 0; i < 3; i++)
                s = (uint8_t)(s + buf[off + i]);
            sum = s;
            rv_data = off + 3;
            return true;
        }
        for (size_t i = 0; i < it.total; i++)
            s = (uint8_t)(s + buf[off + i]);
        off += it.total;
    }
    return false;
}

uint8_t two_digits(const uint8_t *data, size_t len, size_t at)
{
    char part[3] = {0};
    for (size_t i = 0; i < 2 && at + i < len; i++)
        part[i] = (char)data[at + i];
    return (uint8_t)atoi(part);
}

// Writes text over the field's data, NUL-padded to its length.
void rewrite_field(uint8_t *data, size_t len, const char *text)
{
    size_t n = strlen(text);
    for (size_t i = 0; i < len; i++)
        data[i] = i < n ? (uint8_t)text[i] : 0;
}

uint32_t vpd_buffer_size(const CoreDevice *dev) { return CoreGetKZPType(dev) < 16 ? 512u : 1024u; }

void show(const std::string &line) { tavpPrint(line.c_str()); }

// The displayed text of a field: cut to 128 characters, trimmed where
// the vocabulary says so.
std::string shown_text(const uint8_t *data, size_t len, bool trim)
{
    std::string s = data_text(data, len, 128);
    if (trim)
        trim_both(s);
    return s;
}

struct Label {
    const char *kw;
    const char *fmt;
    bool trim;
    bool version; // "V1" to "V5": hidden by the flag of printVpdFieldData
};

const Label kLabels[] = {
    {"PN", "Part Number                    : %.*s", false, false},
    {"EC", "Engineering Date Code          : %.*s", false, false},
    {"SN", "Serial Number                  : %.*s", false, false},
    {"V0", "Misc. Information              : %.*s", false, false},
    {"MN", "Manufacturing Id               : %.*s", false, false},
    {"V1", "EFI Driver Version             : %.*s", true, true},
    {"V2", "Manufacturing Date Code        : %.*s", false, true},
    {"V3", "Firmware Version               : %.*s", true, true},
    {"V4", "BIOS Version                   : %.*s", true, true},
    {"V5", "FCode Version                  : %.*s", true, true},
    {"V9", "Flash Image Version            : %.*s", true, false},
    {"RM", "Flash Image Version            : %.*s", true, false},
    {"FC", "FC Code                        : %.*s", true, false},
    {"FN", "Fru Number                     : %.*s", true, false},
};

// One item through the vocabulary; lines the table keeps out of the
// screen go to the log (log true) or the debug print.
void print_item(const uint8_t *item, const uint8_t *data, uint32_t length, bool hide, bool log)
{
    if (item == nullptr)
        return;
    auto quiet = [log](const std::string &text) {
        if (log)
            WEXOLogMessage(CORE_MSG_DEBUG, "printVpdFieldData: %s", text.c_str());
        else
            debugPrint(4, "%s", text.c_str());
    };
    uint8_t tag = item[0];
    if (tag == kTagId) {
        std::string s = shown_text(data, length, false);
        std::string line = cfg_format("Product Identifier             : %.*s", (int)s.size(), s.c_str());
        show(line);
        if (log)
            WEXOLogMessage(CORE_MSG_DEBUG, "printVpdFieldData: %s", line.c_str());
        return;
    }
    if (tag == kTagRo) {
        quiet("VPD-R Tag                      :");
        return;
    }
    if (tag == kTagRw) {
        quiet("VPD-W Tag                      :");
        return;
    }
    if (tag == kTagEnd) {
        quiet("End Tag                        :");
        return;
    }
    char kw[3] = {(char)tag, (char)item[1], 0};
    for (const Label &l : kLabels) {
        if (strcmp(kw, l.kw) != 0)
            continue;
        if (l.version && hide)
            return;
        std::string s = shown_text(data, length, l.trim);
        show(cfg_format(l.fmt, (int)s.size(), s.c_str()));
        return;
    }
    if (strcmp(kw, "VV") == 0) {
        std::string s = shown_text(data, length, true), digits;
        for (char c : s)
            if (isdigit((unsigned char)c))
                digits += c;
        show(cfg_format("Flash Image Version (Dell)     : %.*s\n", (int)digits.size(), digits.c_str()));
    } else if (strcmp(kw, "YA") == 0) {
        std::string s = shown_text(data, length, true);
        quiet(cfg_format("Asset Tag                      : %.*s", (int)s.size(), s.c_str()));
    } else if (strcmp(kw, "CC") == 0) {
        std::string s = shown_text(data, length, false);
        quiet(cfg_format("Custom Card Identification     : %.*s", (int)s.size(), s.c_str()));
    } else if (strcmp(kw, "RV") == 0) {
        quiet(cfg_format("Checksum & Reserved            : %02x", length > 0 ? data[0] : 0));
    } else if (strcmp(kw, "RW") == 0) {
        quiet(cfg_format("Remaining RW Data              : %02x", length > 0 ? data[0] : 0));
    }
}

// The display walk: tags and keywords to the printer, fillers skipped,
// the end tag shown last.
template <typename F> void show_walk(const uint8_t *buf, size_t size, F each)
{
    size_t off = 0;
    Item it;
    for (;;) {
        Step st = item_at(buf, size, off, Zero::Filler, it);
        if (st == Step::End) {
            each(buf + off, nullptr, 0u);
            return;
        }
        if (st == Step::Past)
            return;
        if (it.tag != 0)
            each(buf + off, it.data, (uint32_t)it.len);
        off += it.total;
    }
}

} // namespace

ZC_EXPORT uint32_t verifyVpdStartTag(const uint8_t *buf, uint32_t size)
{
    if (buf == nullptr || size == 0)
        return VPD_ERR_NO_START_TAG;
    return memchr(buf, kTagId, size) != nullptr ? 0 : VPD_ERR_NO_START_TAG;
}

ZC_EXPORT uint32_t verifyVpdEndTag(const uint8_t *buf, uint32_t size)
{
    if (buf == nullptr || size == 0)
        return VPD_ERR_NO_END_TAG;
    return memchr(buf, kTagEnd, size) != nullptr ? 0 : VPD_ERR_NO_END_TAG;
}

ZC_EXPORT uint32_t IsBlankVpd(const uint8_t *buf, uint32_t size)
{
    uint32_t blank = 1;
    if (buf != nullptr && size != 0) {
        if (buf[0] != 0xFF && buf[0] != 0x00)
            blank = 0;
        for (uint32_t i = 1; blank != 0 && i < size; i++)
            if (buf[i] != buf[0])
                blank = 0;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "IsBlankVpd: Exit, bVpdIsBlank=%d", (int)blank);
    return blank;
}

ZC_EXPORT uint32_t verifyVpdChecksum(const uint8_t *buf, uint32_t size)
{
    uint8_t sum = 0;
    size_t rv = 0;
    uint32_t rc = VPD_ERR_CHECKSUM;
    if (buf != nullptr && sum_to_rv(buf, size, sum, rv)) {
        sum = (uint8_t)(sum + buf[rv]);
        WEXOLogMessage(CORE_MSG_DEBUG, "verifyVpdChecksum: chksum=0x%x", sum);
        if (sum == 0)
            rc = 0;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "verifyVpdChecksum: return %d", (int)rc);
    return rc;
}

ZC_EXPORT char *getVpdTagField(const char *keyword, const uint8_t *data, uint32_t length, char *out,
                               uint32_t out_size)
{
    if (keyword == nullptr || out == nullptr || out_size == 0 || (data == nullptr && length != 0))
        return out;
    std::string s;
    if ((uint8_t)keyword[0] == kTagId) {
        s = data_text(data, length, length);
    } else {
        switch (extraction(keyword)) {
        case Extract::None: return out;
        case Extract::Stored: s = data_text(data, length, length); break;
        case Extract::Trimmed:
            s = data_text(data, length, length);
            trim_both(s);
            break;
        case Extract::First2: s = std::string((const char *)data, length < 2 ? length : 2); break;
        }
    }
    size_t n = s.size() < out_size - 1 ? s.size() : out_size - 1;
    memcpy(out, s.data(), n);
    out[n] = '\0';
    return out;
}

// SDGetVpd into a zero-filled buffer of size bytes; inside a read scope the
// port's VPD is read once.
static SDStatus read_vpd_zeroed(const CoreDevice *dev, uint8_t *buf, uint32_t size)
{
    CoreKeptBytes kept = core_scope_find(CoreKept::Vpd, dev->DeviceHandle, 0, size);
    if (kept) {
        memcpy(buf, kept.data.get(), size);
        return SD_OK;
    }
    const uint64_t writes = core_scope_writes();
    uint32_t len = size;
    SDStatus st = SDGetVpd(dev->DeviceHandle, 0, buf, &len);
    if (st == SD_OK)
        core_scope_keep_copy(CoreKept::Vpd, dev->DeviceHandle, 0, buf, size, writes);
    return st;
}

ZC_EXPORT uint32_t retrieveSpecificVpdField(const CoreDevice *dev, const char *keyword, char *out, uint32_t size)
{
    if (keyword == nullptr || out == nullptr)
        return VPD_ERR_NOT_FOUND;
    WEXOLogMessage(CORE_MSG_DEBUG, "retrieveSpecificVpdField: VPD Tag=%s", keyword);
    if (dev == nullptr)
        return VPD_ERR_NOT_FOUND;
    uint32_t vsize = vpd_buffer_size(dev);
    uint8_t *buf = (uint8_t *)CoreZMalloc(vsize);
    uint32_t rc = VPD_ERR_NOT_FOUND;
    if (buf == nullptr) {
        rc = CFG_ERR_NO_MEMORY;
    } else {
        SDStatus st = read_vpd_zeroed(dev, buf, vsize);
        if (st != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "Unable to read VPD of this HBA %u). Error=(x%x) (%s)!",
                           dev->DeviceInstance, st, SDGetErrorString(st));
            rc = VPD_ERR_NOT_FOUND;
        } else if (verifyVpdStartTag(buf, vsize) != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveSpecificVPDField: No start tag found");
            rc = VPD_ERR_NO_START_TAG;
        } else if (verifyVpdEndTag(buf, vsize) != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveSpecificVPDField: No end tag found");
            rc = VPD_ERR_NO_END_TAG;
        } else {
            size_t off = 0;
            Item it;
            while (item_at(buf, vsize, off, Zero::Filler, it) == Step::Item) {
                if (is_keyword(it, keyword)) {
                    getVpdTagField(keyword, it.data, (uint32_t)it.len, out, size);
                    WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveSpecificVPDField: %s = %s", keyword,
                                   size != 0 ? out : "");
                    rc = 0;
                    break;
                }
                off += it.total;
            }
        }
        CoreFree(buf);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveSpecificVPDField: exit %d", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t getSerialNoFromVPD(const uint8_t *buf, uint32_t size, char *out, uint32_t out_size)
{
    if (out == nullptr)
        return VPD_ERR_NO_OUTPUT;
    if (buf == nullptr)
        return VPD_ERR_FIELD;
    if (verifyVpdStartTag(buf, size) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "getSerialNoFromVPD: No start tag found");
        return VPD_ERR_TAGS;
    }
    if (verifyVpdEndTag(buf, size) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "getSerialNoFromVPD: No end tag found");
        return VPD_ERR_TAGS;
    }
    size_t off = 0;
    Item it;
    for (;;) {
        Step st = item_at(buf, size, off, Zero::Filler, it);
        if (st == Step::End)
            return 0;
        // An item running past the buffer: the VPD is corrupted.
        if (st == Step::Past)
            return VPD_ERR_TAGS;
        if (is_keyword(it, "SN")) {
            getVpdTagField("SN", it.data, (uint32_t)it.len, out, out_size);
            WEXOLogMessage(CORE_MSG_DEBUG, "getSerialNoFromVPD: SN = %s", out_size != 0 ? out : "");
            return 0;
        }
        off += it.total;
    }
}

ZC_EXPORT uint32_t checkVpdCheckSum(const CoreDevice *dev)
{
    if (dev == nullptr)
        return VPD_ERR_FIELD;
    uint32_t vsize = vpd_buffer_size(dev);
    uint8_t *buf = (uint8_t *)CoreZMalloc(vsize);
    if (buf == nullptr)
        return CFG_ERR_NO_MEMORY;
    uint32_t rc = read_vpd_zeroed(dev, buf, vsize) != 0 ? VPD_ERR_NOT_FOUND : verifyVpdChecksum(buf, vsize);
    CoreFree(buf);
    WEXOLogMessage(CORE_MSG_DEBUG, "checkVpdCheckSum: HBA inst=%d Status=%d", (int)dev->DeviceInstance, (int)rc);
    return rc;
}

ZC_EXPORT uint32_t UpdateVpdField(uint8_t *buf, uint32_t size, const char *keyword, const uint8_t *value)
{
    if (buf == nullptr || keyword == nullptr || value == nullptr)
        return VPD_ERR_FIELD;
    if (IsBlankVpd(buf, size) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateVpdField: Detected a blank VPD!");
        return VPD_ERR_BLANK;
    }
    if (verifyVpdStartTag(buf, size) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateVpdField: No start tag found");
        return VPD_ERR_FIELD;
    }
    if (verifyVpdEndTag(buf, size) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateVpdField: No end tag found");
        return VPD_ERR_FIELD;
    }
    size_t off = 0;
    Item it;
    Step st;
    bool changed = false;
    while ((st = item_at(buf, size, off, Zero::Keyword, it)) == Step::Item) {
        if (is_keyword(it, keyword)) {
            memcpy(buf + off + 3, value, it.len);
            changed = true;
            WEXOLogMessage(CORE_MSG_DEBUG, "UpdateVpdField: VPD \"%c%c\" updated!", keyword[0], keyword[1]);
        }
        off += it.total;
    }
    if (!changed) {
        uint32_t rc = st == Step::End ? VPD_ERR_NOT_FOUND : VPD_ERR_FIELD;
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateVpdField: Exit, status=%d", (int)rc);
        return rc;
    }
    uint8_t sum = 0;
    size_t rv = 0;
    if (sum_to_rv(buf, size, sum, rv)) {
        buf[rv] = (uint8_t)(0x100 - sum);
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateVpdField: mychksum=0x%x", buf[rv]);
    }
    if (verifyVpdChecksum(buf, size) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateVpdField: Detected bad checksum!");
        return VPD_ERR_CHECKSUM;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateVpdField: New checksum has been verified successfully!");
    return 0;
}

ZC_EXPORT void printVpdField(const uint8_t *item, const uint8_t *data, uint32_t length)
{
    print_item(item, data, length, false, false);
}

ZC_EXPORT void printVpdFieldData(const uint8_t *item, const uint8_t *data, uint32_t length, uint32_t hide)
{
    print_item(item, data, length, hide != 0, true);
}

ZC_EXPORT uint32_t parseVPD(uint8_t *buf, uint32_t size)
{
    if (buf == nullptr || size == 0)
        return 0;
    size_t off = 0;
    Item it;
    for (;;) {
        Step st = item_at(buf, size, off, Zero::Keyword, it);
        if (st == Step::End)
            return 0;
        if (st == Step::Past)
            return off >= size ? 0 : VPD_ERR_FIELD;
        char kw[3] = {0};
        if (it.tag == kTagId) {
            printVpdField(buf + off, it.data, (uint32_t)it.len);
        } else if (it.tag == kTagRo) {
        } else if (it.tag == kTagRw || it.tag == 0) {
            return VPD_ERR_FIELD;
        } else {
            key_of(it, kw);
            uint8_t *data = buf + off + 3;
            static const char *const skip[] = {"PN", "EC", "SN", "MN", "CC", "YA", "RV", "V0", "V2"};
            bool skipped = false;
            for (const char *k : skip)
                skipped = skipped || strcmp(kw, k) == 0;
            if (skipped) {
            } else if (strcmp(kw, "V1") == 0 || strcmp(kw, "V4") == 0 || strcmp(kw, "V5") == 0) {
                uint8_t a = two_digits(data, it.len, 0), b = two_digits(data, it.len, 3);
                char text[16];
                snprintf(text, sizeof(text), "%02d.%02d", a, b);
                rewrite_field(data, it.len, text);
                const char *fmt = kw[1] == '1' ? "EFI Version: %02d.%02d\n"
                                  : kw[1] == '4' ? "BIOS Version: %02d.%02d\n"
                                                 : "Fcode Version: %02d.%02d\n";
                WEXOLogMessage(CORE_MSG_DEBUG, fmt, a, b);
            } else if (strcmp(kw, "V3") == 0 || strcmp(kw, "V9") == 0 || strcmp(kw, "RM") == 0 ||
                       strcmp(kw, "VA") == 0) {
                uint8_t a = two_digits(data, it.len, 0), b = two_digits(data, it.len, 3),
                        c = two_digits(data, it.len, 6);
                if (a > 99)
                    a = (uint8_t)(a % 100);
                char text[16];
                snprintf(text, sizeof(text), "%02d.%02d.%02d", a, b, c);
                rewrite_field(data, it.len, text);
                const char *fmt = strcmp(kw, "V3") == 0   ? "Firmware Version: %02d.%02d.%02d\n"
                                  : strcmp(kw, "VA") == 0 ? "Family Firmware Version: %02d.%02d.%02d\n"
                                                          : "Flash Image Version: %02d.%02d.%02d\n";
                WEXOLogMessage(CORE_MSG_DEBUG, fmt, a, b, c);
            } else {
                return VPD_ERR_FIELD;
            }
        }
        off += it.total;
    }
}

ZC_EXPORT uint32_t StringToArray(const char *text, uint32_t length, uint8_t *out)
{
    if (text == nullptr || out == nullptr)
        return 0xFFFFFFFFu;
    if (length >= 1 && strlen(text) == length)
        memcpy(out, text, length);
    return 0;
}

ZC_EXPORT void DisplayVpdInfo(const CoreDevice *dev, const uint8_t *buf, uint32_t size)
{
    if (buf == nullptr)
        return;
    uint32_t hide = (dev == nullptr || CoreGetKZPType(dev) > 12) ? 1 : 0;
    show_walk(buf, size, [hide](const uint8_t *item, const uint8_t *data, uint32_t len) {
        printVpdFieldData(item, data, len, hide);
    });
}

ZC_EXPORT void printVdp(const uint8_t *buf, uint32_t size)
{
    if (buf == nullptr)
        return;
    show_walk(buf, size, [](const uint8_t *item, const uint8_t *data, uint32_t len) { printVpdField(item, data, len); });
}

ZC_EXPORT void printVdp2Item(const uint8_t *item, const uint8_t *data, uint32_t length)
{
    if (item == nullptr)
        return;
    uint8_t tag = item[0];
    if (tag == kTagId)
        printf(" 0x%02x  \"%.*s\"\n", tag, (int)length, (const char *)data);
    else if (tag == kTagRo || tag == kTagRw || tag == kTagEnd)
        printf(" 0x%02x\n", tag);
    else if ((tag == 'R' && (item[1] == 'V' || item[1] == 'W')))
        printf(" \"%2.2s\"  %02x\n", (const char *)item, length > 0 ? data[0] : 0);
    else
        printf(" \"%2.2s\"  \"%.*s\"\n", (const char *)item, (int)length, (const char *)data);
}

ZC_EXPORT void printVdp2(const uint8_t *buf, uint32_t size)
{
    if (buf == nullptr)
        return;
    show_walk(buf, size, [](const uint8_t *item, const uint8_t *data, uint32_t len) { printVdp2Item(item, data, len); });
}

ZC_EXPORT void printTags(const uint8_t *buf, uint32_t size)
{
    if (buf == nullptr)
        return;
    size_t off = 0;
    while (off < size) {
        uint8_t tag = buf[off];
        if (tag == kTagEnd) {
            printf(" 0x%02x\n", tag);
            return;
        }
        if (off + 3 > size)
            return;
        size_t len = (tag == kTagId || tag == kTagRo || tag == kTagRw)
                         ? ((size_t)buf[off + 1] | ((size_t)buf[off + 2] << 8))
                         : (tag == 0 ? 0 : buf[off + 2]);
        if (off + 3 + len > size)
            return;
        if (tag == kTagId || tag == kTagRo || tag == kTagRw)
            printf(" 0x%02x  %04X\n", tag, (unsigned)len);
        off += 3 + len;
    }
}

ZC_EXPORT void DumpVpd(const uint8_t *buf, uint32_t length)
{
    if (buf == nullptr)
        return;
    for (uint32_t i = 0; i < length; i++)
        printf((i + 1) % 16 == 0 ? "%02x\n" : "%02x ", buf[i]);
    if (length % 16 != 0)
        printf("\n");
}

ZC_EXPORT uint32_t GetHBAVPDData(const CoreDevice *dev)
{
    if (dev == nullptr) {
        tavpPrint("Adapter not found!");
        return CFG_ERR_NO_DEVICE;
    }
    char model[64];
    cfg_model_text(dev, model, sizeof(model));
    if (CoreGetKZPType(dev) < 8) {
        show(cfg_format("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance, model));
        return VPD_ERR_OLD_CHIP;
    }
    uint32_t vsize = vpd_buffer_size(dev);
    uint8_t *buf = (uint8_t *)CoreZMalloc(vsize);
    if (buf == nullptr) {
        tavpPrint("Unable to allocate memory!");
        return CFG_ERR_NO_MEMORY;
    }
    uint32_t len = vsize;
    SDStatus st = SDGetVpd(dev->DeviceHandle, 0, buf, &len);
    uint32_t rc = 0;
    if (st != 0) {
        show(cfg_format("Unable to read VPD of this HBA %u). Error=(x%x) (%s)!", dev->DeviceInstance, st,
                        SDGetErrorString(st)));
        rc = VPD_ERR_NOT_FOUND;
    } else {
        uint32_t s1 = verifyVpdStartTag(buf, vsize), s2 = verifyVpdEndTag(buf, vsize);
        if (s1 != 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveSpecificVPDField: No start tag found (error=%d)", (int)s1);
        if (s2 != 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveSpecificVPDField: No end tag found (error=%d)", (int)s2);
        if (s1 != 0 || s2 != 0) {
            show(cfg_format("VPD of HBA %u might be corrupted!", dev->DeviceInstance));
            rc = VPD_ERR_TAGS;
        } else {
            PrintHBAHeader(dev);
            DisplayVpdInfo(dev, buf, vsize);
        }
    }
    CoreFree(buf);
    return rc;
}

ZC_EXPORT uint32_t GetAllHBAsVPDData(void)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr)
        return 0;
    if (list->DeviceHead == nullptr) {
        tavpPrint("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    uint32_t result = 0;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (isFCOeHBA(d) != 0)
            continue;
        uint32_t rc = GetHBAVPDData(d);
        if (rc != 0 && rc != VPD_ERR_OLD_CHIP)
            result = rc;
        if (bMenu != 0) {
            tavpDiagnosticsPrint("\n\t\tPress <Enter> to continue: ");
            TAVP_GetEnterKeystroke();
        }
        OSSSleep(1);
    }
    return result;
}
