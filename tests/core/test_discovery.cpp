// Device, target and LUN discovery against the simulated driver: a full
// rebuild (tests/fixtures/core-discovery-full.json), the waits for
// "Unsupported command version", an unready target and the re-initialize.
#include <dlfcn.h>

#include "discovery_fixture.h"

// SDOpenDevice as the core sees it: the first g_openUnsupported calls
// answer "Unsupported command version", the others go to the access
// library. The access library itself never answers that status.
static int g_openUnsupported = 0;
// Instances in the order they were asked for, refused opens included. It outlives a test, so both
// fixtures that compare it clear it in SetUp; leftovers would shift the expected sequence.
static std::vector<uint32_t> g_opens;

// Stands in front of the access library's function of the same name. C linkage keeps the symbol
// unmangled, which is what lets the core's calls land here.
extern "C" SDStatus SDOpenDevice(uint32_t instance, uint32_t *handle)
{
    // RTLD_NEXT looks up the name after this object in the search order. A plain call to
    // SDOpenDevice would come straight back here and recurse without end.
    auto real = reinterpret_cast<SDStatus (*)(uint32_t, uint32_t *)>(dlsym(RTLD_NEXT, "SDOpenDevice"));
    g_opens.push_back(instance);
    // One countdown serves all instances. With 8 left, seven opens of instance 0 use up seven and
    // the first open of instance 1 takes the last. The refused path returns without writing
    // *handle.
    if (g_openUnsupported > 0) {
        g_openUnsupported--;
        return 0x20000071u;
    }
    return real(instance, handle);
}

namespace {

// SetUp loads the description but does not run discovery. Each test starts it itself, so it can
// first change an option or load an edited description.
class FullRebuild : public DiscoveryTest {
  protected:
    void SetUp() override
    {
        DiscoveryTest::SetUp();
        use(fixture("core-discovery-full.json"));
        g_opens.clear();
        g_openUnsupported = 0;
    }
};

// Walks the target list of d, which must not be null, and returns the first match or null. The
// target still belongs to the device list, so the pointer must not be freed or kept across a
// rebuild.
CoreTarget *by_wwpn(const CoreDevice *d, const std::string &w)
{
    for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next)
        if (DiscoveryTest::has(DiscoveryTest::wwn(t->DiscTargetProperty.WWPN), w))
            return t;
    return nullptr;
}

} // namespace

TEST_F(FullRebuild, DevicesOfTheDescription)
{
    Captured got = capture([] { EXPECT_EQ(0u, CoreInitializeDevices()); });
    auto devs = devices();
    // Fatal on purpose: the loop below indexes arrays of four entries with i, so a longer list
    // would read past their end.
    ASSERT_EQ(4u, devs.size());
    EXPECT_EQ(4u, GetDeviceList()->DeviceCount);
    // Instances 0 to 3 in the host order, instance 4 answers "not found".
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4}), g_opens);
    const char *wwpns[] = {"21:00:00:0a:f5:c1:81:01", "29:00:00:0a:f5:c1:81:01", "21:00:00:0a:f5:c1:81:02",
                           "21:00:00:0a:f5:c1:60:01"};
    // Port IDs are 24 bits: domain, area, port. The virtual port 0x010101 shares domain 1 and area
    // 1 with its physical port 0x010100 and differs in the last byte.
    const uint32_t ids[] = {0x010100, 0x010101, 0x020100, 0x030100};
    // The four targets of the first port are the disk array, the unready target, the NVMe target
    // and the one with many LUNs, each looked up by name in a later test.
    const uint32_t counts[] = {4, 1, 0, 1};
    for (size_t i = 0; i < devs.size(); i++) {
        CoreDevice *d = devs[i];
        EXPECT_EQ(i, d->DeviceInstance);
        // Handles run one ahead of instances, since the ports are opened in order: instance 0 has
        // handle 1, instance 3 has handle 4.
        EXPECT_EQ(i + 1, d->DeviceHandle);
        EXPECT_EQ(wwpns[i], wwn(d->DevicePortProperty.WWPN));
        EXPECT_EQ(ids[i], port_id(d->DevicePortProperty.PortId));
        EXPECT_EQ(counts[i], d->TargetCount) << i;
        EXPECT_EQ('U', d->DeviceStateByte1);
        EXPECT_NE(0u, d->DeviceCoreFlags & CORE_DEVFLAG_AEN_ENABLED);
        EXPECT_EQ(0u, d->DeviceCoreFlags & (CORE_DEVFLAG_LUN_FO | CORE_DEVFLAG_TARGET_FO));
        EXPECT_EQ(0u, d->DeviceState);
    }
    EXPECT_EQ("ZT6402", text(devs[0]->DeviceNodeProperty.Model, 32));
    EXPECT_EQ("ZE0802", text(devs[3]->DeviceNodeProperty.Model, 32));
    EXPECT_EQ(3u, devs[1]->DeviceNodeProperty.PortInterfaceType); // the virtual port
    EXPECT_EQ(256u, devs[0]->DeviceDriverProperty.DriverWord);
    EXPECT_TRUE(has(got.out, "Debug: Found Zastrel HBA - instance (3)"));
    EXPECT_TRUE(has(got.out, "Info: HBA has **No** failover capabilities..."));
    // Missing failover support is only a warning here: the same run returned 0 and listed all four
    // devices.
    EXPECT_TRUE(has(got.out, "Warning: RetrieveLunDataForTargets: Unable to get lun data (0x20000066) (Command not supported)"));
}

TEST_F(FullRebuild, DiskArrayLuns)
{
    capture([] { CoreInitializeDevices(); });
    CoreDevice *d = GetDeviceList()->DeviceHead;
    ASSERT_NE(nullptr, d);
    CoreTarget *t = by_wwpn(d, "50:0a:f5:c1:00:00:a0:01");
    ASSERT_NE(nullptr, t);
    EXPECT_EQ("50:0a:f5:c1:00:00:a0:00", wwn(t->DiscTargetProperty.WWNN));
    EXPECT_EQ(0x010200u, port_id(t->DiscTargetProperty.PortId));
    // Masking with both flags checks two things at once: READY is set and NVME is clear.
    EXPECT_EQ(CORE_TGTFLAG_READY, t->TargetFlags & (CORE_TGTFLAG_READY | CORE_TGTFLAG_NVME));
    EXPECT_EQ(1u, t->DiscTargetProperty.TargetType);
    // Standard INQUIRY data holds the vendor in 8 bytes from offset 8, the product in 16 bytes
    // from offset 16 and the revision in 4 bytes from offset 32, padded with blanks, hence
    // trimmed.
    EXPECT_EQ("ZASTREL", trimmed(t->TargetInquiryData + 8, 8));
    EXPECT_EQ("ZARRAY 4000", trimmed(t->TargetInquiryData + 16, 16));
    EXPECT_EQ("ZA00000", trimmed(t->TargetSerialNumber, 60));
    // Four bytes is the header of a SCSI vital product data page, after which the serial number
    // starts. The name offset of 8 checked below adds the four-byte header of an identification
    // descriptor.
    EXPECT_EQ(4u, t->TargetSerialOffset);
    EXPECT_EQ(0u, t->TargetType);
    EXPECT_EQ(8u, t->TargetWWULNOffset);
    auto l = luns(t);
    ASSERT_EQ(4u, l.size());
    EXPECT_EQ(4u, t->LunCount);
    EXPECT_EQ(0u, l[0]->LunID);
    // The address of the last block, not a count: 2097151 means 2097152 blocks, which at 512 bytes
    // make 1 GiB.
    EXPECT_EQ(2097151u, l[0]->LunLastBlock);
    EXPECT_EQ(512u, l[0]->LunBlockSize);
    EXPECT_EQ("ZARRAY 4000", trimmed(l[0]->LunInquiryData + 16, 16));
    EXPECT_EQ(0u, l[0]->LunPassivePath);
    EXPECT_EQ(0xFEFEFEFEFEFEFEFEull, l[0]->LunReserved2);
    EXPECT_EQ("", text(l[0]->LunOSDeviceName, 256));
    EXPECT_EQ(0u, l[0]->LunFlags);
    // The 2 TB LUN is measured with READ CAPACITY (16).
    EXPECT_EQ(3u, l[1]->LunID);
    // This address needs 33 bits, more than the 32-bit field that READ CAPACITY (10) returns, so a
    // truncated value would show up here as 0xFFFFFFFF.
    EXPECT_EQ(0x1FFFFFFFFull, l[1]->LunLastBlock);
    EXPECT_EQ(4096u, l[1]->LunBlockSize);
    const uint8_t naa[16] = {0x60, 0x0a, 0xf5, 0xc1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
    // The size is settled before memcmp reads 16 bytes. The leading 6 marks a 16-byte NAA name,
    // and its last byte, 3, is also the LunID.
    ASSERT_EQ(16u, l[1]->LunWWULNSize);
    EXPECT_EQ(0, memcmp(naa, l[1]->LunWWULN, 16));
    // A LUN not ready (02/04/01) is listed as a passive path of unknown size.
    EXPECT_EQ(5u, l[2]->LunID);
    EXPECT_EQ(1u, l[2]->LunPassivePath);
    // LunLastBlock is wider than 32 bits, so this also requires its upper half to be zero: an
    // unknown size is 0x00000000FEFEFEFE, not 0xFE in all eight bytes as in LunReserved2.
    EXPECT_EQ(0xFEFEFEFEu, l[2]->LunLastBlock);
    EXPECT_EQ(0xFEFEFEFEu, l[2]->LunBlockSize);
    // Sense byte 2 is 0x22 (ILI and NOT READY): the key is its low nibble.
    EXPECT_EQ(6u, l[3]->LunID);
    EXPECT_EQ(1u, l[3]->LunPassivePath);
    EXPECT_EQ(0xFEFEFEFEu, l[3]->LunLastBlock);
    // The highest LUN number found, neither the count (4) nor the last index (3): the IDs 0, 3, 5
    // and 6 have gaps.
    EXPECT_EQ(6u, t->TargetLastLun);
    // Every LUN has a world-wide name from the device-identification page.
    for (CoreLun *x : l)
        EXPECT_GT(x->LunWWULNSize, 0u) << x->LunID;
}

// A target that stays unready is kept in the device's list with no LUNs and placeholder texts, so
// callers must look at the READY flag before they trust its inquiry data.
TEST_F(FullRebuild, TargetNotReady)
{
    Captured got = capture([] { CoreInitializeDevices(); });
    CoreTarget *t = by_wwpn(GetDeviceList()->DeviceHead, "50:0a:f5:c1:00:00:b0:01");
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(0u, t->TargetFlags & CORE_TGTFLAG_READY);
    EXPECT_EQ(0u, t->LunCount);
    EXPECT_EQ("N/A", text(t->TargetInquiryData + 8, 8));
    EXPECT_EQ("N/A", text(t->TargetInquiryData + 16, 16));
    EXPECT_EQ("N/A", text(t->TargetInquiryData + 32, 4));
    EXPECT_EQ(2u, t->TargetAgentFlags);
    EXPECT_TRUE(has(got.out, "Info: CheckTargetReady: SCSI check (retries exhausted) - Sense key:  0x2, asc:  0x20, "
                             "ascq:  0x0"));
}

TEST_F(FullRebuild, NvmeTarget)
{
    capture([] { CoreInitializeDevices(); });
    CoreTarget *t = by_wwpn(GetDeviceList()->DeviceHead, "50:0a:f5:c1:00:00:c0:01");
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(CORE_TGTFLAG_READY | CORE_TGTFLAG_NVME, t->TargetFlags & (CORE_TGTFLAG_READY | CORE_TGTFLAG_NVME));
    EXPECT_EQ(2u, t->DiscTargetProperty.TargetType);
    EXPECT_EQ(1u, t->DiscTargetProperty.PortType);
    // NVMe controllers report a serial number of 20 bytes and a model of 40, both padded with
    // blanks, so the padding has to go before the comparison.
    EXPECT_EQ("ZNVME0001", trimmed(t->NvmeTargetInfo.SerialNumber, 20));
    EXPECT_EQ("ZEN NVMEARRAY-X", trimmed(t->NvmeTargetInfo.ModelNumber, 40));
    // The width of the field, not of the text: ZNVME0001 has nine characters, the rest is padding.
    EXPECT_EQ(20u, t->TargetSerialLength);
    EXPECT_EQ("ZNVME0001", trimmed(t->TargetSerialNumber, 20));
    auto l = luns(t);
    ASSERT_EQ(2u, l.size());
    for (CoreLun *x : l) {
        // Bit 0 of LunFlags is set on the NVMe namespaces, while LUN 0 of the SCSI array above has
        // no flag at all.
        EXPECT_EQ(1u, x->LunFlags & 1);
        EXPECT_EQ("7.2.1", trimmed(x->NvmeLunRevision, 8));
    }
    // Namespace IDs start at 1, so an NVMe target has no LUN 0 and the first entry carries 1 in
    // both fields.
    EXPECT_EQ(1u, l[0]->LunID);
    EXPECT_EQ(1u, l[0]->LunNSID);
    EXPECT_EQ(0xFFFFFu, l[0]->LunLastBlock);
    EXPECT_EQ(512u, l[0]->LunBlockSize);
    EXPECT_EQ(2u, l[1]->LunID);
    EXPECT_EQ(4096u, l[1]->LunBlockSize);
}

TEST_F(FullRebuild, TargetWithManyLuns)
{
    capture([] { CoreInitializeDevices(); });
    CoreTarget *t = by_wwpn(GetDeviceList()->DeviceHead, "50:0a:f5:c1:00:00:d0:01");
    ASSERT_NE(nullptr, t);
    auto l = luns(t);
    ASSERT_EQ(41u, l.size());
    // Covers the 40 consecutive LUNs; entry 40, with its distant number, is checked apart. LUN i
    // has 1000 + i blocks, so the last address runs from 999 on LUN 0 to 1038 on LUN 39.
    for (uint32_t i = 0; i < 40; i++) {
        EXPECT_EQ(i, l[i]->LunID);
        EXPECT_EQ(1000u + i - 1, l[i]->LunLastBlock);
        EXPECT_EQ("ZMANY", trimmed(l[i]->LunInquiryData + 16, 16));
    }
    // Numbers above 255 do not fit the one-byte form. 300 is 0x12C, sent flat as 0x41 0x2C; a
    // decoder that took just the second byte would list LUN 44.
    EXPECT_EQ(300u, l[40]->LunID); // flat addressing
    EXPECT_EQ(3999u, l[40]->LunLastBlock);
    EXPECT_EQ("ZM00000", trimmed(t->TargetSerialNumber, 60)); // from the first LUN only
}

TEST_F(FullRebuild, VirtualPortAndEmptyPort)
{
    capture([] { CoreInitializeDevices(); });
    auto devs = devices();
    ASSERT_EQ(4u, devs.size());
    // The virtual port has a target list of its own. Its target is not merged into the list of the
    // physical port that carries it, which still counts four.
    auto vt = targets(devs[1]);
    ASSERT_EQ(1u, vt.size());
    EXPECT_EQ("50:0a:f5:c1:00:00:e0:01", wwn(vt[0]->DiscTargetProperty.WWPN));
    auto vl = luns(vt[0]);
    ASSERT_EQ(1u, vl.size());
    EXPECT_EQ(1u, vl[0]->LunID);
    EXPECT_EQ("ZV00001", trimmed(vt[0]->TargetSerialNumber, 60));
    EXPECT_EQ(nullptr, devs[2]->TargetHead);
    auto st = targets(devs[3]);
    ASSERT_EQ(1u, st.size());
    EXPECT_EQ("ZS00000", trimmed(st[0]->TargetSerialNumber, 60));
}

TEST_F(FullRebuild, DiscoveryOffListsDevicesWithoutTargets)
{
    // Has to come before CoreInitializeDevices, which scans for targets as part of the same call.
    CoreSetTargestLUNDiscoveryOption(0);
    capture([] { CoreInitializeDevices(); });
    auto devs = devices();
    ASSERT_EQ(4u, devs.size());
    for (CoreDevice *d : devs)
        EXPECT_EQ(0u, d->TargetCount);
    // Shows that the scan itself was left out, not that targets were found and then dropped.
    EXPECT_EQ(0, count_calls(1, 30)); // no SCSI command
}

TEST_F(FullRebuild, ReinitializeKeepsLinkBitsOnly)
{
    capture([] { CoreInitializeDevices(); });
    // With all bits set beforehand, what is left afterwards is exactly the mask the re-initialize
    // applies: 0x1001, bits 0 and 12. The second device starts with 0x8, which has neither bit,
    // and ends at 0.
    GetDeviceList()->DeviceHead->DeviceState = 0xFFFFFFFF;
    GetDeviceList()->DeviceHead->Next->DeviceState = 0x8;
    capture([] { EXPECT_EQ(0u, CoreReinitializeDevices(1)); });
    // Fetched again after the re-initialize, because pointers taken before it may no longer belong
    // to the list.
    auto devs = devices();
    ASSERT_EQ(4u, devs.size());
    EXPECT_EQ(0x1001u, devs[0]->DeviceState);
    EXPECT_EQ(0u, devs[1]->DeviceState);
    // Four, not eight: the targets are discovered anew, not appended to the earlier ones.
    EXPECT_EQ(4u, devs[0]->TargetCount);
}

TEST_F(FullRebuild, ApplyConfigurationFailsAtTheFailoverStoreAndReinitializes)
{
    capture([] { CoreInitializeDevices(); });
    // Uses the two bits a re-initialize preserves, so the word can be compared unchanged after the
    // failed call has rebuilt the list.
    GetDeviceList()->DeviceHead->DeviceState = 0x1001;
    Captured got = capture([] { EXPECT_EQ(CORE_FAIL, ApplyDeviceConfiguration()); });
    EXPECT_TRUE(has(got.err, "Error: SaveLinuxDeviceConfiguration: Unable to get lun data (0x20000066) (Command not supported)"));
    ASSERT_EQ(4u, devices().size());
    EXPECT_EQ(0x1001u, GetDeviceList()->DeviceHead->DeviceState);
}

// A re-initialize during which the driver does not answer fails and keeps
// the devices it had, each on a handle that reaches its own port or on none;
// once the driver answers again the next one rebuilds the list whole.
TEST_F(FullRebuild, AReinitializeTheDriverDoesNotAnswerKeepsTheDevices)
{
    // One way for the driver to fall silent. The init and callback faults are merged into the good
    // description by with_faults; unbound tells how many of the four kept devices end up without a
    // working handle.
    struct Row {
        const char *name;
        json init;      // "faults"."init", or null
        json callbacks; // "faults"."callbacks", or null
        size_t unbound; // kept devices the driver answered no handle for
    } rows[] = {
        {"init fails twice", json{{"fc", {{"code", 5}, {"count", 2}}}}, nullptr, 2},
        {"the host count never reaches the driver twice", nullptr,
         json::array({{{"id", 16}, {"transport", "0xbad0013"}, {"count", 2}}}), 2},
        {"one port's port record answers a status", nullptr,
         json::array({{{"id", 19}, {"host", 3}, {"delay_ms", 0}, {"count", 1}}, {{"id", 19}, {"host", 3}, {"status", 3}}}),
         1},
        {"one port's port record is left unfilled", nullptr,
         json::array({{{"id", 19}, {"host", 3}, {"delay_ms", 0}, {"count", 1}}, {{"id", 19}, {"host", 3}, {"status", 7}}}),
         1},
    };
    const json good = fixture("core-discovery-full.json");
    // Puts identity, order and target count of the whole list into one vector, so a single
    // comparison shows whether anything was lost, swapped or scanned again with another result.
    auto names = [] {
        std::vector<std::string> out;
        for (CoreDevice *d : devices())
            out.push_back(wwn(d->DevicePortProperty.WWPN) + " targets " + std::to_string(d->TargetCount));
        return out;
    };
    // Handles that reach a port reach the device's own; the others count.
    auto unbound = [] {
        size_t n = 0;
        for (CoreDevice *d : devices()) {
            DevicePortProperty prop;
            // Cleared so that a call which returns 0 without filling the record cannot match on
            // bytes left from the previous round.
            memset(&prop, 0, sizeof prop);
            if (SDGetHbaDevicePortProperty(d->DeviceHandle, 0, &prop) != 0) {
                n++;
                continue;
            }
            EXPECT_EQ(wwn(d->DevicePortProperty.WWPN), wwn(prop.WWPN)) << "handle " << d->DeviceHandle;
        }
        return n;
    };
    // With no device before, the devices the driver answered for are listed.
    use(with_fault(good, rows[1].callbacks[0]));
    // Failure and a partial list go together here: there is no earlier list to fall back on, so
    // two of the four ports are listed, both on handles that work.
    capture([] { EXPECT_EQ(CORE_FAIL, CoreReinitializeDevices(1)); });
    EXPECT_EQ(2u, devices().size());
    capture([&] { EXPECT_EQ(0u, unbound()); });

    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        use(good);
        // Brings back a full list before each row; on the first pass it replaces the partial list
        // of two. The status is not checked here because the size check below covers it.
        capture([] { CoreReinitializeDevices(1); });
        const std::vector<std::string> before = names();
        ASSERT_EQ(4u, before.size());
        // Tells the two outcomes apart: a failed re-initialize leaves the word at 0xFFFFFFFF, a
        // successful one cuts it down to 0x1001.
        GetDeviceList()->DeviceHead->DeviceState = 0xFFFFFFFF;

        use(with_faults(good, r.init, r.callbacks));
        Captured got = capture([] { EXPECT_EQ(CORE_FAIL, CoreReinitializeDevices(1)); });
        EXPECT_TRUE(has(got.out + got.err, "CoreReinitializeDevices: the driver did not answer for every port"));
        EXPECT_EQ(before, names());
        EXPECT_EQ(0xFFFFFFFFu, GetDeviceList()->DeviceHead->DeviceState);
        capture([&] { EXPECT_EQ(r.unbound, unbound()); });

        use(good);
        got = capture([] { EXPECT_EQ(0u, CoreReinitializeDevices(1)); });
        // A device kept without a port has no handle to give back.
        EXPECT_FALSE(has(got.err, "SDCloseDevice: Unable to close device")) << got.err;
        EXPECT_EQ(before, names());
        EXPECT_EQ(0x1001u, GetDeviceList()->DeviceHead->DeviceState);
        capture([&] { EXPECT_EQ(0u, unbound()); });
    }
}

// Two ports whose description has its own fault taken out, so that "Unsupported command version"
// comes from the wrapper's countdown alone. The last test of the group loads the description again
// with the fault in place.
class UnsupportedVersion : public DiscoveryTest {
  protected:
    void SetUp() override
    {
        DiscoveryTest::SetUp();
        json d = fixture("core-discovery-unsupported.json");
        d.erase("faults");
        use(d);
        g_opens.clear();
    }
};

TEST_F(UnsupportedVersion, RetriedUntilTheDeviceOpens)
{
    g_openUnsupported = 2;
    Captured got = capture([] { EXPECT_EQ(0u, CoreInitializeDevices()); });
    // Instance 0 is refused twice and opens at the third call, instance 1 opens at once, and
    // instance 2 lies past the two ports, which ends the scan.
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 1, 2}), g_opens);
    ASSERT_EQ(2u, devices().size());
    EXPECT_TRUE(has(got.out, "Debug: SDOpenDevice(0, xx) failed (0x20000071) (Unsupported command version), Retrying "
                             "after a sleep..."));
    EXPECT_FALSE(has(got.out, "UNSUPPORTED"));
}

TEST_F(UnsupportedVersion, SixWaitsThenUnsupportedAndTheNextAtOnce)
{
    g_openUnsupported = 8; // instance 0 seven times, instance 1 once
    Captured got = capture([] { EXPECT_EQ(0u, CoreInitializeDevices()); });
    // Seven opens of instance 0 are one attempt and six retries. The retries are shared by the
    // whole scan, so instance 1 is given up after a single refusal.
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 1, 2}), g_opens);
    EXPECT_TRUE(has(got.out, "Info: Found *UNSUPPORTED* Zastrel HBA - instance (0) -- Please check the README file for "
                             "supported adapters and driver versions."));
    EXPECT_TRUE(has(got.out, "Info: Found *UNSUPPORTED* Zastrel HBA - instance (1) --"));
    EXPECT_FALSE(has(got.out, "SDOpenDevice(1, xx) failed"));
    size_t waits = 0;
    // Continues one character past each hit; searching again from the hit itself would find the
    // same text forever.
    for (size_t at = got.out.find("Retrying after a sleep"); at != std::string::npos;
         at = got.out.find("Retrying after a sleep", at + 1))
        waits++;
    EXPECT_EQ(6u, waits);
    EXPECT_EQ(0u, devices().size()); // instance 2 is past the two ports
}

TEST_F(UnsupportedVersion, DriverStatusAtLoadSkipsTheInstance)
{
    // What the access library makes of the driver's "unsupported command
    // version" at its load: a load failure, 0x20000075, and the instance is
    // skipped; the next open loads the library again.
    use(fixture("core-discovery-unsupported.json"));
    Captured got = capture([] { EXPECT_EQ(0u, CoreInitializeDevices()); });
    EXPECT_TRUE(has(got.err, "Error: SDOpenDevice(0, xx) failed (0x20000075) (Unknown error) skipping"));
    auto devs = devices();
    ASSERT_EQ(1u, devs.size());
    // The skipped instance leaves a gap: the remaining device keeps instance 1 although it is
    // first in the list.
    EXPECT_EQ(1u, devs[0]->DeviceInstance);
}

class UnreadyTarget : public DiscoveryTest {
  protected:
    void SetUp() override
    {
        DiscoveryTest::SetUp();
        use(fixture("core-discovery-unready.json"));
    }
};

TEST_F(UnreadyTarget, AccessDeniedWalkIsBoundedByTheReportedLuns)
{
    // Read from the monotonic clock, which a change of the system time does not move.
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    Captured got = capture([] { CoreInitializeDevices(); });
    clock_gettime(CLOCK_MONOTONIC, &b);
    auto devs = devices();
    ASSERT_EQ(1u, devs.size());
    auto t = targets(devs[0]);
    ASSERT_EQ(1u, t.size());
    EXPECT_EQ(0u, t[0]->TargetFlags & CORE_TGTFLAG_READY);
    EXPECT_EQ(0u, t[0]->LunCount);
    // Ten TEST UNIT READY on each of the three reported LUNs and one REPORT
    // LUNS; nothing else reaches the target.
    EXPECT_EQ(31, count_calls(1, 30));
    // Nine waits of 100 ms per LUN, shortened a thousand times.
    double ms = (double)(b.tv_sec - a.tv_sec) * 1e3 + (double)(b.tv_nsec - a.tv_nsec) / 1e6;
    // 27 waits of 0.1 ms make 2.7 ms, less a tenth for tolerance, so about 2.43 ms. There is no
    // upper bound, since a busy machine can only make the run longer.
    EXPECT_GE(ms, 27 * 0.1 * 0.9);
    EXPECT_TRUE(has(got.out, "Sense key:  0x2, asc:  0x20, ascq:  0x0"));
}

// More virtual ports than instances 0 to 30: the physical ports of every
// adapter are still discovered, and the log tells what is left out.
TEST_F(FullRebuild, VirtualPortsBeyondTheInstancesLeaveEveryPhysicalPort)
{
    json desc = fixture("core-discovery-full.json");
    // A reference into desc, so the ports added below end up in the description that use() loads.
    json &vports = desc["adapters"][0]["ports"][0]["vports"];
    // The new entries take hosts 200 to 239 and indexes from 2 up. With the virtual port already
    // described there are 41, and 44 ports with the physical ones.
    for (int i = 0; i < 40; i++) {
        char wwpn[32], wwnn[32];
        snprintf(wwpn, sizeof wwpn, "29:00:00:0a:f5:c2:00:%02x", i);
        snprintf(wwnn, sizeof wwnn, "28:00:00:0a:f5:c2:00:%02x", i);
        vports.push_back({{"host", 200 + i}, {"vport_index", i + 2}, {"wwpn", wwpn}, {"wwnn", wwnn},
                          {"port_id", 0x010200 + i}});
    }
    use(desc);
    Captured got = capture([] { EXPECT_EQ(0u, CoreInitializeDevices()); });
    auto devs = devices();
    // Instances 0 to 30 give 31 places. Three go to physical ports and 28 to virtual ones, which
    // leaves 44 - 31 = 13 for the log line below.
    EXPECT_EQ(31u, devs.size());
    std::vector<std::string> physical;
    for (CoreDevice *d : devs)
        if (d->DeviceNodeProperty.PortInterfaceType != 3)
            physical.push_back(wwn(d->DevicePortProperty.WWPN));
    EXPECT_EQ((std::vector<std::string>{"21:00:00:0a:f5:c1:81:01", "21:00:00:0a:f5:c1:81:02", "21:00:00:0a:f5:c1:60:01"}),
              physical);
    // 3 physical and 41 virtual ports.
    EXPECT_TRUE(has(got.out, "Info: 13 ports beyond instance 30 are not managed")) << got.out.substr(0, 2000);
}
