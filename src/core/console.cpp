// Terminal modes of standard input for the interactive commands, the
// key tests and reads, the user name and password entry, and the menu
// control file that switches the interactive menu's sections.
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "core.h"
#include "fcm/files.h"

// Switches standard input between cooked, raw and cbreak modes and builds the key reads, the
// masked entry and the menu file parser on top. get_terminfo, raw mode and getkey store the
// settings in g_savedTerm, which restore_terminfo and set_tty_cooked write back, so one of the
// former has to succeed first. kb_key joins kbhit and kb_getc and uses g_inputEnded to tell a
// missing key from the end of input. MC_ParseConfigFile works apart from the terminal and changes
// only MenuControlList.
static struct termios g_savedTerm;
static struct termios g_workTerm;
static int g_termMode = 0; // 0 cooked, 1 raw, 2 cbreak
// Set when the last kb_getc read nothing because nothing ever will come:
// standard input at its end, or a read error that no retry mends.
static std::atomic<bool> g_inputEnded{false};

// Each section starts loaded and on by default. MC_ParseConfigFile changes Loaded from the file; a
// section whose Default is 0 cannot be switched on there.
MenuControlEntry MenuControlList[CORE_MENU_ENTRIES] = {
    {"", 1, 1, ""},
    {"Enable_Adapter_Information", 1, 1, ""},
    {"Enable_Adapter_Configuration", 1, 1, ""},
    {"Enable_Adapter_Updates", 1, 1, ""},
    {"Enable_Adapter_Diagnostics", 1, 1, ""},
    {"Enable_Adapter_Statistics", 1, 1, ""},
    {"Enable_FCOE", 1, 1, ""},
    {"Enable_PLWT", 1, 1, ""},
    {"Enable_Refresh", 1, 1, ""},
    {"Enable_Help", 1, 1, ""},
    {"Enable_Exit", 1, 1, ""},
};

// The format has to take exactly two integers. XOV_Unicode_DBGPrint discards the text, so callers
// must rely on the return codes to see a failure.
static void dbg(const char *fmt, int a, int b)
{
    char text[128];
    snprintf(text, sizeof(text), fmt, a, b);
    XOV_Unicode_DBGPrint(text);
}

ZC_EXPORT uint32_t get_terminfo(void)
{
    // Read into the working copy first, so a failure leaves the previously saved settings intact.
    int rc = tcgetattr(0, &g_workTerm);
    if (rc != 0) {
        dbg("get_terminfo: return %d for fildes=%d\n", rc, 0);
        return CORE_FAIL;
    }
    g_savedTerm = g_workTerm;
    return 0;
}

ZC_EXPORT uint32_t restore_terminfo(void)
{
    int rc = tcsetattr(0, TCSANOW, &g_savedTerm);
    if (rc != 0) {
        dbg("restore_tty: returns %d for fildes=%d\n", rc, 0);
        return CORE_FAIL;
    }
    return 0;
}

// Changes standard input's mode from its current settings; raw mode
// first keeps the settings it changes from.
static uint32_t set_tty_mode(int mode, void (*change)(struct termios &))
{
    struct termios t;
    int rc = tcgetattr(0, &t);
    if (rc != 0) {
        dbg("tcgetattr() returned %d for fildes=%d\n", rc, 0);
        return CORE_FAIL;
    }
    // Cbreak mode does not save. kbhit sets it on every call, so saving there would soon replace
    // the user's settings with cbreak ones.
    if (mode == 1)
        g_savedTerm = t;
    change(t);
    // A read then waits for at least one byte and has no timeout.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    rc = tcsetattr(0, TCSANOW, &t);
    if (rc != 0) {
        dbg("tcsetattr() returned %d for fildes=%d\n", rc, 0);
        return CORE_FAIL;
    }
    // Recorded only once the terminal has accepted the change, so set_tty_cooked does not act on a
    // mode that was never entered.
    g_workTerm = t;
    g_termMode = mode;
    return 0;
}

ZC_EXPORT uint32_t set_tty_raw(void)
{
    // With ISIG off, Ctrl-C arrives as byte 3 and raises no signal; with ICRNL off, Enter arrives
    // as 13. With OPOST off, output needs its own carriage returns.
    return set_tty_mode(1, [](struct termios &t) {
        t.c_lflag &= ~(tcflag_t)(ECHO | ICANON | IEXTEN | ISIG);
        t.c_iflag &= ~(tcflag_t)(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
        t.c_cflag &= ~(tcflag_t)(CSIZE | PARENB);
        t.c_cflag |= CS8;
        t.c_oflag &= ~(tcflag_t)OPOST;
    });
}

ZC_EXPORT uint32_t set_tty_cbreak(void)
{
    // ISIG is left as it was, so Ctrl-C normally still raises its signal, unlike in raw mode.
    return set_tty_mode(2, [](struct termios &t) { t.c_lflag &= ~(tcflag_t)(ECHO | ICANON); });
}

ZC_EXPORT uint32_t set_tty_cooked(void)
{
    if (g_termMode != 1 && g_termMode != 2)
        return 0;
    // TCSAFLUSH also throws away input not yet read, so keys typed ahead do not reach the next
    // prompt.
    int rc = tcsetattr(0, TCSAFLUSH, &g_savedTerm);
    if (rc != 0) {
        dbg("tcsetattr() returned %d for fildes=%d\n", rc, 0);
        return CORE_FAIL;
    }
    g_termMode = 0;
    return 0;
}

// Switches standard input's echo back on when it is a terminal, as the
// reports do after a port, without running a program.
ZC_EXPORT uint32_t set_tty_echo(void)
{
    if (isatty(0) == 0)
        return 0;
    struct termios t;
    if (tcgetattr(0, &t) != 0)
        return CORE_FAIL;
    if ((t.c_lflag & ECHO) != 0)
        return 0;
    t.c_lflag |= ECHO;
    return tcsetattr(0, TCSANOW, &t) == 0 ? 0 : CORE_FAIL;
}

// Returns 0 at once when no input waits. The terminal stays in cbreak mode afterwards, so the
// caller has to end with set_tty_cooked.
ZC_EXPORT int32_t kbhit(void)
{
    set_tty_cbreak();
    fd_set set;
    FD_ZERO(&set);
    FD_SET(0, &set);
    struct timeval tv = {0, 0};
    int n = select(1, &set, nullptr, nullptr, &tv);
    if (n < 0) {
        XOV_Unicode_DBGPrint("select() failed in kbhit()\n");
        exit(1);
    }
    return n;
}

ZC_EXPORT int32_t kb_getc(void)
{
    unsigned char c = 0;
    ssize_t n = read(0, &c, 1);
    // An interrupted read, or one that would block, does not count as the end, since a later try
    // may succeed.
    g_inputEnded = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    return n == 1 ? c : 0;
}

// Standard input at its end keeps testing as ready while every read gives
// nothing, so a loop that waits for a key would spin or never stop: the
// caller says what the end of input stands for in its loop.
ZC_EXPORT int32_t kb_key(int32_t at_end)
{
    if (kbhit() == 0)
        return CORE_NO_KEY;
    int32_t c = kb_getc();
    if (c != 0)
        return c;
    // kb_getc also returns 0 for a zero byte that was typed or piped in; g_inputEnded is false
    // then, so it counts as no key.
    return g_inputEnded ? at_end : CORE_NO_KEY;
}

// Waits for a key by looking every 20 ms, and returns 0 at the end of input or on an error. It
// leaves the terminal mode alone, so in cooked mode a key arrives only after Enter.
ZC_EXPORT int32_t kb_getc_w(void)
{
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(0, &set);
        struct timeval tv = {0, 0};
        int ready = select(1, &set, nullptr, nullptr, &tv);
        if (ready < 0 && errno != EINTR)
            return 0;
        if (ready > 0) {
            unsigned char c = 0;
            ssize_t n = read(0, &c, 1);
            if (n == 1)
                return c;
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                return 0; // end of input or a read error: nothing will come
        }
        core_sleep_us(20000);
    }
}

// Reads one key without echo and puts the settings back before returning, even if the read failed.
// Both switches use TCSAFLUSH, so keys typed before the call are dropped. Returns -1 at the end of
// input, on an error or when standard input is no terminal. It also replaces g_savedTerm.
ZC_EXPORT int32_t getkey(void)
{
    if (tcgetattr(0, &g_workTerm) != 0)
        return -1;
    g_savedTerm = g_workTerm;
    struct termios t = g_workTerm;
    t.c_lflag &= ~(tcflag_t)(ISIG | ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSAFLUSH, &t) != 0) {
        perror("getkey: can't change original settings");
        return -1;
    }
    unsigned char c = 0;
    ssize_t n = read(0, &c, 1);
    if (tcsetattr(0, TCSAFLUSH, &g_savedTerm) != 0) {
        perror("getkey: can't reset original settings");
        return -1;
    }
    return n == 1 ? c : -1;
}

// Discards input up to and including the next newline, or to the end of input. getchar goes
// through the stdio buffer, so bytes it has buffered are not seen by the functions here that read
// the descriptor directly.
ZC_EXPORT uint32_t GetEnterKeystroke(void)
{
    int c;
    while ((c = getchar()) != EOF && c != '\n') {
    }
    return 0;
}

// Terminal entry of a user name or password; an empty entry is refused.
static char *read_entry(char *out, int32_t size)
{
    if (out == nullptr || size < 1)
        return nullptr;
    char *work = static_cast<char *>(CoreZMalloc((uint64_t)size));
    if (work == nullptr)
        return nullptr;
    int32_t n = 0;
    for (;;) {
        int32_t k = getkey();
        // Enter may arrive as 10 or 13, depending on the terminal's settings; a negative key means
        // nothing more can be read.
        if (k < 0 || k == 10 || k == 13)
            break;
        if (k == 8 || k == 127) {
            if (n > 0) {
                work[--n] = '\0';
                // Steps back, overwrites the star with a space and steps back again.
                tavpDiagnosticsPrint("\b \b");
            }
            continue;
        }
        // Another control key, such as Ctrl-C as byte 3, ends the entry, and what was typed before
        // it is kept.
        if (!isprint(k))
            break;
        // One byte is kept for the terminator: a size of 9 takes 8 characters. Further keys are
        // ignored and show no star.
        if (n < size - 1) {
            work[n++] = (char)k;
            tavpDiagnosticsPrint("*");
        }
    }
    work[n] = '\0';
    char *ret = nullptr;
    if (n > 0) {
        memcpy(out, work, (size_t)n + 1);
        ret = out;
    } else {
        out[0] = '\0';
    }
    // A plain memset right before the free could be optimized away; this call is not. The caller's
    // copy in out remains for the caller to clear.
    explicit_bzero(work, (size_t)size);
    CoreFree(work);
    return ret;
}

ZC_EXPORT char *getUserName(char *out, int32_t size)
{
    char *r = read_entry(out, size);
    tavpPrint("\n");
    if (r != nullptr)
        WEXOLogMessage(CORE_MSG_DEBUG, "User Name is %s", r);
    return r;
}

// Unlike getUserName, neither logs the entry nor prints a newline after it.
ZC_EXPORT char *GetPassword(char *out, int32_t size) { return read_entry(out, size); }

// Fails only when the file cannot be opened; names that match no section are logged and otherwise
// ignored.
ZC_EXPORT uint32_t MC_ParseConfigFile(const char *path)
{
    FILE *f = path != nullptr ? fcm::open_regular_stream(path, true) : nullptr;
    if (f == nullptr) {
        tavpPrint("Failed to read menu configuration file!");
        return CORE_FAIL;
    }
    uint32_t supported = DetectSupportedAdapter();
    WEXOLogMessage(CORE_MSG_DEBUG, supported == 1 ? "Found supported HBA." : "Found unsupported HBA.");
    // Has to come before the file is read. Clearing Default along with Loaded means that
    // "Enable_FCOE=1" in the file cannot bring the section back.
    if (supported != 1) {
        for (MenuControlEntry &e : MenuControlList) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s", e.Name);
            if (strcmp(e.Name, "Enable_FCOE") == 0)
                e.Loaded = e.Default = 0;
        }
    }
    char line[256];
    long value = 0;
    while (fgets(line, sizeof(line), f) != nullptr) {
        char *p = line;
        while (*p != '\0' && isspace((unsigned char)*p))
            p++;
        if (*p == '\0' || *p == '#' || *p == ';')
            continue;
        char name[256] = {0};
        // The name ends at an equals sign, blank or line end. For "Enable_Help = 0", n is 11, and
        // skipping the blanks and the sign leaves p at "0".
        size_t n = strcspn(p, "= \t\r\n");
        memcpy(name, p, n < sizeof(name) ? n : sizeof(name) - 1);
        p += n;
        p += strspn(p, "= \t");
        if (*p != '\0' && *p != '\r' && *p != '\n')
            value = strtol(p, nullptr, 10);
        WEXOLogMessage(CORE_MSG_DEBUG, "MC_ParseConfigFile: Menu %s Enable=%d", name, (int32_t)value);
        for (MenuControlEntry &e : MenuControlList) {
            if (striscmp(e.Name, name) != 0)
                continue;
            // 0 unloads the section, 1 loads it only if Default allows, and another number, such
            // as 7, falls back to Default. If a section is named on several lines, they apply in
            // turn.
            if (value == 0) {
                e.Loaded = 0;
                WEXOLogMessage(CORE_MSG_DEBUG, "%s NOT Loaded!", e.Name);
            } else if (value == 1) {
                if (e.Loaded == 1) {
                    WEXOLogMessage(CORE_MSG_DEBUG, "%s Loaded!", e.Name);
                } else if (e.Default == 1) {
                    e.Loaded = 1;
                    WEXOLogMessage(CORE_MSG_DEBUG, "%s Loaded (explicitly)", e.Name);
                } else {
                    WEXOLogMessage(CORE_MSG_DEBUG, "%s NOT Loaded! (Disable at compile time)", e.Name);
                }
            } else {
                e.Loaded = e.Default;
                WEXOLogMessage(CORE_MSG_DEBUG, "%s Bad variable: using default of %s", e.Name,
                               e.Default ? "LOADED" : "NOT LOADED");
            }
        }
    }
    fclose(f);
    WEXOLogMessage(CORE_MSG_DEBUG, "MC_ParseConfigFile: exit");
    return 0;
}
