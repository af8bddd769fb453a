// The BIOS and UEFI boot configuration files of a port: its boot switches
// and boot entries, written from and read into the port's record.
#include "prvdr.h"
#include "xmlfile.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr uint32_t kNA = KRBN_FC_PRVDR_NOT_OFFERED;
const char kCreateFailed[] = "Failed to create the FC Port Boot configuration XML file.";

// The root name is used when writing as well as reading, so a saved file carries the root its
// reader is given. The messages serve the reader alone.
const PrvdrXmlKind kBiosFile = {"FCPortBootConfiguration", "Failed to open Boot configuration XML file !!!",
                                " Failed to read the Boot configuration XML File !!!",
                                " Failed to read the Boot configuration XML File !!!"};
const PrvdrXmlKind kUefiFile = {"FCPortUEFIConfiguration", "Failed to open Boot configuration XML file !!!",
                                "Failed to read the UEFI Boot configuration XML File !!!",
                                " Failed to read the UEFI Boot configuration XML File !!!"};

// A 0/1 switch of a file; inverted ones carry the boot-code disable flag.
struct Switch {
    const char *name;
    // A member pointer lets one table drive both directions: save reads the record through it and
    // readElement writes through it. A switch added to a table is thus handled in both without
    // further code.
    uint32_t TSSR_FC_PORT_HBA_PARAM::*field;
    bool inverted;
    const char *message;
};

using P = TSSR_FC_PORT_HBA_PARAM;

// These names become the element names in the file and are matched without regard to case when
// read. Renaming one would make existing files lose that setting, since unknown names are passed
// over.
const std::vector<Switch> kBiosSwitches = {
    {"SelectableBoot", &P::EnableSelectableBoot, false,
     "Invalid Input! SelectableBoot  must be 0(disabled) or 1(enabled)."},
    {"AdapterBIOS", &P::DisableBIOS, true, "Invalid Input! 'AdapterBIOS'  must be 0(Disabled) or 1(Enabled)."},
    {"FabricAssignBootLun", &P::EnableFabricAssignBootLun, false,
     "Invalid Input! FabricAssignBootLun  must be 0(disabled) or 1(enabled)."},
};

// AdapterDriver uses the same DisableBIOS field as AdapterBIOS, and FabricAssignBootLun is in both
// tables too. Reading either file therefore changes settings that the other file also shows.
const std::vector<Switch> kUefiSwitches = {
    {"AdapterDriver", &P::DisableBIOS, true, "Invalid Input! 'AdapterDriver'  must be 0(Disabled) or 1(Enabled)."},
    {"SelectiveLogin", &P::EnableSelectiveLogin, false,
     "Invalid Input! 'SelectiveLogin'  must be 0(disabled) or 1(enabled)."},
    {"SelectiveLUNLogin", &P::EnableSelectiveLUN, false,
     "Invalid Input! 'SelectiveLUNLogin'  must be 0(disabled) or 1(enabled)."},
    {"WorldLogin", &P::ForceWorldLogin, false, "Invalid Input! 'WorldLogin'  must be 0(disabled) or 1(enabled)."},
    {"FabricAssignBootLun", &P::EnableFabricAssignBootLun, false,
     "Invalid Input! EnableFabricAssignBootLun  must be 0(disabled) or 1(enabled)."},
};

// The text goes to the log in any case, while the caller's buffer is optional and may be null.
void say(char *message, uint32_t size, const char *text)
{
    LogWrite(KRBN_LOG_ERROR, "%s", text);
    if (message != nullptr)
        KRBN_FC_PRVDR_Snprintf(message, size, size, "%s", text);
}

// The value a switch is written with: a setting not offered is written 0,
// which the reader takes back.
uint32_t written(const Switch &s, uint32_t v)
{
    // A disable flag of 0 is written as 1, meaning enabled, and any other value as 0. For plain
    // switches the value passes unchanged apart from kNA, so a record value above 1 would be
    // refused when the file is read back.
    if (s.inverted)
        return v == 0 ? 1 : 0;
    return v == kNA ? 0 : v;
}

// Writes the port handle, the switches, the boot entry names and then the LUNs. A null path, a
// null record and a failed write all end in the same creation message, so the caller cannot tell
// them apart.
bool save(const char *path, const TSSR_FC_PORT_HBA_PARAM *r, const char *root, const std::vector<Switch> &switches,
          unsigned entries, char *message, uint32_t size)
{
    bool ok = path != nullptr && r != nullptr;
    if (ok) {
        PrvdrXmlWriter w(root);
        char text[64];
        snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(r->PhyPortHandle));
        w.text("PhyPortHandle", text);
        for (const Switch &s : switches) {
            w.number(s.name, written(s, r->*s.field));
            w.choices();
        }
        // PrvdrBootEntry is also used by the reader, which stores through what it returns, hence
        // the non-const record. Here the entries are only the source of the values written.
        auto *record = const_cast<TSSR_FC_PORT_HBA_PARAM *>(r);
        // The names of all entries come first and their LUNs follow in a second loop. With four
        // entries that is Drive0WWPN to Drive3WWPN, then Drive0LUN to Drive3LUN.
        for (unsigned n = 0; n < entries; n++) {
            char name[32];
            snprintf(name, sizeof name, "Drive%uWWPN", n);
            PrvdrXmlPortNameText(PrvdrBootEntry(record, n).name, text, sizeof text);
            w.text(name, text);
        }
        for (unsigned n = 0; n < entries; n++) {
            char name[32];
            snprintf(name, sizeof name, "Drive%uLUN", n);
            w.number(name, *PrvdrBootEntry(record, n).lun);
        }
        ok = w.save(path);
    }
    if (!ok)
        say(message, size, kCreateFailed);
    return ok;
}

// One element of a boot file: a switch or a boot entry's name or LUN.
bool readElement(const char *name, const char *text, TSSR_FC_PORT_HBA_PARAM *r, const std::vector<Switch> &switches,
                 unsigned entries, char *message, uint32_t size)
{
    // Switches are tried before boot entries, and the first name that matches settles the element,
    // whether it is accepted or refused.
    for (const Switch &s : switches) {
        if (strcasecmp(name, s.name) != 0)
            continue;
        const uint32_t v = PrvdrXmlNumber(text);
        if (v > 1) {
            say(message, size, s.message);
            return false;
        }
        // Mirrors the conversion made when writing: AdapterBIOS = 1 in the file stores 0 in
        // DisableBIOS, and 0 stores 1.
        r->*s.field = s.inverted ? (v == 0 ? 1 : 0) : v;
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: %s = %u", __func__, __LINE__, s.name, r->*s.field);
        return true;
    }
    // The element names are rebuilt for each entry and compared, so an index at or beyond entries
    // matches nothing. Drive5LUN is applied from a UEFI file with eight entries but has no effect
    // in a BIOS file with four.
    for (unsigned n = 0; n < entries; n++) {
        char wwpn[32], lun[32];
        snprintf(wwpn, sizeof wwpn, "Drive%uWWPN", n);
        snprintf(lun, sizeof lun, "Drive%uLUN", n);
        const PrvdrBootEntryRef e = PrvdrBootEntry(r, n);
        if (strcasecmp(name, wwpn) == 0) {
            if (!PrvdrXmlPortName(text, e.name)) {
                char refusal[64];
                snprintf(refusal, sizeof refusal, "Failed !! Invalid '%s' provided !!", wwpn);
                say(message, size, refusal);
                return false;
            }
            return true;
        }
        if (strcasecmp(name, lun) == 0) {
            const long v = strtol(text, nullptr, 10);
            // The LUN is stored in 16 bits, so the range is checked while the value is still a
            // long; 65536 would otherwise be stored as 0. A number too large for long comes back
            // from strtol as its limit and is refused here as well.
            if (v < 0 || v > 65535) {
                char refusal[64];
                snprintf(refusal, sizeof refusal, "Failed !! Invalid '%s' provided !!", lun);
                say(message, size, refusal);
                return false;
            }
            *e.lun = static_cast<uint16_t>(v);
            return true;
        }
    }
    // A name that matches no switch or entry, PhyPortHandle among them, is accepted and changes
    // nothing. The handle in a file therefore does not redirect the settings to another port.
    return true;
}

// Feeds the elements of the file to readElement. Accepted values go straight into the record, so a
// refusal later in the file does not undo earlier ones, and a caller that needs all or nothing
// should pass a copy. A null path or record returns false without setting a message.
bool read(const char *path, TSSR_FC_PORT_HBA_PARAM *r, const PrvdrXmlKind &kind, const std::vector<Switch> &switches,
          unsigned entries, char *message, uint32_t size)
{
    if (path == nullptr || r == nullptr)
        return false;
    return PrvdrReadXmlFile(path, kind, message, size, [&](const char *name, const char *text) {
        return readElement(name, text, r, switches, entries, message, size);
    });
}

} // namespace

// The BIOS file holds four boot entries. The count must agree with the one in
// KRBN_FC_PRVDR_SetFCPortBootParams, or entries written here would be ignored on reading.
bool KRBN_FC_PRVDR_SaveFCPortBootParams(const char *path, const TSSR_FC_PORT_HBA_PARAM *r, uint32_t, char *message,
                                        uint32_t size)
{
    PRVDR_ENTER();
    const bool ok = save(path, r, kBiosFile.root, kBiosSwitches, 4, message, size);
    PRVDR_EXIT();
    return ok;
}

// The UEFI file holds eight boot entries, twice the BIOS number, and
// KRBN_FC_PRVDR_SetFCPortUEFIBootParams must use the same count.
bool KRBN_FC_PRVDR_SaveFCPortUEFIBootParams(const char *path, const TSSR_FC_PORT_HBA_PARAM *r, uint32_t,
                                            char *message, uint32_t size)
{
    PRVDR_ENTER();
    const bool ok = save(path, r, kUefiFile.root, kUefiSwitches, 8, message, size);
    PRVDR_EXIT();
    return ok;
}

// On false the record may already hold some of the file's values, and the message is set for a
// refused element if a buffer was given.
bool KRBN_FC_PRVDR_SetFCPortBootParams(const char *path, TSSR_FC_PORT_HBA_PARAM *r, uint32_t, char *message,
                                       uint32_t size)
{
    PRVDR_ENTER();
    const bool ok = read(path, r, kBiosFile, kBiosSwitches, 4, message, size);
    PRVDR_EXIT();
    return ok;
}

bool KRBN_FC_PRVDR_SetFCPortUEFIBootParams(const char *path, TSSR_FC_PORT_HBA_PARAM *r, uint32_t, char *message,
                                           uint32_t size)
{
    PRVDR_ENTER();
    const bool ok = read(path, r, kUefiFile, kUefiSwitches, 8, message, size);
    PRVDR_EXIT();
    return ok;
}
