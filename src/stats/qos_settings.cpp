// Whether a port's QoS setting is enabled and whether it is locked against
// re-balancing, kept as keys of the adapter alias file.
#include <strings.h>

#include "qos.h"

uint32_t g_bQoSConfigChanged = 0;

namespace {

enum class Key { Enable, Lock };

struct KeyForm {
    const char *who;
    uint32_t err_open;   // NULL record, open failure, vPort rewrite failure
    uint32_t err_phys;   // no physical record, physical rewrite failure
    const char *vport_tail;
    const char *phys_tail;
};

const KeyForm &form(Key k)
{
    static const KeyForm enable = {"SetQoSEnableState", QOS_ERR_ENABLE, QOS_ERR_ENABLE_PHYS, ".vp%d.qos.enable",
                                   ".vpp.qos.enable"};
    static const KeyForm lock = {"SetQoSLockState", QOS_ERR_LOCK, QOS_ERR_LOCK_PHYS, ".vp%d.lock.enable",
                                 ".vpp.qos.lock"};
    return k == Key::Enable ? enable : lock;
}

// Builds the key of a record; false when a vPort's physical record is missing.
bool build_key(Key k, const CoreAdapter *rec, uint32_t is_vport, char *key, size_t size)
{
    const CoreAdapter *names = rec;
    if (is_vport != 0) {
        names = FindPhysicalAdapterEntryByVirtualPortInAdapterList(rec);
        if (names == nullptr)
            return false;
    }
    const uint8_t *n = names->WWNN, *p = names->WWPN;
    int len = snprintf(key, size,
                       "adapter.wwnn.%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X.wwpn.%02X-%02X-%02X-%02X-%02X-%02X-%02X-"
                       "%02X",
                       n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    if (len < 0 || (size_t)len >= size)
        return false;
    if (is_vport != 0)
        snprintf(key + len, size - len, form(k).vport_tail, rec->vPortId);
    else
        snprintf(key + len, size - len, "%s", form(k).phys_tail);
    return true;
}

uint32_t set_state(Key k, CoreAdapter *rec, const char *value, uint32_t is_vport)
{
    const KeyForm &f = form(k);
    if (rec == nullptr || value == nullptr)
        return f.err_open;
    char key[256];
    if (!build_key(k, rec, is_vport, key, sizeof(key))) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Failed to get the physical port!", f.who);
        return f.err_phys;
    }
    const char *path = WEXOGetAliasFileName();
    FILE *file = WEXOOpenPreferenceFile(path, 1);
    if (file == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to open preference file (%s).\n", path);
        return f.err_open;
    }
    char old[CORE_PREF_VALUE_SIZE] = {0};
    uint32_t found = WEXOPrefGetProperty(file, key, old);
    if (found != 0) {
        PrefClosePreferenceFile(file);
        // An absent key is appended; a failed write is reported.
        return WEXOPrefSetProperty(path, key, value, 0) == 0 ? 0 : f.err_open;
    }
    if (strcasecmp(old, value) == 0) {
        PrefClosePreferenceFile(file);
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: The values are the same (%s). No need to update.", f.who, value);
        return 0;
    }
    PrefClosePreferenceFile(file);
    if (WEXOPrefSetProperty(path, key, value, 1) != 0)
        return is_vport != 0 ? f.err_open : f.err_phys;
    g_bQoSConfigChanged = 1;
    return 0;
}

uint32_t get_state(Key k, CoreAdapter *rec, char *value, uint32_t is_vport)
{
    if (rec == nullptr)
        return 0;
    uint32_t state = k == Key::Enable ? rec->QoSSettingEnable : rec->QoSSettingLock;
    char key[256];
    if (!build_key(k, rec, is_vport, key, sizeof(key)))
        return state;
    const char *path = WEXOGetAliasFileName();
    FILE *file = WEXOOpenPreferenceFile(path, 1);
    if (file == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to open preference file (%s).\n", path);
        return state;
    }
    char text[CORE_PREF_VALUE_SIZE] = {0};
    uint32_t found = WEXOPrefGetProperty(file, key, text);
    PrefClosePreferenceFile(file);
    if (found != 0)
        return state;
    if (value != nullptr)
        core_copy(value, 16, text);
    return strcasecmp(text, "true") == 0 ? 1 : 0;
}

} // namespace

ZC_EXPORT uint32_t SetQoSEnableState(CoreAdapter *rec, const char *value, uint32_t is_vport)
{
    return set_state(Key::Enable, rec, value, is_vport);
}

ZC_EXPORT uint32_t SetQoSLockState(CoreAdapter *rec, const char *value, uint32_t is_vport)
{
    return set_state(Key::Lock, rec, value, is_vport);
}

ZC_EXPORT uint32_t GetQoSEnableState(CoreAdapter *rec, char *value, uint32_t is_vport)
{
    return get_state(Key::Enable, rec, value, is_vport);
}

ZC_EXPORT uint32_t GetQoSLockState(CoreAdapter *rec, char *value, uint32_t is_vport)
{
    return get_state(Key::Lock, rec, value, is_vport);
}
