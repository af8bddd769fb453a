// The all-adapters entry of every area, as one table: the device list is
// looked at before the file, then the file, the HBA type and the filter.
#include "mfg/mfg_internal.h"
#include "mfg/mfg_iscsi.h"
#include "mfg_fixture.h"

namespace {

using AllEntry = uint32_t (*)(const char *path, uint32_t hba_type, uint32_t filter);

uint32_t nvram_all(const char *path, uint32_t hba_type, uint32_t filter)
{
    return PDWKUpdateNVRAMFromFileToAllHBAs(path, 0, hba_type, filter);
}
uint32_t binary_all(const char *path, uint32_t hba_type, uint32_t)
{
    return PDWKUpdateFromBinaryFileToAllHBAs(path, 0xB1, hba_type);
}

const struct Area {
    const char *name;
    AllEntry all;
    uint32_t fitting_type;
    bool filtered;
} kAreas[] = {
    {"PEP board configuration", PDWKUpdatePEPBoardConfigFromFileToAllHBAs, 7, true},
    {"NVRAM", nvram_all, 3, true},
    {"binary region", binary_all, 3, false},
    {"flash layout table", PDWKUpdateFlashLayoutTableFromFileToAllHBAs, 3, true},
    {"board configuration", PDWKUpdateCNABoardConfigRegionFromFileToAllHBAs, 3, true},
    {"iSCSI factory defaults", PDWKUpdateiSCSIFactoryDefaultsFromFileToAllHBAs, 3, true},
    {"iSCSI parameters", PDWKUpdateiSCSIParametersFromFileToAllHBAs, 3, true},
};

class MfgAreasTest : public MfgTest {};

TEST_F(MfgAreasTest, ListThenFileThenTypeThenFilter)
{
    const std::string none = dir_ + "/none.dat";
    for (const Area &a : kAreas)
        EXPECT_EQ(a.all(none.c_str(), a.fitting_type, 0xFFFF), 8u) << a.name << ": the empty list first";
    list_all();
    std::string f = file("area.dat", "; a comment line only\r\n");
    for (const Area &a : kAreas) {
        printed().clear();
        EXPECT_EQ(a.all(none.c_str(), a.fitting_type, 0xFFFF), 1u) << a.name;
        EXPECT_TRUE(printed_line("Unable to open file '" + none + "' for reading!")) << a.name;
        EXPECT_EQ(a.all(f.c_str(), 4, 0xFFFF), 8u) << a.name << ": an HBA type no family takes";
        if (a.filtered) {
            EXPECT_EQ(a.all(f.c_str(), a.fitting_type, 0x0999), 8u) << a.name << ": a filter matching no port";
        }
    }
    EXPECT_TRUE(writes_.empty());
}

} // namespace
