// The port beacon against the simulated driver: on, off and read-back.
#include "inv_fixture.h"

namespace {

uint32_t read_state(const CoreDevice *d)
{
    uint32_t state = 0;
    EXPECT_EQ(GetAdapterBeaconStatus(d, &state), 0u);
    return state;
}

} // namespace

TEST_F(InvTest, BeaconOnOffAndReadBack)
{
    CoreDevice *d = open_dev(P8G);
    EXPECT_EQ(read_state(d), BEACON_STATUS_OFF);
    EXPECT_EQ(UpdateAdapterBeacon(d, BEACON_STATUS_ON), 0u);
    EXPECT_EQ(read_state(d), BEACON_STATUS_ON);
    EXPECT_EQ(UpdateAdapterBeacon(d, BEACON_STATUS_OFF), 0u);
    EXPECT_EQ(read_state(d), BEACON_STATUS_OFF);
    // The state lives in the driver, not in the record.
    EXPECT_EQ(d->DeviceBeaconState, BEACON_STATUS_OFF);
    uint32_t other = 0;
    CoreDevice *again = open_dev(P8G);
    EXPECT_EQ(GetAdapterBeaconStatus(again, &other), 0u);
    EXPECT_EQ(other, BEACON_STATUS_OFF);
}

TEST_F(InvTest, BeaconRequestsThatChangeNothing)
{
    CoreDevice *d = open_dev(P16G); // already on
    EXPECT_EQ(UpdateAdapterBeacon(d, BEACON_STATUS_ON), 0u);
    EXPECT_EQ(UpdateAdapterBeacon(d, 0x01ED0000u), 0u);
    EXPECT_EQ(read_state(d), BEACON_STATUS_ON);
    EXPECT_FALSE(state()["ports"]["7"].contains("beacon")) << state().dump();
}

TEST_F(InvTest, BeaconOfAnUnknownDriverState)
{
    CoreDevice *d = open_dev(P32G); // the driver answers neither on nor off
    uint32_t s = 0;
    EXPECT_EQ(GetAdapterBeaconStatus(d, &s), 0u);
    EXPECT_EQ(s, SD_ERR_UNKNOWN);
    EXPECT_EQ(UpdateAdapterBeacon(d, BEACON_STATUS_ON), 243u);
    EXPECT_EQ(UpdateAdapterBeacon(d, BEACON_STATUS_OFF), 243u);
}

TEST_F(InvTest, BeaconSupportAndMissingDevice)
{
    CoreDevice *d = open_dev(P8G);
    d->DeviceChipProperty.DeviceId = ZDEV_1G_B; // chip kind 1
    uint32_t s = 0;
    EXPECT_EQ(GetAdapterBeaconStatus(d, &s), 8u);
    EXPECT_EQ(s, SD_ERR_NOT_SUPPORTED);
    EXPECT_EQ(UpdateAdapterBeacon(d, BEACON_STATUS_ON), 243u);
    EXPECT_EQ(DisplayBeaconStatusOfSingleHBA(d), 243u);
    EXPECT_EQ(SetAdapterBeacon(d), 243u);

    s = 0x1234;
    EXPECT_EQ(GetAdapterBeaconStatus(nullptr, &s), 8u);
    EXPECT_EQ(s, 0x1234u);
    EXPECT_EQ(UpdateAdapterBeacon(nullptr, BEACON_STATUS_ON), 8u);
    EXPECT_EQ(DisplayBeaconStatusOfSingleHBA(nullptr), 8u);
    EXPECT_EQ(SetAdapterBeacon(nullptr), 8u);

    // A read failure passes the driver's status and reports the state unknown.
    CoreDevice *gone = bare_dev(ZDEV_8G_A);
    EXPECT_EQ(GetAdapterBeaconStatus(gone, &s), SD_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(s, SD_ERR_UNKNOWN);
    EXPECT_EQ(UpdateAdapterBeacon(gone, BEACON_STATUS_ON), 243u);
}

TEST_F(InvTest, CommandLineToggleActsOnTheSnapshot)
{
    CoreDevice *d = open_dev(P8G);
    EXPECT_EQ(DisplayBeaconStatusOfSingleHBA(d), 0u);
    EXPECT_EQ(SetAdapterBeacon(d), 0u);
    EXPECT_EQ(read_state(d), BEACON_STATUS_ON);
    // The record still says off: the second toggle switches on again.
    EXPECT_EQ(SetAdapterBeacon(d), 0u);
    EXPECT_EQ(read_state(d), BEACON_STATUS_ON);
    d->DeviceBeaconState = BEACON_STATUS_ON;
    EXPECT_EQ(SetAdapterBeacon(d), 0u);
    EXPECT_EQ(read_state(d), BEACON_STATUS_OFF);
    d->DeviceBeaconState = 0x5;
    EXPECT_EQ(DisplayBeaconStatusOfSingleHBA(d), 243u);
    EXPECT_EQ(SetAdapterBeacon(d), 243u);
    // A switch the driver refuses is 242.
    CoreDevice *gone = bare_dev(ZDEV_8G_A);
    gone->DeviceBeaconState = BEACON_STATUS_OFF;
    EXPECT_EQ(SetAdapterBeacon(gone), 242u);
}
