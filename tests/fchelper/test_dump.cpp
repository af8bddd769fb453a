// Firmware dumps and the trace buffer: the two-pass dump read, the access
// statuses it translates, the dump delivered through a file, the trace
// buffer's retry with the size the access library asks for.
#include <fstream>

#include "dump_hooks.h"
#include "fc_fixture.h"

namespace {

class Dumps : public FcTest {
  protected:
    // A hook may hold references to locals of the test body, which are gone by now. It is dropped
    // before the base class shuts the library down, so no late dump read can run it.
    void TearDown() override
    {
        dump_hook() = DumpHook();
        FcTest::TearDown();
    }

    // The description with a dump and a trace on the 32G adapter.
    static json with_dump(uint32_t size)
    {
        // The trace is 0x30000 bytes, 196608, of 0x5a with 01 02 03 at its start, so both its
        // beginning and its end can be recognized.
        json d = base();
        d["adapters"][0]["fw_dump"] = {{"size", size}};
        d["adapters"][0]["fce_trace"] = {{"length", 0x30000}, {"fill", "0x5a"}, {"hex", "01 02 03"}};
        return d;
    }

    // A hook whose first call answers the dump file with the given path
    // bytes (260 of them, no terminator unless the text brings one).
    static void answer_file(const std::string &path)
    {
        // The path is captured by value because the hook outlives this function. The 'A' fill
        // stands behind a path that brings no terminator, and the min keeps a long path inside the
        // buffer.
        dump_hook() = [path](uint32_t, uint16_t, void *buf, uint32_t *size) {
            memset(buf, 'A', *size);
            memcpy(buf, path.data(), std::min<size_t>(path.size(), *size));
            return (SDStatus)0x20000110u;
        };
    }

    // Address 0x1 is never a real allocation, so an untouched output can be told from one set to
    // null. The destructor frees whatever the call stored, which keeps a test that stops at an
    // ASSERT from leaking it.
    struct Out {
        uint8_t *buf = reinterpret_cast<uint8_t *>(0x1);
        uint32_t size = 77;
        ~Out()
        {
            if (buf != reinterpret_cast<uint8_t *>(0x1))
                ZELTA_FreeMem(buf);
        }
    };
};

TEST_F(Dumps, UnknownHandleAndOldChipLeaveTheOutputsUntouched)
{
    init();
    Out o;
    // 0xEEEE is 61166, the number the log line carries.
    EXPECT_EQ(12u, ZELTA_SDGetFwDump2(0xEEEE, 0, &o.buf, &o.size));
    EXPECT_EQ(reinterpret_cast<uint8_t *>(0x1), o.buf);
    EXPECT_EQ(77u, o.size);
    EXPECT_TRUE(logged("FC_SDGetFwDump2: DeviceNumber '61166' is not found!"));

    EXPECT_EQ(113u, ZELTA_SDGetFwDump2(port(kP8)->DeviceHandle, 0, &o.buf, &o.size));
    EXPECT_EQ(reinterpret_cast<uint8_t *>(0x1), o.buf);
    EXPECT_EQ(77u, o.size);
    EXPECT_EQ(113u, FC_SDGetMPIFwDump(port(kP8)->DeviceHandle));
    EXPECT_EQ(12u, FC_SDGetMPIFwDump(0xEEEE));
    EXPECT_EQ(0u, FC_SDGetMPIFwDump(port(kP32)->DeviceHandle));
}

TEST_F(Dumps, TwoPassReadOfALargeSimulatedDump)
{
    init_over(with_dump(2000000));
    Out o;
    // The dump is far larger than one 0x10000 block. The expected bytes repeat every 251, which
    // does not divide a power of two, so a block put in the wrong place would show: offset 250
    // holds 250, 251 holds 0 and the last one, 1999999, holds 31.
    ASSERT_EQ(0u, ZELTA_SDGetFwDump2(port(kP32)->DeviceHandle, 0x10000, &o.buf, &o.size));
    ASSERT_EQ(2000000u, o.size);
    for (uint32_t i : {0u, 250u, 251u, 1999999u})
        EXPECT_EQ(i % 251, o.buf[i]) << i;
}

TEST_F(Dumps, APortWithoutADumpHasNone)
{
    // The driver answers, with a dump of no bytes.
    init();
    Out o;
    // Success from the driver with 0 bytes becomes 124, and the size is written, unlike in the
    // refusals for an unknown handle or an old chip.
    EXPECT_EQ(124u, ZELTA_SDGetFwDump2(port(kP32)->DeviceHandle, 0, &o.buf, &o.size));
    EXPECT_EQ(0u, o.size);
}

TEST_F(Dumps, AccessStatusesAreTranslated)
{
    init();
    const uint32_t handle = port(kP32)->DeviceHandle;
    // The first pass goes on to a second one only on 0 or 0x20000072; any other status is
    // translated at once. The second status goes through the same translation, except that
    // 0x20000072 is final there and gives 4. A status without a translation of its own, such as
    // 0x20000999, gives 0xFFFFFFFF.
    struct Case {
        SDStatus first, second;
        uint32_t want;
    } cases[] = {
        {0x20000066u, 0, 38},           {0x2000007Bu, 0, 122},          {0x200000AEu, 0, 123},
        {0x200000A8u, 0, 124},          {0x20000074u, 0, 40},           {0x20000064u, 0, 0xFFFFFFFFu},
        {0x20000072u, 0x20000072u, 4},  {0, 0x2000007Bu, 122},          {0x20000072u, 0x20000066u, 38},
        {0x20000072u, 0, 0},            {0, 0x20000999u, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        int call = 0;
        std::vector<uint32_t> sizes;
        // The first pass offers 260 bytes, enough for a path. The hook answers 4000, and the
        // second pass must offer exactly that.
        dump_hook() = [&](uint32_t, uint16_t, void *, uint32_t *size) {
            sizes.push_back(*size);
            if (call++ == 0) {
                *size = 4000;
                return c.first;
            }
            return c.second;
        };
        Out o;
        EXPECT_EQ(c.want, ZELTA_SDGetFwDump2(handle, 0, &o.buf, &o.size)) << std::hex << c.first << " " << c.second;
        const bool retried = c.first == 0 || c.first == 0x20000072u;
        EXPECT_EQ(retried ? (std::vector<uint32_t>{260, 4000}) : (std::vector<uint32_t>{260}), sizes);
        // A buffer is handed over even when the status is an error, so the caller has to free it
        // in both cases.
        EXPECT_NE(nullptr, o.buf);
    }
}

TEST_F(Dumps, DumpFileAnswerReadsTheFile)
{
    init();
    const uint32_t handle = port(kP32)->DeviceHandle;
    const std::string file = dir_ + "/dump.bin";
    // One full mebibyte, with a pattern that holds zero bytes, so a reader that stopped at a
    // terminator would come up short.
    std::string bytes(1048576, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char)(i * 7);
    std::ofstream(file, std::ios::binary) << bytes;

    {
        // The extra zero makes the terminator part of the string's size, so the hook copies it
        // too; without it the path would run on into the 'A' fill.
        answer_file(file + std::string(1, '\0'));
        Out o;
        ASSERT_EQ(0u, ZELTA_SDGetFwDump2(handle, 0, &o.buf, &o.size));
        ASSERT_EQ(1048576u, o.size);
        EXPECT_EQ(0, memcmp(bytes.data(), o.buf, bytes.size()));
    }
    {
        // The answer of the second call counts as well.
        int call = 0;
        // The first call asks for 600 bytes and succeeds; only the second, with that larger
        // buffer, answers with the file.
        dump_hook() = [&](uint32_t, uint16_t, void *buf, uint32_t *size) {
            if (call++ == 0) {
                *size = 600;
                return (SDStatus)0;
            }
            memset(buf, 0, *size);
            memcpy(buf, file.c_str(), file.size());
            return (SDStatus)0x20000110u;
        };
        Out o;
        EXPECT_EQ(0u, ZELTA_SDGetFwDump2(handle, 0, &o.buf, &o.size));
        EXPECT_EQ(1048576u, o.size);
    }
    {
        answer_file(dir_ + "/missing.bin" + std::string(1, '\0'));
        Out o;
        EXPECT_EQ(0xFFFFFFFFu, ZELTA_SDGetFwDump2(handle, 0, &o.buf, &o.size));
        // Here the buffer is null, unlike after a failed access status, so a caller must be ready
        // for both.
        EXPECT_EQ(nullptr, o.buf);
    }
    {
        // 260 path bytes without a terminator: the first 259 are the path.
        std::string name = dir_ + "/";
        // Pads the path to exactly 259 characters. With "zzz" added, the hook copies 260 bytes, so
        // the last byte is a 'z' that has to give way to the terminator for the file to be found.
        name += std::string(259 - name.size(), 'n');
        std::ofstream(name, std::ios::binary) << "abc";
        answer_file(name + "zzz");
        Out o;
        ASSERT_EQ(0u, ZELTA_SDGetFwDump2(handle, 0, &o.buf, &o.size));
        EXPECT_EQ(3u, o.size);
        EXPECT_EQ(0, memcmp("abc", o.buf, 3));
    }
}

TEST_F(Dumps, OneCallDumpPassesTheAccessStatus)
{
    init_over(with_dump(1000));
    const uint32_t handle = port(kP32)->DeviceHandle;
    std::vector<uint8_t> buf(2000);
    uint32_t size = (uint32_t)buf.size();
    EXPECT_EQ(0u, ZELTA_SDGetFwDump(handle, 0, buf.data(), &size));
    EXPECT_EQ(1000u, size);
    // The size is both input and output: the 1000 written above has to be replaced before the next
    // call, and 10 is too small for the dump.
    size = 10;
    EXPECT_EQ(SD_ERR_BUFFER_TOO_SMALL, ZELTA_SDGetFwDump(handle, 0, buf.data(), &size));
}

TEST_F(Dumps, TraceBufferRetriesWithTheSizeAsked)
{
    init_over(with_dump(1000));
    const uint32_t handle = port(kP32)->DeviceHandle;
    Out o;
    // 4096 is the first size tried. The access library asks for 196608, the call retries with
    // that, and offset 0x2FFFF is the last byte of the trace.
    o.size = 4096;
    ASSERT_EQ(0u, ZELTA_SDGetTraceBuffer(handle, &o.buf, &o.size));
    EXPECT_EQ(0x30000u, o.size);
    EXPECT_EQ(0x01, o.buf[0]);
    EXPECT_EQ(0x03, o.buf[2]);
    EXPECT_EQ(0x5a, o.buf[0x2FFFF]);
    EXPECT_TRUE(logged("FC_SDGetTraceBuffer(): New pBufferSize = 196608"));

    // A port without a trace: the second call's status comes back.
    Out none;
    none.size = 4096;
    EXPECT_NE(0u, ZELTA_SDGetTraceBuffer(port(kP8)->DeviceHandle, &none.buf, &none.size));
    // The buffer stays with the caller after a failure here too, and Out frees it.
    EXPECT_NE(nullptr, none.buf);
}

TEST_F(Dumps, MpiDumpIsNotApplicable)
{
    init();
    uint8_t *buf = nullptr;
    uint32_t size = 5;
    // The outputs keep their starting values, null and 5, so there is nothing to free.
    EXPECT_EQ(36u, ZELTA_SDGetMPIFwDump(port(kP32)->DeviceHandle, 0, &buf, &size));
    EXPECT_EQ(nullptr, buf);
    EXPECT_EQ(5u, size);
}

} // namespace
