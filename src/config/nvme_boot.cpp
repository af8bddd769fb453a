// The FC-NVMe boot block of a port: read and checked out of the adapter's
// boot-parameter region (one 4 KiB slot per physical port), written back
// with the driver's host identity and a new checksum; the NVMe boot device
// list of the command line, its decision and merge, the NVRAM switches and
// the command-line handlers.
#include <stdio.h>
#include <strings.h>

#include <memory>

#include "../cli/cli.h"
#include "../core/discovery.h"
#include "../flashimage/flashimage.h"
#include "../flashupdate/flashupdate.h"
#include "../inventory/inventory.h"
#include "adapter_lock.h"
#include "config.h"
#include "read_scope.h"
#include "nvram_image.h"

namespace {

const uint32_t kNvmeRegion = 0x21;
const uint32_t kNvmeRegionPrimary = 0x14E;
const uint32_t kNvmeRegionSecondary = 0x179;
const uint32_t kSlotSize = 4096;
const uint8_t kAuxNvmeComponent = 0x10;
const uint32_t kHostInfoSize = 512;

// Frees a region or block buffer on every path.
struct Buffer {
    uint8_t *data = nullptr;
    explicit Buffer(uint32_t size) : data(static_cast<uint8_t *>(CoreZMalloc(size != 0 ? size : 1))) {}
    ~Buffer() { CoreFree(data); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
};

// The regions that hold the port's block: the one to read and the one to
// write, with the active-region record of the newest chips.
struct Regions {
    uint32_t read = kNvmeRegion;
    uint32_t write = kNvmeRegion;
    ActiveRegionsInfo active;
};

Regions choose_regions(CoreDevice *dev, uint32_t kind)
{
    Regions r;
    memset(&r.active, 0, sizeof(r.active));
    if (kind < 27)
        return r;
    uint32_t rc = CoreGetActiveRegions(dev, &r.active);
    r.read = rc != 0 || r.active.ActiveNVMeParameters == 1 ? kNvmeRegionPrimary : kNvmeRegionSecondary;
    // The copy not in force is written; the image status then switches to it.
    r.write = CoreGetAlternateRegion(r.read, &r.active);
    return r;
}

// The offset of the port's block in the region; false for a port number
// outside 1 to 4.
bool slot_of(const CoreDevice *dev, uint32_t *offset)
{
    uint32_t port = GetPortIndex(dev);
    if (port < 1 || port > 4)
        return false;
    *offset = (port - 1) * kSlotSize;
    return true;
}

// Reads the whole region into a new buffer: 0 or the region services'
// status; 36 for a region too short to hold the port's block.
uint32_t read_region(CoreDevice *dev, uint32_t region, std::unique_ptr<Buffer> &buf, uint32_t *size,
                     bool *read_failed)
{
    *size = 0;
    *read_failed = false;
    uint32_t rc = GetOptionROMRegionSize(dev, region, size);
    if (rc != 0)
        return rc;
    buf.reset(new Buffer(*size));
    if (buf->data == nullptr)
        return CFG_ERR_NO_MEMORY;
    uint32_t got = *size;
    rc = GetOptionROMRegionData(dev, buf->data, region, &got);
    if (rc != 0) {
        *read_failed = true;
        return rc;
    }
    return 0;
}

bool short_region(uint32_t size, uint32_t offset) { return (uint64_t)offset + FC_NVME_BOOT_PARAMS_SIZE > size; }

// Where the port's block lies in a region of `size` bytes read from
// `region`; `fn` names the caller in the log.
uint32_t block_offset(const char *fn, const CoreDevice *dev, uint32_t region, uint32_t size, uint32_t *offset)
{
    if (!slot_of(dev, offset))
        return CFG_ERR_NO_DEVICE;
    if (short_region(size, *offset)) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region 0x%x of %u bytes holds no block for port %u", fn, region, size,
                       GetPortIndex(dev));
        return FU_ERR_REGION_READ;
    }
    return 0;
}

void hex_text(const uint8_t *bytes, size_t n, char *out)
{
    for (size_t i = 0; i < n; i++)
        snprintf(out + 2 * i, 3, "%02x", bytes[i]);
}

void copy_nqn(char *dst, const char *src)
{
    memcpy(dst, src, 256);
    dst[255] = '\0';
}

void clear_drive(FcNVMeBootEntry *e)
{
    memset(e->TargetWWPN, 0, 8);
    memset(e->TargetWWNN, 0, 8);
    e->TargetNSID = 0;
    e->ControllerID = 0;
    e->Flags = 0;
    memset(e->TargetNQN, 0, sizeof(e->TargetNQN));
}

// A storage that the port sees: both names equal, present or ready.
CoreTarget *find_seen_storage(const CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn)
{
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        const DiscTargetProperty &p = t->DiscTargetProperty;
        if (memcmp(p.WWNN, wwnn, 8) != 0 || memcmp(p.WWPN, wwpn, 8) != 0)
            continue;
        if (p.TargetState == 2 || (t->TargetFlags & CORE_TGTFLAG_READY) != 0)
            return t;
    }
    return nullptr;
}

bool has_namespace(const CoreTarget *t, uint32_t nsid)
{
    for (const CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
        if (l->LunNSID == nsid)
            return true;
    return false;
}

// The message of the NVMe handlers: the XML status in XML mode.
void show(const std::string &text)
{
    cfg_show_failure(text.c_str());
}

void print_or_unsupport(const CoreDevice *dev, const std::string &text)
{
    if (bXmlOutPut != 0)
        XML_PrintBootDeviceUnsupport(dev, 1, 1, text.c_str(), 1);
    else
        tavpPrint(text.c_str());
}

} // namespace

ZC_EXPORT uint32_t isValidNVMeParamsSignature(uint32_t word)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "isValidNVMeParamsSignature: Signature=0x%08x", word);
    return word == FC_NVME_BOOT_SIGNATURE ? 1 : 0;
}

ZC_EXPORT uint32_t CheckNVMeBootParametersAndDriveMapping(const FcNVMeBootParams *b)
{
    if (b == nullptr || isValidNVMeParamsSignature(b->Signature) == 0)
        return CFG_ERR_NO_NVME_BOOT_PARAMS;
    // The stored length counts whole words and never runs past the block.
    uint64_t len = ((uint64_t)b->Length + 3) & ~3ull;
    if (len > FC_NVME_BOOT_PARAMS_SIZE)
        len = FC_NVME_BOOT_PARAMS_SIZE;
    if (CoreValidateChecksum32(reinterpret_cast<const uint8_t *>(b), (uint32_t)len) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckNVMeBootParametersAndDriveMapping: Checksum error!");
        return CFG_ERR_NO_NVME_BOOT_PARAMS;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckNVMeBootParametersAndDriveMapping: Version=%u Length=%u Checksum=0x%08x",
                   b->Version, b->Length, b->Checksum);
    for (int i = 0; i < FC_NVME_BOOT_ENTRIES; i++) {
        const FcNVMeBootEntry &e = b->BootEntry[i];
        char nqn[257];
        memcpy(nqn, e.TargetNQN, 256);
        nqn[256] = '\0';
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "CheckNVMeBootParametersAndDriveMapping: Entry %d WWPN=%s WWNN=%s NSID=%u CtrlID=0x%x "
                       "Flags=%u NQN=%s",
                       i, cfg_wwn_text(e.TargetWWPN).c_str(), cfg_wwn_text(e.TargetWWNN).c_str(), e.TargetNSID,
                       e.ControllerID, e.Flags, nqn);
    }
    char host_nqn[257], host_id[33];
    memcpy(host_nqn, b->HostNQN, 256);
    host_nqn[256] = '\0';
    hex_text(b->HostID, 16, host_id);
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckNVMeBootParametersAndDriveMapping: Host NQN=%s Host ID=%s", host_nqn, host_id);
    return 0;
}

ZC_EXPORT uint32_t GetNVMeBootDeviceEntries(CoreDevice *dev, FcNVMeBootParams *out)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind < 24) {
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "GetNVMeBootDeviceEntries: NVMe boot configuration is not supported with current adapter.");
        return CFG_ERR_UNSUPPORTED;
    }
    AdapterConfigLock lock(dev);
    Regions regions = choose_regions(dev, kind);
    std::unique_ptr<Buffer> buf;
    uint32_t size = 0;
    bool read_failed = false;
    uint32_t rc = read_region(dev, regions.read, buf, &size, &read_failed);
    if (rc != 0)
        return rc;
    uint32_t offset = 0;
    rc = block_offset("GetNVMeBootDeviceEntries", dev, regions.read, size, &offset);
    if (rc != 0)
        return rc;
    const FcNVMeBootParams *block = reinterpret_cast<const FcNVMeBootParams *>(buf->data + offset);
    rc = CheckNVMeBootParametersAndDriveMapping(block);
    if (rc == 0 && out != nullptr)
        memcpy(out, block, FC_NVME_BOOT_PARAMS_SIZE);
    return rc;
}

namespace {

// The checks of the auxiliary image status after its switch, each after a
// second for the status data to settle. A call answers the wait in the
// pace in place of making it; the call after it (`waited` waits made) goes
// on from there.
uint32_t image_status_checks(bool secondary, uint32_t waited, ZeltaStatsPace *pace)
{
    const bool xml = bXmlOutPut != 0;
    auto progress = [&](const char *text) {
        if (!xml)
            WEXOLogMessage(CORE_MSG_DEBUG, "SetNVMeBootDeviceEntries: %s", text);
    };
    // True when the wait is left to the caller.
    auto settle = [&]() {
        if (xml)
            return false;
        pace->Wait = 1;
        return true;
    };
    if (waited == 0) {
        progress("Success");
        progress(secondary ? "Verifying Secondary Aux Image Status data... " : "Verifying Primary Aux Image Status data... ");
        if (settle())
            return 0;
    }
    if (waited <= 1) {
        progress("Success");
        progress(secondary ? "Updating Adapter Primary Aux Image Status... " : "Updating Adapter Secondary Aux Image Status... ");
        progress("Success");
        progress(secondary ? "Verifying Primary Aux Image Status data... " : "Verifying Secondary Aux Image Status data... ");
        if (settle())
            return 0;
    }
    progress("Success");
    return 0;
}

} // namespace

ZC_EXPORT uint32_t SetNVMeBootDeviceEntries(CoreDevice *dev, const FcNVMeBootParams *src)
{
    return core_run_paced([&](ZeltaStatsPace *pace) { return SetNVMeBootDeviceEntriesPaced(dev, src, pace); });
}

ZC_EXPORT uint32_t SetNVMeBootDeviceEntriesPaced(CoreDevice *dev, const FcNVMeBootParams *src, ZeltaStatsPace *pace)
{
    if (!ZeltaPaceStart(pace))
        return image_status_checks(pace->Secondary != 0, pace->Waited, pace);
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind < 24)
        return CFG_ERR_UNSUPPORTED;
    if (src == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    // The ports of one adapter share the region: its read, change, write
    // and image-status switch are one step.
    AdapterConfigLock lock(dev);
    std::lock_guard<std::recursive_mutex> flash(FlashWriteLock());
    Regions regions = choose_regions(dev, kind);
    std::unique_ptr<Buffer> buf;
    uint32_t size = 0;
    bool read_failed = false;
    uint32_t rc = read_region(dev, regions.read, buf, &size, &read_failed);
    if (read_failed) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SetNVMeBootDeviceEntries: Checksum check failed (%d)", (int)rc);
        WEXOLogMessage(CORE_MSG_DEBUG, "SetNVMeBootDeviceEntries: Aborting...");
        return CFG_ERR_NO_NVME_BOOT_PARAMS;
    }
    if (rc != 0)
        return rc;
    uint32_t offset = 0;
    rc = block_offset("SetNVMeBootDeviceEntries", dev, regions.read, size, &offset);
    if (rc != 0)
        return rc;
    FcNVMeBootParams *block = reinterpret_cast<FcNVMeBootParams *>(buf->data + offset);
    if (CheckNVMeBootParametersAndDriveMapping(block) != 0) {
        block->Signature = FC_NVME_BOOT_SIGNATURE;
        block->Version = FC_NVME_BOOT_VERSION;
        block->Length = FC_NVME_BOOT_PARAMS_SIZE;
        block->Checksum = 0;
    }
    for (int i = 0; i < FC_NVME_BOOT_ENTRIES; i++) {
        FcNVMeBootEntry &to = block->BootEntry[i];
        const FcNVMeBootEntry &from = src->BootEntry[i];
        memcpy(to.TargetWWPN, from.TargetWWPN, 8);
        memcpy(to.TargetWWNN, from.TargetWWNN, 8);
        to.TargetNSID = from.TargetNSID;
        to.ControllerID = from.ControllerID;
        to.Flags = from.Flags;
        memcpy(to.TargetNQN, from.TargetNQN, sizeof(to.TargetNQN));
    }
    Buffer host(kHostInfoSize);
    if (host.data != nullptr) {
        NvmeHostInfo *info = reinterpret_cast<NvmeHostInfo *>(host.data);
        SDStatus st = SDGetNVMeHostInfo(dev->DeviceHandle, 0, info);
        WEXOLogMessage(CORE_MSG_DEBUG, "SetNVMeBootDeviceEntries: SDGetNVMeHostInfo() return 0x%X (%s)", st,
                       SDGetErrorString(st));
        if (st == SD_OK) {
            memcpy(block->HostNQN, host.data + 16, 256);
            memcpy(block->HostID, host.data, 16);
        }
    }
    uint8_t *bytes = reinterpret_cast<uint8_t *>(block);
    CoreCalculateChecksum32(bytes, FC_NVME_BOOT_PARAMS_SIZE, offsetof(FcNVMeBootParams, Checksum));
    rc = CheckNVMeBootParametersAndDriveMapping(block);
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SetNVMeBootDeviceEntries: Checksum check failed (%d)", (int)rc);
        WEXOLogMessage(CORE_MSG_DEBUG, "SetNVMeBootDeviceEntries: Aborting...");
        return CFG_ERR_NO_NVME_BOOT_PARAMS;
    }
    uint16_t option = 0;
    SDStatus st = AppUpdateOptionRomEx3(dev, buf->data, regions.write, size, &option);
    if (st != SD_OK && st != SD_ERR_NOT_ACTIVATED) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SetNVMeBootDeviceEntries: Failed to save configuration");
        return st;
    }
    if (kind < 27)
        return st;
    // The copy just written becomes the active one.
    bool secondary = regions.active.ActiveGlobalRegions == 1;
    if (bXmlOutPut == 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "SetNVMeBootDeviceEntries: %s",
                       secondary ? "Updating Adapter Secondary Aux Image Status... "
                                 : "Updating Adapter Primary Aux Image Status... ");
    if (core_aux_record_written(dev, &regions.active, 0, kAuxNvmeComponent) != 0) {
        if (bXmlOutPut == 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "SetNVMeBootDeviceEntries: %s", "Failed");
        return CFG_ERR_AUX_STATUS;
    }
    pace->Secondary = secondary ? 1 : 0;
    return image_status_checks(secondary, 0, pace);
}

ZC_EXPORT uint32_t AddNVMeBootDeviceToDeviceList(const BootDeviceEntry *entry)
{
    if (entry == nullptr)
        return CFG_ERR_NO_MEMORY;
    BootDeviceEntry *e = static_cast<BootDeviceEntry *>(CoreZMalloc(sizeof(BootDeviceEntry)));
    if (e == nullptr)
        return CFG_ERR_NO_MEMORY;
    memcpy(e, entry, sizeof(*e));
    e->TargetNQN[sizeof(e->TargetNQN) - 1] = '\0';
    cfg_append_boot_entry(e);
    return 0;
}

ZC_EXPORT uint32_t AddNVMeBootDriveMapping(const uint8_t *wwnn, const uint8_t *wwpn, uint32_t nsid, uint8_t flags,
                                           uint32_t slot, uint8_t mode)
{
    if (wwnn == nullptr || wwpn == nullptr)
        return CFG_ERR_BOOT_MERGE;
    BootDeviceEntry e;
    memset(&e, 0, sizeof(e));
    memcpy(e.TargetWWNN, wwnn, 8);
    memcpy(e.TargetWWPN, wwpn, 8);
    e.LunID = nsid; // namespace ids are 32 bits wide
    e.Flags = flags;
    e.Entry = slot;
    e.Option = mode;
    e.ControllerID = mode != 0 ? 0xFFFF : 0;
    e.Marker = 2;
    uint32_t rc = AddNVMeBootDeviceToDeviceList(&e);
    return rc == CFG_ERR_NO_MEMORY ? CFG_ERR_BOOT_MERGE : rc;
}

ZC_EXPORT void PrintNVMeBootDeviceList(const BootDeviceEntry *head)
{
    for (const BootDeviceEntry *e = head; e != nullptr; e = e->Next) {
        char nqn[257];
        memcpy(nqn, e->TargetNQN, 256);
        nqn[256] = '\0';
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "PrintNVMeBootDeviceList: Entry=%u Mode=%u WWNN=%s WWPN=%s CtrlID=0x%x NQN=%s TID=%u NSID=%u",
                       e->Entry, e->Option, cfg_wwn_text(e->TargetWWNN).c_str(), cfg_wwn_text(e->TargetWWPN).c_str(),
                       e->ControllerID, nqn, e->TargetId, e->LunID);
    }
}

ZC_EXPORT uint32_t SearchNVMeBootDeviceEntryList(CoreDevice *dev, const HbaParamsInfo *params,
                                                 const FcNVMeBootParams *block, const BootDeviceEntry *head)
{
    PrintStructBootParamsInfo(dev, params);
    const BootDeviceEntry *e = head;
    while (e != nullptr && e->Entry > 7)
        e = e->Next;
    if (e == nullptr || block == nullptr)
        return 3;
    const FcNVMeBootEntry &cur = block->BootEntry[e->Entry];
    if (cfg_zero8(cur.TargetWWPN)) {
        if (cfg_zero8(e->TargetWWPN)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "SearchNVMeBootDeviceEntryList: Deleting boot device settings.");
            return 3;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "SearchNVMeBootDeviceEntryList: Adding boot device settings.");
        return 0;
    }
    if (memcmp(cur.TargetWWPN, e->TargetWWPN, 8) == 0 && e->LunID == cur.TargetNSID && e->Flags == cur.Flags) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SearchNVMeBootDeviceEntryList: Duplicate boot settings.");
        return 1;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "SearchNVMeBootDeviceEntryList: Modify current boot settings.");
    return 2;
}

ZC_EXPORT uint32_t UpdateNVMeBootDeviceEntryList(CoreDevice *dev, const HbaParamsInfo *params,
                                                 FcNVMeBootParams *block, BootDeviceEntry *head)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (params == nullptr || block == nullptr)
        return CFG_ERR_BOOT_MERGE;
    uint8_t mode = GetBfsConfigMode();
    for (BootDeviceEntry *e = head; e != nullptr; e = e->Next) {
        CoreTarget *t = find_seen_storage(dev, e->TargetWWNN, e->TargetWWPN);
        if (t != nullptr) {
            e->TargetId = t->DiscTargetProperty.TargetID;
            if (strcasecmp(e->TargetNQN, "default") == 0)
                copy_nqn(e->TargetNQN, t->NvmeTargetInfo.SubsystemNqn);
            e->ControllerID = t->NvmeTargetInfo.ControllerNumber;
        }
        if (cfg_zero8(e->TargetWWPN)) {
            if (e->Entry <= 7)
                clear_drive(&block->BootEntry[e->Entry]);
            continue;
        }
        if (t != nullptr) {
            if ((mode & BFS_MODE_NVME) != 0 && (t->TargetFlags & CORE_TGTFLAG_NVME) == 0) {
                cfg_set_boot_error("Configuring NVMe BFS with FCP target is not supported!");
                return CFG_ERR_BOOT_MERGE;
            }
            if (!has_namespace(t, e->LunID)) {
                cfg_set_boot_error("Configuration aborted. Invalid namespace id!");
                return CFG_ERR_BOOT_MERGE;
            }
        }
        if (e->Entry > 7)
            continue;
        FcNVMeBootEntry &to = block->BootEntry[e->Entry];
        memcpy(to.TargetWWPN, e->TargetWWPN, 8);
        memcpy(to.TargetWWNN, e->TargetWWNN, 8);
        copy_nqn(to.TargetNQN, e->TargetNQN);
        to.ControllerID = e->ControllerID;
        to.TargetNSID = e->LunID;
        to.Flags = e->Flags;
    }
    return 0;
}

ZC_EXPORT uint32_t SetNVMeParametersAndDriveMapping(CoreDevice *dev, const HbaParamsInfo *p,
                                                    const FcNVMeBootParams *block)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (p == nullptr || block == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint32_t h = dev->DeviceHandle;
    AdapterConfigLock lock(dev);
    // The switches go into a copy that is committed once the block is written.
    uint8_t image[CFG_NVRAM_SIZE];
    core_copy_nvram_image(dev, CoreImage::Current, image, sizeof(image));
    SDSetVariableValue(h, image, 18, 1);
    SDSetVariableValue(h, image, 148, p->NVMeEnable);
    SDSetVariableValue(h, image, 58, p->DisableBIOS & 0xFF);
    SDSetVariableValue(h, image, 92, p->EnableSelectiveLogin & 0xFF);
    SDSetVariableValue(h, image, 95, p->EnableSelectiveLUN & 0xFF);
    SDSetVariableValue(h, image, 94, p->EnableBootOrderList & 0xFF);
    if (CoreGetKZPType(dev) > 7)
        SDSetVariableValue(h, image, 96, p->ForceWorldLogin & 0xFF);
    SDSetVariableValue(h, image, 131, p->EnableFabricAssignBootLun & 0xFF);
    uint32_t st = SetNVMeBootDeviceEntries(dev, block);
    // A block written but not activated is written: the switches follow it.
    bool reboot = st == SD_ERR_NOT_ACTIVATED;
    if (st != 0 && !reboot)
        return st;
    uint32_t rc = updateNVRam(dev, image, cfg_nvram_size(dev), 1, 1);
    if (rc == 0 && reboot)
        SetNoRebootRequired(0);
    return rc;
}

ZC_EXPORT uint32_t SetNVMeBootConfiguration(CoreDevice *dev, const HbaParamsInfo *params, FcNVMeBootParams *block,
                                            BootDeviceEntry *head)
{
    uint32_t rc = UpdateNVMeBootDeviceEntryList(dev, params, block, head);
    if (rc != 0)
        return rc;
    return SetNVMeParametersAndDriveMapping(dev, params, block);
}

ZC_EXPORT uint32_t SetAdapterNVMeBootDevices(CoreDevice *dev)
{
    uint32_t checked = cfg_port_check(dev);
    if (checked != 0)
        return checked;
    char model[64];
    cfg_model_text(dev, model, sizeof(model));
    uint16_t chip = 0;
    if (isAdapterSupported(dev, &chip) == 0) {
        show(cfg_format("Unsupported HBA %u (%s)!", dev->DeviceInstance, model));
        return CFG_ERR_NOT_SUPPORTED_HBA;
    }
    AdapterConfigLock lock(dev);
    BootDeviceEntry *head = g_NLXBootDeviceList;
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof(rec));
    uint32_t rc = GetBootDeviceInfo(dev, &rec, 1);
    if (rc != 0)
        return rc;
    UpdateUserNVRAMConfig(dev, &rec, 39);
    Buffer block(FC_NVME_BOOT_PARAMS_SIZE);
    if (block.data == nullptr)
        return CFG_ERR_NO_MEMORY;
    FcNVMeBootParams *b = reinterpret_cast<FcNVMeBootParams *>(block.data);
    rc = GetNVMeBootDeviceEntries(dev, b);
    if (rc != 0 && rc != CFG_ERR_NO_NVME_BOOT_PARAMS)
        return rc;
    PrintNVMeBootDeviceList(head);
    if (SearchNVMeBootDeviceEntryList(dev, &rec, b, head) == 1) {
        show(cfg_format("Selected device is already configured as current boot device of HBA %u", dev->DeviceInstance));
        return CFG_ERR_ALREADY_BOOT_DEVICE;
    }
    rc = SetNVMeBootConfiguration(dev, &rec, b, head);
    if (rc != 0) {
        show(cfg_format("Boot device settings failed. Changes has not been saved toHBA %u (%s)!", dev->DeviceInstance,
                        model));
        return rc;
    }
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
    else
        tavpPrint(cfg_format("Boot device settings have been saved to HBA %u (%s).", dev->DeviceInstance, model).c_str());
    return 0;
}

ZC_EXPORT uint32_t ClearNVMeBootDevices(CoreDevice *dev)
{
    uint32_t checked = cfg_port_check(dev);
    if (checked != 0)
        return checked;
    return SetAdapterNVMeBootDevices(dev);
}

ZC_EXPORT uint32_t DisplayNvmeBootDriveMapping(CoreDevice *dev)
{
    if (dev == nullptr) {
        show("Adapter not found!");
        return CFG_ERR_NO_DEVICE;
    }
    char model[64];
    cfg_model_text(dev, model, sizeof(model));
    if (CoreGetKZPType(dev) < 25) {
        show(cfg_format("Boot from SAN settings with NVMe devices is not supported with current HBA %u (%s)!",
                        dev->DeviceInstance, model));
        return CFG_ERR_NOT_SUPPORTED_HBA;
    }
    AdapterConfigLock lock(dev);
    uint32_t nvme_on = 0;
    uint8_t image[CFG_NVRAM_SIZE];
    if (core_read_nvram_image(dev, CoreImage::Current, 0, 2, image, sizeof(image)) == SD_OK)
        nvme_on = SDGetVariableValue(dev->DeviceHandle, image, 148);
    else
        print_or_unsupport(dev, cfg_format("Unable to retrieve HBA parameters of HBA %u (%s)!", dev->DeviceInstance,
                                           model));
    Buffer block(FC_NVME_BOOT_PARAMS_SIZE);
    if (block.data == nullptr)
        return CFG_ERR_NO_DEVICE;
    FcNVMeBootParams *b = reinterpret_cast<FcNVMeBootParams *>(block.data);
    uint32_t rc = GetNVMeBootDeviceEntries(dev, b);
    if (rc == CFG_ERR_NO_NVME_BOOT_PARAMS) {
        print_or_unsupport(dev, cfg_format("No boot configuration found on HBA %u (%s)!", dev->DeviceInstance, model));
        return rc;
    }
    if (rc != 0)
        return rc;
    if (bXmlOutPut != 0 || CoreIsEfiAvailableWithAdapter(dev) == 0)
        return 0;
    NvmeHostInfo host;
    memset(&host, 0, sizeof(host));
    if (SDGetNVMeHostInfo(dev->DeviceHandle, 0, &host) == SD_OK) {
        char id[33];
        hex_text(host.HostId, 16, id);
        host.HostNqn[sizeof(host.HostNqn) - 1] = '\0';
        WEXOLogMessage(CORE_MSG_DEBUG, "DisplayNvmeBootDriveMapping: Host NQN: %s", host.HostNqn);
        WEXOLogMessage(CORE_MSG_DEBUG, "DisplayNvmeBootDriveMapping: Host ID: %s", id);
    }
    char host_nqn[257], host_id[33];
    memcpy(host_nqn, b->HostNQN, 256);
    host_nqn[256] = '\0';
    hex_text(b->HostID, 16, host_id);
    const char *sep = "-------------------------------------------------";
    tavpPrint(cfg_format("FC NVME                 : %s", nvme_on != 0 ? "Enabled" : "Disabled").c_str());
    tavpPrint(cfg_format("Host NQN                : %s", host_nqn).c_str());
    tavpPrint(cfg_format("Host ID                 : %s", host_id).c_str());
    tavpPrint(sep);
    for (int i = 0; i < FC_NVME_BOOT_ENTRIES; i++) {
        const FcNVMeBootEntry &e = b->BootEntry[i];
        char nqn[257];
        memcpy(nqn, e.TargetNQN, 256);
        nqn[256] = '\0';
        tavpPrint(cfg_format("Storage %d              : %s", i, e.Flags != 0 ? "Enabled" : "Disabled").c_str());
        tavpPrint(cfg_format("Storage %d WWPN         : %s", i, cfg_wwn_text(e.TargetWWPN).c_str()).c_str());
        tavpPrint(cfg_format("Storage %d WWNN         : %s", i, cfg_wwn_text(e.TargetWWNN).c_str()).c_str());
        tavpPrint(cfg_format("Storage %d NQN          : %s", i, nqn).c_str());
        tavpPrint(cfg_format("Storage %d Controller ID: %x", i, e.ControllerID).c_str());
        tavpPrint(cfg_format("Storage %d Namespace ID : %d", i, (int)e.TargetNSID).c_str());
        tavpPrint(sep);
    }
    return 0;
}
