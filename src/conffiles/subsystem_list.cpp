// The adapter subsystem-id list read from the adapter properties file (plain
// or enciphered), the encryption-capable adapter test and a file check.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <fcm/files.h>
#include <fcm/zastrel_ids.h>

#include "../core/core.h"
#include "conffiles.h"

namespace {

constexpr int kLineMax = 2048;
constexpr int kFieldsMax = 7;

// Splits the line in place at commas; a run of commas is one separator.
int split_fields(char *line, char **fields)
{
    int n = 0;
    char *save = nullptr;
    for (char *f = strtok_r(line, ",", &save); f != nullptr && n < kFieldsMax; f = strtok_r(nullptr, ",", &save))
        fields[n++] = f;
    return n;
}

// Commas among the line's first 255 characters up to its newline.
int count_commas(const char *line)
{
    int n = 0;
    for (int i = 0; i < 255 && line[i] != '\0' && line[i] != '\n'; i++)
        if (line[i] == ',')
            n++;
    return n;
}

void fill_entry(SubSystemIDEntry *e, char **f, int n)
{
    core_copy(e->SubSystemDeviceId, sizeof(e->SubSystemDeviceId), f[0]);
    core_copy(e->SubSystemVendorId, sizeof(e->SubSystemVendorId), f[1]);
    core_copy(e->ChipName, sizeof(e->ChipName), f[2]);
    core_copy(e->Description, sizeof(e->Description), f[3]);
    core_copy(e->Supported, sizeof(e->Supported), f[4]);
    core_copy(e->Flag6, sizeof(e->Flag6), n > 5 && f[5] != nullptr ? f[5] : "FALSE");
    core_copy(e->Flag7, sizeof(e->Flag7), n > 6 && f[6] != nullptr ? f[6] : "FALSE");
    e->Next = nullptr;
}

void append(SubSystemIDEntry **head, SubSystemIDEntry *e)
{
    if (*head == nullptr) {
        *head = e;
        return;
    }
    SubSystemIDEntry *t = *head;
    while (t->Next != nullptr)
        t = t->Next;
    t->Next = e;
}

bool in_set(const uint16_t *set, size_t n, uint16_t id)
{
    for (size_t i = 0; i < n; i++)
        if (set[i] == id)
            return true;
    return false;
}

} // namespace

ZC_EXPORT SubSystemIDEntry *CreateNewSubSystemID(void)
{
    return static_cast<SubSystemIDEntry *>(CoreZMalloc(sizeof(SubSystemIDEntry)));
}

ZC_EXPORT SubSystemIDEntry *AddSubSystemToSubSystemList(SubSystemIDEntry **head, const char *f1, const char *f2,
                                                        const char *f3, const char *f4, const char *f5,
                                                        const char *f6, const char *f7)
{
    if (head == nullptr)
        return nullptr;
    SubSystemIDEntry *e = CreateNewSubSystemID();
    if (e == nullptr)
        return nullptr;
    char *f[kFieldsMax] = {const_cast<char *>(f1), const_cast<char *>(f2), const_cast<char *>(f3),
                           const_cast<char *>(f4), const_cast<char *>(f5), const_cast<char *>(f6),
                           const_cast<char *>(f7)};
    for (int i = 0; i < 5; i++)
        if (f[i] == nullptr)
            f[i] = const_cast<char *>("");
    fill_entry(e, f, kFieldsMax);
    append(head, e);
    return e;
}

ZC_EXPORT uint32_t PopulateSubSystemData(SubSystemIDEntry *entry, char *line, uint32_t)
{
    if (entry == nullptr || line == nullptr)
        return 0;
    char *f[kFieldsMax] = {nullptr};
    int n = split_fields(line, f);
    if (n < 6) {
        CoreLogMessage(CORE_MSG_DEBUG, "PopulateSubSystemData: Failed to build adapter subsystem entry!");
        return 0;
    }
    fill_entry(entry, f, n);
    return 1;
}

ZC_EXPORT SubSystemIDEntry *BuildSubSystemListFromFile(const char *path)
{
    FILE *fp = path != nullptr ? fcm::open_regular_stream(path, true) : nullptr;
    if (fp == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "BuildSubSystemListFromFile: Cannot open the adapter properties file %s !",
                       path != nullptr ? path : "");
        return nullptr;
    }
    char chunk[256];
    while (fread(chunk, 1, sizeof(chunk), fp) == sizeof(chunk)) {
    }
    if (ferror(fp)) {
        CoreLogMessage(CORE_MSG_ERROR, "BuildSubSystemListFromFile: Failed to read the %s file!", path);
        fclose(fp);
        return nullptr;
    }
    rewind(fp);
    SubSystemIDEntry *head = CreateNewSubSystemID();
    if (head == nullptr) {
        fclose(fp);
        return nullptr;
    }
    char line[kLineMax];
    for (int number = 1; fgets(line, sizeof(line), fp) != nullptr; number++) {
        if (count_commas(line) < 4)
            continue;
        char *f[kFieldsMax] = {nullptr};
        if (split_fields(line, f) < 5) {
            CoreLogMessage(CORE_MSG_DEBUG,
                           "BuildSubSystemListFromFile: Failed to build adapter subsystem list from file %s line %d!",
                           path, number);
            continue;
        }
        AddSubSystemToSubSystemList(&head, f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    }
    fclose(fp);
    return head;
}

ZC_EXPORT SubSystemIDEntry *BuildSubSystemListFromEncryptedFile(const char *path, const uint8_t *key,
                                                                uint16_t key_len)
{
    const char *fn = "BuildSubSystemListFromEncryptedFile";
    FILE *fp = path != nullptr ? fcm::open_regular_stream(path, true) : nullptr;
    if (fp == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Cannot open the adapter properties file %s !", fn,
                       path != nullptr ? path : "");
        return nullptr;
    }
    long size = -1;
    if (fseek(fp, 0, SEEK_END) != 0 || (size = ftell(fp)) < 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Unable to seek end of file %s !", fn, path);
        fclose(fp);
        return nullptr;
    }
    size_t len = ((size_t)size + 7) & ~(size_t)7;
    uint8_t *cipher = static_cast<uint8_t *>(CoreZMalloc(len + 1));
    if (cipher == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Unable to allocate %d for encrypted buffer!", fn, (int)len);
        fclose(fp);
        return nullptr;
    }
    rewind(fp);
    if (fread(cipher, 1, (size_t)size, fp) != (size_t)size) {
        CoreLogMessage(CORE_MSG_ERROR, "%s: Failed to read the %s file!", fn, path);
        fclose(fp);
        CoreFree(cipher);
        return nullptr;
    }
    fclose(fp);
    uint8_t *plain = static_cast<uint8_t *>(CoreZMalloc(len + 1));
    BlowfishState *bf = static_cast<BlowfishState *>(CoreZMalloc(sizeof(BlowfishState)));
    if (plain == nullptr || bf == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Unable to allocate %d for encrypted buffer!", fn, (int)len);
        CoreFree(cipher);
        if (plain != nullptr)
            CoreFree(plain);
        if (bf != nullptr)
            CoreFree(bf);
        return nullptr;
    }
    BlowfishInit(bf, key, key_len);
    BlowfishDecryptBuffer(bf, plain, cipher, (uint32_t)len);
    CoreFree(bf);
    CoreFree(cipher);
    // The plain text is read by lines from memory; it never reaches a file.
    size_t text_len = strnlen(reinterpret_cast<char *>(plain), len);
    FILE *mem = text_len > 0 ? fmemopen(plain, text_len, "r") : nullptr;
    SubSystemIDEntry *head = mem != nullptr ? CreateNewSubSystemID() : nullptr;
    if (head == nullptr) {
        if (mem != nullptr)
            fclose(mem);
        CoreFree(plain);
        return nullptr;
    }
    bool any = false;
    char line[kLineMax];
    while (fgets(line, sizeof(line), mem) != nullptr) {
        SubSystemIDEntry *e = CreateNewSubSystemID();
        if (e != nullptr && PopulateSubSystemData(e, line, sizeof(line)) == 1) {
            append(&head, e);
            any = true;
            continue;
        }
        if (e != nullptr)
            CoreFree(e);
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Error encountered when reading buffer!", fn);
        if (!any) {
            DeleteSubSystemIDList(&head);
            break;
        }
    }
    fclose(mem);
    CoreFree(plain);
    return head;
}

ZC_EXPORT SubSystemIDEntry *FindSubSystemInSubSystemList(SubSystemIDEntry *list, uint16_t ssdid, uint16_t ssvid)
{
    char dev[16], ven[16];
    snprintf(dev, sizeof(dev), "0x%04X", ssdid);
    snprintf(ven, sizeof(ven), "0x%04X", ssvid);
    for (SubSystemIDEntry *e = list; e != nullptr; e = e->Next) {
        if (strcmp(e->SubSystemDeviceId, dev) == 0 && strcmp(e->SubSystemVendorId, ven) == 0) {
            CoreLogMessage(CORE_MSG_DEBUG, "FindSubSystemInSubSystemList: Found SSVID: %s SSDID %s.",
                           e->SubSystemVendorId, e->SubSystemDeviceId);
            return e;
        }
    }
    return nullptr;
}

ZC_EXPORT void PrintSubSystemIDList(const SubSystemIDEntry *list)
{
    int i = 0;
    for (const SubSystemIDEntry *e = list; e != nullptr; e = e->Next, i++)
        CoreLogMessage(CORE_MSG_DEBUG, "\nEntry %d: %s %s %s %s %s %s", i, e->SubSystemDeviceId, e->SubSystemVendorId,
                       e->ChipName, e->Description, e->Supported, e->Flag6);
}

ZC_EXPORT uint32_t CountSubSystemID(const SubSystemIDEntry *list)
{
    uint32_t n = 0;
    for (const SubSystemIDEntry *e = list; e != nullptr; e = e->Next)
        n++;
    return n;
}

ZC_EXPORT void DeleteSubSystemIDList(SubSystemIDEntry **head)
{
    if (head == nullptr)
        return;
    SubSystemIDEntry *e = *head;
    while (e != nullptr) {
        SubSystemIDEntry *next = e->Next;
        CoreFree(e);
        e = next;
    }
    *head = nullptr;
}

ZC_EXPORT int32_t CoreCheckConfigFile(const char *path)
{
    if (path == nullptr)
        return -1;
    // A regular file only; a FIFO is refused at once rather than waited on.
    int fd = fcm::open_regular_file(path, true);
    if (fd < 0)
        return -1;
    close(fd);
    return 0;
}

ZC_EXPORT uint32_t CoreIsAdapterWithEncryption(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    uint16_t ssvid = dev->DeviceChipProperty.SubVendorId;
    uint16_t ssdid = dev->DeviceChipProperty.SubSystemId;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsAdapterWithEncryption: SSVID 0x%04X SSDID 0x%04X DID 0x%04X", ssvid, ssdid,
                   dev->DeviceChipProperty.DeviceId);
    if (ssvid == ZASTREL_PCI_VENDOR_ID)
        return in_set(zastrel::kEncryptionSubsysMaker, 9, ssdid) ? 1 : 0;
    if (ssvid == ZSSVID_IBM)
        return in_set(zastrel::kEncryptionSubsysIbm, 2, ssdid) ? 1 : 0;
    return 0;
}
