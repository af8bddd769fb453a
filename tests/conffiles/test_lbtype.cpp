// Load-balancing keys of the failover store.
#include "fo_fixture.h"

namespace {

// The same name as bytes and as the 16 hex digits used in the store text; change both together.
const uint8_t kTarget[8] = {0x50, 0, 0, 0, 0, 0, 0, 0x01};
const char kTargetText[] = "5000000000000001";

class LbKeys : public FoTest {};

} // namespace

TEST_F(LbKeys, SetCases)
{
    // A token ends with a backslash and a semicolon. Keys are counted per type: type 12 with key 2
    // doesn't block key 2 of type 2. A token that changes its type stays at its place in the text,
    // and a final newline is dropped.
    struct Case {
        const char *name;
        std::string text;
        uint32_t type;
        std::string want;
    } cases[] = {
        {"type 0 drops the target's token", std::string("scsi-xova0-adapter-port=2100000af5c10001\\;scsi-lbtype-1-key0-tgtname=") +
                                                kTargetText + "\\;scsi-lbtype-1-key1-tgtname=5000000000000002\\;\n",
         0, "scsi-xova0-adapter-port=2100000af5c10001\\;scsi-lbtype-1-key1-tgtname=5000000000000002\\;"},
        {"new token takes the lowest free key",
         "scsi-lbtype-2-key0-tgtname=5000000000000002\\;scsi-lbtype-2-key1-tgtname=5000000000000003\\;"
         "scsi-lbtype-12-key2-tgtname=5000000000000004\\;\n",
         2,
         std::string("scsi-lbtype-2-key0-tgtname=5000000000000002\\;scsi-lbtype-2-key1-tgtname=5000000000000003\\;"
                     "scsi-lbtype-12-key2-tgtname=5000000000000004\\;scsi-lbtype-2-key2-tgtname=") +
             kTargetText + "\\;"},
        {"a changed type takes a free key of the new type",
         std::string("scsi-lbtype-1-key5-tgtname=") + kTargetText + "\\;scsi-lbtype-3-key0-tgtname=5000000000000002\\;\n",
         3, std::string("scsi-lbtype-3-key1-tgtname=") + kTargetText + "\\;scsi-lbtype-3-key0-tgtname=5000000000000002\\;"},
        {"the same type keeps its key", std::string("scsi-lbtype-1-key5-tgtname=") + kTargetText + "\\;\n", 1,
         std::string("scsi-lbtype-1-key5-tgtname=") + kTargetText + "\\;"},
        {"no text", "", 4, std::string("scsi-lbtype-4-key0-tgtname=") + kTargetText + "\\;"},
        {"the rest keeps its last character", std::string("scsi-lbtype-1-key0-tgtname=") + kTargetText + "\\;abc",
         0, "abc"},
    };
    for (const Case &c : cases) {
        // The call edits the string in place, so each row works on a copy.
        std::string text = c.text;
        ASSERT_EQ(0u, xovfoapi_set_lbtype(0, kTarget, c.type, &text)) << c.name;
        EXPECT_EQ(c.want, text) << c.name;
    }
    // A token without its key part is refused, and the text must come back unchanged.
    std::string bad = "scsi-lbtype-1-tgtname=5000000000000001\\;";
    EXPECT_EQ(0x20000078u, xovfoapi_set_lbtype(0, kTarget, 1, &bad));
    EXPECT_EQ("scsi-lbtype-1-tgtname=5000000000000001\\;", bad);
}

TEST_F(LbKeys, ReadingAndKeys)
{
    FoLbPolicy p{};
    std::string text = "scsi-xova0-adapter-port=2100000af5c10001\\;scsi-lbtype-12-key0-tgtname=5000000000000009\\;\n";
    // The return code is 0x20000075 although an entry was read; the entry count is what shows the
    // result.
    EXPECT_EQ(0x20000075u, xovfoapi_get_lbtype(0, &p, text, 256));
    ASSERT_EQ(1, p.EntryCount);
    EXPECT_EQ(12u, p.Entry[0].Type);
    EXPECT_EQ(0x09, p.Entry[0].NodeName[7]);
    // p still holds the entry of the first call, and a new read adds to it, so a limit of 1 leaves
    // no room.
    EXPECT_EQ(0x20000078u, xovfoapi_get_lbtype(0, &p, text, 1)); // full
    EXPECT_EQ(0x20000078u, xovfoapi_get_lbtype(0, &p, "scsi-lbtype-1-key0-tgtname", 256));

    std::string all;
    // Keys 0 to 255 of type 7 are all taken. The search then ends at 256 and still returns 0, so
    // only the key value and the printed line tell that none was free.
    for (int k = 0; k < 256; k++)
        all += "scsi-lbtype-7-key" + std::to_string(k) + "-tgtname=5000000000000001\\;";
    uint32_t key = 0;
    Captured got = capture([&] { EXPECT_EQ(0u, xovfoapi_get_lbtype_key(7, &key, all)); });
    EXPECT_EQ(256u, key);
    EXPECT_EQ("xovfoapi_get_lbtype_key: Exceeded max lb entries\n", got.out);
    EXPECT_EQ(0x20000078u, xovfoapi_get_lbtype_key(7, &key, "scsi-lbtype-7-k0-tgtname=1\\;"));
}

TEST_F(LbKeys, PolicyThroughTheStore)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    // Bit 0x8 selects the store form, and the handle must resolve to this same instance 0 for the
    // bit to be found.
    inst_entry(0).Features = 0x8;
    compat().InstRc = 0;
    compat().InstOut = 0;
    FoLbPolicy p{};
    // No configuration file: the get fails, the set starts from nothing;
    // without a module it is refused before any file is made.
    EXPECT_EQ(0x20000078u, ISDFoGetLBPolicy(1, 0, &p, 1));
    p.EntryCount = 1;
    memcpy(p.Entry[0].NodeName, kTarget, 8);
    p.Entry[0].Type = 2;
    capture([&] { EXPECT_EQ(0x20000078u, ISDFoSetLBPolicy(1, 0, &p, 1)); });
    EXPECT_FALSE(exists("etc/xovafca.conf"));
    // The set above made no file, so the test writes one itself, under the adapter's driver name,
    // for the get to read.
    write("etc/xovafca.conf", std::string("scsi-lbtype-5-key0-tgtname=") + kTargetText + "\\;\n");
    // A fresh record is needed because p already has an entry, which would count in the result.
    FoLbPolicy got{};
    EXPECT_EQ(0x20000075u, ISDFoGetLBPolicy(1, 0, &got, 1));
    EXPECT_EQ(1, got.EntryCount);
    EXPECT_EQ(5u, got.Entry[0].Type);
}
