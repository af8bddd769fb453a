// Command-line handlers of the FCoE engine: loading a firmware image file
// into the engine and resetting the engine chip.
#include <stdio.h>
#include <string.h>

#include <string>

#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../config/config.h"
#include "../core/reqfile.h"
#include "../flashimage/bootcode.h"
#include "cna.h"
#include "cna_text.h"

namespace {

const uint32_t kMaxCorvoImage = 0x60000;

// The XML frame of one firmware update: the handler owns the document
// unless it runs for every adapter.
struct UpdateOutput {
    bool xml = bXmlOutPut != 0;
    bool own = bAllHBA == 0;

    void open(const CoreDevice *dev) const
    {
        if (!xml)
            return;
        if (own)
            XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    }
    void status(uint32_t st, const std::string &text) const
    {
        if (xml)
            XML_EmitStatusMessage(st, st != 0 ? text.c_str() : nullptr, 0, 0, own ? 1 : 0);
        else
            tavpPrint(text.c_str());
    }
    // A failure before the image was read.
    void file_failure(const std::string &text) const
    {
        if (!xml) {
            tavpPrint(text.c_str());
            return;
        }
        XML_EmitHBAHeaderFooter(nullptr, 0, 1);
        if (bAllHBA != 0)
            XML_EmitStatusMessageNoRebootOption(1, text.c_str(), 0, own ? 1 : 0);
        else
            XML_EmitStatusMessage(1, text.c_str(), 0, 0, own ? 1 : 0);
    }
};

void free_chain(CorvoFwSegment *s)
{
    while (s != nullptr) {
        CorvoFwSegment *next = s->Next;
        CoreFree(s);
        s = next;
    }
}

} // namespace

ZC_EXPORT uint32_t CorvoFirmwareUpdate(CoreDevice *dev, const char *path)
{
    UpdateOutput out;
    if (dev == nullptr) {
        cfg_show_failure("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    std::string model = cna_label(dev);
    out.open(dev);
    uint32_t size = 0;
    uint32_t rc = path != nullptr && core_request_path_ok(path) ? getFileSize(path, &size) : 1;
    if (rc != 0) {
        out.file_failure(rc == 1 ? cfg_format("Unable to open file '%s' for reading!", path ? path : "")
                                 : cfg_format("Selected file (%s) appears to be corrupted!", path));
        return 33;
    }
    if (size > kMaxCorvoImage) {
        out.file_failure(cfg_format(
            "%s is not an acceptable flash FW file, wrong size and wrong file for this specific adapter!", path));
        return 6;
    }
    uint8_t *image = static_cast<uint8_t *>(CoreZMalloc(size != 0 ? size : 1));
    if (image == nullptr) {
        out.file_failure("Unable to allocate memory for read buffer!");
        return CORVO_ST_NO_MEMORY;
    }
    FILE *f = core_open_request_file(path);
    if (f == nullptr) {
        out.status(1, cfg_format("Unable to open file '%s' for reading!", path));
        CoreFree(image);
        return 1;
    }
    // The image in 64 KiB segments, the file read no further than its size.
    CorvoFwSegment *head = nullptr, *tail = nullptr;
    uint32_t got = 0;
    uint32_t segments = (size + CORVO_SEGMENT_DATA - 1) / CORVO_SEGMENT_DATA;
    for (uint32_t i = 0; i < segments; i++) {
        CorvoFwSegment *s = static_cast<CorvoFwSegment *>(CoreZMalloc(sizeof(CorvoFwSegment)));
        if (s == nullptr) {
            fclose(f);
            out.status(1, "Unable to allocate memory for temporary buffer!");
            free_chain(head);
            CoreFree(image);
            return CORVO_ST_NO_MEMORY;
        }
        uint32_t want = size - got < (uint32_t)CORVO_SEGMENT_DATA ? size - got : (uint32_t)CORVO_SEGMENT_DATA;
        size_t n = fread(s->Data, 1, want, f);
        memcpy(image + got, s->Data, n);
        got += (uint32_t)n;
        s->Kind = 1;
        s->DataSize = (int32_t)n;
        if (tail == nullptr)
            head = s;
        else
            tail->Next = s;
        tail = s;
    }
    fclose(f);
    char version[32] = "";
    GetCorvoFirmwareVersionFromImage(image, size, version);
    if (!out.xml)
        tavpPrint(cfg_format("Updating to firmware version %s, please wait...", version).c_str());
    char chip[16];
    fi_hardware_type(dev->DeviceChipProperty.DeviceId, chip, sizeof chip);
    rc = validateCorvoFirmware(image, chip, size, 1);
    if (rc != 0) {
        free_chain(head);
        CoreFree(image);
        return rc;
    }
    CorvoMgtRecord *req = static_cast<CorvoMgtRecord *>(CoreZMalloc(sizeof(CorvoMgtRecord)));
    if (req == nullptr) {
        out.status(1, "Unable to allocate memory for temporary buffer!");
        free_chain(head);
        CoreFree(image);
        return CORVO_ST_NO_MEMORY;
    }
    req->iAdapter = dev->DeviceInstance;
    req->iParam = CORVO_CMD_FW_UPDATE;
    req->CorvoUpdateFw.TotalSize = (int32_t)size;
    if (head != nullptr)
        memcpy(&req->CorvoUpdateFw.Segment, head, sizeof(CorvoFwSegment));
    UpdateCorvoFirmware(dev, req);
    CorvoCmdStatus *st = GetCorvoUpdateFWVersionStatus();
    // Without a status record the outcome is unknown: not a success.
    rc = st != nullptr ? st->Status : CORVO_ST_NO_MEMORY;
    if (rc == 0)
        out.status(0, cfg_format("Firmware update completed successfully (Instance %u - %s).", dev->DeviceInstance,
                                 model.c_str()));
    else
        out.status(1, cfg_format("Failed to update firmware on selected FCoE engine (HBA %u - %s)!",
                                 dev->DeviceInstance, model.c_str()));
    CoreFree(req);
    CoreFree(image);
    free_chain(head);
    return rc;
}

ZC_EXPORT uint32_t ResetCorvoChip(CoreDevice *dev)
{
    if (dev == nullptr) {
        cfg_show_failure("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    std::string model = cna_label(dev);
    CorvoMgtRecord *req = static_cast<CorvoMgtRecord *>(CoreZMalloc(sizeof(CorvoMgtRecord)));
    if (req == nullptr) {
        cfg_show_failure("Unable to allocate memory for temporary buffer!");
        return CORVO_ST_NO_MEMORY;
    }
    req->iAdapter = dev->DeviceInstance;
    req->iParam = CORVO_CMD_RESET;
    ResetCorvoASIC(dev, req);
    CoreFree(req);
    CorvoCmdStatus *st = GetCorvoASICResetStatus();
    // Without a status record the reset's outcome is unknown.
    uint32_t rc = st != nullptr ? st->Status : CORVO_ST_NO_MEMORY;
    if (rc == 0) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
        else
            tavpPrint(cfg_format("Corvo reset completed successfully (Instance %u - %s).", dev->DeviceInstance,
                                 model.c_str())
                          .c_str());
        return 0;
    }
    cfg_show_failure(
        cfg_format("Unable to reset FCoE engine (HBA %u - %s)!", dev->DeviceInstance, model.c_str()).c_str());
    return rc;
}
