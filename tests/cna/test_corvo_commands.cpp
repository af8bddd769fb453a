// The engine's command handlers: firmware load from a file and chip reset,
// and the memory diagnostics with their options.
#include <gtest/gtest.h>

#include <fstream>

#include <fcm/zastrel_ids.h>

#include "cna_fixture.h"

namespace {

// The handlers under test keep their state in globals: the memory read buffer, its size and the
// user option table. The teardown puts all three back before the base class tears down, so a test
// may leave a buffer or changed options behind without affecting the next one.
class CorvoCommands : public CnaTest {
  protected:
    void TearDown() override
    {
        FreeCorvoMemoryBuf();
        g_iRetBufSize = 2048;
        InitializeUserConfigTable();
        CnaTest::TearDown();
    }

    // A firmware file of n bytes; with the engine's signature when signed.
    std::string image(size_t n, bool signed_image)
    {
        // Byte i holds the low byte of i * 7, so a test can work out what any position outside the
        // two signature strings must contain without keeping a copy of the file.
        std::vector<uint8_t> b(n);
        for (size_t i = 0; i < n; i++)
            b[i] = (uint8_t)(i * 7);
        // The later string ends at byte 86, so the size check keeps both copies inside the vector.
        // An image of 90 bytes or less stays unsigned even when a signature is asked for.
        if (signed_image && n > 90) {
            memcpy(&b[1], "Firmware", 8);
            memcpy(&b[82], "Corvo", 5);
        }
        // Size and signature go into the name, so images made within one test do not overwrite
        // each other. The temporary stream closes at the end of its statement, which means the
        // bytes are on disk before the path is returned.
        std::string path = dir_ + "/fw" + std::to_string(n) + (signed_image ? "s" : "u") + ".bin";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), (std::streamsize)n);
        return path;
    }

    // The port of the chip that carries the engine.
    CoreDevice *engine_port()
    {
        // This changes the fixture's own port rather than a copy, so the chip id stays set for the
        // rest of the test.
        CoreDevice *d = dev(kDual1);
        d->DeviceChipProperty.DeviceId = zastrel::kCorvoEngineChip;
        return d;
    }
};

TEST_F(CorvoCommands, FirmwareSizesAndTheImageCheck)
{
    engine().on = true;
    engine().states = {0x4};
    struct Case {
        size_t size;
        bool signed_image;
        uint32_t rc;
        size_t sent;
    };
    // 0x60000 bytes is the largest size accepted here; one byte more gives 6 and nothing is sent.
    // 65537 does not fit in 16 bits, so a length cut to 16 bits would arrive as 1. The unsigned
    // image has an acceptable size and is refused for its content, with 27.
    const Case cases[] = {{0x60000, true, 0, 1}, {65537, true, 0, 1}, {0x60001, true, 6, 0}, {4096, false, 27, 0}};
    for (const Case &c : cases) {
        engine().calls.clear();
        printed().clear();
        std::string path = image(c.size, c.signed_image);
        EXPECT_EQ(c.rc, CorvoFirmwareUpdate(engine_port(), path.c_str())) << c.size;
        ASSERT_EQ(c.sent, engine().calls_of(3)) << c.size;
        if (c.sent == 0)
            continue;
        EXPECT_EQ(c.size, engine().calls.back().data.size());
        // Checks that the end of the file arrives too: for 0x60000 bytes the last index is
        // 0x5FFFF, and its low byte 0xFF times 7 is 0x6F9, so 0xF9 is expected.
        EXPECT_EQ((uint8_t)((c.size - 1) * 7), engine().calls.back().data.back());
        EXPECT_EQ(0, memcmp("Corvo", &engine().calls.back().data[82], 5));
        EXPECT_NE(std::string::npos, printed().find("Firmware update completed successfully (Instance 0 - ZC4402-CNA)."));
    }
    EXPECT_EQ(33u, CorvoFirmwareUpdate(engine_port(), (dir_ + "/none.bin").c_str()));
    EXPECT_NE(std::string::npos, printed().find("Unable to open file '" + dir_ + "/none.bin' for reading!"));
    EXPECT_EQ(8u, CorvoFirmwareUpdate(nullptr, "/x"));
    // A refused load is the engine status's failure.
    engine().command_status[3] = SD_ERR_UNKNOWN;
    // The image is signed and small enough to pass the checks made before sending, so 1103 can
    // only come from the status set for command 3.
    EXPECT_EQ(1103u, CorvoFirmwareUpdate(engine_port(), image(4096, true).c_str()));
    EXPECT_NE(std::string::npos, printed().find("Failed to update firmware on selected FCoE engine (HBA 0 - ZC4402-CNA)!"));
}

TEST_F(CorvoCommands, ResetThroughTheAccessLibraryAndTheModel)
{
    // The engine model is still off here, so the same call on the same port fails with 1101 and
    // later succeeds once the model is on.
    EXPECT_EQ(1101u, ResetCorvoChip(dev(kDual1)));
    EXPECT_NE(std::string::npos, printed().find("Unable to reset FCoE engine (HBA 0 - ZC4402-CNA)!"));
    engine().on = true;
    printed().clear();
    EXPECT_EQ(0u, ResetCorvoChip(dev(kDual1)));
    EXPECT_EQ("Corvo reset completed successfully (Instance 0 - ZC4402-CNA).", printed());
    EXPECT_EQ(8u, ResetCorvoChip(nullptr));
}

TEST_F(CorvoCommands, DiagnosticsOptionChecks)
{
    struct Case {
        const char *name, *value;
        int32_t rc;
    };
    // Values are read as hexadecimal and names come in a long and a short form. 9C40 is 40000 and
    // is refused as a size, while 8000, or 32768, is accepted both as size and as offset; offset
    // 8001 is one too many. An unknown name gives -1, apart from the numbered range errors.
    const Case cases[] = {
        {"--Size", "9C40", 1125}, {"DS", "8000", 0},       {"--Offset", "8001", 1122}, {"os", "8000", 0},
        {"--Bytes", "5", 1123},   {"HD", "5A", 0},          {"--Address", "FFFFFFFF", 0},
        {"--Nothing", "1", -1},   {"--Size", "", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.rc, ParseCorvoDiagnosticsUserInputs(c.name, c.value)) << c.name << "=" << c.value;
    // Stored under the short name in lower case and found under the long one, so both spellings
    // lead to one entry. The value comes back whole, not cut to a byte; initializing the table
    // brings back the default 239, which is 0xEF.
    AddUserConfig("hd", 0x1EF);
    EXPECT_EQ(0x1EF, RetrieveValueFromUserConfig("--Bytes"));
    EXPECT_EQ(-1, RetrieveValueFromUserConfig("XX"));
    InitializeUserConfigTable();
    EXPECT_EQ(239, RetrieveValueFromUserConfig("HD"));
}

TEST_F(CorvoCommands, ReadChangeAndWriteBack)
{
    engine().on = true;
    for (size_t i = 0; i < 64; i++)
        engine().memory[i] = (uint8_t)(0xA0 + i);
    // Only the low byte of 0x1EF can land in memory. Offset 10 held 0xA0 + 10 = 0xAA and must
    // become 0xEF, while its neighbour keeps 0xAB, which shows that exactly one byte changed.
    AddUserConfig("HD", 0x1EF);
    AddUserConfig("OS", 10);
    ASSERT_EQ(0u, CorvoWriteMemoryCmdLine(dev(kDual1), 0x80000000u, 32, 1));
    EXPECT_EQ(0xEF, engine().memory[10]);
    EXPECT_EQ(0xAB, engine().memory[11]);
    EXPECT_EQ(nullptr, g_ptrCorvoBuf) << "the write took the buffer over";

    // A second read replaces the first one's bytes: the write-back at the
    // second address carries that address's bytes.
    ASSERT_EQ(0u, CorvoReadMemory(dev(kDual1), 0x80000000u, 16));
    // The model maps this address to index 0x20, where the pattern gives 0xA0 + 32 = 0xC0. Had the
    // first read's bytes survived, the buffer would start with 0xA0.
    ASSERT_EQ(0u, CorvoReadMemory(dev(kDual1), 0x80000020u, 16));
    EXPECT_EQ(0xC0, g_ptrCorvoBuf[0]);
    ASSERT_EQ(0u, CorvoWriteMemory(dev(kDual1), 0x80000020u, 16));
    EXPECT_EQ(0xC0, engine().memory[0x20]);
    EXPECT_EQ(0xA0, engine().memory[0]);

    // An offset at the buffer's size, and a write without bytes.
    EXPECT_EQ(1122u, ModifyCorvoMemoryBuf(5, g_iRetBufSize));
    // Cleared once for both refusals that follow, so the empty list after each of them means that
    // neither the write nor the oversized read reached the engine.
    engine().calls.clear();
    EXPECT_EQ(1119u, CorvoWriteMemory(dev(kDual1), 0x80000000u, 16));
    EXPECT_TRUE(engine().calls.empty());
    // A byte count beyond the data area is refused before anything is sent.
    EXPECT_EQ(1118u, CorvoReadMemory(dev(kDual1), 0x80000000u, CORVO_DATA_AREA + 1));
    EXPECT_TRUE(engine().calls.empty());
}

TEST_F(CorvoCommands, MemoryThroughTheAccessLibraryFails)
{
    // The model stays off in this test, so the requests take the access library's path. A failed
    // read must also leave no buffer, or a later write could send bytes that were never read.
    printed().clear();
    EXPECT_EQ(1118u, CorvoReadMemory(dev(kDual1), 0x80000000u, 16));
    EXPECT_EQ("Command failed with error 0x450 (Command failed (0x20000064) - Invalid parameter) on selected FCoE "
              "engine (HBA 0 - ZC4402-CNA)!",
              printed());
    EXPECT_EQ(nullptr, g_ptrCorvoBuf);
    uint8_t *data = static_cast<uint8_t *>(CoreZMalloc(16));
    EXPECT_EQ(1119u, CorvoDiagnosticsWriteMemory(dev(kDual1), data, 16, 0x80000000u, 16));
}

} // namespace
