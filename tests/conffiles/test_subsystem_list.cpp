// The adapter subsystem-id list read from small properties files, the
// encryption-capable test, Blowfish and the hex-text routines.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "compat_double.h"
#include "scratch_dir.h"
#include "test_util.h"

namespace {

// Writes the text as adapters.properties and returns the list built from it. The caller owns that
// list and must hand it to DeleteSubSystemIDList.
SubSystemIDEntry *list_from(const ScratchDir &dir, const std::string &text)
{
    std::string path = dir.file("adapters.properties");
    // Binary mode keeps the newlines exactly as given. The unnamed stream is destroyed at the end
    // of this statement, so the text is written out and the file closed before the builder opens
    // it.
    std::ofstream(path, std::ios::binary) << text;
    return BuildSubSystemListFromFile(path.c_str());
}

struct ListCase {
    const char *name;
    const char *text;
    // A count of 1 therefore means that no line of the file was taken up.
    uint32_t count; // entries, the empty first one included
    uint16_t ssdid, ssvid;
    const char *description; // of the hit, null for none
    bool supported;
};

// Neighbouring commas act as one separator: "0x5678,0x1234,,Board A,TRUE" yields four fields, one
// short of the five a line needs, so the count stays 1. Ids are compared as text: a search for
// 0x00AB finds neither "0x00ab" nor "AB", although both lines are stored and the count is 3.
const ListCase kListCases[] = {
    {"comments only", "# ids, chip, description, supported\n\n# more\n", 1, 0x5678, 0x1234, nullptr, false},
    {"device id first", "0x5678,0x1234,C1,Board A,TRUE\n", 2, 0x5678, 0x1234, "Board A", true},
    {"ids the other way round", "0x5678,0x1234,C1,Board A,TRUE\n", 2, 0x1234, 0x5678, nullptr, false},
    {"a run of commas leaves four fields", "0x5678,0x1234,,Board A,TRUE\n", 1, 0x5678, 0x1234, nullptr, false},
    {"TRUE with its newline", "0x5678,0x1234,C1,Board A,TRUE\n", 2, 0x5678, 0x1234, "Board A", true},
    {"NOT TRUE counts", "0x5678,0x1234,C1,Board A,NOT TRUE\n", 2, 0x5678, 0x1234, "Board A", true},
    {"true in lower case does not", "0x5678,0x1234,C1,Board A,true\n", 2, 0x5678, 0x1234, "Board A", false},
    {"first of two lines wins", "0x5678,0x1234,C1,First,FALSE\n0x5678,0x1234,C1,Second,TRUE\n", 3, 0x5678, 0x1234,
     "First", false},
    {"ids match as upper-case text", "0x00ab,0x1234,C1,Lower,TRUE\nAB,0x1234,C1,Bare,TRUE\n", 3, 0x00AB, 0x1234,
     nullptr, false},
    {"three commas are passed over", "0x5678,0x1234,C1,Board A\n", 1, 0x5678, 0x1234, nullptr, false},
    {"fields keep their blanks", "0x5678,0x1234,C1, Board A ,TRUE,X,Y\n", 2, 0x5678, 0x1234, " Board A ", true},
};

} // namespace

TEST(SubSystemList, PropertiesFileCases)
{
    for (const ListCase &c : kListCases) {
        ScratchDir dir("conffiles_tests");
        Captured got;
        SubSystemIDEntry *list = nullptr;
        got = capture([&] { list = list_from(dir, c.text); });
        // A file of nothing but comments still gives a list, holding just the empty first entry.
        // The assert stops the test before the checks below would go through a null pointer.
        ASSERT_NE(nullptr, list) << c.name;
        EXPECT_STREQ("", list->SubSystemDeviceId) << c.name; // the empty first entry
        EXPECT_EQ(c.count, CountSubSystemID(list)) << c.name;
        SubSystemIDEntry *hit = nullptr;
        capture([&] { hit = FindSubSystemInSubSystemList(list, c.ssdid, c.ssvid); });
        if (c.description == nullptr) {
            EXPECT_EQ(nullptr, hit) << c.name;
        } else {
            ASSERT_NE(nullptr, hit) << c.name;
            EXPECT_STREQ(c.description, hit->Description) << c.name;
            // The last field of a line keeps its newline, as in "TRUE\n", so a test for equality
            // would miss it. The substring search also accepts "NOT TRUE" and is case-sensitive.
            EXPECT_EQ(c.supported, strstr(hit->Supported, "TRUE") != nullptr) << c.name;
        }
        // Takes the address of the pointer because it frees the entries and also sets the caller's
        // pointer to null.
        DeleteSubSystemIDList(&list);
        EXPECT_EQ(nullptr, list);
    }
}

TEST(SubSystemList, SkippedLineIsLoggedWithItsNumberAndFieldsAreCut)
{
    ScratchDir dir("conffiles_tests");
    std::string longdesc(200, 'd');
    SubSystemIDEntry *list = nullptr;
    Captured got = capture([&] {
        list = list_from(dir, "# heading\n0x0001,0x0002,,Four fields,TRUE\n0x0003,0x0004,CHIPNAMELONG," + longdesc +
                                  ",TRUE\n");
    });
    EXPECT_NE(std::string::npos, got.out.find("BuildSubSystemListFromFile: Failed to build adapter subsystem list from "
                                              "file " +
                                              dir.file("adapters.properties") + " line 2!"))
        << got.out;
    // The empty first entry plus the third line of the file. This has to hold before list->Next is
    // used below.
    ASSERT_EQ(2u, CountSubSystemID(list));
    const SubSystemIDEntry *e = list->Next;
    EXPECT_EQ(127u, strlen(e->Description));
    EXPECT_STREQ("CHIPNAMEL", e->ChipName);
    // The line ends after its fifth field, so the two optional flags take the default text
    // "FALSE".
    EXPECT_STREQ("FALSE", e->Flag6);
    EXPECT_STREQ("FALSE", e->Flag7);
    DeleteSubSystemIDList(&list);
}

// A long description is one entry, cut to 127 characters; a line whose
// fourth comma lies past its first 255 characters takes no part.
TEST(SubSystemList, LongDescriptionsAreCutNotSplit)
{
    // The text before the description is 17 characters long. With 237 more the fourth comma is
    // character 255 and the line is stored; with 238 it is character 256 and the line is passed
    // over, which leaves just the empty first entry.
    const struct {
        size_t length;
        uint32_t count;
        size_t kept;
    } cases[] = {{127, 2, 127}, {128, 2, 127}, {237, 2, 127}, {238, 1, 0}, {3000, 1, 0}};
    for (const auto &c : cases) {
        ScratchDir dir("conffiles_tests");
        SubSystemIDEntry *list = nullptr;
        capture([&] { list = list_from(dir, "0x5678,0x1234,C1," + std::string(c.length, 'd') + ",TRUE\n"); });
        ASSERT_NE(nullptr, list) << c.length;
        EXPECT_EQ(c.count, CountSubSystemID(list)) << c.length;
        // Starts after the empty first entry, so the loop body does not run for the rows with a
        // count of 1 and their kept value of 0 is not compared.
        for (const SubSystemIDEntry *e = list->Next; e != nullptr; e = e->Next) {
            EXPECT_EQ(c.kept, strlen(e->Description)) << c.length;
            // The field behind the long description arrives whole, newline included, even where it
            // lies past character 255 of the line.
            EXPECT_STREQ("TRUE\n", e->Supported) << c.length;
        }
        DeleteSubSystemIDList(&list);
    }
}

// A file that can't be opened gives null, unlike a readable file without usable lines, which gives
// a list with one empty entry. Counting a null list is allowed and yields 0.
TEST(SubSystemList, MissingFileGivesNoList)
{
    Captured got = capture([] { EXPECT_EQ(nullptr, BuildSubSystemListFromFile("/nonexistent/adapters.properties")); });
    EXPECT_NE(std::string::npos, got.out.find("Cannot open the adapter properties file /nonexistent/adapters.properties !"));
    EXPECT_EQ(0u, CountSubSystemID(nullptr));
}

// Called directly, the routine wants six fields and returns 0 with a message for five, whereas the
// file reader takes lines of five. Fields after the seventh are ignored: "extra" does not disturb
// F6 and F7.
TEST(SubSystemList, PopulateNeedsSixFields)
{
    SubSystemIDEntry e{};
    // The sizes passed below come from sizeof and so include the terminating zero.
    char five[] = "0x1,0x2,C,D,TRUE";
    char seven[] = "0x1,0x2,C,D,TRUE,F6,F7,extra";
    Captured got = capture([&] { EXPECT_EQ(0u, PopulateSubSystemData(&e, five, sizeof(five))); });
    EXPECT_NE(std::string::npos, got.out.find("PopulateSubSystemData: Failed to build adapter subsystem entry!"));
    EXPECT_EQ(1u, PopulateSubSystemData(&e, seven, sizeof(seven)));
    EXPECT_STREQ("F6", e.Flag6);
    EXPECT_STREQ("F7", e.Flag7);
    EXPECT_EQ(0u, PopulateSubSystemData(nullptr, seven, 0));
}

TEST(SubSystemList, EncipheredFileReadsTheSameLines)
{
    ScratchDir dir("conffiles_tests");
    const uint8_t key[] = {'k', 'e', 'y', '-', '4', '2'};
    std::string plain = "0x2A01,0xF5C1,F1,Encrypting,TRUE,FALSE\n0x2A02,0xF5C1,F1,Second,FALSE,TRUE,X\n";
    // Rounds the length up to whole 8-byte cipher blocks, since a partial block would not be
    // enciphered. The two lines are 76 bytes, (76 + 7) & ~7 is 80, and the last four bytes become
    // zeros, which must not turn into an entry of their own.
    plain.resize((plain.size() + 7) & ~size_t(7), '\0');
    BlowfishState s;
    BlowfishInit(&s, key, sizeof(key));
    std::string cipher(plain.size(), '\0');
    BlowfishEncryptBuffer(&s, reinterpret_cast<uint8_t *>(&cipher[0]), reinterpret_cast<const uint8_t *>(plain.data()),
                          (uint32_t)plain.size());
    std::ofstream(dir.file("enc.properties"), std::ios::binary) << cipher;
    SubSystemIDEntry *list = nullptr;
    capture([&] { list = BuildSubSystemListFromEncryptedFile(dir.file("enc.properties").c_str(), key, sizeof(key)); });
    // The empty first entry and the two lines; the zero padding adds nothing.
    ASSERT_EQ(3u, CountSubSystemID(list));
    EXPECT_STREQ("Second", list->Next->Next->Description);
    EXPECT_STREQ("X\n", list->Next->Next->Flag7);
    DeleteSubSystemIDList(&list);
    // A wrong key: the first line fails and no list is given.
    const uint8_t wrong[] = {'o', 't', 'h', 'e', 'r'};
    capture([&] { list = BuildSubSystemListFromEncryptedFile(dir.file("enc.properties").c_str(), wrong, 5); });
    EXPECT_EQ(nullptr, list);
}

// A result of 0 needs an existing file. A directory, a missing path and a null path each give -1.
TEST(SubSystemList, CheckConfigFile)
{
    ScratchDir dir("conffiles_tests");
    std::ofstream(dir.file("f")) << "x";
    EXPECT_EQ(0, CoreCheckConfigFile(dir.file("f").c_str()));
    EXPECT_EQ(-1, CoreCheckConfigFile(dir.path().c_str()));
    EXPECT_EQ(-1, CoreCheckConfigFile(dir.file("none").c_str()));
    EXPECT_EQ(-1, CoreCheckConfigFile(nullptr));
}

TEST(Encryption, TheFixedIdSets)
{
    // The vendor id comes first here, the reverse of ListCase. The two ids are judged as a pair:
    // kEncryptionSubsysMaker[0] gives 1 under ZASTREL_PCI_VENDOR_ID but 0 under ZSSVID_IBM or
    // ZSSVID_HP.
    struct Case {
        uint16_t ssvid, ssdid;
        uint32_t want;
    } cases[] = {
        {ZASTREL_PCI_VENDOR_ID, zastrel::kEncryptionSubsysMaker[0], 1},
        {ZASTREL_PCI_VENDOR_ID, zastrel::kEncryptionSubsysMaker[8], 1},
        {ZSSVID_IBM, zastrel::kEncryptionSubsysIbm[1], 1},
        {ZSSVID_IBM, zastrel::kEncryptionSubsysMaker[0], 0},
        {ZASTREL_PCI_VENDOR_ID, zastrel::kEncryptionSubsysIbm[0], 0},
        {ZSSVID_HP, zastrel::kEncryptionSubsysMaker[0], 0},
        {ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 0},
    };
    for (const Case &c : cases) {
        CoreDevice d{};
        d.DeviceChipProperty.SubVendorId = c.ssvid;
        d.DeviceChipProperty.SubSystemId = c.ssdid;
        // Starts at 2, which no row expects, so a value that was never assigned can't pass for a
        // result.
        uint32_t got = 2;
        capture([&] { got = CoreIsAdapterWithEncryption(&d); });
        EXPECT_EQ(c.want, got) << std::hex << c.ssvid << " " << c.ssdid;
    }
    EXPECT_EQ(0u, CoreIsAdapterWithEncryption(nullptr));
}

TEST(Blowfish, PublishedVectors)
{
    struct Vector {
        uint8_t key[8];
        uint8_t plain[8];
        uint8_t cipher[8];
    } vectors[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0x4E, 0xF9, 0x97, 0x45, 0x61, 0x98, 0xDD, 0x78}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0x51, 0x86, 0x6F, 0xD5, 0xB8, 0x5E, 0xCB, 0x8A}},
        {{0x30, 0, 0, 0, 0, 0, 0, 0}, {0x10, 0, 0, 0, 0, 0, 0, 0x01}, {0x7D, 0x85, 0x6F, 0x9A, 0x61, 0x30, 0x63, 0xF2}},
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
         {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11},
         {0x61, 0xF9, 0xC3, 0x80, 0x22, 0x81, 0xB0, 0x96}},
    };
    // Encryption is compared with the table, then its output is decrypted with the same state. One
    // BlowfishInit thus serves both directions, and using the state for one must not change it for
    // the other.
    for (const Vector &v : vectors) {
        BlowfishState s;
        BlowfishInit(&s, v.key, 8);
        uint8_t out[8], back[8];
        BlowfishEncryptBlock(&s, out, 0, v.plain, 0);
        EXPECT_EQ(0, memcmp(out, v.cipher, 8));
        BlowfishDecryptBlock(&s, back, 0, out, 0);
        EXPECT_EQ(0, memcmp(back, v.plain, 8));
    }
}

// The return value is the number of bytes processed: 13 bytes of input give 8 and 7 bytes give 0,
// with no padding added.
TEST(Blowfish, BuffersHandleWholeBlocksOnly)
{
    BlowfishState s;
    const uint8_t key[] = {1, 2, 3};
    BlowfishInit(&s, key, 3);
    uint8_t in[13], out[13];
    memset(in, 0x41, sizeof(in));
    memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(8u, BlowfishEncryptBuffer(&s, out, in, 13));
    EXPECT_EQ(0xEE, out[8]); // past the last whole block: untouched
    EXPECT_EQ(0u, BlowfishEncryptBuffer(&s, out, in, 7));
    uint8_t back[8];
    // Decrypts the block written by the first call, so this also shows that the 7-byte call left
    // the output alone.
    EXPECT_EQ(8u, BlowfishDecryptBuffer(&s, back, out, 8));
    EXPECT_EQ(0, memcmp(back, in, 8));
}

// Text is padded to whole 8-byte blocks and each byte becomes two digits: 8 characters give 16
// digits, 9 take two blocks and give 32, and a single character gives 16.
TEST(HexText, LengthsAndRoundTrip)
{
    struct Case {
        const char *text;
        size_t digits;
    } cases[] = {{"ABCDEFGH", 16}, {"ABCDEFGHI", 32}, {"x", 16}};
    for (const Case &c : cases) {
        char hex[80];
        // Filled with a non-zero letter so that strlen is right only if the routine writes the
        // terminating zero itself.
        memset(hex, 'z', sizeof(hex));
        ASSERT_EQ(0, CoreEncryptHexBuffer(hex, c.text)) << c.text;
        EXPECT_EQ(c.digits, strlen(hex)) << c.text;
        uint8_t plain[40] = {0};
        ASSERT_EQ(0, CoreDecryptHexBuffer(plain, sizeof(plain), hex, (uint16_t)strlen(hex)));
        // Compares the length of the text and no more, because the decrypted block can be longer
        // than the text.
        EXPECT_EQ(0, memcmp(plain, c.text, strlen(c.text))) << c.text;
        // A buffer too short for the bytes is refused and left alone.
        uint8_t small[4] = {9, 9, 9, 9};
        EXPECT_EQ(-1, CoreDecryptHexBuffer(small, sizeof(small), hex, (uint16_t)strlen(hex)));
        EXPECT_EQ(9, small[0]);
    }
    // Empty and null text are both refused with -1.
    char out[8];
    EXPECT_EQ(-1, CoreEncryptHexBuffer(out, ""));
    EXPECT_EQ(-1, CoreEncryptHexBuffer(out, nullptr));
}

TEST(HexText, EncodedStringsAndBytes)
{
    uint8_t b[4] = {0};
    EXPECT_EQ(2, ConvertEncodedStringToByteArray(b, sizeof(b), "0aff"));
    EXPECT_EQ(0x0A, b[0]);
    EXPECT_EQ(0xFF, b[1]);
    EXPECT_EQ(2, ConvertEncodedStringToByteArray(b, sizeof(b), "123"));
    EXPECT_EQ(0x12, b[0]);
    EXPECT_EQ(0x03, b[1]); // the odd digit is a pair of its own
    // Four digits make two bytes, which do not fit a target of one.
    EXPECT_EQ(-1, ConvertEncodedStringToByteArray(b, 1, "0aff"));
    // Two digits for each of the four bytes plus the terminating zero make 9. The zero byte in the
    // input must come out as "00" and not end the text.
    char text[9];
    const uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x5C};
    ConvertByteArrayToEncodedString(text, bytes, 4);
    EXPECT_STREQ("0aff005c", text);
}
