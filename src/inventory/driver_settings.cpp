// The driver's target-presentation and binding settings of the command
// line: the user's five requested values, their checks, the write request
// built from them and the commands that show and change a port's settings.
#include <stdio.h>
#include <string.h>

#include "../cli/state/option_state.h"
#include "inventory.h"
#include "../cli/frame/xml_frame.h"
#include "../cli/xml_writers.h"

namespace {

const char kNoHba[] = "No compatible HBA(s) found in current system !";

enum Row { kPO, kPN, kBW, kBP, kNO, kRows };

// Which targets are presented (PO, PN, NO) and how they are bound (BW,
// BP): the rows of a group exclude one another.
constexpr int kGroupOf[kRows] = {0, 0, 1, 1, 0};

struct FeatureLabel {
    uint32_t id;
    const char *form;
};
constexpr FeatureLabel kLabels[] = {
    {1, "Present targets that are persistently bound Only                     : %s"},
    {2, "Present targets that are persistently bound plus any new target(s)   : %s"},
    {4, "Bind by World Wide Port Name      : %s"},
    {8, "Bind by Port ID                   : %s"},
    {16, "Present target with driver default                                   : %s"},
};

uint32_t g_DriverSettingState = 0;

constexpr uint32_t kWordId = 2, kWordDefault = 6, kWordCurrent = 7, kWordOperation = 9;

int row_of(const char *name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < kRows; i++)
        if (striscmp(name, User_Feature_Entry[i].ShortName) == 0 || striscmp(name, User_Feature_Entry[i].LongName) == 0)
            return i;
    return -1;
}

int row_of_id(uint32_t id)
{
    for (int i = 0; i < kRows; i++)
        if (User_Feature_Entry[i].Feature == id)
            return i;
    return -1;
}

bool failover(const CoreDevice *dev) { return isCurrDriverType(dev, "-fo") != 0; }

void dashes(size_t n)
{
    char line[80];
    memset(line, '-', n);
    line[n] = '\0';
    tavpPrint(line);
}

void feature_line(FeatureResultEntry **list, uint32_t id)
{
    const FeatureResultEntry *f = FindFeatureInFeatureGetList(list, id);
    for (const FeatureLabel &l : kLabels)
        if (l.id == id) {
            const char *value = f == nullptr ? "N/A" : f->Words[kWordCurrent] == 1 ? "Enable" : "Disable";
            inv_print(l.form, value);
        }
}

} // namespace

UserFeatureEntry User_Feature_Entry[5] = {
    {"PO", "PersistentOnly", 1, -1},
    {"PN", "PersistentPlusNew", 2, -1},
    {"BW", "BindWWPN", 4, -1},
    {"BP", "BindPortID", 8, -1},
    {"NO", "NewOnly", 16, -1},
};

ZC_EXPORT void InitializeFeatureTable(void)
{
    for (UserFeatureEntry &e : User_Feature_Entry)
        e.Value = -1;
}

ZC_EXPORT uint32_t ValidateFeatureName(const char *name)
{
    int r = row_of(name);
    return r < 0 ? 0xFFFFFFFFu : (uint32_t)r;
}

ZC_EXPORT uint32_t ValidateFeatureValue(uint32_t index, uint32_t value)
{
    if (index <= kBP)
        return value == 0 || value == 1 ? 0 : 0xFFFFFFFFu;
    if (index == kNO)
        return value == 0 || value == 2 ? 0 : 0xFFFFFFFFu;
    return 0xFFFFFFFFu;
}

ZC_EXPORT void AddUserFeatureConfig(const char *name, uint32_t value)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "AddUserFeatureConfig: Feature=%s Value=%d", name != nullptr ? name : "",
                   (int32_t)value);
    int r = row_of(name);
    if (r < 0)
        return;
    UserFeatureEntry &e = User_Feature_Entry[r];
    WEXOLogMessage(CORE_MSG_DEBUG, "AddUserFeatureConfig(Before): Updating feature=%s Value=%d...", e.LongName, e.Value);
    e.Value = (int32_t)value;
    WEXOLogMessage(CORE_MSG_DEBUG, "AddUserFeatureConfig(After): Checking Feature=%s Value=%d...", e.LongName, e.Value);
    if (kGroupOf[r] == 0) {
        if (r == kNO)
            WEXOLogMessage(CORE_MSG_DEBUG, "AddUserFeatureConfig(After): Re-Checking Feature=%s Value=%d...",
                           e.LongName, e.Value);
        if (value == 1)
            for (int i = 0; i < kRows; i++)
                if (i != r && kGroupOf[i] == 0)
                    User_Feature_Entry[i].Value = 0;
    } else {
        User_Feature_Entry[r == kBW ? kBP : kBW].Value = value == 1 ? 0 : 1;
    }
}

ZC_EXPORT uint32_t CheckUserFeatureConfigData(void)
{
    // Two enabled rows of one group contradict each other.
    for (int a = 0; a < kRows; a++)
        for (int b = a + 1; b < kRows; b++)
            if (kGroupOf[a] == kGroupOf[b] && User_Feature_Entry[a].Value > 0 && User_Feature_Entry[b].Value > 0)
                return 100;
    return 0;
}

ZC_EXPORT uint32_t RetrieveSpecificUserFeatureConfigData(const char *name)
{
    int r = row_of(name);
    if (r < 0)
        return 0xFFFFFFFFu;
    const UserFeatureEntry &e = User_Feature_Entry[r];
    WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveSpecificUserFeatureConfigData:  %s (%s): %d (0x%x)", e.LongName,
                   e.ShortName, e.Value, (uint32_t)e.Value);
    return (uint32_t)e.Value;
}

ZC_EXPORT void PrintUserFeatureConfigData(void)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "PrintUserFeatureConfigData: Displaying User Feature Config Parameters ***");
    for (const UserFeatureEntry &e : User_Feature_Entry)
        WEXOLogMessage(CORE_MSG_DEBUG, "PrintUserFeatureConfigData: %s (%s): %d", e.LongName, e.ShortName, e.Value);
    WEXOLogMessage(CORE_MSG_DEBUG, "PrintUserFeatureConfigData: End Displaying User Feature Config Parameters ***");
}

ZC_EXPORT uint32_t GetDriverSettingState(void) { return g_DriverSettingState; }

ZC_EXPORT uint32_t SetDriverSettingState(uint32_t state)
{
    g_DriverSettingState = state;
    return state;
}

ZC_EXPORT uint32_t UpdateFeatureFromUser(const CoreDevice *dev, FeatureSetRequest *req)
{
    if (dev == nullptr || req == nullptr)
        return 8;
    bool fo = failover(dev);
    if (g_ptrSetFeatureList == nullptr) {
        g_ptrSetFeatureList = static_cast<FeatureSetEntry *>(CoreZMalloc(sizeof(FeatureSetEntry)));
        if (g_ptrSetFeatureList == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "Unable to allocate memory!");
            return 115;
        }
    }
    uint32_t port = dev->DeviceInstance;
    FeatureResultEntry **got = GetFeatures(&port);
    req->Instance = dev->DeviceInstance;
    uint32_t result = 0;
    FeatureSetEntry *prev = nullptr;
    for (int r = 0; r < kRows; r++) {
        const UserFeatureEntry &e = User_Feature_Entry[r];
        FeatureSetEntry *node = prev == nullptr ? g_ptrSetFeatureList : prev->Next;
        if (node == nullptr) {
            node = static_cast<FeatureSetEntry *>(CoreZMalloc(sizeof(FeatureSetEntry)));
            if (node == nullptr) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Unable to allocate memory!");
                result = 115;
                break;
            }
            prev->Next = node;
        }
        prev = node;
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateFeatureFromUser: FeatureNo=%d Val=%d", e.Feature, e.Value);
        core_copy(node->Name, sizeof(node->Name), e.LongName);
        if (e.Value == -1) {
            const FeatureResultEntry *f = FindFeatureInFeatureGetList(got, e.Feature);
            if (f == nullptr) {
                node->iFeature = e.Feature;
                node->iOperation = 0;
                node->iCurrent = 0;
                result = 101;
                continue;
            }
            node->iFeature = f->Words[kWordId];
            node->iOperation = f->Words[kWordOperation];
            node->iCurrent = f->Words[kWordCurrent];
            WEXOLogMessage(CORE_MSG_DEBUG, "UpdateFeatureFromUser: Adding Feature (from driver %s) 0x%x Operation %d Value %d: ",
                           node->Name, node->iFeature, node->iOperation, node->iCurrent);
        } else {
            node->iFeature = e.Feature;
            node->iOperation = 0;
            node->iCurrent = (uint32_t)e.Value;
            WEXOLogMessage(CORE_MSG_DEBUG, "UpdateFeatureFromUser: Adding Feature 0x%x Operation %d Value %d: ",
                           node->iFeature, node->iOperation, node->iCurrent);
            if (r == kNO && !fo && g_DriverSettingState != 0) {
                WEXOLogMessage(CORE_MSG_DEBUG, "UpdateFeatureFromUser: Unsupported parameter 0x%x", e.Feature);
                result = 103;
            }
        }
    }
    req->Head = g_ptrSetFeatureList;
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateFeatureFromUser: returned %d", result);
    return result;
}

ZC_EXPORT uint32_t SetHBAFeatureList(const CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SetHBAFeatureList: Enter...");
    if (dev == nullptr) {
        inv_report(8, kNoHba);
        FreeSetFeatureResultList();
        return 8;
    }
    if (isVirtualPortHBA(dev) != 0) {
        char text[256];
        snprintf(text, sizeof(text), "Ignored virtual HBA (" INV_WWN_FMT ")!", INV_WWN_ARGS(dev->DevicePortProperty.WWPN));
        inv_report(286, text);
        return 286;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "SetHBAFeatureList: Calling UpdateFeatureFromUser()...");
    FeatureSetRequest req;
    memset(&req, 0, sizeof(req));
    uint32_t rc = UpdateFeatureFromUser(dev, &req);
    if (rc != 0) {
        inv_report_model(dev, rc, "Unsupported driver feature settings on HBA %u (%s). Not a failover driver!");
        FreeSetFeatureResultList();
        return rc;
    }
    const FeatureSetStatus *st = SetFeatures(&req);
    uint32_t status = st != nullptr ? st->Status : 115;
    if (status != 0) {
        char text[256];
        snprintf(text, sizeof(text), "Unable to modify driver feature settings of this HBA %u!", dev->DeviceInstance);
        inv_report(status, text);
    } else if (bXmlOutPut != 0) {
        XML_EmitStatusMessage(0, nullptr, 1, 1, 1);
    } else {
        tavpPrint("Driver Settings - The commit operation completed. Please reboot the system for the changes to take "
                  "effect.");
    }
    FreeSetFeatureResultList();
    return status;
}

ZC_EXPORT void PrintHBAFeatureList(const CoreDevice *dev, FeatureResultEntry **list)
{
    if (dev == nullptr || list == nullptr || *list == nullptr)
        return;
    PrintHBAHeader(dev);
    dashes(35);
    tavpPrint("Driver Settings - Group: Persistent");
    dashes(35);
    feature_line(list, 2);
    feature_line(list, 1);
    if (failover(dev))
        feature_line(list, 16);
    dashes(32);
    tavpPrint("Driver Settings - Group: Binding");
    dashes(32);
    feature_line(list, 4);
    feature_line(list, 8);
}

ZC_EXPORT uint32_t GetHBAFeatureList(const CoreDevice *dev)
{
    if (dev == nullptr) {
        inv_report(8, kNoHba);
        return 0;
    }
    uint32_t port = dev->DeviceInstance;
    FeatureResultEntry **list = GetFeatures(&port);
    if (list == nullptr || *list == nullptr) {
        inv_report_model(dev, 101, "Unable to retrieve current driver feature settings of HBA %u (%s)!");
        return 0;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetHBAFeatureList: status=%d", (*list)->Status);
    if ((*list)->Status != 0)
        inv_report((*list)->Status, (*list)->Message);
    else if (bXmlOutPut != 0)
        XML_EmitHBAFeatureList(dev, list, 1, 1);
    else
        PrintHBAFeatureList(dev, list);
    FreeGetFeatureResultList();
    return 0;
}

ZC_EXPORT uint32_t PopulateUserFeaturesTable(const CoreDevice *dev, uint32_t mode)
{
    if (dev == nullptr) {
        inv_report(8, kNoHba);
        return 8;
    }
    uint32_t port = dev->DeviceInstance;
    FeatureResultEntry **list = GetFeatures(&port);
    InitializeFeatureTable();
    if (list == nullptr || *list == nullptr || (*list)->Status != 0)
        return 0;
    bool fo = failover(dev);
    uint32_t result = 0;
    for (const FeatureResultEntry *f = *list; f != nullptr; f = f->Next) {
        uint32_t id = f->Words[kWordId];
        if (mode != 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "PopulateUserFeaturesTable: Feature=%d(0x%x) value=%d", id, id,
                           f->Words[kWordDefault]);
        else
            WEXOLogMessage(CORE_MSG_DEBUG, "PopulateUserFeaturesTable: Feature=%d (0x%x) value=%d", id, id,
                           f->Words[kWordDefault]);
        int r = row_of_id(id);
        if (r < 0)
            continue;
        if (r == kNO && !fo) {
            result = 100;
            continue;
        }
        uint32_t value = mode != 0 || r == kNO ? f->Words[kWordCurrent] : f->Words[kWordDefault];
        AddUserFeatureConfig(User_Feature_Entry[r].ShortName, value);
    }
    return result;
}

ZC_EXPORT void PrintFeatureConfigTable(const CoreDevice *dev, FeatureSetRequest *req)
{
    if (dev == nullptr || req == nullptr)
        return;
    PrintHBAHeader(dev);
    tavpPrint("---------------------");
    tavpPrint("Feature Configuration");
    tavpPrint("---------------------");
    bool fo = failover(dev);
    for (; req->Head != nullptr; req->Head = req->Head->Next) {
        const FeatureSetEntry *n = req->Head;
        if (n->iFeature == 16 && !fo)
            continue;
        inv_print("Feature:%d (0x%x)  Value: %d", n->iFeature, n->iFeature, n->iCurrent);
    }
    dashes(62);
}

ZC_EXPORT void PrintHBAFeatureSetList(const void *, const FeatureSetEntry *head)
{
    for (const FeatureSetEntry *n = head; n != nullptr; n = n->Next)
        inv_print("Feature: %d (%s) Current: %d", n->iFeature, n->Name, n->iCurrent);
}

ZC_EXPORT void PrintHBAFeatureSetRequestList(const FeatureSetRequest *req)
{
    if (req != nullptr)
        PrintHBAFeatureSetList(nullptr, req->Head);
}
