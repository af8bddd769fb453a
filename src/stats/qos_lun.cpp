// LUN QoS: the data lines of the command line (a kind word, a LUN range in
// brackets, an equals sign and a value), the QoS LUN list they fill, and
// the display, apply and save of a target's LUN QoS configuration.
#include <ctype.h>
#include <stdlib.h>

#include <string>

#include "../config/config.h"
#include "monitor_frame.h"
#include "qos.h"

QoSLunEntry *gQoSLunList = nullptr;

namespace {

uint16_t g_qosDataType = 0;

bool blank(char c) { return c == ' ' || c == '\t'; }

int32_t skip_blanks(const char *s, int32_t i)
{
    while (s[i] != '\0' && blank(s[i]))
        i++;
    return i;
}

// The decimal value of at most 15 characters of text from start to end.
long number_of(const char *s, int32_t start, int32_t end)
{
    char buf[16] = {0};
    int32_t n = end - start;
    if (n < 0)
        n = 0;
    if (n > 15)
        n = 15;
    memcpy(buf, s + start, (size_t)n);
    return strtol(buf, nullptr, 10);
}

// The value text after the first '=': its start (blanks skipped) and the
// number up to its last digit; -1 when it holds no digit.
int32_t value_after_eq(const char *line, long *value)
{
    const char *eq = strchr(line, '=');
    int32_t v = eq != nullptr ? (int32_t)(eq - line) + 1 : 0;
    v = skip_blanks(line, v);
    int32_t last = -1;
    for (int32_t i = (int32_t)strlen(line) - 1; i >= v; i--)
        if (isdigit((unsigned char)line[i])) {
            last = i;
            break;
        }
    if (last < 0)
        return -1;
    *value = number_of(line, v, last + 1);
    return v;
}

void print_wwpn_text(uint32_t status, const char *fmt, const uint8_t *w, uint32_t reboot = 0)
{
    char text[256];
    snprintf(text, sizeof(text), fmt, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(status, text, reboot, 1, 1);
    else
        tavpPrint(text);
}

void print_text(uint32_t status, const char *text, uint32_t reboot = 0)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(status, text, reboot, 1, 1);
    else
        tavpPrint(text);
}

void print_hba_text(uint32_t status, const char *fmt, const CoreDevice *dev, uint32_t reboot = 0)
{
    char text[256];
    snprintf(text, sizeof(text), fmt, dev->DeviceInstance, stats_model(dev).c_str());
    print_text(status, text, reboot);
}

// The common checks of the target commands; 0 with the target found.
uint32_t target_checks(CoreDevice *dev, const uint8_t *target, CoreTarget **tgt)
{
    *tgt = nullptr;
    if (dev == nullptr) {
        print_text(1, "Adapter not found!");
        return 8;
    }
    if (CoreIsLunQoSEnable(dev) != 0) {
        print_hba_text(1, "LUN QoS feature is not supported with HBA %u (%s)!", dev);
        return 109;
    }
    if (target == nullptr)
        return 0;
    *tgt = FindTargetInTargetListByWWPN(dev, target);
    if (*tgt == nullptr) {
        print_wwpn_text(1, "Specified device not found (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!", target);
        return 8;
    }
    return 0;
}

} // namespace

// Parsing.

ZC_EXPORT void skipWhiteSpaceQoS(char *text)
{
    if (text == nullptr)
        return;
    int32_t i = skip_blanks(text, 0);
    size_t n = strnlen(text + i, 255);
    memmove(text, text + i, n);
    text[n] = '\0';
}

ZC_EXPORT uint16_t getQoSDataType(void) { return g_qosDataType; }

ZC_EXPORT int32_t GetQoSIndexOf(const char *text, char c, int32_t start)
{
    if (text == nullptr || start < 0 || (size_t)start > strlen(text))
        return -1;
    const char *p = strchr(text + start, c);
    return p != nullptr && c != '\0' ? (int32_t)(p - text) : -1;
}

ZC_EXPORT int32_t parseQoSDataType(char *line, uint16_t *low, uint16_t *high, uint8_t *value)
{
    if (line == nullptr)
        return -1;
    skipWhiteSpace(line);
    if (strlen(line) <= 4)
        return -1;
    if (line[0] == ';') {
        g_qosDataType = QOS_KIND_COMMENT;
        return 0;
    }
    if (strstr(line, "Target") != nullptr)
        g_qosDataType = QOS_KIND_TARGET;
    else if (strstr(line, "Lun") != nullptr)
        g_qosDataType = QOS_KIND_LUN;
    int32_t p = GetQoSIndexOf(line, '[', 0);
    if (p <= 0)
        return p;
    g_qosDataType |= QOS_KIND_NUMBER;
    int32_t q = skip_blanks(line, p + 1);
    int32_t d = GetQoSIndexOf(line, '-', q);
    long lo, hi;
    if (d < 0) {
        int32_t close = GetQoSIndexOf(line, ']', p + 1);
        lo = hi = number_of(line, p + 1, close >= 0 ? close : (int32_t)strlen(line));
    } else {
        lo = number_of(line, q, d);
        int32_t h = skip_blanks(line, d + 1);
        int32_t close = GetQoSIndexOf(line, ']', h);
        hi = number_of(line, h, close >= 0 ? close + 1 : (int32_t)strlen(line));
    }
    if (low != nullptr)
        *low = (uint16_t)lo;
    if (high != nullptr)
        *high = (uint16_t)hi;
    long v = 0;
    int32_t at = value_after_eq(line, &v);
    if (at < 0)
        return -1;
    if (value != nullptr)
        *value = (uint8_t)v;
    return at;
}

ZC_EXPORT uint32_t ParseQoSCommandLineInput(char *line, uint16_t *low, uint16_t *high, uint8_t *qos)
{
    if (line == nullptr)
        return 0;
    uint16_t lo = 0, hi = 0;
    uint8_t v = 0;
    if (parseQoSDataType(line, &lo, &hi, &v) == -1) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ParseQoSCommandLineInput:  Invalid input!");
        return 135;
    }
    if (g_qosDataType == QOS_KIND_COMMENT)
        WEXOLogMessage(CORE_MSG_DEBUG, "ParseQoSCommandLineInput: Unknown type 0x%x", g_qosDataType);
    if (lo > 255) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ParseQoSCommandLineInput: Invalid LunId Low=%d!", lo);
        return 135;
    }
    if (hi > 255) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ParseQoSCommandLineInput: Invalid LunId Hi=%d!", hi);
        return 135;
    }
    if (v > 3) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ParseQoSCommandLineInput: Invalid Lun QoS=%d!", v);
        return 135;
    }
    if (low != nullptr)
        *low = lo;
    if (high != nullptr)
        *high = hi;
    if (qos != nullptr)
        *qos = v;
    return 0;
}

ZC_EXPORT int32_t getQoSValue(char *line)
{
    if (line == nullptr)
        return 0;
    long v = 0;
    return value_after_eq(line, &v) < 0 ? -1 : (int32_t)(uint8_t)v;
}

ZC_EXPORT int32_t getQoSDataNumSize(const char *line, int32_t start)
{
    int32_t d = line != nullptr ? GetQoSIndexOf(line, '-', start) : -1;
    if (d < 0)
        return 0;
    int32_t close = GetQoSIndexOf(line, ']', 0);
    unsigned long n = (unsigned long)number_of(line, d + 1, close > d ? close : (int32_t)strlen(line));
    int32_t bits = 0;
    while (n != 0) {
        bits++;
        n >>= 1;
    }
    return bits;
}

ZC_EXPORT int32_t getQoSDataCharSize(const char *line, int32_t position)
{
    if (line == nullptr || position < 0 || (size_t)position + 1 > strlen(line))
        return 0;
    int32_t i = skip_blanks(line, position + 1);
    return (int32_t)strtol(line + i, nullptr, 10);
}

ZC_EXPORT void getQoSDataChar(const char *line, int32_t length, char *out)
{
    if (line == nullptr || out == nullptr)
        return;
    const char *q[4] = {nullptr, nullptr, nullptr, nullptr};
    const char *p = line;
    for (int i = 0; i < 4; i++) {
        p = strchr(p, '"');
        if (p == nullptr)
            return;
        q[i] = p++;
    }
    if (q[3] - q[2] - 1 == length)
        memcpy(out, q[2] + 1, (size_t)length);
}

ZC_EXPORT uint32_t getQoSDataNumBufUsed(void) { return 0; }
ZC_EXPORT void getQoSDataNum(void) {}

ZC_EXPORT uint32_t ParseQoSFileInput(char *line, uint16_t *low, uint16_t *high, uint8_t *qos)
{
    int32_t r = parseQoSDataType(line, low, high, qos);
    if ((uint16_t)r == 0xFFFF || g_qosDataType == 0xFFFF)
        return 135;
    if (g_qosDataType == QOS_KIND_COMMENT)
        return 0;
    if (g_qosDataType & QOS_KIND_QUOTED) {
        int32_t n = getQoSDataCharSize(line, r);
        char *work = static_cast<char *>(CoreZMalloc(512));
        if (work == nullptr)
            return 15;
        getQoSDataChar(line, n > 256 ? 256 : n, work);
        CoreFree(work);
        return 0;
    }
    if ((g_qosDataType & QOS_KIND_NUMBER) && getQoSDataNumSize(line, 0) != -1) {
        int32_t v = getQoSValue(line);
        if (v >= 0 && qos != nullptr)
            *qos = (uint8_t)v;
    }
    return 0;
}

// The QoS LUN list.

ZC_EXPORT void FreeQoSLunList(void)
{
    while (gQoSLunList != nullptr) {
        QoSLunEntry *next = gQoSLunList->pNext;
        CoreFree(gQoSLunList);
        gQoSLunList = next;
    }
}

ZC_EXPORT void InitQoSLunList(void) { FreeQoSLunList(); }

ZC_EXPORT QoSLunEntry *GetQoSLunList(void) { return gQoSLunList; }

ZC_EXPORT uint32_t AddQoSLunToList(const uint8_t *wwpn, uint16_t lun, uint8_t qos)
{
    if (wwpn == nullptr)
        return 0;
    QoSLunEntry **at = &gQoSLunList;
    for (; *at != nullptr; at = &(*at)->pNext) {
        if (memcmp((*at)->TargetWWPN, wwpn, 8) == 0 && (*at)->LunId == lun) {
            (*at)->QoS = qos;
            return 0;
        }
    }
    auto *e = static_cast<QoSLunEntry *>(CoreZMalloc(sizeof(QoSLunEntry)));
    if (e == nullptr)
        return 115;
    memcpy(e->TargetWWPN, wwpn, 8);
    e->LunId = lun;
    e->QoS = qos;
    *at = e;
    return 0;
}

ZC_EXPORT uint32_t BuildQoSLunList(const uint8_t *wwpn, uint16_t low, uint16_t high, uint8_t qos)
{
    if (wwpn == nullptr || low > high)
        return 0;
    for (uint32_t id = low; id <= high; id++)
        AddQoSLunToList(wwpn, (uint16_t)id, qos);
    return 0;
}

ZC_EXPORT void PrintQoSLunList(void)
{
    for (QoSLunEntry *e = gQoSLunList; e != nullptr; e = e->pNext)
        WEXOLogMessage(CORE_MSG_DEBUG, "PrintQoSLunList: Target=%s LunId=%d QoS=%d", GetWwpn(e->TargetWWPN), e->LunId,
                       e->QoS);
}

ZC_EXPORT uint32_t GetQoSLunValue(char *text)
{
    if (text == nullptr)
        return 0;
    char *save = nullptr;
    for (char *t = strtok_r(text, ",", &save); t != nullptr; t = strtok_r(nullptr, ",", &save))
        if (strchr(t, '-') != nullptr)
            WEXOLogMessage(CORE_MSG_DEBUG, "GetQoSLunValue: Found range..");
    return 0;
}

// Target configuration.

// The target's checks, then its LUN QoS record read into `rec` (the read's
// status in `read`); `tgt` stays null when there is nothing to do.
static uint32_t open_target(CoreDevice *dev, const uint8_t *target, CoreTarget **tgt, SDLunQos *rec, uint32_t *read)
{
    uint32_t rc = target_checks(dev, target, tgt);
    if (rc != 0 || *tgt == nullptr)
        return rc;
    memset(rec, 0, sizeof(*rec));
    memcpy(rec->wwpn, target, 8);
    *read = CoreGetTargetLunQoSData(dev, rec);
    return 0;
}

ZC_EXPORT uint32_t DisplayTargetLunQoSConfig(CoreDevice *dev, const uint8_t *target)
{
    CoreTarget *tgt = nullptr;
    SDLunQos rec;
    uint32_t read = 0;
    uint32_t rc = open_target(dev, target, &tgt, &rec, &read);
    if (rc != 0 || tgt == nullptr)
        return rc;
    if (read != 0) {
        print_wwpn_text(1, "Unable to read QoS LUN configuration of Target %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x",
                        target);
        return 106;
    }
    if (memcmp(tgt->DiscTargetProperty.WWPN, rec.wwpn, 8) != 0)
        return 0;
    if (gQoSLunList == nullptr) {
        for (CoreLun *l = tgt->LunHead; l != nullptr; l = l->Next)
            if (l->LunID < 256)
                DisplayLunQoSInfo(l, rec.qos[l->LunID]);
        return 0;
    }
    for (QoSLunEntry *e = gQoSLunList; e != nullptr; e = e->pNext) {
        if (memcmp(e->TargetWWPN, target, 8) != 0)
            continue; // values given for another target
        for (CoreLun *l = tgt->LunHead; l != nullptr; l = l->Next)
            if (l->LunID == e->LunId && l->LunID < 256)
                DisplayLunQoSInfo(l, rec.qos[l->LunID]);
    }
    return 0;
}

ZC_EXPORT uint32_t SetTargetLunQoSConfig(CoreDevice *dev, const uint8_t *target)
{
    CoreTarget *tgt = nullptr;
    SDLunQos rec;
    uint32_t read = 0;
    uint32_t rc = open_target(dev, target, &tgt, &rec, &read);
    if (rc != 0 || tgt == nullptr)
        return rc;
    if (read != 0 || memcmp(tgt->DiscTargetProperty.WWPN, rec.wwpn, 8) != 0)
        memset(rec.qos, 0, sizeof(rec.qos));
    for (QoSLunEntry *e = gQoSLunList; e != nullptr; e = e->pNext)
        if (memcmp(e->TargetWWPN, target, 8) == 0 && e->LunId < 256)
            rec.qos[e->LunId] = e->QoS;
    if (CoreSetTargetLunQoSConfig(dev, &rec) == 0) {
        print_wwpn_text(0,
                        "LUN QoS configuration updated. Changes have been applied to Target "
                        "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x",
                        target);
        return 0;
    }
    print_wwpn_text(1, "Unable to apply LUN QoS configuration for Target %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x",
                    target);
    return 107;
}

ZC_EXPORT uint32_t SaveTargetLunQoSConfig(CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    if (CoreIsLunQoSEnable(dev) != 0) {
        print_hba_text(1, "LUN QoS feature is not supported with HBA %u (%s)!", dev);
        return 109;
    }
    if (CoreGetKZPType(dev) < 24) {
        print_hba_text(1, "Operation not supported or disabled with current HBA %u (%s)!", dev);
        return 121;
    }
    if (CoreSaveTargetLunQoSConfig(dev, GetPortIndex(dev)) != 0) {
        print_hba_text(1, "Unable to save new LUN QoS configuration of HBA %u (%s)!", dev);
        return 108;
    }
    print_hba_text(0, "Lun QoS Configuration of HBA %u (%s) has been saved successfully", dev, 1);
    return 0;
}
