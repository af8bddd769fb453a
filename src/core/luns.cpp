// LUN discovery: a target's LUN list from REPORT LUNS, the readiness test,
// INQUIRY and READ CAPACITY of each LUN, the device-identification and
// unit-serial-number pages, the failover LUN data and path information,
// and the host device names of the LUNs.
#include "../conffiles/conffiles.h"
#include "discovery.h"

using namespace core_disc;

namespace {

const uint8_t kTestUnitReady[6] = {0, 0, 0, 0, 0, 0};
const uint8_t kInquiryDevId[6] = {0x12, 0x01, 0x83, 0, 64, 0};
const uint8_t kInquirySerial[6] = {0x12, 0x01, 0x80, 0, 64, 0};
const uint32_t kVpdLen = 64;
const uint32_t kCapUnknown = 0xFEFEFEFEu;

SDStatus inquiry(const CoreDevice *dev, FcAddress *a, uint8_t *inq, uint8_t *sense)
{
    memset(inq, 0, CORE_INQUIRY_LEN);
    memset(sense, 0, CORE_SENSE_LEN);
    return SDSendScsiInquiryCmdFC(dev->DeviceHandle, a, inq, CORE_INQUIRY_LEN, sense, CORE_SENSE_LEN);
}

SDStatus vpd_page(const CoreDevice *dev, FcAddress *a, const uint8_t *cdb, uint8_t *data, uint8_t *sense)
{
    memset(data, 0, kVpdLen);
    memset(sense, 0, CORE_SENSE_LEN);
    return SDSendScsiPassThruFC(dev->DeviceHandle, a, cdb, 6, nullptr, 0, data, kVpdLen, sense, CORE_SENSE_LEN);
}

bool invalid_field_in_cdb(SDStatus st, const uint8_t *sense)
{
    Sense s = sense_of(sense);
    return st == SD_ERR_CHECK_CONDITION && s.key == 5 && s.asc == 0x24 && s.ascq == 0;
}

// The capacity of a disk LUN. Returns false when the LUN is to be
// skipped; else fills last block and block size.
bool read_capacity(const CoreDevice *dev, FcAddress *a, bool &form16, uint16_t lun, uint64_t &last,
                   uint32_t &block)
{
    uint8_t data[32];
    SDStatus st = core_disc::send_read_capacity(dev, a, form16, data, "RetrieveLunsForTarget");
    if (st == 0 || st == SD_ERR_DATA_OVERRUN || st == SD_ERR_DATA_UNDERRUN) {
        if (form16) {
            last = be64(data);
            block = be32(data + 8);
        } else {
            last = be32(data);
            block = be32(data + 4);
        }
        CoreLogMessage(CORE_MSG_DEBUG, "RetrieveLunsForTarget: Lun (%d) size %u MB", lun,
                       CoreCalcLunSize(last, block));
        return true;
    }
    if (st == SD_ERR_CHECK_CONDITION || st == SD_ERR_RESERVATION_CONFLICT) {
        last = kCapUnknown;
        block = kCapUnknown;
        return true;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "Skipping Lun (%d) - RC failed (0x%x) (%s)", lun, st, SDGetErrorString(st));
    return false;
}

} // namespace

SDStatus core_disc::send_read_capacity(const CoreDevice *dev, FcAddress *a, bool &form16, uint8_t *data,
                                       const char *fn)
{
    uint8_t sense[CORE_SENSE_LEN];
    SDStatus st = 0;
    uint32_t attempts = 0;
    for (;;) {
        memset(data, 0, 32);
        memset(sense, 0, sizeof(sense));
        if (!form16) {
            st = SDSendScsiReadCapacityCmdFC(dev->DeviceHandle, a, data, 8, sense, CORE_SENSE_LEN);
            bool data_back = st == 0 || st == SD_ERR_DATA_OVERRUN || st == SD_ERR_DATA_UNDERRUN;
            if (data_back && be32(data) == 0xFFFFFFFFu) {
                CoreLogMessage(CORE_MSG_DEBUG, "%s: Need to issue the Read Capacity(16) command >= 2TB...", fn);
                form16 = true;
                continue; // not an attempt
            }
        } else {
            st = SDSendScsiReadCapacityLargeCmdFC(dev->DeviceHandle, a, data, 32, sense, CORE_SENSE_LEN);
        }
        if (st != SD_ERR_CHECK_CONDITION)
            break;
        if (sense_of(sense).key != 6)
            break;
        if (++attempts >= 3)
            break;
        core_sleep_us(CORE_SECOND);
    }
    return st;
}

ZC_EXPORT SDStatus SDSendScsiReadCapacityLargeCmdFC(uint32_t handle, FcAddress *addr, void *buf, uint32_t len,
                                                    uint8_t *sense, uint32_t sense_len)
{
    CoreLogMessage(CORE_MSG_DEBUG, "SDSendScsiReadCapacityLargeCmdFC: Enter...");
    uint8_t cdb[16] = {0x9E, 0x10};
    cdb[10] = (uint8_t)(len >> 24);
    cdb[11] = (uint8_t)(len >> 16);
    cdb[12] = (uint8_t)(len >> 8);
    cdb[13] = (uint8_t)len;
    SDStatus st = SDSendScsiPassThruFC(handle, addr, cdb, 16, nullptr, 0, buf, len, sense, sense_len);
    CoreLogMessage(CORE_MSG_DEBUG, "SDSendScsiReadCapacityLargeCmdFC: return %d", (int)st);
    return st;
}

ZC_EXPORT uint32_t CheckLunReady(CoreDevice *dev, CoreTarget *tgt, uint16_t lun, uint32_t *passive)
{
    if (passive != nullptr)
        *passive = 0;
    if (dev == nullptr || tgt == nullptr)
        return CORE_FAIL;
    FcAddress a = target_address(tgt, lun);
    uint8_t sense[CORE_SENSE_LEN];
    SDStatus st = 0;
    for (int attempt = 0; attempt < 10; attempt++) {
        memset(sense, 0, sizeof(sense));
        st = SDSendScsiPassThruFC(dev->DeviceHandle, &a, kTestUnitReady, 6, nullptr, 0, nullptr, 0, sense,
                                  CORE_SENSE_LEN);
        if (st == 0 || st == SD_ERR_RESERVATION_CONFLICT)
            return 0;
        if (st == SD_ERR_DEVICE_BUSY) {
            core_sleep_us(CORE_SECOND);
            continue;
        }
        if (st != SD_ERR_CHECK_CONDITION)
            break;
        Sense s = sense_of(sense);
        if (s.key == 6)
            continue;
        if ((s.key == 2 || s.key == 5) && s.asc == 4) {
            if (passive != nullptr)
                *passive = 1;
            return 0;
        }
        if (s.key == 0 && s.asc == 0)
            break;
        if (s.asc == 0x3A)
            return 0;
        break;
    }
    if (st == SD_ERR_CHECK_CONDITION) {
        Sense s = sense_of(sense);
        CoreLogMessage(CORE_MSG_INFO,
                       "CheckLunReady: SCSI check (retries exhausted) - Sense key:  0x%x, asc:  0x%x, ascq:  0x%x",
                       s.key, s.asc, s.ascq);
        CoreLogMessage(CORE_MSG_INFO,
                       "CheckLunReady: will NOT add LUN %u to target (CheckLunReady failed, SCSI check-condition)...",
                       lun);
    } else {
        CoreLogMessage(CORE_MSG_INFO, "CheckLunReady: Lun %u failed Test Unit Ready (0x%x) (%s)", lun, st,
                       SDGetErrorString(st));
        CoreLogMessage(
            CORE_MSG_INFO,
            "CheckLunReady: will NOT add LUN %u to target (CheckLunReady failed, non-SCSI check-condition)...", lun);
    }
    return CORE_FAIL;
}

ZC_EXPORT uint32_t RetrieveWWULunNumberForLun(CoreDevice *dev, CoreTarget *tgt, CoreLun *lun)
{
    if (dev == nullptr || tgt == nullptr || lun == nullptr || (tgt->TargetAbilityFlags & CORE_TGTABILITY_WWULN) == 0)
        return 0;
    FcAddress a = target_address(tgt, lun->LunID);
    uint8_t data[kVpdLen];
    uint8_t sense[CORE_SENSE_LEN];
    SDStatus st = vpd_page(dev, &a, kInquiryDevId, data, sense);
    if (st == 0 && data[1] == 0x83) {
        uint32_t off = tgt->TargetWWULNOffset;
        if (off == 0 || off >= kVpdLen)
            return 0;
        uint32_t len = data[off - 1];
        if (len > sizeof(lun->LunWWULN)) {
            CoreLogMessage(CORE_MSG_DEBUG,
                           "RetrieveWWULunNumberForLun: Lun (%d) WWULN may not be complete, Buffer too small need %d",
                           lun->LunID, len);
            len = sizeof(lun->LunWWULN);
        }
        if (len > kVpdLen - off)
            len = kVpdLen - off;
        memcpy(lun->LunWWULN, data + off, len);
        lun->LunWWULNSize = (uint8_t)len;
        return 0;
    }
    if (invalid_field_in_cdb(st, sense)) {
        tgt->TargetAbilityFlags &= ~CORE_TGTABILITY_WWULN;
        CoreLogMessage(CORE_MSG_DEBUG, "RetrieveWWULunNumberForLun: Lun (%d) does not support WWULN via inquiry",
                       lun->LunID);
    } else {
        CoreLogMessage(CORE_MSG_DEBUG, "RetrieveWWULunNumberForLun: Lun (%d) inquiry failed (0x%x) (%s)", lun->LunID,
                       st, SDGetErrorString(st));
    }
    return 0;
}

ZC_EXPORT uint32_t RetrieveSerialNumberForTarget(CoreDevice *dev, CoreTarget *tgt, CoreLun *lun)
{
    if (dev == nullptr || tgt == nullptr || lun == nullptr)
        return 0;
    tgt->TargetSerialOffset = 4;
    FcAddress a = target_address(tgt, lun->LunID);
    uint8_t data[kVpdLen];
    uint8_t sense[CORE_SENSE_LEN];
    SDStatus st = vpd_page(dev, &a, kInquirySerial, data, sense);
    if (st == 0 && data[1] == 0x80) {
        memset(tgt->TargetSerialNumber, 0, sizeof(tgt->TargetSerialNumber));
        memcpy(tgt->TargetSerialNumber, data + 4, kVpdLen - 4);
        uint32_t len = data[3];
        if (len > sizeof(tgt->TargetSerialNumber)) {
            CoreLogMessage(CORE_MSG_DEBUG, "Target SerialNumber may not be complete, Buffer too small need %d", len);
            len = sizeof(tgt->TargetSerialNumber);
        }
        tgt->TargetSerialLength = len;
    } else if (invalid_field_in_cdb(st, sense)) {
        CoreLogMessage(CORE_MSG_DEBUG, "Lun (%d) does not support Serial Number via inquiry", lun->LunID);
    }
    if (tgt->TargetFlags & CORE_TGTFLAG_NVME) {
        tgt->DiscTargetProperty.TargetType = 2;
        tgt->TargetSerialLength = 20;
        memset(tgt->TargetSerialNumber, 0, sizeof(tgt->TargetSerialNumber));
        memcpy(tgt->TargetSerialNumber, tgt->NvmeTargetInfo.SerialNumber, 20);
    } else {
        tgt->DiscTargetProperty.TargetType = 1;
    }
    return 0;
}

ZC_EXPORT uint32_t GetSingleTargetsOSMapping(CoreDevice *dev, CoreTarget *tgt, uint16_t lun, char *name)
{
    if (dev == nullptr || tgt == nullptr || name == nullptr)
        return CORE_FAIL;
    uint32_t st = xova_get_os_device_name_by_handle(dev->DeviceHandle, (uint32_t)tgt->DiscTargetProperty.TargetID,
                                                    (uint32_t)lun, name);
    size_t len = strnlen(name, 256);
    CoreLogMessage(CORE_MSG_DEBUG, "GetSingleTargetsOSMapping: status (0x%x) length (%d) name (%.*s)", st, (int)len,
                   (int)len, name);
    if (len < 8)
        return CORE_FAIL;
    return st;
}

ZC_EXPORT const char *GetSCSIPeripheralType(uint32_t type)
{
    switch (type & 0xFF) {
    case 0: return "Direct Access";
    case 1: return "Sequential Access";
    case 2: return "Printer";
    case 3: return "Processor";
    case 4: return "Write-Once";
    case 5: return "CDROM";
    case 6: return "Scanner";
    case 7: return "Optical Memory";
    case 8: return "Medium Changer";
    case 9: return "Communications";
    case 12: return "Array Controller";
    case 13: return "Enclosure";
    case 14: return "S. Direct Access";
    case 15: return "Optical Card";
    case 17: return "Object Based";
    default: return "**Unknown**";
    }
}

ZC_EXPORT uint32_t RetrieveLunsForTarget(CoreDevice *dev, CoreTarget *tgt)
{
    if (dev == nullptr || tgt == nullptr)
        return CORE_FAIL;
    RemoveAllLunsFromLunList(tgt);
    tgt->TargetLastLun = 0;
    uint32_t per_target = dev->DeviceDriverProperty.DriverWord;
    if (per_target == 0)
        per_target = 4095;
    uint32_t size = 8 * per_target + 8;
    uint8_t *list = static_cast<uint8_t *>(CoreZMalloc(size));
    if (list == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "RetrieveLunsForTarget: Unable to allocate memory for Lun list");
        return CORE_FAIL;
    }
    FcAddress a = target_address(tgt, 0);
    uint8_t sense[CORE_SENSE_LEN];
    SDStatus st = 0;
    for (int attempt = 1;; attempt++) {
        memset(sense, 0, sizeof(sense));
        st = SDSendScsiReportLunsCmdFC(dev->DeviceHandle, &a, list, size, sense, CORE_SENSE_LEN);
        if (st == 0 || st == SD_ERR_NOT_FROM_DEVICE)
            break;
        bool again = st == SD_ERR_DEVICE_BUSY || (st == SD_ERR_CHECK_CONDITION && sense_of(sense).key == 6);
        if (!again || attempt >= 3) {
            CoreLogMessage(CORE_MSG_DEBUG, "RetrieveLunsForTarget: Unable to send SCSI Report Luns Command (0x%x) (%s)",
                           st, SDGetErrorString(st));
            CoreFree(list);
            return CORE_FAIL;
        }
        core_sleep_us(CORE_SECOND);
    }

    uint8_t inq[CORE_INQUIRY_LEN];
    if (inquiry(dev, &a, inq, sense) == 0)
        tgt->TargetType = inq[0] < 64 ? (uint32_t)(inq[0] & 0x1F) : 999;
    else
        tgt->TargetType = 999;
    tgt->DiscTargetProperty.PortType = tgt->DiscTargetProperty.TargetType == 2 ? 1 : 0;

    uint32_t count = be32(list) / 8;
    if (count == 0) {
        CoreFree(list);
        return CORE_FAIL;
    }
    uint32_t result = CORE_FAIL;
    bool form16 = false;
    bool first = true;
    for (uint32_t i = 0; i < count; i++) {
        if (i >= per_target) {
            CoreLogMessage(CORE_MSG_DEBUG, "RetrieveLunsForTarget: Leaving early *Not* adding Lun (%d) no Memory", i);
            break;
        }
        const uint8_t *e = list + 8 + 8 * i;
        uint16_t id = (uint16_t)(((uint32_t)e[0] << 8 | e[1]) & 0xBFFF);
        uint32_t passive = 0;
        if (CheckLunReady(dev, tgt, id, &passive) != 0) {
            CoreLogMessage(CORE_MSG_DEBUG, "RetrieveLunsForTarget: Lun (%d) not ready. Continuing with the next LUN...",
                           id);
            continue;
        }
        tgt->TargetLastLun = id;
        a.Lun = id;
        if (inquiry(dev, &a, inq, sense) != 0 || inq[0] >= 64)
            continue;
        tgt->TargetType = inq[0] & 0x1F;
        uint64_t last = kCapUnknown;
        uint32_t block = kCapUnknown;
        uint32_t reserved1 = 0;
        if (inq[0] == 0) {
            if (!read_capacity(dev, &a, form16, id, last, block))
                continue;
        } else {
            reserved1 = kCapUnknown;
        }
        CoreLun *lun = CreateNewLun();
        if (lun == nullptr) {
            CoreLogMessage(CORE_MSG_ERROR, "RetrieveLunsForTarget: Unable to allocate memory for Lun");
            result = CORE_FAIL;
            continue;
        }
        result = 0;
        lun->LunID = id;
        lun->LunLastBlock = last;
        lun->LunBlockSize = block;
        lun->LunReserved1 = reserved1;
        memcpy(lun->LunInquiryData, inq, CORE_INQUIRY_LEN);
        lun->LunOSDeviceName[0] = '\0';
        lun->LunReserved2 = 0xFEFEFEFEFEFEFEFEULL;
        lun->LunPassivePath = passive;
        RetrieveWWULunNumberForLun(dev, tgt, lun);
        if (first) {
            RetrieveSerialNumberForTarget(dev, tgt, lun);
            first = false;
        }
        if (GetSingleTargetsOSMapping(dev, tgt, id, lun->LunOSDeviceName) != 0)
            lun->LunOSDeviceName[0] = '\0';
        if (is_nvme_target(tgt)) {
            lun->LunFlags |= 1;
            memcpy(lun->NvmeLunRevision, tgt->NvmeTargetInfo.FirmwareRevision, sizeof(lun->NvmeLunRevision));
            if ((inq[0] & 0x1F) == 0)
                lun->LunNSID = lun->LunID;
        }
        if (AddLunToLunList(tgt, lun) != 0) {
            CoreLogMessage(CORE_MSG_DEBUG, "RetrieveLunsForTarget: *Not* adding duplicate Lun (%d)", id);
            DeleteLun(lun);
        }
    }
    CoreFree(list);
    return result;
}

ZC_EXPORT uint32_t RetrieveLunDataForTargets(CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    FoHbaData hba = hba_record(dev);
    uint8_t *list = static_cast<uint8_t *>(CoreZMalloc(FO_LUN_DATA_SIZE));
    if (list == nullptr)
        return CORE_FAIL;
    uint32_t st = ISDFoGetLunData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_lun_list(list), 0);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_WARNING, "RetrieveLunDataForTargets: Unable to get lun data (0x%x) (%s)", st,
                       SDGetErrorString(st));
        CoreFree(list);
        return CORE_FAIL;
    }
    uint32_t result = 0;
    uint32_t n = fo_count(list);
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *e = fo_lun_entry(list, i);
        if (wwn_zero(e + 8))
            continue;
        CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, e, e + 8);
        if (t == nullptr) {
            CoreLogMessage(CORE_MSG_INFO, "Unable to find target (" CORE_WWN_FMT ") for lun data", CORE_WWN_ARGS(e + 8));
            result = CORE_FAIL;
            continue;
        }
        for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next) {
            if (l->LunID < 4096)
                l->LunData = e[FO_LUN_ENTRY_LUNS + l->LunID];
            if (is_nvme_target(t)) {
                l->LunFlags |= 1;
                memcpy(l->NvmeLunRevision, t->NvmeTargetInfo.FirmwareRevision, sizeof(l->NvmeLunRevision));
            }
        }
        t->TargetAgentFlags |= 0x10;
    }
    CoreFree(list);
    return result;
}

ZC_EXPORT uint32_t RetrievePathInfoForTargets(CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    uint8_t *paths = static_cast<uint8_t *>(CoreZMalloc(FO_PATHS_SIZE));
    if (paths == nullptr)
        return CORE_FAIL;
    uint32_t result = 0;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        if (!fo_paths_kept(t))
            continue;
        FoPathQuery q = fo_path_query(dev, t);
        memset(paths, 0, FO_PATHS_SIZE);
        uint32_t st = ISDFoGetPaths(dev->DeviceHandle, &q, paths);
        if (st != 0) {
            CoreLogMessage(CORE_MSG_INFO,
                           "ISDFoGetPaths: Unable to query target (" CORE_WWN_FMT
                           ") for path information (0x%x) (%s)",
                           CORE_WWN_ARGS(q.Address), st, SDGetErrorString(st));
            result = CORE_FAIL;
            continue;
        }
        uint8_t current = paths[0];
        for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next) {
            if (l->LunID >= 4096)
                continue;
            const uint8_t *p = fo_lun_path(paths, l->LunID);
            if (p == nullptr || (p[0] == current && memcmp(p + 1, t->DiscTargetProperty.WWPN, 8) == 0))
                l->LunPathValid = 1;
        }
    }
    CoreFree(paths);
    return result;
}

ZC_EXPORT uint32_t CoreUpdateLunOSDeviceName(void)
{
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        uint16_t index = 0;
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next, index++) {
            // The driver's record at this position refreshes the target only
            // when it is the same target: the list also holds targets of
            // the port database and skips the driver's null targets.
            DiscTargetProperty p;
            memset(&p, 0, sizeof(p));
            if (SDGetDiscTargetProperty(d->DeviceHandle, 0, index, 0, &p) == 0 &&
                memcmp(p.WWNN, t->DiscTargetProperty.WWNN, 8) == 0 &&
                memcmp(p.WWPN, t->DiscTargetProperty.WWPN, 8) == 0)
                t->DiscTargetProperty = p;
            for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next) {
                if ((l->LunData & 0x80) == 0 || (t->TargetMultipathControl & 0xC0) != 0)
                    continue;
                if (GetSingleTargetsOSMapping(d, t, l->LunID, l->LunOSDeviceName) != 0)
                    l->LunOSDeviceName[0] = '\0';
            }
        }
    }
    return 0;
}
