// The iSCSI factory-defaults and parameters updates of one converged port:
// the file laid over the target region, checked against the board
// configuration, the port names or MAC addresses put in, sealed and
// written; the factory defaults then rebuild the firmware control block.
#include "mfg_internal.h"

#include "../config/config_areas.h"
#include "../config/nvram_def.h"
#include "mfg_iscsi.h"

namespace {

const uint32_t kBoardRegion = 0x71;

// What one of the four operations is.
struct IscsiOp {
    const char *name;
    bool pomet;  // Pomet form (chip kinds 21, 24, 26), else V9M (16 to 18)
    bool params; // parameters (0x65), else factory defaults (0x6F)
};

class IscsiUpdate {
public:
    IscsiUpdate(const CoreDevice *dev, const char *path, const IscsiOp &op)
        : dev_(dev), path_(path), op_(op), n_(dev->DeviceInstance),
          model_(op.pomet ? cli_xml::model_text(dev) : cli_xml::cleaned_model_text(dev))
    {
    }

    uint32_t run()
    {
        uint32_t rc = read_board();
        if (rc == 0)
            rc = build_target();
        if (rc == 0 && !op_.params)
            rc = build_control_block();
        if (rc == 0)
            rc = write();
        return rc;
    }

private:
    const CoreDevice *dev_;
    const char *path_;
    IscsiOp op_;
    uint32_t n_;
    std::string model_;
    std::vector<uint8_t> board_, target_, fcb_;
    uint32_t target_size_ = 0, fcb_size_ = 0;

    std::string retrieve_text() const
    {
        return MfgFormat("Unable to retrieve firmware area data of this HBA %u (%s)!", n_, model_.c_str());
    }
    std::string checksum_text() const { return MfgFormat("Selected file has incorrect checksum (%s)!", path_); }
    uint32_t refuse_small(uint32_t size, uint32_t needed) const
    {
        if (size >= needed)
            return 0;
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: region of %u bytes is smaller than %u", op_.name, size, needed);
        MfgShow(MfgFormat("Operation not supported or disabled with current HBA %u (%s)!", n_, model_.c_str()));
        return 121;
    }

    uint32_t read_board()
    {
        uint32_t size = 0;
        MfgReadStep step;
        std::vector<uint8_t> region;
        uint32_t rc = MfgReadRegion(dev_, kBoardRegion, region, &size, &step);
        if (rc != 0) {
            if (!op_.pomet) {
                if (step == MFG_READ_DATA)
                    MfgShow(retrieve_text());
            } else if (step == MFG_READ_SIZE) {
                MfgShow(retrieve_text());
                if (!op_.params)
                    rc = 36;
            } else if (step == MFG_READ_ALLOC) {
                MfgShow("Unable to allocate memory!");
            } else {
                MfgShow(MfgReaderText(rc, dev_, path_));
            }
            return rc;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: BrdCfgRegion=0x%x BrdCfgRegionSize=%d", op_.name, kBoardRegion, (int)size);
        uint32_t bytes = op_.pomet ? 20480 : 4096;
        if ((rc = refuse_small(size, bytes)) != 0)
            return rc;
        board_.assign(region.begin(), region.begin() + bytes);
        uint32_t bad = op_.pomet ? ValidatePometBrdConfigChecksum(region.data(), 20480, 0x1C)
                                 : ValidateBrdConfigChecksum(region.data(), 4096);
        if (bad != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Checksum Calculation Error.\n", op_.name);
            if (op_.pomet)
                MfgShow(checksum_text());
            return 14;
        }
        return 0;
    }

    uint32_t build_target()
    {
        uint32_t region = op_.params ? ISCSI_PARAM_REGION : ISCSI_FD_REGION;
        uint32_t summed = op_.params ? ISCSI_PARAM_SUMMED : ISCSI_FD_SUMMED;
        uint32_t rc = GetOptionROMRegionSize(dev_, region, &target_size_);
        if (rc == 0 && target_size_ == 0)
            rc = 37;
        CoreLogMessage(CORE_MSG_DEBUG, "%s: IscsiRegion=0x%x IscsiRegionSize=%d, IscsiRegionSize=%d", op_.name, region,
                       (int)target_size_, (int)target_size_);
        if (rc != 0) {
            if (op_.pomet && !op_.params) {
                MfgShow(retrieve_text());
                return 36;
            }
            if (op_.pomet)
                MfgShow(MfgReaderText(rc, dev_, path_));
            return rc;
        }
        if ((rc = refuse_small(target_size_, summed)) != 0)
            return rc;
        if (!MfgAlloc(target_, target_size_, (uint8_t)(op_.params ? 0x00 : 0xFF))) {
            if (op_.pomet)
                MfgShow("Unable to allocate memory!");
            return 115;
        }
        uint32_t file_rc = op_.params ? updateIscsiNvramBuffer(dev_, path_, target_.data(), target_size_, region)
                                      : updateBufferFromHex32File(dev_, path_, target_.data(), target_size_, region);
        std::vector<uint8_t> copy(target_.begin(), target_.begin() + summed);
        if (!op_.params) {
            uint32_t valid = op_.pomet ? IsPometIscsiFactoryDefaultsValid(copy.data(), board_.data())
                                       : IsIscsiFactoryDefaultsValid(copy.data(), board_.data());
            if (valid == 0) {
                MfgShow(MfgFormat("Selected file (%s) appears to be corrupted!", path_));
                return 13;
            }
        }
        if (file_rc != 0) {
            MfgShow(MfgReaderText(file_rc, dev_, path_));
            return file_rc;
        }
        if (op_.params) {
            if (op_.pomet)
                DerivePometMacIscsiMacAddressesFromBrdConfig(copy.data(), board_.data());
            else
                DeriveMacIscsiMacAddressesFromBrdConfig(copy.data(), board_.data());
            memcpy(target_.data(), copy.data(), summed);
            MfgPut16(&copy[ISCSI_PARAM_CHECKSUM], (uint16_t)ComputeIscsiParametersChecksum(target_.data(), summed));
            memcpy(target_.data(), copy.data(), summed);
            if ((ValidateIscsiParametersChecksum(target_.data(), summed) & 0xFFFF) != 0) {
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: Checksum Calculation Error.\n", op_.name);
                MfgShow(checksum_text());
                return 14;
            }
            return 0;
        }
        if (op_.pomet)
            DeriveIqnInfoFromPometBrdConfig(copy.data(), board_.data());
        else
            DeriveIqnInfoFromBrdConfig(copy.data(), board_.data());
        memcpy(target_.data(), copy.data(), summed);
        MfgPut32(&copy[ISCSI_FD_CHECKSUM], ComputeIscsiFactoryDefaultsChecksum(target_.data(), summed));
        memcpy(target_.data(), copy.data(), summed);
        uint32_t sum = op_.pomet ? ValidatePometIscsiFactoryDefaultsChecksum(target_.data(), summed)
                                 : ValidateIscsiFactoryDefaultsChecksum(target_.data(), summed);
        if (sum != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Checksum Calculation Error.\n", op_.name);
            MfgShow(checksum_text());
            return 14;
        }
        return 0;
    }

    uint32_t build_control_block()
    {
        uint32_t rc = GetOptionROMRegionSize(dev_, ISCSI_FCB_REGION, &fcb_size_);
        if (rc == 0 && fcb_size_ == 0)
            rc = 37;
        CoreLogMessage(CORE_MSG_DEBUG, "%s: IscsiFCBRegion=0x%x IscsiFCBRegionSize=%d, IscsiFCBRegionSize=%d", op_.name,
                       ISCSI_FCB_REGION, (int)fcb_size_, (int)fcb_size_);
        if (rc != 0) {
            if (op_.pomet) {
                MfgShow(retrieve_text());
                return 36;
            }
            MfgShow(MfgReaderText(rc, dev_, path_));
            return rc;
        }
        if (!MfgAlloc(fcb_, fcb_size_, (uint8_t)0xFF)) {
            MfgShow("Unable to allocate memory!");
            return 115;
        }
        // The control block's port blocks come from the image just built.
        if (op_.pomet)
            MfgPopulateIfcb(target_.data(), fcb_.data(), fcb_size_);
        else
            PopulateIFCBfromIscsiFactoryDefaults(target_.data(), fcb_.data(), fcb_size_);
        return 0;
    }

    uint32_t write()
    {
        uint32_t region = op_.params ? ISCSI_PARAM_REGION : ISCSI_FD_REGION;
        const char *what = op_.params ? "iSCSI Parameters" : "iSCSI Facotry Defaults";
        uint32_t failure = op_.params ? 1901 : 1900;
        MfgProgress(MfgFormat(op_.params ? "Updating iSCSI Parameters of HBA %u - %s..."
                                         : "Updating iSCSI Factory Defaults of HBA %u - %s...",
                              n_, model_.c_str()));
        SDStatus wrc = AppUpdateOptionRomEx2(dev_, target_.data(), region, target_size_, 0);
        uint32_t rc = MfgWriteStatus(wrc, failure);
        if (rc == failure) {
            MfgShow(MfgWriteFailText(what, dev_, wrc));
            return rc;
        }
        if (!op_.params) {
            if (op_.pomet) {
                MfgProgress("Successful, please reboot for the change to take effect.");
                MfgProgress(MfgFormat("Updating iSCSI Firmware Control Block of HBA %u - %s...", n_, model_.c_str()));
            }
            uint32_t fcb_failure = op_.pomet ? 1902 : 1900;
            wrc = AppUpdateOptionRomEx2(dev_, fcb_.data(), ISCSI_FCB_REGION, fcb_size_, 0);
            uint32_t fcb_rc = MfgWriteStatus(wrc, fcb_failure);
            if (fcb_rc == fcb_failure) {
                MfgShow(MfgWriteFailText(what, dev_, wrc));
                return fcb_rc;
            }
            // Either write waiting for a restart makes the update wait.
            if (fcb_rc == MFG_REBOOT)
                rc = MFG_REBOOT;
        }
        MfgShowSuccess("Successful, please reboot for the change to take effect.");
        return rc;
    }
};

uint32_t run_update(const CoreDevice *dev, const char *path, const IscsiOp &op)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter...", op.name);
    const MfgGate gate = {op.pomet ? MfgChips(21, 24, 26) : MfgChips(16, 17, 18), !op.pomet, op.pomet, true, false};
    uint32_t rc = MfgCheckPort(dev, gate, path);
    if (rc == 0) {
        uint32_t size = 0;
        rc = getFileSize(path, &size);
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: getFileSize returns %d with status %d", op.name, (int)size, (int)rc);
        if (rc == 1 || rc == 13)
            MfgCheckFileShown(path);
        else
            rc = 0;
    }
    if (rc == 0) {
        MfgRegionLock lock(dev);
        rc = IscsiUpdate(dev, path, op).run();
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: returns %d", op.name, (int)rc);
    return rc;
}

} // namespace

ZC_EXPORT uint32_t UpdateAdapterIscsiFactoryDefaultsFromDatFile(const CoreDevice *dev, const char *path)
{
    return run_update(dev, path, {"UpdateAdapterIscsiFactoryDefaultsFromDatFile", false, false});
}

ZC_EXPORT uint32_t UpdatePometAdapterIscsiFactoryDefaultsFromDatFile(const CoreDevice *dev, const char *path)
{
    return run_update(dev, path, {"UpdatePometAdapterIscsiFactoryDefaultsFromDatFile", true, false});
}

ZC_EXPORT uint32_t UpdateAdapterIscsiParametersFromDatFile(const CoreDevice *dev, const char *path)
{
    return run_update(dev, path, {"UpdateAdapterIscsiParametersFromDatFile", false, true});
}

ZC_EXPORT uint32_t UpdatePometAdapterIscsiParametersFromDatFile(const CoreDevice *dev, const char *path)
{
    return run_update(dev, path, {"UpdatePometAdapterIscsiParametersFromDatFile", true, true});
}
