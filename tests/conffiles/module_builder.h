// Builds small driver configuration modules: bytes around one option table
// with its header, an identity entry, an OPTIONS entry with room for a
// text, optional further entries and the end entry.
#pragma once

#include <stdint.h>
#include <string.h>
#include <sys/utsname.h>

#include <string>

struct ModuleTable {
    std::string Name = "xovafca_conf"; // the identity entry's data; empty: no identity entry
    std::string Options;               // the OPTIONS text
    uint32_t OptionsRoom = 256;        // data bytes of the OPTIONS entry
    std::string BadValueMagic;         // replaces the header's value magic
    bool WithOptions = true;
};

inline void put_le32(std::string &s, size_t at, int32_t v) { memcpy(&s[at], &v, 4); }

inline std::string entry(const char *name, size_t name_len, const std::string &data, uint32_t room)
{
    std::string e(24 + room, '\0');
    memcpy(&e[0], name, name_len);
    put_le32(e, 16, (int32_t)e.size());
    memcpy(&e[24], data.data(), data.size() < room ? data.size() : room);
    return e;
}

inline std::string option_table(const ModuleTable &t)
{
    static const char kName[16] = {0x07, '<', 'C', 'o', 'N', 'f', 'I', 'g', 0x07, 'N', 'a', 'M', 'e', '>', 0x07, 0};
    static const char kValue[16] = {0x07, '<', 'c', 'O', 'n', 'F', 'i', 'G', 0x07, 'v', 'A', 'l', 'U', 'e', '>', 0x07};
    static const char kId[13] = {0x07, '<', 'c', 'O', 'n', 'F', 'i', 'G', 0x07, 'i', 'D', '>', 0x07};
    static const char kEnd[15] = {0x07, '<', 'E', 'n', 'D', 0x07, 'c', 'O', 'n', 'F', 'i', 'G', '>', 0x07, 0};
    std::string h(64, '\0');
    memcpy(&h[0], kName, 16);
    put_le32(h, 16, 64);
    if (t.BadValueMagic.empty())
        memcpy(&h[24], kValue, 16);
    else
        memcpy(&h[24], t.BadValueMagic.data(), t.BadValueMagic.size() < 16 ? t.BadValueMagic.size() : 16);
    std::string out = h;
    if (!t.Name.empty())
        out += entry(kId, sizeof(kId), t.Name + std::string(1, '\0'), 40);
    out += entry("OTHER", 5, "carried over", 16);
    if (t.WithOptions)
        out += entry("OPTIONS", 7, t.Options + std::string(1, '\0'), t.OptionsRoom);
    std::string end(32, '\0');
    memcpy(&end[0], kEnd, sizeof(kEnd));
    return out + end;
}

// The module file: lead bytes, the table, trailing bytes.
inline std::string module_image(const ModuleTable &t, size_t lead = 100, size_t trail = 64)
{
    std::string lead_bytes(lead, '\x7F');
    return lead_bytes + option_table(t) + std::string(trail, '\x11');
}

inline std::string kernel_release()
{
    struct utsname u;
    uname(&u);
    return u.release;
}

// The module path of a driver under a root.
inline std::string module_path(const std::string &root, const std::string &driver)
{
    std::string base = root + "/lib/modules/" + kernel_release() + "/kernel/drivers/scsi/";
    return driver == "xova2xxx" ? base + "xova2xxx/" + driver + "_conf.ko" : base + driver + "_conf.o";
}
