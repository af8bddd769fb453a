// The reading loop every builder, validator and settings access runs over
// a ".dat" file or template, the template lookup in the installation's
// "data" folder, and the plain builder over it.
#include <string.h>
#include <sys/types.h>

#include <fcm/zastrel_ids.h>

#include <memory>
#include <vector>

#include "../core/reqfile.h"
#include "fwarea_internal.h"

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
    *ssvid = SDGetVariableValue(dev->DeviceHandle, dev->DeviceCurrentNVRAM, 127);
    *ssdid = SDGetVariableValue(dev->DeviceHandle, dev->DeviceCurrentNVRAM, 128);
    if (*ssvid > 0xFFFFu || *ssdid > 0xFFFFu) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to read subsystem ids of HBA %u (ssvid=0x%x ssdid=0x%x)",
                       dev->DeviceInstance, *ssvid, *ssdid);
        return FWAREA_ERR_NO_DEVICE;
    }
    return 0;
}

uint32_t fw_open_measured(const char *path, uint32_t chunk, FILE **out)
{
    *out = nullptr;
    FilePtr f(core_open_request_file(path));
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to open file %s", path != nullptr ? path : "(null)");
        return FWAREA_ERR_OPEN;
    }
    if (chunk == 0)
        chunk = 512;
    uint8_t *scratch = static_cast<uint8_t *>(CoreZMalloc(chunk));
    if (scratch == nullptr)
        return FWAREA_ERR_NO_MEMORY;
    uint64_t total = 0;
    size_t n;
    while ((n = fread(scratch, 1, chunk, f.get())) > 0)
        total += n;
    bool failed = ferror(f.get()) != 0;
    CoreFree(scratch);
    if (failed)
        return FWAREA_ERR_READ;
    if (total == 0)
        return FWAREA_ERR_EMPTY;
    rewind(f.get());
    *out = f.release();
    return 0;
}

uint32_t fw_read_fields(FILE *f, const FwReadRules &rules, uint8_t *buffer, uint32_t size, FwVisitor &v,
                        uint32_t *end)
{
    // Builders read data-file lines into 100 bytes; a longer line goes on
    // as a line of its own.
    char line[100];
    uint32_t offset = 0, pending_bits = 0;
    uint8_t pending = 0;
    std::vector<uint8_t> scratch(rules.text_scratch);
    uint8_t packed[16];
    uint32_t rc = 0;
    auto fits = [&](uint32_t n) { return (uint64_t)offset + n <= size && buffer != nullptr; };
    while (rc == 0 && fgets(line, sizeof line, f) != nullptr) {
        int32_t index = rules.classify(line);
        uint16_t cls = rules.cls();
        if ((cls & FWAREA_LINE_SKIP) != 0 || (cls & (FWAREA_LINE_TEXT | FWAREA_LINE_NUMBER)) == 0)
            continue;
        FwField fld{};
        fld.line = line;
        fld.cls = cls;
        fld.offset = offset;
        if ((cls & FWAREA_LINE_TEXT) != 0) {
            uint32_t n = getFwAreaDataCharSize(line, index);
            if (n > rules.text_scratch) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Text field of %u bytes refused: %s", n, line);
                return FWAREA_ERR_MALFORMED;
            }
            memset(scratch.data(), 0, n);
            getFwAreaDataChar(line, n, scratch.data());
            fld.text = true;
            fld.size = n;
            if ((rc = v.field(fld)) != 0)
                break;
            if (rules.store_text) {
                if (!fits(n)) {
                    WEXOLogMessage(CORE_MSG_DEBUG, "Field at offset %u runs past the area (%u bytes)", offset, size);
                    return FWAREA_ERR_MALFORMED;
                }
                memcpy(buffer + offset, scratch.data(), n);
            }
            fld.bytes = scratch.data();
            fld.count = n;
            offset += n;
            rc = v.placed(fld);
            continue;
        }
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
        fld.width = width;
        fld.value = value;
        if ((rc = v.field(fld)) != 0)
            break;
        uint32_t n = fw_pack(fld.value, width, pending, pending_bits);
        if (n > sizeof packed)
            n = sizeof packed;
        getFwAreaDataNum(packed);
        uint32_t used = getFwAreaDataNumBufUsed();
        uint32_t whole = used != 0 ? n - 1 : n;
        if (rules.store_numbers && whole > 0) {
            if (!fits(whole)) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Field at offset %u runs past the area (%u bytes)", offset, size);
                return FWAREA_ERR_MALFORMED;
            }
            memcpy(buffer + offset, packed, whole);
        }
        pending = used != 0 ? packed[n - 1] : 0;
        pending_bits = used;
        fld.bytes = packed;
        fld.count = whole;
        offset += whole;
        rc = v.placed(fld);
    }
    if (end != nullptr)
        *end = offset;
    return rc;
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
    uint32_t ssvid = SDGetVariableValue(dev->DeviceHandle, dev->DeviceCurrentNVRAM, 127);
    uint32_t ssdid = SDGetVariableValue(dev->DeviceHandle, dev->DeviceCurrentNVRAM, 128);
    WEXOLogMessage(CORE_MSG_DEBUG, "updateBufferFromHex32File: ssvid=0x%x ssdid=0x%x file=%s", ssvid, ssdid,
                   path != nullptr ? path : "(null)");
    FwVisitor plain;
    uint32_t rc = fw_read_file(path, fw_rules_hex32(), buffer, size, plain, nullptr);
    WEXOLogMessage(CORE_MSG_DEBUG, "updateBufferFromHex32File: returns %u", rc);
    return rc;
}
