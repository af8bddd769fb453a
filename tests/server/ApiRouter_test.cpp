// The REST frame in-process: the five API classes on one router, served
// by a real endpoint, with test doubles of the implementation classes and
// of the PAM bridge.
#include "FakeVmkuser.h"
#include "Figures.h"
#include "HttpClient.h"
#include "KrbnFcLog.h"
#include "RawConnection.h"
#include "Endpoint.h"
#include "RouteCall.h"
#include "SyslogCapture.h"
#include "model/ModelHelpers.h"
#include "impl/KrbnFcAdapterApiImpl.h"
#include "impl/KrbnFcHostInfoApiImpl.h"
#include "impl/KrbnFcLunApiImpl.h"
#include "impl/KrbnFcPortApiImpl.h"
#include "impl/KrbnFcTargetApiImpl.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <filesystem>
#include <syslog.h>

using namespace server::impl;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

struct Server {
    std::shared_ptr<Pistache::Rest::Router> router = std::make_shared<Pistache::Rest::Router>();
    KrbnFcAdapterApiImpl adapter{router};
    KrbnFcHostInfoApiImpl hostInfo{router};
    KrbnFcPortApiImpl port{router};
    KrbnFcTargetApiImpl target{router};
    KrbnFcLunApiImpl lun{router};
    server::Endpoint endpoint{Pistache::Address(Pistache::Ipv4::loopback(), Pistache::Port(0))};

    // descriptorLimit: the limit the endpoint's admission reckons with; 0: the process's.
    explicit Server(size_t descriptorLimit = 0)
    {
        adapter.initRoutes();
        hostInfo.initRoutes();
        port.initRoutes();
        target.initRoutes();
        lun.initRoutes();
        server::EndpointOptions options;
        options.descriptorLimit = descriptorLimit;
        endpoint.init(options);
        endpoint.setHandler(*router);
        endpoint.serveThreaded();
    }
    ~Server()
    {
        endpoint.shutdown();
    }
};

class ApiRouter : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/krbnfc-router-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        fs::create_directories(root / "var/log");
        setenv("FCM_ROOT", root.c_str(), 1);
        setenv("DEBUG_LEVEL_OMIPROVIDER", "1", 1);
        LogInit();
        server = new Server;
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        fs::remove_all(root);
    }
    void SetUp() override
    {
        fakePam().reset();
        takeSyslog();
    }

    static HttpReply call(const std::string &method, const std::string &target,
                          const std::string &auth = basicAuth("demo", "s3cret"))
    {
        return httpRequest(server->endpoint.port(), method, target, auth);
    }
    static json args(const HttpReply &reply)
    {
        return json::parse(reply.body).at("args");
    }
    static std::vector<std::string> texts(int priority)
    {
        std::vector<std::string> out;
        for (const auto &line : takeSyslog())
            if (line.priority == priority)
                out.push_back(line.text);
        return out;
    }

    static Server *server;
    static fs::path root;
};

Server *ApiRouter::server = nullptr;
fs::path ApiRouter::root;

const std::string kBase = "/krbnFcArboliteVexa";

} // namespace

TEST_F(ApiRouter, CredentialCheckRunsOnePamSessionWithFlags3)
{
    HttpReply r = call("GET", kBase + "/fclun");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(fakePam().takeCalls(),
              (std::vector<std::string>{"Start daemonvx demo", "Authenticate 3", "Acct_Mgmt 3", "End"}));
}

TEST_F(ApiRouter, FailedPamStepsAnswer401AndLogTheConvertedValue)
{
    HttpReply r = call("GET", kBase + "/fclun", basicAuth("demo", "wrong"));
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.body, "Authentication failed");
    EXPECT_EQ(r.headers.count("content-type"), 0u);
    EXPECT_EQ(r.headers.count("www-authenticate"), 0u);
    EXPECT_EQ(fakePam().takeCalls(), (std::vector<std::string>{"Start daemonvx demo", "Authenticate 3", "End"}));
    EXPECT_EQ(texts(LOG_ERR), (std::vector<std::string>{"VmkuserPam_Authenticate failed with error 7"}));

    fakePam().acctStatus = 0x1000 + 13;
    EXPECT_EQ(call("GET", kBase + "/fclun").status, 401);
    EXPECT_EQ(fakePam().takeCalls(),
              (std::vector<std::string>{"Start daemonvx demo", "Authenticate 3", "Acct_Mgmt 3", "End"}));
    EXPECT_EQ(texts(LOG_ERR), (std::vector<std::string>{"VmkuserPam_Acct_Mgmt failed with error 13"}));

    fakePam().startStatus = 0x1000 + 4;
    EXPECT_EQ(call("GET", kBase + "/fclun").status, 401);
    EXPECT_EQ(fakePam().takeCalls(), (std::vector<std::string>{"Start daemonvx demo"})); // no session to end
    EXPECT_EQ(texts(LOG_ERR), (std::vector<std::string>{"VmkuserPam_Start failed with error 4"}));
}

// A check PAM fails while the endpoint's count leaves fewer descriptors
// free than a check needs (PAM then may not open its files) refuses
// nothing: 503, and the client comes back.
TEST_F(ApiRouter, ACheckFailedWithoutDescriptorsIsAnswered503)
{
    fakePam().startStatus = 0x1000 + 4;
    EXPECT_EQ(call("GET", kBase + "/fclun").status, 401); // with descriptors to spare

    // An endpoint whose limit leaves no room for a check beside what is open.
    Server tight(17);
    ASSERT_TRUE(tight.endpoint.admission().shortOfDescriptors());
    const HttpReply reply = httpRequest(tight.endpoint.port(), "GET", kBase + "/fclun", basicAuth("demo", "s3cret"));
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.body, "Too many connections");
    EXPECT_EQ(call("GET", kBase + "/fclun").status, 401) << "the other endpoint's count is its own";
}

// Credentials that fail the check mark their connection as holding no
// password, whatever the failure; a request without credentials does not,
// nor the right password, nor a check that did not judge them (PAM could
// not start, or may have failed for want of descriptors).
TEST_F(ApiRouter, CredentialsThatFailTheCheckMarkTheirConnection)
{
    Pistache::Rest::Private::RouterHandler handler(*server->router);
    const std::string right = basicAuth("demo", "s3cret");
    // The request's status and whether its connection is marked.
    auto run = [&](const std::string &auth, bool &failed) {
        server::Job job;
        job.bytes = "GET " + kBase + "/fclun HTTP/1.1\r\nHost: x\r\n" +
                    (auth.empty() ? "" : "Authorization: " + auth + "\r\n") + "\r\n";
        job.share = std::make_shared<server::JobShare>();
        const server::Outcome outcome = server::runRequest(*server->router, handler, 4096, job);
        failed = job.share->credentialsFailed;
        return outcome.bytes.substr(9, 3);
    };
    struct Row {
        const char *name;
        std::string auth;
        const char *status;
        bool failed;
        VmkuserStatus acct = 0;
        VmkuserStatus start = 0;
    };
    const Row rows[] = {
        {"no credentials", "", "401", false},
        {"the right password", right, "200", false},
        {"a wrong password", basicAuth("demo", "wrong"), "401", true},
        {"an unknown user", basicAuth("nobody", "s3cret"), "401", true},
        {"an account PAM refuses", right, "401", true, 0x1000 + 13},
        {"credentials that cannot be read", "Basic !!!!", "401", true},
        {"a zero byte in the password", basicAuth("demo", std::string("s3cret\0x", 8)), "401", true},
        {"two credentials", right + ", " + right, "401", true},
        {"another scheme", "Bearer x", "401", true},
        {"PAM could not start", right, "401", false, 0, 0x1000 + 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fakePam().reset();
        fakePam().acctStatus = row.acct;
        fakePam().startStatus = row.start;
        bool failed = false;
        EXPECT_EQ(run(row.auth, failed), row.status);
        EXPECT_EQ(failed, row.failed);
    }
    fakePam().reset();
    // A check that may have failed for want of descriptors.
    Server tight(17);
    ASSERT_TRUE(tight.endpoint.admission().shortOfDescriptors());
    server::serveAdmissionOnThisThread(&tight.endpoint.admission());
    bool failed = true;
    const std::string status = run(basicAuth("demo", "wrong"), failed);
    server::serveAdmissionOnThisThread(nullptr);
    EXPECT_EQ(status, "503");
    EXPECT_FALSE(failed);
}

TEST_F(ApiRouter, MissingOrNonBasicHeaderNeverReachesPam)
{
    for (const std::string &auth : {std::string(), std::string("Bearer abc"), std::string("Basic "),
                                   std::string("basic ZGVtbzpzM2NyZXQ=")}) {
        SCOPED_TRACE(auth);
        HttpReply r = call("GET", kBase + "/fctarget", auth);
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.body, "Authentication failed");
    }
    EXPECT_TRUE(fakePam().takeCalls().empty());
    EXPECT_TRUE(takeSyslog().empty());
}

TEST_F(ApiRouter, PasswordNeverReachesTheLogs)
{
    call("GET", kBase + "/host", basicAuth("demo", "Wr0ngSecret"));
    call("GET", kBase + "/fcadapter/flashinformation", basicAuth("demo", "Wr0ngSecret"));
    for (const auto &line : takeSyslog())
        EXPECT_EQ(line.text.find("Wr0ngSecret"), std::string::npos) << line.text;
}

TEST_F(ApiRouter, HostTraceLines)
{
    EXPECT_EQ(call("GET", kBase + "/host", "").status, 401);
    EXPECT_EQ(texts(LOG_INFO), (std::vector<std::string>{"KrbnFcHostInfoApi::host_handler entered"}));
    call("GET", kBase + "/host", "");
    EXPECT_EQ(texts(LOG_ERR), (std::vector<std::string>{"KrbnFcHostInfoApi::CheckAuth entered"}));

    EXPECT_EQ(call("GET", kBase + "/host").status, 200);
    auto lines = takeSyslog();
    std::vector<std::string> got;
    for (const auto &l : lines)
        got.push_back(std::to_string(l.priority) + " " + l.text);
    EXPECT_EQ(got, (std::vector<std::string>{"6 KrbnFcHostInfoApi::host_handler entered",
                                             "3 KrbnFcHostInfoApi::CheckAuth entered",
                                             "3 KrbnFcHostInfoApi::CheckAuth PAM is verified ok",
                                             "6 KrbnFcHostInfoApi::host_handler credential is ok"}));
    // The host class's other handlers write the check's lines only.
    call("GET", kBase + "/host/sync");
    EXPECT_EQ(texts(LOG_INFO).size(), 0u);
}

TEST_F(ApiRouter, AdapterListTraceLines)
{
    call("GET", kBase + "/fcadapter", "");
    auto debug = texts(LOG_DEBUG);
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0].rfind("[DEBUG]  adapters_handler() <", 0), 0u);
    EXPECT_NE(debug[0].find("> :Enter adapters_handler"), std::string::npos);

    call("GET", kBase + "/fcadapter?AdapterHandle=abc");
    debug = texts(LOG_DEBUG);
    ASSERT_EQ(debug.size(), 2u);
    EXPECT_NE(debug[1].find("> :Exit adapters_handler"), std::string::npos);

    // An operation's failure writes no Exit line.
    call("GET", kBase + "/fcadapter?AdapterHandle=!error");
    EXPECT_EQ(texts(LOG_DEBUG).size(), 1u);
}

TEST_F(ApiRouter, FlashInformationAndPersonalityNeedBothHandles)
{
    struct Case {
        std::string query;
        int status;
        std::string body;
    } cases[] = {
        {"", 500, "HostHandle is NULL"},
        {"?HostHandle=1", 500, "AdapterHandle is NULL"},
        {"?AdapterHandle=2", 500, "HostHandle is NULL"},
        {"?HostHandle=&AdapterHandle=", 200, ""}, // empty values pass the check
    };
    for (const char *path : {"/fcadapter/flashinformation", "/fcadapter/personality"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(path + c.query);
            HttpReply r = call("GET", kBase + path + c.query);
            EXPECT_EQ(r.status, c.status);
            if (c.status != 200) {
                EXPECT_EQ(r.body, c.body);
                EXPECT_EQ(r.headers.count("content-type"), 0u);
            }
        }
    }
}

TEST_F(ApiRouter, FlashInformationTraceLines)
{
    takeSyslog();
    call("GET", kBase + "/fcadapter/flashinformation?AdapterHandle=2");
    auto debug = texts(LOG_DEBUG);
    ASSERT_EQ(debug.size(), 4u); // Enter and three trace lines, no Exit
    EXPECT_NE(debug[0].find(":Enter get_flash_information_handler"), std::string::npos);
    for (int i = 1; i < 4; i++) {
        EXPECT_EQ(debug[i].rfind("[DEBUG]  get_flash_information_handler() <", 0), 0u);
        EXPECT_EQ(debug[i].back(), '>');
    }

    call("GET", kBase + "/fcadapter/flashinformation?HostHandle=1&AdapterHandle=2");
    debug = texts(LOG_DEBUG);
    ASSERT_EQ(debug.size(), 3u);
    EXPECT_EQ(debug[1].back(), '>');
    EXPECT_NE(debug[2].find(":Exit get_flash_information_handler"), std::string::npos);

    call("GET", kBase + "/fcadapter/flashinformation?HostHandle=!http&AdapterHandle=2");
    EXPECT_EQ(texts(LOG_DEBUG).size(), 3u); // Enter, before and after the reply
}

TEST_F(ApiRouter, OperationErrorsKeepTheirCodeAndText)
{
    HttpReply r = call("GET", kBase + "/fctarget?TargetHandle=!http");
    EXPECT_EQ(r.status, 418);
    EXPECT_EQ(r.body, "teapot says no");
    r = call("PUT", kBase + "/fcport/disablebbcr?HostHandle=!error");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "operation failed");
    EXPECT_EQ(r.headers.count("content-type"), 0u);
}

TEST_F(ApiRouter, QueryValuesReachTheOperationAsGiven)
{
    // Empty text is not absent; the first of a repeated name counts;
    // percent-encoding is kept.
    HttpReply r = call("GET", kBase + "/fcport/verifyhandles?HostHandle=&PhyPortHandle=a%20b&PhyPortHandle=2");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(args(r), json::parse(R"(["", "a%20b"])"));
    EXPECT_EQ(r.headers["content-type"], "application/json");
}

TEST_F(ApiRouter, IntegerParameterConversion)
{
    struct Case {
        std::string value;
        json expected; // null: absent
        bool stoi = false;
    } cases[] = {
        {"12abc", 12},       {"%201", nullptr}, {"+7", 7},          {"-2147483648", -2147483648LL},
        {"2147483647", 2147483647}, {"abc", nullptr}, {"", nullptr},
        {"2147483648", nullptr, true}, {"-2147483649", nullptr, true}, {"99999999999999999999", nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        HttpReply r = call("PUT", kBase + "/fcport/beacon?HostHandle=1&PhyPortHandle=2&BeaconStatus=" + c.value);
        if (c.stoi) {
            EXPECT_EQ(r.status, 500);
            EXPECT_EQ(r.body, "stoi");
        } else {
            ASSERT_EQ(r.status, 200);
            EXPECT_EQ(args(r)[2], c.expected);
        }
    }
}

TEST_F(ApiRouter, UnmatchedRequestsGet404WithoutACredentialCheck)
{
    for (const auto &[method, path] : std::vector<std::pair<std::string, std::string>>{
             {"PUT", "/host"}, {"POST", "/fclun"}, {"DELETE", "/fcport"}, {"POST", "/fcport/beacon"},
             {"GET", "/nothing"}, {"GET", "/krbnFcArboliteVexa/nothing"}}) {
        SCOPED_TRACE(method + " " + path);
        HttpReply r = call(method, (path[0] == '/' && path.rfind("/krbn", 0) != 0 ? kBase : "") + path, "");
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body, "The requested method does not exist");
        EXPECT_EQ(r.headers.count("content-type"), 0u);
    }
    EXPECT_TRUE(fakePam().takeCalls().empty());
}

TEST_F(ApiRouter, ParsingErrorReplyMapsByType)
{
    KrbnFcLunApiImpl &api = server->lun;
    EXPECT_EQ(api.parsingErrorReply(server::helpers::ValidationException("bad key")),
              (std::pair<int, std::string>{400, "bad key"}));
    try {
        json parsed = json::parse("{");
        ADD_FAILURE() << parsed;
    } catch (const json::exception &e) {
        EXPECT_EQ(api.parsingErrorReply(e).first, 400);
    }
    EXPECT_EQ(api.parsingErrorReply(std::runtime_error("other")),
              (std::pair<int, std::string>{500, "other"}));
    EXPECT_EQ(api.operationErrorReply(server::helpers::ValidationException("v")).first, 500);
}

TEST_F(ApiRouter, DeclaredBodyBeyondTheLimitIsRefusedBeforeTheCredentialCheck)
{
    const unsigned short port = server->endpoint.port();
    const std::string head = "GET " + kBase + "/fclun HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    struct Case {
        const char *length;
        int status;
    };
    for (const Case &c : {Case{"30000000000", 413}, Case{"4000000000", 413}, Case{"4097", 413},
                          Case{"99999999999999999999999999", 413}, Case{"-1", 400}, Case{"12abc", 400},
                          Case{"", 400}, Case{"+5", 400}, Case{"1 2", 400}}) {
        SCOPED_TRACE(c.length);
        HttpReply r = rawHttpRequest(port, head + "Content-Length: " + c.length + "\r\n\r\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.status == 413 ? "Request exceeded maximum buffer size" : "Malformed Content-Length");
    }
    EXPECT_TRUE(fakePam().takeCalls().empty());

    // The header name in any case; blanks around the value are fine.
    EXPECT_EQ(rawHttpRequest(port, head + "content-LENGTH:\t4096000 \r\n\r\n").status, 413);
    EXPECT_EQ(rawHttpRequest(port, head + "Authorization: " + basicAuth("demo", "s3cret") +
                                       "\r\nContent-Length:  3 \r\n\r\nabc")
                  .status,
              200);
    EXPECT_EQ(call("GET", kBase + "/fclun").status, 200);
}

TEST_F(ApiRouter, CredentialsHoldingAZeroByteNeverReachPam)
{
    const std::string nul(1, '\0');
    for (const auto &[user, password] : std::vector<std::pair<std::string, std::string>>{
             {"demo", "s3cret" + nul + "junk"}, {"demo" + nul + "x", "s3cret"}, {"demo", nul}}) {
        HttpReply r = call("GET", kBase + "/fclun", basicAuth(user, password));
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.body, "Authentication failed");
    }
    EXPECT_TRUE(fakePam().takeCalls().empty());
    // Characters after the first "=" stay ignored.
    EXPECT_EQ(call("GET", kBase + "/fclun", basicAuth("demo", "s3cret") + "=junk").status, 200);
}

// A value that is more than one credential is refused whole, never read as
// its first: the right one first or last, or another word after the token.
TEST_F(ApiRouter, AValueThatIsNotOneCredentialNeverReachesPam)
{
    const std::string right = basicAuth("demo", "s3cret");
    const std::string wrong = basicAuth("demo", "wrong");
    for (const std::string &auth : {right + ", " + wrong, wrong + ", " + right, right + " " + wrong.substr(6),
                                    right + ",", "Basic  " + right.substr(6)}) {
        SCOPED_TRACE(auth);
        HttpReply r = call("GET", kBase + "/fclun", auth);
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.body, "Authentication failed");
    }
    EXPECT_TRUE(fakePam().takeCalls().empty());
    EXPECT_EQ(call("GET", kBase + "/fclun", right + "  ").status, 200); // trailing blanks are no more text
}

TEST_F(ApiRouter, FailureDelayHoldsTheRefusalNotTheWorker)
{
    using Clock = std::chrono::steady_clock;
    const auto delay = std::chrono::milliseconds(1500);
    fakePam().failDelayUs = 1500000;
    std::vector<double> refused(2);
    auto start = Clock::now();
    std::vector<std::thread> bad;
    for (size_t i = 0; i < refused.size(); i++)
        bad.emplace_back([&, i] {
            HttpReply r = call("GET", kBase + "/fclun", basicAuth("demo", "wrong"));
            EXPECT_EQ(r.status, 401);
            EXPECT_EQ(r.body, "Authentication failed");
            refused[i] = std::chrono::duration<double>(Clock::now() - start).count();
        });
    auto checksFailed = [] {
        std::lock_guard<std::mutex> lock(fakePam().mutex);
        return std::count(fakePam().calls.begin(), fakePam().calls.end(), "Authenticate 3");
    };
    ASSERT_TRUE(holdsWithin(10, [&] { return checksFailed() == 2; })) << "the bad checks never came";
    auto good = Clock::now();
    EXPECT_EQ(call("GET", kBase + "/fclun").status, 200);
    // A worker that sleeps the delay answers it 1.5 s on.
    if (kFiguresChecked) {
        EXPECT_LT(Clock::now() - good, delay / 2) << "a worker sleeps the failure delay";
    }
    for (auto &t : bad)
        t.join();
    for (double seconds : refused)
        EXPECT_GE(seconds, 1.5);
}
