// Requests of the driver-management channel: the two signatures, the
// callback ids and record sizes, and the layouts of the request records.
// Shared by the access library and the simulated driver.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define XOV_FC_SIGNATURE_NAME "xovnativefc"
#define XOV_CNA_SIGNATURE_NAME "xovnativefc_cna"
#define XOV_SIGNATURE_VENDOR "Zastrel"
#define XOV_SIGNATURE_VERSION 0x01000000u
#define XOV_FC_COOKIE 401
#define XOV_CNA_COOKIE 402
#define XOV_FC_FIRST_CB 16
#define XOV_FC_NUM_CB 65
#define XOV_CNA_FIRST_CB 16
#define XOV_CNA_NUM_CB 5

// FC callback ids.
enum XovFcCallback : uint32_t {
    XOV_CB_HOST_COUNT = 16,
    XOV_CB_HOST_NUMBER = 17,
    XOV_CB_NODE = 18,
    XOV_CB_PORT = 19,
    XOV_CB_PCI = 20,
    XOV_CB_FLASH_READ = 21,
    XOV_CB_FLASH_WRITE = 22,
    XOV_CB_NVRAM_READ = 23,
    XOV_CB_NVRAM_WRITE = 24,
    XOV_CB_VPD_READ = 25,
    XOV_CB_VPD_WRITE = 26,
    XOV_CB_ACTIVATE_REGION = 27,
    XOV_CB_QOS = 28,
    XOV_CB_I2C = 29,
    XOV_CB_SCSI_PT = 30,
    XOV_CB_FW_DUMP = 31,
    XOV_CB_CT_ELS_PT = 32,
    XOV_CB_DISC_PORT = 33,
    XOV_CB_DISC_TARGET = 34,
    XOV_CB_EVENT_REG = 35,
    XOV_CB_EVENT_GET = 36,
    XOV_CB_PORT_STATS = 37,
    XOV_CB_LOOPBACK = 38,
    XOV_CB_BOARD_TEMP = 39,
    XOV_CB_SERDES_PARAMS = 40,
    XOV_CB_FCE_BUFFER = 41,
    XOV_CB_BEACON = 42,
    XOV_CB_PORT_SUMMARY = 43,
    XOV_CB_DRIVER = 44,
    XOV_CB_FIRMWARE = 45,
    XOV_CB_TGT_LUN_LIST = 46,
    XOV_CB_WWPN_TO_SCSIADDR = 47,
    XOV_CB_RNID = 48,
    XOV_CB_RNID_SET = 49,
    XOV_CB_NPIV_QOS_LIST = 50,
    XOV_CB_PORT_PARAM = 51,
    XOV_CB_NPIV_QOS = 52,
    XOV_CB_RNID_GET = 53,
    XOV_CB_SERDES_REG = 54,
    XOV_CB_PORT_EX = 55,
    XOV_CB_QOS_DATA = 56,
    XOV_CB_NODE_EX = 57,
    XOV_CB_FLASH_UPDATE_CAPS = 58,
    XOV_CB_BBCR = 59,
    XOV_CB_PRIV_STATS = 60,
    XOV_CB_RESET_STATS = 61,
    XOV_CB_DPORT = 62,
    XOV_CB_PRIV_STATS_EX = 63,
    XOV_CB_LUN_QOS_SET = 64,
    XOV_CB_LUN_QOS_GET = 65,
    XOV_CB_LUN_QOS_ENABLE = 66,
    XOV_CB_ACTIVE_REGIONS = 67,
    XOV_CB_PORT_SCM = 68,
    XOV_CB_TARGET_SCM = 69,
    XOV_CB_LOCKDOWN = 70,
    XOV_CB_PORT_SCM_V2 = 71,
    XOV_CB_TARGET_SCM_V2 = 72,
    XOV_CB_SCM_MGMT = 73,
    XOV_CB_NVME_CTRL_NUMS = 74,
    XOV_CB_NVME_QUEUE_IDS = 75,
    XOV_CB_NVME_PT = 76,
    XOV_CB_MBX_PT = 77,
    XOV_CB_SECURE_PORT = 78,
    XOV_CB_DPORT_V2 = 79,
    XOV_CB_NVME_HOST = 80,
};

// CNA callback ids (signature "xovnativefc_cna").
enum XovCnaCallback : uint32_t {
    XOV_CNA_CB_PORT = 16,
    XOV_CNA_CB_VERSIONS = 17,
    XOV_CNA_CB_DCBX = 18,
    XOV_CNA_CB_XGMAC = 19,
    XOV_CNA_CB_SERDES_EX = 20,
};

// Record size of each FC callback id, indexed by id - 16.
inline constexpr uint32_t kXovFcRecordSize[XOV_FC_NUM_CB] = {
    12,      20,      812,     62,      76,     2097196, 2097196, 4116,   4116,   4116,
    4116,    16,      32792,   88,      262528, 262172,  262196,  80,     80,     20,
    262158,  140,     131123,  76,      4108,   262160,  36,      262168, 210,    210,
    1058832, 26,      164,     96,      8212,   38,      100,     64,     18,     76,
    262168,  140,     48,      28,      524,    12,      86,      528,    284,    284,
    13,      49,      204,     268,     76,     292,     284,     36,     131372, 8492,
    262516,  208,     262262,  1158,    524,
};

// Record size of each CNA callback id, indexed by id - 16.
inline constexpr uint32_t kXovCnaRecordSize[XOV_CNA_NUM_CB] = {140, 92, 4108, 4108, 22};

inline constexpr uint32_t xov_fc_record_size(uint64_t id)
{
    return (id >= XOV_FC_FIRST_CB && id < XOV_FC_FIRST_CB + XOV_FC_NUM_CB)
               ? kXovFcRecordSize[id - XOV_FC_FIRST_CB]
               : 0;
}

inline constexpr uint32_t xov_cna_record_size(uint64_t id)
{
    return (id >= XOV_CNA_FIRST_CB && id < XOV_CNA_FIRST_CB + XOV_CNA_NUM_CB)
               ? kXovCnaRecordSize[id - XOV_CNA_FIRST_CB]
               : 0;
}

// Byte offset of the driver status in an FC record: the last four bytes,
// except for four records that carry detail words after it.
inline constexpr uint32_t xov_fc_status_offset(uint64_t id)
{
    switch (id) {
    case XOV_CB_SCSI_PT: return 262520;
    case XOV_CB_PORT_STATS: return 132;
    case XOV_CB_LOOPBACK: return 131115;
    case XOV_CB_BEACON: return 24;
    default: return xov_fc_record_size(id) - 4;
    }
}

#pragma pack(push, 1)

struct XovHostCountReq { // 16
    uint64_t count;
    uint32_t status;
};

struct XovHostNumberReq { // 17
    uint64_t host_index;
    uint64_t host_no;
    uint32_t status;
};

// Node attributes (800-byte payload).
struct XovNodePayload {
    uint8_t wwnn[8];
    char manufacturer[64];      // 8
    uint8_t extra[16];          // 72
    uint8_t rsvd0[48];          // 88
    char model[128];            // 136
    char serial[128];           // 264
    char driver_version[128];   // 392
    char fw_version[128];       // 520
    char optrom_version[128];   // 648
    uint16_t vport_index;       // 776
    uint16_t interface_type;    // 778: 1 physical, 3 virtual, 4 FCoE
    uint8_t rsvd1[4];           // 780
    uint8_t flash_fw_version[4]; // 784
    uint8_t bios_version[4];    // 788
    uint8_t fcode_version[4];   // 792
    uint8_t efi_version[4];     // 796
};

struct XovNodeReq { // 18
    uint64_t host_no;
    XovNodePayload node;
    uint32_t status;
};

// Port attributes (50-byte payload).
struct XovPortPayload {
    uint8_t wwpn[8];
    uint8_t port_id[4];        // 8: leading byte, domain, area, AL_PA
    uint16_t port_type;        // 12
    uint16_t port_state;       // 14
    uint16_t topology;         // 16
    uint16_t disc_port_count;  // 18
    uint16_t disc_tgt_count;   // 20
    uint8_t rsvd0[2];          // 22
    uint8_t fc4_supported;     // 24
    uint8_t fc4_active;        // 25
    uint8_t rsvd1[8];          // 26
    uint32_t supported_speed;  // 34
    uint32_t current_speed;    // 38
    uint32_t host_adapter_no;  // 42
    uint16_t link_state2;      // 46
    uint16_t link_state3;      // 48
};

struct XovPortReq { // 19
    uint64_t host_no;
    XovPortPayload port;
    uint32_t status;
};

// PCI information (64-byte payload).
struct XovPciPayload {
    uint16_t vendor_id;        // 0
    uint16_t device_id;        // 2
    uint16_t subvendor_id;     // 4
    uint16_t subsystem_id;     // 6
    uint16_t domain;           // 8
    uint16_t bus;              // 10
    uint8_t rsvd0[2];          // 12
    uint16_t devfn;            // 14: device in bits 3-7, function in bits 0-2
    uint8_t rsvd1[16];         // 16
    uint16_t chip_revision;    // 32
    uint8_t rsvd2[2];          // 34
    uint16_t pcie_link_cap;    // 36
    uint8_t rsvd3[2];          // 38
    uint16_t pcie_link_stat;   // 40
    uint32_t flash_block_size; // 42
    uint8_t rsvd4[2];          // 46 (record bytes 54 and on hold the port number)
    uint8_t rsvd5[16];
};

struct XovPciReq { // 20
    uint64_t host_no;
    XovPciPayload pci;
    uint32_t status;
};

// Driver attributes (198-byte payload).
struct XovDriverPayload {
    char version[128];         // 0
    uint32_t bus_number;       // 128
    uint16_t luns_per_target;  // 132
    uint8_t data1[8];          // 134
    uint32_t data2;            // 142
    uint32_t attributes;       // 146: capability bits
    uint8_t data3[16];         // 150
    uint8_t rsvd[32];          // 166
};

struct XovDriverReq { // 44 and 45
    uint64_t host_no;
    XovDriverPayload drv;
    uint32_t status;
};

#define XOV_FLASH_CHUNK 0x200000u

struct XovFlashReq { // 21 and 22
    uint64_t host_no;
    uint64_t total_len;
    uint64_t start;
    uint64_t chunk_offset;
    uint64_t chunk_len;
    uint8_t data[XOV_FLASH_CHUNK];
    uint32_t status;
};

struct XovFlashCapsReq { // 58
    uint64_t host_no;
    uint32_t mode; // 1 read the capabilities, 2 send the new firmware attributes
    uint8_t caps[32];
    uint32_t status;
};

#pragma pack(pop)

// The port number of the PCI record lies in the reserved tail.
#define XOV_PCI_REC_PORT_NUMBER_OFFSET 54

static_assert(sizeof(XovHostCountReq) == 12, "callback 16 record");
static_assert(sizeof(XovHostNumberReq) == 20, "callback 17 record");
static_assert(sizeof(XovNodePayload) == 800, "node payload");
static_assert(offsetof(XovNodeReq, node.model) == 144, "node record model");
static_assert(offsetof(XovNodeReq, node.serial) == 272, "node record serial");
static_assert(offsetof(XovNodeReq, node.driver_version) == 400, "node record driver version");
static_assert(offsetof(XovNodeReq, node.interface_type) == 786, "node record interface type");
static_assert(offsetof(XovNodePayload, vport_index) == 776, "node payload vport index");
static_assert(offsetof(XovNodePayload, flash_fw_version) == 784, "node payload versions");
static_assert(offsetof(XovNodePayload, efi_version) == 796, "node payload versions");
static_assert(sizeof(XovNodeReq) == 812, "callback 18 record");
static_assert(sizeof(XovPortPayload) == 50, "port payload");
static_assert(offsetof(XovPortReq, port.port_id) == 16, "port record port id");
static_assert(offsetof(XovPortReq, port.topology) == 24, "port record topology");
static_assert(offsetof(XovPortPayload, supported_speed) == 34, "port payload speeds");
static_assert(offsetof(XovPortPayload, host_adapter_no) == 42, "port payload vmhba");
static_assert(offsetof(XovPortPayload, link_state2) == 46, "port payload link states");
static_assert(sizeof(XovPortReq) == 62, "callback 19 record");
static_assert(sizeof(XovPciPayload) == 64, "pci payload");
static_assert(offsetof(XovPciReq, pci.flash_block_size) == 50, "pci record block size");
static_assert(offsetof(XovPciReq, pci.devfn) == 22, "pci record devfn");
static_assert(offsetof(XovPciReq, pci.chip_revision) == 40, "pci record chip revision");
static_assert(offsetof(XovPciReq, pci.pcie_link_cap) == 44, "pci record link cap");
static_assert(offsetof(XovPciReq, pci.pcie_link_stat) == 48, "pci record link stat");
static_assert(sizeof(XovPciReq) == 76, "callback 20 record");
static_assert(sizeof(XovDriverPayload) == 198, "driver payload");
static_assert(offsetof(XovDriverReq, drv.attributes) == 154, "driver record attributes");
static_assert(sizeof(XovDriverReq) == 210, "callback 44 record");
static_assert(sizeof(XovFlashReq) == 2097196, "callback 21 record");
static_assert(sizeof(XovFlashCapsReq) == 48, "callback 58 record");
static_assert(kXovFcRecordSize[XOV_CB_HOST_COUNT - 16] == sizeof(XovHostCountReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_NODE - 16] == sizeof(XovNodeReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_PORT - 16] == sizeof(XovPortReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_PCI - 16] == sizeof(XovPciReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_FLASH_READ - 16] == sizeof(XovFlashReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_DRIVER - 16] == sizeof(XovDriverReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_FLASH_UPDATE_CAPS - 16] == sizeof(XovFlashCapsReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_NVME_HOST - 16] == 524, "size table end");
static_assert(kXovFcRecordSize[XOV_CB_MBX_PT - 16] == 208, "size table");
static_assert(kXovFcRecordSize[XOV_CB_ACTIVE_REGIONS - 16] == 49, "size table");

// ---------------------------------------------------------------------------
// Property and congestion requests: 45 firmware, 55 port extension, 57 node
// extension, 68-72 congestion records, 70 lockdown, 73 congestion command.
#pragma pack(push, 1)

struct XovFirmwareReq { // 45
    uint64_t host_no;
    uint8_t fw[198]; // firmware record; bytes 0-2 reach the caller
    uint32_t status;
};

struct XovPortExPayload {
    uint16_t link_state1; // 0
    uint16_t link_state4; // 2
    uint8_t rsvd[60];
};

struct XovPortExReq { // 55
    uint64_t host_no;
    XovPortExPayload port;
    uint32_t status;
};

struct XovNodeExPayload {
    uint8_t running_mpi[4]; // major, minor, subminor, spare; 255.255: not running
    uint8_t running_pep[4];
    uint8_t rsvd[120];
};

struct XovNodeExReq { // 57
    uint64_t host_no;
    XovNodeExPayload node;
    uint32_t status;
};

// Port congestion record, version 1 (192 bytes).
struct XovPortScmPayload {
    uint16_t current_events;          // 0
    uint8_t rsvd0[10];
    uint16_t li_event_type;           // 12
    uint8_t rsvd1[2];
    uint32_t li_threshold;            // 16
    uint8_t rsvd2[24];
    uint16_t delivery_reason;         // 44
    uint8_t rsvd3[62];
    uint16_t congestion_event_type;   // 108
    uint8_t rsvd4[2];
    uint32_t congestion_event_period; // 112: milliseconds
    uint8_t congestion_severity;      // 116
    uint8_t rsvd5[15];
    uint64_t stat_counter1;           // 132: the two counters of the port statistics
    uint64_t stat_counter2;           // 140
    uint8_t fabric_connection;        // 148
    uint8_t rsvd6[43];
};

struct XovPortScmReq { // 68
    uint64_t host_no;
    XovPortScmPayload scm;
    uint32_t status;
};

// Target congestion record, version 1 (256 bytes from the WWPN).
#define XOV_TGT_SCM_V1_COUNTERS 17
struct XovTargetScmPayload {
    uint8_t wwpn[8];       // 0 (in)
    uint8_t events[132];   // 8: event data
    // 140: link failure, loss of sync, loss of signal, primitive sequence
    // protocol error, invalid transmission word, invalid CRC, delivery
    // failure unknown, timeout, unable to route, device-specific, peer
    // congestion clear, lost credit, credit stall, oversubscription,
    // device-specific, link unknown event, link device-specific event.
    uint32_t counters[XOV_TGT_SCM_V1_COUNTERS];
    uint8_t rsvd[48];      // 208
};

struct XovTargetScmReq { // 69
    uint64_t host_no;
    XovTargetScmPayload scm;
    uint32_t status;
};

// Port congestion record, version 2 (280 bytes).
#define XOV_PORT_SCM_V2_COUNTERS 26
struct XovPortScmV2Payload {
    // 0: delivery failure unknown, timeout, unable to route, device-specific;
    // link unknown event; link failure, loss of sync, loss of signal,
    // primitive sequence protocol error, invalid transmission word, invalid
    // CRC, device-specific event; congestion clear, lost credit, credit
    // stall, oversubscription, device-specific; two further counters;
    // congestion alarm, warning; cleared congestion, throttled down,
    // throttled up, returned busy, bottom out.
    uint64_t counters[XOV_PORT_SCM_V2_COUNTERS];
    uint8_t fabric_connection;        // 208
    uint8_t current_state;            // 209
    uint32_t seconds_since_last_event; // 210
    uint8_t event_flags;              // 214: 0x4 link integrity, 0x2 delivery events
    uint8_t v2_byte;                  // 215
    uint8_t v2_flags;                 // 216
    uint64_t last_value;              // 217 (unaligned)
    uint8_t rsvd[55];
};

struct XovPortScmV2Req { // 71
    uint64_t host_no;
    XovPortScmV2Payload scm;
    uint32_t status;
};

// Target congestion record, version 2 (272 bytes from the WWPN).
#define XOV_TGT_SCM_V2_COUNTERS 24
struct XovTargetScmV2Payload {
    uint8_t wwpn[8]; // 0 (in)
    // 8: the port record's counters without alarm and warning; the
    // congestion counters are the target's peer congestion, the two
    // further ones its PUN clear and PUN counts.
    uint64_t counters[XOV_TGT_SCM_V2_COUNTERS];
    uint8_t current_state;               // 200
    uint8_t seconds_since_last_event[4]; // 201 (unaligned, little-endian)
    uint8_t event_flags;                 // 205: 0x4 link integrity events
    uint16_t v2_word;                    // 206: lane state (low byte), throttling state (high byte)
    uint64_t last_value;                 // 208
    uint8_t rsvd1[56];
};

struct XovTargetScmV2Req { // 72
    uint64_t host_no;
    XovTargetScmV2Payload scm;
    uint32_t status;
};

struct XovLockdownPayload {
    uint32_t signature;          // 0
    uint32_t config_disable;     // 4
    uint32_t fw_update_disable;  // 8
    uint32_t mpi_disable;        // 12
    uint32_t lockdown_support;   // 16: 0x1 config, 0x2 firmware update, 0x4 MPI changes disabled
    uint32_t kzp_fw_lockdown;    // 20
    uint8_t rsvd[40];
};

struct XovLockdownReq { // 70
    uint64_t host_no;
    XovLockdownPayload lock;
    uint32_t status;
};

// Congestion command block (24 bytes): command, two values, zeros.
struct XovScmCmdPayload {
    uint8_t command; // 0: 1-3 reset counters (0x1 version 1, 0x2 version 2), 4 set profile, 8 read profile
    uint8_t value1;  // 1: profile control (0 driver, 1 NVRAM)
    uint8_t value2;  // 2: profile policy (0 monitor, 1 conservative, 2 moderate, 3 aggressive)
    uint8_t rsvd0[13];
    uint8_t rsvd1[8];
};

struct XovScmCmdReq { // 73
    uint64_t host_no;
    XovScmCmdPayload cmd;
    uint32_t status;
};

#pragma pack(pop)

static_assert(sizeof(XovFirmwareReq) == 210, "callback 45 record");
static_assert(sizeof(XovPortExPayload) == 64, "port extension payload");
static_assert(sizeof(XovPortExReq) == 76, "callback 55 record");
static_assert(sizeof(XovNodeExPayload) == 128, "node extension payload");
static_assert(sizeof(XovNodeExReq) == 140, "callback 57 record");
static_assert(sizeof(XovPortScmPayload) == 192, "port congestion payload");
static_assert(offsetof(XovPortScmPayload, li_event_type) == 12, "port congestion payload");
static_assert(offsetof(XovPortScmPayload, li_threshold) == 16, "port congestion payload");
static_assert(offsetof(XovPortScmPayload, delivery_reason) == 44, "port congestion payload");
static_assert(offsetof(XovPortScmPayload, congestion_event_type) == 108, "port congestion payload");
static_assert(offsetof(XovPortScmPayload, congestion_event_period) == 112, "port congestion payload");
static_assert(offsetof(XovPortScmPayload, congestion_severity) == 116, "port congestion payload");
static_assert(offsetof(XovPortScmPayload, stat_counter1) == 132, "port congestion payload");
static_assert(offsetof(XovPortScmPayload, stat_counter2) == 140, "port congestion payload");
static_assert(offsetof(XovPortScmPayload, fabric_connection) == 148, "port congestion payload");
static_assert(sizeof(XovPortScmReq) == 204, "callback 68 record");
static_assert(sizeof(XovTargetScmPayload) == 256, "target congestion payload");
static_assert(offsetof(XovTargetScmPayload, counters) == 140, "target congestion payload");
static_assert(sizeof(XovTargetScmReq) == 268, "callback 69 record");
static_assert(sizeof(XovPortScmV2Payload) == 280, "port congestion payload v2");
static_assert(offsetof(XovPortScmV2Payload, fabric_connection) == 208, "port congestion payload v2");
static_assert(offsetof(XovPortScmV2Payload, seconds_since_last_event) == 210, "port congestion payload v2");
static_assert(offsetof(XovPortScmV2Payload, v2_flags) == 216, "port congestion payload v2");
static_assert(offsetof(XovPortScmV2Payload, last_value) == 217, "port congestion payload v2");
static_assert(sizeof(XovPortScmV2Req) == 292, "callback 71 record");
static_assert(sizeof(XovTargetScmV2Payload) == 272, "target congestion payload v2");
static_assert(offsetof(XovTargetScmV2Payload, counters) == 8, "target congestion payload v2");
static_assert(offsetof(XovTargetScmV2Payload, last_value) == 208, "target congestion payload v2");
static_assert(offsetof(XovTargetScmV2Payload, v2_word) == 206, "target congestion payload v2");
static_assert(sizeof(XovTargetScmV2Req) == 284, "callback 72 record");
static_assert(sizeof(XovLockdownPayload) == 64, "lockdown payload");
static_assert(sizeof(XovLockdownReq) == 76, "callback 70 record");
static_assert(sizeof(XovScmCmdPayload) == 24, "congestion command payload");
static_assert(offsetof(XovScmCmdReq, cmd.rsvd1) == 24, "callback 73 record");
static_assert(sizeof(XovScmCmdReq) == 36, "callback 73 record");
static_assert(kXovFcRecordSize[XOV_CB_FIRMWARE - 16] == sizeof(XovFirmwareReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_PORT_EX - 16] == sizeof(XovPortExReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_NODE_EX - 16] == sizeof(XovNodeExReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_PORT_SCM - 16] == sizeof(XovPortScmReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_TARGET_SCM - 16] == sizeof(XovTargetScmReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_LOCKDOWN - 16] == sizeof(XovLockdownReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_PORT_SCM_V2 - 16] == sizeof(XovPortScmV2Req), "size table");
static_assert(kXovFcRecordSize[XOV_CB_TARGET_SCM_V2 - 16] == sizeof(XovTargetScmV2Req), "size table");
static_assert(kXovFcRecordSize[XOV_CB_SCM_MGMT - 16] == sizeof(XovScmCmdReq), "size table");

// ---------------------------------------------------------------------------
// Quality of service, converged adapter, serdes and flash update records.

#define XOV_QOS_CFG_DATA 32768u
#define XOV_NPIV_QOS_CFG_DATA 84u
#define XOV_NPIV_QOS_PERF_DATA 48u
#define XOV_NPIV_QOS_PERF_OFFSET 36u // within the configuration area
#define XOV_NPIV_QOS_LIST_DATA 8200u
#define XOV_QOS_DATA 262148u
#define XOV_LUN_QOS_COUNT 256u
#define XOV_CNA_PORT_DATA 128u
#define XOV_CNA_BLOCK 4096u

#pragma pack(push, 1)

struct XovQosCfgReq { // 28: FCP priority configuration
    uint64_t host_no;
    uint32_t op;     // 0 disable, 1 enable, 2 read, 3 write
    uint64_t length; // 12
    uint8_t data[XOV_QOS_CFG_DATA]; // 20
    uint32_t status; // 32788
};

struct XovNpivQosReq { // 52: configuration at 12, performance at 48 (the same area)
    uint64_t host_no;
    uint32_t op; // 2 write, 3 read, 4 enable, 5 disable, 6 performance
    uint8_t data[XOV_NPIV_QOS_CFG_DATA];
    uint32_t status; // 96
};

struct XovNpivQosListReq { // 50
    uint64_t host_no;
    uint8_t data[XOV_NPIV_QOS_LIST_DATA];
    uint32_t status; // 8208
};

struct XovQosDataReq { // 56: QoS table; data starts with the 16-bit entry count
    uint64_t host_no;
    uint64_t length; // 8
    uint8_t data[XOV_QOS_DATA]; // 16
    uint32_t status; // 262164
};

struct XovLunQosReq { // 64 write, 65 read
    uint64_t host_no;
    uint8_t wwpn[8];  // 8
    uint8_t rsvd[8];  // 16
    uint8_t qos[XOV_LUN_QOS_COUNT]; // 24
    uint32_t status;  // 280
};

struct XovLunQosEnableReq { // 66
    uint64_t host_no;
    uint8_t enabled; // 8
    uint32_t status; // 9, unaligned
};

struct XovSerdesReq { // 54: command 1 read, 2 write
    uint64_t host_no;
    uint16_t cmd;
    uint16_t addr;
    uint16_t data;
    uint32_t status;
};

struct XovCnaPortReq { // CNA 16
    uint64_t host_no;
    uint8_t data[XOV_CNA_PORT_DATA];
    uint32_t status;
};

struct XovCnaVersionEntry {
    uint16_t code;  // 0x40 MPI, 0x45 EDC
    uint16_t rsvd;
    uint16_t valid; // 1 when present
    uint16_t length;
    uint8_t version[16];
};

struct XovCnaVersionsReq { // CNA 17
    uint64_t host_no;
    uint8_t rsvd0[8];
    XovCnaVersionEntry mpi; // 16
    XovCnaVersionEntry edc; // 40
    uint8_t rsvd1[24];
    uint32_t status; // 88
};

struct XovCnaBlockReq { // CNA 18 DCBX, CNA 19 XGMAC statistics
    uint64_t host_no;
    uint8_t data[XOV_CNA_BLOCK];
    uint32_t status;
};

struct XovSerdesExReq { // CNA 20
    uint64_t host_no;
    uint16_t cmd;
    uint32_t addr;
    uint32_t data;
    uint32_t status;
};

#pragma pack(pop)

static_assert(sizeof(XovQosCfgReq) == 32792, "callback 28 record");
static_assert(offsetof(XovQosCfgReq, length) == 12 && offsetof(XovQosCfgReq, data) == 20, "callback 28 fields");
static_assert(offsetof(XovQosCfgReq, status) == 32788, "callback 28 status");
static_assert(sizeof(XovNpivQosReq) == 100 && offsetof(XovNpivQosReq, data) == 12, "callback 52 record");
static_assert(offsetof(XovNpivQosReq, data) + XOV_NPIV_QOS_PERF_OFFSET == 48, "callback 52 performance");
static_assert(offsetof(XovNpivQosReq, status) == 96, "callback 52 status");
static_assert(sizeof(XovNpivQosListReq) == 8212 && offsetof(XovNpivQosListReq, status) == 8208, "callback 50");
static_assert(sizeof(XovQosDataReq) == 262168 && offsetof(XovQosDataReq, data) == 16, "callback 56 record");
static_assert(offsetof(XovQosDataReq, status) == 262164, "callback 56 status");
static_assert(sizeof(XovLunQosReq) == 284 && offsetof(XovLunQosReq, qos) == 24, "callback 64 record");
static_assert(offsetof(XovLunQosReq, status) == 280, "callback 64 status");
static_assert(sizeof(XovLunQosEnableReq) == 13 && offsetof(XovLunQosEnableReq, status) == 9, "callback 66");
static_assert(sizeof(XovSerdesReq) == 18, "callback 54 record");
static_assert(sizeof(XovCnaPortReq) == 140, "CNA 16 record");
static_assert(sizeof(XovCnaVersionEntry) == 24, "CNA version entry");
static_assert(offsetof(XovCnaVersionsReq, mpi) == 16 && offsetof(XovCnaVersionsReq, edc) == 40, "CNA 17 entries");
static_assert(sizeof(XovCnaVersionsReq) == 92, "CNA 17 record");
static_assert(sizeof(XovCnaBlockReq) == 4108, "CNA 18 and 19 records");
static_assert(sizeof(XovSerdesExReq) == 22, "CNA 20 record");
static_assert(kXovFcRecordSize[XOV_CB_QOS - 16] == sizeof(XovQosCfgReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_NPIV_QOS - 16] == sizeof(XovNpivQosReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_NPIV_QOS_LIST - 16] == sizeof(XovNpivQosListReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_QOS_DATA - 16] == sizeof(XovQosDataReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_LUN_QOS_SET - 16] == sizeof(XovLunQosReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_LUN_QOS_GET - 16] == sizeof(XovLunQosReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_LUN_QOS_ENABLE - 16] == sizeof(XovLunQosEnableReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_SERDES_REG - 16] == sizeof(XovSerdesReq), "size table");
static_assert(kXovCnaRecordSize[XOV_CNA_CB_PORT - 16] == sizeof(XovCnaPortReq), "size table");
static_assert(kXovCnaRecordSize[XOV_CNA_CB_VERSIONS - 16] == sizeof(XovCnaVersionsReq), "size table");
static_assert(kXovCnaRecordSize[XOV_CNA_CB_DCBX - 16] == sizeof(XovCnaBlockReq), "size table");
static_assert(kXovCnaRecordSize[XOV_CNA_CB_SERDES_EX - 16] == sizeof(XovSerdesExReq), "size table");

// ---------------------------------------------------------------------------
// NVRAM, VPD, region activation and active regions (callbacks 23-27, 67).

#pragma pack(push, 1)

#define XOV_NVRAM_DATA_MAX 4096u

struct XovNvramReq { // 23, 24, 25 and 26
    uint64_t host_no;
    uint32_t length; // in: bytes to read or write; out (VPD read): bytes returned
    uint8_t rsvd[4];
    uint8_t data[XOV_NVRAM_DATA_MAX];
    uint32_t status;
};

struct XovActivateReq { // 27
    uint64_t host_no;
    uint8_t code; // activation code 1 to 5
    uint8_t pad[3];
    uint32_t status;
};

#define XOV_ACTIVE_SELECTORS 6

struct XovActiveRegionsReq { // 67
    uint64_t host_no;
    uint8_t selectors[XOV_ACTIVE_SELECTORS]; // global, board config, VPD/NVRAM, NPIV 0/1, NPIV 2/3, NVMe
    uint8_t rsvd[31];
    uint32_t status;
};

#pragma pack(pop)

static_assert(offsetof(XovNvramReq, length) == 8, "nvram record length");
static_assert(offsetof(XovNvramReq, data) == 16, "nvram record data");
static_assert(offsetof(XovNvramReq, status) == 4112, "nvram record status");
static_assert(sizeof(XovNvramReq) == 4116, "callback 23 record");
static_assert(offsetof(XovActivateReq, code) == 8, "activation record code");
static_assert(sizeof(XovActivateReq) == 16, "callback 27 record");
static_assert(offsetof(XovActiveRegionsReq, selectors) == 8, "active regions selectors");
static_assert(offsetof(XovActiveRegionsReq, status) == 45, "active regions status");
static_assert(sizeof(XovActiveRegionsReq) == 49, "callback 67 record");
static_assert(kXovFcRecordSize[XOV_CB_NVRAM_READ - 16] == sizeof(XovNvramReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_VPD_WRITE - 16] == sizeof(XovNvramReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_ACTIVATE_REGION - 16] == sizeof(XovActivateReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_FLASH_WRITE - 16] == sizeof(XovFlashReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_ACTIVE_REGIONS - 16] == sizeof(XovActiveRegionsReq), "size table");

// ---------------------------------------------------------------------------
// Events, diagnostics and statistics (callbacks 35 to 42, 59 to 63, 79).

#define XOV_EVENT_DATA_SIZE 262144u
#define XOV_LOOPBACK_DATA_SIZE 65536u
#define XOV_FCE_TRACE_SIZE 262144u

#define XOV_BEACON_OP_WRITE 0u
#define XOV_BEACON_OP_READ 1u
#define XOV_DPORT_OP_RESULTS 0u
#define XOV_DPORT_OP_START 2u

#pragma pack(push, 1)

// One queued adapter event, as the driver hands it over and as the event
// file keeps it.
struct XovEvent {
    uint32_t code;    // 0 marks an empty slot
    uint8_t data[4];
    uint32_t host_no; // low 32 bits of the port's host number
    uint8_t data2[4];
};

struct XovEventRegReq { // 35
    uint64_t host_no;
    uint32_t enable;
    uint32_t detail; // out
    uint32_t status;
};

struct XovEventGetReq { // 36
    uint64_t host_no;
    uint16_t length; // in: capacity in bytes; out: event bytes returned
    uint8_t events[XOV_EVENT_DATA_SIZE];
    uint32_t status;
};

#define XOV_STATS_BLOCK_SIZE 112u

struct XovStatsReq { // 37
    uint64_t host_no;
    uint32_t kind; // 0 the port's own, 1 the remote port named by wwpn
    uint8_t wwpn[8];
    uint8_t stats[XOV_STATS_BLOCK_SIZE];
    uint32_t status;
    uint32_t detail;
};

struct XovLoopbackRequest {
    uint16_t options;
    uint32_t xfer_len;
    uint32_t count;
    uint32_t xfer_len2;
    uint8_t data[XOV_LOOPBACK_DATA_SIZE];
};

struct XovLoopbackResponse {
    uint32_t recv_len;
    uint16_t completion;
    uint16_t subcode;
    uint32_t detail1;
    uint32_t detail2;
    uint8_t detail_byte;
    uint8_t data[XOV_LOOPBACK_DATA_SIZE];
};

struct XovLoopbackReq { // 38
    uint64_t host_no;
    uint32_t rsvd0;
    XovLoopbackRequest rq;
    XovLoopbackResponse rsp;
    uint32_t status;
    uint8_t rsvd1[4];
};

struct XovBoardTempReq { // 39
    uint64_t host_no;
    uint8_t reply[64]; // first 32-bit: the temperature
    uint32_t status;
};

#define XOV_SERDES_BLOCK_SIZE 4096u

struct XovSerdesParamsReq { // 40
    uint64_t host_no;
    uint8_t params[XOV_SERDES_BLOCK_SIZE];
    uint32_t status;
};

struct XovFceReq { // 41
    uint64_t host_no;
    uint32_t length; // out
    uint8_t trace[XOV_FCE_TRACE_SIZE];
    uint32_t status;
};

struct XovBeaconReq { // 42
    uint64_t host_no;
    uint8_t data[16]; // first 32-bit: the beacon state
    uint32_t status;
    uint32_t detail;
    uint32_t operation; // XOV_BEACON_OP_READ or XOV_BEACON_OP_WRITE
};

struct XovBbcrReq { // 59
    uint64_t host_no;
    uint8_t reply[16];
    uint32_t status;
};

#define XOV_PRIV_STATS_SIZE 512u

struct XovPrivStatsReq { // 60
    uint64_t host_no;
    uint8_t stats[XOV_PRIV_STATS_SIZE];
    uint32_t status;
};

struct XovResetStatsReq { // 61
    uint64_t host_no;
    uint32_t status;
};

struct XovDportBlock {
    uint16_t operation; // XOV_DPORT_OP_START or XOV_DPORT_OP_RESULTS
    uint32_t test_status;
    uint8_t rsvd[4];
    uint8_t results[64];
};

struct XovDportReq { // 62
    uint64_t host_no;
    XovDportBlock blk;
    uint32_t status;
};

struct XovPrivStatsExReq { // 63
    uint64_t host_no;
    uint32_t selector;
    uint8_t stats[XOV_PRIV_STATS_SIZE];
    uint32_t status;
};

struct XovDportV2Block {
    uint16_t operation;
    uint32_t test_status;
    uint8_t rsvd[116];
    uint8_t results[1024];
};

struct XovDportV2Req { // 79
    uint64_t host_no;
    XovDportV2Block blk;
    uint32_t status;
};

#pragma pack(pop)

static_assert(sizeof(XovEvent) == 16, "event record");
static_assert(offsetof(XovEvent, host_no) == 8, "event host number");
static_assert(sizeof(XovEventRegReq) == 20, "callback 35 record");
static_assert(sizeof(XovEventGetReq) == 262158, "callback 36 record");
static_assert(offsetof(XovEventGetReq, events) == 10, "callback 36 events");
static_assert(sizeof(XovStatsReq) == 140, "callback 37 record");
static_assert(offsetof(XovStatsReq, stats) == 20, "callback 37 block");
static_assert(offsetof(XovStatsReq, status) == xov_fc_status_offset(XOV_CB_PORT_STATS), "callback 37 status");
static_assert(sizeof(XovLoopbackRequest) == 65550, "loopback request block");
static_assert(sizeof(XovLoopbackResponse) == 65553, "loopback response block");
static_assert(offsetof(XovLoopbackResponse, detail_byte) == 16, "loopback detail byte");
static_assert(sizeof(XovLoopbackReq) == 131123, "callback 38 record");
static_assert(offsetof(XovLoopbackReq, rsp) == 65562, "callback 38 response");
static_assert(offsetof(XovLoopbackReq, status) == xov_fc_status_offset(XOV_CB_LOOPBACK), "callback 38 status");
static_assert(sizeof(XovBoardTempReq) == 76, "callback 39 record");
static_assert(sizeof(XovSerdesParamsReq) == 4108, "callback 40 record");
static_assert(sizeof(XovFceReq) == 262160, "callback 41 record");
static_assert(sizeof(XovBeaconReq) == 36, "callback 42 record");
static_assert(offsetof(XovBeaconReq, status) == xov_fc_status_offset(XOV_CB_BEACON), "callback 42 status");
static_assert(offsetof(XovBeaconReq, operation) == 32, "callback 42 operation");
static_assert(sizeof(XovBbcrReq) == 28, "callback 59 record");
static_assert(sizeof(XovPrivStatsReq) == 524, "callback 60 record");
static_assert(sizeof(XovResetStatsReq) == 12, "callback 61 record");
static_assert(sizeof(XovDportBlock) == 74, "D-Port block");
static_assert(sizeof(XovDportReq) == 86, "callback 62 record");
static_assert(sizeof(XovPrivStatsExReq) == 528, "callback 63 record");
static_assert(sizeof(XovDportV2Block) == 1146, "D-Port block, version 2");
static_assert(offsetof(XovDportV2Block, results) == 122, "D-Port version 2 results");
static_assert(sizeof(XovDportV2Req) == 1158, "callback 79 record");
static_assert(kXovFcRecordSize[XOV_CB_EVENT_GET - 16] == sizeof(XovEventGetReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_LOOPBACK - 16] == sizeof(XovLoopbackReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_FCE_BUFFER - 16] == sizeof(XovFceReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_DPORT - 16] == sizeof(XovDportReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_PRIV_STATS_EX - 16] == sizeof(XovPrivStatsExReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_DPORT_V2 - 16] == sizeof(XovDportV2Req), "size table");

// ---------------------------------------------------------------------------
// Discovered ports and targets, SCSI and NVMe pass-through, port summary,
// firmware dump, i2c transfers, port parameters and secure ports.

#pragma pack(push, 1)

#define XOV_I2C_CHUNK 64u

struct XovI2cReq { // 29
    uint64_t host_no;
    uint32_t op;       // 2 read, 1 write
    uint16_t dev_addr; // 0xA0, 0xA2 ...
    uint16_t offset;
    uint16_t option;
    uint16_t length;   // at most 64
    uint8_t data[XOV_I2C_CHUNK];
    uint32_t status;
};

#define XOV_I2C_READ 2u
#define XOV_I2C_WRITE 1u

#define XOV_SCSI_MAX_DATA 262144u
#define XOV_SCSI_MAX_SENSE 256u
#define XOV_SCSI_MAX_CDB 16u

struct XovScsiReq { // 30
    uint64_t host_no;
    uint32_t addressing;   // 8: 0 by target and LUN, 1 by WWPN
    uint16_t bus;          // 12
    uint16_t target_id;    // 14
    uint16_t lun;          // 16
    uint8_t rsvd0[8];      // 18
    uint8_t wwpn[8];       // 26
    uint32_t rsvd1;        // 34
    uint16_t fc_lun;       // 38
    uint8_t direction;     // 40: 0 none, 1 read, 2 write
    uint8_t cdb_len;       // 41
    uint8_t cdb[XOV_SCSI_MAX_CDB]; // 42
    uint32_t rsvd2;        // 58
    uint8_t rsvd3[52];     // 62
    uint16_t sense_len;    // 114
    uint8_t sense[XOV_SCSI_MAX_SENSE]; // 116
    uint32_t data_len;     // 372
    uint8_t data[XOV_SCSI_MAX_DATA];   // 376
    uint32_t status;       // 262520: the driver status stands before the SCSI status
    uint32_t scsi_status;  // 262524
};

#define XOV_SCSI_DIR_NONE 0u
#define XOV_SCSI_DIR_READ 1u
#define XOV_SCSI_DIR_WRITE 2u

#define XOV_FW_DUMP_CHUNK 262144u

struct XovFwDumpReq { // 31
    uint64_t host_no;
    uint32_t zero;
    uint32_t total_len;
    uint32_t chunk_len;
    uint32_t offset;
    uint8_t data[XOV_FW_DUMP_CHUNK];
    uint32_t status;
};

#define XOV_DISC_REC_SIZE 60u

// The 60-byte discovered port or target record.
struct XovDiscRecord {
    uint8_t wwnn[8];
    uint8_t wwpn[8];
    uint8_t lead;         // 16
    uint8_t port_id[3];   // 17
    uint16_t port_type;   // 20; bit 0x8: no AL_PA fill
    uint16_t state;       // 22
    uint16_t bus;         // 24
    uint16_t target_id;   // 26
    uint8_t tail[32];     // 28: port: kind 29, loop id 30; target: LUN count 28, kind 31, loop id 32
};

struct XovDiscReq { // 33 and 34
    uint64_t host_no;
    uint16_t index;
    uint8_t rsvd[6];
    XovDiscRecord rec;
    uint32_t status;
};

#define XOV_DISC_PORT_KIND 29u
#define XOV_DISC_PORT_LOOP_ID 30u
#define XOV_DISC_TGT_LUN_COUNT 28u
#define XOV_DISC_TGT_KIND 31u
#define XOV_DISC_TGT_LOOP_ID 32u

#define XOV_SUMMARY_PAYLOAD 262156u
#define XOV_SUMMARY_ENTRY 164u
#define XOV_SUMMARY_FIRST 12u
#define XOV_SUMMARY_MAX ((XOV_SUMMARY_PAYLOAD - XOV_SUMMARY_FIRST) / XOV_SUMMARY_ENTRY) // 1598

// One entry of the port summary (164 bytes).
struct XovSummaryEntry {
    uint8_t wwnn[8];
    uint8_t wwpn[8];
    uint8_t port_id[3];   // 16
    uint8_t flags;        // 19; bit 0x8: no AL_PA fill
    uint32_t word1;       // 20: bus (16-bit), target number (16-bit)
    uint16_t word2;       // 24
    uint8_t rsvd0[2];     // 26
    uint32_t device_flags; // 28; bit 0x800: NVMe target
    uint16_t loop_id;     // 32
    uint16_t word3;       // 34
    uint8_t rsvd1[128];   // 36
};

#define XOV_SUMMARY_NVME_TARGET 0x800u

struct XovPortSummaryReq { // 43
    uint64_t host_no;
    uint32_t count;
    uint8_t rsvd0[8];
    XovSummaryEntry entries[XOV_SUMMARY_MAX];
    uint8_t rsvd1[XOV_SUMMARY_PAYLOAD - XOV_SUMMARY_FIRST - XOV_SUMMARY_MAX * XOV_SUMMARY_ENTRY];
    uint32_t status;
};

#define XOV_TGT_LUN_DATA_MAX 1058816u

struct XovTgtLunListReq { // 46
    uint64_t host_no;
    uint32_t length;
    uint8_t data[XOV_TGT_LUN_DATA_MAX];
    uint32_t status;
};

struct XovWwpnScsiAddrReq { // 47
    uint64_t host_no;
    uint8_t wwpn[8];
    uint32_t bus_target; // bus (16-bit) then target id (16-bit)
    uint16_t word;
    uint32_t status;
};

struct XovPortParamReq { // 51
    uint64_t host_no;
    uint8_t rsvd0[8];
    uint8_t wwpn[8];   // payload 8
    uint8_t rsvd1[6];
    uint16_t op;       // payload 22: 0 read, 1 write
    uint16_t speed;    // payload 24
    uint32_t status;
};

#define XOV_PORT_PARAM_PAYLOAD 26u

// NVMe target key of callbacks 74 and 75 (payload bytes 0-27).
struct XovNvmeTgtKey {
    uint8_t wwnn[8];
    uint8_t wwpn[8];
    uint8_t port_id[4]; // port id and the byte after it
    uint8_t one;        // 20: 1
    uint8_t rsvd0;
    uint16_t ctrl_num;  // 22 (callback 75)
    uint8_t rsvd1[4];
};

#define XOV_NVME_CTRL_NUMS_PAYLOAD 131360u
#define XOV_NVME_CTRL_NUMS_MAX ((XOV_NVME_CTRL_NUMS_PAYLOAD - 32u) / 2u)

struct XovNvmeCtrlNumsReq { // 74
    uint64_t host_no;
    XovNvmeTgtKey key;
    uint32_t count;     // payload 28
    uint16_t ctrl_nums[XOV_NVME_CTRL_NUMS_MAX];
    uint32_t status;
};

#define XOV_NVME_QID_BITMAP 8192u

struct XovNvmeQueueIdsReq { // 75
    uint64_t host_no;
    XovNvmeTgtKey key;
    uint32_t count;     // payload 28
    uint8_t bitmap[XOV_NVME_QID_BITMAP];
    uint8_t rsvd[256];
    uint32_t status;
};

#define XOV_NVME_DATA_MAX 262144u

// The NVMe command record (payload of callback 76).
struct XovNvmeCmd {
    uint8_t wwnn[8];
    uint8_t wwpn[8];
    uint8_t port_id[4];  // 16
    uint16_t magic;      // 20: 0x0101
    uint8_t rsvd0[2];
    uint32_t ctrl_num;   // 24
    uint32_t qid;        // 28
    uint32_t cdw0;       // 32: opcode
    uint32_t nsid;       // 36
    uint8_t sqe_mid[32]; // 40
    uint32_t cdw10;      // 72
    uint8_t sqe_tail[20]; // 76
    uint8_t rsvd1[4];    // 96
    uint32_t data_len;   // 100
    uint8_t data[XOV_NVME_DATA_MAX]; // 104
    uint8_t rsvd2[256];  // 262248
};

struct XovNvmePtReq { // 76
    uint64_t host_no;
    XovNvmeCmd cmd;
    uint32_t status;
};

#define XOV_SECURE_PAYLOAD 262250u
#define XOV_SECURE_VERSION 0x73730001u
#define XOV_SECURE_COUNT 73u
#define XOV_SECURE_STATE 74u
#define XOV_SECURE_FIRST 107u
#define XOV_SECURE_ENTRY 47u
#define XOV_SECURE_MAX ((XOV_SECURE_PAYLOAD - XOV_SECURE_FIRST) / XOV_SECURE_ENTRY)

struct XovSecurePortReq { // 78
    uint64_t host_no;
    uint8_t info[XOV_SECURE_PAYLOAD];
    uint32_t status;
};

#define XOV_NVME_HOST_PAYLOAD 512u

struct XovNvmeHostReq { // 80
    uint64_t host_no;
    uint8_t info[XOV_NVME_HOST_PAYLOAD]; // host id (16), host NQN (256), rest unused
    uint32_t status;
};

#pragma pack(pop)

static_assert(sizeof(XovI2cReq) == 88, "callback 29 record");
static_assert(offsetof(XovScsiReq, wwpn) == 26, "scsi record wwpn");
static_assert(offsetof(XovScsiReq, fc_lun) == 38, "scsi record fc lun");
static_assert(offsetof(XovScsiReq, cdb) == 42, "scsi record cdb");
static_assert(offsetof(XovScsiReq, sense_len) == 114, "scsi record sense length");
static_assert(offsetof(XovScsiReq, data_len) == 372, "scsi record data length");
static_assert(offsetof(XovScsiReq, status) == 262520, "scsi record status");
static_assert(sizeof(XovScsiReq) == 262528, "callback 30 record");
static_assert(sizeof(XovFwDumpReq) == 262172, "callback 31 record");
static_assert(sizeof(XovDiscRecord) == XOV_DISC_REC_SIZE, "discovered record");
static_assert(sizeof(XovDiscReq) == 80, "callback 33 record");
static_assert(sizeof(XovSummaryEntry) == XOV_SUMMARY_ENTRY, "summary entry");
static_assert(offsetof(XovSummaryEntry, device_flags) == 28, "summary entry flags");
static_assert(offsetof(XovPortSummaryReq, entries) == 8 + XOV_SUMMARY_FIRST, "summary entries");
static_assert(sizeof(XovPortSummaryReq) == 262168, "callback 43 record");
static_assert(sizeof(XovTgtLunListReq) == 1058832, "callback 46 record");
static_assert(sizeof(XovWwpnScsiAddrReq) == 26, "callback 47 record");
static_assert(offsetof(XovPortParamReq, op) == 8 + 22, "port param op");
static_assert(sizeof(XovPortParamReq) == 38, "callback 51 record");
static_assert(sizeof(XovNvmeTgtKey) == 28, "nvme target key");
static_assert(sizeof(XovNvmeCtrlNumsReq) == 131372, "callback 74 record");
static_assert(sizeof(XovNvmeQueueIdsReq) == 8492, "callback 75 record");
static_assert(offsetof(XovNvmeCmd, cdw10) == 72, "nvme command dword 10");
static_assert(offsetof(XovNvmeCmd, data) == 104, "nvme command data");
static_assert(sizeof(XovNvmeCmd) == 262504, "nvme command record");
static_assert(sizeof(XovNvmePtReq) == 262516, "callback 76 record");
static_assert(sizeof(XovSecurePortReq) == 262262, "callback 78 record");
static_assert(sizeof(XovNvmeHostReq) == 524, "callback 80 record");

// ---------------------------------------------------------------------------
// Pass-through requests: 32 CT and ELS frames, 48 RNID, 49 and 53 the port's
// RNID management information, 77 firmware mailbox.

#define XOV_PT_DATA 262144u
#define XOV_PT_KIND_CT 0u
#define XOV_PT_KIND_ELS 1u
#define XOV_ELS_HDR 32u
#define XOV_ELS_BY_WWPN 1u
#define XOV_ELS_BY_WWNN 2u
#define XOV_ELS_BY_PORT_ID 4u
#define XOV_RNID_REQ 80u
#define XOV_RNID_ACC 72u
#define XOV_RNID_INFO_SET 84u
#define XOV_RNID_INFO_GET 52u
#define XOV_MBX_IN 32u
#define XOV_MBX_OUT 64u

#pragma pack(push, 1)

// Destination of an ELS: by port name, node name or port id (domain, area,
// AL_PA in bytes 16-18).
struct XovElsHeader {
    uint8_t wwnn[8];      // 0
    uint8_t wwpn[8];      // 8
    uint8_t port_id[3];   // 16
    uint8_t rsvd0;        // 19
    uint32_t selector;    // 20
    uint8_t rsvd1[8];     // 24
};

struct XovPassthruReq { // 32
    uint64_t host_no;
    uint32_t kind;         // 8
    XovElsHeader els;      // 12
    uint16_t req_len;      // 44
    uint16_t resp_len;     // 46: in, the room; out, the bytes returned
    uint8_t data[XOV_PT_DATA]; // 48: request in, response out
    uint32_t status;       // 262192
};

struct XovRnidReq { // 48
    uint64_t host_no;
    uint8_t request[XOV_RNID_REQ]; // name at 0, name type (1 node, 2 port) at 8, data format at 14
    uint8_t accept[XOV_RNID_ACC];  // 88
    uint32_t status;
};

struct XovRnidInfoSetReq { // 49
    uint64_t host_no;
    uint8_t info[XOV_RNID_INFO_SET];
    uint32_t status;
};

struct XovRnidInfoGetReq { // 53
    uint64_t host_no;
    uint8_t info[XOV_RNID_INFO_GET]; // node name at 0
    uint32_t status;
};

struct XovMbxPayload {
    uint16_t count_in;           // 0
    uint16_t count_out;          // 2
    uint16_t in[XOV_MBX_IN];     // 4: register 0 is the command code
    uint16_t out[XOV_MBX_OUT];   // 68
};

struct XovMbxReq { // 77
    uint64_t host_no;
    XovMbxPayload mbx;
    uint32_t status;
};

#pragma pack(pop)

static_assert(sizeof(XovElsHeader) == XOV_ELS_HDR, "ELS destination header");
static_assert(offsetof(XovElsHeader, port_id) == 16 && offsetof(XovElsHeader, selector) == 20, "ELS header");
static_assert(offsetof(XovPassthruReq, els) == 12, "callback 32 header");
static_assert(offsetof(XovPassthruReq, req_len) == 44 && offsetof(XovPassthruReq, resp_len) == 46, "callback 32");
static_assert(offsetof(XovPassthruReq, data) == 48, "callback 32 data");
static_assert(offsetof(XovPassthruReq, status) == 262192 && sizeof(XovPassthruReq) == 262196, "callback 32");
static_assert(offsetof(XovRnidReq, accept) == 88 && sizeof(XovRnidReq) == 164, "callback 48 record");
static_assert(sizeof(XovRnidInfoSetReq) == 96, "callback 49 record");
static_assert(sizeof(XovRnidInfoGetReq) == 64, "callback 53 record");
static_assert(sizeof(XovMbxPayload) == 196 && offsetof(XovMbxPayload, out) == 68, "mailbox record");
static_assert(sizeof(XovMbxReq) == 208, "callback 77 record");
static_assert(kXovFcRecordSize[XOV_CB_CT_ELS_PT - 16] == sizeof(XovPassthruReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_RNID - 16] == sizeof(XovRnidReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_RNID_SET - 16] == sizeof(XovRnidInfoSetReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_RNID_GET - 16] == sizeof(XovRnidInfoGetReq), "size table");
static_assert(kXovFcRecordSize[XOV_CB_MBX_PT - 16] == sizeof(XovMbxReq), "size table");
