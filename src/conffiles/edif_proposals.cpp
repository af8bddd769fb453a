// The ESP and IKE proposal tables of the EDIF configuration: the keyword
// checks the command-line parser relies on, the selected rows and the
// proposal texts built back from them.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "../core/core.h"
#include "edif_config.h"
#include "edif_names.h"

namespace {

// The built-in ESP rows, which init copies over the working rows in esp_proposal. A row's position
// is its index for all the helpers, so kEspKeys must list the same keywords in the same order, or
// a key found there would select a different row here.
const EDifProposalRow kEsp[4] = {
    {"aes128gmac", "Null encryption with 128 bit AES-GMAC", 128, 0},
    {"aes256gmac", "Null encryption with 256 bit AES-GMAC ", 256, 0},
    {"aes128gcm16", "128 bit AES-GCM with 128 bit ICV", 128, 0},
    {"aes256gcm16", "256 bit AES-GCM with 128 bit ICV", 256, 0},
};

const EDifProposalRow kIke[10] = {
    {"aes128gcm16", "128 bit AES-GCM with 128 bit ICV", 128, 0},
    {"aes256gcm16", "256 bit AES-GCM with 128 bit ICV", 256, 0},
    {"aes256", "256 bit AES-CBC", 256, 0},
    {"sha256", "SHA2_256_128 HMAC", 128, 0},
    {"aes128gmac", "Null encryption with 128 bit AES-GMAC", 128, 0},
    {"aes256gmac", "Null encryption with 256 bit AES-GMAC", 256, 0},
    {"prfsha256", "SHA2_256 PRF", 256, 0},
    {"prfaesxcbc", "AES XCBC PRF", 256, 0},
    {"curve25519", "Modulus 256 bits", 256, 0},
    {"modp4096", "Modulus 4096 bits", 256, 0},
};

// The fixed key lists the checks compare with.
const char *const kEspKeys[4] = {"aes128gmac", "aes256gmac", "aes128gcm16", "aes256gcm16"};
// Same order as kIke: "sha256" is found at index 3, set_flag then writes row 3, and build reads
// that row back as "sha256".
const char *const kIkeKeys[10] = {"aes128gcm16", "aes256gcm16", "aes256",     "sha256",     "aes128gmac",
                                  "aes256gmac",  "prfsha256",   "prfaesxcbc", "curve25519", "modp4096"};

// Ties one protocol's writable rows to its built-in rows, keys and length, so the same helpers
// serve ESP and IKE. The selections live in the shared rows, not here, and last until a flag is
// changed or init runs.
struct Table {
    EDifProposalRow *rows;
    const EDifProposalRow *builtin;
    const char *const *keys;
    int32_t size;
};

const Table kEspTable = {esp_proposal, kEsp, kEspKeys, 4};
const Table kIkeTable = {ike_proposal, kIke, kIkeKeys, 10};

// Clamps a caller's count to the table, which keeps the loops below in bounds: for ESP, 10 becomes
// 4 and -1 becomes 0, meaning no rows.
int32_t rows(const Table &t, int32_t n) { return n < 1 ? 0 : (n > t.size ? t.size : n); }

// Searches only the first n keys, so a known keyword beyond n is reported as CORE_FAIL, as is a
// null key. Callers must test for CORE_FAIL before using the result as an index.
uint32_t key_index(const Table &t, const char *key, int32_t n)
{
    if (key != nullptr)
        for (int32_t i = 0; i < rows(t, n); i++)
            if (striscmp(key, t.keys[i]) == 0)
                return (uint32_t)i;
    return CORE_FAIL;
}

uint32_t init(const Table &t, int32_t n)
{
    // Copying whole rows also overwrites the selected flags, so earlier selections among the first
    // n rows are lost.
    for (int32_t i = 0; i < rows(t, n); i++)
        t.rows[i] = t.builtin[i];
    return 0;
}

uint32_t count(const Table &t, int32_t n)
{
    uint32_t c = 0;
    // The comparison adds one per selected row, whatever non-zero flag was stored.
    for (int32_t i = 0; i < rows(t, n); i++)
        c += t.rows[i].selected != 0;
    return c;
}

// The caller supplies the code for an unknown key because the two protocols differ: CORE_FAIL for
// ESP, EDIF_ST_FAILED for IKE.
uint32_t set_flag(const Table &t, const char *key, uint8_t flag, int32_t n, uint32_t not_found)
{
    uint32_t i = key_index(t, key, n);
    if (i == CORE_FAIL)
        return not_found;
    t.rows[i].selected = flag;
    return 0;
}

// A result of 0 means either an unselected row or an unknown key. For an unknown key the output
// buffer is left untouched; otherwise it receives the keyword as the table spells it.
uint32_t get_flag(const Table &t, const char *key, char *out, uint32_t size, int32_t n)
{
    uint32_t i = key_index(t, key, n);
    if (i == CORE_FAIL)
        return 0;
    if (out != nullptr)
        core_copy(out, size, t.rows[i].key);
    return t.rows[i].selected;
}

uint32_t build(const Table &t, char *out, uint32_t size, int32_t n)
{
    // A zero size has to stop here, since size - 1 below would wrap around.
    if (out == nullptr || size == 0)
        return CORE_FAIL;
    memset(out, 0, size);
    std::string work;
    // The text follows table order, not the order of selection, and each keyword brings its own
    // dash, for example "aes128gmac-aes256gcm16-".
    for (int32_t i = 0; i < rows(t, n); i++)
        if (t.rows[i].selected != 0)
            work += std::string(t.rows[i].key) + "-";
    if (work.size() >= size)
        work.resize(size - 1);
    // Cutting at the last dash removes the trailing one, or the keyword that truncation split.
    // With size 16 the example shrinks to "aes128gmac-aes2" and then to "aes128gmac".
    size_t last = work.rfind('-');
    if (last != std::string::npos)
        work.resize(last);
    core_copy(out, size, work.c_str());
    // With no row selected the buffer is empty and the result is CORE_FAIL.
    return out[0] != '\0' ? 0 : CORE_FAIL;
}

// Splits a copy, because strtok_r writes into the text it scans. Runs of commas, dashes and spaces
// count as one separator, so "aes256, sha256" gives two words and ",-" gives none. The value must
// not be null.
std::vector<std::string> keywords(const char *value)
{
    std::vector<std::string> words;
    char copy[256];
    core_copy(copy, sizeof(copy), value);
    char *save = nullptr;
    for (char *w = strtok_r(copy, ",- ", &save); w != nullptr; w = strtok_r(nullptr, ",- ", &save))
        words.push_back(w);
    return words;
}

// Checks and selects in one pass: rows are marked as their keywords are read, and earlier
// selections are not cleared. With "aes256-foo" the IKE check returns -1 and the aes256 row stays
// selected.
int32_t check(const Table &t, const char *value, const char *too_many)
{
    if (value == nullptr)
        return -1;
    std::vector<std::string> words = keywords(value);
    if (words.empty())
        return -1;
    int32_t counted = 0;
    for (const std::string &w : words) {
        uint32_t i = key_index(t, w.c_str(), t.size);
        if (i == CORE_FAIL)
            return -1;
        counted++;
        t.rows[i].selected = 1;
    }
    // Words are counted, not distinct rows, so a repeated keyword can exceed the limit:
    // "aes128gmac" five times gives 5 against the ESP size of 4.
    if (counted > t.size) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s", too_many);
        return -2;
    }
    return 0;
}

// Selects the rows the file's proposal names; the last flag result, or
// -1 at an unknown keyword.
uint32_t update_from_file(const Table &t, const char *member, bool empty_is_done, uint32_t not_found)
{
    // Zeroed so that a value the call leaves unwritten reads as empty text.
    char value[256] = {0};
    uint32_t rc = GetEDifConfigAlgorithmKeyInfo(member, value, sizeof(value));
    if (rc != 0)
        return rc;
    if (empty_is_done && value[0] == '\0')
        return 0;
    uint32_t last = 0;
    for (const std::string &w : keywords(value)) {
        // The keyword is checked before its flag is set, so an unknown one ends the loop with the
        // rows of the preceding words already selected.
        if (key_index(t, w.c_str(), t.size) == CORE_FAIL)
            return CORE_FAIL;
        last = set_flag(t, w.c_str(), 1, t.size, not_found);
    }
    return empty_is_done ? last : 0;
}

} // namespace

// The working rows start as copies of the built-in ones, so the tables can be used before either
// Init function is called.
EDifProposalRow esp_proposal[4] = {kEsp[0], kEsp[1], kEsp[2], kEsp[3]};
EDifProposalRow ike_proposal[10] = {kIke[0], kIke[1], kIke[2], kIke[3], kIke[4],
                                    kIke[5], kIke[6], kIke[7], kIke[8], kIke[9]};

ZC_EXPORT uint32_t InitESPAlgorithms(int32_t n) { return init(kEspTable, n); }
ZC_EXPORT uint32_t InitIKEAlgorithms(int32_t n) { return init(kIkeTable, n); }
ZC_EXPORT uint32_t GetESPAlgorithmCnt(int32_t n) { return count(kEspTable, n); }
ZC_EXPORT uint32_t GetIKEAlgorithmCount(int32_t n) { return count(kIkeTable, n); }
ZC_EXPORT uint32_t GetESPAlgorithmKeyIndex(const char *key, int32_t n) { return key_index(kEspTable, key, n); }
ZC_EXPORT uint32_t GetIKEAlgorithmIndex(const char *key, int32_t n) { return key_index(kIkeTable, key, n); }

ZC_EXPORT uint32_t ValidateESPAlgorithmKey(const char *key, int32_t n)
{
    return key_index(kEspTable, key, n) == CORE_FAIL ? CORE_FAIL : 0;
}

ZC_EXPORT uint32_t ValidateIKEAlgorithmKey(const char *key, int32_t n)
{
    return key_index(kIkeTable, key, n) == CORE_FAIL ? CORE_FAIL : 0;
}

ZC_EXPORT uint32_t SetESPAlgorithmFlag(const char *key, uint8_t flag, int32_t n)
{
    return set_flag(kEspTable, key, flag, n, CORE_FAIL);
}

ZC_EXPORT uint32_t SetIKEAlgorithmFlag(const char *key, uint8_t flag, int32_t n)
{
    return set_flag(kIkeTable, key, flag, n, EDIF_ST_FAILED);
}

ZC_EXPORT uint32_t GetESPAlgorithmFlag(const char *key, char *out, uint32_t size, int32_t n)
{
    return get_flag(kEspTable, key, out, size, n);
}

ZC_EXPORT uint32_t GetIKEAlgorithmFlag(const char *key, char *out, uint32_t size, int32_t n)
{
    return get_flag(kIkeTable, key, out, size, n);
}

ZC_EXPORT uint32_t UpdateESPProposalKeyInfo(void)
{
    return update_from_file(kEspTable, "esp_proposal", false, CORE_FAIL);
}

ZC_EXPORT uint32_t UpdateIKEProposalKeyInfo(void)
{
    return update_from_file(kIkeTable, "ike_proposal", true, EDIF_ST_FAILED);
}

ZC_EXPORT uint32_t BuildESPAlgorithmKey(char *out, uint32_t size, int32_t n) { return build(kEspTable, out, size, n); }
ZC_EXPORT uint32_t BuildIKEAlgorithmKey(char *out, uint32_t size, int32_t n) { return build(kIkeTable, out, size, n); }

ZC_EXPORT int32_t CheckdESPAlgorithmKey(const char *value)
{
    return check(kEspTable, value, "CheckdESPAlgorithmKey: Total Cypher key is more that expected");
}

ZC_EXPORT int32_t CheckIKEAlgorithmKey(const char *value)
{
    return check(kIkeTable, value, "CheckIKEAlgorithmKey: Too many cipher encryption algorithm!");
}

// Stricter than check and without its side effect: it sets no flags, accepts just "," and "-" as
// separators, and allows no empty keyword. Any name other than "ike_proposal", null included, is
// tested against the ESP table.
bool edif_proposal_ok(const char *name, const char *text)
{
    const Table &t = CoreIsAlgorithmConfigGroupMemberIkeStr(name) ? kIkeTable : kEspTable;
    // 255 characters and the terminator fill the 256-byte buffers that keywords and
    // update_from_file use.
    if (text == nullptr || text[0] == '\0' || strlen(text) > 255)
        return false;
    bool joined = true; // at the start, or after a "," or "-"
    std::string word;
    for (const char *p = text;; p++) {
        if (*p == ',' || *p == '-' || *p == '\0') {
            // The terminator ends a word just as a separator does, so the last keyword is checked
            // too. In "aes256-" the dash clears the word and the terminator then finds it empty,
            // which fails; "aes256--sha256" fails at the second dash.
            if (word.empty() || key_index(t, word.c_str(), t.size) == CORE_FAIL)
                return false;
            if (*p == '\0')
                break;
            word.clear();
            joined = true;
            continue;
        }
        word += *p;
        joined = false;
    }
    return !joined && edif_text_ok(name, text, EDIF_LEVEL_ALGORITHM);
}
