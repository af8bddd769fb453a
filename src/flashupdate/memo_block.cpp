// The flash memo block: the small record in its own flash region that
// names the combined image an adapter holds, which tool wrote it and when.
// Its reader, the block writer every newer-family update calls after
// writing, and the region update with its read-back.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fcm/seams.h>

#include <string>
#include <vector>

#include "../cli/state/option_state.h"
#include "../flashimage/flashimage.h"
#include "flashupdate.h"
#include "fu_internal.h"

namespace {

const char kMemoFile[] = "fmb.bin";
const uint32_t kBlockWords = 12;
const uint32_t kMemoWriteFailed = 526;

uint32_t le32(const uint8_t *p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

void put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

// Leaves a copy of the region in "fmb.bin" of the working directory: a new
// private file renamed over the name, so a link placed there is replaced
// rather than followed and concurrent readers never see a half file.
void dump_region(const uint8_t *buf, uint32_t size)
{
    char tmp[] = "fmb.bin.XXXXXX";
    int fd = mkstemp(tmp);
    if (fd < 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to open file '%s' for writing!", kMemoFile);
        return;
    }
    bool ok = fchmod(fd, 0600) == 0;
    for (uint32_t done = 0; ok && done < size;) {
        ssize_t n = write(fd, buf + done, size - done);
        if (n <= 0)
            ok = false;
        else
            done += (uint32_t)n;
    }
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp, kMemoFile) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to open file '%s' for writing!", kMemoFile);
        unlink(tmp);
    }
}

} // namespace

uint32_t fu_memo_region(CoreDevice *dev, uint32_t kind)
{
    if (kind == 24)
        return FU_MEMO_REGION_K24;
    if (kind == 27) {
        ActiveRegionsInfo regions;
        memset(&regions, 0, sizeof(regions));
        if (CoreGetActiveRegions(dev, &regions) == 0 && regions.ActiveGlobalRegions != 1)
            return FU_MEMO_REGION_SECONDARY;
    }
    return FU_MEMO_REGION;
}

ZC_EXPORT uint32_t isCorrectFlashMemoBlockSignature(const uint8_t *buffer, uint32_t size)
{
    if (buffer == nullptr || size < 8 || memcmp(buffer, "FMBS", 4) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "isCorrectFlashMemoBlockSignature: No signature found!");
        return 0;
    }
    uint32_t words = le32(buffer + 4);
    // The block's own length must stay inside the region it came from.
    if (words > size / 4)
        return 0;
    return VerifyChecksum32(buffer, words * 4, 0) == 0 ? 1 : 0;
}

ZC_EXPORT uint32_t GetAdapterFlashMemoBlock(CoreDevice *dev, uint8_t *out)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind <= 23)
        return FU_ERR_NOT_APPLICABLE;
    if (out == nullptr)
        return FU_ERR_NO_MEMORY;
    uint32_t region = fu_memo_region(dev, kind);
    uint32_t size = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &size);
    if (rc != 0)
        return rc;
    if (size == 0)
        return 0;
    // The region is read in place, not copied.
    CoreKeptBytes region_bytes;
    if (fu_region_data_view(dev, region, &region_bytes) != 0 || region_bytes.size != size)
        return FU_ERR_REGION_MISSING;
    const uint8_t *buf = region_bytes.data.get();
    // The check runs on the bytes read; the file is only a copy of them.
    dump_region(buf, size);
    if (isCorrectFlashMemoBlockSignature(buf, size) == 0)
        return FU_ERR_INVALID_MEMO_BLOCK;
    // A region shorter than the block leaves the rest of the block zero.
    uint32_t n = size < sizeof(SFlashMemoBlock) ? size : (uint32_t)sizeof(SFlashMemoBlock);
    memset(out, 0, sizeof(SFlashMemoBlock));
    memcpy(out, buf, n);
    return 0;
}

namespace {

// The stored tool id for the library's tool number; null keeps the block's.
const char *tool_id(uint32_t tool)
{
    switch (tool) {
    case 10: return "ZNB1";
    case 11: return "ZSQ1";
    case 13: return "ZAR1";
    case 14: return "ZYH1";
    default: return nullptr;
    }
}

// The image's versions, build date and activation compatibility level.
void store_image(uint8_t *b, const CnaImageVersions &img)
{
    memcpy(b + offsetof(SFlashMemoBlock, MultiBootVersion), img.NewMbi, 3);
    // The record keeps the third and fourth components the other way round
    // (bytes 116, 117, 119, 118); the block holds them in order.
    uint8_t *ffv = b + offsetof(SFlashMemoBlock, FamilyFirmwareVersion);
    ffv[0] = img.NewFfv[0];
    ffv[1] = img.NewFfv[1];
    ffv[2] = img.NewFfv[3];
    ffv[3] = img.NewFfv[2];
    char date[32];
    snprintf(date, sizeof(date), "%04d%02d%02d", img.BuildYear, img.BuildMonth, img.BuildDay);
    memcpy(b + offsetof(SFlashMemoBlock, BuildDate), date, 8);

    // Tables of version 4 or lower carry no level.
    uint8_t level = img.IltVersion <= 4 ? 0xFF : img.ActivationLevel;
    uint8_t &stored = b[offsetof(SFlashMemoBlock, ActivationLevel)];
    uint32_t version = le32(b + offsetof(SFlashMemoBlock, TableVersion));
    if (version >= 4 || (stored != 0 && stored != 0xFF)) {
        stored = level;
    } else if (img.IltVersion >= 5) {
        stored = level;
        put32(b + offsetof(SFlashMemoBlock, TableVersion), 4);
    }
}

void store_tool(uint8_t *b)
{
    const char *id = tool_id(CoreGetToolId());
    if (id != nullptr)
        memcpy(b + offsetof(SFlashMemoBlock, ToolId), id, 4);
    const char *text = CoreGetToolVersion();
    unsigned char v[4];
    if (text != nullptr && sscanf(text, "%hhu:%hhu:%hhu:%hhu", &v[0], &v[1], &v[2], &v[3]) == 4)
        memcpy(b + offsetof(SFlashMemoBlock, ToolVersion), v, 4);
}

void store_time(uint8_t *b)
{
    struct tm tm;
    if (!fcm::local_now(&tm))
        return;
    auto field = [&](const char *fmt) {
        char t[16] = {0};
        strftime(t, sizeof(t), fmt, &tm);
        return atoi(t);
    };
    int year = field("%Y");
    b[offsetof(SFlashMemoBlock, UpdateYear)] = (uint8_t)year;
    b[offsetof(SFlashMemoBlock, UpdateYear) + 1] = (uint8_t)(year >> 8);
    b[offsetof(SFlashMemoBlock, UpdateMonth)] = (uint8_t)field("%m");
    b[offsetof(SFlashMemoBlock, UpdateDay)] = (uint8_t)field("%d");
    b[offsetof(SFlashMemoBlock, UpdateHour)] = (uint8_t)field("%H");
    b[offsetof(SFlashMemoBlock, UpdateMinute)] = (uint8_t)field("%M");
    b[offsetof(SFlashMemoBlock, UpdateSecond)] = (uint8_t)field("%S");
}

} // namespace

ZC_EXPORT uint32_t UpdateFlashMemoBlockData(CoreDevice *dev, uint8_t *buffer, uint32_t size,
                                            const CnaImageVersions *image)
{
    if (dev == nullptr)
        return 0xFFFFFFFFu;
    // The block must fit the region it is written into.
    if (buffer == nullptr || size < sizeof(SFlashMemoBlock))
        return FU_ERR_NO_MEMORY;
    std::vector<uint8_t> copy(buffer, buffer + size);
    uint8_t *b = copy.data();
    uint32_t covered = 0;
    // A block too short to hold its own fields is made anew like a broken one.
    if (isCorrectFlashMemoBlockSignature(b, size) != 0 && le32(b + 4) >= kBlockWords) {
        covered = le32(b + 4) * 4;
    } else {
        memset(b, 0xFF, size);
        memcpy(b, "FMBS", 4);
        put32(b + offsetof(SFlashMemoBlock, TableLength), kBlockWords);
        put32(b + offsetof(SFlashMemoBlock, TableVersion), 3);
        covered = sizeof(SFlashMemoBlock);
    }
    if (image != nullptr)
        store_image(b, *image);
    store_tool(b);
    store_time(b);
    ComputeChecksum32(b, covered, offsetof(SFlashMemoBlock, Checksum), 1);
    memcpy(buffer, b, size);
    return 0;
}

ZC_EXPORT uint32_t UpdateFlashMemoBlockRegion(CoreDevice *dev, const CnaImageVersions *image)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    uint32_t region = kind == 21 || kind == 24 ? FU_MEMO_REGION_K24 : FU_MEMO_REGION;
    auto failed = [] {
        if (bXmlOutPut == 0)
            tavpDiagnosticsPrint("Failed");
        return kMemoWriteFailed;
    };
    tavpDiagnosticsPrint("Updating Adapter Flash Memo Block... ");
    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());
    uint32_t size = 0;
    if (GetOptionROMRegionSize(dev, region, &size) != 0 || size == 0)
        return failed();
    std::vector<uint8_t> buf(size);
    // The size given is the buffer's room: a region grown since is refused.
    uint32_t got = size;
    if (GetOptionROMRegionData(dev, buf.data(), region, &got) != 0 || got != size)
        return failed();
    if (UpdateFlashMemoBlockData(dev, buf.data(), size, image) != 0)
        return failed();
    uint16_t options = 0;
    SDStatus st = AppUpdateOptionRomEx3(dev, buf.data(), region, size, &options);
    if (st != SD_OK && st != SD_ERR_NOT_ACTIVATED) {
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "UpdateFlashMemoBlockRegion: Flash update failed with HBA Instance %d (Error=0x%x %s)!",
                       dev->DeviceInstance, st, SDGetErrorString(st));
        return failed();
    }
    tavpDiagnosticsPrint("Success");
    if (bXmlOutPut == 0)
        tavpDiagnosticsPrint("Verifying Adapter Flash Memo Block... ");
    if (CoreCheckOptionRomData(dev, region, size, buf.data(), size) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "UpdateFlashMemoBlockRegion: Flash data of region 0x%x (region size=0x%x) corrupted!", region,
                       size);
        return failed();
    }
    if (bXmlOutPut == 0)
        tavpDiagnosticsPrint("Success");
    return 0;
}
