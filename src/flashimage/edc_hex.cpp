// EDC chip firmware of the 10 Gb/s SFP+ modules: the hex record file
// turned into the chip's 68-byte download records, their check, the
// download through the raw SFP transfers and the chip's version and
// status reads.
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fcm/seams.h>

#include <string>
#include <vector>

#include "../cli/cli_parse.h"
#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../core/core.h"
#include "../core/reqfile.h"
#include "edc.h"

namespace {

// Parser state of the record being filled: one hex file at a time.
struct EdcParser {
    // Address of the line that opened the current record. A further line belongs to the same
    // record if its address is this value plus 32: a record opened at 0x8040 goes on with a line
    // at 0x8060, and a line at another address closes it.
    uint32_t open_address = 0;
    // Running sum of record bytes 1 to 66; its low eight bits become byte 67. Both fields outlive
    // a parseline call, so two files parsed in turns would spoil each other's records. A call with
    // *filled at 0 sets both afresh, which is why a new walk needs no reset.
    uint32_t sum = 0;
};
EdcParser g_edc;

uint8_t *g_edcFirmwareBuffer = nullptr;

// fgets fills at most 255 characters plus the terminator. The longest line parseline can accept
// therefore has a count of 121: 11 + 2 * 121 + 1 = 254. A longer line arrives cut, without its
// newline, and is refused.
constexpr uint32_t kLineRoom = 256;
// Pause after each chip write and between two status reads. It dominates the download time: the
// largest accepted image has 963 records (65,484 bytes), so its record writes alone wait over 96
// seconds.
constexpr uint32_t kWaitMs = 100;

std::string vformat(const char *fmt, va_list ap)
{
    // Text beyond 511 characters is cut, so a message with a very long file path loses its end.
    char text[512];
    vsnprintf(text, sizeof(text), fmt, ap);
    return text;
}

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    return s;
}

// A console line of an operation; none in XML mode.
void say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char *fmt, ...)
{
    if (bXmlOutPut != 0)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    tavpPrint(s.c_str());
}

// The outcome of an operation: its message printed, or in XML mode a
// status element (an error with the text, success without one).
void outcome(uint32_t rc, const std::string &text, bool file_form = false)
{
    if (bXmlOutPut == 0) {
        if (!text.empty())
            tavpPrint(text.c_str());
        return;
    }
    // In an all-adapter run this is 0, because all_adapters emits the closing status itself, with
    // 1, after its last adapter. A single-adapter run passes 1 here.
    uint32_t foot = bAllHBA != 0 ? 0 : 1;
    const char *t = rc != 0 && !text.empty() ? text.c_str() : nullptr;
    if (file_form && bAllHBA != 0)
        XML_EmitStatusMessageNoRebootOption(rc != 0 ? 1 : 0, t, 0, foot);
    else
        XML_EmitStatusMessage(rc != 0 ? 1 : 0, t, 0, 0, foot);
}

int hex_byte(const char *p)
{
    int hi = core_hex_digit((unsigned char)p[0]);
    // The second character is read only after the first proved to be a hex digit, so a string that
    // ends at p[0] is not read past its terminator.
    int lo = hi < 0 ? -1 : core_hex_digit((unsigned char)p[1]);
    return lo < 0 ? -1 : hi * 16 + lo;
}

// The device checks every operation starts with; 0 when it may go on.
uint32_t check_device(const CoreDevice *dev, std::string *msg)
{
    if (dev == nullptr) {
        *msg = "Adapter not found!";
        return 8;
    }
    char model[64] = {0};
    char raw[33] = {0};
    // The model field is copied as 32 raw bytes into 33 zeroed ones, so the text is terminated
    // even when the field is completely filled.
    memcpy(raw, dev->DeviceNodeProperty.Model, 32);
    StripEndWhiteSpace(raw, model);
    // The strstr test keeps the suffix from being added twice, and the strncat bound leaves room
    // for the terminator.
    if (isSUNHBA(dev) != 0 && strstr(model, "-S") == nullptr)
        strncat(model, "-S", sizeof(model) - strlen(model) - 1);
    const uint8_t *w = dev->DevicePortProperty.WWPN;
    if (isVitesseEDCUpdateSupported(dev) == 0) {
        *msg = format("Option is unsupported with selected HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x - %s)!", w[0],
                      w[1], w[2], w[3], w[4], w[5], w[6], w[7], model);
        // all_adapters counts this code and the 286 below as neither completed nor failed, so a
        // new refusal code added here would count as a failure there.
        return EDC_ERR_NO_CHIP;
    }
    if (isVirtualPortHBA(dev) != 0) {
        *msg = format("Option is not available with virtual port HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!", w[0],
                      w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        return 286;
    }
    return 0;
}

// One write to the chip, dumped and followed by its wait.
SDStatus chip_write(const CoreDevice *dev, uint16_t addr, uint16_t reg, uint16_t option, const uint8_t *data,
                    uint16_t len, const char *wait_text)
{
    CoreLogMessage(CORE_MSG_DEBUG, "UpdateAdapterEDCChipset: Address=0x%x Option bit=0x%x DataLen=%x", reg, option,
                   len);
    HexDump(data, len);
    SDStatus st = SDWriteSFPData(dev->DeviceHandle, 0, addr, data, len, reg, option);
    // The wait text is itself the format string and must hold exactly one %d, which receives the
    // milliseconds.
    if (wait_text != nullptr)
        say(wait_text, (int)kWaitMs);
    // The pause follows a failed write too; the caller learns of the failure only afterwards, from
    // the returned status.
    OSSMSleep(kWaitMs);
    return st;
}

SDStatus chip_read(const CoreDevice *dev, uint16_t addr, uint16_t reg, uint16_t option, uint8_t *buf, uint16_t len,
                   const char *fn)
{
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Address=0x%x Option bit=0x%x DataCount=%d", fn, reg, option, len);
    SDStatus st = SDReadSFPData(dev->DeviceHandle, 0, addr, buf, len, reg, option);
    // The buffer is dumped only after a successful read, since its content means nothing
    // otherwise.
    if (st == 0)
        HexDump(buf, len);
    return st;
}

// Version B (register 0x37), then version A (0x01).
SDStatus read_versions(const CoreDevice *dev, uint16_t addr, const char *fn)
{
    static const struct {
        uint16_t reg;
        const char *name, *step;
    } versions[] = {{0x37, "B", "Start reading firmware version B:"}, {0x01, "A", "Start reading firmware version A:"}};
    // The first failing read ends the loop, so version A is not tried when version B could not be
    // read. The two bytes print in hex: 0x02 and 0x1A appear as 02.1a.
    for (const auto &v : versions) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: %s", fn, v.step);
        say("Read Version: %hx %hx %x %x", v.reg, (unsigned short)0, 2u, 0xC000u);
        uint8_t ver[2] = {0};
        SDStatus st = chip_read(dev, addr, v.reg, 0xC000, ver, 2, fn);
        if (st != 0)
            return st;
        say("Version -> %s: %02x.%02x", v.name, ver[0], ver[1]);
    }
    return 0;
}

// Every complete record of the open hex file in order; a parse error
// ends the walk with its code.
uint32_t walk_records(FILE *f, const std::function<void(const uint8_t *)> &take)
{
    char line[kLineRoom];
    uint8_t record[EDC_RECORD_SIZE];
    int32_t filled = 0, again = 0;
    bool have_line = false;
    for (;;) {
        // When parseline closed a record early, the same line must be parsed once more, now with
        // filled at 0, so that it opens the next record. Reading a new line here would lose its
        // data.
        if (again == 0 || !have_line) {
            // A usual end line, :00000001FF, has address 0. It closes a half-filled record through
            // the address mismatch, is parsed again and opens a record of three header bytes,
            // which is then dropped here at end of file. Without such a line a half-filled last
            // record would not reach take.
            if (fgets(line, sizeof(line), f) == nullptr)
                return 0; // an incomplete last record is dropped
            have_line = true;
        }
        uint32_t rc = parseline(line, record, &filled, &again);
        if (rc != 0)
            return rc;
        if (filled == (int32_t)EDC_RECORD_SIZE) {
            // The record buffer is reused for the next record, so take has to copy what it wants
            // to keep.
            take(record);
            filled = 0;
        }
    }
}

struct Fd {
    int fd = -1;
    // Closes the descriptor on each return path of the owner, so early error returns need no close
    // of their own.
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

// Adds one hex line to the record. *filled is the number of record bytes set so far and must start
// at 0; at 68 the record is complete, and the caller has to take it and set *filled back to 0
// before the next call. *again set to 1 means the line was not consumed and must be passed in
// again. On a checksum error the record and *filled have already changed.
ZC_EXPORT uint32_t parseline(const char *line, uint8_t *record, int32_t *filled, int32_t *again)
{
    if (line == nullptr || record == nullptr || filled == nullptr || again == nullptr)
        return EDC_ERR_RECORD;
    unsigned count = 0, address = 0, type = 0;
    if (sscanf(line, ":%2x%4x%2x", &count, &address, &type) != 3)
        return EDC_ERR_RECORD;
    // One colon, eight digits of count, address and type, two of checksum, and two per data byte.
    // A count of 0x20 gives 11 + 64 = 75 characters, with the newline at index 75.
    size_t want = 11 + 2 * (size_t)count;
    size_t len = strnlen(line, kLineRoom);
    // The newline must follow the checksum directly. A line ending in carriage return and newline
    // is one character too long and fails, which is why the update converts the file first.
    if (len != want + 1 || line[want] != '\n')
        return EDC_ERR_RECORD;
    std::vector<int> bytes;
    // Checks each digit pair strictly; sscanf alone would also take signs or blanks within a
    // field. The list ends up with count + 5 bytes.
    for (size_t i = 1; i + 1 < want; i += 2) {
        int b = hex_byte(line + i);
        if (b < 0)
            return EDC_ERR_RECORD;
        bytes.push_back(b);
    }
    *again = 0;
    bool continuing = *filled != 0;
    if (!continuing) {
        // Byte 0 is a fixed 6 and stays outside the sum; ValidateSFPBuffer likewise starts adding
        // at byte 1.
        record[0] = 6;
        g_edc.sum = 0;
        g_edc.open_address = address;
        *filled = 1;
    }
    if (continuing && address != g_edc.open_address + 32) {
        // The line opens the next record: close this one and hand the
        // line back.
        for (; *filled < 67; (*filled)++) {
            // Pads the unused data bytes with 0xFF and sums them like real ones. A record holding
            // one 32-byte line stands at 35, so bytes 35 to 66 are padded.
            record[*filled] = 0xFF;
            g_edc.sum += 0xFF;
        }
        record[67] = (uint8_t)g_edc.sum;
        *filled = EDC_RECORD_SIZE;
        *again = 1;
        g_edc.open_address = 0;
    } else {
        if (*filled == 1) {
            // Stores the number of the 64-byte block, high byte first: address 0x8040 divided by
            // 64 is 0x0201, giving 0x02 and 0x01. The low six address bits are not kept.
            record[1] = (uint8_t)(address >> 14);
            record[2] = (uint8_t)(address >> 6);
            g_edc.sum += record[1] + record[2];
            *filled = 3;
        }
        // bytes holds count, address high and low, type, data, checksum.
        for (size_t i = 4; i + 1 < bytes.size(); i++) {
            // Data ends at byte 66, as byte 67 is kept for the checksum. That is 64 data bytes
            // after the three header bytes, or two lines of 32.
            if (*filled > 66)
                break;
            record[(*filled)++] = (uint8_t)bytes[i];
            g_edc.sum += (uint8_t)bytes[i];
        }
        if (*filled == 67) {
            record[67] = (uint8_t)g_edc.sum;
            *filled = EDC_RECORD_SIZE;
        }
    }
    uint32_t line_sum = 0;
    for (int b : bytes)
        line_sum += (uint32_t)b;
    // The checksum byte is included in the sum, so an intact line adds up to a multiple of 256:
    // for :00000001FF, 0x01 + 0xFF = 0x100. A line that is handed back is checked on both calls.
    if ((line_sum & 0xFF) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "parseline: Invalid checksum!\n");
        return EDC_ERR_CHECKSUM;
    }
    return 0;
}

ZC_EXPORT uint32_t ValidateSFPBuffer(const uint8_t *buf, uint32_t size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateSFPBuffer: Buffer size=%d\n", (int)size);
    if (buf == nullptr || size == 0 || size % EDC_RECORD_SIZE != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ValidateSFPBuffer: Invalid buffer size (%u bytes).\n", size);
        return EDC_ERR_SIZE;
    }
    // Works on the assembled records, independent of the hex lines: bytes 1 to 66 of each must add
    // up, modulo 256, to its byte 67. The first mismatch ends the check.
    for (uint32_t at = 0; at < size; at += EDC_RECORD_SIZE) {
        uint32_t sum = 0;
        for (uint32_t i = 1; i <= 66; i++)
            sum += buf[at + i];
        uint32_t i = at + 67;
        if ((sum & 0xFF) != buf[i]) {
            WEXOLogMessage(CORE_MSG_DEBUG, "ValidateSFPBuffer: Checksum failed at byte %d .\n", (int)i);
            WEXOLogMessage(CORE_MSG_DEBUG, "ValidateSFPBuffer: sum=%d pSfpBuffer[i]=%d\n", (int)(sum & 0xFF), buf[i]);
            return EDC_ERR_CHECKSUM;
        }
    }
    return 0;
}

// A quick test of the first line alone. It returns 1 when the file cannot be opened and
// EDC_ERR_FIRST_ADDRESS for address 0. An empty file or a first line that does not scan gives 0
// here; the update itself refuses both later.
ZC_EXPORT uint32_t checkVitessEdcHexFile(const char *path)
{
    FILE *f = core_open_request_file(path);
    if (f == nullptr)
        return 1;
    char line[kLineRoom] = {0};
    uint32_t ret = 0;
    unsigned count = 0, address = 0, type = 0;
    if (fgets(line, sizeof(line), f) != nullptr && sscanf(line, ":%2x%4x%2x", &count, &address, &type) == 3) {
        WEXOLogMessage(CORE_MSG_DEBUG, "+%02x.%04x.%02x\n", count, address, type);
        if (address == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "checkVitessEdcHexFile: Incorrect Vitesse edc firmware file!");
            ret = EDC_ERR_FIRST_ADDRESS;
        }
    }
    fclose(f);
    return ret;
}

ZC_EXPORT void display(const uint8_t *record, int32_t length, int32_t closed_early)
{
    std::string out;
    // Prints type, block number, data and checksum over two rows. The part before the data takes
    // 12 characters, so the 12-wide field at byte 35 puts the second 32 data bytes right under the
    // first. An asterisk there marks a record that was closed early.
    for (int32_t i = 0; record != nullptr && i < length; i++) {
        if (i == 0 || i == 1)
            out += ' ';
        if (i == 3)
            out += " -> ";
        if (i == 35)
            out += format("\n%12s", closed_early != 0 ? "* " : "");
        if (i == 67)
            out += " += ";
        out += format("%02x", record[i]);
    }
    out += '\n';
    tavpDiagnosticsPrint(out.c_str());
}

// The length argument is ignored: 68 bytes are written each time, so the record must be a full
// one.
ZC_EXPORT void writebin(FILE *out, const uint8_t *record, int32_t)
{
    if (out == nullptr || record == nullptr)
        return;
    if (fwrite(record, EDC_RECORD_SIZE, 1, out) != 1)
        tavpDiagnosticsPrint("Failed to write record to file\n");
}

ZC_EXPORT void parsefile(FILE *out, FILE *in)
{
    if (in == nullptr)
        return;
    char line[kLineRoom];
    uint8_t record[EDC_RECORD_SIZE];
    int32_t filled = 0, again = 0;
    bool have_line = false;
    for (;;) {
        if (again == 0 || !have_line) {
            if (fgets(line, sizeof(line), in) == nullptr)
                break;
            have_line = true;
        }
        // Errors are passed over: the next line is read.
        if (parseline(line, record, &filled, &again) != 0)
            again = 0;
        // Checked even after a parse error, because a line with a bad checksum may still have
        // completed the record.
        if (filled == (int32_t)EDC_RECORD_SIZE) {
            display(record, EDC_RECORD_SIZE, again);
            writebin(out, record, EDC_RECORD_SIZE);
            filled = 0;
        }
    }
    tavpDiagnosticsPrint("-\n");
}

ZC_EXPORT uint8_t *GetEdcFirmwareBuffer(void) { return g_edcFirmwareBuffer; }

// Clearing the pointer lets the function be called repeatedly. The operations call it when they
// finish, so a pointer from GetEdcFirmwareBuffer must not be held across one.
ZC_EXPORT void FreeEdcFirmwareBuffer(void)
{
    if (g_edcFirmwareBuffer != nullptr)
        CoreFree(g_edcFirmwareBuffer);
    g_edcFirmwareBuffer = nullptr;
}

ZC_EXPORT uint32_t UpdateAdapterEDCChipset(CoreDevice *dev, uint16_t addr, const char *path, uint32_t file_size)
{
    static const char *fn = "UpdateAdapterEDCChipset";
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterEDCChipset: Enter...");
    if (bXmlOutPut != 0) {
        // In an all-adapter run all_adapters has already emitted the main header once for the
        // whole document.
        if (bAllHBA == 0)
            XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    }
    if (isSupportedLinuxNlxApi() == 0) {
        outcome(EDC_ERR_OLD_LIBRARY, "Selected option is unsupported with current libxovnlx version!");
        return EDC_ERR_OLD_LIBRARY;
    }
    std::string msg;
    uint32_t rc = check_device(dev, &msg);
    if (rc != 0) {
        outcome(rc, msg);
        return rc;
    }
    const char *name = path != nullptr ? path : "";
    FILE *hex = core_open_request_file(path);
    if (hex == nullptr) {
        outcome(1, format("Unable to open edc firmware image file (%s)!", name), true);
        return 1;
    }
    // The carriage-return-free copy: a file of our own, gone from the
    // directory at once, worked through its descriptor.
    std::string tmpl = fcm::path("/tmp/fnXXXXXX");
    // mkstemp overwrites the X characters in place, so it needs a writable, terminated copy of the
    // template.
    std::vector<char> tmp(tmpl.begin(), tmpl.end());
    tmp.push_back('\0');
    Fd temp;
    temp.fd = mkstemp(tmp.data());
    if (temp.fd < 0) {
        fclose(hex);
        WEXOLogMessage(CORE_MSG_DEBUG, "Create temp file failed\n");
        outcome(3, format("Unable to create temporary file (%s)!", tmp.data()), true);
        return 3;
    }
    unlink(tmp.data());
    // The stream gets a duplicate descriptor because fclose closes the one it owns. Without dup,
    // temp would close the same number a second time.
    FILE *work = fdopen(dup(temp.fd), "w+");
    if (work == nullptr) {
        fclose(hex);
        outcome(1, format("Unable to open edc firmware image file (%s)!", tmp.data()), true);
        return 1;
    }
    uint32_t conv = ConvertDosFileToUnixFile(hex, work, 1);
    fclose(hex);
    if (conv != 0) {
        fclose(work);
        outcome(conv, format("Unable to convert file %s to Unix file format!", name), true);
        return conv;
    }

    // First pass: the image size; second pass: the records.
    uint32_t image_size = 0;
    rewind(work);
    // Counts the records only, so that the image can be allocated in its exact size. It also finds
    // malformed lines before anything is sent to the chip.
    rc = walk_records(work, [&](const uint8_t *) { image_size += EDC_RECORD_SIZE; });
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterEDCChipset:  bAbortUpdate=%d", 1);
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterEDCChipset: Edc firmware binary file size=%d iFileSize=%d",
                       (int)image_size, (int)file_size);
        fclose(work);
        // walk_records fails with just two codes, so whatever is not EDC_ERR_RECORD is a checksum
        // error.
        outcome(rc, format(rc == EDC_ERR_RECORD ? "File %s has invalid record!" : "File %s has invalid check sum!",
                           name),
                true);
        return rc;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterEDCChipset: Edc firmware binary file size=%d iFileSize=%d",
                   (int)image_size, (int)file_size);
    // Record offsets travel in 16 bits.
    if (image_size == 0 || image_size >= 65536) {
        fclose(work);
        outcome(EDC_ERR_SIZE, format("Invalid record size %d!", (int)image_size));
        return EDC_ERR_SIZE;
    }
    uint8_t *image = static_cast<uint8_t *>(CoreZMalloc(image_size));
    if (image == nullptr) {
        fclose(work);
        outcome(STATS_NO_MEMORY, "Failed to allocate memory for edc binary buffer!");
        return STATS_NO_MEMORY;
    }
    uint32_t at = 0;
    rewind(work);
    walk_records(work, [&](const uint8_t *r) {
        // Keeps the copy within the size counted by the first pass.
        if (at + EDC_RECORD_SIZE <= image_size) {
            memcpy(image + at, r, EDC_RECORD_SIZE);
            at += EDC_RECORD_SIZE;
        }
    });
    fclose(work);
    // Last check before the chip is touched: up to here each error return leaves its firmware as
    // it was.
    rc = ValidateSFPBuffer(image, image_size);
    if (rc != 0) {
        CoreFree(image);
        FreeEdcFirmwareBuffer();
        outcome(rc, rc == EDC_ERR_SIZE ? format("Invalid record size %d!", (int)image_size) : "Invalid check sum!");
        return rc;
    }

    say("HBA instance %u: Updating Vitesse edc firmware, please wait...", dev->DeviceInstance);
    // The error text doubles as the stop flag. Once it is set, the remaining steps, record writes,
    // status check and version reads are all skipped. Test this rather than st, which can be
    // non-zero after an unchecked step.
    std::string fail;
    SDStatus st = 0;
    struct Step {
        const char *log;
        uint16_t reg, option;
        uint8_t data;
        const char *wait;
        bool checked;
    };
    // Sent from top to bottom, one data byte each, before any record. A row with checked set to
    // false has its transfer result ignored, and the next step runs regardless.
    static const Step lead[] = {
        {"Starting Boot Loader Mode sequences #1:", 0x7F, 0xC001, 0xAA, "Wait %d ms for Boot Loader to initialize (seq #1)...", true},
        {"Starting Boot Loader Mode sequences #2:", 0x7F, 0xC001, 0x55, "Wait %d ms for Boot Loader to initialize (seq #2) ...", false},
        {"Starting Boot Loader Mode sequences #3:", 0x7F, 0xC001, 0x12, "Wait %d ms for Boot Loader to initialize (seq #3)...", true},
        {"Erasing Validators (Invalidate Mode):", 0x00, 0x8001, 0x03, "Wait %d ms for rerase flash...", true},
    };
    // Sent only after all records were written and the chip reported no errors. If something fails
    // after the erase step, neither 0x04 nor 0x05 goes out.
    static const Step tail[] = {
        {"Validate newly downloaded Application Firmware:", 0x00, 0x8001, 0x04, "Wait %d ms for validate newly downloaded flash...", true},
        {"Start running newly downloaded Applications Firmware:", 0x00, 0x8001, 0x05, "Wait %d ms for commit newly downloaded flash (Done)...", true},
    };
    auto steps = [&](const Step *list, size_t n) {
        for (size_t i = 0; i < n && fail.empty(); i++) {
            CoreLogMessage(CORE_MSG_DEBUG, "%s: %s", fn, list[i].log);
            st = chip_write(dev, addr, list[i].reg, list[i].option, &list[i].data, 1, list[i].wait);
            if (st != 0 && list[i].checked)
                fail = format("HBA instance %u: Failed to update Vitesse edc firmware: error 0x%x (%s)",
                              dev->DeviceInstance, st, SDGetErrorString(st));
        }
    };
    steps(lead, sizeof(lead) / sizeof(lead[0]));
    for (uint32_t off = 0; fail.empty() && off < image_size; off += EDC_RECORD_SIZE) {
        CoreLogMessage(CORE_MSG_DEBUG, "UpdateAdapterEDCChipset: Sending new firmware to flash (i=%5d):", (int)off);
        if (bXmlOutPut == 0) {
            // The carriage return makes each progress line overwrite the one before; with no
            // newline, the text needs the fflush to show at once.
            printf("%5d: %hx %hx %x %x\r", (int)off, (unsigned short)0, (unsigned short)image[off], EDC_RECORD_SIZE,
                   0x8000u);
            fflush(stdout);
        }
        st = chip_write(dev, addr, 0x00, 0x8000, image + off, EDC_RECORD_SIZE, "Wait %d ms for write to flash...");
        if (st != 0)
            fail = format("HBA instance %u: Failed to update Vitesse edc firmware (idx=%u): error 0x%x (%s)",
                          dev->DeviceInstance, off, st, SDGetErrorString(st));
    }
    if (fail.empty()) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Checking status:", fn);
        uint8_t status[3] = {0};
        st = chip_read(dev, addr, 0x00, 0x8000, status, 3, fn);
        if (st != 0) {
            fail = format("HBA instance %u: Failed to update Vitesse edc firmware: error 0x%x (%s)",
                          dev->DeviceInstance, st, SDGetErrorString(st));
        } else {
            say("Status => %x (%x %x)", status[0], status[1], status[2]);
            // The transfers may all have succeeded while the chip still counted errors, so a
            // non-zero first byte fails the update too. There is no second read here, unlike in
            // DisplayAdapterEDCChipsetStatus.
            if (status[0] != 0) {
                say("Status error count is nonzero!");
                fail = format("HBA instance %u: Failed to update Vitesse edc firmware: error 0x%x (%s)",
                              dev->DeviceInstance, status[0], "Status error count is nonzero");
            }
        }
    }
    steps(tail, sizeof(tail) / sizeof(tail[0]));
    if (fail.empty()) {
        st = read_versions(dev, addr, fn);
        if (st != 0)
            fail = format("HBA instance %u: Failed to update Vitesse edc firmware: error 0x%x (%s)",
                          dev->DeviceInstance, st, SDGetErrorString(st));
    }
    // Failures during the download share this one code; the transfer's own error number survives
    // only in the message text.
    rc = fail.empty() ? 0 : EDC_ERR_TRANSFER;
    if (rc == 0) {
        outcome(0, format("HBA instance %u: EDC firmware updated successfully.", dev->DeviceInstance));
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterEDCChipset: Freeing allocated buffer...");
    } else {
        outcome(rc, fail);
    }
    CoreFree(image);
    FreeEdcFirmwareBuffer();
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterEDCChipset: exit %d", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t DisplayAdapterEDCChipsetVersion(CoreDevice *dev, uint16_t addr)
{
    static const char *fn = "DisplayAdapterEDCChipsetVersion";
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterEDCChipsetVersion: Enter...");
    std::string msg;
    uint32_t rc = check_device(dev, &msg);
    // When check_device refuses the adapter, msg already holds the reason and the chip is not
    // accessed. Both outcomes leave through the single outcome call below.
    if (rc == 0) {
        say("HBA instance %u: Querying Vitesse edc firmware version, please wait...", dev->DeviceInstance);
        SDStatus st = read_versions(dev, addr, fn);
        if (st != 0) {
            rc = EDC_ERR_VERSION;
            msg = format("HBA instance %u: Failed to read Vitesse edc firmware version: error 0x%x (%s)",
                         dev->DeviceInstance, st, SDGetErrorString(st));
        } else {
            msg = format("HBA instance %u: Read edc firmware version completed successfully.", dev->DeviceInstance);
        }
    }
    outcome(rc, msg);
    FreeEdcFirmwareBuffer();
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterEDCChipsetVersion: exit %d", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t DisplayAdapterEDCChipsetStatus(CoreDevice *dev, uint16_t addr)
{
    static const char *fn = "DisplayAdapterEDCChipsetStatus";
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterEDCChipsetStatus: Enter...");
    std::string msg;
    uint32_t rc = check_device(dev, &msg);
    if (rc == 0) {
        say("HBA instance %u: Querying Vitesse edc firmware status, please wait...", dev->DeviceInstance);
        uint8_t status[3] = {0};
        SDStatus st = chip_read(dev, addr, 0x00, 0x8000, status, 3, fn);
        // Only a non-zero count is retried, and once; a failed transfer is reported at once. A
        // count of 2 that reads 0 after the 100 ms pause is a success.
        if (st == 0 && status[0] != 0) {
            // One more read after a pause: the count may clear.
            OSSMSleep(kWaitMs);
            st = chip_read(dev, addr, 0x00, 0x8000, status, 3, fn);
        }
        if (st != 0) {
            rc = EDC_ERR_STATUS_READ;
            msg = format("HBA instance %u: Failed to read Vitesse edc firmware status: error 0x%x (%s)",
                         dev->DeviceInstance, st, SDGetErrorString(st));
        } else if (status[0] != 0) {
            OSSMSleep(kWaitMs);
            rc = EDC_ERR_STATUS_COUNT;
            msg = format("Status error count is nonzero  %x (%x %x)!", status[0], status[1], status[2]);
        } else {
            msg = format("Status => %x (%x %x)", status[0], status[1], status[2]);
        }
    }
    outcome(rc, msg);
    FreeEdcFirmwareBuffer();
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterEDCChipsetStatus: exit %d", (int)rc);
    return rc;
}

namespace {

// The walk of the all-adapter commands over the ports that carry the chip.
uint32_t all_adapters(bool update, uint32_t (*op)(CoreDevice *, const UserEdcOptions *), const char *fail_text)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        outcome(8, "No compatible HBA(s) found in current system !");
        return 8;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    uint32_t completed = 0;
    bool failed = false, no_options = false;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        // Adapters skipped here count neither as completed nor as failed, so a system whose
        // adapters all lack the chip ends with 0.
        if (isVirtualPortHBA(d) != 0 || isFCOeHBA(d) != 0 || isVitesseEDCUpdateSupported(d) == 0)
            continue;
        if (update) {
            uint32_t opt = CheckPortUpdateOption(d, 0);
            if (opt != 1 && opt != 3)
                continue;
        }
        const UserEdcOptions *o = GetUserEdcInputs();
        if (o == nullptr) {
            say("Option is currently disabled!");
            no_options = true;
            // The options are shared by all adapters, so there is no point in going on. For an
            // update this takes the failure path below; the read commands still return 0.
            break;
        }
        // A failure does not stop the walk; the remaining adapters are still tried.
        uint32_t r = op(d, o);
        if (r == 0)
            completed++;
        else if (r != 286 && r != EDC_ERR_NO_CHIP)
            failed = true;
    }
    if (!failed && !(update && no_options)) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
        return 0;
    }
    if (bXmlOutPut != 0) {
        // The format must take an int and then an unsigned value. The second number is the list's
        // device count, not the number of adapters tried here.
        std::string t = format(fail_text, (int)completed, list->DeviceCount);
        XML_EmitStatusMessage(1, t.c_str(), 0, 0, 1);
    }
    // Partial success returns 0: with two adapters done and one failed, only the XML status shows
    // the error. 34 means that none completed.
    return completed == 0 ? 34 : 0;
}

} // namespace

ZC_EXPORT uint32_t UpdateEDCChipsetAllHBAs(void)
{
    // The lambdas capture nothing, as all_adapters takes a plain function pointer; the options
    // reach them as an argument. The file is opened, converted and checked anew for each adapter.
    return all_adapters(
        true,
        [](CoreDevice *d, const UserEdcOptions *o) {
            return UpdateAdapterEDCChipset(d, o->DeviceAddress, o->FileName, o->FileSize);
        },
        "Unable to update edc firmware to all HBAs (%d of %u completed)!");
}

ZC_EXPORT uint32_t DisplayEDCChipsetVersiontAllHBAs(void)
{
    // Passing false skips the CheckPortUpdateOption test, so ports not selected for an update are
    // read as well.
    return all_adapters(
        false, [](CoreDevice *d, const UserEdcOptions *o) { return DisplayAdapterEDCChipsetVersion(d, o->DeviceAddress); },
        "Unable to update Flash to all HBAs (%d of %u completed)!");
}

ZC_EXPORT uint32_t DisplayEDCChipsetStatusAllHBAs(void)
{
    // A status count that stays non-zero returns EDC_ERR_STATUS_COUNT and so marks that adapter as
    // failed, although its reads worked.
    return all_adapters(
        false, [](CoreDevice *d, const UserEdcOptions *o) { return DisplayAdapterEDCChipsetStatus(d, o->DeviceAddress); },
        "Unable to update Flash to all HBAs (%d of %u completed)!");
}
