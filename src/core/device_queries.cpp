// Per-device adapter queries: a port's property read into a request's own
// copy, the target beacon round, a port's PCI property and private
// statistics, the RDP and LCB link services to the fabric port, the LUN
// QoS settings of targets and their flash image, and the secure state of
// remote ports.
#include "core.h"
#include "read_scope.h"

namespace {

constexpr uint32_t kNoMemory = 0xFFFFFFEFu;  // -17
constexpr uint32_t kReadFailed = 0xFFFFFFEEu; // -18
constexpr uint32_t kWriteFailed = 0xFFFFFFEDu; // -19
constexpr uint32_t kNoLunQos = 0xFFFFFFCCu;   // -52

constexpr uint8_t kElsRdp = 0x18, kElsLcb = 0x81;
constexpr uint32_t kRdpResponse = 508, kLcbResponse = 8;
constexpr uint32_t kFabricPortId = 0xFFFFFE;

constexpr uint32_t kPrivStatsBlock = 512;

constexpr uint32_t kLunQosRegion = 0x20000;
constexpr uint32_t kLunQosHeader = 16;
constexpr uint32_t kLunQosSlot = sizeof(SDLunQos);
constexpr uint32_t kLunQosMaxTargets = (kLunQosRegion - kLunQosHeader) / kLunQosSlot;

constexpr uint32_t kSecureFirst = 40, kSecureEntry = 72;
// The list can grow between the two calls; a few rounds are enough.
constexpr int kSecureTries = 4;

void trace_lines(const char *fn, const uint8_t *buf, uint32_t len)
{
    for (uint32_t i = 0; i + 8 <= len; i += 8)
        CoreLogMessage(CORE_MSG_DEBUG, "%s: %04x: %02x %02x %02x %02x - %02x %02x %02x %02x", fn, i, buf[i], buf[i + 1],
                       buf[i + 2], buf[i + 3], buf[i + 4], buf[i + 5], buf[i + 6], buf[i + 7]);
}

// Sends one link service to the fabric port and hands the answer back.
uint32_t send_els(const char *fn, const CoreDevice *dev, uint8_t code, const uint8_t *req, uint32_t req_len,
                  uint32_t room, uint8_t **resp, uint32_t *len)
{
    uint8_t *rbuf = static_cast<uint8_t *>(CoreZMalloc(room));
    if (rbuf == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    FcAddress dest;
    memset(&dest, 0, sizeof(dest));
    dest.AddressType = 3;
    dest.Name[0] = (uint8_t)(kFabricPortId >> 16);
    dest.Name[1] = (uint8_t)(kFabricPortId >> 8);
    dest.Name[2] = (uint8_t)kFabricPortId;
    uint32_t rlen = room;
    uint32_t st = SDSendElsPassThru(dev->DeviceHandle, 0, &dest, req, req_len, rbuf, &rlen, code);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: SDSendElsPassThru failed (0x%x) (%s)", fn, st, SDGetErrorString(st));
        CoreFree(rbuf);
        return st;
    }
    if (rlen > room)
        rlen = room;
    trace_lines(fn, rbuf, rlen);
    if (*resp == nullptr) {
        *resp = static_cast<uint8_t *>(CoreZMalloc(rlen != 0 ? rlen : 1));
        if (*resp == nullptr) {
            CoreFree(rbuf);
            return SD_ERR_OUT_OF_MEMORY;
        }
    }
    memcpy(*resp, rbuf, rlen);
    *len = rlen;
    CoreFree(rbuf);
    return 0;
}

uint32_t lun_qos_start(uint32_t kind, uint32_t p)
{
    if (kind == 24)
        return p == 2 ? 0xFE0000 : 0xFC0000;
    if (kind == 25)
        return p >= 2 && p <= 4 ? 0x420000 + p * 0x20000 : 0x440000;
    return p >= 1 && p <= 4 ? 0xCE0000 + p * 0x20000 : 0xCE0000;
}

void put16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

} // namespace

SDStatus core_read_port_property(const CoreDevice *dev, DevicePortProperty *port)
{
    DevicePortProperty fresh;
    memset(&fresh, 0, sizeof(fresh));
    SDStatus st = SDGetHbaDevicePortProperty(dev->DeviceHandle, 0, &fresh);
    if (st == 0)
        *port = fresh;
    return st;
}

ZC_EXPORT uint32_t CoreHandleTargetBeacon(void)
{
    uint32_t status = 0;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next) {
            char key[256];
            CoreBuildTargetBeaconKey(key, d->DeviceInstance, t->DiscTargetProperty.WWPN);
            uint32_t state = t->TargetBeaconState;
            if (CoreGetTargetBeaconState(key, &state) != 0)
                CoreLogMessage(CORE_MSG_ERROR, "CoreHandleTargetBeacon: Unable to read persist target beacon");
            else
                t->TargetBeaconState = state;
            if (t->TargetBeaconState != 1)
                continue;
            status = 0;
            for (int i = 0; i < 3; i++) {
                FcAddress addr;
                memset(&addr, 0, sizeof(addr));
                addr.AddressType = SD_ADDRESS_WWPN;
                memcpy(addr.Name, t->DiscTargetProperty.WWPN, 8);
                addr.Lun = t->TargetLastLun;
                uint8_t data[36] = {0};
                uint8_t sense[80] = {0};
                status = SDSendScsiInquiryCmdFC(d->DeviceHandle, &addr, data, sizeof(data), sense, sizeof(sense));
                if (status != 0) {
                    CoreLogMessage(CORE_MSG_ERROR, "CoreHandleTargetBeacon: Error retrieving SCSI inquiry data");
                    break;
                }
            }
        }
    }
    return status;
}

ZC_EXPORT uint32_t CoreGetAdapterPCIProperty(const CoreDevice *dev, CorePciProperty *out)
{
    if (dev == nullptr)
        return CORE_FAIL;
    DeviceChipProperty chip;
    memset(&chip, 0, sizeof(chip));
    uint32_t st = SDGetHbaDeviceChipProperty(dev->DeviceHandle, &chip);
    if (st != 0)
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterPCIProperty: SDGetHbaDeviceChipProperty failed (0x%x) (%s)", st,
                       SDGetErrorString(st));
    if (out == nullptr)
        return st;
    const DeviceChipProperty &c = dev->DeviceChipProperty;
    uint16_t fn = c.PciDevFn & 0x7;
    out->DeviceId = c.DeviceId;
    out->ChipRevision = c.ChipRevision;
    out->PortClass = (fn & 0x5) != 0 && fn != 6 ? 2 : 1;
    out->PciDevice = (c.PciDevFn >> 3) & 0x1F;
    out->PciBus = c.PciBus;
    out->PciFunction = fn;
    return 0;
}

ZC_EXPORT uint32_t CoreGetAdapterFwPrivateStatsData(const CoreDevice *dev, uint32_t *out, uint32_t)
{
    if (dev == nullptr || CoreGetKZPType(dev) < 25 || out == nullptr)
        return CORE_FAIL;
    uint8_t *block = static_cast<uint8_t *>(CoreZMalloc(kPrivStatsBlock));
    if (block == nullptr)
        return kNoMemory;
    uint32_t st = SDGetPrivStats(dev->DeviceHandle, 0, block, kPrivStatsBlock);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterFwPrivateStatsData: SDGetPrivStats failed (0x%x) (%s)", st,
                       SDGetErrorString(st));
        CoreFree(block);
        return CORE_FAIL;
    }
    memcpy(out, block, CORE_PRIV_STATS_WORDS * 4);
    CoreFree(block);
    return 0;
}

ZC_EXPORT uint32_t CoreELSendRDP(const CoreDevice *dev, uint8_t **resp, uint32_t *len, void *)
{
    if (dev == nullptr || resp == nullptr || len == nullptr)
        return SD_ERR_UNKNOWN;
    DevicePortProperty port;
    memset(&port, 0, sizeof(port));
    uint32_t st = SDGetHbaDevicePortProperty(dev->DeviceHandle, 0, &port);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreELSendRDP: SDGetHbaDevicePortProperty failed (0x%x) (%s)", st,
                       SDGetErrorString(st));
        return st;
    }
    uint8_t req[16] = {0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00};
    memcpy(req + 13, port.PortId, 3);
    return send_els("CoreELSendRDP", dev, kElsRdp, req, sizeof(req), kRdpResponse, resp, len);
}

ZC_EXPORT uint32_t CoreELSendLCB(const CoreDevice *dev, const CoreLcbParams *params, uint8_t **resp, uint32_t *len)
{
    if (dev == nullptr || params == nullptr || resp == nullptr || len == nullptr)
        return SD_ERR_UNKNOWN;
    uint8_t req[8] = {0};
    req[0] = params->Command;
    req[3] = params->Capability;
    req[4] = params->Status;
    req[5] = params->Frequency;
    req[6] = (uint8_t)(params->Duration >> 8);
    req[7] = (uint8_t)params->Duration;
    return send_els("CoreELSendLCB", dev, kElsLcb, req, sizeof(req), kLcbResponse, resp, len);
}

ZC_EXPORT uint32_t CoreIsLunQoSEnable(const CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    uint8_t enabled = 0;
    uint32_t st = SDGetLunQosEnable(dev->DeviceHandle, 0, &enabled);
    if (st != 0 || enabled == 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsLunQoSEnable: SmartSan QoS is not supported!");
        return kNoLunQos;
    }
    return 0;
}

ZC_EXPORT uint32_t CoreGetTargetLunQoSData(const CoreDevice *dev, SDLunQos *rec)
{
    if (dev == nullptr)
        return CORE_FAIL;
    uint32_t st = CoreIsLunQoSEnable(dev);
    if (st != 0 || rec == nullptr)
        return st;
    SDLunQos *cur = static_cast<SDLunQos *>(CoreZMalloc(sizeof(SDLunQos)));
    if (cur == nullptr)
        return kNoMemory;
    memcpy(cur->wwpn, rec->wwpn, 8);
    st = SDGetLunQos(dev->DeviceHandle, 0, cur);
    if (st == 0 && memcmp(cur->wwpn, rec->wwpn, 8) == 0)
        memcpy(rec->qos, cur->qos, sizeof(rec->qos));
    CoreFree(cur);
    return st;
}

ZC_EXPORT uint32_t CoreSetTargetLunQoSConfig(const CoreDevice *dev, const SDLunQos *rec)
{
    if (dev == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreSetTargetLunQoSConfig: Adapter not found!");
        return CORE_FAIL;
    }
    uint32_t st = CoreIsLunQoSEnable(dev);
    if (st != 0 || rec == nullptr)
        return st;
    SDLunQos *cur = static_cast<SDLunQos *>(CoreZMalloc(sizeof(SDLunQos)));
    if (cur == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreSetTargetLunQoSConfig: Unable to allocate memory!");
        return kNoMemory;
    }
    memcpy(cur->wwpn, rec->wwpn, 8);
    st = SDGetLunQos(dev->DeviceHandle, 0, cur);
    if (st == 0 && memcmp(cur->wwpn, rec->wwpn, 8) == 0) {
        memcpy(cur->qos, rec->qos, sizeof(cur->qos));
        st = SDSetLunQos(dev->DeviceHandle, 0, cur);
    }
    CoreFree(cur);
    return st;
}

ZC_EXPORT uint32_t CoreSaveTargetLunQoSConfig(const CoreDevice *dev, uint32_t port)
{
    if (dev == nullptr)
        return CORE_FAIL;
    uint32_t st = CoreIsLunQoSEnable(dev);
    if (st != 0)
        return st;
    // The image has room for this many targets; a larger set is not saved
    // rather than saved in part.
    if (dev->TargetCount > kLunQosMaxTargets) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreSaveTargetLunQoSConfig: %u targets do not fit the image",
                       dev->TargetCount);
        return CORE_FAIL;
    }
    uint32_t start = lun_qos_start(CoreGetKZPType(dev), port);
    uint8_t *image = static_cast<uint8_t *>(CoreZMalloc(kLunQosRegion));
    if (image == nullptr)
        return kNoMemory;
    st = SDGetOptionRomOffset(dev->DeviceHandle, 0, image, start, kLunQosRegion);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreSaveTargetLunQoSConfig: reading region 0x%x failed (0x%x) (%s)", start, st,
                       SDGetErrorString(st));
        CoreFree(image);
        return kReadFailed;
    }
    // Always rebuilt from the targets, never merged with the flash.
    memset(image, 0, kLunQosRegion);
    put16(image, 1);
    put16(image + 8, (uint16_t)dev->TargetCount);
    uint32_t offset = kLunQosHeader;
    for (const CoreTarget *t = dev->TargetHead; t != nullptr && offset + kLunQosSlot <= kLunQosRegion;
         t = t->Next, offset += kLunQosSlot) {
        if (t->LunCount == 0)
            continue;
        SDLunQos *rec = static_cast<SDLunQos *>(CoreZMalloc(sizeof(SDLunQos)));
        if (rec == nullptr) {
            CoreFree(image);
            return kNoMemory;
        }
        memcpy(rec->wwpn, t->DiscTargetProperty.WWPN, 8);
        if (SDGetLunQos(dev->DeviceHandle, 0, rec) == 0)
            memcpy(image + offset, rec, kLunQosSlot);
        CoreFree(rec);
    }
    uint32_t length = offset;
    memcpy(image + 4, &length, 4); // little-endian host
    uint16_t sum = 0;
    for (uint32_t i = 0; i + 1 < length; i += 2)
        sum = (uint16_t)(sum + (image[i] | image[i + 1] << 8));
    put16(image + 2, (uint16_t)(0 - sum));
    st = SDUpdateOptionRomOffset(dev->DeviceHandle, 0, image, start, kLunQosRegion);
    core_scope_forget();
    CoreFree(image);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreSaveTargetLunQoSConfig: writing region 0x%x failed (0x%x) (%s)", start, st,
                       SDGetErrorString(st));
        return kWriteFailed;
    }
    return 0;
}

ZC_EXPORT void CorePrintSecurePortInfo(const uint8_t *list)
{
    if (list == nullptr)
        return;
    for (uint32_t i = 0; i < list[0]; i++) {
        const uint8_t *e = list + kSecureFirst + i * kSecureEntry;
        CoreLogMessage(CORE_MSG_DEBUG,
                       "CorePrintSecurePortInfo: port id %02x%02x%02x port name %02x%02x%02x%02x%02x%02x%02x%02x "
                       "type %u state %u auth %u version %u",
                       e[0], e[1], e[2], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12], e[13], e[14], e[15]);
    }
}

ZC_EXPORT uint32_t CoreGetSecurePortInfo(const CoreDevice *dev, uint8_t **out)
{
    if (dev == nullptr || out == nullptr)
        return CORE_FAIL;
    uint32_t capacity = 0;
    for (int attempt = 0; attempt < kSecureTries; attempt++) {
        uint32_t size = kSecureFirst + kSecureEntry * capacity;
        uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(size));
        if (buf == nullptr)
            return CORE_FAIL;
        buf[0] = (uint8_t)capacity;
        uint32_t st = SDGetSecurePortInfo(dev->DeviceHandle, 0, buf, size);
        if (st == 0) {
            CorePrintSecurePortInfo(buf);
            *out = buf;
            return 0;
        }
        capacity = buf[0];
        CoreFree(buf);
        if (st != SD_ERR_BUFFER_TOO_SMALL) {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSecurePortInfo: SDGetSecurePortInfo failed (0x%x) (%s)", st,
                           SDGetErrorString(st));
            return CORE_FAIL;
        }
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetSecurePortInfo: the list kept growing, giving up");
    return CORE_FAIL;
}

ZC_EXPORT uint32_t RetrieveSecureInfoForTargets(CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    CoreDevice probe;
    memset(&probe, 0, sizeof(probe));
    if (SDGetHbaDeviceChipProperty(dev->DeviceHandle, &probe.DeviceChipProperty) == 0 &&
        CoreGetKZPType(&probe) != 27) {
        CoreLogMessage(CORE_MSG_DEBUG, "RetrieveSecureInfoForTargets: Unsupported chip ID 0x%x",
                       probe.DeviceChipProperty.DeviceId);
        return CORE_FAIL;
    }
    uint8_t *list = nullptr;
    uint32_t st = CoreGetSecurePortInfo(dev, &list);
    if (st != 0)
        return st;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        for (uint32_t i = 0; i < list[0]; i++) {
            const uint8_t *e = list + kSecureFirst + i * kSecureEntry;
            if (memcmp(e + 4, t->DiscTargetProperty.WWPN, 8) == 0 && memcmp(e, t->DiscTargetProperty.PortId, 3) == 0)
                memcpy(t->TargetSecureInfo, e, kSecureEntry);
        }
    }
    CoreFree(list);
    return 0;
}
