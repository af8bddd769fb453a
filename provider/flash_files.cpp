// Adapter data moved between the adapter and files named in requests: the
// flash image update, the SerDes region, firmware table and MPI
// configuration files, the firmware dumps of the ports, and the flash memo
// block with the name of the tool that last wrote the flash.
#include "prvdr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace krbn_prvdr;

namespace {

constexpr uint32_t kFailedToOpenFile = 101;
constexpr uint32_t kIncorrectFileSize = 106;
constexpr uint32_t kRebootRequired = 201;
constexpr size_t kMemoVersionAt = 20;

struct ToolRow {
    const char *id;
    const char *name;
};

constexpr ToolRow kFlashTools[] = {
    {"ZCL1", "Lumora CLI"},
    {"ZGU1", "Lumora GUI"},
    {"PDWK", "Manufacturing Tool"},
    {"ZFS1", "DOS Flash Update Utility"},
    {"ZTA1", "Platform Management Firmware"},
    {"ZTB1", "UEFI Flash Tool"},
    {"ZTC1", "UEFI Firmware Management Protocol Driver"},
    {"ZTD1", "ESXi Plugin"},
    {"ZTE1", "Flash Update Library"},
    {"ZFL1", "Flash Update Tool"},
    {"ZTF1", "ESX CLI"},
    {"ZAR1", "FC Arbolite"},
    {"ZTG1", "CIM Provider"},
    {"ZTH1", "IBM AIX Driver"},
};

// The adapter's entry and the device of its first FC port, under the
// caller's tree hold. False when the operation ends here with `answer`:
// the resolver's status, or 0 for an adapter without protocol entry.
bool resolveAdapter(const char *func, uint64_t adapterHandle, AdapterEntry **adapter, PhyPortEntry **port,
                    ProtocolEntry **protocol, KRBN_FC_PRVDR_STATUS *answer)
{
    *adapter = nullptr;
    *port = nullptr;
    *protocol = nullptr;
    *answer = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(adapterHandle, adapter, port, protocol, true);
    if (*answer != 0)
        return false;
    if (*protocol == nullptr) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: pProtocol is NULL", func, __LINE__);
        return false;
    }
    return true;
}

// The request-file rules for a file the library is to make (anything at
// the name is left to the library's exclusive creation) or to read (only
// a regular file, never a link).
KRBN_FC_PRVDR_STATUS checkPath(const char *func, const char *path, bool mustExist)
{
    uint8_t present = 0;
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_CheckIfFileAlreadyPresent(path, &present);
    if (st == 0 && mustExist && present != KRBN_FC_PRVDR_FILE_REGULAR) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: '%s' is no regular file", func, __LINE__, path);
        st = ZELTA_ERR_FILE_NOT_FOUND;
    }
    return st;
}

typedef ZeltaStatus (*FileCall)(ZeltaDevice *device, const char *path);

// A save: the library makes the file; readers of the tree may go on.
KRBN_FC_PRVDR_STATUS saveToFile(const char *func, uint64_t adapterHandle, const char *path, FileCall call)
{
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Enter %s", func, __LINE__, func);
    KRBN_FC_PRVDR_STATUS st = checkPath(func, path, false);
    if (st == 0) {
        KrbnFcTreeReadGuard tree;
        AdapterEntry *a = nullptr;
        PhyPortEntry *p = nullptr;
        ProtocolEntry *e = nullptr;
        if (resolveAdapter(func, adapterHandle, &a, &p, &e, &st))
            st = call(&e->ZeltaDevice, path);
    }
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: status = %u", func, __LINE__, st);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Exit %s", func, __LINE__, func);
    return st;
}

// An update from a file: the library rebuilds records of the tree, so no
// reader may walk it meanwhile.
KRBN_FC_PRVDR_STATUS updateFromFile(const char *func, uint64_t adapterHandle, const char *path, FileCall call)
{
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Enter %s", func, __LINE__, func);
    KRBN_FC_PRVDR_STATUS st = checkPath(func, path, true);
    if (st == 0) {
        KrbnFcTreeWriteGuard tree;
        AdapterEntry *a = nullptr;
        PhyPortEntry *p = nullptr;
        ProtocolEntry *e = nullptr;
        if (resolveAdapter(func, adapterHandle, &a, &p, &e, &st))
            st = call(&e->ZeltaDevice, path);
    }
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: status = %u", func, __LINE__, st);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Exit %s", func, __LINE__, func);
    return st;
}

// The decimal number at the start of text, cut to a version byte.
uint8_t versionNumber(const char *text)
{
    return static_cast<uint8_t>(strtoul(text, nullptr, 10));
}

// Version bytes from a multi-boot version text "major.minor.sub"; false
// for a text without a point, which leaves the bytes as they are.
bool fillVersionBytes(const char *mbi, uint8_t *bytes)
{
    char copy[32] = {};
    KRBN_FC_PRVDR_Snprintf(copy, sizeof copy, 31, "%s", mbi);
    char *first = strchr(copy, '.');
    if (first == nullptr)
        return false;
    *first = '\0';
    bytes[0] = versionNumber(copy);
    char *second = strchr(first + 1, '.');
    if (second != nullptr) {
        *second = '\0';
        bytes[1] = versionNumber(first + 1);
        bytes[2] = versionNumber(second + 1);
    }
    return true;
}

typedef ZeltaStatus (*DumpCall)(uint32_t handle, uint32_t port, uint8_t **buffer, uint32_t *size);

// The whole buffer to the descriptor; false when less went out.
bool writeAll(int fd, const uint8_t *data, uint32_t size)
{
    uint32_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<uint32_t>(n);
    }
    return true;
}

struct DumpFile {
    int fd = -1;
    ~DumpFile()
    {
        if (fd >= 0)
            close(fd);
    }
};

// One result after the last of the list; false when it cannot be made.
bool appendResult(FirmwareDumpPortResult **list, FirmwareDumpPortResult **last, uint64_t handle,
                  KRBN_FC_PRVDR_STATUS status)
{
    auto *node = static_cast<FirmwareDumpPortResult *>(calloc(1, sizeof(FirmwareDumpPortResult)));
    if (node == nullptr)
        return false;
    node->PhyPortHandle = handle;
    node->Status = status;
    if (*last == nullptr)
        *list = node;
    else
        (*last)->pNext = node;
    *last = node;
    return true;
}

// The dumps of the physical ports from `first` on, each with bytes
// appended to the one file, made at the first of them.
KRBN_FC_PRVDR_STATUS walkPorts(const char *func, PhyPortEntry *first, const char *path, DumpCall dump,
                               FirmwareDumpPortResult **list, uint16_t *count)
{
    DumpFile file;
    FirmwareDumpPortResult *last = nullptr;
    for (PhyPortEntry *p = first; p != nullptr; p = p->pNext) {
        ProtocolEntry *entry = p->pProtocolList != nullptr ? p->pProtocolList->pFirst : nullptr;
        if (entry == nullptr || entry->ZeltaDevice.DeviceNodeProperty.PortInterfaceType == 3)
            continue;
        const ZeltaDevice &d = entry->ZeltaDevice;
        uint8_t *buffer = nullptr;
        uint32_t size = 0;
        const KRBN_FC_PRVDR_STATUS dumped = dump(d.DeviceHandle, 0, &buffer, &size);
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: dump of device %u: status = %u, size = %u", func, __LINE__,
                 d.DeviceHandle, dumped, size);
        KRBN_FC_PRVDR_STATUS written = 0;
        if (dumped == 0 && buffer != nullptr && size > 0) {
            if (file.fd < 0 && (file.fd = KRBN_FC_PRVDR_CreateRequestFile(path)) < 0) {
                LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Failed to create '%s'", func, __LINE__, path);
                written = kFailedToOpenFile;
            } else if (!writeAll(file.fd, buffer, size)) {
                LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Incomplete write of the dump to '%s'", func, __LINE__, path);
                written = kIncorrectFileSize;
            }
        }
        if (buffer != nullptr)
            ZELTA_FreeMem(buffer);
        if (written != 0)
            return written;
        if (!appendResult(list, &last, KRBN_FC_PRVDR_GetPortHandle(&d), dumped))
            return KRBN_FC_PRVDR_NO_MEMORY;
        (*count)++;
        if (dumped == kIncorrectFileSize)
            return kIncorrectFileSize;
    }
    return 0;
}

// Both dumps. The file is one new file of the request rules, made when the
// first dump with bytes comes: no dump, no file.
KRBN_FC_PRVDR_STATUS dumpPorts(const char *func, uint64_t adapterHandle, const char *path, DumpCall dump,
                               FirmwareDumpPortResult **list, uint16_t *count)
{
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Enter %s", func, __LINE__, func);
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_INVALID_PARAMETER;
    if (list != nullptr && count != nullptr) {
        *list = nullptr;
        *count = 0;
        KrbnFcTreeReadGuard tree;
        AdapterEntry *a = nullptr;
        PhyPortEntry *first = nullptr;
        ProtocolEntry *e = nullptr;
        if (resolveAdapter(func, adapterHandle, &a, &first, &e, &st) && first != nullptr)
            st = walkPorts(func, first, path, dump, list, count);
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: status = %u, results = %u", func, __LINE__, st, *count);
    }
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Exit %s", func, __LINE__, func);
    return st;
}

} // namespace

void KRBN_FC_PRVDR_Mapp_FlashToolId(const char *id, uint32_t, char *name, size_t size)
{
    if (name == nullptr || size == 0)
        return;
    memset(name, 0, size);
    const char *found = "Unknown";
    for (const ToolRow &row : kFlashTools)
        if (id != nullptr && strcmp(id, row.id) == 0) {
            found = row.name;
            break;
        }
    KRBN_FC_PRVDR_Snprintf(name, size, size - 1, "%s", found);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterFlashMemoBlock(uint32_t, uint64_t adapterHandle, uint8_t *block)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    AdapterEntry *a = nullptr;
    PhyPortEntry *p = nullptr;
    ProtocolEntry *e = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (block == nullptr) {
        st = KRBN_FC_PRVDR_INVALID_PARAMETER;
    } else if (resolveAdapter(__func__, adapterHandle, &a, &p, &e, &st)) {
        st = ZELTA_GetAdapterFlashMemoBlock(&e->ZeltaDevice, block);
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: ZELTA_GetAdapterFlashMemoBlock status = %u", __func__, __LINE__, st);
        uint8_t *version = block + kMemoVersionAt;
        if (version[0] == 0 && version[1] == 0 && version[2] == 0 &&
            fillVersionBytes(a->FlashMultiBootVersion, version)) {
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: MBI version %u.%u.%u from '%s'", __func__, __LINE__, version[0],
                     version[1], version[2], a->FlashMultiBootVersion);
            st = 0;
        }
    }
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateFlashFromFile(uint32_t, uint64_t adapterHandle, const char *path,
                                                       uint32_t flags)
{
    PRVDR_ENTER();
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: ImageFile = %s, flags = %u", __func__, __LINE__, path != nullptr ? path : "",
             flags);
    KRBN_FC_PRVDR_STATUS st = checkPath(__func__, path, true);
    if (st == 0) {
        KrbnFcTreeWriteGuard tree;
        AdapterEntry *a = nullptr;
        PhyPortEntry *p = nullptr;
        ProtocolEntry *e = nullptr;
        if (resolveAdapter(__func__, adapterHandle, &a, &p, &e, &st)) {
            ZeltaDevice *d = &e->ZeltaDevice;
            ZELTA_SetToolID(13);
            ZELTA_SetToolVersion(2, 0, 10, 0);
            st = ZELTA_doOptionROMUpdate(d, path, 0);
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: ZELTA_doOptionROMUpdate status = %u", __func__, __LINE__, st);
            // Only these families start the new image without a reboot.
            if (st == 0 && !CoreIsBrandol(d) && !CoreIsFenok(d) && !CoreIsTulp(d))
                st = kRebootRequired;
        }
    }
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveAdapterConfigSerdesRegionToFile(uint32_t, uint64_t adapterHandle,
                                                                       const char *path)
{
    return saveToFile(__func__, adapterHandle, path, ZELTA_SaveAdapterSerdesRegionToFile);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveAdapterConfigFirmwareTableToFile(uint32_t, uint64_t adapterHandle,
                                                                        const char *path)
{
    return saveToFile(__func__, adapterHandle, path, ZELTA_SaveAdapterFirmwareTableToFile);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveAdapterConfigMpiCfgToDatFile(uint32_t, uint64_t adapterHandle,
                                                                    const char *path)
{
    return saveToFile(__func__, adapterHandle, path, ZELTA_SaveAdapterMpiCfgToDatFile);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateAdapterSpecificFlashRegionFromFile(uint32_t, uint64_t adapterHandle,
                                                                            const char *path)
{
    return updateFromFile(__func__, adapterHandle, path, ZELTA_UpdateSpecificFlashRegionFromFile);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateAdapterConfigFirmwareTableFromFile(uint32_t, uint64_t adapterHandle,
                                                                            const char *path)
{
    return updateFromFile(__func__, adapterHandle, path, ZELTA_UpdateAdapterFirmwareTableFromFile);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateAdapterMpiCfgFromDatFile(uint32_t, uint64_t adapterHandle,
                                                                  const char *path)
{
    return updateFromFile(__func__, adapterHandle, path, ZELTA_UpdateAdapterMpiCfgFromDatFile);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveFirmwareDumpToFile(uint32_t, uint64_t adapterHandle, const char *path,
                                                          FirmwareDumpPortResult **list, uint16_t *count)
{
    return dumpPorts(__func__, adapterHandle, path, ZELTA_SDGetFwDump2, list, count);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveMPIFirmwareDumpToFile(uint32_t, uint64_t adapterHandle, const char *path,
                                                             FirmwareDumpPortResult **list, uint16_t *count)
{
    return dumpPorts(__func__, adapterHandle, path, ZELTA_SDGetMPIFwDump, list, count);
}

void KRBN_FC_PRVDR_FreeFirmwareDumpResultList(FirmwareDumpPortResult *list)
{
    while (list != nullptr) {
        FirmwareDumpPortResult *next = list->pNext;
        free(list);
        list = next;
    }
}
