// Feature and NVRAM services of one adapter port: driver feature bits,
// option-ROM presence, lockdown, congestion profile and virtual lanes,
// online flash update support, the carrying of board configuration and
// BIOS defaults into a new image, PLDM package headers and the flash
// version in the transceiver memory.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "../flashimage/flashimage.h"
#include "core.h"
#include "nvram_image.h"
#include "read_scope.h"

namespace {

// NVRAM parameters of the congestion and virtual-lane features.
constexpr uint32_t kParamScmDisabled = 137;
constexpr uint32_t kParamProfileControl = 138;
constexpr uint32_t kParamProfilePolicy = 141;
constexpr uint32_t kParamVirtualLanes = 187;

constexpr uint32_t kNvramSize = 512;
constexpr uint32_t kNvramRegion = 1;
constexpr uint32_t kScmRequestSize = 24;

constexpr uint32_t kLockdownNotAll = 0x20000113u; // answered like success

uint32_t attr_bit(const CoreDevice *dev, int bit)
{
    if (dev == nullptr)
        return 0;
    return (dev->DeviceDriverProperty.DriverAttributes >> bit) & 1u;
}

// The port's NVRAM into a call's own image (the record's current image
// follows it).
SDStatus read_nvram(CoreDevice *dev, uint8_t (&image)[kNvramSize])
{
    return core_read_nvram_image(dev, CoreImage::Current, kNvramRegion, 0, image, kNvramSize);
}

uint32_t nvram_param(const CoreDevice *dev, const uint8_t (&image)[kNvramSize], uint32_t id)
{
    return SDGetVariableValue(dev->DeviceHandle, image, id);
}

uint32_t le32(const uint8_t *p) { return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

} // namespace

ZC_EXPORT uint32_t CoreIsDriverWithSanCongMgmtSupport(const CoreDevice *dev) { return attr_bit(dev, 23); }
ZC_EXPORT uint32_t CoreIsDriverWithLockdownSupport(const CoreDevice *dev) { return attr_bit(dev, 25); }
ZC_EXPORT uint32_t CoreIsDriverWithSanCongMgmtV2Support(const CoreDevice *dev) { return attr_bit(dev, 26); }

ZC_EXPORT uint32_t CoreIsDriverWithSanCongMgmtProfileSupport(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsDriverWithSanCongMgmtProfileSupport: Driver Attributes=0x%x",
                   dev->DeviceDriverProperty.DriverAttributes);
    return attr_bit(dev, 28);
}

ZC_EXPORT uint32_t CoreIsDriverWithDPortV2Support(const CoreDevice *dev) { return attr_bit(dev, 29); }
ZC_EXPORT uint32_t CoreIsDriverWithVirtualLaneSupport(const CoreDevice *dev) { return attr_bit(dev, 30); }
ZC_EXPORT uint32_t CoreIsDriverWithIOThrottlingSupport(const CoreDevice *dev) { return attr_bit(dev, 31); }

static uint32_t option_rom_bit(const CoreDevice *dev, uint32_t mask, const char *fn)
{
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Enter...", fn);
    uint32_t ret = dev != nullptr && (dev->DeviceNodeProperty.OptionRomFlags & mask) != 0 ? 1 : 0;
    CoreLogMessage(CORE_MSG_DEBUG, "%s: bRet=%d", fn, ret);
    return ret;
}

ZC_EXPORT uint32_t CoreIsBiosAvailableWithAdapter(const CoreDevice *dev)
{
    return option_rom_bit(dev, 0x8, "CoreIsBiosAvailableWithAdapter");
}

ZC_EXPORT uint32_t CoreIsEfiAvailableWithAdapter(const CoreDevice *dev)
{
    return option_rom_bit(dev, 0x2, "CoreIsEfiAvailableWithAdapter");
}

uint32_t core_fabric_connection_mode(const CoreDevice *dev, DevicePortProperty *port)
{
    uint32_t mode = 0;
    if (dev != nullptr && core_read_port_property(dev, port) == 0)
        mode = port->ScmFabricConnection;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSanCongMgmtFabricConnectionMode: SCM Fabric Connection Mode=0x%x", mode);
    return mode;
}

ZC_EXPORT uint32_t CoreGetSanCongMgmtFabricConnectionMode(const CoreDevice *dev)
{
    DevicePortProperty port;
    memset(&port, 0, sizeof(port));
    return core_fabric_connection_mode(dev, &port);
}

ZC_EXPORT uint32_t CoreGetAdapterLockDownState(CoreDevice *dev, SDLockdownState *state)
{
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterLockDownState: Enter..");
    uint32_t ret = 0;
    if (state == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterLockDownState: Invalid parameter");
        ret = CORE_FAIL;
    } else if (dev == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterLockDownState: Adapter not found (Invalid handle)!");
        ret = CORE_FAIL;
    } else if (CoreIsDriverWithLockdownSupport(dev) == 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterLockDownState: Driver not support lockdown feature!");
        ret = (uint32_t)-56;
    } else {
        SDStatus st = SDGetAdapterLockdownState(dev->DeviceHandle, 0, state);
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterLockDownState: SDGetAdapterLockdownState() return 0x%x (%s)", st,
                       SDGetErrorString(st));
        if (st != 0 && st != kLockdownNotAll) {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterLockDownState: Firmware not support lockdown feature!");
            ret = (uint32_t)-55;
        } else {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterLockDownState: Signature=0x%X", state->Signature);
            if (state->KZPFwLockdown == 0) {
                CoreLogMessage(CORE_MSG_DEBUG,
                               "CoreGetAdapterLockDownState: Risc/Mpi Fw not support lockdown feature!");
                return (uint32_t)-55;
            }
            uint32_t s = state->LockdownSupport;
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterLockDownState: LockdownSupport=0x%x", s);
            CoreLogMessage(CORE_MSG_DEBUG, (s & 1) ? "CoreGetAdapterLockDownState: LockdownSupport - Config disable on"
                                                   : "CoreGetAdapterLockDownState: LockdownSupport - Config disable off");
            CoreLogMessage(CORE_MSG_DEBUG, (s & 2)
                                               ? "CoreGetAdapterLockDownState: LockdownSupport - Fw Update disable on"
                                               : "CoreGetAdapterLockDownState: LockdownSupport - Fw update disabled off");
            CoreLogMessage(CORE_MSG_DEBUG, (s & 4) ? "CoreGetAdapterLockDownState: LockdownSupport - Mpi disable on"
                                                   : "CoreGetAdapterLockDownState: LockdownSupport - Mpi disable off");
        }
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterLockDownState: returns %d", (int32_t)ret);
    return ret;
}

ZC_EXPORT uint32_t CoreIsPLWTFeatureEnabled(CoreDevice *dev)
{
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLWTFeatureEnabled: Enter...");
    uint32_t on = 0;
    if (dev != nullptr && CoreGetKZPType(dev) >= 25) {
        uint8_t image[kNvramSize];
        SDStatus st = read_nvram(dev, image);
        if (st != 0)
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: SDGetNVRam() return 0x%x (%s)", st,
                           SDGetErrorString(st));
        else
            on = nvram_param(dev, image, kParamScmDisabled) == 0 ? 1 : 0;
    } else {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: Feature not supported with HBA!");
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLWTFeatureEnabled: PLWT Enabled=%d", on);
    return on;
}

ZC_EXPORT uint32_t CoreGetSCMRProfile(CoreDevice *dev, uint8_t *profile)
{
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: Enter...");
    if (dev == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: Return %d", -1);
        return CORE_FAIL;
    }
    if (CoreGetKZPType(dev) < 25) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: Feature not supported with HBA!");
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: Return %d", -58);
        return (uint32_t)-58;
    }
    uint32_t scm = CoreIsDriverWithSanCongMgmtSupport(dev);
    uint32_t scm2 = CoreIsDriverWithSanCongMgmtV2Support(dev);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile:Driver with SCM support=%d", scm);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: Driver with SCMR support=%d", scm2);
    uint8_t image[kNvramSize];
    SDStatus st = read_nvram(dev, image);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: SDGetNVRam() return 0x%x (%s)", st, SDGetErrorString(st));
        return CORE_FAIL;
    }
    uint32_t disabled = nvram_param(dev, image, kParamScmDisabled);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: Disable SCMR=%d", disabled);
    if (profile != nullptr)
        profile[0] = (uint8_t)disabled;
    if (CoreIsDriverWithSanCongMgmtProfileSupport(dev) == 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: Driver not supported!");
        return (scm != 0 || scm2 != 0) ? (uint32_t)-59 : CORE_FAIL;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: Reading current NVRAM settings...");
    uint32_t control = nvram_param(dev, image, kParamProfileControl);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: PLWT profile active=%d (0=driver, 1=NVRAM)", control);
    uint32_t policy = nvram_param(dev, image, kParamProfilePolicy);
    CoreLogMessage(CORE_MSG_DEBUG,
                   "CoreGetSCMRProfile: PLWT profile policy=%d (0=Monitor-Only, 1=Conservative, 2=Moderate, 3=Aggressive)",
                   policy);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: NVRAM read complete");

    uint8_t *req = static_cast<uint8_t *>(CoreZMalloc(kScmRequestSize));
    if (req == nullptr)
        return (uint32_t)-17;
    req[0] = 8;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: PLWT profile command=0x%x", req[0]);
    st = SDSendSCMMgmt(dev->DeviceHandle, 0, reinterpret_cast<SDScmCommand *>(req));
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: SDSendSCMMgmt() returns 0x%x (%s)", st, SDGetErrorString(st));
    uint32_t ret = CORE_FAIL;
    if (st == 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: PLWT profile control=%d (0=driver, 1=NVRAM)", req[1]);
        CoreLogMessage(
            CORE_MSG_DEBUG,
            "CoreGetSCMRProfile: PLWT profile policy=%d (0=Monitor-Only, 1=Conservative, 2=Moderate, 3=Aggressive)",
            req[2]);
        if (profile != nullptr) {
            profile[1] = req[1];
            profile[2] = req[2];
            ret = 0;
        }
    } else if (profile != nullptr) {
        profile[1] = (uint8_t)control;
        profile[2] = (uint8_t)policy;
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: PLWT profile control (From NVRAM)=%d", control);
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: PLWT profile policy (From NVRAM)=%d", policy);
    }
    CoreFree(req);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSCMRProfile: Return %d", (int32_t)ret);
    return ret;
}

ZC_EXPORT uint32_t CoreSetSCMRProfile(CoreDevice *dev, const uint8_t *profile)
{
    CoreLogMessage(CORE_MSG_DEBUG, "CoreSetSCMRProfile: Enter...");
    uint32_t ret = CORE_FAIL;
    if (dev == nullptr || profile == nullptr) {
        ret = CORE_FAIL;
    } else if (CoreGetKZPType(dev) < 25) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreSetSCMRProfile: Feature not supported with HBA!");
        ret = (uint32_t)-58;
    } else {
        uint8_t image[kNvramSize];
        SDStatus st = read_nvram(dev, image);
        if (st != 0) {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreSetSCMRProfile: SDGetNVRam() return 0x%x (%s)", st,
                           SDGetErrorString(st));
            ret = CORE_FAIL;
        } else if (CoreIsDriverWithSanCongMgmtProfileSupport(dev) == 0) {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreSetSCMRProfile: Driver not supported!");
            ret = (uint32_t)-59;
        } else {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreSetSCMRProfile: PLWT profile control=%d", profile[1]);
            CoreLogMessage(CORE_MSG_DEBUG, "CoreSetSCMRProfile: PLWT profile policy=%d", profile[2]);
            uint8_t *req = static_cast<uint8_t *>(CoreZMalloc(kScmRequestSize));
            if (req == nullptr)
                return (uint32_t)-17;
            req[0] = 4;
            req[1] = profile[1];
            req[2] = profile[2];
            st = SDSendSCMMgmt(dev->DeviceHandle, 0, reinterpret_cast<SDScmCommand *>(req));
            if (st != 0) {
                CoreLogMessage(CORE_MSG_DEBUG, "CoreSetSCMRProfile: SDSendSCMMgmt() returns 0x%x (&s)", st);
                ret = CORE_FAIL;
            } else {
                SDSetVariableValue(dev->DeviceHandle, image, kParamProfileControl, profile[1]);
                SDSetVariableValue(dev->DeviceHandle, image, kParamProfilePolicy, profile[2]);
                uint32_t rc = CoreUpdateNVRam(dev, image, kNvramSize, 1);
                core_set_nvram_image(dev, CoreImage::Current, image, kNvramSize);
                ret = (rc == 0 || rc == CORE_NVRAM_WRITTEN || rc == CORE_NVRAM_ACTIVATED) ? 0 : CORE_FAIL;
            }
            CoreFree(req);
        }
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreSetSCMRProfile: Return %d", (int32_t)ret);
    return ret;
}

ZC_EXPORT uint32_t CoreIsAdapterVirtualLaneEnabled(CoreDevice *dev)
{
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsAdapterVirtualLaneEnabled: Enter...");
    uint32_t on = 0;
    if (dev != nullptr && CoreGetKZPType(dev) == 27) {
        uint8_t image[kNvramSize];
        SDStatus st = read_nvram(dev, image);
        if (st != 0)
            CoreLogMessage(CORE_MSG_DEBUG, "CoreIsAdapterVirtualLaneEnabled: SDGetNVRam() returned 0x%x (%s)", st,
                           SDGetErrorString(st));
        else if (CoreIsValidNvram(dev, image, kNvramSize) != 0)
            on = nvram_param(dev, image, kParamVirtualLanes) & 0xFF;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsAdapterVirtualLaneEnabled: bIsVirtualLaneEnabled=%d", on);
    return on;
}

// Major and minor version of the access library's version text ("v1.03
// build66"): the first word, its letter dropped, split at the first dot.
void core_parse_api_version(const char *text, uint32_t *major, uint32_t *minor)
{
    char word[128] = {0};
    *major = *minor = 0;
    if (text == nullptr)
        return;
    size_t n = strcspn(text, " ");
    if (n >= sizeof(word))
        n = sizeof(word) - 1;
    memcpy(word, text, n);
    char *dot = strchr(word, '.');
    if (dot != nullptr)
        *dot = '\0';
    const char *maj = word[0] != '\0' ? word + 1 : word;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsOnlineFlashUpdateSupportedNLXAPI: after remove letter v :versionMajor %s\n",
                   maj);
    const char *min = dot != nullptr ? dot + 1 : "";
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsOnlineFlashUpdateSupportedNLXAPI: versionMinor %s\n", min);
    *major = (uint32_t)strtoul(maj, nullptr, 10);
    *minor = (uint32_t)strtoul(min, nullptr, 10);
}

uint32_t core_online_update_supported(const char *version, const char *os_type)
{
    uint32_t major = 0, minor = 0;
    core_parse_api_version(version, &major, &minor);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsOnlineFlashUpdateSupportedNLXAPI: versionMajor = %d , versionMinor = %d\n",
                   major, minor);
    bool ok;
    if (os_type != nullptr && strstr(os_type, "VMkernel") != nullptr)
        ok = major >= 2 || (major == 1 && minor > 2);
    else
        ok = major > 6 || (major == 6 && minor > 3);
    if (ok) {
        CoreLogMessage(CORE_MSG_DEBUG, "SecuredFlashUpdateEndProcess: SDOnlineActivateFlashUpdate NLXAPI supported!\n");
        return 1;
    }
    CoreLogMessage(CORE_MSG_DEBUG,
                   "SecuredFlashUpdateEndProcess: SDOnlineActivateFlashUpdate NLXAPI not supported! versionMajor = %d "
                   "versionMinor = %d  versionBuild = %d \n",
                   major, minor, 0);
    return 0;
}

ZC_EXPORT uint32_t CoreIsOnlineFlashUpdateSupportedNLXAPI(void)
{
    char *rec = static_cast<char *>(CoreZMalloc(460));
    if (rec == nullptr)
        return 0;
    OSSGetHostInformation(rec);
    char version[128] = {0};
    SDStatus st = SDGetVersion(version);
    version[127] = '\0';
    uint32_t ret = 0;
    if (version[0] == '\0')
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsOnlineFlashUpdateSupportedNLXAPI: SDGetVersion failed status = %lx\n",
                       (unsigned long)st);
    else
        ret = core_online_update_supported(version, rec + 64);
    CoreFree(rec);
    return ret;
}

// Board configuration record.
namespace {
constexpr uint32_t kFbcSignature = 0x28464243u;
constexpr uint32_t kFbcPollTime = 448;
constexpr uint32_t kFbcPollEnable = 449;
constexpr uint32_t kFbcPortBase = 818;
constexpr uint32_t kFbcPortStride = 960;
constexpr uint32_t kFbcFecOffset = 4;
// The record must reach the FEC byte of port 4.
constexpr uint32_t kFbcMinBytes = kFbcPortBase + 3 * kFbcPortStride + kFbcFecOffset + 1;

uint32_t fbc_bytes(const uint8_t *rec) { return le32(rec + 12) * 4u; }
} // namespace

ZC_EXPORT uint32_t CorePreserveFCBrdCfgData(CoreDevice *dev, uint8_t *cur, uint8_t *neu)
{
    static const char *fn = "CorePreserveFCBrdCfgData";
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Enter...", fn);
    if (dev == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: return %d", fn, -1);
        return CORE_FAIL;
    }
    if (CoreGetKZPType(dev) < 25) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Unsupported operation", fn);
        return CORE_FAIL;
    }
    uint16_t subvendor = dev->DeviceChipProperty.SubVendorId;
    uint16_t subsys = dev->DeviceChipProperty.SubSystemId;
    CoreLogMessage(CORE_MSG_DEBUG, "%s: subsysDeviceId=0x%X", fn, subsys);
    CoreLogMessage(CORE_MSG_DEBUG, "%s: subsysVendorId=0x%X", fn, subvendor);
    if (cur == nullptr)
        return CORE_FAIL;
    CoreLogMessage(CORE_MSG_DEBUG, "%s: HBA FBC Signature=0x%X", fn, le32(cur));
    CoreLogMessage(CORE_MSG_DEBUG, "%s: HBA FBC version %d.%d.%d.%d", fn, cur[7], cur[6], cur[5], cur[4]);
    CoreLogMessage(CORE_MSG_DEBUG, "%s: HBA FBC data length = 0x%X", fn, fbc_bytes(cur));
    if (neu == nullptr) {
        CoreFree(cur);
        return CORE_FAIL;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "%s: File FBC Signature=0x%X", fn, le32(neu));
    CoreLogMessage(CORE_MSG_DEBUG, "%s: File FBC version %d.%d.%d.%d", fn, neu[7], neu[6], neu[5], neu[4]);
    CoreLogMessage(CORE_MSG_DEBUG, "%s: File FBC data length = 0x%X", fn, fbc_bytes(neu));
    CoreLogMessage(CORE_MSG_DEBUG, "%s: File FBC Check sum = 0x%X", fn, le32(neu + 8));
    if (le32(neu) != kFbcSignature) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Signature not match!", fn);
        CoreLogMessage(CORE_MSG_DEBUG, "%s: return %d", fn, -1);
        return CORE_FAIL;
    }
    // Both records must hold every field written or read below.
    if (fbc_bytes(cur) < kFbcMinBytes || fbc_bytes(neu) < kFbcMinBytes) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Data length too short!", fn);
        CoreLogMessage(CORE_MSG_DEBUG, "%s: return %d", fn, -1);
        return CORE_FAIL;
    }

    CoreLogMessage(CORE_MSG_DEBUG, "%s: HBA SFP Temp Poll Time[0x%x]= 0x%X", fn, kFbcPollTime, cur[kFbcPollTime]);
    CoreLogMessage(CORE_MSG_DEBUG, "%s: File SFP Temp Poll Time[0x%x]= 0x%X", fn, kFbcPollTime, neu[kFbcPollTime]);
    neu[kFbcPollTime] = cur[kFbcPollTime];
    CoreLogMessage(CORE_MSG_DEBUG, "%s: HBA SFP Temp Poll Enable[0x%x]= 0x%X", fn, kFbcPollEnable, cur[kFbcPollEnable]);
    CoreLogMessage(CORE_MSG_DEBUG, "%s: File SFP Temp Poll Enable[0x%x]= 0x%X", fn, kFbcPollEnable,
                   neu[kFbcPollEnable]);
    neu[kFbcPollEnable] = (uint8_t)((neu[kFbcPollEnable] & ~1u) | (cur[kFbcPollEnable] & 1u));
    for (uint32_t p = 1; p <= 4; p++) {
        uint32_t at = kFbcPortBase + kFbcPortStride * (p - 1);
        CoreLogMessage(CORE_MSG_DEBUG, "%s: HBA Port %u BBCR[0x%x]= 0x%X", fn, p, at, cur[at]);
        CoreLogMessage(CORE_MSG_DEBUG, "%s: File Port %u BBCR[0x%x]= 0x%X", fn, p, at, neu[at]);
        neu[at] = cur[at];
    }
    for (uint32_t p = 1; p <= 4; p++) {
        uint32_t at = kFbcPortBase + kFbcPortStride * (p - 1);
        uint32_t fec = at + kFbcFecOffset;
        CoreLogMessage(CORE_MSG_DEBUG, "%s: HBA Port %u FEC[0x%x] = 0x%X", fn, p, fec, cur[fec]);
        CoreLogMessage(CORE_MSG_DEBUG, "%s: File Port %u FEC[0x%x] = 0x%X", fn, p, fec, neu[fec]);
        neu[fec] = (uint8_t)((neu[fec] & ~2u) | (cur[fec] & 2u));
        if (cur[fec] & 2u)
            neu[at] |= 0x80;
        else
            neu[at] &= 0x7F;
    }
    memset(neu + 8, 0, 4);
    neu[16] = (uint8_t)subvendor;
    neu[17] = (uint8_t)(subvendor >> 8);
    neu[18] = (uint8_t)subsys;
    neu[19] = (uint8_t)(subsys >> 8);
    uint32_t cks = CoreCalculateChecksum32(neu, fbc_bytes(neu), 8);
    CoreLogMessage(CORE_MSG_DEBUG, "%s: File FBC new checksum 0x%x", fn, cks);
    uint32_t ret = CoreValidateChecksum32(neu, fbc_bytes(neu));
    if (ret == 0)
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Checksum OK (%d).", fn, (int32_t)ret);
    else
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Checksum error (%d)!", fn, (int32_t)ret);
    CoreLogMessage(CORE_MSG_DEBUG, "%s: return %d", fn, (int32_t)ret);
    return ret;
}

// Finds the six-byte marker in buf[0, limit); -1 when absent.
static long find_marker(const uint8_t *buf, uint32_t limit, const char *marker)
{
    size_t m = strlen(marker);
    for (uint32_t i = 0; i + m <= limit; i++)
        if (memcmp(buf + i, marker, m) == 0)
            return (long)i;
    return -1;
}

ZC_EXPORT uint32_t CorePreserveKZPDefaults(CoreDevice *dev, const uint8_t *cur, uint32_t cur_len, uint8_t *neu,
                                           uint32_t neu_len)
{
    if (dev == nullptr || cur == nullptr || neu == nullptr || CoreGetKZPType(dev) < 12)
        return CORE_FAIL;
    constexpr uint32_t kDefaults = 512;
    bool first = true;
    uint32_t off = 0;
    for (;;) {
        // The ROM header and its PCI data structure must lie inside the image.
        if ((uint64_t)off + 26 > neu_len)
            return CORE_FAIL;
        const uint8_t *img = neu + off;
        uint32_t pcir = le16(img + 24);
        if ((uint64_t)off + pcir + 22 > neu_len)
            return CORE_FAIL;
        uint32_t code_type = img[pcir + 20];
        bool last = (img[pcir + 21] & 0x80) != 0;
        uint32_t step = (uint32_t)le16(img + pcir + 16) * 512u;
        if (code_type == 0) {
            uint32_t size = (uint32_t)img[2] * 512u;
            CoreLogMessage(CORE_MSG_DEBUG, first ? "initial BIOS Image size is %d.\n" : "next BIOS Image size is %d.\n",
                           size);
            if (size == 0 || (uint64_t)off + size > neu_len) {
                CoreLogMessage(CORE_MSG_ERROR,
                               first ? "Skipping initial image with length %d.\n" : "Skipping next image with length %d.\n",
                               size);
                return CORE_FAIL;
            }
            first = false;
            uint8_t *bios = neu + off;
            if (cur_len >= 34 && size >= 34 && memcmp(cur + 28, "SVID", 4) == 0 && memcmp(bios + 28, "SVID", 4) == 0)
                memcpy(bios + 32, cur + 32, 2);
            long mc = find_marker(cur, cur_len, "MEKZP ");
            long mn = find_marker(bios, size, "MEKZP ");
            if (mc >= 0 && mn >= 0) {
                // The defaults start at "KZP " and must fit both images.
                if ((uint64_t)mc + 2 + kDefaults > cur_len || (uint64_t)mn + 2 + kDefaults > size)
                    return CORE_FAIL;
                memcpy(bios + mn + 2, cur + mc + 2, kDefaults);
                uint8_t sum = 0;
                for (uint32_t i = 0; i + 1 < size; i++)
                    sum = (uint8_t)(sum + bios[i]);
                bios[size - 1] = (uint8_t)(0u - sum);
            }
        }
        if (last || step == 0)
            break;
        off += step;
    }
    return 0;
}

// PLDM firmware package headers.
namespace {
const char *const kPldmIds[] = {"F018878CCB7D49439800A02F059ACA02", "1244D2648D7D4718A030FC8A56587D5A"};

bool pldm_id(const uint8_t *image, char *hex)
{
    for (int i = 0; i < 16; i++)
        snprintf(hex + 2 * i, 3, "%02X", image[i]);
    for (const char *id : kPldmIds)
        if (strcasecmp(hex, id) == 0)
            return true;
    return false;
}
} // namespace

ZC_EXPORT uint32_t CoreGetPLDMFwImageHeaderSize(const uint8_t *image)
{
    CoreLogMessage(CORE_MSG_DEBUG, " Enter");
    uint32_t size = 0;
    if (image != nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetPLDMFwImageHeaderSize: PackageHeaderFormatRevision=0x%x (%d)", image[16],
                       image[16]);
        char hex[33];
        if (pldm_id(image, hex)) {
            size = le16(image + 17);
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetPLDMFwImageHeaderSize: PackageHeaderIdentifier=%s", hex);
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetPLDMFwImageHeaderSize: PackageHeaderSize=0x%x (%d)", size, size);
        }
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetPLDMFwImageHeaderSize: Return %d", size);
    return size;
}

ZC_EXPORT uint32_t CoreIsPLDMFwImage(const uint8_t *image)
{
    if (image == nullptr)
        return 0;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: Enter");
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: PackageHeaderFormatRevision=0x%x", image[16]);
    char hex[33];
    uint32_t ret = 0;
    if (pldm_id(image, hex)) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: PackageHeaderIdentifier=%s", hex);
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: PackageHeaderFormatRevision=0x%x", image[16]);
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: PackageHeaderFormatRevision=0x%x", image[16]);
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: PackageHeaderSize=0x%x", le16(image + 17));
        for (int i = 19; i < 32; i++)
            CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: PackageReleaseDateTime: %02x", image[i]);
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: ComponentBitmapBitLength=%d", le16(image + 32));
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: PackageVersionStringType=%d", image[34]);
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: PackageVersionStringLength=%d", image[35]);
        char ver[16] = {0};
        size_t n = image[35] < 15 ? image[35] : 15;
        memcpy(ver, image + 36, n);
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: PackageVersionStringVersion: %s", ver);
        ret = 1;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsPLDMFwImage: return %d", ret);
    return ret;
}

ZC_EXPORT uint32_t CoreUpdateVersionInI2cVpdOverAll(uint32_t handle, uint16_t, const char *version, const char *dfield,
                                                    uint32_t length)
{
    if (length != 20 || version == nullptr || version[0] == '\0')
        return 0;
    uint8_t buf[36];
    memset(buf, 0, sizeof(buf));
    snprintf(reinterpret_cast<char *>(buf), sizeof(buf), "V:%s,D:%s,A:Y,T:M", version, dfield ? dfield : "");
    SDStatus st = SDWriteSFPData(handle, 0, 0xA0, buf, sizeof(buf), 1030, 4096);
    CoreLogMessage(CORE_MSG_DEBUG, "SDWriteSFPData: update i2c Over ALL flashVersion retStatus = %x\n", st);
    if (st != 0)
        return st;
    uint8_t status = 0;
    st = SDReadSFPData(handle, 0, 0xE0, &status, 1, 0, 4097);
    CoreLogMessage(CORE_MSG_DEBUG, "SDReadSFPData: Read the status register:  0x%x retStatus = 0x%x\n", status, st);
    status &= (uint8_t)~0x10u;
    st = SDWriteSFPData(handle, 0, 0xE0, &status, 1, 1, 4097);
    CoreLogMessage(CORE_MSG_DEBUG, "SDWriteSFPData: Write the status register 0x%x retStatus = 0x%x\n", status, st);
    OSSSleep(1);
    status |= 0x10;
    st = SDWriteSFPData(handle, 0, 0xE0, &status, 1, 1, 4097);
    CoreLogMessage(CORE_MSG_DEBUG, "SDWriteSFPData: Write the status register 0x%x Final retStatus = 0x%x\n", status,
                   st);
    return st;
}

ZC_EXPORT uint32_t CoreHandleVersionInI2cVpdOverAll(uint32_t handle, uint32_t length, const char *version,
                                                    const char *dfield)
{
    return CoreUpdateVersionInI2cVpdOverAll(handle, 0, version, dfield, length);
}
