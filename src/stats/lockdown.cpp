// Lockdown and MPI-disable modes of the newer adapters, read from the
// adapter's lockdown state.
#include <string.h>

#include <string>

#include "monitor_frame.h"
#include "port_stats.h"

namespace {

constexpr uint32_t kHasMpiFirmware = 0x20; // flash MPI version present
constexpr uint32_t kGlobalBit = 0x01;
constexpr uint32_t kDriverBit = 0x08;

// The lockdown state record of the core: 64 bytes, of which the access
// library fills the first six words.
struct LockdownRecord {
    SDLockdownState state;
    uint8_t rest[64 - sizeof(SDLockdownState)];
};
static_assert(sizeof(LockdownRecord) == 64, "LockdownRecord");

uint8_t global_or_driver(uint32_t flags)
{
    return (flags & kGlobalBit) != 0 ? 1 : ((flags & kDriverBit) != 0 ? 1 : 0);
}

// The three exported mode readers: which word they read, the names of its
// bits and the flag rule.
struct ModeReader {
    const char *fn;
    const char *mode; // "Config lockdown mode (%s)" etc.
    uint32_t SDLockdownState::*word;
    const char *const *bit_names;
    int named_bits;
    bool driver_bit_counts;
};

const char *const kLockdownBits[] = {"Global", "BIOS", "UEFI", "Driver", "ROM", "MPI", "Fw"};
const char *const kMpiBits[] = {"Global", "Smbus", "PcieVdm"};

uint32_t read_mode(const ModeReader &m, CoreDevice *dev, uint8_t *flag)
{
    if (dev == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Invalid adapter handle", m.fn);
        return STATS_ERR_NO_DEVICE;
    }
    if (flag != nullptr)
        *flag = 0;
    const std::string model = stats_model(dev);
    uint32_t ret;
    if (CoreGetKZPType(dev) <= 24) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Option not supported with HBA %d (%s)", m.fn, dev->DeviceInstance,
                       model.c_str());
        ret = STATS_ERR_UNSUPPORTED_HBA;
    } else {
        LockdownRecord *rec = static_cast<LockdownRecord *>(CoreZMalloc(sizeof(LockdownRecord)));
        if (rec == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Memory allocation error!", m.fn);
            return STATS_ERR_NO_MEMORY;
        }
        if (CoreGetAdapterLockDownState(dev, &rec->state) != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to retrieve firmware lockdown state of HBA instance %lu (%s)!",
                           m.fn, (unsigned long)dev->DeviceInstance, model.c_str());
            ret = LOCKDOWN_ERR_NO_MPI;
        } else {
            uint32_t w = rec->state.*m.word;
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Flags=0x%08x Valid=0x%02x Value=0x%02x", m.fn, w, w >> 24, w & 0xFF);
            for (int b = 0; b < 8; b++)
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: Bit %d=%d", m.fn, b, (w >> b) & 1);
            for (int b = 0; b < m.named_bits; b++)
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: %s (%s) is %s", m.fn, m.mode, m.bit_names[b],
                               ((w >> b) & 1) ? "Enable" : "Disable");
            uint8_t v = m.driver_bit_counts ? global_or_driver(w) : (uint8_t)(w & kGlobalBit);
            if (flag != nullptr)
                *flag = v;
            ret = 0;
        }
        CoreFree(rec);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: flag=%d", m.fn, flag != nullptr ? *flag : 0);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: returns %d", m.fn, ret);
    return ret;
}

} // namespace

ZC_EXPORT uint32_t GetAdapterLockdownMode(CoreDevice *dev, uint32_t mode, uint8_t *flag)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: Enter...");
    if (dev == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: Invalid adapter handle");
        return STATS_ERR_NO_DEVICE;
    }
    const std::string model = stats_model(dev);
    uint32_t ret;
    const DeviceNodeProperty &node = dev->DeviceNodeProperty;
    if (CoreGetKZPType(dev) < 25) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: Feature not supported with HBA %d (%s)",
                       dev->DeviceInstance, model.c_str());
        ret = STATS_ERR_UNSUPPORTED_HBA;
    } else if ((node.OptionRomFlags & kHasMpiFirmware) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: Adapter doesn't have MPI Fw");
        return LOCKDOWN_ERR_NO_MPI;
    } else {
        uint8_t flash[4];
        memcpy(flash, &node.FlashMpiVersion, 4);
        const uint8_t *run = node.RunningMpiVersion;
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: Flash MPI FW: %d.%d.%d", flash[0], flash[1], flash[2]);
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: Running MPI FW: %d.%d.%d", run[0], run[1], run[2]);
        if (run[0] == 0xFF && run[1] == 0xFF && run[2] == 0xFF) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: MPI Fw is not running");
            return LOCKDOWN_ERR_MPI_NOT_RUNNING;
        }
        LockdownRecord *rec = static_cast<LockdownRecord *>(CoreZMalloc(sizeof(LockdownRecord)));
        if (rec == nullptr)
            return LOCKDOWN_ERR_NO_MPI;
        if (flag != nullptr)
            *flag = 0;
        uint32_t st = CoreGetAdapterLockDownState(dev, &rec->state);
        if (st == 0) {
            const SDLockdownState &s = rec->state;
            WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: uLockdownSupport=%d", s.LockdownSupport);
            uint8_t v = 0;
            switch (mode) {
            case LOCKDOWN_MODE_FW_UPDATE:
                if (s.LockdownSupport & 0x2)
                    v = global_or_driver(s.FwUpdateDisableFlags);
                else
                    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: Fw update lockdown disabled");
                break;
            case LOCKDOWN_MODE_MPI:
                if (s.LockdownSupport & 0x4)
                    v = (uint8_t)(s.MpiDisableFlags & kGlobalBit);
                else
                    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: Mpi lockdown disabled");
                break;
            case LOCKDOWN_MODE_CONFIG:
                if (s.LockdownSupport & 0x1)
                    v = global_or_driver(s.ConfigDisableFlags);
                else
                    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: Config update lockdown disabled");
                break;
            default:
                break;
            }
            if (flag != nullptr)
                *flag = v;
            ret = 0;
        } else if (st == (uint32_t)-55) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: Risc/Mpi fw not support lockdown feature!");
            ret = LOCKDOWN_ERR_FW;
        } else if (st == (uint32_t)-56) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: Driver not support lockdown feature!");
            ret = LOCKDOWN_ERR_DRIVER;
        } else {
            ret = st;
        }
        CoreFree(rec);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterLockdownMode: return %d", ret);
    return ret;
}

ZC_EXPORT uint32_t GetAdapterConfigLockdownMode(CoreDevice *dev, uint8_t *flag)
{
    static const ModeReader m = {"GetAdapterConfigLockdownMode", "Config lockdown mode",
                                 &SDLockdownState::ConfigDisableFlags, kLockdownBits, 7, true};
    return read_mode(m, dev, flag);
}

ZC_EXPORT uint32_t GetAdapterFwLockdownMode(CoreDevice *dev, uint8_t *flag)
{
    static const ModeReader m = {"GetAdapterFwLockdownMode", "Fw update lockdown mode",
                                 &SDLockdownState::FwUpdateDisableFlags, kLockdownBits, 7, true};
    return read_mode(m, dev, flag);
}

ZC_EXPORT uint32_t GetAdapterMpiDisableMode(CoreDevice *dev, uint8_t *flag)
{
    static const ModeReader m = {"GetAdapterMpiDisableMode", "Mpi Disable", &SDLockdownState::MpiDisableFlags,
                                 kMpiBits, 3, false};
    return read_mode(m, dev, flag);
}
