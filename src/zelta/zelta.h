// Internal header of the management API layer: the library log and its
// trace level, the profiler and clock, the library lock, the CRC, the
// /etc/hba.conf registration and the library-wide flags.
#pragma once

#include <stdarg.h>
#include <stdint.h>
#include <sys/types.h>

#include <fcm/zastrel_ids.h>

#include "../core/core.h"
#include "../include/zelta_api.h"
#include "../FCHelper/fchelper.h"

// Message types of the library log.
#define ZLOG_INFO 1
#define ZLOG_WARNING 2
#define ZLOG_ERROR 3
#define ZLOG_DEBUG 100
#define ZLOG_PROFILE 200

// Trace level bits.
#define ZTRACE_INFO 0x01
#define ZTRACE_WARNING 0x02
#define ZTRACE_ERROR 0x04
#define ZTRACE_CORE_LOG 0x08

#define ZELTA_LOCK_WAIT_FOREVER 0xFFFFFFFFu

// Name the access library is registered under in /etc/hba.conf.
#define ZELTA_HBA_REGISTRATION_NAME ZASTREL_HBA_LIBRARY_NAME

extern "C" {

// Library-wide flags.
extern int32_t gTraceLevel;
extern uint32_t guInRefreshData;
extern uint32_t guConfigChanged;
extern uint32_t gFlashUpdateInProgress;

// Library log.
extern char messagesfile[512];
extern char oldmessagesfile[512];
const char *TranslateMessageTypeToString(int64_t type);
void InitializeLogMessageFile(void);
int32_t RenameLogFile(const char *current, const char *previous);
void OpenCoreMessagesFile(void);
uint32_t IsFileSizeWithinLimit(const char *path, int64_t limit);
char *zeltaGetTimeStamp(char *buf, size_t size);
char *MakeLogFormat(const char *file, int32_t line, const char *fmt);
uint32_t OSSLogMessage2(int32_t type, const char *text);
uint32_t WEXOOSSLogMessage(int32_t type, const char *text);
void LogMessage(int32_t type, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void LogError(const char *file, int32_t line, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void LogWarning(const char *file, int32_t line, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void LogInfo(const char *file, int32_t line, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void LogDebug(const char *file, int32_t line, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// Profiler and clock.
typedef struct xovTime {
    int64_t tv_sec;
    int64_t tv_nsec;
} xovTime;
void ProfilerEnterFunction(const char *name);
void ProfilerExitFunction(const char *name);
void ProfilerExitFunction2(const char *name, int32_t status);
void xovRTime(xovTime *t);
int64_t xovIncRTime(xovTime *t, int32_t ms);
uint32_t xovCompRTime(const xovTime *a, const xovTime *b);
int32_t xovMSDiffRTime(const xovTime *a, const xovTime *b);
int32_t xovmsleep(uint32_t ms);

// CRC-32.
extern uint32_t zelta_crc_table[256];
extern int32_t zelta_crc_table_computed;
void zelta_make_crc_table(void);
uint32_t zelta_update_crc(uint32_t crc, const uint8_t *buf, size_t len);
uint32_t zelta_crc(const uint8_t *buf, size_t len);
uint32_t crc32(uint32_t start, const uint8_t *buf, size_t len);

// Library lock.
typedef struct ZeltaLockInfo {
    int32_t SemId;
    uint32_t Held;
    uint64_t Owner;
} ZeltaLockInfo;
int32_t getZELTAMutexID(void);
int32_t zelta_CreateAccessMutex(const char *name, size_t len);
int32_t zelta_CreateAccessMutex2(uint32_t key);
int32_t zelta_InitccessMutex(int32_t id);
uint32_t zelta_LockAccessMutex(int32_t id, uint32_t timeout);
uint32_t zelta_UnlockAccessMutex(int32_t id);
uint32_t zelta_DestroyAccessMutex(int32_t id);
void zelta_freeAccessMutexMemory(void);
ZeltaLockInfo *zelta_getLockInfo(int32_t id);
uint32_t zelta_cnaLockAccessMutex(int32_t id, uint32_t timeout);
uint32_t zelta_cnaUnlockAccessMutex(int32_t id);
uint32_t zelta_cnaDestroyAccessMutex(int32_t id);

// /etc/hba.conf registration.
void checkAndInstallHBAConfFile(void);
const char *findlibxovnlx_adapter_provider(void);
uint32_t haslibxovnlxEntry(FILE *f);
void createHBAConfFile(const char *libpath, const char *mode);

// Configuration changes and alarms.
void FC_CorePollForAEN(void);
uint32_t FC_RegisterAlarmNotificationCallback(ZeltaAlarmCallback cb);
uint32_t FC_UnRegisterAlarmNotificationCallback(ZeltaAlarmCallback cb);
uint32_t FC_GenerateHostNotificationAlarm(uint32_t instance, uint32_t word, uint32_t status, void *data);

// Host and OS texts.
uint32_t LinuxGetDistributionType(char *buf, int64_t *size);
uint32_t GetOSNameUsingUname(char *buf, int64_t *size);

// IP address text conversion.
uint32_t cnaIPaddStrToUintWithProtType(const char *text, uint8_t *out, uint32_t version, uint32_t *type);
uint32_t ParseIPv4Text(const char *text, uint8_t *out);
uint32_t ParseIPv6Text(const char *text, uint32_t *code, uint8_t *out);
uint32_t get_tokens_cnt(const char *text, const char *delims);

// Fixed answers for the command-line core's console hooks.
uint32_t DummyUtilFunction(void);
uint32_t TAVP_GetEnterKeystroke(void);
uint32_t ProcessArg(...);
uint32_t ProcessHelpArg(...);

// Library lifecycle.
#define ZELTA_PATH_TEXT 256
extern AdapterEntryList *gpAdapterList;
extern AdapterEntryList *gpBackupAdapterList;
extern char gpInstallationPath[ZELTA_PATH_TEXT];
extern char gAccessLibraryPath[ZELTA_PATH_TEXT];
uint32_t CheckStructureSizes(void);
uint32_t CheckFCStructureSizes(void);
void GetInstallationPath(void);

// Adapter tree records.
AdapterEntryList *core_CreateAdapterEntryList(void);
PhyPortList *core_CreatePhyPortList(void);
ProtocolList *core_CreateProtocolList(void);
AdapterEntry *core_CreateAdapterEntry(void);
PhyPortEntry *core_CreatePhyPortEntry(void);
ProtocolEntry *core_CreateProtocol(void);
ProtocolEntry *core_CreateProtocolEntry(void);
uint32_t core_ZeroAdapterEntryListMem(AdapterEntryList *list);
uint32_t core_ZeroPhyPortListMem(PhyPortList *list);
uint32_t core_ZeroProtocolListMem(ProtocolList *list);
uint32_t core_ZeroPhyPortMem(PhyPortEntry *entry);
uint32_t core_ZeroAdapterEntryMem(AdapterEntry *entry);
uint32_t core_ZeroProtocolMem(ProtocolEntry *entry);
uint32_t core_FreeAdapterList(AdapterEntryList *root);
uint32_t core_FreePhyPortList(PhyPortList *list);
uint32_t core_FreeProtocolList(ProtocolList *list);
void FreeTargetList(ZeltaTargetList *list);
void FreeLunList(ZeltaLunList *list);

// Adapter tree building and the lookups it shares with the FC_ layer.
#define ZELTA_MULTIBOOT_TEXT 2048
extern char g_multibootVersion[ZELTA_MULTIBOOT_TEXT];
uint32_t BuildAdapterInfoForFC(AdapterEntryList *root);
AdapterEntry *FindAdapterEntryUsingSerialNo(AdapterEntryList *root, const char *serial);
CoreDevice *GetNLXDevice(const ZeltaDevice *device);
void CopyToZELTANLXDevice(const CoreDevice *src, ZeltaDevice *dst);
// Points every FC entry of a tree at the handle of its live device, or at
// no handle when the device database has no such port.
void zelta_RebindAdapterTree(AdapterEntryList *root);
void GetHBAOptionROMVersions(AdapterEntry *entry, const CoreDevice *dev);
uint32_t GetKZPType(const CoreDevice *dev);
uint32_t GetKZP4GbType(const CoreDevice *dev);
uint32_t GetKZP8GbType(const CoreDevice *dev);
uint32_t GetKZP4GbOrNewerType(const CoreDevice *dev);
uint32_t GetAdapterFunctionType(uint16_t device_id);
uint32_t GetPhyPortNumber(const CoreDevice *dev);
uint32_t GetHBAVPDData2(const CoreDevice *dev);
void PrintVPD(const uint8_t *vpd, uint32_t length);
void PrintVPDField(const uint8_t *field, const uint8_t *data, uint32_t length);

} // extern "C"

// The device record's fields of a tree copy, zeroed first: everything
// but the target list (left empty) and the MPI configuration cache.
void zelta_CopyDeviceFields(const CoreDevice *src, ZeltaDevice *dst);

// The tree dump of the debug log, adapter by adapter.
void zelta_DumpAdapterTree(const AdapterEntryList *root);

// The installation directory of an access library file name, with its
// trailing "/": the part before the first "/lib64", else before the last
// "/", else the current directory.
void zelta_InstallationDirOf(const char *file, char *out, size_t size);

#define ZLOG_E(...) LogError(__FILE__, __LINE__, __VA_ARGS__)
#define ZLOG_W(...) LogWarning(__FILE__, __LINE__, __VA_ARGS__)
#define ZLOG_I(...) LogInfo(__FILE__, __LINE__, __VA_ARGS__)
#define ZLOG_D(...) LogDebug(__FILE__, __LINE__, __VA_ARGS__)

// The pieces of initialize that this layer owns.

// Applies an initialize's trace level: stores it, starts the log file
// anew for bit 1 outside a refresh, hooks the core's log for bit 8; level
// 0 only quiets the command-line core.
void zelta_ApplyTraceLevel(int32_t level);
// A line of the management core's log (CoreLogMessage): true when the trace
// level sends the core's lines to the library log (bit 8), where it is
// written as the library's own lines are, by their level bits; false when
// the level leaves them on the console.
bool zelta_LogCoreLine(int32_t type, const char *text);

// The file that holds the access library, as the dynamic loader reports
// it; empty when it cannot tell.
void zelta_AccessLibraryFile(char *out, size_t size);

// The key name of the library lock; tests give each case a name of its
// own so that parallel cases do not share a semaphore set.
void zelta_SetMutexKeyName(const char *name);
const char *zelta_GetMutexKeyName(void);

// Holds the library lock for one scope, and releases only what it took.
class ZeltaLockGuard {
  public:
    explicit ZeltaLockGuard(int32_t id, uint32_t timeout = ZELTA_LOCK_WAIT_FOREVER)
        : id_(id), held_(id >= 0 && zelta_LockAccessMutex(id, timeout) == 0)
    {
    }
    ~ZeltaLockGuard() { release(); }
    ZeltaLockGuard(const ZeltaLockGuard &) = delete;
    ZeltaLockGuard &operator=(const ZeltaLockGuard &) = delete;
    bool held() const { return held_; }
    void release()
    {
        if (held_)
            zelta_UnlockAccessMutex(id_);
        held_ = false;
    }

  private:
    int32_t id_;
    bool held_;
};

// Profiler lines around one scope.
class ZeltaProfile {
  public:
    explicit ZeltaProfile(const char *name) : name_(name) { ProfilerEnterFunction(name_); }
    ~ZeltaProfile() { ProfilerExitFunction(name_); }
    ZeltaProfile(const ZeltaProfile &) = delete;
    ZeltaProfile &operator=(const ZeltaProfile &) = delete;

  private:
    const char *name_;
};
