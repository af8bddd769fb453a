// The daemon's session with the management library: load and unload, the
// registry of managed hosts, the remote-host list and the persisted hosts
// file, and the host and system information of the registered hosts.
#include "prvdr.h"
#include "prvdr_list.h"
#include "xmlfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcm/seams.h>

namespace {

constexpr const char *kPersistFile = "/opt/Quindora/KRBN_FC_OMIProvider/KRBN_FC_OMIProviderPersist.dat";

pthread_mutex_t g_loadLock = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

// Read and written only under the tree lock: shared to read, exclusive to change.
bool g_libraryLoaded = false;
uint32_t LocalHostHandle = 0;
RemoteHostEntry *g_remoteHead = nullptr;
RemoteHostEntry *g_remoteTail = nullptr;

// Both session mutexes in their order, released in reverse.
class SessionLocks {
public:
    SessionLocks()
    {
        KRBN_FC_PRVDR_Lock(&g_loadLock);
        KRBN_FC_PRVDR_Lock(&g_lock);
    }
    ~SessionLocks()
    {
        KRBN_FC_PRVDR_Unlock(&g_lock);
        KRBN_FC_PRVDR_Unlock(&g_loadLock);
    }
    SessionLocks(const SessionLocks &) = delete;
    SessionLocks &operator=(const SessionLocks &) = delete;
};

template <size_t N>
void copyText(char (&dest)[N], const char *src, size_t limit)
{
    memset(dest, 0, N);
    if (src == nullptr)
        return;
    size_t n = strnlen(src, limit < N - 1 ? limit : N - 1);
    memcpy(dest, src, n);
}

// The handles of the host list: remote entries in order, the local host last.
uint32_t collectHosts(uint32_t *count, uint32_t **handles)
{
    uint32_t n = 0;
    for (const RemoteHostEntry *e = g_remoteHead; e != nullptr; e = e->pNext)
        n++;
    uint32_t *array = static_cast<uint32_t *>(calloc(n + 1, sizeof(uint32_t)));
    if (array == nullptr) {
        *handles = nullptr;
        return 0;
    }
    uint32_t i = 0;
    for (const RemoteHostEntry *e = g_remoteHead; e != nullptr; e = e->pNext)
        array[i++] = e->HostHandle;
    array[i] = LocalHostHandle;
    *handles = array;
    *count = n + 1;
    return 0;
}

void storeSystemInfo(HostSystemInfo &to, const ZeltaSystemInfo &from)
{
    memset(&to, 0, sizeof to);
    to.isAdmin = static_cast<uint8_t>(from.Version);
    to.OperatingSystem = from.OperatingSystem;
    to.Architecture = from.Architecture;
    // The version words and what follows them, in the record's order.
    const uint8_t *raw = from.Raw;
    memcpy(to.VersionWord, raw, sizeof to.VersionWord);
    memcpy(&to.ServicePackMajor, raw + 16, 2);
    memcpy(&to.ServicePackMinor, raw + 18, 2);
    memcpy(&to.SuiteMask, raw + 20, 2);
    to.ProductType = raw[22];
    memcpy(&to.Reserved, raw + 24, 4);
}

// Two ports of the same WWPN and WWNN (a faulty description or firmware)
// are one port to every call that finds a port by its names: the tree just
// built is searched for them, and each pair is logged.
void logPortsSharingNames(const char *func)
{
    struct Seen {
        const AdapterEntry *adapter;
        const ZeltaDevice *device;
        PrvdrPortNames names;
    };
    std::vector<Seen> seen;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    if (root == nullptr)
        return;
    prvdr_list::forEachFcEntry(root, [&](AdapterEntry *a, ProtocolEntry *e) {
        const Seen now = {a, &e->ZeltaDevice, PrvdrPortNamesOf(e)};
        for (const Seen &before : seen) {
            if (!PrvdrSameNames(before.names, now.names))
                continue;
            char wwpn[32], wwnn[32];
            PrvdrXmlPortNameText(now.names.wwpn, wwpn, sizeof wwpn);
            PrvdrXmlPortNameText(now.names.wwnn, wwnn, sizeof wwnn);
            LogWrite(KRBN_LOG_ERROR,
                     "%s() <%d>: the ports of driver instances %u (adapter '%.32s') and %u (adapter "
                     "'%.32s') have the same WWPN %s and WWNN %s: they are taken for one port",
                     func, __LINE__, before.device->Instance, before.adapter->SerialNumber, now.device->Instance,
                     a->SerialNumber, wwpn, wwnn);
            break;
        }
        seen.push_back(now);
        return true;
    });
}

KRBN_FC_PRVDR_STATUS load()
{
    KrbnFcTreeWriteGuard tree;
    SessionLocks locks;
    if (g_libraryLoaded)
        return 0;
    HostRegistry::instance();
    PrvdrForgetHandedOutHandles();

    ZELTA_COMInitByAnotherModule();
    ZeltaStatus st = ZELTA_Initialize(IsLogEnabled() ? 31 : 0, nullptr);
    if (st != 0) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: ZELTA_Initialize failed with status %d !!!", __func__, __LINE__,
                 static_cast<int>(st));
        return st;
    }
    ZELTA_SetToolID(13);
    ZELTA_SetToolVersion(2, 0, 10, 0);

    HostConnectRecord local;
    memset(&local, 0, sizeof local);
    copyText(local.HostName, "localhost", 63);
    local.isLocal = 1;
    local.isPersisted = 0;
    local.useLocalLibrary = 1;
    st = KRBN_FC_PRVDR_ConnectHost(&local, &LocalHostHandle);
    if (st != 0) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: KRBN_FC_PRVDR_ConnectHost failed with status %d", __func__, __LINE__,
                 static_cast<int>(st));
        return st;
    }

    uint32_t count = 0;
    PersistHostRecord **records = RetrievePersistHost(&count);
    if (records != nullptr) {
        for (uint32_t i = 0; i < count; i++) {
            HostConnectRecord rec;
            memset(&rec, 0, sizeof rec);
            copyText(rec.HostName, records[i]->HostName, 63);
            copyText(rec.UserName, records[i]->UserName, 127);
            copyText(rec.Password, records[i]->Password, 127);
            rec.isLocal = 0;
            rec.isPersisted = 1;
            rec.useLocalLibrary = 0;
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: persisted host '%s', user '%s'", __func__, __LINE__, rec.HostName,
                     rec.UserName);
            uint32_t handle = 0;
            st = KRBN_FC_PRVDR_ConnectHost(&rec, &handle);
            memset(rec.Password, 0, sizeof rec.Password);
            if (st == 0)
                AddToRemoteHostsList(handle, rec.HostName);
            else
                LogWrite(KRBN_LOG_ERROR, "%s() <%d>: KRBN_FC_PRVDR_ConnectHost failed with status %d", __func__,
                         __LINE__, static_cast<int>(st));
        }
        for (uint32_t i = 0; i < count; i++)
            free(records[i]);
        free(records);
    }
    logPortsSharingNames(__func__);
    g_libraryLoaded = true;
    return 0;
}

KRBN_FC_PRVDR_STATUS unload()
{
    KrbnFcTreeWriteGuard tree;
    SessionLocks locks;
    uint32_t count = 0;
    uint32_t *handles = nullptr;
    collectHosts(&count, &handles);
    if (handles != nullptr) {
        for (uint32_t i = 0; i < count; i++) {
            KRBN_FC_PRVDR_DisconnectHost(&handles[i]);
            // All but the last are remote entries, the last the local host.
            if (i + 1 < count)
                RemoveFromRemoteHostsList(handles[i]);
        }
        free(handles);
    }
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: uninitialize library", __func__, __LINE__);
    if (g_libraryLoaded) {
        ZeltaStatus st = ZELTA_Uninitialize();
        if (st != 0) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: ZELTA_Uninitialize failed with status %d !!!", __func__, __LINE__,
                     static_cast<int>(st));
            return st;
        }
    }
    g_libraryLoaded = false;
    PrvdrForgetHandedOutHandles();
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Host registry.

HostRegistry &HostRegistry::current()
{
    static HostRegistry registry;
    return registry;
}

HostRegistry &HostRegistry::instance()
{
    HostRegistry &r = current();
    r.clear();
    return r;
}

HostRegistry::~HostRegistry()
{
    clear();
}

int HostRegistry::addHost(uint32_t handle, HostObject *object)
{
    if (object == nullptr)
        return 1;
    auto it = m_hosts.find(handle);
    if (it != m_hosts.end()) {
        // Registering the stored object again keeps it.
        if (it->second != object)
            free(it->second);
        it->second = object;
        return 0;
    }
    m_hosts.emplace(handle, object);
    return 0;
}

int HostRegistry::findHost(uint32_t handle, HostObject **object) const
{
    auto it = m_hosts.find(handle);
    if (it == m_hosts.end())
        return 1;
    if (object != nullptr)
        *object = it->second;
    return 0;
}

int HostRegistry::removeHost(uint32_t handle)
{
    auto it = m_hosts.find(handle);
    if (it != m_hosts.end()) {
        free(it->second);
        m_hosts.erase(it);
    }
    return 0;
}

size_t HostRegistry::size() const
{
    return m_hosts.size();
}

void HostRegistry::clear()
{
    for (auto &entry : m_hosts)
        free(entry.second);
    m_hosts.clear();
}

// ---------------------------------------------------------------------------
// Load, unload, refresh.

KrbnFcStatus KRBN_FC_PRVDR_LoadZeltaLibrary(bool loadIt)
{
    PRVDR_ENTER();
    KRBN_FC_PRVDR_STATUS st = loadIt ? load() : unload();
    PRVDR_EXIT();
    return st;
}

bool KRBN_FC_PRVDR_IsLibraryLoaded(void)
{
    KrbnFcTreeReadGuard tree;
    return g_libraryLoaded;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_RefreshData(void)
{
    PRVDR_ENTER();
    KrbnFcTreeWriteGuard tree;
    // A failed refresh keeps the adapter list the library had.
    ZeltaStatus st = 0;
    st = ZELTA_RefreshData();
    if (st != 0)
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: ZELTA_RefreshData failed with status %d", __func__, __LINE__,
                 static_cast<int>(st));
    else
        logPortsSharingNames(__func__);
    PRVDR_EXIT();
    return st;
}

// ---------------------------------------------------------------------------
// Hosts.

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ConnectHost(const HostConnectRecord *record, uint32_t *handle)
{
    PRVDR_ENTER();
    KrbnFcTreeWriteGuard tree;
    if (handle == nullptr || record == nullptr) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Exit, Null hostID parameter", __func__, __LINE__);
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    *handle = 0;
    HostObject *object = static_cast<HostObject *>(calloc(1, sizeof(HostObject)));
    if (object == nullptr) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Failed to alloc memory", __func__, __LINE__);
        return KRBN_FC_PRVDR_NO_MEMORY;
    }
    if (record->isLocal == 0 || record->useLocalLibrary == 0) {
        free(object);
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: No Connection, Free up Mem for Host Object", __func__, __LINE__);
        PRVDR_EXIT();
        return 0;
    }

    ZeltaHostInfo info;
    memset(&info, 0, sizeof info);
    info.Version = 1;
    if (ZELTA_GetHostInfo(&info) != 0) {
        free(object);
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Exit, Unable to connect to local Host", __func__, __LINE__);
        return KRBN_FC_PRVDR_FAILURE;
    }
    HostRegistry &registry = HostRegistry::current();
    HostObject *known = nullptr;
    if (registry.findHost(info.HostID, &known) == 0 && known != nullptr) {
        free(object);
        object = known;
    }
    object->HostInfo = info;
    object->HostHandle = info.HostID;
    object->HostInfoValid = 1;
    *handle = info.HostID;

    ZeltaSystemInfo system;
    memset(&system, 0, sizeof system);
    if (ZELTA_GetSystemInfo(&system) == 0) {
        storeSystemInfo(object->SystemInfo, system);
        object->SystemInfoValid = 1;
    } else {
        // The host stays usable; only its system information is missing.
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Exit, Unable to connect to local Host", __func__, __LINE__);
    }
    registry.addHost(object->HostHandle, object);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Handles loaded", __func__, __LINE__);
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DisconnectHost(const uint32_t *handle)
{
    PRVDR_ENTER();
    KrbnFcTreeWriteGuard tree;
    if (handle != nullptr && HostRegistry::current().findHost(*handle, nullptr) == 0)
        HostRegistry::current().removeHost(*handle);
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetHosts(uint32_t *count, uint32_t **handles)
{
    PRVDR_ENTER();
    if (count == nullptr || handles == nullptr)
        return KRBN_FC_PRVDR_FAILURE;
    for (int attempt = 0; attempt < 2; attempt++) {
        {
            KrbnFcTreeReadGuard tree;
            if (g_libraryLoaded) {
                uint32_t st = collectHosts(count, handles);
                PRVDR_EXIT();
                return st;
            }
        }
        if (attempt == 0 && KRBN_FC_PRVDR_LoadZeltaLibrary(true) != 0)
            break;
    }
    PRVDR_EXIT();
    return KRBN_FC_PRVDR_FAILURE;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetHostInfoFromHostHandle(uint32_t handle, ZeltaHostInfo *info)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    HostObject *object = nullptr;
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_FAILURE;
    if (info != nullptr && HostRegistry::current().findHost(handle, &object) == 0 && object->HostInfoValid == 1) {
        *info = object->HostInfo;
        st = 0;
    }
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetHostInfo(uint32_t handle, ZeltaHostInfo *info)
{
    PRVDR_ENTER();
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_GetHostInfoFromHostHandle(handle, info);
    if (st != 0) {
        LogWrite(KRBN_LOG_ERROR, "KRBN_FC_PRVDR_GetHostInfoFromHostHandle failed withs status %d", static_cast<int>(st));
        return st;
    }
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: HostVersion = %s", __func__, __LINE__, info->OSVersion);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: HostName = %s, HostID = %u", __func__, __LINE__, info->HostName,
             info->HostID);
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetSystemInfoFromHostHandle(uint32_t handle, ZeltaSystemInfo *info)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    HostObject *object = nullptr;
    if (info == nullptr || HostRegistry::current().findHost(handle, &object) != 0 || object->SystemInfoValid != 1) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_FAILURE;
    }
    const HostSystemInfo &s = object->SystemInfo;
    info->Version = s.isAdmin;
    info->OperatingSystem = s.OperatingSystem;
    info->Architecture = s.Architecture;
    memcpy(info->Raw, s.VersionWord, 3 * sizeof(uint32_t));
    if (s.OperatingSystem == 0) {
        memcpy(info->Raw + 12, &s.VersionWord[3], 4);
        memcpy(info->Raw + 16, &s.ServicePackMajor, 2);
        memcpy(info->Raw + 18, &s.ServicePackMinor, 2);
        memcpy(info->Raw + 20, &s.SuiteMask, 2);
        info->Raw[22] = s.ProductType;
    }
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetSystemInfo(uint32_t handle, ZeltaSystemInfo *info)
{
    PRVDR_ENTER();
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_GetSystemInfoFromHostHandle(handle, info);
    if (st != 0) {
        LogWrite(KRBN_LOG_ERROR, "KRBN_FC_PRVDR_GetSystemInfoFromHostHandle failed withs status %d",
                 static_cast<int>(st));
        return st;
    }
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Architecture = %u, isAdmin = %u, OperatingSystem = %u", __func__, __LINE__,
             info->Architecture, static_cast<unsigned>(info->Version & 0xFF), info->OperatingSystem);
    PRVDR_EXIT();
    return 0;
}

uint32_t KRBN_FC_PRVDR_GetHostHandle(const char *address)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    uint32_t handle = 0;
    if (address != nullptr)
        for (const RemoteHostEntry *e = g_remoteHead; e != nullptr; e = e->pNext)
            if (strcmp(e->HostIP, address) == 0) {
                handle = e->HostHandle;
                break;
            }
    PRVDR_EXIT();
    return handle;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetHostIP(uint32_t handle, char *address)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    if (address == nullptr)
        return KRBN_FC_PRVDR_FAILURE;
    const char *text = nullptr;
    if (g_libraryLoaded && handle == LocalHostHandle)
        text = "127.0.0.1";
    else
        for (const RemoteHostEntry *e = g_remoteHead; e != nullptr && text == nullptr; e = e->pNext)
            if (e->HostHandle == handle)
                text = e->HostIP;
    if (text == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_FAILURE;
    }
    size_t n = strnlen(text, 63);
    memcpy(address, text, n);
    address[n] = '\0';
    PRVDR_EXIT();
    return 0;
}

// ---------------------------------------------------------------------------
// Remote-host list.

uint32_t AddToRemoteHostsList(uint32_t handle, const char *address)
{
    KrbnFcTreeWriteGuard tree;
    RemoteHostEntry *e = static_cast<RemoteHostEntry *>(calloc(1, sizeof(RemoteHostEntry)));
    if (e == nullptr)
        return 0;
    e->HostHandle = handle;
    copyText(e->HostIP, address, 1023);
    if (g_remoteTail == nullptr)
        g_remoteHead = e;
    else
        g_remoteTail->pNext = e;
    g_remoteTail = e;
    return 0;
}

uint32_t RemoveFromRemoteHostsList(uint32_t handle)
{
    KrbnFcTreeWriteGuard tree;
    RemoteHostEntry *prev = nullptr;
    for (RemoteHostEntry *e = g_remoteHead; e != nullptr; prev = e, e = e->pNext) {
        if (e->HostHandle != handle)
            continue;
        if (prev == nullptr)
            g_remoteHead = e->pNext;
        else
            prev->pNext = e->pNext;
        if (g_remoteTail == e)
            g_remoteTail = prev;
        free(e);
        return 0;
    }
    return KRBN_FC_PRVDR_FAILURE;
}

// ---------------------------------------------------------------------------
// Persisted hosts file.

namespace {

// Opens the file for appending and reading, created owner-only when missing.
FILE *openPersistFile()
{
    std::string path = fcm::path(kPersistFile);
    int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, "a+");
    if (f == nullptr)
        close(fd);
    return f;
}

bool endsField(char c)
{
    return c == '\n' || c == '\r' || c == ' ' || c == '\t';
}

} // namespace

PersistHostRecord **RetrievePersistHost(uint32_t *count)
{
    PRVDR_ENTER();
    FILE *f = openPersistFile();
    if (f == nullptr) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Failed to open the file - KRBN_FC_OMIProviderPersist.dat !!!", __func__,
                 __LINE__);
        return nullptr;
    }
    rewind(f);
    uint32_t lines = 0;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0)
        for (size_t i = 0; i < got; i++)
            if (buf[i] == '\n')
                lines++;
    fclose(f);

    PersistHostRecord **records = static_cast<PersistHostRecord **>(calloc(lines > 0 ? lines : 1, sizeof(void *)));
    if (records == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < lines; i++) {
        records[i] = static_cast<PersistHostRecord *>(calloc(1, sizeof(PersistHostRecord)));
        if (records[i] == nullptr) {
            for (uint32_t j = 0; j < i; j++)
                free(records[j]);
            free(records);
            return nullptr;
        }
    }
    if (count != nullptr)
        *count = lines;
    PRVDR_EXIT();
    return records;
}

uint32_t PersistHost(void)
{
    PRVDR_ENTER();
    FILE *f = openPersistFile();
    if (f == nullptr) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Failed to open the file - Linux OS: KRBN_FC_OMIProviderPersist.dat !!!",
                 __func__, __LINE__);
        return KRBN_FC_PRVDR_FAILURE;
    }
    fclose(f);
    PRVDR_EXIT();
    return 0;
}

size_t DeleteLine(char *text, size_t length, const char *hostName)
{
    if (text == nullptr || hostName == nullptr)
        return length;
    const size_t n = strlen(hostName);
    if (n == 0)
        return length;
    // The host's line is the one whose first field is the name.
    for (size_t start = 0; start < length;) {
        size_t end = start;
        while (end < length && text[end] != '\n')
            end++;
        const size_t lineEnd = end < length ? end + 1 : length;
        if (end - start >= n && memcmp(text + start, hostName, n) == 0 &&
            (start + n == end || endsField(text[start + n]))) {
            memmove(text + start, text + lineEnd, length - lineEnd);
            return length - (lineEnd - start);
        }
        start = lineEnd;
    }
    return length;
}

uint32_t RemovePersistedHost(const char *hostName)
{
    PRVDR_ENTER();
    const std::string path = fcm::path(kPersistFile);
    struct stat st;
    if (hostName == nullptr || stat(path.c_str(), &st) != 0)
        return KRBN_FC_PRVDR_FAILURE;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return KRBN_FC_PRVDR_FAILURE;
    const size_t size = static_cast<size_t>(st.st_size);
    char *text = static_cast<char *>(malloc(size > 0 ? size : 1));
    if (text == nullptr) {
        fclose(f);
        return KRBN_FC_PRVDR_FAILURE;
    }
    const size_t got = fread(text, 1, size, f);
    fclose(f);
    if (got != size) {
        free(text);
        return KRBN_FC_PRVDR_FAILURE;
    }
    const size_t kept = DeleteLine(text, size, hostName);
    if (kept == size) {
        free(text);
        PRVDR_EXIT();
        return 0;
    }

    // A temporary beside the file, renamed over it, so a failure leaves the old file whole.
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(&tmp[0]);
    if (fd < 0) {
        free(text);
        return KRBN_FC_PRVDR_FAILURE;
    }
    bool ok = fchmod(fd, 0600) == 0;
    for (size_t done = 0; ok && done < kept;) {
        ssize_t w = write(fd, text + done, kept - done);
        if (w < 0 && errno == EINTR)
            continue;
        ok = w > 0;
        if (ok)
            done += static_cast<size_t>(w);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    free(text);
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return KRBN_FC_PRVDR_FAILURE;
    }
    PRVDR_EXIT();
    return 0;
}
