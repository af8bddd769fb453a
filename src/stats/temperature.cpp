// Board temperature: the chip's temperature through the access library,
// classified against the monitor's alarm thresholds, the per-adapter
// lists of the temperature monitors and the one-shot temperature command.
#include <stdlib.h>
#include <string.h>

#include <fcm/seams.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "port_stats.h"

// Set to 0 when ReadAdapterTemperature or ReadTemperatureAllAdapters completes a round;
// CreateThreadForHBAGetBoardTemp returns it.
uint32_t gBoardTempStatus = 0;
// FreeHBABoardTempList releases this with CoreFree, so a record stored here must come from the
// matching allocator.
OnChipThermalRecord *gHBAOnChipThermalTemperature = nullptr;

namespace {

// The position of a text is its state number, as GetBoardTempStateText indexes the table directly.
// The last entry, 7, catches every number beyond the known ones, so a new state needs its text
// before it.
const char *const kStateTexts[] = {
    "Good",
    "Error (Below Min Threshold Value)",
    "Error (Exceeded Max Threshold Value)",
    "Error (Fw mailbox unsupported)",
    "Error (Fw mailbox failed)",
    "Error (Buffer too small)",
    "Error (Unable to read temperature)",
    "Error (Unknown)",
};

// Adapters whose sensor the daemon's temperature read asks (chip kinds 0
// to 11 are refused before this test).
bool asic_sensor(const CoreDevice *dev)
{
    uint32_t kind = CoreGetKZPType(dev);
    // The four listed kinds pass outright, and any other kind from 12 up needs isGlapoHBA. This
    // differs from on_chip_sensor: kind 22 passes there without that test but needs it here.
    return kind == 21 || kind == 24 || kind == 25 || kind == 27 || (kind >= 12 && isGlapoHBA(dev) != 0);
}

// Adapters whose sensor the monitors' readings ask.
bool on_chip_sensor(const CoreDevice *dev)
{
    uint32_t kind = CoreGetKZPType(dev);
    // Kinds 13 to 19 are refused whatever isGlapoHBA says; kind 12 is the only one where it
    // decides.
    return kind >= 20 || (kind == 12 && isGlapoHBA(dev) != 0);
}

// Gives an option as a signed 16-bit number. An alias that is not found gives -1, and text that is
// not a number gives 0, from atoi. The text copy in value is thrown away.
int16_t option16(const char *alias)
{
    char value[sizeof(UserHBAStatTable[0].Value)];
    return (int16_t)GetStatisticsUserConfig(alias, value);
}

// The defaults describe a sensor that has not been asked, so a Reading is meaningful before any
// result is put in.
struct Reading {
    uint16_t temperature = 0;
    uint16_t fraction = 0;
    uint16_t state = TEMP_STATE_UNREADABLE;
    uint16_t status = TEMP_ST_NOT_READ;
};

// One sensor read, classified: a temperature above the high alarm or below
// the low alarm (signed compares) is an alarm state; failures by the
// access library's answer.
Reading read_sensor(const CoreDevice *dev, int16_t low, int16_t high, const char *fn)
{
    Reading r;
    uint8_t answer[64] = {};
    // The answer buffer is larger than what is used: only its first four bytes are read, two for
    // the temperature and two for the fraction.
    SDStatus st = SDGetBoardTemp(dev->DeviceHandle, 0, reinterpret_cast<uint32_t *>(answer), sizeof(answer));
    if (st == 0) {
        memcpy(&r.temperature, answer, 2);
        memcpy(&r.fraction, answer + 2, 2);
        int32_t t = r.temperature;
        // Both thresholds themselves still count as good. With low 5 and high 100, the readings 5
        // and 100 are good, 4 is below the minimum and 101 is above the maximum. The high alarm is
        // tested first, so it wins if the limits overlap.
        r.state = t > high ? TEMP_STATE_ABOVE_MAX : (t < low ? TEMP_STATE_BELOW_MIN : TEMP_STATE_GOOD);
        // Status 0 means that the read worked, even when the state is an alarm. Callers test the
        // status to know whether the temperature is valid.
        r.status = 0;
        return r;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "%s: SDGetBoardTemp returned 0x%x (%s)...", fn, st, SDGetErrorString(st));
    switch (st) {
    // GetAdapterAsicBoardTemperature maps this code to the same status; the two switches have to
    // stay in step.
    case 0x2000006Fu:
        r.state = TEMP_STATE_MBX_FAILED;
        r.status = TEMP_ST_MBX_FAILED;
        break;
    case SD_ERR_BUFFER_TOO_SMALL:
        r.state = TEMP_STATE_BUFFER_SMALL;
        r.status = TEMP_ST_BUFFER_SMALL;
        break;
    case SD_ERR_NOT_SUPPORTED:
        r.state = TEMP_STATE_MBX_UNSUPPORTED;
        r.status = TEMP_ST_MBX_UNSUPPORTED;
        break;
    default:
        r.state = TEMP_STATE_UNREADABLE;
        r.status = TEMP_ST_READ_FAILED;
        break;
    }
    return r;
}

// Writes through memcpy at a byte offset, so the record may be of any type and alignment as long
// as it reaches two bytes past the offset.
void put16(void *record, size_t offset, uint16_t v) { memcpy(static_cast<uint8_t *>(record) + offset, &v, 2); }

// Fills a list entry of the monitors: identity, alarms and the reading.
void fill_entry(CoreDevice *dev, BoardTempEntry *e, int16_t low, int16_t high, const char *serial,
                const char *fn)
{
    e->LowAlarm = low;
    e->HighAlarm = high;
    // These two values stay in the entry when the adapter has no sensor that the monitors ask, and
    // the list then shows it as unreadable.
    e->Status = TEMP_ST_NOT_READ;
    e->State = TEMP_STATE_UNREADABLE;
    memcpy(e->Model, dev->DeviceNodeProperty.Model, sizeof(e->Model));
    // The model is copied as raw bytes, so the last one is overwritten to make sure the text ends
    // inside the field.
    e->Model[sizeof(e->Model) - 1] = '\0';
    core_copy(e->SerialNo, sizeof(e->SerialNo), serial);
    memcpy(e->WWPN, dev->DevicePortProperty.WWPN, 8);
    if (on_chip_sensor(dev)) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Reading temperature of adapter %d %s", fn, dev->DeviceInstance, serial);
        // After a failed read the temperature and fraction are 0 from the Reading defaults; only
        // state and status tell this from a real 0 degrees.
        Reading r = read_sensor(dev, low, high, fn);
        e->Temperature = r.temperature;
        e->Fraction = r.fraction;
        e->State = r.state;
        e->Status = r.status;
    } else {
        e->Temperature = 0;
        e->Fraction = 0;
    }
    // The lock is taken after the sensor read, so other pollers do not wait for the hardware. The
    // poll time is stamped whether or not a sensor was asked.
    std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
    dev->StatPrevPollTime = (uint32_t)fcm::now();
}

} // namespace

ZC_EXPORT const char *GetBoardTempStateText(uint32_t state)
{
    return kStateTexts[state < 7 ? state : 7];
}

ZC_EXPORT uint32_t GetAdapterAsicBoardTemperature(CoreDevice *dev, void *record)
{
    // A null device and the kinds up to 11 return before the record is touched, so the caller's
    // record keeps its old contents.
    if (dev == nullptr || CoreGetKZPType(dev) <= 11)
        return STATS_ERR_NO_DEVICE;
    if (!asic_sensor(dev)) {
        if (record != nullptr) {
            // The record is treated as laid out like a BoardTempEntry, and it must be large enough
            // to hold both the Status and State fields.
            put16(record, offsetof(BoardTempEntry, Status), TEMP_ST_READ_FAILED);
            put16(record, offsetof(BoardTempEntry, State), TEMP_STATE_UNKNOWN);
        }
        return STATS_ERR_UNSUPPORTED_HBA;
    }
    char fw[64] = {};
    CleanStrN(dev->DeviceNodeProperty.FirmwareVersion, fw);
    // The firmware version is tested before the sensor is asked. A version without support is
    // reported just like a failed mailbox command, and the library is not called for the
    // temperature.
    if (isFirmwareWithTemperatureReadSupport(fw) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterAsicBoardTemperature: SDGetBoardTemp() return 0x%x (%s)",
                       0x2000006Fu, SDGetErrorString(0x2000006Fu));
        if (record != nullptr)
            put16(record, offsetof(BoardTempEntry, Status), TEMP_ST_MBX_FAILED);
        return TEMP_ST_MBX_FAILED;
    }
    uint32_t *answer = static_cast<uint32_t *>(CoreZMalloc(64));
    if (answer == nullptr) {
        if (record != nullptr)
            put16(record, offsetof(BoardTempEntry, Status), STATS_ERR_NO_MEMORY);
        return STATS_ERR_NO_MEMORY;
    }
    SDStatus st = SDGetBoardTemp(dev->DeviceHandle, 0, answer, 64);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterAsicBoardTemperature: SDGetBoardTemp() return 0x%x (%s)", st,
                   SDGetErrorString(st));
    // Library codes are turned into the TEMP_ST_ values here, so callers never see a raw library
    // code. Unlisted codes become TEMP_ST_READ_FAILED.
    uint32_t ret;
    switch (st) {
    case 0: ret = 0; break;
    case SD_ERR_NOT_SUPPORTED: ret = TEMP_ST_MBX_UNSUPPORTED; break;
    case 0x2000006Fu: ret = TEMP_ST_MBX_FAILED; break;
    case SD_ERR_BUFFER_TOO_SMALL: ret = TEMP_ST_BUFFER_SMALL; break;
    default: ret = TEMP_ST_READ_FAILED; break;
    }
    if (record != nullptr) {
        // The four bytes land at the very start of the record, which is why the display command
        // can read the temperature as rec[0]. On failure they keep what the caller had there.
        if (ret == 0)
            memcpy(record, answer, 4); // temperature and fraction
        // Only Status is written here. State is not classified against the thresholds, as
        // read_sensor does for the monitors.
        put16(record, offsetof(BoardTempEntry, Status), (uint16_t)ret);
    }
    CoreFree(answer);
    return ret;
}

ZC_EXPORT OnChipThermalRecord *GetAdapterOnChipThermalTemperature(CoreDevice *dev, OnChipThermalRecord *rec)
{
    // The record is the caller's and is handed back in every case, so the result says nothing
    // about success; Status does.
    if (rec == nullptr || dev == nullptr)
        return rec;
    // Without a sensor to ask, only the time is filled in and the other fields keep what the
    // caller put there.
    if (on_chip_sensor(dev)) {
        rec->Status = TEMP_ST_NOT_READ;
        rec->State = TEMP_STATE_UNREADABLE;
        int16_t low = option16("LO");
        int16_t high = option16("HI");
        memcpy(rec->WWPN, dev->DevicePortProperty.WWPN, 8);
        Reading r = read_sensor(dev, low, high, "GetAdapterOnChipThermalTemperature");
        rec->State = r.state;
        rec->Status = r.status;
        // A failed read leaves the previous temperature and fraction in the record, next to the
        // new state and status.
        if (r.status == 0) {
            rec->Temperature = r.temperature;
            rec->Fraction = r.fraction;
        }
        // The mutex covers the shared status only; the sensor read is over by now.
        std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
        gHBAStatStatus = r.status;
    }
    stats_clock_text(rec->Time, sizeof(rec->Time), nullptr);
    return rec;
}

ZC_EXPORT int32_t SaveAdapterOnChipThermalTemperatureToFile(const OnChipThermalRecord *rec, FILE *stream)
{
    // Without a stream the text goes to standard output.
    FILE *out = stream != nullptr ? stream : stdout;
    int32_t ret = fprintf(out, "WWPN,Temperature,Time\n");
    // A null record still gives the header line, and the result is then the length of that header.
    // Otherwise it is what fprintf returned for the data line.
    if (rec != nullptr) {
        const uint8_t *w = rec->WWPN;
        // The buffer is one byte longer than the Time field and zeroed, so the text ends even if
        // the field is filled to its last byte.
        char time_text[sizeof(rec->Time) + 1] = {};
        memcpy(time_text, rec->Time, sizeof(rec->Time));
        ret = fprintf(out, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x,%d.%d,%s\n", w[0], w[1], w[2], w[3], w[4], w[5],
                      w[6], w[7], rec->Temperature, rec->Fraction, time_text);
    }
    return ret;
}

// Gives a list of one entry, which the caller releases with FreeBoardTemperatureList. A failed
// sensor read still gives an entry, with the failure in its state; null means no device or no
// memory.
ZC_EXPORT BoardTempEntry *ReadAdapterTemperature(CoreDevice *dev)
{
    if (dev == nullptr)
        return nullptr;
    int16_t low = option16("LO");
    int16_t high = option16("HI");
    BoardTempEntry *e = static_cast<BoardTempEntry *>(CoreZMalloc(sizeof(BoardTempEntry)));
    if (e == nullptr)
        return nullptr;
    char serial[32] = {};
    GetAdapterSerialNo(dev, serial);
    fill_entry(dev, e, low, high, serial, "ReadAdapterTemperature");
    snprintf(e->Time, sizeof(e->Time), "%s", CoreGetTimestamp(1));
    // The round itself succeeded; a sensor failure is told only by the entry.
    gBoardTempStatus = 0;
    return e;
}

ZC_EXPORT BoardTempEntry *ReadTemperatureAllAdapters(void)
{
    int16_t low = option16("LO");
    int16_t high = option16("HI");
    BoardTempEntry *head = static_cast<BoardTempEntry *>(CoreZMalloc(sizeof(BoardTempEntry)));
    // The head is allocated before any adapter is looked at, so an empty device list still gives
    // one entry, with no serial number and the unreadable state.
    if (head == nullptr)
        return nullptr;
    head->LowAlarm = low;
    head->HighAlarm = high;
    head->Status = TEMP_ST_NOT_READ;
    head->State = TEMP_STATE_UNREADABLE;

    WexoDeviceList *list = GetMyDeviceList();
    BoardTempEntry *tail = head;
    bool first = true;
    char previous[32] = {};
    bool have_previous = false; // no adapter read yet: the first port is always read
    // Walks the ports in list order. Ports of one adapter share a serial number, so serials A, A,
    // B give two entries. Only neighbours are compared: A, B, A would give three.
    for (CoreDevice *dev = list != nullptr ? list->DeviceHead : nullptr; dev != nullptr; dev = dev->Next) {
        char serial[32] = {};
        GetAdapterSerialNo(dev, serial);
        bool same = have_previous && striscmp(serial, previous) == 0;
        // The serial is remembered before the test, so the comparison is always with the port just
        // before this one.
        memcpy(previous, serial, sizeof(previous));
        have_previous = true;
        if (same)
            continue;
        // The first adapter fills the head that already exists; later ones get an entry of their
        // own.
        BoardTempEntry *e = first ? head : static_cast<BoardTempEntry *>(CoreZMalloc(sizeof(BoardTempEntry)));
        if (e == nullptr)
            continue;
        fill_entry(dev, e, low, high, serial, "ReadTemperatureAllAdapters");
        stats_clock_text(e->Time, sizeof(e->Time), nullptr);
        if (first) {
            // The head is part of the list already, so it needs no linking and is kept even when a
            // stop was asked for.
            first = false;
        } else if (g_bStopGetStat.load() != 0) {
            // Once the stop flag is up, a new entry is released here instead of linked, since
            // nothing else would own it.
            CoreFree(e);
        } else {
            tail->Next = e;
            tail = e;
        }
    }
    gBoardTempStatus = 0;
    return head;
}

ZC_EXPORT void FreeBoardTemperatureList(BoardTempEntry *list)
{
    while (list != nullptr) {
        // The link is saved first because the entry holding it is about to be freed. A null list
        // is simply no work.
        BoardTempEntry *next = list->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "FreeBoardTemperatureList: Freeing %s\n", list->SerialNo);
        CoreFree(list);
        list = next;
    }
}

ZC_EXPORT void FreeHBABoardTempList(void)
{
    if (gHBAOnChipThermalTemperature != nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FreeHBABoardTempList: Deallocating memory...");
        CoreFree(gHBAOnChipThermalTemperature);
    }
    // Clearing the pointer lets the function be called again without freeing the record twice.
    gHBAOnChipThermalTemperature = nullptr;
}

ZC_EXPORT uint32_t DisplayAdapterBoardTemperatureInfo(CoreDevice *dev, uint32_t open, uint32_t close)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterBoardTemperatureInfo: Enter");
    char msg[256];
    uint32_t ret;
    if (dev == nullptr) {
        snprintf(msg, sizeof(msg), "No compatible HBA(s) found in current system !");
        ret = STATS_ERR_NO_DEVICE;
    } else {
        char model[40] = {};
        char raw[33] = {};
        // Copies 32 bytes into a zeroed buffer of 33, so the model text ends even when it fills
        // its field.
        memcpy(raw, dev->DeviceNodeProperty.Model, 32);
        StripEndWhiteSpace(raw, model);
        // Cutting at 32 characters leaves room for the suffix: 32 plus "-S" plus the terminator is
        // 35 of the 40 bytes.
        model[32] = '\0';
        // The suffix is added only when the model does not have it yet, so it never appears twice.
        if (isSUNHBA(dev) != 0 && strstr(model, "-S") == nullptr)
            s_strcat(model, sizeof(model), "-S");
        // The XML headers are written before the outcome is known, so that the status message of a
        // failure also stands inside the adapter's element.
        if (bXmlOutPut != 0 && open != 0) {
            XML_EmitMainHeader();
            XML_EmitHBAHeader(dev);
        }
        uint32_t kind = CoreGetKZPType(dev);
        uint32_t inst = dev->DeviceInstance;
        // Kinds refused here get the same message as those refused later by
        // GetAdapterAsicBoardTemperature, but without allocating a record.
        if (kind <= 11 || (kind == 12 && isGlapoHBA(dev) == 0)) {
            snprintf(msg, sizeof(msg), "Operation is not supported with current HBA %u (%s)!", inst, model);
            ret = STATS_ERR_UNSUPPORTED_HBA;
        } else {
            uint16_t *rec = static_cast<uint16_t *>(CoreZMalloc(64));
            if (rec == nullptr) {
                snprintf(msg, sizeof(msg), "Unable to allocate memory!");
                ret = STATS_ERR_NO_MEMORY;
            } else {
                ret = GetAdapterAsicBoardTemperature(dev, rec);
                switch (ret) {
                case 0:
                    // The first 16-bit word is the temperature, and the cast restores its sign for
                    // printing.
                    snprintf(msg, sizeof(msg), "Current temperature of HBA instance %u (%s) is %d C", inst, model,
                             (int)(int16_t)rec[0]);
                    break;
                case STATS_ERR_UNSUPPORTED_HBA:
                    snprintf(msg, sizeof(msg), "Operation is not supported with current HBA %u (%s)!", inst, model);
                    break;
                case STATS_ERR_NO_MEMORY:
                    snprintf(msg, sizeof(msg), "Unable to allocate memory!");
                    break;
                case TEMP_ST_MBX_FAILED:
                    snprintf(msg, sizeof(msg),
                             "Unable to read current temperature (Fw mailbox failed) of HBA instance %u (%s)!", inst,
                             model);
                    break;
                case TEMP_ST_MBX_UNSUPPORTED:
                    snprintf(msg, sizeof(msg),
                             "Unable to read current temperature (Fw mailbox unsupported) of HBA instance %u (%s)!",
                             inst, model);
                    break;
                default:
                    snprintf(msg, sizeof(msg), "Unable to read current temperature of HBA instance %u (%s)!", inst,
                             model);
                    break;
                }
                CoreFree(rec);
            }
        }
    }
    // In plain mode the message is printed for success and failure alike. In XML mode a success
    // carries no text, and nothing is written unless open is set; close is passed on to end the
    // elements.
    if (bXmlOutPut == 0)
        tavpPrint(msg);
    else if (open != 0)
        XML_EmitStatusMessage(ret == 0 ? 0 : 1, ret == 0 ? nullptr : msg, 0, 0, close);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterBoardTemperatureInfo: returns %d", ret);
    return ret;
}
