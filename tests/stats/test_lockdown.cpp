// Lockdown and MPI-disable modes for each support word, flag word and
// refusal.
#include "portstats_fixture.h"

namespace {

class Lockdown : public PortStatsTest {
protected:
    // The adapter's lockdown record in the description.
    void use_lockdown(const json &lockdown)
    {
        json desc = base();
        for (auto it = lockdown.begin(); it != lockdown.end(); ++it)
            desc["adapters"][0]["lockdown"][it.key()] = it.value();
        use(desc);
    }

    // A 32G port with MPI firmware in flash, running 1.2.3.
    CoreDevice *mpi_dev()
    {
        CoreDevice *d = open_dev(P32);
        d->DeviceNodeProperty.OptionRomFlags |= 0x20;
        const uint8_t run[4] = {1, 2, 3, 0};
        memcpy(d->DeviceNodeProperty.RunningMpiVersion, run, 4);
        return d;
    }
};

TEST_F(Lockdown, ModesForEachSupportAndFlagCase)
{
    struct Case {
        const char *what;
        json lockdown;
        uint32_t mode;
        uint32_t result;
        uint8_t flag;
    } cases[] = {
        {"configuration through the driver bit", json::object(), 0, 0, 1},
        {"firmware update through the global bit", json::object(), 1, 0, 1},
        {"MPI disable with only the SMBus bit", json::object(), 2, 0, 0},
        {"an unknown mode", json::object(), 5, 0, 0},
        {"configuration without its support bit", {{"support", 6}}, 0, 0, 0},
        {"firmware update without its support bit", {{"support", 5}}, 1, 0, 0},
        {"MPI disable without its support bit", {{"support", 3}, {"mpi_disable", "0x01000001"}}, 2, 0, 0},
        {"MPI disable through the global bit", {{"mpi_disable", "0x01000001"}}, 2, 0, 1},
        {"configuration locked globally", {{"config_disable", "0x01000001"}}, 0, 0, 1},
        {"nothing locked", {{"config_disable", "0xFF000000"}, {"fw_update_disable", 0}}, 1, 0, 0},
        {"firmware without lockdown", {{"kzp_fw_lockdown", 0}}, 0, 222, 0},
    };
    for (const Case &c : cases) {
        use_lockdown(c.lockdown);
        CoreDevice *d = mpi_dev();
        uint8_t flag = 0xAA;
        EXPECT_EQ(c.result, GetAdapterLockdownMode(d, c.mode, &flag)) << c.what;
        EXPECT_EQ(c.flag, flag) << c.what;
        unload();
    }
}

TEST_F(Lockdown, RefusalsBeforeTheState)
{
    CoreDevice *d = mpi_dev();
    uint8_t flag = 0xAA;
    EXPECT_EQ(8u, GetAdapterLockdownMode(nullptr, 0, &flag));

    clear_trace();
    CoreDevice *k24 = open_dev(P16);
    k24->DeviceNodeProperty.OptionRomFlags |= 0x20;
    EXPECT_EQ(121u, GetAdapterLockdownMode(k24, 0, &flag));
    EXPECT_EQ(0u, calls_of(XOV_CB_LOCKDOWN));
    EXPECT_EQ(0xAA, flag);

    d->DeviceNodeProperty.OptionRomFlags &= ~0x20u;
    EXPECT_EQ(221u, GetAdapterLockdownMode(d, 0, &flag));
    d->DeviceNodeProperty.OptionRomFlags |= 0x20;

    const uint8_t stopped[4] = {0xFF, 0xFF, 0xFF, 0};
    memcpy(d->DeviceNodeProperty.RunningMpiVersion, stopped, 4);
    EXPECT_EQ(224u, GetAdapterLockdownMode(d, 1, &flag));
    EXPECT_EQ(0u, calls_of(XOV_CB_LOCKDOWN));
    EXPECT_EQ(0xAA, flag);

    const uint8_t almost[4] = {0xFF, 0xFF, 0, 0};
    memcpy(d->DeviceNodeProperty.RunningMpiVersion, almost, 4);
    EXPECT_EQ(0u, GetAdapterLockdownMode(d, 1, &flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(1u, calls_of(XOV_CB_LOCKDOWN));

    d->DeviceDriverProperty.DriverAttributes &= ~(1u << 25);
    EXPECT_EQ(223u, GetAdapterLockdownMode(d, 1, &flag));
    EXPECT_EQ(0, flag);
}

TEST_F(Lockdown, ExportedModeReaders)
{
    use_lockdown({{"mpi_disable", "0x07000001"}});
    CoreDevice *d = mpi_dev();
    uint8_t flag = 0xAA;
    EXPECT_EQ(0u, GetAdapterConfigLockdownMode(d, &flag));
    EXPECT_EQ(1, flag); // the driver bit
    EXPECT_EQ(0u, GetAdapterFwLockdownMode(d, &flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(0u, GetAdapterMpiDisableMode(d, &flag));
    EXPECT_EQ(1, flag);
    unload();

    // The readers do not look at the support word; the MPI flag is the
    // global bit alone.
    use_lockdown({{"support", 0}, {"mpi_disable", "0x02000002"}, {"config_disable", "0x08000008"}});
    d = mpi_dev();
    EXPECT_EQ(0u, GetAdapterMpiDisableMode(d, &flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(0u, GetAdapterConfigLockdownMode(d, &flag));
    EXPECT_EQ(1, flag);

    CoreDevice *k24 = open_dev(P16);
    flag = 0xAA;
    EXPECT_EQ(121u, GetAdapterConfigLockdownMode(k24, &flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(121u, GetAdapterFwLockdownMode(k24, &flag));
    EXPECT_EQ(121u, GetAdapterMpiDisableMode(k24, &flag));
    EXPECT_EQ(8u, GetAdapterConfigLockdownMode(nullptr, &flag));

    d->DeviceDriverProperty.DriverAttributes &= ~(1u << 25);
    flag = 0xAA;
    EXPECT_EQ(221u, GetAdapterFwLockdownMode(d, &flag));
    EXPECT_EQ(0, flag);
}

} // namespace
