// Implementation of the adapter routes under "/krbnFcArboliteVexa/fcadapter":
// the listing and handle check, the flash memo block, the personality, the
// configuration region files, the flash update and the firmware dumps.
#include "impl/KrbnFcAdapterApiImpl.h"

#include "impl/AdapterInitializer.h"
#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "model/AdapterInfoListReply.h"
#include "model/FcAdapterFWDumpReply.h"
#include "model/FcAdapterFlashInfoReply.h"
#include "model/FcAdapterOperationCommonReply.h"
#include "model/FcAdapterPersonalityInfoReply.h"
#include "model/VerifyHostAdapterHandlesReply.h"

#include <syslog.h>

#include <cstring>
#include <string>
#include <vector>

namespace server::impl {

namespace {

constexpr uint32_t kUnsupportedHba = 121;

void put(char *message, size_t size, const char *text)
{
    KRBN_FC_PRVDR_Snprintf(message, size, size - 1, "%s", text);
}

// The common reply with the status text unless a text is set, logged with
// the operation's response line.
void sendCommon(const char *name, const char *logFormat, uint32_t status, char *message, size_t size,
                ResponseWriter &response)
{
    statusTextUnlessSet(status, message, size);
    server::model::FcAdapterOperationCommonReply reply;
    reply.setReturnCode(static_cast<int32_t>(status));
    reply.setResultMessage(boundedText(message, size));
    nlohmann::json document = nlohmann::json::object();
    server::model::to_json(document, reply);
    const std::string body = compactJson(document);
    LogWrite(KRBN_LOG_DEBUG, logFormat, name, __LINE__, body.c_str());
    sendJson(response, body);
}

// Whether every byte of a memo block field is zero (its text reads "N/A").
bool allZero(const uint8_t *bytes, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Formats into a buffer of its size; a zero among "%c" bytes ends the text.
template <size_t N, typename... Args> std::string bounded(const char *format, Args... args)
{
    char text[N] = {};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    KRBN_FC_PRVDR_Snprintf(text, N, N - 1, format, args...);
#pragma GCC diagnostic pop
    return boundedText(text, N);
}

std::string versionText(const uint8_t *b, size_t count)
{
    if (allZero(b, count))
        return "N/A";
    if (count == 3)
        return bounded<32>("%02u.%02u.%02u", b[0], b[1], b[2]);
    return bounded<32>("%02u.%02u.%02u.%02u", b[0], b[1], b[2], b[3]);
}

// The memo block's texts: versions, the image's build date, the tool's
// name and the time of the last update (the year little-endian).
void fillFlashTexts(const uint8_t *m, server::model::FcAdapterFlashInfoReply &reply)
{
    reply.setFamilyFWVersion(versionText(m + 16, 4));
    reply.setMBIVersion(versionText(m + 20, 3));
    reply.setMBIBuildDate(allZero(m + 24, 8) ? std::string("N/A")
                                             : bounded<64>("%c%c%c%c-%c%c-%c%c", m[24], m[25], m[26], m[27], m[28],
                                                           m[29], m[30], m[31]));
    char id[32] = {};
    if (allZero(m + 32, 4))
        put(id, sizeof id, "N/A");
    else
        KRBN_FC_PRVDR_Snprintf(id, sizeof id, sizeof id - 1, "%c%c%c%c", m[32], m[33], m[34], m[35]);
    char name[64] = {};
    KRBN_FC_PRVDR_Mapp_FlashToolId(id, sizeof id, name, sizeof name);
    reply.setFlashToolID(boundedText(name, sizeof name));
    const unsigned year = static_cast<unsigned>(m[36]) | static_cast<unsigned>(m[37]) << 8;
    reply.setLastUpdateTime(allZero(m + 36, 4) && allZero(m + 40, 3)
                                ? std::string("N/A")
                                : bounded<64>("%04u-%02u-%02u %02u:%02u:%02u", year, m[38], m[39], m[40], m[41],
                                              m[42]));
    reply.setFlashToolVersion(versionText(m + 44, 4));
}

const char *personalityName(uint8_t personality)
{
    return personality == 0 ? "FC" : personality == 1 ? "CNA" : "";
}

// The dump reply: one handle and one text per port, or "N/A" and the
// message when no port was visited.
void sendDump(const char *name, const char *logFormat, uint32_t status, const char *message,
              const FirmwareDumpPortResult *results, uint16_t count, ResponseWriter &response)
{
    std::vector<std::string> handles, texts;
    const FirmwareDumpPortResult *r = results;
    for (uint16_t i = 0; i < count && r != nullptr; i++, r = r->pNext) {
        char text[128] = {};
        KRBN_FC_PRVDR_GetStatusString(r->Status, text, sizeof text);
        texts.push_back(boundedText(text, sizeof text));
        handles.push_back(std::to_string(static_cast<unsigned long long>(r->PhyPortHandle)));
    }
    if (handles.empty()) {
        handles.push_back("N/A");
        texts.push_back(boundedText(message, strlen(message)));
    }
    server::model::FcAdapterFWDumpReply reply;
    reply.setPhyPortHandles(handles);
    reply.setResultPerPort(texts);
    reply.setResultMessage(boundedText(message, strlen(message)));
    reply.setReturnCode(static_cast<int32_t>(status));
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, logFormat, name, __LINE__, body.c_str());
    sendJson(response, body);
}

typedef KRBN_FC_PRVDR_STATUS (*ConfigFileCall)(uint32_t hostHandle, uint64_t adapterHandle, const char *path);

// The configuration types: what each saves and restores.
struct ConfigType {
    int32_t type;
    const char *label;
    const char *saving;   // system log line before a save
    const char *saveName; // the save function, in the system log after it
    ConfigFileCall save;
    ConfigFileCall restore;
};

constexpr ConfigType kConfigTypes[] = {
    {0, "ADAPTER_CONFIG_TYPE_SPECIFIC_REGION", "Getting SERDES region",
     "KRBN_FC_PRVDR_SaveAdapterConfigSerdesRegionToFile", KRBN_FC_PRVDR_SaveAdapterConfigSerdesRegionToFile,
     KRBN_FC_PRVDR_UpdateAdapterSpecificFlashRegionFromFile},
    {1, "ADAPTER_CONFIG_TYPE_FIRMWARE_TABLE", "Getting FW table", "KRBN_FC_PRVDR_SaveAdapterConfigFirmwareTableToFile",
     KRBN_FC_PRVDR_SaveAdapterConfigFirmwareTableToFile, KRBN_FC_PRVDR_UpdateAdapterConfigFirmwareTableFromFile},
};

// Saves the configuration region of the type to a new file, or restores
// it from an existing one: the file rules, the local host, the type.
void configFileOperation(const char *name, bool save, const Optional<std::string> &HostHandle,
                         const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName,
                         const Optional<int32_t> &configtype, ResponseWriter &response)
{
    const uint64_t adapterHandle = portHandleOf(AdapterHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const std::string path = fileNameOf(FileName, "FileName");
    const int32_t type = requiredInt(configtype, "configtype");
    if (save) {
        syslog(LOG_DEBUG, "hostHandle=%u, adapterHandle=%llu ConfigFileName=%s, configTypeflags=%u", hostHandle,
               static_cast<unsigned long long>(adapterHandle), path.c_str(), static_cast<uint32_t>(type));
    } else {
        LogWrite(KRBN_LOG_INFO, "%s() <%d>: hostHandle=%u, adapterHandle=%u", name, __LINE__, hostHandle,
                 static_cast<uint32_t>(adapterHandle));
        LogWrite(KRBN_LOG_INFO, "%s() <%d>:  ConfigFileName=%s, configTypeflags=%u", name, __LINE__, path.c_str(),
                 static_cast<uint32_t>(type));
    }
    char message[128] = {};
    // A path the rules refuse answers its status from the save, 2 from the restore.
    uint32_t status = save ? checkNewFile(name, path, message, sizeof message, false)
                           : checkExistingFile(name, path, message, sizeof message, true,
                                               "Error !! The file provided is NOT present.");
    if (status == 0) {
        syslog(LOG_DEBUG, "KRBN_FC_PRVDR_CheckIfFileAlreadyPresent passed");
        syslog(LOG_DEBUG, "%s", save ? "filePresent is false" : "filePresent is true");
        status = checkLocalHost(name, hostHandle);
    }
    if (status == 0) {
        LogWrite(KRBN_LOG_INFO, "%s() <%d>: hostHandle=%u, adapterHandle=%llu", name, __LINE__, hostHandle,
                 static_cast<unsigned long long>(adapterHandle));
        LogWrite(KRBN_LOG_INFO, "%s() <%d>:  ConfigFileName=%s, configTypeflags=%u", name, __LINE__, path.c_str(),
                 static_cast<uint32_t>(type));
        const ConfigType *row = nullptr;
        for (const ConfigType &t : kConfigTypes)
            if (t.type == type)
                row = &t;
        if (row == nullptr) {
            LogWrite(KRBN_LOG_INFO, "%s() <%d>: Invalid Config Type - ADAPTER_CONFIG_TYPE_INVALID !!! ", name,
                     __LINE__);
            status = KRBN_FC_PRVDR_INVALID_PARAMETER;
        } else {
            if (save)
                syslog(LOG_DEBUG, "%s", row->saving);
            LogWrite(KRBN_LOG_INFO, "%s() <%d>: %s", name, __LINE__, row->label);
            status = (save ? row->save : row->restore)(hostHandle, adapterHandle, path.c_str());
            if (save)
                syslog(LOG_DEBUG, "%s status = %u", row->saveName, status);
        }
        if (!save)
            LogWrite(KRBN_LOG_INFO, "%s() <%d>:, status=%d", name, __LINE__, static_cast<int>(status));
        statusTextUnlessSet(status, message, sizeof message);
        LogWrite(KRBN_LOG_INFO, "%s() <%d>:, status=%d, errStr=%s", name, __LINE__, static_cast<int>(status),
                 message);
    }
    sendCommon(name,
               save ? "%s() <%d>: Save adapter config to file response = %s"
                    : "%s() <%d>: Set adapter config from file response = %s",
               status, message, sizeof message, response);
}

} // namespace

KrbnFcAdapterApiImpl::KrbnFcAdapterApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcAdapterApi(std::move(router)) {}

// AdapterHandle selects nothing: every adapter of the host is listed.
void KrbnFcAdapterApiImpl::adapters(const Optional<std::string> &, ResponseWriter &response)
{
    syslog(LOG_INFO, "KrbnFcAdapterApiImpl::adapters entered");
    const server::common::AdapterDataList adapters =
        server::common::AdapterInitializer::instance().getAdapterDataList();
    server::model::AdapterInfoListReply reply;
    reply.setAdapterList(adapters);
    reply.setAdapterCount(static_cast<int64_t>(adapters.size()));
    reply.setReturnCode(0);
    const std::string body = compactJson(reply.toJsonObject());
    syslog(LOG_DEBUG, "KrbnFcAdapterApiImpl::adapters - Adapter data response: %s", body.c_str());
    sendJson(response, body);
}

void KrbnFcAdapterApiImpl::verify_host_adapter_handles(const Optional<std::string> &HostHandle,
                                                       const Optional<std::string> &AdapterHandle,
                                                       ResponseWriter &response)
{
    server::helpers::VerifyHostAdapterHandlesReply reply;
    IMPL_ENTER("verify_host_adapter_handles");
    const uint64_t adapterHandle = portHandleOf(AdapterHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);

    // By the resolver's rule, handing nothing out.
    const int32_t code = KRBN_FC_PRVDR_CheckAdapterHandle(adapterHandle) == 0 ? 0 : 2;
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: HostHandle = %u, AdapterHandle = %llu", "verify_host_adapter_handles",
             __LINE__, hostHandle, static_cast<unsigned long long>(adapterHandle));
    reply.setReturnCode(code);
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: verify_host_adapter_handles response = %s", "verify_host_adapter_handles",
             __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT("verify_host_adapter_handles");
}

void KrbnFcAdapterApiImpl::get_flash_information(const Optional<std::string> &HostHandle,
                                                 const Optional<std::string> &AdapterHandle, ResponseWriter &response)
{
    static const char kName[] = "get_flash_information";
    server::model::FcAdapterFlashInfoReply reply;
    IMPL_ENTER(kName);
    const uint64_t adapterHandle = portHandleOf(AdapterHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    uint8_t block[KRBN_FC_PRVDR_FLASH_MEMO_BLOCK_SIZE] = {};
    const uint32_t status = KRBN_FC_PRVDR_GetAdapterFlashMemoBlock(hostHandle, adapterHandle, block);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: KRBN_FC_PRVDR_GetAdapterFlashMemoBlock status = %u", kName, __LINE__, status);
    fillFlashTexts(block, reply);
    reply.setReturnCode(static_cast<int32_t>(status));
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: GetFlashMemoBlock response = %s", kName, __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT(kName);
}

void KrbnFcAdapterApiImpl::getpersonality_information(const Optional<std::string> &HostHandle,
                                                      const Optional<std::string> &AdapterHandle,
                                                      ResponseWriter &response)
{
    static const char kName[] = "getpersonality_information";
    server::model::FcAdapterPersonalityInfoReply reply;
    IMPL_ENTER(kName);
    const uint64_t adapterHandle = portHandleOf(AdapterHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    uint8_t personality = 0;
    const uint32_t status = KRBN_FC_PRVDR_GetPersonalityType(hostHandle, adapterHandle, &personality);
    char type[64] = {};
    if (status == 0)
        put(type, sizeof type, personality == 0 ? "FC" : personality == 1 ? "CNA" : "Unknown");
    else
        put(type, sizeof type, status == kUnsupportedHba ? "N/A" : "Failed to get Personality Type");
    statusTextUnlessSet(status, message, sizeof message);
    reply.setPersonalityType(boundedText(type, sizeof type));
    reply.setResultMessage(boundedText(message, sizeof message));
    reply.setReturnCode(static_cast<int32_t>(status));
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Get Personality Type response = %s", kName, __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT(kName);
}

void KrbnFcAdapterApiImpl::updatepersonality_information(const Optional<std::string> &HostHandle,
                                                         const Optional<std::string> &AdapterHandle,
                                                         const Optional<int32_t> &PersonalityType,
                                                         ResponseWriter &response)
{
    static const char kName[] = "updatepersonality_information";
    static const char kResponse[] = "%s() <%d>: Update Personality Type response = %s";
    IMPL_ENTER(kName);
    const uint64_t adapterHandle = portHandleOf(AdapterHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const int32_t requested = requiredInt(PersonalityType, "PersonalityType");
    char message[128] = {};
    uint32_t status = 0;
    // Only FC (0) and CNA (1) exist; a wider value is not cut to its low byte.
    if (requested != 0 && requested != 1) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Invalid PersonalityType %d", kName, __LINE__, requested);
        status = KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    if (status == 0)
        status = checkLocalHost(kName, hostHandle);
    uint8_t current = 0;
    // The read decides first: an adapter whose personality is unknown is
    // not compared.
    if (status == 0)
        status = KRBN_FC_PRVDR_GetPersonalityType(hostHandle, adapterHandle, &current);
    if (status == 0 && current == static_cast<uint8_t>(requested)) {
        KRBN_FC_PRVDR_Snprintf(message, sizeof message, sizeof message - 1,
                               "Error !! Input personality '%s' is same as current personality.",
                               personalityName(current));
        status = KRBN_FC_PRVDR_INVALID_PARAMETER;
    } else if (status == 0) {
        status = KRBN_FC_PRVDR_SetPersonalityType(hostHandle, adapterHandle, static_cast<uint8_t>(requested));
        if (status == 0)
            put(message, sizeof message,
                "Operation Successful. Apply power cycle to the machine. Make sure to change the SFP module to "
                "compatible one before reboot.");
    }
    sendCommon(kName, kResponse, status, message, sizeof message, response);
    IMPL_EXIT(kName);
}

void KrbnFcAdapterApiImpl::save_adapter_config(const Optional<std::string> &HostHandle,
                                               const Optional<std::string> &AdapterHandle,
                                               const Optional<std::string> &FileName,
                                               const Optional<int32_t> &configtype, ResponseWriter &response)
{
    static const char kName[] = "save_adapter_config";
    IMPL_ENTER(kName);
    configFileOperation(kName, true, HostHandle, AdapterHandle, FileName, configtype, response);
    IMPL_EXIT(kName);
}

void KrbnFcAdapterApiImpl::setdapter_config(const Optional<std::string> &HostHandle,
                                            const Optional<std::string> &AdapterHandle,
                                            const Optional<std::string> &FileName,
                                            const Optional<int32_t> &configtype, ResponseWriter &response)
{
    static const char kName[] = "setdapter_config";
    IMPL_ENTER(kName);
    configFileOperation(kName, false, HostHandle, AdapterHandle, FileName, configtype, response);
    IMPL_EXIT(kName);
}

void KrbnFcAdapterApiImpl::update_flash(const Optional<std::string> &HostHandle,
                                        const Optional<std::string> &AdapterHandle,
                                        const Optional<std::string> &FileName, const Optional<int32_t> &flag,
                                        ResponseWriter &response)
{
    static const char kName[] = "update_flash";
    IMPL_ENTER(kName);
    const uint64_t adapterHandle = portHandleOf(AdapterHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const std::string path = fileNameOf(FileName, "FileName");
    const int32_t flags = requiredInt(flag, "flag");
    char message[128] = {};
    uint32_t status =
        checkExistingFile(kName, path, message, sizeof message, false, "Error !! The file provided is NOT present.");
    if (status == 0) {
        syslog(LOG_DEBUG, "KRBN_FC_PRVDR_CheckIfFileAlreadyPresent passed");
        syslog(LOG_DEBUG, "file Present is TRUE");
        status = checkLocalHost(kName, hostHandle);
    }
    if (status == 0) {
        status = KRBN_FC_PRVDR_UpdateFlashFromFile(hostHandle, adapterHandle, path.c_str(),
                                                   static_cast<uint32_t>(flags));
        if (status == 0 && flags == 1)
            put(message, sizeof message, "Operation successful, reboot the machine.");
    }
    sendCommon(kName, "%s() <%d>: Update Flash response = %s", status, message, sizeof message, response);
    IMPL_EXIT(kName);
}

void KrbnFcAdapterApiImpl::save_adapter_riscfw_dump(const Optional<std::string> &HostHandle,
                                                    const Optional<std::string> &AdapterHandle,
                                                    const Optional<std::string> &FileName, ResponseWriter &response)
{
    static const char kName[] = "save_adapter_riscfw_dump";
    static const char kResponse[] = "%s() <%d>: RISC FW Dump response = %s";
    IMPL_ENTER(kName);
    const uint64_t adapterHandle = portHandleOf(AdapterHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const std::string path = fileNameOf(FileName, "FileName");
    char message[128] = {};
    FirmwareDumpPortResult *results = nullptr;
    uint16_t count = 0;
    uint32_t status = checkNewFile(kName, path, message, sizeof message, false);
    if (status == 0)
        status = checkLocalHost(kName, hostHandle);
    if (status == 0)
        status = KRBN_FC_PRVDR_SaveFirmwareDumpToFile(hostHandle, adapterHandle, path.c_str(), &results, &count);
    statusTextUnlessSet(status, message, sizeof message);
    sendDump(kName, kResponse, status, message, results, count, response);
    KRBN_FC_PRVDR_FreeFirmwareDumpResultList(results);
    IMPL_EXIT(kName);
}

// No MPI firmware dump is kept on this platform: nothing is read.
void KrbnFcAdapterApiImpl::save_adapter_mpifw_dump(const Optional<std::string> &, const Optional<std::string> &,
                                                   const Optional<std::string> &, ResponseWriter &response)
{
    static const char kName[] = "save_adapter_mpifw_dump";
    IMPL_ENTER(kName);
    sendDump(kName, "%s() <%d>: Save adapter MPI FW Dump = %s", 0, "Feature not supported on ESXi", nullptr, 0,
             response);
    IMPL_EXIT(kName);
}

} // namespace server::impl
