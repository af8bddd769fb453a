// FEC and credit recovery: which ports are refused before anything is
// read (29 for a virtual port's write, 36 for other chip kinds and unknown
// ports), the FEC counter reset per port, the credit-recovery write.
#include "../templates/board_template.h"
#include "fc_fixture.h"
#include "templates/templates.h"

namespace {

using FecBbcr = FcTest;

TEST_F(FecBbcr, FecReadIsAnsweredOnAVirtualPortAndTheWriteRefused)
{
    init();
    uint32_t option = 77;
    EXPECT_NE(29u, ZELTA_FCGetFECSupportInfo(port(kV32), &option));
    EXPECT_NE(36u, ZELTA_FCGetFECSupportInfo(port(kV32), &option));
    EXPECT_EQ(29u, ZELTA_FCSetFECSupportInfo(port(kV32), 1));
    // Chip kind 24 is allowed, kind 12 and unknown ports are not.
    EXPECT_NE(36u, ZELTA_FCGetFECSupportInfo(port(kP16), &option));
    EXPECT_EQ(36u, ZELTA_FCGetFECSupportInfo(port(kP8), &option));
    EXPECT_EQ(36u, ZELTA_FCSetFECSupportInfo(port(kP8), 1));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(36u, ZELTA_FCGetFECSupportInfo(&gone, &option));
    EXPECT_EQ(36u, ZELTA_FCSetFECSupportInfo(&gone, 7));
    EXPECT_EQ(77u, option);
}

TEST_F(FecBbcr, FecCounterResetPerPort)
{
    init();
    EXPECT_EQ(0u, ZELTA_ResetFECCounters(port(kP32)));
    // A reset the adapter refuses is reported as the general failure, not
    // as the statistics layer's own code.
    EXPECT_EQ(0xFFFFFFFFu, ZELTA_ResetFECCounters(port(kP32b)));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_ResetFECCounters(&gone));
}

TEST_F(FecBbcr, CreditRecoveryWriteRefusals)
{
    init();
    EXPECT_EQ(29u, ZELTA_FCSetBBCSupportInfo(port(kV32), 1, 8));
    EXPECT_EQ(36u, ZELTA_FCSetBBCSupportInfo(port(kP16), 1, 8));
    EXPECT_EQ(36u, ZELTA_FCSetBBCSupportInfo(port(kP8), 1, 8));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(36u, ZELTA_FCSetBBCSupportInfo(&gone, 1, 8));
    // A BB_SC_N the board configuration cannot hold is refused by the store.
    EXPECT_EQ(0xFFFFFFFFu, ZELTA_FCSetBBCSupportInfo(port(kP32), 1, 16));
}

} // namespace

namespace {

// The 32G adapter with its board configuration region (both ports enabled
// with BB_SC_N 14) and the driver's state: port 0 offline with the link
// down, port 1 online.
nlohmann::json with_bbcr(nlohmann::json desc)
{
    nlohmann::json &a = desc["adapters"][0];
    a["flash"]["flt"]["regions"].push_back({{"code", 186}, {"start", "0x200000"}, {"size", "0xEE00"}});
    a["flash"]["blobs"].push_back(
        {{"region", 186},
         {"content", {{"kind", "board_config"}, {"signature", 0x27464243}, {"ports", {0xE8, 0xE8}}, {"size", 0xEE00}}}});
    a["ports"][0]["bbcr"] = "01 00 0e 00 03";
    a["ports"][1]["bbcr"] = "01 01 0e 0e 00";
    return desc;
}

TEST_F(FecBbcr, CreditRecoveryPlainAndExtendedReads)
{
    init_over(with_bbcr(base()));
    uint8_t option = 9, configured = 9, status = 9, negotiated = 9;
    EXPECT_EQ(0u, ZELTA_FCGetBBCSupportInfo(port(kP32b), &option, &configured));
    EXPECT_EQ(1u, option);
    EXPECT_EQ(14u, configured);

    // Link down: the plain form fails, the extended one answers with the reason.
    EXPECT_EQ(0xFFFFFFFFu, ZELTA_FCGetBBCSupportInfo(port(kP32), &option, &configured));
    char reason[32];
    memset(reason, 'x', sizeof(reason));
    EXPECT_EQ(0u, ZELTA_FCGetBBCSupportInfoEx(port(kP32), &option, &configured, &status, &negotiated, reason,
                                              sizeof(reason)));
    EXPECT_STREQ("Unsupported Switch Port", reason);
    EXPECT_EQ(1u, option);
    EXPECT_EQ(14u, configured);
    EXPECT_EQ(0u, status);
    // Cut to the buffer.
    char small[5];
    EXPECT_EQ(0u, ZELTA_FCGetBBCSupportInfoEx(port(kP32), &option, &configured, &status, &negotiated, small,
                                              sizeof(small)));
    EXPECT_STREQ("Unsu", small);
    // Online: no reason text.
    memset(reason, 'x', sizeof(reason));
    EXPECT_EQ(0u, ZELTA_FCGetBBCSupportInfoEx(port(kP32b), &option, &configured, &status, &negotiated, reason,
                                              sizeof(reason)));
    EXPECT_EQ(std::string(sizeof(reason), '\0'), std::string(reason, sizeof(reason)));
    EXPECT_EQ(1u, status);
    EXPECT_EQ(14u, negotiated);

    EXPECT_EQ(29u, ZELTA_FCGetBBCSupportInfo(port(kV32), &option, &configured));
    EXPECT_EQ(36u, ZELTA_FCGetBBCSupportInfoEx(port(kP16), &option, &configured, &status, &negotiated, reason,
                                               sizeof(reason)));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(36u, ZELTA_FCGetBBCSupportInfo(&gone, &option, &configured));
}

TEST_F(FecBbcr, FecWriteOfOnePortLeavesTheOther)
{
    // The board configuration template of the installation, as the FEC
    // accessor finds it for chip kind 25.
    const std::string inst = installation();
    std::ofstream(inst + "/data/fbck4xx.dat", std::ios::binary) << board_template(kFour, FWAREA_SIG_SERDES_FENOK);
    init_over(with_bbcr(base()), inst.c_str());
    uint32_t p1 = 9, p2 = 9;
    ASSERT_EQ(0u, ZELTA_FCGetFECSupportInfo(port(kP32), &p1));
    ASSERT_EQ(0u, ZELTA_FCGetFECSupportInfo(port(kP32b), &p2));
    EXPECT_EQ(0u, p1);
    EXPECT_EQ(0u, p2);

    // Any non-zero option enables.
    EXPECT_EQ(0u, ZELTA_FCSetFECSupportInfo(port(kP32), 7));
    ASSERT_EQ(0u, ZELTA_FCGetFECSupportInfo(port(kP32), &p1));
    ASSERT_EQ(0u, ZELTA_FCGetFECSupportInfo(port(kP32b), &p2));
    EXPECT_EQ(1u, p1);
    EXPECT_EQ(0u, p2);

    EXPECT_EQ(0u, ZELTA_FCSetFECSupportInfo(port(kP32b), 1));
    EXPECT_EQ(0u, ZELTA_FCSetFECSupportInfo(port(kP32), 0));
    ASSERT_EQ(0u, ZELTA_FCGetFECSupportInfo(port(kP32), &p1));
    ASSERT_EQ(0u, ZELTA_FCGetFECSupportInfo(port(kP32b), &p2));
    EXPECT_EQ(0u, p1);
    EXPECT_EQ(1u, p2);
    // The credit-recovery settings in the same bytes are left as they were.
    uint8_t option = 9, configured = 9;
    EXPECT_EQ(0u, ZELTA_FCGetBBCSupportInfo(port(kP32b), &option, &configured));
    EXPECT_EQ(1u, option);
    EXPECT_EQ(14u, configured);
}

// A description that leaves the port numbers to the simulator: its ports
// are numbered from 1 as the driver numbers them, so a change on the
// second port stays on it (number 0 would stand for every port).
TEST_F(FecBbcr, CreditRecoveryChangeOfOnePortWithoutGivenPortNumbers)
{
    json desc = with_bbcr(base());
    for (json &p : desc["adapters"][0]["ports"])
        p.erase("port_number");
    init_over(desc);
    ASSERT_EQ(0u, ZELTA_FCSetBBCSupportInfo(port(kP32b), 0, 8));
    // The first port's link is down: its answer is its stored configuration.
    uint8_t option = 9, configured = 9, status = 9, negotiated = 9;
    char reason[32];
    ASSERT_EQ(0u, ZELTA_FCGetBBCSupportInfoEx(port(kP32), &option, &configured, &status, &negotiated, reason,
                                              sizeof(reason)));
    EXPECT_EQ(1u, option);
    EXPECT_EQ(14u, configured);
}

// The access library passes an offline reason of 1 to 4 for a running
// recovery; "Link Down" is the driver's reason 1 of a recovery that is not
// running (status 2), any other reason byte reads as 0.
TEST_F(FecBbcr, CreditRecoveryOfflineReasons)
{
    struct Case {
        const char *reply;
        uint8_t option;
        const char *reason;
    } cases[] = {
        {"01 00 0e 00 04", 1, "Login Reject"},
        {"01 00 0e 00 05", 1, "Unknown"},
        {"02 00 0e 00 00 01 00", 2, "Link Down"},
        {"02 00 0e 00 00 05 00", 2, "No Fabric"},
        {"02 00 0e 00 00 1b 00", 2, "ID Not Found"},
        {"02 00 0e 00 00 09 00", 2, "Unknown"},
    };
    for (const Case &c : cases) {
        json desc = with_bbcr(base());
        desc["adapters"][0]["ports"][0]["bbcr"] = c.reply;
        init_over(desc);
        uint8_t option = 9, configured = 9, status = 9, negotiated = 9;
        char reason[32];
        EXPECT_EQ(0u, ZELTA_FCGetBBCSupportInfoEx(port(kP32), &option, &configured, &status, &negotiated, reason,
                                                  sizeof(reason)))
            << c.reply;
        EXPECT_STREQ(c.reason, reason) << c.reply;
        EXPECT_EQ(c.option, option) << c.reply;
        EXPECT_EQ(0u, status) << c.reply;
        EXPECT_EQ(0xFFFFFFFFu, ZELTA_FCGetBBCSupportInfo(port(kP32), &option, &configured)) << c.reply;
    }
}

} // namespace
