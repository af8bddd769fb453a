// Firmware and MPI dumps on the command line: a port's dump appended to
// the user's file, the per-port and per-adapter commands with their
// messages, and the MPI dump commands.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../core/reqfile.h"
#include "../inventory/inventory.h"
#include "monitor_frame.h"
#include "monitors.h"
#include "port_stats.h"

namespace {

constexpr uint32_t kNameRoom = 260;
constexpr SDStatus kDumpInFile = 0x20000110u;
constexpr SDStatus kNoDump = 0x2000007Bu;
const char kNoAdapters[] = "No compatible HBA(s) found in current system !";

// Appends all bytes; false when any write or the flush fails.
bool append_all(FILE *f, const uint8_t *buf, uint64_t len)
{
    return (len == 0 || fwrite(buf, 1, len, f) == len) && fflush(f) == 0;
}

// The dump the driver saved in a file: only a terminated name of a
// regular file (never a link) is read, and it is deleted only after its
// content is completely in the target.
SDStatus append_driver_file(FILE *target, const char *name)
{
    if (memchr(name, '\0', kNameRoom) == nullptr || name[0] == '\0')
        return CORE_FAIL;
    FILE *in = core_open_request_file(name);
    if (in == nullptr)
        return CORE_FAIL;
    bool ok = true;
    uint8_t chunk[65536];
    size_t n;
    while (ok && (n = fread(chunk, 1, sizeof(chunk), in)) > 0)
        ok = append_all(target, chunk, n);
    ok = ok && ferror(in) == 0;
    fclose(in);
    if (!ok)
        return CORE_FAIL;
    if (unlink(name) != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFirmwareDump: Unable to delete file (%s)!", name);
    return 0;
}

bool is_mini(const CoreDevice *dev, bool per_adapter)
{
    uint32_t kind = CoreGetKZPType(dev);
    return kind == 17 || kind == (per_adapter ? 26u : 21u);
}

// The command code and message of one port's dump result.
uint32_t dump_message(const CoreDevice *port, uint32_t rc, bool per_adapter, bool mini, const char *file,
                      std::string *msg)
{
    unsigned inst = port->DeviceInstance;
    std::string model = stats_model(port);
    const char *m = model.c_str();
    int port_no = (int)port->DeviceChipProperty.PortNumber;
    const char *what = mini ? "firmware mini dump" : "RISC firmware dump";
    switch (rc) {
    case 0:
        *msg = stats_format("%s of HBA %u (%s) has been saved as %s", mini ? "Firmware mini dump" : "RISC firmware dump",
                            inst, m, file);
        return 0;
    case SD_ERR_BUFFER_TOO_SMALL:
        *msg = stats_format("Failed to retrieve %s of HBA %u (%s). Buffer too small!", what, inst, m);
        return 1001;
    case SD_ERR_NOT_SUPPORTED:
        *msg = per_adapter ? stats_format("Firmware dump capability is not supported with HBA %u (%s)", inst, m)
                           : stats_format("%s is not supported with HBA %u (%s)",
                                          mini ? "Firmware mini dump" : "RISC firmware dump", inst, m);
        return 1005;
    case SD_ERR_OUT_OF_MEMORY:
        *msg = "Out of memory";
        return 1002;
    case kNoDump:
        if (per_adapter)
            *msg = stats_format(mini ? "Adapter port %d has no mini dump (instance %u - %s)."
                                     : "Adapter port %d has no FC dump (instance %u - %s).",
                                port_no, inst, m);
        else
            *msg = stats_format(mini ? "No Mini dump available with adapter port %d (instance %u - %s)."
                                     : "No Risc FW dump available with adaptert port %d (instance %u - %s).",
                                port_no, inst, m);
        return 1004;
    default:
        *msg = stats_format("Unable to issue %s request of HBA %u (%s)!", what, inst, m);
        return 1000;
    }
}

// A message inside an open document in XML mode (no head, no foot), else printed.
void note(bool failed, const std::string &text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(failed ? 1 : 0, failed ? text.c_str() : nullptr, 0, 0, 0);
    else
        tavpPrint(text.c_str());
}

template <typename Fn>
uint32_t each_adapter_port(const CoreDevice *dev, Fn fn)
{
    std::string serial = stats_serial(dev);
    uint32_t ret = STATS_ERR_NO_DEVICE;
    WexoDeviceList *list = GetMyDeviceList();
    for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0 || striscmp(stats_serial(d).c_str(), serial.c_str()) != 0)
            continue;
        if (fn(d, &ret))
            break;
    }
    return ret;
}

} // namespace

ZC_EXPORT uint32_t GetAdapterFirmwareDump(CoreDevice *dev, uint32_t mode, const char *target)
{
    if (dev == nullptr)
        return STATS_ERR_NO_DEVICE;
    if (CoreGetKZPType(dev) < 16) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFirmwareDump: Option is unsupported with selected HBA (instance %lu - %s)!",
                       (unsigned long)dev->DeviceInstance, stats_model(dev).c_str());
        return STATS_ERR_UNSUPPORTED_HBA;
    }
    char *name = static_cast<char *>(CoreZMalloc(kNameRoom));
    if (name == nullptr)
        return STATS_ERR_NO_MEMORY;
    // The target opens first, so that a dump is never fetched for nothing.
    FILE *out = core_open_output_file(target, true);
    if (out == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFirmwareDump: Unable to open file (%s)!", target != nullptr ? target : "");
        CoreFree(name);
        return CORE_FAIL;
    }
    uint32_t size = kNameRoom;
    uint32_t rc = CoreGetDumpDataSize(dev, name, &size);
    if (rc == kDumpInFile) {
        rc = append_driver_file(out, name);
    } else if (rc == 0 || rc == SD_ERR_BUFFER_TOO_SMALL) {
        if (size < 1) {
            // No dump bytes: nothing to append.
        } else {
            uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(size));
            if (buf == nullptr) {
                rc = SD_ERR_OUT_OF_MEMORY;
            } else {
                rc = CoreGetFirmwareDumpData(dev, buf, size, mode);
                if (rc == 0 && !append_all(out, buf, size))
                    rc = CORE_FAIL;
                CoreFree(buf);
            }
        }
    }
    if (!core_close_output_file(out) && rc == 0)
        rc = CORE_FAIL;
    CoreFree(name);
    if (rc != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFirmwareDump: returns 0x%x (%s)", rc, SDGetErrorString(rc));
    return rc;
}

ZC_EXPORT uint32_t GetAdapterPortFirmwareDump(CoreDevice *dev, uint32_t mode, const char *file)
{
    std::string msg;
    uint32_t code;
    if (dev == nullptr) {
        msg = kNoAdapters;
        code = 1000;
    } else if (isVirtualPortHBA(dev) != 0) {
        msg = stats_format("Ignored virtual HBA (%s)!", stats_wwn(dev->DevicePortProperty.WWPN).c_str());
        code = 286;
    } else if (CoreGetKZPType(dev) < 16) {
        msg = stats_format("Operation is not supported with current HBA %u (%s)!", dev->DeviceInstance,
                           stats_model(dev).c_str());
        code = STATS_ERR_UNSUPPORTED_HBA;
    } else {
        if (bXmlOutPut == 0)
            tavpPrint("Retrieving adapter firmware dump, please wait...");
        uint32_t rc = GetAdapterFirmwareDump(dev, mode, file);
        code = dump_message(dev, rc, false, is_mini(dev, false), file != nullptr ? file : "", &msg);
    }
    stats_report(code != 0, msg);
    return code;
}

ZC_EXPORT uint32_t GetAdapterPortFirmwareDumpRaw(CoreDevice *dev, const char *file)
{
    return GetAdapterPortFirmwareDump(dev, 0, file);
}

ZC_EXPORT uint32_t GetAdapterFirmwareDumpAll(CoreDevice *dev, uint32_t mode, const char *file)
{
    if (dev == nullptr) {
        stats_report(true, kNoAdapters);
        return STATS_ERR_NO_DEVICE;
    }
    if (CoreGetKZPType(dev) < 16) {
        stats_report(true, stats_format("Operation is not supported with current HBA %u (%s)!", dev->DeviceInstance,
                                        stats_model(dev).c_str()));
        return STATS_ERR_UNSUPPORTED_HBA;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    else
        tavpPrint("Retrieving adapter firmware dump, please wait...");
    bool mini = is_mini(dev, true);
    uint32_t ret = each_adapter_port(dev, [&](CoreDevice *d, uint32_t *last) {
        std::string msg;
        *last = dump_message(d, GetAdapterFirmwareDump(d, mode, file), true, mini, file != nullptr ? file : "", &msg);
        note(*last != 0, msg);
        return false;
    });
    if (bXmlOutPut != 0)
        XML_EmitMainFooter();
    return ret;
}

ZC_EXPORT uint32_t ForceAdapterFirmwareDump(void)
{
    stats_report(true, "Selected functionality is not available with this version.");
    return 0;
}

ZC_EXPORT uint32_t ForceAdapterMpiFwDump(CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ForceAdapterMpiFwDump: Enter");
    if (dev == nullptr) {
        stats_report(true, kNoAdapters);
        return STATS_ERR_NO_DEVICE;
    }
    // No request reaches the adapter.
    if (CoreGetKZPType(dev) > 24)
        stats_report(true, stats_format("Unable to force mpi firmware dump command to HBA %u (%s)", dev->DeviceInstance,
                                        stats_model(dev).c_str()));
    return 367;
}

namespace {

uint32_t mpi_dump_message(const CoreDevice *dev, const char *file, std::string *msg)
{
    uint32_t rc = CoreGetMpiFwDump(dev, file);
    std::string model = stats_model(dev);
    switch (rc) {
    case 0:
        *msg = stats_format("MPI firmware dump of HBA %u (%s) has been saved as %s", dev->DeviceInstance,
                            model.c_str(), file != nullptr ? file : "");
        return 0;
    case 26:
        *msg = stats_format("HBA %u (%s) doesnt have MPI firmware dump", dev->DeviceInstance, model.c_str());
        return 368;
    case 0xFFFFFFEFu:
        *msg = "Unable to allocate memory!";
        return STATS_ERR_NO_MEMORY;
    default:
        *msg = stats_format("Failed to retrieve MPI firmware dump of HBA %u (%s)!", dev->DeviceInstance, model.c_str());
        return 369;
    }
}

} // namespace

ZC_EXPORT uint32_t GetAdapterMpiFwDump(CoreDevice *dev, const char *file)
{
    if (dev == nullptr) {
        stats_report(true, kNoAdapters);
        return STATS_ERR_NO_DEVICE;
    }
    std::string msg;
    uint32_t code;
    if (CoreGetKZPType(dev) <= 24) {
        msg = stats_format("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance,
                           stats_model(dev).c_str());
        code = STATS_ERR_UNSUPPORTED_HBA;
    } else {
        code = mpi_dump_message(dev, file, &msg);
    }
    stats_report(code != 0, msg);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterMpiFwDump: Return %d", (int)code);
    return code;
}

ZC_EXPORT uint32_t GetAdapterMpiFwDumpAll(CoreDevice *dev, const char *file)
{
    if (dev == nullptr) {
        stats_report(true, kNoAdapters);
        return STATS_ERR_NO_DEVICE;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    else
        tavpPrint("Retrieving Mpi firmware dump, please wait...");
    uint32_t ret = each_adapter_port(dev, [&](CoreDevice *d, uint32_t *last) {
        if (bXmlOutPut != 0)
            XML_EmitHBAHeaderFooter(d, 1, 1);
        std::string msg;
        *last = mpi_dump_message(d, file, &msg);
        // The model text is the given device's.
        if (*last == 0) {
            msg = stats_format("MPI firmware dump of HBA %u (%s) has been saved as %s", d->DeviceInstance,
                               stats_model(dev).c_str(), file != nullptr ? file : "");
            if (bXmlOutPut != 0) {
                XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
                XML_EmitMainFooter();
            } else {
                tavpPrint(msg.c_str());
            }
            return true;
        }
        note(true, msg);
        return false;
    });
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterMpiFwDumpAll: returned %d", (int)ret);
    return ret;
}
