// The command line's target beacon: the listed targets are sent one SCSI
// INQUIRY per round from a thread of their own, which makes their activity
// LEDs flash, until the round count is reached or Enter is pressed.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include <fcm/seams.h>

#include "../cli/state/option_state.h"
#include "inventory.h"
#include "../cli/frame/xml_frame.h"
#include "../core/reqfile.h"

TargetBeaconOption UserTargetBeaconTable[3] = {
    {"FlashCount", "FC", "1"},
    {"SetRate", "SR", "1"},
    {"LogFile", "LF", "N/A"},
};
char BeaconStatusIndicator[3] = {'\b', ' ', '\0'};
int32_t LEDCounter = 0;
uint32_t g_bFlashBeaconDone = 0;

namespace {

const char kBeaconOn[] = "On - Active  ";
constexpr uint32_t kInquiryLen = 36, kSenseLen = 80;
constexpr uint32_t kEndingSleepSeconds = 3;

// Set by the beacon thread under the mutex before it broadcasts, so that
// a starter that comes to wait late still sees it.
bool g_beaconThreadDone = false;

bool any_of(const char *text, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (striscmp(text, w) == 0)
            return true;
    return false;
}

bool beacon_request_on(const char *text) { return any_of(text, {"0", "1", "On", "Preset"}); }

uint32_t inquiry(const CoreDevice *dev, const uint8_t *wwpn, uint16_t lun)
{
    FcAddress a;
    memset(&a, 0, sizeof(a));
    a.AddressType = SD_ADDRESS_WWPN;
    memcpy(a.Name, wwpn, 8);
    a.Lun = lun;
    uint8_t inq[kInquiryLen] = {0};
    uint8_t sense[kSenseLen] = {0};
    return SDSendScsiInquiryCmdFC(dev->DeviceHandle, &a, inq, kInquiryLen, sense, kSenseLen);
}

void dashes(size_t n)
{
    char line[64];
    memset(line, '-', n);
    line[n] = '\0';
    tavpPrint(line);
}

// Rounds of the "FlashCount" value: 0 runs until Enter.
uint32_t rounds_of(const char *count)
{
    if (any_of(count, {"0", "1"}))
        return 0;
    if (any_of(count, {"On", "Preset"}))
        return 12;
    return 6;
}

// Drops what is left of a line typed while the beacon ran; the end of
// input has nothing left to drop.
void discard_input()
{
    while (kb_key(CORE_NO_KEY) != CORE_NO_KEY) {
    }
}

void restore_terminal()
{
    if (restore_terminfo() != 0)
        WEXOLogMessage(CORE_MSG_ERROR, "Unable to restore terminal attribute!");
    struct termios t;
    if (tcgetattr(0, &t) == 0) {
        t.c_lflag |= ICANON | ECHO;
        tcsetattr(0, TCSANOW, &t);
    }
}

void *beacon_thread(void *arg)
{
    StartQueryTargetBeacon(static_cast<CoreDevice *>(arg));
    return nullptr;
}

} // namespace

std::string inv_beacon_log_name(const char *value)
{
    std::string word;
    if (value != nullptr) {
        const char *p = value;
        while (*p == ' ' || *p == '\t')
            p++;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n')
            word += *p++;
    }
    if (word.empty() || striscmp(word.c_str(), "N/A") == 0)
        return "";
    char ext[256] = {0};
    GetFileExtension(word.c_str(), ext);
    if (striscmp(ext, "csv") != 0)
        word += word.find('.') != std::string::npos ? "csv" : ".csv";
    return word;
}

ZC_EXPORT uint32_t ValidateTargetBeaconParamName(const char *name)
{
    if (name == nullptr)
        return 0xFFFFFFFFu;
    for (uint32_t i = 0; i < 3; i++)
        if (striscmp(name, UserTargetBeaconTable[i].Name) == 0 || striscmp(name, UserTargetBeaconTable[i].Alias) == 0)
            return i;
    return 0xFFFFFFFFu;
}

ZC_EXPORT uint32_t ValidateTargetBeaconParamValue(uint32_t index, uint32_t value, char *msg, uint32_t size)
{
    const char *text = nullptr;
    if (index == 0 && value > 256)
        text = "Invalid input. Set interations to 0 for infinite run or from 1 to 256 for count-based! ";
    else if (index == 1 && (value < 5 || value > 30))
        text = "Error: Valid polling rate interval is from 5 to 30 (seconds)!";
    else if (index <= 2)
        return 0;
    if (text != nullptr && msg != nullptr && size > 0)
        snprintf(msg, size, "%s", text);
    return 244;
}

ZC_EXPORT void AddUserDataForTargetBeacon(const char *name, const char *value)
{
    if (name == nullptr)
        return;
    for (TargetBeaconOption &o : UserTargetBeaconTable)
        if (striscmp(name, o.Name) == 0 || striscmp(name, o.Alias) == 0)
            core_copy(o.Value, sizeof(o.Value), value != nullptr ? value : "");
}

ZC_EXPORT int32_t GetTargetBeaconUserConfig(const char *name, char *buf)
{
    if (name == nullptr)
        return -1;
    for (const TargetBeaconOption &o : UserTargetBeaconTable) {
        if (striscmp(name, o.Name) == 0 || striscmp(name, o.Alias) == 0) {
            if (buf != nullptr)
                core_copy(buf, sizeof(o.Value), o.Value);
            return (int32_t)strtol(o.Value, nullptr, 10);
        }
    }
    return -1;
}

ZC_EXPORT void PrintUserDataForTargetBeacon(void)
{
    tavpPrint("-----------------------------------");
    tavpPrint("HBA Statistics Current Configuration");
    tavpPrint("-----------------------------------");
    for (const TargetBeaconOption &o : UserTargetBeaconTable)
        inv_print("%s (%s): %s", o.Name, o.Alias, o.Value);
}

ZC_EXPORT uint32_t UpdateTargetBeaconControlFlag(CoreDevice *dev)
{
    if (dev == nullptr) {
        inv_report(8, "Adapter not found!");
        return 8;
    }
    if (dev->TargetHead == nullptr)
        return inv_no_targets(dev, 119);
    uint32_t matched = 0;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        BeaconTargetEntry *found = nullptr;
        for (BeaconTargetEntry *e = g_BeaconTargetList; e != nullptr; e = e->Next) {
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "UpdateTargetBeaconControlFlag: Entry %3d Target WWPN :" INV_WWN_FMT " Request: %s",
                           e->EntryNumber, INV_WWN_ARGS(e->TargetWWPN), e->ValueText);
            if (memcmp(e->TargetWWPN, t->DiscTargetProperty.WWPN, 8) == 0) {
                found = e;
                break;
            }
        }
        if (found == nullptr)
            continue;
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateTargetBeaconControlFlag: matched entry %d", found->EntryNumber);
        matched++;
        t->TargetBeaconState = beacon_request_on(found->ValueText) ? 1 : 0;
        memcpy(found->TargetWWNN, t->DiscTargetProperty.WWNN, 8);
        memcpy(found->TargetPortId, t->DiscTargetProperty.PortId, 3);
        AddUserDataForTargetBeacon("FC", found->ValueText);
        AddUserDataForTargetBeacon("SR", "1");
    }
    if (matched == 0) {
        char text[256];
        snprintf(text, sizeof(text), "Unable to complete command. No device have been selected (HBA %u)!",
                 dev->DeviceInstance);
        inv_report(240, text);
        return 240;
    }
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
    return 0;
}

ZC_EXPORT void CreateThreadForTargetBeacon(CoreDevice *dev)
{
    pthread_mutex_lock(&g_mainWaitConditionMutex);
    g_beaconThreadDone = false;
    pthread_mutex_unlock(&g_mainWaitConditionMutex);
    int rc = pthread_create(&g_coreLoopThreadHandle, nullptr, beacon_thread, dev);
    if (rc != 0) {
        const char *why = rc == EAGAIN ? "insufficient resources" : rc == EINVAL ? "invalid arguments" : "unknown error";
        char text[128];
        snprintf(text, sizeof(text), "pthread_create failed (%d) (%s)", rc, why);
        debugPrint(4, "%s", text);
        return;
    }
    debugPrint(4, "pthread_create OK.");
    pthread_mutex_lock(&g_mainWaitConditionMutex);
    while (!g_beaconThreadDone)
        pthread_cond_wait(&g_mainWaitCondition, &g_mainWaitConditionMutex);
    pthread_mutex_unlock(&g_mainWaitConditionMutex);
    pthread_join(g_coreLoopThreadHandle, nullptr);
}

ZC_EXPORT uint32_t StartQueryTargetBeacon(CoreDevice *dev)
{
    if (get_terminfo() != 0)
        WEXOLogMessage(CORE_MSG_ERROR, "Unable to get terminal attribute!");
    uint32_t status = 0;
    if (dev == nullptr) {
        inv_report(8, "Adapter not found!");
        tavpPrint("");
        StartResetTargetBeacon(nullptr);
        FreeBeaconTargetList();
        status = 8;
    } else {
        time_t start = fcm::now();
        bool xml = bXmlOutPut != 0;
        if (xml) {
            XML_EmitMainHeader();
            XML_EmitHBAHeaderFooter(dev, 1, 0);
        } else {
            PrintHBAHeader(dev);
            PrintTargetBeaconHeader();
            PrintTargetBeaconResult(dev);
        }
        uint32_t rounds = rounds_of(UserTargetBeaconTable[0].Value);
        char rate[256] = {0};
        int32_t interval = GetTargetBeaconUserConfig("SetRate", rate);
        if (interval < 0)
            interval = 1;
        int fd = -1;
        std::string log = inv_beacon_log_name(UserTargetBeaconTable[2].Value);
        if (!log.empty()) {
            // The file is kept as it is: nothing is written into it.
            if (core_request_path_ok(log.c_str()))
                fd = open(log.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0)
                inv_print("Unable to open log file (%s)!", log.c_str());
        }
        uint32_t ran = 0;
        if (rounds > 0) {
            for (uint32_t round = 1; round <= rounds; round++) {
                status = FlashTargetLED(dev);
                PrintTargetBeaconActiveResult(status);
                // The end of input is no key: the count still ends the run.
                int32_t key = kb_key(CORE_NO_KEY);
                if (key != CORE_NO_KEY) {
                    if (key == '\n')
                        rounds = round;
                    else
                        discard_input();
                } else if (round > 1) {
                    OSSSleep((uint32_t)interval);
                }
                LEDCounter++;
                UpdateBeaconLED(nullptr);
                ran = round;
            }
        } else {
            g_bFlashBeaconDone = 0;
            for (;;) {
                status = FlashTargetLED(dev);
                PrintTargetBeaconActiveResult(status);
                ran++;
                // Only Enter ends this run: the end of input stands for it.
                int32_t key = kb_key('\n');
                if (key != CORE_NO_KEY) {
                    if (key == '\n') {
                        g_bFlashBeaconDone = 1;
                        break;
                    }
                    discard_input();
                } else {
                    OSSSleep((uint32_t)interval);
                }
                LEDCounter++;
                UpdateBeaconLED(nullptr);
                if (g_bFlashBeaconDone != 0 && kbhit() != 0)
                    break;
            }
        }
        if (xml) {
            XML_EmitHBAHeaderFooter(nullptr, 0, 1);
            XML_EmitStatusMessage(status != 0 ? 1 : 0, nullptr, 0, 0, 1);
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "Finished %d iterations in %.0f second(s)...", (int32_t)ran,
                       (double)(fcm::now() - start));
        tavpPrint("");
        StartResetTargetBeacon(dev);
        FreeBeaconTargetList();
        if (fd >= 0 && close(fd) != 0)
            status = 4;
    }
    OSSSleep(kEndingSleepSeconds);
    pthread_mutex_lock(&g_mainWaitConditionMutex);
    g_beaconThreadDone = true;
    pthread_cond_broadcast(&g_mainWaitCondition);
    WEXOLogMessage(CORE_MSG_DEBUG, "StartQueryHBAStatistics:: Called pthread_cond_broadcast");
    pthread_mutex_unlock(&g_mainWaitConditionMutex);
    restore_terminal();
    g_bFlashBeaconDone = 0;
    return status;
}

ZC_EXPORT uint32_t FlashTargetLED(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    for (const BeaconTargetEntry *e = g_BeaconTargetList; e != nullptr; e = e->Next) {
        uint32_t st = inquiry(dev, e->TargetWWPN, 0);
        if (st != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "SetTargetBeaconOn: Error retrieving SCSI inquiry data\n");
            return st;
        }
    }
    return 0;
}

ZC_EXPORT uint32_t SetTargetBeaconOn(const CoreDevice *dev)
{
    if (dev == nullptr) {
        WEXOLogMessage(CORE_MSG_ERROR, "GetStatData: Unable to locate specified adapter!\n");
        return 8;
    }
    uint32_t rc = 8;
    for (const CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        if (t->TargetBeaconState == 1) {
            rc = inquiry(dev, t->DiscTargetProperty.WWPN, t->TargetLastLun);
            if (rc != 0) {
                WEXOLogMessage(CORE_MSG_DEBUG, "SetTargetBeaconOn: Error retrieving SCSI inquiry data\n");
                return rc;
            }
        }
        UpdateBeaconLED(nullptr);
    }
    return rc;
}

ZC_EXPORT uint32_t StartResetTargetBeacon(CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "StartResetTargetBeacon: enter");
    for (CoreTarget *t = dev != nullptr ? dev->TargetHead : nullptr; t != nullptr; t = t->Next) {
        for (const BeaconTargetEntry *e = g_BeaconTargetList; e != nullptr; e = e->Next) {
            if (memcmp(e->TargetWWPN, t->DiscTargetProperty.WWPN, 8) != 0)
                continue;
            WEXOLogMessage(CORE_MSG_DEBUG, "StartResetTargetBeacon: Turn off beacon on target WWPN " INV_WWN_FMT,
                           INV_WWN_ARGS(t->DiscTargetProperty.WWPN));
            if (t->TargetBeaconState == 1) {
                t->TargetBeaconState = 0;
                break;
            }
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "StartResetTargetBeacon: exit");
    return 0;
}

ZC_EXPORT void UpdateBeaconLED(const char *)
{
    if (LEDCounter < 0)
        return;
    if (LEDCounter >= 12)
        LEDCounter = 0;
    BeaconStatusIndicator[0] = '\b';
    BeaconStatusIndicator[1] = LEDCounter % 2 != 0 ? '*' : ' ';
    BeaconStatusIndicator[2] = '\0';
}

ZC_EXPORT uint32_t QueryTargetBeaconStatus(uint32_t, const CoreTarget *tgt)
{
    if (tgt == nullptr)
        return 0;
    const uint8_t *n = tgt->DiscTargetProperty.WWNN;
    if (!inv_target_online(tgt)) {
        inv_print("Error: Device (" INV_WWN_FMT ") status is unknown!", INV_WWN_ARGS(n));
        return 2;
    }
    char type[64] = {0};
    GetDeviceTypeStr(tgt, type, sizeof(type));
    inv_field("Product Type", "%s", type);
    bool on = tgt->TargetBeaconState != 0;
    inv_print("Target (" INV_WWN_FMT "): Beacon %s", INV_WWN_ARGS(n), on ? kBeaconOn : "Off  ");
    return on ? 1 : 0;
}

ZC_EXPORT uint32_t DisplayTargetBeaconingSpecificHBA(CoreDevice *dev)
{
    if (dev == nullptr) {
        inv_report(8, "Adapter not found!");
        return 8;
    }
    if (dev->TargetHead == nullptr)
        return inv_no_targets(dev, 8);
    uint32_t rc = 8;
    uint32_t i = 0;
    for (CoreTarget *t = dev->TargetHead; t != nullptr && i < dev->TargetCount; t = t->Next, i++) {
        SDGetDiscTargetProperty(dev->DeviceHandle, 0, (uint16_t)i, 0, &t->DiscTargetProperty);
        rc = QueryTargetBeaconStatus(dev->DeviceHandle, t);
    }
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(rc == 0 ? 0 : 1, nullptr, 0, 1, 1);
    return rc;
}

ZC_EXPORT void PrintTargetBeaconHeader(void)
{
    tavpPrint("Target Beacon ");
    dashes(50);
    tavpPrint("Press <Enter> to abort");
    dashes(50);
    tavpPrint("Device Port Name           Beacon Status");
    tavpPrint("------------------------   -------------");
}

ZC_EXPORT void PrintTargetBeaconResult(const CoreDevice *dev)
{
    if (dev == nullptr)
        return;
    for (const BeaconTargetEntry *e = g_BeaconTargetList; e != nullptr; e = e->Next)
        inv_print(INV_WWN_FMT "    %s", INV_WWN_ARGS(e->TargetWWPN), kBeaconOn);
}

ZC_EXPORT void PrintTargetInBeaconList(const CoreDevice *dev)
{
    if (dev == nullptr)
        return;
    uint32_t entries = CountTargetInBeaconList();
    uint32_t n = 0;
    for (const CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        if (t->TargetBeaconState != 1)
            continue;
        char line[256];
        snprintf(line, sizeof(line), INV_WWN_FMT "  %s", INV_WWN_ARGS(t->DiscTargetProperty.WWPN), kBeaconOn);
        if (n < entries)
            tavpPrint(line);
        else
            tavpDiagnosticsPrint(line);
        n++;
    }
}

ZC_EXPORT void PrintTargetBeaconActiveResult(uint32_t status)
{
    if (status == 0)
        tavpDiagnosticsPrint(BeaconStatusIndicator);
}

ZC_EXPORT uint32_t ResetTargetBeaconInfo(void) { return 0; }
