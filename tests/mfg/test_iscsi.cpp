// The iSCSI images, the factory-defaults and parameters updates, the
// control block, the boot mode and the driver-use region erase.
#include <fcm/seams.h>
#include <fcm/zastrel_ids.h>

#include "mfg/mfg_internal.h"
#include "mfg/mfg_iscsi.h"
#include "mfg_fixture.h"

namespace {

const std::string kIqn1 = std::string("iqn.") + ZASTREL_IQN_AUTHORITY + ":" + ZASTREL_IQN_CHIP_WORD + ".112233445566.4";

// A board configuration of either form: ids and MAC k = {k, k, k, k, k, k}
// but MAC 4 = 11:22:33:44:55:66 and MAC 5 = 11:22:33:44:55:77.
std::vector<uint8_t> board(bool pomet, uint16_t ssvid = 0xF5C1, uint16_t ssdid = 0x0216)
{
    std::vector<uint8_t> b(pomet ? 20480 : 4096, 0);
    uint32_t macs = pomet ? 0x400 : 0x800;
    for (uint32_t k = 0; k < 8; k++)
        for (uint32_t i = 0; i < 6; i++)
            b[macs + 8 * k + i] = (uint8_t)k;
    const uint8_t m4[6] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11}, m5[6] = {0x77, 0x55, 0x44, 0x33, 0x22, 0x11};
    memcpy(&b[macs + 32], m4, 6);
    memcpy(&b[macs + 40], m5, 6);
    MfgPut16(&b[pomet ? 0x1810 : 0x1A0], ssvid);
    MfgPut16(&b[pomet ? 0x1812 : 0x1A2], ssdid);
    if (pomet) {
        uint32_t sum = 0;
        for (size_t i = 0; i < b.size(); i += 4)
            sum += MfgLe32(&b[i]);
        MfgPut32(&b[28], 0u - sum);
    }
    return b;
}

// A factory-defaults hex .dat file: signature, checksum, ids, version and
// a first word of each port's control block.
std::string defaults_dat(uint32_t sig, uint16_t ssvid, uint16_t ssdid)
{
    return dat::n32("Signature", sig) + dat::n32("Checksum", 0) + dat::pad(8, 0x18) + dat::n16("SSVID", ssvid) +
           dat::n16("SSDID", ssdid) + dat::n8("Version 3", 3) + dat::n8("Version 2", 2) + dat::n8("Version 1", 1) +
           dat::n8("Spare", 0) + dat::n32("Port 1 block", 0xB10CB10C) + dat::pad(0x24, 0x620) +
           dat::n32("Port 2 block", 0xB20CB20C);
}

std::string param_def(uint32_t bytes)
{
    std::string t = "; iSCSI parameters\r\n";
    for (uint32_t o = 0; o < bytes; o += 4)
        t += "Parameter word at " + std::to_string(o) + " [0-4294967295]= " + std::to_string(o == 0x3B0 ? 0x0300 : 7) +
             "\r\n";
    return t;
}

uint32_t sum32(const std::vector<uint8_t> &b, size_t to)
{
    uint32_t s = 0;
    for (size_t i = 0; i < to; i += 4)
        s += MfgLe32(&b[i]);
    return s;
}

TEST(IscsiImages, NamesAndMacAddressesFromTheBoard)
{
    for (bool pomet : {false, true}) {
        std::vector<uint8_t> b = board(pomet), fd(6176, 0xEE), par(2048, 0);
        if (pomet)
            DeriveIqnInfoFromPometBrdConfig(fd.data(), b.data());
        else
            DeriveIqnInfoFromBrdConfig(fd.data(), b.data());
        std::string port1((const char *)&fd[0x120]), second((const char *)&fd[0x420]), port2((const char *)&fd[0x720]);
        EXPECT_EQ(port1, kIqn1) << pomet;
        EXPECT_EQ(second, kIqn1 + "s") << pomet;
        EXPECT_EQ(port2.substr(port2.size() - 15), ".112233445577.5") << pomet;
        EXPECT_EQ(std::string((const char *)&fd[0xA20]), port2 + "s");
        // NUL-padded to 224 bytes: what the field held is gone.
        EXPECT_EQ(fd[0x120 + 223], 0);
        EXPECT_EQ(fd[0x11F], 0xEE);
        if (pomet)
            DerivePometMacIscsiMacAddressesFromBrdConfig(par.data(), b.data());
        else
            DeriveMacIscsiMacAddressesFromBrdConfig(par.data(), b.data());
        EXPECT_EQ(std::vector<uint8_t>(&par[0x1D0], &par[0x1D6]),
                  std::vector<uint8_t>({0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
        EXPECT_EQ(par[0x5D5], 0x77);
    }
    DeriveIqnInfoFromBrdConfig(nullptr, nullptr); // nothing happens
}

TEST(IscsiImages, Checksums)
{
    std::vector<uint8_t> fd(6176, 0);
    fd[0] = 1;
    MfgPut32(&fd[4], 0x12345678);
    EXPECT_EQ(ComputeIscsiFactoryDefaultsChecksum(fd.data(), 6176), 0xFFFFFFFFu);
    EXPECT_EQ(MfgLe32(&fd[4]), 0u) << "the checksum word is cleared";
    MfgPut32(&fd[4], 0xFFFFFFFF);
    EXPECT_EQ(ValidateIscsiFactoryDefaultsChecksum(fd.data(), 6176), 0u);
    EXPECT_EQ(ComputePometIscsiFactoryDefaultsChecksum(fd.data(), 6176), 0xFFFFFFFFu);

    std::vector<uint8_t> par(2048, 0);
    MfgPut16(&par[0], 0xFFFF);
    MfgPut16(&par[2], 0x2346); // 0x12345 in all
    MfgPut16(&par[0x7FE], 0x4444);
    EXPECT_EQ(ComputeIscsiParametersChecksum(par.data(), 2048), 0xDCBBu);
    EXPECT_EQ(MfgLe16(&par[0x7FE]), 0);
    MfgPut16(&par[0x7FE], 0xDCBB);
    EXPECT_EQ(ValidateIscsiParametersChecksum(par.data(), 2048) & 0xFFFF, 0u);
    EXPECT_EQ(ComputeIscsiParametersChecksum(par.data(), 2047), 0xFFFFFFFFu);
}

TEST(IscsiImages, ChecksAgainstTheBoard)
{
    for (bool pomet : {false, true}) {
        auto valid = pomet ? IsPometIscsiFactoryDefaultsValid : IsIscsiFactoryDefaultsValid;
        std::vector<uint8_t> b = board(pomet), fd(6176, 0);
        MfgPut32(&fd[0], 0x5555AAAA);
        MfgPut32(&fd[4], 0x1234); // a wrong checksum does not count here
        MfgPut16(&fd[0x18], 0xF5C1);
        MfgPut16(&fd[0x1A], 0x0216);
        EXPECT_EQ(valid(fd.data(), b.data()), 1u) << pomet;
        MfgPut16(&fd[0x1A], 0x0217);
        EXPECT_EQ(valid(fd.data(), b.data()), 0u) << pomet;
        EXPECT_EQ(valid(nullptr, b.data()), 0u) << pomet;
    }
    EXPECT_EQ(IsIscsiParametersValid(nullptr, nullptr), 1u);
    EXPECT_EQ(IsPometIscsiParametersValid(nullptr, nullptr), 0u);
}

TEST(IscsiImages, ControlBlockTakesBothPortBlocks)
{
    std::vector<uint8_t> fd(6176, 0);
    for (uint32_t i = 0; i < 1536; i++) {
        fd[0x20 + i] = 1;
        fd[0x620 + i] = 2;
    }
    std::vector<uint8_t> fcb(0x8600, 0xFF);
    EXPECT_EQ(PopulatePometIFCBfromIscsiFactoryDefaults(fd.data(), fcb.data()), 0u);
    EXPECT_EQ(fcb[0], 1);
    EXPECT_EQ(fcb[1535], 1);
    EXPECT_EQ(fcb[1536], 0xFF);
    EXPECT_EQ(fcb[0x8000], 2);
    EXPECT_EQ(fcb[0x85FF], 2);
    std::vector<uint8_t> small(0x100, 0xFF);
    PopulateIFCBfromIscsiFactoryDefaults(fd.data(), small.data(), (uint32_t)small.size());
    EXPECT_EQ(small, std::vector<uint8_t>(0x100, 1)) << "cut at the buffer's end";
    EXPECT_EQ(PopulatePometIFCBfromIscsiFactoryDefaults(nullptr, fcb.data()), 0xFFFFFFFFu);
}

class IscsiTest : public MfgTest {
protected:
    void SetUp() override
    {
        MfgTest::SetUp();
        put_blob(A16, 0x71, board(false));
        put_blob(A21, 0x71, board(true, 0xF5C1, 0x0221));
    }
    void TearDown() override
    {
        unsetenv("FCM_CLOCK");
        MfgTest::TearDown();
    }
};

TEST_F(IscsiTest, FactoryDefaultsThenControlBlock)
{
    struct Case {
        uint32_t port, hba_type;
        uint16_t ssdid;
    } cases[] = {{P16, 2, 0x0216}, {P21, 3, 0x0221}};
    for (const Case &c : cases) {
        writes_.clear();
        CoreDevice *d = listed(c.port);
        std::string f = file("fd.dat", defaults_dat(0x5555AAAA, 0xF5C1, c.ssdid));
        ASSERT_EQ(PDWKUpdateiSCSIFactoryDefaultsFromFileToHBAPort(d, f.c_str(), c.hba_type), 0u) << c.port;
        ASSERT_EQ(written(), std::vector<uint32_t>({0x6F, 0x69})) << c.port;
        std::vector<uint8_t> fd = region(d, 0x6F), fcb = region(d, 0x69);
        EXPECT_EQ(sum32(fd, 6176), 0u);
        EXPECT_EQ(std::string((const char *)&fd[0x120]), kIqn1);
        EXPECT_EQ(fd[6176], 0xFF) << "behind the checksummed part as filled";
        // Both port blocks in the control block, the rest erased.
        EXPECT_TRUE(std::equal(fd.begin() + 0x20, fd.begin() + 0x620, fcb.begin())) << c.port;
        EXPECT_TRUE(std::equal(fd.begin() + 0x620, fd.begin() + 0xC20, fcb.begin() + 0x8000)) << c.port;
        EXPECT_EQ(MfgLe32(&fcb[0x8000]), 0xB20CB20Cu);
        EXPECT_EQ(fcb[0x600], 0xFF);
        EXPECT_TRUE(printed_line("Successful, please reboot for the change to take effect."));
    }
}

TEST_F(IscsiTest, FactoryDefaultsRefusalsWriteNothing)
{
    CoreDevice *v = listed(P16), *p = listed(P21);
    struct Case {
        const char *name;
        const CoreDevice *dev;
        std::string text;
        uint32_t type, want;
    } cases[] = {
        {"other board", v, defaults_dat(0x5555AAAA, 0xF5C1, 0x0999), 2, 13},
        {"signature", p, defaults_dat(0x12345678, 0xF5C1, 0x0221), 3, 13},
        {"comments only", p, "; nothing here\r\n", 3, 13},
        {"bad line after a matching header", p, defaults_dat(0x5555AAAA, 0xF5C1, 0x0221) + "Bad[0-FFh]= \r\n", 3, 15},
        {"V9M type on Pomet", p, defaults_dat(0x5555AAAA, 0xF5C1, 0x0221), 2, 1900},
        {"unknown type", p, defaults_dat(0x5555AAAA, 0xF5C1, 0x0221), 5, 8},
    };
    for (const Case &c : cases) {
        std::string f = file("fd.dat", c.text);
        EXPECT_EQ(PDWKUpdateiSCSIFactoryDefaultsFromFileToHBAPort(c.dev, f.c_str(), c.type), c.want) << c.name;
    }
    EXPECT_TRUE(printed_line("Selected file (" + dir_ + "/fd.dat) appears to be corrupted!"));
    EXPECT_TRUE(writes_.empty());
}

TEST_F(IscsiTest, AFailedControlBlockWriteAfterTheFactoryDefaults)
{
    desc_ = with_fault(desc_, {{"id", 22}, {"region", "0x69"}, {"status", 3}});
    rewrite();
    CoreDevice *v = listed(P16), *p = listed(P21);
    std::string fv = file("v.dat", defaults_dat(0x5555AAAA, 0xF5C1, 0x0216));
    std::string fp = file("p.dat", defaults_dat(0x5555AAAA, 0xF5C1, 0x0221));
    EXPECT_EQ(PDWKUpdateiSCSIFactoryDefaultsFromFileToV9MHBAPort(v, fv.c_str(), 2), 1900u);
    EXPECT_EQ(PDWKUpdateiSCSIFactoryDefaultsFromFileToPometHBAPort(p, fp.c_str(), 3), 1902u);
    ASSERT_EQ(writes_.size(), 4u);
    EXPECT_EQ(writes_[0].region, 0x6Fu);
    EXPECT_EQ(writes_[0].rc, 0u);
    EXPECT_NE(writes_[1].rc, 0u);
    EXPECT_EQ(MfgLe32(&region(v, 0x6F)[0]), 0x5555AAAAu) << "the new defaults stay";
}

TEST_F(IscsiTest, RestartAnswersGive201)
{
    CoreDevice *v = listed(P16);
    std::string f = file("fd.dat", defaults_dat(0x5555AAAA, 0xF5C1, 0x0216));
    write_answer_[0x6F] = MFG_SD_NOT_ACTIVATED;
    EXPECT_EQ(UpdateAdapterIscsiFactoryDefaultsFromDatFile(v, f.c_str()), 201u);
    EXPECT_EQ(written(), std::vector<uint32_t>({0x6F, 0x69}));
    write_answer_ = {{0x69, MFG_SD_NOT_ACTIVATED}};
    EXPECT_EQ(UpdateAdapterIscsiFactoryDefaultsFromDatFile(v, f.c_str()), 201u);
}

TEST_F(IscsiTest, ParametersCarryTheBoardsMacAddresses)
{
    CoreDevice *p = listed(P21), *v = listed(P16);
    std::string f = file("par.def", param_def(0x1000));
    EXPECT_EQ(PDWKUpdateiSCSIParametersFromFileToHBAPort(p, f.c_str(), 3), 0u);
    std::vector<uint8_t> r = region(p, 0x65);
    EXPECT_EQ(std::vector<uint8_t>(&r[0x1D0], &r[0x1D6]), std::vector<uint8_t>({0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    EXPECT_EQ(r[0x5D5], 0x77);
    uint16_t sum = 0;
    for (size_t i = 0; i < 2048; i += 2)
        sum = (uint16_t)(sum + MfgLe16(&r[i]));
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(MfgLe32(&r[0x800]), 7u) << "the rest as the file gives it";
    std::string half = file("half.def", param_def(0x800));
    EXPECT_EQ(PDWKUpdateiSCSIParametersFromFileToV9MHBAPort(v, half.c_str(), 2), 13u);
    std::string shorter = file("short.def", "Byte [0-255]= 1\r\n");
    EXPECT_EQ(PDWKUpdateiSCSIParametersFromFileToV9MHBAPort(v, shorter.c_str(), 2), 6u);
    EXPECT_TRUE(printed_line("Input file (" + shorter + ") has incorrect size!"));
    write_answer_[0x65] = MFG_SD_NOT_ACTIVATED;
    EXPECT_EQ(PDWKUpdateiSCSIParametersFromFileToV9MHBAPort(v, f.c_str(), 2), 201u);
    EXPECT_EQ(PDWKUpdateiSCSIParametersFromFileToPometHBAPort(p, f.c_str(), 3), 201u);
}

TEST_F(IscsiTest, ControlBlockFromTheFactoryDefaultsInFlash)
{
    CoreDevice *p = listed(P21);
    EXPECT_EQ(PDWKUpdatePopuldateiSCSIFCBFromiSCSIFactoryDefaultRegion(p, 3), 1903u) << "erased defaults";
    EXPECT_TRUE(writes_.empty());
    std::string f = file("fd.dat", defaults_dat(0x5555AAAA, 0xF5C1, 0x0221));
    ASSERT_EQ(UpdatePometAdapterIscsiFactoryDefaultsFromDatFile(p, f.c_str()), 0u);
    std::vector<uint8_t> blank(0x8600, 0xFF);
    ASSERT_EQ(sd_real_update_region(p->DeviceHandle, 0, blank.data(), (uint32_t)blank.size(), 0x69), 0u);
    writes_.clear();
    EXPECT_EQ(PDWKUpdatePopuldateiSCSIFCBFromiSCSIFactoryDefaultRegion(p, 3), 0u);
    EXPECT_EQ(written(), std::vector<uint32_t>({0x69}));
    EXPECT_EQ(MfgLe32(&region(p, 0x69)[0x8000]), 0xB20CB20Cu);
    EXPECT_EQ(PDWKUpdatePopuldateiSCSIFCBFromiSCSIFactoryDefaultRegion(p, 6), 1902u);
}

TEST_F(IscsiTest, BootModeRows)
{
    // The V9M adapter's second port answers port number 5.
    desc_["adapters"][A16]["ports"][1]["port_number"] = 5;
    rewrite();
    CoreDevice *v = listed(P16), *v5 = listed(P16_2), *fc = listed(P25);
    struct Case {
        uint16_t flags;
        uint8_t mode;
    } cases[] = {{0x0500, 4}, {0x0300, 3}, {0x00FF, 0}, {0xFF00, 4}};
    for (const Case &c : cases) {
        std::vector<uint8_t> par(0x1000, 0);
        MfgPut16(&par[0x3B0], c.flags);
        ASSERT_EQ(sd_real_update_region(v->DeviceHandle, 0, par.data(), (uint32_t)par.size(), 0x65), 0u);
        uint8_t mode = 0xAB;
        EXPECT_EQ(GetiSCSIBootConfigInfo(v, &mode), 0u) << c.flags;
        EXPECT_EQ(mode, c.mode) << c.flags;
    }
    uint8_t mode = 0xAB;
    EXPECT_EQ(GetiSCSIBootConfigInfo(v5, &mode), 8u);
    EXPECT_EQ(GetiSCSIBootConfigInfo(fc, &mode), 121u);
    EXPECT_EQ(GetiSCSIBootConfigInfo(nullptr, &mode), 8u);
    EXPECT_EQ(mode, 0xAB) << "untouched unless answered 0";
}

TEST_F(IscsiTest, EraseWritesAllOnesThenWaits)
{
    std::vector<CoreDevice *> all = list_all();
    setenv("FCM_CLOCK", "1000000", 1);
    time_t t0 = fcm::now();
    EXPECT_EQ(PDWKEraseiSCSIDriverRegionHBAPort(all[P16], 2), 0u);
    EXPECT_GE(fcm::now() - t0, 5);
    EXPECT_TRUE(printed_line("Success"));
    EXPECT_EQ(region(all[P16], 0x6E), std::vector<uint8_t>(0x1000, 0xFF));
    EXPECT_EQ(PDWKEraseiSCSIDriverRegionHBAPort(all[P21], 3), 1901u);
    EXPECT_EQ(PDWKEraseiSCSIDriverRegionAllHBAs(3, 0xFFFF), 8u);
    writes_.clear();
    write_answer_[0x6E] = MFG_SD_NOT_ACTIVATED;
    EXPECT_EQ(PDWKEraseiSCSIDriverRegionAllHBAs(2, 0xFFFF), 201u);
    // Port 1 of the kind-16 adapter and the kind-17 and kind-18 ports.
    ASSERT_EQ(writes_.size(), 3u);
    EXPECT_EQ(writes_[1].handle, all[P17]->DeviceHandle);
    EXPECT_EQ(writes_[2].handle, all[P18]->DeviceHandle);
}

TEST_F(IscsiTest, AFailedEraseIsReportedAsAFailure)
{
    desc_ = with_fault(desc_, {{"id", 22}, {"region", "0x6E"}, {"status", 3}});
    rewrite();
    CoreDevice *v = listed(P16);
    bXmlOutPut = 1;
    uint32_t rc = EraseiSCSIDriverUseRegion(v);
    bXmlOutPut = 0;
    EXPECT_NE(rc, 0u);
    EXPECT_TRUE(printed_status(1, 0));
    EXPECT_EQ(PDWKEraseiSCSIDriverRegionAllV9MHBAs(2, 0xFFFF), 144u);
}

TEST_F(IscsiTest, AllAdaptersDrivers)
{
    std::string f = file("fd.dat", defaults_dat(0x5555AAAA, 0xF5C1, 0x0221));
    EXPECT_EQ(PDWKUpdateiSCSIFactoryDefaultsFromFileToAllHBAs(f.c_str(), 3, 0xFFFF), 8u);
    list_all();
    // A filter that matches no port.
    EXPECT_EQ(PDWKUpdateiSCSIFactoryDefaultsFromFileToAllV9MHBAs(f.c_str(), 2, 0x0999), 8u);
    EXPECT_TRUE(writes_.empty());
    // The kind-24 adapter holds no valid board configuration: one of two fails.
    EXPECT_EQ(PDWKUpdateiSCSIFactoryDefaultsFromFileToAllHBAs(f.c_str(), 3, 0xFFFF), 360u);
    EXPECT_EQ(written(), std::vector<uint32_t>({0x6F, 0x69}));
    writes_.clear();
    EXPECT_EQ(PDWKUpdateiSCSIFactoryDefaultsFromFileToAllPometHBAs(f.c_str(), 3, 0x0221), 0u);
    EXPECT_EQ(PDWKUpdateiSCSIParametersFromFileToAllHBAs(f.c_str(), 5, 0xFFFF), 8u);
}

} // namespace

namespace {

// The boot-from-SAN test of chip kind 17 counts modes 1 to 254.
TEST_F(IscsiTest, BootFromSanOnKind17FollowsTheIscsiMode)
{
    CoreDevice *d = listed(P17);
    for (uint16_t flags : {0x0000, 0x0300}) {
        std::vector<uint8_t> par(0x1000, 0);
        MfgPut16(&par[0x3B0], flags);
        ASSERT_EQ(sd_real_update_region(d->DeviceHandle, 0, par.data(), (uint32_t)par.size(), 0x65), 0u);
        EXPECT_EQ(IsConfigureToBootFromSAN(d), flags != 0 ? 1u : 0u) << flags;
    }
}

} // namespace
