// The channel to a converged port's FCoE engine: the five calls that carry
// one request each to the access library under the OS layer's critical
// section, and the status records they leave behind.
#include <stdio.h>
#include <string.h>

#include <string>

#include "cna.h"

// Carries requests to the FCoE engine and leaves each outcome in one of four global status
// records, one for each kind of call. The public calls pass through manage_frame or command_frame,
// which enter the critical section, create the record on first use, check the arguments, allocate
// a request, run the body and free the request. Callers read the result through the returned
// pointer or the matching Get function. The next call of the same kind overwrites the record, so
// what is needed longer must be copied. A null return means the record itself could not be
// allocated.
CorvoMgtRecord *g_ptrCorvoManage = nullptr;
CorvoCmdStatus *g_ptrCorvoReset = nullptr;
CorvoCmdStatus *g_ptrCorvoGetFWVersion = nullptr;
CorvoCmdStatus *g_ptrCorvoUpdateFW = nullptr;

namespace {

// The critical section for one call; a section that was never created
// is not left either.
class CorvoSection {
  public:
    // The destructor leaves the section only if this attempt entered it.
    CorvoSection() : held_(OSSEnterCriticalSection() == 0) {}
    ~CorvoSection()
    {
        if (held_)
            OSSLeaveCriticalSection();
    }
    // A copy would leave the section twice.
    CorvoSection(const CorvoSection &) = delete;
    CorvoSection &operator=(const CorvoSection &) = delete;

  private:
    bool held_;
};

// Declared apart from its body to carry the format attribute: the format is argument 2 and its
// values start at 3, so the compiler can check the calls.
template <typename T>
void set_message(T *st, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

template <typename T>
void set_message(T *st, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // Text longer than the message field is cut and still terminated.
    vsnprintf(st->Message, sizeof st->Message, fmt, ap);
    va_end(ap);
}

// Creates a status record on first use; false (logged) when that fails.
template <typename T>
bool ensure_status(T *&ptr, const char *failure)
{
    // A record from an earlier call is reused with its old contents, which is why the bodies set a
    // failure status before they start.
    if (ptr == nullptr)
        ptr = static_cast<T *>(CoreZMalloc(sizeof(T)));
    if (ptr == nullptr) {
        WEXOLogMessage(CORE_MSG_ERROR, "%s", failure);
        return false;
    }
    return true;
}

// Takes the pointer by reference so that the global becomes null and the next call creates a new
// record. Pointers handed out earlier are invalid afterwards.
template <typename T>
void free_status(T *&ptr, const char *name)
{
    if (ptr == nullptr)
        return;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Deallocating memory...", name);
    CoreFree(ptr);
    ptr = nullptr;
}

// The frame that asks for the request also frees it; null means no memory.
CorvoMgtRequest *new_request() { return static_cast<CorvoMgtRequest *>(CoreZMalloc(sizeof(CorvoMgtRequest))); }

// The low 16 bits of iParam choose the command. The reset, version and update bodies fill other
// members of the same request, yet it goes out through this one address.
SDStatus send(CoreDevice *dev, const CorvoMgtRecord *rec, CorvoMgtRequest *req)
{
    return SDCorvoMgt(dev->DeviceHandle, (uint16_t)(rec->iParam & 0xFFFF), &req->manage);
}

// The values of the five configuration requests.
struct ConfigValues {
    // Holds the values in one form for both calls: CorvoManage unpacks them from packed words,
    // CorvoManage_V2 takes them from CorvoParams.
    uint32_t port_type, pause_type, pause_mask, cos, retry, fw_timeout, engine_timeout;
    bool fcoe;               // request 3 is sent
    uint32_t fcoe_word;      // its second word
    bool fcoe_clears_third;  // its third word is 0 (else request 2's stays)
};

// Sends the five configuration requests in order through one request;
// true when every request sent succeeded (a failure is logged and the
// next request still goes out).
bool update_params(CoreDevice *dev, const CorvoMgtRecord *rec, CorvoMgtRequest *req, const ConfigValues &v,
                   const char *fn)
{
    // The same request is used throughout, so a word not set again keeps the value of the request
    // before it.
    SDCorvoRequest &m = req->manage;
    // One failure turns this false for good; later successes do not hide it.
    bool all = true;
    auto one = [&](uint32_t code, const char *what) {
        m.param[0] = code;
        SDStatus st = send(dev, rec, req);
        if (st != 0) {
            all = false;
            WEXOLogMessage(CORE_MSG_ERROR, "%s: ap.CorvoConfig.ConfigParamCode=%u (%s) failed (0x%x) - %s", fn, code,
                           what, st, SDGetErrorString(st));
        } else {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: ap.CorvoConfig.ConfigParamCode=%u (%s) updated", fn, code, what);
        }
    };
    m.param[1] = v.port_type;
    one(2, "port type");
    // The type fills the low byte and the mask the next: type 0x03 with mask 0x08 gives 0x0803.
    // The second word still holds the port type here.
    m.param[2] = (v.pause_type & 0xFF) | (v.pause_mask & 0xFF) << 8;
    one(4, "pause type");
    if (v.fcoe) {
        m.param[1] = v.fcoe_word;
        // Otherwise the pause word just sent would go out again as the third word.
        if (v.fcoe_clears_third)
            m.param[2] = 0;
        one(6, "FCoE configuration");
    }
    // Clears the port type or FCoE word left over from the request before.
    m.param[1] = 0;
    m.param[2] = v.cos;
    one(3, "FCoE class of service");
    m.param[1] = v.retry;
    // The firmware time-out goes in the upper half: 30 and 20 give 0x001E0014.
    m.param[2] = (v.fw_timeout & 0xFFFF) << 16 | (v.engine_timeout & 0xFFFF);
    one(5, "retry count and time-outs");
    return all;
}

// The body of both management calls, inside the common frame.
void manage(CoreDevice *dev, CorvoMgtRecord *rec, CorvoMgtRequest *req, const CorvoParams *params, bool v2)
{
    // The frame has already made sure that the device, the record, the request, the parameters and
    // this status record exist.
    CorvoMgtRecord *st = g_ptrCorvoManage;
    const char *fn = v2 ? "CorvoManage_V2" : "CorvoManage";
    CorvoManageInfoRecord &mi = rec->CorvoManageInfo;
    SDCorvoRequest &m = req->manage;
    rec->iAdapter = dev->DeviceInstance;
    // Assumes failure, so that an early return does not leave the success of an earlier call
    // behind.
    st->Status = CORVO_ST_MANAGE_FAILED;
    m.operation = mi.Operation;
    bool manage_cmd = rec->iParam == CORVO_CMD_MANAGE;
    if (manage_cmd && mi.Operation == CORVO_OP_WRITE_MEMORY) {
        m.param[0] = mi.CorvoMemory.StartingAddr;
        m.param[1] = mi.CorvoMemory.Word1;
        m.param[2] = mi.CorvoMemory.Word2;
    }
    if (mi.Operation == CORVO_OP_SET_PARAMS) {
        // Parameters can be set only under the manage command; any other ends here with the
        // failure status set above.
        if (!manage_cmd)
            return;
        const CorvoConfigParams &c = mi.CorvoConfig;
        ConfigValues v{};
        // Both calls take the pause mask from the low byte of this word, also when the other
        // values come from CorvoParams.
        v.pause_mask = c.PauseFcoeWord & 0xFF;
        if (v2) {
            v.port_type = params->PortType & 0xFF;
            v.pause_type = params->PauseType & 0xFF;
            v.cos = params->FCoECOS & 0xFF;
            v.retry = params->RetryCount & 0xFF;
            v.fw_timeout = params->FirmwareUpdateTimeOut & 0xFFFF;
            v.engine_timeout = params->CorvoTimeOut & 0xFFFF;
            v.fcoe = (params->FCoEConfigEnable & 0xFF) != 0;
            // The three map bytes sit above the configuration byte: 0x0E, 0xFC, 0x00 with
            // configuration 1 give 0x0EFC0001.
            v.fcoe_word = (uint32_t)params->FCMap[0] << 24 | (uint32_t)params->FCMap[1] << 16 |
                          (uint32_t)params->FCMap[2] << 8 | (params->FCoEConfig & 0xFF);
            v.fcoe_clears_third = true;
        } else {
            // One byte for each value, lowest first: 0x04030201 means port type 1, pause type 2,
            // class of service 3 and 4 retries.
            v.port_type = c.ConfigParamData0 & 0xFF;
            v.pause_type = c.ConfigParamData0 >> 8 & 0xFF;
            v.cos = c.ConfigParamData0 >> 16 & 0xFF;
            v.retry = c.ConfigParamData0 >> 24 & 0xFF;
            // The halves are the other way round from the word that is sent: 0x0014001E means 30
            // for the firmware and 20 for the engine, and leaves as 0x001E0014.
            v.fw_timeout = c.ConfigParamData1 & 0xFFFF;
            v.engine_timeout = c.ConfigParamData1 >> 16 & 0xFFFF;
            // The top byte switches the FCoE request on and the byte below is its value:
            // 0x01020008 sends it with 2 and leaves 8 as the pause mask.
            v.fcoe = (c.PauseFcoeWord >> 24 & 0xFF) != 0;
            v.fcoe_word = c.PauseFcoeWord >> 16 & 0xFF;
            v.fcoe_clears_third = false;
        }
        // Status 0 needs every request to succeed; after a partial failure the log tells which
        // ones failed.
        if (update_params(dev, rec, req, v, fn))
            st->Status = 0;
        else
            set_message(st, "%s", v2 ? "CorvoManage_V2: One or multiple parameters failed to be updated!"
                                     : "One or multiple Corvo parameters failed to be updated!");
        return;
    }
    bool memory = mi.Operation == CORVO_OP_READ_MEMORY || mi.Operation == CORVO_OP_WRITE_MEMORY;
    m.param[0] = mi.info_param.InfoDataType;
    m.param[1] = mi.info_param.InfoContext;
    if (memory) {
        // The data area bounds both the bytes written and the answer kept.
        if (mi.TotalByteCount > CORVO_DATA_AREA) {
            set_message(st, "%s: Invalid byte count %u (at most %u)!", fn, mi.TotalByteCount, CORVO_DATA_AREA);
            WEXOLogMessage(CORE_MSG_ERROR, "%s", st->Message);
            return;
        }
        // Replaces the information type set just above: a memory operation needs the starting
        // address in the first word.
        m.param[0] = mi.CorvoMemory.StartingAddr;
        m.total_byte_count = mi.TotalByteCount;
    } else {
        // The length of an information answer is not known beforehand, so room for the largest one
        // is offered.
        m.total_byte_count = CORVO_INFO_SIZE;
    }
    // Kept apart because the count in the request is read again after the call as the length of
    // the answer.
    uint32_t size = m.total_byte_count;
    // A count of 0 still gets one byte, so null can only mean a failed allocation.
    uint8_t *data = static_cast<uint8_t *>(CoreZMalloc(size != 0 ? size : 1));
    if (data == nullptr) {
        st->Status = CORVO_ST_NO_MEMORY;
        set_message(st, "%s", v2 ? "CorvoManage_V2: Unable to allocate memory !" : "Unable to allocate memory !");
        return;
    }
    // Bytes to be written must be in the buffer before the request goes out; for the other
    // operations it just receives the answer.
    if (mi.Operation == CORVO_OP_WRITE_MEMORY)
        memcpy(data, mi.Data, size);
    // The request carries the bare address, so the buffer has to live until send returns.
    m.data = (uint64_t)(uintptr_t)data;
    SDStatus rc = send(dev, rec, req);
    if (rc != 0) {
        st->Status = CORVO_ST_MANAGE_FAILED;
        if (v2)
            set_message(st, "CorvoManage_V2: call failed (0x%x) - %s", rc, SDGetErrorString(rc));
        else
            set_message(st, "Command failed (0x%x) - %s", rc, SDGetErrorString(rc));
        WEXOLogMessage(CORE_MSG_ERROR, "%s: %s", fn, st->Message);
    } else {
        // Other commands get a status but leave the information part of the record as it was.
        if (manage_cmd) {
            CorvoManageInfoRecord &out = st->CorvoManageInfo;
            // The words are taken from the request after the call, so they show what came back
            // rather than what was asked.
            if (mi.Operation == CORVO_OP_READ_MEMORY) {
                out.CorvoMemory.StartingAddr = m.param[0];
                out.CorvoMemory.Word1 = m.param[1];
                out.CorvoMemory.Word2 = m.param[2];
            } else if (mi.Operation == CORVO_OP_GET_INFO) {
                out.info_param.InfoDataType = m.param[0];
                out.info_param.InfoContext = m.param[1];
                out.info_param.Word3 = m.param[2];
            }
            // The answer never holds more than was handed over.
            uint32_t n = m.total_byte_count < size ? m.total_byte_count : size;
            out.TotalByteCount = n;
            // If 100 bytes were asked for and 120 are reported, 100 are copied and 100 is the
            // count stored.
            memcpy(out.Data, data, n);
        }
        st->Status = 0;
    }
    CoreFree(data);
}

CorvoMgtRecord **manage_frame(CoreDevice *dev, CorvoMgtRecord *rec, const CorvoParams *params, bool v2)
{
    const char *fn = v2 ? "CorvoManage_V2" : "CorvoManage";
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter", fn);
    // Held until the function returns, so the creation of the status record, the call and the
    // storing of its result are one unit.
    CorvoSection section;
    if (!ensure_status(g_ptrCorvoManage, v2 ? "CorvoManage_V2: Unable to allocate memory for g_ptrCorvoManage!"
                                            : "CorvoManage: Unable to allocate memory for g_ptrCorvoManage!"))
        return nullptr;
    CorvoMgtRecord *st = g_ptrCorvoManage;
    // A missing device is still reported through the status record, which is why that record is
    // created first.
    if (dev == nullptr || rec == nullptr) {
        WEXOLogMessage(CORE_MSG_ERROR, "%s: adapter %u not found", fn, rec != nullptr ? rec->iAdapter : 0);
        st->Status = CORVO_ST_NO_DEVICE;
        set_message(st, "%s", v2 ? "CorvoManage_V2: Unable to locate specified adapter!"
                                 : "Unable to locate specified adapter!");
        return &g_ptrCorvoManage;
    }
    CorvoMgtRequest *req = new_request();
    if (req == nullptr) {
        st->Status = CORVO_ST_NO_MEMORY;
        set_message(st, "%s", v2 ? "CorvoManage_V2: Unable to allocate memory !" : "Unable to allocate memory!");
        return &g_ptrCorvoManage;
    }
    // Zeroed values stand in for missing parameters, so manage() can read them without a null
    // check. CorvoManage passes none and does not use them.
    CorvoParams none{};
    manage(dev, rec, req, params != nullptr ? params : &none, v2);
    CoreFree(req);
    // Hands out the address of the global pointer, so the caller sees null there once the record
    // has been freed.
    return &g_ptrCorvoManage;
}

// The common frame of the reset, version and firmware-update calls.
template <typename Body>
CorvoCmdStatus **command_frame(CorvoCmdStatus *&ptr, const char *fn, const char *no_status, const char *not_found,
                               const char *no_memory, CoreDevice *dev, CorvoMgtRecord *rec, Body body)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter", fn);
    CorvoSection section;
    // Comes before the argument check because every later failure is written into this record.
    if (!ensure_status(ptr, no_status))
        return nullptr;
    if (dev == nullptr || rec == nullptr) {
        WEXOLogMessage(CORE_MSG_ERROR, "%s: adapter %u not found", fn, rec != nullptr ? rec->iAdapter : 0);
        ptr->Status = CORVO_ST_NO_DEVICE;
        set_message(ptr, "%s", not_found);
        return &ptr;
    }
    CorvoMgtRequest *req = new_request();
    if (req == nullptr) {
        ptr->Status = CORVO_ST_NO_MEMORY;
        set_message(ptr, "%s", no_memory);
        return &ptr;
    }
    // The body reports through the status record alone; the request is freed here whichever way it
    // returned.
    body(ptr, req);
    CoreFree(req);
    return &ptr;
}

// The port's FCoE-engine state word, or false when it cannot be read.
bool engine_state(CoreDevice *dev, uint16_t *state)
{
    DevicePortProperty prop;
    // Cleared so that no field is handed over with leftover stack contents.
    memset(&prop, 0, sizeof prop);
    // On failure the caller's state is left untouched, so it must look at the result first.
    if (SDGetHbaDevicePortProperty(dev->DeviceHandle, 0, &prop) != 0)
        return false;
    *state = prop.FcoeEngineState;
    return true;
}

// Joins the segments into the image buffer; the sizes are checked before
// anything is copied.
bool join_segments(CorvoCmdStatus *st, const CorvoMgtRecord *rec, uint8_t *image)
{
    // 64 bits wide, so adding up 32-bit segment sizes does not overflow before the comparison with
    // the image size.
    int64_t total = 0;
    // The first segment lies inside the record itself; the others hang off it through Next.
    for (const CorvoFwSegment *s = &rec->CorvoUpdateFw.Segment; s != nullptr; s = s->Next) {
        if (s->DataSize > CORVO_SEGMENT_DATA) {
            st->Status = CORVO_ST_BAD_SEGMENT;
            set_message(st, "UpdateCorvoFW: Invalid segment size:  %d.", s->DataSize);
            WEXOLogMessage(CORE_MSG_ERROR, "%s", st->Message);
            return false;
        }
        // Segments of zero or negative size add nothing here and are skipped again in the copy
        // loop, so both loops agree on the total.
        if (s->DataSize > 0)
            total += s->DataSize;
        // Checked after each segment: with an image size of 1000, segments of 600 and 500 fail at
        // the second, when the sum is 1100. A sum below the image size is accepted.
        if (total > rec->CorvoUpdateFw.TotalSize) {
            st->Status = CORVO_ST_BAD_SEGMENT;
            set_message(st, "UpdateCorvoFW: Segments exceed the image size %d.", rec->CorvoUpdateFw.TotalSize);
            WEXOLogMessage(CORE_MSG_ERROR, "%s", st->Message);
            return false;
        }
    }
    // Copies in list order, each segment directly behind the one before. The loop above has shown
    // that the last byte still fits.
    size_t at = 0;
    for (const CorvoFwSegment *s = &rec->CorvoUpdateFw.Segment; s != nullptr; s = s->Next) {
        if (s->DataSize <= 0)
            continue;
        memcpy(image + at, s->Data, (size_t)s->DataSize);
        at += (size_t)s->DataSize;
    }
    return true;
}

} // namespace

ZC_EXPORT CorvoMgtRecord **CorvoManage(CoreDevice *dev, CorvoMgtRecord *rec)
{
    // Without parameters the configuration values come from the packed words of the record.
    return manage_frame(dev, rec, nullptr, false);
}

ZC_EXPORT CorvoMgtRecord **CorvoManage_V2(CoreDevice *dev, CorvoMgtRecord *rec, const CorvoParams *params)
{
    // The separate parameters matter only for setting the configuration; other operations run as
    // in CorvoManage.
    return manage_frame(dev, rec, params, true);
}

ZC_EXPORT CorvoCmdStatus **ResetCorvoASIC(CoreDevice *dev, CorvoMgtRecord *rec)
{
    return command_frame(g_ptrCorvoReset, "ResetCorvoASIC", "ResetCorvoASIC: Unable to allocate memory for g_ptrCorvoReset!",
                         "ResetCorvoASIC: Unable to locate specified adapter!",
                         "ResetCorvoASIC: Unable to allocate memory !", dev, rec,
                         [&](CorvoCmdStatus *st, CorvoMgtRequest *req) {
                             // Stands unless the send succeeds, so the error path only has to add
                             // the message.
                             st->Status = CORVO_ST_RESET_FAILED;
                             req->reset.reset_option = rec->ResetOption;
                             SDStatus rc = send(dev, rec, req);
                             if (rc != 0) {
                                 set_message(st, "resetcorvo: Unable to reset Corvo (0x%x) - %s!", rc,
                                             SDGetErrorString(rc));
                                 WEXOLogMessage(CORE_MSG_ERROR, "%s", st->Message);
                                 return;
                             }
                             st->Status = 0;
                         });
}

ZC_EXPORT CorvoCmdStatus **GetCorvoFWVersion(CoreDevice *dev, CorvoMgtRecord *rec)
{
    return command_frame(g_ptrCorvoGetFWVersion, "GetCorvoFWVersion",
                         "GetCorvoFWVersion: Unable to allocate memory for g_ptrCorvoGetFWVersion!",
                         "GetCorvoFWVersion: Unable to locate specified adapter!",
                         "GetCorvoFWVersion: Unable to allocate memory !", dev, rec,
                         [&](CorvoCmdStatus *st, CorvoMgtRequest *req) {
                             st->Status = CORVO_ST_VERSION_FAILED;
                             // Cleared before the call, which returns the version in this same
                             // field.
                             req->version.version = 0;
                             SDStatus rc = send(dev, rec, req);
                             if (rc != 0) {
                                 set_message(st, "GetCorvoFWVersion: Unable to get FW Version (0x%x) - %s", rc,
                                             SDGetErrorString(rc));
                                 WEXOLogMessage(CORE_MSG_ERROR, "%s", st->Message);
                                 return;
                             }
                             uint16_t state = 0;
                             // The golden bit counts only when the valid bit is set too. A state
                             // that cannot be read does not fail the version query; GoldenImage
                             // then keeps its value.
                             if (engine_state(dev, &state) && (state & CORVO_STATE_VALID) != 0)
                                 st->GoldenImage = (state & CORVO_STATE_GOLDEN) != 0 ? 1 : 0;
                             st->Status = 0;
                             st->FwVersion = req->version.version;
                         });
}

ZC_EXPORT CorvoCmdStatus **UpdateCorvoFirmware(CoreDevice *dev, CorvoMgtRecord *rec)
{
    return command_frame(g_ptrCorvoUpdateFW, "UpdateCorvoFirmware",
                         "UpdateCorvoFirmware: Unable to allocate memory for g_ptrCorvoUpdateFW!",
                         "UpdateCorvoFW: Unable to locate specified adapter!",
                         "UpdateCorvoFirmware: Unable to allocate memory !", dev, rec,
                         [&](CorvoCmdStatus *st, CorvoMgtRequest *req) {
                             st->Status = CORVO_ST_UPDATE_FAILED;
                             int32_t total = rec->CorvoUpdateFw.TotalSize;
                             req->update.flag = 2;
                             req->update.total_size = (uint32_t)total;
                             // A negative size skips the allocation and ends in the no-memory
                             // branch below; a size of 0 still gets one byte.
                             uint8_t *image =
                                 total >= 0 ? static_cast<uint8_t *>(CoreZMalloc(total > 0 ? (uint64_t)total : 1))
                                            : nullptr;
                             if (image == nullptr) {
                                 st->Status = CORVO_ST_NO_MEMORY;
                                 set_message(st, "UpdateCorvoFW: Unable to allocate memory for pbuffer");
                                 return;
                             }
                             if (!join_segments(st, rec, image)) {
                                 // join_segments has already set the status and message, so just
                                 // the buffer is left to clean up. Nothing has been sent yet.
                                 CoreFree(image);
                                 return;
                             }
                             req->update.image = (uint64_t)(uintptr_t)image;
                             SDStatus rc = send(dev, rec, req);
                             // The buffer is needed only during the send, so it is freed before
                             // the result is looked at and both outcomes share the one call.
                             CoreFree(image);
                             if (rc != 0) {
                                 set_message(st, "UpdateCorvoFW: Unable to update Corvo Firmware (0x%x) - %s", rc,
                                             SDGetErrorString(rc));
                                 WEXOLogMessage(CORE_MSG_ERROR, "%s", st->Message);
                                 return;
                             }
                             // The engine restarts with the new image: wait for it.
                             for (int i = 0; i < 20; i++) {
                                 uint16_t state = 0;
                                 // An unreadable state counts as not ready yet. There are at most
                                 // 20 tries with a second after each, and the critical section
                                 // stays held throughout, so other calls on this channel wait as
                                 // well.
                                 if (engine_state(dev, &state) && (state & CORVO_STATE_GOLDEN) != 0)
                                     break;
                                 OSSSleep(1);
                             }
                             st->Status = 0;
                         });
}

// Null before the first call and after the matching Free call. The record still belongs to this
// channel, so callers read it but do not free it themselves.
ZC_EXPORT CorvoMgtRecord *GetCorvoMgtStatus(void) { return g_ptrCorvoManage; }
ZC_EXPORT CorvoCmdStatus *GetCorvoASICResetStatus(void) { return g_ptrCorvoReset; }
ZC_EXPORT CorvoCmdStatus *GetCorvoReadFWVersionStatus(void) { return g_ptrCorvoGetFWVersion; }
ZC_EXPORT CorvoCmdStatus *GetCorvoUpdateFWVersionStatus(void) { return g_ptrCorvoUpdateFW; }

// Frees the record and empties the global pointer. Calling it without a record does nothing, and a
// later CorvoManage creates a new one.
ZC_EXPORT void FreeCorvoManageStatus(void) { free_status(g_ptrCorvoManage, "FreeCorvoManageStatus"); }
ZC_EXPORT void FreeCorvoASICResetStatus(void) { free_status(g_ptrCorvoReset, "FreeCorvoASICResetStatus"); }
ZC_EXPORT void FreeCorvoGetFWVersionStatus(void) { free_status(g_ptrCorvoGetFWVersion, "FreeCorvoGetFWVersionStatus"); }
ZC_EXPORT void FreeCorvoUpdateFWVersionStatus(void)
{
    free_status(g_ptrCorvoUpdateFW, "FreeCorvoUpdateFWVersionStatus");
}
