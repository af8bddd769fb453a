// FC callbacks answered from the adapter description: 16 host count,
// 17 host number, 18 node, 19 port, 20 PCI, 21 flash read, 44 driver,
// 58 flash update capabilities; QoS (fc_qos.cpp), serdes registers
// (cna_callbacks.cpp), 22 to 27 and 67 (fc_flash.h), the discovery, SCSI,
// NVMe and port data ids (sim_targets.h) and the ids of the files listed
// in kAnswerLookups. Every other id: not supported (27).
#include "fc_callbacks.h"

#include "call_trace.h"
#include "cna_callbacks.h"
#include "fc_qos.h"

#include "fc_flash.h"
#include "fc_image_sets.h"

#include "flash_image.h"
#include "sim_targets.h"
#include "state_store.h"

#include "xov_driver.h"

#include <stdio.h>
#include <string.h>

#include <stdexcept>

namespace xovsim {
namespace {

// Bounded text copy into a fixed field, always terminated.
void put_text(char *field, size_t width, const std::string &text)
{
    // Clearing the whole field first leaves no old bytes behind the text. A text of 16 characters
    // in a 16-byte field is cut to 15, so the last byte stays zero.
    memset(field, 0, width);
    memcpy(field, text.data(), text.size() < width ? text.size() : width - 1);
}

// Views the raw record as a request type, or gives null when it is too short for one. The handlers
// turn that null into kStatusInvalidParam before they read or write a field. A longer record is
// accepted.
template <typename Req>
Req *as(uint8_t *rec, uint32_t size)
{
    return size >= sizeof(Req) ? reinterpret_cast<Req *>(rec) : nullptr;
}

uint32_t host_count(const Description &d, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovHostCountReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    // The count is also the bound for host_index in host_number, so a caller can walk 0 to count -
    // 1.
    r->count = d.hosts.size();
    return kStatusOk;
}

uint32_t host_number(const Description &d, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovHostNumberReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    // The index is a position in d.hosts, not a host number. With two hosts, 0 and 1 are valid and
    // 2 gives kStatusNoHost.
    if (r->host_index >= d.hosts.size())
        return kStatusNoHost;
    r->host_no = d.hosts[r->host_index].host_no;
    return kStatusOk;
}

uint32_t node(const Description &d, const Host &h, const Adapter &a, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovNodeReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    XovNodePayload &n = r->node;
    // Fields not set below then read as zero instead of what the caller left in the record.
    memset(&n, 0, sizeof n);
    memcpy(n.wwnn, h.wwnn, 8);
    put_text(n.manufacturer, sizeof n.manufacturer, a.manufacturer);
    memcpy(n.extra, a.node_extra, sizeof n.extra);
    put_text(n.model, sizeof n.model, a.model);
    put_text(n.serial, sizeof n.serial, a.serial);
    put_text(n.driver_version, sizeof n.driver_version, a.driver_version);
    put_text(n.optrom_version, sizeof n.optrom_version, a.optrom_version);
    n.vport_index = h.vport_index;
    n.interface_type = h.interface_type;
    // The firmware the flash boots once it is no longer the factory's,
    // from the driver's last start on.
    uint8_t running[3];
    // The version text and the version bytes must come from the same source, so each branch sets
    // both. When running_firmware gives false, both come from the description.
    if (running_firmware(d, a, running)) {
        char text[16];
        // Bytes 9, 8, 2 become "9.08.02": the second and third numbers are padded to two digits.
        snprintf(text, sizeof text, "%d.%02d.%02d", running[0], running[1], running[2]);
        put_text(n.fw_version, sizeof n.fw_version, text);
        memcpy(n.flash_fw_version, running, 3);
        n.flash_fw_version[3] = 0;
    } else {
        put_text(n.fw_version, sizeof n.fw_version, a.fw_version);
        memcpy(n.flash_fw_version, a.flash_fw_version, 4);
    }
    memcpy(n.bios_version, a.bios_version, 4);
    memcpy(n.fcode_version, a.fcode_version, 4);
    memcpy(n.efi_version, a.efi_version, 4);
    return kStatusOk;
}

uint32_t port(const Host &h, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovPortReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    XovPortPayload &p = r->port;
    memset(&p, 0, sizeof p);
    memcpy(p.wwpn, h.wwpn, 8);
    // The 24-bit port id is stored high byte first in bytes 1 to 3, so 0x010200 gives 01 02 00.
    // Byte 0 keeps the zero of the memset.
    p.port_id[1] = (uint8_t)(h.port_id >> 16);
    p.port_id[2] = (uint8_t)(h.port_id >> 8);
    p.port_id[3] = (uint8_t)h.port_id;
    p.port_type = h.port_type;
    p.port_state = h.port_state;
    p.topology = h.topology;
    p.disc_port_count = h.disc_ports;
    p.disc_tgt_count = h.disc_targets;
    p.fc4_supported = h.fc4_supported;
    p.fc4_active = h.fc4_active;
    p.supported_speed = h.supported_speed;
    p.current_speed = h.current_speed;
    p.host_adapter_no = h.vmhba;
    p.link_state2 = h.link_state2;
    p.link_state3 = h.link_state3;
    return kStatusOk;
}

uint32_t pci(const Host &h, const Adapter &a, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovPciReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    XovPciPayload &p = r->pci;
    memset(&p, 0, sizeof p);
    p.vendor_id = a.vendor;
    p.device_id = a.device;
    p.subvendor_id = a.subvendor;
    p.subsystem_id = a.subsystem;
    p.domain = a.domain;
    p.bus = a.bus;
    // The device number sits above three function bits: device 3, function 1 gives 25 (0x19). The
    // mask keeps a larger function value from spilling into the device bits.
    p.devfn = (uint16_t)((a.device_number << 3) | (h.function & 7));
    p.chip_revision = a.chip_revision;
    p.pcie_link_cap = a.link_cap;
    p.pcie_link_stat = a.link_stat;
    p.flash_block_size = a.flash_block_size;
    // This byte is placed by its offset in the record, not through a payload field. It must stay
    // after the memset, which would wipe it if the offset lies inside the payload.
    rec[XOV_PCI_REC_PORT_NUMBER_OFFSET] = h.port_number;
    return kStatusOk;
}

uint32_t driver(const Host &h, const Adapter &a, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovDriverReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    XovDriverPayload &p = r->drv;
    // Clear before filling, as in the other payload handlers. The version, LUN limit and data
    // words are the adapter's; only the bus number is the port's own.
    memset(&p, 0, sizeof p);
    put_text(p.version, sizeof p.version, a.driver_version);
    p.bus_number = h.bus_number;
    p.luns_per_target = a.luns_per_target;
    memcpy(p.data1, a.driver_data1, sizeof p.data1);
    p.data2 = a.driver_data2;
    p.attributes = a.driver_attributes;
    memcpy(p.data3, a.driver_data3, sizeof p.data3);
    return kStatusOk;
}

uint32_t flash_read(const Description &d, const Adapter &a, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovFlashReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    uint64_t flash_size = a.flash.size();
    // The limits are tested by subtraction, so huge values cannot wrap round and pass. Each test
    // relies on the one before it: flash_size - r->start is only meaningful once start is known to
    // fit. With a flash of 0x1000 bytes, start 0xF00 and offset 0x80, a length of up to 0x80 is
    // accepted.
    if (r->chunk_len > XOV_FLASH_CHUNK || r->start > flash_size ||
        r->chunk_offset > flash_size - r->start ||
        r->chunk_len > flash_size - r->start - r->chunk_offset)
        return kStatusInvalidParam;
    uint64_t at = r->start + r->chunk_offset;
    // The read takes the state snapshot as well as the adapter, since the flash content can depend
    // on both. The number of bytes copied goes to the report only; the status does not depend on
    // it.
    const uint64_t copied = flash_read_bytes(state_snapshot(d.state_path), a, at, r->data, r->chunk_len);
    report_flash_copy(a, r->host_no, at, copied, r->data);
    return kStatusOk;
}

// Mode 1: the first 8 bytes of the block are the running firmware
// attributes. Mode 2: the sent attributes (64-bit) and attribute word
// (32-bit) are kept in the state file.
uint32_t flash_update_caps(const Description &d, const Host &h, const Adapter &a, uint8_t *rec,
                           uint32_t size)
{
    auto *r = as<XovFlashCapsReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    // Mode 1 only reads the description and leaves the state file alone. The whole block is
    // cleared, so the bytes after the first 8 are zero.
    if (r->mode == 1) {
        memset(r->caps, 0, sizeof r->caps);
        memcpy(r->caps, &a.fw_attributes, 8);
        return kStatusOk;
    }
    if (r->mode != 2)
        return kStatusInvalidParam;
    // Bytes 0 to 7 of the block hold the attributes and bytes 8 to 11 the word. They are copied
    // out with memcpy, which needs no alignment of the block.
    uint64_t attrs;
    uint32_t word;
    memcpy(&attrs, r->caps, 8);
    memcpy(&word, r->caps + 8, 4);
    uint64_t host_no = h.host_no;
    // The entry is kept per adapter and replaced as a whole, so ports that share an adapter
    // overwrite each other's values. The stored host number tells which port sent the last ones.
    state_update(d.state_path, [&](json &s) {
        state_adapter(s, a.key)["sent_fw_attributes"] = {
            {"attributes", attrs}, {"attribute_word", word}, {"host", host_no}};
    });
    journal_fw_attributes(d, h, attrs, word, false);
    return kStatusOk;
}

} // namespace

// Answers kept in other files, asked in turn.
HostAnswer (*const kAnswerLookups[])(uint64_t) = {
    property_answer, // fc_properties.cpp
    scm_answer,      // fc_scm.cpp
    event_answer,    // fc_events.cpp
    diag_answer,     // fc_diag.cpp
    passthru_answer, // fc_passthru.cpp
};

// Finds the handler for an id without calling it. The first lookup that gives a function wins, so
// the order of the table matters only if two lookups claim the same id.
static HostAnswer other_answer(uint64_t id)
{
    for (auto lookup : kAnswerLookups)
        if (HostAnswer a = lookup(id))
            return a;
    return nullptr;
}

// Routes an id in two steps. The first switch answers ids whose handlers need no resolved host,
// lets known host ids through and refuses the rest. The lambda then runs with the host that
// answer_for_host found and calls the handler. A new host id needs a case in both switches, or a
// lookup in kAnswerLookups.
uint32_t answer_fc(const Description &d, uint64_t id, uint8_t *rec, uint32_t size)
{
    HostAnswer other = other_answer(id);
    switch (id) {
    // These two are answered before any host is looked up: one takes no host at all and the other
    // takes an index.
    case XOV_CB_HOST_COUNT:
        return host_count(d, rec, size);
    case XOV_CB_HOST_NUMBER:
        return host_number(d, rec, size);
    // The handlers called from here to XOV_CB_NVME_HOST are given the description and the record,
    // but no Host or Adapter.
    case XOV_CB_I2C: return answer_fc_port_data(d, id, rec, size);
    case XOV_CB_SCSI_PT: return answer_fc_scsi(d, id, rec, size);
    case XOV_CB_FW_DUMP: return answer_fc_port_data(d, id, rec, size);
    case XOV_CB_DISC_PORT: return answer_fc_targets(d, id, rec, size);
    case XOV_CB_DISC_TARGET: return answer_fc_targets(d, id, rec, size);
    case XOV_CB_PORT_SUMMARY: return answer_fc_targets(d, id, rec, size);
    case XOV_CB_TGT_LUN_LIST: return answer_fc_targets(d, id, rec, size);
    case XOV_CB_WWPN_TO_SCSIADDR: return answer_fc_targets(d, id, rec, size);
    case XOV_CB_PORT_PARAM: return answer_fc_targets(d, id, rec, size);
    case XOV_CB_NVME_CTRL_NUMS: return answer_fc_nvme(d, id, rec, size);
    case XOV_CB_NVME_QUEUE_IDS: return answer_fc_nvme(d, id, rec, size);
    case XOV_CB_NVME_PT: return answer_fc_nvme(d, id, rec, size);
    case XOV_CB_MBX_PT: return answer_fc_targets(d, id, rec, size);
    case XOV_CB_SECURE_PORT: return answer_fc_targets(d, id, rec, size);
    case XOV_CB_NVME_HOST: return answer_fc_nvme(d, id, rec, size);
    // The ids listed from here on only pass the filter; their handlers are called in the second
    // switch. An id left out here ends in the default branch as not supported, even if the second
    // switch has a case for it.
    case XOV_CB_NODE:
    case XOV_CB_PORT:
    case XOV_CB_PCI:
    case XOV_CB_FLASH_READ:
    case XOV_CB_DRIVER:
    case XOV_CB_FLASH_UPDATE_CAPS:
    case XOV_CB_QOS:
    case XOV_CB_NPIV_QOS_LIST:
    case XOV_CB_NPIV_QOS:
    case XOV_CB_SERDES_REG:
    case XOV_CB_QOS_DATA:
    case XOV_CB_LUN_QOS_SET:
    case XOV_CB_LUN_QOS_GET:
    case XOV_CB_LUN_QOS_ENABLE:
    case XOV_CB_FLASH_WRITE:
    case XOV_CB_NVRAM_READ:
    case XOV_CB_NVRAM_WRITE:
    case XOV_CB_VPD_READ:
    case XOV_CB_VPD_WRITE:
    case XOV_CB_ACTIVATE_REGION:
    case XOV_CB_ACTIVE_REGIONS:
        break;
    default:
        // Ids claimed by a lookup are not listed above, so they arrive here with other set and go
        // on to the host step.
        if (other == nullptr)
            return kStatusNotSupported;
        break;
    }

    return answer_for_host(d, id, rec, [&](const Host &h) -> uint32_t {
        // h.adapter must be a valid index into d.adapters, since operator[] does not check it.
        const Adapter &a = *d.adapters[h.adapter];
        // A lookup's handler comes before the switch, so it would win over a case below for the
        // same id.
        if (other != nullptr)
            return other(d, h, a, rec, size);
        switch (id) {
        case XOV_CB_NODE: return node(d, h, a, rec, size);
        case XOV_CB_PORT: return port(h, rec, size);
        case XOV_CB_PCI: return pci(h, a, rec, size);
        case XOV_CB_FLASH_READ: return flash_read(d, a, rec, size);
        case XOV_CB_DRIVER: return driver(h, a, rec, size);
        case XOV_CB_FLASH_UPDATE_CAPS: return flash_update_caps(d, h, a, rec, size);
        // The QoS ids share one handler, which is given the id to tell them apart.
        case XOV_CB_QOS: return answer_fc_qos(d, h, id, rec, size);
        case XOV_CB_NPIV_QOS_LIST: return answer_fc_qos(d, h, id, rec, size);
        case XOV_CB_NPIV_QOS: return answer_fc_qos(d, h, id, rec, size);
        case XOV_CB_SERDES_REG: return answer_fc_serdes(d, a, rec, size);
        case XOV_CB_QOS_DATA: return answer_fc_qos(d, h, id, rec, size);
        case XOV_CB_LUN_QOS_SET: return answer_fc_qos(d, h, id, rec, size);
        case XOV_CB_LUN_QOS_GET: return answer_fc_qos(d, h, id, rec, size);
        case XOV_CB_LUN_QOS_ENABLE: return answer_fc_qos(d, h, id, rec, size);
        case XOV_CB_FLASH_WRITE: return answer_flash_write(d, a, rec, size);
        case XOV_CB_NVRAM_READ: return answer_nvram_read(d, h, a, rec, size);
        case XOV_CB_NVRAM_WRITE: return answer_nvram_write(d, h, rec, size);
        case XOV_CB_VPD_READ: return answer_vpd_read(d, h, a, rec, size);
        case XOV_CB_VPD_WRITE: return answer_vpd_write(d, h, rec, size);
        case XOV_CB_ACTIVATE_REGION: {
            // The active set is settled only after the activation succeeded, and the caller gets
            // the activation's status either way.
            uint32_t st = answer_activate_region(d, h, rec, size);
            if (st == kStatusOk)
                settle_active_set(d, a);
            return st;
        }
        case XOV_CB_ACTIVE_REGIONS: {
            // The record is cast without a size test of its own, so this must stay behind the
            // kStatusOk check. The result of reported_active_set is dropped and the status stays
            // that of the answer.
            uint32_t st = answer_active_regions(h, a, rec, size);
            if (st == kStatusOk)
                (void)reported_active_set(d, a, reinterpret_cast<XovActiveRegionsReq *>(rec)->selectors,
                                          XOV_ACTIVE_SELECTORS);
            return st;
        }
        }
        // Reached only by an id that passes the first switch but has no case here; at present each
        // one has.
        return kStatusNotSupported;
    });
}

} // namespace xovsim
