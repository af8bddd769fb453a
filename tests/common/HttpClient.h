// A small blocking HTTP/1.1 client for the tests: one request per
// connection, the reply read to the end.
#pragma once

#include <map>
#include <string>

struct HttpReply {
    int status = 0; // 0 when no reply came
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

std::string basicAuth(const std::string &user, const std::string &password);

// authorization: the whole Authorization value, or empty for none.
HttpReply httpRequest(unsigned short port, const std::string &method, const std::string &target,
                      const std::string &authorization = "", const std::string &host = "127.0.0.1");

// Sends the request text as it stands on a connection of its own and reads
// the first reply.
HttpReply rawHttpRequest(unsigned short port, const std::string &request, const std::string &host = "127.0.0.1");

// The header lines of a reply head, from the line after the status line up
// to end (the blank line), into headers with lower-case names.
void parseHeaderLines(const std::string &head, size_t end, std::map<std::string, std::string> &headers);

// Joins name=value pairs into a query ("?a=1&b=2"), or "" when there are none.
std::string queryString(const std::map<std::string, std::string> &params);
