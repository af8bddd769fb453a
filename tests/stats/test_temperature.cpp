// Board temperature: the daemon's read by access-library answer, the
// firmware gate, chip kinds without a sensor, the monitors' classified
// readings and lists, and the one-shot command's messages.
#include <stdio.h>

#include "portstats_fixture.h"

namespace {

using Temperature = PortStatsTest;

// Follows a board temperature from the simulated driver's answer to a raw record, a monitor entry
// or a printed message. The readers share the status codes but treat the rest differently: the raw
// read reports status and degrees, while the monitor's read also classifies the value against the
// LO and HI options. Entries and lists returned by the monitor reads belong to the caller and are
// freed here. The options, the stop flag and the last status are global, and a loaded driver
// description is unloaded before a loop moves on to the next one.
uint16_t word(const uint16_t *rec, int i) { return rec[i]; }

TEST_F(Temperature, AsicReadByAccessLibraryAnswer)
{
    // Driver statuses 11, 16 and 27 each have a result of their own, while 5 ends as 601, the same
    // result that an unknown handle gives.
    struct Case {
        int driver_status; // 0: answered
        uint32_t result;
    } cases[] = {{0, 0}, {11, 603}, {16, 600}, {27, 604}, {5, 601}};
    for (const Case &c : cases) {
        use(c.driver_status == 0 ? base() : fault(base(), XOV_CB_BOARD_TEMP, P32, c.driver_status));
        CoreDevice *d = open_dev(P32);
        // The filler shows which words are written: word 5 gets the status in every case, words 0
        // and 1 get degrees and fraction only on success.
        uint16_t rec[8] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
        EXPECT_EQ(c.result, GetAdapterAsicBoardTemperature(d, rec)) << c.driver_status;
        EXPECT_EQ(c.result, word(rec, 5)) << c.driver_status;
        EXPECT_EQ(0xAAAA, word(rec, 2)) << "the state is not touched";
        if (c.result == 0) {
            EXPECT_EQ(52, word(rec, 0));
            EXPECT_EQ(5, word(rec, 1));
        } else {
            EXPECT_EQ(0xAAAA, word(rec, 0));
        }
        // Without a record the status still comes back.
        EXPECT_EQ(c.result, GetAdapterAsicBoardTemperature(d, nullptr)) << c.driver_status;
        // The next case brings its own driver description, so this one has to go first, and the
        // device is opened anew.
        unload();
    }
}

TEST_F(Temperature, FirmwareGateWithoutADriverCall)
{
    CoreDevice *d = open_dev(P32);
    // Firmware below 6.6.0 is refused with 603 before the driver is called, which the call count
    // of 0 proves. That is the same result as for driver status 11, so the status alone does not
    // tell the two apart. "7.0" passes although it has no third part.
    struct Case {
        const char *firmware;
        uint32_t result;
        size_t calls;
    } cases[] = {{"6.5.9", 603, 0}, {"6.6.0", 0, 1}, {"7.0", 0, 1}, {"5.9.9", 603, 0}};
    for (const Case &c : cases) {
        snprintf(d->DeviceNodeProperty.FirmwareVersion, sizeof(d->DeviceNodeProperty.FirmwareVersion), "%s",
                 c.firmware);
        clear_trace();
        uint16_t rec[8] = {};
        EXPECT_EQ(c.result, GetAdapterAsicBoardTemperature(d, rec)) << c.firmware;
        EXPECT_EQ(c.result, word(rec, 5)) << c.firmware;
        EXPECT_EQ(c.calls, calls_of(XOV_CB_BOARD_TEMP)) << c.firmware;
        // The same text filling its field is read within it.
        unterminated_firmware(d, c.firmware);
        // Cleared again so that the second read is counted alone; otherwise 6.6.0 would show two
        // calls instead of one.
        clear_trace();
        EXPECT_EQ(c.result, GetAdapterAsicBoardTemperature(d, rec)) << c.firmware;
        EXPECT_EQ(c.calls, calls_of(XOV_CB_BOARD_TEMP)) << c.firmware;
    }
}

TEST_F(Temperature, ChipKindsWithoutASensor)
{
    // The two refusals differ: 8 leaves the record's state alone, while 121 sets it to 7. The
    // monitor's read makes its own choice, so a chip refused by the raw read can still be asked
    // there.
    struct Case {
        uint16_t device_id;
        uint32_t asic;        // GetAdapterAsicBoardTemperature
        uint16_t state;       // record state after it (0xAAAA untouched)
        uint16_t chip_status; // ReadAdapterTemperature: 605 not asked
    } cases[] = {
        {ZDEV_2G_PCIX_B, 8, 0xAAAA, 605},  // kind 5
        {ZDEV_4G_PCIE, 8, 0xAAAA, 605},    // kind 11
        {ZDEV_8G_A, 121, 7, 605},          // kind 12 without the special board
        {ZDEV_CNA_G3_C, 121, 7, 601},      // kind 22: the monitors ask it
        {ZDEV_CNA_G4_A, 121, 7, 601},      // kind 26
    };
    for (const Case &c : cases) {
        // A bare device has no handle known to the driver. A read that is really tried therefore
        // ends in 601, while 605 shows that no attempt was made.
        CoreDevice *d = bare_dev(c.device_id);
        uint16_t rec[8] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
        EXPECT_EQ(c.asic, GetAdapterAsicBoardTemperature(d, rec)) << std::hex << c.device_id;
        EXPECT_EQ(c.state, word(rec, 2)) << std::hex << c.device_id;
        if (c.asic == 121) {
            // The returned code and the record differ here: the caller gets 121, the status word
            // 601.
            EXPECT_EQ(601, word(rec, 5));
        }
        BoardTempEntry *e = ReadAdapterTemperature(d);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(c.chip_status, e->Status) << std::hex << c.device_id;
        FreeBoardTemperatureList(e);
    }
    EXPECT_EQ(8u, GetAdapterAsicBoardTemperature(nullptr, nullptr));
    EXPECT_EQ(nullptr, ReadAdapterTemperature(nullptr));
}

TEST_F(Temperature, SpecialBoardOfKindTwelveHasASensor)
{
    CoreDevice *d = bare_dev(ZDEV_8G_A);
    // These subsystem ids lift the refusal of kind 12: the same chip without them gives 121.
    d->DeviceChipProperty.SubVendorId = ZASTREL_PCI_VENDOR_ID;
    d->DeviceChipProperty.SubSystemId = 0x20D2;
    uint16_t rec[8] = {};
    // Asked (the unknown handle fails), not refused as a chip without sensor.
    EXPECT_EQ(601u, GetAdapterAsicBoardTemperature(d, rec));
}

TEST_F(Temperature, ReadingClassifiedWithSignedThresholds)
{
    // The reading stays at 52 and the thresholds move around it. Both limits are inclusive, so 52
    // against a high alarm of 52 is still good. Compared as unsigned 16-bit numbers, -1 would be
    // 65535 and the fourth case would wrongly come out as good.
    struct Case {
        const char *low, *high;
        uint16_t state;
    } cases[] = {
        {"5", "52", 0},     // equal to the high alarm
        {"5", "51", 2},     // one degree above
        {"53", "100", 1},   // below the low alarm
        {"5", "-1", 2},     // a negative threshold compares signed
        {"-100", "100", 0},
    };
    CoreDevice *d = open_dev(P32);
    for (const Case &c : cases) {
        // The store does not apply the command's range checks, so limits such as 53 or -1 can be
        // set here. The last argument has to cover the LO and HI rows, or the values would be
        // ignored.
        AddUserDataForHBAStatistics("LO", c.low, USER_STAT_OPTIONS);
        AddUserDataForHBAStatistics("HI", c.high, USER_STAT_OPTIONS);
        BoardTempEntry *e = ReadAdapterTemperature(d);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(c.state, e->State) << c.low << " " << c.high;
        EXPECT_EQ(0, e->Status);
        EXPECT_EQ(52, e->Temperature);
        EXPECT_EQ(5, e->Fraction);
        EXPECT_EQ(atoi(c.low), e->LowAlarm);
        EXPECT_EQ(atoi(c.high), e->HighAlarm);
        EXPECT_STREQ("ZS3202", e->Model);
        EXPECT_STREQ("STA32A", e->SerialNo);
        EXPECT_EQ(0, memcmp(e->WWPN, d->DevicePortProperty.WWPN, 8));
        EXPECT_STREQ("22:13:20", e->Time);
        // The device remembers the same moment that the entry shows as 22:13:20.
        EXPECT_EQ(1700000000u, d->StatPrevPollTime);
        EXPECT_EQ(nullptr, e->Next);
        FreeBoardTemperatureList(e);
    }
}

TEST_F(Temperature, FailedReadingsByAccessLibraryAnswer)
{
    // Each failure sets a state for the display as well as the status, for example 11 gives state
    // 4 and status 603.
    struct Case {
        int driver_status;
        uint16_t state, status;
    } cases[] = {{11, 4, 603}, {16, 5, 600}, {27, 3, 604}, {5, 6, 601}};
    for (const Case &c : cases) {
        use(fault(base(), XOV_CB_BOARD_TEMP, P32, c.driver_status));
        CoreDevice *d = open_dev(P32);
        BoardTempEntry *e = ReadAdapterTemperature(d);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(c.state, e->State) << c.driver_status;
        EXPECT_EQ(c.status, e->Status) << c.driver_status;
        FreeBoardTemperatureList(e);

        OnChipThermalRecord rec = {};
        // The caller's own record is filled and returned. Its state and status agree with the
        // monitor entry, and the status is also left in gHBAStatStatus.
        EXPECT_EQ(&rec, GetAdapterOnChipThermalTemperature(d, &rec));
        EXPECT_EQ(c.state, rec.State);
        EXPECT_EQ(c.status, rec.Status);
        EXPECT_EQ(c.status, gHBAStatStatus);
        unload();
    }
}

TEST_F(Temperature, OneEntryPerAdapterInTheAllAdapterList)
{
    CoreDevice *a0 = open_dev(P32);
    CoreDevice *a1 = open_dev(P32_2);
    CoreDevice *b = open_dev(P64);
    // A second open of the same port is a device of its own with its own poll time, so the two can
    // be told apart below.
    CoreDevice *a1again = open_dev(P32_2);
    CoreDevice *c = open_dev(P16);
    for (CoreDevice *d : {a0, a1, b, a1again, c})
        list_dev(d);
    // The base is midnight UTC, and 15:04:03 is added to it. The list shows this on a 12-hour
    // clock, unlike the single reading with its 24-hour time.
    set_clock(1699920000 + 15 * 3600 + 4 * 60 + 3);
    BoardTempEntry *list = ReadTemperatureAllAdapters();
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<std::string, int>> got;
    for (BoardTempEntry *e = list; e != nullptr; e = e->Next) {
        got.emplace_back(e->SerialNo, e->Temperature);
        EXPECT_EQ(0, e->Status) << e->SerialNo;
        EXPECT_STREQ("03:04:03 PM", e->Time);
    }
    // Ports of one adapter next to each other give one entry; the same
    // adapter behind another one gives a second.
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"STA32A", 52}, {"STA64A", 42}, {"STA32A", 52}, {"STA16A", 48}}),
              got);
    EXPECT_EQ(0u, a1->StatPrevPollTime); // not read
    EXPECT_NE(0u, a1again->StatPrevPollTime);
    FreeBoardTemperatureList(list);
}

TEST_F(Temperature, FirstAdapterWithAnEmptySerialIsRead)
{
    CoreDevice *b = open_dev(P64);
    // Repeated ports are recognised by their adapter, and an empty serial at the head must not
    // pass for a repeat. Status 0 and the 42 degrees show that the first adapter was really read.
    memset(b->DeviceNodeProperty.SerialNumber, 0, sizeof(b->DeviceNodeProperty.SerialNumber));
    CoreDevice *a = open_dev(P32);
    list_dev(b);
    list_dev(a);
    BoardTempEntry *list = ReadTemperatureAllAdapters();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(0, list->Status);
    EXPECT_EQ(42, list->Temperature);
    EXPECT_STREQ("", list->SerialNo);
    ASSERT_NE(list->Next, nullptr);
    EXPECT_STREQ("STA32A", list->Next->SerialNo);
    FreeBoardTemperatureList(list);
}

TEST_F(Temperature, StopFlagKeepsOnlyTheHead)
{
    list_dev(open_dev(P32));
    list_dev(open_dev(P64));
    // Set before the read starts: the first adapter still gets its entry, but the second is not
    // added.
    g_bStopGetStat = 1;
    BoardTempEntry *list = ReadTemperatureAllAdapters();
    // Cleared before the assertion, so that a failure there cannot leave the global flag set for
    // later tests.
    g_bStopGetStat = 0;
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ("STA32A", list->SerialNo);
    EXPECT_EQ(nullptr, list->Next);
    FreeBoardTemperatureList(list);
}

TEST_F(Temperature, EmptyListGivesTheUnreadHead)
{
    // With no adapter listed the result is still an entry, not null. A caller has to look at the
    // status, where 605 means that nothing was read, and has to free the entry all the same.
    BoardTempEntry *list = ReadTemperatureAllAdapters();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(605, list->Status);
    EXPECT_EQ(6, list->State);
    EXPECT_EQ(5, list->LowAlarm);
    EXPECT_EQ(100, list->HighAlarm);
    FreeBoardTemperatureList(list);
}

TEST_F(Temperature, OnChipRecordAndItsFile)
{
    CoreDevice *d = open_dev(P32);
    OnChipThermalRecord rec = {};
    set_clock(1699920000 + 9 * 3600 + 30 * 60);
    GetAdapterOnChipThermalTemperature(d, &rec);
    EXPECT_EQ(0, rec.Status);
    EXPECT_EQ(0, rec.State);
    EXPECT_EQ(52, rec.Temperature);
    EXPECT_STREQ("09:30:00 AM", rec.Time);

    char *text = nullptr;
    size_t len = 0;
    // The stream's buffer is only complete once the stream is flushed or closed, so the text is
    // compared after fclose. The buffer then belongs to this test, which frees it.
    FILE *f = open_memstream(&text, &len);
    ASSERT_NE(f, nullptr);
    SaveAdapterOnChipThermalTemperatureToFile(&rec, f);
    // A null record still writes the heading line, which is why the expected text ends with a
    // second one.
    SaveAdapterOnChipThermalTemperatureToFile(nullptr, f);
    fclose(f);
    EXPECT_EQ(std::string("WWPN,Temperature,Time\n21:00:00:0a:f5:c1:32:01,52.5,09:30:00 AM\nWWPN,Temperature,Time\n"),
              text);
    free(text);

    // Without a sensor only the time is stamped.
    OnChipThermalRecord other = {};
    // A value from before the call, to show that a refused chip leaves the old temperature in
    // place.
    other.Temperature = 77;
    GetAdapterOnChipThermalTemperature(bare_dev(ZDEV_8G_A), &other);
    EXPECT_EQ(77, other.Temperature);
    EXPECT_EQ(0, other.Status);
    EXPECT_STREQ("09:30:00 AM", other.Time);
    EXPECT_EQ(nullptr, GetAdapterOnChipThermalTemperature(d, nullptr));

    // Allocated with the core's own allocator because FreeHBABoardTempList releases it. That call
    // also clears the global pointer, so the second call below finds nothing left to free.
    gHBAOnChipThermalTemperature = static_cast<OnChipThermalRecord *>(CoreZMalloc(sizeof(OnChipThermalRecord)));
    FreeHBABoardTempList();
    EXPECT_EQ(nullptr, gHBAOnChipThermalTemperature);
    FreeHBABoardTempList();
}

TEST_F(Temperature, OneShotCommandMessages)
{
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(0u, DisplayAdapterBoardTemperatureInfo(d, 1, 1));
    EXPECT_TRUE(printed("Current temperature of HBA instance 0 (ZS3202) is 52 C"));
    // The command answers 121 for this chip, although the raw read returns 8 for it.
    EXPECT_EQ(121u, DisplayAdapterBoardTemperatureInfo(bare_dev(ZDEV_2G_PCIX_B), 1, 1));
    EXPECT_TRUE(printed("Operation is not supported with current HBA 30 (ZBARE)!"));
    // This chip is refused here too, even though the monitor's read does ask it.
    EXPECT_EQ(121u, DisplayAdapterBoardTemperatureInfo(bare_dev(ZDEV_CNA_G3_C), 1, 1));
    EXPECT_EQ(8u, DisplayAdapterBoardTemperatureInfo(nullptr, 1, 1));
    EXPECT_TRUE(printed("No compatible HBA(s) found in current system !"));
    // Firmware 6.5.0 lies below the gate, so the mailbox message appears without the driver having
    // been set to fail.
    snprintf(d->DeviceNodeProperty.FirmwareVersion, sizeof(d->DeviceNodeProperty.FirmwareVersion), "6.5.0");
    EXPECT_EQ(603u, DisplayAdapterBoardTemperatureInfo(d, 1, 1));
    EXPECT_TRUE(printed("Unable to read current temperature (Fw mailbox failed) of HBA instance 0 (ZS3202)!"));
    unload();

    use(fault(base(), XOV_CB_BOARD_TEMP, P32, 27));
    d = open_dev(P32);
    EXPECT_EQ(604u, DisplayAdapterBoardTemperatureInfo(d, 1, 1));
    EXPECT_TRUE(printed("Unable to read current temperature (Fw mailbox unsupported) of HBA instance 0 (ZS3202)!"));
    unload();
    use(fault(base(), XOV_CB_BOARD_TEMP, P32, 16));
    d = open_dev(P32);
    // Result 600 has a message without a reason in brackets, unlike 603 and 604.
    EXPECT_EQ(600u, DisplayAdapterBoardTemperatureInfo(d, 1, 1));
    EXPECT_TRUE(printed("Unable to read current temperature of HBA instance 0 (ZS3202)!"));
}

TEST_F(Temperature, NegativeTemperaturePrintedSigned)
{
    json desc = base();
    // The low 16 bits are 0xfffb, which is 65531 unsigned, so the message is only right if they
    // are read as signed.
    desc["adapters"][0]["temperature"] = "0x0000fffb"; // -5
    use(desc);
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(0u, DisplayAdapterBoardTemperatureInfo(d, 1, 1));
    EXPECT_TRUE(printed("Current temperature of HBA instance 0 (ZS3202) is -5 C"));
}

TEST(TemperatureTexts, StateTexts)
{
    EXPECT_STREQ("Good", GetBoardTempStateText(0));
    EXPECT_STREQ("Error (Exceeded Max Threshold Value)", GetBoardTempStateText(2));
    EXPECT_STREQ("Error (Unable to read temperature)", GetBoardTempStateText(6));
    // State 7, which the raw read sets for a chip without a sensor, has no text of its own and
    // shares the fallback with 99.
    EXPECT_STREQ("Error (Unknown)", GetBoardTempStateText(7));
    EXPECT_STREQ("Error (Unknown)", GetBoardTempStateText(99));
}

} // namespace
