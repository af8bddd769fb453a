// Internal header of the virtual-port QoS code: the QoS model (one list of
// vPort entries per physical port under one master list), its bandwidth
// arithmetic, the enable and lock keys, the user vSANs, the command-line
// QoS updates and the LUN QoS list.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../cli/cli.h"
#include "../core/core.h"
#include "../inventory/inventory.h"

#define QOS_BY_PRIORITY 0
#define QOS_BY_BANDWIDTH 1
#define QOS_BW_PERCENT 1
#define QOS_BW_RATE 2
#define QOS_NOT_GIVEN 0xFFFFu
#define QOS_BW_SPEED_GBPS 0
#define QOS_BW_SPEED_MBPS 1

#define QOS_MAX_VPORTS 15       // vPort ids 0..14 take part in QoS
#define QOS_VPORT_SLOTS 126     // vPort slots of a physical port
#define QOS_MASTER_PORTS 64     // physical ports of the master list
#define QOS_ENABLE_OUTSIDE 2    // enable state of vPorts outside QoS

// Statuses.
#define QOS_ERR_INVALID_REF 10u
#define QOS_ERR_LIST_FULL 11u
#define QOS_ERR_NOT_FOUND 12u
#define QOS_ERR_NO_PHYSICAL 13u
#define QOS_ERR_LIST_ALLOC 14u
#define QOS_ERR_ENTRY_ALLOC 16u
#define QOS_ERR_NEGATIVE 17u
#define QOS_ERR_NOT_VPORT 282u
#define QOS_ERR_NO_VPORT 283u
#define QOS_ERR_LOCKED 291u
#define QOS_ERR_NOT_OWNED 292u
#define QOS_ERR_ENABLE 370u
#define QOS_ERR_LOCK 371u
#define QOS_ERR_ENABLE_PHYS 372u
#define QOS_ERR_LOCK_PHYS 373u
#define QOS_ERR_TYPE 374u
#define QOS_ERR_PRIORITY 375u
#define QOS_ERR_PERCENT 376u
#define QOS_ERR_SPEED 377u
#define QOS_ERR_OVERFLOW 378u
#define QOS_ERR_DISABLED 379u
#define QOS_ERR_LOCK_ENABLE 381u

struct QoSvPortEntry {
    uint16_t vPortId;
    uint8_t WWPN[8];
    uint32_t PhysicalPort;
    uint16_t QoSType;
    uint16_t QoSBwType;
    int16_t QoSVal;
    uint16_t QoSSettingLock;
    uint16_t QoSSettingEnable;
    uint32_t PortSpeed;
    uint32_t Instance;
    QoSvPortEntry *pNext;
    QoSvPortEntry *pPrev;
};

struct QoSvPortList {
    uint16_t QoSType;
    uint16_t QoSBwType;
    uint16_t QoSVal;
    int16_t NumOfVirtualPorts;
    int16_t MaxPercentageBW;
    int16_t MaxRemainingPercentageBW;
    uint32_t PhysicalPort;
    uint8_t WWPN[8];
    uint8_t virtualWwpn[QOS_VPORT_SLOTS][8];
    QoSvPortEntry *pHead;
    QoSvPortEntry *pTail;
    QoSvPortEntry *pCurrent;
};

struct QoSMasterList {
    uint8_t portCount;
    QoSvPortList *index[QOS_MASTER_PORTS];
};

// The request that would hand a vPort's QoS to the adapter.
struct QoSvPortRequest {
    uint32_t Instance;
    uint32_t Reserved;
    uint32_t vPortId;
    uint32_t QoSType;
    uint32_t QoSVal;
    uint8_t Unused[68];
    uint64_t Tail;
};

// Candidate of the share trimming: vPort id and percent.
struct QoSBwCandidate {
    uint16_t vPortId;
    int16_t Percent;
};

static_assert(offsetof(QoSvPortEntry, PhysicalPort) == 12, "QoSvPortEntry");
static_assert(offsetof(QoSvPortEntry, QoSVal) == 20, "QoSvPortEntry");
static_assert(offsetof(QoSvPortEntry, pNext) == 40, "QoSvPortEntry");
static_assert(sizeof(QoSvPortEntry) == 56, "QoSvPortEntry");
static_assert(offsetof(QoSvPortList, PhysicalPort) == 12, "QoSvPortList");
static_assert(offsetof(QoSvPortList, virtualWwpn) == 24, "QoSvPortList");
static_assert(offsetof(QoSvPortList, pHead) == 1032, "QoSvPortList");
static_assert(sizeof(QoSvPortRequest) == 96, "QoSvPortRequest");
static_assert(offsetof(QoSvPortRequest, Tail) == 88, "QoSvPortRequest");
static_assert(sizeof(QoSBwCandidate) == 4, "QoSBwCandidate");

// User vSANs.
struct UserVSANNode {
    uint32_t vSANId;
    uint32_t QoS;
    uint32_t iVPortBoundIdList[QOS_VPORT_SLOTS]; // 0xFFFFFFFF: free slot
    UserVSANNode *pNext;
};
static_assert(sizeof(UserVSANNode) == 520, "UserVSANNode");

// The access library's vSAN information record (SDVsanGetinfo).
struct VirtualSANInfo {
    uint32_t AvailableCount;
    uint32_t UsedCount;
    uint32_t Reserved1;
    uint32_t vSANId;
    uint32_t vPortCount;
    uint32_t Reserved2;
    uint32_t vPortIds[QOS_VPORT_SLOTS];
};
static_assert(sizeof(VirtualSANInfo) == 528, "VirtualSANInfo");

struct VPortReportNode {
    uint32_t DeviceNumber;
    uint32_t vPortId;
    uint8_t Value8A[8];
    uint8_t Value8B[8];
    uint32_t Value32A;
    uint32_t Value32B;
    uint8_t Reserved[608];
    VPortReportNode *pNextEntry;
};
static_assert(sizeof(VPortReportNode) == 648, "VPortReportNode");

struct VSANReportNode {
    uint32_t DeviceNumber;
    uint32_t vSANId;
    uint32_t vPortCount;
    uint32_t AvailableCount;
    uint32_t UsedCount;
    VPortReportNode *pVirtualPort;
    uint8_t Reserved[600];
    VSANReportNode *pNext;
};
static_assert(sizeof(VSANReportNode) == 640, "VSANReportNode");

struct VirtualSANReport {
    int32_t Status;
    VSANReportNode *pFirst;
    uint8_t Reserved[392];
};
static_assert(sizeof(VirtualSANReport) == 408, "VirtualSANReport");

struct VirtualSANCreateResult {
    uint32_t vSANId;
    uint32_t AvailableCount;
    uint32_t UsedCount;
    uint32_t Status;
    uint8_t Reserved[68];
};
static_assert(sizeof(VirtualSANCreateResult) == 84, "VirtualSANCreateResult");

// Requests of the vSAN operations.
struct VSANRequest {
    uint32_t DeviceNumber;
    uint32_t vSANId;
    uint32_t vPortId;
};

// One LUN of the QoS LUN list.
struct QoSLunEntry {
    uint8_t TargetWWPN[8];
    uint16_t LunId;
    uint8_t QoS;
    uint8_t Reserved[61];
    QoSLunEntry *pNext;
};
static_assert(sizeof(QoSLunEntry) == 80, "QoSLunEntry");

#define QOS_KIND_COMMENT 1
#define QOS_KIND_QUOTED 2
#define QOS_KIND_NUMBER 4
#define QOS_KIND_TARGET 16
#define QOS_KIND_LUN 32

extern "C" {

extern int16_t MAX_BW_PERCENTAGE;
extern QoSMasterList masterList;
extern uint32_t QoSListInitialized;
extern uint32_t g_bQoSConfigChanged;
extern QoSLunEntry *gQoSLunList;

// Port names and the model.
char *GetWwpn(const uint8_t *wwpn);
void PrintWwpn(const uint8_t *wwpn);
uint32_t GetMaxVportsSupportQOS(uint32_t instance);
uint32_t IsQoSSupportedDevice(uint16_t device_id);
uint32_t GetUpdateQoSListStatus(void);
uint32_t InitializeQoSList(void);
uint32_t CreateVirtualPortList(QoSvPortList **slot, const CoreAdapter *phys_values, const CoreAdapter *adapter);
uint32_t AddVirtualPortToVirtualList(QoSvPortList *list, const QoSvPortEntry *src);
uint32_t AddNodeToPortList(QoSvPortList *list, QoSvPortEntry *entry);
uint32_t InitPort(QoSvPortEntry **entry);
uint32_t InitPortList(QoSvPortList **list);
void CopyPort(QoSvPortEntry *to, const QoSvPortEntry *from);
void FreeQoSList(void);
QoSvPortList *GetVirtualPortList(const uint8_t *wwpn);
int32_t GetVirtualPortListIndex(const uint8_t *wwpn);
QoSvPortEntry *GetVirtualPort(const uint8_t *wwpn);
int32_t GetVirtualPortIndex(const uint8_t *wwpn);
QoSvPortList *GetPhysicalPortList(const uint8_t *wwpn);
int32_t FindTargetVirtualList(const QoSvPortEntry *entry);
uint32_t IsVirtualListValid(const QoSvPortList *list);
uint32_t IsVirtualPortValid(const QoSvPortEntry *entry);
uint32_t CommitChangesToAdapterList(void);
void PrintQoSList(void);

// Enable and lock keys.
uint32_t SetQoSLockState(CoreAdapter *rec, const char *value, uint32_t is_vport);
uint32_t GetQoSEnableState(CoreAdapter *rec, char *value, uint32_t is_vport);
uint32_t GetQoSLockState(CoreAdapter *rec, char *value, uint32_t is_vport);

// Bandwidth arithmetic.
uint32_t SetQosType(QoSvPortEntry *entry, uint32_t type);
uint32_t SetBwType(QoSvPortEntry *entry, uint32_t type);
uint32_t SetPriority(QoSvPortEntry *entry, int32_t level);
uint32_t SetQoSValType(QoSvPortEntry *entry, QoSvPortList *list, int32_t percent);
uint32_t IsVirtualPortLocked(const QoSvPortEntry *entry);
uint32_t IsVirtualPortEnabled(const QoSvPortEntry *entry);
uint32_t LockVirtualPort(QoSvPortEntry *entry, QoSvPortList *list);
uint32_t UnlockVirtualPort(QoSvPortEntry *entry, QoSvPortList *list);
uint32_t LockAndEnableVirtualPort(QoSvPortEntry *entry, QoSvPortList *list);
uint32_t UnlockAndEnableVirtualPort(QoSvPortEntry *entry, QoSvPortList *list);
uint32_t EnableVirtualPort(QoSvPortEntry *entry, QoSvPortList *list);
uint32_t DisableVirtualPort(QoSvPortEntry *entry, QoSvPortList *list);
uint32_t SetListQoSType(QoSvPortList *list, uint32_t type);
uint32_t SetListBwType(QoSvPortList *list, uint32_t type);
uint32_t SetMaxPercentageBW(QoSvPortList *list, int32_t percent);
uint32_t InitializePortListValues(QoSvPortList *list);
uint32_t CalculateRemainingPercentageBW(QoSvPortList *list);
uint32_t SetAdapterListQoSType(const uint8_t *wwpn, uint32_t type);
uint32_t SetAdapterListQoSBwType(const uint8_t *wwpn, uint32_t type);
int16_t GetTotalPercentageBW(QoSvPortList *list, int16_t included);
int16_t GetUnlockedPercentBw(QoSvPortList *list);
int16_t GetLockedPercentBw(QoSvPortList *list);
uint8_t GetNumOfUnlockedPorts(QoSvPortList *list);
uint32_t GetNumOfLockedPorts(QoSvPortList *list);
uint32_t GetUnlockedReservedPercentBw(const QoSvPortEntry *entry, QoSvPortList *list);
uint32_t SetPercentBwFor(QoSvPortEntry *entry, QoSvPortList *list, int32_t percent, uint32_t *changed);
uint32_t StealPercentBwFor(QoSvPortEntry *entry, QoSvPortList *list, int32_t percent);
uint32_t StealPercentFromOthers(QoSvPortEntry *entry, QoSvPortList *list, int32_t percent, float factor);
int32_t GetMaxQoSBandWidthValue(const uint8_t *wwpn, uint32_t type);
int CompareBw(const void *a, const void *b);
int32_t SpeedToPercentage(uint32_t port_speed, float speed);

// Validation and the initialize-time adjustment.
uint32_t UpdatevPortQoSTypeAndValue(const CoreDevice *dev, uint32_t type, uint32_t value);
uint32_t UpdateAdapterQoS(const CoreDevice *dev, const QoSvPortRequest *req);
uint32_t UpdateQoSForVPortsPerHBA(const CoreDevice *dev, uint32_t type);
uint32_t ValidateQoSTypeAndValue(const uint8_t *wwpn, uint32_t type, int32_t value, uint32_t *changed);
uint32_t CheckVirtualPortsQoSType(const CoreDevice *dev);
uint32_t DetectAndAdjustQoSInconsistenciesPerHBA(const CoreDevice *dev);
uint32_t DetectAndReAdjustQoSSettings(void);
uint32_t GetCurrentAdapterQoSType(const CoreDevice *dev);
uint32_t GetRemainingPercentageBW(const CoreDevice *dev);
CoreAdapter *ModifyAdapterEntryQoSAdapterEntryQoS(const CoreDevice *dev, uint32_t type, uint32_t value);
uint32_t ValidateAndAdjustQoSList(const CoreAdapter *rec, uint32_t type, int32_t value);
uint32_t AutoAdjustAndUpdateQoS(const CoreAdapter *rec, uint32_t type, int32_t value, uint32_t *changed);

// User vSANs.
uint32_t AddUserVSANParameters(uint32_t id, uint32_t qos, const uint32_t *list, uint32_t command);
uint32_t GetTotalvSANCount(void);
UserVSANNode *GetUserVSANList(void);
uint32_t DoesVSANExist(uint32_t id);
void FreeParsingvSANList(void);
uint32_t PrintVSANInfo(const UserVSANNode *node);
void DisplayUservSANInfo(uint32_t id);
uint32_t ListAllvSANs(void);
uint32_t BindHBAVportToVSAN(const VSANRequest *req);
uint32_t UnbindHBAVportFromVSAN(const VSANRequest *req);
VirtualSANCreateResult **CreateVirtualSAN(const VSANRequest *req);
uint32_t DeleteVirtualSAN(const VSANRequest *req);
VirtualSANInfo *FindVSANByVSANID(uint32_t device, uint32_t id);
VirtualSANReport **GetVirtualSANInfo(const VSANRequest *req);
uint32_t CopyNlxToRpcVSANInfo(uint32_t device, VSANReportNode *node, const VirtualSANInfo *info);
uint32_t CopyNlxToRpcVPortInfo(uint32_t device, VPortReportNode *node, const VirtualPortInfo *info);
uint32_t UpdateVirtualFabrics(const CoreDevice *dev);

// Command-line updates.
uint32_t SetvPortQoS(const CoreDevice *dev, uint32_t type, uint32_t lock, uint32_t enable, uint32_t value);
uint32_t ValidateQoSvPortUpdateOptions(const CoreDevice *phys, UservPortQoSParameters *req, uint32_t *changed);
uint32_t UpdateVirtualPorts(const CoreDevice *phys);
uint32_t SelectAndSetBandwidth(int32_t list_index, int32_t position);
char *GetVirtualPortStr(const QoSvPortEntry *entry);
const char *PrintQoSType(const QoSvPortEntry *entry);
const char *PrintBwType(const QoSvPortEntry *entry);
const char *PrintPriorityLevel(const QoSvPortEntry *entry);
const char *PrintLock(const QoSvPortEntry *entry);
const char *PrintEnable(const QoSvPortEntry *entry);

// QoS data lines and LUN QoS.
int32_t parseQoSDataType(char *line, uint16_t *low, uint16_t *high, uint8_t *value);
uint16_t getQoSDataType(void);
int32_t GetQoSIndexOf(const char *text, char c, int32_t start);
uint32_t ParseQoSCommandLineInput(char *line, uint16_t *low, uint16_t *high, uint8_t *qos);
uint32_t ParseQoSFileInput(char *line, uint16_t *low, uint16_t *high, uint8_t *qos);
int32_t getQoSValue(char *line);
int32_t getQoSDataNumSize(const char *line, int32_t start);
int32_t getQoSDataCharSize(const char *line, int32_t position);
void getQoSDataChar(const char *line, int32_t length, char *out);
void skipWhiteSpaceQoS(char *text);
uint32_t getQoSDataNumBufUsed(void);
void getQoSDataNum(void);
void InitQoSLunList(void);
QoSLunEntry *GetQoSLunList(void);
uint32_t AddQoSLunToList(const uint8_t *wwpn, uint16_t lun, uint8_t qos);
uint32_t BuildQoSLunList(const uint8_t *wwpn, uint16_t low, uint16_t high, uint8_t qos);
void PrintQoSLunList(void);
uint32_t GetQoSLunValue(char *text);
uint32_t DisplayTargetLunQoSConfig(CoreDevice *dev, const uint8_t *target);
uint32_t SetTargetLunQoSConfig(CoreDevice *dev, const uint8_t *target);
uint32_t SaveTargetLunQoSConfig(CoreDevice *dev);

} // extern "C"

// Bounded formatting of one QoS console line to the print sink.
void qos_print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
