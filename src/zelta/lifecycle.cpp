// The library lifecycle: initialize, refresh and uninitialize, which
// rebuild the device database and the adapter tree under the library
// lock; the tool identity; the backup tree; the installation directory.
#include <string.h>
#include <unistd.h>

#include <string>

#include "../inventory/inventory.h"
#include "read_scope.h"
#include "zelta.h"

AdapterEntryList *gpAdapterList = nullptr;
AdapterEntryList *gpBackupAdapterList = nullptr;
char gpInstallationPath[ZELTA_PATH_TEXT];
char gAccessLibraryPath[ZELTA_PATH_TEXT];

void zelta_InstallationDirOf(const char *file, char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    out[0] = '\0';
    std::string dir;
    std::string name = file != nullptr ? file : "";
    if (name.find('/') != std::string::npos) {
        size_t lib64 = name.find("/lib64");
        dir = lib64 != std::string::npos ? name.substr(0, lib64) : name.substr(0, name.rfind('/'));
    } else {
        char cwd[ZELTA_PATH_TEXT];
        if (getcwd(cwd, sizeof(cwd)) != nullptr)
            dir = cwd;
    }
    core_copy(out, size - 1, dir.c_str());
    ZLOG_D("module is located at %s", out);
    strcat(out, "/");
}

ZC_EXPORT void GetInstallationPath(void)
{
    char file[ZELTA_PATH_TEXT];
    zelta_AccessLibraryFile(file, sizeof(file));
    ZLOG_D("module %s is loaded", file);
    memset(gpInstallationPath, 0, sizeof(gpInstallationPath));
    memset(gAccessLibraryPath, 0, sizeof(gAccessLibraryPath));
    core_copy(gAccessLibraryPath, sizeof(gAccessLibraryPath), file);
    zelta_InstallationDirOf(file, gpInstallationPath, sizeof(gpInstallationPath));
}

ZC_EXPORT uint32_t CheckFCStructureSizes(void) { return 0; }

ZC_EXPORT uint32_t CheckStructureSizes(void)
{
    uint32_t rc = CheckFCStructureSizes();
    if (rc != 0)
        ZLOG_D("CheckStructureSizes(): CheckFCStructureSizes() failed");
    return rc;
}

ZC_EXPORT ZeltaStatus ZELTA_Initialize(int32_t traceLevel, const char *installDir)
{
    ZeltaProfile p("ZELTA_Initialize");
    // The caller's directory is kept before anything of ours is reset: a
    // refresh hands in the stored path itself.
    char given[ZELTA_PATH_TEXT] = {0};
    if (installDir != nullptr)
        core_copy(given, sizeof(given), installDir);
    // Goes on without the lock when it cannot be had; releases only a
    // lock this call took.
    ZeltaLockGuard lock(getZELTAMutexID());

    zelta_ApplyTraceLevel(traceLevel);

    GetInstallationPath();
    WEXOSetInstallationDir(gpInstallationPath, (uint32_t)strlen(gpInstallationPath));
    WEXOSetReferenceFile();

    ZLOG_D("Before checkAndInstallHBAConfFile()");
    checkAndInstallHBAConfFile();
    ZLOG_D("After checkAndInstallHBAConfFile()");

    OSSInitialize(0, nullptr);

    if (installDir != nullptr) {
        WEXOSetInstallationDir(given, (uint32_t)strlen(given));
        core_copy(gpInstallationPath, sizeof(gpInstallationPath), given);
        WEXOSetReferenceFile();
    }

    ZeltaStatus rc = CheckStructureSizes();
    if (rc != 0) {
        ZLOG_D("ZELTA_Initialize(): CheckStructureSizes() failed");
        return rc;
    }

    ZLOG_D("Before core_FreeAdapterList() call");
    core_FreeAdapterList(gpAdapterList);
    gpAdapterList = nullptr;
    ZLOG_D("After core_FreeAdapterList() call");

    ZLOG_D("Before WEXOReinitializeDevices()");
    WEXOReinitializeDevices();
    ZLOG_D("After WEXOReinitializeDevices()");

    CoreHandlePortStateChange();
    OSSInitCriticalSection();

    ZLOG_D("Before core_CreateAdapterEntryList() call");
    gpAdapterList = core_CreateAdapterEntryList();
    ZLOG_D("After core_CreateAdapterEntryList() call");
    BuildAdapterInfoForFC(gpAdapterList);
    ZLOG_D("After BuildAdapterInfoForFC()");

    guConfigChanged = 0;

    if (gpAdapterList != nullptr) {
        ZLOG_D("Iterating through gpAdapterList");
        zelta_DumpAdapterTree(gpAdapterList);
    }

    lock.release();
    ZLOG_D("returning ZELTA_SUCCESS");
    return rc;
}

ZC_EXPORT ZeltaStatus ZELTA_Uninitialize(void)
{
    ZeltaProfile p("ZELTA_Uninitialize");
    ZeltaLockGuard lock(getZELTAMutexID());
    ProfilerEnterFunction("OSSDeleteCriticalSection()");
    OSSDeleteCriticalSection();
    ProfilerExitFunction("OSSDeleteCriticalSection()");
    ZLOG_D("Before RemoveAllDevicesFromDeviceList() call");
    RemoveAllDevicesFromDeviceList();
    FreeMyDeviceList(0);
    ZLOG_D("After RemoveAllDevicesFromDeviceList() call");
    core_FreeAdapterList(gpAdapterList);
    gpAdapterList = nullptr;
    return ZELTA_SUCCESS;
}

ZC_EXPORT ZeltaStatus ZELTA_RefreshData(void)
{
    ZeltaProfile p("ZELTA_RefreshData");
    ZeltaLockGuard lock(getZELTAMutexID());
    guInRefreshData = 1;
    // The tree the callers have is kept aside until the new one is whole.
    AdapterEntryList *kept = gpAdapterList;
    gpAdapterList = nullptr;
    ZELTA_Uninitialize();
    ZELTA_Initialize(gTraceLevel, gpInstallationPath);
    ZeltaStatus rc = ZELTA_SUCCESS;
    const uint32_t discovery = CoreGetDiscoveryStatus();
    const uint32_t hbaLibrary = OSSGetHBALibraryStatus();
    if (discovery != 0 || hbaLibrary != 0) {
        // A port the driver did not answer for is not gone: the tree keeps
        // it, reached through the live device where there is one.
        if (discovery != 0)
            ZLOG_E("ZELTA_RefreshData(): the driver did not answer for every port (0x%x), the adapter list is kept",
                   discovery);
        else
            ZLOG_E("ZELTA_RefreshData(): the access library failed to load in the HBA API library (%u), the adapter list is kept",
                   hbaLibrary);
        if (kept != nullptr) {
            core_FreeAdapterList(gpAdapterList);
            gpAdapterList = kept;
            kept = nullptr;
            zelta_RebindAdapterTree(gpAdapterList);
        }
        rc = ZELTA_ERR_SYNC;
    }
    core_FreeAdapterList(kept);
    guInRefreshData = 0;
    guConfigChanged = 0;
    return rc;
}

ZC_EXPORT ZeltaStatus ZELTA_SetToolID(int32_t toolId)
{
    ZeltaProfile p("ZELTA_SetToolID");
    CoreSetToolId((uint32_t)toolId & 0xFF);
    ZLOG_D("Got ToolID=0x%X, set g_AuxToolId=0x%X", (unsigned)toolId, (unsigned)CoreGetToolId());
    ZLOG_D("returning ZELTA_SUCCESS");
    return ZELTA_SUCCESS;
}

ZC_EXPORT ZeltaStatus ZELTA_SetToolVersion(int32_t v1, int32_t v2, int32_t v3, int32_t v4)
{
    ZeltaProfile p("ZELTA_SetToolVersion");
    CoreSetToolVersion((uint32_t)v1 & 0xFF, (uint32_t)v2 & 0xFF, (uint32_t)v3 & 0xFF, (uint32_t)v4 & 0xFF);
    return ZELTA_SUCCESS;
}

ZC_EXPORT void ZELTA_OpenReadScope(void) { core_read_scope_begin(); }

ZC_EXPORT void ZELTA_CloseReadScope(void) { core_read_scope_end(); }

ZC_EXPORT AdapterEntryList *ZELTA_GetAdapterList(void)
{
    ZeltaProfile p("ZELTA_GetAdapterList");
    return gpAdapterList;
}

ZC_EXPORT uint32_t ZELTA_GetAdapterCount(void)
{
    ZeltaProfile p("ZELTA_GetAdapterCount");
    return gpAdapterList != nullptr ? gpAdapterList->Count : 0;
}

ZC_EXPORT ZeltaStatus ZELTA_UpdateBackupAdapterList(void)
{
    ZeltaProfile p("ZELTA_UpdateBackupAdapterList");
    ZeltaLockGuard lock(getZELTAMutexID());
    core_FreeAdapterList(gpBackupAdapterList);
    gpBackupAdapterList = nullptr;
    WEXOReinitializeDevices();
    CoreHandlePortStateChange();
    gpBackupAdapterList = core_CreateAdapterEntryList();
    BuildAdapterInfoForFC(gpBackupAdapterList);
    zelta_DumpAdapterTree(gpBackupAdapterList);
    return ZELTA_SUCCESS;
}

ZC_EXPORT ZeltaStatus ZELTA_SwapBackupToMainAdapterList(void)
{
    ZeltaProfile p("ZELTA_SwapBackupToMainAdapterList");
    core_FreeAdapterList(gpAdapterList);
    gpAdapterList = gpBackupAdapterList;
    gpBackupAdapterList = nullptr;
    return ZELTA_SUCCESS;
}
