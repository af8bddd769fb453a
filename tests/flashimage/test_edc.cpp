// EDC chip firmware: hex lines into 68-byte download records, the image
// check, the first-record check, and the download, version and status
// reads against the simulated chip, with the all-adapter loops.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <fcm/seams.h>

#include <fstream>
#include <sstream>

#include "cli/cli_parse.h"
#include "cli/state/option_state.h"
#include "flashimage/edc.h"
#include "sim_device_base.h"

// The access library's version text: this library's own is older than
// the EDC update needs, so the tests stand in a newer one while
// g_edcCapableLibrary is set.
bool g_edcCapableLibrary = true;

extern "C" SDStatus SDGetVersion(void *version)
{
    static auto real = reinterpret_cast<SDStatus (*)(void *)>(dlsym(RTLD_NEXT, "SDGetVersion"));
    SDStatus st = real(version);
    if (g_edcCapableLibrary && version != nullptr)
        memcpy(version, "v4.02 build30", sizeof("v4.02 build30"));
    return st;
}

namespace {

// One hex line: count, address, type 0, the data and its checksum.
std::string hex_line(uint16_t address, const std::vector<uint8_t> &data, int extra = 0)
{
    char part[16];
    snprintf(part, sizeof(part), ":%02X%04X00", (unsigned)data.size(), address);
    std::string out = part;
    unsigned sum = (unsigned)data.size() + (address >> 8) + (address & 0xFF);
    for (uint8_t b : data) {
        snprintf(part, sizeof(part), "%02X", b);
        out += part;
        sum += b;
    }
    snprintf(part, sizeof(part), "%02X", (unsigned)((0x100 - (sum & 0xFF) + extra) & 0xFF));
    return out + part + "\n";
}

std::vector<uint8_t> bytes(size_t n, uint8_t first)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (uint8_t)(first + i);
    return v;
}

uint8_t record_sum(const uint8_t *r)
{
    unsigned s = 0;
    for (int i = 1; i <= 66; i++)
        s += r[i];
    return (uint8_t)s;
}

class EdcRecords : public ::testing::Test {
protected:
    uint8_t rec[68];
    int32_t filled = 0, again = 0;
    void SetUp() override { memset(rec, 0xCC, sizeof(rec)); }
};

TEST_F(EdcRecords, TwoHalfLinesMakeOneRecord)
{
    ASSERT_EQ(0u, parseline(hex_line(0x1040, bytes(32, 0)).c_str(), rec, &filled, &again));
    EXPECT_EQ(35, filled);
    ASSERT_EQ(0u, parseline(hex_line(0x1060, bytes(32, 32)).c_str(), rec, &filled, &again));
    EXPECT_EQ(68, filled);
    EXPECT_EQ(0, again);
    EXPECT_EQ(6, rec[0]);
    EXPECT_EQ(0x1040 >> 14, rec[1]);
    EXPECT_EQ((0x1040 >> 6) & 0xFF, rec[2]);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(i, rec[3 + i]);
    EXPECT_EQ(record_sum(rec), rec[67]);
}

TEST_F(EdcRecords, ShortLineClosedByTheNextAddress)
{
    ASSERT_EQ(0u, parseline(hex_line(0xC000, bytes(16, 1)).c_str(), rec, &filled, &again));
    std::string next = hex_line(0x2000, bytes(16, 0x80));
    ASSERT_EQ(0u, parseline(next.c_str(), rec, &filled, &again));
    EXPECT_EQ(68, filled);
    EXPECT_EQ(1, again) << "the line is parsed again into the next record";
    EXPECT_EQ(3, rec[1]); // 0xC000 >> 14
    for (int i = 19; i < 67; i++)
        EXPECT_EQ(0xFF, rec[i]) << i;
    EXPECT_EQ(record_sum(rec), rec[67]);
    filled = 0;
    ASSERT_EQ(0u, parseline(next.c_str(), rec, &filled, &again));
    EXPECT_EQ(19, filled);
    EXPECT_EQ(0x80, rec[3]);
}

TEST_F(EdcRecords, LongLineFillsTheRecordAndDropsTheRest)
{
    ASSERT_EQ(0u, parseline(hex_line(0x0400, bytes(70, 0)).c_str(), rec, &filled, &again));
    EXPECT_EQ(68, filled);
    EXPECT_EQ(63, rec[66]);
    EXPECT_EQ(record_sum(rec), rec[67]);
}

TEST_F(EdcRecords, MalformedLinesAndChecksums)
{
    std::string good = hex_line(0x0400, bytes(4, 0));
    std::string more = good.substr(0, good.size() - 1) + "0\n";
    std::string fewer = good.substr(0, good.size() - 2) + "\n";
    std::string no_feed = good.substr(0, good.size() - 1) + "x";
    for (const std::string &l : {more, fewer, no_feed, std::string("0400\n"), std::string(":0")}) {
        filled = 0;
        EXPECT_EQ(430u, parseline(l.c_str(), rec, &filled, &again)) << l;
    }
    filled = 0;
    EXPECT_EQ(432u, parseline(hex_line(0x0400, bytes(4, 0), 1).c_str(), rec, &filled, &again));
}

TEST_F(EdcRecords, ImageCheck)
{
    std::vector<uint8_t> image(136, 0);
    for (size_t at = 0; at < image.size(); at += 68) {
        image[at] = 6;
        image[at + 5] = 9;
        image[at + 67] = record_sum(&image[at]);
    }
    EXPECT_EQ(0u, ValidateSFPBuffer(image.data(), 136));
    EXPECT_EQ(431u, ValidateSFPBuffer(image.data(), 0));
    EXPECT_EQ(431u, ValidateSFPBuffer(image.data(), 67));
    image[135] ^= 1; // the second record's checksum byte
    EXPECT_EQ(432u, ValidateSFPBuffer(image.data(), 136));
}

class Edc : public SimDeviceBase {
protected:
    static std::vector<std::string> &lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    static void sink(const char *line) { lines().push_back(line); }

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "edc";
        o.sleep_scale = "0";
        make_root(o);
        if (HasFatalFailure())
            return;
        use(fixture("edc-ports.json"));
        mkdir((dir_ + "/tmp").c_str(), 0700); // the temporary hex copy
        lines().clear();
        core_set_print_sinks(sink, sink);
        bXmlOutPut = 0;
    }

    void TearDown() override
    {
        core_set_print_sinks(nullptr, nullptr);
        FreeUserEdcInputs();
        free_devs();
        SimTestBase::TearDown();
    }

    static bool printed(const std::string &text)
    {
        for (const std::string &l : lines())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    // A hex file of n full records at 0x4000 on, with an end record.
    std::string hex_file(size_t records, const char *name = "fw.hex", bool dos = false)
    {
        std::string text;
        for (size_t i = 0; i < records; i++) {
            text += hex_line((uint16_t)(0x4000 + 64 * i), bytes(32, (uint8_t)i));
            text += hex_line((uint16_t)(0x4000 + 64 * i + 32), bytes(32, (uint8_t)(i + 100)));
        }
        text += ":00000001FF\n";
        if (dos) {
            std::string crlf;
            for (char c : text)
                crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            text = crlf;
        }
        std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    std::vector<std::string> chip_writes(uint64_t host = 0)
    {
        json s = state();
        std::vector<std::string> out;
        const json &p = s["ports"][std::to_string(host)];
        if (p.is_object() && p.contains("edc_writes"))
            for (const json &w : p["edc_writes"])
                out.push_back(w.get<std::string>());
        return out;
    }

    void with_edc(const std::function<void(json &)> &change)
    {
        json d = fixture("edc-ports.json");
        change(d["adapters"][0]["edc"]);
        use(d);
    }

    size_t temp_files()
    {
        size_t n = 0;
        DIR *d = opendir((dir_ + "/tmp").c_str());
        if (d == nullptr)
            return 0;
        while (struct dirent *e = readdir(d))
            if (strncmp(e->d_name, "fn", 2) == 0)
                n++;
        closedir(d);
        return n;
    }
};

TEST_F(Edc, FirstRecordCheck)
{
    std::string zero = dir_ + "/zero.hex", later = dir_ + "/later.hex";
    std::ofstream(zero) << hex_line(0, bytes(4, 0));
    std::ofstream(later) << hex_line(0x4000, bytes(4, 0)) << "garbage\n";
    EXPECT_EQ(438u, checkVitessEdcHexFile(zero.c_str()));
    EXPECT_EQ(0u, checkVitessEdcHexFile(later.c_str()));
    EXPECT_EQ(1u, checkVitessEdcHexFile((dir_ + "/none.hex").c_str()));
    std::string empty = dir_ + "/empty.hex";
    std::ofstream(empty) << "";
    EXPECT_EQ(0u, checkVitessEdcHexFile(empty.c_str()));
}

TEST_F(Edc, ParseFileWritesTheRecords)
{
    std::string path = hex_file(2);
    FILE *in = fopen(path.c_str(), "r");
    std::string bin = dir_ + "/fw.bin";
    FILE *out = fopen(bin.c_str(), "wb");
    parsefile(out, in);
    fclose(in);
    fclose(out);
    struct stat st;
    ASSERT_EQ(0, stat(bin.c_str(), &st));
    EXPECT_EQ(136, st.st_size);
    EXPECT_EQ("-\n", lines().back());
    EXPECT_EQ(0u, lines()[0].find(" 06 0100 -> 000102")) << lines()[0];
}

TEST_F(Edc, DownloadRegisterSequence)
{
    CoreDevice *d = open_dev(0);
    std::string path = hex_file(2, "fw.hex", true);
    ASSERT_EQ(0u, UpdateAdapterEDCChipset(d, 0xA2, path.c_str(), 100));
    std::vector<std::string> w = chip_writes();
    ASSERT_EQ(10u, w.size());
    EXPECT_EQ("0x7F 0xC001 aa", w[0]);
    EXPECT_EQ("0x7F 0xC001 55", w[1]);
    EXPECT_EQ("0x7F 0xC001 12", w[2]);
    EXPECT_EQ("0x00 0x8001 03", w[3]);
    // Each record goes in two requests of the access library (64 + 4).
    EXPECT_EQ(0u, w[4].find("0x00 0x8000 06 01 00 00 01 02"));
    EXPECT_EQ(0u, w[5].find("0x40 0x8000 "));
    EXPECT_EQ(0u, w[6].find("0x00 0x8000 06 01 01 01 02 03"));
    EXPECT_EQ("0x00 0x8001 04", w[8]);
    EXPECT_EQ("0x00 0x8001 05", w[9]);
    EXPECT_TRUE(printed("Status => 0 (1 2)"));
    EXPECT_TRUE(printed("Version -> B: 02.05"));
    EXPECT_TRUE(printed("Version -> A: 01.07"));
    EXPECT_TRUE(printed("HBA instance 0: EDC firmware updated successfully."));
    EXPECT_EQ(0u, temp_files());
    EXPECT_EQ(nullptr, GetEdcFirmwareBuffer());
}

TEST_F(Edc, ChipErrorsAndFailedTransfers)
{
    std::string path = hex_file(2);
    struct Case {
        const char *what;
        json edc_change;
        uint32_t rc;
        size_t writes;
        const char *text;
    } cases[] = {
        {"error count", {{"registers", {{"0x00", "02 00 00"}}}}, 433, 8, "Status error count is nonzero!"},
        {"seq 2 not checked", {{"fail_writes", {{"1", 5}}}}, 0, 10, "EDC firmware updated successfully."},
        {"first record", {{"fail_writes", {{"4", 5}}}}, 433, 5, "Failed to update Vitesse edc firmware (idx=0)"},
        {"second record", {{"fail_writes", {{"6", 5}}}}, 433, 7, "Failed to update Vitesse edc firmware (idx=68)"},
        {"boot loader", {{"fail_writes", {{"0", 5}}}}, 433, 1, "Failed to update Vitesse edc firmware: error"},
    };
    for (const Case &c : cases) {
        with_edc([&](json &e) { e.update(c.edc_change); });
        CoreDevice *d = open_dev(0);
        lines().clear();
        EXPECT_EQ(c.rc, UpdateAdapterEDCChipset(d, 0xA2, path.c_str(), 0)) << c.what;
        EXPECT_EQ(c.writes, chip_writes().size()) << c.what;
        EXPECT_TRUE(printed(c.text)) << c.what;
        EXPECT_EQ(0u, temp_files()) << c.what;
        unload();
        unlink(state_path().c_str());
    }
}

TEST_F(Edc, RefusalsBeforeAnyTransfer)
{
    CoreDevice *d = open_dev(0);
    g_edcCapableLibrary = false;
    EXPECT_EQ(441u, UpdateAdapterEDCChipset(d, 0xA2, hex_file(1).c_str(), 0));
    EXPECT_TRUE(printed("Selected option is unsupported with current libxovnlx version!"));
    g_edcCapableLibrary = true;
    CoreDevice *other = open_dev(1);
    std::string path = hex_file(1);
    EXPECT_EQ(434u, UpdateAdapterEDCChipset(other, 0xA2, path.c_str(), 0));
    EXPECT_TRUE(printed("Option is unsupported with selected HBA (21:00:00:0a:f5:c1:32:01 - ZS3202)!"));
    EXPECT_EQ(8u, UpdateAdapterEDCChipset(nullptr, 0xA2, path.c_str(), 0));
    EXPECT_EQ(1u, UpdateAdapterEDCChipset(d, 0xA2, (dir_ + "/none.hex").c_str(), 0));
    // Record offsets are 16-bit: an image of 964 records (65,552 bytes) is refused.
    std::string big = hex_file(964, "big.hex");
    EXPECT_EQ(431u, UpdateAdapterEDCChipset(d, 0xA2, big.c_str(), 0));
    EXPECT_TRUE(printed("Invalid record size 65552!"));
    std::string bad = dir_ + "/bad.hex";
    std::ofstream(bad) << hex_line(0x4000, bytes(4, 0), 1);
    EXPECT_EQ(432u, UpdateAdapterEDCChipset(d, 0xA2, bad.c_str(), 0));
    EXPECT_TRUE(printed("has invalid check sum!"));
    std::ofstream(bad) << ":0440\n";
    EXPECT_EQ(430u, UpdateAdapterEDCChipset(d, 0xA2, bad.c_str(), 0));
    EXPECT_TRUE(printed("has invalid record!"));
    EXPECT_TRUE(chip_writes().empty());
    EXPECT_EQ(0u, temp_files());
}

TEST_F(Edc, VersionAndStatusReads)
{
    CoreDevice *d = open_dev(0);
    EXPECT_EQ(0u, DisplayAdapterEDCChipsetVersion(d, 0xA2));
    EXPECT_TRUE(printed("Version -> B: 02.05"));
    EXPECT_TRUE(printed("HBA instance 0: Read edc firmware version completed successfully."));
    EXPECT_EQ(0u, DisplayAdapterEDCChipsetStatus(d, 0xA2));
    EXPECT_TRUE(printed("Status => 0 (1 2)"));
    EXPECT_EQ(434u, DisplayAdapterEDCChipsetStatus(open_dev(1), 0xA2));
    // Another device address answers the module's error.
    EXPECT_EQ(439u, DisplayAdapterEDCChipsetVersion(d, 0xA0));
    EXPECT_TRUE(printed("HBA instance 0: Failed to read Vitesse edc firmware version: error 0x"));
    EXPECT_EQ(440u, DisplayAdapterEDCChipsetStatus(d, 0xA0));
    unload();
    struct Case {
        json status;
        uint32_t rc;
    } cases[] = {{json::array({"03 00 00", "00 00 00"}), 0}, {json::array({"03 04 05"}), 435}};
    for (const Case &c : cases) {
        unlink(state_path().c_str());
        with_edc([&](json &e) { e["registers"]["0x00"] = c.status; });
        d = open_dev(0);
        lines().clear();
        EXPECT_EQ(c.rc, DisplayAdapterEDCChipsetStatus(d, 0xA2));
        unload();
    }
    EXPECT_TRUE(printed("Status error count is nonzero  3 (4 5)!"));
}

TEST_F(Edc, AllAdapterLoops)
{
    list_dev(open_dev(0));
    list_dev(open_dev(1));
    EXPECT_EQ(34u, UpdateEDCChipsetAllHBAs()) << "no options given";
    EXPECT_TRUE(printed("Option is currently disabled!"));
    EXPECT_EQ(0u, DisplayEDCChipsetVersiontAllHBAs());
    std::string path = hex_file(1);
    ASSERT_EQ(0u, parseUserEdcInputs("--devaddr", "0xA2"));
    ASSERT_EQ(0u, parseUserEdcInputs("--load", path.c_str()));
    lines().clear();
    EXPECT_EQ(0u, UpdateEDCChipsetAllHBAs());
    EXPECT_TRUE(printed("HBA instance 0: EDC firmware updated successfully."));
    EXPECT_EQ(0u, DisplayEDCChipsetVersiontAllHBAs());
    EXPECT_EQ(0u, DisplayEDCChipsetStatusAllHBAs());
    free_devs();
    EXPECT_EQ(8u, DisplayEDCChipsetStatusAllHBAs());
}

} // namespace
