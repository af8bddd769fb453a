// The EDIF configuration file as a list of entries: the reader, the
// writer, and the routines that search, change and build the list.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../core/core.h"
#include "edif_config.h"
#include "edif_names.h"
#include "fcm/files.h"

namespace {

// The reader's state: started afresh by every file read.
struct ReaderState {
    int16_t level = 0;
    int16_t next_index = 0;
    uint16_t opens = 0;
    uint16_t closes = 0;
    uint16_t pending_kind = 0;
    uint8_t pending_mode = 0;
    // Brace depth inside "disabled_remotes": a remote group's closing
    // brace that returns to it ends the remote level.
    int32_t remotes_depth = 1;
    // The piece being read starts after its line's secret member word
    // (the line is read in pieces): all of it is secret. Otherwise, where
    // that word starts in the piece (npos: not in it); the rest of the
    // piece from there is secret. Both hold for one piece only.
    bool secret_piece = false;
    size_t secret_at = std::string::npos;
    // The list's last entry, so that a line is appended without walking
    // the list (the file's read stays linear in its size).
    EDifConfigEntry *tail = nullptr;
    // Brace depth of the file, and whether a brace closed nothing or had
    // more than blanks after it on its line: such a file does not keep its
    // structure when written again, and the read refuses it.
    int32_t depth = 0;
    bool malformed = false;
    // The first line the writer would give back with other words, its
    // number from 1 and why: the file is refused.
    const char *unwritable = nullptr;
    uint32_t unwritable_at = 0;
};
ReaderState g_reader;

const char *nz(const char *t) { return t != nullptr ? t : ""; }

bool same(const char *a, const char *b) { return a != nullptr && b != nullptr && striscmp(a, b) == 0; }

char *dup_text(const char *t)
{
    size_t n = strlen(t);
    char *c = static_cast<char *>(CoreZMalloc(n + 1));
    if (c != nullptr)
        memcpy(c, t, n);
    return c;
}

void free_entry(EDifConfigEntry *e)
{
    CoreFree(e->name);
    if (e->spare != nullptr)
        CoreFree(e->spare);
    if (e->svalue != nullptr)
        CoreFree(e->svalue);
    CoreFree(e);
}

int16_t remote_number(const char *name)
{
    if (strstr(name, "remote_") == nullptr)
        return 0;
    std::string copy(name);
    return (int16_t)CoreGetRemoteNameID(&copy[0]);
}

EDifConfigEntry *new_entry(const char *name, int16_t level, uint16_t kind, int16_t index)
{
    EDifConfigEntry *e = static_cast<EDifConfigEntry *>(CoreZMalloc(sizeof(EDifConfigEntry)));
    if (e == nullptr)
        return nullptr;
    e->name = dup_text(name);
    if (e->name == nullptr) {
        CoreFree(e);
        return nullptr;
    }
    e->level = level;
    e->kind = kind;
    e->index = index;
    e->remote = remote_number(name);
    return e;
}

EDifConfigEntry *tail_of(EDifConfigEntry *head)
{
    while (head != nullptr && head->next != nullptr)
        head = head->next;
    return head;
}

const char *skip_blanks(const char *t)
{
    while (*t == ' ' || *t == '\t')
        t++;
    return t;
}

bool is_brace(const EDifConfigEntry *e, char brace)
{
    return e->kind == EDIF_KIND_GROUP && skip_blanks(e->name)[0] == brace;
}

// The words the group search finds as members.
bool member_word(const char *w)
{
    return CoreIsAuthElsMemberGroupStr(w) || CoreIsDisabledRemoteGroupMemberStr(w) ||
           CoreIsRekeyConfigGroupMemberStr(w) || CoreIsSharedSecretGroupMemberStr(w) ||
           CoreIsAlgorithmConfigGroupMemberStr(w);
}

bool group_word(const char *w)
{
    return CoreIsAuthElsGroupStr(w) || CoreIsDisabledRemotesGroupStr(w) || CoreIsRemoteMemberGroupStr(w) ||
           CoreIsRekeyConfigGroupStr(w) || CoreIsRekeyMemberGroupStr(w) || CoreIsSharedSecretConfigGroupStr(w) ||
           CoreIsSharedSecretGroupStr(w) || CoreIsAlgorithmConfigGroupStr(w);
}

// A new entry after tail (the list's last entry, or null for an empty
// list), as configAdd makes it: a comment entry is disabled.
EDifConfigEntry *append_entry(EDifConfigEntry **head, EDifConfigEntry *tail, const char *name, int16_t level,
                              uint16_t kind, int16_t index)
{
    EDifConfigEntry *e = new_entry(name, level, kind, index);
    if (e == nullptr)
        return nullptr;
    if (kind == EDIF_KIND_COMMENT)
        e->mode = EDIF_DISABLED;
    if (tail == nullptr)
        *head = e;
    else
        tail->next = e;
    return e;
}

// masked: the value stands after a secret member word on its line.
void set_integer(EDifConfigEntry *e, int32_t value, uint8_t mode, bool masked = false)
{
    // A secret of digits is masked like any other.
    if (masked || CoreIsSharedSecretGroupMemberStr(e->name) != 0)
        CoreLogMessage(CORE_MSG_DEBUG, "CoreEDifConfigSetInteger: name=%s value=%s", e->name, EDIF_SECRET_MASK);
    else
        CoreLogMessage(CORE_MSG_DEBUG, "CoreEDifConfigSetInteger: name=%s value=%d", e->name, value);
    e->kind = EDIF_KIND_INTEGER;
    e->ivalue = value;
    e->mode = mode;
}

// masked: the value stands after a secret member word on its line.
uint32_t set_text(EDifConfigEntry *e, const char *text, uint8_t mode, bool masked)
{
    char *copy = nullptr;
    if (text != nullptr && (copy = dup_text(text)) == nullptr)
        return CORE_FAIL;
    CoreLogMessage(CORE_MSG_DEBUG, "__CoreConfigSetString: name=%s value=%s", e->name,
                   edif_safe(text != nullptr ? text : "", masked || CoreIsSharedSecretGroupMemberStr(e->name) != 0)
                       .c_str());
    if (e->svalue != nullptr)
        CoreFree(e->svalue);
    e->svalue = copy;
    e->mode = mode;
    if (e->kind == EDIF_KIND_INTEGER || e->kind == EDIF_KIND_STRING)
        e->kind = EDIF_KIND_TEXT;
    return 1;
}

// The entry the reader adds: the next index, which then moves on.
EDifConfigEntry *reader_add(EDifConfigEntry **head, const char *name, int16_t level, uint16_t kind)
{
    EDifConfigEntry *e = append_entry(head, g_reader.tail, name, level, kind, g_reader.next_index);
    if (e == nullptr)
        return nullptr;
    g_reader.tail = e;
    g_reader.next_index++;
    if (g_reader.secret_piece)
        e->options |= EDIF_OPT_SECRET_PIECE;
    return e;
}

// A commented-out or unknown line, kept whole.
void reader_comment(EDifConfigEntry **head, const char *line)
{
    reader_add(head, line, g_reader.level, EDIF_KIND_COMMENT);
    g_reader.pending_kind = EDIF_KIND_COMMENT;
}

int16_t level_after_close(int16_t level)
{
    int32_t depth = (int32_t)g_reader.opens - (int32_t)g_reader.closes;
    switch (level) {
    case EDIF_LEVEL_REMOTE:
        return depth <= g_reader.remotes_depth ? EDIF_LEVEL_REMOTES : EDIF_LEVEL_REMOTE;
    case EDIF_LEVEL_REKEY_CONFIG:
    case EDIF_LEVEL_SECRET_CONFIG:
    case EDIF_LEVEL_ALGORITHM_CONFIG:
    case EDIF_LEVEL_ALGORITHM:
        return EDIF_LEVEL_AUTH_ELS;
    case EDIF_LEVEL_REKEY:
        return EDIF_LEVEL_REKEY_CONFIG;
    case EDIF_LEVEL_SECRET:
        return EDIF_LEVEL_SECRET_CONFIG;
    default:
        return level;
    }
}

// The known words of the reader: the entry they make, or false.
struct WordRule {
    uint32_t (*test)(const char *);
    int16_t level;
    uint16_t kind;
    enum { Plain, CommentWhole, DisabledWhenComment } comment;
};

const WordRule *classify(const char *w)
{
    static const WordRule kRules[] = {
        {CoreIsAuthElsGroupStr, EDIF_LEVEL_AUTH_ELS, EDIF_KIND_GROUP, WordRule::Plain},
        {CoreIsAuthElsMemberGroupStr, EDIF_LEVEL_AUTH_ELS, EDIF_KIND_TEXT, WordRule::CommentWhole},
        {CoreIsDisabledRemotesGroupStr, EDIF_LEVEL_REMOTES, EDIF_KIND_GROUP, WordRule::Plain},
        {CoreIsRekeyConfigGroupStr, EDIF_LEVEL_REKEY_CONFIG, EDIF_KIND_GROUP, WordRule::Plain},
        {CoreIsRemoteMemberGroupStr, EDIF_LEVEL_REMOTE, EDIF_KIND_GROUP, WordRule::Plain},
        {CoreIsRekeyMemberGroupStr, EDIF_LEVEL_REKEY, EDIF_KIND_GROUP, WordRule::CommentWhole},
        {CoreIsDisabledRemoteGroupMemberStr, EDIF_LEVEL_REMOTE, EDIF_KIND_TEXT, WordRule::DisabledWhenComment},
        {CoreIsRekeyConfigGroupMemberStr, EDIF_LEVEL_REKEY, EDIF_KIND_TEXT, WordRule::DisabledWhenComment},
        {CoreIsSharedSecretConfigGroupStr, EDIF_LEVEL_SECRET_CONFIG, EDIF_KIND_GROUP, WordRule::Plain},
        {CoreIsSharedSecretGroupStr, EDIF_LEVEL_SECRET, EDIF_KIND_GROUP, WordRule::Plain},
        {CoreIsSharedSecretGroupMemberStr, EDIF_LEVEL_SECRET, EDIF_KIND_TEXT, WordRule::CommentWhole},
        {CoreIsAlgorithmConfigGroupStr, EDIF_LEVEL_ALGORITHM_CONFIG, EDIF_KIND_GROUP, WordRule::Plain},
        {CoreIsAlgorithmConfigGroupMemberStr, EDIF_LEVEL_ALGORITHM, EDIF_KIND_TEXT, WordRule::CommentWhole},
    };
    for (const WordRule &r : kRules)
        if (r.test(w) != 0)
            return &r;
    return nullptr;
}

// A brace of the file: it opens or closes a group, and nothing but blanks
// may follow it on its line (the brace's entry carries that rest and
// every write would give it back as further items).
void note_brace(const char *after, bool opens)
{
    if (*skip_blanks(after) != '\0')
        g_reader.malformed = true;
    if (opens)
        g_reader.depth++;
    else if (g_reader.depth-- == 0)
        g_reader.malformed = true;
}

// The last entry, when it is the member named earlier on this line.
EDifConfigEntry *line_member(const std::string &line_name)
{
    EDifConfigEntry *t = g_reader.tail;
    if (t == nullptr || line_name.empty() || !same(t->name, line_name.c_str()) || t->level != g_reader.level)
        return nullptr;
    return t;
}

bool fits_integer(const std::string &digits)
{
    errno = 0;
    long long v = strtoll(digits.c_str(), nullptr, 10);
    return errno == 0 && v <= INT32_MAX;
}

std::string indent(int n) { return std::string((size_t)n, ' '); }

// The indentation of a member line at the level.
int member_indent(int16_t level)
{
    static const int kIndent[] = {0, 3, 6, 12, 6, 12, 6, 12, 6, 6};
    return level >= 0 && level <= 9 ? kIndent[level] : 12;
}

// One line of the written file; empty when the entry writes nothing.
std::string entry_line(const EDifConfigEntry *e)
{
    const char *name = skip_blanks(e->name);
    std::string value = e->kind == EDIF_KIND_INTEGER ? std::to_string(e->ivalue) : std::string(nz(e->svalue));
    bool disabled = e->mode != EDIF_ACTIVE;
    int header = 0;
    bool marks = false;
    switch (e->level) {
    case 0:
        break;
    case 1:
        break;
    case 2:
    case 6:
        header = 3;
        break;
    case 3:
    case 5:
    case 7:
        header = 6;
        marks = true;
        break;
    case 4:
    case 8:
    case 9:
        header = 3;
        marks = true;
        break;
    default:
        return indent(12) + name + "\n";
    }
    switch (e->kind) {
    case EDIF_KIND_GROUP: {
        std::string out = indent(header) + name + "\n";
        if ((e->options & EDIF_OPT_BRACE_FOLLOWS) != 0 && e->level != EDIF_LEVEL_ALGORITHM)
            out += indent(header) + "{\n";
        return out;
    }
    case EDIF_KIND_INTEGER:
    case EDIF_KIND_TEXT:
        if (e->level == EDIF_LEVEL_SECRET && e->kind == EDIF_KIND_TEXT && disabled)
            return indent(12) + "# " + name + "=" + value + "\n";
        return indent(member_indent(e->level)) + (marks && disabled ? "# " : "") + name + " = " + value + "\n";
    case EDIF_KIND_COMMENT:
        return indent(member_indent(e->level)) + name + "\n";
    default:
        return std::string();
    }
}

// Each line of text with the pieces the reader takes from it, as fgets
// into the reader's buffer gives them: at most EDIF_LINE_MAX characters up
// to and with the line end, the line end and one carriage return before it
// removed. fn(line, pieces) gets the line without its line end (and one
// carriage return before it) and its pieces in order.
template <typename Fn> void each_line(const std::string &text, Fn &&fn)
{
    std::vector<std::string> pieces;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        pieces.clear();
        for (size_t p = at; p < end; p += EDIF_LINE_MAX) {
            std::string piece = text.substr(p, std::min<size_t>(EDIF_LINE_MAX, end - p));
            if (!piece.empty() && piece.back() == '\n')
                piece.pop_back();
            if (!piece.empty() && piece.back() == '\r')
                piece.pop_back();
            pieces.push_back(piece);
        }
        std::string line = text.substr(at, (nl == std::string::npos ? end : nl) - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        at = end;
        fn(line, pieces);
    }
}

// The words of a line as a rewrite must keep them: blanks and tabs part
// them and are not kept (the writer lays out its own), "=" is a word of
// its own wherever it stands (the writer puts blanks round it), and so is
// a comment character that opens the line (the writer writes "# ").
std::vector<std::string> words_of(const std::string &line)
{
    std::vector<std::string> out;
    std::string word;
    auto end_word = [&]() {
        if (!word.empty())
            out.push_back(word);
        word.clear();
    };
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            end_word();
        } else if (c == '=' || (CoreIsCommentChar(c) && out.empty() && word.empty())) {
            end_word();
            out.push_back(std::string(1, c));
        } else {
            word += c;
        }
    }
    end_word();
    return out;
}

// Whether the entries from `from` through `to` (none when from is null),
// as the writer writes them and the reader takes them again, are one line
// with the words of `line`, or nothing for a line without words. With
// braces_apart a brace on the line may come back on a line of its own
// ("auth-els {" as "auth-els" and "{"), the words in the same order. A
// written line longer than the reader's comes back in two pieces and fails.
bool comes_back(const std::string &line, const EDifConfigEntry *from, const EDifConfigEntry *to, bool braces_apart)
{
    std::string written;
    for (const EDifConfigEntry *e = from; e != nullptr; e = e->next) {
        written += entry_line(e);
        if (e == to)
            break;
    }
    std::vector<std::vector<std::string>> back;
    each_line(written, [&](const std::string &, const std::vector<std::string> &pieces) {
        for (const std::string &piece : pieces) {
            std::vector<std::string> w = words_of(piece);
            if (!w.empty())
                back.push_back(w);
        }
    });
    std::vector<std::string> want = words_of(line);
    if (want.empty() || back.empty())
        return want.empty() && back.empty();
    std::vector<std::string> got = back[0];
    for (size_t k = 1; k < back.size(); k++) {
        const std::string &first = back[k][0];
        if (!braces_apart || (first != "{" && first != "}"))
            return false;
        got.insert(got.end(), back[k].begin(), back[k].end());
    }
    return got == want;
}

// Why the line, as the reader took it into the entries from `from`
// through `to`, would not come back the same once written; null when it
// would.
const char *line_fault(const std::string &line, const EDifConfigEntry *from, const EDifConfigEntry *to)
{
    // A comment character after (or inside) an entry on a line that is not
    // commented out starts a comment for the service: no entry of every
    // member alike holds it, and the writer writes no comment after one.
    const char *text = skip_blanks(line.c_str());
    if (!CoreIsCommentChar(text[0]) && CoreIsCommentStr(text) != 0)
        for (const EDifConfigEntry *e = from; e != nullptr; e = e->next) {
            if (e->kind != EDIF_KIND_COMMENT)
                return "has a comment after its entry";
            if (e == to)
                break;
        }
    if (!comes_back(line, from, to, true))
        return "would be written back with other words";
    return nullptr;
}

} // namespace

namespace {

const char kSecretWord[] = "shared_secret";

// Where the first "shared_secret" member word of the text starts, in any
// letter case (the reader knows the member so), a group name's
// "shared_secret_" skipped; npos when it holds none.
size_t secret_word_at(const std::string &t)
{
    std::string lower(t);
    for (char &c : lower)
        c = (char)tolower((unsigned char)c);
    for (size_t at = lower.find(kSecretWord); at != std::string::npos; at = lower.find(kSecretWord, at + 1)) {
        size_t end = at + sizeof(kSecretWord) - 1;
        if (end < t.size() && t[end] == '_')
            continue;
        return at;
    }
    return std::string::npos;
}

} // namespace

std::string edif_safe(const char *text, bool secret)
{
    if (text == nullptr)
        return std::string();
    if (secret)
        return EDIF_SECRET_MASK;
    std::string t(text);
    size_t at = secret_word_at(t);
    if (at == std::string::npos)
        return t;
    size_t end = at + sizeof(kSecretWord) - 1;
    if (t.find_first_not_of(" \t=", end) == std::string::npos)
        return t;
    return t.substr(0, end) + " " + EDIF_SECRET_MASK;
}

// Reading and writing.

namespace {
void parse_line(EDifConfigEntry **head, char *line);
}

ZC_EXPORT uint32_t CoreEDifConfigCreateListFromFile(EDifConfigEntry **head, const char *path)
{
    CoreLogMessage(CORE_MSG_DEBUG, "CoreEDifConfigCreateListFromFile: file=%s", nz(path));
    if (head == nullptr || path == nullptr)
        return EDIF_NOT_OPENED;
    // Only a regular file is read: a directory, a FIFO (which would wait
    // for a writer) or a device does not open.
    FILE *f = fcm::open_regular_stream(path, true);
    if (f == nullptr)
        return EDIF_NOT_OPENED;
    CoreEDifConfigDestroyList(head);
    // The whole file is read once (a read error found before any line is
    // taken), then taken line by line from memory.
    std::string text;
    char piece[128];
    size_t got;
    while ((got = fread(piece, 1, sizeof(piece), f)) > 0)
        text.append(piece, got);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed)
        return EDIF_READ_ERROR;
    g_reader = ReaderState();
    // The reader's lines end at a NUL: what follows it on its line would be
    // lost by the rewrite, and would hide a comment or separator there.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        uint32_t at = 1 + (uint32_t)std::count(text.begin(), text.begin() + (std::ptrdiff_t)nul, '\n');
        CoreLogMessage(CORE_MSG_DEBUG, "CoreEDifConfigCreateListFromFile: line %u of %s holds a NUL; file not read", at,
                       path);
        g_reader.unwritable_at = at;
        return EDIF_UNWRITABLE;
    }
    uint32_t number = 0;
    each_line(text, [&](const std::string &whole_line, const std::vector<std::string> &pieces) {
        number++;
        EDifConfigEntry *before = g_reader.tail;
        // A long line is read in pieces, cut anywhere (inside the secret's
        // member word too): what is secret is found on the whole line.
        const size_t secret = secret_word_at(whole_line);
        for (size_t i = 0; i < pieces.size(); i++) {
            char line[EDIF_LINE_MAX + 1] = {0};
            memcpy(line, pieces[i].data(), pieces[i].size());
            const size_t from = i * EDIF_LINE_MAX;
            g_reader.secret_piece = secret != std::string::npos && secret < from;
            g_reader.secret_at = secret != std::string::npos && secret >= from ? secret - from : std::string::npos;
            parse_line(head, line);
        }
        g_reader.secret_piece = false;
        g_reader.secret_at = std::string::npos;
        if (g_reader.unwritable != nullptr)
            return;
        EDifConfigEntry *from = before != nullptr ? before->next : *head;
        const char *why = line_fault(whole_line, from, g_reader.tail);
        if (why != nullptr) {
            g_reader.unwritable = why;
            g_reader.unwritable_at = number;
        }
    });
    if (g_reader.malformed || g_reader.depth != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreEDifConfigCreateListFromFile: braces of %s do not pair; file not read",
                       path);
        CoreEDifConfigDestroyList(head);
        return EDIF_MALFORMED;
    }
    // Every command writes back what it read: a file the writer would give
    // back with other words would change without being asked. The line is
    // named by its number alone, so that no secret of it is logged.
    if (g_reader.unwritable != nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreEDifConfigCreateListFromFile: line %u of %s %s; file not read",
                       g_reader.unwritable_at, path, g_reader.unwritable);
        CoreEDifConfigDestroyList(head);
        return EDIF_UNWRITABLE;
    }
    CoreEDifConfigResyncList(head);
    return EDIF_READ_OK;
}

uint32_t edif_unwritable_line() { return g_reader.unwritable_at; }

ZC_EXPORT void CoreConfigParseString(EDifConfigEntry **head, char *line)
{
    if (head == nullptr || line == nullptr)
        return;
    g_reader.tail = tail_of(*head);
    g_reader.secret_piece = false;
    g_reader.secret_at = secret_word_at(line);
    parse_line(head, line);
    g_reader.secret_piece = false;
    g_reader.secret_at = std::string::npos;
}

namespace {

// The items of one line, left-trimmed, as the entries they give.
void walk_line(EDifConfigEntry **head, const char *line)
{
    // Only a line that opens with a comment character is commented out: one
    // with a comment after its entry is read as the entry, and refused.
    const bool commented = CoreIsCommentChar(line[0]) != 0;
    std::string line_name;
    bool added = false; // an entry of this line was added
    size_t n = strlen(line);
    for (size_t i = 0; i < n;) {
        // After the secret member word the line is secret: the entries
        // from there are marked so, and no value of them is logged.
        if (g_reader.secret_at != std::string::npos && i > g_reader.secret_at)
            g_reader.secret_piece = true;
        char c = line[i];
        if (CoreIsCommentChar(c)) {
            g_reader.pending_kind = EDIF_KIND_COMMENT;
            if (strchr(line, '=') == nullptr) {
                reader_comment(head, line);
                return;
            }
            i++;
            continue;
        }
        if (CoreIsDelimiterChar(c)) {
            if (CoreIsLeftBraceChar(c) || CoreIsRightBraceChar(c))
                note_brace(line + i + 1, CoreIsLeftBraceChar(c));
            if (CoreIsLeftBraceChar(c)) {
                g_reader.opens++;
                reader_add(head, line + i, g_reader.level, EDIF_KIND_GROUP);
                g_reader.pending_kind = EDIF_KIND_GROUP;
                added = true;
            } else if (CoreIsRightBraceChar(c)) {
                g_reader.closes++;
                g_reader.pending_kind = EDIF_KIND_GROUP;
                int16_t at = g_reader.level;
                g_reader.level = level_after_close(at);
                reader_add(head, line + i, at, EDIF_KIND_GROUP);
                added = true;
            }
            i++;
            continue;
        }
        size_t j = i;
        while (j < n && !CoreIsDelimiterChar(line[j]))
            j++;
        std::string word(line + i, j - i);
        i = j;
        word.erase(0, word.find_first_not_of(" \t"));
        if (word.empty())
            continue;
        // A tab belongs to the word, which then is no known word.
        const WordRule *rule = word.find('\t') == std::string::npos ? classify(word.c_str()) : nullptr;
        if (rule != nullptr) {
            if (rule->comment == WordRule::CommentWhole && commented) {
                reader_comment(head, line);
                return;
            }
            g_reader.level = rule->level;
            if (rule->kind == EDIF_KIND_GROUP && CoreIsDisabledRemotesGroupStr(word.c_str()))
                g_reader.remotes_depth = (int32_t)g_reader.opens - (int32_t)g_reader.closes + 1;
            if (rule->comment == WordRule::DisabledWhenComment && commented)
                g_reader.pending_mode = EDIF_DISABLED;
            else if (rule->comment == WordRule::DisabledWhenComment)
                g_reader.pending_mode = EDIF_ACTIVE;
            EDifConfigEntry *e = reader_add(head, word.c_str(), rule->level, rule->kind);
            // A commented-out member without a value stays disabled too.
            if (e != nullptr && rule->comment == WordRule::DisabledWhenComment && commented)
                e->mode = EDIF_DISABLED;
            added = true;
            line_name = word;
            g_reader.pending_kind = rule->kind;
            continue;
        }
        EDifConfigEntry *member = line_member(line_name);
        if (member == nullptr && !added) {
            // A line that starts with a word this reader does not know
            // comes back as it stands.
            reader_comment(head, line);
            return;
        }
        // Digits beyond the integer's range (a WWPN of digits only) stay text.
        if (CoreIsIntegerStr(word.c_str()) && fits_integer(word)) {
            if (member != nullptr)
                set_integer(member, (int32_t)strtol(word.c_str(), nullptr, 10), g_reader.pending_mode,
                            g_reader.secret_piece);
            g_reader.pending_mode = EDIF_ACTIVE;
            continue;
        }
        if (same(line_name.c_str(), "vmware"))
            g_reader.pending_mode = EDIF_READ_ONLY;
        if (member != nullptr) {
            set_text(member, word.c_str(), g_reader.pending_mode, g_reader.secret_piece);
        } else {
            reader_add(head, word.c_str(), g_reader.level, g_reader.pending_kind);
            line_name = word;
        }
        g_reader.pending_mode = EDIF_ACTIVE;
    }
}

void parse_line(EDifConfigEntry **head, char *line)
{
    // The secret member word starts at a non-blank, after the blanks trimmed.
    if (g_reader.secret_at != std::string::npos)
        g_reader.secret_at -= (size_t)(skip_blanks(line) - line);
    CoreLTrim(line);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreConfigParseString: line=%s", edif_safe(line, g_reader.secret_piece).c_str());
    if (!CoreIsCommentChar(line[0])) {
        walk_line(head, line);
        return;
    }
    // A comment line reads as the disabled members it names when they are
    // written back with its words; otherwise it is kept whole, as it stands
    // (whatever group words or braces its text holds).
    const ReaderState before = g_reader;
    walk_line(head, line);
    EDifConfigEntry *from = before.tail != nullptr ? before.tail->next : *head;
    if (from != nullptr && comes_back(line, from, g_reader.tail, false))
        return;
    EDifConfigEntry **added = before.tail != nullptr ? &before.tail->next : head;
    CoreEDifConfigDestroyList(added);
    g_reader = before;
    reader_comment(head, line);
}

} // namespace

ZC_EXPORT uint32_t CoreEDifConfigWriteToFile(EDifConfigEntry *head, const char *path)
{
    if (head == nullptr)
        return 0;
    if (path == nullptr)
        return CORE_FAIL;
    CoreEDifConfigResyncList(&head);
    std::string text;
    for (const EDifConfigEntry *e = head; e != nullptr; e = e->next)
        text += entry_line(e);
    text += "\n";
    if (!fcm::replace_private_file(path, text)) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreEDifConfigWriteToFile: Unable to write %s (%s)", path, strerror(errno));
        return CORE_FAIL;
    }
    return 1;
}

ZC_EXPORT void CoreEDifConfigDestroyList(EDifConfigEntry **head)
{
    if (head == nullptr)
        return;
    while (*head != nullptr) {
        EDifConfigEntry *e = *head;
        *head = e->next;
        free_entry(e);
    }
}

ZC_EXPORT void CoreEDifConfigResyncList(EDifConfigEntry **head)
{
    if (head == nullptr)
        return;
    int16_t i = 0;
    for (EDifConfigEntry *e = *head; e != nullptr; e = e->next)
        e->index = i++;
}

ZC_EXPORT uint32_t configGetConfigListSize(EDifConfigEntry *head)
{
    uint32_t n = 0;
    for (; head != nullptr; head = head->next)
        n++;
    return n;
}

ZC_EXPORT void CoreEDifConfigDisplay(EDifConfigEntry *head)
{
    for (const EDifConfigEntry *e = head; e != nullptr; e = e->next) {
        std::string shown = entry_line(e);
        if (e->mode != EDIF_ACTIVE && e->level != EDIF_LEVEL_REMOTE && e->level != EDIF_LEVEL_REKEY &&
            e->level != EDIF_LEVEL_SECRET) {
            size_t mark = shown.find("# ");
            if (mark != std::string::npos && e->kind != EDIF_KIND_COMMENT)
                shown.erase(mark, 2);
        }
        if (!shown.empty() && shown.back() == '\n')
            shown.pop_back();
        bool secret = CoreIsSharedSecretGroupMemberStr(skip_blanks(e->name)) != 0 && e->kind != EDIF_KIND_COMMENT;
        if (secret) {
            size_t eq = shown.find('=');
            shown = shown.substr(0, eq == std::string::npos ? shown.size() : eq + 1) + " " + EDIF_SECRET_MASK;
        }
        bool piece = (e->options & EDIF_OPT_SECRET_PIECE) != 0;
        CoreLogMessage(CORE_MSG_DEBUG, "%s", edif_safe(shown.c_str(), piece).c_str());
    }
}

// Searching.

ZC_EXPORT EDifConfigEntry *configSearch(EDifConfigEntry *head, const char *name, int16_t level, int16_t index)
{
    for (EDifConfigEntry *e = head; e != nullptr; e = e->next)
        if (same(e->name, name) && e->level == level && e->index == index)
            return e;
    return nullptr;
}

ZC_EXPORT EDifConfigEntry *configSearchGroupEntry(EDifConfigEntry *head, const char *group, const char *member,
                                                  int16_t level, int16_t *pos)
{
    if (group == nullptr || member == nullptr || head == nullptr || strlen(group) > 63)
        return nullptr;
    if (!member_word(member) && !CoreIsAlgorithmConfigGroupStr(member) && strstr(member, "shared_secret_") == nullptr)
        return nullptr;
    int16_t p = 0;
    EDifConfigEntry *e = head;
    for (; e != nullptr && !(same(e->name, group) && e->level == level); e = e->next)
        p++;
    if (e == nullptr)
        return nullptr;
    // The group runs from its header to its matching closing brace.
    int32_t depth = 0;
    for (EDifConfigEntry *first = e; e != nullptr; e = e->next, p++) {
        if (strcmp(e->name, member) == 0 && e->kind != EDIF_KIND_COMMENT) {
            if (pos != nullptr)
                *pos = p;
            return e;
        }
        if (e == first)
            continue;
        if (is_brace(e, '{')) {
            depth++;
        } else if (is_brace(e, '}')) {
            if (--depth <= 0)
                break;
        } else if (depth == 0 && e->kind == EDIF_KIND_GROUP) {
            break;
        }
    }
    return nullptr;
}

ZC_EXPORT EDifConfigEntry *configSearchSectionEntry(EDifConfigEntry *head, const char *section, const char *member,
                                                    int16_t level, int16_t *pos)
{
    if (section == nullptr || member == nullptr || head == nullptr)
        return nullptr;
    int16_t p = 0;
    EDifConfigEntry *e = head;
    for (; e != nullptr && !(e->kind == EDIF_KIND_GROUP && group_word(e->name) && same(e->name, section));
         e = e->next)
        p++;
    for (; e != nullptr; e = e->next, p++)
        if (member_word(e->name) && e->level == level && same(e->name, member)) {
            if (pos != nullptr)
                *pos = p;
            return e;
        }
    return nullptr;
}

ZC_EXPORT EDifConfigEntry *configGetGroupIndex(EDifConfigEntry *head, const char *name, const char *member,
                                               int16_t level, int16_t *pos)
{
    CoreLogMessage(CORE_MSG_DEBUG, "configGetGroupIndex: name=%s member=%s group=%d", nz(name), nz(member), level);
    int16_t p = 0;
    for (EDifConfigEntry *e = head; e != nullptr; e = e->next, p++)
        if (same(e->name, name) && e->level == level) {
            if (pos != nullptr)
                *pos = p;
            return e;
        }
    return nullptr;
}

namespace {

// The first entry of the level whose name holds the needle, and its position.
EDifConfigEntry *first_holding(EDifConfigEntry *head, const char *needle, int16_t level, int16_t *at)
{
    int16_t p = 0;
    for (EDifConfigEntry *e = head; e != nullptr; e = e->next, p++)
        if (e->level == level && needle != nullptr && strstr(e->name, needle) != nullptr) {
            *at = p;
            return e;
        }
    return nullptr;
}

EDifConfigEntry *found_place(EDifConfigEntry *e, int16_t p, int16_t *pos)
{
    if (e == nullptr)
        return nullptr;
    e->remote = 1;
    e->count = 0;
    if (pos != nullptr)
        *pos = p;
    return e;
}

// The shared-secret and algorithm searches: the first entry of the level
// holding the needle, the place after it.
EDifConfigEntry *section_place(const char *fn, EDifConfigEntry *head, const char *name, const char *needle,
                               int16_t level, int16_t low, int16_t *pos)
{
    CoreLogMessage(CORE_MSG_DEBUG, "%s: name=%s group=%d", fn, nz(name), level);
    if (level != low && level != low + 1) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Invalid group!", fn);
        return nullptr;
    }
    int16_t p = 0;
    EDifConfigEntry *e = first_holding(head, needle, level, &p);
    return found_place(e, (int16_t)(p + 1), pos);
}

} // namespace

ZC_EXPORT EDifConfigEntry *configGetDisabledRemotesGroupIndex(EDifConfigEntry *head, const char *needle,
                                                              const char *member, int16_t level, int16_t *pos)
{
    CoreLogMessage(CORE_MSG_DEBUG, "configGetDisabledRemotesGroupIndex: needle=%s member=%s group=%d", nz(needle),
                   nz(member), level);
    if (level == EDIF_LEVEL_REMOTES) {
        int16_t p = 0;
        EDifConfigEntry *e = first_holding(head, needle, level, &p);
        return e != nullptr ? found_place(e->next, (int16_t)(p + 1), pos) : nullptr;
    }
    if (level != EDIF_LEVEL_REMOTE) {
        CoreLogMessage(CORE_MSG_DEBUG, "configGetDisabledRemotesGroupIndex: Invalid group!");
        return nullptr;
    }
    int32_t last = 0;
    uint16_t headers = 0;
    EDifConfigEntry *result = nullptr;
    int16_t p = 0;
    for (EDifConfigEntry *e = head; e != nullptr; e = e->next, p++) {
        if (e->level != EDIF_LEVEL_REMOTE)
            continue;
        bool header = needle != nullptr && strstr(e->name, needle) != nullptr;
        int32_t number = 0;
        if (header) {
            std::string copy(e->name);
            number = CoreGetRemoteNameID(&copy[0]);
            headers++;
            if (number > last + 1)
                break;
        }
        e->remote = (int16_t)(header ? number + 1 : last + 1);
        if (pos != nullptr)
            *pos = p;
        result = e;
        if (header)
            last = number;
    }
    if (result != nullptr && headers > 0)
        result->count = headers;
    return result;
}

ZC_EXPORT EDifConfigEntry *configGetRekeyGroupIndex(EDifConfigEntry *head, const char *needle4, const char *needle5,
                                                    int16_t level, int16_t *pos)
{
    int16_t p = 0;
    if (level == EDIF_LEVEL_REKEY)
        return found_place(first_holding(head, needle5, level, &p), p, pos);
    if (level == EDIF_LEVEL_REKEY_CONFIG) {
        EDifConfigEntry *e = first_holding(head, needle4, level, &p);
        return e != nullptr ? found_place(e->next, (int16_t)(p + 1), pos) : nullptr;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "configGetRekeyGroupIndex: Invalid group!");
    return nullptr;
}

ZC_EXPORT EDifConfigEntry *configGetSharedSecretGroupIndex(EDifConfigEntry *head, const char *name,
                                                           const char *needle, int16_t level, int16_t *pos)
{
    return section_place("configGetSharedSecretGroupIndex", head, name, needle, level, EDIF_LEVEL_SECRET_CONFIG, pos);
}

ZC_EXPORT EDifConfigEntry *configGetEncryptionAlgorithmGroupIndex(EDifConfigEntry *head, const char *name,
                                                                  const char *needle, int16_t level, int16_t *pos)
{
    return section_place("configGetEncryptionAlgorithmGroupIndex", head, name, needle, level,
                         EDIF_LEVEL_ALGORITHM_CONFIG, pos);
}

ZC_EXPORT uint32_t configValidateGroupName(EDifConfigEntry *head, const char *name, int16_t level)
{
    if (head == nullptr || (level != EDIF_LEVEL_REMOTE && level != EDIF_LEVEL_SECRET))
        return 0;
    for (const EDifConfigEntry *e = head; e != nullptr; e = e->next)
        if (e->level == level && same(e->name, name)) {
            CoreLogMessage(CORE_MSG_DEBUG, "configValidateGroupName: Found duplicate name=%s group=%d index=%d",
                           e->name, e->level, e->index);
            return 0;
        }
    return 1;
}

ZC_EXPORT uint32_t configFindDuplicateStringValue(EDifConfigEntry *head, const char *value, int16_t level)
{
    for (const EDifConfigEntry *e = head; e != nullptr; e = e->next)
        if (e->level == level && e->kind == EDIF_KIND_TEXT && e->mode == EDIF_ACTIVE && same(e->svalue, value))
            return 1;
    return 0;
}

// Values and flags.

ZC_EXPORT uint32_t CoreEDifConfigSetInteger(EDifConfigEntry *head, const char *name, int32_t value, int16_t level,
                                            int16_t index, uint8_t mode)
{
    EDifConfigEntry *e = configSearch(head, name, level, index);
    if (e == nullptr)
        return CORE_FAIL;
    set_integer(e, value, mode);
    return 1;
}

ZC_EXPORT uint32_t CoreEDifConfigSetString(EDifConfigEntry *head, const char *name, const char *text, int16_t level,
                                           int16_t index, uint8_t mode)
{
    EDifConfigEntry *e = configSearch(head, name, level, index);
    if (e == nullptr)
        return CORE_FAIL;
    return __CoreConfigSetString(&e, text, mode);
}

ZC_EXPORT uint32_t __CoreConfigSetString(EDifConfigEntry **entry, const char *text, uint8_t mode)
{
    if (entry == nullptr || *entry == nullptr)
        return CORE_FAIL;
    return set_text(*entry, text, mode, false);
}

ZC_EXPORT const char *CoreConfigGetString(const EDifConfigEntry *entry)
{
    return entry != nullptr && entry->kind == EDIF_KIND_TEXT ? entry->svalue : nullptr;
}

ZC_EXPORT uint8_t CoreConfigGetDisabledMode(const EDifConfigEntry *entry) { return entry != nullptr ? entry->mode : 0; }

ZC_EXPORT uint32_t CoreConfigSetDisabledMode(EDifConfigEntry *entry, uint8_t mode)
{
    if (entry == nullptr)
        return CORE_FAIL;
    entry->mode = mode;
    return 1;
}

ZC_EXPORT uint32_t configSetComment(EDifConfigEntry *head, const char *name, const char *text, int16_t level)
{
    EDifConfigEntry *e = configSearch(head, name, level, 0);
    if (e == nullptr)
        return CORE_FAIL;
    return __CoreConfigSetString(&e, text, EDIF_ACTIVE);
}

ZC_EXPORT uint32_t __configSetComment(EDifConfigEntry **entry, const char *text)
{
    if (entry == nullptr || *entry == nullptr || text == nullptr || (*entry)->kind != EDIF_KIND_COMMENT)
        return CORE_FAIL;
    char *copy = dup_text(text);
    if (copy == nullptr)
        return CORE_FAIL;
    if ((*entry)->svalue != nullptr)
        CoreFree((*entry)->svalue);
    (*entry)->svalue = copy;
    return 1;
}

ZC_EXPORT uint32_t configGetOption(const EDifConfigEntry *entry, uint16_t mask)
{
    return entry != nullptr && (entry->options & mask) == mask ? 1 : 0;
}

ZC_EXPORT uint16_t configSetOption(EDifConfigEntry *entry, uint16_t mask, uint32_t on)
{
    if (entry == nullptr)
        return 0;
    uint16_t was = entry->options;
    entry->options = on != 0 ? (uint16_t)(was | mask) : (uint16_t)(was & ~mask);
    return was;
}

// Building.

ZC_EXPORT uint32_t configAdd(EDifConfigEntry **head, const char *name, int16_t level, uint16_t kind, int16_t index)
{
    if (head == nullptr || name == nullptr)
        return 0;
    return append_entry(head, tail_of(*head), name, level, kind, index) != nullptr ? 1 : 0;
}

ZC_EXPORT EDifConfigEntry *configInsert(EDifConfigEntry *after, const char *name, int16_t level, uint16_t kind,
                                        int16_t index)
{
    if (after == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "configInsert: List is empty!");
        return nullptr;
    }
    if (name == nullptr)
        return nullptr;
    EDifConfigEntry *e = new_entry(name, level, kind, index);
    if (e == nullptr)
        return nullptr;
    e->next = after->next;
    after->next = e;
    return e;
}

ZC_EXPORT EDifConfigEntry *configPush(EDifConfigEntry **head, const char *name, int16_t level, uint16_t kind,
                                      int16_t index)
{
    if (head == nullptr || name == nullptr)
        return nullptr;
    EDifConfigEntry *e = new_entry(name, level, kind, index);
    if (e == nullptr)
        return nullptr;
    EDifConfigEntry *previous = *head;
    e->next = previous;
    *head = e;
    return previous;
}

ZC_EXPORT EDifConfigEntry *configDelete(EDifConfigEntry **head, const char *, const char *, int16_t index)
{
    if (head == nullptr)
        return nullptr;
    for (EDifConfigEntry **at = head; *at != nullptr; at = &(*at)->next)
        if ((*at)->index == index) {
            EDifConfigEntry *e = *at;
            *at = e->next;
            e->next = nullptr;
            return e;
        }
    return nullptr;
}

// Character and word tests.

ZC_EXPORT uint32_t CoreIsCommentChar(char c) { return c == '#' || c == '!'; }
ZC_EXPORT uint32_t CoreIsLeftBraceChar(char c) { return c == '{'; }
ZC_EXPORT uint32_t CoreIsRightBraceChar(char c) { return c == '}'; }
ZC_EXPORT uint32_t CoreIsAssignmentChar(char c) { return c == '='; }
ZC_EXPORT uint32_t CoreIsDelimiterChar(char c) { return c != '\0' && strchr(" '();=[]{}", c) != nullptr; }
ZC_EXPORT uint32_t CoreIsOperatorChar(char c) { return c != '\0' && strchr("!%*+-/<>^", c) != nullptr; }

ZC_EXPORT uint32_t CoreIsEmptyStr(const char *text)
{
    if (text == nullptr)
        return 1;
    for (; *text != '\0'; text++)
        if (!isspace((unsigned char)*text))
            return 0;
    return 1;
}

namespace {

uint32_t all_of(const char *text, int (*digit)(int))
{
    if (text == nullptr)
        return 0;
    for (; *text != '\0'; text++)
        if (!digit((unsigned char)*text) && !isspace((unsigned char)*text))
            return 0;
    return 1;
}

} // namespace

ZC_EXPORT uint32_t CoreIsIntegerStr(const char *text) { return all_of(text, isdigit); }
ZC_EXPORT uint32_t CoreIsHexaDecimalStr(const char *text) { return all_of(text, isxdigit); }

ZC_EXPORT uint32_t CoreIsCommentStr(const char *text)
{
    return text != nullptr && (strchr(text, '#') != nullptr || strchr(text, '!') != nullptr);
}

// Text routines.

ZC_EXPORT void CoreLTrim(char *text)
{
    if (text == nullptr)
        return;
    const char *from = skip_blanks(text);
    if (from != text)
        memmove(text, from, strlen(from) + 1);
}

ZC_EXPORT void CoreRTrim(char *) {}

ZC_EXPORT void CoreTrim(char *text)
{
    CoreRTrim(text);
    if (text != nullptr && text[0] != '\0')
        CoreLTrim(text);
}

ZC_EXPORT char *CoreGetSubString(const char *text, int32_t left, int32_t right)
{
    if (text == nullptr || left < 0 || left > right + 1 || (size_t)(right + 1) > strlen(text))
        return nullptr;
    size_t n = (size_t)(right - left + 1);
    char *out = static_cast<char *>(CoreZMalloc(n + 1));
    if (out == nullptr)
        return nullptr;
    memcpy(out, text + left, n);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSubString: %s", edif_safe(out).c_str());
    return out;
}

ZC_EXPORT int32_t CoreGetRemoteNameID(char *text)
{
    if (text == nullptr)
        return -1;
    char *u = strchr(text, '_');
    if (u == nullptr || u[1] == '\0')
        return -1;
    int32_t number = 0;
    char *p = u + 1;
    for (; isdigit((unsigned char)*p); p++)
        if (number < 100000000)
            number = number * 10 + (*p - '0');
    char *cut = strchr(p, '_');
    if (cut != nullptr)
        *cut = '\0';
    return number;
}

ZC_EXPORT int32_t CoreGetRemotePortWWN(char *text)
{
    for (char *p = text; p != nullptr && (p = strchr(p, '=')) != nullptr;)
        *p++ = '\0';
    return 0;
}

// The whole-value checks.

bool edif_text_ok(const char *name, const char *text, int16_t level)
{
    if (name == nullptr || text == nullptr || text[0] == '\0')
        return false;
    for (const char *p = text; *p != '\0'; p++)
        if (*p <= ' ' || *p > '~' || CoreIsDelimiterChar(*p) || CoreIsCommentChar(*p))
            return false;
    // A known word or group name would be read back as an entry of its own.
    if (classify(text) != nullptr)
        return false;
    return (size_t)member_indent(level) + strlen(name) + 3 + strlen(text) <= EDIF_LINE_MAX;
}

bool edif_wwpn_ok(const char *text)
{
    if (text == nullptr)
        return false;
    int digits = 0;
    bool after_digit = false;
    for (const char *p = text; *p != '\0'; p++) {
        if (isxdigit((unsigned char)*p)) {
            digits++;
            after_digit = true;
        } else if (strchr(".:-", *p) != nullptr && after_digit) {
            after_digit = false;
        } else {
            return false;
        }
    }
    return digits == 16 && after_digit;
}
