// FEC and credit-recovery settings in a copy of the FC board configuration,
// found through the board configuration template of the fake installation;
// and a FEC change through the statistics layer over a simulated adapter.
#include "stats/port_features.h"
#include "templates_fixture.h"

namespace {

// The four port bytes start as 0xFE, a value the reads below do not produce, so a byte still at
// 0xFE means the port was not reported. Direction 0 reads and 1 writes; port 0 addresses all
// ports.
FecDataInfo fec_request(uint8_t port, uint8_t direction)
{
    FecDataInfo info;
    memset(&info, 0, sizeof info);
    info.PortNumber = port;
    info.AccessDirection = direction;
    // One fill from FECPort1 covers FECPort1 to FECPort4, which holds as long as the four stay
    // adjacent single bytes in the structure.
    memset(&info.FECPort1, 0xFE, 4);
    return info;
}

} // namespace

class BoardSettingsTest : public TemplatesTest {
  protected:
    void install(const std::string &name, const std::string &text) { file(text, "install/data/" + name); }

    static std::vector<uint8_t> ports(const FecDataInfo &i) { return {i.FECPort1, i.FECPort2, i.FECPort3, i.FECPort4}; }

    // start splits the board part from the SerDes part, and end is an offset, not a length. Bytes
    // from end on are not summed: the 0x1300-byte areas here have 4864 bytes but are tested up to
    // 4624.
    static bool parts_sum_to_zero(const std::vector<uint8_t> &a, uint32_t start, uint32_t end)
    {
        return word_sum(a.data(), start) == 0 && word_sum(a.data() + start, end - start) == 0;
    }
};

TEST_F(BoardSettingsTest, FecReads)
{
    install("fbck4xx.dat", board_template(kFour, FWAREA_SIG_SERDES_FENOK));
    install("fbck5xx.dat", board_template(kFour, FWAREA_SIG_SERDES_TULP));
    std::vector<uint8_t> area(0x1300, 0);
    // Every port gets training bit 0x01; FEC bit 0x02 goes to ports 1 and 3 (p = 0 and 2), so the
    // read of all ports gives 1, 0, 1, 0.
    for (size_t p = 0; p < 4; p++) {
        area[kFour.training[p]] = 0x01;
        area[kFour.fec[p]] = p % 2 == 0 ? 0x02 : 0x00;
    }
    as_kind(ZDEV_32G_F1);
    FecDataInfo one = fec_request(3, 0);
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &one, area.data(), (uint32_t)area.size(), 0xBA), 0u);
    EXPECT_EQ(ports(one), (std::vector<uint8_t>{0xFE, 0xFE, 1, 0xFE}));
    FecDataInfo all = fec_request(0, 0);
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &all, area.data(), (uint32_t)area.size(), 0xBA), 0u);
    EXPECT_EQ(ports(all), (std::vector<uint8_t>{1, 0, 1, 0}));
    // Kind 27's enable bit is bit 7 of the training byte.
    as_kind(ZDEV_64G_T1);
    // The request is built afresh because the last read overwrote its port bytes. Training bytes
    // of 0x01 lack bit 7, so ports 1 and 3 now read 0 although their FEC bytes still hold 0x02.
    all = fec_request(0, 0);
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &all, area.data(), (uint32_t)area.size(), 0xBA), 0u);
    EXPECT_EQ(ports(all), (std::vector<uint8_t>{0, 0, 0, 0}));
    area[kFour.training[0]] = 0x80;
    all = fec_request(0, 0);
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &all, area.data(), (uint32_t)area.size(), 0xBA), 0u);
    // Port 3 still has FEC byte 0x02 but training byte 0x01, so it reads 0: a port counts as
    // enabled when both bits are set.
    EXPECT_EQ(ports(all), (std::vector<uint8_t>{1, 0, 0, 0}));
    // A read changes nothing in the copy, not even the template's texts.
    EXPECT_EQ(area[12], 0);
}

TEST_F(BoardSettingsTest, FecWrites)
{
    install("fbck4xx.dat", board_template(kFour, FWAREA_SIG_SERDES_FENOK));
    as_kind(ZDEV_32G_F1);
    std::vector<uint8_t> area(0x1300, 0);
    // 0xFF differs from both outcomes of a write (0x02 and 0x00), so an unchanged byte shows that
    // port 3 was skipped. Port 4 is still written after it, so a skipped port does not end the
    // loop.
    area[kFour.fec[2]] = 0xFF;
    area[kFour.training[1]] = 0x01;
    area[kFour.fec[1]] = 0x02;
    FecDataInfo w = fec_request(0, 1);
    w.FECPort1 = 1;
    w.FECPort2 = 0;
    w.FECPort3 = 1;
    w.FECPort4 = 1;
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &w, area.data(), (uint32_t)area.size(), 0xBA), 0u);
    EXPECT_EQ(area[kFour.fec[0]], 0x02);
    EXPECT_EQ(area[kFour.training[0]], 0x01);
    EXPECT_EQ(area[kFour.fec[1]], 0x00) << "0 clears both bits";
    EXPECT_EQ(area[kFour.training[1]], 0x00);
    EXPECT_EQ(area[kFour.fec[2]], 0xFF) << "a port the adapter does not have";
    EXPECT_EQ(area[kFour.training[2]], 0x00);
    EXPECT_EQ(area[kFour.fec[3]], 0x02);
    EXPECT_EQ(std::string(area.begin() + 12, area.begin() + 20), "ZF3202AB") << "texts copied on a write";
    EXPECT_TRUE(parts_sum_to_zero(area, 4608, 4624));
    // The word at 8 was 0 before the call, so a non-zero value shows that the board part's
    // checksum was filled in.
    EXPECT_NE(le32(area, 8), 0u);

    // Kind 24: port 1's training byte is not four bytes before its FEC byte.
    install("serdes_table_pomet.dat", board_template(kTwo, FWAREA_SIG_SERDES));
    as_kind(ZDEV_16G_A);
    std::vector<uint8_t> k24(2064, 0);
    FecDataInfo p1 = fec_request(1, 1);
    p1.FECPort1 = 1;
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &p1, k24.data(), (uint32_t)k24.size(), 0xBA), 0u);
    EXPECT_EQ(k24[0x3FA], 0x02);
    EXPECT_EQ(k24[0x82], 0x01);
    EXPECT_EQ(k24[0x7FA], 0x00);
    EXPECT_TRUE(parts_sum_to_zero(k24, 2048, 2064));

    // Kind 26 uses the same template and changes or reports nothing.
    as_kind(ZDEV_CNA_G4_A);
    // The area still has port 1 enabled from the kind 24 write, so a read that looked at it would
    // report 1 instead of leaving 0xFE.
    std::vector<uint8_t> before = k24;
    FecDataInfo r = fec_request(0, 0);
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &r, k24.data(), (uint32_t)k24.size(), 0xBA), 0u);
    EXPECT_EQ(ports(r), (std::vector<uint8_t>{0xFE, 0xFE, 0xFE, 0xFE}));
    EXPECT_EQ(k24, before);
}

TEST_F(BoardSettingsTest, FecRefusals)
{
    std::vector<uint8_t> area(0x1300, 0);
    FecDataInfo r = fec_request(0, 0);
    EXPECT_EQ(AccessAdapterFECSettings(nullptr, &r, area.data(), 0x1300, 0xBA), 8u);
    EXPECT_EQ(AccessAdapterFECSettings(dev_, nullptr, area.data(), 0x1300, 0xBA), 364u);
    // The 194 case has to come before the first install: the template is looked up on each call,
    // so later calls find the files put there in between.
    as_kind(ZDEV_32G_F1);
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &r, area.data(), 0x1300, 0xBA), 194u) << "no template";
    // A template whose SerDes signature is another kind's: 35, in read mode too.
    install("fbck4xx.dat", board_template(kFour, FWAREA_SIG_SERDES_TULP));
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &r, area.data(), 0x1300, 0xBA), 35u);
    FecDataInfo w = fec_request(1, 1);
    w.FECPort1 = 1;
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &w, area.data(), 0x1300, 0xBA), 35u);
    // A board-specific template is preferred to the generic one.
    install("x1234_x5678_fbck4xx.dat", board_template(kFour, FWAREA_SIG_SERDES_FENOK));
    // The generic file with the wrong signature is still installed, so 0 instead of 35 proves
    // which of the two was taken.
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &r, area.data(), 0x1300, 0xBA), 0u);
    // A template malformed after the ports: 15.
    install("fbck5xx.dat", board_template(kFour, FWAREA_SIG_SERDES_TULP) + "Broken[0-FFh]=\r\n");
    as_kind(ZDEV_64G_T1);
    EXPECT_EQ(AccessAdapterFECSettings(dev_, &r, area.data(), 0x1300, 0xBA), 15u);
}

TEST_F(BoardSettingsTest, CreditRecoveryBits)
{
    install("fbck4xx.dat", board_template(kFour, FWAREA_SIG_SERDES_FENOK));
    as_kind(ZDEV_32G_F1);
    std::vector<uint8_t> area(0x1300, 0);
    // Bits 4 to 7 hold the number and bit 3 enables: 0x58 gives 5 with bit 3 set, 0xF0 gives 15
    // with it clear.
    area[818] = 0x58;  // enabled, BB_SC_N 5
    area[1778] = 0xF0; // disabled, BB_SC_N 15
    BbcrDataInfo info;
    memset(&info, 0xEE, sizeof info);
    info.PortNumber = 0;
    info.AccessMode = 0;
    EXPECT_EQ(AccessAdapterBBCRSettings(dev_, &info, area.data(), (uint32_t)area.size()), 0u);
    EXPECT_EQ(info.Port[0].Enable, 1);
    EXPECT_EQ(info.Port[0].ScN, 5);
    EXPECT_EQ(info.Port[1].Enable, 0);
    EXPECT_EQ(info.Port[1].ScN, 15);
    EXPECT_EQ(info.Port[2].ScN, 0);
    memset(&info, 0xEE, sizeof info);
    info.PortNumber = 2;
    info.AccessMode = 1;
    EXPECT_EQ(AccessAdapterBBCRSettings(dev_, &info, area.data(), (uint32_t)area.size()), 0u);
    // PortNumber counts from 1 and Port[] from 0: port 2 fills Port[1], and Port[0] keeps the 0xEE
    // of the fill.
    EXPECT_EQ(info.Port[0].Enable, 0xEE);
    EXPECT_EQ(info.Port[1].ScN, 15);
    EXPECT_EQ(area[818], 0x58) << "nothing written";
    EXPECT_TRUE(parts_sum_to_zero(area, 4608, 4624)) << "the checksums are made anew on a write";
    EXPECT_EQ(AccessAdapterBBCRSettings(dev_, nullptr, area.data(), 0x1300), 364u);
    EXPECT_EQ(AccessAdapterBBCRSettings(nullptr, &info, area.data(), 0x1300), 8u);
}

TEST_F(BoardSettingsTest, FecChangeOfPortOneLeavesPortTwo)
{
    install("fbck4xx.dat", board_template(kFour, FWAREA_SIG_SERDES_FENOK));
    std::vector<uint8_t> before = region(dev_, 0xBA);
    FecDataInfo w = fec_request(1, 1);
    w.FECPort1 = 1;
    ASSERT_EQ(ConfigureAdapterFECSupport(dev_, &w), 0u);
    std::vector<uint8_t> after = region(dev_, 0xBA);
    // The new bits are compared as ORed into the earlier image, so the test holds whatever other
    // bits the simulated region has in these bytes.
    EXPECT_EQ(after[kFour.fec[0]], before[kFour.fec[0]] | 0x02);
    EXPECT_EQ(after[kFour.training[0]], before[kFour.training[0]] | 0x01);
    EXPECT_EQ(after[kFour.fec[1]], before[kFour.fec[1]]) << "port 2's setting is left";
    EXPECT_EQ(after[kFour.training[1]], before[kFour.training[1]]);
    EXPECT_TRUE(parts_sum_to_zero(after, 4608, 4624));

    FecDataInfo r = fec_request(0, 0);
    ASSERT_EQ(GetAdapterFECSupportInfo(dev_, &r), 0u);
    EXPECT_EQ(r.FECPort1, 1);
    EXPECT_EQ(r.FECPort2, 0);

    // Port 2 enabled next; port 1 stays enabled.
    w = fec_request(2, 1);
    // FECPort1 is left at 0xFE here; PortNumber 2 makes FECPort2 the byte that counts, so port 1
    // must keep what the first change set.
    w.FECPort2 = 1;
    ASSERT_EQ(ConfigureAdapterFECSupport(dev_, &w), 0u);
    r = fec_request(0, 0);
    ASSERT_EQ(GetAdapterFECSupportInfo(dev_, &r), 0u);
    EXPECT_EQ(r.FECPort1, 1);
    EXPECT_EQ(r.FECPort2, 1);
}
