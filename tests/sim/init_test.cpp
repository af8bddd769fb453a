// vmk_MgmtUserInit and the handle: signature checks, init failure
// injection, unknown callback ids, two threads on one handle.
#include "sim_test_util.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace simtest;

namespace {

// Takes the signature by value, so a test can hand over one it spoiled and keep its own unchanged.
// The copy lives only until the call returns, so a test that needs the caller's table to outlive
// the open calls vmk_MgmtUserInit itself.
int init(Signature s, vmk_MgmtUserHandle *h)
{
    // sig.callbacks is a raw pointer, and copying or resizing a table gives it other storage, so
    // this has to run on the copy and before the call.
    s.fix();
    return vmk_MgmtUserInit(&s.sig, XOV_FC_COOKIE, h);
}

// Opens on the description, which the open must refuse; the lines the
// refusal wrote on stderr.
std::string refusal(const json &d)
{
    // The environment has to stand before the handle is made, because the open reads the
    // description while the handle is being constructed.
    SimEnv env(d);
    // Capturing starts after the environment is set up and ends after the handle's scope closes,
    // so the text holds what the open and the close wrote and nothing from the setup.
    testing::internal::CaptureStderr();
    { Handle h; EXPECT_EQ((uint32_t)h.init_result(), 0xbad0001u); }
    return testing::internal::GetCapturedStderr();
}

// One row of a refusal table: the edit spoils a good description, and the open must then fail and
// say why.
struct RefusalCase {
    const char *name;
    // A std::function, so that a row's lambda may capture locals of the test, as the folder case
    // does. Captures by reference are sound because the rows are used up before the test goes on.
    std::function<void(json &)> edit;
    // Looked for as a substring, so a row may leave out the start of the line, as "two ports have
    // \"host\" 11" does.
    std::string told;
};

// Each case's edit of sim-basic.json is refused with its line.
void expect_refusals(const std::vector<RefusalCase> &cases)
{
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded anew for each case, so edits do not pile up. With an earlier row's fault still in
        // place, the open could refuse for that one and hide whether this row is noticed at all.
        json d = fixture("sim-basic.json");
        c.edit(d);
        // The result code is checked inside with a non-fatal expectation, so a case with the wrong
        // code still has its text compared and the remaining rows still run.
        const std::string err = refusal(d);
        EXPECT_NE(err.find(c.told), std::string::npos) << err;
    }
}

} // namespace

TEST(SimInit, CorrectSignaturesOpen)
{
    SimEnv env(fixture("sim-basic.json"));
    // The flag picks the signature: false for fc, true for cna. Both handles are open at the same
    // time, so one open must not shut out the other.
    Handle fc(false), cna(true);
    EXPECT_EQ(fc.init_result(), 0);
    EXPECT_NE(fc.get(), nullptr);
    EXPECT_EQ(cna.init_result(), 0);
    EXPECT_NE(cna.get(), nullptr);
}

TEST(SimInit, WrongNameIsNotFound)
{
    SimEnv env(fixture("sim-basic.json"));
    Signature s = fc_signature();
    // One letter more than the known name. The code is pinned to VMK_MGMT_NOT_FOUND here, whereas
    // the test of the other signature fields asks only for a result that is not 0.
    snprintf(s.sig.name, sizeof s.sig.name, "%s", "xovnativefcx");
    vmk_MgmtUserHandle h = nullptr;
    EXPECT_EQ((uint32_t)init(s, &h), VMK_MGMT_NOT_FOUND);
    EXPECT_EQ(h, nullptr);
}

// Each block starts from a fresh signature and spoils one thing, so a failed expectation points at
// one check of the open. The order of the blocks does not matter.
TEST(SimInit, WrongVendorVersionCountOrTableFail)
{
    SimEnv env(fixture("sim-basic.json"));
    vmk_MgmtUserHandle h = nullptr;

    Signature vendor = fc_signature();
    snprintf(vendor.sig.vendor, sizeof vendor.sig.vendor, "%s", "Other");
    EXPECT_NE(init(vendor, &h), 0);

    Signature version = fc_signature();
    version.sig.version = 0x02000000;
    EXPECT_NE(init(version, &h), 0);

    Signature count = fc_signature();
    // The table keeps its full length and only the count drops by one, so the count itself has to
    // be compared, not just the entries it covers.
    count.sig.numCallbacks = XOV_FC_NUM_CB - 1;
    EXPECT_NE(init(count, &h), 0);

    Signature size = fc_signature();
    // A single byte too many in one entry, which is noticed only if the parameter sizes are
    // compared entry by entry.
    size.table[5].parmSizes[0] += 1;
    EXPECT_NE(init(size, &h), 0);

    Signature ids = fc_signature();
    // The same set of ids is still in the table, just at exchanged places, so looking up whether
    // each id is known would not be enough to refuse it.
    std::swap(ids.table[1].callbackId, ids.table[2].callbackId);
    EXPECT_NE(init(ids, &h), 0);

    Signature none = fc_signature();
    none.sig.callbacks = nullptr;
    // Goes past init(), because its fix() works on the signature again and the null table pointer
    // has to reach the library as it is.
    EXPECT_NE(vmk_MgmtUserInit(&none.sig, XOV_FC_COOKIE, &h), 0);

    Signature cna_as_fc = cna_signature();
    cna_as_fc.sig.numCallbacks = XOV_FC_NUM_CB;
    // Resized to agree with the count set above, so that a reader walking numCallbacks entries
    // stays inside the vector. What must give the mismatch away is the content, not the length.
    cna_as_fc.table.resize(XOV_FC_NUM_CB);
    EXPECT_NE(init(cna_as_fc, &h), 0);
    // The seven failed opens share h, so this one check covers them together: none may leave a
    // handle behind.
    EXPECT_EQ(h, nullptr);
}

TEST(SimInit, InitFailurePerSignature)
{
    json d = fixture("sim-basic.json");
    // This fault uses the short name and a hex text, the one further down the full name and a
    // plain number. Both spellings of the key and both forms of the code have to work.
    d["faults"]["init"]["cna"] = "0xbad0001";
    SimEnv env(d);
    Handle cna(true);
    EXPECT_EQ((uint32_t)cna.init_result(), 0xbad0001u);
    EXPECT_EQ(cna.get(), nullptr);
    // Opened while the cna fault is still in force: a fault for one signature must not touch the
    // other.
    Handle fc(false);
    EXPECT_EQ(fc.init_result(), 0);

    // Assigns the whole "init" object, which drops the cna entry too. That is why cna2 opens below
    // although nothing removes its fault by name.
    d["faults"]["init"] = {{"xovnativefc", 12345}};
    // The earlier handles are still open here. The new faults count for the next open, so the
    // description must be read again and not kept from the first one.
    env.rewrite(d);
    Handle fc2(false);
    EXPECT_EQ(fc2.init_result(), 12345);
    Handle cna2(true);
    EXPECT_EQ(cna2.init_result(), 0);
}

TEST(SimInit, InitFailureFirstNCalls)
{
    json d = fixture("sim-basic.json");
    // With a count of 2 the first two opens return 7 and the third and fourth return 0. Each
    // handle is gone before the next is made, so the tally cannot live in a handle.
    d["faults"]["init"]["fc"] = {{"code", 7}, {"count", 2}};
    SimEnv env(d);
    { Handle h; EXPECT_EQ(h.init_result(), 7); }
    { Handle h; EXPECT_EQ(h.init_result(), 7); }
    { Handle h; EXPECT_EQ(h.init_result(), 0); }
    { Handle h; EXPECT_EQ(h.init_result(), 0); }
}

TEST(SimInit, MissingOrBrokenDescriptionFailsInit)
{
    SimEnv env(fixture("sim-basic.json"));
    // Nothing ever writes this file, so the open meets a path that does not exist.
    setenv("XOV_SIM_ADAPTERS", env.dir().file("absent.json").c_str(), 1);
    { Handle h; EXPECT_NE(h.init_result(), 0); }
    // The list and the object are never closed, so this one fails in the JSON parser.
    write_file(env.dir().file("broken.json"), "{ \"adapters\": [ ");
    setenv("XOV_SIM_ADAPTERS", env.dir().file("broken.json").c_str(), 1);
    { Handle h; EXPECT_NE(h.init_result(), 0); }
    // Well-formed JSON, unlike the case before: it gets through the parser and fails only when the
    // text "0xZZ" is turned into a number.
    write_file(env.dir().file("badnum.json"), R"({"adapters": [{"pci": {"device": "0xZZ"}}]})");
    setenv("XOV_SIM_ADAPTERS", env.dir().file("badnum.json").c_str(), 1);
    { Handle h; EXPECT_NE(h.init_result(), 0); }
}

TEST(SimInit, UnknownCallbackIdIsBadParam)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    ASSERT_EQ(fc.init_result(), 0);
    std::vector<uint8_t> rec(64, 0);
    // Called directly so that the return value of the invoke is what is tested. An unknown id is
    // refused there and not through a status inside the record.
    EXPECT_EQ((uint32_t)vmk_MgmtUserCallbackInvokeInt(fc.get(), 0, 81, 1, rec.data()), VMK_MGMT_BAD_PARAM);
    // 15 lies below ids that do answer, such as 33 and 34 of the discovery callbacks, so a check
    // against an upper bound alone would let it through.
    EXPECT_EQ((uint32_t)vmk_MgmtUserCallbackInvokeInt(fc.get(), 0, 15, 1, rec.data()), VMK_MGMT_BAD_PARAM);
    Handle cna(true);
    ASSERT_EQ(cna.init_result(), 0);
    EXPECT_EQ((uint32_t)vmk_MgmtUserCallbackInvokeInt(cna.get(), 0, 21, 1, rec.data()), VMK_MGMT_BAD_PARAM);
}

TEST(SimInit, HandleKeepsItsOwnCopyOfTheTable)
{
    SimEnv env(fixture("sim-basic.json"));
    Signature s = fc_signature();
    vmk_MgmtUserHandle h = nullptr;
    // Not through init(), whose by-value copy would take its table along when it returns. Here the
    // caller's table has to stay alive so that it can be changed afterwards.
    ASSERT_EQ(vmk_MgmtUserInit(&s.sig, XOV_FC_COOKIE, &h), 0);
    // Assigning the same number of elements overwrites them in place, so a handle that had kept
    // the pointer would read valid memory full of zeros and no longer find the callback.
    s.table.assign(s.table.size(), vmk_MgmtCallbackInfo{}); // the caller's table changes
    std::vector<uint8_t> rec = record(XOV_CB_HOST_COUNT, 0);
    EXPECT_EQ(vmk_MgmtUserCallbackInvokeInt(h, 0, XOV_CB_HOST_COUNT, 1, rec.data()), 0);
    EXPECT_EQ(at<uint64_t>(rec, 0), 4u);
    // A raw handle, not the Handle wrapper, so the test has to close it itself.
    vmk_MgmtUserDestroy(h);
}

TEST(SimInit, TwoThreadsInvokeOnOneHandle)
{
    SimEnv env(fixture("sim-basic.json"));
    Handle fc;
    ASSERT_EQ(fc.init_result(), 0);
    // Each round makes its own record and each thread has its own counter, so the handle is the
    // one thing the threads work on together. Counting the bad rounds gives one failure at the end
    // instead of up to 200.
    auto work = [&](uint64_t host, const char *wwpn_last, int *bad) {
        for (int i = 0; i < 200; i++) {
            std::vector<uint8_t> rec = record(XOV_CB_PORT, host);
            // Index 8 + 7 is the eighth byte after the 8-byte head, the last one of the WWPN: 0x01
            // for host 10 and 0x31 for host 30. An answer that went to the wrong thread shows here
            // even when both statuses are 0.
            if (fc.invoke(XOV_CB_PORT, rec) != 0 || fc_status(rec, XOV_CB_PORT) != 0 ||
                rec[8 + 7] != (uint8_t)wwpn_last[0])
                (*bad)++;
        }
    };
    int bad1 = 0, bad2 = 0;
    const char a[] = {0x01}, b[] = {0x31};
    std::thread t1(work, 10, a, &bad1), t2(work, 30, b, &bad2);
    // The counters are plain ints. Joining both threads first is what makes reading them below
    // well defined.
    t1.join();
    t2.join();
    EXPECT_EQ(bad1, 0);
    EXPECT_EQ(bad2, 0);
}

TEST(SimInit, DeeplyNestedDescriptionFailsInitWithoutACrash)
{
    // Depth 64 (the description object and 63 lists inside it) still opens.
    json ok = fixture("sim-basic.json");
    ok["comment"] = json::parse(std::string(63, '[') + std::string(63, ']'));
    SimEnv env(ok);
    { Handle h; EXPECT_EQ(h.init_result(), 0); }

    // Three levels already surround the brackets (object, list, object), so these texts are 68 and
    // 100003 levels deep. The first is a little over the limit, the second deep enough to exhaust
    // the stack of a parser that recursed without one.
    for (size_t depth : {65u, 100000u}) {
        SCOPED_TRACE(depth);
        const std::string deep = std::string(depth, '[') + std::string(depth, ']');
        // Put together as text, because a json value of this depth would first have to be built
        // and dumped by the test itself. It overwrites the file the environment already points at.
        write_file(env.description_path(), R"({"adapters": [{"model": "deep", "comment": )" + deep + "}]}");
        testing::internal::CaptureStderr();
        { Handle h; EXPECT_EQ((uint32_t)h.init_result(), 0xbad0001u); }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("xovsim: " + env.description_path() + ": nested deeper than 64 levels\n"),
                  std::string::npos)
            << err;
    }
}

TEST(SimInit, LunNumberOutsideItsRangeFailsInitNamingIt)
{
    // Gives the first port one target with a valid LUN 0 and a second LUN of the given number. The
    // number comes in as json, so it can be a number or a text.
    auto with_lun = [](const json &lun) {
        json d = fixture("sim-basic.json");
        d["adapters"][0]["ports"][0]["targets"] =
            json::array({{{"wwpn", "50:00:00:0a:f5:00:00:01"}, {"luns", json::array({{{"lun", 0}}, {{"lun", lun}}})}}});
        return d;
    };
    {
        // The highest number that fits 16 bits opens; 65536, the first one in the list below, is
        // one past it.
        SimEnv env(with_lun(65535));
        Handle h;
        EXPECT_EQ(h.init_result(), 0);
    }
    // "0x10000" is 65536 again, written as hex text, so the range has to be checked after the
    // conversion and for both forms.
    for (const json &lun : {json(65536), json(-1), json("0x10000"), json("-5")}) {
        SCOPED_TRACE(lun.dump());
        const std::string err = refusal(with_lun(lun));
        // The message shows the number as it was written. dump() would put quotes around a text,
        // so texts are taken without them: json("-5") is looked for as -5 and json(65536) as
        // 65536.
        const std::string shown = lun.is_string() ? lun.get<std::string>() : lun.dump();
        EXPECT_NE(err.find("LUN " + shown + " of target \"50:00:00:0a:f5:00:00:01\" is outside 0-65535"),
                  std::string::npos)
            << err;
    }
}

// A member of the wrong form (or a layout table with nothing in it) would
// read as absent and make the adapter vanish without a word: the open
// refuses it and names it.
TEST(SimInit, MalformedMemberFailsInitNamingIt)
{
    // Each row swaps a member for another JSON type or empties it. The place named in the message
    // grows with the depth of the member, from the adapter to its port to the virtual port.
    expect_refusals({
        {"pci text", [](json &d) { d["adapters"][0]["pci"] = "0xF5C1"; }, "adapter 0: \"pci\" is not an object"},
        {"ports object", [](json &d) { d["adapters"][0]["ports"] = json::object(); }, "adapter 0: \"ports\" is not a list"},
        {"flash list", [](json &d) { d["adapters"][0]["flash"] = json::array(); }, "adapter 0: \"flash\" is not an object"},
        {"empty flt", [](json &d) { d["adapters"][0]["flash"]["flt"] = json::object(); },
         "adapter 0: flash \"flt\" lists no regions"},
        {"flt regions text", [](json &d) { d["adapters"][0]["flash"]["flt"] = {{"regions", "1"}}; },
         "adapter 0: flash.flt \"regions\" is not a list"},
        {"port sfp list", [](json &d) { d["adapters"][0]["ports"][0]["sfp"] = json::array(); },
         "adapter 0: port 0: \"sfp\" is not an object"},
        {"virtual port fabric text",
         [](json &d) { d["adapters"][0]["ports"][0]["vports"] = json::array({{{"fabric", "none"}}}); },
         "adapter 0: port 0: virtual port 0: \"fabric\" is not an object"},
    });
    // The same members in their own forms open.
    SimEnv env(fixture("sim-basic.json"));
    Handle h;
    EXPECT_EQ(h.init_result(), 0);
}

// Values the callbacks read only when asked for, that no adapter could
// hold: the open refuses them and names the key.
TEST(SimInit, ValueNoAdapterCouldHoldFailsInitNamingIt)
{
    // Several rows sit just past a limit. 0x100000000 needs 33 bits, "50 a" has three digits once
    // the blank is skipped, 2 * 32769 digits make 32769 bytes, and 4100 is 4096 plus one 4-byte
    // word. A size of 4294967296 would turn into 0 if cut to 32 bits and then pass the 4096 check.
    expect_refusals({
        {"temperature text", [](json &d) { d["adapters"][0]["temperature"] = "hot"; },
         "adapter 0: bad number \"hot\" for \"temperature\""},
        {"temperature wider than its word", [](json &d) { d["adapters"][1]["temperature"] = "0x100000000"; },
         "adapter 1: value of \"temperature\" too large"},
        {"priority not hex", [](json &d) { d["adapters"][0]["ports"][0]["fcp_priority"] = "zz"; },
         "adapter 0: port 0: bad hex text for \"fcp_priority\""},
        {"priority of an odd digit count", [](json &d) { d["adapters"][0]["ports"][0]["fcp_priority"] = "50 a"; },
         "adapter 0: port 0: odd number of hex digits for \"fcp_priority\""},
        {"priority not a text", [](json &d) { d["adapters"][0]["ports"][1]["fcp_priority"] = 5; },
         "adapter 0: port 1: \"fcp_priority\" is not a text"},
        {"priority longer than its area",
         [](json &d) { d["adapters"][0]["ports"][1]["fcp_priority"] = std::string(2 * 32769, 'a'); },
         "adapter 0: port 1: \"fcp_priority\" longer than 32768 bytes"},
        {"beacon text", [](json &d) { d["adapters"][0]["ports"][0]["vports"][0]["beacon"] = "off"; },
         "adapter 0: port 0: virtual port 0: bad number \"off\" for \"beacon\""},
        {"bus above 8 bits", [](json &d) { d["adapters"][1]["pci"]["bus"] = 300; }, "\"bus\" above 255"},
        {"two ports, one host", [](json &d) { d["adapters"][1]["ports"][0]["host"] = 11; },
         "two ports have \"host\" 11"},
        {"virtual port with its port's host", [](json &d) { d["adapters"][0]["ports"][0]["vports"][0]["host"] = 10; },
         "two ports have \"host\" 10"},
        {"hosts by position and given",
         [](json &d) {
             // Without its "host" the port of adapter 1 is numbered by position, which comes to 3
             // here. The clash is with a number written nowhere, so given and derived numbers have
             // to be compared together.
             d["adapters"][0]["ports"][1]["host"] = 3;
             d["adapters"][1]["ports"][0].erase("host");
         },
         "two ports have \"host\" 3"},
        {"missing NVRAM definition",
         [](json &d) {
             // The file is looked for at the open, not when the NVRAM is first read, so a wrong
             // name is told at once.
             d["adapters"][1]["ports"][0]["nvram"] = {{"kind", "nvram"}, {"definition", "no-such-nvram.dat"}};
         },
         "adapter 1: port 0: \"nvram\": cannot read NVRAM definition"},
        {"missing VPD file", [](json &d) { d["adapters"][0]["ports"][1]["vpd"] = {{"file", "no-such-vpd.bin"}}; },
         "adapter 0: port 1: \"vpd\": cannot read content file"},
        {"NVRAM larger than its record",
         [](json &d) { d["adapters"][1]["ports"][0]["nvram"] = {{"kind", "nvram"}, {"size", 4294967296ull}}; },
         "adapter 1: port 0: \"nvram\": NVRAM \"size\" 4294967296 above 4096 bytes"},
        {"NVRAM one word past its record",
         [](json &d) { d["adapters"][0]["ports"][0]["nvram"] = {{"kind", "nvram"}, {"size", 4100}}; },
         "adapter 0: port 0: \"nvram\": NVRAM \"size\" 4100 above 4096 bytes"},
        {"flash NVRAM larger than its record",
         [](json &d) {
             // Replaces the whole list with one blob. The size is given as hex text, and the
             // message shows it in decimal: 0x100000000 is 4294967296.
             d["adapters"][0]["flash"]["blobs"] = json::array(
                 {{{"region", 21}, {"content", {{"kind", "nvram"}, {"size", "0x100000000"}}}}});
         },
         "NVRAM \"size\" 4294967296 above 4096 bytes"},
    });
    // The largest NVRAM a record carries opens.
    json d = fixture("sim-basic.json");
    d["adapters"][0]["ports"][0]["nvram"] = {{"kind", "nvram"}, {"size", 4096}};
    SimEnv env(d);
    Handle h;
    EXPECT_EQ(h.init_result(), 0);
}

// A description, a file it names, or the state file, that is a FIFO is
// refused at the open with a line naming it, not waited on. Should the
// open wait all the same, a writer comes after a while and hands it a text
// that is no description, so the test fails instead of hanging.
TEST(SimInit, FifoForADescriptionOrItsFileIsRefusedAtOnce)
{
    SimEnv env(fixture("sim-basic.json"));
    const std::string fifo = env.dir().file("fifo");
    // Opening a FIFO for reading normally blocks until a writer comes, which is the wait this test
    // guards against.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << strerror(errno);
    // The rows share one environment and build on each other, so their order counts: the second
    // points XOV_SIM_ADAPTERS back at the real description, which the later ones rely on, and the
    // last writes a good description again to undo the blob change.
    const struct {
        const char *name;
        std::function<void()> use;
    } cases[] = {
        {"description", [&] { setenv("XOV_SIM_ADAPTERS", fifo.c_str(), 1); }},
        {"content file",
         [&] {
             json d = fixture("sim-basic.json");
             d["adapters"][0]["ports"][1]["vpd"] = {{"file", fifo}};
             env.rewrite(d);
             setenv("XOV_SIM_ADAPTERS", env.description_path().c_str(), 1);
         }},
        {"blob file",
         [&] {
             json d = fixture("sim-basic.json");
             d["adapters"][1]["flash"]["blobs"][2]["file"] = fifo;
             env.rewrite(d);
         }},
        {"state file",
         [&] {
             env.rewrite(fixture("sim-basic.json"));
             setenv("XOV_SIM_STATE", fifo.c_str(), 1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.use();
        std::mutex m;
        std::condition_variable cv;
        bool opened = false;
        // The normal way out is the return as soon as opened is set. Only when ten seconds pass
        // without that does the thread go on to feed the FIFO.
        std::thread writer([&] {
            std::unique_lock<std::mutex> l(m);
            if (cv.wait_for(l, std::chrono::seconds(10), [&] { return opened; }))
                return;
            // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody reads it, so
            // the rescue thread cannot get stuck itself.
            int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ssize_t n = write(fd, "not a description", 17);
                (void)n;
                close(fd);
            }
        });
        testing::internal::CaptureStderr();
        // Declared outside the block so that the result survives the handle, which is closed
        // before the captured text is fetched.
        int rc;
        {
            Handle h;
            rc = h.init_result();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        {
            std::lock_guard<std::mutex> l(m);
            // Set under the mutex, so the writer either sees it before it starts to wait or is
            // already waiting and gets the notify. No wakeup can fall in between.
            opened = true;
        }
        cv.notify_one();
        // Joined before the round ends, since the thread uses m, cv and opened of this round by
        // reference.
        writer.join();
        EXPECT_EQ((uint32_t)rc, 0xbad0001u);
        EXPECT_NE(err.find(fifo + ": not a regular file"), std::string::npos) << err;
    }
    unsetenv("XOV_SIM_STATE");
}

// A folder in place of a blob file or of the state file is refused at the
// open with the same line.
TEST(SimInit, FolderForABlobFileOrTheStateIsRefused)
{
    TempDir dir;
    const std::string folder = dir.file("folder");
    // On Linux a folder can be opened for reading and fails only at the read, so a successful open
    // alone does not prove that the path is a file.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    expect_refusals({
        {"blob file", [&](json &d) { d["adapters"][1]["flash"]["blobs"][2]["file"] = folder; },
         "cannot read blob file " + folder + ": not a regular file"},
    });
    // The state file is named by an environment variable and not by the description, so it cannot
    // be a row of the table above and is tested by hand.
    SimEnv env(fixture("sim-basic.json"));
    setenv("XOV_SIM_STATE", folder.c_str(), 1);
    testing::internal::CaptureStderr();
    { Handle h; EXPECT_EQ((uint32_t)h.init_result(), 0xbad0001u); }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot read state file " + folder + ": not a regular file"), std::string::npos) << err;
    unsetenv("XOV_SIM_STATE");
}

// The shipped descriptions and every fixture open where they stand (their
// files named relatively are found beside them).
TEST(SimInit, ShippedDescriptionsAndFixturesOpen)
{
    TempDir dir;
    // No SimEnv here, because the descriptions have to be opened in their own folders. The state
    // is sent to a temporary folder so that it does not land beside them.
    setenv("XOV_SIM_STATE", dir.file("state").c_str(), 1);
    unsetenv("XOV_SIM_TRACE");
    std::vector<std::string> paths = {fixture_path("../../sim/adapters/default.json")};
    DIR *fixtures = opendir(FCM_FIXTURES);
    ASSERT_NE(fixtures, nullptr);
    while (const dirent *e = readdir(fixtures)) {
        const std::string name = e->d_name;
        // The length check comes first because size() - 5 is unsigned and would wrap for names
        // such as "." and "..". For "a.json" the comparison starts at index 1.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
            paths.push_back(fixture_path(name));
    }
    closedir(fixtures);
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        setenv("XOV_SIM_ADAPTERS", path.c_str(), 1);
        testing::internal::CaptureStderr();
        { Handle h; EXPECT_EQ(h.init_result(), 0); }
        const std::string err = testing::internal::GetCapturedStderr();
        // Stricter than the result code: a description that opens but writes a complaint fails as
        // well.
        EXPECT_EQ(err, "");
    }
    unsetenv("XOV_SIM_STATE");
}
