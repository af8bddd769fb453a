// The HBA parameter file: a port's parameters with the values each may
// take, and the reader that checks an edited file's values.
#include "prvdr.h"
#include "xmlfile.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr uint32_t kNA = KRBN_FC_PRVDR_NOT_OFFERED;

const PrvdrXmlKind kHbaFile = {"FCPortHBAConfiguration", "Failed to open HBA configuration XML file !!!",
                               " Failed to read the HBA configuration XML File !!!",
                               " Failed to read the HBA configuration XML File !!!"};

using Pairs = std::vector<std::pair<uint32_t, const char *>>;

struct Row {
    const char *name;
    uint32_t TSSR_FC_PORT_HBA_PARAM::*field;
    bool naAsZero;
    // HostAdapterBIOS: 1 in the file is DisableBIOS 0, both ways. PLWTSupport:
    // written in the enabled sense, read into the disable sense.
    bool invertOnWrite;
    bool invertOnRead;
    Pairs set;                     // documented with descriptions, accepted values
    std::vector<uint32_t> values;  // documented and accepted values
    const char *range;             // documented range
    uint32_t low, high;            // accepted range
    const char *message;
};

const Pairs kSwitch = {{0, "Disabled"}, {1, "Enabled"}};

const std::vector<Row> &rows()
{
    using P = TSSR_FC_PORT_HBA_PARAM;
    static const std::vector<Row> table = {
        {"DataRate", &P::DataRate, true, false, false,
         {{0, "1 Gbps"}, {1, "2 Gbps"}, {2, "Auto"}, {3, "4 Gbps"}, {4, "8 Gbps"}, {5, "16 Gbps"}, {6, "32 Gbps"},
          {7, "64 Gbps"}},
         {}, nullptr, 0, 0, "Invalid Input! Data Rate must be 0, 1, 2, 3, 4, 5, 6 or 7."},
        {"ConnectionOptions", &P::ConnectionOptions, false, false, false,
         {{0, "Loop Only"}, {1, "Point-to-Point Only"}, {2, "Loop Preferred, Otherwise Point-to-Point"}}, {}, nullptr,
         0, 0, "Invalid Input! Connection option must be 0, 1 or 2 !!!"},
        {"EnableFibreChannelTapeSupport", &P::EnableFibreChannelTapeSupport, false, false, false, kSwitch, {},
         nullptr, 0, 0, "Invalid Input! EnableFibreChannelTapeSupport  must be 0(disabled) or 1(enabled)."},
        {"MaxLunsPerTarget", &P::MaxLunsPerTarget, false, false, false, {}, {0, 8, 16, 32, 64, 128, 256}, nullptr, 0,
         0, "Invalid Input! Maximum LUNs Per Target must be 0, 8, 16, 32, 64, 128 or 256."},
        {"EnableHardLoopId", &P::EnableHardLoopId, true, false, false, kSwitch, {}, nullptr, 0, 0,
         "Invalid Input! EnableHardLoopId  must be 0(disabled) or 1(enabled)."},
        {"HardLoopId", &P::HardLoopId, true, false, false, {}, {}, "0-125", 0, 125,
         "Invalid Input! HardLoop ID must be from 0 to 125."},
        {"FrameSize", &P::FrameSize, false, false, false, {}, {512, 1024, 2048, 2112}, nullptr, 0, 0,
         "Invalid Input! 'FrameSize' must be 512, 1024, 2048 or 2112."},
        {"LIPFullLogin", &P::EnableLipFullLogin, true, false, false, kSwitch, {}, nullptr, 0, 0,
         "Invalid Input! 'LIPFullLogin'  must be 0(disabled) or 1(enabled)."},
        {"TargetReset", &P::EnableTargetReset, false, false, false, kSwitch, {}, nullptr, 0, 0,
         "Invalid Input! 'TargetReset'  must be 0(disabled) or 1(enabled)."},
        {"LoopResetDelay", &P::LoopResetDelay, false, false, false, {}, {}, "0-255", 0, 255,
         "Invalid Input! 'LoopResetDelay' must be from 0 to 255."},
        {"LoginRetryCount", &P::LoginRetryCount, false, false, false, {}, {}, "0-255", 0, 255,
         "Invalid Input! 'LoginRetryCount' must be from 0 to 255."},
        {"PortDownRetryCount", &P::PortDownRetryCount, false, false, false, {}, {}, "0-255", 0, 255,
         "Invalid Input! 'PortDownRetryCount' must be from 0 to 255."},
        {"ExecutionThrottle", &P::ExecutionThrottle, true, false, false, {}, {}, "0-65535", 0, 65535,
         "Invalid Input! 'ExecutionThrottle' must be from 0 to 65535."},
        {"OperationMode", &P::OperationMode, true, false, false,
         {{0, "Interrupt for every I/O completion"},
          {5, "Interrupt when Interrupt Delay Timer expires"},
          {6, "Interrupt when Interrupt Delay Timer expires or no active I/O"}},
         {}, nullptr, 0, 0, "Invalid Input! 'OperationMode' must be 0, 5 or 6."},
        {"InterruptDelayTimer", &P::InterruptDelayTimer, true, false, false, {}, {}, "0-255", 0, 255,
         "Invalid Input! InterruptDelayTimer must be from 0 to 255."},
        {"LinkDownTimeout", &P::LinkDownTimeout, false, false, false, {}, {}, "0-240", 0, 240,
         "LinkDownTimeout must be from 0 to 240."},
        {"HostAdapterBIOS", &P::DisableBIOS, false, true, true, kSwitch, {}, nullptr, 0, 0,
         "Invalid Input! 'HostAdapterBIOS'  must be 0 (Disabled) or 1(Enabled)."},
        {"LRExtendedCredits", &P::EnableLRBit, true, false, false, kSwitch, {}, nullptr, 0, 0,
         "Invalid Input! EnableLRBit  must be 0(disabled) or 1(enabled)."},
        {"FabricAssignWWN", &P::EnableFabricAssignWWN, true, false, false, kSwitch, {}, nullptr, 0, 0,
         "Invalid Input! 'FabricAssignWWN'  must be 0(disabled) or 1(enabled)."},
        {"PreferFCPSupport", &P::PreferFCP, true, false, false,
         {{0, "Login to NVMe LUNs,ignore FCP LUNs behind the same storage"},
          {1, "Login to FCP LUNs,ignore NVMe LUNs behind the same storage"}},
         {}, nullptr, 0, 0, "Invalid Input! 'PreferFCPSupport'  must be 0 or 1."},
        {"PLWTSupport", &P::DisableSCM, true, false, true, kSwitch, {}, nullptr, 0, 0,
         "Invalid Input! 'PLWTSupport'  must be 0(disabled) or 1(enabled)."},
        {"VirtualLane", &P::EnableVirtualLane, true, false, false, kSwitch, {}, nullptr, 0, 0,
         "Invalid Input! 'VirtualLane'  must be 0(disabled) or 1(enabled)."},
    };
    return table;
}

bool accepted(const Row &row, uint32_t v)
{
    if (!row.set.empty()) {
        for (const auto &p : row.set)
            if (p.first == v)
                return true;
        return false;
    }
    if (!row.values.empty()) {
        for (uint32_t a : row.values)
            if (a == v)
                return true;
        return false;
    }
    return v >= row.low && v <= row.high;
}

void document(PrvdrXmlWriter &w, const Row &row)
{
    if (!row.set.empty())
        w.valueSet(row.set);
    else if (!row.values.empty())
        w.values(row.values);
    else
        w.range(row.range);
}

} // namespace

bool KRBN_FC_PRVDR_SaveFCPortHBAParams(const char *path, const TSSR_FC_PORT_HBA_PARAM *r, uint32_t, char *message,
                                       uint32_t size)
{
    PRVDR_ENTER();
    bool ok = path != nullptr && r != nullptr;
    if (ok) {
        PrvdrXmlWriter w("FCPortHBAConfiguration");
        for (const Row &row : rows()) {
            uint32_t v = r->*row.field;
            if (row.invertOnWrite)
                v = v == 0 ? 1 : 0;
            else if (row.naAsZero && v == kNA)
                v = 0;
            w.number(row.name, v);
            document(w, row);
        }
        ok = w.save(path);
    }
    if (!ok && message != nullptr)
        KRBN_FC_PRVDR_Snprintf(message, size, size, "%s", "Failed to create the FC Port HBA configuration XML file.");
    PRVDR_EXIT();
    return ok;
}

bool KRBN_FC_PRVDR_SetFCPortHBAParams(const char *path, TSSR_FC_PORT_HBA_PARAM *r, uint32_t, char *message,
                                      uint32_t size)
{
    PRVDR_ENTER();
    if (path == nullptr || r == nullptr) {
        PRVDR_EXIT();
        return false;
    }
    // The change operation takes the SCM switch in the disable sense.
    if (r->DisableSCM == 0 || r->DisableSCM == 1)
        r->DisableSCM ^= 1;
    const bool ok = PrvdrReadXmlFile(path, kHbaFile, message, size, [&](const char *name, const char *text) {
        for (const Row &row : rows()) {
            if (strcasecmp(name, row.name) != 0)
                continue;
            const uint32_t v = PrvdrXmlNumber(text);
            if (!accepted(row, v)) {
                LogWrite(KRBN_LOG_ERROR, "%s() <%d>: %s", __func__, __LINE__, row.message);
                if (message != nullptr)
                    KRBN_FC_PRVDR_Snprintf(message, size, size, "%s", row.message);
                return false;
            }
            r->*row.field = row.invertOnRead ? (v == 0 ? 1 : 0) : v;
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: %s = %u", __func__, __LINE__, row.name, r->*row.field);
        }
        return true;
    });
    PRVDR_EXIT();
    return ok;
}
