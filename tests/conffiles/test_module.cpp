// The option tables of the driver configuration module: finding, checking
// and reading them, and a save writing a new OPTIONS text through a copy.
#include "fo_fixture.h"
#include "module_builder.h"

namespace {

// Works on a module file under the test's own root: put() writes one where module_path() places
// it, and module() reads the same file back, so a test can compare its bytes before and after a
// save.
class Module : public FoTest {
  protected:
    std::string path(const char *driver = "xovafca") const { return module_path(dir_.path(), driver); }
    void put(const std::string &image, const char *driver = "xovafca") const
    {
        std::filesystem::create_directories(std::filesystem::path(path(driver)).parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the code under test opens the file.
        std::ofstream(path(driver), std::ios::binary) << image;
    }
    std::string module(const char *driver = "xovafca") const { return read_file(path(driver)); }
};

} // namespace

TEST_F(Module, OptionsTextAcrossAChunkBoundary)
{
    // lead places the table in the image: 3002176 - 8 leaves 8 bytes of it in the first chunk and
    // the rest in the second, and 3002176 + 50 starts it after the boundary. A reader that
    // searched each chunk alone would miss the middle case.
    struct Case {
        const char *name;
        size_t lead;
    } cases[] = {{"at the start", 0}, {"header straddling the first chunk", 3002176 - 8},
                 {"in the second chunk", 3002176 + 50}};
    for (const Case &c : cases) {
        ModuleTable t;
        t.Options = "scsi-xova0-adapter-port=2100000af5c10001\\;\n";
        put(module_image(t, c.lead));
        std::string text;
        Captured got = capture([&] { EXPECT_EQ(0u, xovapi_get_opt_vals("xovafca", &text)) << c.name; });
        EXPECT_EQ(t.Options, text) << c.name << got.err;
    }
}

TEST_F(Module, RefusedTables)
{
    struct Case {
        const char *name;
        // A function rather than a string, so each image is built only when its row runs.
        std::function<std::string()> image;
        const char *message;
    } cases[] = {
        {"bad value magic",
         [] {
             ModuleTable t;
             t.BadValueMagic = "\x07<cOnFiG\x07VALUE>\x07";
             return module_image(t);
         },
         "Bad table magic value"},
        {"no end entry",
         [] {
             std::string img = option_table(ModuleTable());
             // Cuts the closing 32 bytes off the table. The 40 zero bytes added below cover that
             // gap, so the reader finds a wrong entry there and not the end of the file.
             img.resize(img.size() - 32);
             return std::string(10, 'x') + img + std::string(40, '\0');
         },
         "Bad end of table"},
        {"entry past the file's end",
         [] {
             std::string img = std::string(10, 'x') + option_table(ModuleTable());
             // Offset 90 is 80 bytes into the table, since 10 filler bytes come first. The value
             // written there lies far past the end of so small an image.
             put_le32(img, 10 + 64 + 16, 0x7FFFFFF0);
             return img;
         },
         "Bad next value or variable in table"},
    };
    for (const Case &c : cases) {
        put(c.image());
        // A refused read must leave the caller's string alone, so it starts with a marker that is
        // checked after the call.
        std::string text = "kept";
        Captured got = capture([&] { EXPECT_EQ(1u, xovapi_get_opt_vals("xovafca", &text)) << c.name; });
        EXPECT_NE(std::string::npos, got.err.find(path() + ": " + c.message)) << c.name << ": " << got.err;
        EXPECT_EQ("kept", text) << c.name;
    }
    // No table at all.
    put(std::string(5000, 'x'));
    // Finding no table also answers 1, but the message goes to standard output and carries no
    // path, unlike the refusals above.
    Captured got = capture([&] { EXPECT_EQ(1u, xovapi_get_opt_vals("xovafca", nullptr)); });
    EXPECT_EQ("No configuration tables are present\n", got.out);
}

TEST_F(Module, WritingTheTextIntoTheTable)
{
    ModuleTable t;
    t.Options = "old";
    std::string before = module_image(t);
    put(before);
    // The text the save was given, whatever the store file held.
    write("etc/xovafca.conf", "other\n");
    ASSERT_EQ(0u, fo_save_new_form("xovafca", "scsi-xova1-adapter-port=2100000af5c10002\\;\n"));
    EXPECT_EQ("scsi-xova1-adapter-port=2100000af5c10002\\;\n", file("etc/xovafca.conf"));
    std::string after = module();
    // The new text goes into room the table already has, so the module keeps its length. The
    // comparison of the last 64 bytes below relies on that.
    ASSERT_EQ(before.size(), after.size());
    std::string text;
    ASSERT_EQ(0u, xovapi_get_opt_vals("xovafca", &text));
    EXPECT_EQ("scsi-xova1-adapter-port=2100000af5c10002\\;\n", text);
    // The other entries and the bytes around the table are kept.
    EXPECT_NE(std::string::npos, after.find("carried over"));
    EXPECT_EQ(before.substr(0, 100), after.substr(0, 100));
    EXPECT_EQ(before.substr(before.size() - 64), after.substr(after.size() - 64));
    // No copy is left beside it.
    size_t files = 0;
    // The save works through a copy in the module's folder; a single regular file there means the
    // copy took the module's place or was removed.
    for (const auto &e : std::filesystem::directory_iterator(std::filesystem::path(path()).parent_path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(1u, files);
}

TEST_F(Module, FailedWritesLeaveTheModuleAlone)
{
    struct Case {
        const char *name;
        uint32_t room;
        std::string text;
        const char *message;
    } cases[] = {
        {"no room for the terminator", 8, "12345678", "Insufficient room in table for specified config values"},
        {"larger than the table", 8, std::string(4000, 'a'), "xova_opts: reduce conf file size"},
    };
    for (const Case &c : cases) {
        ModuleTable t;
        t.Options = "old";
        t.OptionsRoom = c.room;
        std::string before = module_image(t);
        put(before);
        Captured got = capture([&] { EXPECT_EQ(0x20000078u, fo_save_new_form("xovafca", c.text)) << c.name; });
        EXPECT_NE(std::string::npos, got.err.find(c.message)) << c.name << ": " << got.err;
        EXPECT_EQ(before, module()) << c.name;
        EXPECT_FALSE(exists("etc/xovafca.conf")) << c.name; // refused before anything is written
    }
    // Exactly the table's size fits only when the terminator still fits in
    // the OPTIONS entry: here it does not.
    ModuleTable t;
    t.OptionsRoom = 8;
    std::string table = option_table(t);
    put(module_image(t));
    // The text is far over the entry's room of 8 but 32 bytes shorter than the whole table, so it
    // must get the message about room and not the one about the file's size.
    Captured got =
        capture([&] { EXPECT_EQ(0x20000078u, fo_save_new_form("xovafca", std::string(table.size() - 32, 'b'))); });
    EXPECT_NE(std::string::npos, got.err.find("Insufficient room")) << got.err;
}

TEST_F(Module, ModuleWithoutTheDriversTableIsUnchangedAndSucceeds)
{
    ModuleTable t;
    // The table is looked up by the driver's name with _conf added, so this module holds none for
    // xovafca. That is reported on the error output, yet the save answers 0 and leaves the image
    // as it was.
    t.Name = "other_conf";
    std::string before = module_image(t);
    put(before);
    Captured got = capture([&] { EXPECT_EQ(0u, fo_save_new_form("xovafca", "x")); });
    EXPECT_EQ(path() + ": Configuration table \"xovafca_conf\" does not exist\n", got.err);
    EXPECT_EQ(before, module());
}

TEST_F(Module, PathRules)
{
    // xova2xxx keeps its module in a folder of its own; the others fall back
    // to the add-on folder.
    ModuleTable t;
    t.Name = "xova2xxx_conf";
    t.Options = "two";
    put(module_image(t), "xova2xxx");
    std::string text;
    EXPECT_EQ(0u, xovapi_get_opt_vals("xova2xxx", &text));
    EXPECT_EQ("two", text);
    ModuleTable b;
    b.Name = "xovafcb_conf";
    b.Options = "addon";
    // Built by hand because put() writes only where module_path() points, and this case needs the
    // module in the add-on folder alone.
    std::string addon = dir_.path() + "/lib/modules/" + kernel_release() + "/kernel/drivers/addon/xovafca/xovafcb_conf.o";
    std::filesystem::create_directories(std::filesystem::path(addon).parent_path());
    std::ofstream(addon, std::ios::binary) << module_image(b);
    // text still holds "two" from the read above, so the next check also shows that a successful
    // read replaces the old content.
    EXPECT_EQ(0u, xovapi_get_opt_vals("xovafcb", &text));
    EXPECT_EQ("addon", text);
    EXPECT_EQ(1u, xovapi_get_opt_vals("xovafca", &text)); // none there
}
