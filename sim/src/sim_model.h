// The simulated driver's model of one adapter description: adapters, hosts
// (physical and virtual ports, in enumeration order) and fault rules, as
// read from the description JSON. Shared by the files of sim/src.
#pragma once

#include <nlohmann/json.hpp>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace xovsim {

using json = nlohmann::json;

// Driver statuses the simulated driver writes into records.
constexpr uint32_t kStatusOk = 0;
constexpr uint32_t kStatusInvalidParam = 6;  // bad request field, read past the flash end
constexpr uint32_t kStatusNoHost = 9;        // unknown host number or host index
constexpr uint32_t kStatusNotSupported = 27; // callback not answered by the simulation

// Default failure of an injected init fault: no driver registered the signature.
constexpr uint32_t kInitNotFound = 0xbad0001u;

struct Adapter {
    size_t index = 0;
    std::string key; // state-file key: the serial number, or "adapter<index>"
    json raw;        // the adapter's JSON object, for keys later issues read
    std::string base_dir; // directory of the description (blob files)

    // PCI identity.
    uint16_t vendor = 0, device = 0, subvendor = 0, subsystem = 0;
    uint16_t domain = 0, bus = 0, chip_revision = 0, link_cap = 0, link_stat = 0;
    uint8_t device_number = 0;
    uint32_t flash_block_size = 0;

    // Node texts and versions.
    std::string manufacturer, model, serial, fw_version, optrom_version;
    uint8_t node_extra[16] = {};
    uint8_t flash_fw_version[4] = {}, bios_version[4] = {}, fcode_version[4] = {}, efi_version[4] = {};

    // Driver record.
    std::string driver_version;
    uint32_t driver_attributes = 0;
    uint16_t luns_per_target = 0;
    uint8_t driver_data1[8] = {};
    uint32_t driver_data2 = 0;
    uint8_t driver_data3[16] = {};

    uint64_t fw_attributes = 0; // running firmware attributes (callback 58)

    // Flash image, built at load from raw["flash"] (flash_image.h).
    std::vector<uint8_t> flash;
};

struct PortFabric; // sim_targets.h

struct Host {
    uint64_t host_no = 0;
    size_t adapter = 0; // index into Description::adapters
    bool is_virtual = false;
    json raw;

    uint16_t interface_type = 1;
    uint8_t function = 0, port_number = 0;
    uint8_t wwnn[8] = {}, wwpn[8] = {};
    uint32_t port_id = 0; // 24-bit domain, area, AL_PA
    uint16_t port_type = 0, port_state = 0, topology = 0;
    uint16_t disc_ports = 0, disc_targets = 0, link_state2 = 0, link_state3 = 0;
    uint16_t vport_index = 0;
    uint8_t fc4_supported = 0, fc4_active = 0;
    uint32_t supported_speed = 0, current_speed = 0, vmhba = 0, bus_number = 0;

    // What the port sees on the fabric, read once at load (sim_targets.h).
    std::shared_ptr<const PortFabric> fabric;
};

// One injected failure of a callback.
struct FaultRule {
    size_t index = 0;
    bool cna = false;
    uint64_t id = 0;
    bool any_host = true;
    uint64_t host = 0;
    uint32_t transport = 0;
    bool has_status = false;
    uint32_t status = 0;
    bool has_detail = false; // the 32-bit word after the status (records 30, 37, 38, 42)
    uint32_t detail = 0;
    uint32_t delay_ms = 0;
    bool answer = false; // with a status: fill the record first
    int64_t count = -1; // -1: every call
    // Flash reads and writes (21, 22): only chunks that touch this region
    // of the adapter's layout table match.
    bool has_region = false;
    uint32_t region = 0;
    // A write (22) that records its first byte in the region XORed with this.
    bool has_alter = false;
    uint8_t alter = 0;
};

// Injected failure of vmk_MgmtUserInit for one signature.
struct InitFault {
    bool set = false;
    int code = 0;
    int64_t count = -1;
};

struct Description {
    std::string path;       // the description file
    std::string identity;   // path, state path, journal and content; fault counts restart when it changes
    std::string state_path; // the state file
    bool journal = false;   // XOV_SIM_JOURNAL=1: flash writes are journalled in the state file
    std::vector<std::unique_ptr<Adapter>> adapters;
    std::vector<Host> hosts;
    std::vector<FaultRule> rules;
    InitFault init_fc, init_cna;

    const Host *find_host(uint64_t host_no) const
    {
        for (const auto &h : hosts)
            if (h.host_no == host_no)
                return &h;
        return nullptr;
    }
};

// description.cpp: the description named by XOV_SIM_ADAPTERS (or the
// built-in default) as its file stands. Throws std::runtime_error when it
// cannot be read.
struct DescriptionFile {
    std::string path, state_path, text;
    bool journal = false;
    std::string identity; // path, state path, journal and content
};
DescriptionFile read_description_file();

// Parses it into the model; the flash images are left to
// build_flash_images. Throws std::runtime_error with a readable reason.
std::shared_ptr<Description> load_description(const DescriptionFile &file);

// Runs a callback's answer for the host that the record's first 8 bytes
// name: an unknown host is kStatusNoHost, and a description the answer
// cannot use is kStatusInvalidParam, told on stderr.
template <typename Answer>
uint32_t answer_for_host(const Description &d, uint64_t id, const uint8_t *rec, Answer answer)
{
    uint64_t host_no;
    memcpy(&host_no, rec, 8);
    const Host *h = d.find_host(host_no);
    if (h == nullptr)
        return kStatusNoHost;
    try {
        return answer(*h);
    } catch (const std::exception &e) {
        fprintf(stderr, "xovsim: callback %llu: %s\n", (unsigned long long)id, e.what());
        return kStatusInvalidParam;
    }
}

} // namespace xovsim
