// Port configuration routes: HBA parameters and their file, the BIOS,
// UEFI and NVMe boot configuration with their files, and the NVRAM image
// saved to and restored from a file.
#include "impl/KrbnFcPortApiImpl.h"

#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "model/FcPortBIOSBootConfigReply.h"
#include "model/FcPortNVMeBootConfigReply.h"
#include "model/FcPortOperationCommonReply.h"
#include "model/FcPortParametersReply.h"
#include "model/FcPortUEFIBootConfigReply.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace server::impl {

namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;

// Sends a reply model filled from its texts and its return code.
template <typename Model>
void sendModel(const char *name, const Texts &texts, int32_t code, const char *message, ResponseWriter &response)
{
    nlohmann::json j = nlohmann::json::object();
    for (const auto &t : texts)
        j[t.first] = validUtf8(t.second);
    if (message != nullptr)
        j["ResultMessage"] = boundedText(message, strlen(message));
    j["ReturnCode"] = code;
    Model reply;
    server::model::from_json(j, reply);
    nlohmann::json out = nlohmann::json::object();
    server::model::to_json(out, reply);
    const std::string body = compactJson(out);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: %s response = %s", name, __LINE__, name, body.c_str());
    sendJson(response, body);
    IMPL_EXIT(name);
}

void sendCommon(const char *name, uint32_t code, char *message, size_t size, ResponseWriter &response)
{
    statusTextUnlessSet(code, message, size);
    sendModel<server::model::FcPortOperationCommonReply>(name, {}, static_cast<int32_t>(code), message, response);
}

void put(char *message, size_t size, const char *text)
{
    KRBN_FC_PRVDR_Snprintf(message, size, size - 1, "%s", text);
}

// The port's record among the host's, copied out of the list.
enum class Lookup { Found, NotFound, Failed };
Lookup lookupPort(const char *name, uint32_t host, uint64_t portHandle, uint32_t kind, uint8_t bootKind,
                  TSSR_FC_PORT_HBA_PARAM &entry, uint32_t &status)
{
    TSSR_FC_PORT_HBA_PARAM *list = nullptr;
    uint32_t count = 0;
    // The handle is resolved as every route's is (a port the last sync kept
    // without a device, a port gone) before the list of every port's
    // records is read; the record is the one of the port it names, whose
    // value in the list may be another.
    status = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, nullptr, false);
    if (status == KRBN_FC_PRVDR_NO_HBA) {
        status = 0; // answered as a handle the list does not hold
        return Lookup::NotFound;
    }
    if (status != 0)
        return Lookup::Failed;
    status = KRBN_FC_PRVDR_GetPortHBAParameter(host, &list, &count, kind, bootKind);
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: uFCPortEntries= %p, uTSSRFCPortCount = %d", name, __LINE__,
             static_cast<void *>(list), static_cast<int>(count));
    Lookup result = status != 0 ? Lookup::Failed : Lookup::NotFound;
    for (const TSSR_FC_PORT_HBA_PARAM *p = list; status == 0 && p != nullptr; p = p->pNext) {
        if (!KRBN_FC_PRVDR_SamePort(p->PhyPortHandle, portHandle))
            continue;
        entry = *p;
        entry.pNext = nullptr;
        status = p->ReadStatus;
        result = status != 0 ? Lookup::Failed : Lookup::Found;
        break;
    }
    KRBN_FC_PRVDR_FreePortHBAParameter(list);
    return result;
}

// 1 Enabled, 0 Disabled, anything else N/A; the boot-code flag reversed.
const char *flagText(uint32_t v)
{
    return v == 1 ? "Enabled" : v == 0 ? "Disabled" : "N/A";
}
const char *bootCodeText(uint32_t v)
{
    return v == 0 ? "Enabled" : v == 1 ? "Disabled" : "N/A";
}

// One boot kind's GET, POST and PUT.
struct BootKind {
    uint8_t kind;
    unsigned drives;
    const char *codeKey;
    const char *noRomRead;  // GET
    const char *noRom;      // POST and PUT
    const char *applyFallback;
    bool (*save)(const char *, const TSSR_FC_PORT_HBA_PARAM *, uint32_t, char *, uint32_t);
    bool (*read)(const char *, TSSR_FC_PORT_HBA_PARAM *, uint32_t, char *, uint32_t);
};

const BootKind kBios = {KRBN_FC_PRVDR_BOOT_BIOS,
                        4,
                        "AdapterBIOS",
                        "Adapter does not have ROM BIOS !!!",
                        "Adapter does not have ROM BIOS !!",
                        "Operation Failed!! Failed to set the HBA  params",
                        KRBN_FC_PRVDR_SaveFCPortBootParams,
                        KRBN_FC_PRVDR_SetFCPortBootParams};
const BootKind kUefi = {KRBN_FC_PRVDR_BOOT_UEFI,
                        8,
                        "AdapterDriver",
                        "Adapter does not have ROM UEFI !!!",
                        "Adapter does not have ROM UEFI !!",
                        "Operation Failed!! Failed to set the HBA  params !!",
                        KRBN_FC_PRVDR_SaveFCPortUEFIBootParams,
                        KRBN_FC_PRVDR_SetFCPortUEFIBootParams};

bool hasRom(const BootKind &k, const TSSR_FC_PORT_HBA_PARAM &e)
{
    return (k.kind == KRBN_FC_PRVDR_BOOT_BIOS ? e.IsBIOS : e.IsUEFI) != 0;
}

// The setting keys of a boot GET: empty texts, N/A or the entry's values.
Texts bootTexts(const BootKind &k, const TSSR_FC_PORT_HBA_PARAM *e, const char *fill)
{
    Texts t;
    auto add = [&](const char *key, const std::string &value) { t.emplace_back(key, e != nullptr ? value : fill); };
    add(k.codeKey, e != nullptr ? bootCodeText(e->DisableBIOS) : "");
    if (k.kind == KRBN_FC_PRVDR_BOOT_BIOS) {
        add("SelectableBoot", e != nullptr ? flagText(e->EnableSelectableBoot) : "");
    } else {
        add("SelectiveLogin", e != nullptr ? flagText(e->EnableSelectiveLogin) : "");
        add("SelectiveLUNLogin", e != nullptr ? flagText(e->EnableSelectiveLUN) : "");
        add("WorldLogin", e != nullptr ? flagText(e->ForceWorldLogin) : "");
    }
    add("FabricAssignBootLun", e != nullptr ? flagText(e->EnableFabricAssignBootLun) : "");
    static const char *const kWwpn[8] = {"Drive0WWPN", "Drive1WWPN", "Drive2WWPN", "Drive3WWPN",
                                         "Drive4WWPN", "Drive5WWPN", "Drive6WWPN", "Drive7WWPN"};
    static const char *const kLun[8] = {"Drive0LUN", "Drive1LUN", "Drive2LUN", "Drive3LUN",
                                        "Drive4LUN", "Drive5LUN", "Drive6LUN", "Drive7LUN"};
    auto *entry = const_cast<TSSR_FC_PORT_HBA_PARAM *>(e);
    for (unsigned n = 0; n < k.drives; n++) {
        add(kWwpn[n], e != nullptr ? wwnText(PrvdrBootEntry(entry, n).name) : "");
        add(kLun[n], e != nullptr ? std::to_string(*PrvdrBootEntry(entry, n).lun) : "");
    }
    return t;
}

template <typename Model>
void getBoot(const char *name, const BootKind &k, const Optional<std::string> &HostHandle,
             const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    IMPL_ENTER(name);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t host = hostHandleOf(HostHandle);
    char message[128] = {};
    TSSR_FC_PORT_HBA_PARAM entry;
    uint32_t status = 0;
    Lookup found;
    {
        KrbnFcBootModeGuard mode;
        found = lookupPort(name, host, portHandle, 0, k.kind, entry, status);
    }
    uint32_t code = 0;
    Texts texts;
    if (found != Lookup::Found) {
        LogWrite(KRBN_LOG_INFO, "%s() <%d>:  MI_RESULT_FAILED !!!", name, __LINE__);
        code = KRBN_FC_PRVDR_INVALID_PARAMETER;
        texts = bootTexts(k, nullptr, "");
    } else if (!hasRom(k, entry)) {
        code = KRBN_FC_PRVDR_INVALID_PARAMETER;
        put(message, sizeof message, k.noRomRead);
        texts = bootTexts(k, nullptr, "N/A");
    } else {
        texts = bootTexts(k, &entry, nullptr);
    }
    statusTextUnlessSet(code, message, sizeof message);
    sendModel<Model>(name, texts, static_cast<int32_t>(code), message, response);
}

// The host check and the port's record, for the file operations: code 0
// with the record found, else the code to answer (message written).
uint32_t hostAndPort(const char *name, uint32_t host, uint64_t portHandle, uint32_t kind, uint8_t bootKind,
                     TSSR_FC_PORT_HBA_PARAM &entry, char *message, size_t size)
{
    uint32_t code = checkLocalHost(name, host);
    if (code != 0)
        return code;
    uint32_t status = 0;
    const Lookup found = lookupPort(name, host, portHandle, kind, bootKind, entry, status);
    if (found == Lookup::Failed) {
        LogWrite(KRBN_LOG_INFO, "%s() <%d>:  Failed to retrieve HBA Parameters !!", name, __LINE__);
        put(message, size, "Failed to retrieve HBA Parameters !!");
        return status;
    }
    if (found == Lookup::NotFound)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    return 0;
}

void saveBoot(const char *name, const BootKind &k, const Optional<std::string> &HostHandle,
              const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName,
              ResponseWriter &response)
{
    IMPL_ENTER(name);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t host = hostHandleOf(HostHandle);
    const std::string path = fileNameOf(FileName, "FileName");
    char message[1024] = {};
    uint32_t code = checkNewFile(name, path, message, sizeof message, false);
    TSSR_FC_PORT_HBA_PARAM entry;
    if (code == 0) {
        KrbnFcBootModeGuard mode;
        code = hostAndPort(name, host, portHandle, 0, k.kind, entry, message, sizeof message);
    }
    if (code == 0 && !hasRom(k, entry)) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>:  %s", name, __LINE__, k.noRomRead);
        put(message, sizeof message, k.noRom);
        code = KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    if (code == 0) {
        if (k.save(path.c_str(), &entry, host, message, sizeof message)) {
            put(message, sizeof message,
                k.kind == KRBN_FC_PRVDR_BOOT_BIOS ? "Operation Successful !!" : "Operation Successful");
        } else {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Failed to save Boot Params !!!", name, __LINE__);
            code = KRBN_FC_PRVDR_FAILURE;
            if (k.kind == KRBN_FC_PRVDR_BOOT_BIOS)
                put(message, sizeof message, "Bad Status");
        }
    }
    sendCommon(name, code, message, sizeof message, response);
}

void setBoot(const char *name, const BootKind &k, const Optional<std::string> &HostHandle,
             const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName,
             ResponseWriter &response)
{
    IMPL_ENTER(name);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t host = hostHandleOf(HostHandle);
    const std::string path = fileNameOf(FileName, "FileName");
    char message[1024] = {};
    uint32_t code = checkExistingFile(name, path, message, sizeof message, false, "File not found !!");
    if (code == 0) {
        // The mode selected for the read stays selected through the apply.
        KrbnFcBootModeGuard mode;
        TSSR_FC_PORT_HBA_PARAM entry;
        code = hostAndPort(name, host, portHandle, 0, k.kind, entry, message, sizeof message);
        if (code == 0 && !hasRom(k, entry)) {
            put(message, sizeof message, k.noRom);
            code = KRBN_FC_PRVDR_INVALID_PARAMETER;
        }
        if (code == 0 && !k.read(path.c_str(), &entry, host, message, sizeof message))
            code = KRBN_FC_PRVDR_INVALID_PARAMETER;
        if (code == 0) {
            code = KRBN_FC_PRVDR_SetPortHBAParameter(host, &entry, 0, message, sizeof message - 1, k.kind);
            if (code != 0 && message[0] == '\0')
                put(message, sizeof message, k.applyFallback);
        }
    }
    if (code == 0)
        code = successWithRebootCheck(message, sizeof message);
    sendCommon(name, code, message, sizeof message, response);
}


// The parameter keys of the GET: N/A, or the entry's texts.
Texts parameterTexts(const TSSR_FC_PORT_HBA_PARAM *e)
{
    TSSR_FC_PORT_HBA_PARAM_TEXT t;
    memset(&t, 0, sizeof t);
    if (e != nullptr)
        KRBN_FC_PRVDR_TranslatePortParamsToStrings(e, &t);
    auto v = [&](const char *text, size_t n) { return e != nullptr ? boundedText(text, n) : std::string("N/A"); };
#define FCM_PARAM_TEXT(key) {#key, v(t.key, sizeof t.key)}
    return {FCM_PARAM_TEXT(DataRate),          FCM_PARAM_TEXT(ConnectionOptions),
            FCM_PARAM_TEXT(EnableFibreChannelTapeSupport), FCM_PARAM_TEXT(MaxLunsPerTarget),
            FCM_PARAM_TEXT(EnableHardLoopId),  FCM_PARAM_TEXT(HardLoopId),
            FCM_PARAM_TEXT(FrameSize),         FCM_PARAM_TEXT(LIPFullLogin),
            FCM_PARAM_TEXT(TargetReset),       FCM_PARAM_TEXT(EnableExtendedLogging),
            FCM_PARAM_TEXT(LoopResetDelay),    FCM_PARAM_TEXT(LoginRetryCount),
            FCM_PARAM_TEXT(PortDownRetryCount), FCM_PARAM_TEXT(ExecutionThrottle),
            FCM_PARAM_TEXT(OperationMode),     FCM_PARAM_TEXT(InterruptDelayTimer),
            FCM_PARAM_TEXT(LinkDownTimeout),   FCM_PARAM_TEXT(OutOfOrderFrameAssembly),
            FCM_PARAM_TEXT(FabricAssignWWN),   FCM_PARAM_TEXT(LRExtendedCredits),
            FCM_PARAM_TEXT(PreferFCPSupport),  FCM_PARAM_TEXT(PLWTSupport),
            FCM_PARAM_TEXT(HostAdapterBIOS),   FCM_PARAM_TEXT(VirtualLane)};
#undef FCM_PARAM_TEXT
}

// The NVMe GET keys: N/A, or the record's values.
Texts nvmeTexts(const NvmeBfsConfig *r)
{
    Texts t;
    auto add = [&](const std::string &key, const std::string &value) {
        t.emplace_back(key, r != nullptr ? value : "N/A");
    };
    const NvmeBfsConfig empty = {};
    const NvmeBfsConfig &c = r != nullptr ? *r : empty;
    add("AdapterDriver", bootCodeText(c.DisableBIOS));
    add("SelectiveLogin", flagText(c.EnableSelectiveLogin));
    add("SelectiveLUNLogin", flagText(c.EnableSelectiveLUN));
    add("WorldLogin", flagText(c.ForceWorldLogin));
    add("FabricAssignBootLUN", flagText(c.EnableFabricAssignBootLun));
    add("FCNVMe", flagText(c.NVMeEnable));
    add("HostNQN", fieldText(c.bootParams.HostNQN, sizeof c.bootParams.HostNQN - 1));
    std::string id;
    bool idSet = false;
    for (uint8_t b : c.bootParams.HostID) {
        char hex[3];
        snprintf(hex, sizeof hex, "%02hhx", b);
        id += hex;
        idSet = idSet || b != 0;
    }
    add("HostID", idSet ? id : "N/A");
    for (unsigned n = 0; n < FC_NVME_BOOT_ENTRIES; n++) {
        const FcNVMeBootEntry &e = c.bootParams.BootEntry[n];
        const std::string key = "Storage" + std::to_string(n);
        add(key, e.Flags != 0 ? "Enabled" : "Disabled");
        add(key + "WWPN", wwnText(e.TargetWWPN));
        add(key + "WWNN", wwnText(e.TargetWWNN));
        add(key + "NQN", fieldText(e.TargetNQN, sizeof e.TargetNQN - 1));
        add(key + "ControllerID", std::to_string(e.ControllerID));
        add(key + "NamespaceID", std::to_string(e.TargetNSID));
    }
    return t;
}

} // namespace

void KrbnFcPortApiImpl::getportbiosbootconfig(const Optional<std::string> &HostHandle,
                                              const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    getBoot<server::model::FcPortBIOSBootConfigReply>("getportbiosbootconfig", kBios, HostHandle, PhyPortHandle,
                                                      response);
}

void KrbnFcPortApiImpl::getportuefibootconfig(const Optional<std::string> &HostHandle,
                                              const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    getBoot<server::model::FcPortUEFIBootConfigReply>("getportuefibootconfig", kUefi, HostHandle, PhyPortHandle,
                                                      response);
}

void KrbnFcPortApiImpl::saveportbiosbootconfig(const Optional<std::string> &HostHandle,
                                               const Optional<std::string> &PhyPortHandle,
                                               const Optional<std::string> &FileName, ResponseWriter &response)
{
    saveBoot("saveportbiosbootconfig", kBios, HostHandle, PhyPortHandle, FileName, response);
}

void KrbnFcPortApiImpl::saveportuefibootconfig(const Optional<std::string> &HostHandle,
                                               const Optional<std::string> &PhyPortHandle,
                                               const Optional<std::string> &FileName, ResponseWriter &response)
{
    saveBoot("saveportuefibootconfig", kUefi, HostHandle, PhyPortHandle, FileName, response);
}

void KrbnFcPortApiImpl::setportbiosbootconfig(const Optional<std::string> &HostHandle,
                                              const Optional<std::string> &PhyPortHandle,
                                              const Optional<std::string> &FileName, ResponseWriter &response)
{
    setBoot("setportbiosbootconfig", kBios, HostHandle, PhyPortHandle, FileName, response);
}

void KrbnFcPortApiImpl::setportuefibootconfig(const Optional<std::string> &HostHandle,
                                              const Optional<std::string> &PhyPortHandle,
                                              const Optional<std::string> &FileName, ResponseWriter &response)
{
    setBoot("setportuefibootconfig", kUefi, HostHandle, PhyPortHandle, FileName, response);
}

void KrbnFcPortApiImpl::getportparameters(const Optional<std::string> &HostHandle,
                                          const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "getportparameters";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t host = hostHandleOf(HostHandle);
    char message[128] = {};
    TSSR_FC_PORT_HBA_PARAM entry;
    uint32_t status = 0;
    uint32_t code = 0;
    Texts texts;
    if (lookupPort(kName, host, portHandle, 1, 0, entry, status) == Lookup::Found) {
        texts = parameterTexts(&entry);
    } else {
        LogWrite(KRBN_LOG_INFO, "%s() <%d>:  MI_RESULT_FAILED !!!", kName, __LINE__);
        code = KRBN_FC_PRVDR_INVALID_PARAMETER;
        texts = parameterTexts(nullptr);
    }
    statusTextUnlessSet(code, message, sizeof message);
    sendModel<server::model::FcPortParametersReply>(kName, texts, static_cast<int32_t>(code), message, response);
}

void KrbnFcPortApiImpl::saveportparameters(const Optional<std::string> &HostHandle,
                                           const Optional<std::string> &PhyPortHandle,
                                           const Optional<std::string> &FileName, ResponseWriter &response)
{
    static const char kName[] = "saveportparameters";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t host = hostHandleOf(HostHandle);
    const std::string path = fileNameOf(FileName, "FileName");
    char message[1024] = {};
    uint32_t code = checkNewFile(kName, path, message, sizeof message, false);
    TSSR_FC_PORT_HBA_PARAM entry;
    if (code == 0)
        code = hostAndPort(kName, host, portHandle, 1, 0, entry, message, sizeof message);
    if (code == 0) {
        if (KRBN_FC_PRVDR_SaveFCPortHBAParams(path.c_str(), &entry, host, message, sizeof message))
            put(message, sizeof message, "Operation Successful!!");
        else
            code = KRBN_FC_PRVDR_FAILURE;
    }
    sendCommon(kName, code, message, sizeof message, response);
}

void KrbnFcPortApiImpl::setportparameters(const Optional<std::string> &HostHandle,
                                          const Optional<std::string> &PhyPortHandle,
                                          const Optional<std::string> &FileName, ResponseWriter &response)
{
    static const char kName[] = "setportparameters";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t host = hostHandleOf(HostHandle);
    const std::string path = fileNameOf(FileName, "FileName");
    char message[1024] = {};
    uint32_t code = checkExistingFile(kName, path, message, sizeof message, false, "File not found !!");
    TSSR_FC_PORT_HBA_PARAM entry;
    if (code == 0)
        code = hostAndPort(kName, host, portHandle, 1, 0, entry, message, sizeof message);
    if (code == 0 && !KRBN_FC_PRVDR_SetFCPortHBAParams(path.c_str(), &entry, host, message, sizeof message))
        code = KRBN_FC_PRVDR_INVALID_PARAMETER;
    if (code == 0) {
        code = KRBN_FC_PRVDR_SetPortHBAParameter(host, &entry, 1, message, sizeof message - 1, 0);
        if (code != 0 && message[0] == '\0')
            put(message, sizeof message, "Operation Failed!! Failed to set the HBA  params");
    }
    if (code == 0)
        code = successWithRebootCheck(message, sizeof message);
    sendCommon(kName, code, message, sizeof message, response);
}

void KrbnFcPortApiImpl::saveportnvramtofile(const Optional<std::string> &HostHandle,
                                            const Optional<std::string> &PhyPortHandle,
                                            const Optional<std::string> &FilePath, ResponseWriter &response)
{
    static const char kName[] = "saveportnvramtofile";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t host = hostHandleOf(HostHandle);
    const std::string path = fileNameOf(FilePath, "FilePath");
    char message[128] = {};
    uint32_t code = checkNewFile(kName, path, message, sizeof message, true);
    if (code == 0)
        code = checkLocalHost(kName, host);
    if (code == 0)
        code = KRBN_FC_PRVDR_PortConfigNVRAMToFile(host, portHandle, path.c_str());
    sendCommon(kName, code, message, sizeof message, response);
}

void KrbnFcPortApiImpl::setportnvramfromfile(const Optional<std::string> &HostHandle,
                                             const Optional<std::string> &PhyPortHandle,
                                             const Optional<std::string> &FilePath, ResponseWriter &response)
{
    static const char kName[] = "setportnvramfromfile";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t host = hostHandleOf(HostHandle);
    const std::string path = fileNameOf(FilePath, "FilePath");
    char message[128] = {};
    uint32_t code = checkExistingFile(kName, path, message, sizeof message, true,
                                      "Error !! The file provided is NOT present.");
    if (code == 0)
        code = checkLocalHost(kName, host);
    if (code == 0)
        code = KRBN_FC_PRVDR_PortUpdateNVRAMFromFile(host, portHandle, path.c_str());
    if (code == 0)
        code = successWithRebootCheck(message, sizeof message);
    sendCommon(kName, code, message, sizeof message, response);
}

void KrbnFcPortApiImpl::getportnvmebootconfig(const Optional<std::string> &HostHandle,
                                              const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "getportnvmebootconfig";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t host = hostHandleOf(HostHandle);
    char message[128] = {};
    auto record = std::make_unique<NvmeBfsConfig>();
    memset(record.get(), 0, sizeof *record);
    const uint32_t code = KRBN_FC_PRVDR_GetPortNVMeBFS(host, portHandle, record.get(), message, sizeof message);
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: KRBN_FC_PRVDR_GetPortNVMeBFS() status = %u", kName, __LINE__, code);
    const Texts texts = nvmeTexts(code == 0 ? record.get() : nullptr);
    statusTextUnlessSet(code, message, sizeof message);
    sendModel<server::model::FcPortNVMeBootConfigReply>(kName, texts, static_cast<int32_t>(code), message, response);
}

void KrbnFcPortApiImpl::saveportnvmebootconfig(const Optional<std::string> &HostHandle,
                                               const Optional<std::string> &PhyPortHandle,
                                               const Optional<std::string> &FileName, ResponseWriter &response)
{
    static const char kName[] = "saveportnvmebootconfig";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t host = hostHandleOf(HostHandle);
    const std::string path = fileNameOf(FileName, "FileName");
    char message[128] = {};
    uint32_t code = checkNewFile(kName, path, message, sizeof message, false);
    if (code == 0)
        code = checkLocalHost(kName, host);
    if (code == 0)
        code = KRBN_FC_PRVDR_SaveFCPortNVMeBootParams(host, portHandle, path.c_str(), message, sizeof message);
    sendCommon(kName, code, message, sizeof message, response);
}

void KrbnFcPortApiImpl::setportnvmebootconfig(const Optional<std::string> &HostHandle,
                                              const Optional<std::string> &PhyPortHandle,
                                              const Optional<std::string> &FileName, ResponseWriter &response)
{
    static const char kName[] = "setportnvmebootconfig";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t host = hostHandleOf(HostHandle);
    const std::string path = fileNameOf(FileName, "FileName");
    char message[128] = {};
    uint32_t code = checkExistingFile(kName, path, message, sizeof message, false, "File not found !!");
    auto record = std::make_unique<NvmeBfsConfig>();
    memset(record.get(), 0, sizeof *record);
    if (code == 0 &&
        !KRBN_FC_PRVDR_SetFCPortNVMEBootParamsFromFile(host, portHandle, path.c_str(), record.get(), message,
                                                       sizeof message)) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Failed to get NVME BFS from XML File !!", kName, __LINE__);
        if (message[0] == '\0')
            put(message, sizeof message, "Failed to get NVME BFS from XML File !!");
        code = KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    if (code == 0) {
        // Mode 4 stays selected from the read of the flags to the entries.
        KrbnFcBootModeGuard mode;
        TSSR_FC_PORT_HBA_PARAM entry;
        code = hostAndPort(kName, host, portHandle, 0, KRBN_FC_PRVDR_BOOT_NVME, entry, message, sizeof message);
        // Every storage entry is checked before the first write.
        if (code == 0)
            code = KRBN_FC_PRVDR_CheckNVMeBootEntries(host, portHandle, record.get(), message, sizeof message - 1);
        if (code == 0) {
            entry.DisableBIOS = record->DisableBIOS;
            entry.EnableSelectiveLogin = record->EnableSelectiveLogin;
            entry.EnableSelectiveLUN = record->EnableSelectiveLUN;
            entry.ForceWorldLogin = record->ForceWorldLogin;
            entry.EnableFabricAssignBootLun = record->EnableFabricAssignBootLun;
            entry.NVMeEnable = record->NVMeEnable;
            code = KRBN_FC_PRVDR_SetPortHBAParameter(host, &entry, 0, message, sizeof message - 1,
                                                     KRBN_FC_PRVDR_BOOT_NVME);
            if (code != 0 && message[0] == '\0')
                put(message, sizeof message, "Operation Failed!! Failed to set the HBA  params !!");
        }
        if (code == 0)
            code = KRBN_FC_PRVDR_SetPortNVMeParamters(host, portHandle, record.get(), message, sizeof message - 1);
    }
    if (code == 0)
        code = successWithRebootCheck(message, sizeof message);
    sendCommon(kName, code, message, sizeof message, response);
}

} // namespace server::impl
