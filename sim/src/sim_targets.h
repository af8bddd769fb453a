// What a port sees on the fabric, read from its description: remote ports
// and targets with their LUNs, NVMe controllers and namespaces. Shared by
// the answers of the discovery, SCSI and NVMe callbacks.
#pragma once

#include "sim_model.h"

#include <stdint.h>

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace xovsim {

constexpr uint32_t kStatusScsi = 15;     // the SCSI status word says what happened
constexpr uint32_t kStatusTooSmall = 16; // the caller's buffer is smaller than the data

struct SimSense {
    uint8_t key = 0, asc = 0, ascq = 0;
};

struct SimLun {
    uint16_t lun = 0;
    uint64_t blocks = 0;
    uint32_t block_size = 512;
    std::string vendor, product, revision, serial;
    uint8_t peripheral = 0;
    bool not_ready = false;
    SimSense sense; // answer of TEST UNIT READY and READ CAPACITY when not ready
    std::vector<uint8_t> naa; // designator of page 0x83
};

struct SimCtrl {
    uint16_t number = 0;
    std::vector<uint16_t> queues;
};

struct SimNamespace {
    uint32_t nsid = 0;
    uint64_t size = 0, capacity = 0, utilization = 0;
    uint8_t lba_shift = 9;
};

struct SimTarget {
    bool is_target = true;
    bool nvme = false;
    uint8_t wwnn[8] = {}, wwpn[8] = {};
    uint32_t port_id = 0;
    uint8_t lead = 0, kind = 0, entry_flags = 0;
    uint16_t port_type = 0, state = 0, bus = 0, target_id = 0, loop_id = 0;
    uint32_t device_flags = 0;
    uint16_t iidma_speed = 0;
    std::vector<SimLun> luns;
    bool report_luns_refused = false;
    SimSense report_luns_sense;
    // SCSI WRITE BUFFER / READ BUFFER (data mode)
    bool rw_buffer = false;
    uint32_t rw_miscompares = 0; // the first reads that answer other data
    bool count_inquiries = false; // INQUIRYs counted in the state file
    // NVMe
    std::vector<SimCtrl> ctrls;
    std::vector<SimNamespace> namespaces;
    uint16_t vendor_id = 0, subsystem_vendor_id = 0;
    std::string id_serial, id_model, id_firmware, id_nqn;
    uint8_t oui[3] = {};
    uint8_t id_data100[16] = {};

    std::unordered_map<uint16_t, size_t> lun_index; // LUN number -> first entry of luns

    const SimLun *find_lun(uint16_t n) const
    {
        auto it = lun_index.find(n);
        return it == lun_index.end() ? nullptr : &luns[it->second];
    }
};

// A key so broken that the description cannot be read at all.
struct DescriptionRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A port's targets and remote ports, read from its description once at
// load. A bad key is kept as its reason and told by the callbacks that
// need the list, as if read at each call.
struct PortFabric {
    std::vector<SimTarget> targets;     // "targets", in order
    std::vector<SimTarget> with_remote; // "targets" then "remote_ports"; empty when no remote port
    std::string targets_error, remote_error;
};

// Reads h.raw's lists into h.fabric; a LUN number outside 0-65535 throws
// DescriptionRefused.
void read_port_fabric(Host &h);

// The port's "targets" (in order), then its "remote_ports" when
// with_remote is set. Throws std::runtime_error on a bad key.
const std::vector<SimTarget> &port_targets(const Host &h, bool with_remote);

// The target with this port name, null when none.
const SimTarget *find_target_wwpn(const std::vector<SimTarget> &list, const uint8_t *wwpn);

// Callback answers; each returns the driver status for the record.
uint32_t answer_fc_targets(const Description &d, uint64_t id, uint8_t *rec, uint32_t size);
uint32_t answer_fc_scsi(const Description &d, uint64_t id, uint8_t *rec, uint32_t size);
uint32_t answer_fc_nvme(const Description &d, uint64_t id, uint8_t *rec, uint32_t size);
uint32_t answer_fc_port_data(const Description &d, uint64_t id, uint8_t *rec, uint32_t size);

} // namespace xovsim
