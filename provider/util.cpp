// The provider's small utilities: bounded texts, configuration-text
// character classes, name comparisons, the checks of user input and file
// paths, chip revision labels and two device accessors.
#include "prvdr.h"
#include "fcm/files.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies, joins and formats text within a stated destination size, turns hex text into bytes, and
// checks paths before the file system is touched. The two validators test each pair of characters
// with isHex before pairValue converts it, since the conversion itself checks nothing. The three
// path functions go through requestPathOk first, and the chip label is picked from a constant
// table. Nothing is remembered between calls, so they may come in any order.
bool isHex(char c)
{
    return isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Expects a character that isHex has accepted. Letters are lowered first, so B and b both give 11.
uint8_t hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    return static_cast<uint8_t>(tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

// The first character is the high half: 3f gives 3 * 16 + 15 = 63.
uint8_t pairValue(const char *p)
{
    return static_cast<uint8_t>(hexValue(p[0]) << 4 | hexValue(p[1]));
}

} // namespace

// Stores at most size - 2 characters and a terminator, so a size of 10 holds 8. The result is
// vsnprintf's, the length of the full text, and may exceed what was stored.
int KRBN_FC_PRVDR_Snprintf(char *dest, size_t size, size_t, const char *format, ...)
{
    if (dest == nullptr || size == 0)
        return 0;
    // vsnprintf would get a length of 0 here and write nothing, so the terminator is set by hand.
    if (size == 1) {
        dest[0] = '\0';
        return 0;
    }
    va_list args;
    va_start(args, format);
    int n = vsnprintf(dest, size - 1, format, args);
    va_end(args);
    return n;
}

// Cuts the source to size - 1 characters: with size 4, abcdef becomes abc. A null source empties
// the text. Bytes behind the terminator keep their old content, unlike in KRBN_FC_PRVDR_StrCopyN.
void KRBN_FC_PRVDR_StrCopy(char *dest, size_t size, const char *src)
{
    if (dest == nullptr || size == 0)
        return;
    if (src == nullptr)
        src = "";
    size_t n = strnlen(src, size - 1);
    memcpy(dest, src, n);
    dest[n] = '\0';
}

void KRBN_FC_PRVDR_StrCopyN(char *dest, size_t size, const char *src, size_t)
{
    if (dest == nullptr || size == 0)
        return;
    if (src == nullptr)
        src = "";
    size_t n = strnlen(src, size - 1);
    memcpy(dest, src, n);
    // Clears the rest of the field, which also terminates it, as n is at most size - 1.
    memset(dest + n, 0, size - n);
}

void KRBN_FC_PRVDR_StrCat(char *dest, size_t size, const char *src)
{
    if (dest == nullptr || size == 0 || src == nullptr)
        return;
    size_t len = strnlen(dest, size);
    // No terminator was found within size, so the text is cut at its last byte and nothing is
    // joined.
    if (len >= size) {
        dest[size - 1] = '\0';
        return;
    }
    size_t n = strnlen(src, size - 1 - len);
    memcpy(dest + len, src, n);
    dest[len + n] = '\0';
}

void KRBN_FC_PRVDR_StrAppend(char *dest, size_t size, const char *src, size_t)
{
    if (dest == nullptr || size < 2 || src == nullptr)
        return;
    size_t len = strnlen(dest, size);
    if (len >= size - 1) {
        dest[size - 1] = '\0';
        return;
    }
    // One character less than KRBN_FC_PRVDR_StrCat would allow: size 8 with 5 characters present
    // leaves room for 1, with 6 for none.
    size_t room = size - 2 > len ? size - 2 - len : 0;
    size_t n = strnlen(src, room);
    memcpy(dest + len, src, n);
    dest[len + n] = '\0';
}

void KRBN_FC_PRVDR_ReplaceCRWithSpace(char *text)
{
    if (text == nullptr)
        return;
    // Stops at the first character that is neither printable ASCII nor a carriage return, the
    // terminator included, so text behind a line feed is left as it is.
    for (char *p = text; (*p >= ' ' && *p <= '~') || *p == '\r'; p++)
        if (*p == '\r')
            *p = ' ';
}

void KRBN_FC_PRVDR_LTrim(char *text)
{
    if (text == nullptr)
        return;
    size_t skip = strspn(text, " \t");
    // Source and destination overlap, hence memmove; the extra byte carries the terminator along.
    if (skip > 0)
        memmove(text, text + skip, strlen(text + skip) + 1);
}

void KRBN_FC_PRVDR_Trim(char *text)
{
    if (text == nullptr || text[0] == '\0')
        return;
    KRBN_FC_PRVDR_LTrim(text);
}

bool KRBN_FC_PRVDR_IsDelimiterChar(char c)
{
    // strchr also finds the terminator of its list, so the zero character has to be ruled out
    // first.
    return c != '\0' && strchr(" '()[];={}", c) != nullptr;
}

bool KRBN_FC_PRVDR_IsCommentChar(char c)
{
    return c == '!' || c == '#';
}

// Returns a new string with the characters first to last, both included, which the caller frees:
// abcdef with 1 and 3 gives bcd. An empty range gives an empty string, not null.
char *KRBN_FC_PRVDR_SubString(const char *text, int8_t first, int8_t last)
{
    if (text == nullptr)
        return nullptr;
    // Indices outside the text are held to it.
    long len = static_cast<long>(strlen(text));
    long from = first < 0 ? 0 : first;
    long to = last >= len ? len - 1 : last;
    long count = to >= from ? to - from + 1 : 0;
    char *out = static_cast<char *>(malloc(static_cast<size_t>(count) + 1));
    if (out == nullptr)
        return nullptr;
    if (count > 0)
        memcpy(out, text + from, static_cast<size_t>(count));
    out[count] = '\0';
    return out;
}

// A null on either side counts as different, even if both are null.
bool KRBN_FC_PRVDR_CompareWWN(const uint8_t *a, const uint8_t *b)
{
    return a != nullptr && b != nullptr && memcmp(a, b, 8) == 0;
}

bool KRBN_FC_PRVDR_ComparePortID(const uint8_t *a, const uint8_t *b)
{
    return a != nullptr && b != nullptr && memcmp(a, b, 3) == 0;
}

// Turns eight hex pairs into eight bytes. On failure out may already hold the pairs before the bad
// one, so it counts only with a success status.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidateUserDataPattern(const char *pattern, uint32_t length, uint8_t *out,
                                                          char *message, size_t size)
{
    PRVDR_ENTER();
    size_t limit = size > 0 ? size - 1 : 0;
    if (pattern == nullptr || out == nullptr || (length != 16 && length != 23)) {
        KRBN_FC_PRVDR_Snprintf(message, limit, 0, "%s",
                               "Provided User Data pattern in wrong. Data Pattern should be in either "
                               "'xxxxxxxxxxxxxxxx' or 'xx-xx-xx-xx-xx-xx-xx-xx' !");
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    // A text shorter than its stated length fails on the first pair past its end.
    size_t real = strnlen(pattern, length);
    // A dash anywhere in the text selects the spaced form, with pairs at 0, 3, 6 up to 21;
    // otherwise they start at 0, 2, 4 up to 14.
    unsigned stride = memchr(pattern, '-', real) != nullptr ? 3 : 2;
    unsigned count = 0;
    for (size_t pos = 0; count < 8 && pos < length; pos += stride) {
        if (pos + 1 >= real || !isHex(pattern[pos]) || !isHex(pattern[pos + 1])) {
            KRBN_FC_PRVDR_Snprintf(message, limit, 0, "%s is not in valid hex format.", pattern);
            PRVDR_EXIT();
            return KRBN_FC_PRVDR_INVALID_PARAMETER;
        }
        out[count++] = pairValue(pattern + pos);
    }
    PRVDR_EXIT();
    return KRBN_FC_PRVDR_SUCCESS;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidateWWPN(const char *wwpn, uint32_t length, uint8_t *out)
{
    PRVDR_ENTER();
    if (wwpn == nullptr || out == nullptr || length != 23 || strnlen(wwpn, 23) != 23) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Provide WWN is wrong !!", __func__, __LINE__);
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    // The third character sets the separator and the other six gaps must repeat it, so a text
    // beginning 10:00- fails at its second gap.
    const char separator = wwpn[2];
    for (unsigned i = 0; i < 8; i++) {
        const char *pair = wwpn + 3 * i;
        if (i < 7 && pair[2] != separator) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: %s is not valid WWPN format", __func__, __LINE__, wwpn);
            PRVDR_EXIT();
            return KRBN_FC_PRVDR_INVALID_PARAMETER;
        }
        if (!isHex(pair[0]) || !isHex(pair[1])) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: %s is not in valid hex format.", __func__, __LINE__, wwpn);
            PRVDR_EXIT();
            return KRBN_FC_PRVDR_INVALID_PARAMETER;
        }
        out[i] = pairValue(pair);
    }
    PRVDR_EXIT();
    return KRBN_FC_PRVDR_SUCCESS;
}

namespace {

// An absolute path without "." or ".." components or control characters.
bool requestPathOk(const char *path)
{
    if (path[0] != '/')
        return false;
    for (const char *p = path; *p != '\0'; p++)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return false;
    // Takes the path apart at slashes, runs of them counting as one. A component fails only if it
    // is exactly one or two dots: /a/../b is refused, /a/..b passes.
    for (const char *part = path; *part != '\0';) {
        while (*part == '/')
            part++;
        const char *end = strchr(part, '/');
        const size_t n = end != nullptr ? static_cast<size_t>(end - part) : strlen(part);
        if ((n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.'))
            return false;
        part += n;
    }
    return true;
}

} // namespace

// Reports through present what stands at the path. It is cleared before the checks, so it reads 0
// on each failure.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckIfFileAlreadyPresent(const char *path, uint8_t *present)
{
    PRVDR_ENTER();
    if (present != nullptr)
        *present = 0;
    if (path == nullptr || present == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    if (strchr(path, '\\') != nullptr || !requestPathOk(path)) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: File path '%s' is having invalid platform specific format.", __func__,
                 __LINE__, path);
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PATH_FORMAT;
    }
    // requestPathOk has made sure of a leading slash, so len is at least 1 and strrchr below finds
    // a slash.
    const size_t len = strlen(path);
    const bool endsInSlash = path[len - 1] == '/';

    KRBN_FC_PRVDR_STATUS dirStatus = KRBN_FC_PRVDR_SUCCESS;
    const size_t dirLen = static_cast<size_t>(strrchr(path, '/') - path);
    if (dirLen >= 512) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Buffer overflow ", __func__, __LINE__);
        dirStatus = KRBN_FC_PRVDR_INVALID_PARAMETER;
    } else {
        // Directly under the root the part before the slash is empty and stands for the root
        // itself: /a gives /, /x/a gives /x.
        const std::string dir = dirLen == 0 ? std::string("/") : std::string(path, dirLen);
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Directory '%s' is not present", __func__, __LINE__, dir.c_str());
            dirStatus = KRBN_FC_PRVDR_DIRECTORY_MISSING;
        }
    }
    // Tested before dirStatus, so a path ending in a slash is reported as lacking a file name even
    // if its directory is missing too.
    if (endsInSlash) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: File name not provided ", __func__, __LINE__);
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_FILE_NAME_MISSING;
    }
    if (dirStatus != KRBN_FC_PRVDR_SUCCESS) {
        PRVDR_EXIT();
        return dirStatus;
    }
    // What stands at the name itself: a link is not followed.
    struct stat st;
    if (lstat(path, &st) == 0) {
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: File '%s' is already present.", __func__, __LINE__, path);
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: File size = %lld", __func__, __LINE__, static_cast<long long>(st.st_size));
        *present = S_ISREG(st.st_mode) ? KRBN_FC_PRVDR_FILE_REGULAR : KRBN_FC_PRVDR_FILE_OTHER;
    } else {
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: File '%s' is not present", __func__, __LINE__, path);
    }
    PRVDR_EXIT();
    return KRBN_FC_PRVDR_SUCCESS;
}

int KRBN_FC_PRVDR_CreateRequestFile(const char *path)
{
    if (path == nullptr || !requestPathOk(path))
        return -1;
    return fcm::create_new_file(path);
}

int KRBN_FC_PRVDR_OpenRequestFile(const char *path)
{
    if (path == nullptr || !requestPathOk(path))
        return -1;
    return fcm::open_regular_file(path);
}

namespace {

struct SteppingRow {
    uint16_t revision;
    uint32_t kinds[4]; // chip kinds the label needs; none listed: any
    unsigned nkinds;
    const char *format;
};

constexpr SteppingRow kSteppings[] = {
    {1, {15, 21, 25, 27}, 4, "0x%x(A0)"},
    {2, {15, 27}, 2, "0x%x(A1)"},
    {2, {21, 24, 25}, 3, "0x%x(B0)"},
    {3, {}, 0, "0x%x(B1)"},
    {0x42, {}, 0, "0x%x(B2)"},
    {0x50, {}, 0, "0x%x(A0)"},
    {0x54, {}, 0, "0x%x(B0)"},
    {0x55, {}, 0, "0x%x(B1)"},
    {0x58, {}, 0, "0x%x(C0)"},
    {0x5C, {}, 0, "0x%x(D0)"},
};

// Revision 2 has two rows, and the chip kind chooses: 27 gives the A1 format, 24 the B0 one. An
// unlisted kind such as 30 ends at the plain format and is printed as 0x2.
const char *steppingFormat(uint16_t revision, uint32_t kind)
{
    for (const SteppingRow &row : kSteppings) {
        if (row.revision != revision)
            continue;
        if (row.nkinds == 0)
            return row.format;
        for (unsigned i = 0; i < row.nkinds; i++)
            if (row.kinds[i] == kind)
                return row.format;
    }
    return "0x%x";
}

} // namespace

void KRBN_FC_PRVDR_GetAdapterChipVersion(uint16_t revision, uint32_t chipKind, char *text, size_t size)
{
    PRVDR_ENTER();
    if (text != nullptr && size > 0) {
        // The format comes from the fixed table above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        KRBN_FC_PRVDR_Snprintf(text, size - 1, 0, steppingFormat(revision, chipKind), revision);
#pragma GCC diagnostic pop
    }
    PRVDR_EXIT();
}

// out needs 32 bytes, for up to 31 characters and zeros to the end. Without a device just its
// first byte is written.
void KRBN_FC_PRVDR_GetDriverVersion(const ZeltaDevice *device, void *, char *out)
{
    if (out == nullptr)
        return;
    if (device == nullptr) {
        out[0] = '\0';
        return;
    }
    // The device's text fills its 32 bytes at most; keep the copy terminated.
    const char *src = device->DeviceDriverProperty.DriverVersion;
    size_t n = strnlen(src, 31);
    memcpy(out, src, n);
    memset(out + n, 0, 32 - n);
}

// Judges a version by its first three parts, looking at leading characters rather than numbers.
// 8.3 is accepted and 8.1 refused by the second part; after 8.2 the third decides, so 8.2.3 is
// refused while 8.2.4 and 8.2.10 pass.
bool KRBN_FC_PRVDR_IsWindowsDriverWithSupportedSpeed(const char *version)
{
    if (version == nullptr)
        return false;
    // strtok_r writes into the text it splits, so it works on a copy, which each way out of the
    // loop leads to freeing.
    char *copy = strdup(version);
    if (copy == nullptr)
        return false;
    bool result = false;
    char *save = nullptr;
    int position = 0;
    for (char *tok = strtok_r(copy, ". ", &save); tok != nullptr; tok = strtok_r(nullptr, ". ", &save), position++) {
        if (position == 0) {
            if (tok[0] != '8')
                break;
        } else if (position == 1) {
            if (tok[0] <= '1')
                break;
            if (tok[0] >= '3') {
                result = true;
                break;
            }
        } else {
            result = tok[1] != '\0' || tok[0] > '3';
            break;
        }
    }
    free(copy);
    return result;
}
