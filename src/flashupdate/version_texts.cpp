// Multi-boot image (MBI) and family firmware (FFV) version texts of an
// adapter with their fallbacks on the older chips, and the command-line
// displays of the flash memo block and of these versions.
#include <ctype.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../config/config.h"
#include "../config/vpd.h"
#include "flashupdate.h"
#include "../cli/xml_writers.h"
#include "fu_internal.h"

namespace {

const uint32_t kVpdField = 256;

// text for size bytes, the last one 0.
void copy_out(char *text, uint32_t size, const char *from)
{
    strncpy(text, from, size);
    text[size - 1] = '\0';
}

// "%c%c.%c%c.%c%c" of a six-digit text.
std::string spaced(const char *digits)
{
    char t[16] = {0};
    snprintf(t, sizeof(t), "%c%c.%c%c.%c%c", digits[0], digits[1], digits[2], digits[3], digits[4], digits[5]);
    return t;
}

} // namespace

ZC_EXPORT uint32_t RetrieveMBIVersionFromAdapter(CoreDevice *dev, char *text, uint32_t size)
{
    if (text == nullptr || size < 1)
        return FU_ERR_BAD_OUTPUT;
    if (dev == nullptr)
        return 0;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind <= 12) {
        char t[64] = {0};
        uint32_t rc = RetrieveFirmwareMBImageVersionFromAdapter(dev, t, sizeof(t));
        copy_out(text, size, t);
        return rc;
    }
    if (kind <= 24) {
        char field[kVpdField];
        uint32_t rc = 0;
        for (const char *kw : {"RM", "VV", "V9"}) {
            memset(field, 0, sizeof(field));
            rc = retrieveSpecificVpdField(dev, kw, field, sizeof(field));
            if (rc == 0)
                break;
        }
        if (rc != 0)
            return rc;
        field[kVpdField - 1] = '\0';
        std::string digits;
        for (const char *c = field; *c != '\0'; c++)
            if (isdigit((unsigned char)*c))
                digits += *c;
        if (field[0] == '\0')
            return 0;
        copy_out(text, size, digits.c_str());
        return 0;
    }
    SFlashMemoBlock block;
    memset(&block, 0, sizeof(block));
    uint32_t rc = GetAdapterFlashMemoBlock(dev, reinterpret_cast<uint8_t *>(&block));
    if (rc != 0)
        return rc;
    char t[16];
    snprintf(t, sizeof(t), "%02d%02d%02d", block.MultiBootVersion[0], block.MultiBootVersion[1],
             block.MultiBootVersion[2]);
    copy_out(text, size, t);
    return 0;
}

ZC_EXPORT uint32_t RetrieveFFVVersionFromAdapter(CoreDevice *dev, char *text, uint32_t size, uint32_t fallback)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind < 24)
        return FU_ERR_INVALID_MEMO_BLOCK;
    if (text == nullptr || size < 1)
        return FU_ERR_BAD_OUTPUT;
    uint32_t region = fu_memo_region(dev, kind);
    uint32_t rsize = 0;
    if (GetOptionROMRegionSize(dev, region, &rsize) != 0 || rsize == 0)
        return FU_ERR_REGION_MISSING;
    std::vector<uint8_t> buf(rsize);
    uint32_t rc = getHBAOptionROMInfos(dev, buf.data(), region, rsize);
    if (rc != 0)
        return rc;
    char mbi[16] = {0};
    if (isCorrectFlashMemoBlockSignature(buf.data(), rsize) == 0) {
        if (fallback == 0)
            return FU_ERR_INVALID_MEMO_BLOCK;
        rc = RetrieveMBIVersionFromAdapter(dev, mbi, sizeof(mbi));
        if (rc == 0)
            copy_out(text, size, spaced(mbi).c_str());
        return rc;
    }
    // A block shorter than its fields reads as zero there.
    buf.resize(rsize > sizeof(SFlashMemoBlock) ? rsize : sizeof(SFlashMemoBlock), 0);
    const uint8_t *f = &buf[offsetof(SFlashMemoBlock, FamilyFirmwareVersion)];
    const uint8_t *m = &buf[offsetof(SFlashMemoBlock, MultiBootVersion)];
    char t[32];
    snprintf(t, sizeof(t), "%02d.%02d.%02d", f[0], f[1], f[2]);
    copy_out(text, size, t);
    if (fallback == 0)
        return 0;
    rc = RetrieveMBIVersionFromAdapter(dev, mbi, sizeof(mbi));
    if (rc != 0)
        return rc;
    char block_mbi[32];
    snprintf(block_mbi, sizeof(block_mbi), "%02d.%02d.%02d", m[0], m[1], m[2]);
    std::string adapter_mbi = spaced(mbi);
    if (striscmp(block_mbi, adapter_mbi.c_str()) != 0)
        copy_out(text, size, adapter_mbi.c_str());
    return 0;
}

ZC_EXPORT char *GetAbbreviationNameOfMonth(uint32_t month, char *buffer, uint32_t size)
{
    static const char *const kMonths[12] = {"Jan.", "Feb.", "Mar.", "Apr.", "May",  "June",
                                            "July", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."};
    if (buffer == nullptr || size == 0)
        return buffer;
    memset(buffer, 0, size);
    if (month >= 1 && month <= 12)
        snprintf(buffer, size, "%s", kMonths[month - 1]);
    return buffer;
}

namespace {

struct ToolName {
    const char *id;
    const char *name;
};

const ToolName kTools[] = {
    {"ZCL1", "Lumora CLI"},
    {"ZGU1", "Lumora GUI"},
    {"PDWK", "Manufacturing Tool"},
    {"ZFS1", "DOS Flash Update Utility"},
    {"PLDM", "Platform Management Firmware"},
    {"ZRM1", "UEFI Flash Tool"},
    {"ZVT1", "UEFI Firmware Management Protocol Driver"},
    {"ZNB1", "ESXi Plugin"},
    {"ZDX1", "Flash Update Library"},
    {"ZFL1", "Flash Update Tool"},
    {"ZSQ1", "ESX CLI"},
    {"ZAR1", "FC Arbolite"},
    {"ZYH1", "CIM Provider"},
    {"ZOJ1", "IBM AIX Driver"},
};

const char *tool_name(const char *id)
{
    char text[5] = {0};
    memcpy(text, id, 4);
    for (const ToolName &t : kTools)
        if (striscmp(text, t.id) == 0)
            return t.name;
    return "Unknown";
}

void say(const std::string &text) { tavpPrint(text.c_str()); }

// A failure: its text through the print sink or as an XML status block.
void tell_failure(const std::string &text, uint32_t status)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(status != 0 ? 1 : 0, text.c_str(), 0, 1, 1);
    else
        say(text);
}

using VersionEmitter = uint32_t (*)(const CoreDevice *, const char *, uint32_t, uint32_t);

// A version text read with status rc: the text, or the failure.
uint32_t show_version(const CoreDevice *dev, uint32_t rc, const char *text, const std::string &failure,
                      VersionEmitter emit)
{
    if (rc != 0)
        tell_failure(failure, rc);
    else if (bXmlOutPut != 0)
        emit(dev, text, 1, 1);
    else
        say(text);
    return rc;
}

void adapter_header(const CoreDevice *dev, const char *model)
{
    char serial[33] = {0};
    GetAdapterSerialNo(dev, serial);
    serial[32] = '\0';
    say("---------------------------");
    say(cfg_format("%s (SN %s) ", model, serial));
    say(cfg_format("Port %d Instance %u", (int)GetPortIndex(dev), dev->DeviceInstance));
    say("---------------------------");
}

// The MBI line of the older chips: from the VPD or the firmware region.
uint32_t mbi_line(CoreDevice *dev)
{
    char mbi[64] = {0};
    uint32_t rc = RetrieveMBIVersionFromAdapter(dev, mbi, sizeof(mbi));
    std::string text = rc == 0 ? "MBI Version   : " + spaced(mbi) : std::string("MBI Version   : N/A");
    if (bXmlOutPut != 0)
        XML_EmitDisplayHbaMultibootVersion(dev, rc == 0 ? spaced(mbi).c_str() : "", 1, 1);
    else
        say(text);
    return rc;
}

// The block's fields as the display and the XML record give them.
struct MemoTexts {
    std::string ffv, mbi, date, date_xml, tool, tool_version, updated;
    bool has_ffv;
};

MemoTexts memo_texts(const SFlashMemoBlock &b)
{
    MemoTexts t;
    const uint8_t *f = b.FamilyFirmwareVersion, *m = b.MultiBootVersion;
    t.has_ffv = f[0] != 0 || f[1] != 0 || f[2] != 0;
    t.ffv = cfg_format("%d.%02d.%02d", f[0], f[1], f[2]);
    t.mbi = cfg_format("%d.%02d.%02d", m[0], m[1], m[2]);
    // The build date is YYYYMMDD without a terminator.
    std::string year(b.BuildDate, 4), month(b.BuildDate + 4, 2), day(b.BuildDate + 6, 2);
    int mon = atoi(month.c_str());
    if (mon >= 13)
        mon = 1;
    char name[16];
    GetAbbreviationNameOfMonth((uint32_t)mon, name, sizeof(name));
    t.date = cfg_format("%s %s, %s", name, day.c_str(), year.c_str());
    t.date_xml = cfg_format("%s %s %s", name, day.c_str(), year.c_str());
    t.tool = tool_name(b.ToolId);
    t.tool_version = cfg_format("%d.%02d.%02d.%02d", b.ToolVersion[0], b.ToolVersion[1], b.ToolVersion[2],
                             b.ToolVersion[3]);
    char upd[16];
    GetAbbreviationNameOfMonth(b.UpdateMonth, upd, sizeof(upd));
    t.updated = cfg_format("%02d:%02d:%02d %s %02d, %04d", b.UpdateHour, b.UpdateMinute, b.UpdateSecond, upd,
                        b.UpdateDay, b.UpdateYear);
    return t;
}

void memo_xml(const CoreDevice *dev, const SFlashMemoBlock &b, uint32_t type)
{
    MemoTexts t = memo_texts(b);
    XML_EmitMainHeader();
    XML_EmitHBAHeader(dev);
    tavpPrint("<FlashRecord>");
    using cli_xml::Line;
    if (type == 0)
        Line().fixedf("\t\t<FMBVer>%d</FMBVer>", (int)b.TableVersion).print();
    if (type == 0 || type == 1)
        Line().fixed("\t\t<FamilyFwVer>").value(type == 1 && !t.has_ffv ? t.mbi.c_str() : t.ffv.c_str())
            .fixed("</FamilyFwVer>").print();
    if (type == 0 || type == 2)
        Line().fixed("\t\t<MBIVer>").value(t.mbi.c_str()).fixed("</MBIVer>").print();
    if (type == 0) {
        Line().fixed("\t\t<MBIBuildDate>").value(t.date_xml.c_str()).fixed("</MBIBuildDate>").print();
        Line().fixed("\t\t<ToolId>").value(t.tool.c_str()).fixed("</ToolId>").print();
        Line().fixed("\t\t<ToolVer>").value(t.tool_version.c_str()).fixed("</ToolVer>").print();
        Line().fixed("\t\t<LastUpdateTime>").value(t.updated.c_str()).fixed("</LastUpdateTime>").print();
    }
    tavpPrint("</FlashRecord>");
    XML_EmitHBAFooter(dev);
    XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
}

} // namespace

ZC_EXPORT uint32_t DisplayAdapterFlashMemoBlock(CoreDevice *dev, uint32_t type)
{
    if (dev == nullptr) {
        std::string text = "No compatible HBA(s) found in current system !";
        tell_failure(text, FU_ERR_NO_DEVICE);
        return FU_ERR_NO_DEVICE;
    }
    char model[64];
    fu_model_text(dev, model, sizeof(model));
    uint32_t kind = CoreGetKZPType(dev);
    std::string unsupported =
        cfg_format("Command not supported with current HBA %u (%s)!", dev->DeviceInstance, model);
    if (kind < 24) {
        if (type == 2)
            return mbi_line(dev);
        tell_failure(unsupported, FU_ERR_NOT_APPLICABLE);
        return FU_ERR_NOT_APPLICABLE;
    }
    SFlashMemoBlock block;
    memset(&block, 0, sizeof(block));
    uint32_t rc = GetAdapterFlashMemoBlock(dev, reinterpret_cast<uint8_t *>(&block));
    // An empty region hands back no block although the read succeeded.
    if (rc == 0 && memcmp(block.Signature, "FMBS", 4) != 0)
        rc = FU_ERR_INVALID_MEMO_BLOCK;
    if (rc != 0) {
        if (type == 2) {
            if (bXmlOutPut == 0)
                adapter_header(dev, model);
            return mbi_line(dev);
        }
        std::string text;
        if (rc == FU_ERR_NOT_APPLICABLE)
            text = unsupported;
        else if (rc == FU_ERR_INVALID_MEMO_BLOCK)
            text = cfg_format("Unable to read flash memo block of HBA %u (%s). Signature or Checksum error!",
                              dev->DeviceInstance, model);
        else if (rc == FU_ERR_NO_MEMORY)
            text = "Unable to allocate memory!";
        else
            text = cfg_format("Unable to read flash layout table of HBA %u (%s)!", dev->DeviceInstance, model);
        tell_failure(text, rc);
        return rc;
    }
    if (bXmlOutPut != 0) {
        memo_xml(dev, block, type);
        return 0;
    }
    MemoTexts t = memo_texts(block);
    adapter_header(dev, model);
    if (type == 0) {
        say(cfg_format("FMB Version       : %d", (int)block.TableVersion));
        if (t.has_ffv)
            say("Family FW Version : " + t.ffv);
        say("MBI Version       : " + t.mbi);
        say("MBI Build Date    : " + t.date);
        say(cfg_format("Flash Tool ID     : %s", t.tool.c_str()));
        say("Flash Tool Version: " + t.tool_version);
        say("Last Update Time  : " + t.updated);
    } else if (type == 1) {
        say("Family FW Version : " + (t.has_ffv ? t.ffv : t.mbi));
    } else if (type == 2) {
        say("MBI Version       : " + t.mbi);
    }
    return 0;
}

ZC_EXPORT uint32_t DisplayMBImageVersionFromAdapter(CoreDevice *dev)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    char model[64], text[64] = {0};
    fu_model_text(dev, model, sizeof(model));
    bool old_chip = CoreGetKZPType(dev) <= 12;
    uint32_t rc = old_chip ? RetrieveFirmwareMBImageVersionFromAdapter(dev, text, sizeof(text))
                           : RetrieveMBIVersionFromAdapter(dev, text, sizeof(text));
    std::string failure = cfg_format(old_chip ? "Unable to read MBI version of HBA %u (%s)"
                                              : "Unable to read MBI version of HBA instance %u (%s)",
                                     dev->DeviceInstance, model);
    return show_version(dev, rc, text, failure, XML_EmitDisplayHbaMultibootVersion);
}

ZC_EXPORT uint32_t DisplayFFVVersionFromAdapter(CoreDevice *dev, uint32_t fallback)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    if (CoreGetKZPType(dev) < 24)
        return 0;
    char model[64], text[256] = {0};
    fu_model_text(dev, model, sizeof(model));
    uint32_t rc = RetrieveFFVVersionFromAdapter(dev, text, sizeof(text), fallback);
    return show_version(dev, rc, text,
                        cfg_format("Unable to read FFV version of HBA instance %u (%s)", dev->DeviceInstance, model),
                        XML_EmitDisplayHbaFFVVersion);
}
