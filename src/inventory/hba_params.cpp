// HBA parameter reading: refreshes one NVRAM copy of the port's record from
// the adapter and decodes the parameter record from it by variable number.
#include <string.h>

#include "inventory.h"
#include "read_scope.h"
#include "nvram_image.h"

namespace {

// Conditions that applies() evaluates for a table row. A new value needs a case there, or its rows
// are skipped.
enum class When { Always, ChipAbove1, Gen2GbOrOlder, Gen4GbOrLater, Kind25Or27Up, ChipAbove24 };

// Plain 32-bit fields, in decoding order, with their variable numbers.
struct Field {
    // Must point to a four-byte member, because the decoding loop copies a whole uint32_t to it. A
    // narrower member would have its neighbours overwritten.
    size_t offset;
    uint32_t var;
    When when;
    const char *name;
};

// Takes the offset and the logged name from the same member, so the two cannot drift apart.
#define HP_FIELD(f, v, w) {offsetof(HbaParamsInfo, f), v, When::w, #f}

constexpr Field kFields[] = {
    HP_FIELD(EnableFibreChannelTapeSupport, 48, Always),
    HP_FIELD(EnableFibreChannelConfirm, 49, Gen2GbOrOlder),
    HP_FIELD(FrameSize, 19, Always),
    HP_FIELD(HardLoopId, 32, Always),
    HP_FIELD(LoopResetDelay, 81, Always),
    HP_FIELD(EnableHardLoopId, 3, Always),
    HP_FIELD(OperationMode, 43, ChipAbove1),
    HP_FIELD(InterruptDelayTimer, 53, ChipAbove1),
    HP_FIELD(ExecutionThrottle, 21, Always),
    HP_FIELD(EnableExtendedLogging, 64, Always),
    HP_FIELD(LoginRetryCount, 22, Always),
    HP_FIELD(EnableLipReset, 66, Always),
    HP_FIELD(PortDownRetryCount, 82, Always),
    HP_FIELD(EnableLipFullLogin, 67, Always),
    HP_FIELD(EnableTargetReset, 68, Always),
    HP_FIELD(MaxLunsPerTarget, 83, Always),
    HP_FIELD(EnableFastCommandPosting, 65, Always),
    HP_FIELD(Enable64BitsAddressing, 6, Always),
    HP_FIELD(EnableSelectableBoot, 60, Always),
    HP_FIELD(EnableSelectiveLogin, 92, Always),
    HP_FIELD(EnableSelectiveLUN, 95, Always),
    HP_FIELD(ForceWorldLogin, 96, Always),
    HP_FIELD(EnableFabricAssignBootLun, 131, Always),
    HP_FIELD(RecvOutOfOrderDataBit, 56, Gen4GbOrLater),
    HP_FIELD(DescendingLoopIDSearch, 13, Always),
    HP_FIELD(DisableBIOS, 58, Always),
    HP_FIELD(EnableFabricAssignWWN, 130, Always),
    HP_FIELD(EnableDport, 132, Always),
    HP_FIELD(EnableLRBit, 133, Always),
    HP_FIELD(EnableDistanceSupport, 134, Kind25Or27Up),
    HP_FIELD(MinSpeed, 135, Always),
    HP_FIELD(PreferFCP, 136, ChipAbove24),
    HP_FIELD(DisableSCM, 137, ChipAbove24),
    HP_FIELD(SubSystemVendorID0, 125, Always),
    HP_FIELD(SubSystemDeviceID0, 126, Always),
    HP_FIELD(SubSystemVendorID1, 127, Always),
    HP_FIELD(SubSystemDeviceID1, 128, Always),
};

// Boot entries: the port name's first variable (one byte each) and the LUN's.
struct BootEntry {
    size_t name;
    size_t lun;
    // The eight name bytes are read from this variable and the seven after it.
    uint32_t first_var;
    uint32_t lun_var;
};

#define HP_BOOT(n, l, v, lv) {offsetof(HbaParamsInfo, n), offsetof(HbaParamsInfo, l), v, lv}

// In each row the LUN variable directly follows the name bytes: 72 to 79 hold the first name and
// 80 its LUN.
constexpr BootEntry kBoot[] = {
    HP_BOOT(BootPortName, BootLunNumber, 72, 80),
    HP_BOOT(Alt1BootPortName, Alt1BootLunNumber, 98, 106),
    HP_BOOT(Alt2BootPortName, Alt2BootLunNumber, 107, 115),
    HP_BOOT(Alt3BootPortName, Alt3BootLunNumber, 116, 124),
    HP_BOOT(Alt4BootPortName, Alt4BootLunNumber, 149, 157),
    HP_BOOT(Alt5BootPortName, Alt5BootLunNumber, 158, 166),
    HP_BOOT(Alt6BootPortName, Alt6BootLunNumber, 167, 175),
    HP_BOOT(Alt7BootPortName, Alt7BootLunNumber, 176, 184),
};

bool applies(When w, const CoreDevice *dev, uint32_t kind)
{
    switch (w) {
    case When::Always:
        return true;
    case When::ChipAbove1:
        return kind > 1;
    case When::Gen2GbOrOlder:
        return Get4GbAnd8GbKZPType(dev) == 0;
    case When::Gen4GbOrLater: {
        uint32_t v = Get4GbAnd8GbKZPType(dev);
        // The value is unsigned, so an error code would pass the test for > 0; CORE_FAIL has to be
        // excluded by name.
        return v != CORE_FAIL && v > 0;
    }
    case When::Kind25Or27Up:
        return kind == 25 || kind > 26;
    case When::ChipAbove24:
        return kind > 24;
    }
    return false;
}

} // namespace

// Checks its arguments, reads one image and then decodes it. No output is written before the read
// succeeds, so an error leaves the caller's record as it was. The record is not cleared either:
// members whose condition does not hold keep their earlier contents.
ZC_EXPORT uint32_t GetHBAParamsInfo(CoreDevice *dev, HbaParamsInfo *params, void *, uint32_t copy)
{
    if (dev == nullptr)
        return 8;
    if (isKZPk1v3(dev))
        return 61;
    if (params == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint32_t kind = CoreGetKZPType(dev);
    // Kinds below 8 use a 256-byte image, the others 512 bytes. The local buffer must hold the
    // larger size.
    uint32_t len = kind < 8 ? 256 : 512;
    // A copy other than the two images reads into no buffer, which the access library refuses.
    uint8_t own[sizeof(dev->DeviceCurrentNVRAM)];
    uint8_t *image = copy <= 1 ? own : nullptr;
    uint32_t h = dev->DeviceHandle;
    uint32_t st = core_read_nvram_image(dev, copy == 0 ? CoreImage::Initial : CoreImage::Current, 0, 1, image, len);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_ERROR, "GetHBAParamsInfo: Error=0x%x (%s)", st, SDGetErrorString(st));
        return st;
    }
    CoreIsValidNvram(dev, image, len);

    // Kind 0 and 1 ports leave DataRate untouched. For the boards tested below, 5 replaces the
    // stored value after it has been read.
    if (kind > 1) {
        params->DataRate = SDGetVariableValue(h, image, 57);
        if (isFCoECNA(dev) || isPilbetHBA(dev)) {
            params->DataRate = 5;
            WEXOLogMessage(CORE_MSG_DEBUG, "GetHBAParamsInfo: DataRate forced to %d", params->DataRate);
        }
    }
    params->ConnectionOptions = SDGetVariableValue(h, image, 44);
    if (kind == 15) {
        params->ConnectionOptions = 1;
        WEXOLogMessage(CORE_MSG_DEBUG, "GetHBAParamsInfo: ConnectionOptions forced to %d", params->ConnectionOptions);
    }
    // Table offsets count bytes, so members are addressed from a byte pointer, and memcpy writes
    // them without relying on alignment.
    uint8_t *base = reinterpret_cast<uint8_t *>(params);
    for (const Field &f : kFields) {
        if (!applies(f.when, dev, kind))
            continue;
        uint32_t v = SDGetVariableValue(h, image, f.var);
        memcpy(base + f.offset, &v, sizeof(v));
        WEXOLogMessage(CORE_MSG_DEBUG, "GetHBAParamsInfo: %s=%u", f.name, v);
    }
    uint32_t ldt = SDGetVariableValue(h, image, 97);
    // Values that do not fit in one byte become 0 instead of being cut: 255 is kept, while 300
    // gives 0 and not 44.
    params->LinkDownTimeout = ldt > 255 ? 0 : ldt;
    params->NVMeEnable = (uint8_t)SDGetVariableValue(h, image, 148);
    for (const BootEntry &b : kBoot) {
        // Each variable supplies one byte, in order: for the first entry, i = 7 reads variable 79
        // into the last byte of BootPortName.
        for (uint32_t i = 0; i < 8; i++)
            base[b.name + i] = (uint8_t)SDGetVariableValue(h, image, b.first_var + i);
        // Narrowed to 16 bits before the copy, so that only two bytes of the record are written.
        uint16_t lun = (uint16_t)SDGetVariableValue(h, image, b.lun_var);
        memcpy(base + b.lun, &lun, sizeof(lun));
    }
    params->PortDisableState = (uint8_t)SDGetVariableValue(h, image, 185);
    params->EnableFabricPriority = (uint8_t)SDGetVariableValue(h, image, 186);
    params->EnableVirtualLane = (uint8_t)SDGetVariableValue(h, image, 187);
    return 0;
}
