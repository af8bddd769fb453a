// The FCoE engine's link parameters: read from the engine's parameter
// block, changed by the user's options, written back through the five
// configuration requests and shown; and the priority pause mask helpers.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "../cli/cna_params.h"
#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../cli/xml_writers.h"
#include "../config/config.h"
#include "../core/reqfile.h"
#include "cna.h"
#include "cna_text.h"

uint32_t iUserMask[8] = {0};

namespace {

const uint32_t kBlockReach = 0xA3; // the block's last byte read, plus one
const uint32_t kFcoeBlock = 167;   // longer blocks carry the FCoE configuration

// What each option accepts; the preference a few of them need.
struct OptionRule {
    const char *name;
    int32_t lo, hi;
    const char *pref;
    uint32_t CorvoParams::*field;
};

const OptionRule kRules[CLI_CORVO_PARAMS] = {
    {"PortSelection", 0, 1, nullptr, &CorvoParams::PortSelection},
    {"PortType", 0, 1, nullptr, &CorvoParams::PortType},
    {"PauseType", 1, 2, nullptr, &CorvoParams::PauseType},
    {"COS", 0, 7, nullptr, &CorvoParams::FCoECOS},
    {"RetryCount", 0, 255, "node.corvo.params.retrycount.enable", &CorvoParams::RetryCount},
    {"FwUpdateTimeOut", 0, 65535, "node.corvo.params.updatefwtimeout.enable", &CorvoParams::FirmwareUpdateTimeOut},
    {"CorvoTimeOut", 0, 65535, "node.corvo.params.timeout.enable", &CorvoParams::CorvoTimeOut},
    {"PriorityPauseMask", 0, 255, nullptr, &CorvoParams::PriorityPauseMask},
    {"FCoEConfig", 0, 1, nullptr, &CorvoParams::FCoEConfig},
    {"FCoEConfigMin", 0, 1, nullptr, &CorvoParams::FCoEConfigMin},
    {"FCoEConfigMax", 0, 1, nullptr, &CorvoParams::FCoEConfigMax},
    {"FCoEConfigEnable", 0, 0, nullptr, &CorvoParams::FCoEConfigEnable},
    {"FCMap", 0, 0, nullptr, nullptr},
};
const uint32_t kEnableRow = 11, kMapRow = 12;

bool pref_set(const char *key) { return key != nullptr && WEXOPreferenceGetKeyValue(key, 0) != 0; }

// The user's value of an option (by name), -1 when not given.
int32_t user_value(const char *name)
{
    for (const UserCorvoParamEntry &e : User_CorvoParam_Entry)
        if (strcasecmp(e.Name, name) == 0)
            return e.Value;
    return -1;
}

uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

// The engine port the request goes through: the device for port 0, the
// adapter's other port for port 1, none for another value.
bool engine_port(CoreDevice *dev, uint32_t port, CoreDevice **target)
{
    *target = dev;
    if (port == 1)
        *target = FindAdapterPortMultiPortHBA(dev);
    else if (port != 0)
        *target = nullptr;
    return port != 1 || *target != nullptr;
}

// Asks the engine for its parameter block; the status record's answer, or
// null when the query failed.
CorvoMgtRecord *read_block(CoreDevice *target, CorvoMgtRecord *rec, uint32_t instance)
{
    memset(&rec->CorvoManageInfo, 0, sizeof rec->CorvoManageInfo);
    rec->iAdapter = target != nullptr ? target->DeviceInstance : instance;
    rec->iParam = CORVO_CMD_MANAGE;
    rec->CorvoManageInfo.Operation = CORVO_OP_GET_INFO;
    rec->CorvoManageInfo.info_param.InfoDataType = CORVO_INFO_PARAMS;
    CorvoManage(target, rec);
    CorvoMgtRecord *st = GetCorvoMgtStatus();
    return st != nullptr && st->Status == 0 ? st : nullptr;
}

} // namespace

ZC_EXPORT uint32_t UpdateCorvoLocalParams(const uint8_t *b, CorvoParams *p, uint32_t port)
{
    p->PortSelection = port;
    if (port == 0) {
        p->FCoECOS = b[0x04];
        p->PauseType = b[0x06];
        if (p->PauseType == 2)
            p->PriorityPauseMask = b[0x08];
        p->PortType = b[0x0C];
    } else {
        p->FCoECOS = b[0x05];
        p->PauseType = b[0x07];
        p->PriorityPauseMask = b[0x09];
        p->PortType = b[0x10];
    }
    setBitMask(p->PriorityPauseMask);
    p->RetryCount = b[0x9C];
    p->FirmwareUpdateTimeOut = le16(b + 0x98);
    p->CorvoTimeOut = le16(b + 0x94);
    p->FCoEConfig = b[0xA0];
    p->FCoEConfigMax = b[0xA1];
    p->FCoEConfigMin = b[0xA2];
    p->FCoEConfigEnable = p->FCoEConfigMin != 0 || p->FCoEConfigMax != 0 ? 1 : 0;
    p->FCMap[0] = b[0x9F];
    p->FCMap[1] = b[0x9E];
    p->FCMap[2] = b[0x9D];
    if (p->FCMap[0] == 0 && p->FCMap[1] == 0 && p->FCMap[2] == 0) {
        p->FCMap[0] = 0x0E;
        p->FCMap[1] = 0xFC;
        p->FCMap[2] = 0x00;
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateCorvoLocalParams: Reversed to default FC Map %02x:%02x:%02x",
                       p->FCMap[0], p->FCMap[1], p->FCMap[2]);
    }
    return 0;
}

ZC_EXPORT uint32_t GetCorvoParams(CoreDevice *dev, CorvoParams *params, uint32_t port)
{
    if (dev == nullptr)
        return CORVO_ST_NO_DEVICE;
    CoreDevice *target = nullptr;
    if (!engine_port(dev, port, &target))
        return CORVO_ST_NO_DEVICE;
    CorvoMgtRecord *rec = static_cast<CorvoMgtRecord *>(CoreZMalloc(sizeof(CorvoMgtRecord)));
    if (rec == nullptr)
        return CORVO_ST_NO_MEMORY;
    // A missing status record is a failed read as well.
    CorvoMgtRecord *st = read_block(target, rec, dev->DeviceInstance);
    CoreFree(rec);
    if (st == nullptr)
        return 1105;
    uint32_t n = st->CorvoManageInfo.TotalByteCount;
    if (n > CORVO_INFO_SIZE)
        n = CORVO_INFO_SIZE;
    // A short answer reads as zeros past its end.
    uint8_t *block = static_cast<uint8_t *>(CoreZMalloc(n > kBlockReach ? n : kBlockReach));
    if (block == nullptr)
        return CORVO_ST_NO_MEMORY;
    memcpy(block, st->CorvoManageInfo.Data, n);
    UpdateCorvoLocalParams(block, params, port);
    CoreFree(block);
    return 0;
}

ZC_EXPORT uint32_t UpdateUserCorvoParamsConfig(CoreDevice *dev, CorvoParams *params, int32_t count)
{
    if (dev == nullptr || params == nullptr)
        return 0;
    for (int32_t i = 0; i < count && i < CLI_CORVO_PARAMS; i++) {
        const OptionRule &r = kRules[i];
        int32_t v = user_value(r.name);
        if (v == -1 || i == (int32_t)kEnableRow)
            continue;
        if (i == (int32_t)kMapRow) {
            memcpy(params->FCMap, g_CorvoFCMap, sizeof params->FCMap);
            continue;
        }
        if (v < r.lo || v > r.hi) {
            cfg_show_failure(cfg_format("Invalid FCoE parameter settings (%s=%d) (HBA %u - %s)!", r.name, v,
                                        dev->DeviceInstance, cna_label(dev).c_str())
                                 .c_str());
            return 1129;
        }
        if (r.pref != nullptr && !pref_set(r.pref)) {
            cfg_show_failure(cfg_format("Unsupported FCoE parameter settings (%s=%d) (HBA %u - %s)!", r.name, v,
                                        dev->DeviceInstance, cna_label(dev).c_str())
                                 .c_str());
            return 1130;
        }
        params->*r.field = (uint32_t)v;
    }
    return 0;
}

ZC_EXPORT uint32_t UpdateCorvoParams(CoreDevice *dev, CorvoParams *params, uint32_t port)
{
    if (dev == nullptr)
        return CORVO_ST_NO_DEVICE;
    CoreDevice *target = nullptr;
    if (!engine_port(dev, port, &target))
        return CORVO_ST_NO_DEVICE;
    CorvoMgtRecord *rec = static_cast<CorvoMgtRecord *>(CoreZMalloc(sizeof(CorvoMgtRecord)));
    if (rec == nullptr)
        return CORVO_ST_NO_MEMORY;
    uint32_t rc = 1105;
    CorvoMgtRecord *st = read_block(target, rec, dev->DeviceInstance);
    if (st != nullptr && st->CorvoManageInfo.TotalByteCount != 0) {
        params->FCoEConfigEnable = st->CorvoManageInfo.TotalByteCount > kFcoeBlock ? 1 : 0;
        memset(&rec->CorvoManageInfo, 0, sizeof rec->CorvoManageInfo);
        rec->CorvoManageInfo.Operation = CORVO_OP_SET_PARAMS;
        CorvoConfigParams &c = rec->CorvoManageInfo.CorvoConfig;
        c.ConfigParamCode = 2;
        c.ConfigParamData0 = (params->PortType & 0xFF) | (params->PauseType & 0xFF) << 8 |
                             (params->FCoECOS & 0xFF) << 16 | (params->RetryCount & 0xFF) << 24;
        c.ConfigParamData1 = (params->FirmwareUpdateTimeOut & 0xFFFF) | (params->CorvoTimeOut & 0xFFFF) << 16;
        c.PauseFcoeWord = params->PriorityPauseMask;
        if (params->FCoEConfigEnable != 0)
            c.PauseFcoeWord = (params->PriorityPauseMask & 0xFF) | (params->FCoEConfig & 0xFF) << 16 | 0x1000000;
        memcpy(c.FCMap, params->FCMap, sizeof c.FCMap);
        CorvoManage_V2(target, rec, params);
        st = GetCorvoMgtStatus();
        if (st == nullptr || st->Status != 0) {
            WEXOLogMessage(CORE_MSG_ERROR, "UpdateCorvoParams: Save config failed 0x%x (%s)",
                           st != nullptr ? st->Status : CORVO_ST_NO_MEMORY, st != nullptr ? st->Message : "");
            rc = 1106;
        } else {
            // The new settings are read back from the port that took them.
            rc = read_block(target, rec, dev->DeviceInstance) != nullptr ? 0 : 1105;
        }
    }
    CoreFree(rec);
    return rc;
}

ZC_EXPORT uint32_t SetCorvoParameters(CoreDevice *dev, uint32_t port)
{
    if (dev == nullptr) {
        cfg_show_failure("Unable to find the specified FCoE engine!");
        return 1109;
    }
    std::string model = cna_label(dev);
    uint16_t chip = 0;
    if (isAdapterSupported(dev, &chip) == 0) {
        cfg_show_failure(
            cfg_format("Selected FCoE engine is unsupported (HBA %u - %s)!", dev->DeviceInstance, model.c_str()).c_str());
        return 1110;
    }
    CorvoParams params{};
    if (GetCorvoParams(dev, &params, port) != 0) {
        cfg_show_failure(cfg_format("Error getting parameter settings of selected FCoE engine (HBA %u - %s)!",
                                    dev->DeviceInstance, model.c_str())
                             .c_str());
        return 1105;
    }
    uint32_t rc = UpdateUserCorvoParamsConfig(dev, &params, CLI_CORVO_PARAMS);
    if (rc != 0)
        return rc;
    if (UpdateCorvoParams(dev, &params, port) != 0) {
        cfg_show_failure(cfg_format("Unable to save new settings on selected FCoE engine (HBA %u - %s)!",
                                    dev->DeviceInstance, model.c_str())
                             .c_str());
        return 1106;
    }
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
    else
        cna_print(cfg_format("Parameter settings have been saved to the FCoE device (Instance %u - %s).",
                             dev->DeviceInstance, model.c_str()));
    return 0;
}

ZC_EXPORT uint32_t PrintCorvoParams(CoreDevice *dev, CorvoParams *p, uint32_t port)
{
    if (dev == nullptr || p == nullptr)
        return CORVO_ST_NO_DEVICE;
    cna_dashes(54);
    cna_print(cfg_format("FCoE Parameters Port %d", (int32_t)port));
    cna_dashes(54);
    std::string host;
    uint32_t rc = cna_host_name(&host);
    cna_print(cna_field("Host Name", host));
    cna_print(cna_field("HBA Instance", std::to_string(dev->DeviceInstance)));
    cna_print(cna_field("HBA Model", cna_label(dev)));
    cna_print(cna_field("HBA Description", cna_description(dev)));
    cna_print(cna_field("Port Type", p->PortType == 0 ? "Access" : p->PortType == 1 ? "Trunk" : "Unknown"));
    if (p->PauseType == 1) {
        cna_print(cna_field("Pause Type", "Standard Pause"));
    } else if (p->PauseType == 2) {
        cna_print(cna_field("Pause Type", "Priority Flow Control"));
        setBitMask(p->PriorityPauseMask);
        std::string items;
        for (int i = 0; i < 8; i++)
            items += cfg_format(iUserMask[i] == 1 ? "%d[x] " : "%d[ ] ", i);
        cna_print(cna_field("Priority Pause Mask", items));
    } else {
        cna_print(cna_field("Pause Type", "Unknown"));
    }
    bool t11 = (p->FCoEConfigMin != 0 || p->FCoEConfigMax != 0) && p->FCoEConfig != 0;
    cna_print(cna_field("FCoE Config", t11 ? "T11 Rev 0 Frame Format" : "Pre-T11 Frame Format"));
    if (pref_set("node.corvo.params.fcmap.enable"))
        cna_print(cna_field("FC MAP", cfg_format("%02x:%02x:%02x", p->FCMap[0], p->FCMap[1], p->FCMap[2])));
    cna_print(cna_field("FCoE COS", std::to_string(p->FCoECOS)));
    if (pref_set(kRules[4].pref))
        cna_print(cna_field("Retry Count", std::to_string(p->RetryCount)));
    if (pref_set(kRules[5].pref))
        cna_print(cna_field("Firmware Update Timeout (100ms)", std::to_string(p->FirmwareUpdateTimeOut)));
    if (pref_set(kRules[6].pref))
        cna_print(cna_field("FCoE Engine Timeout (100ms)", std::to_string(p->CorvoTimeOut)));
    return rc;
}

ZC_EXPORT uint32_t DisplayCorvoParameters(CoreDevice *dev, uint32_t port)
{
    if (dev == nullptr) {
        cfg_show_failure("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    std::string model = cna_label(dev);
    if (isFCOeHBA(dev) == 0) {
        cfg_show_failure(
            cfg_format("Selected port is not a FCoE engine  (HBA %u - %s)!", dev->DeviceInstance, model.c_str()).c_str());
        return 0;
    }
    CorvoParams *p = static_cast<CorvoParams *>(CoreZMalloc(sizeof(CorvoParams)));
    if (p == nullptr) {
        cfg_show_failure("Unable to allocate memory for temporary buffer!");
        return CORVO_ST_NO_MEMORY;
    }
    uint32_t rc = GetCorvoParams(dev, p, port);
    if (rc != 0)
        cfg_show_failure(cfg_format("Error getting parameter settings of selected FCoE engine (HBA %u - %s)!",
                                    dev->DeviceInstance, model.c_str())
                             .c_str());
    else if (bXmlOutPut != 0)
        XML_EmitCorvoParametersSettingInfo(dev, p, port, 1, 1);
    else
        rc = PrintCorvoParams(dev, p, port);
    CoreFree(p);
    return rc;
}

ZC_EXPORT uint32_t IsCorvoConfigChanged(CoreDevice *dev, const CorvoParams *params)
{
    if (dev == nullptr || params == nullptr)
        return 0;
    for (uint32_t i = 1; i < CLI_CORVO_PARAMS; i++) {
        int32_t v = user_value(kRules[i].name);
        if (v == -1)
            continue;
        if (i == kMapRow || (uint32_t)v != params->*kRules[i].field)
            return 1;
    }
    return 0;
}

ZC_EXPORT void CopyBitMask(const uint32_t *flags)
{
    for (int i = 0; i < 8; i++)
        iUserMask[i] = flags[i];
}

ZC_EXPORT uint32_t setBitMask(uint32_t mask)
{
    for (uint32_t i = 0; i < 8; i++)
        iUserMask[i] = findbit(mask & 0xFF, i, 0) == 1 ? 1 : 0;
    return mask;
}

ZC_EXPORT uint32_t getBitMask(void)
{
    uint32_t mask = 0;
    for (int i = 0; i < 8; i++)
        if (iUserMask[i] == 1)
            mask |= 1u << i;
    WEXOLogMessage(CORE_MSG_DEBUG, "getBitMask: mask=%u (0x%x)", mask, mask);
    return mask;
}

ZC_EXPORT int32_t GetCorvoPauseBitMask(char *text)
{
    if (text == nullptr)
        return -1;
    uint32_t flags[8] = {0};
    char *save = nullptr;
    int n = 0;
    for (char *piece = strtok_r(text, "=,\n\r\t", &save); piece != nullptr;
         piece = strtok_r(nullptr, "=,\n\r\t", &save), n++) {
        char *end = nullptr;
        long v = strtol(piece, &end, 10);
        if (end == piece || *end != '\0' || v < 0 || v > 7) {
            if (n > 0)
                WEXOLogMessage(CORE_MSG_DEBUG, "GetCorvoPauseBitMask: returns -1");
            return -1;
        }
        flags[v] = 1;
    }
    CopyBitMask(flags);
    return 0;
}

ZC_EXPORT uint32_t corvoSwap(uint32_t value) { return __builtin_bswap32(value); }

ZC_EXPORT uint32_t FillBuffer(const char *path, uint8_t *buffer, uint32_t size)
{
    FILE *f = path != nullptr ? core_open_request_file(path) : nullptr;
    if (f == nullptr)
        return 1;
    uint32_t n = 0;
    if (getFileSize(path, &n) != 0)
        n = 0;
    uint8_t *all = static_cast<uint8_t *>(CoreZMalloc(n != 0 ? n : 1));
    if (all == nullptr) {
        WEXOLogMessage(CORE_MSG_ERROR, "Unable to allocate buffer memory!");
        fclose(f);
        return CORVO_ST_NO_MEMORY;
    }
    size_t got = fread(all, 1, n, f);
    if (buffer != nullptr)
        memcpy(buffer, all, got < size ? got : size);
    CoreFree(all);
    fclose(f);
    return 0;
}
