// Handle conversion, provider field texts and the JSON reply of the operations.
#include "impl/ImplText.h"

#include "impl/AdapterInitializer.h"
#include "KrbnFcProvider.h"
#include "Replies.h"
#include "model/FcPortOperationCommonReply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace server::impl {

uint32_t hostHandleOf(const Optional<std::string> &text)
{
    if (!text)
        throw std::invalid_argument("stoul");
    return static_cast<uint32_t>(std::stoul(*text, nullptr, 10));
}

uint64_t portHandleOf(const Optional<std::string> &text)
{
    if (!text)
        throw std::invalid_argument("stoull");
    return static_cast<uint64_t>(std::stoull(*text, nullptr, 10));
}

std::string fileNameOf(const Optional<std::string> &text, const char *name)
{
    if (!text)
        throw std::invalid_argument(std::string(name) + " is NULL");
    return *text;
}

int32_t requiredInt(const Optional<int32_t> &value, const char *name)
{
    if (!value)
        throw std::invalid_argument(std::string(name) + " is NULL");
    return *value;
}

uint32_t checkLocalHost(const char *operation, uint32_t hostHandle)
{
    uint32_t count = 0;
    uint32_t *handles = nullptr;
    const uint32_t status = KRBN_FC_PRVDR_GetHosts(&count, &handles);
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: pHostHandles= %p, uHostHandleCount = %d", operation, __LINE__,
             static_cast<void *>(handles), static_cast<int>(count));
    bool listed = false;
    for (uint32_t i = 0; status == 0 && handles != nullptr && i < count; i++)
        listed = listed || handles[i] == hostHandle;
    free(handles);
    if (status != 0)
        return status;
    if (!listed || hostHandle != server::common::AdapterInitializer::instance().getHostHandle()) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: HostHandle %u is not the local host's", operation, __LINE__, hostHandle);
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    return 0;
}

namespace {

// The path rules, then what must stand at the name: nothing for a save
// (needed = ABSENT), a regular file for a read (needed = REGULAR).
uint32_t checkRequestFile(const char *operation, const std::string &path, char *message, size_t size,
                          bool pathAsInvalid, uint8_t needed, const char *refusal)
{
    uint8_t present = 0;
    const uint32_t status = KRBN_FC_PRVDR_CheckIfFileAlreadyPresent(path.c_str(), &present);
    if (status != 0) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Invalid file path format", operation, __LINE__);
        KRBN_FC_PRVDR_GetStatusString(status, message, static_cast<uint16_t>(size));
        return pathAsInvalid ? KRBN_FC_PRVDR_INVALID_PARAMETER : status;
    }
    if (present != needed) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: %s", operation, __LINE__, refusal);
        KRBN_FC_PRVDR_Snprintf(message, size, size - 1, "%s", refusal);
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    return 0;
}

} // namespace

uint32_t checkNewFile(const char *operation, const std::string &path, char *message, size_t size,
                      bool pathAsInvalid)
{
    return checkRequestFile(operation, path, message, size, pathAsInvalid, KRBN_FC_PRVDR_FILE_ABSENT,
                            "Error !! The file provided is already present.");
}

uint32_t checkExistingFile(const char *operation, const std::string &path, char *message, size_t size,
                           bool pathAsInvalid, const char *missing)
{
    return checkRequestFile(operation, path, message, size, pathAsInvalid, KRBN_FC_PRVDR_FILE_REGULAR, missing);
}

uint32_t successWithRebootCheck(char *message, size_t size, const char *rebootText)
{
    uint8_t reboot = 0;
    const uint32_t status = ZELTA_IsRebootRequired(&reboot);
    if (status != 0)
        return status;
    KRBN_FC_PRVDR_Snprintf(message, size, size - 1, "%s", reboot ? rebootText : "Operation Successful!!");
    return 0;
}

std::vector<std::string> splitLines(const char *text, size_t limit)
{
    std::vector<std::string> pieces;
    for (const char *p = text; p != nullptr && *p != '\0';) {
        const char *end = strchr(p, '\n');
        const size_t length = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        if (length > 0)
            pieces.push_back(validUtf8(std::string(p, length < limit ? length : limit)));
        p += length;
        if (*p == '\n')
            p++;
    }
    return pieces;
}

void statusTextUnlessSet(uint32_t code, char *message, size_t size)
{
    if (message[0] == '\0')
        KRBN_FC_PRVDR_GetStatusString(code, message, static_cast<uint16_t>(size));
}

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at s (n bytes left), 0 if none.
size_t sequenceLength(const unsigned char *s, size_t n)
{
    const unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0; // no overlong forms
        else if (c == 0xED)
            high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (n < length || s[1] < low || s[1] > high)
        return 0;
    for (size_t i = 2; i < length; i++)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    return length;
}

} // namespace

std::string validUtf8(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        size_t length = sequenceLength(s + i, text.size() - i);
        if (length == 0) {
            out += kReplacement;
            i++;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string boundedText(const char *text, size_t limit)
{
    if (text == nullptr)
        return std::string();
    const void *end = memchr(text, '\0', limit);
    size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - text) : limit;
    return validUtf8(std::string(text, length));
}

std::string wwnText(const uint8_t *w)
{
    char text[32];
    snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5],
             w[6], w[7]);
    return text;
}

std::string portIdText(const uint8_t *p)
{
    char text[16];
    snprintf(text, sizeof text, "%02x:%02x:%02x", p[0], p[1], p[2]);
    return text;
}

std::string hexIdText(uint32_t id)
{
    char text[16];
    snprintf(text, sizeof text, "0x%X", id);
    return text;
}

std::string compactJson(const nlohmann::json &document)
{
    return document.dump();
}

void sendPortCommonReply(const char *name, uint32_t status, const char *message,
                         server::api::ResponseWriter &response)
{
    server::model::FcPortOperationCommonReply reply;
    reply.setReturnCode(static_cast<int32_t>(status));
    reply.setResultMessage(message);
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: %s response = %s", name, __LINE__, name, body.c_str());
    sendJson(response, body);
}

void sendJson(server::api::ResponseWriter &response, const std::string &body)
{
    server::sendReply(response, Pistache::Http::Code::Ok, body, MIME(Application, Json));
}

} // namespace server::impl
