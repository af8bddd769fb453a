// FEC and credit recovery: which ports are refused before anything is
// read (29 for a virtual port's write, 36 for other chip kinds and unknown
// ports), the FEC counter reset per port, the credit-recovery write.
#include "fc_fixture.h"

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
    EXPECT_NE(0u, ZELTA_ResetFECCounters(port(kP32b)));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(0u, ZELTA_ResetFECCounters(&gone));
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
