// Fabric diagnostic requests against a fabric played at the pass-through,
// the dump and file helpers, the IPsec reload, the topology helpers and
// the NPIV target refresh.
#include <sys/stat.h>
#include <unistd.h>

#include "adapters_util.h"
#include "sd_fake.h"

namespace {

uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

void put_be32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

const uint8_t kDest[8] = {0x50, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0xb0, 0x01};

class FabricDiagTest : public AdapterListTest {
  protected:
    CoreDevice *port = nullptr;
    std::vector<uint8_t> last_request;
    uint32_t last_room = 0;
    void SetUp() override { port = make_device(1); }
    void TearDown() override
    {
        sd_fake_reset();
        CoreFree(port);
        AdapterListTest::TearDown();
    }
    // The fabric answers with code and, for an accept, the paths given.
    void fabric(uint16_t code, uint32_t paths, SDStatus status = 0)
    {
        sd_fake().ct = [=](const uint8_t *req, uint32_t len, uint8_t *resp, uint32_t room) {
            last_request.assign(req, req + len);
            last_room = room;
            if (status != 0)
                return status;
            resp[8] = (uint8_t)(code >> 8);
            resp[9] = (uint8_t)code;
            resp[13] = 9;
            resp[14] = 7;
            if (room >= 48)
                put_be32(resp + 44, paths);
            for (uint32_t i = 0; i < paths && 48 + 36 * (i + 1) <= room; i++) {
                uint8_t *e = resp + 48 + 36 * i;
                e[0] = (uint8_t)(0xA0 + i);
                put_be32(e + 20, 100 + i);
                put_be32(e + 32, 200 + i);
            }
            return (SDStatus)0;
        };
    }
};

TEST_F(FabricDiagTest, TraceRouteBuildsThePathListInResponseOrder)
{
    fabric(0x8002, 3);
    CtPathList *list = nullptr;
    capture([&] { EXPECT_EQ(0u, CoreGetCTFabricTraceRoutePath(port, kDest, &list)); });
    ASSERT_NE(nullptr, list);
    // The request as the configuration server expects it.
    ASSERT_EQ(68u, last_request.size());
    EXPECT_EQ(1884u, last_room);
    EXPECT_EQ(0xFA, last_request[4]);
    EXPECT_EQ(0x04, last_request[8]);
    EXPECT_EQ(0x00, last_request[9]);
    EXPECT_EQ(1880u, (uint32_t)(last_request[10] | last_request[11] << 8));
    EXPECT_EQ(0, memcmp(&last_request[24], port->DevicePortProperty.WWPN, 8));
    EXPECT_EQ(0, memcmp(&last_request[36], kDest, 8));
    EXPECT_EQ(0, memcmp(&last_request[48], "Zastrel ", 8));
    EXPECT_EQ(50u, (uint32_t)last_request[64]);
    EXPECT_EQ(3u, list->PathCount);
    uint32_t i = 0;
    for (CtPathEntry *e = list->First; e != nullptr; e = e->Next, i++) {
        EXPECT_EQ(0xA0 + i, e->FabricWWN[0]);
        EXPECT_EQ(100 + i, e->IngressPortNumber);
        EXPECT_EQ(200 + i, e->EgressPortNumber);
    }
    EXPECT_EQ(3u, i);
    CoreFreeCtPathList(list);
}

TEST_F(FabricDiagTest, TraceRouteFailures)
{
    struct Case {
        uint16_t code;
        uint32_t paths;
        SDStatus status;
    } cases[] = {{0x8001, 0, 0}, {0x8002, 0, 0}, {0x8002, 1, SD_ERR_NOT_SUPPORTED}};
    for (const Case &c : cases) {
        fabric(c.code, c.paths, c.status);
        CtPathList *list = reinterpret_cast<CtPathList *>(1);
        capture([&] { EXPECT_EQ(CORE_FAIL, CoreGetCTFabricTraceRoutePath(port, kDest, &list)); });
        EXPECT_EQ(nullptr, list);
    }
    // A reject still hands back the response.
    fabric(0x8001, 0);
    uint8_t *rsp = nullptr;
    capture([&] { rsp = CoreGetCTFTRList(port, kDest, 50); });
    ASSERT_NE(nullptr, rsp);
    EXPECT_EQ(0x01, rsp[9]);
    CoreFree(rsp);
}

TEST_F(FabricDiagTest, TraceRoutePathCountBeyondTheBufferIsCut)
{
    fabric(0x8002, 100000);
    CtPathList *list = nullptr;
    capture([&] { EXPECT_EQ(0u, CoreGetCTFabricTraceRoutePath(port, kDest, &list)); });
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(50u, list->PathCount);
    CoreFreeCtPathList(list);
}

TEST_F(FabricDiagTest, PingAnswersZeroWhenTheRequestWasCarried)
{
    fabric(0x8001, 0);
    capture([&] { EXPECT_EQ(0u, CoreSendCTPassThruFCPing(port, kDest)); });
    ASSERT_EQ(36u, last_request.size());
    EXPECT_EQ(20u, last_room);
    EXPECT_EQ(0x01, last_request[9]);
    EXPECT_EQ(0x0F, last_request[10]);
    EXPECT_EQ(0, memcmp(&last_request[24], kDest, 8));
    EXPECT_LE(be32(&last_request[32]), 0xFFFFu);
    fabric(0x8002, 0, SD_ERR_NOT_SUPPORTED);
    capture([&] { EXPECT_EQ(CORE_FAIL, CoreSendCTPassThruFCPing(port, kDest)); });
}

TEST_F(FabricDiagTest, ElsEchoGoesOutAsCommand16)
{
    uint8_t seen = 0;
    sd_fake().els = [&](const FcAddress *, const uint8_t *, uint32_t, uint8_t *resp, uint32_t *len, uint8_t code) {
        seen = code;
        resp[0] = 2;
        *len = 4;
        return (SDStatus)0;
    };
    FcAddress a{};
    uint8_t req[12] = {0x10}, resp[16] = {0};
    uint32_t len = sizeof(resp);
    capture([&] { EXPECT_EQ(0u, CoreSendElsEcho(1, 0, &a, req, sizeof(req), resp, &len)); });
    EXPECT_EQ(16, seen);
    EXPECT_EQ(4u, len);
    EXPECT_EQ(0u, CoreSendElsEcho(1, 0, &a, nullptr, 0, resp, &len));
    sd_fake().els = [&](const FcAddress *, const uint8_t *, uint32_t, uint8_t *, uint32_t *, uint8_t) {
        return (SDStatus)SD_ERR_NOT_SUPPORTED;
    };
    capture([&] { EXPECT_EQ(SD_ERR_NOT_SUPPORTED, CoreSendElsEcho(1, 0, &a, req, sizeof(req), resp, &len)); });
}

TEST(FabricDiagFiles, ReplaceString)
{
    struct Case {
        const char *src, *wanted, *with, *out;
        uint32_t rc;
    } cases[] = {
        {"abXc", "X", "YY", "abYYc", 0}, {"abc", "X", "Y", "abc", 0}, {"a", "X", "Y", "a", 0},
        {"XaX", "X", "", "a", 0},        {"", "X", "Y", "", CORE_FAIL},
    };
    for (const Case &c : cases) {
        char result[512] = "";
        capture([&] { EXPECT_EQ(c.rc, CoreReplaceString(c.src, c.wanted, c.with, result)) << c.src; });
        if (c.rc == 0) {
            EXPECT_STREQ(c.out, result);
        }
    }
    std::string big(300, 'X');
    char result[512] = "";
    capture([&] { EXPECT_EQ(CORE_FAIL, CoreReplaceString(big.c_str(), "X", "ab", result)); });
}

TEST(FabricDiagFiles, CopyReadAndPermission)
{
    ScratchDir dir;
    std::string src = dir.file("a.bin"), dst = dir.file("b.bin");
    std::string data(3000, 'q');
    { std::ofstream(src, std::ios::binary) << data; }
    capture([&] { EXPECT_EQ(0u, CoreCopyFile(src.c_str(), dst.c_str())); });
    EXPECT_EQ(data, read_file(dst));
    uint8_t *buf = nullptr;
    uint32_t len = 0;
    capture([&] { EXPECT_EQ(0u, CoreReadFileToBuffer(&buf, src.c_str(), &len)); });
    EXPECT_EQ(3000u, len);
    EXPECT_EQ(0, memcmp(buf, data.data(), len));
    CoreFree(buf);
    // One byte over the limit is refused before anything is read.
    std::string huge = dir.file("huge.bin");
    { std::ofstream(huge, std::ios::binary); }
    ASSERT_EQ(0, truncate(huge.c_str(), 409600001));
    capture([&] {
        EXPECT_EQ(CORE_FAIL, CoreCopyFile(huge.c_str(), dst.c_str()));
        EXPECT_EQ(CORE_FAIL, CoreReadFileToBuffer(&buf, huge.c_str(), &len));
    });
    EXPECT_EQ(data, read_file(dst)); // the target was not opened
    capture([&] {
        EXPECT_EQ(0u, CoreGetFilePermission(src.c_str(), 0));
        EXPECT_EQ(4u, CoreGetFilePermission(src.c_str(), 4));
        EXPECT_EQ(CORE_FAIL, CoreGetFilePermission(src.c_str(), 1));
        EXPECT_EQ(CORE_FAIL, CoreGetFilePermission(src.c_str(), 3));
        EXPECT_EQ(CORE_FAIL, CoreGetFilePermission(dir.file("none").c_str(), 0));
    });
}

TEST(FabricDiagFiles, SwanctlReloadStartsTheProgramWithItsArgument)
{
    ScratchDir root;
    setenv("FCM_ROOT", root.path().c_str(), 1);
    capture([] { EXPECT_EQ(CORE_FAIL, CoreRestartStrongSwanService()); });
    std::filesystem::create_directories(root.file("usr/sbin"));
    std::string prog = root.file("usr/sbin/swanctl");
    std::string seen = root.file("args");
    { std::ofstream(prog) << "#!/bin/sh\necho \"$#:$1\" > '" << seen << "'\necho noise\nexit 3\n"; }
    chmod(prog.c_str(), 0755);
    uint32_t rc = 0;
    auto out = capture([&] { rc = CoreRestartStrongSwanService(); });
    EXPECT_EQ(3u << 8, rc);
    EXPECT_EQ("1:--reload-settings\n", read_file(seen));
    EXPECT_EQ(std::string::npos, out.out.find("noise"));
    unsetenv("FCM_ROOT");
}

TEST_F(FabricDiagTest, FirmwareDumpKindsAndArguments)
{
    uint8_t buf[8] = {1, 2, 3};
    capture([&] {
        EXPECT_EQ(SD_ERR_NOT_SUPPORTED, CoreGetFirmwareDumpData(port, buf, sizeof(buf), 3));
        EXPECT_EQ(0, buf[0]);
        EXPECT_EQ(SD_ERR_DEVICE_NOT_FOUND, CoreGetFirmwareDumpData(port, buf, sizeof(buf), 4));
        EXPECT_EQ(SD_ERR_DEVICE_NOT_FOUND, CoreGetFirmwareDumpData(nullptr, buf, sizeof(buf), 0));
        EXPECT_EQ(SD_ERR_INVALID_REQUEST, CoreGetFirmwareDumpData(port, nullptr, 0, 0));
    });
    char name[256] = "dump.bin";
    uint32_t size = 0;
    EXPECT_EQ(CORE_FAIL, CoreGetDumpDataSize(nullptr, name, &size));
    EXPECT_EQ(CORE_FAIL, CoreGetDumpDataSize(port, nullptr, &size));
}

TEST(TopologyHelpers, SwitchAddressFromManagementEntry)
{
    struct Case {
        const char *text, *ip;
    } cases[] = {{"http://10.1.2.3", "10.1.2.3"}, {"//10.0.0.9", "10.0.0.9"}, {"telnet", ""}, {"http://", ""}};
    for (const Case &c : cases) {
        uint8_t entry[255] = {0};
        entry[0] = (uint8_t)strlen(c.text);
        memcpy(entry + 1, c.text, strlen(c.text));
        char ip[256] = "x";
        EXPECT_EQ(0u, GetSwitchIPFromMA(entry, ip));
        EXPECT_STREQ(c.ip, ip) << c.text;
    }
    char ip[256];
    EXPECT_EQ(1u, GetSwitchIPFromMA(nullptr, ip));
    // A length byte past the entry stops at its end.
    uint8_t entry[255];
    memset(entry, 'a', sizeof(entry));
    entry[0] = 0xFF;
    entry[1] = '/';
    EXPECT_EQ(0u, GetSwitchIPFromMA(entry, ip));
    EXPECT_EQ(252u, strlen(ip));
}

TEST(TopologyHelpers, ScanOffOnlyClearsTheTable)
{
    g_topoArray[0] = CoreZMalloc(sizeof(void *));
    uint32_t was = g_coreFabricScanningEnable;
    g_coreFabricScanningEnable = 0;
    EXPECT_EQ(0u, OSSUpdateCoreDevices());
    EXPECT_EQ(nullptr, g_topoArray[0]);
    g_coreFabricScanningEnable = was;
    uint8_t wwn[8] = {0x20, 0, 0, 0x5A, 0, 0, 0, 1}, flag = 9;
    IsZastrelOUI(wwn, &flag);
    EXPECT_EQ(1, flag);
    wwn[3] = 0x11;
    IsZastrelOUI(wwn, &flag);
    EXPECT_EQ(0, flag);
    EXPECT_EQ(1u, FindKTRAPISwitchIPByWWN(wwn, nullptr));
}

TEST(TopologyHelpers, HbaApiIndexOfUnknownPortLeavesTheIndex)
{
    uint32_t index = 77;
    uint8_t wwpn[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    capture([&] { EXPECT_EQ(CORE_FAIL, SDGetHBAAPIIndexUsingNLXIndex(0, &index, wwpn)); });
    EXPECT_EQ(77u, index);
}

TEST_F(FabricDiagTest, NpivLunRefreshArguments)
{
    CoreTarget *tgt = CreateNewTarget();
    capture([&] {
        EXPECT_EQ(CORE_FAIL, QueryNPIVTargetInformation(nullptr, tgt));
        EXPECT_EQ(CORE_FAIL, QueryLunsForNPIVTarget(port, nullptr));
        port->DeviceDriverProperty.DriverWord = 0;
        tgt->LunCount = 1;
        EXPECT_EQ(CORE_FAIL, QueryLunsForNPIVTarget(port, tgt));
        port->DeviceDriverProperty.DriverWord = 16;
        tgt->LunCount = 0;
        tgt->TargetLastLun = 5;
        EXPECT_EQ(0u, QueryLunsForNPIVTarget(port, tgt));
        EXPECT_EQ(0u, tgt->TargetLastLun);
    });
    DeleteTarget(tgt);
}

} // namespace
