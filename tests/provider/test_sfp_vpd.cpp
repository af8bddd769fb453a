// The SFP decoding of the provider (the slope of external calibration, the
// DMI table and its absence, a text cut to its buffer), the firmware trace
// written to a file of the request, and the converged statistics of a port.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library_double.h"

namespace {

using libdouble::Tree;

KRBN_FC_PRVDR_SFP_BLOCK fixtureBlock()
{
    std::ifstream in(std::string(FCM_FIXTURES) + "/sfp-block.bin", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    KRBN_FC_PRVDR_SFP_BLOCK block;
    memset(&block, 0, sizeof block);
    EXPECT_EQ(bytes.size(), sizeof block.Data);
    memcpy(block.Data, bytes.data(), std::min(bytes.size(), sizeof block.Data));
    return block;
}

std::string decode(const KRBN_FC_PRVDR_SFP_BLOCK &block, size_t size = 16384)
{
    std::vector<char> text(size, '\0');
    EXPECT_EQ(1u, DecodeSFPData(text.data(), text.size(), block));
    return text.data();
}

} // namespace

TEST(SfpDecoding, SlopeIsFixedPoint)
{
    EXPECT_FLOAT_EQ(1.5f, krbn_prvdr::buildSlope(0x8001)); // bytes 01 80
    EXPECT_FLOAT_EQ(1.0f, krbn_prvdr::buildSlope(0x0001));
    EXPECT_FLOAT_EQ(0.0f, krbn_prvdr::buildSlope(0x0000));
    EXPECT_FLOAT_EQ(255.0f + 255.0f / 256.0f, krbn_prvdr::buildSlope(0xFFFF));
}

TEST(SfpDecoding, TableOnlyWithDiagnostics)
{
    const std::string header = "\n                 Temperature   Voltage     Tx Bias    Tx Power    Rx Power\n";
    KRBN_FC_PRVDR_SFP_BLOCK block = fixtureBlock();
    const std::string full = decode(block);
    EXPECT_NE(full.find(header), std::string::npos) << full;
    EXPECT_NE(full.find("\n   High Alarm "), std::string::npos);
    EXPECT_NE(full.find("Media Information"), std::string::npos);

    KRBN_FC_PRVDR_SFP_BLOCK quad = block;
    quad.Data[0] = 0x11;
    EXPECT_EQ(decode(quad).find("Temperature   Voltage"), std::string::npos);
    KRBN_FC_PRVDR_SFP_BLOCK plain = block;
    plain.Data[92] &= static_cast<uint8_t>(~0x40);
    const std::string noTable = decode(plain);
    EXPECT_EQ(noTable.find("Temperature   Voltage"), std::string::npos);
    EXPECT_NE(noTable.find("Media Information"), std::string::npos);

    // A small buffer holds the start of the text, terminated.
    const std::string cut = decode(block, 100);
    EXPECT_EQ(99u, cut.size());
    EXPECT_EQ(full.substr(0, 99), cut);
}

class OnePort : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/prvdr_traceXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
        AdapterEntry *a = tree.adapter("T1");
        static const uint8_t wwpn[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x77, 0x01};
        entry = tree.protocol(tree.port(a, 0, 0x41, 0), ZDEV_32G_F1, 9, 1, wwpn);
        tree.install();
    }
    void TearDown() override
    {
        unlink(path().c_str());
        rmdir(dir.c_str());
        libdouble::reset();
    }
    std::string path() const { return dir + "/trace.bin"; }
    uint64_t handle() const { return KRBN_FC_PRVDR_GetPortHandle(&entry->ZeltaDevice); }

    Tree tree;
    ProtocolEntry *entry = nullptr;
    std::string dir;
};

TEST_F(OnePort, TraceWritesANewFile)
{
    uint32_t asked = 0, handed = 0;
    libdouble::hooks().traceBuffer = [&](uint32_t h, uint8_t **buffer, uint32_t *size) {
        handed = h;
        asked = *size;
        *buffer = static_cast<uint8_t *>(malloc(5));
        memcpy(*buffer, "trace", 5);
        *size = 5;
        return ZeltaStatus(0);
    };
    EXPECT_EQ(0u, KRBN_FC_PRVDR_PortGetTraceBuffer(0, handle(), path().c_str()));
    EXPECT_EQ(9u, handed);
    EXPECT_EQ(0x30000u, asked);
    std::ifstream in(path(), std::ios::binary);
    EXPECT_EQ("trace", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    struct stat st;
    ASSERT_EQ(0, stat(path().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // Never over an existing file: refused before the library is asked.
    asked = 0;
    EXPECT_EQ(2u, KRBN_FC_PRVDR_PortGetTraceBuffer(0, handle(), path().c_str()));
    EXPECT_EQ(0u, asked);
}

TEST_F(OnePort, TraceFailuresAndTheirStatuses)
{
    ZeltaStatus answer = 36;
    libdouble::hooks().traceBuffer = [&](uint32_t, uint8_t **buffer, uint32_t *) {
        *buffer = static_cast<uint8_t *>(malloc(8)); // handed back also on failure
        return answer;
    };
    EXPECT_EQ(38u, KRBN_FC_PRVDR_PortGetTraceBuffer(0, handle(), path().c_str()));
    answer = 40;
    EXPECT_EQ(40u, KRBN_FC_PRVDR_PortGetTraceBuffer(0, handle(), path().c_str()));
    EXPECT_NE(0, access(path().c_str(), F_OK));
    EXPECT_EQ(114u, KRBN_FC_PRVDR_PortGetTraceBuffer(0, 0x99, path().c_str()));
    // Paths the request rules refuse.
    EXPECT_EQ(502u, KRBN_FC_PRVDR_PortGetTraceBuffer(0, handle(), (dir + "/").c_str()));
    EXPECT_EQ(501u, KRBN_FC_PRVDR_PortGetTraceBuffer(0, handle(), (dir + "/none/trace.bin").c_str()));
}

TEST_F(OnePort, ConvergedStatisticsReachTheLibrary)
{
    const ZeltaDevice *asked = nullptr;
    libdouble::hooks().dceStats = [&](ZeltaDevice *d, ZeltaNamedStatistic **stats, uint32_t *count) {
        asked = d;
        *stats = nullptr;
        *count = 3;
        return ZeltaStatus(7);
    };
    ZeltaNamedStatistic *stats = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(7u, KRBN_FC_PRVDR_GetDCEStatistics(0, handle(), &stats, &count));
    EXPECT_EQ(&entry->ZeltaDevice, asked);
    EXPECT_EQ(3u, count);
    asked = nullptr;
    EXPECT_EQ(114u, KRBN_FC_PRVDR_GetDCEStatistics(0, 0x99, &stats, &count));
    EXPECT_EQ(nullptr, asked);
}
