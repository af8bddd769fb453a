// Port database: list discipline, lookups, NVMe lists and the driver
// version test, exercised on records built by hand.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "xov_internal.h"

namespace {

class PdbTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        xovfcapi_free_all_hw_info();
        xovfcapi_free_all_pdb();
    }

    XovPdb *physical(uint16_t bus, uint16_t dev, uint16_t fn, uint8_t tag)
    {
        XovPdb *pdb = xovfcapi_alloc_pdb();
        pdb->interface_type = XOV_IF_PHYSICAL;
        pdb->hw = xovfcapi_alloc_hw_info();
        pdb->hw->pci_bus = bus;
        pdb->hw->pci_device = dev;
        pdb->hw->pci_function = fn;
        memset(pdb->wwpn, tag, 8);
        memset(pdb->wwnn, tag, 8);
        return pdb;
    }

    std::vector<uint8_t> order()
    {
        std::vector<uint8_t> tags;
        for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next)
            tags.push_back(XOV_CONTAINER(it, XovPdb, link)->wwpn[0]);
        return tags;
    }
};

TEST_F(PdbTest, PortsKeepEnumerationOrderWhenOneInTheMiddleIsFreed)
{
    physical(1, 0, 0, 0xA1);
    XovPdb *mid = physical(1, 0, 1, 0xA2);
    physical(2, 0, 0, 0xA3);
    EXPECT_EQ(order(), (std::vector<uint8_t>{0xA1, 0xA2, 0xA3}));
    xovfcapi_free_pdb(mid);
    EXPECT_EQ(order(), (std::vector<uint8_t>{0xA1, 0xA3}));
    EXPECT_EQ(xovfcapi_get_pdb_from_user_instance(1)->wwpn[0], 0xA3);
    EXPECT_EQ(xovfcapi_get_pdb_from_user_instance(2), nullptr);
}

TEST_F(PdbTest, PhysicalPortIsFoundByPciLocationOnly)
{
    XovPdb *a = physical(3, 4, 0, 1);
    XovPdb *b = physical(3, 4, 1, 2);
    XovPciPayload pci = {};
    pci.bus = 3;
    pci.devfn = (4 << 3) | 1;
    EXPECT_EQ(xovfcapi_get_phy_pdb(reinterpret_cast<uint8_t *>(&pci)), b);
    pci.devfn = (4 << 3) | 0;
    EXPECT_EQ(xovfcapi_get_phy_pdb(reinterpret_cast<uint8_t *>(&pci)), a);
    pci.devfn = (5 << 3) | 0;
    EXPECT_EQ(xovfcapi_get_phy_pdb(reinterpret_cast<uint8_t *>(&pci)), nullptr);
}

TEST_F(PdbTest, VirtualPortLookupNeedsBothNamesAndItsOwnPhysicalPort)
{
    XovPdb *phy1 = physical(1, 0, 0, 1);
    XovPdb *phy2 = physical(1, 0, 1, 2);
    XovPdb *vp = xovfcapi_alloc_pdb();
    vp->interface_type = XOV_IF_VIRTUAL;
    vp->phy_pdb = phy1;
    vp->hw = phy1->hw;
    uint8_t wwnn[8] = {0x20, 0, 0, 0x0a, 0xf5, 0xc1, 0, 9};
    uint8_t wwpn[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0, 9};
    memcpy(vp->wwnn, wwnn, 8);
    memcpy(vp->wwpn, wwpn, 8);
    EXPECT_EQ(xovfcapi_get_vport_from_wwn(phy1, wwnn, wwpn), vp);
    EXPECT_EQ(xovfcapi_get_vport_from_wwn(phy2, wwnn, wwpn), nullptr);
    wwpn[7] = 8;
    EXPECT_EQ(xovfcapi_get_vport_from_wwn(phy1, wwnn, wwpn), nullptr);
}

TEST_F(PdbTest, NewSpeedDefinitionsByDriverVersion)
{
    struct Row {
        const char *version;
        uint32_t answer;
    } rows[] = {
        {"2.1.81.0", 13}, {"3.1.16.0", 13}, {"2.1.82.0", 0}, {"3.1.17.0", 0}, {"2.2.0.0", 0},
        {"3.2.0.0", 0},   {"4.0.0.0", 0},   {"", 13},        {"abc", 13},    {"1.9.99.0", 13},
    };
    XovPdb *pdb = physical(1, 0, 0, 1);
    for (const Row &r : rows) {
        snprintf(pdb->driver_version, sizeof(pdb->driver_version), "%s", r.version);
        EXPECT_EQ(xovfcapi_is_new_speed_defs(pdb), r.answer) << r.version;
    }
}

TEST_F(PdbTest, QueueIdListFollowsBitmapUpToCount)
{
    XovPdb *pdb = physical(1, 0, 0, 1);
    XovNvmeTgt *tgt = xovfcapi_alloc_nvme_tgt(pdb);
    ASSERT_NE(tgt, nullptr);
    std::vector<uint8_t> reply(32 + 8192, 0);
    auto set_bit = [&](unsigned n) { reply[32 + 8 * (n / 64) + (n % 64) / 8] |= (uint8_t)(1u << (n % 8)); };
    set_bit(0);
    set_bit(5);
    set_bit(70);
    auto qids = [&](uint32_t count) {
        memcpy(&reply[28], &count, 4);
        XovNvmeCtrl *ctrl = xovfcapi_alloc_nvme_ctrl(tgt);
        xovfcapi_create_nvme_qid_list(ctrl, reply.data());
        std::vector<uint16_t> out;
        for (XovList *it = ctrl->qids.next; it != &ctrl->qids; it = it->next)
            out.push_back(XOV_CONTAINER(it, XovNvmeQid, link)->qid);
        return out;
    };
    EXPECT_EQ(qids(3), (std::vector<uint16_t>{0, 5, 70}));
    EXPECT_EQ(qids(2), (std::vector<uint16_t>{0, 5}));
    EXPECT_EQ(qids(0), (std::vector<uint16_t>{}));
}

TEST_F(PdbTest, LunZeroIsNotAddedAndLookupsFindTheRest)
{
    XovPdb *pdb = physical(1, 0, 0, 1);
    XovNvmeTgt *tgt = xovfcapi_alloc_nvme_tgt(pdb);
    EXPECT_EQ(xovfcapi_is_nvme_lun_present(pdb, tgt, 7), 0u);
    xovfcapi_nvme_add_lun_in_list(tgt, 0);
    EXPECT_TRUE(xov_list_empty(&tgt->luns));
    xovfcapi_nvme_add_lun_in_list(tgt, 7);
    EXPECT_EQ(xovfcapi_is_nvme_lun_present(pdb, tgt, 7), 1u);
    EXPECT_EQ(xovfcapi_is_nvme_lun_present(pdb, tgt, 8), 0u);
}

TEST_F(PdbTest, NvmeTargetLookupByEachKeyKind)
{
    XovPdb *pdb = physical(1, 0, 0, 1);
    XovNvmeTgt *t1 = xovfcapi_alloc_nvme_tgt(pdb);
    XovNvmeTgt *t2 = xovfcapi_alloc_nvme_tgt(pdb);
    memset(t1->wwnn, 0x11, 8);
    memset(t1->wwpn, 0x12, 8);
    t1->port_id_hi = 0x0201;
    t1->port_id_lo = 0x03;
    t1->tgt_num = 4;
    memset(t2->wwnn, 0x21, 8);
    memset(t2->wwpn, 0x22, 8);
    t2->tgt_num = 9;
    uint8_t key[8];
    memset(key, 0x22, 8);
    EXPECT_EQ(xovfcapi_get_nvme_tgt(pdb, 2, key), t2);
    memset(key, 0x11, 8);
    EXPECT_EQ(xovfcapi_get_nvme_tgt(pdb, 1, key), t1);
    uint8_t pid[3] = {0x01, 0x02, 0x03};
    EXPECT_EQ(xovfcapi_get_nvme_tgt(pdb, 3, pid), t1);
    uint8_t num[1] = {9};
    EXPECT_EQ(xovfcapi_get_nvme_tgt(pdb, 4, num), t2);
    EXPECT_EQ(xovfcapi_get_nvme_tgt(pdb, 5, num), nullptr);
}

// The sanitizer's leak check proves the nested records are freed.
TEST_F(PdbTest, FreeingPortsFreesTheirNvmeTrees)
{
    XovPdb *pdb = physical(1, 0, 0, 1);
    pdb->hw->flt = static_cast<XovFltEntry *>(calloc(4, sizeof(XovFltEntry)));
    for (int t = 0; t < 2; t++) {
        XovNvmeTgt *tgt = xovfcapi_alloc_nvme_tgt(pdb);
        xovfcapi_nvme_add_lun_in_list(tgt, 1);
        xovfcapi_nvme_add_lun_in_list(tgt, 2);
        XovNvmeCtrl *ctrl = xovfcapi_alloc_nvme_ctrl(tgt);
        xovfcapi_alloc_nvme_qid(ctrl);
        xovfcapi_alloc_nvme_qid(ctrl);
    }
    xovfcapi_free_all_hw_info();
    xovfcapi_free_all_pdb();
    EXPECT_TRUE(xov_list_empty(&xovfcapi_pdb));
    EXPECT_TRUE(xov_list_empty(&xovfcapi_hw_info));
}

} // namespace
