// The flash image, firmware table and dump commands: requests, saved
// names, region gates and the texts of refused image files.
#include <fstream>

#include "command_cases.h"
#include "flashupdate/flashupdate.h"

namespace {

class FlashCommands : public CommandTest {
protected:
    std::string img_, big_, gnvl_;

    void SetUp() override
    {
        CommandTest::SetUp();
        img_ = dir_ + "/image.bin";
        big_ = dir_ + "/big.bin";
        gnvl_ = dir_ + "/global.nvr";
        std::ofstream(img_) << std::string(0x20000, 'i');
        std::ofstream(big_) << std::string(0x40001, 'b');
        std::ofstream(gnvl_) << "nvram";
    }
};

bool file_is(const std::string &name) { return name == FileName; }
UserOptionROMRequest *req() { return getUserOptionROMReq(); }

TEST_F(FlashCommands, FlashUpdatesAndSaves)
{
    const std::string img = img_, big = big_, gnvl = gnvl_, none = dir_ + "/none.bin";
    const char *kUnsupported = "Unsupported command line option!";
    expect_cases({
        {{"-b", "1", img}, 0, -1,
         [&] {
             return bUpdateOptionROM == 1 && bSaveFlashToFile == 1 && file_is(img) &&
                    req()->Region == FU_REGION_OPTION_ROM && req()->FileSize == 0x20000;
         },
         nullptr},
        {{"-b", "1", none}, 1, -1, [] { return bUpdateOptionROM == 0; },
         ("Unable to open boot/multi-boot image file (" + none + ")!").c_str()},
        {{"-b", "1", "save", "/tmp/flash.bin"}, 0, -1,
         [] { return bSaveFlashToFile == 1 && bUpdateOptionROM == 0 && file_is("/tmp/flash.bin"); }, nullptr},
        {{"-b", "1", "--save"}, 135, -1, nullptr, kUnsupported},
        {{"-b", "all", "/save", "/tmp/f"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
        {{"-b", "1", "-op", "2"}, 0, -1,
         [] { return g_iFlashMode == 3 && bSaveFlashToFile == 0 && bUpdateFlashByCfgFile == 1; }, nullptr},
        {{"-b", "1", "/op", "0", "-src", gnvl}, 0, -1,
         [&] { return g_iFlashMode == 1 && gnvl == g_FlashVersionCfgFileName; }, nullptr},
        {{"-b", "1", "-op", "3"}, 135, -1, nullptr, "Unsupported command line option '3'!"},
        {{"-b", "1", "-op"}, 135, -1, nullptr, kUnsupported},
        {{"-b", "1", "-op", "1", "-src", none}, 1, -1, nullptr,
         ("Unable to open file '" + none + "' for reading!").c_str()},
        {{"-b", "1", "-op", "1", "-src"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-b", "1", "-rg", "boot", img}, 137, -1, nullptr, "Unsupported command line option 'boot'!"},
        {{"-b", "1", "-rg", "nvram", img}, 36, -1, nullptr, "Unknown flash update region!"},
        {{"-b", "1", "-rg", "all", img}, 0, -1, [] { return bUpdateOptionROM == 1; }, nullptr},
        {{"-b", "1", img, "-gnvl", gnvl}, 0, -1,
         [&] { return bUpdateGlobalNVRAM == 1 && gnvl == g_FlashVersionCfgFileName && file_is(img); }, nullptr},
        // The slash form is the bare word.
        {{"-b", "1", img, "/gnvl", gnvl}, 0, -1, [] { return bUpdateGlobalNVRAM == 1; }, nullptr},
        {{"-b", "1", img, "-gnvl", none}, 1, -1, nullptr,
         ("Unable to open file '" + none + "' for reading!").c_str()},
        {{"-b", "1", "--activate", "1", img}, 0, -1,
         [&] { return req()->ActivateFw == 1 && file_is(img) && bUpdateOptionROM == 1; }, nullptr},
        {{"-b", "1", "-act", "2", img}, 135, -1, nullptr, "Unsupported command line option '-act'!"},
        {{"-b", "1", "-x1", "1", img}, 135, -1, nullptr, "Unsupported command line option '-x1'!"},
        {{"-b", "1", "a", "b", "c", "d"}, 135, -1, nullptr, kUnsupported},
        {{"-b", "1"}, 134, -1, nullptr, "Option requires additional input(s)!"},
    });
    prefs("node.hba.utility.bootupdate.enable=1\nnode.hba.utility.fwupdate.enable=1\n");
    expect_cases({
        {{"-b", "1", "-rg", "boot", img}, 0, -1, [] { return req()->Region == 7; }, nullptr},
        {{"-b", "1", "-rg", "boot", big}, 31, -1, nullptr,
         (big + " is not an acceptable flash boot code file, wrong size and wrong file for this specific adapter!")
             .c_str()},
        {{"-b", "1", "-rg", "fw", big}, 30, -1, nullptr,
         (big + " is not an acceptable flash FW file, wrong size and wrong file for this specific adapter!").c_str()},
    });
}

TEST_F(FlashCommands, TablesAndEdc)
{
    expect_cases({{{"-u", "1", "/tmp/t"}, 0, 7, [] { return bOptRomFwPreloadParams == 0 && bOptionEnable == 0; },
                   nullptr}});
    EXPECT_EQ(0u, run({"-u", "1", "/tmp/t"}));
    EXPECT_EQ(std::vector<std::string>{"Option is currently disabled!"}, lines());
    prefs("node.hba.utility.fwtable.enable=1\nnode.hba.utility.edc.enable=1\n");
    expect_cases({
        {{"-u", "1", "/tmp/t.bin"}, 0, 7, [] { return bOptRomFwPreloadParams == 1 && file_is("/tmp/t.bin"); },
         nullptr},
        {{"-u", "1", "/version"}, 0, 50, nullptr, nullptr},
        {{"-u", "1", "save", "/tmp/t.bin"}, 0, 6, [] { return file_is("/tmp/t.dat"); }, nullptr},
        {{"-u", "1", "debug", "/tmp/run.d/t"}, 0, 999, [] { return file_is("/tmp/run.d/t.dat"); }, nullptr},
        {{"-u", "1", "load", "/tmp/t"}, 137, -1, nullptr, "Unsupported command line option!"},
        {{"-u", "1", "a", "b", "c"}, 135, -1, nullptr, "Unsupported command line option!"},
        {{"-u", "1"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-sp", "1", "save", "/tmp/s"}, 0, 5,
         [] { return bOptRomSerdesParams == 1 && file_is("/tmp/s.dat") && req()->Region == 0x2B; }, nullptr},
        {{"-sp", "1", "/version"}, 0, 49, nullptr, nullptr},
        {{"-sp", "1", "debug", "/tmp/s"}, 137, -1, nullptr, "Unsupported command line option!"},
        {{"-pcl", "1", "/tmp/p.dat"}, 0, 137, [] { return bPepCfg == 1; }, nullptr},
        {{"-pcl", "1", "save", "/tmp/p"}, 0, 138, [] { return file_is("/tmp/p.dat"); }, nullptr},
        {{"-pcl", "1", "/version"}, 0, 135, nullptr, nullptr},
        {{"-pcl", "all", "save", "/tmp/p"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
        {{"-sfp", "1", "--devaddr", "0xA2"}, 0, -1,
         [] { return bFirmwareOptionSFP == 1 && GetUserEdcInputs()->DeviceAddress == 0xA2; }, nullptr},
        {{"-sfp", "1", "--devaddr", "0xA4"}, 0xFFFFFFFFu, -1, nullptr, "Device Address must be 0xA0 or 0xA2!"},
        {{"-sfp", "1"}, 134, -1, nullptr, "Option requires additional input(s)!"},
    });
}

TEST_F(FlashCommands, VersionsAndDumps)
{
    const char *kUnsupported = "Unsupported command line option!";
    expect_cases({
        {{"-mbiv", "1"}, 0, 47, [] { return bGetMBIVesionInfo == 1; }, nullptr},
        {{"-mbiv", "1", "--nvrsec"}, 0, 188, nullptr, nullptr},
        {{"-mbiv", "1", "/nvrsec"}, 0, 48, [] { return file_is("/nvrsec"); }, nullptr},
        {{"-mbiv", "1", "/mbi"}, 0, 46, nullptr, nullptr},
        {{"-mbiv", "1", "--pegtune"}, 0, 218, nullptr, nullptr},
        {{"-mbiv", "1", "/tmp/image.bin"}, 0, 48, [] { return file_is("/tmp/image.bin"); }, nullptr},
        {{"-mbiv", "1", "/chk", "/tmp/i"}, 0, 157, [] { return file_is("/tmp/i"); }, nullptr},
        {{"-mbiv", "1", "--sc", "/tmp/i"}, 0, 161, nullptr, nullptr},
        {{"-mbiv", "1", "--nosuch", "/tmp/i"}, 0, -1, [] { return FileName[0] == '\0'; }, nullptr},
        {{"-mbiv", "1", "a", "b", "c"}, 135, -1, nullptr, kUnsupported},
        {{"-mbiv"}, 135, -1, nullptr, kUnsupported},
        {{"-mbiv", "all"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
        {{"-fwdump", "1", "/tmp/d.gz"}, 0, 43, [] { return bGetFwDump == 1 && file_is("/tmp/d.gz"); }, nullptr},
        {{"-fwdump", "1", "/tmp/d.GZ"}, 0, 43, [] { return file_is("/tmp/d.GZ"); }, nullptr},
        {{"-fwdump", "1", "/tmp/d"}, 0, 43, [] { return file_is("/tmp/d.gz"); }, nullptr},
        {{"-fwdump", "1", "/tmp/d.bin"}, 0, 43, [] { return file_is("/tmp/d.bin.gz"); }, nullptr},
        {{"-fwdump", "1", "/tmp/x.gz/d"}, 0, 43, [] { return file_is("/tmp/x.gz/d.gz"); }, nullptr},
        {{"-fwdump", "1", "/tmp/d", "--type", "txt"}, 0, 44, [] { return file_is("/tmp/d"); }, nullptr},
        {{"-fwdump", "1", "/tmp/d", "/type", "0"}, 0, 43, nullptr, nullptr},
        {{"-fwdump", "1", "/tmp/d", "--type", "xml"}, 135, -1, nullptr, "Unsupported command line option '/tmp/d'!"},
        {{"-fwdump", "all", "/tmp/d"}, 135, -1, nullptr, "Unsupported command line option '/tmp/d'!"},
        {{"-fwdump", "1", "/tmp/d", "x"}, 135, -1, nullptr, "Unsupported command line option '/tmp/d'!"},
        {{"-fwdump", "1"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-trace", "1", "/tmp/t"}, 0, 149, [] { return bGetFCETrace == 1 && file_is("/tmp/t"); }, nullptr},
        {{"/fcetrace", "all", "/tmp/t"}, 135, -1, nullptr, "Unsupported command line option '/tmp/t'!"},
        {{"-fcetrace", "1", "/tmp/t", "x"}, 135, -1, nullptr, "Unsupported command line option '/tmp/t'!"},
        {{"-mpidump", "1", "--trigger"}, 0, 216, [] { return bMpiFw == 1; }, nullptr},
        {{"-mpidump", "1", "/save", "/tmp/m"}, 0, 217, [] { return file_is("/tmp/m"); }, nullptr},
        {{"-mpidump", "1", "--save"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-mpidump", "1", "dump"}, 135, -1, nullptr, "Unsupported command line option 'dump'!"},
        {{"-mpidump", "q", "--trigger"}, 135, -1, nullptr, "Unsupported command line option '--trigger'!"},
        {{"-mpidump"}, 134, -1, nullptr, "Option requires additional input(s)!"},
    });
}

} // namespace
