// Status texts and the translations of driver statuses.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "xov_internal.h"

namespace {

TEST(StatusText, KnownAndUnknownCodes)
{
    struct Case {
        uint32_t code;
        const char *text;
    };
    const Case cases[] = {
        {0x0, "No error"},
        {0x20000002, "Invalid command code"},
        {0x20000008, "(09h) No Additional Explanation"},
        {0x2000001c, "Command not supported"},
        {0x20000066, "Command not supported"},
        {0x20000037, "No Response from Management Server/Fabricdoesn't support MS"},
        {0x20000049, "SCSI unknown status"},
        {0x20000052, "Fabric Zone Server no active zonset"},
        {0x2000006d, "Device not found"},
        {0x20000075, "Unknown error"},
        {0x2000007f, "Mutex resevation failed"},
        {0x200000b0, "Extended-Link-Service Rejected"},
        {0x200000c2, "Flash update token not set"},
        {0x20000115, "DPort Diagnostics test error"},
        // Gaps and codes outside the table.
        {0x20000062, "Unknown Error 20000062h."},
        {0x20000048, "Unknown Error 20000048h."},
        {0x20000001, "Unknown Error 20000001h."},
        {0x20000116, "Unknown Error 20000116h."},
        {0x200000a0, "Unknown Error 200000a0h."},
        {0xffffffff, "Unknown Error ffffffffh."},
        {0x20000000, "Unknown Error 20000000h."},
        {5, "System Error 5."},
        {1, "System Error 1."},
        {0x1fffffff, "System Error 536870911."},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(SDGetErrorString(c.code), c.text) << std::hex << c.code;
}

TEST(StatusText, UnknownTextIsNotOverwrittenByAnotherThread)
{
    const char *mine = SDGetErrorString(5);
    std::string theirs;
    std::thread other([&theirs] { theirs = SDGetErrorString(0x20000062); });
    other.join();
    EXPECT_STREQ(mine, "System Error 5.");
    EXPECT_EQ(theirs, "Unknown Error 20000062h.");
}

struct XlateCase {
    uint32_t driver;
    uint32_t scsi;
    uint32_t sd;
    uint32_t capi;
};

// Driver status, SCSI status, SDStatus, SNIA HBA API status.
const XlateCase kXlate[] = {
    {0, 0, 0, 0},
    {1, 0, 0x20000075, 1},
    {2, 0, 0x20000067, 10},
    {3, 0, 0x20000068, 0},
    {4, 0, 0x20000069, 10},
    {5, 0, 0x2000006a, 0},
    {6, 0, 0x20000064, 4},
    {7, 0, 0x2000006b, 0},
    {8, 0, 0x2000006c, 0},
    {9, 0, 0x2000006d, 6},
    {12, 0, 0x20000070, 2},
    {14, 0, 0x20000037, 1},
    {16, 0, 0x20000072, 7},
    {17, 0, 0x20000075, 1},
    {20, 0, 0x20000075, 2},
    {21, 0, 0x20000075, 30},
    {22, 0, 0x20000075, 12},
    {23, 0, 0x2000007b, 10},
    {24, 0, 0x20000075, 1},
    {27, 0, 0x20000066, 1},
    {29, 0, 0x20000074, 1},
    {33, 0, 0x20000110, 1},
    {39, 0, 0x20000113, 1},
    {40, 0, 0x20000115, 1},
    {41, 0, 0x20000075, 1},
    {0xffffffff, 0, 0x20000075, 1},
    // Status 15: the SCSI status decides.
    {15, 0x00, 0, 0},
    {15, 0x02, 0x20000040, 9},
    {15, 0x04, 0x20000041, 1},
    {15, 0x08, 0x20000042, 10},
    {15, 0x10, 0x20000043, 1},
    {15, 0x14, 0x20000044, 1},
    {15, 0x18, 0x20000045, 10},
    {15, 0x22, 0x20000046, 1},
    {15, 0x28, 0x20000047, 1},
    {15, 0x30, 0x20000049, 1},
    {15, 0xff, 0x20000049, 1},
};

TEST(StatusXlate, DriverStatusToSDStatus)
{
    for (const XlateCase &c : kXlate)
        EXPECT_EQ(SDXlateNLXErr(c.driver, c.scsi), c.sd) << "driver " << c.driver << " scsi " << c.scsi;
}

TEST(StatusXlate, OnlyTheLowByteOfTheScsiStatusCounts)
{
    EXPECT_EQ(SDXlateNLXErr(15, 0x118), 0x20000045u);
    EXPECT_EQ(SDXlateNLXErr(15, 0xabcd0002), 0x20000040u);
}

TEST(StatusXlate, DriverStatusToHbaStatus)
{
    for (const XlateCase &c : kXlate)
        EXPECT_EQ(xovfcapi_translate_to_capi_status(c.driver, c.scsi), c.capi)
            << "driver " << c.driver << " scsi " << c.scsi;
}

} // namespace
