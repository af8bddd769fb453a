// Refresh of a target seen through a virtual (NPIV) port: readiness, NVMe
// controller data, INQUIRY and, for each LUN already listed, its INQUIRY
// data, readiness, world-wide LUN name and capacity. No target or LUN
// record is created or removed here.
#include "discovery.h"

using namespace core_disc;

namespace {

constexpr uint32_t kCapUnknown = 0xFEFEFEFEu;

// REPORT LUNS to one LUN, retried while the device is busy or reports a
// unit attention; the last status.
SDStatus report_luns(const CoreDevice *dev, FcAddress *a, uint8_t *list, uint32_t size)
{
    uint8_t sense[CORE_SENSE_LEN];
    SDStatus st = 0;
    for (int attempt = 1;; attempt++) {
        memset(sense, 0, sizeof(sense));
        st = SDSendScsiReportLunsCmdFC(dev->DeviceHandle, a, list, size, sense, CORE_SENSE_LEN);
        if (st == 0)
            return 0;
        bool again = st == SD_ERR_DEVICE_BUSY || (st == SD_ERR_CHECK_CONDITION && sense_of(sense).key == 6);
        if (!again || attempt >= 3)
            return st;
        core_sleep_us(CORE_SECOND);
    }
}

void refresh_capacity(const CoreDevice *dev, FcAddress *a, bool &form16, CoreLun *lun)
{
    uint8_t data[32];
    SDStatus st = send_read_capacity(dev, a, form16, data, "QueryLunsForNPIVTarget");
    lun->LunLastBlock = kCapUnknown;
    lun->LunBlockSize = kCapUnknown;
    if (st == 0) {
        if (form16) {
            lun->LunLastBlock = be64(data);
            lun->LunBlockSize = be32(data + 8);
        } else {
            lun->LunLastBlock = be32(data);
            lun->LunBlockSize = be32(data + 4);
        }
        return;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "QueryLunsForNPIVTarget: Lun (%d) - Read Capacity failed (0x%x) (%s)", lun->LunID,
                   st, SDGetErrorString(st));
}

} // namespace

ZC_EXPORT uint32_t QueryLunsForNPIVTarget(CoreDevice *dev, CoreTarget *tgt)
{
    static const char *fn = "QueryLunsForNPIVTarget";
    if (dev == nullptr || tgt == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "QueryLunsForNPIVTarget: Invalid parameters");
        return CORE_FAIL;
    }
    tgt->TargetLastLun = 0;
    uint32_t per_target = dev->DeviceDriverProperty.DriverWord;
    if (per_target == 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "QueryLunsForNPIVTarget: current driver is missing supported IOCTLS.");
        return CORE_FAIL;
    }
    if (tgt->LunCount == 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "QueryLunsForNPIVTarget: Target has not LUN.");
        return 0;
    }
    uint32_t result = CORE_FAIL;
    bool serial_pending = true;
    bool form16 = false;
    uint32_t size = 8 * per_target + 8;
    for (CoreLun *lun = tgt->LunHead; lun != nullptr; lun = lun->Next) {
        uint8_t *list = static_cast<uint8_t *>(CoreZMalloc(size));
        if (list == nullptr) {
            CoreLogMessage(CORE_MSG_DEBUG, "%s: Lun (%d) - Unable to allocate memory for Lun list", fn, lun->LunID);
            result = CORE_FAIL;
            continue;
        }
        FcAddress a = target_address(tgt, lun->LunID);
        SDStatus st = report_luns(dev, &a, list, size);
        if (st != 0) {
            CoreLogMessage(CORE_MSG_DEBUG, "QueryLunsForNPIVTarget: Lun (%d) - Unable to issue Inquiry Command (0x%x) (%s)",
                           lun->LunID, st, SDGetErrorString(st));
            result = CORE_FAIL;
            CoreFree(list);
            continue;
        }
        uint8_t inq[CORE_INQUIRY_LEN] = {0};
        uint8_t sense[CORE_SENSE_LEN] = {0};
        if (SDSendScsiInquiryCmdFC(dev->DeviceHandle, &a, inq, CORE_INQUIRY_LEN, sense, CORE_SENSE_LEN) != 0)
            memset(inq, 0, sizeof(inq));
        memcpy(lun->LunInquiryData, inq, CORE_INQUIRY_LEN);
        if (is_nvme_target(tgt)) {
            lun->LunFlags |= 1;
            memcpy(lun->NvmeLunRevision, tgt->NvmeTargetInfo.FirmwareRevision, sizeof(lun->NvmeLunRevision));
        }
        uint32_t passive = 0;
        if (CheckLunReady(dev, tgt, lun->LunID, &passive) != 0) {
            CoreFree(list);
            continue;
        }
        if (passive != 0)
            lun->LunPassivePath = 1;
        tgt->TargetLastLun = lun->LunID;
        RetrieveWWULunNumberForLun(dev, tgt, lun);
        result = 0;
        if (serial_pending)
            RetrieveSerialNumberForTarget(dev, tgt, lun);
        refresh_capacity(dev, &a, form16, lun);
        serial_pending = false;
        CoreFree(list);
    }
    CoreLogMessage(CORE_MSG_DEBUG, "QueryLunsForNPIVTarget: return %d", (int)result);
    return result;
}

ZC_EXPORT uint32_t QueryNPIVTargetInformation(CoreDevice *dev, CoreTarget *tgt)
{
    static const char *fn = "QueryNPIVTargetInformation";
    if (dev == nullptr || tgt == nullptr)
        return CORE_FAIL;
    DiscTargetProperty &p = tgt->DiscTargetProperty;
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Target WWPN " CORE_WWN_FMT, fn, CORE_WWN_ARGS(p.WWPN));
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Target Port ID %02x%02x%02x", fn, p.PortId[0], p.PortId[1], p.PortId[2]);
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Target Loop ID 0x%x", fn, p.LoopID);
    tgt->TargetAgentFlags |= 0x2;
    tgt->TargetFlags &= ~CORE_TGTFLAG_READY;
    tgt->TargetAbilityFlags |= CORE_TGTABILITY_VALID | CORE_TGTABILITY_WWULN;
    uint32_t rc = CheckTargetReady(dev, tgt);
    if (rc != 0) {
        CoreLogMessage(CORE_MSG_DEBUG,
                       "QueryNPIVTargetInformation: Unable to query target (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x) "
                       "for inquiry/lun data",
                       CORE_WWN_ARGS(p.WWPN));
        return rc;
    }
    tgt->TargetFlags |= CORE_TGTFLAG_READY;
    tgt->TargetLoopID = p.LoopID;
    if ((tgt->TargetFlags & CORE_TGTFLAG_NVME) != 0 || p.TargetType == 2 || p.PortType == 1) {
        FcAddress a = target_address(tgt, 0);
        NvmeTargetInfo info;
        memset(&info, 0, sizeof(info));
        SDStatus st = SDGetNVMeTargetInfo(dev->DeviceHandle, &a, &info);
        if (st == 0) {
            p.TargetType = 2;
            tgt->TargetFlags |= CORE_TGTFLAG_NVME;
            tgt->NvmeTargetInfo = info;
            const NvmeTargetInfo &n = tgt->NvmeTargetInfo;
            CoreLogMessage(CORE_MSG_DEBUG, "%s: NVMe VendorId 0x%04x SubsystemVendorId 0x%04x", fn, n.VendorId,
                           n.SubsystemVendorId);
            CoreLogMessage(CORE_MSG_DEBUG, "%s: NVMe SerialNumber %.20s", fn, n.SerialNumber);
            CoreLogMessage(CORE_MSG_DEBUG, "%s: NVMe ModelNumber %.40s", fn, n.ModelNumber);
            CoreLogMessage(CORE_MSG_DEBUG, "%s: NVMe FirmwareRevision %.8s", fn, n.FirmwareRevision);
            CoreLogMessage(CORE_MSG_DEBUG, "%s: NVMe GUID %02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x",
                           fn, n.IdentifyData100[0], n.IdentifyData100[1], n.IdentifyData100[2], n.IdentifyData100[3],
                           n.IdentifyData100[4], n.IdentifyData100[5], n.IdentifyData100[6], n.IdentifyData100[7],
                           n.IdentifyData100[8], n.IdentifyData100[9], n.IdentifyData100[10], n.IdentifyData100[11],
                           n.IdentifyData100[12], n.IdentifyData100[13], n.IdentifyData100[14], n.IdentifyData100[15]);
            CoreLogMessage(CORE_MSG_DEBUG, "%s: NVMe IEEE %02x%02x%02x ControllerId 0x%x", fn, n.IeeeOui[0],
                           n.IeeeOui[1], n.IeeeOui[2], n.ControllerNumber);
            CoreLogMessage(CORE_MSG_DEBUG, "%s: NVMe NQN %.256s", fn, n.SubsystemNqn);
        } else {
            CoreLogMessage(CORE_MSG_DEBUG, "%s: SDGetNVMeTargetInfo failed (0x%x) (%s)", fn, st, SDGetErrorString(st));
        }
    } else {
        tgt->TargetFlags &= ~CORE_TGTFLAG_NVME;
        p.TargetType = 1;
    }
    FcAddress a = target_address(tgt, 0);
    uint8_t inq[CORE_INQUIRY_LEN] = {0};
    uint8_t sense[CORE_SENSE_LEN] = {0};
    if (SDSendScsiInquiryCmdFC(dev->DeviceHandle, &a, inq, CORE_INQUIRY_LEN, sense, CORE_SENSE_LEN) == 0) {
        memcpy(tgt->TargetInquiryData, inq, CORE_INQUIRY_LEN);
        tgt->TargetType = (inq[0] & 0xC0) == 0 ? (uint32_t)(inq[0] & 0x1F) : 999;
    }
    UpdateTargetWithOEMParameters(dev, tgt);
    uint32_t result = QueryLunsForNPIVTarget(dev, tgt);
    read_target_beacon(dev, tgt, "QueryNPIVTargetInformation: Unable to read persist target beacon");
    return result;
}
