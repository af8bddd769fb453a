// HBA parameters, boot settings and the boot-from-SAN decision of a port:
// the device-list members over the real configuration stores and simulated
// NVRAM, the supported-speed default, the wrappers' rule, the FC-NVMe
// status translation over a double of its work function, and the boot
// configuration mode.
#include "fcconfig_fixture.h"

namespace {

class HbaParams : public FcConfigTest {
  protected:
    // Clears the whole field first so that no tail of a longer version string remains; snprintf
    // then cuts to the field size and terminates.
    static void set_driver(CoreDevice *d, const char *version)
    {
        memset(d->DeviceNodeProperty.DriverVersion, 0, sizeof(d->DeviceNodeProperty.DriverVersion));
        snprintf(d->DeviceNodeProperty.DriverVersion, sizeof(d->DeviceNodeProperty.DriverVersion), "%s", version);
    }
    // Builds names that differ only in the last byte: name(out, 3) gives 50:0a:f5:c1:00:00:a0:03.
    // It writes exactly eight bytes.
    static void name(uint8_t *out, uint8_t last)
    {
        const uint8_t n[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0xa0, last};
        memcpy(out, n, 8);
    }
};

TEST_F(HbaParams, SpeedDefaultWhenTheDriverReportsNone)
{
    struct Case {
        const char *wwpn;
        const char *driver;
        uint16_t subsystem;
        uint32_t rate; // 0: the value read stays
    } cases[] = {
        {kK25, "2.1.10", 0x0001, 0x70},  // 32 Gb family
        {kK25, "2.1.10", 0x2201, 0x38},  // the family's 16 Gb card
        {kK25, "2.1.10", 0x20F2, 0x40},  // 32 Gb mezzanine
        {kK25, "2.1.10", 0x20F1, 0x20},  // 16 Gb mezzanine
        {kK27, "2.1.10", 0x0001, 0x38},
        {kK27, "2.1.10", 0x20F1, 0x20},
        {kK25, "4.1.30.0", 0x20F1, 0},   // the driver reports its speeds
        {kK24, "2.1.10", 0x20F1, 0},     // other chip kinds keep the value
    };
    for (const Case &c : cases) {
        CoreDevice *d = live(c.wwpn);
        // Several cases share a live device, so each one sets the driver version and both
        // subsystem fields anew before either read.
        set_driver(d, c.driver);
        d->DeviceChipProperty.SubVendorId = ZASTREL_PCI_VENDOR_ID;
        d->DeviceChipProperty.SubSystemId = c.subsystem;
        // The work function is called directly for the value without the default, which is the
        // expected rate of the rows with rate 0.
        HbaParamsInfo plain;
        memset(&plain, 0, sizeof plain);
        ASSERT_EQ(0u, GetHBAParamsInfo(d, &plain, nullptr, 0)) << c.wwpn;
        HbaParamsInfo p;
        memset(&p, 0xAB, sizeof p);
        ASSERT_EQ(0u, ZELTA_GetHBAParamsInfo(port(c.wwpn), &p, nullptr, 0)) << c.wwpn << " " << c.subsystem;
        EXPECT_EQ(c.rate != 0 ? c.rate : plain.DataRate, p.DataRate) << c.wwpn << " " << c.subsystem;
        // Only the speed is replaced; another field must match the direct read.
        EXPECT_EQ(plain.LoginRetryCount, p.LoginRetryCount);
    }
}

TEST_F(HbaParams, ParametersWrittenAndReadBack)
{
    ZeltaDevice *z = port(kK25);
    HbaParamsInfo p;
    memset(&p, 0, sizeof p);
    ASSERT_EQ(0u, ZELTA_GetHBAParamsInfo(z, &p, nullptr, 1));
    // Picks a value that differs from the stored one (12 becomes 13, anything else becomes 12), so
    // the check below cannot pass without a write.
    p.LoginRetryCount = p.LoginRetryCount == 12 ? 13 : 12;
    uint32_t want = p.LoginRetryCount;
    ASSERT_EQ(0u, ZELTA_UpdateHBAParameters(z, &p));
    EXPECT_TRUE(logged("FC_UpdateHBAParameters(): Success updating HBA parameters"));
    HbaParamsInfo back;
    memset(&back, 0, sizeof back);
    // Read into a separate zeroed record, so the value must come from the store and not from the
    // record just written.
    ASSERT_EQ(0u, ZELTA_GetHBAParamsInfo(z, &back, nullptr, 1));
    EXPECT_EQ(want, back.LoginRetryCount);
}

TEST_F(HbaParams, MembersOverMissingAndNullRecordsAndFailedWork)
{
    ZeltaDevice s = stranger();
    HbaParamsInfo p;
    memset(&p, 0x5A, sizeof p);
    // A byte copy of the filled record, compared below to show that failed reads leave the
    // caller's record alone.
    HbaParamsInfo untouched = p;
    // A port no device carries the names of: no adapter found, nothing
    // read or written, and no success logged.
    EXPECT_EQ((uint32_t)ZELTA_ERR_ADAPTER_NOT_FOUND, FC_GetBootDeviceInfo(&s, &p, 0));
    // The wrapper's rule: the FC_ member returns a specific code, while the ZELTA_ entry point
    // turns it into the general operation failure.
    EXPECT_EQ((uint32_t)ZELTA_ERR_OPERATION_FAILED, ZELTA_GetBootDeviceInfo(&s, &p, 0));
    EXPECT_EQ((uint32_t)ZELTA_ERR_OPERATION_FAILED, ZELTA_GetHBAParamsInfo(&s, &p, nullptr, 0));
    EXPECT_EQ(0, memcmp(&p, &untouched, sizeof p));
    EXPECT_EQ((uint32_t)ZELTA_ERR_OPERATION_FAILED, ZELTA_SetBootDeviceInfo(&s, &p));
    EXPECT_EQ((uint32_t)ZELTA_ERR_OPERATION_FAILED, ZELTA_PostVerifyHBAParameter(&s));
    EXPECT_FALSE(logged("FC_GetBootDeviceInfo(): Success retrieving HBA boot parameters"));

    // A null port has its own code, distinct from the one for a port that matches no adapter.
    EXPECT_EQ((uint32_t)ZELTA_ERR_NULL_PORT, FC_GetBootDeviceInfo(nullptr, &p, 0));
    EXPECT_EQ((uint32_t)ZELTA_ERR_OPERATION_FAILED, ZELTA_GetHBAParamsInfo(nullptr, &p, nullptr, 0));
    EXPECT_TRUE(logged("FC_GetHBAParamsInfo() failed with error code = 12"));

    // One failure seen at three levels: the work function's 82 is logged, the FC_ member returns
    // the configuration store error, and the entry point logs that as 13 and returns the general
    // failure.
    work_doubles().update_params = [](CoreDevice *, const HbaParamsInfo *) { return 82u; };
    EXPECT_EQ((uint32_t)ZELTA_ERR_CONFIG_STORE, FC_UpdateHBAParameters(port(kK25), &p));
    EXPECT_TRUE(logged("FC_UpdateHBAParameters(): UpdateHBAParameters call failed, return code = 82"));
    EXPECT_EQ((uint32_t)ZELTA_ERR_OPERATION_FAILED, ZELTA_UpdateHBAParameters(port(kK25), &p));
    EXPECT_TRUE(logged("FC_UpdateHBAParameters() failed with error code = 13"));
    // No template store yet: the call fails as a whole.
    EXPECT_EQ((uint32_t)ZELTA_ERR_OPERATION_FAILED, ZELTA_LoadHBAParametersFromTemplateFile(port(kK25), 1));
}

TEST_F(HbaParams, BootSettingsThroughNvramDecideBootFromSan)
{
    ZeltaDevice *z = port(kK25);
    HbaParamsInfo p;
    memset(&p, 0, sizeof p);
    // The settings are read first so that the write below carries the port's other values along
    // and changes only the BIOS switch and the alternate 2 name.
    ASSERT_EQ(0u, ZELTA_GetBootDeviceInfo(z, &p, 0));
    p.DisableBIOS = 0;
    name(p.Alt2BootPortName, 3);
    ASSERT_EQ(0u, ZELTA_SetBootDeviceInfo(z, &p));
    HbaParamsInfo back;
    memset(&back, 0, sizeof back);
    ASSERT_EQ(0u, ZELTA_GetBootDeviceInfo(z, &back, 0));
    EXPECT_EQ(0, memcmp(back.Alt2BootPortName, p.Alt2BootPortName, 8));
    // Neither 0 nor 1, so the flag checked below must have been written by the call.
    uint8_t flag = 7;
    EXPECT_EQ(0u, ZELTA_FCIsConfigureToBootFromSAN(z, &flag));
    EXPECT_EQ(1, flag);
    EXPECT_TRUE(logged("FC_IsBootFromSANConfigured() : Alt2 boot entry is configured"));

    // The alternate 2 name is still in the record, so the 0 below comes from the disabled BIOS
    // alone, which outweighs a configured target.
    p.DisableBIOS = 1;
    ASSERT_EQ(0u, ZELTA_SetBootDeviceInfo(z, &p));
    EXPECT_EQ(0u, ZELTA_FCIsConfigureToBootFromSAN(z, &flag));
    EXPECT_EQ(0, flag);
    EXPECT_TRUE(logged("FC_IsBootFromSANConfigured() : Enable BIOS= Disabled"));
    // The other port of the adapter keeps its own settings.
    EXPECT_EQ(0u, ZELTA_FCIsConfigureToBootFromSAN(port(kK25b), &flag));
    EXPECT_EQ(0, flag);
}

TEST_F(HbaParams, BootFromSanDecision)
{
    // The same name goes into the NVMe boot entry and onto the target added to the port, so the
    // two can be matched.
    const char *drive = "50:0a:f5:c1:00:00:b0:03";
    // One row is one decision: the first fields feed the two doubles and the target list, the last
    // two are the expected status and flag.
    struct Case {
        const char *what;
        bool bios_off;
        int slot; // -1: no boot target
        bool boot_read_fails;
        uint8_t nvme;
        uint32_t nvme_status;
        uint8_t drive_flags; // 0xFF: no drive named
        bool selectable;
        uint32_t target_flags; // 0: no target on the port
        uint32_t result;
        uint8_t flag;
    } cases[] = {
        {"bios disabled with a primary target", true, 0, false, 0, 0, 0xFF, false, 0, 0, 0},
        {"only alternate 6", false, 6, false, 0, 0, 0xFF, false, 0, 0, 1},
        {"only alternate 7", false, 7, false, 0, 0, 0xFF, false, 0, 0, 1},
        {"failed read, alternate 1 left in the record", false, 1, true, 0, 0, 0xFF, false, 0, 0, 1},
        {"no target, nvme off", false, -1, false, 0, 0, 0xFF, true, 0, 0, 0},
        {"drive 3 with flags 1", false, -1, false, 1, 0, 1, false, 0, 0, 1},
        {"drive 3 with flags 0, no boot options", false, -1, false, 1, 0, 0, false, 0x801, 0, 0},
        {"drive 3 with flags 0, a ready nvme target", false, -1, false, 1, 0, 0, true, 0x801, 0, 1},
        {"drive 3 with flags 0, a target not ready", false, -1, false, 1, 0, 0, true, 0x800, 0, 0},
        {"drive 3 with flags 0, no target", false, -1, false, 1, 0, 0, true, 0, 0, 0},
        {"region unreadable", false, -1, false, 1, 36, 1, true, 0, ZELTA_ERR_NVME_BOOT_PARAMS, 0},
        {"bad checksum", false, -1, false, 1, 88, 1, true, 0, ZELTA_ERR_GENERAL, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Stands in for the boot settings read. The name is written before the possible failure,
        // so a failed read can leave a target in the record.
        work_doubles().boot_info = [&](CoreDevice *, HbaParamsInfo *p, uint32_t) {
            // Slots other than 0, 1 and 6 fall to alternate 7, which is enough for the rows above.
            // The last name byte is the slot plus one, so it is never zero.
            if (c.slot >= 0)
                name(c.slot == 0 ? p->BootPortName : c.slot == 1 ? p->Alt1BootPortName
                                                  : c.slot == 6 ? p->Alt6BootPortName
                                                                : p->Alt7BootPortName,
                     (uint8_t)(c.slot + 1));
            // Returns before the switches are set. The row that fails with alternate 1 named still
            // expects status 0 and flag 1: the record is examined despite the failed read.
            if (c.boot_read_fails)
                return 90u;
            p->DisableBIOS = c.bios_off ? 1 : 0;
            p->NVMeEnable = c.nvme;
            p->EnableSelectableBoot = c.selectable ? 1 : 0;
            return 0u;
        };
        work_doubles().nvme_get = [&](CoreDevice *, FcNVMeBootParams *b) {
            // The drive is filled in whatever status follows. The unreadable and bad-checksum rows
            // name a drive with flags 1 and still expect flag 0, so the error outweighs the entry.
            if (c.drive_flags != 0xFF) {
                WWNatoi(drive, b->BootEntry[3].TargetWWPN);
                b->BootEntry[3].Flags = c.drive_flags;
            }
            return c.nvme_status;
        };
        CoreDevice *d = live(kK25);
        // With drive flags 0 the answer depends on this target: 0x801 gives 1 and 0x800 gives 0,
        // so the lowest bit decides.
        if (c.target_flags != 0)
            add_target(d, drive, 2, c.target_flags);
        uint8_t flag = 9;
        EXPECT_EQ(c.result, ZELTA_FCIsConfigureToBootFromSAN(port(kK25), &flag));
        EXPECT_EQ(c.flag, flag);
        // Taken off after each row; otherwise the ready target of one row would still be on the
        // port in the next.
        clear_targets();
    }
    uint8_t flag = 9;
    ZeltaDevice s = stranger();
    // Here the entry point passes the specific code through, the same one its FC_ member returns,
    // and the flag is cleared from 9 to 0.
    EXPECT_EQ((uint32_t)ZELTA_ERR_INVALID_ARGUMENT, ZELTA_FCIsConfigureToBootFromSAN(&s, &flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ((uint32_t)ZELTA_ERR_INVALID_ARGUMENT, FC_IsConfigureToBootFromSAN(&s, &flag));
}

TEST_F(HbaParams, NVMeBootStatusTranslation)
{
    // Reading and writing share the translation except for 34 and 204, which writing reports as 6
    // and reading as 0xFFFFFFFF. 88 and 121 give 0xFFFFFFFF both ways.
    struct Case {
        // Unsigned, so the negative codes are stored wrapped: -20 is 0xFFFFFFEC. The failure
        // message casts back to int to show the sign.
        uint32_t work;
        uint32_t get;
        uint32_t set;
    } cases[] = {
        {0, 0, 0},
        {(uint32_t)-20, 9, 9},
        {(uint32_t)-17, 40, 40},
        {7, 113, 113},
        {8, 114, 114},
        {34, 0xFFFFFFFF, 6},
        {36, 9, 9},
        {115, 40, 40},
        {120, 118, 118},
        {204, 0xFFFFFFFF, 6},
        {121, 0xFFFFFFFF, 0xFFFFFFFF},
        {88, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    FcNVMeBootParams b;
    memset(&b, 0, sizeof b);
    for (const Case &c : cases) {
        // Both doubles return the same status, so a difference between the two results can only
        // come from the translation.
        work_doubles().nvme_get = [&](CoreDevice *, FcNVMeBootParams *) { return c.work; };
        work_doubles().nvme_set = [&](CoreDevice *, const FcNVMeBootParams *) { return c.work; };
        EXPECT_EQ(c.get, ZELTA_GetNVMeBootDeviceEntries(port(kK25), &b)) << (int)c.work;
        EXPECT_EQ(c.set, ZELTA_SetNVMeBootDeviceEntries(port(kK25), &b)) << (int)c.work;
    }
    // The doubles refer to the loop's row, which is gone now, so they are dropped before the calls
    // below.
    work_doubles() = WorkDoubles();
    ZeltaDevice s = stranger();
    // The null port is reported with a code of its own, 114, while a port that matches no device
    // is an invalid argument, 2.
    EXPECT_EQ(114u, ZELTA_GetNVMeBootDeviceEntries(nullptr, &b));
    EXPECT_EQ(2u, ZELTA_SetNVMeBootDeviceEntries(&s, &b));
    // Chip kind 12 has no FC-NVMe boot block.
    EXPECT_EQ(0xFFFFFFFFu, ZELTA_GetNVMeBootDeviceEntries(port(kK12), &b));
}

TEST_F(HbaParams, BootConfigurationMode)
{
    // SetUp has set mode 1, which is the starting point here.
    EXPECT_EQ(1, ZELTA_GetBfsConfigMode());
    // A refused mode must leave the current one in place, hence the second read of 1.
    EXPECT_EQ(2u, ZELTA_SetBfsConfigMode(3));
    EXPECT_EQ(1, ZELTA_GetBfsConfigMode());
    EXPECT_EQ(0u, ZELTA_SetBfsConfigMode(2));
    EXPECT_EQ(0u, ZELTA_SetBfsConfigMode(ZELTA_UEFI_NVME_BOOT_MODE));
    // Reads the mode back by number, which pins the value of the named constant to 6.
    EXPECT_EQ(6, ZELTA_GetBfsConfigMode());
    EXPECT_EQ(0u, ZELTA_SetBfsConfigMode(1));
    EXPECT_EQ(1, ZELTA_GetBfsConfigMode());
}

} // namespace
