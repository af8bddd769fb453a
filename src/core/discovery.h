// Helpers shared by device, target and LUN discovery and the device
// configuration: target addresses, sense data, SCSI statuses and the
// failover HBA record.
#pragma once

#include <string.h>

#include "failover_records.h"
#include "core.h"

#define SD_ERR_CHECK_CONDITION 0x20000040u
#define SD_ERR_RESERVATION_CONFLICT 0x20000045u
#define SD_ERR_DEVICE_BUSY 0x20000067u
#define SD_ERR_DATA_OVERRUN 0x2000006Bu
#define SD_ERR_DATA_UNDERRUN 0x2000006Cu
#define SD_ERR_UNSUPPORTED_VERSION 0x20000071u

#define CORE_SENSE_LEN 80u
#define CORE_INQUIRY_LEN 36u

#define CORE_TGTFLAG_READY 0x1u
#define CORE_TGTFLAG_NVME 0x800u
#define CORE_TGTABILITY_VALID 0x80000000u
#define CORE_TGTABILITY_WWULN 0x40000000u

#define CORE_SECOND 1000000ULL

namespace core_disc {

// Fixed-format sense data. The sense key is the low nibble of byte 2; its
// high bits are FILEMARK, EOM and ILI.
struct Sense {
    uint8_t key;
    uint8_t asc;
    uint8_t ascq;
};

inline Sense sense_of(const uint8_t *buf)
{
    return Sense{(uint8_t)(buf[2] & 0x0F), buf[12], buf[13]};
}

// A target's SCSI address: its WWPN and a LUN.
inline FcAddress target_address(const CoreTarget *tgt, uint16_t lun)
{
    FcAddress a;
    memset(&a, 0, sizeof(a));
    a.AddressType = SD_ADDRESS_WWPN;
    memcpy(a.Name, tgt->DiscTargetProperty.WWPN, 8);
    a.Lun = lun;
    return a;
}

inline bool is_nvme_target(const CoreTarget *tgt)
{
    return (tgt->TargetFlags & CORE_TGTFLAG_NVME) != 0 || tgt->DiscTargetProperty.TargetType == 2;
}

inline bool wwn_zero(const uint8_t *w)
{
    static const uint8_t zero[8] = {0};
    return memcmp(w, zero, 8) == 0;
}

inline FoHbaData hba_record(const CoreDevice *dev)
{
    FoHbaData r;
    memset(&r, 0, sizeof(r));
    memcpy(r.NodeName, dev->DeviceNodeProperty.WWNN, 8);
    memcpy(r.PortName, dev->DevicePortProperty.WWPN, 8);
    memcpy(r.Model, dev->DeviceNodeProperty.Model, sizeof(r.Model));
    return r;
}

// The failover list records over the core's byte buffers.
inline FOLunDataList *fo_lun_list(uint8_t *p) { return reinterpret_cast<FOLunDataList *>(p); }
inline FOPortSummaryList *fo_target_list(uint8_t *p) { return reinterpret_cast<FOPortSummaryList *>(p); }

inline uint16_t get16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

inline uint32_t be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

inline uint64_t be64(const uint8_t *p) { return (uint64_t)be32(p) << 32 | be32(p + 4); }

// A failover list's entry count (the 16-bit word 2 bytes in), at most 256.
inline uint32_t fo_count(const uint8_t *list)
{
    uint32_t n = get16(list + 2);
    return n > FO_LIST_MAX_ENTRIES ? FO_LIST_MAX_ENTRIES : n;
}

inline void set_fo_count(uint8_t *list, uint32_t n)
{
    uint16_t v = (uint16_t)n;
    memcpy(list + 2, &v, 2);
}

// Entry i of a failover LUN or target list.
inline uint8_t *fo_lun_entry(uint8_t *list, uint32_t i) { return list + FO_LIST_HEADER + (size_t)i * FO_LUN_ENTRY_SIZE; }
inline uint8_t *fo_target_entry(uint8_t *list, uint32_t i)
{
    return list + FO_LIST_HEADER + (size_t)i * FO_TARGET_ENTRY_SIZE;
}

// The failover paths of a target are kept while the failover driver
// manages it and it is ready.
inline bool fo_paths_kept(const CoreTarget *t)
{
    return (t->TargetAgentFlags & 0x2) != 0 && (t->TargetFlags & CORE_TGTFLAG_READY) != 0;
}

// The path query of a target: by port name when its multipath control
// says so, else by node name.
inline FoPathQuery fo_path_query(const CoreDevice *dev, const CoreTarget *t)
{
    FoPathQuery q;
    memset(&q, 0, sizeof(q));
    q.Instance = (uint8_t)dev->DeviceInstance;
    bool by_port = (t->TargetMultipathControl & 0x10) != 0;
    q.AddressType = by_port ? 2 : 1;
    memcpy(q.Address, by_port ? t->DiscTargetProperty.WWPN : t->DiscTargetProperty.WWNN, 8);
    return q;
}

// The path entry a LUN (below 4096) points at in a path list; none where
// the index is 255, which takes any path.
inline const uint8_t *fo_lun_path(const uint8_t *paths, uint16_t lun)
{
    uint8_t idx = paths[FO_PATHS_INDEX_OFFSET + lun];
    return idx == 255 ? nullptr : paths + FO_PATHS_ENTRY_OFFSET + (size_t)idx * FO_PATHS_ENTRY_SIZE;
}

// Reads a target's beacon state; a failure writes the caller's warning.
void read_target_beacon(const CoreDevice *dev, CoreTarget *tgt, const char *warning);

// READ CAPACITY (10), or (16) once form16 is set (a last LBA of
// 0xFFFFFFFF switches it), retried on unit attention up to 3 attempts;
// data holds 32 bytes. The last status.
SDStatus send_read_capacity(const CoreDevice *dev, FcAddress *a, bool &form16, uint8_t *data, const char *fn);

// Puts "N/A" into the vendor, product and revision of the INQUIRY data.
void na_inquiry(CoreTarget *tgt);

} // namespace core_disc

#define CORE_WWN_FMT "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
#define CORE_WWN_ARGS(w) (w)[0], (w)[1], (w)[2], (w)[3], (w)[4], (w)[5], (w)[6], (w)[7]
