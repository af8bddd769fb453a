// The data-center-bridging engines: three field vocabularies over the MPI
// template format, the field sizing of their templates, and the walks
// that read a port's settings from a region image into a DcbParams record
// (and, for the first converged family, write them back).
#include <ctype.h>
#include <string.h>

#include <memory>

#include "../core/reqfile.h"
#include "fwarea_internal.h"
#include "mpi_internal.h"

namespace {

struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

const MpiKeyword kFirstFamily[] = {
    {"Port Number", MPI_KEY_PORT},
    {"DCBX Enable", DCB_KEY_DCBX_ENABLE},
    {"Pause configuration", DCB_KEY_PAUSE},
    {"CoS Tags in FCOE FIFO", DCB_KEY_COS_TAGS},
    {"FCoE Strict Pri CoS", DCB_KEY_PRI_GROUP},
    {"FCoE Strict Pri Mode", DCB_KEY_STRICT_MODE},
    {"FCoE % Link BW", DCB_KEY_FCOE_BW},
    {"FCoE BW Refresh", DCB_KEY_BW_REFRESH},
    {"NIC BW Refresh", DCB_KEY_NIC_REFRESH},
    {"subsystem vendor id", MPI_KEY_SSVID},
    {"subsystem device id", MPI_KEY_SSDID},
    {"Checksum", MPI_KEY_CHECKSUM},
    {"Signature", MPI_KEY_SIGNATURE},
    {"Version", MPI_KEY_VERSION},
};

const MpiKeyword kV9M[] = {
    {"Port Number", MPI_KEY_PORT},
    {"Willing", DCB_KEY_WILLING},
    {"DCBX Enable", DCB_KEY_DCBX_ENABLE},
    {"Pause configuration", DCB_KEY_PAUSE},
    {"FCoE Strict Pri Cos", DCB_KEY_STRICT_MODE},
    {"Pri Group for CoS", DCB_KEY_PRI_GROUP},
    {"Allow FCoE to exceed ETS Bw", DCB_KEY_FCOE_BW},
    {"Allow NIC to exceed ETS Bw", DCB_KEY_BW_REFRESH},
    {"BW % DCBX Group 1", DCB_KEY_COS_TAGS},
    {"subsystem vendor id", MPI_KEY_SSVID},
    {"subsystem device id", MPI_KEY_SSDID},
    {"Checksum", MPI_KEY_CHECKSUM},
    {"Signature", MPI_KEY_SIGNATURE},
    {"Version", MPI_KEY_VERSION},
};

const MpiKeyword kPomet[] = {
    {"Port Number", MPI_KEY_PORT},
    {"Willing", DCB_KEY_WILLING},
    {"DCBX Enable", DCB_KEY_DCBX_ENABLE},
    {"Pause configuration", DCB_KEY_PAUSE},
    {"FCoE Strict Pri Mode", DCB_KEY_STRICT_MODE},
    {"FCoE Strict Pri Cos", DCB_KEY_STRICT_MODE},
    {"iSCSI Strict Pri CoS", DCB_KEY_ISCSI_COS},
    {"Pri Group for CoS", DCB_KEY_PRI_GROUP},
    {"Allow FCoE to exceed ETS Bw", DCB_KEY_FCOE_BW},
    {"Allow NIC to exceed ETS Bw", DCB_KEY_BW_REFRESH},
    {"BW % DCBX Group 0", DCB_KEY_COS_TAGS},
    {"BW % DCBX Group 1", DCB_KEY_GROUP1},
    {"BW % DCBX Group 2", DCB_KEY_GROUP1 << 1},
    {"BW % DCBX Group 3", DCB_KEY_GROUP1 << 2},
    {"BW % DCBX Group 4", DCB_KEY_GROUP1 << 3},
    {"BW % DCBX Group 5", DCB_KEY_GROUP1 << 4},
    {"BW % DCBX Group 6", DCB_KEY_GROUP1 << 5},
    {"BW % DCBX Group 7", DCB_KEY_GROUP1 << 6},
    {"subsystem vendor id", MPI_KEY_SSVID},
    {"subsystem device id", MPI_KEY_SSDID},
    {"Checksum", MPI_KEY_CHECKSUM},
    {"Signature", MPI_KEY_SIGNATURE},
    {"Version", MPI_KEY_VERSION},
};

#define DCB_TABLE(t) t, sizeof t / sizeof t[0]

enum class Family { First, V9M, Pomet };

int32_t classify(Family f, char *line)
{
    switch (f) {
    case Family::First: return parseDataTypeForDataCenterBridgingParams(line);
    case Family::V9M: return parseDataTypeForV9MDataCenterBridgingParams(line);
    default: return parsePometDataTypeForDataCenterBridgingParams(line);
    }
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The index of the highest flag set, 0 when none is.
uint32_t highest(const uint32_t *flags)
{
    for (uint32_t i = 8; i-- > 0;)
        if (flags[i] != 0)
            return i;
    return 0;
}

// The image value of a field: bit fields bit by bit, whole bytes little-
// endian (the first four of them make the 32-bit value).
uint32_t image_value(const uint8_t *image, const MpiOffset &c, uint32_t bytes, uint32_t bits)
{
    if (bits > 0)
        return GetMpiData(image, &c, bytes, bits);
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes && i < 4; i++)
        v |= (uint32_t)image[c.ByteOffset + i] << (8 * i);
    return v;
}

struct Walk {
    Family family;
    bool write;
    const CoreDevice *dev;
    uint8_t *image;
    uint32_t size;
    DcbParams *p;
    uint32_t ssvid = 0, ssdid = 0;
    bool selected = false;
    bool vendor_rewritten = false, device_rewritten = false;
    uint32_t san[8] = {0}, iscsi[8] = {0};
};

// The first family's read of one selected field.
void first_read(Walk &w, uint32_t key, uint32_t v)
{
    DcbParams &p = *w.p;
    switch (key) {
    case DCB_KEY_DCBX_ENABLE: p.DCBXEnable = v; break;
    case DCB_KEY_PAUSE: p.PortPauseType = v; break;
    case DCB_KEY_COS_TAGS: p.SANPriorityCoS = v > 1 ? mpi_bits_of(v) - 1 : 0; break;
    case DCB_KEY_STRICT_MODE: p.PriorityTxMode = v; break;
    case DCB_KEY_FCOE_BW: p.SANBandwidthPerc = v; break;
    case DCB_KEY_BW_REFRESH: p.SANUnusedBwToLAN = v; break;
    case DCB_KEY_NIC_REFRESH: p.LANUnusedBwToSAN = v; break;
    default: break;
    }
}

// The first family's write of one selected field; false for a field the
// record has nothing for.
bool first_value(const DcbParams &p, uint32_t key, uint32_t *v)
{
    switch (key) {
    case DCB_KEY_DCBX_ENABLE: *v = p.DCBXEnable; return true;
    case DCB_KEY_PAUSE: *v = p.PortPauseType; return true;
    case DCB_KEY_COS_TAGS: *v = p.SANPriorityCoS < 8 ? 1u << p.SANPriorityCoS : 0; return true;
    case DCB_KEY_STRICT_MODE: *v = p.PriorityTxMode; return true;
    case DCB_KEY_FCOE_BW: *v = p.SANBandwidthPerc; return true;
    case DCB_KEY_BW_REFRESH: *v = p.SANUnusedBwToLAN; return true;
    case DCB_KEY_NIC_REFRESH: *v = p.LANUnusedBwToSAN; return true;
    default: return false;
    }
}

void v9m_read(Walk &w, uint32_t key, uint32_t v)
{
    DcbParams &p = *w.p;
    switch (key) {
    case DCB_KEY_DCBX_ENABLE: p.DCBXEnable = v; break;
    case DCB_KEY_PAUSE: p.PortPauseType = v; break;
    case DCB_KEY_PRI_GROUP:
        if (v != 0)
            setSANPriorityCOSBitMask(0x08, w.san);
        break;
    case DCB_KEY_STRICT_MODE: p.PriorityTxMode = v; break;
    case DCB_KEY_COS_TAGS: p.SANBandwidthPerc = v; break;
    case DCB_KEY_WILLING: p.Willing = v; break;
    case DCB_KEY_FCOE_BW: p.LANUnusedBwToSAN = v; break;
    case DCB_KEY_BW_REFRESH: p.SANUnusedBwToLAN = v; break;
    default: break;
    }
}

void pomet_read(Walk &w, uint32_t key, uint32_t v)
{
    DcbParams &p = *w.p;
    switch (key) {
    case DCB_KEY_DCBX_ENABLE: p.DCBXEnable = v; break;
    case DCB_KEY_PAUSE: p.PortPauseType = v; break;
    case DCB_KEY_STRICT_MODE:
        if (v != 0)
            setSANPriorityCOSBitMask(0x08, w.san);
        break;
    case DCB_KEY_ISCSI_COS:
        if (v != 0)
            setSANPriorityCOSBitMask(v < 8 ? 1u << v : 0, w.iscsi);
        break;
    case DCB_KEY_COS_TAGS: p.PriorityGroupBw[0] = (uint8_t)v; break;
    case DCB_KEY_WILLING: p.Willing = v; break;
    case DCB_KEY_FCOE_BW: p.LANUnusedBwToSAN = v; break;
    case DCB_KEY_BW_REFRESH: p.SANUnusedBwToLAN = v; break;
    default:
        for (uint32_t n = 1; n < 8; n++)
            if (key == DCB_KEY_GROUP1 << (n - 1))
                p.PriorityGroupBw[n] = (uint8_t)v;
        break;
    }
}

// The first family's write engine: a text field's quoted text and a
// rewritten subsystem id go in at the byte cursor.
uint32_t first_write_bytes(Walk &w, char *line, uint32_t type, uint32_t at, uint32_t count, uint32_t tvalue,
                           int32_t index)
{
    if ((type & MPI_LINE_TEXT) != 0) {
        uint32_t n = getMpiDataCharSize(line, index);
        if (n == 0 || n > 512)
            return 0;
        if ((uint64_t)at + n > w.size)
            return MPI_ERR_INVALID;
        uint8_t text[512] = {0};
        getMpiDataChar(line, n, text);
        memcpy(w.image + at, text, n);
        return 0;
    }
    bool vendor = (type & MPI_KEY_SSVID) != 0, device = (type & MPI_KEY_SSDID) != 0;
    if (!vendor && !device)
        return 0;
    uint32_t own = vendor ? w.ssvid : w.ssdid;
    bool &rewritten = vendor ? w.vendor_rewritten : w.device_rewritten;
    if (tvalue == own && !rewritten)
        return 0;
    rewritten = true;
    if ((uint64_t)at + count > w.size)
        return MPI_ERR_INVALID;
    for (uint32_t i = 0; i < count; i++)
        w.image[at + i] = (uint8_t)(i == 0 ? own : own >> 8);
    return 0;
}

// One pass of an engine over its template.
uint32_t walk(Walk &w, const char *tmpl)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    FILE *raw = nullptr;
    if (w.family == Family::First) {
        uint32_t rc = fw_open_measured(tmpl, 512, &raw);
        if (rc != 0)
            return rc;
    } else if ((raw = core_open_request_file(tmpl)) == nullptr) {
        return MPI_ERR_OPEN;
    }
    FilePtr f(raw);
    mpi_clear_flags();
    MpiOffset cur;
    initialize_MpiOffset(&cur);
    uint32_t at = 0, carry_bits = 0;
    uint8_t carry = 0;
    char line[100];
    while (fgets(line, sizeof line, f.get()) != nullptr) {
        int32_t index = classify(w.family, line);
        uint32_t type = getMpiDataType();
        if ((type & MPI_LINE_SKIP) != 0)
            continue;
        uint32_t bytes = 0, bits = 0;
        if (FindDataRange(line, &bytes, &bits) != 0)
            break;
        bool number = (type & MPI_LINE_NUMBER) != 0;
        if (number && bytes > 32)
            bytes = 32;
        uint32_t tvalue = 0, count = 0;
        if (number) {
            uint32_t width = getMpiAreaDataNumSize(line, index);
            uint32_t n = getMpiDataNumBufSize(line, width, carry, carry_bits);
            if (n == 0xFFFFFFFFu)
                return MPI_ERR_INVALID;
            uint8_t packed[512];
            getMpiDataNum(packed);
            uint32_t used = getMpiDataNumBufUsed();
            count = used != 0 ? n - 1 : n;
            carry = used != 0 ? packed[n - 1] : 0;
            carry_bits = used;
            mpi_line_value(line, &tvalue);
        } else if ((type & MPI_LINE_TEXT) != 0) {
            count = getMpiDataCharSize(line, index);
            carry = 0;
            carry_bits = 0;
        }
        if (!mpi_field_fits(cur, bytes, bits, w.size)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "DCB template describes more than the %u-byte image", w.size);
            return MPI_ERR_INVALID;
        }
        uint32_t key = type & ~(MPI_LINE_SKIP | MPI_LINE_TEXT | MPI_LINE_NUMBER);
        if (key == MPI_KEY_SIGNATURE) {
            bool ok = w.family == Family::First ? isMPIImage(tvalue) != 0 : isV9MMPIImage(tvalue) != 0;
            if (!ok) {
                WEXOLogMessage(CORE_MSG_DEBUG, "DCB template signature 0x%x of another family", tvalue);
                return MPI_ERR_SIGNATURE;
            }
            mpi_set_signature_seen();
        }
        if (key == MPI_KEY_PORT) {
            if (w.family == Family::First) {
                uint32_t port = w.write ? mpi_get_field(w.image, w.size, cur, bytes, bits) : (tvalue & 0xFF);
                w.selected = port == w.p->PortAccessNo;
            } else {
                WEXOLogMessage(CORE_MSG_DEBUG, "DCB section of port %u", tvalue);
            }
        } else if (w.family == Family::First && w.write) {
            uint32_t v = 0;
            if (w.selected && number && first_value(*w.p, key, &v))
                SetMpiData(w.image, v, &cur, bytes, bits, 0);
            uint32_t rc = first_write_bytes(w, line, type, at, count, tvalue, index);
            if (rc != 0)
                return rc;
        } else if (number && w.family == Family::First) {
            if (w.selected)
                first_read(w, key, image_value(w.image, cur, bytes, bits));
        } else if (number && bits == 0) {
            // The section engines decode whole-byte fields only.
            uint32_t v = image_value(w.image, cur, bytes, 0);
            if (w.family == Family::V9M)
                v9m_read(w, key, v);
            else
                pomet_read(w, key, v);
        }
        inc_MpiOffset(bytes, bits, &cur);
        at += count;
    }
    if (w.family == Family::First && w.write)
        mpi_store_checksums(w.image);
    if (w.family != Family::First) {
        w.p->SANPriorityCoS = highest(w.san);
        if (w.family == Family::Pomet)
            w.p->iSCSIPriorityCoS = (uint8_t)highest(w.iscsi);
    }
    return mpi_signature_seen() ? 0 : MPI_ERR_SIGNATURE;
}

uint32_t run(Family family, bool write, const CoreDevice *dev, const char *tmpl, uint8_t *image, uint32_t size,
             DcbParams *params)
{
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    if (image == nullptr || params == nullptr)
        return MPI_ERR_INVALID;
    WEXOLogMessage(CORE_MSG_DEBUG, "DCB %s of HBA %u: template %s, region size 0x%x", write ? "write" : "read",
                   dev->DeviceInstance, tmpl != nullptr ? tmpl : "(null)", size);
    Walk w{family, write, dev, image, size, params};
    if (family == Family::First) {
        // The three checksums lie up to 0x1100.
        if (size < MPI_IMAGE_MIN)
            return MPI_ERR_INVALID;
        if (write && !mpi_adapter_ids(dev, &w.ssvid, &w.ssdid))
            return MPI_ERR_NO_DEVICE;
    } else {
        // One section of the region is handed in.
        if (size > DCBX_SECTION)
            return MPI_ERR_INVALID;
        w.size = DCBX_SECTION;
    }
    return walk(w, tmpl);
}

} // namespace

ZC_EXPORT int32_t parseDataTypeForDataCenterBridgingParams(char *line)
{
    return mpi_classify(line, DCB_TABLE(kFirstFamily), nullptr);
}

ZC_EXPORT int32_t parseDataTypeForV9MDataCenterBridgingParams(char *line)
{
    return mpi_classify(line, DCB_TABLE(kV9M), nullptr);
}

ZC_EXPORT int32_t parsePometDataTypeForDataCenterBridgingParams(char *line)
{
    return mpi_classify(line, DCB_TABLE(kPomet), nullptr);
}

ZC_EXPORT uint32_t FindDataRange(const char *line, uint32_t *bytes, uint32_t *bits)
{
    if (line == nullptr || bytes == nullptr || bits == nullptr)
        return MPI_ERR_READ;
    const char *p = line;
    while (blank(*p))
        p++;
    if (*p == '\0' || *p == ';' || *p == '\r' || *p == '\n')
        return 0;
    bool quoted = false;
    uint64_t low = 0;
    const char *from = p;
    const char *q = strpbrk(p, "\"[");
    if (q != nullptr && *q == '"') {
        quoted = true;
        from = q + 1;
    } else if (q != nullptr) {
        const char *r = q + 1;
        while (blank(*r))
            r++;
        if (*r == '"') {
            // A text field: ["n"] gives its size.
            quoted = true;
            from = r + 1;
        } else {
            const char *dash = strchr(r, '-');
            const char *close = strchr(r, ']');
            if (dash == nullptr || (close != nullptr && dash > close)) {
                WEXOLogMessage(CORE_MSG_DEBUG, "FindDataRange: range without \"-\": %s", line);
                mpi_set_template_error();
                return MPI_ERR_INVALID;
            }
            char text[16] = {0};
            size_t n = (size_t)(dash - r);
            memcpy(text, r, n < sizeof text ? n : sizeof text - 1);
            low = hexToDec(text);
            from = dash + 1;
        }
    }
    while (*from != '\0' && !isxdigit((unsigned char)*from))
        from++;
    uint64_t high = mpi_bound(from);
    if (quoted) {
        *bytes = high > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)high;
        *bits = (uint32_t)low;
        return 0;
    }
    uint32_t width = mpi_bits_of(high);
    *bytes = width / 8;
    *bits = width % 8;
    if (low >= high) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FindDataRange: range minimum not below its maximum: %s", line);
        mpi_set_template_error();
        return MPI_ERR_INVALID;
    }
    return 0;
}

ZC_EXPORT uint32_t setSANPriorityCOSBitMask(uint32_t mask, uint32_t *flags)
{
    if (flags != nullptr)
        for (uint32_t i = 0; i < 8; i++)
            flags[i] = (mask >> i) & 1u;
    return mask;
}

ZC_EXPORT char *GetDataLen(FILE *tmpl, uint32_t *bytes, uint32_t *bits)
{
    static char line[256];
    if (tmpl == nullptr || bytes == nullptr || bits == nullptr)
        return nullptr;
    uint32_t carry_bits = 0, number = 0;
    uint8_t carry = 0;
    while (fgets(line, sizeof line, tmpl) != nullptr) {
        number++;
        int32_t index = parseMpiDataType(line);
        uint32_t type = getMpiDataType();
        if ((type & MPI_LINE_SKIP) != 0)
            continue;
        if ((type & (MPI_LINE_TEXT | MPI_LINE_NUMBER)) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetDataLen: Default file has line error - %d!", (int)number);
            break;
        }
        if (FindDataRange(line, bytes, bits) != 0)
            return line;
        if ((type & MPI_LINE_TEXT) != 0) {
            uint32_t n = getMpiDataCharSize(line, index);
            if (n > 512) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Error: source file is corrupted - bits %d!", (int)*bits);
                break;
            }
            carry = 0;
            carry_bits = 0;
            continue;
        }
        uint32_t n = getMpiDataNumBufSize(line, getMpiAreaDataNumSize(line, index), carry, carry_bits);
        if (n == 0xFFFFFFFFu) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetDataLen: source file has invalid data - bytes %d!", (int)*bytes);
            break;
        }
        uint8_t packed[512];
        getMpiDataNum(packed);
        carry_bits = getMpiDataNumBufUsed();
        carry = carry_bits != 0 ? packed[n - 1] : 0;
    }
    if (feof(tmpl) != 0 && ferror(tmpl) == 0)
        return nullptr;
    mpi_set_template_error();
    fclose(tmpl);
    return nullptr;
}

ZC_EXPORT uint32_t GetDataCenterBridgingParamsFromCNA(const CoreDevice *dev, const char *tmpl, uint8_t *image,
                                                      uint32_t size, DcbParams *params)
{
    return run(Family::First, false, dev, tmpl, image, size, params);
}

ZC_EXPORT uint32_t UpdateDataCenterBridgingParamsFromCNA(const CoreDevice *dev, const char *tmpl, uint8_t *image,
                                                         uint32_t size, DcbParams *params)
{
    return run(Family::First, true, dev, tmpl, image, size, params);
}

ZC_EXPORT uint32_t GetV9MDataCenterBridgingParamsFromCNA(const CoreDevice *dev, const char *tmpl, uint8_t *section,
                                                         uint32_t size, DcbParams *params)
{
    return run(Family::V9M, false, dev, tmpl, section, size, params);
}

ZC_EXPORT uint32_t GetPometCNADataCenterBridgingParams(const CoreDevice *dev, const char *tmpl, uint8_t *section,
                                                       uint32_t size, DcbParams *params)
{
    return run(Family::Pomet, false, dev, tmpl, section, size, params);
}
