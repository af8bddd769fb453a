// Port names of new virtual ports (the physical WWPN with its second byte
// replaced), the batch of second bytes of one creation run, and the user's
// virtual-port parameters.
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include "inventory.h"

uint32_t g_VPortWWNs[INV_VPORT_SLOTS];
UserVPortOption *g_UserVPortOption = nullptr;

namespace {

constexpr uint32_t kEmpty = 0xFFFFFFFFu;
constexpr uint32_t kLowestByte = 0x04; // 0x00 to 0x03 belong to the physical port
// Random picks give way to a sweep of every byte after this many tries, so
// a full adapter ends with a failure instead of an endless draw.
constexpr int kRandomTries = 1024;

struct ArrayInit {
    ArrayInit() { initVPortWWNArray(); }
} g_array_init;

int32_t clamp_slots(int32_t n) { return n > INV_VPORT_SLOTS ? INV_VPORT_SLOTS : n; }

void seed_random(void) { srand((unsigned)(time(nullptr) + getpid())); }

void log_wwpn(const char *fn, const uint8_t *w)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: WWPN=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", fn, w[0], w[1], w[2], w[3],
                   w[4], w[5], w[6], w[7]);
}

bool candidate_free(uint8_t *cand, uint32_t byte)
{
    if (byte < kLowestByte)
        return false;
    cand[1] = (uint8_t)byte;
    return isUniqueVirtualPortWWPN(cand) != 0;
}

// Draws a free second byte for a unique candidate; false when none is free.
bool draw_free_byte(uint8_t *cand)
{
    for (int i = 0; i < kRandomTries; i++)
        if (candidate_free(cand, (uint32_t)rand() & 0xFFu))
            return true;
    for (uint32_t b = kLowestByte; b <= 0xFF; b++)
        if (candidate_free(cand, b))
            return true;
    return false;
}

UserVPortOption *user_record(void)
{
    if (g_UserVPortOption == nullptr)
        g_UserVPortOption = static_cast<UserVPortOption *>(CoreZMalloc(sizeof(UserVPortOption)));
    return g_UserVPortOption;
}

} // namespace

ZC_EXPORT void initVPortWWNArray(void)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "initVPortWWNArray: Enter...");
    for (uint32_t &e : g_VPortWWNs)
        e = kEmpty;
}

ZC_EXPORT void resetVPortWWNArray(int32_t index, int32_t byte)
{
    if (index >= 0 && index < INV_VPORT_SLOTS && g_VPortWWNs[index] == (uint32_t)byte)
        g_VPortWWNs[index] = kEmpty;
}

ZC_EXPORT uint32_t GetNumberOfVPortWWN(void)
{
    uint32_t n = 0;
    for (uint32_t e : g_VPortWWNs)
        if (e != kEmpty)
            n++;
    return n;
}

ZC_EXPORT uint32_t *GetVPortWWNArray(void) { return g_VPortWWNs; }

ZC_EXPORT uint32_t isUniqueValInArray(int32_t index, int32_t byte, int32_t count)
{
    count = clamp_slots(count);
    for (int32_t i = 0; i < count; i++)
        if (g_VPortWWNs[i] == (uint32_t)byte)
            return index >= 0 && i == index ? 1 : 0;
    return 1;
}

ZC_EXPORT uint32_t updateVPortWWNArray(int32_t index, int32_t byte, int32_t count)
{
    if (index < 0 || index >= count || index >= INV_VPORT_SLOTS)
        return CORE_FAIL;
    g_VPortWWNs[index] = (uint32_t)byte;
    return 0;
}

ZC_EXPORT uint32_t isUniqueVirtualPortWWPN(const uint8_t *wwpn)
{
    return FindAdapterInAdapterListByWWN(wwpn) == nullptr ? 1 : 0;
}

ZC_EXPORT uint32_t populateVPortWWNArray(const uint8_t *base, int32_t count, int32_t limit, uint32_t mode)
{
    initVPortWWNArray();
    if (base == nullptr || count < 1)
        return CORE_FAIL;
    limit = clamp_slots(limit);
    if (count > limit)
        count = limit;
    if (count < 1)
        return CORE_FAIL;
    uint8_t cand[8];
    memcpy(cand, base, sizeof(cand));

    if (mode == 2) {
        const UserVPortOption *opt = g_UserVPortOption;
        if (opt == nullptr || count != 1 || !candidate_free(cand, opt->SecondByte) ||
            isUniqueValInArray(0, opt->SecondByte, limit) == 0)
            return CORE_FAIL;
        updateVPortWWNArray(0, opt->SecondByte, limit);
        log_wwpn("populateVPortWWNArray", cand);
        return 0;
    }

    seed_random();
    bool sequential = mode == 0;
    int32_t next = 0;
    uint32_t counter = 3;
    // Sequential picks see every byte once; random picks fall back to a
    // sweep; either way the walk ends.
    for (int tries = 0; next < count && tries < kRandomTries + 256; tries++) {
        uint32_t byte;
        if (sequential || tries >= kRandomTries)
            byte = ++counter & 0xFFu;
        else
            byte = (uint32_t)rand() & 0xFFu;
        if (sequential && counter > 0xFF)
            break;
        if (!candidate_free(cand, byte) || isUniqueValInArray(next, (int32_t)byte, limit) == 0)
            continue;
        updateVPortWWNArray(next, (int32_t)byte, limit);
        log_wwpn("populateVPortWWNArray", cand);
        next++;
    }
    if (next < count) {
        initVPortWWNArray();
        return CORE_FAIL;
    }
    return 0;
}

ZC_EXPORT uint32_t GenerateVPortWWN(const CoreDevice *dev, uint8_t *result, uint32_t)
{
    if (dev == nullptr) {
        if (result != nullptr)
            memset(result, 0, 8);
        return 8;
    }
    uint8_t cand[8];
    memcpy(cand, dev->DevicePortProperty.WWPN, sizeof(cand));
    uint32_t rc = 0;
    UserVPortOption *opt = g_UserVPortOption;
    if (opt != nullptr && opt->iGenType != 0) {
        cand[1] = opt->SecondByte;
        if (!candidate_free(cand, opt->SecondByte)) {
            rc = 293;
        } else {
            memcpy(opt->NodeName, cand, 8);
            memcpy(opt->PortName, cand, 8);
        }
    } else {
        seed_random();
        if (!draw_free_byte(cand)) {
            rc = 293;
        } else if (opt != nullptr) {
            memcpy(opt->NodeName, cand, 8);
            memcpy(opt->PortName, cand, 8);
        }
    }
    if (result != nullptr)
        memcpy(result, cand, 8);
    WEXOLogMessage(CORE_MSG_DEBUG, "GenerateVPortWWN: return %d", rc);
    return rc;
}

ZC_EXPORT uint32_t AddUserVPortParameters(uint32_t command, uint32_t gen_type, const uint8_t *value)
{
    UserVPortOption *opt = user_record();
    if (opt == nullptr)
        return 115;
    opt->CommandType = command;
    opt->iGenType = gen_type;
    opt->Count = 1;
    if (value == nullptr)
        return 0;
    switch (command) {
    case 0:
        if (gen_type == 1) {
            memcpy(opt->NodeName, value, 8);
            memcpy(opt->PortName, value, 8);
        }
        break;
    case 1:
        if (gen_type == 1)
            opt->SecondByte = value[0];
        break;
    case 2:
    case 3:
        if (gen_type == 1)
            memcpy(opt->PortName, value, 8);
        break;
    case 4:
    case 5:
    case 6:
        memcpy(opt->PortName, value, 8);
        break;
    default:
        break;
    }
    return 0;
}

ZC_EXPORT uint32_t ParseVportParameters(int32_t command, const char *text)
{
    uint32_t rc = 282;
    uint8_t wwn[8] = {0};
    if (text != nullptr) {
        switch (command) {
        case 0:
        case 2:
        case 3:
            if (strcasecmp(text, "all") == 0)
                rc = AddUserVPortParameters((uint32_t)command, 0, nullptr);
            else if (WWNatoi(text, wwn) == 0)
                rc = AddUserVPortParameters((uint32_t)command, 1, wwn);
            break;
        case 1:
            if (strcasecmp(text, "auto") == 0) {
                rc = AddUserVPortParameters(1, 0, nullptr);
            } else {
                char hex[8] = {0};
                if (ValidateHexInput(text, hex, 4) != 0)
                    break;
                if (hexToDec(hex) < 4) {
                    rc = 287;
                    break;
                }
                uint8_t byte = 0;
                BuildHexStr(hex, &byte, 2);
                rc = AddUserVPortParameters(1, 1, &byte);
            }
            break;
        case 4:
        case 5:
        case 6:
            if (WWNatoi(text, wwn) == 0)
                rc = AddUserVPortParameters((uint32_t)command, 1, wwn);
            break;
        default:
            break;
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "ParseVportParameters: return %d", rc);
    return rc;
}

ZC_EXPORT uint32_t ParseVportParametersEx(uint32_t command, const char *first, const char *second)
{
    switch (command) {
    case 1:
    case 2: {
        UserVPortOption *opt = user_record();
        if (opt == nullptr)
            return 115;
        if (first == nullptr || strcasecmp(first, "auto") != 0)
            return 0;
        uint32_t n;
        if (second != nullptr && strcasecmp(second, "max") == 0) {
            n = INV_VPORT_SLOTS;
        } else {
            uint32_t v = second != nullptr && second[0] != '\0' ? CheckNumber(second) : CORE_FAIL;
            if (v < 1 || v > 63)
                return CORE_FAIL;
            n = v;
        }
        opt->CommandType = command;
        opt->iGenType = 2;
        opt->Count = n;
        return 0;
    }
    case 4:
    case 5: {
        uint32_t rc = ParseVportParameters((int32_t)command, first);
        return rc == 0 ? ParseVSANParameters(command, second) : rc;
    }
    default:
        return CORE_FAIL;
    }
}

ZC_EXPORT void FreeUserVportOptions(void)
{
    core_free(g_UserVPortOption);
}

ZC_EXPORT uint32_t PrintVirtualPortInfo(const CoreAdapter *e, uint32_t)
{
    if (e == nullptr)
        return 8;
    char line[81];
    memset(line, '-', 80);
    line[80] = '\0';
    tavpPrint(line);
    const uint8_t *n = e->WWNN;
    const uint8_t *p = e->WWPN;
    inv_print("HBA Instance                   : %u", e->Instance);
    inv_print("HBA Model                      : %.32s", e->Model);
    inv_print("HBA Description                : %.128s", e->Description);
    inv_print("Virtual Port                   : %d", e->vPortId);
    inv_print("Node Name                      : %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", n[0], n[1], n[2], n[3], n[4],
              n[5], n[6], n[7]);
    inv_print("Port Name                      : %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", p[0], p[1], p[2], p[3], p[4],
              p[5], p[6], p[7]);
    inv_print("Port ID                        : %02x:%02x:%02x", e->PortId[0], e->PortId[1], e->PortId[2]);
    inv_print("Serial Number                  : %.32s", e->SerialNo);
    return 0;
}
