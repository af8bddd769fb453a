// Library load, enumeration, handles and the request pattern, against the
// simulated driver and the adapter descriptions in tests/fixtures.
#include <string.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include "sim_test_base.h"

using nlohmann::json;

namespace {

// Drives the library's load path through simulated hosts and checks which ports it keeps, what it
// sends to the driver and what state it leaves behind. The usual flow installs a description with
// use(), makes an SD call that loads the library, then reads the port list, the globals or the
// trace of requests. A changed description matters at the next load, so a test that has already
// loaded calls unload() before going on to another one. Port numbers in the tests are positions
// among the kept ports, while host numbers come from the description.
class LoadTest : public SimTestBase {
protected:
    void SetUp() override
    {
        // An ASSERT that fails inside make_root() only leaves that function, so the failure is
        // tested here before use() builds on a root that may be incomplete.
        RootOptions o;
        o.prefix = "access-load";
        make_root(o);
        if (HasFatalFailure())
            return;
        use(base());
    }

    static json base() { return fixture("access-load.json"); }

    // Trace lines of the callbacks sent so far, the flash reads left out.
    std::vector<std::string> trace(bool skip_flash = true)
    {
        // The filter compares prefixes, and the space that ends each one keeps "fc 21 " from
        // matching a longer callback number. The flash capabilities request, 58, is left out too.
        // Pass false when counting flash traffic.
        std::vector<std::string> lines;
        for (const auto &line : trace_lines()) {
            if (skip_flash && (line.rfind("fc 21 ", 0) == 0 || line.rfind("fc 58 ", 0) == 0))
                continue;
            lines.push_back(line);
        }
        return lines;
    }

    static std::vector<uint64_t> hosts()
    {
        // Walks the ring from the list head until it comes back to the head, which is not itself a
        // port; the link sits inside XovPdb, so the macro steps back to the record around it. It
        // does not load the library, so make an SD call first.
        std::vector<uint64_t> out;
        for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next)
            out.push_back(XOV_CONTAINER(it, XovPdb, link)->host_no);
        return out;
    }
};

TEST_F(LoadTest, LoadSendsCountThenFiveQueriesPerHostInHostOrder)
{
    EXPECT_EQ(SDGetNumberOfAdapters(), 5u);
    std::vector<std::string> expect = {"fc 16 0"};
    // Callback 17 takes the index and the others take the host number found there. Index 1, for
    // instance, gives "fc 17 1", then 18, 19, 20 and 44 for host 9, then "fc 43 9".
    const uint64_t host_of_index[] = {2, 9, 3, 4, 8, 5, 6, 12};
    for (uint64_t i = 0; i < 8; i++) {
        expect.push_back("fc 17 " + std::to_string(i));
        for (const char *cb : {"18", "19", "20", "44"})
            expect.push_back(std::string("fc ") + cb + " " + std::to_string(host_of_index[i]));
        // Every kept port then reads its port summary.
        uint64_t h = host_of_index[i];
        // Hosts 4, 8 and 12 are the ones enumeration drops. The full list is 1 + 8 * 5 + 5 = 46
        // lines, and because whole vectors are compared, an extra or reordered request fails as
        // well.
        if (h != 4 && h != 8 && h != 12)
            expect.push_back("fc 43 " + std::to_string(h));
    }
    EXPECT_EQ(trace(), expect);
}

TEST_F(LoadTest, EnumerationKeepsSupportedPortsAndTheirVirtualPortsInOrder)
{
    ASSERT_EQ(SDGetNumberOfAdapters(), 5u);
    // Dropped: the unsupported chip (host 4) and its virtual port (8), the
    // adapter whose flash layout fails its checksum (12).
    EXPECT_EQ(hosts(), (std::vector<uint64_t>{2, 9, 3, 5, 6}));

    // Instances count kept ports only: hosts 2, 9, 3, 5 and 6 become 0 to 4. Instance 1 is
    // therefore host 9, the virtual port of host 2, and it shares the physical port's hw record
    // rather than owning one.
    XovPdb *phy = xovfcapi_get_pdb_from_user_instance(0);
    XovPdb *vp = xovfcapi_get_pdb_from_user_instance(1);
    ASSERT_TRUE(phy && vp);
    EXPECT_EQ(vp->interface_type, XOV_IF_VIRTUAL);
    EXPECT_EQ(vp->phy_pdb, phy);
    EXPECT_EQ(vp->hw, phy->hw);
    const uint8_t vwwpn[8] = {0x29, 0, 0, 0x0a, 0xf5, 0xc1, 0x10, 0x01};
    EXPECT_EQ(memcmp(vp->wwpn, vwwpn, 8), 0);
    EXPECT_EQ(xovfcapi_get_vport_from_wwn(phy, vp->wwnn, vp->wwpn), vp);

    EXPECT_EQ(phy->hw->device_id, 0x7040);
    EXPECT_EQ(phy->hw->pci_bus, 0x3b);
    EXPECT_STREQ(phy->hw->model, "ZF3202");
    EXPECT_STREQ(phy->hw->serial, "ZSA0001");
    EXPECT_STREQ(phy->driver_version, "4.1.30.0");
    EXPECT_EQ(phy->port_id[3], 0x00);
    EXPECT_EQ(phy->port_id[2], 0x02);
    EXPECT_EQ(phy->topology, 8);
    // Driver bits 23, 25, 26, 28 and 29 (0x36800000) give features 0x02 to 0x20.
    EXPECT_EQ(phy->features, 0x3Eu);
    EXPECT_EQ(phy->hw->running_fw_attr, 0x0000000800000201ull);
    uint32_t feature;
    // The 32-bit value is copied out instead of being read through a cast pointer, which would
    // depend on the alignment of that position.
    memcpy(&feature, &api_priv_data[0][140], 4);
    EXPECT_EQ(feature, 0x60u);

    // Flash layout read from the adapter, and the built-in table of a k2xx
    // chip that has none.
    EXPECT_EQ(phy->hw->flt_len, 48u);
    EXPECT_EQ(phy->hw->flt_version, 1);
    EXPECT_EQ(phy->hw->flt[1].code, 1);
    EXPECT_EQ(phy->hw->flt[1].attr, 2);
    EXPECT_EQ(phy->hw->flt[1].start, 0x100000u);
    XovPdb *k2 = xovfcapi_get_pdb_from_user_instance(4);
    EXPECT_EQ(k2->hw->flt_len, 288u);
    EXPECT_EQ(k2->hw->flt[15].code, 0x2B);
}

TEST_F(LoadTest, HandlesAndLookups)
{
    uint32_t h0 = 0, h2 = 0, again = 0;
    ASSERT_EQ(SDOpenDevice(0, &h0), 0u);
    ASSERT_EQ(SDOpenDevice(2, &h2), 0u);
    // A handle is the instance plus one, so 0 can never name a port. A second open of the same
    // port returns the same handle.
    EXPECT_EQ(h0, 1u);
    EXPECT_EQ(h2, 3u);
    ASSERT_EQ(SDOpenDevice(0, &again), 0u);
    EXPECT_EQ(again, h0);

    XovPdb *p2 = xovfcapi_get_pdb_from_user_handle(h2);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->host_no, 3u);
    EXPECT_EQ(p2->open_cnt, 1u);
    EXPECT_EQ(xovfcapi_get_pdb_from_user_instance(2), p2);
    EXPECT_EQ(xovfcapi_get_pdb_from_user_handle(0), nullptr);
    EXPECT_EQ(xovfcapi_get_pdb_from_user_handle(2), nullptr); // instance 1 was never opened
    EXPECT_EQ(xovfcapi_get_pdb_from_adaptername("zastrel-ZF3202-2"), p2);
    EXPECT_EQ(xovfcapi_get_pdb_from_adaptername("zastrel-ZF3202-7"), nullptr);
    uint32_t inst = 99;
    EXPECT_EQ(xovfcapi_get_instance_from_pdb(p2, &inst), 0u);
    EXPECT_EQ(inst, 2u);
    // Counts open ports, not opens: port 0 was opened twice and port 2 once, which makes 2.
    EXPECT_EQ(xovfcapi_get_open_adapter_count(), 2u);

    uint32_t none = 0;
    // With five ports the valid instances are 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(SDOpenDevice(5, &none), 0x2000006Du);
}

TEST_F(LoadTest, LastCloseUnloadsBothChannels)
{
    uint32_t h0 = 0, h1 = 0;
    // Port 0 is opened twice and port 1 once. Opens are counted per port, and the library stays
    // loaded until the last port's count reaches 0.
    ASSERT_EQ(SDOpenDevice(0, &h0), 0u);
    ASSERT_EQ(SDOpenDevice(0, &h0), 0u);
    ASSERT_EQ(SDOpenDevice(1, &h1), 0u);
    EXPECT_EQ(xov_cna_callbacks_supported, 1u);

    EXPECT_EQ(SDCloseDevice(h0), 0u);
    EXPECT_EQ(xovfcapi_get_pdb_from_user_handle(h0)->open_cnt, 1u);
    EXPECT_EQ(SDCloseDevice(h0), 0u);
    // The second close takes the count from 1 to 0 and withdraws the handle, while port 1 keeps
    // the library loaded.
    EXPECT_EQ(xovfcapi_get_pdb_from_user_instance(0)->apihandle, 0u);
    // Closing more often than opening leaves the count at 0; another port
    // is still open, so the stale handle is unknown.
    EXPECT_EQ(SDCloseDevice(h0), 0x2000006Du);
    EXPECT_EQ(load_library_done, 1u);

    EXPECT_EQ(SDCloseDevice(h1), 0u);
    EXPECT_EQ(load_library_done, 0u);
    EXPECT_EQ(xov_fcapi_handle, nullptr);
    EXPECT_EQ(xov_cnaapi_handle, nullptr);
    EXPECT_TRUE(xov_list_empty(&xovfcapi_pdb));

    // Nothing open: a handle once given out closes quietly, one never given
    // out is refused.
    EXPECT_EQ(SDCloseDevice(h1), 0u);
    EXPECT_EQ(SDCloseDevice(77), 0x2000006Du);

    // A later open loads again.
    uint32_t h = 0;
    EXPECT_EQ(SDOpenDevice(0, &h), 0u);
    EXPECT_EQ(load_library_done, 1u);
}

TEST_F(LoadTest, CnaChannelFailureLeavesFcSideWorking)
{
    json desc = base();
    desc["faults"]["init"]["cna"] = "0xbad0001";
    use(desc);
    uint32_t h = 0;
    EXPECT_EQ(SDOpenDevice(0, &h), 0u);
    // Enumeration goes over the FC channel, so losing the CNA channel clears this flag and its
    // handle but still leaves five ports.
    EXPECT_EQ(xov_cna_callbacks_supported, 0u);
    EXPECT_EQ(xov_cnaapi_handle, nullptr);
    EXPECT_EQ(SDGetNumberOfAdapters(), 5u);
}

TEST_F(LoadTest, FcChannelFailureLeavesLibraryUnloadedAndTheNextOpenRetries)
{
    json desc = base();
    desc["faults"]["init"]["fc"] = "0xbad0001";
    use(desc);
    uint32_t h = 0;
    EXPECT_EQ(SDOpenDevice(0, &h), 0x20000075u);
    // The done flag stays 0 after a failed load, which is what lets a later call try again. The
    // count below is 0 because the fault is still in place.
    EXPECT_EQ(load_library_done, 0u);
    EXPECT_EQ(xov_fcapi_handle, nullptr);
    EXPECT_EQ(SDGetNumberOfAdapters(), 0u);

    use(base());
    EXPECT_EQ(SDOpenDevice(0, &h), 0u);
    EXPECT_EQ(h, 1u);
}

TEST_F(LoadTest, HostCountFailureFailsTheLoad)
{
    // A count that never reached the driver is no answer of no ports.
    struct Row {
        json rule;
        int64_t result;
    } rows[] = {{{{"id", 16}, {"status", 23}}, 23}, {{{"id", 16}, {"transport", "0xbad0013"}}, 0xbad0013}};
    for (const Row &r : rows) {
        use(with_fault(base(), r.rule));
        {
            // The load is called directly to see its raw result, 23 or 0xbad0013, which the public
            // calls report as 0x20000075. The braces end the lock before those calls are made.
            XovLibLock lock(true);
            EXPECT_EQ(xovfcapi_load_lib(), r.result) << r.rule.dump();
        }
        EXPECT_EQ(load_library_done, 0u) << r.rule.dump();
        EXPECT_EQ(xov_fcapi_handle, nullptr) << r.rule.dump();
        EXPECT_EQ(SDGetDiscoveryStatus(), 0x20000075u) << r.rule.dump();

        use(base());
        EXPECT_EQ(SDGetNumberOfAdapters(), 5u) << r.rule.dump();
        EXPECT_EQ(SDGetDiscoveryStatus(), 0u) << r.rule.dump();
        unload();
    }
}

TEST_F(LoadTest, NoCountedHostReadFailsTheLoad)
{
    // The rule names no host, so callback 18 fails for all of them. A nonzero count with no
    // readable host fails the load, unlike a count of zero, which is a valid empty result.
    use(with_fault(base(), {{"id", 18}, {"status", 7}}));
    uint32_t h = 0;
    EXPECT_EQ(SDOpenDevice(0, &h), 0x20000075u);
    EXPECT_EQ(load_library_done, 0u);
    EXPECT_EQ(xov_fcapi_handle, nullptr);
    EXPECT_EQ(xov_cnaapi_handle, nullptr);

    use(base());
    EXPECT_EQ(SDOpenDevice(0, &h), 0u);
    EXPECT_EQ(SDGetNumberOfAdapters(), 5u);
}

TEST_F(LoadTest, HostWhoseQueryFailsIsSkipped)
{
    struct Row {
        int cb;
        uint64_t host;
    } rows[] = {{18, 3}, {19, 3}, {20, 3}, {44, 3}};
    for (const Row &r : rows) {
        use(with_fault(base(), {{"id", r.cb}, {"host", r.host}, {"status", 9}}));
        EXPECT_EQ(SDGetNumberOfAdapters(), 4u) << "callback " << r.cb;
        EXPECT_EQ(hosts(), (std::vector<uint64_t>{2, 9, 5, 6})) << "callback " << r.cb;
        // The load succeeds with the remaining ports, so the discovery status is the only sign
        // that a host was lost.
        EXPECT_EQ(SDGetDiscoveryStatus(), 0x20000075u) << "callback " << r.cb;
        unload();
    }
}

TEST_F(LoadTest, HostWhoseQueryNeverReachedTheDriverIsSkipped)
{
    // The record comes back as it was sent, zero-filled: no driver answer.
    for (const char *transport : {"0xbad0013", "0xbad0001"}) {
        for (int cb : {18, 19, 20, 44}) {
            use(with_fault(base(), {{"id", cb}, {"host", 3}, {"transport", transport}}));
            EXPECT_EQ(SDGetNumberOfAdapters(), 4u) << "callback " << cb << " " << transport;
            EXPECT_EQ(hosts(), (std::vector<uint64_t>{2, 9, 5, 6})) << "callback " << cb << " " << transport;
            EXPECT_EQ(SDGetDiscoveryStatus(), 0x20000075u) << "callback " << cb << " " << transport;
            unload();
        }
    }
}

TEST_F(LoadTest, NoHostGivesAnEmptyLibrary)
{
    json desc = base();
    desc["adapters"] = json::array();
    use(desc);
    EXPECT_EQ(SDGetNumberOfAdapters(), 0u);
    // No hosts is a completed load: the flag is set and the discovery status is 0, yet opening
    // instance 0 still finds no device.
    EXPECT_EQ(load_library_done, 1u);
    EXPECT_EQ(SDGetDiscoveryStatus(), 0u);
    uint32_t h = 0;
    EXPECT_EQ(SDOpenDevice(0, &h), 0x2000006Du);
}

TEST_F(LoadTest, FlashCapabilitiesFailureKeepsThePort)
{
    use(with_fault(base(), {{"id", 58}, {"host", 2}, {"status", 27}}));
    ASSERT_EQ(SDGetNumberOfAdapters(), 5u);
    // The running attributes stay 0 when the capabilities request fails; without the fault this
    // port reads 0x0000000800000201.
    EXPECT_EQ(xovfcapi_get_pdb_from_user_instance(0)->hw->running_fw_attr, 0u);
}

// A request the driver never saw fails, whether its transport looks for
// the mapping failure by name or not; the caller's copy-out is not run.
TEST_F(LoadTest, MappingFailureFailsEveryTransport)
{
    ASSERT_EQ(SDGetNumberOfAdapters(), 5u);
    XovPdb *pdb = xovfcapi_get_pdb_from_user_instance(0);
    unload();
    use(with_fault(base(), {{"id", 58}, {"transport", "0xbad0013"}}));
    ASSERT_EQ(SDGetNumberOfAdapters(), 5u);
    // Unloading empties the port list, so the earlier pointer must not be used and the port is
    // looked up again. The load itself survives the fault because a failed capabilities request
    // does not drop a port.
    pdb = xovfcapi_get_pdb_from_user_instance(0);

    XovRequest checking = {"test_caps", "caps_cb", "): caps failed. status=", XOV_CB_FLASH_UPDATE_CAPS, false,
                           true, XOV_DBG_ERR, XOV_DBG_TRACE};
    bool copied = false;
    EXPECT_EQ(xov_request(checking, pdb, [](uint8_t *) {}, [&](uint8_t *) { copied = true; }), 1u);
    EXPECT_FALSE(copied);

    XovRequest plain = checking;
    // The copy differs only in this flag. Both forms return 1, not the transport's own code.
    plain.check_mapping = false;
    EXPECT_EQ(xov_request(plain, pdb, [](uint8_t *) {}, [&](uint8_t *) { copied = true; }), 1u);
    EXPECT_FALSE(copied);
}

TEST_F(LoadTest, DriverStatusIsReturnedUnchangedByTheTransport)
{
    use(with_fault(base(), {{"id", 58}, {"host", 3}, {"status", 39}}));
    ASSERT_EQ(SDGetNumberOfAdapters(), 5u);
    uint8_t caps[32] = {};
    // A status the driver did answer with passes through as 39, where a request that never arrived
    // becomes 1. Instance 2 is host 3, the one with the fault.
    EXPECT_EQ(xovfcapi_flash_update_capabilities(xovfcapi_get_pdb_from_user_instance(2), caps, 0), 39u);
    EXPECT_EQ(xovfcapi_flash_update_capabilities(xovfcapi_get_pdb_from_user_instance(0), caps, 0), 0u);
}

TEST_F(LoadTest, FlashReadIsCutIntoChunksOfTwoMebibytes)
{
    ASSERT_EQ(SDGetNumberOfAdapters(), 5u);
    XovPdb *pdb = xovfcapi_get_pdb_from_user_instance(0);
    size_t before = trace(false).size();
    // One byte more than 2 MiB (0x200000), so the read takes two requests, the second for a single
    // byte. The trace is taken unfiltered since flash reads are normally left out.
    std::vector<uint8_t> buf(0x200001);
    EXPECT_EQ(xovfcapi_read_flash(pdb, buf.data(), buf.size(), 0), 0u);
    EXPECT_EQ(trace(false).size() - before, 2u);
    EXPECT_EQ(xovfcapi_read_flash(pdb, buf.data(), 0, 0), 6u);
    EXPECT_EQ(xovfcapi_read_flash(pdb, nullptr, 4, 0), 6u);
}

TEST_F(LoadTest, VersionWithAndWithoutBuffer)
{
    // The number packs the version bytewise: 0x01, 0x03 and 0x42, which is 66, match "v1.03
    // build66".
    EXPECT_EQ(SDGetVersion(nullptr), 0x01034200u);
    char buf[20];
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(SDGetVersion(buf), 0x01034200u);
    EXPECT_STREQ(buf, "v1.03 build66");
    // The text has 13 characters and its terminator lands at index 13, so index 14 shows that
    // nothing is written beyond it.
    EXPECT_EQ(buf[14], 'x');
}

TEST_F(LoadTest, DebugMaskSendsTraceToStderrAndWithBitOneToTheLogFile)
{
    // Mask 6 has the bit of value 1 clear, so the trace reaches stderr but no log file appears.
    setenv("XOV_FCAPI_DEBUG", "6", 1);
    testing::internal::CaptureStderr();
    uint32_t h = 0;
    ASSERT_EQ(SDOpenDevice(0, &h), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SDOpenDevice(0): entered.\n"), std::string::npos);
    EXPECT_NE(err.find("xovfcapi_load_lib: API Version: v1.03 build66\n"), std::string::npos);
    EXPECT_NE(err.find("SDOpenDevice(0): exiting, rval=0\n"), std::string::npos);
    EXPECT_NE(err.find("xovfcapi_load_lib: Unsupported device_id=5100h\n"), std::string::npos);
    struct stat st;
    EXPECT_NE(stat((dir_ + "/var/tmp/libxovnlx.log").c_str(), &st), 0);

    mkdir((dir_ + "/var").c_str(), 0755);
    mkdir((dir_ + "/var/tmp").c_str(), 01777);
    // Mask 0x3 sets the bit of value 1 and adds the log file. It takes effect although the first
    // open already loaded the library, and both decimal and hexadecimal text are accepted.
    setenv("XOV_FCAPI_DEBUG", "0x3", 1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(SDOpenDevice(1, &h), 0u);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SDOpenDevice(1): entered."), std::string::npos);
    std::string log = read_file(dir_ + "/var/tmp/libxovnlx.log");
    EXPECT_NE(log.find(": SDOpenDevice(1): entered.\n"), std::string::npos) << log;
}

TEST_F(LoadTest, SemaphoreSetWritableByOthersIsNotTrusted)
{
    // The low 16 bits of the process id keep test runs side by side apart in most cases, and
    // IPC_EXCL makes semget fail if the key is already taken.
    const key_t key = (key_t)(0x5a000000 | (getpid() & 0xffff));
    int id = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE(id, 0);
    EXPECT_EQ(xovfcapi_sem_create(key), XOV_SEM_UNPROTECTED);
    // Waiting on the unprotected marker returns 0 at once, so callers need no separate path for
    // it.
    EXPECT_EQ(xovfcapi_sem_wait(XOV_SEM_UNPROTECTED), 0);
    // Semaphore sets outlive the process. This one has to go before the next create, which would
    // otherwise find the 0666 set again.
    semctl(id, 0, IPC_RMID);

    int32_t own = xovfcapi_sem_create(key);
    ASSERT_GE(own, 0);
    EXPECT_EQ(xovfcapi_sem_create(key), own);
    EXPECT_EQ(xovfcapi_sem_wait(own), 0);
    EXPECT_EQ(xovfcapi_sem_signal(own), 0);
    semctl(own, 0, IPC_RMID);
}

TEST_F(LoadTest, UntrustedFlashSemaphoreStillLoads)
{
    const key_t key = (key_t)(0x5b000000 | (getpid() & 0xffff));
    int id = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE(id, 0);
    const int32_t key_before = flash_semkey;
    flash_semkey = key;
    // Clearing the remembered id makes the next load look the semaphore up under the replaced key;
    // an id left from an earlier load would bypass it.
    api_flash_sem_id = -1;
    EXPECT_EQ(SDGetNumberOfAdapters(), 5u);
    EXPECT_EQ(api_flash_sem_id, XOV_SEM_UNPROTECTED);
    semctl(id, 0, IPC_RMID);
    // Later loads of this process take the usual semaphore again.
    flash_semkey = key_before;
    api_flash_sem_id = -1;
}

} // namespace
