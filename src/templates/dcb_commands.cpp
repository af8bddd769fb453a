// The data-center-bridging settings of a converged port: read from the
// family's flash region through its engine, the user's values checked and
// written back (chip kind 15), and the set command with its report.
#include <string.h>

#include <mutex>

#include "../cli/cna_params.h"
#include "../flashupdate/flashupdate.h"
#include "fwtables.h"
#include "mpi_internal.h"

namespace {

const char *const kSwitchPreference = "node.cna.dcb.switch.enable";

// Where each user parameter goes, in the order of the user table.
struct UserParam {
    const char *name;
    int32_t max;
    size_t field;
};
const UserParam kUserParams[] = {
    {"PortAccessNo", 1, offsetof(DcbParams, PortAccessNo)},
    {"DCBXEnable", 1, offsetof(DcbParams, DCBXEnable)},
    {"SANPriorityCoS", 7, offsetof(DcbParams, SANPriorityCoS)},
    {"FCPriorityCoS", 7, offsetof(DcbParams, FCPriorityCoS)},
    {"PortPauseType", 2, offsetof(DcbParams, PortPauseType)},
    {"PriorityTxtMode", 1, offsetof(DcbParams, PriorityTxMode)},
    {"SANBandwidthPerc", 100, offsetof(DcbParams, SANBandwidthPerc)},
    {"SANUnusedBwToLAN", 1, offsetof(DcbParams, SANUnusedBwToLAN)},
    {"LANUnusedBwToSAN", 1, offsetof(DcbParams, LANUnusedBwToSAN)},
    {"Willing", 1, offsetof(DcbParams, Willing)},
};

const UserParam *user_param(const char *name)
{
    for (const UserParam &u : kUserParams)
        if (striscmp(u.name, name) == 0)
            return &u;
    return nullptr;
}

uint32_t find_template(const CoreDevice *dev, uint32_t kind, char *tmpl)
{
    uint32_t ssvid = 0, ssdid = 0;
    mpi_template_ids(dev, &ssvid, &ssdid);
    return FindMpiTemplateDir(tmpl, ssdid, ssvid, kind);
}

// The chip-kind-15 checks and the region with its template.
uint32_t open_mpi_table(CoreDevice *dev, FwtBuffer &image, char *tmpl)
{
    uint32_t rc = mpi_table_checks(dev);
    if (rc != 0)
        return rc;
    rc = mpi_read_region(dev, MPI_REGION, image, false);
    if (rc != 0)
        return rc;
    return find_template(dev, 15, tmpl) == 0 ? 0 : MPI_ERR_NO_TEMPLATE;
}

// The read of a converged port's DCBX section; `v9m_only` runs the V9M
// engine whatever the chip kind.
uint32_t read_section(CoreDevice *dev, DcbParams *p, bool v9m_only)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    int32_t pref = WEXOPreferenceGetKeyValue(kSwitchPreference, 0);
    uint32_t port = GetPortIndex(dev) - 1;
    uint32_t region = port == 0 ? 0x76 : 0x85;
    FwtBuffer image;
    uint32_t rc = mpi_read_region(dev, region, image, false);
    if (rc != 0)
        return rc;
    uint32_t kind = CoreGetKZPType(dev);
    char tmpl[256] = {0};
    if (find_template(dev, kind, tmpl) != 0)
        return MPI_ERR_NO_TEMPLATE;
    FwtBuffer section;
    if (!section.alloc(DCBX_SECTION))
        return MPI_ERR_NO_MEMORY;
    memcpy(section.data, image.data, image.size < DCBX_SECTION ? image.size : DCBX_SECTION);
    p->PortAccessNo = port;
    GetMpiCfgVersionFromBuffer(section.data, 0);
    if (v9m_only || kind == 17)
        rc = GetV9MDataCenterBridgingParamsFromCNA(dev, tmpl, section.data, image.size, p);
    else if (kind == 21 || kind == 26)
        rc = GetPometCNADataCenterBridgingParams(dev, tmpl, section.data, image.size, p);
    else
        rc = 0;
    if (pref != 0)
        p->PriorityTxMode = 0;
    return rc;
}

// A read into the caller's 112-byte record.
uint32_t read_into(CoreDevice *dev, uint8_t *params, const std::function<uint32_t(DcbParams &)> &reader)
{
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    if (params == nullptr)
        return MPI_ERR_INVALID;
    DcbParams p;
    memcpy(&p, params, sizeof p);
    p.Reserved[0] = 2500;
    uint32_t rc = reader(p);
    memcpy(params, &p, sizeof p);
    return rc;
}

void show_failure(const std::string &text) { fwt_show(text, true); }

} // namespace

ZC_EXPORT uint32_t GetMpiDataFromHBA(CoreDevice *dev, DcbParams *p, uint32_t)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    int32_t pref = WEXOPreferenceGetKeyValue(kSwitchPreference, 0);
    FwtBuffer image;
    char tmpl[256] = {0};
    uint32_t rc = open_mpi_table(dev, image, tmpl);
    if (rc != 0)
        return rc;
    rc = GetDataCenterBridgingParamsFromCNA(dev, tmpl, image.data, image.size, p);
    // Behind a DCB switch the port follows the switch.
    if (pref != 0) {
        p->DCBXEnable = 1;
        p->Willing = 1;
        p->PriorityTxMode = 0;
    }
    return rc;
}

ZC_EXPORT uint32_t GetMpiConfigTableParams(CoreDevice *dev, uint8_t *params, uint32_t port)
{
    return read_into(dev, params, [&](DcbParams &p) {
        p.PortAccessNo = port;
        return GetMpiDataFromHBA(dev, &p, port);
    });
}

ZC_EXPORT uint32_t GetMpiDataFromCNA(CoreDevice *dev, DcbParams *p) { return read_section(dev, p, false); }

ZC_EXPORT uint32_t GetEPortCfgDataFromHBA(CoreDevice *dev, DcbParams *p) { return read_section(dev, p, true); }

ZC_EXPORT uint32_t GetV9MMpiConfigTableParams(CoreDevice *dev, uint8_t *params)
{
    return read_into(dev, params, [&](DcbParams &p) { return GetMpiDataFromCNA(dev, &p); });
}

ZC_EXPORT uint32_t GetPometEPortConfigTableParams(CoreDevice *dev, uint8_t *params)
{
    return read_into(dev, params, [&](DcbParams &p) { return GetMpiDataFromCNA(dev, &p); });
}

ZC_EXPORT uint32_t UpdateUserDataCenterBridgingParams(CoreDevice *dev, DcbParams *p, uint32_t port)
{
    if (dev == nullptr || p == nullptr)
        return 0;
    p->PortAccessNo = port;
    for (const UserMpiParamEntry &e : User_MpiParam_Entry) {
        const UserParam *u = user_param(e.Name);
        if (u == nullptr)
            continue;
        if (e.Value == -1) {
            if (striscmp(u->name, "Willing") != 0)
                continue;
            show_failure(fwt_format("Unsupported FCoE parameter settings (%s=%d) (HBA %u - %s)!", e.Name, -1,
                                    dev->DeviceInstance, fwt_model(dev).c_str()));
            return MPI_ERR_UNSUPPORTED_PARAM;
        }
        if (e.Value < 0 || e.Value > u->max) {
            show_failure(fwt_format("Invalid FCoE parameter settings (%s=%d) (HBA %u - %s)!", e.Name, (int)e.Value,
                                    dev->DeviceInstance, fwt_model(dev).c_str()));
            return MPI_ERR_INVALID_PARAM;
        }
        uint32_t v = (uint32_t)e.Value;
        memcpy(reinterpret_cast<uint8_t *>(p) + u->field, &v, sizeof v);
    }
    return 0;
}

ZC_EXPORT uint32_t UpdateMpiConfigTableParams(void *, DcbParams *p, uint32_t port)
{
    if (p != nullptr)
        p->PortAccessNo = port;
    return 0;
}

ZC_EXPORT uint32_t UpdateMpiConfigTableParamsOfHBA(CoreDevice *dev, DcbParams *p, uint32_t)
{
    MpiWriteLock lock;
    FwtBuffer image;
    char tmpl[256] = {0};
    uint32_t rc = open_mpi_table(dev, image, tmpl);
    if (rc != 0)
        return rc;
    rc = UpdateDataCenterBridgingParamsFromCNA(dev, tmpl, image.data, image.size, p);
    if (rc != 0)
        return rc;
    // A copy of the new table for the user; the write does not depend on it.
    mpi_write_update_file(image.data, image.size, tmpl);
    SDStatus st = AppUpdateOptionRomEx2(dev, image.data, MPI_REGION, image.size, 0);
    if (st == SD_ERR_NOT_ACTIVATED)
        return MPI_REBOOT;
    return st;
}

ZC_EXPORT uint32_t SetCNADataCenterBridgingParameters(CoreDevice *dev, uint32_t port)
{
    if (dev == nullptr) {
        show_failure(kFwtNoHba);
        return MPI_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev) != 0) {
        show_failure(fwt_virtual_text(dev, kFwtOptionVirtual));
        return MPI_ERR_VIRTUAL;
    }
    if (isFCoECNA(dev) == 0) {
        show_failure(fwt_fill({"Selected HBA %u - %s is not a Converged Network adapter!", FwtArgs::Hba}, dev, nullptr));
        return MPI_ERR_NOT_SUPPORTED;
    }
    DcbParams p;
    memset(&p, 0, sizeof p);
    if (UpdateUserDataCenterBridgingParams(dev, &p, port) != 0) {
        show_failure(fwt_fill({"Error validating data center bridging parameters (HBA instance %u - %s)", FwtArgs::Hba},
                              dev, nullptr));
        return MPI_ERR_USER_PARAMS;
    }
    uint32_t rc = UpdateMpiConfigTableParamsOfHBA(dev, &p, port);
    if (rc == MPI_REBOOT) {
        // Written; the adapter takes it up at its next restart.
        fwt_show("Successful, please reboot for the change to take effect.", false, 1);
        return MPI_REBOOT;
    }
    if (rc != 0) {
        show_failure(fwt_fill({"Unable to save new settings on selected FCoE engine (HBA %u - %s)!", FwtArgs::Hba}, dev,
                              nullptr));
        return MPI_ERR_SAVE_SETTINGS;
    }
    fwt_show(fwt_fill({"Parameter settings have been saved to the FCoE device (Instance %u - %s).", FwtArgs::Hba}, dev,
                      nullptr),
             false);
    return 0;
}
