// The library's build of the SFP decoder (field dump, media summary, DMI
// table) and the command-line handlers that read a port's SFP block, show
// it, save it to a file and show a saved file.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../core/reqfile.h"
#include "../inventory/inventory.h"
#include "../zelta/zelta.h"
#include "decoder.h"
#include "diag.h"

using namespace fcm_decoder;

extern "C" {
// Exported copies of the values last computed by CalculateDMIData, which overwrites all four
// arrays together. The functions here read g_dmi instead, so writing to these arrays changes
// nothing they return. CalculateDMIData has to run on a block before getValueAt, getDMIStatusAt or
// PrintSFPDMI can report on it.
__attribute__((visibility("default"))) float valueArray[5][5];
__attribute__((visibility("default"))) float slopeArray[5];
__attribute__((visibility("default"))) float offsetArray[5];
__attribute__((visibility("default"))) float rxPowerArray[5];
}

namespace {

// The line goes through "%s", so a percent sign in decoded text is not taken for a format.
void library_log(const char *line) { WEXOLogMessage(CORE_MSG_DEBUG, "%s", line); }

// Built anew for each call, so the decoder follows the current value of bXmlOutPut.
Style library_style() { return Style{kLibraryFields, false, bXmlOutPut != 0, library_log, nullptr, ""}; }

// The last computed block, behind the exported arrays.
std::mutex g_dmi_lock;
DmiValues g_dmi;

// Returns a copy made under the lock. Callers can then format a consistent set of values without
// holding the lock while they print.
DmiValues last_dmi()
{
    std::lock_guard<std::mutex> hold(g_dmi_lock);
    return g_dmi;
}

// The wrappers below collect the decoder's output in a string and hand it over here in one piece;
// empty output prints nothing.
void emit(const std::string &text)
{
    if (!text.empty())
        tavpPrint(text.c_str());
}

} // namespace

// ---------------------------------------------------------------------------
// Field access and the field dump.

ZC_EXPORT const SfpFieldEntry *GetFieldEntry(const uint8_t *data, uint16_t size, const char *name)
{
    return fcm_decoder::GetFieldEntry(library_style(), data, size, name);
}

ZC_EXPORT char *GetFieldData(const uint8_t *data, uint16_t size, const SfpCodeEntry *table, uint16_t kind,
                             int16_t position, char *out, uint32_t out_size)
{
    std::string text;
    // The sink writes into text, so text must outlive it and is emitted only once the decoder has
    // returned.
    Out o(&text);
    char *r = fcm_decoder::GetFieldData(library_style(), o, data, size, table, kind, position, out, out_size);
    emit(text);
    return r;
}

ZC_EXPORT uint32_t getDataValue(const uint8_t *data, uint16_t size, const char *name)
{
    return fcm_decoder::getDataValue(library_style(), data, size, name);
}

ZC_EXPORT uint32_t GetRawData(const SfpFieldEntry *entry, const uint8_t *data, uint32_t print)
{
    std::string text;
    Out o(&text);
    uint32_t v = fcm_decoder::GetRawData(&o, library_style(), entry, data, (int)print);
    emit(text);
    return v;
}

ZC_EXPORT char *GetAsciiData(const SfpFieldEntry *entry, const uint8_t *data, char *out)
{
    return fcm_decoder::GetAsciiData(entry, data, out);
}

ZC_EXPORT char *GetByteData(const SfpFieldEntry *entry, const uint8_t *data, uint32_t, uint32_t index, char *out,
                            uint32_t out_size)
{
    // Unusable arguments return out unchanged, so its old content remains.
    if (entry == nullptr || data == nullptr || out == nullptr || out_size == 0)
        return out;
    // Writes two hex digits, 0x0A as "0a", which takes three bytes with the terminator. No data
    // size is passed in, so the caller must make sure that Position + index lies inside the block.
    snprintf(out, out_size, "%02x", data[entry->Position + index]);
    return out;
}

ZC_EXPORT char *GetBitDataCodeTable(const SfpFieldEntry *entry, const uint8_t *data, const SfpCodeEntry *table,
                                    char *out, uint32_t out_size, uint32_t all)
{
    return fcm_decoder::GetBitDataCodeTable(library_style(), entry, data, table, out, out_size, (int)all);
}

ZC_EXPORT char *GetByteTableDataCode(const SfpFieldEntry *entry, const uint8_t *data, const SfpCodeEntry *table,
                                     char *out, uint32_t out_size)
{
    return fcm_decoder::GetByteTableDataCode(library_style(), entry, data, table, out, out_size);
}

ZC_EXPORT char *PrintByteTableDataCode(const SfpFieldEntry *entry, const uint8_t *data, const SfpCodeEntry *table)
{
    if (entry == nullptr)
        return nullptr;
    // The returned text belongs to the caller, who releases it with CoreFree. Null means either a
    // null entry or a failed allocation.
    char *text = static_cast<char *>(CoreZMalloc(32));
    if (text == nullptr)
        return nullptr;
    fcm_decoder::GetByteTableDataCode(library_style(), entry, data, table, text, 32);
    // Only the closing tag is printed here, right-aligned to 30 columns; the value itself is
    // returned for the caller to print.
    if (bXmlOutPut != 0) {
        char close[256];
        snprintf(close, sizeof close, "%30s", entry->XmlClose);
        tavpPrint(close);
    }
    return text;
}

ZC_EXPORT uint32_t GetSFPTableBitValue(const uint8_t *data, uint16_t size, const char *name, uint32_t mask)
{
    return fcm_decoder::GetSFPTableBitValue(library_style(), data, size, name, mask);
}

ZC_EXPORT void PrintSFP(const uint8_t *data, uint16_t size)
{
    std::string text;
    Out o(&text);
    fcm_decoder::PrintSFP(library_style(), o, data, size);
    emit(text);
}

// ---------------------------------------------------------------------------
// Media summary and DMI.

namespace {

void media_information(const uint8_t *data, uint16_t size, uint32_t show_maker, bool xml)
{
    std::string text;
    Out o(&text);
    Style st = library_style();
    // The caller's choice replaces the global output mode, so text and XML can each be requested
    // whatever bXmlOutPut says.
    st.xml = xml;
    fcm_decoder::PrintMediaInformation(st, o, data, size, show_maker);
    emit(text);
}

} // namespace

ZC_EXPORT void PrintMediaInformationText(const uint8_t *data, uint16_t size, uint32_t show_maker)
{
    media_information(data, size, show_maker, false);
}

ZC_EXPORT void PrintMediaInformationXml(const uint8_t *data, uint16_t size, uint32_t show_maker)
{
    media_information(data, size, show_maker, true);
}

ZC_EXPORT void PrintMediaInformation(const uint8_t *data, uint16_t size, uint32_t show_maker)
{
    // The plain name gives the text form even while XML output is on; XML callers use
    // XML_PrintMediaInformation.
    PrintMediaInformationText(data, size, show_maker);
}

ZC_EXPORT void XML_PrintMediaInformation(const uint8_t *data, uint16_t size, uint32_t show_maker)
{
    PrintMediaInformationXml(data, size, show_maker);
}

ZC_EXPORT void CalculateDMIData(const uint8_t *data, uint16_t size)
{
    // Decoded into a local first, so the lock is held only while the finished values are stored in
    // g_dmi and the exported arrays.
    DmiValues v;
    fcm_decoder::CalculateDMIData(library_style(), v, data, size);
    std::lock_guard<std::mutex> hold(g_dmi_lock);
    g_dmi = v;
    memcpy(valueArray, v.value, sizeof valueArray);
    memcpy(slopeArray, v.slope, sizeof slopeArray);
    memcpy(offsetArray, v.offset, sizeof offsetArray);
    memcpy(rxPowerArray, v.rxPower, sizeof rxPowerArray);
}

// Column 0 is the measured value, and columns 2 to 5 are high alarm, high warning, low warning and
// low alarm. Rows 1 to 5 are temperature, voltage, Tx bias, Tx power and Rx power. So (0, 2) is
// the measured voltage and (5, 1) the low temperature alarm.
ZC_EXPORT float getValueAt(uint32_t column, uint32_t row) { return fcm_decoder::getValueAt(last_dmi(), column, row); }

ZC_EXPORT char *getDMIStatusAt(uint32_t column, uint32_t row, char *text)
{
    if (text == nullptr)
        return nullptr;
    const char *s = fcm_decoder::getDMIStatusAt(last_dmi(), column, row, nullptr);
    // When the decoder has no status for the cell, text stays as the caller left it. The buffer
    // needs room for eight bytes.
    if (s != nullptr)
        strcpy(text, s); // at most "Warning"
    return text;
}

ZC_EXPORT float int_bits_to_float(uint32_t bits) { return fcm_decoder::int_bits_to_float(bits); }
ZC_EXPORT float buildFloat(uint32_t bits) { return fcm_decoder::int_bits_to_float(bits); }
ZC_EXPORT float buildSlope(uint16_t word) { return fcm_decoder::buildSlope(word); }
ZC_EXPORT float VoltageCalc(const char *hex) { return fcm_decoder::VoltageCalc(hex); }
ZC_EXPORT float TxBiasCalc(const char *hex) { return fcm_decoder::TxBiasCalc(hex); }
ZC_EXPORT float TxRxPowerCalc(const char *hex) { return fcm_decoder::TxRxPowerCalc(hex); }

namespace {

// Declared separately to carry the format attribute, which lets the compiler check the arguments
// against the format.
std::string line(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char *fmt, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // The newline is added after formatting, so a line cut at 255 characters still ends properly.
    return std::string(text) + "\n";
}

} // namespace

// Prints the media summary and then the DMI table. The table comes from the last CalculateDMIData
// call, not from data, which supplies only the summary and the monitoring flag. Call
// CalculateDMIData on the same block first, as show_block does, or the table belongs to another
// block.
ZC_EXPORT void PrintSFPDMI(const uint8_t *data, uint16_t size, uint32_t show_maker)
{
    if (data == nullptr)
        return;
    DmiValues v = last_dmi();
    std::string text;
    Out o(&text);
    Style st = library_style();
    fcm_decoder::PrintMediaInformation(st, o, data, size, show_maker);
    // Indexed by row number, 1 to 5, to match the decoder; slot 0 stays unused.
    const char *status[6];
    for (uint32_t r = 1; r <= 5; r++)
        status[r] = fcm_decoder::getDMIStatusAt(v, 1, r, "");
    if (st.xml) {
        // Entry r - 1 describes row r, so the order here must follow the decoder's rows.
        static const struct {
            const char *name, *unit;
            bool power;
        } kQ[5] = {{"Temperature", "\t<MeasuredTemperature>(C)</MeasuredTemperature>", false},
                   {"Voltage", "\t<MeasuredVoltage>(V)</MeasuredVoltage>", false},
                   {"TxBias", "\t<MeasuredTxBiasUnit>(mA)</MeasuredTxBiasUnit>", false},
                   {"TxPower", "\t<MeasuredTxPowerUnit>(mW)</MeasuredTxPowerUnit>", true},
                   {"RxPower", "\t<MeasuredRxPowerUnit>(mW)</MeasuredRxPowerUnit>", true}};
        text += "\t<Diagnostics>\n";
        for (uint32_t r = 1; r <= 5; r++) {
            const auto &q = kQ[r - 1];
            // Powers get four decimals because they are small in mW: 0.0512 would shrink to 0.05
            // with two.
            const char *f = q.power ? "%.4f" : "%.2f";
            char num[6][32];
            // Column 1 is formatted only to keep the index equal to the column; the status text
            // comes from the status array instead.
            for (uint32_t c = 0; c <= 5; c++)
                snprintf(num[c], sizeof num[c], f, fcm_decoder::getValueAt(v, c, r));
            text += line("\t<%s>", q.name) + q.unit + "\n";
            text += line("\t<Value>%s</Value>", num[0]) + line("\t<Status>%s</Status>", status[r]) +
                    line("\t<HighAlarm>%s</HighAlarm>", num[2]) + line("\t<HighWarning>%s</HighWarning>", num[3]) +
                    line("\t<LowWarning>%s</LowWarning>", num[4]) + line("\t<LowAlarm>%s</LowAlarm>", num[5]);
            text += line("\t</%s>", q.name);
        }
        text += "\t</Diagnostics>\n";
        emit(text);
        // The XML form ends here and writes its table without looking at the monitoring type
        // tested below.
        return;
    }
    // Bit 0x40 tells whether the module has digital monitoring. Without it the text form consists
    // of the media summary alone.
    if (fcm_decoder::GetSFPTableBitValue(st, data, size, "Diag Monitoring Type:", 0x40) != 0) {
        auto g = [&](uint32_t c, uint32_t r) { return (double)fcm_decoder::getValueAt(v, c, r); };
        text += line("%28s%10s%12s%12s%12s", "Temperature", "Voltage", "Tx Bias", "Tx Power", "Rx Power");
        text += line("%24s%12s%12s%12s%12s", "(C)", "(V)", "(mA)", "(mW)", "(mW)");
        text += line("%28s%10s%12s%12s%12s", "--------------", "-------", "-------", "--------", "--------");
        text += line("%14s%10.2f%13.2f%12.2f%12.4f%12.4f", "Value ", g(0, 1), g(0, 2), g(0, 3), g(0, 4), g(0, 5));
        text += line("%14s%10s%13s%12s%12s%12s", "Status ", status[1], status[2], status[3], status[4], status[5]);
        static const char *const kRows[4] = {"High Alarm ", "High Warning ", "Low Warning ", "Low Alarm "};
        // The limit columns start at 2, hence c - 2 for the label: column 2 prints as "High Alarm"
        // and column 5 as "Low Alarm".
        for (uint32_t c = 2; c <= 5; c++)
            text += line("%14s%10.2f%13.2f%12.2f%12.4f%12.4f", kRows[c - 2], g(c, 1), g(c, 2), g(c, 3), g(c, 4),
                         g(c, 5));
    }
    emit(text);
}

// ---------------------------------------------------------------------------
// Command-line handlers.

namespace {

// Recursive because the handlers hold it around read_block, which calls GetDMIData, and that locks
// it again.
std::recursive_mutex g_record_lock;
// One record shared by all ports, allocated on first use and overwritten by each read. A pointer
// from GetDMIData is good only until a handler releases the record.
SfpDataRecord *g_record = nullptr;

void release_record()
{
    CoreFree(g_record);
    // Clearing the pointer makes the next GetDMIData allocate a new, zeroed record.
    g_record = nullptr;
}

void set_status(SfpDataRecord *r, uint32_t status, const char *message)
{
    r->Status = status;
    // A message longer than the field is cut and still terminated.
    snprintf(r->Message, sizeof r->Message, "%s", message);
}

// The port may show SFP data: chip kind 8 or above and not a mezzanine
// adapter.
bool sfp_capable(const CoreDevice *dev) { return CoreGetKZPType(dev) >= 8 && isMezzHBA(dev) == 0; }

uint32_t show_maker(const CoreDevice *dev)
{
    uint32_t kind = CoreGetKZPType(dev);
    // Kinds 12 and above ask for the maker lines, with 13 left out: 12 and 14 give 1, 8 and 13
    // give 0.
    return kind >= 12 && kind != 13 ? 1 : 0;
}

std::string unsupported(const CoreDevice *dev)
{
    return diag_format("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance,
                  diag_model(dev).c_str());
}

// A failure after the header: printed, or in XML the HBA element closed
// (when it was opened) and a status block.
void fail(const CoreDevice *dev, const std::string &message, bool close_hba, uint32_t foot)
{
    if (bXmlOutPut == 0) {
        tavpPrint(message.c_str());
        return;
    }
    if (close_hba)
        XML_EmitHBAFooter(dev);
    XML_EmitStatusMessage(1, message.c_str(), 0, 0, foot);
}

void succeed(const CoreDevice *dev, bool close_hba, uint32_t foot)
{
    // Text output needs no closing, since the data already printed is the answer.
    if (bXmlOutPut == 0)
        return;
    if (close_hba)
        XML_EmitHBAFooter(dev);
    XML_EmitStatusMessage(0, nullptr, 0, 0, foot);
}

void show_block(const uint8_t *block, uint32_t kind_fields, const CoreDevice *dev)
{
    if (kind_fields != 0) {
        PrintSFP(block, SFP_DATA_SIZE);
    } else {
        // Must come before PrintSFPDMI, which prints the stored values instead of decoding the
        // block itself.
        CalculateDMIData(block, SFP_DATA_SIZE);
        PrintSFPDMI(block, SFP_DATA_SIZE, show_maker(dev));
    }
}

// Reads the port's block under the record lock: 0 with the block copied
// out, else the result and the message of the failure.
uint32_t read_block(CoreDevice *dev, uint8_t *block, std::string *message, bool *release_after)
{
    *release_after = false;
    SfpDataRecord *r = GetDMIData(dev);
    if (r == nullptr) {
        *message = "Unable to allocate memory for temporary buffer!";
        return 8;
    }
    // The message is copied out and release_after stays false, so the record remains allocated
    // with its failure status for later calls to reuse.
    if (r->Status != 0) {
        *message = r->Message;
        return r->Status;
    }
    if (r->DataLength != SFP_DATA_SIZE) {
        *message = "Error: Invalid DMI buffer size returned!";
        *release_after = true;
        return 42;
    }
    // Copies the data to the caller, so the record can be released and the lock dropped before
    // anything is printed.
    memcpy(block, r->Data, SFP_DATA_SIZE);
    *release_after = true;
    return 0;
}

uint32_t display_port(CoreDevice *dev, uint32_t heads, uint32_t foot, uint32_t fields)
{
    if (dev == nullptr) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, "Adapter not found!", 0, heads, foot);
        else
            tavpPrint("Adapter not found!");
        return 8;
    }
    // Must mirror the header choices below, because fail and succeed use it to decide whether
    // there is an HBA element to close. With fields and heads both 0, as in the general display of
    // all ports, none is opened and none is closed.
    const bool hba_open = bXmlOutPut != 0 && (fields != 0 || heads != 0);
    if (bXmlOutPut == 0) {
        PrintHBAHeader(dev);
    } else if (fields != 0) {
        if (heads != 0)
            XML_EmitMainHeader();
        XML_EmitHBAHeader(dev);
    } else if (heads != 0) {
        XML_EmitMainHeader();
        XML_EmitHBAHeader(dev);
    }
    // Checked after the headers, so the message appears under the adapter it concerns.
    if (!sfp_capable(dev)) {
        fail(dev, unsupported(dev), hba_open, foot);
        return 8;
    }
    uint8_t block[SFP_DATA_SIZE];
    std::string message;
    bool release = false;
    uint32_t rc;
    {
        // The lock covers reading and releasing the record, not the printing that follows from the
        // local copy.
        std::lock_guard<std::recursive_mutex> hold(g_record_lock);
        rc = read_block(dev, block, &message, &release);
        if (release)
            release_record();
    }
    if (rc != 0) {
        fail(dev, message, hba_open, foot);
        return rc;
    }
    show_block(block, fields, dev);
    succeed(dev, hba_open, foot);
    return 0;
}

uint32_t display_all(uint32_t fields)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, "No compatible HBA(s) found in current system !", 0, 1, 1);
        else
            tavpPrint("No compatible HBA(s) found in current system !");
        // With no adapters the detailed display returns 0 and the general one 8. The same values
        // are the starting result below, for a list on which each port is skipped.
        return fields != 0 ? 0 : 8;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    uint32_t rc = fields != 0 ? 0 : 8;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0)
            continue;
        // Both header and footer flags are 0 because the main header and footer are written once,
        // around the loop. rc is overwritten each time, so the result is that of the last port
        // shown.
        rc = fields != 0 ? DisplayDMIDetailsHBA(d, 0, 0) : DisplayDMIGenHBA(d, 0, 0);
        // In menu mode each port waits for Enter, so its output can be read before the next one
        // scrolls in.
        if (bMenu != 0) {
            tavpDiagnosticsPrint("\n\t\tPress <Enter> to continue: ");
            TAVP_GetEnterKeystroke();
        }
    }
    if (bXmlOutPut != 0)
        XML_EmitMainFooter();
    return rc;
}

} // namespace

// Reads the port's SFP block into the shared record and returns that record, which callers must
// not free. Null means the record could not be allocated; other failures are told by Status and
// Message, so check Status before using Data.
ZC_EXPORT SfpDataRecord *GetDMIData(CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetDMIData: Enter...");
    std::lock_guard<std::recursive_mutex> hold(g_record_lock);
    if (g_record == nullptr) {
        g_record = static_cast<SfpDataRecord *>(CoreZMalloc(sizeof(SfpDataRecord)));
        if (g_record == nullptr)
            return nullptr;
    }
    SfpDataRecord *r = g_record;
    if (dev == nullptr) {
        set_status(r, 8, "Adapter not found!");
        return r;
    }
    // The read goes into a temporary buffer and reaches the record only on success. After a
    // failure Data may still hold an earlier port's block.
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(SFP_DATA_SIZE));
    if (buf == nullptr) {
        set_status(r, 115, "Unable to allocate memory for the DMI buffer!");
        return r;
    }
    SDStatus st = SDGetSFPData(dev->DeviceHandle, 0, buf, SFP_DATA_SIZE);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetDMIData: SDGetSFPData return %x (%s)", st, SDGetErrorString(st));
    if (st != 0) {
        set_status(r, 42, "Unable to retrieve SFP data!");
    } else {
        memcpy(r->Data, buf, SFP_DATA_SIZE);
        r->DataLength = SFP_DATA_SIZE;
        r->DataSize = SFP_DATA_SIZE;
        set_status(r, 0, "");
    }
    // The dump length is capped at the block size. After a failed read into a new record DataSize
    // is 0, so there are no bytes to dump.
    CoreHexDump(r->Data, (int32_t)(r->DataSize <= SFP_DATA_SIZE ? r->DataSize : SFP_DATA_SIZE));
    CoreFree(buf);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetDMIData: return");
    return r;
}

ZC_EXPORT uint32_t DisplayDMIDetailsHBA(CoreDevice *dev, uint32_t emit_main_header, uint32_t footer)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayDMIDetailsHBA: Enter...");
    // The final 1 asks for the field dump; DisplayDMIGenHBA passes 0 and gets the media summary
    // with the DMI table.
    uint32_t rc = display_port(dev, emit_main_header, footer, 1);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayDMIDetailsHBA: return %d", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t DisplayDMIGenHBA(CoreDevice *dev, uint32_t emit_headers, uint32_t footer)
{
    return display_port(dev, emit_headers, footer, 0);
}

ZC_EXPORT uint32_t DisplayDMIDetailsAllHBAs(void) { return display_all(1); }
ZC_EXPORT uint32_t DisplayDMIGenAllHBAs(void) { return display_all(0); }

// Shows a block saved in a file under the given adapter's header. The adapter decides whether SFP
// display is supported and whether maker lines appear; the SFP data itself comes from the file.
ZC_EXPORT uint32_t DisplayOpticalTransDiagCurrentHBA(CoreDevice *dev, const char *path, uint32_t fields_only,
                                                     uint32_t emit_main_header, uint32_t footer)
{
    if (dev == nullptr) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, "Adapter not found!", 0, 1, 1);
        else
            tavpPrint("Adapter not found!");
        return 8;
    }
    if (bXmlOutPut != 0) {
        if (emit_main_header != 0)
            XML_EmitMainHeader();
        // Here the HBA element is opened whatever the flags say, so the fail and succeed calls
        // below pass true.
        XML_EmitHBAHeader(dev);
    } else {
        PrintHBAHeader(dev);
    }
    if (!sfp_capable(dev)) {
        fail(dev, unsupported(dev), true, footer);
        return 8;
    }
    if (path == nullptr) {
        fail(dev, "Please specify the SFP data file!", true, footer);
        return 8;
    }
    uint32_t size = 0;
    if (!core_request_path_ok(path) || getFileSize(path, &size) != 0) {
        fail(dev, "Invalid input file!", true, footer);
        return 1;
    }
    FILE *f = core_open_request_file(path);
    if (f == nullptr)
        return 1;
    // One byte larger than a block, so a longer file shows up as SFP_DATA_SIZE + 1 bytes read and
    // is refused, as a shorter one is. Only an exact block gets through.
    uint8_t block[SFP_DATA_SIZE + 1];
    size_t got = fread(block, 1, sizeof block, f);
    fclose(f);
    if (got != SFP_DATA_SIZE) {
        fail(dev, "Invalid DMI buffer size!", true, footer);
        return 13;
    }
    show_block(block, fields_only, dev);
    succeed(dev, true, footer);
    return 0;
}

ZC_EXPORT uint32_t SaveSFPDataToFile(CoreDevice *dev, const char *path)
{
    // In XML a success is reported without text; in text mode the message is printed in both
    // cases.
    auto report = [](uint32_t status, const std::string &message) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(status, status == 0 ? nullptr : message.c_str(), 0, 1, 1);
        else
            tavpPrint(message.c_str());
    };
    if (dev == nullptr) {
        report(1, "Adapter not found!");
        return 8;
    }
    if (!sfp_capable(dev)) {
        report(1, unsupported(dev));
        return 8;
    }
    // Held until the function returns, so the file is written under the lock as well.
    std::lock_guard<std::recursive_mutex> hold(g_record_lock);
    uint8_t block[SFP_DATA_SIZE];
    std::string message;
    bool release = false;
    uint32_t rc = read_block(dev, block, &message, &release);
    if (rc != 0) {
        // Only a record of the wrong size is released here; after a failed read it stays for the
        // next call.
        if (release)
            release_record();
        report(1, message);
        return rc;
    }
    // The block has been copied, so the record is no longer needed whether or not the file can be
    // written.
    release_record();
    // A new file of the caller's, never one written over.
    int fd = path != nullptr && core_request_path_ok(path) ? core_create_request_file(path) : -1;
    // A null path, a refused path and a failed creation all arrive here as a negative descriptor
    // and share one message.
    rc = fd < 0 ? 1 : 0;
    if (fd >= 0) {
        if (!core_write_all(fd, block, SFP_DATA_SIZE))
            rc = 1;
        // The result of close counts too, since some file systems report a failed write only then.
        if (close(fd) != 0)
            rc = 1;
    }
    if (rc != 0) {
        // The path may be null at this point, so an empty string takes its place in the message.
        report(1, diag_format("Unable to save SFP data to  %s", path != nullptr ? path : ""));
        return rc;
    }
    report(0, diag_format("SFP data was saved successfully as %s", path));
    return 0;
}
