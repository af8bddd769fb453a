// OEM NVRAM templates: a fixed set of tuning fields taken from a profile's
// template into a port's NVRAM image, the rest of the image kept.
#include <string.h>

#include <string>
#include <vector>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../inventory/inventory.h"
#include "adapter_lock.h"
#include "nvram_image.h"
#include "nvram_def.h"
#include "nvram_text.h"

// Loads a profile's template into NVRAM for one port or all, taking over only a fixed table of
// fields. The load methods gate the chip and profile; UpdateHBAParametersFromTemplateFile then
// finds the file, locks the adapter and copies its current image. apply_template walks the text,
// patches a working copy, clears part of the serial field and redoes the checksum before the image
// is committed. message_for turns the status into the user's text. SetAllAdapterNVRAM uses no
// template and works through the HBA parameter helpers.
#define TPL_ERR_CHIP 61u
#define TPL_ERR_PROFILE 86u

namespace {

// The order matters: the index is the profile number that profile_allowed tests and FindOEMType
// returns. FindOEMType compares with the first six names only.
const char *const kProfiles[] = {"EMC", "HP", "IBM", "Tssr", "SUN", "HPQ", "NETAPPS"};

// Numbers past the table get the name at index 3, so a path can be built for whatever number comes
// in.
const char *profile_name(uint32_t profile) { return profile < 7 ? kProfiles[profile] : "Tssr"; }

// The result also selects the walk: 256 leads to the small table and a one-byte checksum, 512 to
// the other table and a four-byte one.
uint32_t template_size(const CoreDevice *dev)
{
    uint32_t k = CoreGetKZPType(dev);
    return k >= 2 && k <= 5 ? 256u : 512u;
}

// Whether the chip kind takes templates (all: the all-ports column) and
// whether the profile is allowed there.
bool chip_has_templates(uint32_t kind, bool all)
{
    // Kind 15 takes a template when loaded for a single port, but not in the all-ports run.
    switch (kind) {
    case 2: case 3: case 4: case 5: case 10: case 11: case 12: return true;
    case 15: return !all;
    default: return false;
    }
}

// Narrower than the chip test: kind 5 has templates, yet profile 2 is refused there. Profile 6
// passes only for kind 12 in the all-ports run.
bool profile_allowed(uint32_t kind, uint32_t profile, bool all)
{
    switch (kind) {
    case 2: case 3: return profile == 0 || profile == 2 || profile == 3 || profile == 4;
    case 4: return profile <= 5;
    case 5: return profile == 0 || profile == 3;
    case 10: case 11: return profile <= 4;
    case 12: return profile <= 4 || (all && profile == 6);
    case 15: return !all && profile <= 4;
    default: return false;
    }
}

// Copy takes the complete bytes of the template value; Bit takes one bit and keeps the other seven
// of the image byte.
enum class How { Copy, Bit };
// One field to take over, found by its byte offset in the image. The entry number matters only to
// entry_enabled, which is asked for the small table alone, hence the -1 in the other one; bit
// matters only with How::Bit.
struct Take {
    int entry;
    uint32_t offset;
    How how;
    uint8_t bit;
};

// Each offset must be one where a template value begins. apply_template compares for equality, so
// an offset in the middle of a longer value would not be matched.
const Take k512[] = {{-1, 14, How::Copy, 0},
                     {-1, 45, How::Bit, 2},
                     {-1, 336, How::Copy, 0},
                     {-1, 340, How::Copy, 0},
                     {-1, 342, How::Copy, 0}};
// The entry numbers are not array positions, since 6 and 8 are absent; entry_enabled has to be
// given the number and not the index.
const Take k256[] = {{0, 8, How::Bit, 0},     {1, 9, How::Bit, 2},     {2, 14, How::Copy, 0},
                     {3, 16, How::Copy, 0},   {4, 26, How::Copy, 0},   {5, 39, How::Bit, 4},
                     {7, 43, How::Bit, 6},    {9, 71, How::Copy, 0},   {10, 82, How::Copy, 0},
                     {11, 84, How::Copy, 0},  {12, 111, How::Copy, 0}};

// For kind 5 this leaves out entries 5, 7 and 9 of the table, so the bit at offset 39, for
// instance, keeps the adapter's own value.
bool entry_enabled(uint32_t kind, int entry)
{
    if (kind == 2 || kind == 3)
        return entry != 7;
    if (kind == 5)
        return entry <= 4 || (entry >= 10 && entry <= 12);
    return true;
}

// Each line that is not a comment describes the next piece of the image, and offset follows that
// position, so it must advance even for values that are not taken. On a nonzero return the
// caller's image is unchanged.
uint32_t apply_template(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size, bool small)
{
    // Held for the whole walk because the parse helpers hand results from one call to the next
    // through shared state: getDataType, for example, reports on the line parseDataType just saw.
    std::lock_guard<std::recursive_mutex> hold(cfg_def_mutex());
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    std::string text;
    uint32_t rc = cfg_read_def_file(path, text);
    if (rc != 0)
        return rc;
    // A coarse test of text characters against image bytes before any parsing; the exact test is
    // the comparison of offset with size at the end.
    if (text.size() < size)
        return DEF_ERR_SHORT;
    std::vector<std::string> lines;
    if (!cfg_split_lines(text, lines))
        return DEF_ERR_INVALID;
    uint16_t ssvid = cfg_ssvid(dev), ssdid = cfg_ssdid(dev);
    uint32_t kind = CoreGetKZPType(dev);
    // Work on a copy: a walk that fails leaves the caller's image as it was.
    std::vector<uint8_t> work(image, image + size);
    uint32_t offset = 0;
    uint8_t pending_byte = 0;
    uint32_t pending_bits = 0;
    int64_t serial_pos = -1;
    uint32_t serial_bits = 0;
    int64_t checksum_last = -1;
    char line[DEF_LINE_MAX + 1];
    for (const std::string &l : lines) {
        snprintf(line, sizeof(line), "%s", l.c_str());
        int32_t idx = parseDataType(line);
        uint32_t flags = getDataType();
        if (flags & DEF_COMMENT)
            continue;
        if (flags & DEF_STRING) {
            uint32_t sz = getDataCharSize(line, idx);
            // Strings only move the position, by at most 80 bytes; their content is not taken into
            // the image.
            offset += sz > 80 ? 80 : sz;
            continue;
        }
        if (!(flags & DEF_NUMBER))
            return DEF_ERR_INVALID;
        uint32_t width = getDataNumSize(line, idx);
        int32_t n = getDataNumBufSize(line, width, pending_byte, pending_bits);
        if (n < 0)
            return DEF_ERR_INVALID;
        uint8_t bytes[512] = {0};
        getDataNum(bytes);
        uint32_t used = getDataNumBufUsed();
        uint32_t complete = (uint32_t)n;
        // A value may end inside a byte. If it yields 3 bytes with the last one partly filled,
        // complete is 2, offset will move by 2, and the third byte waits in pending_byte for the
        // next number.
        if (used != 0 && n > 0) {
            complete = (uint32_t)n - 1;
            pending_byte = bytes[n - 1];
            pending_bits = used;
        } else {
            pending_byte = 0;
            pending_bits = 0;
        }
        // Used only to log the template's ids beside the adapter's; a difference does not stop the
        // load.
        uint16_t v16 = (uint16_t)(bytes[0] | bytes[1] << 8);
        if (flags & DEF_SSVID)
            WEXOLogMessage(CORE_MSG_DEBUG, "updateRawNvramTemplateBuffer: HBA SSVID=0x%04x template SSVID=0x%04x",
                           ssvid, v16);
        if (flags & DEF_SSDID)
            WEXOLogMessage(CORE_MSG_DEBUG, "updateRawNvramTemplateBuffer: HBA SSDID=0x%04x template SSDID=0x%04x",
                           ssdid, v16);
        const Take *table = small ? k256 : k512;
        size_t count = small ? sizeof(k256) / sizeof(k256[0]) : sizeof(k512) / sizeof(k512[0]);
        for (size_t i = 0; i < count; i++) {
            const Take &t = table[i];
            // With complete at 0 the current byte is not full yet. Offset then stays where it is,
            // so the later line that fills the byte matches this entry instead.
            if (t.offset != offset || complete == 0)
                continue;
            if (small && !entry_enabled(kind, t.entry))
                continue;
            if (t.how == How::Bit) {
                // For bit 2 the mask is 0x04: an image byte of 0xF0 and a template byte of 0x05
                // give 0xF4.
                uint8_t mask = (uint8_t)(1u << t.bit);
                if (t.offset < size)
                    work[t.offset] = (uint8_t)((work[t.offset] & ~mask) | (bytes[0] & mask));
            } else {
                // The length comes from the template line and not from the table; the size test
                // keeps a long value inside the image.
                for (uint32_t b = 0; b < complete && t.offset + b < size; b++)
                    work[t.offset + b] = bytes[b];
            }
        }
        // Moved only after the table search, which compares with the position where the value
        // starts.
        offset += complete;
        if (flags & DEF_SERIAL) {
            // Offset is already past this line, so this is the line's last byte. Only the first
            // serial line sets the position, while the bits add up over all of them.
            if (serial_pos < 0)
                serial_pos = (int64_t)offset - 1;
            serial_bits += width;
        }
        if (flags & DEF_CHECKSUM)
            checksum_last = (int64_t)offset - 1;
    }
    if (small && serial_bits % 8 != 0)
        return DEF_ERR_INVALID;
    if (serial_bits >= 32 && serial_pos >= 0) {
        // Three bytes fewer than the field has: 64 serial bits give 8 - 3 = 5 bytes zeroed. The
        // test for 32 bits keeps this at 1 or more.
        uint32_t zero = serial_bits / 8 - 3;
        for (uint32_t i = 0; i < zero && serial_pos + i < size; i++)
            work[serial_pos + i] = 0;
    }
    // Has to come after the field copies and the clearing of serial bytes, because the sum covers
    // both.
    if (checksum_last >= 0 && (uint64_t)checksum_last < size) {
        // The old checksum is zeroed before the sum.
        if (!small && checksum_last >= 3) {
            // The index marks the field's last byte, so the four-byte field starts three before
            // it: 511 gives 508.
            uint32_t at = (uint32_t)checksum_last - 3;
            memset(&work[at], 0, 4);
            uint32_t sum = 0;
            for (uint32_t i = 0; i + 4 <= size; i += 4)
                sum += (uint32_t)work[i] | (uint32_t)work[i + 1] << 8 | (uint32_t)work[i + 2] << 16 |
                       (uint32_t)work[i + 3] << 24;
            // The negated sum makes the little-endian words of the finished image add up to 0 when
            // the field lies on a word boundary. If the other words sum to 0x10, 0xFFFFFFF0 is
            // stored.
            uint32_t ck = 0u - sum;
            for (int i = 0; i < 4; i++)
                work[at + i] = (uint8_t)(ck >> (8 * i));
        } else if (small) {
            work[checksum_last] = 0;
            uint8_t sum = 0;
            for (uint32_t i = 0; i < size; i++)
                sum = (uint8_t)(sum + work[i]);
            // The small form stores the plain sum of the other bytes modulo 256, so a sum of 0x1F0
            // is stored as 0xF0.
            work[checksum_last] = sum;
        }
    }
    // The lines must cover the image exactly. As the work was done on the copy, a template that is
    // too short or too long can still be refused here without effect.
    if (offset != size)
        return DEF_ERR_CORRUPT;
    memcpy(image, work.data(), size);
    return 0;
}

std::string model_of(const CoreDevice *dev)
{
    char m[64];
    cfg_model_text(dev, m, sizeof(m));
    return m;
}

// The all flag changes the wording of cases 5 and 7 only. The case labels are bare numbers and
// have to stay in step with the error constants; 61 and 86 are the two defined above. The device
// must not be null, as it is read before the switch.
std::string message_for(const CoreDevice *dev, uint32_t rc, const char *path, bool all)
{
    uint32_t n = dev->DeviceInstance;
    std::string model = model_of(dev);
    const uint8_t *w = dev->DevicePortProperty.WWPN;
    switch (rc) {
    case 0:
        return IsNoRebootRequired() != 0
                   ? cfg_format("HBA Parameters update complete. Changes have been saved to HBA %u.", n)
                   : cfg_format("HBA Parameters update complete. Changes have been saved to HBA %u and a reboot is "
                                "required.",
                                n);
    case 1: return cfg_format("Unable to open NVRAM file (%s)!", path);
    case 2: return cfg_format("Unable to open file '%s' for reading!", path);
    case 5:
        if (all)
            return cfg_format("Skipping HBA Parameters Update on HBA %u - %s.\nIncorrect NVRAM file for this HBA "
                              "(WWPN %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!",
                              n, model.c_str(), w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        return cfg_format("Update aborted (Invalid file). Please select a different file for this HBA %u (%s)!", n,
                          model.c_str());
    case 7:
        if (all)
            return cfg_format("Operation is not supported with current HBA %u (%s)!", n, model.c_str());
        return cfg_format("Unsupported HBA %u (%s)!", n, model.c_str());
    case 8: return "No compatible HBA(s) found in current system !";
    case 9:
        return cfg_format("Unknown adapter type (HBA %u SSVID=0x%04x SSDID=0x%04x)!", n, cfg_ssvid(dev), cfg_ssdid(dev));
    case 13: return cfg_format("Selected file (%s) appears to be corrupted!", path);
    case 61: return cfg_format("Operation is not supported with current HBA %u (%s)!", n, model.c_str());
    case 81:
        // Prints straight from the model field with its size as the limit, so the field needs no
        // terminator.
        return cfg_format("Unable to retrieve HBA parameters of HBA %u (%.*s)!", n,
                          (int)sizeof(dev->DeviceNodeProperty.Model), dev->DeviceNodeProperty.Model);
    case 82: case 83: return cfg_format("Failed to update HBA parameters of selected HBA %u!", n);
    case 84: return cfg_format("Unable to open NVRAM template file (%s)!", path);
    case 86: return cfg_format("Incorrect OEM type. Option is unsupported with HBA %u (%s)!", n, model.c_str());
    case 115: return "Unable to allocate memory!";
    default: return cfg_format("Failed to program HBA parameters (HBA %u)!", n);
    }
}

// The gates of a port before any file is read: 61 or 86, else 0.
uint32_t gate(const CoreDevice *dev, uint32_t profile, bool all, int32_t pref)
{
    // The chip is judged first, so an unsuited one gives 61 whatever the profile. Profile 0 also
    // needs the nonzero preference that the callers read.
    uint32_t kind = CoreGetKZPType(dev);
    if (!chip_has_templates(kind, all))
        return TPL_ERR_CHIP;
    if (!profile_allowed(kind, profile, all) || (profile == 0 && pref == 0))
        return TPL_ERR_PROFILE;
    return 0;
}

} // namespace

// Gives the index of the name as compared by striscmp, or 6 for null and for a name that is not
// among the first six.
ZC_EXPORT uint32_t FindOEMType(const char *name)
{
    if (name == nullptr)
        return 6;
    for (uint32_t i = 0; i < 6; i++)
        if (striscmp(name, kProfiles[i]) == 0)
            return i;
    return 6;
}

// Leaves the template's path in the caller's buffer, which must have room for 256 characters, and
// returns 0 once a candidate can be opened. On a return of 1 the buffer holds the last candidate
// tried, which the callers' messages then name.
ZC_EXPORT uint32_t GetNVRamTemplatesDir(const CoreDevice *dev, char *path, uint32_t profile)
{
    if (dev == nullptr || path == nullptr)
        return 0;
    char dir[260] = {0};
    WEXOGetInstallationDir(dir, sizeof(dir));
    unsigned id = dev->DeviceChipProperty.DeviceId;
    const char *name = profile_name(profile);
    for (const char *ext : {"dat", "DAT"}) {
        char sub[128];
        // The device id appears twice in hex. For id 0xf100 and a profile name of X, the path
        // below the installation directory is data/templates_KZPf100/Xf100.dat.
        snprintf(sub, sizeof(sub), "%s%x/%s%x.%s", "KZP", id, name, id, ext);
        std::string full = std::string(dir) + "/data/templates_" + sub;
        snprintf(path, 256, "%s", full.c_str());
        WEXOLogMessage(CORE_MSG_DEBUG, "GetNVRamTemplatesDir: Template file=%s", path);
        FILE *f = fopen(path, "r");
        if (f != nullptr) {
            fclose(f);
            return 0;
        }
    }
    return 1;
}

ZC_EXPORT uint32_t updateRawNvramTemplateBufferFor4GbHBA(const CoreDevice *dev, const char *path, const char *,
                                                         uint8_t *image, uint32_t size, uint32_t, uint32_t)
{
    // Checked before apply_template builds its working copy from the pointer and size. A null
    // device takes precedence over a bad image in the status.
    if (image == nullptr || size == 0)
        return dev == nullptr ? CFG_ERR_NO_DEVICE : DEF_ERR_INVALID;
    return apply_template(dev, path, image, size, false);
}

// The same walk with the 256-byte table, the per-kind entry filter and the one-byte checksum.
ZC_EXPORT uint32_t updateRawNvramTemplateBufferFor2GbHBA(const CoreDevice *dev, const char *path, const char *,
                                                         uint8_t *image, uint32_t size, uint32_t, uint32_t)
{
    if (image == nullptr || size == 0)
        return dev == nullptr ? CFG_ERR_NO_DEVICE : DEF_ERR_INVALID;
    return apply_template(dev, path, image, size, true);
}

// Runs after the gates of the load methods. The path argument is an output of at least 256
// characters, filled here so that the caller can name the file in its message. Nothing is
// committed unless apply_template accepted the whole template.
ZC_EXPORT uint32_t UpdateHBAParametersFromTemplateFile(CoreDevice *dev, char *path, uint32_t profile)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (path == nullptr)
        return DEF_ERR_NO_TEMPLATE;
    char serial[32] = {0};
    GetAdapterSerialNoFromAPIs(dev, serial);
    serial[sizeof(serial) - 1] = '\0';
    std::string model = model_of(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateHBAParametersFromTemplateFile: SSDID=0x%04X, SSVID=0x%04X", cfg_ssdid(dev),
                   cfg_ssvid(dev));
    uint16_t chip = 0;
    if (isAdapterSupported(dev, &chip) == 0)
        return CFG_ERR_NOT_SUPPORTED_HBA;
    uint32_t size = template_size(dev);
    if (GetNVRamTemplatesDir(dev, path, profile) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateHBAParametersFromTemplateFile: Template file missing (%s)", path);
        return DEF_ERR_NO_TEMPLATE;
    }
    uint32_t fsize = 0;
    uint32_t rc = getFileSize(path, &fsize);
    // Status 1 is passed on because message_for has a text of its own for it; other failures are
    // folded into DEF_ERR_CORRUPT.
    if (rc == 1) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateHBAParametersFromTemplateFile: Cannot open template file!");
        return rc;
    }
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateHBAParametersFromTemplateFile: Template file %s is corrupted!", path);
        return DEF_ERR_CORRUPT;
    }
    if (GetNVRamTemplatesDir(dev, path, profile) != 0)
        return DEF_ERR_NO_TEMPLATE;
    if (bXmlOutPut == 0)
        tavpPrint(cfg_format("Updating HBA Parameters on HBA %u - %8s. Please wait...", dev->DeviceInstance,
                             model.c_str())
                      .c_str());
    // Taken before the current image is copied and held through the commit, so that the patch is
    // not based on an image another holder of the lock has since replaced.
    AdapterConfigLock lock(dev);
    // Room for the larger size; a 256-byte adapter passes on only the first half.
    uint8_t image[512];
    core_copy_nvram_image(dev, CoreImage::Current, image, sizeof(image));
    rc = size == 256 ? updateRawNvramTemplateBufferFor2GbHBA(dev, path, serial, image, size, 0, 1)
                     : updateRawNvramTemplateBufferFor4GbHBA(dev, path, serial, image, size, 0, 1);
    if (rc != 0)
        return rc;
    // The commit keeps the adapter's own fields from the current image.
    core_set_nvram_image(dev, CoreImage::Current, image, size);
    return updateNVRam(dev, image, size, 1, 1);
}

ZC_EXPORT uint32_t LoadHBAParametersFromTemplateFile(CoreDevice *dev, uint32_t profile)
{
    if (dev == nullptr) {
        cfg_show_failure("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    // A virtual port is refused with a message here, whereas the all-ports run passes over it
    // silently.
    if (isVirtualPortHBA(dev) != 0) {
        const uint8_t *w = dev->DevicePortProperty.WWPN;
        cfg_show_failure(cfg_format("Ignored virtual HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!", w[0], w[1],
                                    w[2], w[3], w[4], w[5], w[6], w[7])
                             .c_str());
        return CFG_ERR_VIRTUAL_PORT;
    }
    int32_t pref = WEXOPreferenceGetKeyValue("node.config.oem69.template.enable", 0);
    uint32_t rc = gate(dev, profile, false, pref);
    // Starts as an empty string because message_for also gets it when the gate refuses and no path
    // was built.
    char path[256] = {0};
    if (rc == 0)
        rc = UpdateHBAParametersFromTemplateFile(dev, path, profile);
    std::string m = message_for(dev, rc, path, false);
    if (rc == 0)
        cfg_show_success(m.c_str());
    else
        cfg_show_failure(m.c_str());
    return rc;
}

// A failing port does not stop the run, and each port gets its own message. The return value is
// the status of the last device in the list, so earlier failures are found in those messages.
ZC_EXPORT uint32_t LoadHBAParametersFromTemplateFileAllHBAs(uint32_t profile)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        cfg_show_failure("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    int32_t pref = WEXOPreferenceGetKeyValue("node.config.oem69.template.enable", 0);
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    uint32_t rc = 0;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0) {
            rc = 0;
            continue;
        }
        // From here to XML_EmitHBAFooter the loop must not be left or continued early, or the
        // port's element stays open.
        if (bXmlOutPut != 0)
            XML_EmitHBAHeader(d);
        rc = gate(d, profile, true, pref);
        char path[256] = {0};
        if (rc == 0)
            rc = UpdateHBAParametersFromTemplateFile(d, path, profile);
        WEXOLogMessage(CORE_MSG_DEBUG, "LoadHBAParametersFromTemplateFileAllHBAs: HBA %d %s status=%d",
                       (int)d->DeviceInstance, model_of(d).c_str(), (int)rc);
        std::string m = message_for(d, rc, path, true);
        if (bXmlOutPut != 0) {
            if (rc != 0)
                XML_EmitStatusMessage(1, m.c_str(), 0, 0, 0);
            else
                XML_EmitStatusMessage(0, nullptr, IsNoRebootRequired() != 0 ? 0 : 1, 0, 0);
            XML_EmitHBAFooter(d);
        } else {
            tavpPrint(m.c_str());
        }
    }
    if (bXmlOutPut != 0)
        XML_EmitMainFooter();
    return rc;
}

// Takes each supported port through four steps: read the parameters, merge in the user's
// configuration, write them, and check the port afterwards. A failing port is skipped and the loop
// goes on. Success does not clear result, so a failure once recorded is still returned after later
// ports succeed.
ZC_EXPORT uint32_t SetAllAdapterNVRAM(uint32_t option)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAdapterNVRAM: Enter...");
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        cfg_show_failure("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    uint32_t result = 0, updated = 0, candidates = 0;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        uint32_t n = d->DeviceInstance;
        uint16_t chip = 0;
        if (isAdapterSupported(d, &chip) == 0) {
            if (bXmlOutPut == 0)
                tavpPrint(cfg_format("HBA Parameters update is not supported with selected HBA %u!", n).c_str());
            result = CFG_ERR_NOT_SUPPORTED_HBA;
            continue;
        }
        // Counted after the support test, so unsupported ports set result but are not in the
        // total.
        candidates++;
        HbaParamsInfo params;
        memset(&params, 0, sizeof(params));
        std::string model = model_of(d);
        if (GetHBAParamsInfo(d, &params, nullptr, option) != 0) {
            if (bXmlOutPut == 0)
                tavpPrint(cfg_format("Unable to retrieve HBA parameters of HBA %u (%s)!", n, model.c_str()).c_str());
            result = CFG_ERR_NVRAM_READ;
            continue;
        }
        if (UpdateUserNVRAMConfig(d, &params, 39) != 0)
            continue;
        if (UpdateHBAParameters(d, &params) != 0) {
            if (bXmlOutPut == 0)
                tavpPrint(cfg_format("Unable to update HBA Parameters of this HBA %u!", n).c_str());
            result = CFG_ERR_NVRAM_COMMIT;
            continue;
        }
        // A port counts as updated only after this check, so one that was written but fails here
        // is missing from the count.
        if (PostVerifyHBAParameter(d) != 0) {
            if (bXmlOutPut == 0)
                tavpPrint(cfg_format("Unable to retrieve HBA parameters of HBA %u (%s)!", n, model.c_str()).c_str());
            result = CFG_ERR_NVRAM_READ;
            continue;
        }
        updated++;
        if (bXmlOutPut == 0)
            tavpPrint(message_for(d, 0, "", false).c_str());
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAllAdapterNVRAM: Updated %d out of %d adapter ports.", (int)updated,
                   (int)candidates);
    // XML gets a single message for the whole run, with the two counts on failure; the texts for
    // each port are printed in text mode only.
    if (bXmlOutPut != 0) {
        if (result != 0)
            XML_EmitStatusMessage(1, cfg_format("Unable to update all HBA ports (%d out of %d)!", (int)updated,
                                                (int)candidates)
                                         .c_str(),
                                  0, 1, 1);
        else
            XML_EmitStatusMessage(0, nullptr, 1, 1, 1);
    }
    return result;
}
