// What the operations and the inventory share: handle conversion, the texts
// of provider fields, the compact JSON body and its reply.
#pragma once

#include "api/ApiFrame.h"
#include "KrbnFcLog.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Entry and exit lines of the daemon log around an operation.
#define IMPL_ENTER(name) LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Enter %s", name, __LINE__, name)
#define IMPL_EXIT(name) LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Exit %s", name, __LINE__, name)

namespace server::impl {

// HostHandle and the other 32-bit handles: std::stoul, low 32 bits kept. An
// absent parameter is refused like an empty text (std::invalid_argument
// "stoul").
uint32_t hostHandleOf(const Optional<std::string> &text);
// AdapterHandle, PhyPortHandle and PortHandle: std::stoull ("stoull").
uint64_t portHandleOf(const Optional<std::string> &text);

// A file name parameter; an absent one throws std::invalid_argument
// "<name> is NULL" (HTTP 500).
std::string fileNameOf(const Optional<std::string> &text, const char *name);

// An integer parameter the request must carry; absent or no number
// throws std::invalid_argument "<name> is NULL" (HTTP 500).
int32_t requiredInt(const Optional<int32_t> &value, const char *name);

// The host check of the operations that change an adapter or write a
// file: 0 when hostHandle is the local host's (the one GET /host reports),
// the provider's status when the hosts cannot be listed, else 2.
uint32_t checkLocalHost(const char *operation, uint32_t hostHandle);

// The request-file checks of the operations that name a file: 0 to go
// on, else the code to answer with its text in message. A path the rules
// refuse answers the check's status (2 with pathAsInvalid); a save needs
// nothing at the name, a read a regular file (never a link), else 2 with
// "Error !! The file provided is already present." or `missing`.
uint32_t checkNewFile(const char *operation, const std::string &path, char *message, size_t size,
                      bool pathAsInvalid);
uint32_t checkExistingFile(const char *operation, const std::string &path, char *message, size_t size,
                           bool pathAsInvalid, const char *missing);

// The success text with the reboot check into message: 0, or the status
// of a failed reboot query (message then left alone). rebootText is the
// text when a reboot is pending.
uint32_t successWithRebootCheck(char *message, size_t size,
                                const char *rebootText = "Operation Successful!! Reboot the server !!");

// The status text of code into message, unless message holds a text.
void statusTextUnlessSet(uint32_t code, char *message, size_t size);

// A text field of a provider record: up to its terminating zero and at most
// `limit` bytes; bytes that are no valid UTF-8 become U+FFFD, so the JSON
// writer never refuses the model they go into.
std::string boundedText(const char *text, size_t limit);
template <size_t N> std::string fieldText(const char (&text)[N], size_t limit = N)
{
    return boundedText(text, limit < N ? limit : N);
}
std::string validUtf8(const std::string &text);

// The lines of a text, runs of line feeds giving no empty piece, each cut
// to `limit` bytes and made valid UTF-8.
std::vector<std::string> splitLines(const char *text, size_t limit);

// "%02x:..:%02x" of a world wide name, "%02x:%02x:%02x" of a port id.
std::string wwnText(const uint8_t *wwn);
std::string portIdText(const uint8_t *portId);
// A PCI id as "0x%X".
std::string hexIdText(uint32_t id);

// An FcPortOperationCommonReply of status and message, logged under the
// operation's name and sent.
void sendPortCommonReply(const char *name, uint32_t status, const char *message,
                         server::api::ResponseWriter &response);

// Compact text: no blanks, non-ASCII characters as they are.
std::string compactJson(const nlohmann::json &document);
// Status 200, the body, media type application/json; the send is not waited for.
void sendJson(server::api::ResponseWriter &response, const std::string &body);

// A reply model as compact JSON: logged as the operation's response, then sent.
template <typename Reply>
void sendReply(const char *name, const Reply &reply, server::api::ResponseWriter &response)
{
    nlohmann::json document = nlohmann::json::object();
    to_json(document, reply);
    const std::string body = compactJson(document);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: %s response = %s", name, __LINE__, name, body.c_str());
    sendJson(response, body);
}

} // namespace server::impl
