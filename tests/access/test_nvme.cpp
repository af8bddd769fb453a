// NVMe targets built at load, their host and target identities, and the
// SCSI commands of LUN discovery answered from Identify data.
#include "targets_fixture.h"

using nlohmann::json;

namespace {

SDStatus send(uint32_t h, FcAddress &a, std::vector<uint8_t> cdb, uint8_t *buf, uint32_t len)
{
    return SDSendScsiPassThruFC(h, &a, cdb.data(), (uint32_t)cdb.size(), nullptr, 0, buf, len, nullptr, 0);
}

TEST_F(TargetsTest, LoadBuildsNvmeTargetsWithControllersAndQueues)
{
    open();
    XovPdb *p = pdb(h1_);
    uint8_t w[8];
    wwn(TGT_NVME, w);
    XovNvmeTgt *t = xovfcapi_get_nvme_tgt(p, 2, w);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tgt_num, 2u);
    EXPECT_EQ(t->port_id_lo, 0x00);
    XovNvmeCtrl *c = xovfcapi_get_first_nvme_ctrl(p, t);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ctrl_num, 5);
    XovNvmeQid *q = xovfcapi_get_first_nvme_qid(p, t, c);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->qid, 1);

    wwn(TGT_NVME_NO_CTRL, w);
    XovNvmeTgt *bare = xovfcapi_get_nvme_tgt(p, 2, w);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(xov_list_empty(&bare->ctrls));
    wwn(TGT_FCP, w);
    EXPECT_EQ(xovfcapi_get_nvme_tgt(p, 2, w), nullptr);
    EXPECT_TRUE(xov_list_empty(&pdb(h3_)->nvme_tgts));
}

TEST_F(TargetsTest, NvmeReportLunsUsesFlatSpaceAndFeedsTestUnitReady)
{
    open();
    FcAddress a = fc(TGT_NVME, 1);
    uint8_t none[1];
    EXPECT_EQ(send(h1_, a, {0, 0, 0, 0, 0, 0}, none, 0), 0x20000075u); // not listed yet

    std::vector<uint8_t> list(32, 0xAA);
    EXPECT_EQ(send(h1_, a, {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0}, list.data(), 24), 0x20000072u);
    ASSERT_EQ(send(h1_, a, {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}, list.data(), 32), 0u);
    EXPECT_EQ(be32(list.data()), 24u);
    EXPECT_EQ(list[4], 0xAA); // left as it was
    EXPECT_EQ(list[8], 0x40);
    EXPECT_EQ(list[9], 0x01);
    EXPECT_EQ(list[16], 0x40);
    EXPECT_EQ(list[17], 0x02);
    EXPECT_EQ(list[24], 0x41); // namespace 257 is not LUN 1
    EXPECT_EQ(list[25], 0x01);
    uint8_t entry[8];
    memcpy(entry, &list[24], 8);
    entry[2] = entry[3] = entry[4] = entry[5] = entry[6] = entry[7] = 0;
    EXPECT_EQ(xovfcapi_get_lun_addr(entry), 257u);

    for (uint16_t lun : {0, 1, 2, 257}) {
        a.Lun = lun;
        EXPECT_EQ(send(h1_, a, {0, 0, 0, 0, 0, 0}, none, 0), 0u) << lun;
    }
    a.Lun = 3;
    EXPECT_EQ(send(h1_, a, {0, 0, 0, 0, 0, 0}, none, 0), 0x20000075u);
}

TEST_F(TargetsTest, NvmeReadCapacityIsTheNamespaceSizeLessOne)
{
    open();
    FcAddress a = fc(TGT_NVME, 1);
    uint8_t cap[16];
    memset(cap, 0, sizeof cap);
    ASSERT_EQ(send(h1_, a, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, cap, 8), 0u);
    const uint8_t rc10[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00};
    EXPECT_EQ(memcmp(cap, rc10, 8), 0);
    ASSERT_EQ(send(h1_, a, {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, cap, 16), 0u);
    const uint8_t rc16[12] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00};
    EXPECT_EQ(memcmp(cap, rc16, 12), 0);

    a.Lun = 2; // 8 blocks of 4096 bytes
    ASSERT_EQ(send(h1_, a, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, cap, 8), 0u);
    EXPECT_EQ(be32(cap), 7u);
    EXPECT_EQ(be32(cap + 4), 4096u);

    EXPECT_EQ(send(h1_, a, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, cap, 7), 0x20000072u);
    EXPECT_EQ(send(h1_, a, {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, cap, 11), 0x20000072u);
    a.Lun = 9; // no such namespace
    EXPECT_NE(send(h1_, a, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, cap, 8), 0u);
}

TEST_F(TargetsTest, NvmeInquiryFromIdentifyControllerFetchedOnce)
{
    open();
    FcAddress a = fc(TGT_NVME, 0);
    uint8_t inq[36];
    memset(inq, 0xEE, sizeof inq);
    ASSERT_EQ(send(h1_, a, {0x12, 0, 0, 0, 36, 0}, inq, 36), 0u);
    EXPECT_EQ(inq[0], 0xEE); // bytes 0-7 as the caller passed them
    EXPECT_EQ(memcmp(inq + 8, "ZEN", 3), 0);
    EXPECT_EQ(inq[11], 0xEE); // a three-letter vendor leaves the rest
    EXPECT_EQ(memcmp(inq + 16, "NVMEARRAY-X     ", 16), 0);
    EXPECT_EQ(memcmp(inq + 32, "7.2.", 4), 0);

    uint8_t page[64] = {};
    ASSERT_EQ(send(h1_, a, {0x12, 0x01, 0x80, 0, 64, 0}, page, sizeof page), 0u);
    EXPECT_EQ(page[1], 0x80);
    EXPECT_EQ(page[3], 20);
    EXPECT_EQ(memcmp(page + 4, "ZNVME0001", 9), 0);

    // Page 0x83 is answered with standard data.
    memset(inq, 0, sizeof inq);
    ASSERT_EQ(send(h1_, a, {0x12, 0x01, 0x83, 0, 36, 0}, inq, 36), 0u);
    EXPECT_EQ(memcmp(inq + 8, "ZEN", 3), 0);
    EXPECT_EQ(sent(76), 1);

    // A short buffer gets what fits.
    uint8_t tiny[10];
    memset(tiny, 0, sizeof tiny);
    ASSERT_EQ(send(h1_, a, {0x12, 0, 0, 0, 10, 0}, tiny, 10), 0u);
    EXPECT_EQ(memcmp(tiny + 8, "ZE", 2), 0);

    EXPECT_EQ(send(h1_, a, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, inq, 36), 0x20000073u);
}

TEST_F(TargetsTest, NvmeTargetWithoutControllers)
{
    open();
    FcAddress a = fc(TGT_NVME_NO_CTRL, 0);
    uint8_t list[64];
    EXPECT_EQ(send(h1_, a, {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0}, list, 64), 0x20000075u);
    NvmeTargetInfo info = {};
    EXPECT_EQ(SDGetNVMeTargetInfo(h1_, &a, &info), 0x20000063u);
}

TEST_F(TargetsTest, NvmeTargetInfo)
{
    open();
    FcAddress a = fc(TGT_NVME);
    NvmeTargetInfo info = {};
    ASSERT_EQ(SDGetNVMeTargetInfo(h1_, &a, &info), 0u);
    EXPECT_EQ(info.VendorId, 0xF5C1);
    EXPECT_EQ(info.SubsystemVendorId, 0xF5C2);
    EXPECT_EQ(memcmp(info.SerialNumber, "ZNVME0001", 9), 0);
    EXPECT_EQ(memcmp(info.ModelNumber, "ZEN NVMEARRAY-X", 15), 0);
    EXPECT_EQ(memcmp(info.FirmwareRevision, "7.2.1", 5), 0);
    EXPECT_EQ(info.IeeeOui[0], 0x0A);
    EXPECT_EQ(info.IeeeOui[2], 0xC1);
    EXPECT_EQ(info.ControllerNumber, 5);
    EXPECT_EQ(info.IdentifyData100[15], 0x10);
    EXPECT_STREQ(info.SubsystemNqn, "nqn.2024-01.com.zastrel:subsys1");

    EXPECT_EQ(SDGetNVMeTargetInfo(hv_, &a, &info), 0x20000066u);
    EXPECT_EQ(SDGetNVMeTargetInfo(h3_, &a, &info), 0x20000066u);
    FcAddress node = fc(TGT_NVME, 0, 1);
    EXPECT_EQ(SDGetNVMeTargetInfo(h1_, &node, &info), 0x20000064u);
    FcAddress fcp = fc(TGT_FCP);
    EXPECT_EQ(SDGetNVMeTargetInfo(h1_, &fcp, &info), 0x20000064u);
    EXPECT_EQ(SDGetNVMeTargetInfo(h1_, nullptr, &info), 0x20000064u);
    EXPECT_EQ(SDGetNVMeTargetInfo(99, &a, &info), 0x20000065u);
}

TEST_F(TargetsTest, NvmeHostInfo)
{
    open();
    NvmeHostInfo info = {};
    ASSERT_EQ(SDGetNVMeHostInfo(h1_, 0, &info), 0u);
    EXPECT_EQ(info.HostId[0], 0x00);
    EXPECT_EQ(info.HostId[15], 0xFF);
    EXPECT_STREQ(info.HostNqn, "nqn.2014-08.org.nvmexpress:uuid:zastrel-host-1");
    EXPECT_EQ(SDGetNVMeHostInfo(hv_, 0, &info), 0x20000066u);
    EXPECT_EQ(SDGetNVMeHostInfo(h3_, 0, &info), 0x20000066u);
    EXPECT_EQ(SDGetNVMeHostInfo(h1_, 0, nullptr), 0x20000064u);
    EXPECT_EQ(SDGetNVMeHostInfo(99, 0, &info), 0x20000065u);
}

TEST_F(TargetsTest, NvmeHostInfoDriverFailureIsTranslated)
{
    json d = base();
    d["faults"]["callbacks"] = json::array({{{"id", 80}, {"status", 2}}});
    open(d);
    NvmeHostInfo info = {};
    EXPECT_EQ(SDGetNVMeHostInfo(h1_, 0, &info), 0x20000067u);
}

} // namespace
