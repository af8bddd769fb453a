// The failover driver interface over the double of the older driver entry
// points: request codes and layouts, the driver-status map, the gates, and
// this system's answers with the access library's placeholders.
#include "fo_fixture.h"

namespace {

// The low byte of the base is zero, so the OR puts the request number there: 0xC8 gives
// 0xC07479C8. A number of 0x100 or more would change the bits above it.
constexpr uint32_t code(uint32_t nr) { return 0xC0747900u | nr; }

class FoRequests : public FoTest {};

} // namespace

TEST_F(FoRequests, DriverStatusMap)
{
    // Most statuses map to a fixed code. Status 15 instead hands back the driver's detail word,
    // and 17, 18, 19, 21 and 255 share 0x20000075.
    struct Case {
        uint32_t status;
        uint32_t want;
    } cases[] = {
        {0, 0},           {1, 0x20000066},  {2, 0x20000067},  {3, 0x20000068},  {4, 0x20000069},
        {5, 0x2000006A},  {6, 0x20000064},  {7, 0x2000006B},  {8, 0x2000006C},  {9, 0x2000006D},
        {10, 0x2000006E}, {11, 0x2000006F}, {12, 0x20000070}, {13, 0x20000071}, {14, 0x20000037},
        {15, 0x12345678}, {16, 0x20000072}, {17, 0x20000075}, {18, 0x20000075}, {19, 0x20000075},
        {20, 0x20000073}, {21, 0x20000075}, {255, 0x20000075},
    };
    for (const Case &c : cases) {
        compat().DriverStatus = c.status;
        // The detail word is set on every pass, so each row other than 15 also shows that it stays
        // out of the result.
        compat().Detail = 0x12345678;
        EXPECT_EQ(c.want, ISDFoResetStatistics(1, 0)) << c.status;
    }
}

TEST_F(FoRequests, SendingFailures)
{
    // The last column counts the requests that reached the driver: 0 where a gate refused before
    // sending, 1 where the request went out and failed. A failed request answers with the plain
    // error number, or with 0x20000075 when that number is 0.
    struct Case {
        const char *name;
        std::function<void()> set;
        uint32_t want;
        size_t requests;
    } cases[] = {
        {"handle not resolved", [] { compat().CheckRc = 1; }, 0x2000006D, 0},
        {"instance outside the table", [] { compat().Instance = 40; }, 0x2000006D, 0},
        {"failover requests not supported", [] { inst_entry(0).Features = 0x20; }, 0x20000066, 0},
        {"header not filled", [] { compat().InitRc = 1; }, 0x20000064, 0},
        {"request failed", [] { compat().IoctlRc = 1, compat().IoctlErrno = EIO; }, (uint32_t)EIO, 1},
        {"request failed without an error number", [] { compat().IoctlRc = 1, compat().IoctlErrno = 0; },
         0x20000075, 1},
    };
    for (const Case &c : cases) {
        // The reset comes before the row's own setting, so one row's failure and recorded requests
        // can't count in the next.
        compat_reset();
        compat().Active = true;
        c.set();
        EXPECT_EQ(c.want, ISDFoResetStatistics(1, 0)) << c.name;
        EXPECT_EQ(c.requests, compat().Requests.size()) << c.name;
    }
}

TEST_F(FoRequests, RequestCodesAndTheHeaderForm)
{
    // Instance 3 and host number 7 differ on purpose: the header must carry 3 and the record 7,
    // and a mix-up of the two shows in the checks below.
    adapter(3, "xovafca", 7, 0x2100000AF5C10003);
    inst_entry(3).OsHandle = 0x55;
    inst_entry(3).Features = 0x2; // the new request format
    compat().Instance = 3;
    uint8_t sys[64] = {0};
    FoDriverVersion ver{};
    FoPathQuery q{};
    q.AddressType = 1;
    q.Instance = 3;
    HeapList<uint8_t[FO_PATHS_SIZE]> paths;
    TargetList tl;
    LunList ll;
    FoLbPolicy lb{};
    // These 13 calls stand in the order of their request numbers, 0xC8 to 0xD4, and each must send
    // exactly one request. The r[...] indexes below follow the same order, so a call added or
    // moved here shifts them.
    ISDFoGetSysParams(1, sys);
    ISDFoSetSysParams(1, sys);
    ISDFoGetPaths(1, &q, paths.get());
    ISDFoSetCurrentPath(1, &q);
    ISDFoGetStatistics(1, 3);
    ISDFoResetStatistics(1, 3);
    ISDFoGetLunData(1, 3, nullptr, ll.get(), 0);
    ISDFoSetLunData(1, 3, nullptr, ll.get(), 0);
    ISDFoGetTargetData(1, 3, nullptr, tl.get(), 0);
    ISDFoSetTargetData(1, 3, nullptr, tl.get(), 0);
    ISDFoGetFoDriverVersion(1, &ver);
    ISDFoGetLBPolicy(1, 3, &lb, 0);
    ISDFoSetLBPolicy(1, 3, &lb, 0);
    std::vector<uint32_t> codes;
    for (const DriverRequest &r : compat().Requests) {
        codes.push_back(r.Code);
        EXPECT_TRUE(r.NewFormat);
        EXPECT_EQ(0x55u, r.OsHandle);
        EXPECT_EQ(3u, r.Instance);
    }
    std::vector<uint32_t> want;
    for (uint32_t nr = 0xC8; nr <= 0xD4; nr++)
        want.push_back(code(nr));
    EXPECT_EQ(want, codes);
    // Input and output sizes of the small record forms.
    const std::vector<DriverRequest> &r = compat().Requests;
    // The list sizes follow from 256 entries. LUN data is a 32-byte head plus 256 * 2080 = 532512
    // bytes, and target data is 256 * 68 = 17408 with no head. A write of either adds 32 bytes in
    // front: 532544 and 17440.
    EXPECT_EQ(64u, r[0].OutLen);
    EXPECT_EQ(64u, r[1].In.size());
    EXPECT_EQ(40u, r[2].In.size());
    EXPECT_EQ(7484u, r[2].OutLen);
    EXPECT_EQ(32u, r[3].In.size());
    EXPECT_EQ(8u, r[4].OutLen);
    EXPECT_EQ(532512u, r[6].OutLen);
    EXPECT_EQ(532544u, r[7].In.size());
    EXPECT_EQ(17408u, r[8].OutLen);
    EXPECT_EQ(17440u, r[9].In.size());
    EXPECT_EQ(100u, r[10].OutLen);
    EXPECT_EQ(6176u, r[11].OutLen);
    // The policy record has the same size both ways; its write has no extra 32 bytes in front,
    // unlike the LUN and target writes.
    EXPECT_EQ(6176u, r[12].In.size());
    for (size_t i : {4u, 5u, 6u, 7u, 8u, 9u})
        EXPECT_EQ(7u, r[i].In[0]) << i; // the host number first
    EXPECT_EQ(7u, r[12].In[0]);

    // The old format, and the large forms.
    compat().Requests.clear();
    // Both settings must be in place before the calls: clearing 0x2 brings back the old request
    // format, and 0x40 asks for the larger records.
    inst_entry(3).Features = 0;
    features(0x40);
    ISDFoGetLunData(1, 3, nullptr, ll.get(), 0);
    ISDFoSetLunData(1, 3, nullptr, ll.get(), 0);
    ISDFoGetTargetData(1, 3, nullptr, tl.get(), 0);
    ISDFoSetTargetData(1, 3, nullptr, tl.get(), 0);
    ISDFoGetPaths(1, &q, paths.get());
    // r refers to the recorder's own vector, so after the clear it shows these five requests from
    // index 0. The assert stops the test before an index could run past the end.
    ASSERT_EQ(5u, r.size());
    EXPECT_FALSE(r[0].NewFormat);
    // A LUN entry grows by 2048 bytes to 4128: 32 + 256 * 4128 = 1056800.
    EXPECT_EQ(1056800u, r[0].OutLen);
    EXPECT_EQ(1056832u, r[1].In.size());
    EXPECT_EQ(140288u, r[2].OutLen);
    EXPECT_EQ(140320u, r[3].In.size());
    EXPECT_EQ(11324u, r[4].OutLen);
}

TEST_F(FoRequests, LunDataFromTheDriver)
{
    adapter(0, "xovafca", 5, 1);
    compat().Answer = [](const DriverRequest &, uint8_t *out) {
        // The count of 300 is more than the 256 entries of the list, so the read has to cut it to
        // 256.
        uint16_t first = 0xBEEF, count = 300;
        memcpy(out, &first, 2);
        memcpy(out + 2, &count, 2);
        // The small form has its entries from byte 32 on, each with 32 bytes of names and numbers
        // and then 2048 LUN bytes.
        for (int i = 0; i < 256; i++) {
            uint8_t *e = out + 32 + i * (32 + 2048);
            set_name(e, 0x5000000000000000ull + i);
            set_name(e + 8, 0x5100000000000000ull + i);
            e[18] = (uint8_t)(i + 1); // TargetId
            e[19] = 2;                // device index
            memset(e + 32, 0xC0, 2048);
        }
    };
    LunList l;
    // The caller's LUN bytes start as 0x11, so a byte that the read doesn't write can be told from
    // one copied from the driver (0xC0).
    memset(l->Entry[0].Lun, 0x11, FO_MAX_LUNS);
    ASSERT_EQ(0u, ISDFoGetLunData(1, 0, nullptr, l.get(), 0));
    EXPECT_EQ(0xBEEF, l->Reserved0);
    EXPECT_EQ(256, l->EntryCount);
    EXPECT_EQ(1, l->Entry[0].TargetId);
    EXPECT_EQ(2, l->Entry[0].DeviceIndex);
    // The last entry shows that the step between entries is right over the whole list: its port
    // name is 0x51000000000000FF, high byte first.
    EXPECT_EQ(0x51, l->Entry[255].PortName[0]);
    EXPECT_EQ(0xFF, l->Entry[255].PortName[7]);
    EXPECT_EQ(0xC0, l->Entry[0].Lun[2047]);
    EXPECT_EQ(0x11, l->Entry[0].Lun[2048]); // the small form's LUNs only
}

TEST_F(FoRequests, TargetDataFromTheDriver)
{
    compat().Answer = [](const DriverRequest &, uint8_t *out) {
        // Only records 0 and 5 are filled. The read must count 2, not 6, and still leave the
        // second one at index 5 instead of packing the list.
        for (int i : {0, 5}) {
            // Target records are 68 bytes each with no list head before them, so record 5 starts
            // at byte 340.
            uint8_t *r = out + i * 68;
            set_name(r + 8, 0x2000000000000000ull + i);
            r[16] = 0x01, r[17] = 0x02, r[18] = 0x03;
            r[19] = 0x10;
            set_name(r + 24, 0x2100000000000000ull + i);
            r[34] = (uint8_t)(9 + i);
            r[35] = 1;
        }
    };
    TargetList l;
    l->EntryCount = 77;
    ASSERT_EQ(0u, ISDFoGetTargetData(1, 0, nullptr, l.get(), 0));
    EXPECT_EQ(2, l->EntryCount);
    const FoPortSummaryEntry &e = l->Entry[5];
    EXPECT_EQ(14, e.TargetId);
    EXPECT_EQ(1, e.DeviceIndex);
    EXPECT_EQ(0x10, e.Control);
    EXPECT_EQ(0x03, e.PortId[2]);
    EXPECT_EQ(0x05, e.NodeName[7]);
    EXPECT_EQ(0x21, e.PortName[0]);

    // A failed read leaves the list as it was.
    compat().DriverStatus = 3;
    l->EntryCount = 77;
    EXPECT_EQ(0x20000068u, ISDFoGetTargetData(1, 0, nullptr, l.get(), 0));
    EXPECT_EQ(77, l->EntryCount);
}

TEST_F(FoRequests, ListWritesToTheDriver)
{
    adapter(2, "xovafcb", 9, 1);
    LunList ll;
    ll->EntryCount = 1;
    set_name(ll->Entry[0].NodeName, 0x5000000000000001ull);
    set_name(ll->Entry[0].PortName, 0x5100000000000001ull);
    ll->Entry[0].TargetId = 4;
    ll->Entry[0].Lun[0] = 0x80;
    ll->Entry[0].Lun[2047] = 0xC0;
    ASSERT_EQ(0u, ISDFoSetLunData(1, 2, nullptr, ll.get(), 0));
    // This refers into the vector of recorded requests, which may move its elements when the next
    // one is added. Finish the checks on it before the next driver call.
    const std::vector<uint8_t> &in = compat().Requests.back().In;
    EXPECT_EQ(9, in[0]);
    EXPECT_EQ(1, in[32 + 2]); // the caller's entry count
    // The first entry starts at byte 64, after 32 bytes of request and 32 bytes of list head. Its
    // LUN bytes follow 32 bytes later, at 96.
    EXPECT_EQ(0x50, in[64]);
    EXPECT_EQ(0x51, in[64 + 8]);
    EXPECT_EQ(0x80, in[64 + 32]);
    EXPECT_EQ(0xC0, in[64 + 32 + 2047]);

    TargetList tl;
    // Entry 0 stays empty and no entry count is set, yet entry 1 must arrive in the second record:
    // the write goes by position.
    set_name(tl->Entry[1].NodeName, 0x2000000000000001ull);
    set_name(tl->Entry[1].PortName, 0x2100000000000001ull);
    tl->Entry[1].Control = 0x40;
    tl->Entry[1].PortId[0] = 0x0A;
    ASSERT_EQ(0u, ISDFoSetTargetData(1, 2, nullptr, tl.get(), 0));
    const std::vector<uint8_t> &t = compat().Requests.back().In;
    EXPECT_EQ(9, t[0]);
    const uint8_t *r = t.data() + 32 + 68;
    EXPECT_EQ(0x20, r[8]);
    EXPECT_EQ(0x0A, r[16]);
    EXPECT_EQ(0x40, r[19]);
    EXPECT_EQ(0x21, r[24]);
}

TEST_F(FoRequests, PathsQueryAndReply)
{
    adapter(1, "xovafca", 0x0102, 1);
    compat().Answer = [](const DriverRequest &r, uint8_t *out) {
        // The same answer also serves ISDFoSetCurrentPath below. The fill reaches byte 7463, so it
        // must not run on a smaller output buffer.
        if (r.OutLen < 7484)
            return;
        out[36] = 3;
        out[38] = 1;
        memset(out + 40, 0x22, 256);
        memset(out + 296, 0x33, 7168);
    };
    FoPathQuery q{};
    q.Instance = 1;
    q.AddressType = 4;
    q.Lun = 0x0203;
    q.PathIndex = 2;
    memset(q.Address, 0xAB, 4);
    std::vector<uint8_t> paths(FO_PATHS_SIZE, 0);
    ASSERT_EQ(0u, ISDFoGetPaths(1, &q, paths.data()));
    const std::vector<uint8_t> &in = compat().Requests.back().In;
    // The host number 0x0102 goes out low byte first, as does the LUN 0x0203 further on.
    EXPECT_EQ(0x02, in[0]);
    EXPECT_EQ(0x01, in[1]);
    EXPECT_EQ(0xAB, in[2]);
    EXPECT_EQ(5, in[10]); // the target-number address
    EXPECT_EQ(0x03, in[12]);
    EXPECT_EQ(1, paths[0]);
    EXPECT_EQ(3, paths[36]);
    EXPECT_EQ(1, paths[38]);
    // The driver's 256 bytes at 40 keep their place, but the block after them moves from 296 to
    // 4136, because the caller's form has room for 4096 bytes there. The part not supplied stays
    // zero.
    EXPECT_EQ(0x22, paths[40 + 255]);
    EXPECT_EQ(0, paths[40 + 256]);
    EXPECT_EQ(0x33, paths[4136]);
    EXPECT_EQ(0x33, paths[4136 + 7167]);
    ASSERT_EQ(0u, ISDFoSetCurrentPath(1, &q));
    EXPECT_EQ(2, compat().Requests.back().In[18]);
    q.AddressType = 7;
    EXPECT_EQ(0x20000064u, ISDFoGetPaths(1, &q, paths.data()));
}

TEST_F(FoRequests, SystemParametersVersionAndCapability)
{
    // Each output byte becomes 0x5A, so a zero found in the result was put there by the read
    // itself.
    compat().Answer = [](const DriverRequest &r, uint8_t *out) { memset(out, 0x5A, r.OutLen); };
    uint8_t sys[64];
    ASSERT_EQ(0u, ISDFoGetSysParams(1, sys));
    for (int i = 0; i < 64; i++) {
        // Bytes 7, 16 to 31, 35, 42, 43 and 60 to 63 are the ones that keep the driver's value.
        bool cleared = i <= 6 || (i >= 8 && i <= 15) || (i >= 32 && i <= 34) || (i >= 36 && i <= 41) ||
                       (i >= 44 && i <= 59);
        EXPECT_EQ(cleared ? 0 : 0x5A, sys[i]) << i;
    }
    FoDriverVersion v;
    memset(&v, 0, sizeof(v));
    ASSERT_EQ(0u, ISDFoGetFoDriverVersion(1, &v));
    EXPECT_EQ(0x5A, v.Version2[15]);
    memset(&v, 0, sizeof(v));
    compat().DriverStatus = 1;
    EXPECT_EQ(0x20000066u, ISDFoGetFoDriverVersion(1, &v));
    EXPECT_EQ(0, v.Field1);

    // The driver status is still 1 from the check above, yet the capability call answers 0: its
    // result comes from the instance entry, not from that status.
    uint32_t cap = 0;
    ASSERT_EQ(0u, ISDFoGetFoCapability(1, &cap));
    EXPECT_EQ(0x30000002u, cap);
    inst_entry(0).FoCapability = 0x3;
    ASSERT_EQ(0u, ISDFoGetFoCapability(1, &cap));
    EXPECT_EQ(0x30000004u, cap);
    compat().CheckRc = 1;
    EXPECT_EQ(0x20000065u, ISDFoGetFoCapability(1, &cap));
}

TEST_F(FoRequests, ApiVersion)
{
    EXPECT_EQ(0x3000109u, ISDFoGetApiVersion(nullptr, 0));
    char five[5];
    memset(five, 'x', sizeof(five));
    EXPECT_EQ(0x3000109u, ISDFoGetApiVersion(five, sizeof(five)));
    // Five bytes hold four characters and the terminator, so the text is cut to fit. The 'x' fill
    // would show a missing terminator.
    EXPECT_STREQ("3.0.", five);
    char full[64];
    ISDFoGetApiVersion(full, sizeof(full));
    EXPECT_STREQ("3.0.1 build9", full);
}

TEST_F(FoRequests, LoadBalancingPolicyFromTheDriver)
{
    adapter(0, "xovafca", 0x0C, 1);
    FoLbPolicy p{};
    // 99 is a wrong host number on purpose: the call puts the adapter's own 12 in its place, and
    // this is visible even after a failed request.
    p.HostNumber = 99;
    p.EntryCount = 3;
    compat().DriverStatus = 2;
    EXPECT_EQ(0x20000067u, ISDFoGetLBPolicy(1, 0, &p, 0));
    EXPECT_EQ(0x0C, p.HostNumber); // copied back whatever the status
    EXPECT_EQ(3, p.EntryCount);
    // The store form is not supported: a line and "not supported".
    Captured got = capture([&] {
        EXPECT_EQ(0x20000066u, ISDFoGetLBPolicy(1, 0, &p, 1));
        EXPECT_EQ(0x20000066u, ISDFoSetLBPolicy(1, 0, &p, 1));
    });
    EXPECT_EQ("Get LB not supported\nSet LB not supported\n", got.out);
}

TEST_F(FoRequests, NewStoreFormByTheInstancesOwnFeatureWord)
{
    // InstRc 0 lets the handle resolve to the instance in InstOut. The answer then depends on bit
    // 0x8 in entry 4, not in entry 0.
    compat().InstRc = 0;
    compat().InstOut = 4;
    EXPECT_EQ(0u, xovapi_hba_support_new_cfg_store(1, 0));
    inst_entry(4).Features = 0x8;
    EXPECT_EQ(1u, xovapi_hba_support_new_cfg_store(1, 0));
    compat().InstRc = 1;
    EXPECT_EQ(0u, xovapi_hba_support_new_cfg_store(1, 0));

    // The driver's adapters: the first with a handle answers.
    uint8_t found = 9;
    // No adapter is set up yet, so the answer is 0 and the 9 in found is overwritten.
    EXPECT_EQ(0u, xovapi_drvr_support_new_cfg_store("xovafcb", &found));
    EXPECT_EQ(0, found);
    adapter(0, "xovafca", 0, 1);
    adapter(1, "xovafcb", 1, 2);
    // Only entry 1 has the name asked for. Its handle resolves to instance 4, where 0x8 is still
    // set; InstRc must go back to 0 first.
    inst_entry(1).AdapterHandle = 77;
    compat().InstRc = 0;
    compat().InstOut = 4;
    EXPECT_EQ(1u, xovapi_drvr_support_new_cfg_store("xovafcb", &found));
    EXPECT_EQ(1, found);
}

// The access library of this system: placeholders and the feature word
// 0x60 from its first load on.
class FoThisSystem : public FoTest {
  protected:
    void SetUp() override
    {
        // The base setup runs first, as the two settings after it replace its own.
        FoTest::SetUp();
        compat().Active = false;
        features(0x60);
    }
};

TEST_F(FoThisSystem, ListReadsAreNotSupportedAndTouchNothing)
{
    FoHbaData hba{};
    LunList l;
    TargetList t;
    // The counts 5 and 6 are markers: they must survive the refused reads in both the driver and
    // the persistent form.
    l->EntryCount = 5;
    t->EntryCount = 6;
    for (uint16_t persistent : {0, 1}) {
        EXPECT_EQ(0x20000066u, ISDFoGetLunData(1, 0, &hba, l.get(), persistent));
        EXPECT_EQ(0x20000066u, ISDFoGetTargetData(1, 0, &hba, t.get(), persistent));
    }
    EXPECT_EQ(5, l->EntryCount);
    EXPECT_EQ(6, t->EntryCount);
    // Every driver request, the write paths included.
    EXPECT_EQ(0x20000066u, ISDFoSetLunData(1, 0, &hba, l.get(), 0));
    EXPECT_EQ(0x20000066u, ISDFoSetTargetData(1, 0, &hba, t.get(), 0));
    EXPECT_EQ(0x20000066u, ISDFoResetStatistics(1, 0));
    uint32_t cap = 0;
    EXPECT_EQ(0u, ISDFoGetFoCapability(1, &cap));
    EXPECT_EQ(0x30000002u, cap);
}

TEST_F(FoThisSystem, StoreAnswers)
{
    uint8_t names[256];
    memset(names, 0xFF, sizeof(names));
    EXPECT_EQ(0u, ISDFoGetPersistentDeviceEntryList(names));
    EXPECT_TRUE(fo_zero(names, sizeof(names)));
    // The first call has zeroed the buffer, so without a new fill the second check would pass even
    // if nothing was written.
    memset(names, 0xFF, sizeof(names));
    EXPECT_EQ(0u, ISDFoGetPersistentTargetEntryList(names));
    EXPECT_TRUE(fo_zero(names, sizeof(names)));
    uint8_t name[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0x20000064u, ISDFoDeletePersistentTargetEntry(name));
    EXPECT_EQ(0x20000064u, ISDFoDeletePersistentDeviceEntry(name));
    // A persistent write for an instance without a known driver name writes
    // nothing, also with a module configuration file present.
    write("etc/modules.conf", "options  ConfigRequired=1\n");
    FoHbaData hba{};
    TargetList t;
    LunList l;
    EXPECT_EQ(0x20000064u, ISDFoSetTargetData(1, 0, &hba, t.get(), 1));
    EXPECT_EQ(0x20000064u, ISDFoSetLunData(1, 0, &hba, l.get(), 1));
    EXPECT_EQ("options  ConfigRequired=1\n", file("etc/modules.conf"));
    EXPECT_EQ(0, depmod_runs());
    // Listing the whole directory also catches a new file left beside the unchanged one. The
    // listing order is unspecified, so a second expected name would need a sort.
    std::vector<std::string> etc;
    for (const auto &e : std::filesystem::directory_iterator(dir_.file("etc")))
        etc.push_back(e.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"modules.conf"}, etc);
}
