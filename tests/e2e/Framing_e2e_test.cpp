// The real daemon against requests whose framing is ambiguous: each is
// refused with its connection ended, so that no body is run as a request
// and no header of one request is read as another's; requests framed as
// HTTP/1.1 allows (a chunked body, an absolute target, a later minor
// version, a client waiting for 100 Continue) are served.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RawConnection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa";
const char kNoRoute[] = "The requested method does not exist";

struct Expected {
    int status;
    std::string key;  // a key the JSON body holds; empty: body is the text
    std::string body; // the reply's text when key is empty
    std::string version = "HTTP/1.1";
};

Expected json(const char *key, const char *version = "HTTP/1.1")
{
    return {200, key, "", version};
}

Expected text(int status, const char *body)
{
    return {status, "", body};
}

void expectReply(const RawReply &reply, const Expected &expected)
{
    EXPECT_EQ(reply.status, expected.status) << reply.body.substr(0, 80);
    EXPECT_EQ(reply.version, expected.version);
    if (!expected.key.empty()) {
        const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
        EXPECT_TRUE(body.is_object() && body.contains(expected.key)) << reply.body.substr(0, 80);
    } else {
        EXPECT_EQ(reply.body, expected.body);
    }
    if (expected.status >= 400 && expected.status != 404) {
        const auto connection = reply.headers.find("connection");
        EXPECT_TRUE(connection != reply.headers.end() && connection->second == "Close") << "no Connection: Close";
    }
}

std::string hex(size_t n)
{
    char text[32];
    snprintf(text, sizeof text, "%zx", n);
    return text;
}

} // namespace

// Each row is one connection: a request framed as the row says, with a
// complete request of the port list (good credentials) in its body, then a
// good GET /host. A refused request is the connection's only reply.
TEST(Framing, AmbiguousRequestsAreRefusedAndTheirConnectionsEnded)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const std::string auth = "Authorization: " + daemon.auth() + "\r\n";
    const std::string inner = requestText("GET", kBase + "/fcport", daemon.auth(), "HTTP/1.1", "");
    const std::string length = std::to_string(inner.size());
    const std::string host = "Host: 127.0.0.1\r\n";
    const std::string post = "POST " + kBase + "/nosuchroute HTTP/1.1\r\n" + host + auth;
    const std::string next = requestText("GET", kBase + "/host", daemon.auth(), "HTTP/1.1", "");
    // Without credentials: run with the next request's, it would answer 200.
    const std::string adapters = "GET " + kBase + "/fcadapter HTTP/1.1\r\n" + host;
    const std::string chunked = "Transfer-Encoding: chunked\r\n";
    const std::string innerChunks = hex(inner.size()) + "\r\n" + inner + "\r\n0\r\n\r\n";

    struct Row {
        const char *name;
        std::string sent; // followed by `next`
        std::vector<Expected> replies;
        bool ends; // the connection ends after the replies
    };
    const Row rows[] = {
        {"two lengths", post + "Content-Length: 0\r\nContent-Length: " + length + "\r\n\r\n" + inner,
         {text(400, "Conflicting Content-Length")}, true},
        {"one length twice", post + "Content-Length: " + length + "\r\nContent-Length: " + length + "\r\n\r\n" + inner,
         {text(404, kNoRoute), json("HostInfo")}, false},
        {"white space before the colon", post + "Content-Length : " + length + "\r\n\r\n" + inner,
         {text(400, "White space before a header's colon")}, true},
        {"bare CR", post + "X-A: a\rContent-Length: " + length + "\r\n\r\n" + inner,
         {text(400, "Bare CR in request head")}, true},
        {"line without a colon", adapters + "Junk\r\n\r\n", {text(400, "Header line without a colon")}, true},
        {"folded line", adapters + "X-A: a\r\n  folded\r\n\r\n", {text(400, "Folded header line")}, true},
        {"chunked", post + chunked + "\r\n5\r\nhello\r\n0\r\n\r\n", {text(404, kNoRoute), json("HostInfo")}, false},
        {"chunked, a request as its data and a trailer",
         post + chunked + "\r\n" + hex(inner.size()) + "\r\n" + inner + "\r\n0\r\nX-Trailer: t\r\n\r\n",
         {text(404, kNoRoute), json("HostInfo")}, false},
        {"chunked and a length", post + chunked + "Content-Length: " + length + "\r\n\r\n" + innerChunks,
         {text(400, "Content-Length with Transfer-Encoding")}, true},
        {"chunked not last", post + "Transfer-Encoding: chunked, gzip\r\n\r\n" + innerChunks,
         {text(400, "Transfer-Encoding not ending in chunked")}, true},
        {"a coding before chunked", post + "Transfer-Encoding: gzip, chunked\r\n\r\n" + innerChunks,
         {text(501, "Unsupported Transfer-Encoding")}, true},
        {"no Host", "GET " + kBase + "/host HTTP/1.1\r\n" + auth + "\r\n", {text(400, "Missing Host header")}, true},
        {"two Host", "GET " + kBase + "/host HTTP/1.1\r\n" + host + host + auth + "\r\n",
         {text(400, "More than one Host header")}, true},
        {"HTTP/1.0 without Host", "GET " + kBase + "/host HTTP/1.0\r\nConnection: keep-alive\r\n" + auth + "\r\n",
         {json("HostInfo", "HTTP/1.0"), json("HostInfo")}, false},
        {"absolute target", "GET http://127.0.0.1" + kBase + "/host HTTP/1.1\r\n" + host + auth + "\r\n",
         {json("HostInfo"), json("HostInfo")}, false},
        {"HTTP/1.2", "GET " + kBase + "/host HTTP/1.2\r\n" + host + auth + "\r\n", {json("HostInfo"), json("HostInfo")},
         false},
        {"another expectation", post + "Expect: 200-ok\r\nContent-Length: " + length + "\r\n\r\n" + inner,
         {text(417, "Unsupported expectation")}, true},
        {"NUL in a value", post + std::string("X-A: a\0b\r\n", 10) + "Content-Length: " + length + "\r\n\r\n" + inner,
         {text(400, "NUL in header line")}, true},
        // A malformed Accept is ignored; a target with a byte that is no
        // URI's, or "*" but for OPTIONS, is refused; chunk extensions are
        // left aside.
        {"a malformed Accept", "GET " + kBase + "/host HTTP/1.1\r\n" + host + auth + "Accept: ;;;\r\n\r\n",
         {json("HostInfo"), json("HostInfo")}, false},
        {"a brace in the target", "GET " + kBase + "/host{ HTTP/1.1\r\n" + host + auth + "\r\n",
         {text(400, "Malformed request target")}, true},
        {"a fragment in the target", "GET " + kBase + "/host#x HTTP/1.1\r\n" + host + auth + "\r\n",
         {text(400, "Malformed request target")}, true},
        {"a byte over 0x7f in the target", "GET " + kBase + "/host\xc3\xa9 HTTP/1.1\r\n" + host + auth + "\r\n",
         {text(400, "Malformed request target")}, true},
        {"an asterisk but for OPTIONS", "GET * HTTP/1.1\r\n" + host + auth + "\r\n",
         {text(400, "Malformed request target")}, true},
        {"chunk extensions", post + chunked + "\r\n5;x=1\r\nhello\r\n0;y=\"z\"\r\n\r\n",
         {text(404, kNoRoute), json("HostInfo")}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RawConnection conn(daemon.port());
        ASSERT_TRUE(conn.send(row.sent + next));
        bool replied = true;
        for (size_t i = 0; i < row.replies.size() && replied; i++) {
            SCOPED_TRACE(i);
            RawReply reply;
            replied = conn.readReply(reply, 30);
            EXPECT_TRUE(replied) << "came: " << conn.pending();
            if (replied)
                expectReply(reply, row.replies[i]);
        }
        if (replied && row.ends) {
            EXPECT_TRUE(conn.endsWithin(5)) << "more came: " << conn.pending();
        }
    }
    EXPECT_EQ(httpRequest(daemon.port(), "GET", kBase + "/host", daemon.auth()).status, 200);
}

// A client that asks to be told to go on gets 100 Continue once the head is
// read, before it sends the body; one that sends the body at once is served
// too.
TEST(Framing, AClientWaitingForContinueIsToldToSendItsBody)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const std::string inner = requestText("GET", kBase + "/fcport", daemon.auth(), "HTTP/1.1", "");
    const std::string head = "POST " + kBase + "/nosuchroute HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                             daemon.auth() + "\r\nExpect: 100-continue\r\nContent-Length: " +
                             std::to_string(inner.size()) + "\r\n";
    const std::string next = requestText("GET", kBase + "/host", daemon.auth(), "HTTP/1.1", "");
    for (const char *coding : {"", "Transfer-Encoding: chunked\r\n"}) {
        SCOPED_TRACE(coding);
        const bool chunked = *coding != '\0';
        const std::string body = chunked ? hex(inner.size()) + "\r\n" + inner + "\r\n0\r\n\r\n" : inner;
        std::string sent = head + "\r\n";
        if (chunked)
            sent = head.substr(0, head.rfind("Content-Length")) + coding + "\r\n";
        RawConnection conn(daemon.port());
        ASSERT_TRUE(conn.send(sent));
        RawReply reply;
        ASSERT_TRUE(conn.readReply(reply, 10)) << "came: " << conn.pending();
        EXPECT_EQ(reply.status, 100);
        EXPECT_EQ(reply.body, "");
        ASSERT_TRUE(conn.send(body + next));
        ASSERT_TRUE(conn.readReply(reply, 30)) << "came: " << conn.pending();
        expectReply(reply, text(404, kNoRoute));
        ASSERT_TRUE(conn.readReply(reply, 30)) << "came: " << conn.pending();
        expectReply(reply, json("HostInfo"));
    }
    // The body sent with the head: the replies, and no 100 among them.
    RawConnection conn(daemon.port());
    ASSERT_TRUE(conn.send(head + "\r\n" + inner + next));
    RawReply reply;
    ASSERT_TRUE(conn.readReply(reply, 30)) << "came: " << conn.pending();
    expectReply(reply, text(404, kNoRoute));
    ASSERT_TRUE(conn.readReply(reply, 30)) << "came: " << conn.pending();
    expectReply(reply, json("HostInfo"));
}
