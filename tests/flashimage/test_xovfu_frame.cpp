// The flash utility frame: registration, status and update-error maps,
// predicates, the region buffer and the log sink.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "xovfu_fixture.h"

using XovfuFrame = XovfuTest;

TEST_F(XovfuFrame, RegistrationTwiceLeavesTheFourIdsInOrder)
{
    fcXOVFUInit();
    fcXOVFUInit();
    ASSERT_EQ(gDeviceUpdateFunctionCount, 4);
    const uint32_t want[4] = {ZDEV_FU_V9M_BASE + 1, ZDEV_FU_POMET_BASE + 1, ZDEV_FU_DRUNE_BASE + 1,
                              ZDEV_FU_POMET_FC};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(gDeviceUpdateFunctions[i].DeviceId, want[i]);
        EXPECT_EQ(gDeviceUpdateFunctions[i].ReadFlashRegion, fcXOVFUReadFlashRegion);
        EXPECT_EQ(gDeviceUpdateFunctions[i].LogMessage, fcXOVFULogMsg);
    }
}

TEST_F(XovfuFrame, StatusMapTable)
{
    const uint32_t want[36] = {0,  37, 38, 39, 40, 41, 42, 43, 37, 44, 52, 45, 46, 47, 48, 47, 49, 50,
                               51, 52, 53, 54, 55, 56, 57, 58, 59, 37, 37, 37, 37, 37, 37, 37, 60, 61};
    for (uint32_t s = 0; s < 36; s++)
        EXPECT_EQ(fcXOVFUStatusToCNAStatus(s), want[s]) << s;
    for (uint32_t s : {36u, 37u, 100u, 0xFFFFFFFFu})
        EXPECT_EQ(fcXOVFUStatusToCNAStatus(s), 37u) << s;
}

TEST_F(XovfuFrame, UpdateErrorMapIgnoresTheDeviceId)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{0x01, 30}, {0x07, 23}, {0x14, 33}, {0x16, 33}, {0x81, 33},
                                                   {0x2E, 21}, {0x4F, 22}, {0x70, 20}, {0x72, 19}, {0x73, 11},
                                                   {0x74, 24}, {0x97, 24}, {0xA2, 23}, {0xA3, 34}, {0xA4, 31},
                                                   {0xB1, 35}, {0x40, 1},  {0x71, 1},  {0, 1}};
    for (const auto &c : cases)
        for (uint32_t id : {0u, (uint32_t)ZDEV_FU_V9M_BASE + 1, 0x1234u})
            EXPECT_EQ(xovfuGetUpdateErrorCode(c.first, id), c.second) << std::hex << c.first;
}

TEST_F(XovfuFrame, FamilyAndFunctionPredicates)
{
    struct Case {
        uint32_t id;
        int v9m, pomet, drune, wandrel, fc;
    };
    const Case cases[] = {
        {ZDEV_FU_V9M_BASE, 1, 0, 0, 0, 0},       {ZDEV_FU_V9M_BASE + 3, 1, 0, 0, 0, 0},
        {ZDEV_FU_V9M_BASE + 4, 0, 0, 0, 0, 0},   {ZDEV_FU_POMET_BASE + 3, 0, 1, 0, 0, 0},
        {ZDEV_FU_POMET_BASE + 4, 0, 0, 0, 0, 0}, {ZDEV_FU_POMET_FC, 0, 1, 0, 0, 1},
        {ZDEV_FU_DRUNE_BASE + 4, 0, 0, 1, 0, 0}, {ZDEV_FU_DRUNE_BASE + 5, 0, 0, 0, 0, 0},
        {ZDEV_WANDREL_A, 0, 0, 0, 1, 0},         {ZDEV_WANDREL_A + 1, 0, 0, 0, 1, 0},
        {ZDEV_WANDREL_A + 2, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        int32_t id = (int32_t)c.id;
        EXPECT_EQ(xovfuIsV9MDevice(id), c.v9m) << std::hex << c.id;
        EXPECT_EQ(xovfuIsPometDevice(id), c.pomet) << std::hex << c.id;
        EXPECT_EQ(xovfuIsDruneDevice(id), c.drune) << std::hex << c.id;
        EXPECT_EQ(xovfuIsWandrelDevice(id), c.wandrel) << std::hex << c.id;
        EXPECT_EQ(xovfuIsFCDevice(id), c.fc) << std::hex << c.id;
    }
    for (int32_t low = 0; low < 16; low++) {
        int32_t id = 0x6220 + low;
        EXPECT_EQ(xovfuIsNICDevice(id), low == 0);
        EXPECT_EQ(xovfuIsFCOEDevice(id), low == 1);
        EXPECT_EQ(xovfuIsISCSIDevice(id), low == 2);
        EXPECT_EQ(xovfuIsRDMADevice(id), low == 3);
    }
}

TEST_F(XovfuFrame, RegionBufferIsSizedFromTheLayoutTable)
{
    enroll(ZDEV_FU_V9M_BASE + 1);
    flash.set(0x2E, Bytes(0x300, 0xAB));
    flash.set(0x81, Bytes(0x100, 0xCD));
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(xovfuMakeFlashRegionBuffer(&dev, ZDEV_FU_V9M_BASE + 1, 0x81, &size, &buf), 0u);
    EXPECT_EQ(size, 0x100u);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(buf[0], 0); // zero-filled, not read
    EXPECT_EQ(buf[0xFF], 0);
    free(buf);
    EXPECT_TRUE(flash.logged("xovfuMakeFlashRegionBuffer (pFLT->Region[x].Region=2e region=81", 0));

    EXPECT_EQ(xovfuMakeFlashRegionBuffer(&dev, ZDEV_FU_V9M_BASE + 1, 0x70, &size, &buf), 28u);
    EXPECT_EQ(xovfuMakeFlashRegionBuffer(&dev, ZDEV_FU_V9M_BASE + 1, 0x70, nullptr, &buf), 27u);
    int calls = flash.layout_calls;
    EXPECT_EQ(xovfuMakeFlashRegionBuffer(&dev, ZDEV_FU_POMET_BASE + 1, 0x81, &size, &buf), 2u);
    EXPECT_EQ(flash.layout_calls, calls);
    flash.layout_fail = 7;
    EXPECT_EQ(xovfuMakeFlashRegionBuffer(&dev, ZDEV_FU_V9M_BASE + 1, 0x81, &size, &buf), 7u);
}

TEST_F(XovfuFrame, LogGoesToTheSelectedSinkExceptLevelFive)
{
    xovfuLogMessage(0, "before any selection");
    EXPECT_TRUE(flash.log.empty());
    enroll(ZDEV_FU_DRUNE_BASE + 1);
    flash.set(0x81, Bytes(16, 0));
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(xovfuMakeFlashRegionBuffer(&dev, ZDEV_FU_DRUNE_BASE + 1, 0x81, &size, &buf), 0u);
    free(buf);
    flash.log.clear();
    xovfuLogMessage(5, "never %d", 5);
    EXPECT_TRUE(flash.log.empty());
    xovfuLogMessage(2, "warning %d", 2);
    ASSERT_EQ(flash.log.size(), 1u);
    EXPECT_EQ(flash.log[0], std::make_pair(2, std::string("warning 2")));
    std::string longer(400, 'x');
    xovfuLogMessage(1, "%s", longer.c_str());
    EXPECT_EQ(flash.log.back().second.size(), 255u);
}

TEST_F(XovfuFrame, RunningFirmwareVersionWithTwoNumbers)
{
    ZeltaDevice z;
    memset(&z, 0, sizeof(z));
    snprintf(reinterpret_cast<char *>(z.DeviceNodeProperty.FirmwareVersion),
             sizeof(z.DeviceNodeProperty.FirmwareVersion), "9.12");
    uint32_t a = 7, b = 7, c = 7;
    EXPECT_EQ(fcXOVFUGetRunningFirmwareVersion(&z, &a, &b, &c), 1u);
    EXPECT_EQ(a, 9u);
    EXPECT_EQ(b, 12u);
    EXPECT_EQ(c, 0u);
}
