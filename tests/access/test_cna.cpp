// Converged adapter requests against the simulated driver: the running
// component versions read at load, the port identity, the DCBX block, the
// component version list, the XGMAC statistics and the serdes registers.
#include <string.h>

#include "access_sim.h"

using namespace accesstest;

namespace {

// These are instance numbers in enumeration order, the argument of open(). They are not the host
// numbers of the trace: kC1 is host 2 there and kC4 is host 3.
enum { kC1 = 0, kC4 = 1, kFc = 2 };

class AccessCnaSim : public AccessSim {
protected:
    void SetUp() override { start("access-cna.json"); }
};

} // namespace

TEST_F(AccessCnaSim, LoadReadsTheRunningVersionsOfTheC1Chip)
{
    // This first call loads the library, which must come before the record of an instance is
    // looked up and before the trace is counted.
    ASSERT_EQ(SDGetNumberOfAdapters(), 3u);
    XovHwInfo *hw = xovfcapi_get_pdb_from_user_instance(kC1)->hw;
    // The mask looks at bits 0 and 1 only, so other versions may be valid too without failing the
    // test.
    EXPECT_EQ(hw->version_valid & 0x03u, 0x03u);
    EXPECT_EQ(memcmp(hw->versions[XOV_VER_RUN_MPI], "\x03\x02\x01", 3), 0);
    EXPECT_EQ(memcmp(hw->versions[XOV_VER_RUN_EDC], "\x01\x00\x09", 3), 0);
    EXPECT_EQ(count_calls("cna 17 2"), 1u);
    // The C4 chip is not one whose versions the load reads.
    EXPECT_EQ(count_calls("cna 17 3"), 0u);
}

TEST_F(AccessCnaSim, PortIdentity)
{
    uint32_t h1 = open(kC1), h4 = open(kC4);
    // Filling with 0xEE makes the bytes that the call leaves alone visible afterwards.
    std::vector<uint8_t> buf(128, 0xEE);
    uint32_t len = 128;
    ASSERT_EQ(SDGetCnaPortData(h1, 0, 1, buf.data(), &len), SD_OK);
    const uint8_t head[8] = {0x64, 0, 0, 0x0a, 0xf5, 0xc1, 0xc1, 0x01};
    EXPECT_EQ(memcmp(buf.data(), head, 8), 0);
    EXPECT_EQ(word(&buf[8]), 0x8000); // bit 0x02 of byte 9 clear
    EXPECT_EQ(buf[10], 0xEE);

    std::vector<uint8_t> c4(128, 0xEE);
    // len is passed on from the first call and must still be 128, as no other length is accepted.
    ASSERT_EQ(SDGetCnaPortData(h4, 0, 1, c4.data(), &len), SD_OK);
    EXPECT_EQ(word(&c4[8]), 0xEEEE); // bit set: bytes 8-9 stay

    for (uint32_t bad : {127u, 129u}) {
        len = bad;
        EXPECT_EQ(SDGetCnaPortData(h1, 0, 1, buf.data(), &len), SD_ERR_INVALID_PARAMETER) << bad;
    }
}

TEST_F(AccessCnaSim, RefusalsInTheirOrder)
{
    uint32_t h1 = open(kC1), hf = open(kFc);
    uint8_t buf[128];
    uint32_t len = 128;
    // Each of these calls has one thing wrong: no buffer, an unknown handle, a port that is not
    // converged, and an unknown selector.
    EXPECT_EQ(SDGetCnaPortData(h1, 0, 1, nullptr, &len), SD_ERR_INVALID_PARAMETER);
    EXPECT_EQ(SDGetCnaPortData(99, 0, 1, buf, &len), SD_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(SDGetCnaPortData(hf, 0, 1, buf, &len), SD_ERR_NOT_SUPPORTED);
    EXPECT_EQ(SDGetCnaPortData(h1, 0, 9, buf, &len), SD_ERR_INVALID_PARAMETER);
    SDCorvoRequest req = {};
    EXPECT_EQ(SDCorvoMgt(h1, 4, nullptr), SD_ERR_INVALID_PARAMETER);
    EXPECT_EQ(SDCorvoMgt(h1, 4, &req), SD_ERR_INVALID_PARAMETER); // no data buffer
}

TEST_F(AccessCnaSim, WithoutTheCnaSignatureTheHandleIsNotLookedAt)
{
    json desc = fixture("access-cna.json");
    desc["faults"]["init"]["cna"] = "0xbad0001";
    // No unload is needed here: SetUp only wrote a description, and the library reads it when
    // open() first loads it.
    use(desc);
    uint32_t h1 = open(kC1);
    uint8_t buf[128];
    uint32_t len = 128;
    // Handle 99 gives SD_ERR_DEVICE_NOT_FOUND when the signature is right. The same answer for 99
    // and for the valid h1 shows that the signature is checked first.
    EXPECT_EQ(SDGetCnaPortData(99, 0, 1, buf, &len), SD_ERR_INVALID_REQUEST);
    EXPECT_EQ(SDGetCnaPortData(h1, 0, 1, buf, &len), SD_ERR_INVALID_REQUEST);
    std::vector<uint8_t> data(4096);
    SDCorvoRequest req = {};
    // Size and buffer are filled in so that the request cannot be refused for its parameters
    // instead.
    req.total_byte_count = 4096;
    req.data = (uint64_t)(uintptr_t)data.data();
    EXPECT_EQ(SDCorvoMgt(99, 4, &req), SD_ERR_INVALID_REQUEST);
    // Without the signature the load reads no component versions either, so no valid bit is set.
    EXPECT_EQ(xovfcapi_get_pdb_from_user_handle(h1)->hw->version_valid, 0u);
}

TEST_F(AccessCnaSim, DcbxBlock)
{
    uint32_t h = open(kC1);
    std::vector<uint8_t> buf(8192, 0xEE);
    uint32_t len = 32;
    // A refused length is replaced by the smallest one accepted: 32 goes in and 64 comes back.
    EXPECT_EQ(SDGetCnaPortData(h, 0, 2, buf.data(), &len), SD_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 64u);
    len = 8192;
    ASSERT_EQ(SDGetCnaPortData(h, 0, 2, buf.data(), &len), SD_OK);
    // On success len is the size of the block, not of the buffer: 8192 goes in, 4096 comes back,
    // and byte 4096 keeps its fill.
    EXPECT_EQ(len, 4096u);
    EXPECT_EQ(buf[3], 0x04);
    EXPECT_EQ(buf[4095], 0);
    EXPECT_EQ(buf[4096], 0xEE);

    // Overrun and underrun count as success.
    use(with_fault(fixture("access-cna.json"), {{"id", 18}, {"signature", "cna"}, {"status", 7}}));
    // The loaded library would keep the old description, so it is unloaded and the port opened
    // again for a new handle.
    unload();
    h = open(kC1);
    len = 64;
    EXPECT_EQ(SDGetCnaPortData(h, 0, 2, buf.data(), &len), SD_OK);
}

TEST_F(AccessCnaSim, ComponentVersionList)
{
    uint32_t h = open(kC4);
    // The test writes the library's own record through this pointer, which holds only while the
    // library stays loaded.
    XovHwInfo *hw = xovfcapi_get_pdb_from_user_handle(h)->hw;
    struct Case {
        // Bit n marks slot n of versions as valid: 0x01 | 0x08 selects slots 0 and 3, which gives
        // two entries in slot order.
        uint32_t valid;
        std::vector<std::vector<uint16_t>> heads; // component, code type, location, length
    };
    const Case cases[] = {
        {0x01 | 0x08, {{0x40, 0, 1, 3}, {0x45, 0, 0, 3}}},
        {0x10 | 0x20 | 0x40, {{0x2E, 0, 0, 2}, {0x2E, 1, 0, 2}, {0x2E, 3, 0, 2}}},
    };
    for (const Case &c : cases) {
        hw->version_valid = c.valid;
        // Every slot gets its own bytes, valid or not, so the source of a copied byte can be told:
        // slot 3 starts with 0x41, slot 6 with 0x71.
        for (int s = 0; s < 7; s++)
            for (int b = 0; b < 8; b++)
                hw->versions[s][b] = (uint8_t)(0x10 * (s + 1) + b + 1);
        // The list is an 8-byte header and 24 bytes per entry: 56 bytes for two entries, 80 for
        // three.
        uint32_t need = 8 + 24 * (uint32_t)c.heads.size();
        std::vector<uint8_t> buf(need + 8, 0xEE);
        // One byte too few is refused and len is set to the size needed, which the next call then
        // uses.
        uint32_t len = need - 1;
        EXPECT_EQ(SDGetCnaPortData(h, 0, 3, buf.data(), &len), SD_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(len, need);
        ASSERT_EQ(SDGetCnaPortData(h, 0, 3, buf.data(), &len), SD_OK);
        uint32_t count;
        memcpy(&count, buf.data(), 4);
        EXPECT_EQ(count, c.heads.size());
        for (size_t i = 0; i < c.heads.size(); i++) {
            // An entry starts with four 16-bit words, so its version bytes begin at offset 8. With
            // a length of 3, e[11] is the first byte after them.
            const uint8_t *e = &buf[8 + 24 * i];
            for (int w = 0; w < 4; w++)
                EXPECT_EQ(word(e + 2 * w), c.heads[i][w]) << c.valid << " entry " << i << " word " << w;
            uint16_t n = c.heads[i][3];
            EXPECT_EQ(e[8 + n], 0); // zeros after the version bytes
        }
        EXPECT_EQ(buf[need], 0xEE);
    }
    // Each entry carries its own slot: flash EDC is slot 3, NIC EFI slot 6.
    hw->version_valid = 0x08 | 0x40;
    std::vector<uint8_t> buf(56);
    uint32_t len = 56;
    ASSERT_EQ(SDGetCnaPortData(h, 0, 3, buf.data(), &len), SD_OK);
    // The slots still hold the pattern of the last loop pass. Entry 0 starts at 8 and entry 1 at
    // 32, each with its version bytes 8 further on.
    EXPECT_EQ(buf[8 + 8], 0x41);
    EXPECT_EQ(buf[8 + 10], 0x43);
    EXPECT_EQ(buf[32 + 8], 0x71);
    EXPECT_EQ(buf[32 + 9], 0x72);
    EXPECT_EQ(buf[32 + 10], 0);
}

TEST_F(AccessCnaSim, XgmacStatistics)
{
    uint32_t h = open(kC1);
    std::vector<uint8_t> data(4100, 0xEE);
    SDCorvoRequest req = {};
    req.operation = 3; // information query
    req.param[0] = 3;  // port statistics of context 0
    req.data = (uint64_t)(uintptr_t)data.data();
    // The answer takes 4096 bytes, so 4095 is one too few. With 4100 the four bytes after the
    // answer must stay untouched.
    req.total_byte_count = 4095;
    EXPECT_EQ(SDCorvoMgt(h, 4, &req), SD_ERR_BUFFER_TOO_SMALL);
    req.total_byte_count = 4100;
    EXPECT_EQ(SDCorvoMgt(h, 3, &req), SD_ERR_INVALID_PARAMETER);
    ASSERT_EQ(SDCorvoMgt(h, 4, &req), SD_OK);
    EXPECT_EQ(data[2], 0xcc);
    EXPECT_EQ(data[4095], 0);
    EXPECT_EQ(data[4096], 0xEE);
    EXPECT_EQ(SDCorvoMgt(open(kFc), 4, &req), SD_ERR_NOT_SUPPORTED);
}

TEST_F(AccessCnaSim, OnlyTheStatisticsQueryIsAnswered)
{
    uint32_t h = open(kC1);
    struct Case {
        uint16_t operation;
        uint32_t type, context;
    };
    // Memory read and write, parameters, logs, other statistics contexts.
    const Case refused[] = {{0, 3, 0}, {1, 3, 0}, {2, 3, 0}, {3, 6, 0}, {3, 2, 8}, {3, 3, 1}, {3, 4, 6}};
    // Size and buffer are good in each case, so the refusal comes from the operation, type or
    // context. {3, 3, 1} differs from the answered query in its context alone.
    for (const Case &c : refused) {
        std::vector<uint8_t> data(4096, 0xEE);
        SDCorvoRequest req = {};
        req.operation = c.operation;
        req.param[0] = c.type;
        req.param[1] = c.context;
        req.total_byte_count = 4096;
        req.data = (uint64_t)(uintptr_t)data.data();
        EXPECT_EQ(SDCorvoMgt(h, 4, &req), SD_ERR_INVALID_PARAMETER) << c.operation << "/" << c.type;
        // An answered query puts 0xcc in this byte, so the fill value shows that no statistics
        // were copied.
        EXPECT_EQ(data[2], 0xEE) << "nothing written";
    }
}

TEST_F(AccessCnaSim, SerdesRegisters)
{
    uint32_t hf = open(kFc), h4 = open(kC4), h1 = open(kC1);
    uint16_t v = 0;
    ASSERT_EQ(SDGetFCSerDesRegister(hf, 0, 0x10, &v), SD_OK);
    EXPECT_EQ(v, 0xAB);
    ASSERT_EQ(SDSetFCSerDesRegister(hf, 0, 0x1234, 0x0001), SD_OK);
    ASSERT_EQ(SDGetFCSerDesRegister(hf, 0, 0x1234, &v), SD_OK);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(SDGetFCSerDesRegister(h1, 0, 0x10, &v), SD_ERR_NOT_SUPPORTED);

    uint32_t x = 0;
    // This address does not fit in 16 bits. The Ex calls serve the C4 port and refuse the FC port,
    // while the plain read serves the FC port and refuses the C1 port.
    ASSERT_EQ(SDGetFCSerDesRegisterEx(h4, 0, 0x12345, &x), SD_OK);
    EXPECT_EQ(x, 0xCAFEF00Du);
    ASSERT_EQ(SDSetFCSerDesRegisterEx(h4, 0, 0x12345, 7), SD_OK);
    ASSERT_EQ(SDGetFCSerDesRegisterEx(h4, 0, 0x12345, &x), SD_OK);
    EXPECT_EQ(x, 7u);
    EXPECT_EQ(SDGetFCSerDesRegisterEx(hf, 0, 0x12345, &x), SD_ERR_NOT_SUPPORTED);

    // The six bytes of a write: command 2, the address, the value.
    uint8_t req[6] = {2, 0, 0x34, 0x12, 0x01, 0x00};
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(hf);
    ASSERT_EQ(xovfcapi_serdes_reg_ops(pdb, req, sizeof(req)), 0u);
    // The address bytes 0x34, 0x12 are low byte first, giving 0x1234, and the state file names
    // registers in decimal: 4660.
    EXPECT_EQ(state()["adapters"]["ZCF0001"]["serdes"]["4660"], 1);

    use(with_fault(fixture("access-cna.json"), {{"id", 54}, {"status", 2}}));
    // The unload ends the use of pdb and of the earlier handles, so only hf is opened again.
    unload();
    hf = open(kFc);
    // A status the driver reports for callback 54 reaches the caller as this whole value, not as
    // one of the SD_ERR codes used above.
    EXPECT_EQ(SDGetFCSerDesRegister(hf, 0, 0x10, &v), 0x20000067u);
}
