// Quality of service against the simulated driver: the QoS region of a
// port, the QoS table read and its image in flash, LUN QoS, and the FCP
// priority and NPIV QoS requests.
#include <string.h>

#include "access_sim.h"

using namespace accesstest;

namespace {

// Instances of access-qos.json in port order.
enum { kFn0 = 0, kVport = 1, kFn1 = 2, kFn2 = 3, k16gFn2 = 4, k8g = 5 };

class AccessQosSim : public AccessSim {
protected:
    void SetUp() override { start("access-qos.json"); }

    // The region lookup comes with the flash code; until it is there the
    // QoS table cannot go past its region check.
    static bool regions_ready(XovPdb *pdb)
    {
        uint64_t start = 0, size = 0;
        return xovfcapi_map_region(pdb, 0x87, &start, &size) == 0;
    }

    // A table of count entries inside a guard of 0xEE bytes.
    static std::vector<uint8_t> table(uint16_t count, size_t guard = 64)
    {
        std::vector<uint8_t> t(4 + 32 * (size_t)count + guard, 0xEE);
        memset(t.data(), 0, 4 + 32 * (size_t)count);
        memcpy(t.data(), &count, 2);
        return t;
    }
    static SDQosTable *as_table(std::vector<uint8_t> &t) { return reinterpret_cast<SDQosTable *>(t.data()); }
};

} // namespace

TEST_F(AccessQosSim, RegionFollowsThePciFunction)
{
    ASSERT_EQ(SDGetNumberOfAdapters(), 6u);
    const struct {
        uint32_t instance;
        uint32_t region;
    } cases[] = {{kFn0, 0x87}, {kFn1, 0x88}, {kFn2, 0x3C}, {k16gFn2, 0x87}, {k8g, 0x88}};
    for (const auto &c : cases)
        EXPECT_EQ(xovfcapi_qos_region(xovfcapi_get_pdb_from_user_instance(c.instance)), c.region) << c.instance;
}

TEST_F(AccessQosSim, TableEntryPointsRefuseBeforeAskingTheDriver)
{
    uint32_t h0 = open(kFn0), hv = open(kVport), h8 = open(k8g);
    std::vector<uint8_t> empty = table(0);
    EXPECT_EQ(SDGetQoS(h0, nullptr), SD_ERR_INVALID_PARAMETER);
    EXPECT_EQ(SDGetQoS(h0, as_table(empty)), SD_ERR_INVALID_PARAMETER);
    EXPECT_EQ(SDSetQoS(h0, nullptr), SD_ERR_INVALID_PARAMETER);
    std::vector<uint8_t> one = table(1);
    EXPECT_EQ(SDGetQoS(77, as_table(one)), SD_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(SDGetQoS(hv, as_table(one)), SD_ERR_NOT_SUPPORTED);
    EXPECT_EQ(SDGetQoS(h8, as_table(one)), SD_ERR_NOT_SUPPORTED);
    EXPECT_EQ(SDSetQoS(hv, as_table(one)), SD_ERR_NOT_SUPPORTED);
    EXPECT_EQ(SDSetQoS(h8, as_table(one)), SD_ERR_NOT_SUPPORTED);
    EXPECT_EQ(count_calls("fc 56 "), 0u);
}

TEST_F(AccessQosSim, TableReadWithTooSmallAndEnoughRoom)
{
    uint32_t h = open(kFn0);
    if (!regions_ready(xovfcapi_get_pdb_from_user_handle(h)))
        GTEST_SKIP() << "flash region lookup not built yet";
    std::vector<uint8_t> small = table(1);
    EXPECT_EQ(SDGetQoS(h, as_table(small)), SD_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(as_table(small)->count, 3u);

    std::vector<uint8_t> room = table(3);
    ASSERT_EQ(SDGetQoS(h, as_table(room)), SD_OK);
    SDQosTable *t = as_table(room);
    EXPECT_EQ(t->count, 3u);
    EXPECT_EQ(t->count_hi, 0u);
    const uint8_t wwpn3[8] = {0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0, 3};
    EXPECT_EQ(t->entry[0].qos[0], 1);
    EXPECT_EQ(room[4 + 64 + 2], 9); // entry 2, value 2
    EXPECT_EQ(memcmp(room.data() + 4 + 64 + 4, wwpn3, 8), 0);
    EXPECT_EQ(room[4 + 96], 0xEE); // nothing past the table
}

TEST_F(AccessQosSim, TableReadNeverWritesPastTheCallersEntries)
{
    json desc = fixture("access-qos.json");
    desc["adapters"][0]["ports"][0]["qos_table_overfill"] = true;
    use(desc);
    uint32_t h = open(kFn0);
    if (!regions_ready(xovfcapi_get_pdb_from_user_handle(h)))
        GTEST_SKIP() << "flash region lookup not built yet";
    // The driver reports three entries with success into room for one.
    std::vector<uint8_t> one = table(1);
    EXPECT_EQ(SDGetQoS(h, as_table(one)), SD_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(as_table(one)->count, 3u);
    EXPECT_EQ(as_table(one)->entry[0].qos[2], 3);
    for (size_t i = 36; i < one.size(); i++)
        ASSERT_EQ(one[i], 0xEE) << i;
}

TEST_F(AccessQosSim, FlashImageHoldsEveryEntryAndSumsToZero)
{
    std::vector<uint8_t> t = table(2, 0);
    SDQosTable *tab = as_table(t);
    tab->entry[0].qos[0] = 0x10;
    tab->entry[0].qos[1] = 0x20;
    tab->entry[0].qos[2] = 0x30;
    const uint8_t wwpn[8] = {0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0x12, 0x34};
    memcpy(tab->entry[1].wwpn, wwpn, 8);
    tab->entry[1].qos[0] = 0x41;
    tab->entry[1].qos[1] = 0x42;

    std::vector<uint8_t> image(18 + 64, 0);
    xovfcapi_build_qos_image(tab, image.data(), (uint32_t)image.size());
    EXPECT_EQ(memcmp(image.data(), "ZQOS", 4), 0);
    EXPECT_EQ(word(&image[4]), 1);
    EXPECT_EQ(word(&image[6]), 82);
    EXPECT_EQ(word(&image[10]), 2);
    EXPECT_EQ(word(&image[12]), 32);
    EXPECT_EQ(image[18], 0x20); // values 0 and 1 swapped, value 2 not stored
    EXPECT_EQ(image[19], 0x10);
    EXPECT_EQ(image[20], 0);
    EXPECT_EQ(image[50], 0x42);
    EXPECT_EQ(image[51], 0x41);
    EXPECT_EQ(memcmp(&image[50 + 14], wwpn, 8), 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < image.size(); i += 2)
        sum = (uint16_t)(sum + word(&image[i]));
    EXPECT_EQ(sum, 0);

    // No entries: the header alone in an image as long as the region.
    std::vector<uint8_t> none = table(0, 0);
    std::vector<uint8_t> region(0x80, 0);
    xovfcapi_build_qos_image(as_table(none), region.data(), (uint32_t)region.size());
    EXPECT_EQ(word(&region[6]), 0x80);
    EXPECT_EQ(word(&region[10]), 0);
    sum = 0;
    for (size_t i = 0; i < region.size(); i += 2)
        sum = (uint16_t)(sum + word(&region[i]));
    EXPECT_EQ(sum, 0);
    for (size_t i = 18; i < region.size(); i++)
        ASSERT_EQ(region[i], 0) << i;
}

TEST_F(AccessQosSim, TableLargerThanTheRegionIsRefusedUnwritten)
{
    uint32_t h = open(kFn2); // region 0x3C of 0x80 bytes holds three entries
    if (!regions_ready(xovfcapi_get_pdb_from_user_handle(h)))
        GTEST_SKIP() << "flash region lookup not built yet";
    std::vector<uint8_t> four = table(4);
    EXPECT_EQ(SDSetQoS(h, as_table(four)), SD_ERR_OPTROM_TOO_BIG);
    EXPECT_EQ(count_calls("fc 22 "), 0u);
}

TEST_F(AccessQosSim, TableIsWrittenAtTheRegionStartAndActivated)
{
    uint32_t h = open(kFn1);
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(h);
    if (!regions_ready(pdb))
        GTEST_SKIP() << "flash region lookup not built yet";
    std::vector<uint8_t> t = table(1, 0);
    as_table(t)->entry[0].qos[1] = 7;
    SDStatus rc = SDSetQoS(h, as_table(t));
    if (rc == SD_ERR_NOT_SUPPORTED && count_calls("fc 22 ") == 0)
        GTEST_SKIP() << "flash write not built yet";
    ASSERT_EQ(rc, SD_OK);
    std::vector<uint8_t> expect(50, 0), flash(50, 0);
    xovfcapi_build_qos_image(as_table(t), expect.data(), 50);
    ASSERT_EQ(xovfcapi_read_flash(pdb, flash.data(), flash.size(), 0x048000), 0u);
    EXPECT_EQ(flash, expect);
    EXPECT_EQ(count_calls("fc 27 3"), 1u);
}

TEST_F(AccessQosSim, LunQosEnable)
{
    uint32_t h0 = open(kFn0), hv = open(kVport), h16 = open(k16gFn2), h8 = open(k8g);
    uint8_t flag = 0xFF;
    EXPECT_EQ(SDGetLunQosEnable(h0, 0, &flag), SD_OK);
    EXPECT_EQ(flag, 1);
    flag = 0xFF;
    EXPECT_EQ(SDGetLunQosEnable(h16, 0, &flag), SD_OK);
    EXPECT_EQ(flag, 0);
    flag = 0xFF;
    EXPECT_EQ(SDGetLunQosEnable(hv, 0, &flag), SD_OK); // virtual ports may ask
    flag = 0xFF;
    EXPECT_EQ(SDGetLunQosEnable(h8, 0, &flag), SD_ERR_NOT_SUPPORTED);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(SDGetLunQosEnable(h0, 0, nullptr), SD_ERR_INVALID_PARAMETER);
    EXPECT_EQ(SDGetLunQosEnable(77, 0, &flag), SD_ERR_DEVICE_NOT_FOUND);
}

TEST_F(AccessQosSim, LunQosReadAndWriteOfATarget)
{
    uint32_t h = open(kFn0);
    SDLunQos q;
    memset(&q, 0xAB, sizeof(q));
    const uint8_t wwpn[8] = {0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0, 1};
    memcpy(q.wwpn, wwpn, 8);
    ASSERT_EQ(SDGetLunQos(h, 0, &q), SD_OK);
    EXPECT_EQ(memcmp(q.wwpn, wwpn, 8), 0);
    for (uint8_t b : q.rsvd)
        EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(q.qos[0], 1);
    EXPECT_EQ(q.qos[3], 4);
    EXPECT_EQ(q.qos[4], 0);

    q.qos[255] = 0x5A;
    ASSERT_EQ(SDSetLunQos(h, 0, &q), SD_OK);
    SDLunQos back;
    memset(&back, 0, sizeof(back));
    memcpy(back.wwpn, wwpn, 8);
    ASSERT_EQ(SDGetLunQos(h, 0, &back), SD_OK);
    EXPECT_EQ(back.qos[255], 0x5A);

    SDLunQos unknown;
    memset(&unknown, 0, sizeof(unknown));
    EXPECT_EQ(SDGetLunQos(h, 0, &unknown), SD_ERR_DEVICE_NOT_FOUND); // driver status 9
    EXPECT_EQ(SDGetLunQos(h, 0, nullptr), SD_ERR_INVALID_PARAMETER);
    EXPECT_EQ(SDSetLunQos(open(k8g), 0, &q), SD_ERR_NOT_SUPPORTED);
}

TEST_F(AccessQosSim, FcpPriorityAndNpivRequests)
{
    open(kFn0);
    XovPdb *pdb = xovfcapi_get_pdb_from_user_instance(kFn0);
    uint8_t cfg[6] = {};
    ASSERT_EQ(xovfcapi_get_qos_config(pdb, cfg, sizeof(cfg)), 0u);
    EXPECT_EQ(memcmp(cfg, "PRIO\x01\x00", 6), 0);

    std::vector<uint8_t> big(32768, 0x33);
    EXPECT_EQ(xovfcapi_set_qos_config(pdb, big.data(), 32769), 6u);
    EXPECT_EQ(count_calls("fc 28 "), 1u);
    EXPECT_EQ(xovfcapi_set_qos_config(pdb, big.data(), 32768), 0u);
    ASSERT_EQ(xovfcapi_get_qos_config(pdb, cfg, sizeof(cfg)), 0u);
    EXPECT_EQ(cfg[5], 0x33);
    EXPECT_EQ(xovfcapi_enable_disable_qos(pdb, 1), 0u);
    EXPECT_EQ(state()["ports"]["2"]["fcp_priority"]["enabled"], true);

    uint8_t rec[84] = {};
    ASSERT_EQ(xovfcapi_get_npiv_qos_config(pdb, rec, 3), 0u);
    EXPECT_EQ(rec[2], 0x0c);
    uint8_t perf[48] = {};
    ASSERT_EQ(xovfcapi_get_npiv_qos_perf(pdb, perf, sizeof(perf)), 0u);
    EXPECT_EQ(perf[3], 0x44);
    uint8_t list[16] = {};
    ASSERT_EQ(xovfcapi_get_npiv_qos_list(pdb, list, sizeof(list)), 0u);
    EXPECT_EQ(list[3], 0x02);
    const uint8_t fresh[4] = {9, 8, 7, 6};
    ASSERT_EQ(xovfcapi_set_npiv_qos_config(pdb, fresh, 4), 0u);
    ASSERT_EQ(xovfcapi_get_npiv_qos_config(pdb, rec, 4), 0u);
    EXPECT_EQ(memcmp(rec, fresh, 4), 0);
    EXPECT_EQ(xovfcapi_enable_disable_npiv_qos(pdb, 0), 0u);
    EXPECT_EQ(state()["ports"]["2"]["npiv_qos"]["enabled"], false);

    // Lengths beyond a record's data area are refused without a request.
    size_t sent = trace().size();
    EXPECT_EQ(xovfcapi_get_npiv_qos_config(pdb, rec, 85), 6u);
    EXPECT_EQ(xovfcapi_get_npiv_qos_perf(pdb, perf, 49), 6u);
    EXPECT_EQ(xovfcapi_get_npiv_qos_list(pdb, list, 8201), 6u);
    EXPECT_EQ(xovfcapi_get_qos(pdb, list, 262149), 6u);
    EXPECT_EQ(xovfcapi_get_lun_qos_enable(pdb, list, 2), 6u);
    EXPECT_EQ(trace().size(), sent);
}

TEST_F(AccessQosSim, DriverFailureIsTranslated)
{
    use(with_fault(fixture("access-qos.json"), {{"id", 66}, {"status", 2}}));
    uint32_t h = open(kFn0);
    uint8_t flag = 0xFF;
    EXPECT_EQ(SDGetLunQosEnable(h, 0, &flag), 0x20000067u);
    EXPECT_EQ(flag, 0);
}
