// NVMe boot configuration of a port: the UEFI driver's switches and the
// eight storage entries of the port's FC-NVMe boot block, read, saved to
// a file, read back from one and written after checking every entry
// against the port's targets.
#include "prvdr.h"
#include "xmlfile.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

using namespace krbn_prvdr;

namespace {

// A bit of TargetFlags. checkEntries treats a target without it as an FCP target, which an NVMe
// boot entry may not name.
constexpr uint32_t kTargetNvme = 0x800;

// The first string is the same name that KRBN_FC_PRVDR_SaveFCNVMeBootParamsToFile gives its
// writer; change both together, or saved files stop matching the reader's description.
const PrvdrXmlKind kNvmeFile = {"FCPortNVMeBootConfiguration", "Failed to open NVMe Boot configuration XML file !!!",
                                "Failed to read the UEFI Boot configuration XML File !!!",
                                " Failed to read the NVMe Boot configuration XML File !!!"};

// The text goes to the log even when the caller gave no message buffer. It is passed through "%s"
// so that a percent sign in it is not taken as a format.
void say(char *message, uint32_t size, const char *text)
{
    LogWrite(KRBN_LOG_ERROR, "%s", text);
    if (message != nullptr)
        KRBN_FC_PRVDR_Snprintf(message, size, size, "%s", text);
}

// The port of the handle when it can boot from NVMe: one of the three
// families with a UEFI driver in its flash. device stays null for a port
// without protocol entry (status 0, nothing to do).
// The port's protocol entry under the caller's tree hold; false with the
// operation's answer (0 for a port without one) when there is none.
bool findPort(const char *, uint64_t portHandle, ProtocolEntry **protocol, KRBN_FC_PRVDR_STATUS *answer)
{
    *protocol = nullptr;
    *answer = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, protocol, false);
    // Both conditions count: a status of 0 with a null entry also returns false, and callers then
    // pass that 0 on as their own result.
    return *answer == 0 && *protocol != nullptr;
}

KRBN_FC_PRVDR_STATUS admitEntry(ProtocolEntry *protocol, ZeltaDevice **device, char *message, uint32_t size)
{
    ZeltaDevice *dev = &protocol->ZeltaDevice;
    // A device outside these families is refused by status alone, whereas a missing UEFI image
    // also leaves a text. *device is set only once both checks have passed.
    if (!(CoreIsBrandol(dev) || CoreIsFenok(dev) || CoreIsTulp(dev)))
        return KRBN_FC_PRVDR_UNSUPPORTED_HBA;
    if (!PrvdrRomHasUefi(dev)) {
        say(message, size, "ROM UEFI not present");
        return KRBN_FC_PRVDR_UNSUPPORTED_HBA;
    }
    *device = dev;
    return 0;
}

// The device returned lies inside the protocol entry, so the caller must keep its tree guard for
// as long as it uses the pointer. Status 0 with a null device means there is nothing to do, which
// is why callers test both.
KRBN_FC_PRVDR_STATUS admit(uint64_t portHandle, ZeltaDevice **device, char *message, uint32_t size)
{
    *device = nullptr;
    ProtocolEntry *protocol = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!findPort(__func__, portHandle, &protocol, &st))
        return st;
    return admitEntry(protocol, device, message, size);
}

// Boot mode 4 and the port's boot settings.
KRBN_FC_PRVDR_STATUS readSettings(ZeltaDevice *dev, HbaParamsInfo *settings, const char *failed, char *message,
                                  uint32_t size)
{
    // The mode call takes no device, so the mode is not tied to this port. Both callers hold a
    // KrbnFcBootModeGuard around it, and it has to come before the settings are read.
    KRBN_FC_PRVDR_STATUS st = ZELTA_SetBfsConfigMode(ZELTA_UEFI_NVME_BOOT_MODE);
    if (st != 0) {
        say(message, size, "Setting NVMe Boot Mode failed");
        return st;
    }
    memset(settings, 0, sizeof *settings);
    st = ZELTA_GetBootDeviceInfo(dev, settings, 0);
    if (st != 0)
        say(message, size, failed);
    return st;
}

// One on/off element of the file and the record field it sets. Another plain switch needs just a
// row in kSwitches for reading, and its own line in the function that writes the file.
struct Switch {
    const char *name;
    uint32_t NvmeBfsConfig::*field;
    // Set where the file says "enabled" and the record says "disabled", so the value is flipped on
    // the way in.
    bool inverted;
    const char *message;
};

const Switch kSwitches[] = {
    {"AdapterDriver", &NvmeBfsConfig::DisableBIOS, true,
     "Invalid Input! 'AdapterDriver'  must be 0(Disabled) or 1(Enabled)."},
    {"SelectiveLogin", &NvmeBfsConfig::EnableSelectiveLogin, false,
     "Invalid Input! 'SelectiveLogin'  must be 0(disabled) or 1(enabled)."},
    {"SelectiveLUNLogin", &NvmeBfsConfig::EnableSelectiveLUN, false,
     "Invalid Input! 'SelectiveLUNLogin'  must be 0(disabled) or 1(enabled)."},
    {"WorldLogin", &NvmeBfsConfig::ForceWorldLogin, false,
     "Invalid Input! 'WorldLogin'  must be 0(disabled) or 1(enabled)."},
    {"FabricAssignBootLun", &NvmeBfsConfig::EnableFabricAssignBootLun, false,
     "Invalid Input! EnableFabricAssignBootLun  must be 0(disabled) or 1(enabled)."},
};

// Handles one element of the file and returns false to refuse it. The record is changed in place
// as elements arrive, so elements accepted before a refusal stay applied, and fields the file does
// not mention keep the caller's values.
bool readElement(const char *name, const char *text, NvmeBfsConfig *r, char *message, uint32_t size)
{
    for (const Switch &s : kSwitches) {
        if (strcasecmp(name, s.name) != 0)
            continue;
        const uint32_t v = PrvdrXmlNumber(text);
        if (v > 1) {
            say(message, size, s.message);
            return false;
        }
        // AdapterDriver 1 is stored as DisableBIOS 0, and 0 as 1. The other switches are stored as
        // read.
        r->*s.field = s.inverted ? (v == 0 ? 1 : 0) : v;
        return true;
    }
    if (strcasecmp(name, "FCNVMe") == 0) {
        const uint8_t v = static_cast<uint8_t>(PrvdrXmlNumber(text));
        if (v > 1) {
            say(message, size, "Invalid Input! FCNVMe  must be 0(disabled) or 1(enabled).");
            return false;
        }
        r->NVMeEnable = v;
        return true;
    }
    // The element names are built for each entry and compared whole, so "Storage1" does not also
    // catch "Storage1WWPN".
    for (unsigned n = 0; n < FC_NVME_BOOT_ENTRIES; n++) {
        FcNVMeBootEntry &e = r->bootParams.BootEntry[n];
        char flag[32], wwpn[32], nsid[32];
        snprintf(flag, sizeof flag, "Storage%u", n);
        snprintf(wwpn, sizeof wwpn, "Storage%uWWPN", n);
        snprintf(nsid, sizeof nsid, "Storage%uNamespaceID", n);
        if (strcasecmp(name, flag) == 0) {
            const uint8_t v = static_cast<uint8_t>(PrvdrXmlNumber(text));
            if (v > 1) {
                char refusal[80];
                snprintf(refusal, sizeof refusal, "Invalid Input! Storage%u  must be 0(disabled) or 1(enabled).", n);
                say(message, size, refusal);
                return false;
            }
            e.Flags = v;
            return true;
        }
        if (strcasecmp(name, wwpn) == 0) {
            if (!PrvdrXmlPortName(text, e.TargetWWPN)) {
                char refusal[80];
                snprintf(refusal, sizeof refusal, "Failed !! Invalid 'Storage%uWWPN' provided !!", n);
                say(message, size, refusal);
                return false;
            }
            return true;
        }
        if (strcasecmp(name, nsid) == 0) {
            // Any number is taken here. Whether the target has that namespace can only be told
            // from the port's targets, which checkEntries looks at later.
            e.TargetNSID = PrvdrXmlNumber(text);
            return true;
        }
    }
    // Unknown names are passed over and not refused. The PhyPortHandle element that the saved file
    // carries ends up here.
    return true;
}

// An all-zero port name marks an unused entry.
bool allZero(const uint8_t *name)
{
    static const uint8_t zero[8] = {};
    return memcmp(name, zero, 8) == 0;
}

// The entries checked against the port's targets and completed from them.
KRBN_FC_PRVDR_STATUS checkEntries(const ZeltaDevice *dev, FcNVMeBootEntry (&entries)[FC_NVME_BOOT_ENTRIES], char *message,
                                  uint32_t size)
{
    char refusal[96];
    // The first pass looks for entries naming an FCP target, before anything is filled in, so such
    // an entry gets its own message instead of a complaint about its namespace.
    for (const ZeltaTarget *t = dev->TargetList.pFirst; t != nullptr; t = t->pNext) {
        if ((t->TargetFlags & kTargetNvme) != 0)
            continue;
        for (unsigned n = 0; n < FC_NVME_BOOT_ENTRIES; n++)
            if (KRBN_FC_PRVDR_CompareWWN(t->DiscTargetProperty.WWPN, entries[n].TargetWWPN)) {
                snprintf(refusal, sizeof refusal, "Failed !! Setting 'Storage%uWWPN' is not supported on FCP targets !!",
                         n);
                say(message, size, refusal);
                return KRBN_FC_PRVDR_INVALID_PARAMETER;
            }
    }
    for (unsigned n = 0; n < FC_NVME_BOOT_ENTRIES; n++) {
        FcNVMeBootEntry &e = entries[n];
        // An unused entry is left as it is, flag included, but it may not carry a namespace id:
        // zero name with namespace 1 is refused, zero name with namespace 0 is skipped.
        if (allZero(e.TargetWWPN)) {
            if (e.TargetNSID != 0) {
                snprintf(refusal, sizeof refusal, "Failed !! Invalid 'Storage%uNamepspaceID' provided !!", n);
                say(message, size, refusal);
                return KRBN_FC_PRVDR_INVALID_PARAMETER;
            }
            continue;
        }
        const ZeltaTarget *found = nullptr;
        // The found == nullptr condition ends the walk at the first target with that port name.
        for (const ZeltaTarget *t = dev->TargetList.pFirst; t != nullptr && found == nullptr; t = t->pNext)
            if (KRBN_FC_PRVDR_CompareWWN(t->DiscTargetProperty.WWPN, e.TargetWWPN))
                found = t;
        if (found == nullptr) {
            snprintf(refusal, sizeof refusal, "Failed !! Invalid 'Storage%uWWPN' provided !!", n);
            say(message, size, refusal);
            return KRBN_FC_PRVDR_INVALID_PARAMETER;
        }
        if (!PrvdrTargetHasLun(found, e.TargetNSID)) {
            snprintf(refusal, sizeof refusal, "Failed !! Invalid 'Storage%uNamespaceID' provided !!", n);
            say(message, size, refusal);
            return KRBN_FC_PRVDR_INVALID_PARAMETER;
        }
        // Node name, controller id and NQN come from the discovered target and replace whatever
        // the entry held, so a caller needs to supply just port name, namespace and flag.
        memcpy(e.TargetWWNN, found->DiscTargetProperty.WWNN, 8);
        e.ControllerID = found->NvmeTargetInfo.ControllerNumber;
        memcpy(e.TargetNQN, found->NvmeTargetInfo.SubsystemNqn, sizeof e.TargetNQN);
        // The NQN is copied at the full size of the field, so the last byte is forced to zero to
        // keep it a terminated string.
        e.TargetNQN[sizeof e.TargetNQN - 1] = '\0';
    }
    return 0;
}

} // namespace

// Reads the settings and then the boot block, and fills the record only after both succeeded, so a
// failure leaves it untouched. Success can also leave it untouched, when the port has no protocol
// entry.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortNVMeBFS(uint32_t host, uint64_t portHandle, NvmeBfsConfig *record,
                                                  char *message, uint32_t size)
{
    PRVDR_ENTER();
    // The mode guard is taken before the tree guard, the same order as in
    // KRBN_FC_PRVDR_SaveFCPortNVMeBootParams. Keep the two alike, since opposite orders could
    // leave two threads waiting for each other.
    KrbnFcBootModeGuard mode;
    KrbnFcTreeReadGuard tree;
    ZeltaDevice *dev = nullptr;
    KRBN_FC_PRVDR_STATUS st = admit(portHandle, &dev, message, size);
    if (st != 0 || dev == nullptr) {
        PRVDR_EXIT();
        return st;
    }
    HbaParamsInfo settings;
    st = readSettings(dev, &settings, "Failed to get Boot Parameters Info", message, size);
    if (st != 0) {
        PRVDR_EXIT();
        return st;
    }
    FcNVMeBootParams block;
    memset(&block, 0, sizeof block);
    st = ZELTA_GetNVMeBootDeviceEntries(dev, &block);
    if (st != 0) {
        say(message, size, "Failed ! NVMe Boot Config not present !!");
        PRVDR_EXIT();
        return st;
    }
    // A null record is accepted: the call then reports just whether the configuration can be read.
    if (record != nullptr) {
        record->HostHandle = host;
        record->PhyPortHandle = portHandle;
        record->DisableBIOS = settings.DisableBIOS;
        record->EnableSelectiveLogin = settings.EnableSelectiveLogin;
        record->EnableSelectiveLUN = settings.EnableSelectiveLUN;
        record->ForceWorldLogin = settings.ForceWorldLogin;
        record->EnableFabricAssignBootLun = settings.EnableFabricAssignBootLun;
        record->NVMeEnable = settings.NVMeEnable;
        record->bootParams = block;
    }
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveFCPortNVMeBootParams(uint32_t, uint64_t portHandle, const char *path,
                                                            char *message, uint32_t size)
{
    PRVDR_ENTER();
    KrbnFcBootModeGuard mode;
    KrbnFcTreeReadGuard tree;
    ZeltaDevice *dev = nullptr;
    KRBN_FC_PRVDR_STATUS st = admit(portHandle, &dev, message, size);
    if (st != 0 || dev == nullptr) {
        PRVDR_EXIT();
        return st;
    }
    HbaParamsInfo settings;
    st = readSettings(dev, &settings, "Getting NVMe Boot Device Info failed", message, size);
    if (st != 0) {
        PRVDR_EXIT();
        return st;
    }
    // A port without a valid block is saved with empty entries.
    FcNVMeBootParams block;
    memset(&block, 0, sizeof block);
    // The failed read may have filled part of the block, so it is cleared again before it is
    // saved.
    if (ZELTA_GetNVMeBootDeviceEntries(dev, &block) != 0)
        memset(&block, 0, sizeof block);
    // The handle written to the file is derived from the device found, not copied from the
    // argument.
    const bool ok = KRBN_FC_PRVDR_SaveFCNVMeBootParamsToFile(KRBN_FC_PRVDR_GetPortHandle(dev), &settings, &block, path,
                                                             message, size);
    PRVDR_EXIT();
    return ok ? KRBN_FC_PRVDR_SUCCESS : KRBN_FC_PRVDR_FAILURE;
}

bool KRBN_FC_PRVDR_SaveFCNVMeBootParamsToFile(uint64_t portHandle, const HbaParamsInfo *settings,
                                              const FcNVMeBootParams *block, const char *path, char *message,
                                              uint32_t size)
{
    PRVDR_ENTER();
    // A null argument takes the same way out as a failed save, with the same message and false.
    bool ok = settings != nullptr && block != nullptr && path != nullptr;
    if (ok) {
        // A setting not offered, or a flag byte other than 0 and 1, is
        // written 0, which the reader takes back.
        auto flag = [](uint32_t v) { return v == 1 ? 1u : 0u; };
        PrvdrXmlWriter w("FCPortNVMeBootConfiguration");
        char text[64];
        snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(portHandle));
        w.text("PhyPortHandle", text);
        w.number("FCNVMe", flag(settings->NVMeEnable));
        w.choices();
        // The reverse of the flip in readElement: DisableBIOS 0 is written as AdapterDriver 1 and
        // any other value as 0, so a saved file reads back to the same state.
        w.number("AdapterDriver", settings->DisableBIOS == 0 ? 1 : 0);
        w.choices();
        w.number("SelectiveLogin", flag(settings->EnableSelectiveLogin));
        w.choices();
        w.number("SelectiveLUNLogin", flag(settings->EnableSelectiveLUN));
        w.choices();
        w.number("WorldLogin", flag(settings->ForceWorldLogin));
        w.choices();
        w.number("FabricAssignBootLun", flag(settings->EnableFabricAssignBootLun));
        w.choices();
        // Every entry is written, used or not, under the element names that readElement builds. An
        // unused one appears with a zero port name and its stored namespace id.
        for (unsigned n = 0; n < FC_NVME_BOOT_ENTRIES; n++) {
            const FcNVMeBootEntry &e = block->BootEntry[n];
            char name[32];
            snprintf(name, sizeof name, "Storage%u", n);
            w.number(name, flag(e.Flags));
            w.choices();
            snprintf(name, sizeof name, "Storage%uWWPN", n);
            PrvdrXmlPortNameText(e.TargetWWPN, text, sizeof text);
            w.text(name, text);
            snprintf(name, sizeof name, "Storage%uNamespaceID", n);
            w.number(name, e.TargetNSID);
        }
        ok = w.save(path);
    }
    if (!ok)
        say(message, size, "Failed to create the FC Port Boot configuration XML file.");
    PRVDR_EXIT();
    return ok;
}

// Works on the file and the record alone; host and port handle are ignored. The entries are not
// compared with the port's targets here, which KRBN_FC_PRVDR_CheckNVMeBootEntries and the write
// itself do.
bool KRBN_FC_PRVDR_SetFCPortNVMEBootParamsFromFile(uint32_t, uint64_t, const char *path, NvmeBfsConfig *record,
                                                   char *message, uint32_t size)
{
    PRVDR_ENTER();
    const bool ok = path != nullptr && record != nullptr &&
                    PrvdrReadXmlFile(path, kNvmeFile, message, size, [&](const char *name, const char *text) {
                        return readElement(name, text, record, message, size);
                    });
    PRVDR_EXIT();
    return ok;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckNVMeBootEntries(uint32_t, uint64_t portHandle,
                                                        const NvmeBfsConfig *record, char *message, uint32_t size)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ZeltaDevice *dev = nullptr;
    KRBN_FC_PRVDR_STATUS st = admit(portHandle, &dev, message, size);
    // A null record skips the entry check, so the status then tells just whether the port is
    // admitted.
    if (st == 0 && dev != nullptr && record != nullptr) {
        // checkEntries completes the entries it checks, so it gets a copy and the caller's const
        // record stays as it was.
        FcNVMeBootEntry entries[FC_NVME_BOOT_ENTRIES];
        memcpy(entries, record->bootParams.BootEntry, sizeof entries);
        st = checkEntries(dev, entries, message, size);
    }
    PRVDR_EXIT();
    return st;
}

// Of the record, only the boot entries are used here; its switches and NVMeEnable are not written
// by this call.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetPortNVMeParamters(uint32_t, uint64_t portHandle,
                                                        const NvmeBfsConfig *record, char *message, uint32_t size)
{
    PRVDR_ENTER();
    // The settle waits after the write are spent without the tree lock.
    // A failed write ends the run with its status, whose text is the message.
    auto written = [&](KRBN_FC_PRVDR_STATUS s) {
        if (s != 0 && message != nullptr)
            PrvdrStatusText(s, message, size);
        return s;
    };
    // The block lives outside the callback because the callback can run more than once: the first
    // run fills it, and later runs go on with the same contents.
    FcNVMeBootParams block;
    memset(&block, 0, sizeof block);
    bool wrote = false;
    KRBN_FC_PRVDR_STATUS st = PrvdrPacedPortRead(
        __func__, portHandle,
        [&](ProtocolEntry *p, ZeltaStatsPace *pace) {
            // The device is taken from the entry handed to this run. A pointer kept from an
            // earlier run could be stale, as the tree lock is given up during the waits.
            ZeltaDevice *dev = &p->ZeltaDevice;
            // A later run just continues the write. Checking or merging again would restart work
            // that the first run has settled.
            if (!ZeltaPaceFirst(pace))
                return written(ZELTA_SetNVMeBootDeviceEntriesPaced(dev, &block, pace));
            KRBN_FC_PRVDR_STATUS s = admitEntry(p, &dev, message, size);
            if (s != 0)
                return s;
            // The present block is read first and serves as the base, so whatever the merge below
            // does not set goes back as it was. With a null record the block is written back
            // unchanged.
            s = ZELTA_GetNVMeBootDeviceEntries(dev, &block);
            if (s != 0) {
                // Nothing is written over a block that could not be read.
                say(message, size, "Failed ! NVMe Boot Config not present !!");
                return s;
            }
            if (record != nullptr) {
                FcNVMeBootEntry entries[FC_NVME_BOOT_ENTRIES];
                memcpy(entries, record->bootParams.BootEntry, sizeof entries);
                s = checkEntries(dev, entries, message, size);
                if (s != 0)
                    return s;
                // Copied field by field and not as a whole entry, so any other part of the stored
                // entry keeps its value. An unused entry in the record clears the names in the
                // block too.
                for (unsigned n = 0; n < FC_NVME_BOOT_ENTRIES; n++) {
                    FcNVMeBootEntry &to = block.BootEntry[n];
                    const FcNVMeBootEntry &from = entries[n];
                    memcpy(to.TargetWWPN, from.TargetWWPN, 8);
                    memcpy(to.TargetWWNN, from.TargetWWNN, 8);
                    to.TargetNSID = from.TargetNSID;
                    to.ControllerID = from.ControllerID;
                    to.Flags = from.Flags;
                    memcpy(to.TargetNQN, from.TargetNQN, sizeof to.TargetNQN);
                }
            }
            s = written(ZELTA_SetNVMeBootDeviceEntriesPaced(dev, &block, pace));
            // Set when the write was accepted but a wait is still due, which is the span in which
            // the port can disappear before the last check.
            wrote = s == 0 && pace->Wait != 0;
            return s;
        },
        findPort);
    // The status stays KRBN_FC_PRVDR_NO_HBA; the text tells the caller that the configuration was
    // written all the same. Without wrote, this case would look like a port that was missing from
    // the start.
    if (st == KRBN_FC_PRVDR_NO_HBA && wrote)
        say(message, size, "NVMe Boot Config written, but the port went before its image status was checked !!");
    PRVDR_EXIT();
    return st;
}
