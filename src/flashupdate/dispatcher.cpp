// The flash update dispatcher: refuses what must not be flashed, picks the
// update path by the adapter's update kind and the port's update status,
// runs it (again on the second chip of a four-port adapter) and refreshes
// the ports; and the command-line front ends that loop over adapters or
// follow a flash control file.
#include <string.h>
#include <strings.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../flashimage/flashctl.h"
#include "../flashimage/bootcode.h"
#include "../inventory/inventory.h"
#include "../stats/port_stats.h"
#include "fu_internal.h"

namespace {

const char *kUnsupportedHba = "Flash update is not supported with this HBA %u (%s)!";
const char *kUnsupportedOption = "Flash update/save option is unsupported with this HBA %u (%s)!";
const char *kLatest = "HBA %u (%s) does not need to be upgraded (Already at latest version).";
const char *kDisabled = "Flash update is unsupported or disabled with current HBA %u (%s)!";
const char *kVirtual = "Option is not available with virtual port HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!";

// A refusal: its message once (text or an XML failure block) and its status.
uint32_t refuse(const char *text, uint32_t status)
{
    if (bXmlOutPut == 0) {
        tavpPrint(text);
        return status;
    }
    if (bAllHBA == 0)
        XML_EmitMainHeader();
    XML_EmitHBAHeaderFooter(nullptr, 1, 1);
    if (bAllHBA != 0)
        XML_EmitStatusMessageNoRebootOption(1, text, 0, 0);
    else
        XML_EmitStatusMessage(1, text, 0, 0, 1);
    return status;
}

struct Port {
    CoreDevice *dev;
    uint32_t inst;
    char model[64];
};

uint32_t refuse_fmt(const Port &p, const char *fmt, uint32_t status)
{
    char line[256];
    fu_format(line, sizeof line, fmt, p.inst, p.model);
    return refuse(line, status);
}

uint32_t refusal_q(const Port &p) { return refuse_fmt(p, bAllHBA != 0 ? kLatest : kDisabled, 16); }
uint32_t refusal_r(const Port &p, uint32_t status)
{
    if (status == 5 || status == 6 || status == 7 || status == 19)
        return refuse_fmt(p, kUnsupportedHba, 19);
    return refusal_q(p);
}
uint32_t refusal_s(const Port &p, uint32_t status)
{
    if (status == 5)
        return refuse("Flash update/save is unsupported on this OS!", 21);
    return refuse_fmt(p, kUnsupportedHba, 19);
}

// The first port of the adapter's second chip: same serial number, another
// WWPN, an odd port number above 2.
CoreDevice *second_chip_port(const CoreDevice *dev)
{
    if (GetNumberOfPortsOnThisHBA(dev) <= 2)
        return nullptr;
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr)
        return nullptr;
    char serial[33] = {0}, other[33] = {0};
    GetAdapterSerialNo(dev, serial);
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        memset(other, 0, sizeof other);
        GetAdapterSerialNo(d, other);
        uint32_t port = GetPortIndex(d);
        if (strcmp(serial, other) == 0 && memcmp(d->DevicePortProperty.WWPN, dev->DevicePortProperty.WWPN, 8) != 0 &&
            port > 2 && port % 2 == 1)
            return d;
    }
    return nullptr;
}

enum class Path { None, OptionRom, StdBios, Cna, CnaV9, CnaPomet, CnaDrune, Firmware, Fenok, Tulp, Secured };

// Runs a path on one port; whether its status counts as success.
uint32_t run(Path path, CoreDevice *dev, const char *file, uint16_t disable_reset, uint32_t kind, bool second,
             bool *ok)
{
    uint32_t st = 0;
    switch (path) {
    case Path::OptionRom:
        st = OptionROMRegionUpdate(dev, file);
        *ok = st == 0 || st == SD_ERR_NOT_ACTIVATED;
        break;
    case Path::StdBios:
        st = DoStdBiosUpdate(dev, file);
        *ok = st == 0 || (kind != 3 && st == SD_ERR_NOT_ACTIVATED);
        break;
    case Path::Cna:
        st = CNAOptionROMRegionUpdate(dev, file, disable_reset);
        *ok = st == 0 || st == SD_ERR_NOT_ACTIVATED;
        break;
    case Path::CnaV9:
        st = CNAV9ORevA0ptionROMRegionUpdate(dev, file, disable_reset);
        *ok = st == 0 || st == SD_ERR_NOT_ACTIVATED;
        break;
    case Path::CnaPomet:
        st = CNAPometOptionROMRegionUpdate(dev, file, disable_reset);
        *ok = st == 0 || st == FU_REBOOT_REQUIRED;
        break;
    case Path::CnaDrune:
        st = CNADruneOptionROMRegionUpdate(dev, file, disable_reset);
        *ok = st == 0 || (second && st == FU_REBOOT_REQUIRED);
        break;
    case Path::Fenok: {
        uint64_t caps = 0;
        if (CoreIsOnlineFlashUpdateSupportedNLXAPI() != 0 && CheckFlashUpdateCapabilities(dev, &caps) == 0 &&
            caps != 0)
            st = FenokOnlineFlashUpdate(dev, file, disable_reset);
        else
            st = FenokFlashUpdate(dev, file, disable_reset);
        *ok = st == 0 || st == FU_REBOOT_REQUIRED;
        break;
    }
    case Path::Tulp:
        st = TulpOnlineFlashUpdate(dev, file, disable_reset,
                                   WEXOPreferenceGetKeyValue("node.hba.utility.flash.primary", 0));
        *ok = st == 0 || st == FU_REBOOT_REQUIRED;
        break;
    case Path::Secured:
        st = AnalyzeFlashImageFile(dev, file, 0);
        *ok = st == 0;
        break;
    default:
        *ok = false;
        break;
    }
    return st;
}

// The firmware request of kinds 11, 13 and 14 through the region writer.
uint32_t firmware_update(const Port &p, const char *file, uint32_t region, bool pick_copy, uint16_t *count)
{
    if (bXmlOutPut == 0)
        tavpPrint("Updating Adapter FC FW... ");
    if (pick_copy) {
        uint8_t active = 0;
        uint16_t generation = 0;
        GetAdapterFlashActiveRegionInfo(p.dev, 0x95, &active, &generation);
        region = active == 1 ? 1 : 2;
    }
    uint32_t st = PDWKFlashRegionUpdate(p.dev, file, region);
    char line[256];
    if (st == 0 || st == FU_REBOOT_REQUIRED) {
        if (bXmlOutPut == 0) {
            fu_format(line, sizeof line, "Firmware update completed successfully (Instance %u - %s).", p.inst,
                      p.model);
            tavpPrint(line);
        }
        *count = 1;
        return st;
    }
    fu_format(line, sizeof line, "Unable to update firmware of HBA %u (%s)!", p.inst, p.model);
    refuse(line, st);
    return st;
}

// What a kind and a column give: a path, or a refusal already reported
// (its status in refused).
Path choose(const Port &p, uint32_t kind, char column, uint32_t status, uint32_t *refused)
{
    bool go = status == 1 || status == 3;
    switch (kind) {
    case 1:
        if (column == 'B' || (column == 'C' && go))
            return Path::OptionRom;
        *refused = refusal_q(p);
        return Path::None;
    case 2:
        if (column == 'A') {
            *refused = refuse_fmt(p, kUnsupportedHba, 19);
            return Path::None;
        }
        if (column == 'B' || go)
            return Path::StdBios;
        *refused = refusal_s(p, status);
        return Path::None;
    case 3:
        if (column == 'A') {
            *refused = refuse_fmt(p, kUnsupportedHba, 19);
            return Path::None;
        }
        if (go)
            return Path::StdBios;
        *refused = refusal_s(p, status);
        return Path::None;
    case 4:
        if (go)
            return Path::StdBios;
        *refused = refusal_s(p, status);
        return Path::None;
    case 5:
        *refused = refuse("Command aborted (Unsupported OS or driver)!", 21);
        return Path::None;
    case 6: {
        char line[256];
        fu_format(line, sizeof line, "Unknown adapter type (HBA %u SSVID=0x%04x SSDID=0x%04x)!", p.inst,
                  fu_ssvid(p.dev), fu_ssdid(p.dev));
        *refused = refuse(line, 9);
        return Path::None;
    }
    case 7:
        *refused = refuse_fmt(p, kUnsupportedHba, 19);
        return Path::None;
    case 8: {
        uint32_t again = CheckAdapterFlashUpdateStatus(p.dev, 0);
        if (again == 1 || again == 3)
            return Path::OptionRom;
        *refused = refusal_s(p, again);
        return Path::None;
    }
    default:
        break;
    }
    Path family = Path::None;
    switch (kind) {
    case 9:
        family = Path::Cna;
        break;
    case 10:
        family = Path::CnaV9;
        break;
    case 11:
        family = Path::CnaPomet;
        break;
    case 12:
        if (WEXOPreferenceGetKeyValue("node.hba.utility.flash.enable", 0) != 1) {
            *refused = refuse_fmt(p, kUnsupportedHba, 19);
            return Path::None;
        }
        family = Path::CnaDrune;
        break;
    case 13:
        family = Path::Fenok;
        break;
    case 14:
        family = WEXOPreferenceGetKeyValue("node.hba.securedfw.flash.enable", 0) != 0 ? Path::Secured : Path::Tulp;
        break;
    }
    if (family == Path::Secured || go)
        return family;
    *refused = refusal_r(p, status);
    return Path::None;
}

bool repeats(Path path)
{
    return path == Path::OptionRom || path == Path::StdBios || path == Path::Cna || path == Path::CnaV9 ||
           path == Path::CnaPomet || path == Path::CnaDrune;
}

} // namespace

ZC_EXPORT uint32_t updateOptionROMSingleHBA(CoreDevice *dev, const char *path, uint16_t *count, uint32_t redirect,
                                            uint16_t disable_reset)
{
    uint16_t updated = 0;
    uint32_t st = 0;
    if (count != nullptr)
        *count = 0;
    if (dev == nullptr)
        return refuse("Adapter not found!", FU_ERR_NO_DEVICE);
    if (isVirtualPortHBA(dev) != 0) {
        char line[256];
        fu_virtual_port_text(dev, kVirtual, line, sizeof line);
        return refuse(line, FU_ERR_VIRTUAL_PORT);
    }
    if (redirect != 0) {
        CoreDevice *other = FindNLXDeviceToUpdateFlash(dev);
        if (other != nullptr)
            dev = other;
    }
    Port p{dev, dev->DeviceInstance, {0}};
    fu_model_text(dev, p.model, sizeof p.model);

    uint8_t lockdown = 0;
    if (GetAdapterLockdownMode(dev, 1, &lockdown) == 0 && lockdown != 0)
        return refuse_fmt(p, "Firmware update lockdown curently enabled with HBA %u (%s)!", 24);
    if (CoreGetKZPType(dev) > 11 && fu_inbox_driver(dev))
        return refuse("Command aborted (Unsupported OS or driver)!", 120);

    UserOptionROMRequest *req = getUserOptionROMReq();
    if (req != nullptr && (req->ActivateFw & 0xFF) == 1)
        disable_reset = 0;

    // One update of several regions at a time in the process.
    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());
    CoreDevice *second = second_chip_port(dev);

    uint32_t status = CheckAdapterFlashUpdateStatus(dev, 0);
    char column = 'C';
    if (bMenu != 0) {
        column = 'C';
    } else if (status == 5 || status == 6 || status == 7 || status == 19) {
        return refuse_fmt(p, kUnsupportedOption, 20);
    } else if (status == 2 || status == 4 || status == 8 || status == 9 || status == 10) {
        if (redirect != 0) {
            status = 1;
            column = 'B';
        } else {
            column = 'A';
        }
    } else if (status == 3) {
        if (redirect != 0)
            status = 1;
        column = 'B';
    }
    uint32_t kind = doKZPCheckForOptionROM(dev);
    if (kind == 0 || kind > 14)
        return refuse_fmt(p, kUnsupportedOption, 20);

    uint32_t region = req != nullptr ? req->Region : FU_REGION_ALL;
    if ((kind == 13 || kind == 14) && region == 1) {
        st = firmware_update(p, path, region, true, &updated);
        if (count != nullptr)
            *count = updated;
        return st;
    }
    uint32_t refused = 0;
    Path chosen = choose(p, kind, column, status, &refused);
    if (chosen == Path::None)
        return refused;
    if (kind == 11 && (region == 1 || region == FU_REGION_FCOE_FW)) {
        st = firmware_update(p, path, region, false, &updated);
        if (count != nullptr)
            *count = updated;
        return st;
    }
    bool ok = false;
    st = run(chosen, dev, path, disable_reset, kind, false, &ok);
    if (!ok) {
        refuse("", st);
        return st;
    }
    updated = (chosen == Path::Secured) ? 0 : 1;
    if (repeats(chosen)) {
        if (chosen == Path::StdBios && kind == 2)
            UpdateHBADeviceNodeProperty(dev);
        if (second != nullptr) {
            bool ok2 = false;
            uint32_t st2 = run(chosen, second, path, disable_reset, kind, true, &ok2);
            if (!ok2) {
                refuse("", st2);
                if (count != nullptr)
                    *count = (chosen == Path::StdBios && (kind == 2 || kind == 4)) ? 1 : 0;
                return st2;
            }
            st = st2;
            if (chosen == Path::StdBios && kind == 4) {
                UpdateHBADeviceNodeProperty(dev);
                updated = 2;
            } else {
                UpdateHBADeviceNodeProperty(second);
            }
        } else {
            UpdateHBADeviceNodeProperty(dev);
        }
        if (chosen == Path::StdBios && kind == 2)
            updated = 2;
    } else if (chosen == Path::Fenok || chosen == Path::Tulp) {
        if (second != nullptr)
            UpdateHBADeviceNodeProperty(dev);
    }
    if (count != nullptr)
        *count = updated;
    return st;
}

ZC_EXPORT uint32_t updateOptionROMAllHBAs(const char *path, uint32_t redirect, uint16_t disable_reset)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr)
        return refuse("No compatible HBA(s) found in current system !", FU_ERR_NO_DEVICE);
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    uint32_t records = 0, completed = 0;
    bool failure = false;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0 || isFCOeHBA(d) != 0)
            continue;
        records++;
        if (!(CoreGetKZPType(d) < 8 || GetPortIndex(d) % 2 == 1))
            continue;
        uint16_t n = 0;
        uint32_t st = updateOptionROMSingleHBA(d, path, &n, redirect, disable_reset);
        if (st == 16)
            continue;
        if (st == 0 || st == SD_ERR_NOT_ACTIVATED)
            completed += n;
        else
            failure = true;
    }
    if (failure) {
        char line[256];
        fu_format(line, sizeof line, "Unable to update Flash to all HBAs (%d of %u completed)!", (int)completed,
                  records);
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, line, 0, 0, 1);
        return completed != 0 ? 0 : FU_ERR_WRITE;
    }
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, 1, 0, 1);
    return 0;
}

namespace {

// Reads the flash control file; its status with the message for it.
uint32_t read_control_file()
{
    uint32_t st = BuildFlashCtrListFromFile(g_FlashVersionCfgFileName);
    if (st == 0)
        return 0;
    char line[320];
    if (st == FU_ERR_NO_MEMORY)
        fu_format(line, sizeof line, "Unable to allocate memory!");
    else if (st == 330)
        fu_format(line, sizeof line, "Unable to open file '%s' for reading!", g_FlashVersionCfgFileName);
    else if (st == 13)
        fu_format(line, sizeof line, "Selected file (%s) appears to be corrupted!", g_FlashVersionCfgFileName);
    else
        fu_format(line, sizeof line, "Unsupported file format (%s) !", g_FlashVersionCfgFileName);
    return refuse(line, st);
}

// The flash control file's decision for one port: 0 and the image file
// when it is to be updated, 331 when it is not, 334 without an entry.
uint32_t policy(CoreDevice *dev, char *image, size_t size)
{
    FlashCtrVersionEntry file_entry;
    FlashCtrVersionEntry hba_entry;
    memset(&file_entry, 0, sizeof file_entry);
    memset(&hba_entry, 0, sizeof hba_entry);
    Port p{dev, dev->DeviceInstance, {0}};
    fu_model_text(dev, p.model, sizeof p.model);
    // The entry is left as it was (empty) when the file has none for the port.
    if (GetVersionFromFlashCtrFile(dev, &file_entry) == nullptr || file_entry.SubSystemDeviceId[0] == '\0') {
        refuse_fmt(p, "Unable to find matching entry in config file for this HBA %u (%s)!", 334);
        return 334;
    }
    BuildFlashCtrListFromHBA(dev, &hba_entry);
    if (GetFlashUpdatePolicy(dev, &hba_entry, &file_entry) == 0) {
        char line[256];
        fu_format(line, sizeof line, "HBA %u (%s) does not need to be upgraded.", p.inst, p.model);
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
        else
            tavpPrint(line);
        return 331;
    }
    snprintf(image, size, "%.*s", (int)sizeof file_entry.ImageFileName, file_entry.ImageFileName);
    return 0;
}

} // namespace

ZC_EXPORT uint32_t updateFlashWizardSingleHBA(CoreDevice *dev)
{
    if (dev == nullptr)
        return refuse("Adapter not found!", FU_ERR_NO_DEVICE);
    if (isVirtualPortHBA(dev) != 0) {
        char line[256];
        fu_virtual_port_text(dev, kVirtual, line, sizeof line);
        return refuse(line, FU_ERR_VIRTUAL_PORT);
    }
    uint32_t st = read_control_file();
    if (st != 0)
        return st;
    char image[260] = {0};
    st = policy(dev, image, sizeof image);
    if (st == 0) {
        uint16_t n = 0;
        st = updateOptionROMSingleHBA(dev, image, &n, 0, 0);
    }
    DeleteFlashCtrVersionList();
    return st;
}

ZC_EXPORT uint32_t updateFlashWizardAllHBAs(void)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr)
        return refuse("No compatible HBA(s) found in current system !", FU_ERR_NO_DEVICE);
    uint32_t st = read_control_file();
    if (st != 0)
        return st;
    int adapters = 0, ports = 0;
    CoreDevice *prev = nullptr;
    bool prev_updated = false;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; prev = d, d = d->Next) {
        if (prev != nullptr && prev_updated) {
            char a[33] = {0}, b[33] = {0};
            GetAdapterSerialNo(prev, a);
            GetAdapterSerialNo(d, b);
            if (isVirtualPortHBA(d) != 0 || strcasecmp(a, b) == 0)
                continue;
        }
        prev_updated = false;
        char image[260] = {0};
        uint32_t rc = policy(d, image, sizeof image);
        if (rc != 0)
            continue;
        uint16_t n = 0;
        rc = updateOptionROMSingleHBA(d, image, &n, 0, 0);
        if (rc == 0 || rc == FU_REBOOT_REQUIRED) {
            adapters++;
            ports += n;
            prev_updated = true;
        } else if (rc == 16) {
            ports += 1;
        }
    }
    DeleteFlashCtrVersionList();
    char line[256];
    if (adapters == 0)
        return refuse("Flash update not required.", 331);
    if (adapters == ports) {
        fu_format(line, sizeof line, "Flash update completed successfully (%d out of %d).", ports, adapters);
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(0, nullptr, 1, 1, 1);
        else
            tavpPrint(line);
        return 0;
    }
    if (adapters > ports) {
        fu_format(line, sizeof line, "Some HBAs that need to be updated failed to be updated (%d out of %d)!", ports,
                  adapters);
        return refuse(line, 333);
    }
    return 0;
}
