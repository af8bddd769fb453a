// Chip, node, port, driver and firmware properties of one port: the
// requests behind them (node, port, driver and firmware records and their
// extensions) and the translation into the caller's records.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

namespace {

// The node and port records feed every listing of the port: a mapping
// failure must not pass for an answer made of the record's zero fill.
const XovRequest kNodeRq =
    xov_fc_request("xovfcapi_query_hbanode", "hbanode_cb", "): query hba node failed. status=", XOV_CB_NODE, true);
const XovRequest kNodeExRq = xov_fc_request("xovfcapi_query_hbanode_ex", "hbanode_ex_cb",
                                            "): query hba node ex failed. status=", XOV_CB_NODE_EX, false);
const XovRequest kPortRq =
    xov_fc_request("xovfcapi_query_hbaport", "hbaport_cb", "): query hba port failed. status=", XOV_CB_PORT, true);
const XovRequest kPortExRq = xov_fc_request("xovfcapi_query_hbaport_ex", "hbaport_ex_cb",
                                            "): query hba port ex failed. status=", XOV_CB_PORT_EX, false);
const XovRequest kDriverRq =
    xov_fc_request("xovfcapi_query_driver", "driver_cb", "): query driver failed. status=", XOV_CB_DRIVER, true);
const XovRequest kFwRq =
    xov_fc_request("xovfcapi_query_fw", "fw_cb", "): query fw failed. status=", XOV_CB_FIRMWARE, true);

// Data overrun and underrun: the driver has written what it has.
inline bool is_short_transfer(uint32_t status) { return status == 7 || status == 8; }

bool all_zero(const uint8_t *p, uint32_t len)
{
    for (uint32_t i = 0; i < len; i++)
        if (p[i] != 0)
            return false;
    return true;
}

// What a payload read makes of an overrun or underrun.
enum class Short {
    Failed,   // a failure like any other status
    Data,     // the payload is good
    DataOnly, // good when the driver wrote into it; its zero fill is no answer
};

// Sends one request without inputs and copies len payload bytes out, also
// on an overrun or underrun unless short_ok says Failed. A short transfer
// that left a DataOnly payload as it was sent answers 1, as a record that
// never reached the driver does.
uint32_t query_payload(const XovRequest &rq, XovPdb *pdb, uint8_t *out, uint32_t len, Short short_ok)
{
    if (pdb == nullptr || out == nullptr)
        return 6;
    uint32_t size = 0;
    uint8_t *rec = xov_request_alloc(rq, pdb, &size);
    if (rec == nullptr)
        return 17;
    uint32_t rc = xov_request_send(rq, pdb, rec);
    if (short_ok == Short::DataOnly && is_short_transfer(rc) && all_zero(rec + 8, len)) {
        xov_trace_h_num(rq.err_bit, rq.fn, xov_handle_of(pdb), "): record not filled. status=", rc, 16);
        rc = 1;
    } else if (rc == 0 || (short_ok != Short::Failed && is_short_transfer(rc))) {
        memcpy(out, rec + 8, len);
    }
    xov_request_finish(rq, pdb, rec, rc);
    return rc;
}

// Bounded text search in a fixed field that may lack its terminator.
bool field_contains(const char *field, size_t width, const char *needle)
{
    return std::string(field, strnlen(field, width)).find(needle) != std::string::npos;
}

// Runs one SD call between its entry and exit trace lines.
uint8_t supported_speeds(XovPdb *pdb, uint32_t word) { return (uint8_t)xov_supported_speeds(pdb, word); }

bool is_extended_data(const XovPdb *pdb)
{
    return pdb->hw != nullptr && zastrel::id_in(zastrel::kExtendedDataChips, pdb->hw->device_id);
}

} // namespace

// ---------------------------------------------------------------------------
// Requests

XOV_EXPORT uint32_t xovfcapi_query_hbanode(XovPdb *pdb, uint8_t *node)
{
    uint32_t rc = query_payload(kNodeRq, pdb, node, sizeof(XovNodePayload), Short::Failed);
    if (rc != 0)
        return rc;
    XovNodePayload *n = reinterpret_cast<XovNodePayload *>(node);
    // Drivers of this platform number every non-virtual port as port 1.
    if (field_contains(n->driver_version, sizeof n->driver_version, "vm") && n->interface_type != XOV_IF_VIRTUAL)
        n->vport_index = 1;
    return 0;
}

XOV_EXPORT uint32_t xovfcapi_query_hbanode_ex(XovPdb *pdb, uint8_t *buf)
{
    return query_payload(kNodeExRq, pdb, buf, sizeof(XovNodeExPayload), Short::Failed);
}

XOV_EXPORT uint32_t xovfcapi_query_hbaport(XovPdb *pdb, uint8_t *port)
{
    return query_payload(kPortRq, pdb, port, sizeof(XovPortPayload), Short::DataOnly);
}

XOV_EXPORT uint32_t xovfcapi_query_hbaport_ex(XovPdb *pdb, uint8_t *buf)
{
    return query_payload(kPortExRq, pdb, buf, sizeof(XovPortExPayload), Short::Data);
}

XOV_EXPORT uint32_t xovfcapi_query_driver(XovPdb *pdb, uint8_t *buf)
{
    return query_payload(kDriverRq, pdb, buf, sizeof(XovDriverPayload), Short::Failed);
}

XOV_EXPORT uint32_t xovfcapi_query_fw(XovPdb *pdb, uint8_t *buf)
{
    return query_payload(kFwRq, pdb, buf, sizeof(XovFirmwareReq::fw), Short::Failed);
}

// The port of a property call and the caller's record, checked in this
// order; not_found is the answer for a handle without a port.
static SDStatus prop_port(const char *fn, uint32_t handle, const void *prop, SDStatus not_found, XovPdb **pdb)
{
    *pdb = xov_find_port(fn, handle);
    if (*pdb == nullptr)
        return not_found;
    if (prop == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    return SD_OK;
}

// One driver record a property is filled from: its query, its size, and the
// texts of a failed allocation and of a failed query.
struct RecordRead {
    uint32_t (*query)(XovPdb *pdb, uint8_t *buf);
    size_t len;
    const char *alloc_text;
    const char *fail_text;
    bool short_ok; // data overrun and underrun still fill the record
};
const RecordRead kNodeRead = {xovfcapi_query_hbanode, sizeof(XovNodePayload), "): mem alloc failed.",
    "): query hbanode failed. status=", false};
const RecordRead kNodeExRead = {xovfcapi_query_hbanode_ex, sizeof(XovNodeExPayload), "): ex mem alloc failed.",
    "): query hbanode ex failed. status=", false};
const RecordRead kPortRead = {xovfcapi_query_hbaport, sizeof(XovPortPayload), "): mem alloc failed.",
    "): query hbaport failed. status=", true};
const RecordRead kPortExRead = {xovfcapi_query_hbaport_ex, sizeof(XovPortExPayload), "): ex mem alloc failed.",
    "): query hbaport ex failed. status=", true};
const RecordRead kDriverRead = {xovfcapi_query_driver, sizeof(XovDriverPayload), "): driver prop malloc failed.",
    "): query driver failed. status=", false};
const RecordRead kFwRead = {xovfcapi_query_fw, sizeof(XovFirmwareReq::fw), "): fw prop malloc failed.",
    "): query fw failed. status=", false};

// The record in a work buffer the caller frees; nullptr with *ret set when
// the buffer cannot be had or the query fails.
static uint8_t *read_record(const char *fn, uint32_t handle, XovPdb *pdb, const RecordRead &r, SDStatus *ret)
{
    uint8_t *buf = xov_alloc_work(fn, handle, r.len, r.alloc_text);
    if (buf == nullptr) {
        *ret = SD_ERR_OUT_OF_MEMORY;
        return nullptr;
    }
    uint32_t rc = r.query(pdb, buf);
    if (rc != 0 && !(r.short_ok && is_short_transfer(rc))) {
        free(buf);
        *ret = xov_driver_failure(fn, handle, r.fail_text, rc);
        return nullptr;
    }
    return buf;
}

// ---------------------------------------------------------------------------
// Chip

XOV_EXPORT SDStatus SDGetHbaDeviceChipProperty(uint32_t handle, DeviceChipProperty *prop)
{
    static const char *fn = "SDGetHbaDeviceChipProperty";
    return xov_traced_call(fn, handle, [&]() -> SDStatus {
        XovPdb *pdb = xov_find_port(fn, handle);
        if (pdb == nullptr)
            return SD_ERR_DEVICE_NOT_FOUND;
        if (pdb->hw == nullptr) { // an FCoE function has no hardware record of its own
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): no hardware record.");
            return SD_ERR_DEVICE_NOT_FOUND;
        }
        if (prop == nullptr) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
            return SD_ERR_INVALID_PARAMETER;
        }
        const XovHwInfo *hw = pdb->hw;
        prop->VendorId = hw->vendor_id;
        prop->DeviceId = hw->device_id;
        prop->SubVendorId = hw->subvendor_id;
        prop->SubSystemId = hw->subsystem_id;
        prop->PciBus = hw->pci_bus;
        prop->PciDevFn = (uint16_t)((hw->pci_device << 3) | hw->pci_function);
        memset(prop->Reserved1, 0, sizeof prop->Reserved1);
        prop->ChipRevision = hw->chip_revision;
        prop->Reserved2 = 0;
        memset(prop->Reserved3, 0, sizeof prop->Reserved3);
        prop->PciDomain = hw->pci_domain;
        prop->PcieLinkCap = hw->pcie_link_cap;
        prop->PcieLinkStat = hw->pcie_link_stat;
        prop->PortNumber = hw->port_number;
        return SD_OK;
    });
}

// ---------------------------------------------------------------------------
// Node

static void fill_node(XovPdb *pdb, const XovNodePayload &n, DeviceNodeProperty *prop)
{
    memcpy(prop->WWNN, pdb->wwnn, 8);
    memcpy(prop->Manufacturer, n.manufacturer, sizeof prop->Manufacturer);
    memcpy(prop->NodeExtraBytes, n.extra, sizeof prop->NodeExtraBytes);
    snprintf(prop->Model, sizeof prop->Model, "%.*s", (int)strnlen(n.model, sizeof prop->Model - 1), n.model);
    if (pdb->hw != nullptr) // an FCoE function has no hardware record of its own
        memcpy(prop->SerialNumber, pdb->hw->serial, sizeof prop->SerialNumber);
    memcpy(prop->DriverVersion, n.driver_version, sizeof prop->DriverVersion);
    memcpy(prop->FirmwareVersion, n.fw_version, sizeof prop->FirmwareVersion);
    memcpy(prop->OptionRomVersion, n.optrom_version, sizeof prop->OptionRomVersion);
    prop->VirtualPortId = n.interface_type == XOV_IF_PHYSICAL ? 1 : n.vport_index;
    prop->PortInterfaceType = n.interface_type;
    memset(prop->Reserved1, 0, sizeof prop->Reserved1);
    memcpy(&prop->FlashFirmwareVersion, n.flash_fw_version, 4);
    memcpy(&prop->EfiVersion, n.efi_version, 4);
    memcpy(&prop->FCodeVersion, n.fcode_version, 4);

    uint32_t flags = prop->OptionRomFlags;
    if (!field_contains(n.optrom_version, sizeof n.optrom_version, "0.00"))
        flags |= 0x8;
    if (n.flash_fw_version[0] || n.flash_fw_version[1] || n.flash_fw_version[2] || n.flash_fw_version[3])
        flags |= 0x1;
    if (n.efi_version[0] || n.efi_version[1])
        flags |= 0x2;
    if (n.fcode_version[0] || n.fcode_version[1] || n.fcode_version[2])
        flags |= 0x4;
    prop->OptionRomFlags = flags;
}

XOV_EXPORT SDStatus SDGetHbaDeviceNodeProperty(uint32_t handle, DeviceNodeProperty *prop)
{
    static const char *fn = "SDGetHbaDeviceNodeProperty";
    return xov_traced_call(fn, handle, [&]() -> SDStatus {
        XovPdb *pdb = nullptr;
        SDStatus ret = prop_port(fn, handle, prop, SD_ERR_INVALID_HANDLE, &pdb);
        if (ret != SD_OK)
            return ret;
        uint8_t *node = read_record(fn, handle, pdb, kNodeRead, &ret);
        if (node == nullptr)
            return ret;
        const XovNodePayload *n = reinterpret_cast<const XovNodePayload *>(node);
        if (pdb->hw != nullptr && zastrel::id_in(zastrel::kFlashVersionChips, pdb->hw->device_id)) {
            XovPdb *flash_port = n->interface_type == XOV_IF_VIRTUAL && pdb->phy_pdb ? pdb->phy_pdb : pdb;
            (void)xovfcapi_read_flash_versions(flash_port, node); // the driver's versions stand otherwise
        }
        fill_node(pdb, *n, prop);
        free(node);

        if (!is_extended_data(pdb))
            return SD_OK;
        uint8_t *ex = read_record(fn, handle, pdb, kNodeExRead, &ret);
        if (ex == nullptr)
            return ret;
        memcpy(prop->RunningMpiVersion, ex, 4);
        memcpy(prop->RunningPepVersion, ex + 4, 4);
        free(ex);

        // What the flash read leaves unwritten keeps the caller's value.
        uint8_t mpi[4];
        uint32_t pep = prop->FlashPepVersion;
        uint32_t mpi_word = prop->FlashMpiVersion;
        memcpy(mpi, &mpi_word, 4);
        (void)xovfcapi_get_flash_mpi_pep_versions(pdb, mpi, &pep);
        memcpy(&mpi_word, mpi, 4);
        prop->FlashMpiVersion = mpi_word;
        prop->FlashPepVersion = pep;
        if (mpi_word != 0)
            prop->OptionRomFlags |= 0x20;
        if (pep != 0)
            prop->OptionRomFlags |= 0x40;
        return SD_OK;
    });
}

// ---------------------------------------------------------------------------
// Port

static void fill_port(XovPdb *pdb, const XovPortPayload &p, DevicePortProperty *prop)
{
    memcpy(prop->WWPN, p.wwpn, 8);
    memcpy(prop->PortId, p.port_id + 1, 3);
    if (p.port_type == 1 || p.port_type == 2)
        prop->PortType = (uint8_t)p.port_type;
    prop->PortState = p.port_state == 0 ? 1 : p.port_state == 2 ? 3 : 2;
    if (p.topology == 2 || p.topology == 8)
        prop->Topology = 1;
    else if (p.topology == 1 || p.topology == 4)
        prop->Topology = 2;
    prop->DiscoveredPorts = p.disc_port_count;
    prop->DiscoveredTargets = p.disc_tgt_count;
    prop->PortSpeed = p.current_speed;
    prop->LinkState2 = p.link_state2;
    prop->LinkState3 = p.link_state3;
    prop->SupportedSpeed = supported_speeds(pdb, p.supported_speed);
}

// Congestion blocks of the port record: a failed read is only traced and
// the fields come from the zeroed buffer.
static SDStatus fill_port_scm(const char *fn, uint32_t handle, XovPdb *pdb, DevicePortProperty *prop)
{
    if (!is_extended_data(pdb))
        return SD_OK;
    if (pdb->features & XOV_FEATURE_SCM) {
        uint8_t *buf = xov_alloc_work(fn, handle, sizeof(XovPortScmPayload), "): pscm mem alloc failed.");
        if (buf == nullptr)
            return SD_ERR_OUT_OF_MEMORY;
        uint32_t rc = xovfcapi_get_port_scm(pdb, buf);
        if (rc != 0)
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): port scm vmkMgmt callback failed. status=", rc, 16);
        const XovPortScmPayload *s = reinterpret_cast<const XovPortScmPayload *>(buf);
        prop->ScmCurrentEvents = s->current_events;
        prop->ScmLinkIntegrityEventType = s->li_event_type;
        prop->ScmLinkIntegrityThreshold = s->li_threshold;
        prop->ScmDeliveryReason = s->delivery_reason;
        prop->ScmCongestionEventType = s->congestion_event_type;
        prop->ScmCongestionEventPeriod = s->congestion_event_period;
        prop->ScmCongestionSeverity = s->congestion_severity;
        prop->ScmFabricConnection = s->fabric_connection;
        free(buf);
    }
    if (pdb->features & XOV_FEATURE_SCM_V2) {
        uint8_t *buf = xov_alloc_work(fn, handle, sizeof(XovPortScmV2Payload), "): pscmv2 mem alloc failed.");
        if (buf == nullptr)
            return SD_ERR_OUT_OF_MEMORY;
        uint32_t rc = xovfcapi_get_port_scm_v2(pdb, buf);
        if (rc != 0)
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): port scm v2 vmkMgmt callback failed. status=", rc, 16);
        const XovPortScmV2Payload *s = reinterpret_cast<const XovPortScmV2Payload *>(buf);
        prop->ScmFabricConnection = s->fabric_connection;
        prop->ScmCurrentState = s->current_state;
        prop->ScmSecondsSinceLastEvent = s->seconds_since_last_event;
        prop->ScmLinkIntegrityEvents = (s->event_flags >> 2) & 1;
        prop->ScmDeliveryEvents = (s->event_flags >> 1) & 1;
        prop->ScmV2Byte = s->v2_byte;
        prop->ScmV2Flags = s->v2_flags;
        free(buf);
    }
    return SD_OK;
}

XOV_EXPORT SDStatus SDGetHbaDevicePortProperty(uint32_t handle, uint32_t unused, DevicePortProperty *prop)
{
    static const char *fn = "SDGetHbaDevicePortProperty";
    (void)unused;
    return xov_traced_call(fn, handle, [&]() -> SDStatus {
        XovPdb *pdb = nullptr;
        SDStatus ret = prop_port(fn, handle, prop, SD_ERR_INVALID_HANDLE, &pdb);
        if (ret != SD_OK)
            return ret;
        uint8_t *buf = read_record(fn, handle, pdb, kPortRead, &ret);
        if (buf == nullptr)
            return ret;
        fill_port(pdb, *reinterpret_cast<const XovPortPayload *>(buf), prop);
        free(buf);

        buf = read_record(fn, handle, pdb, kPortExRead, &ret);
        if (buf == nullptr)
            return ret;
        const XovPortExPayload *ex = reinterpret_cast<const XovPortExPayload *>(buf);
        prop->LinkState1 = ex->link_state1;
        prop->LinkState4 = ex->link_state4;
        free(buf);
        return fill_port_scm(fn, handle, pdb, prop);
    });
}

// ---------------------------------------------------------------------------
// Driver and firmware

XOV_EXPORT SDStatus SDGetHbaDeviceDriverProperty(uint32_t handle, DeviceDriverProperty *prop)
{
    static const char *fn = "SDGetHbaDeviceDriverProperty";
    return xov_traced_call(fn, handle, [&]() -> SDStatus {
        XovPdb *pdb = nullptr;
        SDStatus ret = prop_port(fn, handle, prop, SD_ERR_DEVICE_NOT_FOUND, &pdb);
        if (ret != SD_OK)
            return ret;
        uint8_t *buf = read_record(fn, handle, pdb, kDriverRead, &ret);
        if (buf == nullptr)
            return ret;
        const XovDriverPayload *d = reinterpret_cast<const XovDriverPayload *>(buf);
        memcpy(prop->DriverVersion, d->version, sizeof prop->DriverVersion);
        prop->DriverBusNumber = d->bus_number;
        prop->DriverWord = d->luns_per_target;
        memcpy(prop->DriverData1, d->data1, sizeof prop->DriverData1);
        prop->DriverData2 = d->data2;
        prop->DriverAttributes = d->attributes;
        memcpy(prop->DriverData3, d->data3, sizeof prop->DriverData3);
        if (xov_dbg_on(XOV_DBG_TRACE)) {
            char version[sizeof d->version + 1];
            snprintf(version, sizeof version, "%.*s", (int)strnlen(d->version, sizeof d->version), d->version);
            xovfcapi_dbg_print(fn, ": driverprop version=", 0, 0, 0);
            xovfcapi_dbg_print(nullptr, version, 0, 0, 1);
        }
        free(buf);
        return SD_OK;
    });
}

XOV_EXPORT SDStatus SDGetHbaDeviceFirmwareProperty(uint32_t handle, DeviceFirmwareProperty *prop)
{
    static const char *fn = "SDGetHbaDeviceFirmwareProperty";
    return xov_traced_call(fn, handle, [&]() -> SDStatus {
        XovPdb *pdb = nullptr;
        SDStatus ret = prop_port(fn, handle, prop, SD_ERR_DEVICE_NOT_FOUND, &pdb);
        if (ret != SD_OK)
            return ret;
        uint8_t *buf = read_record(fn, handle, pdb, kFwRead, &ret);
        if (buf == nullptr)
            return ret;
        memcpy(prop->FirmwareBytes, buf, sizeof prop->FirmwareBytes);
        if (pdb->hw != nullptr) { // an FCoE function has no hardware record of its own
            prop->FirmwareAttributes = (uint32_t)pdb->hw->running_fw_attr;
            prop->ExtendedFirmwareAttributes = (uint32_t)(pdb->hw->running_fw_attr >> 32);
        }
        free(buf);
        return SD_OK;
    });
}
