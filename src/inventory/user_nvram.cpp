// The command line's pending HBA parameter values carried into a port's
// parameter record, each checked against the port's chip kind, adapter
// family and driver before the caller writes the record to NVRAM.
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "../cli/state/option_state.h"
#include "inventory.h"
#include "../cli/cli_parse.h"
#include "../config/config.h"

namespace {

// How one entry ends.
enum class End {
    Stored,     // set, and counted as applied
    Uncounted,  // set, not counted
    Ignored,    // nothing set
    Invalid,    // the message and 60 at once
    Stop,       // not permitted: the message, the walk ends
    Skip,       // not permitted: the message, the walk goes on
};

// Chip kinds as bits.
constexpr uint32_t kinds(std::initializer_list<int> list)
{
    uint32_t m = 0;
    for (int k : list)
        m |= 1u << k;
    return m;
}
constexpr uint32_t kAllKinds = 0xFFFFFFFFu;
constexpr uint32_t kOldest = kinds({0, 1, 2});

bool in(uint32_t set, uint32_t kind) { return kind < 32 && (set & (1u << kind)) != 0; }

struct Walk {
    CoreDevice *dev;
    HbaParamsInfo *p;
    uint32_t kind;
    uint32_t strandvel, storvan, vemtar, mordale, pilbet;
    char model[40];
    char text[256];
};

End say(Walk &w, End end, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
End say(Walk &w, End end, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(w.text, sizeof(w.text), fmt, ap);
    va_end(ap);
    return end;
}

End invalid(Walk &w, const char *name, int32_t v)
{
    return say(w, End::Invalid, "Invalid HBA parameter setting for HBA %u (%s=%d)!", w.dev->DeviceInstance, name, v);
}

End not_permitted(Walk &w, End end)
{
    return say(w, end, "Unable to apply new settings to HBA HBA %u (%s). Change is not permitted!",
               w.dev->DeviceInstance, w.model);
}

int32_t user_value(const char *name) { return (int32_t)SearchUserNVRAMConfig(name); }

// The loop-only conflict of a connection option 0 with a fast data rate.
End loop_only(Walk &w, uint32_t rate)
{
    if (rate == 5)
        return say(w, End::Invalid, "Connection Option of Loop Only and Data Rate of 16Gbit/s is not supported!");
    if (rate == 6)
        return say(w, End::Invalid, "Connection Option of Loop Only and Data Rate of 32Gbit/s is not supported!");
    return say(w, End::Invalid, "Connection Option of Loop Only and Data Rate of 64Gbit/s is not supported!");
}

bool loop_only_option(const Walk &w)
{
    int32_t co = user_value("ConnectionOption");
    return co == 0 || (co == -1 && w.p->ConnectionOptions == 0);
}

// Data rates a family accepts, and the rates that need a connection
// option other than loop only.
struct RateRule {
    uint32_t accepted; // rate codes as bits
    uint32_t loop_checked;
};

// Families whose driver reports supported speeds: a rate it does not
// support is refused, and auto needs two supported rates among the others.
bool reported_rate_ok(const Walk &w, uint32_t v, uint32_t highest)
{
    if (v > highest && v <= 7)
        return false;
    if (v == 2) {
        uint32_t n = 0;
        for (uint32_t r = 0; r <= highest; r++)
            if (r != 2 && GetSupportedDataRateSetting(w.dev, r) != 0)
                n++;
        return n >= 2;
    }
    if (v <= highest)
        return GetSupportedDataRateSetting(w.dev, v) != 0;
    return true;
}

End data_rate(Walk &w, const char *name, int32_t v)
{
    RateRule rule = {0, 0};
    uint32_t k = w.kind;
    bool reported = false;
    uint32_t highest = 0;
    if (k >= 2 && k <= 7) {
        rule = {kinds({0, 1, 2}), 0};
    } else if (k == 10 || k == 11) {
        rule = {w.vemtar ? kinds({0, 1, 2}) : kinds({0, 1, 2, 3}), 0};
    } else if (k == 12) {
        rule = {w.vemtar ? kinds({1, 2}) : kinds({1, 2, 3, 4}), 0};
    } else if (k == 13 || k == 15 || k == 21) {
        return not_permitted(w, End::Stop);
    } else if (k == 24) {
        if (w.pilbet)
            return invalid(w, name, v);
        rule = {is16GN4FCOnlyHBA(w.dev) ? kinds({2, 4, 5}) : kinds({2, 3, 4, 5}), kinds({5})};
    } else if (k == 25) {
        if (isDriverWithSupportedSpeed(w.dev)) {
            reported = true;
            highest = 6;
            rule = {0, kinds({5, 6})};
        } else if (isFenok32GHBA(w.dev) || isBrandol32GHBA(w.dev)) {
            rule = {isMezz32GHBA(w.dev) ? 0 : kinds({2, 4, 5, 6}), kinds({5, 6})};
        } else {
            if (isMezz16GHBA(w.dev))
                return not_permitted(w, End::Stop);
            rule = {kinds({2, 3, 4, 5}), kinds({5})};
        }
    } else if (k == 27) {
        if (isDriverWithSupportedSpeed(w.dev)) {
            reported = true;
            highest = 7;
            rule = {0, kinds({5, 6, 7})};
        } else {
            rule = {kinds({2, 4, 5, 6, 7}), kinds({5, 6, 7})};
        }
    }
    bool ok = reported ? reported_rate_ok(w, (uint32_t)v, highest) : v >= 0 && in(rule.accepted, (uint32_t)v);
    if (!ok)
        return invalid(w, name, v);
    if (v >= 0 && in(rule.loop_checked, (uint32_t)v) && loop_only_option(w))
        return loop_only(w, (uint32_t)v);
    w.p->DataRate = (uint32_t)v;
    return End::Stored;
}

// The data rate that a loop-only connection option meets: the user's, or
// the record's when the user gave none.
uint32_t pending_rate(const Walk &w)
{
    int32_t dr = user_value("DataRate");
    return dr != -1 ? (uint32_t)dr : w.p->DataRate;
}

End connection_option(Walk &w, const char *name, int32_t v)
{
    uint32_t k = w.kind;
    if (k <= 1) {
        if (v > 3 || v < 0)
            return invalid(w, name, v);
        if (w.storvan)
            return v == 0 ? End::Ignored : invalid(w, name, v);
    } else {
        if (v > 2 || v < 0)
            return invalid(w, name, v);
        if (in(kinds({13, 15, 17, 21, 26}), k))
            return not_permitted(w, End::Stop);
        if (k == 24 && w.mordale && v != 1)
            return not_permitted(w, End::Stop);
        bool fast = k == 24 || k == 25 || (k == 27 && GetSupportedDataRateSetting(w.dev, 7) == 0);
        if (k == 27 && !fast && v == 0)
            return invalid(w, name, v);
        if (fast && v == 0) {
            uint32_t rate = pending_rate(w);
            if (rate == 5 || (rate == 6 && k != 24))
                return loop_only(w, rate);
        }
    }
    w.p->ConnectionOptions = (uint32_t)v;
    return End::Stored;
}

End fc_tape(Walk &w, const char *, int32_t v)
{
    w.p->EnableFibreChannelTapeSupport = (uint32_t)v;
    w.p->EnableFibreChannelConfirm = v == 1 ? 1 : 0;
    return End::Stored;
}

End hard_loop_id(Walk &w, const char *, int32_t v)
{
    if (w.p->EnableHardLoopId != 1 && user_value("EnableHardLoopID") != 1)
        return say(w, End::Invalid,
                   "Invalid input, hard loop ID setting is not allowed when hard loop ID option is disabled)!");
    w.p->HardLoopId = (uint32_t)v;
    return End::Stored;
}

End frame_size(Walk &w, const char *name, int32_t v)
{
    if (v > 2048 && CoreIsAdapterWithEncryption(w.dev) == 0)
        return invalid(w, name, v);
    w.p->FrameSize = (uint32_t)v;
    return End::Stored;
}

End lip_reset(Walk &w, const char *name, int32_t v)
{
    if (Get4GbAnd8GbKZPType(w.dev) != 0)
        return invalid(w, name, v);
    w.p->EnableLipReset = (uint32_t)v;
    return End::Stored;
}

End extended_logging(Walk &w, const char *name, int32_t v)
{
    if (Get4GbAnd8GbKZPType(w.dev) != 0)
        return say(w, End::Invalid, "Selected HBA parameter %s is only available with 2G HBAs!", name);
    w.p->EnableExtendedLogging = (uint32_t)v;
    return End::Stored;
}

End operation_mode(Walk &w, const char *, int32_t v)
{
    if (w.kind <= 2)
        return not_permitted(w, End::Stop);
    w.p->OperationMode = (uint32_t)v;
    if (v != 0)
        return End::Uncounted;
    w.p->InterruptDelayTimer = 0;
    return End::Stored;
}

End interrupt_delay(Walk &w, const char *, int32_t v)
{
    const char *fmt = "Unable to change Interrupt Delay setting to %d with current Operation Mode set to 0";
    if (user_value("OperationMode") == 0)
        return v > 0 ? say(w, End::Invalid, fmt, v) : End::Ignored;
    if (w.p->OperationMode != 5 && w.p->OperationMode != 6)
        return say(w, End::Invalid, fmt, v);
    w.p->InterruptDelayTimer = (uint32_t)v;
    return End::Stored;
}

End bios(Walk &w, const char *, int32_t v)
{
    if (v != 0 && v != 1)
        return End::Ignored;
    w.p->DisableBIOS = (uint32_t)v;
    return End::Stored;
}

End out_of_order(Walk &w, const char *, int32_t v)
{
    uint32_t variant = Get4GbAnd8GbKZPType(w.dev);
    if (variant == 0 || variant == CORE_FAIL)
        return End::Ignored;
    w.p->RecvOutOfOrderDataBit = (uint32_t)v;
    return End::Stored;
}

End long_range(Walk &w, const char *, int32_t v)
{
    if (isCNAWithLROptionEnable(w.dev) == 0)
        return not_permitted(w, End::Skip);
    w.p->EnableLRBit = (uint32_t)v;
    return End::Stored;
}

End distance(Walk &w, const char *, int32_t v)
{
    if ((w.kind != 25 && w.kind != 27) || isAdapterLRType(w.dev) == 0)
        return not_permitted(w, End::Skip);
    w.p->EnableDistanceSupport = (uint32_t)v;
    return End::Stored;
}

End plwt(Walk &w, const char *, int32_t v)
{
    if (CheckFeatureSupport(w.dev, 6) != 1)
        return not_permitted(w, End::Skip);
    w.p->DisableSCM = v == 1 ? 0 : v == 0 ? 1 : (uint32_t)v;
    return End::Stored;
}

End virtual_lane(Walk &w, const char *, int32_t v)
{
    if (w.kind < 27)
        return say(w, End::Stop, "Virtual lane feature is unsupported with HBA %u (%s)!", w.dev->DeviceInstance,
                   w.model);
    if (CoreIsDriverWithVirtualLaneSupport(w.dev) == 0)
        return say(w, End::Stop, "Virtual lane feature is unsupported with current driver!");
    w.p->EnableVirtualLane = (uint8_t)v;
    return End::Stored;
}

// One parameter: the record field a plain store sets (its width decides
// how many bits are kept), the kinds where the value is invalid, the kinds
// outside which the change is not permitted (skipped), whether a store
// asks for a reboot, and a rule of its own.
struct ParamRule {
    const char *name;
    size_t offset;
    size_t width;
    uint32_t invalid_on;
    uint32_t only_on;
    bool reboot;
    End (*rule)(Walk &, const char *, int32_t);
};

#define FIELD(f) offsetof(HbaParamsInfo, f), sizeof(HbaParamsInfo::f)
#define NOFIELD 0, 0

const ParamRule kRules[] = {
    {"DataRate", NOFIELD, 0, kAllKinds, false, data_rate},
    {"ConnectionOption", NOFIELD, 0, kAllKinds, false, connection_option},
    {"EnableFCTape", NOFIELD, 0, kAllKinds, false, fc_tape},
    {"MaximumLunsPerTarget", FIELD(MaxLunsPerTarget), 0, kAllKinds, false, nullptr},
    {"EnableHardLoopID", FIELD(EnableHardLoopId), kinds({15, 17, 26}), kAllKinds, false, nullptr},
    {"HardLoopID", NOFIELD, kinds({15, 17, 26}), kAllKinds, false, hard_loop_id},
    {"FrameSize", NOFIELD, 0, kAllKinds, false, frame_size},
    {"EnableLipFullLogin", FIELD(EnableLipFullLogin), kinds({15, 17, 26}), kAllKinds, false, nullptr},
    {"EnableLipReset", NOFIELD, 0, kAllKinds, false, lip_reset},
    {"EnableTargetReset", FIELD(EnableTargetReset), 0, kAllKinds, false, nullptr},
    {"EnableExtendedLogging", NOFIELD, 0, kAllKinds, false, extended_logging},
    {"ResetDelay", FIELD(LoopResetDelay), 0, kAllKinds, false, nullptr},
    {"LoginRetryCount", FIELD(LoginRetryCount), 0, kAllKinds, false, nullptr},
    {"LinkDownTimeout", FIELD(LinkDownTimeout), 0, kAllKinds, false, nullptr},
    {"PortDownRetryCount", FIELD(PortDownRetryCount), 0, kAllKinds, false, nullptr},
    {"ExecutionThrottle", FIELD(ExecutionThrottle), kinds({17, 21, 24, 25, 27}), kAllKinds, false, nullptr},
    {"OperationMode", NOFIELD, 0, kAllKinds, false, operation_mode},
    {"InterruptDelayTimer", NOFIELD, 0, ~kOldest, false, interrupt_delay},
    {"EnableBIOS", NOFIELD, 0, kAllKinds, false, bios},
    {"EnableReceiveOutOfOrderFrame", NOFIELD, 0, kAllKinds, false, out_of_order},
    {"DescendingLoopIDSearch", FIELD(DescendingLoopIDSearch), 0, ~kOldest, false, nullptr},
    {"EnableLR", NOFIELD, 0, kAllKinds, false, long_range},
    {"EnableSelectableBoot", FIELD(EnableSelectableBoot), 0, kAllKinds, true, nullptr},
    {"EnableFabricAssignWWN", FIELD(EnableFabricAssignWWN), 0, kinds({24, 25, 27}), false, nullptr},
    {"EnableFabricAssignBootLun", FIELD(EnableFabricAssignBootLun), 0, kinds({24, 25, 27}), true, nullptr},
    {"EnableDPort", FIELD(EnableDport), 0, kinds({24, 25, 27}), false, nullptr},
    {"EnableDistanceSupport", NOFIELD, 0, kAllKinds, false, distance},
    {"EnableMinSpeed", FIELD(MinSpeed), 0, kAllKinds, false, nullptr},
    {"PreferFCP", FIELD(PreferFCP), 0, kAllKinds, false, nullptr},
    {"EnablePLWT", NOFIELD, 0, kAllKinds, false, plwt},
    {"EnableSelectiveLogin", FIELD(EnableSelectiveLogin), 0, kAllKinds, true, nullptr},
    {"EnableSelectiveLUN", FIELD(EnableSelectiveLUN), 0, kAllKinds, true, nullptr},
    {"ForceWorldLogin", FIELD(ForceWorldLogin), 0, kAllKinds, true, nullptr},
    {"NVMeEnable", FIELD(NVMeEnable), 0, kAllKinds, true, nullptr},
    {"PortDisable", FIELD(PortDisableState), 0, kAllKinds, false, nullptr},
    {"FabricPriority", FIELD(EnableFabricPriority), 0, kAllKinds, false, nullptr},
    {"VirtualLane", NOFIELD, 0, kAllKinds, false, virtual_lane},
};

#undef FIELD
#undef NOFIELD

const ParamRule *rule_of(const char *name)
{
    for (const ParamRule &r : kRules)
        if (striscmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

void store(HbaParamsInfo *p, const ParamRule &r, int32_t v)
{
    uint8_t *field = reinterpret_cast<uint8_t *>(p) + r.offset;
    if (r.width == 1) {
        *field = (uint8_t)v;
    } else {
        uint32_t word = (uint32_t)v;
        memcpy(field, &word, sizeof(word));
    }
}

End apply(Walk &w, const ParamRule &r, const char *name, int32_t v)
{
    if (in(r.invalid_on, w.kind))
        return invalid(w, name, v);
    if (!in(r.only_on, w.kind))
        return not_permitted(w, End::Skip);
    End end = End::Stored;
    if (r.rule != nullptr)
        end = r.rule(w, name, v);
    else
        store(w.p, r, v);
    if (r.reboot && (end == End::Stored || end == End::Uncounted))
        SetNoRebootRequired(0);
    return end;
}

// Settings of the small-form-factor family: the BIOS, selectable boot
// and, on its first variant, extended logging.
End strandvel_apply(Walk &w, const char *name, int32_t v)
{
    if (striscmp(name, "EnableBIOS") == 0) {
        bios(w, name, v); // another value changes nothing but counts
        return End::Stored;
    }
    if (striscmp(name, "EnableSelectableBoot") == 0) {
        w.p->EnableSelectableBoot = (uint32_t)v;
        SetNoRebootRequired(0);
        return End::Stored;
    }
    if (striscmp(name, "EnableExtendedLogging") == 0 && w.strandvel == 1) {
        w.p->EnableExtendedLogging = (uint32_t)v;
        return End::Stored;
    }
    return not_permitted(w, End::Skip);
}

void show(const char *text) { inv_report(1, text); }

} // namespace

ZC_EXPORT uint32_t SearchUserNVRAMConfig(const char *name) { return (uint32_t)RetrieveValueFromUserNVRAMConfig(name); }

ZC_EXPORT uint32_t UpdateUserNVRAMConfig(CoreDevice *dev, HbaParamsInfo *params, uint32_t count_arg)
{
    if (dev == nullptr || params == nullptr)
        return 8;
    Walk w;
    memset(&w, 0, sizeof(w));
    w.dev = dev;
    w.p = params;
    w.kind = CoreGetKZPType(dev);
    w.strandvel = isStrandvelAdapter(dev);
    w.storvan = isStorvanAdapter(dev);
    w.vemtar = isVEMTAR4GAdapter(dev);
    w.mordale = isMordaleHBA(dev);
    w.pilbet = w.kind == 24 ? isPilbetHBA(dev) : 0;
    inv_model_text(dev, w.model, sizeof(w.model));
    int32_t count = (int16_t)count_arg;
    if (count < 1)
        return 0;
    if (count > (int32_t)(sizeof(User_NVRam_Entry) / sizeof(User_NVRam_Entry[0])))
        count = (int32_t)(sizeof(User_NVRam_Entry) / sizeof(User_NVRam_Entry[0]));
    bool applied = false;
    bool refused = false;
    for (int32_t i = 0; i < count; i++) {
        const UserNVRamEntry &e = User_NVRam_Entry[i];
        if (e.Value == -1)
            continue;
        char name[sizeof(e.Name) + 1] = {0};
        memcpy(name, e.Name, sizeof(e.Name));
        End end;
        if (w.strandvel == 1 || w.strandvel == 2) {
            end = strandvel_apply(w, name, e.Value);
        } else {
            const ParamRule *r = rule_of(name);
            if (r == nullptr)
                end = say(w, End::Invalid, "HBA parameter %s is not supported with HBA %u (%s)!", name,
                          dev->DeviceInstance, w.model);
            else
                end = apply(w, *r, name, e.Value);
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateUserNVRAMConfig: %s=%d end=%d", name, e.Value, (int)end);
        switch (end) {
        case End::Stored:
            applied = true;
            break;
        case End::Uncounted:
        case End::Ignored:
            break;
        case End::Invalid:
            show(w.text);
            return 60;
        case End::Skip:
            // Every refused setting is told; the end decides the result.
            show(w.text);
            refused = true;
            break;
        case End::Stop:
            show(w.text);
            return applied ? 0 : 65;
        }
    }
    return refused && !applied ? 65 : 0;
}
