// The fabric configuration and name server queries: the request bytes each
// sends, the version rule, rejects, the name listing and the print helpers.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "diag/diag.h"
#include "test_util.h"

namespace {

struct SentCt {
    bool v2;
    std::vector<uint8_t> req;
    uint32_t rsp_len;
    HBA_WWN port;
};

// Canned fabric answers, in effect while `on` is set.
struct FakeCt {
    bool on = false;
    HBA_STATUS attr_status = HBA_STATUS_OK;
    HBA_STATUS send_status = HBA_STATUS_OK;
    uint32_t fcid = 0x010203;
    int attr_calls = 0;
    std::vector<SentCt> sent;
    std::vector<uint8_t> answer; // copied over the response; empty: an accept header
};

FakeCt g_ct;

const HBA_WWN kPortWwn = {{0x10, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};

void answer(void *rsp, uint32_t len)
{
    uint8_t *r = static_cast<uint8_t *>(rsp);
    if (g_ct.answer.empty()) {
        r[8] = 0x80;
        r[9] = 0x02;
        return;
    }
    memcpy(r, g_ct.answer.data(), std::min<size_t>(len, g_ct.answer.size()));
}

template <typename Fn>
Fn next(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

HBA_STATUS HBA_GetAdapterPortAttributes(HBA_HANDLE h, HBA_UINT32 port, HBA_PORTATTRIBUTES *pa)
{
    if (!g_ct.on)
        return next<HBA_STATUS (*)(HBA_HANDLE, HBA_UINT32, HBA_PORTATTRIBUTES *)>("HBA_GetAdapterPortAttributes")(h, port,
                                                                                                                pa);
    g_ct.attr_calls++;
    if (g_ct.attr_status != HBA_STATUS_OK)
        return g_ct.attr_status;
    memset(pa, 0, sizeof(*pa));
    pa->PortWWN = kPortWwn;
    pa->PortFcId = g_ct.fcid;
    return HBA_STATUS_OK;
}

HBA_STATUS HBA_SendCTPassThruV2(HBA_HANDLE h, HBA_WWN port, void *req, HBA_UINT32 req_len, void *rsp,
                                HBA_UINT32 *rsp_len)
{
    if (!g_ct.on)
        return next<HBA_STATUS (*)(HBA_HANDLE, HBA_WWN, void *, HBA_UINT32, void *, HBA_UINT32 *)>(
            "HBA_SendCTPassThruV2")(h, port, req, req_len, rsp, rsp_len);
    const uint8_t *q = static_cast<const uint8_t *>(req);
    g_ct.sent.push_back({true, std::vector<uint8_t>(q, q + req_len), *rsp_len, port});
    if (g_ct.send_status != HBA_STATUS_OK)
        return g_ct.send_status;
    answer(rsp, *rsp_len);
    return HBA_STATUS_OK;
}

HBA_STATUS HBA_SendCTPassThru(HBA_HANDLE h, void *req, HBA_UINT32 req_len, void *rsp, HBA_UINT32 rsp_len)
{
    if (!g_ct.on)
        return next<HBA_STATUS (*)(HBA_HANDLE, void *, HBA_UINT32, void *, HBA_UINT32)>("HBA_SendCTPassThru")(
            h, req, req_len, rsp, rsp_len);
    const uint8_t *q = static_cast<const uint8_t *>(req);
    g_ct.sent.push_back({false, std::vector<uint8_t>(q, q + req_len), rsp_len, {}});
    if (g_ct.send_status != HBA_STATUS_OK)
        return g_ct.send_status;
    answer(rsp, rsp_len);
    return HBA_STATUS_OK;
}

} // extern "C"

namespace {

const uint8_t kName[8] = {0x20, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};

class FcsQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ct = FakeCt();
        g_ct.on = true;
        gHbaApiVersion = 2;
    }
    void TearDown() override
    {
        g_ct.on = false;
        gHbaApiVersion = 2;
    }
};

std::vector<uint8_t> header(uint8_t gs, uint8_t sub, uint16_t cmd, uint16_t words)
{
    return {0x01, 0, 0, 0, gs, sub, 0, 0, (uint8_t)(cmd >> 8), (uint8_t)cmd, (uint8_t)(words >> 8), (uint8_t)words,
            0,    0, 0, 0};
}

std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<uint8_t> kNameBytes(kName, kName + 8);
const std::vector<uint8_t> kOwnId = {0x00, 0x01, 0x02, 0x03};

struct QueryCase {
    const char *name;
    std::function<bool(HBA_HANDLE)> run; // true when the query answered a response
    std::vector<uint8_t> request;
    uint32_t response;
};

std::function<bool(HBA_HANDLE)> named(uint8_t *(*fn)(HBA_HANDLE, const uint8_t *))
{
    return [fn](HBA_HANDLE h) {
        uint8_t *r = fn(h, kName);
        bool got = r != nullptr;
        free(r);
        return got;
    };
}

std::vector<QueryCase> all_queries()
{
    HBA_PORTATTRIBUTES remote;
    memset(&remote, 0, sizeof(remote));
    remote.PortFcId = 0xABCDEF;
    return {
        {"GetInterconnectElementList",
         [](HBA_HANDLE h) {
             uint8_t *r = GetInterconnectElementList(h, 7);
             bool got = r != nullptr;
             free(r);
             return got;
         },
         header(0xFA, 0x01, 0x0101, 100), 416},
        {"GetInterconnectElementType", named(GetInterconnectElementType),
         cat(header(0xFA, 0x01, 0x0111, 1), kNameBytes), 20},
        {"GetInterconnectElementDomainID", named(GetInterconnectElementDomainID),
         cat(header(0xFA, 0x01, 0x0112, 1), kNameBytes), 20},
        {"GetInterconnectElementManagementAddress", named(GetInterconnectElementManagementAddress),
         cat(header(0xFA, 0x01, 0x0113, 1), kNameBytes), 20},
        {"GetInterconnectElementFabricName", named(GetInterconnectElementFabricName),
         cat(header(0xFA, 0x01, 0x0114, 2), kNameBytes), 24},
        {"GetInterconnectElementManagementAddressList", named(GetInterconnectElementManagementAddressList),
         cat(header(0xFA, 0x01, 0x0116, 2041), kNameBytes), 8181},
        {"GetInterconnectElementPortType", named(GetInterconnectElementPortType),
         cat(header(0xFA, 0x01, 0x0118, 1540), kNameBytes), 6176},
        {"GetInterconnectElementPhyscalPortNumber", named(GetInterconnectElementPhyscalPortNumber),
         cat(header(0xFA, 0x01, 0x0122, 1), kNameBytes), 20},
        {"GetInterconnectElementAttachedPorts", named(GetInterconnectElementAttachedPorts),
         cat(header(0xFA, 0x01, 0x0124, 1540), kNameBytes), 6176},
        {"GetInterconnectElementPortState", named(GetInterconnectElementPortState),
         cat(header(0xFA, 0x01, 0x0126, 2), kNameBytes), 24},
        {"GetInterconnectElementPortSpeedCap", named(GetInterconnectElementPortSpeedCap),
         cat(header(0xFA, 0x01, 0x0127, 1), kNameBytes), 20},
        {"GetPortIDFromPortName", named(GetPortIDFromPortName), cat(header(0xFC, 0x02, 0x0121, 1), kNameBytes), 20},
        {"GetPortFC_4_Feautures",
         [remote](HBA_HANDLE h) {
             uint8_t *r = GetPortFC_4_Feautures(h, remote);
             bool got = r != nullptr;
             free(r);
             return got;
         },
         cat(header(0xFC, 0x02, 0x011F, 32), {0x00, 0xAB, 0xCD, 0xEF}), 144},
        {"GetFC_4_Feautures", [](HBA_HANDLE h) { return GetFC_4_Feautures(h) == HBA_STATUS_OK; },
         cat(header(0xFC, 0x02, 0x011F, 32), kOwnId), 144},
        {"GetFC_4_Types", [](HBA_HANDLE h) { return GetFC_4_Types(h) == HBA_STATUS_OK; },
         cat(cat(header(0xFC, 0x02, 0x0117, 8), kOwnId), {0, 0, 0, 0}), 48},
        {"GetNodeNames", [](HBA_HANDLE h) { return GetNodeNames(h, nullptr) == HBA_STATUS_OK; },
         cat(header(0xFC, 0x02, 0x0173, 256), {0, 0, 0, 0x08}), 1040},
        {"GetPortNames", [](HBA_HANDLE h) { return GetPortNames(h, nullptr) == HBA_STATUS_OK; },
         cat(header(0xFC, 0x02, 0x0172, 256), {0, 0, 0, 0x08}), 1040},
    };
}

std::string hex(const std::vector<uint8_t> &v)
{
    std::string s;
    char b[4];
    for (uint8_t c : v) {
        snprintf(b, sizeof(b), "%02X ", c);
        s += b;
    }
    return s;
}

TEST_F(FcsQueries, EveryQuerySendsItsRequestFromPortZero)
{
    std::vector<QueryCase> cases = all_queries();
    ASSERT_EQ(17u, cases.size());
    for (const QueryCase &c : cases) {
        g_ct.sent.clear();
        bool got = false;
        capture([&] { got = c.run(5); });
        EXPECT_TRUE(got) << c.name;
        ASSERT_EQ(1u, g_ct.sent.size()) << c.name;
        const SentCt &s = g_ct.sent[0];
        EXPECT_TRUE(s.v2) << c.name;
        EXPECT_EQ(hex(c.request), hex(s.req)) << c.name;
        EXPECT_EQ(c.response, s.rsp_len) << c.name;
        EXPECT_EQ(0, memcmp(kPortWwn.wwn, s.port.wwn, 8)) << c.name;
    }
}

TEST_F(FcsQueries, VersionOneSendsWithoutReadingAttributes)
{
    gHbaApiVersion = 1;
    for (const char *fn : {"GetInterconnectElementType", "GetPortIDFromPortName", "GetNodeNames"}) {
        for (const QueryCase &c : all_queries()) {
            if (std::string(c.name) != fn)
                continue;
            g_ct.sent.clear();
            g_ct.attr_calls = 0;
            capture([&] { EXPECT_TRUE(c.run(5)) << fn; });
            ASSERT_EQ(1u, g_ct.sent.size()) << fn;
            EXPECT_FALSE(g_ct.sent[0].v2) << fn;
            EXPECT_EQ(0, g_ct.attr_calls) << fn;
            EXPECT_EQ(c.response, g_ct.sent[0].rsp_len) << fn;
        }
    }
    // The local port's own queries read the attributes and use V2 whatever
    // the version says.
    g_ct.sent.clear();
    capture([] { EXPECT_EQ(HBA_STATUS_OK, GetFC_4_Types(5)); });
    ASSERT_EQ(1u, g_ct.sent.size());
    EXPECT_TRUE(g_ct.sent[0].v2);
}

TEST_F(FcsQueries, OtherVersionFailsWithoutSending)
{
    gHbaApiVersion = 3;
    Captured got = capture([] { EXPECT_EQ(nullptr, GetInterconnectElementType(5, kName)); });
    EXPECT_TRUE(g_ct.sent.empty());
    EXPECT_NE(std::string::npos, got.out.find("GetInterconnectElementType - Status Error 1")) << got.out;
    EXPECT_EQ(HBA_STATUS_ERROR, GetNodeNames(5, nullptr));
}

TEST_F(FcsQueries, RejectAnswersNullAndLogsCodeAndReason)
{
    g_ct.answer.assign(20, 0);
    g_ct.answer[8] = 0x80;
    g_ct.answer[9] = 0x01;
    g_ct.answer[13] = 0x0B;
    Captured got = capture([] { EXPECT_EQ(nullptr, GetInterconnectElementType(5, kName)); });
    EXPECT_NE(std::string::npos, got.out.find("GetInterconnectElementType Command Response 0x8001 - Reason Code b"))
        << got.out;
    got = capture([] { EXPECT_EQ(nullptr, GetInterconnectElementPortSpeedCap(5, kName)); });
    EXPECT_NE(std::string::npos,
              got.out.find("GetInterconnectElementPortSpeedCap Command Response 0x8001 - Reason Code b\n"));
    // The local port's features log the reject and still answer the send.
    got = capture([] { EXPECT_EQ(HBA_STATUS_OK, GetFC_4_Feautures(5)); });
    EXPECT_NE(std::string::npos, got.out.find("GetFC_4_Feautures Command Response 0x8001 - Reason Code b"));
    // A rejected name listing ends with status 1 and lists nothing.
    got = capture([] { EXPECT_EQ(HBA_STATUS_ERROR, GetNodeNames(5, nullptr)); });
    EXPECT_EQ(std::string::npos, got.out.find("1:\t"));
}

TEST_F(FcsQueries, FailuresLogTheirOwnTexts)
{
    struct Case {
        uint8_t *(*fn)(HBA_HANDLE, const uint8_t *);
        const char *text;
    } cases[] = {
        {GetInterconnectElementDomainID, "GetInterconnectElementDomainID - Status Error 3"},
        {GetInterconnectElementFabricName, "GetInterconnectElementManagementFabricName - Status Error 3"},
        {GetInterconnectElementPortState, "Get Port Status - Status Error 3"},
        {GetInterconnectElementPortSpeedCap, "Get Port Speed Capibilities - Status Error 3\n"},
        {GetInterconnectElementAttachedPorts, "Get Attached Ports - Status Error 3\n"},
    };
    for (bool attr : {true, false}) {
        g_ct.attr_status = attr ? HBA_STATUS_ERROR_INVALID_HANDLE : HBA_STATUS_OK;
        g_ct.send_status = attr ? HBA_STATUS_OK : HBA_STATUS_ERROR_INVALID_HANDLE;
        for (const Case &c : cases) {
            g_ct.sent.clear();
            Captured got = capture([&] { EXPECT_EQ(nullptr, c.fn(5, kName)); });
            EXPECT_NE(std::string::npos, got.out.find(c.text)) << c.text << " in " << got.out;
            // A failed attribute read sends nothing.
            EXPECT_EQ(attr ? 0u : 1u, g_ct.sent.size()) << c.text;
        }
    }
    g_ct.send_status = HBA_STATUS_ERROR_NOT_SUPPORTED;
    Captured got = capture([] { EXPECT_EQ(HBA_STATUS_ERROR_NOT_SUPPORTED, GetFC_4_Types(5)); });
    EXPECT_NE(std::string::npos, got.out.find("GetFC_4_Types - Status Error 2")) << got.out;
    got = capture([] { EXPECT_EQ(HBA_STATUS_ERROR_NOT_SUPPORTED, GetPortNames(5, nullptr)); });
    EXPECT_NE(std::string::npos, got.out.find("GetPortNames - Status Error 2")) << got.out;
}

TEST_F(FcsQueries, AcceptedResponseComesBackWhole)
{
    g_ct.answer.assign(24, 0);
    g_ct.answer[8] = 0x80;
    g_ct.answer[9] = 0x02;
    g_ct.answer[16] = 0x01;
    g_ct.answer[23] = 0x42;
    uint8_t *r = nullptr;
    Captured got = capture([&] { r = GetInterconnectElementPortState(5, kName); });
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0x01, r[16]);
    EXPECT_EQ(0x42, r[23]);
    free(r);
    // The port ID query dumps the request before sending and the response.
    got = capture([&] { r = GetPortIDFromPortName(5, kName); });
    ASSERT_NE(nullptr, r);
    free(r);
    size_t req = got.out.find("\n GID_PN Request Buffer");
    size_t rsp = got.out.find("\n Get Port ID from Port Name Response Buffer(Response from name server)");
    ASSERT_NE(std::string::npos, req);
    ASSERT_NE(std::string::npos, rsp);
    EXPECT_LT(req, rsp);
    EXPECT_NE(std::string::npos, got.out.find(" Buffer Size 24 0x18"));
    EXPECT_NE(std::string::npos, got.out.find("\n\t20 00 00 AA\tBB CC DD EE"));
}

// Standard input holding the given text for the selection prompt.
void feed_stdin(const std::string &text)
{
    char path[] = "/tmp/fcs-stdin-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ((ssize_t)text.size(), write(fd, text.data(), text.size()));
    lseek(fd, 0, SEEK_SET);
    dup2(fd, 0);
    close(fd);
    unlink(path);
    clearerr(stdin);
}

std::vector<uint8_t> three_names()
{
    std::vector<uint8_t> a(1040, 0);
    a[8] = 0x80;
    a[9] = 0x02;
    for (int e = 0; e < 3; e++) {
        uint8_t *entry = a.data() + 16 + e * 16;
        for (int i = 0; i < 8; i++)
            entry[8 + i] = (uint8_t)(0x50 + e * 0x10 + i);
    }
    a[16 + 2 * 16] = 0x80; // the third is the last
    // Past the last entry: a name that must not be listed.
    a[16 + 3 * 16 + 8] = 0x99;
    return a;
}

TEST_F(FcsQueries, NodeNamesListsUpToTheLastAndTakesASelection)
{
    g_ct.answer = three_names();
    feed_stdin("2\n");
    uint8_t sel[8] = {0};
    Captured got = capture([&] { EXPECT_EQ(HBA_STATUS_OK, GetNodeNames(5, sel)); });
    EXPECT_NE(std::string::npos, got.out.find("Select the Node Name "));
    EXPECT_NE(std::string::npos, got.out.find("3:\t"));
    EXPECT_EQ(std::string::npos, got.out.find("4:\t"));
    EXPECT_NE(std::string::npos, got.out.find("\n\t NodeWWN Entered: "));
    const uint8_t second[8] = {0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67};
    EXPECT_EQ(0, memcmp(second, sel, 8));
}

TEST_F(FcsQueries, SelectionOutOfRangeLeavesItUnchanged)
{
    g_ct.answer = three_names();
    for (const char *input : {"4\n", "0\n", "x\n", ""}) {
        feed_stdin(input);
        uint8_t sel[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        Captured got = capture([&] { EXPECT_EQ(HBA_STATUS_OK, GetPortNames(5, sel)); });
        EXPECT_NE(std::string::npos, got.out.find("Select the Port Name ")) << input;
        EXPECT_NE(std::string::npos, got.out.find("Invalid Selection ")) << input;
        EXPECT_EQ(std::string::npos, got.out.find("PortWWN Entered")) << input;
        const uint8_t same[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(0, memcmp(same, sel, 8)) << input;
    }
}

TEST_F(FcsQueries, ListingStopsAfterSixtyFourEntries)
{
    g_ct.answer.assign(1040, 0);
    g_ct.answer[8] = 0x80;
    g_ct.answer[9] = 0x02;
    Captured got = capture([] { EXPECT_EQ(HBA_STATUS_OK, GetNodeNames(5, nullptr)); });
    EXPECT_NE(std::string::npos, got.out.find("64:\t"));
    EXPECT_EQ(std::string::npos, got.out.find("65:\t"));
    EXPECT_EQ(std::string::npos, got.out.find("Select the"));
}

TEST(FcsPrint, BufferInLinesOfEight)
{
    uint8_t b[20];
    for (int i = 0; i < 20; i++)
        b[i] = (uint8_t)(0xA0 + i);
    Captured got = capture([&] { PrintBuffer(b, 20); });
    EXPECT_EQ("Debug:  Buffer Size 20 0x14\n"
              "Debug: \n\tA0 A1 A2 A3\tA4 A5 A6 A7\n"
              "Debug: \n\tA8 A9 AA AB\tAC AD AE AF\n"
              "Debug: \n\tB0 B1 B2 B3\n",
              got.out);
    got = capture([&] { PrintBuffer(b, 5); });
    EXPECT_EQ("Debug:  Buffer Size 5 0x5\nDebug: \n\tA0 A1 A2 A3\tA4\n", got.out);
    got = capture([&] { PrintWWN(b); });
    EXPECT_EQ("", got.out);
}

TEST(FcsPrint, ValueTexts)
{
    struct Case {
        std::function<void()> print;
        const char *text; // nullptr: nothing
    } cases[] = {
        {[] { printInterconnectElementType(1); }, "Switch Type."},
        {[] { printInterconnectElementType(4); }, "Reserved."},
        {[] { printInterconnectElementPortType(0x7F); }, "NX_Port Type."},
        {[] { printInterconnectElementPortType(0x85); }, "B_Port Type."},
        {[] { printInterconnectElementPortType(0x83); }, "Vendor Specific/Reserved Port Type."},
        {[] { printInterconnectElementPortModuleType(9); }, "SFP Without Serial Number Module Type."},
        {[] { printInterconnectElementPortModuleType(0); }, "Reserved Module Type."},
        {[] { printInterconnectElementTXPortType(4); }, "Long wave laser Cost reduced - LC (1310nm)."},
        {[] { printInterconnectElementTXPortType(6); }, "Reserved TX Port Type."},
        {[] { printInterconnectElementPortState(2); }, "Online - a frame can not be passed through the port."},
        {[] { printInterconnectElementPortState(5); }, "Vendor Specific/Reserved Port State."},
        {[] { printInterconnectElementPortSpeedCap(0x2000); }, "4 Gb/s Port Speed Capable."},
        {[] { printInterconnectElementPortSpeedCap(0x0800); }, nullptr},
        {[] { printInterconnectElementPortOpSpeed(0x1000); }, "10 Gb/s Port Operation Speed."},
        {[] { printInterconnectElementPortOpSpeed(0x0800); }, "Vendor Specific/Reserved Port Operational Speed."},
    };
    for (const Case &c : cases) {
        Captured got = capture(c.print);
        EXPECT_EQ(c.text ? std::string("Debug: ") + c.text + "\n" : std::string(), got.out);
    }
}

} // namespace
