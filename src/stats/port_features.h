// Port features kept in the FC board configuration region of flash: the
// forward error correction setting and the buffer-to-buffer credit
// recovery configuration, their request records (filled by the FC_ layer
// and the command-line handlers) and the region helper both share.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>

#include "../core/core.h"
#include "../core/read_scope.h"
#include "monitor_frame.h"

// Statuses of the FEC and credit-recovery operations.
#define PF_ERR_NOT_SUPPORTED 7u
#define PF_ERR_NO_DEVICE 8u
#define PF_ERR_XML_NO_INFO 9u
#define PF_ERR_NO_MEMORY 115u
#define PF_ERR_UNSUPPORTED_ADAPTER 121u
#define PF_ERR_NO_TEMPLATE 194u
#define PF_NOT_ACTIVE 201u
#define PF_ERR_BBCR 249u
#define PF_ERR_FEC 311u

// FC board configuration regions.
#define FC_BOARD_CONFIG_REGION 0xBAu
#define FC_BOARD_CONFIG_REGION_SEC 0x10Bu

// FEC request of one adapter: the ports' settings read from or written
// into the board configuration image.
#pragma pack(push, 1)
struct FecDataInfo {
    uint32_t AdapterInstance;
    uint32_t ChipRevision;
    uint8_t PortNumber; // 0 all ports, 1 to 4 that port
    uint8_t Reserved1[4];
    uint8_t FECPort1;
    uint8_t FECPort2;
    uint8_t FECPort3;
    uint8_t FECPort4;
    uint8_t AccessDirection; // 0 read, 1 write
    uint8_t WWPN[8];
    char SerialNumber[32];
    char Model[32];
    uint8_t Reserved2[38];
};
#pragma pack(pop)
static_assert(sizeof(FecDataInfo) == 128, "FecDataInfo");
static_assert(offsetof(FecDataInfo, ChipRevision) == 4, "FecDataInfo");
static_assert(offsetof(FecDataInfo, PortNumber) == 8, "FecDataInfo");
static_assert(offsetof(FecDataInfo, FECPort1) == 13, "FecDataInfo");
static_assert(offsetof(FecDataInfo, FECPort4) == 16, "FecDataInfo");
static_assert(offsetof(FecDataInfo, AccessDirection) == 17, "FecDataInfo");
static_assert(offsetof(FecDataInfo, WWPN) == 18, "FecDataInfo");
static_assert(offsetof(FecDataInfo, SerialNumber) == 26, "FecDataInfo");
static_assert(offsetof(FecDataInfo, Model) == 58, "FecDataInfo");

// Credit-recovery request of one adapter; one 7-byte group per port.
#pragma pack(push, 1)
struct AdapterBBCRInfo {
    uint32_t AdapterInstance;
    uint32_t ChipRevision;
    uint8_t WWPN[8];
    char SerialNumber[32];
    char Model[32];
    uint8_t PortNumber; // 0 all ports, 1 to 4 that port
    uint8_t Command;    // 1 change the image, else read it
    uint8_t BBCR_Port1_Enable;
    uint8_t BBCR_Port1_State;
    uint8_t BBCR_Port1_Configured;
    uint8_t BBCR_Port1_Negotiated;
    uint8_t BBCR_Port1_OfflineReason;
    uint8_t BBCR_Port1_Reserved[2];
    uint8_t BBCR_Port2_Enable;
    uint8_t BBCR_Port2_State;
    uint8_t BBCR_Port2_Configured;
    uint8_t BBCR_Port2_Negotiated;
    uint8_t BBCR_Port2_OfflineReason;
    uint8_t BBCR_Port2_Reserved[2];
    uint8_t BBCR_Port3_Enable;
    uint8_t BBCR_Port3_State;
    uint8_t BBCR_Port3_Configured;
    uint8_t BBCR_Port3_Negotiated;
    uint8_t BBCR_Port3_OfflineReason;
    uint8_t BBCR_Port3_Reserved[2];
    uint8_t BBCR_Port4_Enable;
    uint8_t BBCR_Port4_State;
    uint8_t BBCR_Port4_Configured;
    uint8_t BBCR_Port4_Negotiated;
    uint8_t BBCR_Port4_OfflineReason;
    uint8_t BBCR_Port4_Reserved[2];
    uint8_t Reserved[54];
};
#pragma pack(pop)
static_assert(sizeof(AdapterBBCRInfo) == 164, "AdapterBBCRInfo");
static_assert(offsetof(AdapterBBCRInfo, WWPN) == 8, "AdapterBBCRInfo");
static_assert(offsetof(AdapterBBCRInfo, SerialNumber) == 16, "AdapterBBCRInfo");
static_assert(offsetof(AdapterBBCRInfo, Model) == 48, "AdapterBBCRInfo");
static_assert(offsetof(AdapterBBCRInfo, PortNumber) == 80, "AdapterBBCRInfo");
static_assert(offsetof(AdapterBBCRInfo, Command) == 81, "AdapterBBCRInfo");
static_assert(offsetof(AdapterBBCRInfo, BBCR_Port1_Enable) == 82, "AdapterBBCRInfo");
static_assert(offsetof(AdapterBBCRInfo, BBCR_Port2_Enable) == 89, "AdapterBBCRInfo");
static_assert(offsetof(AdapterBBCRInfo, BBCR_Port3_Enable) == 96, "AdapterBBCRInfo");
static_assert(offsetof(AdapterBBCRInfo, BBCR_Port4_OfflineReason) == 107, "AdapterBBCRInfo");

// The group of one port (1 to 4) of a credit-recovery request.
struct BBCRPortGroup {
    uint8_t Enable;
    uint8_t State;
    uint8_t Configured;
    uint8_t Negotiated;
    uint8_t OfflineReason;
    uint8_t Reserved[2];
};
static_assert(sizeof(BBCRPortGroup) == 7, "BBCRPortGroup");
inline BBCRPortGroup *BBCRGroup(AdapterBBCRInfo *info, uint32_t port)
{
    return reinterpret_cast<BBCRPortGroup *>(reinterpret_cast<uint8_t *>(info) +
                                             offsetof(AdapterBBCRInfo, BBCR_Port1_Enable) + 7 * (port - 1));
}

// The board configuration region image of one adapter, read for a change
// or a look. For a change it holds the flash write lock from the read to
// the end of the image-status switch (release() or the destructor).
class BoardConfigImage {
  public:
    explicit BoardConfigImage(bool for_write);
    ~BoardConfigImage();
    BoardConfigImage(const BoardConfigImage &) = delete;
    BoardConfigImage &operator=(const BoardConfigImage &) = delete;

    // Chooses the regions and reads the image: 0, `unknown_copy` when the
    // copy in force of a chip-kind-27 adapter is unknown and a write was
    // asked for, or the failing status of the region services.
    uint32_t load(CoreDevice *dev, const char *fn, uint32_t unknown_copy);
    // Flashes the image into the write region and switches the board
    // configuration's image status on chip kind 27: 0, 201 (written, not
    // active until a reboot), or `failure`.
    uint32_t store(CoreDevice *dev, const char *fn, uint32_t failure);

    // The image to change: its own copy (after a read-only load, made at
    // the first call), null without memory.
    uint8_t *data();
    // The image to read: after a read-only load the region's bytes as the
    // read left them, not copied.
    const uint8_t *bytes() const { return image_ != nullptr ? image_ : kept_.data.get(); }
    uint32_t size() const { return size_; }
    uint32_t read_region() const { return read_region_; }
    uint32_t write_region() const { return write_region_; }

  private:
    bool for_write_;
    bool locked_ = false;
    uint8_t *image_ = nullptr;
    CoreKeptBytes kept_; // a read-only load's bytes
    uint32_t size_ = 0;
    uint32_t read_region_ = FC_BOARD_CONFIG_REGION;
    uint32_t write_region_ = FC_BOARD_CONFIG_REGION;
    uint32_t kind_ = 0;
    ActiveRegionsInfo regions_{};
};

// The all-adapters walk of the FEC and credit-recovery handlers: the
// physical ports of the command-line device list whose chip kind `kind_ok`
// accepts, each adapter once (through its first port) with the all-ports
// flag. The result of the last call; `called` tells whether one was made.
uint32_t WalkAdapterPorts(uint32_t all_ports, bool (*kind_ok)(uint32_t kind),
                          const std::function<uint32_t(CoreDevice *)> &call, bool *called);

// The port speed texts of the FEC and credit-recovery displays; the XML
// form knows no 64 Gbps row.
const char *PortSpeedText(uint32_t code, bool xml);

// Text helpers of the FEC and credit-recovery files.
namespace pf {

// A fixed text field as a C string.
std::string field(const char *p, size_t n);
std::string serial_of(const CoreDevice *d);
// One console line, formatted.
void print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The identity part of a request built by the command-line handlers: from
// the adapter list entry, or from the device when the adapter is not listed.
// Returns the port number.
template <typename Info>
uint32_t fill_identity(CoreDevice *dev, Info *info)
{
    info->ChipRevision = dev->DeviceChipProperty.ChipRevision;
    uint32_t port;
    if (const CoreAdapter *a = FindAdapterInAdapterListByNLXDevice(dev)) {
        snprintf(info->SerialNumber, sizeof info->SerialNumber, "%s", field(a->SerialNo, sizeof a->SerialNo).c_str());
        snprintf(info->Model, sizeof info->Model, "%s", field(a->Model, sizeof a->Model).c_str());
        port = a->PhysicalPort;
    } else {
        info->AdapterInstance = dev->DeviceInstance;
        snprintf(info->Model, sizeof info->Model, "%s", stats_model(dev).c_str());
        port = dev->DeviceChipProperty.PortNumber;
    }
    memcpy(info->WWPN, dev->DevicePortProperty.WWPN, 8);
    return port;
}

} // namespace pf

extern "C" {

// Forward error correction.
uint32_t GetAdapterFECSupportInfo(CoreDevice *dev, FecDataInfo *info);
uint32_t ConfigureAdapterFECSupport(CoreDevice *dev, FecDataInfo *info);
uint32_t XML_EmitDisplayAdapterFECInfo(CoreDevice *dev, FecDataInfo *info, uint32_t emit_status, uint32_t hba_frame);
uint32_t DisplayAdapterHostFECSupportInfo(CoreDevice *dev, uint32_t all_ports, uint32_t emit_status,
                                          uint32_t hba_frame);
uint32_t DisplayAllAdaptersHostFECSupportInfo(uint32_t all_ports);
uint32_t ConfigureAdapterHostFECSupport(CoreDevice *dev, uint32_t value, uint32_t all_ports);
uint32_t ConfigureAllAdaptersHostFECSupport(uint32_t value, uint32_t all_ports);

// Buffer-to-buffer credit recovery configuration.
uint32_t AccessAdapterBBCRConfigData(CoreDevice *dev, AdapterBBCRInfo *info, uint8_t *image, uint32_t size,
                                     uint32_t region);
uint32_t ConfigureAdapterBBCR(CoreDevice *dev, AdapterBBCRInfo *info);
uint32_t ConfigureAdapterBBCRSCN(CoreDevice *dev, uint8_t enable, uint8_t bb_sc_n, uint32_t all_ports);
uint32_t ConfigureAllAdaptersBBCRSCN(uint8_t enable, uint8_t bb_sc_n, uint32_t all_ports);

} // extern "C"
