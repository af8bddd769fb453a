// The manufacturing command "-pdwkoem": one keyword per manufacturing
// update, with its file, its option-ROM request and its subsystem device
// id filter, all read from one table.
#include <stdlib.h>

#include "../flashupdate/flashupdate.h"
#include "cmd_common.h"

namespace cli_cmd {

namespace {

// Where a keyword's operands go.
enum class File { None, A3, A4 };
enum class Subsys { None, A4, A3 }; // A4: with five operands; A3: with four
enum class Region { None, Fixed, A3 };

struct MfgKeyword {
    const char *word;
    int32_t number;
    File file;
    Subsys subsys;
    Region region;
    const char *region_text; // Fixed: the region's number
    bool image;              // an option-ROM request for the whole file
    bool alone;              // only with three operands
};

constexpr size_t kShortFileName = 256; // "--fcc" keeps 255 characters

#define K(w, n, f, s) {w, n, File::f, Subsys::s, Region::None, nullptr, false, false}
constexpr MfgKeyword kKeywords[] = {
    {"dre", 70, File::None, Subsys::None, Region::None, nullptr, false, true},
    {"ifc", 68, File::None, Subsys::None, Region::None, nullptr, false, true},
    {"brc", 78, File::None, Subsys::None, Region::None, nullptr, false, true},
    K("cfl", 51, A3, A4),
    K("cfs", 82, A3, None),
    K("nvl", 52, A3, A4),
    K("nvs", 80, A3, A4),
    K("nvfs", 97, A3, None),
    K("nvc", 83, A3, None),
    K("fnl", 53, A3, A4),
    K("fns", 81, A3, None),
    K("fnc", 84, A3, None),
    K("fal", 54, A3, A4),
    K("fac", 95, A3, None),
    K("fjl", 55, A3, A4),
    K("fcl", 56, A3, A4),
    K("fcc", 85, A3, None),
    {"fcs", 98, File::A3, Subsys::None, Region::Fixed, "0xA6", false, false},
    K("fbl", 57, A3, A4),
    {"fbs", 96, File::A3, Subsys::None, Region::Fixed, "0xBA", false, false},
    K("fbc", 86, A3, None),
    K("fll", 65, A3, A4),
    K("flc", 87, A3, None),
    K("ecl", 62, A3, A4),
    K("ecc", 88, A3, None),
    {"ldc", 63, File::A3, Subsys::None, Region::None, nullptr, true, false},
    K("cdc", 89, A3, None),
    K("lac", 64, A3, A4),
    K("cac", 90, A3, None),
    {"sil", 60, File::A3, Subsys::A4, Region::None, nullptr, true, false},
    K("sic", 91, A3, None),
    K("rsl", 58, A3, A4),
    K("rsc", 92, A3, None),
    K("uil", 61, A3, A4),
    K("uic", 93, A3, None),
    K("mtl", 59, A3, A4),
    K("mtc", 94, A3, None),
    K("idl", 66, A3, A4),
    K("ipl", 67, A3, A4),
    K("dxl", 69, A3, A4),
    K("lsa", 71, A3, A4),
    K("fcfwl", 72, A3, A4),
    K("fefwl", 73, A3, A4),
    K("ffl", 73, A3, A4),
    {"efd", 99, File::A3, Subsys::None, Region::Fixed, "0xFF", false, false},
    K("srl", 74, A3, A4),
    K("pcl", 75, A3, A4),
    K("pcld", 77, A3, A4),
    K("pol", 76, A3, A4),
    K("cie", 106, None, A3),
    K("pbe", 107, None, A3),
    K("ibe", 108, None, A3),
    K("bse", 155, None, A3),
    {"rfe", 109, File::None, Subsys::A4, Region::A3, nullptr, false, false},
    {"rfd", 99, File::A4, Subsys::None, Region::A3, nullptr, false, false},
    {"rfl", 200, File::A4, Subsys::None, Region::A3, nullptr, false, false},
    {"ufc", 201, File::A3, Subsys::A4, Region::None, nullptr, true, false},
    K("fwps", 202, None, None),
};
#undef K
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 58, "manufacturing keywords");

const MfgKeyword *find_keyword(const char *arg)
{
    for (const MfgKeyword &k : kKeywords)
        if (dashed(arg, k.word))
            return &k;
    return nullptr;
}

uint32_t subsystem_id(const char *text) { return (uint32_t)strtoul(text, nullptr, 16) & 0xFFFF; }

uint32_t record(const MfgKeyword &k)
{
    const char *file = k.file == File::A3 ? A(3) : k.file == File::A4 ? A(4) : nullptr;
    if (k.file != File::None && cli_empty(file))
        return missing_operand();
    if (k.region == Region::Fixed)
        addUserOptionROMRequest("region", k.region_text);
    else if (k.region == Region::A3)
        addUserOptionROMRequest("region", A(3));
    if (file != nullptr) {
        if (k.number == 85)
            core_copy(FileName, kShortFileName, file);
        else
            set_file_name(file);
    }
    if (k.image)
        addUserOptionROMRequest("all", file);
    if (k.subsys == Subsys::A4)
        g_SubSysDeviceId = N() == 5 ? subsystem_id(A(4)) : 0xFFFF;
    else if (k.subsys == Subsys::A3)
        g_SubSysDeviceId = N() == 4 ? subsystem_id(A(3)) : 0xFFFF;
    g_CmdOperation = k.number;
    return 0;
}

} // namespace

uint32_t cmd_manufacturing(void)
{
    uint32_t st;
    if (!opening({&bPDWKUpdate, 3, CLI_ST_MISSING_INPUT, Sel::HbaId, OnFail::NameA2, false, true}, &st))
        return st;
    const MfgKeyword *k = find_keyword(A(2));
    if (k == nullptr || k->alone != (N() == 3))
        return unsupported_operand(A(2), CLI_ST_TOO_MANY);
    if (k->number == 78)
        addUserOptionROMRequest("bios", nullptr);
    return record(*k);
}

} // namespace cli_cmd
