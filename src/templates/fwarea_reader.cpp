// The reading loop every builder, validator and settings access runs over
// a ".dat" file or template, the template lookup in the installation's
// "data" folder, and the plain builder over it.
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <fcm/zastrel_ids.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../core/read_scope.h"
#include "../core/reqfile.h"
#include "fwarea_internal.h"
#include "nvram_image.h"

namespace {

struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Template file names by kind; kind 4 names none.
const char *const kTemplateNames[] = {
    "fwarea.dat",          "wandrel_fwarea_a0.dat", "wandrel_fwarea.dat", "serdes_table.dat",
    nullptr,               "serdes_table_32.dat",   "fwaream8.dat",       "serdes_table_pomet.dat",
    "pfwak4xx.dat",        "fbck4xx.dat",           "fwak5xx.dat",        "fbck5xx.dat",
};

bool can_open(const char *path)
{
    FilePtr f(core_open_request_file(path));
    return f != nullptr;
}

} // namespace

FwReadRules fw_rules_firmware_area() { return {parseFwAreaDataType, getFwAreaDataType, 512, true, true}; }
FwReadRules fw_rules_board_config() { return {parsePometBoardConfigDataType, getFwAreaDataType, 512, true, true}; }
FwReadRules fw_rules_jump_table() { return {parseFJTableDataType, getFwAreaDataType, 512, true, true}; }
FwReadRules fw_rules_hex32() { return {parseHex32DataType, getHex32DataType, 512, true, true}; }

uint32_t fw_le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void fw_put_le32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t fw_store_checksum(uint8_t *buffer, uint32_t size, uint32_t at, uint32_t from, uint32_t to)
{
    if (buffer == nullptr || (uint64_t)at + 4 > size)
        return FWAREA_ERR_MALFORMED;
    fw_put_le32(buffer + at, 0);
    if (to > size)
        to = size;
    uint32_t sum = from < to ? Compute32BitsChecksum(buffer + from, to - from) : 0;
    fw_put_le32(buffer + at, sum);
    return 0;
}

uint32_t fw_adapter_ids(const CoreDevice *dev, uint32_t *ssvid, uint32_t *ssdid)
{
    *ssvid = core_nvram_image_value(dev, CoreImage::Current, 127);
    *ssdid = core_nvram_image_value(dev, CoreImage::Current, 128);
    if (*ssvid > 0xFFFFu || *ssdid > 0xFFFFu) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to read subsystem ids of HBA %u (ssvid=0x%x ssdid=0x%x)",
                       dev->DeviceInstance, *ssvid, *ssdid);
        return FWAREA_ERR_NO_DEVICE;
    }
    return 0;
}

uint32_t fw_open_measured(const char *path, uint32_t chunk, FILE **out, std::string *bytes)
{
    if (out != nullptr)
        *out = nullptr;
    FilePtr f(core_open_request_file(path));
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to open file %s", path != nullptr ? path : "(null)");
        return FWAREA_ERR_OPEN;
    }
    if (chunk == 0)
        chunk = 512;
    // Only ever read into: no need to zero it.
    uint8_t *scratch = static_cast<uint8_t *>(CoreMalloc(chunk));
    if (scratch == nullptr)
        return FWAREA_ERR_NO_MEMORY;
    if (bytes != nullptr) {
        bytes->clear();
        struct stat st;
        if (fstat(fileno(f.get()), &st) == 0 && st.st_size > 0)
            bytes->reserve((size_t)st.st_size);
    }
    uint64_t total = 0;
    size_t n;
    while ((n = fread(scratch, 1, chunk, f.get())) > 0) {
        total += n;
        if (bytes != nullptr)
            bytes->append(reinterpret_cast<const char *>(scratch), n);
    }
    bool failed = ferror(f.get()) != 0;
    CoreFree(scratch);
    if (failed)
        return FWAREA_ERR_READ;
    if (total == 0)
        return FWAREA_ERR_EMPTY;
    if (out != nullptr) {
        rewind(f.get());
        *out = f.release();
    }
    return 0;
}

namespace {

// A field line as the lexing of the loop leaves it, or a line the
// classifier left unclassified (kept as read: classifying it logs it).
// Its text, and a text field's bytes, lie in the kept lines' store.
struct FwLine {
    uint32_t at = 0;
    uint32_t len = 0;
    uint32_t bytes_at = 0, bytes_len = 0; // text field: its bytes
    uint32_t width = 0, value = 0;
    uint16_t cls = 0;
    bool field = false;
    bool text = false;
};

// The lines of one file under one classifier, kept for a read scope.
struct FwKeptLines {
    std::string file;
    int32_t (*classify)(char *line);
    uint16_t (*cls)(void);
    uint32_t text_scratch;
    std::vector<FwLine> lines;
    std::string store; // the lines' texts and text bytes, one after another
    size_t footprint = 0;

    uint32_t add(const void *p, size_t n)
    {
        uint32_t at = (uint32_t)store.size();
        store.append(static_cast<const char *>(p), n);
        return at;
    }
};

// A source of lines as fgets into a 100-byte buffer hands them out: at
// most 99 characters, up to and with the line end.
class FwLineSource {
  public:
    virtual ~FwLineSource() = default;
    virtual bool next(char *line, size_t room) = 0;
    virtual bool failed() const = 0;
};

class FwFileLines : public FwLineSource {
  public:
    explicit FwFileLines(FILE *f) : f_(f) {}
    bool next(char *line, size_t room) override { return fgets(line, (int)room, f_) != nullptr; }
    bool failed() const override { return ferror(f_) != 0; }

  private:
    FILE *f_;
};

// The same cutting over bytes already read.
class FwByteLines : public FwLineSource {
  public:
    explicit FwByteLines(const std::string &bytes) : bytes_(bytes) {}
    bool next(char *line, size_t room) override
    {
        if (pos_ >= bytes_.size() || room == 0)
            return false;
        const char *p = bytes_.data() + pos_;
        size_t n = bytes_.size() - pos_;
        if (n > room - 1)
            n = room - 1;
        const void *nl = memchr(p, '\n', n);
        if (nl != nullptr)
            n = (size_t)(static_cast<const char *>(nl) - p) + 1;
        memcpy(line, p, n);
        line[n] = '\0';
        pos_ += n;
        return true;
    }
    bool failed() const override { return false; }

  private:
    const std::string &bytes_;
    size_t pos_ = 0;
};

// Places lexed fields at their offsets for a visitor: the part of the
// loop that depends on the buffer and the visitor.
class FwPlacer {
  public:
    FwPlacer(const FwReadRules &rules, uint8_t *buffer, uint32_t size, FwVisitor &v)
        : rules_(rules), buffer_(buffer), size_(size), v_(v)
    {
    }
    uint32_t offset = 0;
    bool fatal = false; // the status ends the read without an end offset

    uint32_t text(char *line, uint16_t cls, const uint8_t *bytes, uint32_t n)
    {
        FwField fld = start(line, cls);
        fld.text = true;
        fld.size = n;
        uint32_t rc = v_.field(fld);
        if (rc != 0)
            return rc;
        if (rules_.store_text) {
            if (!fits(n))
                return past();
            memcpy(buffer_ + offset, bytes, n);
        }
        fld.bytes = bytes;
        fld.count = n;
        offset += n;
        return v_.placed(fld);
    }

    uint32_t number(char *line, uint16_t cls, uint32_t width, uint32_t value)
    {
        FwField fld = start(line, cls);
        fld.width = width;
        fld.value = value;
        uint32_t rc = v_.field(fld);
        if (rc != 0)
            return rc;
        uint32_t n = fw_pack(fld.value, width, pending_, pending_bits_);
        if (n > sizeof packed_)
            n = sizeof packed_;
        getFwAreaDataNum(packed_);
        uint32_t used = getFwAreaDataNumBufUsed();
        uint32_t whole = used != 0 ? n - 1 : n;
        if (rules_.store_numbers && whole > 0) {
            if (!fits(whole))
                return past();
            memcpy(buffer_ + offset, packed_, whole);
        }
        pending_ = used != 0 ? packed_[n - 1] : 0;
        pending_bits_ = used;
        fld.bytes = packed_;
        fld.count = whole;
        offset += whole;
        return v_.placed(fld);
    }

  private:
    const FwReadRules &rules_;
    uint8_t *buffer_;
    uint32_t size_;
    FwVisitor &v_;
    uint32_t pending_bits_ = 0;
    uint8_t pending_ = 0;
    uint8_t packed_[16];

    FwField start(char *line, uint16_t cls) const
    {
        FwField fld{};
        fld.line = line;
        fld.cls = cls;
        fld.offset = offset;
        return fld;
    }
    bool fits(uint32_t n) const { return (uint64_t)offset + n <= size_ && buffer_ != nullptr; }
    uint32_t past()
    {
        WEXOLogMessage(CORE_MSG_DEBUG, "Field at offset %u runs past the area (%u bytes)", offset, size_);
        fatal = true;
        return FWAREA_ERR_MALFORMED;
    }
};

// The loop over an open file; with `keep`, the lines as lexed are added
// to it, and it is marked whole (footprint set) when the file was read to
// its end without a fault.
uint32_t read_fields(FwLineSource &src, const FwReadRules &rules, uint8_t *buffer, uint32_t size, FwVisitor &v,
                     uint32_t *end, FwKeptLines *keep)
{
    // Builders read data-file lines into 100 bytes; a longer line goes on
    // as a line of its own.
    char line[100];
    char raw[100];
    std::vector<uint8_t> scratch(rules.text_scratch);
    FwPlacer placer(rules, buffer, size, v);
    uint32_t rc = 0;
    size_t raw_len = 0;
    while (rc == 0 && src.next(line, sizeof line)) {
        if (keep != nullptr) {
            raw_len = strlen(line);
            memcpy(raw, line, raw_len + 1);
        }
        int32_t index = rules.classify(line);
        uint16_t cls = rules.cls();
        if ((cls & FWAREA_LINE_SKIP) != 0 || (cls & (FWAREA_LINE_TEXT | FWAREA_LINE_NUMBER)) == 0) {
            if (keep != nullptr && (cls & FWAREA_LINE_SKIP) == 0) {
                FwLine kept;
                kept.at = keep->add(raw, raw_len);
                kept.len = (uint32_t)raw_len;
                keep->lines.push_back(kept);
            }
            continue;
        }
        FwLine *kept = nullptr;
        if (keep != nullptr) {
            keep->lines.emplace_back();
            kept = &keep->lines.back();
            kept->field = true;
            kept->len = (uint32_t)strlen(line);
            kept->at = keep->add(line, kept->len);
            kept->cls = cls;
        }
        if ((cls & FWAREA_LINE_TEXT) != 0) {
            uint32_t n = getFwAreaDataCharSize(line, index);
            if (n > rules.text_scratch) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Text field of %u bytes refused: %s", n, line);
                return FWAREA_ERR_MALFORMED;
            }
            memset(scratch.data(), 0, n);
            getFwAreaDataChar(line, n, scratch.data());
            if (kept != nullptr) {
                kept->text = true;
                kept->bytes_at = keep->add(scratch.data(), n);
                kept->bytes_len = n;
            }
            rc = placer.text(line, cls, scratch.data(), n);
        } else {
            uint32_t width = getFwAreaDataNumSize(line, index);
            uint32_t value = 0;
            if (!fw_line_value(line, &value)) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Number field without a value: %s", line);
                return FWAREA_ERR_MALFORMED;
            }
            // A value wider than its field would spill into the next fields.
            if (fw_bits_of(value) > width) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Value 0x%x wider than its %u-bit field: %s", value, width, line);
                return FWAREA_ERR_MALFORMED;
            }
            if (kept != nullptr) {
                kept->width = width;
                kept->value = value;
            }
            rc = placer.number(line, cls, width, value);
        }
        if (placer.fatal)
            return rc;
    }
    if (end != nullptr)
        *end = placer.offset;
    if (keep != nullptr && rc == 0 && !src.failed())
        keep->footprint =
            sizeof *keep + keep->file.capacity() + keep->store.capacity() + keep->lines.capacity() * sizeof(FwLine);
    return rc;
}

// The loop again over kept lines: the same visits, stores and log lines
// as reading the file.
uint32_t replay_fields(const FwKeptLines &kept, const FwReadRules &rules, uint8_t *buffer, uint32_t size,
                       FwVisitor &v, uint32_t *end)
{
    char line[100];
    FwPlacer placer(rules, buffer, size, v);
    uint32_t rc = 0;
    for (const FwLine &l : kept.lines) {
        if (rc != 0)
            break;
        memcpy(line, kept.store.data() + l.at, l.len);
        line[l.len] = '\0';
        if (!l.field) {
            rules.classify(line);
            continue;
        }
        rc = l.text ? placer.text(line, l.cls, reinterpret_cast<const uint8_t *>(kept.store.data()) + l.bytes_at,
                                  l.bytes_len)
                    : placer.number(line, l.cls, l.width, l.value);
        if (placer.fatal)
            return rc;
    }
    if (end != nullptr)
        *end = placer.offset;
    return rc;
}

uint64_t lines_key(const std::string &file, const FwReadRules &rules)
{
    return (uint64_t)std::hash<std::string_view>{}(file) ^ rules.text_scratch;
}

} // namespace

uint32_t fw_read_fields(FILE *f, const FwReadRules &rules, uint8_t *buffer, uint32_t size, FwVisitor &v,
                        uint32_t *end)
{
    FwFileLines lines(f);
    return read_fields(lines, rules, buffer, size, v, end, nullptr);
}

uint32_t fw_read_file(const char *path, const FwReadRules &rules, uint8_t *buffer, uint32_t size, FwVisitor &v,
                      uint32_t *end)
{
    FILE *raw = nullptr;
    uint32_t rc = fw_open_measured(path, size, &raw);
    if (rc != 0)
        return rc;
    FilePtr f(raw);
    return fw_read_fields(f.get(), rules, buffer, size, v, end);
}

uint32_t fw_read_file_kept(const char *path, const FwReadRules &rules, uint8_t *buffer, uint32_t size,
                           FwVisitor &v, uint32_t *end)
{
    if (!core_read_scope_open())
        return fw_read_file(path, rules, buffer, size, v, end);
    // The lines are kept by the file's bytes, so a file changed in the
    // scope is read again. The measuring read keeps the bytes, and the
    // lines are taken from them.
    const uint64_t writes = core_scope_writes();
    auto keep = std::make_shared<FwKeptLines>();
    uint32_t rc = fw_open_measured(path, size, nullptr, &keep->file);
    if (rc != 0)
        return rc;
    const uint64_t key = lines_key(keep->file, rules);
    auto found = std::static_pointer_cast<const FwKeptLines>(core_scope_find_object(CoreKept::TemplateLines, key));
    if (found != nullptr && found->file == keep->file && found->classify == rules.classify &&
        found->cls == rules.cls && found->text_scratch == rules.text_scratch)
        return replay_fields(*found, rules, buffer, size, v, end);
    keep->classify = rules.classify;
    keep->cls = rules.cls;
    keep->text_scratch = rules.text_scratch;
    // Lines of about 30 characters; a guess only.
    keep->lines.reserve(keep->file.size() / 24 + 1);
    keep->store.reserve(keep->file.size());
    FwByteLines lines(keep->file);
    rc = read_fields(lines, rules, buffer, size, v, end, keep.get());
    if (keep->footprint != 0 && keep->footprint <= UINT32_MAX)
        core_scope_keep_object(CoreKept::TemplateLines, key, keep, (uint32_t)keep->footprint, writes);
    return rc;
}

ZC_EXPORT uint32_t FindFWAreaTemplateDir(char *path, uint32_t ssdid, uint32_t ssvid, uint32_t kind)
{
    if (path == nullptr)
        return FWAREA_ERR_NO_TEMPLATE;
    path[0] = '\0';
    const char *name = kind < sizeof kTemplateNames / sizeof kTemplateNames[0] ? kTemplateNames[kind] : nullptr;
    if (name == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FindFWAreaTemplateDir: Missing template file (kind %u)", kind);
        return FWAREA_ERR_NO_TEMPLATE;
    }
    char dir[256] = {0};
    WEXOGetInstallationDir(dir, sizeof dir);
    // A board-specific template first: after the device id alone for the
    // maker's own boards, after both ids for the others.
    // A path cut to the 256-byte buffer is not tried.
    int n = ssvid == ZASTREL_PCI_VENDOR_ID ? snprintf(path, 256, "%s/%s/x%04x_%s", dir, "data", ssdid, name)
                                           : snprintf(path, 256, "%s/%s/x%04x_x%04x_%s", dir, "data", ssvid, ssdid,
                                                      name);
    WEXOLogMessage(CORE_MSG_DEBUG, "FindFWAreaTemplateDir: template file=%s", path);
    if (n > 0 && n < 256 && can_open(path))
        return 0;
    n = snprintf(path, 256, "%s/%s/%s", dir, "data", name);
    WEXOLogMessage(CORE_MSG_DEBUG, "FindFWAreaTemplateDir: template file=%s", path);
    if (n > 0 && n < 256 && can_open(path))
        return 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "FindFWAreaTemplateDir: Missing template file (%s)", path);
    return FWAREA_ERR_NO_TEMPLATE;
}

ZC_EXPORT uint32_t updateBufferFromHex32File(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                             uint32_t)
{
    if (dev == nullptr)
        return FWAREA_ERR_NO_DEVICE;
    WEXOLogMessage(CORE_MSG_DEBUG, "updateBufferFromHex32File: chip kind %u revision %u", CoreGetKZPType(dev),
                   GetAdapterChipRevision(dev));
    uint32_t ssvid = core_nvram_image_value(dev, CoreImage::Current, 127);
    uint32_t ssdid = core_nvram_image_value(dev, CoreImage::Current, 128);
    WEXOLogMessage(CORE_MSG_DEBUG, "updateBufferFromHex32File: ssvid=0x%x ssdid=0x%x file=%s", ssvid, ssdid,
                   path != nullptr ? path : "(null)");
    FwVisitor plain;
    uint32_t rc = fw_read_file(path, fw_rules_hex32(), buffer, size, plain, nullptr);
    WEXOLogMessage(CORE_MSG_DEBUG, "updateBufferFromHex32File: returns %u", rc);
    return rc;
}
