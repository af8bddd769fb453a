// Sizes and counts of the description against what their place holds (a
// record, or the flash from a blob's address on): a larger one is refused
// at the open with a line naming the key, before anything is built; and
// blob addresses within the 32-bit flash addresses.
#include "sim_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <errno.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

using namespace simtest;

namespace {

// One adapter of 2 MiB flash with one port.
json small_host()
{
    return json::parse(R"({
      "adapters": [{"serial": "ZB1", "pci": {"device": "0x5800"}, "flash": {"size": "0x200000"},
                    "ports": [{"host": 1, "wwnn": "20:00:00:0a:f5:c1:0b:01", "wwpn": "21:00:00:0a:f5:c1:0b:01"}]}]
    })");
}

// A blob of the content at address: the flash from 0x1FF000 on holds
// 4,096 bytes, from 0 on 2 MiB.
void blob(json &d, uint64_t address, const json &content)
{
    d["adapters"][0]["flash"]["blobs"] = json::array({{{"address", address}, {"content", content}}});
}

constexpr uint64_t kSmallRoom = 0x1FF000;

struct Opened {
    bool ended = false; // false: killed (a crash, or a hang or a build that ran past the time)
    int code = -1;      // 0 opened, 1 refused (0xbad0001), 2 another result
    std::string err;    // what the open wrote on stderr
};

// Opens the driver on the description in a child process given a few
// seconds: a crash, a hang or a build of gigabytes fails the one case.
Opened open_in_child(const json &d)
{
    SimEnv env(d);
    int out[2];
    if (pipe(out) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], 2);
        close(out[1]);
        alarm(10);
        int rc;
        {
            Handle h;
            rc = h.init_result();
        }
        _exit(rc == 0 ? 0 : (uint32_t)rc == 0xbad0001u ? 1 : 2);
    }
    close(out[1]);
    Opened o;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            o.err.append(buf, (size_t)n);
    close(out[0]);
    int st = 0;
    if (pid < 0 || waitpid(pid, &st, 0) != pid)
        return o;
    o.ended = WIFEXITED(st);
    o.code = o.ended ? WEXITSTATUS(st) : -WTERMSIG(st);
    return o;
}

void expect_refused(const json &d, const std::string &told)
{
    const Opened o = open_in_child(d);
    EXPECT_TRUE(o.ended) << "killed by signal " << -o.code << "\n" << o.err;
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_NE(o.err.find(told), std::string::npos) << o.err;
}

void expect_opens(const json &d)
{
    const Opened o = open_in_child(d);
    EXPECT_TRUE(o.ended) << "killed by signal " << -o.code << "\n" << o.err;
    EXPECT_EQ(o.code, 0) << o.err;
}

std::string n(uint64_t v) { return std::to_string(v); }

// A size or count key: the most its place holds, how a value is given,
// and the line that refuses a larger one.
struct Bound {
    const char *name;
    uint64_t largest;
    std::function<void(json &, uint64_t)> set;
    std::function<std::string(uint64_t)> told;
};

const char *const kBlob = "adapter ZB1: flash blob 0: ";
const char *const kPort = "adapter 0: port 0: ";

std::vector<Bound> bounds()
{
    auto in_blob = [](uint64_t at, std::function<json(uint64_t)> content) {
        return [at, content](json &d, uint64_t v) { blob(d, at, content(v)); };
    };
    auto above = [](std::string what, uint64_t most, const char *unit = "bytes") {
        return [what, most, unit](uint64_t v) { return what + " " + n(v) + " above " + n(most) + " " + unit; };
    };
    const std::string blob_at = kBlob;
    return {
        {"flash size", 0x10000000, [](json &d, uint64_t v) { d["adapters"][0]["flash"]["size"] = v; },
         [](uint64_t v) { return "adapter ZB1: flash \"size\" " + n(v) + " above 268435456 bytes"; }},
        {"firmware first_words", 992,
         in_blob(kSmallRoom, [](uint64_t v) { return json{{"kind", "firmware"}, {"first_words", v}}; }),
         [=](uint64_t v) {
             return blob_at + "firmware \"first_words\" " + n(v) +
                    (v > 1024 ? " above 1024 words" : " and \"second_words\" 32 above 1024 words");
         }},
        {"firmware second_words", 960,
         in_blob(kSmallRoom, [](uint64_t v) { return json{{"kind", "firmware"}, {"second_words", v}}; }),
         [=](uint64_t v) {
             return blob_at + (v > 1024 ? "firmware \"second_words\" " + n(v) + " above 1024 words"
                                        : "firmware \"first_words\" 64 and \"second_words\" " + n(v) +
                                              " above 1024 words");
         }},
        {"bootcode blocks", 8,
         in_blob(kSmallRoom,
                 [](uint64_t v) { return json{{"kind", "bootcode"}, {"images", json::array({{{"blocks", v}}})}}; }),
         above(blob_at + "bootcode \"blocks\"", 8, "blocks")},
        {"bootcode blocks after an image", 4,
         in_blob(kSmallRoom,
                 [](uint64_t v) {
                     return json{{"kind", "bootcode"}, {"images", json::array({{{"blocks", 4}}, {{"blocks", v}}})}};
                 }),
         above(blob_at + "bootcode \"blocks\"", 4, "blocks")},
        {"component size", 4096,
         in_blob(kSmallRoom, [](uint64_t v) { return json{{"kind", "component"}, {"size", v}}; }),
         above(blob_at + "component \"size\"", 4096)},
        {"trailer size", 4096, in_blob(kSmallRoom, [](uint64_t v) { return json{{"kind", "trailer"}, {"size", v}}; }),
         above(blob_at + "trailer \"size\"", 4096)},
        {"content vpd size", 4096, in_blob(kSmallRoom, [](uint64_t v) { return json{{"kind", "vpd"}, {"size", v}}; }),
         above(blob_at + "VPD \"size\"", 4096)},
        {"content nvram size", 4096, in_blob(0, [](uint64_t v) { return json{{"kind", "nvram"}, {"size", v}}; }),
         above(blob_at + "NVRAM \"size\"", 4096)},
        {"board_config size in a small room", 4096,
         in_blob(kSmallRoom, [](uint64_t v) { return json{{"kind", "board_config"}, {"size", v}}; }),
         above(blob_at + "board_config \"size\"", 4096)},
        {"board_config size", 0x100000,
         in_blob(0, [](uint64_t v) { return json{{"kind", "board_config"}, {"size", v}}; }),
         above(blob_at + "board_config \"size\"", 0x100000)},
        {"mpi_config size", 0x100000, in_blob(0, [](uint64_t v) { return json{{"kind", "mpi_config"}, {"size", v}}; }),
         above(blob_at + "mpi_config \"size\"", 0x100000)},
        {"port vpd size", 4096,
         [](json &d, uint64_t v) { d["adapters"][0]["ports"][0]["vpd"] = {{"kind", "vpd"}, {"size", v}}; },
         above(std::string(kPort) + "\"vpd\": VPD \"size\"", 4096)},
        {"port nvram size", 4096,
         [](json &d, uint64_t v) { d["adapters"][0]["ports"][0]["nvram"] = {{"kind", "nvram"}, {"size", v}}; },
         above(std::string(kPort) + "\"nvram\": NVRAM \"size\"", 4096)},
        // Words of their records, which nothing is built from.
        {"fw_dump size", 0xFFFFFFFF, [](json &d, uint64_t v) { d["adapters"][0]["fw_dump"] = {{"size", v}}; },
         [](uint64_t) { return "adapter 0: \"fw_dump\": value of \"size\" too large"; }},
        {"fw_dump reported_size", 0xFFFFFFFF,
         [](json &d, uint64_t v) { d["adapters"][0]["ports"][0]["fw_dump"] = {{"reported_size", v}}; },
         [](uint64_t) { return std::string(kPort) + "\"fw_dump\": value of \"reported_size\" too large"; }},
        {"fce_trace length", 0xFFFFFFFF, [](json &d, uint64_t v) { d["adapters"][0]["fce_trace"] = {{"length", v}}; },
         [](uint64_t) { return "adapter 0: \"fce_trace\": value of \"length\" too large"; }},
        {"summary_count", 0xFFFFFFFF, [](json &d, uint64_t v) { d["adapters"][0]["ports"][0]["summary_count"] = v; },
         [](uint64_t) { return std::string(kPort) + "value of \"summary_count\" too large"; }},
    };
}

} // namespace

// 2^30, 2^31, 2^32 and one past the largest: each refused at the open with
// its line, at once (nothing of that size is built).
TEST(SimBounds, SizeOrCountAboveWhatItsPlaceHoldsFailsInitNamingIt)
{
    for (const Bound &b : bounds()) {
        for (uint64_t v : std::set<uint64_t>{1ull << 30, 1ull << 31, 1ull << 32, b.largest + 1}) {
            if (v <= b.largest)
                continue;
            SCOPED_TRACE(std::string(b.name) + " " + n(v));
            json d = small_host();
            b.set(d, v);
            expect_refused(d, b.told(v));
        }
    }
}

TEST(SimBounds, LargestSizeOrCountItsPlaceHoldsOpens)
{
    for (const Bound &b : bounds()) {
        if (std::string(b.name) == "flash size")
            continue; // the open would build 256 MiB
        SCOPED_TRACE(b.name);
        json d = small_host();
        b.set(d, b.largest);
        expect_opens(d);
    }
}

// Bytes given as they stand are bounded the same way: a port's NVRAM and
// VPD by their record, a blob by the flash from its address on; a file
// past that is refused without being read.
TEST(SimBounds, BytesAboveWhatTheirPlaceHoldsFailInit)
{
    TempDir dir;
    const std::string big = dir.file("big.bin");
    int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 1ll << 32), 0); // sparse: no disk used
    close(fd);
    const struct {
        const char *name;
        std::function<void(json &)> edit;
        std::string told;
    } cases[] = {
        {"port vpd hex", [](json &d) { d["adapters"][0]["ports"][0]["vpd"] = std::string(2 * 4097, 'a'); },
         std::string(kPort) + "\"vpd\": 4097 bytes above 4096 bytes"},
        {"port nvram file", [&](json &d) { d["adapters"][0]["ports"][0]["nvram"] = {{"file", big}}; },
         std::string(kPort) + "\"nvram\": cannot read content file " + big + ": larger than 4096 bytes"},
        {"blob file",
         [&](json &d) { d["adapters"][0]["flash"]["blobs"] = json::array({{{"address", kSmallRoom}, {"file", big}}}); },
         std::string(kBlob) + "cannot read blob file " + big + ": larger than 4096 bytes"},
        {"content of a fixed size", [](json &d) { blob(d, 0x1FFF00, {{"kind", "dcbx"}}); },
         std::string(kBlob) + "dcbx of 1024 bytes above 256 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        json d = small_host();
        c.edit(d);
        expect_refused(d, c.told);
    }
    json d = small_host();
    d["adapters"][0]["ports"][0]["vpd"] = std::string(2 * 4096, 'a');
    expect_opens(d);
}

// Flash addresses are 32-bit: an address or offset wider, or the two
// together past 2^32, is refused rather than wrapped into the flash.
TEST(SimBounds, BlobAddressPastTheFlashAddressesFailsInit)
{
    const struct {
        const char *name;
        json blob;
        const char *told;
    } cases[] = {
        {"address plus offset", {{"address", "0xFFFFFFF0"}, {"offset", "0x20"}, {"hex", "01"}},
         "flash blob 0: \"offset\" 0x20 from 0xFFFFFFF0 passes 2^32"},
        {"region plus offset", {{"region", 1}, {"offset", "0xFFFFFFFF"}, {"hex", "01"}},
         "flash blob 0: \"offset\" 0xFFFFFFFF from 0x1000 passes 2^32"},
        {"address wrapping 64 bits", {{"address", "0xFFFFFFFFFFFFFFF0"}, {"offset", "0x20"}, {"hex", "01"}},
         "flash blob 0: value of \"address\" too large"},
        {"offset wrapping 64 bits", {{"address", "0x10"}, {"offset", "0xFFFFFFFFFFFFFFF0"}, {"hex", "01"}},
         "flash blob 0: value of \"offset\" too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        json d = small_host();
        d["adapters"][0]["flash"]["flt"] = {
            {"address", 0}, {"regions", json::array({{{"code", 1}, {"start", "0x1000"}, {"size", "0x1000"}}})}};
        d["adapters"][0]["flash"]["blobs"] = json::array({c.blob});
        expect_refused(d, c.told);
    }
    // The last byte of the flash is a blob's place.
    json d = small_host();
    d["adapters"][0]["flash"]["blobs"] = json::array({{{"address", "0x1FFFF0"}, {"offset", "0xF"}, {"hex", "01"}}});
    expect_opens(d);
}

// A description is refused before its flash is built, and one refused is
// not parsed again while its file stays the same: the library's many opens
// of one start build no 256 MiB image and each tells the same line (a
// blob file removed in between is not looked for). Once the file is
// mended, the next open takes it.
TEST(SimBounds, RefusedDescriptionIsRefusedUnbuiltAndNotParsedAgain)
{
    TempDir dir;
    const std::string blob_file = dir.file("blob.bin");
    write_file(blob_file, "\x01\x02");
    json bad = small_host();
    bad["adapters"][0]["flash"]["size"] = 0x10000000;
    bad["adapters"][0]["flash"]["blobs"] =
        json::array({{{"address", 0}, {"file", blob_file}}, {{"address", "0x10000000"}, {"hex", "01"}}});
    SimEnv env(bad);
    const std::string told = "xovsim: " + env.description_path() + ": adapter ZB1: flash blob 1: a blob lies outside the flash\n";
    const int opens = 128;

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], 2);
        close(out[1]);
        alarm(60);
        // A child's peak starts at its size when forked.
        struct rusage before, after;
        getrusage(RUSAGE_SELF, &before);
        for (int i = 0; i < opens; i++) {
            Handle h;
            if ((uint32_t)h.init_result() != 0xbad0001u)
                _exit(2);
            if (i == 0)
                unlink(blob_file.c_str());
        }
        getrusage(RUSAGE_SELF, &after);
        if (after.ru_maxrss - before.ru_maxrss > 32 * 1024) // kB
            _exit(3);
        json good = small_host();
        good["adapters"][0]["flash"]["blobs"] = json::array({{{"address", "0x1FFFFF"}, {"hex", "01"}}});
        env.rewrite(good);
        Handle h;
        _exit(h.init_result() == 0 ? 0 : 4);
    }
    close(out[1]);
    std::string err;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            err.append(buf, (size_t)n);
    close(out[0]);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st)) << "killed by signal " << WTERMSIG(st) << "\n" << err.substr(0, 2000);
    EXPECT_EQ(WEXITSTATUS(st), 0) << "2: not refused, 3: the image was built, 4: the mended file refused\n"
                                  << err.substr(0, 2000);
    std::string want;
    for (int i = 0; i < opens; i++)
        want += told;
    EXPECT_EQ(err, want);
}
