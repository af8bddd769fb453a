// The option tables inside the driver's configuration module: found by
// their magic header, checked, read, and written back with a new OPTIONS
// text. A change is written to a copy of the module that replaces it.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fcm/files.h>
#include <fcm/seams.h>

#include "fo_internal.h"

namespace {

constexpr size_t kChunk = 3002176;
constexpr size_t kCarry = 16;
const char kMagicName[16] = {0x07, '<', 'C', 'o', 'N', 'f', 'I', 'g', 0x07, 'N', 'a', 'M', 'e', '>', 0x07, 0};
const char kMagicValue[16] = {0x07, '<', 'c', 'O', 'n', 'F', 'i', 'G', 0x07, 'v', 'A', 'l', 'U', 'e', '>', 0x07};
const char kIdName[16] = {0x07, '<', 'c', 'O', 'n', 'F', 'i', 'G', 0x07, 'i', 'D', '>', 0x07, 0, 0, 0};
const char kEndName[15] = {0x07, '<', 'E', 'n', 'D', 0x07, 'c', 'O', 'n', 'F', 'i', 'G', '>', 0x07, 0};

struct Table {
    std::string Name;
    uint64_t Offset = 0;
    uint64_t Size = 0;
    std::string Bytes;
};

void fatalError(const std::string &path, const char *text) { fprintf(stderr, "%s: %s\n", path.c_str(), text); }

void systemError(const std::string &path, const char *op)
{
    fprintf(stderr, "%s: %s: %s\n", path.c_str(), op, strerror(errno));
}

int32_t le32(const char *p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Offset of the first table header in the buffer, or -1.
long search(const std::string &, const char *buf, size_t len)
{
    for (size_t i = 0; i + 24 <= len; i++)
        if (buf[i] == 0x07 && buf[i + 1] == '<' && memcmp(buf + i, kMagicName, 16) == 0 && le32(buf + i + 16) == 64 &&
            le32(buf + i + 20) == 0)
            return (long)i;
    return -1;
}

// Reads at offset, zero-filling what the file does not supply.
bool read_at(int fd, uint64_t off, char *buf, size_t len)
{
    memset(buf, 0, len);
    size_t done = 0;
    while (done < len) {
        ssize_t n = pread(fd, buf + done, len - done, (off_t)(off + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += (size_t)n;
    }
    return true;
}

uint32_t findTables(int fd, const std::string &path, std::vector<Table> *tables)
{
    std::string buf(kCarry + kChunk, '\0');
    uint64_t file_off = 0;
    for (;;) {
        ssize_t n;
        size_t got = 0;
        while (got < kChunk && (n = pread(fd, &buf[kCarry + got], kChunk - got, (off_t)(file_off + got))) != 0) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                systemError(path, "read");
                return 1;
            }
            got += (size_t)n;
        }
        if (got == 0)
            return 0;
        long hit = search(path, buf.data(), kCarry + got);
        if (hit >= 0) {
            Table t;
            t.Offset = file_off + (uint64_t)hit - kCarry;
            tables->insert(tables->begin(), t);
            return 0;
        }
        if (got < kChunk)
            return 0;
        memcpy(&buf[0], &buf[kChunk], kCarry); // the chunk's last bytes go in front
        file_off += got;
    }
}

uint32_t readTable(int fd, const std::string &path, Table *t)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        systemError(path, "lseek");
        return 1;
    }
    std::string buf;
    try {
        buf.assign(kChunk, '\0');
    } catch (...) {
        fatalError(path, "Cannot allocate table");
        return 1;
    }
    if (!read_at(fd, t->Offset, &buf[0], kChunk)) {
        systemError(path, "read");
        return 1;
    }
    if (memcmp(buf.data(), kMagicName, 16) != 0) {
        fatalError(path, "Bad table magic name");
        return 1;
    }
    if (memcmp(buf.data() + 24, kMagicValue, 16) != 0 || buf[40] != 0) {
        fatalError(path, "Bad table magic value");
        return 1;
    }
    int32_t header = le32(buf.data() + 16);
    if (header < 34) {
        fatalError(path, "Bad next value or variable in table");
        return 1;
    }
    uint64_t file_left = (uint64_t)st.st_size > t->Offset ? (uint64_t)st.st_size - t->Offset : 0;
    uint64_t pos = (uint64_t)header;
    std::string name = "unknown";
    for (bool first = true;; first = false) {
        // An entry header must lie inside the file.
        if (pos + 24 > file_left) {
            fatalError(path, "Bad next value or variable in table");
            return 1;
        }
        if (pos + 24 > buf.size()) {
            size_t old = buf.size();
            size_t grow = ((pos + 24 - old) / kChunk + 1) * kChunk;
            try {
                buf.resize(old + grow, '\0');
            } catch (...) {
                fatalError(path, "Cannot reallocate table");
                return 1;
            }
            if (!read_at(fd, t->Offset + old, &buf[old], grow)) {
                systemError(path, "read");
                return 1;
            }
        }
        const char *e = buf.data() + pos;
        int32_t size = le32(e + 16);
        if (size < 1) {
            if (memcmp(e, kEndName, sizeof(kEndName)) != 0 || e[24] != 0) {
                fatalError(path, "Bad end of table");
                return 1;
            }
            break;
        }
        if (first && memcmp(e, kIdName, 16) == 0) {
            size_t room = (size_t)size > 24 ? (size_t)size - 24 : 0;
            if (pos + 24 + room <= buf.size())
                name.assign(e + 24, strnlen(e + 24, room));
        }
        pos += (uint64_t)size;
    }
    t->Size = pos;
    t->Name = name;
    buf.resize(pos);
    t->Bytes.swap(buf);
    return 0;
}

uint32_t openProgram(const std::string &path, int *fd, std::vector<Table> *tables)
{
    // As every reader of these files: what is not a regular file (a FIFO
    // would wait for a writer) is refused at once.
    *fd = fcm::open_regular_file(path.c_str(), true);
    if (*fd < 0)
        return 1;
    if (findTables(*fd, path, tables) != 0) {
        close(*fd);
        *fd = -1;
        return 1;
    }
    for (Table &t : *tables)
        if (readTable(*fd, path, &t) != 0) {
            close(*fd);
            *fd = -1;
            tables->clear();
            return 1;
        }
    return 0;
}

void closeProgram(int fd, std::vector<Table> *tables)
{
    if (fd >= 0)
        close(fd);
    tables->clear();
}

Table *xovapi_get_table(const std::string &path, std::vector<Table> &tables, const std::string &name)
{
    for (Table &t : tables)
        if (t.Name == name)
            return &t;
    fprintf(stderr, "%s: Configuration table \"%s\" does not exist\n", path.c_str(), name.c_str());
    return nullptr;
}

// The offset of the OPTIONS entry in the table, or 0.
size_t findEntry(const Table &t, const char *name)
{
    size_t pos = (size_t)le32(t.Bytes.data() + 16);
    while (pos + 24 <= t.Bytes.size()) {
        const char *e = t.Bytes.data() + pos;
        int32_t size = le32(e + 16);
        if (size < 1)
            return 0;
        if (strncmp(e, name, 16) == 0 && pos + (size_t)size <= t.Bytes.size())
            return pos;
        pos += (size_t)size;
    }
    return 0;
}

uint32_t xovapi_get_opt_table_val(const Table &t, std::string *text)
{
    size_t at = findEntry(t, "OPTIONS");
    if (at == 0)
        return 1;
    int32_t size = le32(t.Bytes.data() + at + 16);
    size_t room = (size_t)size > 24 ? (size_t)size - 24 : 0;
    if (room > FO_TEXT_MAX - 1)
        room = FO_TEXT_MAX - 1;
    const char *data = t.Bytes.data() + at + 24;
    text->assign(data, strnlen(data, room));
    return 0;
}

// Puts the text its saver saved into the OPTIONS entry of the table in
// the module image: that text, not what the store file holds by then.
uint32_t xovapi_set_opt_table_vals(const std::string &path, std::string *image, Table &t, const std::string &text)
{
    if ((uint64_t)text.size() > t.Size) {
        fprintf(stderr, "xova_opts: reduce conf file size --  (max=%d)!!!\n", (int)t.Size);
        return 1;
    }
    size_t at = findEntry(t, "OPTIONS");
    if (at == 0) {
        fprintf(stderr, "%s: configuration name \"%s\" undefined\n", path.c_str(), "OPTIONS");
        return 1;
    }
    int32_t size = le32(t.Bytes.data() + at + 16);
    if (24 + text.size() + 1 > (size_t)size) {
        fatalError(path, "Insufficient room in table for specified config values");
        return 1;
    }
    memcpy(&t.Bytes[at + 24], text.c_str(), text.size() + 1);
    if (t.Offset + t.Bytes.size() > image->size()) {
        fatalError(path, "Short write");
        return 1;
    }
    memcpy(&(*image)[t.Offset], t.Bytes.data(), t.Bytes.size());
    return 0;
}

bool release(std::string *out)
{
    struct utsname u;
    if (uname(&u) != 0) {
        fprintf(stderr, "***Unable to retrieve uname() system information...\n");
        return false;
    }
    *out = u.release;
    return true;
}

std::vector<std::string> module_paths(const std::string &rel, const std::string &driver)
{
    std::string base = "/lib/modules/" + rel + "/kernel/drivers/";
    if (driver == "xova2xxx")
        return {fcm::path((base + "scsi/xova2xxx/" + driver + "_conf.ko").c_str())};
    return {fcm::path((base + "scsi/" + driver + "_conf.o").c_str()),
            fcm::path((base + "addon/xovafca/" + driver + "_conf.o").c_str())};
}

// The driver's module, open with its tables, closed with the object.
struct OpenModule {
    std::string Path;
    int Fd = -1;
    std::vector<Table> Tables;
    OpenModule() = default;
    OpenModule(const OpenModule &) = delete;
    OpenModule &operator=(const OpenModule &) = delete;
    ~OpenModule() { closeProgram(Fd, &Tables); }
};

// Opens the driver's module by the path rule; false when none opens or it
// holds no table.
bool open_module(const char *driver, OpenModule *m)
{
    std::string rel;
    if (driver == nullptr || !release(&rel))
        return false;
    for (const std::string &p : module_paths(rel, driver)) {
        m->Tables.clear();
        if (openProgram(p, &m->Fd, &m->Tables) != 0)
            continue;
        m->Path = p;
        if (!m->Tables.empty())
            return true;
        printf("No configuration tables are present\n");
        fflush(stdout);
        return false;
    }
    return false;
}

} // namespace

uint32_t xovapi_get_opt_vals(const char *driver, std::string *text)
{
    OpenModule m;
    if (!open_module(driver, &m))
        return 1;
    for (const Table &t : m.Tables)
        if (xovapi_get_opt_table_val(t, text) == 0)
            return 0;
    return 1;
}

uint32_t fo_module_with_text(const char *driver, const std::string &text, FoModuleImage *out)
{
    *out = FoModuleImage();
    OpenModule m;
    if (!open_module(driver, &m))
        return 1;
    std::string name = std::string(driver).substr(0, 39) + "_conf";
    Table *t = xovapi_get_table(m.Path, m.Tables, name);
    if (t == nullptr)
        return 0;
    // The image is the file the tables were read from, not what the name
    // leads to by now.
    struct stat st;
    std::string image;
    if (fstat(m.Fd, &st) != 0 || !fo_read_fd(m.Fd, &image, (size_t)st.st_size + 1)) {
        systemError(m.Path, "read");
        return 1;
    }
    if (xovapi_set_opt_table_vals(m.Path, &image, *t, text) != 0)
        return 1;
    out->Path = m.Path;
    out->Image.swap(image);
    out->Mode = st.st_mode & 07777;
    out->Changed = true;
    out->Read = st;
    return 0;
}

uint32_t fo_write_module_image(const FoModuleImage &m)
{
    if (!m.Changed)
        return 0;
    // A module replaced or changed since it was read (a driver update) is
    // not written over with the old one's bytes.
    if (!fo_still_the_file(m.Path, m.Read)) {
        WEXOLogMessage(CORE_MSG_ERROR, "%s left as it is: it changed since it was read", m.Path.c_str());
        return 1;
    }
    if (!fo_replace_linked_file(m.Path, m.Image, m.Mode)) {
        systemError(m.Path, "write");
        return 1;
    }
    return 0;
}
