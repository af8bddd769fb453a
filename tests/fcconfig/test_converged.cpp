// Converged adapters: the virtual-port refusals, DCBX parameters and FCoE
// information from the simulated CNA data (and from answers the simulated
// driver cannot give), the MPI configuration cache, DCE statistics and the
// FCF VLAN settings.
#include "cna/cna.h"
#include "fcconfig_fixture.h"

namespace {

// These name ports of fcconfig-cna.json. The two converged ports differ in their simulated data:
// VLAN 100 on the first, VLAN 12 on the second.
inline const char *const kCna1 = "21:00:00:0a:f5:c1:c4:01"; // kind 26, port 1
inline const char *const kCna2 = "21:00:00:0a:f5:c1:c4:02"; // kind 26, port 2
// The counterpart without converged functions. MPI, DCE and FCoE queries on it are expected to
// answer 36.
inline const char *const kFcOnly = "21:00:00:0a:f5:c1:f0:01";

class Converged : public FcConfigTest {
  protected:
    const char *description() const override { return "fcconfig-cna.json"; }

    // Marks the live core device, not the caller's port record, as virtual. Interface type 3 is
    // what the refusals in the next test rest on, so it has to be set before the calls.
    static void make_virtual(const char *wwpn) { live(wwpn)->DeviceNodeProperty.PortInterfaceType = 3; }
};

TEST_F(Converged, VirtualPortsAreRefused)
{
    make_virtual(kCna1);
    ZeltaDevice *z = port(kCna1);
    // An arbitrary non-zero value: finding it unchanged after the three refusals shows that a
    // refused call does not write its output.
    uint8_t personality = 0x5A;
    EXPECT_EQ(29u, ZELTA_CheckPometPersonalityChangeOption(z));
    EXPECT_EQ(29u, ZELTA_GetPersonalityType(z, &personality));
    EXPECT_EQ(29u, ZELTA_ChangePersonalityType(z, 1));
    EXPECT_EQ(0x5A, personality);
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(29u, ZELTA_GetDCBXParams(z, &buf, &size));
    // The refusal leaves the pointer null, so there is nothing for the caller to free here.
    EXPECT_EQ(nullptr, buf);
    uint32_t vlan = 0;
    uint8_t flag = 0;
    EXPECT_EQ(29u, ZELTA_GetFCFPrimVLANConfig(z, &vlan, &flag));
    EXPECT_EQ(29u, ZELTA_SetFCFPrimVLANConfig(z, 5, 1));
    // The second port is still physical, so the 2 comes from the null VLAN pointer and not from
    // the virtual-port check, which answers 29.
    EXPECT_EQ(2u, ZELTA_GetFCFPrimVLANConfig(port(kCna2), nullptr, &flag));
    uint8_t params[112];
    // The MPI and DCE calls report a virtual port as 36 (not applicable), not as the 29 of the
    // calls above.
    EXPECT_EQ(36u, ZELTA_GetMpiConfigTableParams(z, params));
    ZeltaNamedStatistic *stats = nullptr;
    uint32_t count = 7;
    EXPECT_EQ(36u, ZELTA_GetDCEStatistics(z, &stats, &count));
    // The count is an output even on refusal: it goes from 7 to 0, so a caller that loops over it
    // does nothing.
    EXPECT_EQ(0u, count);
    // The FCoE information serves a virtual port like a physical one.
    FCoEGeneralInfo info;
    EXPECT_EQ(0u, ZELTA_GetFCoEGeneralInfo(z, &info));
    EXPECT_EQ(100u, info.VlanId);
}

TEST_F(Converged, DcbxParametersFromTheSimulatedPort)
{
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(0u, ZELTA_GetDCBXParams(port(kCna2), &buf, &size));
    ASSERT_NE(nullptr, buf);
    // The call allocates the 256 bytes and hands them over; each successful call needs its own
    // ZELTA_FreeMem.
    EXPECT_EQ(256u, size);
    EXPECT_EQ(0x0a, buf[0]);
    EXPECT_EQ(0x0b, buf[1]);
    ZELTA_FreeMem(buf);
    // The port index less one picks the port.
    std::vector<uint32_t> ports;
    // The double notes the port index and passes the request on, so the data still comes from the
    // simulation. It refers to the local vector and is dropped by the reset in TearDown.
    work_doubles().cna_port_data = [&](uint32_t h, uint32_t p, uint32_t op, void *b, uint32_t *l) {
        ports.push_back(p);
        return real_cna_port_data(h, p, op, b, l);
    };
    ASSERT_EQ(0u, ZELTA_GetDCBXParams(port(kCna1), &buf, &size));
    EXPECT_EQ(0x01, buf[0]);
    ZELTA_FreeMem(buf);
    // Port 1 must arrive as index 0, and the single entry also shows that one call makes one read.
    EXPECT_EQ((std::vector<uint32_t>{0}), ports);
    // An FC-only adapter: the access library's refusal, the buffer still the caller's.
    buf = nullptr;
    EXPECT_NE(0u, ZELTA_GetDCBXParams(port(kFcOnly), &buf, &size));
    // Unlike the virtual-port refusal, this failure comes with a buffer already handed out. A
    // caller that frees only on success would leak it.
    EXPECT_NE(nullptr, buf);
    ZELTA_FreeMem(buf);
    EXPECT_EQ(2u, ZELTA_GetDCBXParams(port(kCna1), nullptr, &size));
}

TEST_F(Converged, FcoeInformationFromTheSimulatedPort)
{
    FCoEGeneralInfo info;
    // With every byte set to 0xEE first, each zero checked below must have been written by the
    // call.
    memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(0u, ZELTA_GetFCoEGeneralInfo(port(kCna1), &info));
    EXPECT_EQ(100u, info.VlanId);
    EXPECT_EQ(0x8000u, info.AddressingMode); // FPMA
    const uint8_t mac[6] = {0x00, 0x0a, 0xf5, 0xc1, 0xc4, 0x01};
    EXPECT_EQ(0, memcmp(mac, info.VnPortMac, 6));
    // The access library reads no running versions for this chip.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(0, info.NicMpiVersion[i] | info.EdcPhyVersion[i]);
    // The OR is zero only if both bytes are zero.
    EXPECT_EQ(0, info.Reserved[0] | info.Reserved[1]);
    ASSERT_EQ(0u, ZELTA_GetFCoEGeneralInfo(port(kCna2), &info));
    EXPECT_EQ(12u, info.VlanId);
    EXPECT_EQ(0u, info.AddressingMode); // SPMA
    // Not a converged chip kind.
    memset(&info, 0xEE, sizeof info);
    EXPECT_EQ(36u, ZELTA_GetFCoEGeneralInfo(port(kFcOnly), &info));
    // The record is cleared even when the call is refused: the VLAN goes from the 0xEE fill to 0.
    EXPECT_EQ(0u, info.VlanId);
    // A port that matches no device gets the same 36 as a port of the wrong chip kind.
    ZeltaDevice s = stranger();
    EXPECT_EQ(36u, ZELTA_GetFCoEGeneralInfo(&s, &info));
    EXPECT_EQ(2u, ZELTA_GetFCoEGeneralInfo(port(kCna1), nullptr));
}

TEST_F(Converged, RegionAnswersTheSimulatedDriverCannotGive)
{
    // Entries: a NIC boot code, a flash (not running) MPI, a running MPI
    // announcing five bytes, a running EDC; the buffer answer too small.
    work_doubles().cna_port_data = [](uint32_t h, uint32_t p, uint32_t op, void *b, uint32_t *l) -> SDStatus {
        // Operation 3 is the region query; the others go to the real reader, which is why VLAN 100
        // is still found below.
        if (op != 3)
            return real_cna_port_data(h, p, op, b, l);
        uint8_t *out = static_cast<uint8_t *>(b);
        // The buffer is an 8-byte header and ten entries of 24 bytes: 8 + 10 * 24 = 248.
        EXPECT_EQ(248u, *l);
        uint32_t asked;
        // The header is also input: its first four bytes carry the number of entries asked for.
        memcpy(&asked, out, 4);
        EXPECT_EQ(10u, asked);
        // Fields are copied one by one to offsets 0, 2, 4, 6 and 8 of each 24-byte entry, so the
        // layout of this struct does not have to match the entry's size.
        struct E {
            uint16_t code, sub, running, count;
            uint8_t v[5];
        } es[] = {{0x2E, 0, 1, 2, {7, 7}}, {0x40, 0, 0, 3, {9, 9, 9}}, {0x40, 0, 1, 5, {4, 5, 6, 7, 8}},
                  {0x45, 0, 1, 2, {2, 3}}};
        for (size_t i = 0; i < std::size(es); i++) {
            // Entry 2, the running MPI, starts at 8 + 24 * 2 = 56.
            uint8_t *e = out + 8 + 24 * i;
            memcpy(e, &es[i].code, 2);
            memcpy(e + 2, &es[i].sub, 2);
            memcpy(e + 4, &es[i].running, 2);
            memcpy(e + 6, &es[i].count, 2);
            memcpy(e + 8, es[i].v, 5);
        }
        // The status says the buffer was too small, yet the entries delivered must still be used,
        // and the status must still reach the caller.
        return 0x20000072;
    };
    FCoEGeneralInfo info;
    EXPECT_EQ(0x20000072u, ZELTA_GetFCoEGeneralInfo(port(kCna1), &info));
    EXPECT_EQ(100u, info.VlanId);
    // Of the five bytes announced (4, 5, 6, 7, 8) only the first three are kept. The 9s of the
    // entry that is not running must not appear.
    EXPECT_EQ(4, info.NicMpiVersion[0]);
    EXPECT_EQ(5, info.NicMpiVersion[1]);
    EXPECT_EQ(6, info.NicMpiVersion[2]);
    EXPECT_EQ(2, info.EdcPhyVersion[0]);
    EXPECT_EQ(3, info.EdcPhyVersion[1]);
    // The EDC entry announces two bytes, 2 and 3, so the third stays zero.
    EXPECT_EQ(0, info.EdcPhyVersion[2]);
    EXPECT_EQ(0, info.Reserved[0] | info.Reserved[1]);
    // A full answer.
    work_doubles().cna_port_data = [](uint32_t h, uint32_t p, uint32_t op, void *b, uint32_t *l) -> SDStatus {
        if (op != 3)
            return real_cna_port_data(h, p, op, b, l);
        // Entry 9 starts at 8 + 24 * 9 = 224 and ends at 248, the end of the buffer, so the search
        // has to cover all ten entries.
        uint8_t *e = static_cast<uint8_t *>(b) + 8 + 24 * 9; // the last entry
        // Little-endian 16-bit fields: code 0x45, sub 0, running 1, count 3, then the version
        // bytes 1, 0, 9.
        const uint8_t edc[] = {0x45, 0, 0, 0, 1, 0, 3, 0, 1, 0, 9};
        memcpy(e, edc, sizeof edc);
        return 0;
    };
    EXPECT_EQ(0u, ZELTA_GetFCoEGeneralInfo(port(kCna1), &info));
    EXPECT_EQ(1, info.EdcPhyVersion[0]);
    EXPECT_EQ(0, info.EdcPhyVersion[1]);
    EXPECT_EQ(9, info.EdcPhyVersion[2]);
    EXPECT_EQ(0, info.NicMpiVersion[0]);
    // Another failure of the region query leaves the versions zero.
    work_doubles().cna_port_data = [](uint32_t h, uint32_t p, uint32_t op, void *b, uint32_t *l) -> SDStatus {
        if (op != 3)
            return real_cna_port_data(h, p, op, b, l);
        memset(static_cast<uint8_t *>(b) + 8, 0x40, 24);
        return 0x20000066;
    };
    // The failure is returned, but the VLAN data in the record is kept.
    EXPECT_EQ(0x20000066u, ZELTA_GetFCoEGeneralInfo(port(kCna1), &info));
    EXPECT_EQ(100u, info.VlanId);
    EXPECT_EQ(0, info.NicMpiVersion[0]);
}

TEST_F(Converged, MpiParametersCachedUntilTheTreeIsRebuilt)
{
    CoreAdapter *a = const_cast<CoreAdapter *>(FindAdapterInAdapterListByNLXDevice(live(kCna1)));
    ASSERT_NE(nullptr, a);
    // The flag is set on the adapter record in the tree, so it has to be set again after the
    // refresh has built new records.
    a->EnableStatus = 1;
    std::vector<std::string> reads;
    // Captured by reference: changing it later makes a fresh read (0x22) distinguishable from a
    // cached one (0x11).
    uint8_t fill = 0x11;
    work_doubles().mpi_read = [&](const std::string &work, CoreDevice *, uint8_t *p) {
        reads.push_back(work);
        memset(p, fill, 112);
        return 0u;
    };
    ZeltaDevice *z = port(kCna1);
    uint8_t params[112];
    ASSERT_EQ(0u, ZELTA_GetMpiConfigTableParams(z, params));
    EXPECT_EQ(0x11, params[111]);
    fill = 0x22;
    // Cleared so that the 0x11 below must have been copied from the cache and is not left over
    // from the first call.
    memset(params, 0, sizeof params);
    ASSERT_EQ(0u, ZELTA_GetMpiConfigTableParams(z, params));
    EXPECT_EQ(0x11, params[0]);
    // Two calls, one read: the second was answered from the cache.
    EXPECT_EQ((std::vector<std::string>{"GetV9MMpiConfigTableParams"}), reads);
    // The refresh builds a new tree: read again.
    ASSERT_EQ(0u, ZELTA_RefreshData());
    a = const_cast<CoreAdapter *>(FindAdapterInAdapterListByNLXDevice(live(kCna1)));
    ASSERT_NE(nullptr, a);
    a->EnableStatus = 1;
    // The port is looked up again, because z was taken before the tree was rebuilt.
    ASSERT_EQ(0u, ZELTA_GetMpiConfigTableParams(port(kCna1), params));
    EXPECT_EQ(0x22, params[0]);
    EXPECT_EQ(2u, reads.size());
    // A failed read is returned and fills no cache; an FC-only port has none.
    const_cast<CoreAdapter *>(FindAdapterInAdapterListByNLXDevice(live(kCna2)))->EnableStatus = 1;
    // The second port has not been read yet, so its cache is empty and the call has to reach this
    // failing double.
    work_doubles().mpi_read = [&](const std::string &, CoreDevice *, uint8_t *) { return 7u; };
    EXPECT_EQ(7u, ZELTA_GetMpiConfigTableParams(port(kCna2), params));
    EXPECT_EQ(0u, port(kCna2)->MpiConfigCached);
    EXPECT_EQ(36u, ZELTA_GetMpiConfigTableParams(port(kFcOnly), params));
    EXPECT_TRUE(logged("FC_GetMpiConfigTableParams returns ZELTA_FUNCTION_NOT_APPLICABLE"));
}

TEST_F(Converged, DceStatisticsOnlyOnConvergedAdapters)
{
    // A non-null marker that is never dereferenced; it shows that the refused call sets the
    // pointer to null.
    ZeltaNamedStatistic *stats = reinterpret_cast<ZeltaNamedStatistic *>(1);
    uint32_t count = 9;
    EXPECT_EQ(36u, ZELTA_GetDCEStatistics(port(kFcOnly), &stats, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, stats);
    EXPECT_TRUE(logged("FC_GetDCEStatistics returns ZELTA_FUNCTION_NOT_APPLICABLE"));
    EXPECT_EQ(2u, ZELTA_GetDCEStatistics(port(kCna1), nullptr, &count));
    // On a converged port the statistics reader's answer comes back, and
    // no work buffer stays behind.
    uint32_t st = ZELTA_GetDCEStatistics(port(kCna1), &stats, &count);
    // Either outcome is accepted: on success the rows belong to the caller and are freed, on
    // failure the count must be 0.
    if (st == 0)
        ZELTA_FreeMem(stats);
    else
        EXPECT_EQ(0u, count);
    // These globals are shared by all statistics calls, so they must be null again whichever way
    // the call ended.
    EXPECT_EQ(nullptr, g_pCurrentStatBuffer);
    EXPECT_EQ(nullptr, g_pPreviousRateStatBuffer);
    EXPECT_EQ(nullptr, g_pBaseLineStatBuffer);
    EXPECT_EQ(nullptr, g_pSorted64BitStatTable);
}

} // namespace
