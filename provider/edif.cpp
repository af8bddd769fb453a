// The EDIF security configuration of the IPsec service: the daemon's reader
// and writer of its auth-els file, the list routines over it, the value
// checks and the entry points. Every read, change and write of the file
// runs under one lock, and a write replaces the file only once the whole
// new content is on disk.
#include "prvdr.h"

#include "fcm/files.h"
#include "fcm/seams.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char kEdifFile[] = "/etc/strongswan/strongswan.d/charon/auth-els.conf";
// The file is small; a bound keeps a stray file from filling memory.
constexpr size_t kMaxFileSize = 1u << 20;
// The list builder refuses an entry once this many exist, so the highest index given is 32766 and
// the cast to int16_t cannot wrap.
constexpr size_t kMaxEntries = 32767; // indexes are 16-bit signed
// Counted in bytes without the terminator: a secret of 256 bytes passes, one of 257 is refused.
constexpr size_t kMaxSecret = 256;

// Braces are stored as KIND_HEADER entries as well as group names, so code that looks for a group
// has to compare the name too. A member starts as KIND_TEXT and becomes KIND_INTEGER only when its
// value is a plain decimal number.
enum : uint16_t { KIND_HEADER = 1, KIND_INTEGER = 2, KIND_TEXT = 4, KIND_COMMENT = 5 };

// The level says which group an entry belongs to and is also the row number in kLayout, so a
// changed value here needs the matching row moved there. Level 0 is text before the first group.
enum : int16_t {
    LEVEL_AUTH_ELS = 1,
    LEVEL_DISABLED_REMOTES = 2,
    LEVEL_REMOTE = 3,
    LEVEL_REKEY_CONFIG = 4,
    LEVEL_REKEY = 5,
    LEVEL_SECRET_CONFIG = 6,
    LEVEL_SECRET = 7,
};

using Entry = KRBN_FC_PRVDR_EDIF_ENTRY;

// The one lock of the file. Recursive: a setter holds it from its read to
// its write and may call the group routines, which take it again.
std::recursive_mutex &fileLock()
{
    // A local static is built on the first call, and C++ guarantees that threads racing for that
    // call construct it once.
    static std::recursive_mutex lock;
    return lock;
}

// The Exit line of a provider function, on every return.
struct ExitLine {
    const char *fn;
    int line;
    // Locals are destroyed in reverse order. EDIF_ENTER stands first in the functions, so this
    // line is logged after a lock declared later has been released.
    ~ExitLine() { LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Exit %s", fn, line, fn); }
};

// The macro declares a variable, so it is used once per function and as a statement of the
// function's own scope; inside a nested block the Exit line would come at the end of that block.
#define EDIF_ENTER()                                                                                                  \
    PRVDR_ENTER();                                                                                                    \
    ExitLine exitLine_{__func__, __LINE__}

// A refusal: its text into the caller's buffer and the error log.
KRBN_FC_PRVDR_STATUS say(char *message, uint32_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));

// The status is the same for any text, so a caller can write "return say(...)". A caller that has
// to report another code, such as out of memory, calls it for the text and returns its own code. A
// text longer than the buffer is cut by vsnprintf, and the log shows it as cut.
KRBN_FC_PRVDR_STATUS say(char *message, uint32_t size, const char *format, ...)
{
    if (message != nullptr && size != 0) {
        va_list args;
        va_start(args, format);
        vsnprintf(message, size, format, args);
        va_end(args);
        LogWrite(KRBN_LOG_ERROR, "%s", message);
    }
    return KRBN_FC_PRVDR_FAILURE;
}

// A null pointer equals nothing, not even another null, so entries without a name or a text simply
// do not match.
bool ieq(const char *a, const char *b)
{
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// Unlike ieq this compares case and finds the needle anywhere: "my_remote_1" contains "remote_",
// "REMOTE_1" does not.
bool contains(const char *text, const char *needle)
{
    return text != nullptr && strstr(text, needle) != nullptr;
}

// Any text that may hold a word of the file goes through here before it
// is logged: the value of the shared-secret member is replaced.
std::string safeText(const char *text)
{
    if (text == nullptr)
        return std::string();
    std::string out(text);
    // The search runs on a lower-case copy and the cut on the original. The copy is changed byte
    // by byte, so a position found in one is valid in the other.
    std::string lower(out);
    for (char &c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    static const std::string member = "shared_secret";
    // Group names that merely begin with the member's name are stepped over and the search goes on
    // behind them. "shared_secret_1" comes back unchanged, while "shared_secret=abc" becomes
    // "shared_secret=********".
    for (size_t at = lower.find(member); at != std::string::npos; at = lower.find(member, at + 1)) {
        size_t end = at + member.size();
        if (end < lower.size() && (lower[end] == '_' || isalnum(static_cast<unsigned char>(lower[end]))))
            continue; // a group name, not the member
        size_t eq = out.find('=', end);
        size_t keep = eq != std::string::npos ? eq + 1 : end;
        // Everything after the equals sign is dropped, not only the next word. Without an equals
        // sign the cut is right after the member's name: "shared_secret abc" gives "shared_secret
        // ********".
        return out.substr(0, keep) + (eq != std::string::npos ? "" : " ") + "********";
    }
    return out;
}

// ---------------------------------------------------------------------------
// Words of the file as the daemon knows them.

enum class WordClass { None, Header, Member };

struct Word {
    WordClass cls = WordClass::None;
    // The level the reader moves to once it has read the word; it stays at 0 for an unknown word
    // and is not used then.
    int16_t level = 0;
    bool wholeLineIfComment = false; // a commented-out line is kept whole
    bool disabledIfComment = false;  // a commented-out line is kept as a disabled member
};

bool isRekeyMember(const char *w)
{
    // These names must agree with kRekeyMembers: this list decides what the reader accepts as a
    // member, the other one what a selector can set.
    static const char *const members[] = {"key_size", "rekey_time", "reauth_time", "reauth_retry_time"};
    for (const char *m : members)
        if (ieq(w, m))
            return true;
    return false;
}

bool isRekeyGroup(const char *w)
{
    // Any word with "rekey_" in it names a group, except the two that are settings. "rekey_config"
    // would match as well, which is why classify tests for it first.
    return contains(w, "rekey_") && !ieq(w, "rekey_time") && !ieq(w, "reauth_rekey_jitter");
}

Word classify(const char *w)
{
    // The order of the tests matters. Exact names come before the substring tests that would also
    // match them: "rekey_config" before the rekey groups, "shared_secret_config" before
    // "shared_secret_". The substring tests also accept values, so a value such as "my_remote_key"
    // counts as a header; secretFitsTheFile relies on this function to refuse such secrets.
    Word r;
    auto set = [&r](WordClass cls, int16_t level, bool whole, bool disabled) {
        r.cls = cls;
        r.level = level;
        r.wholeLineIfComment = whole;
        r.disabledIfComment = disabled;
    };
    if (ieq(w, "auth-els"))
        set(WordClass::Header, LEVEL_AUTH_ELS, false, false);
    else if (ieq(w, "load"))
        set(WordClass::Member, LEVEL_AUTH_ELS, true, false);
    else if (ieq(w, "disabled_remotes"))
        set(WordClass::Header, LEVEL_DISABLED_REMOTES, false, false);
    else if (ieq(w, "rekey_config"))
        set(WordClass::Header, LEVEL_REKEY_CONFIG, false, false);
    else if (contains(w, "remote_"))
        set(WordClass::Header, LEVEL_REMOTE, false, false);
    else if (isRekeyGroup(w))
        set(WordClass::Header, LEVEL_REKEY, true, false);
    else if (ieq(w, "wwpn") || ieq(w, "wwpn_separator"))
        set(WordClass::Member, LEVEL_REMOTE, false, true);
    else if (isRekeyMember(w))
        set(WordClass::Member, LEVEL_REKEY, false, true);
    else if (ieq(w, "shared_secret_config"))
        set(WordClass::Header, LEVEL_SECRET_CONFIG, false, false);
    else if (contains(w, "shared_secret_"))
        set(WordClass::Header, LEVEL_SECRET, false, false);
    else if (ieq(w, "shared_secret"))
        set(WordClass::Member, LEVEL_SECRET, true, false);
    return r;
}

bool isMemberWord(const char *w)
{
    return classify(w).cls == WordClass::Member;
}

bool isBrace(const Entry *e, char brace)
{
    // Only the first character is compared, because the reader stores the line from the brace
    // onward and the name can carry trailing blanks.
    return e->Kind == KIND_HEADER && e->Name != nullptr && e->Name[0] == brace;
}

bool isRemoteHeader(const Entry *e)
{
    // The braces of a remote group are headers of the same level, so the name test is what
    // separates the group's own line from them.
    return e->Level == LEVEL_REMOTE && e->Kind == KIND_HEADER && contains(e->Name, "remote_");
}

// The number between the first underscore and the next one; 0 without digits.
int16_t remoteNumber(const char *name)
{
    const char *u = name != nullptr ? strchr(name, '_') : nullptr;
    // -1 means that there is no underscore or that nothing follows it.
    if (u == nullptr || u[1] == '\0')
        return -1;
    long n = 0;
    // The loop stops as soon as the number reaches the 16-bit limit, so it cannot overflow however
    // many digits follow. "remote_12" gives 12; "remote_99999" stops at 99999 and is returned as
    // 32767.
    for (const char *p = u + 1; isdigit(static_cast<unsigned char>(*p)) && n < SHRT_MAX; p++)
        n = n * 10 + (*p - '0');
    return static_cast<int16_t>(n > SHRT_MAX ? SHRT_MAX : n);
}

// A word of digits that reads back the same when written as an integer;
// any other (leading zeros, too long) stays text so that nothing changes.
bool canonicalInteger(const std::string &w, int32_t *value)
{
    // Ten digits are enough for the largest int32_t, and a longer word is turned away before the
    // conversion. "3600" becomes a number; "0600" and "2147483648" stay text. On false the
    // caller's value is left untouched.
    if (w.empty() || w.size() > 10)
        return false;
    for (char c : w)
        if (!isdigit(static_cast<unsigned char>(c)))
            return false;
    if (w.size() > 1 && w[0] == '0')
        return false;
    long long v = strtoll(w.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// ---------------------------------------------------------------------------
// The list.

Entry *newEntry(const char *name, int16_t level, uint16_t kind)
{
    // calloc leaves the link, the text and the integer value at zero, so a new entry ends its list
    // and has no value yet. The name is a copy owned by the entry; entry and strings are released
    // through freeEntry.
    Entry *e = static_cast<Entry *>(calloc(1, sizeof(Entry)));
    if (e == nullptr)
        return nullptr;
    e->Name = strdup(name);
    if (e->Name == nullptr) {
        free(e);
        return nullptr;
    }
    e->Level = level;
    e->Kind = kind;
    // The writer ignores this flag for comments, since their text already holds the comment
    // character.
    e->DisabledMode = kind == KIND_COMMENT ? 1 : 0;
    if (contains(name, "remote_"))
        e->RemoteNumber = remoteNumber(name);
    return e;
}

void freeEntry(Entry *e)
{
    // Frees a single entry and does not follow its link, so the caller must have saved or relinked
    // pNext before.
    if (e == nullptr)
        return;
    free(e->Name);
    free(e->TextValue);
    free(e);
}

void renumber(Entry *list)
{
    // The two EDifConfigSet routines find an entry by this index, so it has to equal the entry's
    // position. After an insertion or removal the old numbers no longer fit until this has run
    // again.
    int16_t i = 0;
    for (Entry *e = list; e != nullptr; e = e->pNext)
        e->Index = i++;
}

bool setText(Entry *e, const char *text, uint8_t mode)
{
    // The copy is made before the old text is freed. On failure the entry is unchanged, and the
    // new text may even point into the old one. Null is stored as an empty text.
    char *copy = strdup(text != nullptr ? text : "");
    if (copy == nullptr)
        return false;
    free(e->TextValue);
    e->TextValue = copy;
    e->DisabledMode = mode;
    // Once a text is set the entry must no longer be written from its integer value. Headers and
    // comments keep their kind.
    if (e->Kind == KIND_INTEGER || e->Kind == 3)
        e->Kind = KIND_TEXT;
    return true;
}

// Collects entries in file order with a tail pointer, so appending does not walk the list. It does
// not free anything: the reader either hands the head to its caller or destroys it. A failure is
// remembered in the flag, which lets parsing go on and be judged once at the end.
struct ListBuilder {
    Entry *head = nullptr;
    Entry *tail = nullptr;
    size_t count = 0;
    bool failed = false;

    Entry *add(const char *name, int16_t level, uint16_t kind)
    {
        if (count >= kMaxEntries) {
            failed = true;
            return nullptr;
        }
        Entry *e = newEntry(name, level, kind);
        if (e == nullptr) {
            failed = true;
            return nullptr;
        }
        e->Index = static_cast<int16_t>(count++);
        (tail != nullptr ? tail->pNext : head) = e;
        tail = e;
        return e;
    }
};

// Reader state of one read; nothing carries over to the next one.
struct ReadState {
    int16_t level = 0;
    std::vector<int16_t> open; // the level at which each open brace was read
    // Carries the disabled state from a member's name to the value read after it on the line, and
    // is cleared once a value has been handled.
    uint8_t pendingMode = 0;
    // A brace that closes nothing, stays open at the end, or has more than
    // blanks after it on its line: the file is refused.
    bool malformed = false;
};

// A closing brace stands at the level of the group it closes (where its
// opening brace was read), and the enclosing group's level follows it. For
// the file's own layout this is the table of the format; it also keeps
// the brace of disabled_remotes inside auth-els, and a group without
// braces, apart from the remote groups.
void closingLevels(ReadState &st, int16_t *entryLevel)
{
    // Example with auth-els, disabled_remotes and remote_1 open: the stack holds 1, 2, 3. The
    // first closing brace gets level 3 and leaves the reader at 2, the next gets 2 and leaves it
    // at 1, and the last gets 1 and leaves it at 0.
    if (st.open.empty()) {
        *entryLevel = st.level; // a brace too many
        st.malformed = true;
        return;
    }
    *entryLevel = st.open.back();
    st.open.pop_back();
    st.level = st.open.empty() ? 0 : st.open.back();
}

// Appends the entries of one line.
void parseLine(std::string line, ReadState &st, ListBuilder &out)
{
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: %s", __func__, __LINE__, safeText(line.c_str()).c_str());
    // Carriage returns are stripped with the line end. Empty lines and lines of blanks produce no
    // entry, so a rewrite of the file drops them.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    line.erase(0, line.find_first_not_of(" \t") == std::string::npos ? line.size() : line.find_first_not_of(" \t"));
    if (line.empty())
        return;
    const bool hasComment = line.find_first_of("#!") != std::string::npos;
    std::string name; // the member or header the line names
    bool firstWord = true;
    size_t pos = 0;
    while (pos < line.size()) {
        const char c = line[pos];
        // Example: in "# key_size=128" the comment character is stepped over, key_size becomes a
        // level 5 member with the disabled mode pending, and 128 is stored as its integer with
        // DisabledMode 1. The writer puts the "# " back. A comment line without an equals sign is
        // kept as plain text instead.
        if (KRBN_FC_PRVDR_IsCommentChar(c)) {
            if (line.find('=') == std::string::npos) {
                out.add(line.c_str(), st.level, KIND_COMMENT);
                return;
            }
            pos++; // a commented-out member: read on
            continue;
        }
        if (KRBN_FC_PRVDR_IsDelimiterChar(c)) {
            // Reading stops at a brace, so text behind it would be lost at the next write. The
            // whole file is refused instead.
            if ((c == '{' || c == '}') && line.find_first_not_of(" \t", pos + 1) != std::string::npos)
                st.malformed = true;
            if (c == '{') {
                // The brace is recorded at the level set by the header before it, which is the
                // level its closing brace gets back later.
                st.open.push_back(st.level);
                out.add(line.c_str() + pos, st.level, KIND_HEADER);
                return;
            }
            if (c == '}') {
                int16_t level = 0;
                closingLevels(st, &level);
                out.add(line.c_str() + pos, level, KIND_HEADER);
                return;
            }
            pos++;
            continue;
        }
        // Only a delimiter ends a word; a comment character inside it does not.
        size_t end = pos;
        while (end < line.size() && !KRBN_FC_PRVDR_IsDelimiterChar(line[end]))
            end++;
        std::string word = line.substr(pos, end - pos);
        pos = end;
        word.erase(0, word.find_first_not_of(" \t") == std::string::npos ? word.size()
                                                                        : word.find_first_not_of(" \t"));
        if (word.empty())
            continue;
        const Word w = classify(word.c_str());
        if (firstWord && w.cls == WordClass::None) {
            // A line the daemon does not know is kept as it stands.
            out.add(line.c_str(), st.level, KIND_COMMENT);
            return;
        }
        firstWord = false;
        if (w.cls != WordClass::None) {
            // The writer adds no "# " to a header or to a level 1 member. Read as ordinary
            // entries, a commented-out "load" or rekey group would come back active, so the line
            // is kept as it stands.
            if (w.wholeLineIfComment && hasComment) {
                out.add(line.c_str(), st.level, KIND_COMMENT);
                return;
            }
            if (w.disabledIfComment) {
                if (w.level == LEVEL_REMOTE)
                    st.pendingMode = hasComment ? 1 : 0;
                else if (hasComment)
                    st.pendingMode = 1;
            }
            // The member is added before its value is known. One that has no value stays a text
            // entry with a null text and is written as the name and an equals sign.
            out.add(word.c_str(), w.level, w.cls == WordClass::Header ? KIND_HEADER : KIND_TEXT);
            st.level = w.level;
            name = word;
            continue;
        }
        // A value: it goes to the member named before it on this line.
        Entry *last = out.tail;
        // If add has failed, the tail is null or an older entry, so it is checked before a value
        // is stored in it. Such a read is refused later through the builder's flag.
        if (last != nullptr && last->Level == st.level && ieq(last->Name, name.c_str())) {
            int32_t value = 0;
            if (canonicalInteger(word, &value)) {
                last->Kind = KIND_INTEGER;
                last->IntValue = value;
                last->DisabledMode = st.pendingMode;
            } else if (!setText(last, word.c_str(), st.pendingMode)) {
                out.failed = true;
            }
        }
        st.pendingMode = 0;
    }
}

// Indentation of the file per group level.
struct Layout {
    // Both numbers are counts of leading blanks.
    uint8_t header;    // headers and braces
    uint8_t member;    // values and comments
    bool markDisabled; // "# " before a disabled value
};

// Indexed by the entry's level, one row for each level from 0 to 9; the range check in formatEntry
// has to match the number of rows.
constexpr Layout kLayout[] = {
    {0, 0, false},  // before any group
    {0, 3, false},  // auth-els
    {3, 6, false},  // disabled_remotes
    {6, 12, true},  // remote groups
    {3, 6, true},   // rekey_config
    {6, 12, true},  // rekey groups
    {3, 6, false},  // shared_secret_config
    {6, 12, true},  // shared-secret groups
    {3, 6, true},   // algorithm_config
    {3, 6, true},   // algorithm members
};

std::string formatEntry(const Entry *e)
{
    const char *name = e->Name != nullptr ? e->Name : "";
    // Leading blanks in the stored name are skipped because the layout adds its own; otherwise the
    // indentation would grow with each rewrite.
    name += strspn(name, " \t");
    // A level without a row in the table must not index it. Such an entry is written with a fixed
    // indentation and its name alone.
    if (e->Level < 0 || e->Level > 9)
        return std::string(12, ' ') + name + "\n";
    const Layout &l = kLayout[e->Level];
    switch (e->Kind) {
    case KIND_HEADER:
        return std::string(l.header, ' ') + name + "\n";
    case KIND_COMMENT:
        return std::string(l.member, ' ') + name + "\n";
    case KIND_INTEGER:
    case KIND_TEXT: {
        // Example: rekey_time at level 5 with the value 3600 gives twelve blanks and
        // "rekey_time=3600"; when disabled it gives twelve blanks and "# rekey_time=3600", which
        // the reader turns back into a disabled member.
        std::string line(l.member, ' ');
        if (e->DisabledMode != 0 && l.markDisabled)
            line += "# ";
        line += name;
        line += '=';
        line += e->Kind == KIND_INTEGER ? std::to_string(e->IntValue)
                                        : std::string(e->TextValue != nullptr ? e->TextValue : "");
        return line + "\n";
    }
    default:
        // An entry of any other kind adds nothing to the file.
        return std::string();
    }
}

// The file holds the shared secrets: it is replaced by a new file of mode
// 0600 in its own folder, never written through a link (the one writer of
// the library and the daemon).
bool replaceFile(const std::string &content)
{
    const std::string target = fcm::path(kEdifFile);
    if (fcm::replace_private_file(target.c_str(), content))
        return true;
    LogWrite(KRBN_LOG_ERROR, "%s() <%d>: writing %s failed: %s", __func__, __LINE__, target.c_str(), strerror(errno));
    return false;
}

// Unlinks the entries from `first` through `last` (both in the list) and
// frees them; the head moves when the run starts there.
void removeRun(Entry **list, Entry *first, Entry *last)
{
    // The loop walks the links rather than the entries, so removing from the head needs no case of
    // its own. If the first entry is not in the list, nothing is changed or freed.
    Entry **link = list;
    while (*link != nullptr && *link != first)
        link = &(*link)->pNext;
    if (*link == nullptr)
        return;
    *link = last->pNext;
    // The run is cut off behind its last entry before it is destroyed; otherwise the rest of the
    // caller's list would be freed with it.
    last->pNext = nullptr;
    KRBN_FC_PRVDR_EDifConfigDestroyList(&first);
}

// The last entry of a group: its closing brace, or the entry before the
// next header when the group has no braces. Null when a brace stays open.
Entry *groupEnd(Entry *header)
{
    // Nested groups are counted through, so for disabled_remotes the result is its own closing
    // brace and not that of the first remote. With no braces, a header directly followed by
    // another header or by the enclosing brace is its own end.
    int depth = 0;
    Entry *last = header;
    for (Entry *e = header->pNext; e != nullptr; e = e->pNext) {
        if (isBrace(e, '{')) {
            depth++;
        } else if (isBrace(e, '}')) {
            if (depth == 0)
                return last; // the brace of the enclosing group
            if (--depth == 0)
                return e;
        } else if (depth == 0 && e->Kind == KIND_HEADER) {
            return last;
        }
        last = e;
    }
    return depth > 0 ? nullptr : last;
}

Entry *findHeader(Entry *list, const char *name, int16_t level)
{
    // The first match in file order wins, and the name is compared without case. A commented-out
    // group is a comment entry and is not found.
    for (Entry *e = list; e != nullptr; e = e->pNext)
        if (e->Kind == KIND_HEADER && e->Level == level && ieq(e->Name, name))
            return e;
    return nullptr;
}

bool findDuplicate(const Entry *list, const char *text, uint16_t level, const Entry *except)
{
    // Disabled values do not count, so a value that is only commented out can be added again. The
    // comparison ignores case. The `except` entry lets an update keep or repeat its own value
    // without being reported as a duplicate of itself.
    for (const Entry *e = list; e != nullptr; e = e->pNext)
        if (e != except && e->Kind == KIND_TEXT && e->DisabledMode == 0 && e->Level == level &&
            ieq(e->TextValue, text))
            return true;
    return false;
}

// The file read into a list for one change: the file's lock is held from
// the read to the write, and the list is freed at the end.
struct LockedList {
    // The member order matters: members are initialised from top to bottom, so the lock is taken
    // and the list is null before the status initialiser reads the file. On destruction the list
    // is freed first and the lock released last.
    std::lock_guard<std::recursive_mutex> guard{fileLock()};
    Entry *list = nullptr;
    // To be checked before the list is used: when it is not 0 the list is null, and the reader has
    // already put its text into the caller's buffer.
    KRBN_FC_PRVDR_STATUS status;
    LockedList(char *message, uint32_t size) : status(KRBN_FC_PRVDR_TokenizeEdifConfigFile(&list, message, size)) {}
    ~LockedList() { KRBN_FC_PRVDR_EDifConfigDestroyList(&list); }
    // A copy would free the same list a second time.
    LockedList(const LockedList &) = delete;
    LockedList &operator=(const LockedList &) = delete;
};

// What the reader takes as a word of its own ends a secret early or moves
// it: blanks, control characters, separators, comment characters and the
// names of the file.
bool secretFitsTheFile(const char *secret)
{
    for (const char *p = secret; *p != '\0'; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // A comment character anywhere would turn the whole shared_secret line into a comment at
        // the next read, and a delimiter would split the value. The casts to unsigned char keep
        // bytes above 127 in the range that the ctype functions accept.
        if (iscntrl(c) || isspace(c) || KRBN_FC_PRVDR_IsDelimiterChar(*p) || KRBN_FC_PRVDR_IsCommentChar(*p))
            return false;
    }
    // This refuses the exact names and also any secret that contains "remote_", "rekey_" or
    // "shared_secret_", because the reader would start a group there.
    return classify(secret).cls == WordClass::None;
}

// The position is the selector of KRBN_FC_PRVDR_Set_ReyKey: 0 is key_size, 3 is reauth_retry_time.
// Its switch depends on this order.
const char *const kRekeyMembers[] = {"key_size", "rekey_time", "reauth_time", "reauth_retry_time"};

uint32_t intOf(const Entry *e)
{
    // Text, missing and negative values count as 0, so the comparison between the two times treats
    // them as "no time set".
    return e->Kind == KIND_INTEGER && e->IntValue > 0 ? static_cast<uint32_t>(e->IntValue) : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Reader, writer and list routines.

void KRBN_FC_PRVDR_EDifConfigDestroyList(KRBN_FC_PRVDR_EDIF_ENTRY **list)
{
    if (list == nullptr)
        return;
    // The link is read before the entry is freed. The caller's pointer is cleared at the end, so a
    // second call on it does nothing.
    for (Entry *e = *list; e != nullptr;) {
        Entry *next = e->pNext;
        freeEntry(e);
        e = next;
    }
    *list = nullptr;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_TokenizeEdifConfigFile(KRBN_FC_PRVDR_EDIF_ENTRY **list, char *message,
                                                         uint32_t size)
{
    EDIF_ENTER();
    if (list == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> guard(fileLock());
    // The list passed in is freed first, so the caller's pointer must be null or hold a list from
    // these routines; an uninitialised pointer would be freed.
    KRBN_FC_PRVDR_EDifConfigDestroyList(list);
    const std::string path = fcm::path(kEdifFile);
    // A regular file only: a FIFO would wait for a writer.
    FILE *fp = fcm::open_regular_stream(path.c_str(), true);
    if (fp == nullptr)
        return say(message, size, "Failed to open file '%s'", kEdifFile);
    ReadState state;
    ListBuilder out;
    std::string line;
    size_t total = 0;
    bool failed = false;
    // An int, not a char, so that EOF differs from a byte of value 255.
    int c;
    while ((c = fgetc(fp)) != EOF) {
        // A file of exactly 1048576 bytes is still read; one byte more refuses it.
        if (++total > kMaxFileSize) {
            failed = true;
            break;
        }
        if (c == '\n') {
            parseLine(line, state, out);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    // fgetc returns EOF for a read error too. Taking the part read so far as the whole file would
    // drop the rest at the next write.
    if (ferror(fp))
        failed = true;
    fclose(fp);
    // The last line may end without a newline and is then still waiting in the buffer.
    if (!failed && !line.empty())
        parseLine(line, state, out);
    // The result is all or nothing: on any failure the partial list is freed and the caller's
    // pointer stays null. An empty file is no failure; it gives status 0 with a null list.
    if (failed || out.failed || state.malformed || !state.open.empty()) {
        KRBN_FC_PRVDR_EDifConfigDestroyList(&out.head);
        return say(message, size, "Error! Conf file parsing is failed");
    }
    renumber(out.head);
    *list = out.head;
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ReadEdifConfigFile(KRBN_FC_PRVDR_EDIF_ENTRY **list, char *message, uint32_t size)
{
    EDIF_ENTER();
    // The loop below may read through the list pointer because a status of 0 is only possible when
    // that pointer was not null.
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_TokenizeEdifConfigFile(list, message, size);
    if (st == 0)
        for (const Entry *e = *list; e != nullptr; e = e->pNext)
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: %s", __func__, __LINE__, safeText(formatEntry(e).c_str()).c_str());
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_EDifConfigWriteToFile(KRBN_FC_PRVDR_EDIF_ENTRY *list, char *message,
                                                        uint32_t size)
{
    EDIF_ENTER();
    // A setter already holds this lock through its LockedList; taking it again here covers a
    // caller that passes a list of its own.
    std::lock_guard<std::recursive_mutex> guard(fileLock());
    if (list == nullptr) {
        // An empty list would wipe the file.
        return say(message, size, "Error! Write to config file is failed!");
    }
    renumber(list);
    std::string content;
    for (const Entry *e = list; e != nullptr; e = e->pNext) {
        const std::string line = formatEntry(e);
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: %s", __func__, __LINE__, safeText(line.c_str()).c_str());
        content += line;
    }
    // Adds one blank line at the end. The reader drops blank lines, so they do not pile up over
    // repeated writes.
    content += "\n";
    if (!replaceFile(content))
        return say(message, size, "Error! Write to config file is failed!");
    return 0;
}

KRBN_FC_PRVDR_EDIF_ENTRY *KRBN_FC_PRVDR_ConfigSearchGroupEntry(KRBN_FC_PRVDR_EDIF_ENTRY *list, const char *group,
                                                              const char *member, uint16_t level, uint16_t *index)
{
    if (list == nullptr || group == nullptr || member == nullptr)
        return nullptr;
    // Names that cannot be members are turned away before the list is searched.
    if (!isMemberWord(member) && !contains(member, "shared_secret_"))
        return nullptr;
    Entry *header = findHeader(list, group, static_cast<int16_t>(level));
    if (header == nullptr)
        return nullptr;
    Entry *end = groupEnd(header);
    // The position is counted from the head of the list and equals the entry's Index as long as
    // the list is numbered. With the header at 4, its brace at 5 and a comment at 6, a member
    // right after them is reported as 7.
    uint16_t position = 0;
    for (Entry *e = list; e != header; e = e->pNext)
        position++;
    // A group whose end is its own header is empty and is not searched. Members of nested groups
    // are found as well, the first one in file order.
    for (Entry *e = header->pNext; e != nullptr && end != header; e = e->pNext) {
        position++;
        // DisabledMode is not looked at, so a commented-out member that was kept as a disabled
        // entry is found too. The setters write it back with mode 0, which makes it active.
        if (e->Kind != KIND_COMMENT && e->Kind != KIND_HEADER && ieq(e->Name, member)) {
            if (index != nullptr)
                *index = position;
            return e;
        }
        if (e == end)
            break;
    }
    return nullptr;
}

uint32_t KRBN_FC_PRVDR_ConfigFindDuplicateStringValue(const KRBN_FC_PRVDR_EDIF_ENTRY *list, const char *text,
                                                      uint16_t level)
{
    // With no entry left out, the caller learns only whether the text is in use at that level, as
    // 1 or 0.
    return findDuplicate(list, text, level, nullptr) ? 1 : 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_EDifConfigSetInteger(KRBN_FC_PRVDR_EDIF_ENTRY *list, const char *name,
                                                       int32_t value, uint16_t level, uint16_t index, uint8_t mode)
{
    // Name, level and index must all fit, so an index taken from another list, or from before an
    // insertion, normally leads to a failure rather than to a change of the wrong member. An
    // earlier text stays stored but is not written, since the kind now says integer.
    for (Entry *e = list; e != nullptr; e = e->pNext)
        if (e->Level == static_cast<int16_t>(level) && e->Index == static_cast<int16_t>(index) && ieq(e->Name, name)) {
            e->Kind = KIND_INTEGER;
            e->IntValue = value;
            e->DisabledMode = mode;
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: %s=%d", __func__, __LINE__, name, value);
            return 0;
        }
    return KRBN_FC_PRVDR_FAILURE;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_EDifConfigSetString(KRBN_FC_PRVDR_EDIF_ENTRY *list, const char *name,
                                                      const char *text, uint16_t level, uint16_t index, uint8_t mode)
{
    for (Entry *e = list; e != nullptr; e = e->pNext)
        if (e->Level == static_cast<int16_t>(level) && e->Index == static_cast<int16_t>(index) && ieq(e->Name, name)) {
            if (!setText(e, text, mode))
                return KRBN_FC_PRVDR_FAILURE;
            // The line is put together as name and value before masking, because safeText
            // recognises a secret only by the member name in front of it.
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: %s", __func__, __LINE__,
                     safeText((std::string(name) + "=" + (text != nullptr ? text : "")).c_str()).c_str());
            return 0;
        }
    return KRBN_FC_PRVDR_FAILURE;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_AddEDifCfgRemotePort(const char *wwpn, char *message, uint32_t size)
{
    EDIF_ENTER();
    LockedList h(message, size);
    KRBN_FC_PRVDR_STATUS st = h.status;
    if (st != 0)
        return st;
    // Checked under the same lock as the write, so no other caller of these routines can add the
    // same value in between.
    if (findDuplicate(h.list, wwpn, LEVEL_REMOTE, nullptr))
        return say(message, size, "Error! Duplicate entry for '%s' found", wwpn);
    // The lowest free number; the group goes after the level-3 entries of
    // the groups below it.
    Entry *after = nullptr;
    int last = 0;
    // Example: with remote_1 and remote_3 present, the loop stops at remote_3 since 3 > 1 + 1. The
    // new group is then remote_2, placed behind the closing brace of remote_1. If the first group
    // is remote_2, nothing precedes the gap and the new remote_1 goes to the start of the section.
    for (Entry *e = h.list; e != nullptr; e = e->pNext) {
        if (e->Level != LEVEL_REMOTE)
            continue;
        if (isRemoteHeader(e)) {
            const int n = remoteNumber(e->Name);
            if (n > last + 1)
                break;
            last = n;
        }
        after = e;
    }
    if (after == nullptr) {
        Entry *header = findHeader(h.list, "disabled_remotes", LEVEL_DISABLED_REMOTES);
        // With no group in front, the place is right behind the section's opening brace; a section
        // header not directly followed by its brace is refused.
        if (header != nullptr && header->pNext != nullptr && isBrace(header->pNext, '{'))
            after = header->pNext;
    }
    if (after == nullptr)
        return say(message, size, "Error! disabled_remotes group not found.Command aborted!");
    char group[32];
    snprintf(group, sizeof group, "remote_%d", last + 1);
    // The loop assumes ascending numbers. In a file with another order the chosen number may exist
    // further down, and a second group of that name would never be found by findHeader.
    if (findHeader(h.list, group, LEVEL_REMOTE) != nullptr)
        return say(message, size, "Error! Remote name %s already exists.Command aborted!", group);
    // The rows are written in this order. The comment rows carry their own "#" and hold no equals
    // sign, so the reader takes them back as plain comments.
    const struct {
        const char *name;
        uint16_t kind;
        const char *text;
    } rows[] = {
        {group, KIND_HEADER, nullptr},
        {"{", KIND_HEADER, nullptr},
        {"# WWPN of remote port", KIND_COMMENT, nullptr},
        {"wwpn", KIND_TEXT, wwpn},
        {"# WWPN separated by: .:-", KIND_COMMENT, nullptr},
        {"wwpn_separator", KIND_TEXT, ".:-"},
        {"}", KIND_HEADER, nullptr},
    };
    for (const auto &r : rows) {
        Entry *e = newEntry(r.name, LEVEL_REMOTE, r.kind);
        if (e != nullptr && r.text != nullptr && !setText(e, r.text, 0)) {
            freeEntry(e);
            e = nullptr;
        }
        if (e == nullptr) {
            // The rows added so far exist only in memory. The file is not written, and the list is
            // freed with the LockedList.
            say(message, size, "Error! Unable to allocate memory!");
            return KRBN_FC_PRVDR_NO_MEMORY;
        }
        // Each new entry takes over the link of the one before it, so the rest of the list stays
        // attached throughout the loop.
        e->pNext = after->pNext;
        after->pNext = e;
        after = e;
    }
    return KRBN_FC_PRVDR_EDifConfigWriteToFile(h.list, message, size);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_AddEDifCfgSharedSecretGroup(const char *secret, char *message, uint32_t size)
{
    EDIF_ENTER();
    // When called from KRBN_FC_PRVDR_Set_SharedSecretKey the thread already holds the lock, which
    // works because the lock is recursive.
    LockedList h(message, size);
    if (h.status != 0)
        return say(message, size, "Error! Unable to get tokens!");
    if (findHeader(h.list, "shared_secret_1", LEVEL_SECRET) != nullptr)
        return say(message, size, "Error! Shared secret group already exist.Command aborted!");
    // The section goes at the end of the auth-els block, before its brace.
    Entry *closing = nullptr;
    // Keeps the last closing brace of the list. The reader refuses unbalanced files, so this brace
    // closes the last block that stands at the outermost level.
    for (Entry *e = h.list; e != nullptr; e = e->pNext)
        if (isBrace(e, '}'))
            closing = e;
    if (findHeader(h.list, "auth-els", LEVEL_AUTH_ELS) == nullptr || closing == nullptr)
        return say(message, size, "Error! auth-els group not found.Command aborted!");
    // The last row is a new closing brace for auth-els, because the old one is unlinked and freed
    // below.
    const struct {
        const char *name;
        int16_t level;
        uint16_t kind;
    } rows[] = {
        {"shared_secret_config", LEVEL_SECRET_CONFIG, KIND_HEADER},
        {"{", LEVEL_SECRET_CONFIG, KIND_HEADER},
        {"shared_secret_1", LEVEL_SECRET, KIND_HEADER},
        {"{", LEVEL_SECRET, KIND_HEADER},
        {"# Shared key between initiator and target", LEVEL_SECRET, KIND_COMMENT},
        {"shared_secret", LEVEL_SECRET, KIND_TEXT},
        {"}", LEVEL_SECRET, KIND_HEADER},
        {"}", LEVEL_SECRET_CONFIG, KIND_HEADER},
        {"}", LEVEL_AUTH_ELS, KIND_HEADER},
    };
    // The section is built as a list of its own, so running out of memory halfway leaves the list
    // that was read unchanged.
    Entry *section = nullptr, *tail = nullptr;
    for (const auto &r : rows) {
        Entry *e = newEntry(r.name, r.level, r.kind);
        if (e != nullptr && r.kind == KIND_TEXT && !setText(e, secret, 0)) {
            freeEntry(e);
            e = nullptr;
        }
        if (e == nullptr) {
            KRBN_FC_PRVDR_EDifConfigDestroyList(&section);
            say(message, size, "Error! Unable to allocate memory!");
            return KRBN_FC_PRVDR_NO_MEMORY;
        }
        (tail != nullptr ? tail->pNext : section) = e;
        tail = e;
    }
    // The section replaces the block's brace, and the text after it.
    Entry *rest = closing->pNext;
    closing->pNext = nullptr;
    // The entries behind the old brace are attached to the section before the section takes the
    // brace's place, so the list is complete again once the link is set.
    tail->pNext = rest;
    Entry **link = &h.list;
    while (*link != closing)
        link = &(*link)->pNext;
    *link = section;
    freeEntry(closing);
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_EDifConfigWriteToFile(h.list, message, size);
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DeleteEDifCfgRemotePort(const char *group, char *message, uint32_t size)
{
    EDIF_ENTER();
    LockedList h(message, size);
    KRBN_FC_PRVDR_STATUS st = h.status;
    if (st != 0)
        return st;
    Entry *header = group != nullptr ? findHeader(h.list, group, LEVEL_REMOTE) : nullptr;
    if (header == nullptr)
        return say(message, size, "Error! Remote name %s not found.Command aborted!", group != nullptr ? group : "");
    Entry *end = groupEnd(header);
    // A null end means a brace that stays open; removing from there would take the rest of the
    // file with it.
    if (end == nullptr)
        return say(message, size, "Error! Conf file parsing is failed");
    // Removes the group from its name line through its closing brace. The other groups keep their
    // numbers, and the gap is filled by the next added port.
    removeRun(&h.list, header, end);
    return KRBN_FC_PRVDR_EDifConfigWriteToFile(h.list, message, size);
}

// ---------------------------------------------------------------------------
// Setters: check the value, read the file, change the entry, write it back.

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Set_AutELS(const char *value, char *message, uint32_t size)
{
    EDIF_ENTER();
    // The comparison is exact, so "YES" is refused. It is made before the lock is taken and the
    // file read.
    if (value == nullptr || (strcmp(value, "yes") != 0 && strcmp(value, "no") != 0))
        return say(message, size, "Error! Invalid AuthELS value.! Auth ELS value can be 'yes' or 'no' only.");
    LockedList h(message, size);
    KRBN_FC_PRVDR_STATUS st = h.status;
    if (st != 0)
        return st;
    uint16_t index = 0;
    // A commented-out "load" is stored as a comment and is not found here, so this setter does not
    // bring it back.
    if (KRBN_FC_PRVDR_ConfigSearchGroupEntry(h.list, "auth-els", "load", LEVEL_AUTH_ELS, &index) == nullptr)
        return say(message, size, "Error! 'load' entry not found in group 'auth-els'");
    st = KRBN_FC_PRVDR_EDifConfigSetString(h.list, "load", value, LEVEL_AUTH_ELS, index, 0);
    return st == 0 ? KRBN_FC_PRVDR_EDifConfigWriteToFile(h.list, message, size) : st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Set_SharedSecretKey(const char *secret, char *message, uint32_t size)
{
    EDIF_ENTER();
    if (secret == nullptr || secret[0] == '\0')
        return say(message, size, "Error ! Shared Secret Key should not be 0 bytes");
    // strnlen looks at no more than 257 bytes, which is enough to tell a secret that is too long
    // without reading all of it.
    if (strnlen(secret, kMaxSecret + 1) > kMaxSecret)
        return say(message, size, "Error ! Shared Secret Key should be maximum 256 bytes.");
    if (!secretFitsTheFile(secret))
        return say(message, size,
            "Error ! Shared Secret Key should not contain white space, control characters, any of "
            "' ( ) ; = [ ] { } # ! or a configuration name.");
    LockedList h(message, size);
    KRBN_FC_PRVDR_STATUS st = h.status;
    if (st != 0)
        return st;
    uint16_t index = 0;
    if (KRBN_FC_PRVDR_ConfigSearchGroupEntry(h.list, "shared_secret_1", "shared_secret", LEVEL_SECRET, &index) ==
        nullptr) {
        // The group routine reads the file into a list of its own, so this one is no longer
        // needed. The lock stays held by h until the return, and no other thread can change the
        // file between the two reads. If the group exists but has no such member, that routine
        // refuses.
        KRBN_FC_PRVDR_EDifConfigDestroyList(&h.list);
        return KRBN_FC_PRVDR_AddEDifCfgSharedSecretGroup(secret, message, size);
    }
    st = KRBN_FC_PRVDR_EDifConfigSetString(h.list, "shared_secret", secret, LEVEL_SECRET, index, 0);
    return st == 0 ? KRBN_FC_PRVDR_EDifConfigWriteToFile(h.list, message, size) : st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Set_ReyKey(uint8_t selector, uint32_t value, char *message, uint32_t size)
{
    EDIF_ENTER();
    // Checked before the selector is used as an index into kRekeyMembers.
    if (selector >= sizeof kRekeyMembers / sizeof kRekeyMembers[0]) {
        PrvdrStatusText(KRBN_FC_PRVDR_INVALID_PARAMETER, message, size);
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: rekey selector %u is invalid", __func__, __LINE__, selector);
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    const char *member = kRekeyMembers[selector];
    LockedList h(message, size);
    KRBN_FC_PRVDR_STATUS st = h.status;
    if (st != 0)
        return st;
    uint16_t index = 0;
    // The entry must already be in the file, active or disabled; this routine does not add one.
    if (KRBN_FC_PRVDR_ConfigSearchGroupEntry(h.list, "rekey_1", member, LEVEL_REKEY, &index) == nullptr)
        return say(message, size, "Error! '%s' entry not found in group 'rekey_1'", member);
    const Entry *other = nullptr;
    switch (selector) {
    case 0:
        if (value != 128 && value != 256)
            return say(message, size, "Invalid Key Size. Key size can be either 128 or 256");
        break;
    case 1:
        if (value < 60)
            return say(message, size, "Error! Minimum rekey_time is expected as '60'");
        other = KRBN_FC_PRVDR_ConfigSearchGroupEntry(h.list, "rekey_1", "reauth_time", LEVEL_REKEY, nullptr);
        if (other == nullptr)
            return say(message, size, "Error! reauth_time is not present");
        // The rule for the pair is that rekey_time is at most half of reauth_time. Halving the
        // larger value, rather than doubling the smaller, cannot overflow. With reauth_time 7200 a
        // rekey_time of 3600 passes and 3601 is refused; a reauth_time that is no number counts as
        // 0 and refuses any value.
        if (intOf(other) / 2 < value)
            return say(message, size,
                "Error! Current reauth_time = %u, Provided rekey_time %u is not lesser than or equal to half of "
                "reauth_time",
                intOf(other), value);
        break;
    case 2:
        if (value < 120)
            return say(message, size, "Error! Minimum reauth_time is expected as '120'");
        other = KRBN_FC_PRVDR_ConfigSearchGroupEntry(h.list, "rekey_1", "rekey_time", LEVEL_REKEY, nullptr);
        if (other == nullptr)
            return say(message, size, "Error! rekey_time is not present");
        // The same rule from the other side: with rekey_time 3600, 7200 passes, and 7199 is
        // refused because its half is 3599. To raise both times beyond the present limit
        // reauth_time has to be set first, to lower both rekey_time.
        if (intOf(other) > value / 2)
            return say(message, size,
                "Error! Current rekey_time = %u, Provided reauth_time '%u' is not greater than double of rekey_time",
                intOf(other), value);
        break;
    default:
        if (value < 60)
            return say(message, size, "Error! Minimum reauth_retry_time is expected as '60'");
        break;
    }
    // The file holds signed decimal numbers.
    if (value > static_cast<uint32_t>(INT32_MAX))
        return say(message, size, "Error! %s value %u is above the maximum %d", member, value, INT32_MAX);
    // The cast keeps the value because larger numbers were refused just above. Mode 0 also turns a
    // commented-out member into an active one.
    st = KRBN_FC_PRVDR_EDifConfigSetInteger(h.list, member, static_cast<int32_t>(value), LEVEL_REKEY, index, 0);
    return st == 0 ? KRBN_FC_PRVDR_EDifConfigWriteToFile(h.list, message, size) : st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Add_RemoteConfig(const char *wwpn, char *message, uint32_t size)
{
    EDIF_ENTER();
    if (wwpn == nullptr) {
        PrvdrStatusText(KRBN_FC_PRVDR_INVALID_PARAMETER, message, size);
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    uint8_t wwn[8];
    // Only the status of the conversion is used here; the bytes are dropped and the file gets the
    // text as the caller wrote it.
    KRBN_FC_PRVDR_STATUS st = krbn_prvdr::WWNatoi(wwpn, wwn, message, size);
    return st == 0 ? KRBN_FC_PRVDR_AddEDifCfgRemotePort(wwpn, message, size) : st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Update_RemoteConfig(uint8_t index, const char *wwpn, char *message, uint32_t size)
{
    EDIF_ENTER();
    if (wwpn == nullptr) {
        PrvdrStatusText(KRBN_FC_PRVDR_INVALID_PARAMETER, message, size);
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    uint8_t wwn[8];
    KRBN_FC_PRVDR_STATUS st = krbn_prvdr::WWNatoi(wwpn, wwn, message, size);
    if (st != 0)
        return st;
    char group[32];
    // The index is the number in the group's name, not a position in the list. As a uint8_t it
    // gives "remote_255" at most, which fits the buffer.
    snprintf(group, sizeof group, "remote_%u", index);
    LockedList h(message, size);
    if (h.status != 0)
        return h.status;
    uint16_t position = 0;
    Entry *e = KRBN_FC_PRVDR_ConfigSearchGroupEntry(h.list, group, "wwpn", LEVEL_REMOTE, &position);
    if (e == nullptr)
        return say(message, size, "Error! Remote config Index %u not found", index);
    // The entry being changed is left out of the check, so setting a port to the value it already
    // has succeeds.
    if (findDuplicate(h.list, wwpn, LEVEL_REMOTE, e))
        return say(message, size, "Error! Duplicate entry for '%s' found", wwpn);
    // The position is still valid because the list has not changed since the search. Mode 0 makes
    // a disabled entry active.
    st = KRBN_FC_PRVDR_EDifConfigSetString(h.list, "wwpn", wwpn, LEVEL_REMOTE, position, 0);
    if (st != 0) {
        say(message, size, "Error! Failed to set '%s'", wwpn);
        return st;
    }
    return KRBN_FC_PRVDR_EDifConfigWriteToFile(h.list, message, size);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Delete_RemoteConfig(uint8_t index, char *message, uint32_t size)
{
    EDIF_ENTER();
    char group[32];
    snprintf(group, sizeof group, "remote_%u", index);
    LockedList h(message, size);
    KRBN_FC_PRVDR_STATUS st = h.status;
    if (st != 0)
        return st;
    // Only a group that has a wwpn member, active or disabled, counts as a remote port and is
    // deleted.
    if (KRBN_FC_PRVDR_ConfigSearchGroupEntry(h.list, group, "wwpn", LEVEL_REMOTE, nullptr) == nullptr)
        return say(message, size, "Error! Remote config Index %u not found", index);
    // The delete routine reads the file again by itself. This list is given up first, while h
    // keeps the lock, so the group found here is still there for the second read.
    KRBN_FC_PRVDR_EDifConfigDestroyList(&h.list);
    return KRBN_FC_PRVDR_DeleteEDifCfgRemotePort(group, message, size);
}

// ---------------------------------------------------------------------------
// Entry points: the host handle is only logged.

namespace {

KRBN_FC_PRVDR_STATUS finish(KRBN_FC_PRVDR_STATUS st, char *message, uint32_t size)
{
    // The success text is written only for status 0, so the text of a refusal stays in the
    // caller's buffer.
    if (st == 0)
        PrvdrStatusText(0, message, size);
    return st;
}

void logHost(const char *fn, uint32_t hostHandle)
{
    LogWrite(KRBN_LOG_DEBUG, "%s() : HostHandle = %u", fn, hostHandle);
}

} // namespace

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetEdifConfigFromFile(uint32_t hostHandle, KRBN_FC_PRVDR_EDIF_ENTRY **config,
                                                        char *message, uint32_t size)
{
    EDIF_ENTER();
    logHost(__func__, hostHandle);
    // On success the caller owns the list and frees it with KRBN_FC_PRVDR_EDifConfigDestroyList.
    // On entry the pointer must be null or hold an earlier list, which the reader frees.
    return finish(KRBN_FC_PRVDR_ReadEdifConfigFile(config, message, size), message, size);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetConfigString(uint32_t hostHandle, uint8_t selector, const char *value,
                                                  char *message, uint32_t size)
{
    EDIF_ENTER();
    logHost(__func__, hostHandle);
    KRBN_FC_PRVDR_STATUS st;
    // Selector 1 sets "load" and 2 the shared secret. For any other number only the selector is
    // logged, not the value, and the file is not read.
    switch (selector) {
    case 1:
        st = KRBN_FC_PRVDR_Set_AutELS(value, message, size);
        break;
    case 2:
        st = KRBN_FC_PRVDR_Set_SharedSecretKey(value, message, size);
        break;
    default:
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: selector %u is invalid", __func__, __LINE__, selector);
        PrvdrStatusText(KRBN_FC_PRVDR_INVALID_PARAMETER, message, size);
        st = KRBN_FC_PRVDR_INVALID_PARAMETER;
        break;
    }
    return finish(st, message, size);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetRekeyConfigValue(uint32_t hostHandle, uint8_t selector, uint32_t value,
                                                      char *message, uint32_t size)
{
    EDIF_ENTER();
    logHost(__func__, hostHandle);
    // The selector counts from 0 here, unlike the one of KRBN_FC_PRVDR_SetConfigString.
    return finish(KRBN_FC_PRVDR_Set_ReyKey(selector, value, message, size), message, size);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_AddRemotePortConfig(uint32_t hostHandle, const char *wwpn, char *message,
                                                      uint32_t size)
{
    EDIF_ENTER();
    logHost(__func__, hostHandle);
    // The caller does not choose the number of the new group; the lowest free one is taken.
    return finish(KRBN_FC_PRVDR_Add_RemoteConfig(wwpn, message, size), message, size);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetRemotePortConfig(uint32_t hostHandle, uint8_t index, const char *wwpn,
                                                      char *message, uint32_t size)
{
    EDIF_ENTER();
    logHost(__func__, hostHandle);
    return finish(KRBN_FC_PRVDR_Update_RemoteConfig(index, wwpn, message, size), message, size);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DeleteRemotePortConfig(uint32_t hostHandle, uint8_t index, char *message,
                                                         uint32_t size)
{
    EDIF_ENTER();
    logHost(__func__, hostHandle);
    // Deleting does not renumber the groups, so the indexes a caller knows for the remaining ports
    // still hold.
    return finish(KRBN_FC_PRVDR_Delete_RemoteConfig(index, message, size), message, size);
}
