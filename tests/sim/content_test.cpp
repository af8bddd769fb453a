// Built contents that the library checks as an adapter's own: the VPD's
// read-only checksum, NVRAM images laid out from a definition file (the
// shipped default ones included), the NVMe boot parameter block.
#include "sim_test_util.h"

#include "flash_content.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

using namespace simtest;
using nlohmann::json;

namespace {

uint32_t le32(const std::vector<uint8_t> &b, size_t at)
{
    return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}

uint32_t word_sum(const std::vector<uint8_t> &b)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= b.size(); i += 4)
        sum += le32(b, i);
    return sum;
}

// The field of NVRAM parameter layout: `bits` wide from bit `low` of the
// little-endian word at `offset`.
uint32_t field(const std::vector<uint8_t> &b, size_t offset, unsigned low, unsigned bits)
{
    uint32_t w = le32(b, offset) >> low;
    return bits == 32 ? w : w & ((1u << bits) - 1);
}

} // namespace

TEST(SimContent, VpdChecksumCoversTheReadOnlyLength)
{
    json item = {{"kind", "vpd"},
                 {"id", "ZF3202 32G"},
                 {"keywords", json::array({json::array({"PN", "ZF3202-32G"}), json::array({"SN", "ZFA2231K0193"})})}};
    std::vector<uint8_t> v = xovsim::build_content(item);
    ASSERT_EQ(v.size(), 512u);
    size_t ro = 3 + 10;
    ASSERT_EQ(v[ro], 0x90);
    size_t len = v[ro + 1] | (v[ro + 2] << 8);
    // PN (3 + 10), SN (3 + 12), RV (3 + 1).
    EXPECT_EQ(len, 13u + 15u + 4u);
    size_t rv = ro + 3 + len - 4;
    ASSERT_EQ(v[rv], 'R');
    ASSERT_EQ(v[rv + 1], 'V');
    uint8_t sum = 0;
    for (size_t i = 0; i <= rv + 3; i++)
        sum = (uint8_t)(sum + v[i]);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(v[rv + 4], 0x78);
}

TEST(SimContent, NvramFromADefinitionFile)
{
    TempDir tmp;
    write_file(tmp.file("def.dat"), "; packed from the least significant bit\r\n"
                                    "Signature [\"4\"]= \"KZP \"\r\n"
                                    "A [0-1]= 1\r\n"
                                    "B [0-1]= 0\r\n"
                                    "Option [0-7]= 5\r\n"
                                    "C [0-7]= 0\r\n"
                                    "short\r\n"
                                    "Ten chars\r\n"
                                    "Word [0-65535]= 4660\r\n"
                                    "Model [\"4\"]= \"ABC\"\r\n"
                                    "Rest [0-4294967295]= 7\r\n");
    json item = {{"kind", "nvram"}, {"size", 16}, {"definition", "def.dat"}, {"values", {{"C", 6}}}};
    std::vector<uint8_t> b = xovsim::build_content(item, tmp.path());
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "KZP ");
    // A in bit 0, B in bit 1, Option in bits 2-4, C (6 from "values") in 5-7.
    EXPECT_EQ(b[4], 0x01 | (5 << 2) | (6 << 5));
    EXPECT_EQ(b[5], 0x34);
    EXPECT_EQ(b[6], 0x12);
    // A text that is not its size long stays zeros; the last word is the checksum.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 7, b.begin() + 11), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(word_sum(b), 0u);

    item["definition"] = "missing.dat";
    EXPECT_THROW(xovsim::build_content(item, tmp.path()), std::runtime_error);
    write_file(tmp.file("long.dat"), "Too wide [0-4294967295]= 1\r\nToo wide [0-4294967295]= 1\r\n"
                                     "Too wide [0-4294967295]= 1\r\nToo wide [0-4294967295]= 1\r\n"
                                     "Too wide [0-4294967295]= 1\r\n");
    item["definition"] = "long.dat";
    EXPECT_THROW(xovsim::build_content(item, tmp.path()), std::runtime_error);
    // A text field wider than the whole address space runs past the image
    // too, rather than wrapping back into it.
    write_file(tmp.file("wide.dat"), "Signature [\"4\"]= \"KZP \"\r\n"
                                     "Huge text [\"18446744073709551615\"]= \"x\"\r\n");
    item["definition"] = "wide.dat";
    EXPECT_THROW(xovsim::build_content(item, tmp.path()), std::runtime_error);
}

// A file the description names relatively: beside the description first,
// then in the shipped data directory (XOV_SIM_DATA, by default the
// project's data/); an absolute name as it stands; a name found nowhere
// keeps the description's directory for the refusal.
TEST(SimContent, RelativeFileNamesBesideTheDescriptionThenInTheDataDirectory)
{
    TempDir desc, data;
    write_file(desc.file("both.dat"), "beside");
    write_file(data.file("both.dat"), "data");
    write_file(data.file("shipped.dat"), "data");
    std::filesystem::create_directory(data.file("folder.dat"));
    ASSERT_EQ(setenv("XOV_SIM_DATA", data.path().c_str(), 1), 0);
    const struct {
        std::string name;
        std::string found;
    } cases[] = {
        {"both.dat", desc.file("both.dat")},
        {"shipped.dat", data.file("shipped.dat")},
        {"missing.dat", desc.file("missing.dat")},
        {"folder.dat", desc.file("folder.dat")}, // not a file
        {data.file("both.dat"), data.file("both.dat")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(xovsim::resolve_file(c.name, desc.path()), c.found) << c.name;

    // The definition of an NVRAM content, the variable unset: the project's.
    unsetenv("XOV_SIM_DATA");
    json item = {{"kind", "nvram"}, {"definition", "default_nvramh6fc.dat"}};
    std::vector<uint8_t> b = xovsim::build_content(item, desc.path());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "KZP ");
    item["definition"] = "missing.dat";
    try {
        xovsim::build_content(item, desc.path());
        ADD_FAILURE() << "a missing definition was accepted";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find(desc.file("missing.dat")), std::string::npos) << e.what();
    }
}

// The shipped default definitions lay their fields where the NVRAM
// parameters of the library read them, with values a factory-fresh port has.
TEST(SimContent, ShippedDefaultDefinitionsMatchTheParameterLayout)
{
    const std::string data = std::string(FCM_FIXTURES) + "/../../data";
    for (const char *name : {"default_nvramh6fc.dat", "default_nvramm8fc.dat", "default_nvramm9fe.dat",
                             "default_nvramk1a.dat", "default_nvramk2.dat"}) {
        SCOPED_TRACE(name);
        json item = {{"kind", "nvram"}, {"definition", name}, {"ssvid", "0xF5C1"}, {"ssdid", "0x0B32"},
                     {"bytes", {{{"offset", "0x14"}, {"hex", "21 00 00 0a f5 c1 10 01"}}}}};
        std::vector<uint8_t> b = xovsim::build_content(item, data);
        ASSERT_EQ(b.size(), 512u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "KZP ");
        EXPECT_EQ(field(b, 0x0C, 0, 16), 2048u);        // frame size
        EXPECT_EQ(field(b, 0x24, 0, 8), 8u);            // login retry count
        EXPECT_EQ(field(b, 0x30, 4, 3), 2u);            // connection options
        EXPECT_EQ(field(b, 0x34, 13, 3), 2u);           // data rate
        EXPECT_EQ(field(b, 0x2C, 7, 1), 0u);            // D-Port off
        EXPECT_EQ(field(b, 0x100, 3, 1), 0u);           // no selectable boot
        for (size_t at : {0x114, 0x120, 0x12C, 0x138, 0x1A0, 0x1AC, 0x1B8, 0x1C4})
            EXPECT_EQ(le32(b, at) | le32(b, at + 4), 0u) << at; // no boot target
        EXPECT_EQ(field(b, 0x1F8, 0, 16), 0xF5C1u);
        EXPECT_EQ(field(b, 0x1F8, 16, 16), 0x0B32u);
        EXPECT_EQ(b[0x14], 0x21);
        EXPECT_EQ(word_sum(b), 0u);
    }
}

TEST(SimContent, NvmeBootBlock)
{
    json item = {{"kind", "nvme_boot"},
                 {"host_nqn", "nqn.2014-08.com.zastrel:nvme:host"},
                 {"host_id", "00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff"},
                 {"entries",
                  {{{"wwpn", "50:0a:f5:c1:00:00:c0:01"}, {"wwnn", "50:0a:f5:c1:00:00:c0:00"}, {"nsid", 1},
                    {"controller", 5}, {"enabled", true}, {"nqn", "nqn.2024-01.com.zastrel:subsys1"}}}}};
    std::vector<uint8_t> b = xovsim::build_content(item);
    ASSERT_EQ(b.size(), 2560u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ZNVM");
    EXPECT_EQ(le32(b, 4), 2u);
    EXPECT_EQ(le32(b, 8), 2560u);
    EXPECT_EQ(word_sum(b), 0u);
    EXPECT_EQ(b[16], 0x50);
    EXPECT_EQ(b[16 + 15], 0x00);
    EXPECT_EQ(le32(b, 16 + 16), 1u);
    EXPECT_EQ(b[16 + 20], 5);
    EXPECT_EQ(b[16 + 24], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[16 + 28])), "nqn.2024-01.com.zastrel:subsys1");
    EXPECT_EQ(le32(b, 16 + 284), 0u); // the second drive is empty
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[2288])), "nqn.2014-08.com.zastrel:nvme:host");
    EXPECT_EQ(b[2544], 0x00);
    EXPECT_EQ(b[2559], 0xff);
    item["bad_checksum"] = true;
    EXPECT_EQ(word_sum(xovsim::build_content(item)), 1u);
}
