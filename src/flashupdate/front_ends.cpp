// Command-line front ends of the flash update: an image file written to one
// port or to every adapter through the dispatcher, the update-package
// wizard that follows a flash control file, and the manufacturing
// configuration updates that find payload files per adapter (board
// configuration, firmware preload area, PEP and FC board configuration)
// and optionally write a combined image.
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../config/config_areas.h"
#include "../flashimage/flashctl.h"
#include "../inventory/inventory.h"
#include "../mfg/mfg_internal.h"
#include "../templates/templates.h"
#include "fu_internal.h"

namespace {

const char kNoHba[] = "No compatible HBA(s) found in current system !";

// A failure text: printed, or an XML error status block.
void show_error(const char *text, uint32_t status, uint32_t head, uint32_t foot)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(status, text, 0, head, foot);
    else
        tavpPrint(text);
}

// A progress text, printed only outside XML mode.
void progress(const char *fmt, const CoreDevice *dev)
{
    if (bXmlOutPut != 0)
        return;
    fu_print(fmt, dev->DeviceInstance, fu_model(dev).c_str());
}

// The chip kinds a number of the command line admits: the model type of
// the flash update and the hba type of the configuration updates.
struct TypeKinds {
    uint32_t type;
    uint32_t kinds; // bit per chip kind
};
constexpr uint32_t bit(uint32_t kind) { return 1u << kind; }
const TypeKinds kModelTypes[] = {{0, 0xFFFFFFFFu}, {1, bit(15)},           {2, bit(17)}, {3, bit(21) | bit(24)},
                                 {4, bit(11)},     {5, bit(12)},           {7, bit(25)}, {8, bit(25)},
                                 {9, bit(27)}};
const TypeKinds kHbaTypes[] = {{3, bit(21) | bit(24)}, {7, bit(25)}, {8, bit(25)}, {9, bit(27)}};

// Whether the type admits the kind; a type not in the table admits
// `others`.
template <size_t N>
bool admits(const TypeKinds (&table)[N], uint32_t type, uint32_t kind, bool others)
{
    for (const TypeKinds &t : table)
        if (t.type == type)
            return kind < 32 && (t.kinds & bit(kind)) != 0;
    return others;
}

// The serial number of a port's adapter.
std::string serial_of(const CoreDevice *dev)
{
    char s[33] = {0};
    GetAdapterSerialNo(dev, s);
    return s;
}

// ---------------------------------------------------------------------------
// Configuration updates

// What the configuration updates counted over their ports.
struct Tally {
    uint32_t updated = 0;
    uint32_t failures = 0;
    bool reboot = false;
    bool admitted = false;

    void written() // 0 or 201
    {
        updated++;
        reboot = true;
    }
};

// The board configuration statuses: 213 no change, 0 and 201 written
// (reboot), others a failure; `same_counts` makes 214 and 215 count as
// updated (the Pomet board), else they are no change.
void board_result(Tally &t, uint32_t rc, bool same_counts)
{
    if (rc == 0 || rc == FU_REBOOT_REQUIRED)
        t.written();
    else if (rc == 214 || rc == 215)
        t.updated += same_counts ? 1 : 0;
    else if (rc != 213)
        t.failures++;
}

// The payload file named `name` for the port, or empty (logged) without one.
std::string payload(const CoreDevice *dev, const char *name, const char *fn)
{
    char path[261] = {0};
    if (FindMatchingPayloadFile(name, path, sizeof path, fu_ssdid(dev), fu_ssvid(dev)) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: HBA %u no payload file %s, skipped", fn, dev->DeviceInstance, name);
        return "";
    }
    return path;
}

// The firmware preload area from its payload file when the adapter's is
// older; `texts` prints the Fenok family's progress lines.
void preload_step(Tally &t, CoreDevice *dev, const char *name, bool texts, const char *fn)
{
    std::string path = payload(dev, name, fn);
    if (path.empty())
        return;
    if (texts)
        progress("Checking Fw preload version of HBA %u (%s)...", dev);
    if (GetFwPreloadVersionFromAdapter(dev) != 0 || GetFwPreloadVersionFromFile(dev, path.c_str()) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: HBA %u unable to read the FW preload versions", fn, dev->DeviceInstance);
        t.failures++;
        return;
    }
    int32_t cmp = CompareFwPreloadVersion();
    if (cmp < 0) {
        if (texts && bXmlOutPut == 0)
            fu_print("Updating FW preload of HBA %u - %s...", dev->DeviceInstance, fu_model(dev).c_str());
        uint32_t rc = UpdateAdapterFirmwareTableFromFile(dev, path.c_str());
        if (rc == 0 || rc == FU_REBOOT_REQUIRED)
            t.written();
        else
            t.failures++;
    } else if (texts) {
        progress(cmp == 0 ? "Update not needed. HBA %u (%s) already has up-to-date version."
                          : "Update not needed. HBA %u (%s) already has latest version.",
                 dev);
    }
}

// The payload steps on the first port of a Pomet adapter.
void pomet_payloads(Tally &t, CoreDevice *dev, const char *fn)
{
    std::string path = payload(dev, "BCk3xx.DAT", fn);
    if (!path.empty())
        board_result(t, UpdatePometAdapterBrdCfgFromDatFile(dev, path.c_str()), true);
    preload_step(t, dev, "FWAm8xxB.DAT", false, fn);
}

// The payload steps on the first port of a Fenok adapter.
void fenok_payloads(Tally &t, CoreDevice *dev, uint32_t option, uint32_t hba_type, const char *fn)
{
    std::string path = payload(dev, "PEPk4BC.dat", fn);
    if (!path.empty()) {
        progress("Checking PEP board config version of HBA %u (%s)...", dev);
        board_result(t, UpdateAdapterPEPBoardConfigFromFile(dev, path.c_str(), option, hba_type), false);
    }
    preload_step(t, dev, "Zk4FWA.dat", true, fn);
    path = payload(dev, "Zk4FBC.dat", fn);
    if (!path.empty()) {
        progress("Checking FC board config version of HBA %u (%s)...", dev);
        board_result(t, UpdateAdapterFCBoardConfigFromFile(dev, path.c_str(), option, hba_type), false);
    }
}

// A whole-flash result: 16 (refused for this port) counts as nothing.
void image_result(Tally &t, uint32_t rc)
{
    if (rc == 0)
        t.updated++;
    else if (rc == FU_REBOOT_REQUIRED)
        t.written();
    else if (rc != 16)
        t.failures++;
}

} // namespace

ZC_EXPORT uint32_t DoFlashUpdateAdapterPortFromFile(CoreDevice *dev, const char *path, uint32_t disable_reset,
                                                    uint32_t model_type, uint32_t all_ports, uint32_t xml_head,
                                                    uint32_t xml_foot)
{
    if (dev == nullptr) {
        show_error("Adapter not found!", FU_ERR_NO_DEVICE, xml_head, xml_foot);
        return FU_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev) != 0 || !admits(kModelTypes, model_type, CoreGetKZPType(dev), false))
        return 19;
    uint16_t count = 0;
    return updateOptionROMSingleHBA(dev, path, &count, all_ports, (uint16_t)disable_reset);
}

ZC_EXPORT uint32_t DoFlashUpdateAllAdaptersFromFile(const char *path, uint32_t disable_reset, uint32_t model_type,
                                                    uint32_t all_ports)
{
    if (fu_device_list_empty()) {
        show_error(kNoHba, FU_ERR_NO_DEVICE, 1, 1);
        return FU_ERR_NO_DEVICE;
    }
    uint32_t size = 0;
    uint32_t rc = getFileSize(path, &size);
    if (rc == 1 || rc == 13) {
        char line[320];
        fu_format(line, sizeof line,
                  rc == 1 ? "Unable to open file '%s' for reading!" : "Selected file (%s) appears to be corrupted!",
                  path != nullptr ? path : "");
        show_error(line, rc, 1, 1);
        return rc;
    }
    // The run owns the XML document: the ports' reports go inside it.
    uint32_t saved_all = bAllHBA;
    if (bXmlOutPut != 0) {
        XML_EmitMainHeader();
        bAllHBA = 1;
    }
    std::string serial;
    bool adapter_done = false; // a port of the current adapter succeeded
    uint32_t successes = 0, failures = 0;
    bool reboot = false;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        std::string s = serial_of(d);
        bool same = strcasecmp(s.c_str(), serial.c_str()) == 0;
        if (isVirtualPortHBA(d) != 0) {
            if (!same)
                continue;
        } else if (!same) {
            serial = s;
            adapter_done = false;
        }
        if (same && adapter_done && all_ports == 0)
            continue;
        if (bXmlOutPut != 0)
            XML_EmitHBAHeader(d);
        rc = DoFlashUpdateAdapterPortFromFile(d, path, disable_reset, model_type, all_ports, 0, 0);
        if (bXmlOutPut != 0)
            XML_EmitHBAFooter(d);
        if (rc == 0 || rc == SD_ERR_NOT_ACTIVATED || rc == FU_REBOOT_REQUIRED) {
            successes++;
            adapter_done = true;
            reboot = reboot || rc != 0;
        } else {
            failures++;
        }
    }
    if (bXmlOutPut != 0) {
        bAllHBA = saved_all;
        XML_EmitMainFooter();
    }
    if (successes == 0 || failures != 0)
        return FU_ERR_WRITE;
    return reboot ? FU_REBOOT_REQUIRED : 0;
}

ZC_EXPORT uint32_t DUPupdateFlashWizard(uint32_t disable_reset)
{
    addUserOptionROMRequest("all", nullptr);
    if (fu_device_list_empty()) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DUPupdateFlashWizard: %s", kNoHba);
        return FU_ERR_NO_DEVICE;
    }
    uint32_t file_status = BuildFlashCtrListFromFile(g_FlashVersionCfgFileName);
    if (file_status != 0) {
        if (file_status == FU_ERR_NO_MEMORY)
            WEXOLogMessage(CORE_MSG_ERROR, "Unable to allocate memory!");
        else if (file_status == FLASHCTR_ERR_OPEN)
            WEXOLogMessage(CORE_MSG_ERROR, "Unable to open file '%s' for reading!", g_FlashVersionCfgFileName);
        else
            WEXOLogMessage(CORE_MSG_ERROR, "Unsupported file format (%s) !", g_FlashVersionCfgFileName);
        return file_status;
    }
    int32_t adapters = 0, ports = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0)
            continue;
        FlashCtrVersionEntry file_entry, hba_entry;
        memset(&file_entry, 0, sizeof file_entry);
        memset(&hba_entry, 0, sizeof hba_entry);
        if (GetVersionFromFlashCtrFile(d, &file_entry) == nullptr || file_entry.SubSystemDeviceId[0] == '\0') {
            WEXOLogMessage(CORE_MSG_DEBUG, "DUPupdateFlashWizard: HBA %u has no entry in the flash control file",
                           d->DeviceInstance);
            continue;
        }
        BuildFlashCtrListFromHBA(d, &hba_entry);
        g_iFlashMode = 1;
        if (GetFlashUpdatePolicy(d, &hba_entry, &file_entry) == 0)
            continue;
        char image[FU_REQ_FILE_NAME + 1] = {0};
        snprintf(image, sizeof image, "%.*s", (int)sizeof file_entry.ImageFileName, file_entry.ImageFileName);
        uint16_t count = 0;
        uint32_t rc = updateOptionROMSingleHBA(d, image, &count, 0, (uint16_t)disable_reset);
        if (rc == 0 || rc == FU_REBOOT_REQUIRED) {
            adapters++;
            ports += count;
        } else if (rc == 16) {
            ports++;
        }
    }
    DeleteFlashCtrVersionList();
    if (adapters == 0) {
        WEXOLogMessage(CORE_MSG_INFO, "Flash update not required.");
        return 331;
    }
    if (ports == adapters) {
        WEXOLogMessage(CORE_MSG_INFO, "Flash update completed successfully (%d out of %d).", ports, adapters);
        return file_status;
    }
    if (ports < adapters) {
        WEXOLogMessage(CORE_MSG_ERROR, "Some HBAs that need to be updated failed to be updated (%d out of %d)!",
                       ports, adapters);
        return 333;
    }
    return 0;
}

ZC_EXPORT uint32_t DoConfigUpdatesAllHBAs(const char *image, uint32_t option, uint32_t hba_type)
{
    static const char *fn = "DoConfigUpdatesAllHBAs";
    if (fu_device_list_empty()) {
        tavpPrint(kNoHba);
        return FU_ERR_NO_DEVICE;
    }
    Tally t;
    std::string serial;
    bool first = true;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0)
            continue;
        uint16_t ssdid = fu_ssdid(d);
        std::string s = serial_of(d);
        bool new_adapter = first || strcasecmp(s.c_str(), serial.c_str()) != 0;
        first = false;
        serial = s;
        if (!admits(kHbaTypes, hba_type, CoreGetKZPType(d), true))
            continue;
        switch (hba_type) {
        case 3:
            t.admitted = true;
            if (new_adapter)
                pomet_payloads(t, d, fn);
            if (image != nullptr) {
                WEXOLogMessage(CORE_MSG_DEBUG, "DoConfigUpdatesAllHBAs: Flashing Multiboot Image to HBA (SSDID=0x%04x)..",
                               ssdid);
                image_result(t, PDWKUpdateFlashFromFileToHBAPort(d, image, 3));
            }
            break;
        case 7:
        case 8:
            t.admitted = true;
            if (new_adapter)
                fenok_payloads(t, d, option, hba_type, fn);
            if (image != nullptr) {
                WEXOLogMessage(CORE_MSG_DEBUG, "DoConfigUpdatesAllHBAs: Flashing Multiboot Image to HBA (SSDID=0x%04x)..",
                               ssdid);
                image_result(t, PDWKUpdateFlashFromFileToHBAPort(d, image, hba_type));
            }
            break;
        default:
            // Tulp and every other type: the image once per adapter.
            if (!new_adapter)
                break;
            t.admitted = true;
            if (image != nullptr) {
                WEXOLogMessage(CORE_MSG_DEBUG, "DoConfigUpdatesAllHBAs: Flashing Multiboot Image to all HBAs..");
                image_result(t, PDWKUpdateFlashFromFileToHBAPort(d, image, hba_type));
            }
            break;
        }
    }
    // A failure is reported as one even when nothing else was written.
    if (t.failures != 0)
        return FU_ERR_WRITE;
    if (t.updated != 0)
        return t.reboot ? FU_REBOOT_REQUIRED : 0;
    if (t.admitted) {
        show_error("No update required (Latest version)", 215, 1, 1);
        return 215;
    }
    show_error("Update aborted (Unsupported HBA)!", FU_ERR_NOT_APPLICABLE, 1, 1);
    return FU_ERR_NOT_APPLICABLE;
}

ZC_EXPORT uint32_t DoConfigUpdatesSingleHBA(CoreDevice *dev, const char *image, uint32_t hba_type)
{
    static const char *fn = "DoConfigUpdatesSingleHBA";
    if (dev == nullptr) {
        tavpPrint("Adapter not found!");
        return FU_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev) != 0 || !admits(kHbaTypes, hba_type, CoreGetKZPType(dev), true))
        return 0;
    Tally t;
    switch (hba_type) {
    case 3:
        pomet_payloads(t, dev, fn);
        break;
    case 7:
    case 8:
        fenok_payloads(t, dev, 0, hba_type, fn);
        if (image != nullptr)
            (void)PDWKUpdateFlashFromFileToHBAPort(dev, image, hba_type);
        break;
    case 9:
        if (image != nullptr)
            (void)PDWKUpdateFlashFromFileToHBAPort(dev, image, hba_type);
        return 0;
    default:
        if (image != nullptr)
            (void)PDWKUpdateFlashFromFileToAllHBAs(image, hba_type, fu_ssdid(dev));
        return 0;
    }
    if (t.failures != 0)
        return FU_ERR_WRITE;
    return t.updated != 0 ? FU_REBOOT_REQUIRED : 0;
}
