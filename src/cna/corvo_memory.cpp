// The FCoE engine's memory diagnostics: the four options with their
// checks, the read, change and write-back of a stretch of engine memory,
// and the memory buffer that carries the bytes from the read to the write.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../config/config.h"
#include "cna.h"
#include "cna_text.h"

struct CorvoUserConfig {
    char Alias[3];
    char Name[41];
    uint32_t Value;
};

CorvoUserConfig UserConfig[4] = {
    {"AD", "--Address", 0x80000000u},
    {"DS", "--Size", 2048},
    {"HD", "--Bytes", 239},
    {"OS", "--Offset", 10},
};

uint8_t *g_ptrCorvoBuf = nullptr;
uint32_t g_iRetBufSize = 2048;

namespace {

const uint32_t kDefaults[4] = {0x80000000u, 2048, 239, 10};
const uint32_t kMaxDiagSize = 32768;

bool named(const CorvoUserConfig &e, const char *name)
{
    return name != nullptr && (strcasecmp(e.Name, name) == 0 || strcasecmp(e.Alias, name) == 0);
}

void fail(const std::string &text) { cfg_show_failure(text.c_str()); }

void done(const uint8_t *data, uint32_t n, const char *text, const CoreDevice *dev)
{
    if (bXmlOutPut != 0) {
        XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
        return;
    }
    HexDump(data, (int32_t)n);
    tavpPrint(cfg_format(text, dev->DeviceInstance).c_str());
}

CorvoMgtRecord *memory_record(const CoreDevice *dev, uint16_t op, uint32_t address, uint32_t count)
{
    CorvoMgtRecord *r = static_cast<CorvoMgtRecord *>(CoreZMalloc(sizeof(CorvoMgtRecord)));
    if (r == nullptr)
        return nullptr;
    r->iAdapter = dev->DeviceInstance;
    r->iParam = CORVO_CMD_MANAGE;
    r->CorvoManageInfo.Operation = op;
    r->CorvoManageInfo.CorvoMemory.StartingAddr = address;
    r->CorvoManageInfo.TotalByteCount = count;
    return r;
}

// The management status record after a memory command, or null with the
// command's failure reported.
CorvoMgtRecord *memory_result(const CoreDevice *dev, const char *what)
{
    CorvoMgtRecord *st = GetCorvoMgtStatus();
    std::string model = cna_label(dev);
    if (st == nullptr) {
        fail(cfg_format("Failed to run diagnostics %s memory on selected FCoE engine (HBA %u - %s)!", what,
                        dev->DeviceInstance, model.c_str()));
        return nullptr;
    }
    if (st->Status != 0) {
        fail(cfg_format("Command failed with error 0x%x (%s) on selected FCoE engine (HBA %u - %s)!", st->Status,
                        st->Message, dev->DeviceInstance, model.c_str()));
        return nullptr;
    }
    return st;
}

// A copy of the answer, at most 32,768 bytes; null (reported) when it
// cannot be had.
uint8_t *copy_answer(const CorvoMgtRecord *st, uint32_t *n)
{
    *n = st->CorvoManageInfo.TotalByteCount < kMaxDiagSize ? st->CorvoManageInfo.TotalByteCount : kMaxDiagSize;
    uint8_t *copy = static_cast<uint8_t *>(CoreZMalloc(*n != 0 ? *n : 1));
    if (copy == nullptr) {
        fail("Unable to allocate memory for temporary buffer!");
        return nullptr;
    }
    memcpy(copy, st->CorvoManageInfo.Data, *n);
    return copy;
}

} // namespace

ZC_EXPORT void InitializeUserConfigTable(void)
{
    for (int i = 0; i < 4; i++)
        UserConfig[i].Value = kDefaults[i];
}

ZC_EXPORT int32_t ValidateCorvoDiagnosticsParamName(const char *name)
{
    for (int32_t i = 0; i < 4; i++)
        if (named(UserConfig[i], name))
            return i;
    return -1;
}

ZC_EXPORT int32_t ValidateCorvoDiagParamValue(int32_t entry, const char *text)
{
    if (text == nullptr || entry < 0 || entry > 3)
        return -1;
    // The options are hexadecimal texts, with or without "0x".
    uint32_t value = (uint32_t)strtoul(text, nullptr, 16);
    switch (entry) {
    case 2: {
        char digits[3] = "";
        snprintf(digits, sizeof digits, "%x", value);
        if (!isxdigit((unsigned char)digits[0]) || !isxdigit((unsigned char)digits[1]))
            return 1123;
        return 0;
    }
    case 3:
        if (value > kMaxDiagSize) {
            WEXOLogMessage(CORE_MSG_DEBUG, "ValidateCorvoDiagParamValue: Offset is out of range!");
            return 1122;
        }
        return 0;
    case 1:
        if (value > kMaxDiagSize) {
            WEXOLogMessage(CORE_MSG_DEBUG, "ValidateCorvoDiagParamValue: Invalid diagnostics size!");
            return 1125;
        }
        return 0;
    }
    return 0;
}

ZC_EXPORT int32_t ParseCorvoDiagnosticsUserInputs(const char *name, const char *text)
{
    if (name == nullptr || *name == '\0' || text == nullptr || *text == '\0')
        return -1;
    int32_t entry = ValidateCorvoDiagnosticsParamName(name);
    if (entry < 0)
        return -1;
    return ValidateCorvoDiagParamValue(entry, text);
}

ZC_EXPORT void AddUserConfig(const char *name, uint32_t value)
{
    for (CorvoUserConfig &e : UserConfig)
        if (named(e, name)) {
            e.Value = value;
            WEXOLogMessage(CORE_MSG_DEBUG, "AddUserConfig: Added %s=%d (0x%x)", name, (int32_t)value, value);
        }
}

ZC_EXPORT int32_t RetrieveValueFromUserConfig(const char *name)
{
    for (const CorvoUserConfig &e : UserConfig)
        if (named(e, name))
            return (int32_t)e.Value;
    return -1;
}

ZC_EXPORT uint32_t GetCorvoBufSize(void) { return g_iRetBufSize; }

ZC_EXPORT void FreeCorvoMemoryBuf(void)
{
    if (g_ptrCorvoBuf == nullptr)
        return;
    WEXOLogMessage(CORE_MSG_DEBUG, "FreeCorvoMemoryBuf: Deallocating memory...");
    CoreFree(g_ptrCorvoBuf);
    g_ptrCorvoBuf = nullptr;
}

ZC_EXPORT uint32_t CorvoReadMemory(CoreDevice *dev, uint32_t address, uint32_t size)
{
    if (dev == nullptr) {
        fail("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    CorvoMgtRecord *r = memory_record(dev, CORVO_OP_READ_MEMORY, address, size);
    if (r == nullptr) {
        fail("Unable to allocate memory for temporary buffer!");
        return CORVO_ST_NO_MEMORY;
    }
    CorvoManage(dev, r);
    CoreFree(r);
    CorvoMgtRecord *st = memory_result(dev, "read");
    if (st == nullptr)
        return 1118;
    uint32_t n = 0;
    uint8_t *copy = copy_answer(st, &n);
    if (copy == nullptr)
        return CORVO_ST_NO_MEMORY;
    // Every read replaces the memory buffer: a later write-back carries
    // the bytes of the address it goes to.
    FreeCorvoMemoryBuf();
    g_ptrCorvoBuf = copy;
    g_iRetBufSize = n;
    done(copy, n, "Corvo read memory completed (HBA %u)", dev);
    return 0;
}

ZC_EXPORT uint32_t CorvoDiagnosticsWriteMemory(CoreDevice *dev, uint8_t *data, uint32_t data_size, uint32_t address,
                                               uint32_t byte_count)
{
    // The call owns the data block from here on.
    auto release = [&]() {
        if (data == nullptr)
            return;
        if (data == g_ptrCorvoBuf)
            g_ptrCorvoBuf = nullptr;
        CoreFree(data);
    };
    if (dev == nullptr) {
        fail("Unable to find the specified FCoE engine!");
        release();
        return CORVO_ST_NO_DEVICE;
    }
    std::string model = cna_label(dev);
    // A write sends what was read or changed; without bytes, or with more
    // than the record carries, nothing is written.
    if (data == nullptr || data_size > CORVO_DATA_AREA || byte_count > data_size) {
        fail(cfg_format("Failed to run diagnostics write memory on selected FCoE engine (HBA %u - %s)!",
                        dev->DeviceInstance, model.c_str()));
        release();
        return 1119;
    }
    CorvoMgtRecord *r = memory_record(dev, CORVO_OP_WRITE_MEMORY, address, byte_count);
    if (r == nullptr) {
        fail("Unable to allocate memory for temporary buffer!");
        release();
        return CORVO_ST_NO_MEMORY;
    }
    memcpy(r->CorvoManageInfo.Data, data, data_size);
    release();
    CorvoManage(dev, r);
    CoreFree(r);
    CorvoMgtRecord *st = memory_result(dev, "write");
    if (st == nullptr)
        return 1119;
    uint32_t n = 0;
    uint8_t *copy = copy_answer(st, &n);
    if (copy == nullptr)
        return CORVO_ST_NO_MEMORY;
    done(copy, n, "Corvo write memory completed (HBA %u)", dev);
    CoreFree(copy);
    return 0;
}

ZC_EXPORT uint32_t CorvoWriteMemory(CoreDevice *dev, uint32_t address, uint32_t byte_count)
{
    if (dev == nullptr) {
        fail("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    return CorvoDiagnosticsWriteMemory(dev, g_ptrCorvoBuf, g_iRetBufSize, address, byte_count);
}

ZC_EXPORT uint32_t ModifyCorvoMemoryBuf(uint32_t value, uint32_t offset)
{
    if (offset >= g_iRetBufSize) {
        fail(cfg_format("Offset is out of range (offset=0x%x, buffer size=0x%u)", offset, g_iRetBufSize));
        return 1122;
    }
    if (g_ptrCorvoBuf == nullptr) {
        g_ptrCorvoBuf = static_cast<uint8_t *>(CoreZMalloc(g_iRetBufSize));
        if (g_ptrCorvoBuf == nullptr) {
            fail("Unable to allocate memory for temporary buffer!");
            return CORVO_ST_NO_MEMORY;
        }
    }
    g_ptrCorvoBuf[offset] = (uint8_t)(value & 0xFF);
    return 0;
}

ZC_EXPORT uint32_t CorvoWriteMemoryCmdLine(CoreDevice *dev, uint32_t address, uint32_t size, uint32_t modify)
{
    if (dev == nullptr) {
        fail("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    uint32_t rc = CorvoReadMemory(dev, address, size);
    if (rc != 0)
        return rc;
    if (modify != 0) {
        rc = ModifyCorvoMemoryBuf((uint32_t)RetrieveValueFromUserConfig("HD"),
                                  (uint32_t)RetrieveValueFromUserConfig("OS"));
        if (rc != 0)
            return rc;
    }
    return CorvoDiagnosticsWriteMemory(dev, g_ptrCorvoBuf, g_iRetBufSize, address, size);
}
