// Persistent LUN names (udev names) of the command line: the pending names
// the parser collects, the names a LUN already has, and the handlers that
// show, add and delete them through the driver.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "inventory.h"
#include "../cli/frame/xml_frame.h"
#include "../zelta/zelta.h"

UdevTargetLunItem *g_udevtargetlunlist = nullptr;
UdevNameItem *g_udevnamelist = nullptr;

namespace {

constexpr uint32_t kNameTextSize = 253;
constexpr uint32_t kArrayControllerType = 12;

// A zero-filled buffer for the names the driver answers.
struct NameText {
    char *text = static_cast<char *>(CoreZMalloc(kNameTextSize));
    ~NameText() { CoreFree(text); }
};

template <typename T>
void append(T *&head, T *item)
{
    T **tail = &head;
    while (*tail != nullptr)
        tail = &(*tail)->Next;
    *tail = item;
}

bool nvme_target(const CoreTarget *t) { return (t->TargetFlags & 0x800) != 0; }

bool supported_lun(const CoreTarget *t, const CoreLun *l)
{
    return !nvme_target(t) && getDeviceType(l->LunInquiryData[0]) != kArrayControllerType;
}

// The first target with the target ID (NVMe targets passed over when
// asked) and its LUN with the LUN ID.
CoreTarget *target_of(const CoreDevice *dev, uint32_t tid, bool skip_nvme)
{
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        if (skip_nvme && nvme_target(t))
            continue;
        if (t->DiscTargetProperty.TargetID == (uint16_t)tid)
            return t;
    }
    return nullptr;
}

CoreLun *lun_of(const CoreTarget *t, uint32_t lid)
{
    for (CoreLun *l = t != nullptr ? t->LunHead : nullptr; l != nullptr; l = l->Next)
        if (l->LunID == (uint16_t)lid)
            return l;
    return nullptr;
}

uint32_t say(uint32_t result, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
uint32_t say(uint32_t result, const char *fmt, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    inv_report(result, text);
    return result;
}

uint32_t no_port()
{
    inv_report(8, "Adapter not found!");
    return 8;
}

uint32_t unsupported_type(uint32_t lid, uint32_t tid)
{
    return say(346, "Unable to set udev device name for LUN ID %d (TID=%d). Unsupported LUN type!", (int32_t)lid,
               (int32_t)tid);
}

void apply_failed_text(char *text, size_t size, uint32_t lid, uint32_t tid, uint32_t st)
{
    snprintf(text, size, "Error applying persistent device name to LUN %d (TID=%d).\nError=0x%x (%s)!", (int32_t)lid,
             (int32_t)tid, st, SDGetErrorString(st));
}

void query_failed_text(char *text, size_t size, uint32_t lid, uint32_t tid, uint32_t st)
{
    snprintf(text, size, "Unable to query persistent device name of LUN %d (TID=%d).\nError=0x%x (%s)!", (int32_t)lid,
             (int32_t)tid, st, SDGetErrorString(st));
}

void added_text(char *text, size_t size, const char *name, uint32_t tid, uint32_t lid)
{
    snprintf(text, size, "Persistent LUN name %s has been added to target %d LUN %d.", name, (int32_t)tid,
             (int32_t)lid);
}

// A handler's success text: printed, or a success block in XML mode.
void success(const char *text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
    else
        tavpPrint(text);
}

} // namespace

ZC_EXPORT uint32_t CreateUDevTargetLunList(uint16_t tid, uint16_t lid, const char *name)
{
    const char *n = name != nullptr ? name : "";
    for (UdevTargetLunItem *e = g_udevtargetlunlist; e != nullptr; e = e->Next) {
        WEXOLogMessage(CORE_MSG_DEBUG, "CreateUDevTargetLunList: tid=%d lid=%d udevname=%s", e->TargetId, e->LunId,
                       e->Name);
        if (e->TargetId == tid && e->LunId == lid) {
            if (strcmp(e->Name, n) != 0)
                core_copy(e->Name, sizeof(e->Name), n);
            return 0;
        }
    }
    UdevTargetLunItem *e = static_cast<UdevTargetLunItem *>(CoreZMalloc(sizeof(UdevTargetLunItem)));
    if (e == nullptr)
        return 115;
    e->TargetId = tid;
    e->LunId = lid;
    core_copy(e->Name, sizeof(e->Name), n);
    append(g_udevtargetlunlist, e);
    WEXOLogMessage(CORE_MSG_DEBUG, "CreateUDevTargetLunList: Added tid=%d lid=%d name=%s", e->TargetId, e->LunId,
                   e->Name);
    return 0;
}

ZC_EXPORT void FreeUdevTargetLunItemList(void)
{
    while (g_udevtargetlunlist != nullptr) {
        UdevTargetLunItem *next = g_udevtargetlunlist->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "FreeUdevTargetLunItemList: Freeing tid=%d", g_udevtargetlunlist->TargetId);
        CoreFree(g_udevtargetlunlist);
        g_udevtargetlunlist = next;
    }
}

ZC_EXPORT uint32_t BuildUDevNameList(uint32_t tid, uint32_t lid, char *text)
{
    if (text == nullptr)
        return 347;
    uint32_t added = 0;
    char *save = nullptr;
    for (char *piece = strtok_r(text, "; ", &save); piece != nullptr; piece = strtok_r(nullptr, "; ", &save)) {
        UdevNameItem *e = static_cast<UdevNameItem *>(CoreZMalloc(sizeof(UdevNameItem)));
        if (e == nullptr)
            return 115;
        e->TargetId = tid;
        e->LunId = lid;
        core_copy(e->Name, sizeof(e->Name), piece);
        append(g_udevnamelist, e);
        added++;
        WEXOLogMessage(CORE_MSG_DEBUG, "BuildUDevNameList: Added tid=%d lid=%d name=%s", tid, lid, e->Name);
    }
    return added != 0 ? 0 : 347;
}

ZC_EXPORT void FreeUdevNameList(void)
{
    while (g_udevnamelist != nullptr) {
        UdevNameItem *next = g_udevnamelist->Next;
        CoreFree(g_udevnamelist);
        g_udevnamelist = next;
    }
}

ZC_EXPORT void PrintUdevNameList(void)
{
    uint32_t i = 0;
    for (const UdevNameItem *e = g_udevnamelist; e != nullptr; e = e->Next, i++)
        inv_print("Persistent LUN Name %3u       : %s", i, e->Name);
}

ZC_EXPORT uint32_t CheckDuplicateExistingUdevNames(const char *name)
{
    if (name == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckDuplicateExistingUdevNames: no name");
        return 344;
    }
    for (const UdevNameItem *e = g_udevnamelist; e != nullptr; e = e->Next) {
        if (striscmp(e->Name, name) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "CheckDuplicateExistingUdevNames: %s already listed", name);
            return 348;
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckDuplicateExistingUdevNames: %s not listed", name);
    return 0;
}

ZC_EXPORT UdevNameItem *GetUdevNameList(void) { return g_udevnamelist; }

ZC_EXPORT uint32_t GetUdevLunName(const CoreDevice *dev, uint32_t tid, uint32_t lid, char *buf)
{
    if (dev == nullptr)
        return 8;
    uint32_t st = SDGetLunUdevName(dev->DeviceHandle, 0, (uint16_t)tid, (uint16_t)lid, buf);
    if (st == 0 || st == 0x20000078u)
        return 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetUdevLunName: SDGetLunUdevName() failed with error 0x%x (%s)!", st,
                   SDGetErrorString(st));
    return st;
}

ZC_EXPORT uint32_t IsSupportedUDevLunType(const CoreLun *lun)
{
    if (lun == nullptr)
        return 0;
    uint32_t type = getDeviceType(lun->LunInquiryData[0]);
    WEXOLogMessage(CORE_MSG_DEBUG, "IsSupportedUDevLunType: Lun type=0x%x", type);
    return type != kArrayControllerType ? 1 : 0;
}

ZC_EXPORT uint32_t CheckUdevOSSupport(void)
{
    if (DetectLinuxIOCTLModuleDriver() != 0 || DetectLinuxVmWareDriver() != 0)
        return say(120, "Feature is unsupported with current driver!");
    if (isLinux24Kernel() != 0)
        return say(345, "Option is unsupported with %s!", "2.4 kernel");
    return 0;
}

ZC_EXPORT uint32_t DisplayPersistentNamesForSpecificLun(const CoreDevice *dev, const CoreTarget *tgt,
                                                        const CoreLun *lun)
{
    if (tgt == nullptr)
        return say(116, "Invalid target!");
    if (lun == nullptr)
        return say(118, "Invalid LUN!");
    uint32_t tid = tgt->DiscTargetProperty.TargetID;
    if (!supported_lun(tgt, lun))
        return unsupported_type(lun->LunID, tid);
    NameText buf;
    if (buf.text == nullptr)
        return say(115, "Unable to allocate memory!");
    DisplayLunInfo(lun, 1);
    uint32_t st = GetUdevLunName(dev, tid, lun->LunID, buf.text);
    if (st != 0) {
        char text[256];
        query_failed_text(text, sizeof(text), lun->LunID, tid, st);
        inv_report(341, text);
        return 341;
    }
    uint32_t rc = BuildUDevNameList(tid, lun->LunID, buf.text);
    if (rc != 0) {
        inv_field("Persistent LUN Name", " ");
        return rc;
    }
    PrintUdevNameList();
    FreeUdevNameList();
    return 0;
}

ZC_EXPORT uint32_t DisplayUDevPersistentLunName(const CoreDevice *dev)
{
    uint32_t rc = CheckUdevOSSupport();
    if (rc != 0)
        return rc;
    if (dev == nullptr)
        return no_port();
    bool xml = bXmlOutPut != 0;
    if (xml) {
        XML_EmitMainHeader();
        XML_EmitHBAHeader(dev);
    }
    uint32_t status = 0;
    for (const UdevTargetLunItem *e = g_udevtargetlunlist; e != nullptr; e = e->Next) {
        CoreTarget *t = target_of(dev, e->TargetId, true);
        CoreLun *l = lun_of(t, e->LunId);
        if (l == nullptr) {
            inv_print("Specified persistent device name does not exist with LUN %d (TID=%d)!", (int32_t)e->LunId,
                      (int32_t)e->TargetId);
            status = 347;
            continue;
        }
        if (xml) {
            XML_EmitTargetHeader(t);
            XML_EmitOnlyThisLunUdevInfo(dev, t, l);
            XML_EmitTargetFooter();
        } else {
            if (DisplayPersistentNamesForSpecificLun(dev, t, l) != 0)
                status = 341;
            tavpPrint("");
        }
    }
    if (xml) {
        XML_EmitHBAFooter(dev);
        XML_EmitMainFooter();
    }
    FreeUdevTargetLunItemList();
    return status;
}

ZC_EXPORT uint32_t DisplayLinuxUDevLunNamePerHBA(CoreDevice *dev)
{
    uint32_t rc = CheckUdevOSSupport();
    if (rc != 0)
        return rc;
    if (dev == nullptr)
        return no_port();
    if (bXmlOutPut != 0) {
        XML_EmitUdevLunInfo(dev, nullptr, 0, 1, 1, 1);
        return 0;
    }
    PrintHBAHeader(dev);
    tavpPrint("Target Info              Port Name               TID LID UDevLUNName");
    uint32_t status = 0;
    uint32_t counter = 0;
    for (const CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        if (nvme_target(t))
            continue;
        char vendor[9] = {0}, product[17] = {0};
        memcpy(vendor, t->TargetInquiryData + 8, 8);
        memcpy(product, t->TargetInquiryData + 16, 16);
        Trim(vendor);
        char info[64] = {0};
        snprintf(info, sizeof(info), "%s %s", vendor, product);
        Trim(info);
        info[31] = '\0';
        const uint8_t *w = t->DiscTargetProperty.WWPN;
        if (t->LunHead == nullptr) {
            inv_print("Current target (" INV_WWN_FMT ") has no LUN(s)!", INV_WWN_ARGS(w));
            continue;
        }
        for (const CoreLun *l = t->LunHead; l != nullptr; l = l->Next) {
            NameText buf;
            if (buf.text == nullptr)
                return say(115, "Unable to allocate memory!");
            status = SDGetLunUdevName(dev->DeviceHandle, 0, t->DiscTargetProperty.TargetID, l->LunID, buf.text);
            if (status != 0) {
                inv_print("%24s " INV_WWN_FMT " %3d %3d", info, INV_WWN_ARGS(w), t->DiscTargetProperty.TargetID,
                          l->LunID);
                continue;
            }
            inv_print("%24s " INV_WWN_FMT " %3d %3d %s", info, INV_WWN_ARGS(w), t->DiscTargetProperty.TargetID,
                      l->LunID, buf.text);
            if (bMenu != 0 && counter == 5 && l->Next != nullptr) {
                inv_menu_pause();
                counter = 1;
            } else {
                counter++;
            }
        }
    }
    return status;
}

ZC_EXPORT uint32_t SetLinuxLunUDevNamePerHBA(const CoreDevice *dev, uint32_t tid, uint32_t lid, const char *name)
{
    uint32_t rc = CheckUdevOSSupport();
    if (rc != 0)
        return rc;
    if (dev == nullptr)
        return no_port();
    CoreTarget *t = target_of(dev, tid, false);
    CoreLun *l = lun_of(t, lid);
    if (l == nullptr)
        return say(347, "Specified persistent device name does not exist with LUN %d (TID=%d)!", (int32_t)lid,
                   (int32_t)tid);
    if (getDeviceType(l->LunInquiryData[0]) == kArrayControllerType)
        return unsupported_type(lid, tid);
    uint32_t st = SDSetLunUdevName(dev->DeviceHandle, 0, (uint16_t)tid, (uint16_t)lid, name);
    char text[256];
    if (st != 0) {
        apply_failed_text(text, sizeof(text), lid, tid, st);
        inv_report(342, text);
        return 342;
    }
    added_text(text, sizeof(text), name != nullptr ? name : "", tid, lid);
    success(text);
    return 0;
}

ZC_EXPORT uint32_t SetUDevPersistentLunName(const CoreDevice *dev)
{
    uint32_t rc = CheckUdevOSSupport();
    if (rc != 0)
        return rc;
    if (dev == nullptr)
        return no_port();
    bool last_handled = false;
    uint32_t status = 0;
    char message[512] = {0};
    for (const UdevTargetLunItem *e = g_udevtargetlunlist; e != nullptr; e = e->Next) {
        CoreTarget *t = target_of(dev, e->TargetId, false);
        CoreLun *l = lun_of(t, e->LunId);
        last_handled = l != nullptr;
        if (l == nullptr)
            continue;
        if (!supported_lun(t, l)) {
            unsupported_type(e->LunId, e->TargetId);
            status = 346;
            break;
        }
        NameText buf;
        if (buf.text == nullptr) {
            status = say(115, "Unable to allocate memory!");
            break;
        }
        uint32_t st = GetUdevLunName(dev, e->TargetId, e->LunId, buf.text);
        if (st != 0) {
            query_failed_text(message, sizeof(message), e->LunId, e->TargetId, st);
            status = st;
            continue;
        }
        bool set = false;
        if (BuildUDevNameList(e->TargetId, e->LunId, buf.text) != 0) {
            set = true;
        } else {
            WEXOLogMessage(CORE_MSG_DEBUG, "SetUDevPersistentLunName: Checking for duplicate LUN name %s", e->Name);
            uint32_t dup = CheckDuplicateExistingUdevNames(e->Name);
            if (dup == 0) {
                set = true;
            } else if (dup == 348) {
                snprintf(message, sizeof(message), "The LUN name %s already exist", e->Name);
                status = 348;
            } else {
                snprintf(message, sizeof(message), "The LUN name cannot be empty!\n");
                status = 344;
            }
        }
        if (!set)
            continue;
        st = SDSetLunUdevName(dev->DeviceHandle, 0, (uint16_t)e->TargetId, (uint16_t)e->LunId, e->Name);
        WEXOLogMessage(CORE_MSG_DEBUG, "SetUDevPersistentLunName: SDSetLunUdevName() return 0x%x %s", st,
                       SDGetErrorString(st));
        if (st != 0) {
            apply_failed_text(message, sizeof(message), e->LunId, e->TargetId, st);
            inv_report(342, message);
            status = 342;
            break;
        }
        added_text(message, sizeof(message), e->Name, e->TargetId, e->LunId);
        status = 0;
    }
    FreeUdevNameList();
    bool stopped = status == 346 || status == 342 || status == 115;
    if (!stopped) {
        if (!last_handled) {
            status = say(135, "Unable to find specified target/lun ids!");
        } else if (bXmlOutPut != 0) {
            if (status != 0)
                XML_EmitStatusMessage(1, message, 0, 1, 1);
            else
                XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
        } else {
            tavpPrint(message);
        }
    }
    FreeUdevTargetLunItemList();
    return status;
}

ZC_EXPORT uint32_t DeleteUDevPersistentLunName(const CoreDevice *dev, const char *name)
{
    uint32_t rc = CheckUdevOSSupport();
    if (rc != 0)
        return rc;
    if (dev == nullptr)
        return no_port();
    const UdevTargetLunItem *e = g_udevtargetlunlist;
    CoreTarget *t = e != nullptr ? target_of(dev, e->TargetId, true) : nullptr;
    CoreLun *l = nullptr;
    if (t != nullptr && name != nullptr && strcmp(e->Name, name) == 0)
        l = lun_of(t, e->LunId);
    if (l == nullptr) {
        rc = say(135, "Unable to find specified target/lun ids!");
    } else if (getDeviceType(l->LunInquiryData[0]) == kArrayControllerType) {
        rc = unsupported_type(e->LunId, e->TargetId);
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG, "DeleteUDevPersistentLunName: TID=%d LID=%d UdevName=%s", e->TargetId,
                       e->LunId, name);
        uint32_t st = SDDeleteLunUdevName(dev->DeviceHandle, 0, (uint16_t)e->TargetId, (uint16_t)e->LunId, name);
        char text[256];
        if (st != 0) {
            apply_failed_text(text, sizeof(text), e->LunId, e->TargetId, st);
            inv_report(343, text);
            rc = 343;
        } else {
            snprintf(text, sizeof(text), "Persistent LUN name %s of target %d LUN %d has been successfully deleted.",
                     name, (int32_t)e->TargetId, (int32_t)e->LunId);
            success(text);
        }
    }
    FreeUdevTargetLunItemList();
    return rc;
}
