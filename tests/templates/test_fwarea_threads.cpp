// Two threads building and writing different areas at once: the tokenizer,
// the writer's line and its abort state are per thread, so neither
// disturbs the other.
#include <thread>

#include "templates_fixture.h"

using ThreadsTest = TemplatesTest;

// Each job is first built and saved on the main thread as a reference. Then two threads repeat
// their own job 40 times and compare both the bytes and the saved text with it.
TEST_F(ThreadsTest, TwoThreadsBuildAndWriteApart)
{
    CoreDevice *k27 = open_dev(K27_P1);
    ASSERT_EQ(SDSetVariableValue(k27->DeviceHandle, k27->DeviceCurrentNVRAM, 127, kSsvid), 0u);
    ASSERT_EQ(SDSetVariableValue(k27->DeviceHandle, k27->DeviceCurrentNVRAM, 128, kSsdid), 0u);
    as_kind(ZDEV_32G_F1);

    // Bit fields keep pending bits across lines; a thread sharing them with
    // the other would pack wrong bytes.
    std::string preload = num("Signature", "0-FFFFFFFFh", hex32(FWAREA_SIG_PRELOAD_FENOK)) +
                          num("Subsystem Vendor ID", "0-FFFFh", "0") + num("Subsystem Device ID", "0-FFFFh", "5678") +
                          num("Checksum", "0-FFFFFFFFh", "0") + num("a", "0-1", "1") + num("b", "0-7", "5") +
                          num("c", "0-Fh", "9") + text("Model", 8, "ZF3202AB") + num("d", "0-7Fh", "55") +
                          num("e", "0-1", "1");
    // x and y share byte 8: 3 | 0x11 << 3 = 0x8B. Padding from 9 to 4608 and ten more bytes give
    // the size of 4618.
    std::string board = num("Board Signature", "0-FFFFFFFFh", hex32(FWAREA_SIG_BOARD_TULP)) +
                        num("Board Checksum", "0-FFFFFFFFh", "0") + num("x", "0-7", "3") + num("y", "0-1Fh", "11") +
                        pad(9, 4608) + num("Serdes Signature", "0-FFFFFFFFh", hex32(FWAREA_SIG_SERDES_TULP)) +
                        num("Serdes Checksum", "0-FFFFFFFFh", "0") + num("z", "0-FFFFh", "BEEF");
    // dat holds the path of the template, not its text. A plain int suffices for failures, since
    // one thread writes it and the main thread reads it after the join.
    struct Job {
        CoreDevice *dev;
        std::string dat;
        uint32_t size;
        uint32_t (*build)(const CoreDevice *, const char *, uint8_t *, uint32_t, uint32_t);
        std::vector<uint8_t> reference;
        std::string saved;
        int failures = 0;
    } jobs[2] = {{dev_, file(preload), 22, updateFwAreaBuffer, {}, {}, 0},
                 {k27, file(board), 4618, updatePometFCBoardCfgBuffer, {}, {}, 0}};
    for (Job &j : jobs) {
        j.reference.assign(j.size, 0);
        ASSERT_EQ(j.build(j.dev, j.dat.c_str(), j.reference.data(), j.size, 0x13), 0u);
        std::string out = dir_ + "/ref" + std::to_string(files_++) + ".dat";
        ASSERT_EQ(WriteFwAreaBufferToFile(j.reference.data(), j.dat.c_str(), out.c_str(), 0, 0, j.size), 0u);
        j.saved = read_file(out);
    }
    auto run = [&](Job &j, int id) {
        for (int i = 0; i < 40; i++) {
            // The area starts zeroed like the reference, because the comparison covers bytes the
            // builder may not write.
            std::vector<uint8_t> area(j.size, 0);
            if (j.build(j.dev, j.dat.c_str(), area.data(), j.size, 0x13) != 0 || area != j.reference)
                j.failures++;
            // Thread id and round make the name unique, so the threads leave the fixture's files_
            // counter alone.
            std::string out = dir_ + "/t" + std::to_string(id) + "_" + std::to_string(i) + ".dat";
            if (WriteFwAreaBufferToFile(area.data(), j.dat.c_str(), out.c_str(), 0, 0, j.size) != 0 ||
                read_file(out) != j.saved)
                j.failures++;
        }
    };
    // std::ref is required because std::thread copies its arguments and run takes a Job by
    // reference. No ASSERT may stand between here and the joins: its early return would destroy a
    // joinable thread and end the process.
    std::thread a(run, std::ref(jobs[0]), 0);
    std::thread b(run, std::ref(jobs[1]), 1);
    a.join();
    b.join();
    EXPECT_EQ(jobs[0].failures, 0);
    EXPECT_EQ(jobs[1].failures, 0);
}
