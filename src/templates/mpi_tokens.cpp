// The MPI configuration template tokenizer: line classes, text and number
// fields and their packing into bytes, the bit cursor over an image, the
// signatures and checksums. Its state (the last field type, the value
// store, the operation flags) is process-wide; the commands hold
// mpi_state_lock() while they use it.
#include <ctype.h>
#include <string.h>

#include "fwarea_internal.h"
#include "mpi_internal.h"

namespace {

struct MpiTokenState {
    uint32_t type = 0;
    uint8_t store[512] = {0};
    uint32_t count = 0;
    uint32_t bits_used = 0;
    bool signature_seen = false;
    bool template_error = false;
};

MpiTokenState g_tok;

// Tried in order; the first found anywhere in the line wins.
const MpiKeyword kMpiKeywords[] = {
    {"Checksum", MPI_KEY_CHECKSUM},
    {"Signature", MPI_KEY_SIGNATURE},
    {"Version", MPI_KEY_VERSION},
    {"subsystem vendor id", MPI_KEY_SSVID},
    {"subsystem device id", MPI_KEY_SSDID},
};

bool blank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::recursive_mutex &mpi_state_lock()
{
    static std::recursive_mutex m;
    return m;
}

void mpi_clear_flags()
{
    g_tok.signature_seen = false;
    g_tok.template_error = false;
}
bool mpi_signature_seen() { return g_tok.signature_seen; }
void mpi_set_signature_seen() { g_tok.signature_seen = true; }
bool mpi_template_error() { return g_tok.template_error; }
void mpi_set_template_error() { g_tok.template_error = true; }

uint32_t mpi_bits_of(uint64_t v)
{
    uint32_t w = 0;
    for (; v != 0; v >>= 1)
        w++;
    return w;
}

uint32_t mpi_le32(const uint8_t *p) { return fw_le32(p); }

void mpi_put_le32(uint8_t *p, uint32_t v) { fw_put_le32(p, v); }

ZC_EXPORT void ignoreSpace(char *line) { ignoreWhiteSpace(line); }

ZC_EXPORT int32_t GetMpiIndex(const char *text, char c, int32_t start)
{
    if (text == nullptr || start < 0)
        return -1;
    size_t len = strlen(text);
    for (size_t i = (size_t)start; i < len; i++)
        if (text[i] == c)
            return (int32_t)i;
    return -1;
}

int32_t mpi_classify(char *line, const MpiKeyword *table, size_t count, uint32_t (*extra)(const char *))
{
    ignoreSpace(line);
    size_t len = line != nullptr ? strlen(line) : 0;
    if (len == 0 || line[0] == ';' || len <= 10) {
        g_tok.type = MPI_LINE_SKIP;
        return 0;
    }
    int32_t open = GetMpiIndex(line, '[', 0);
    if (open < 0) {
        g_tok.type = 0;
        return 0;
    }
    int32_t i = open + 1;
    while (blank(line[i]))
        i++;
    uint32_t type = line[i] == '"' ? MPI_LINE_TEXT : MPI_LINE_NUMBER;
    uint32_t key = 0;
    for (size_t k = 0; k < count && key == 0; k++)
        if (strnistr(line, table[k].word, 0) != nullptr)
            key = table[k].bit;
    if (key == 0 && extra != nullptr)
        key = extra(line);
    g_tok.type = type | key;
    return i;
}

ZC_EXPORT int32_t parseMpiDataType(char *line)
{
    return mpi_classify(line, kMpiKeywords, sizeof kMpiKeywords / sizeof kMpiKeywords[0], nullptr);
}

ZC_EXPORT uint32_t getMpiDataType(void) { return g_tok.type; }

ZC_EXPORT uint32_t getMpiDataCharSize(const char *line, int32_t index)
{
    return getFwAreaDataCharSize(line, index);
}

ZC_EXPORT void getMpiDataChar(const char *line, uint32_t size, uint8_t *out) { getFwAreaDataChar(line, size, out); }

// The range maximum after "-": decimal digits, or hexadecimal digits with
// a suffix "h" or "H"; saturates at 64 bits. False when the bracket has no
// "-".
uint64_t mpi_bound(const char *p)
{
    size_t n = 0;
    while (isxdigit((unsigned char)p[n]))
        n++;
    bool hex = p[n] == 'h' || p[n] == 'H';
    uint64_t v = 0;
    for (size_t i = 0; i < n; i++) {
        int d = isdigit((unsigned char)p[i]) ? p[i] - '0' : (tolower((unsigned char)p[i]) - 'a' + 10);
        if (!hex && d > 9)
            break;
        uint64_t next = v * (hex ? 16 : 10) + (uint64_t)d;
        if (next / (hex ? 16 : 10) != v)
            return ~0ULL;
        v = next;
    }
    return v;
}

bool mpi_range_max(const char *line, int32_t index, uint64_t *max)
{
    *max = 0;
    if (line == nullptr || index < 0 || (size_t)index > strlen(line))
        return false;
    const char *close = strchr(line + index, ']');
    const char *dash = strchr(line + index, '-');
    if (dash == nullptr || (close != nullptr && dash > close))
        return false;
    const char *p = dash + 1;
    while (blank(*p))
        p++;
    *max = mpi_bound(p);
    return true;
}

ZC_EXPORT uint32_t getMpiAreaDataNumSize(const char *line, int32_t index)
{
    uint64_t max = 0;
    return mpi_range_max(line, index, &max) ? mpi_bits_of(max) : 0;
}

bool mpi_line_value(const char *line, uint32_t *value) { return fw_line_value(line, value); }

ZC_EXPORT uint32_t getMpiDataNumBufSize(const char *line, uint32_t width, uint8_t carry, uint32_t carry_bits)
{
    uint32_t value = 0;
    if (!mpi_line_value(line, &value))
        return 0xFFFFFFFFu;
    uint32_t r = width % 8, b = width / 8;
    // 64 bits, so that a field behind open bits keeps all of its 32.
    uint64_t v = value;
    if (carry_bits > 0) {
        r += carry_bits;
        v = (v << carry_bits) | carry;
        if (r > 7) {
            b += 1;
            r -= 8;
        }
    }
    uint32_t n = b + (r > 0 ? 1 : 0);
    if (n > sizeof g_tok.store)
        n = sizeof g_tok.store;
    for (uint32_t i = 0; i < n; i++)
        g_tok.store[i] = i < 8 ? (uint8_t)(v >> (8 * i)) : 0;
    g_tok.count = n;
    g_tok.bits_used = r;
    return n;
}

ZC_EXPORT uint32_t getMpiDataNumBufUsed(void) { return g_tok.bits_used; }

ZC_EXPORT void getMpiDataNum(uint8_t *out)
{
    if (out != nullptr)
        memcpy(out, g_tok.store, g_tok.count);
}

ZC_EXPORT void initialize_MpiOffset(MpiOffset *cursor)
{
    if (cursor != nullptr)
        cursor->ByteOffset = cursor->BitOffset = 0;
}

ZC_EXPORT void inc_MpiOffset(uint32_t bytes, uint32_t bits, MpiOffset *cursor)
{
    if (cursor == nullptr)
        return;
    uint32_t t = bits + cursor->BitOffset;
    cursor->ByteOffset += t / 8 + bytes;
    cursor->BitOffset = t % 8;
}

ZC_EXPORT uint32_t GetByteOffset(const uint8_t *, const MpiOffset *cursor, uint32_t index)
{
    return cursor->ByteOffset + (cursor->BitOffset + index) / 8;
}

ZC_EXPORT uint32_t GetBitOffset(const uint8_t *, const MpiOffset *cursor, uint32_t index)
{
    return (cursor->BitOffset + index) % 8;
}

ZC_EXPORT uint32_t RetrieveMpiData(const uint8_t *image, const MpiOffset *cursor, uint32_t index, uint32_t order)
{
    if (image == nullptr || cursor == nullptr)
        return 0;
    uint8_t b = image[GetByteOffset(image, cursor, index)];
    uint32_t bit = GetBitOffset(image, cursor, index);
    return order == 1 ? (b >> bit) & 1u : (b >> (7 - bit)) & 1u;
}

bool mpi_field_fits(const MpiOffset &c, uint32_t bytes, uint32_t bits, uint32_t size)
{
    uint64_t end_bit = (uint64_t)c.ByteOffset * 8 + c.BitOffset + (uint64_t)bytes * 8 + bits;
    return end_bit <= (uint64_t)size * 8;
}

uint32_t mpi_get_field(const uint8_t *image, uint32_t size, const MpiOffset &c, uint32_t bytes, uint32_t bits)
{
    if (image == nullptr || !mpi_field_fits(c, bytes, bits, size))
        return 0;
    return GetMpiData(image, &c, bytes, bits);
}

ZC_EXPORT uint32_t GetMpiData(const uint8_t *image, const MpiOffset *cursor, uint32_t bytes, uint32_t bits)
{
    if (image == nullptr || cursor == nullptr)
        return 0;
    uint32_t value = 0;
    if (bits >= 1) {
        uint32_t width = bytes * 8 + bits;
        for (uint32_t i = width; i-- > 0;)
            if (i < 32)
                value |= RetrieveMpiData(image, cursor, i, 1) << i;
        return value;
    }
    for (uint32_t i = 0; i < bytes && i < 4; i++)
        value |= (uint32_t)image[cursor->ByteOffset + i] << (8 * i);
    return value;
}

ZC_EXPORT uint32_t SetMpiData(uint8_t *image, uint32_t value, const MpiOffset *cursor, uint32_t bytes, uint32_t bits,
                              uint32_t)
{
    if (image == nullptr || cursor == nullptr)
        return 0;
    uint32_t width = bytes * 8 + bits;
    for (uint32_t i = 0; i < width; i++) {
        uint8_t &b = image[GetByteOffset(image, cursor, i)];
        uint8_t mask = (uint8_t)(1u << GetBitOffset(image, cursor, i));
        bool on = i < 8 && ((value >> i) & 1u) != 0;
        b = on ? (uint8_t)(b | mask) : (uint8_t)(b & ~mask);
    }
    return 0;
}

ZC_EXPORT uint32_t isMPIImage(uint32_t signature) { return signature == MPI_SIGNATURE ? 1 : 0; }
ZC_EXPORT uint32_t isV9MMPIImage(uint32_t signature) { return signature == DCBX_SIGNATURE ? 1 : 0; }
ZC_EXPORT uint32_t isPometEPortImage(uint32_t signature) { return signature == DCBX_SIGNATURE ? 1 : 0; }

namespace {

// Stores at `at` the negated sum of the words of [from, to), taken with the
// word at `at` as zero.
void store_block_sum(uint8_t *image, uint32_t from, uint32_t to, uint32_t at)
{
    mpi_put_le32(image + at, 0);
    uint32_t sum = 0;
    for (uint32_t i = from; i + 4 <= to; i += 4)
        sum += mpi_le32(image + i);
    mpi_put_le32(image + at, 0u - sum);
}

} // namespace

void mpi_store_checksums(uint8_t *image)
{
    store_block_sum(image, 0x000, 0x500, 0x004);
    store_block_sum(image, 0x500, 0xB00, 0x504);
    store_block_sum(image, 0xB00, 0x1100, 0xB04);
}

void dcbx_store_section_checksum(uint8_t *buffer, uint32_t start)
{
    store_block_sum(buffer, start, start + DCBX_SECTION, start + 4);
}

bool mpi_adapter_ids(const CoreDevice *dev, uint32_t *ssvid, uint32_t *ssdid)
{
    return fw_adapter_ids(dev, ssvid, ssdid) == 0;
}

void mpi_template_ids(const CoreDevice *dev, uint32_t *ssvid, uint32_t *ssdid)
{
    if (!mpi_adapter_ids(dev, ssvid, ssdid))
        *ssvid = *ssdid = 0;
}
