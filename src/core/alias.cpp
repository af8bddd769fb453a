// Adapter and port aliases: keys of the global alias file, a copy of
// which is kept as the local alias file in the installation directory.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <fcm/files.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "core.h"

static void alias_key(const CoreDevice *dev, uint32_t port, char *key, size_t size)
{
    if (port == 0) {
        char serial[32] = {0};
        GetAdapterSerialNo(dev, serial);
        serial[31] = '\0';
        snprintf(key, size, "host.%s.hba.alias", serial);
        return;
    }
    const uint8_t *n = dev->DeviceNodeProperty.WWNN;
    const uint8_t *p = dev->DevicePortProperty.WWPN;
    snprintf(key, size,
             "adapter.wwnn.%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X.wwpn.%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X.name",
             n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

ZC_EXPORT uint32_t GetAdapterAlias(const CoreDevice *dev, char *out, uint32_t port)
{
    if (out == nullptr || dev == nullptr)
        return 0;
    const char *file = WEXOGetGlobalAliasFileName();
    if (isFileExists(file) == 0)
        file = WEXOGetAliasFileName();
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterAlias: Use preference file (%s)", file);
    FILE *f = WEXOOpenPreferenceFile(file, 1);
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to open preference file (%s).\n", WEXOGetAliasFileName());
        return 1;
    }
    char key[256];
    alias_key(dev, port, key, sizeof(key));
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterAlias: Alias key = %s)", key);
    const char *v = PrefGetProperty(f, key);
    uint32_t len = v != nullptr ? (uint32_t)strlen(v) : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterAlias: Alias len = %d", len);
    if (v != nullptr && len < 257)
        memcpy(out, v, len + 1);
    PrefClosePreferenceFile(f);
    return len;
}

// Copies the global alias file over the local one with its permission
// bits and times, through a new file beside the local one renamed into
// place; a regular local file keeps its owner and group.
static int copy_alias_file(const char *from, const char *to)
{
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    struct stat st;
    if (fstat(in, &st) != 0) {
        close(in);
        return -1;
    }
    std::string tmp;
    int out = fcm::create_file_beside(to, &tmp);
    if (out < 0) {
        close(in);
        return -1;
    }
    struct stat old;
    bool ok = lstat(to, &old) != 0 || !S_ISREG(old.st_mode) || fcm::keep_owner(out, old);
    char buf[8192];
    while (ok) {
        ssize_t n = read(in, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = fcm::write_all(out, std::string(buf, (size_t)n));
    }
    close(in);
    ok = ok && fchmod(out, st.st_mode & 07777) == 0;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && futimens(out, times) == 0;
    ok = close(out) == 0 && ok;
    if (!ok || rename(tmp.c_str(), to) != 0) {
        unlink(tmp.c_str());
        return -1;
    }
    return 0;
}

ZC_EXPORT uint32_t SetAdapterAlias(const CoreDevice *dev, const char *alias, uint32_t port)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAdapterAlias: enter with Alias Type=%ld.", (long)port);
    if (dev == nullptr)
        return 8;
    char key[256];
    alias_key(dev, port, key, sizeof(key));
    const char *global = WEXOGetGlobalAliasFileName();
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAdapterAlias: Updating global alias file %s with prefKey=%s and value=%s", global,
                   key, alias ? alias : "");
    uint32_t rc = alias != nullptr ? WEXOPrefSetProperty(global, key, alias, 1) : 1;
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAdapterAlias: WEXOPrefSetProperty() returned %d", rc);
    const char *model = dev->DeviceNodeProperty.Model;
    if (rc != 0) {
        if (port != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "Failed to update HBA Port alias (HBA ID %d-%s)!", dev->DeviceInstance, model);
            return 253;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "Failed to update HBA Alias (HBA ID %d-%s)!", dev->DeviceInstance, model);
        return 251;
    }
    if (port != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "HBA Port Alias successfully updated (HBA ID %d-%s)", dev->DeviceInstance, model);
    else
        WEXOLogMessage(CORE_MSG_DEBUG, "HBA Alias successfully updated (HBA ID %d-%s)", dev->DeviceInstance, model);
    const char *local = WEXOGetAliasFileName();
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAdapterAlias: Updating local alias file %s with prefKey=%s and value=%s", local,
                   key, alias);
    copy_alias_file(global, local);
    return 0;
}

ZC_EXPORT uint32_t DisplayAdapterAlias(const CoreDevice *dev, uint32_t port)
{
    if (dev == nullptr) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, "Adapter not found!", 0, 1, 1);
        else
            tavpPrint("Adapter not found!");
        return 8;
    }
    if (bXmlOutPut != 0)
        return XML_EmitAliasInfo(dev, 1, port);
    char alias[512] = {0};
    GetAdapterAlias(dev, alias, port);
    bool have = alias[0] != '\0' && strcmp(alias, " ") != 0;
    const uint8_t *w = port != 0 ? dev->DevicePortProperty.WWPN : dev->DeviceNodeProperty.WWNN;
    char wwn[32];
    snprintf(wwn, sizeof(wwn), "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5], w[6],
             w[7]);
    std::string line;
    if (have)
        line = std::string(port != 0 ? "HBA port alias " : "HBA alias ") + wwn + " is " + alias;
    else
        line = std::string("HBA ") + wwn + (port != 0 ? " does not have a port alias." : " does not have an alias.");
    tavpPrint(line.c_str());
    return 0;
}
