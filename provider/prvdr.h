// Internal header of the provider: the tree lock, the trace lines and the
// daemon's own builds of the management library's adapter tests.
#pragma once

#include <pthread.h>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"

#define PRVDR_ENTER() LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Enter %s", __func__, __LINE__, __func__)
#define PRVDR_EXIT() LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Exit %s", __func__, __LINE__, __func__)

// The library frees and rebuilds its adapter tree on load, refresh and
// unload; every other provider call reads it. One reader/writer lock keeps
// the two apart: exclusive for the rebuilds, shared for the readers. A
// thread that already holds the lock (either way) passes through the
// guards again, so provider functions may call one another.
class KrbnFcTreeLock {
public:
    static KrbnFcTreeLock &instance();

    void lockShared();
    void lockExclusive();
    void unlock();

    // How this thread holds the lock now: 0 not, 1 shared, 2 exclusive.
    static int heldByThisThread();

    KrbnFcTreeLock(const KrbnFcTreeLock &) = delete;
    KrbnFcTreeLock &operator=(const KrbnFcTreeLock &) = delete;

private:
    KrbnFcTreeLock();
    pthread_rwlock_t m_lock;
};

// Shared hold for the length of a scope: every reader of library records.
class KrbnFcTreeReadGuard {
public:
    KrbnFcTreeReadGuard() { KrbnFcTreeLock::instance().lockShared(); }
    ~KrbnFcTreeReadGuard() { KrbnFcTreeLock::instance().unlock(); }
    KrbnFcTreeReadGuard(const KrbnFcTreeReadGuard &) = delete;
    KrbnFcTreeReadGuard &operator=(const KrbnFcTreeReadGuard &) = delete;
};

// Exclusive hold for the length of a scope: load, refresh and unload.
class KrbnFcTreeWriteGuard {
public:
    KrbnFcTreeWriteGuard() { KrbnFcTreeLock::instance().lockExclusive(); }
    ~KrbnFcTreeWriteGuard() { KrbnFcTreeLock::instance().unlock(); }
    KrbnFcTreeWriteGuard(const KrbnFcTreeWriteGuard &) = delete;
    KrbnFcTreeWriteGuard &operator=(const KrbnFcTreeWriteGuard &) = delete;
};

// The library's read scope for the length of one listing: the queries of
// a port (and the ports of an adapter) that read the same flash region,
// NVRAM image or VPD have it read from the driver once per listing.
class KrbnFcReadScope {
public:
    KrbnFcReadScope() { ZELTA_OpenReadScope(); }
    ~KrbnFcReadScope() { ZELTA_CloseReadScope(); }
    KrbnFcReadScope(const KrbnFcReadScope &) = delete;
    KrbnFcReadScope &operator=(const KrbnFcReadScope &) = delete;
};

// Congestion formatters with the PLWT feature query handed in (the
// library's ZELTA_IsPLWTFeatureEnabled in the daemon).
typedef ZeltaStatus (*PrvdrPlwtQuery)(ZeltaDevice *device, uint8_t *enabled);
KRBN_FC_PRVDR_STATUS PrvdrFormatPortPLWT(const ZeltaDevice *device, PrvdrPlwtQuery query, TSSR_ZELTA_PLWT_TEXTS *texts);
KRBN_FC_PRVDR_STATUS PrvdrFormatTargetPLWT(const ZeltaDevice *device, const ZeltaTarget *target, PrvdrPlwtQuery query,
                                           TSSR_ZELTA_TARGET_PLWT_STATE *state);

// Tree helpers shared by the list builders.
bool PrvdrIsFibreChannel(const ProtocolEntry *protocol);
// The port's protocol entry under the caller's tree hold. False when the
// operation ends here, with its answer in `answer`: the resolver's status,
// or 0 for a port without protocol entry.
bool PrvdrResolvePort(const char *func, uint64_t portHandle, ProtocolEntry **protocol, KRBN_FC_PRVDR_STATUS *answer);
// The handle of a Fibre Channel entry by the handle format, for comparing;
// what hands a handle out to a client is KRBN_FC_PRVDR_GetPortHandle.
uint64_t PrvdrPortHandleOf(const ZeltaDevice *device);
// The values handed out to clients: each names the device it was handed out
// for until the library is unloaded. The format's value unless it was
// handed out for another device; then one the format never makes. False
// for an adapter without a first port.
bool PrvdrHandOutAdapterHandle(const AdapterEntry *adapter, uint64_t *handle);
uint32_t PrvdrHandOutTargetHandle(const ZeltaDevice *port, const ZeltaTarget *target);
// Whether the target has a LUN of that number (the caller holds the tree).
bool PrvdrTargetHasLun(const ZeltaTarget *target, uint32_t lun);
// The adapter a handle names by the resolver's rule under the caller's tree
// hold, whether the last sync kept its ports without a device or not; null
// when none.
AdapterEntry *PrvdrAdapterNamed(uint64_t adapterHandle);
// Forgotten all at once at a load and an unload.
void PrvdrForgetHandedOutHandles();
// A port's names, by which a call that waits finds its port again.
struct PrvdrPortNames {
    uint8_t wwpn[8];
    uint8_t wwnn[8];
};
PrvdrPortNames PrvdrPortNamesOf(const ProtocolEntry *protocol);
bool PrvdrSameNames(const PrvdrPortNames &a, const PrvdrPortNames &b);
// The Fibre Channel entry of those names under the caller's tree hold,
// refused as the resolver refuses it: 114 when no port has the names, -1
// when the last sync kept it without a device of the driver.
KRBN_FC_PRVDR_STATUS PrvdrPortOfNames(const char *func, const PrvdrPortNames &names, ProtocolEntry **protocol);
// A paced call on the port with that handle (a statistics read, a
// diagnostic test with its retries, a write that settles), made by `read`
// under the shared tree lock, through one loop (provider/paced.cpp). Each
// wait `read` answers in the pace (the statistics rate, the time between
// attempts) is spent without the lock, the pace counting the waits made;
// the call after it is made on the port the run began on, found again by
// its names, as a refresh may have rebuilt the tree and renumbered the
// handles meanwhile, so `read` keeps nothing of the tree across calls. A
// port gone meanwhile answers 114, one kept without a device -1, as the
// resolver answers. The answer of `resolve` when the handle
// names no port at the start. A test has its port to itself for its run: a
// test for a port another test runs on waits for its end, without the tree
// lock. The caller holds no tree guard of its own.
enum class PrvdrPaced { Read, Test };
using PrvdrPacedRead = std::function<KRBN_FC_PRVDR_STATUS(ProtocolEntry *, ZeltaStatsPace *)>;
using PrvdrPortResolver = bool (*)(const char *, uint64_t, ProtocolEntry **, KRBN_FC_PRVDR_STATUS *);
KRBN_FC_PRVDR_STATUS PrvdrPacedPortRead(const char *func, uint64_t portHandle, const PrvdrPacedRead &read,
                                        PrvdrPortResolver resolve = PrvdrResolvePort,
                                        PrvdrPaced kind = PrvdrPaced::Read);
// The same read begun on the port of those names (114 when none has them).
KRBN_FC_PRVDR_STATUS PrvdrPacedNamedRead(const char *func, const PrvdrPortNames &names, const PrvdrPacedRead &read);
// The target a target handle names on the port of `start`: the one it was
// handed out for there (by its WWPN), else the first with that address;
// looked for in the Fibre Channel entries from `start` on (in `start` alone
// with startOnly), among the valid targets only with validOnly. With its
// entry and its number in that entry's list; null when there is none.
ZeltaTarget *PrvdrFindTarget(ProtocolEntry *start, uint32_t targetHandle, ProtocolEntry **entry, uint16_t *position,
                             bool startOnly = false, bool validOnly = true);
// The adapter families that take part in congestion management.
bool PrvdrInPlwtFamilies(const ZeltaDevice *device);
// The adapter's handle from its first port and first protocol entry;
// false when it has neither.
bool PrvdrAdapterHandleOf(const AdapterEntry *adapter, uint64_t *handle);
// "N/A" for a version text that is empty or reads as zeros.
void PrvdrNormaliseVersion(char *text, size_t size);
// "%d.%02d.%02d" of three version bytes, or "N/A" when all are zero.
void PrvdrVersionBytes(char *text, size_t size, const uint8_t *bytes);
// The status text of a code into a buffer of any size.
void PrvdrStatusText(uint32_t status, char *text, size_t size);
// A device text cut at its first unprintable character, carriage returns
// as blanks, at most 31 characters.
void PrvdrPrintableText(char *out, size_t size, const char *text);

// The D-Port rule of the configure, check and test: 121 for a mezzanine
// adapter or one outside the four families that offer it, else 0.
KRBN_FC_PRVDR_STATUS PrvdrDportRefusal(const char *func, const ZeltaDevice *device);

// The library's boot-from-SAN mode of a boot kind (1 BIOS, 2 UEFI, 4 NVMe).
uint8_t PrvdrBfsModeOf(uint8_t bootKind);
// Whether the port's flash holds a BIOS, a UEFI driver image.
bool PrvdrRomHasBios(const ZeltaDevice *device);
bool PrvdrRomHasUefi(const ZeltaDevice *device);

// The daemon's builds of the library's adapter tests and utilities. They
// carry the library's names, so they live apart from the library's own
// exports; each side calls its own.
struct SfpDmiValues;

namespace krbn_prvdr {

uint32_t GetKZPType(const ZeltaDevice *dev);
uint32_t CoreCalcLunSize(uint64_t blocks, uint32_t blockSize);
uint8_t CoreGetSanCongMgmtFabricConnectionMode(const ZeltaDevice *dev);
uint32_t CoreIsDriverWithSanCongMgmtSupport(const ZeltaDevice *dev);
uint32_t CoreIsDriverWithSanCongMgmtV2Support(const ZeltaDevice *dev);
uint32_t CoreIsPomet(const ZeltaDevice *dev);
uint32_t CoreIsBrandol(const ZeltaDevice *dev);
uint32_t CoreIsFenok(const ZeltaDevice *dev);
uint32_t CoreIsTulp(const ZeltaDevice *dev);
uint32_t GetKZPModelName(uint16_t deviceId, char *text, size_t size);
uint32_t isBrandolHBA(const ZeltaDevice *dev);
uint32_t isFenokHBA(const ZeltaDevice *dev);
uint32_t isBrandol32GHBA(const ZeltaDevice *dev);
uint32_t isFenok32GHBA(const ZeltaDevice *dev);
uint32_t isTulpHBA(const ZeltaDevice *dev);
uint32_t isMezzHBA(const ZeltaDevice *dev);
uint32_t isMezz16GHBA(const ZeltaDevice *dev);
uint32_t isMezz32GHBA(const ZeltaDevice *dev);
uint32_t isEServerBladeCenterHBA(const ZeltaDevice *dev);
uint32_t is16GN4FCOnlyHBA(const ZeltaDevice *dev);
uint32_t isPilbetHBA(const ZeltaDevice *dev);
uint32_t isMordaleHBA(const ZeltaDevice *dev);
uint32_t isOlvenarHBA(const ZeltaDevice *dev);
uint32_t isStorvanAdapter(const ZeltaDevice *dev);
uint32_t isVEMTAR4GAdapter(const ZeltaDevice *dev);
uint32_t isStrandvelAdapter(const ZeltaDevice *dev);
uint32_t isFCoECNA(const ZeltaDevice *dev);
uint32_t isWandrelHBA(const ZeltaDevice *dev);
uint32_t isV9MHBA(const ZeltaDevice *dev);
uint32_t isFCOeHBA(const ZeltaDevice *dev);
uint32_t isPCIExpressHBA(const ZeltaDevice *dev);
uint32_t isBrocadeFeatureUnSupportedAdapters(const ZeltaDevice *dev);
uint32_t isCNAWithLROptionEnable(const ZeltaDevice *dev);
bool isDriverWithSupportedSpeed(const ZeltaDevice *dev);
bool isFirmwareWithFECSupport(const char *version);
uint32_t WWNatoi(const char *text, uint8_t *wwn, char *message, size_t size);

// Answers 0 when the port supports the feature, 0xFFFFFFFF when not.
uint32_t CheckFeatureSupport(const ZeltaDevice *dev, uint8_t feature);
int32_t GetPCISpeedString(uint16_t speed, char *text);
int32_t GetPCIWidthString(uint16_t width, char *text);
uint32_t GetSupportedDataRateSetting(const ZeltaDevice *dev, uint32_t setting);
uint32_t isFcodeVersion(const char *version);
// 1 for the encryption-capable models, else 0.
uint32_t CoreIsAdapterWithEncryption(const ZeltaDevice *dev);
// The three oldest generations (4G, 8G, first converged), which take no
// fabric-assigned boot LUN.
bool isFabricBootLunUnsupportedHBA(const ZeltaDevice *dev);

// The slope of the SFP decoder's external calibration from its word, the
// block's first byte in the low half.
float buildSlope(uint16_t word);
// Media information and, for a transceiver with digital diagnostics, the
// DMI table of the computed values, appended to text.
void PrintSFPDMITable(const uint8_t *data, uint16_t size, uint32_t flag, char *text, size_t textSize,
                      const SfpDmiValues *values);

} // namespace krbn_prvdr
