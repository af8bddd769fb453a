// Congestion management: the profile read and write with their refusals
// and the feature switch.
#include "fc_fixture.h"

namespace {

using Congestion = FcTest;

TEST_F(Congestion, ProfileReadWriteAndRefusals)
{
    init();
    // 9 is in none of the expected profiles, so a byte the call leaves alone shows up.
    uint8_t profile[3] = {9, 9, 9};
    EXPECT_EQ(0u, ZELTA_GetSCMRProfile(port(kP32), profile));
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2}), std::vector<uint8_t>(profile, profile + 3));
    // The driver takes the new profile and the port's NVRAM keeps it.
    uint8_t change[3] = {0, 1, 3};
    EXPECT_EQ(0u, ZELTA_SetSCMRProfile(port(kP32), change));
    EXPECT_EQ(0u, ZELTA_GetSCMRProfile(port(kP32), profile));
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 3}), std::vector<uint8_t>(profile, profile + 3));
    CoreDevice *d = live(kP32);
    EXPECT_EQ(1u, SDGetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 138));
    EXPECT_EQ(3u, SDGetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 141));
    // The same profile that kP32 accepted is refused here, so 121 comes from the port and not from
    // the values.
    EXPECT_EQ(121u, ZELTA_SetSCMRProfile(port(kP16), change));

    // Filled again so that the comparison at the end covers all four refused reads: the kind 24
    // port, the virtual port, the null device and the unknown names must each leave the three
    // bytes at 9.
    memset(profile, 9, sizeof(profile));
    EXPECT_EQ(121u, ZELTA_GetSCMRProfile(port(kP16), profile));
    EXPECT_EQ(2u, ZELTA_GetSCMRProfile(port(kV32), profile));
    EXPECT_EQ(2u, ZELTA_SetSCMRProfile(port(kV32), change));
    EXPECT_EQ(114u, ZELTA_GetSCMRProfile(nullptr, profile));
    EXPECT_EQ(114u, ZELTA_SetSCMRProfile(nullptr, change));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(2u, ZELTA_GetSCMRProfile(&gone, profile));
    EXPECT_EQ((std::vector<uint8_t>{9, 9, 9}), std::vector<uint8_t>(profile, profile + 3));
}

TEST_F(Congestion, ProfileReadWhoseDriverQueryFailsGivesTheNvramValues)
{
    json desc = base();
    // Callback 73 of the simulated driver now ends with status 6. The read reports the failure yet
    // still fills the profile, so a nonzero code does not by itself mean that the output is
    // untouched.
    desc = with_fault(desc, {{"id", 73}, {"status", 6}});
    init_over(desc);
    uint8_t profile[3] = {9, 9, 9};
    EXPECT_EQ(0xFFFFFFFFu, ZELTA_GetSCMRProfile(port(kP32), profile));
    // The blank NVRAM image: SCMR on, control and policy 0.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), std::vector<uint8_t>(profile, profile + 3));
}

TEST_F(Congestion, FeatureSwitchByChipKind)
{
    init();
    uint8_t on = 9;
    EXPECT_EQ(0u, ZELTA_IsPLWTFeatureEnabled(port(kP32), &on));
    EXPECT_EQ(1u, on);
    // Reset so that the 0 expected next must have been written by the call. Kind 24 is answered
    // here with success and "off", where the profile calls return 121.
    on = 9;
    EXPECT_EQ(0u, ZELTA_IsPLWTFeatureEnabled(port(kP16), &on));
    EXPECT_EQ(0u, on);
    EXPECT_EQ(2u, ZELTA_IsPLWTFeatureEnabled(port(kV32), &on));
    EXPECT_EQ(114u, ZELTA_IsPLWTFeatureEnabled(nullptr, &on));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(2u, ZELTA_IsPLWTFeatureEnabled(&gone, &on));
}

} // namespace
