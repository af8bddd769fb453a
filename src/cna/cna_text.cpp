// Texts the CNA command handlers share.
#include "cna_text.h"

#include <stdio.h>
#include <string.h>

#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../config/config.h"
#include "../inventory/inventory.h"

// Gives the CNA command handlers their common texts, output lines and engine queries. A statistics
// command enters at cna_stats_per_port, which picks the port to ask; cna_stats_query then fetches
// the block through cna_info_query and prints it with the caller's table printer, as XML or plain
// text. The fetched block is a heap copy, which cna_stats_query frees after printing.
std::string cna_label(const CoreDevice *dev)
{
    char model[64];
    cfg_model_text(dev, model, sizeof model);
    return model;
}

std::string cna_field(const char *label, const std::string &value, int width)
{
    char head[64];
    // Label, padding and colon share 63 characters and are cut beyond that; the value is appended
    // whole.
    snprintf(head, sizeof head, "%-*s: ", width, label);
    return head + value;
}

void cna_print(const std::string &text) { tavpPrint(text.c_str()); }

void cna_dashes(int n) { cna_print(std::string((size_t)n, '-')); }

uint32_t cna_host_name(std::string *name)
{
    name->clear();
    void *rec = CreateNewHostInformation();
    if (rec == nullptr)
        return 0;
    uint32_t rc = GetHostInformation(rec);
    const char *text = static_cast<const char *>(rec);
    // The name is read from the start of the record, at most 255 bytes, and copied before the
    // record is deleted.
    name->assign(text, strnlen(text, 255));
    DeleteHostInformation(rec);
    return rc;
}

std::string cna_description(const CoreDevice *dev)
{
    char text[129] = "";
    GetAdapterDescription(dev, text, 128);
    // The call is given 128 bytes; the extra one guarantees a terminator even if it fills them
    // all.
    text[128] = '\0';
    return text;
}

uint32_t cna_info_query(CoreDevice *dev, uint32_t kind, uint32_t context, uint32_t failure, uint8_t **answer, uint32_t *size)
{
    CorvoMgtRecord *rec = static_cast<CorvoMgtRecord *>(CoreZMalloc(sizeof(CorvoMgtRecord)));
    if (rec == nullptr)
        return CORVO_ST_NO_MEMORY;
    rec->iAdapter = dev->DeviceInstance;
    rec->iParam = CORVO_CMD_MANAGE;
    rec->CorvoManageInfo.Operation = CORVO_OP_GET_INFO;
    rec->CorvoManageInfo.info_param.InfoDataType = kind;
    rec->CorvoManageInfo.info_param.InfoContext = context;
    CorvoManage(dev, rec);
    CoreFree(rec);
    // The outcome is read from the shared status record, not from CorvoManage's return value, so
    // the request can be freed first.
    CorvoMgtRecord *st = GetCorvoMgtStatus();
    if (st == nullptr)
        return 1112;
    if (st->Status != 0)
        return failure;
    // The reported length is capped at the size of an information block; an empty answer still
    // gets one byte, so null means a failed allocation.
    uint32_t n = st->CorvoManageInfo.TotalByteCount < CORVO_INFO_SIZE ? st->CorvoManageInfo.TotalByteCount
                                                                      : CORVO_INFO_SIZE;
    *answer = static_cast<uint8_t *>(CoreZMalloc(n != 0 ? n : 1));
    if (*answer == nullptr)
        return CORVO_ST_NO_MEMORY;
    // A copy is needed because the next management call overwrites the status record.
    memcpy(*answer, st->CorvoManageInfo.Data, n);
    *size = n;
    return 0;
}


uint32_t cna_stats_query(CoreDevice *dev, CoreDevice *target, const CnaStatsQuery &q)
{
    uint8_t *data = nullptr;
    uint32_t n = 0;
    uint32_t rc = cna_info_query(target, q.kind, q.context, q.failure, &data, &n);
    if (rc == CORVO_ST_NO_MEMORY) {
        cfg_show_failure("Unable to allocate memory for temporary buffer!");
        return rc;
    }
    if (rc != 0) {
        // A missing status record is reported whenever there is a message; a failed query only if
        // the caller asked for it. Both return the caller's failure code.
        if (q.message != nullptr && (rc == 1112 || q.failure_message))
            cfg_show_failure(cfg_format(q.message, dev->DeviceInstance, cna_label(dev).c_str()).c_str());
        return q.failure;
    }
    if (bXmlOutPut != 0) {
        XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
        q.printer(data, (uint16_t)n, q.table);
        XML_EmitHBAFooter(dev);
        if (q.xml_status)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    } else {
        cna_dashes(54);
        cna_print(q.title);
        cna_dashes(54);
        q.printer(data, (uint16_t)n, q.table);
    }
    CoreFree(data);
    return 0;
}

uint32_t cna_stats_per_port(CoreDevice *dev, uint32_t port, const CnaStatsQuery &q)
{
    if (dev == nullptr) {
        cfg_show_failure("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    // dev stays the adapter named in the output, even when the query goes to its other port.
    CoreDevice *target = dev;
    if (port == 1) {
        target = FindAdapterPortMultiPortHBA(dev);
        if (target == nullptr)
            return CORVO_ST_NO_DEVICE;
    }
    return cna_stats_query(dev, target, q);
}

