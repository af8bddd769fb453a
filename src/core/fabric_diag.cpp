// Fabric diagnostic requests (ELS ECHO, the configuration server's trace
// route and ping), firmware dumps, bounded file copies and reads, a string
// replacer, a file access test and the IPsec settings reload.
#include <random>

#include <fcm/seams.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core.h"
#include "reqfile.h"

namespace {

constexpr uint16_t kAccept = 0x8002;
// Used both as the limit sent in the request and as the clamp on the reply, which must agree
// because it also sizes the buffer.
constexpr uint32_t kMaxPaths = 50;
// The last field, the path limit, takes bytes 64 to 67.
constexpr uint32_t kTrRequest = 68;
// The token fills the last four bytes, 32 to 35.
constexpr uint32_t kPingRequest = 36;
constexpr uint32_t kPingResponse = 20;
// The entries follow the path count, which sits at offset 44.
constexpr uint32_t kPathFirst = 48;
// Fabric name 8, domain 4, ingress port name 8 and number 4, egress port name 8 and number 4.
constexpr uint32_t kPathEntry = 36;
// Small enough that a file's length fits the 32-bit results and the %d log arguments.
constexpr uint64_t kFileLimit = 409600000ULL;
constexpr size_t kChunk = 1024;
// The room that result must have in CoreReplaceString, terminator included.
constexpr size_t kReplaceRoom = 512;

const uint8_t kFixed1[8] = {0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x08};
const uint8_t kFixed2[4] = {0x00, 0x02, 0x00, 0x08};

uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
uint16_t be16(const uint8_t *p) { return (uint16_t)(p[0] << 8 | p[1]); }

// Low 16 bits of a number from a generator seeded with the time.
uint32_t new_token()
{
    // The seed has a resolution of one second, so two requests within the same second carry the
    // same token. It serves to match a request with its reply in the log; no code here compares
    // the two.
    std::minstd_rand gen((unsigned)time(nullptr));
    return (uint32_t)gen() & 0xFFFFu;
}

void put_be32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// Writes bytes 0 to 23 but leaves 1 to 3, 6, 7 and 10 to 15 alone, so the request must be zeroed
// first and be at least 24 bytes long.
void ct_preamble(uint8_t *req, uint16_t cmd)
{
    req[0] = 0x01;
    req[4] = 0xFA;
    req[5] = 0x01;
    req[8] = (uint8_t)(cmd >> 8);
    req[9] = (uint8_t)cmd;
    memcpy(req + 16, kFixed1, sizeof(kFixed1));
}

// The format must take exactly eight byte values. A short last group is padded with zeros: 10
// bytes give one full group and one with two bytes and six zeros.
void log_groups(const char *fmt, const uint8_t *data, uint32_t len)
{
    for (uint32_t i = 0; i < len; i += 8) {
        uint8_t g[8] = {0};
        memcpy(g, data + i, len - i < 8 ? len - i : 8);
        CoreLogMessage(CORE_MSG_DEBUG, fmt, g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
    }
}

// A file opened for reading, closed on every path.
struct File {
    FILE *f = nullptr;
    // Closes whatever is still held. Code that closes the stream itself must set f to null, or it
    // would be closed twice.
    ~File()
    {
        if (f != nullptr)
            fclose(f);
    }
};

// The size of an opened file, or -1.
int64_t file_size(FILE *f)
{
    // Asks the open stream and not the path, so the size belongs to the very file being read even
    // if the path now names another.
    struct stat st;
    if (fstat(fileno(f), &st) != 0)
        return -1;
    return (int64_t)st.st_size;
}

} // namespace

// Sends a caller-built ELS request and logs both directions. A null request sends nothing and
// counts as success.
ZC_EXPORT uint32_t CoreSendElsEcho(uint32_t handle, uint16_t port, const FcAddress *dest, const uint8_t *request,
                                   uint32_t request_len, uint8_t *response, uint32_t *response_len)
{
    if (request == nullptr)
        return 0;
    log_groups("CoreSendElsEcho: pRequestData %02x %02x %02x %02x - %02x %02x %02x %02x\n.", request, request_len);
    SDStatus st = SDSendElsPassThru(handle, port, dest, request, request_len, response, response_len, 16);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreSendElsEcho:  Error Status %08X (%s)\n", st, SDGetErrorString(st));
        return st;
    }
    // Without a length the response cannot be dumped, so it is treated as empty.
    uint32_t n = response_len != nullptr ? *response_len : 0;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreSendElsEcho:  (*pRespDataSize) %d\n", n);
    if (response != nullptr)
        log_groups("CoreSendElsEcho: pRespData: %02x %02x %02x %02x - %02x %02x %02x %02x\n.", response, n);
    return 0;
}

// Passes the echo to the driver and hands its status back unchanged; the logging copes with a null
// length pointer.
ZC_EXPORT uint32_t CoreGetElsEchoPath(uint32_t handle, uint16_t port, const FcAddress *dest, const void *data,
                                      uint32_t len, void *response, uint32_t *response_len)
{
    SDStatus st = SDSendElsEcho(handle, port, dest, data, len, response, response_len);
    if (st == 0)
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetElsEchoPath:  (*pRespDataSize) %d\n",
                       response_len != nullptr ? *response_len : 0);
    else
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetElsEchoPath:  Error Status %08X\n", st);
    return st;
}

// Sends the trace-route request and returns the raw reply, which the caller releases with
// CoreFree. A non-null result does not mean success: the buffer also comes back after a failed
// send or a rejection, so the caller must check the response code at offset 8. Null means a null
// argument or no memory.
ZC_EXPORT uint8_t *CoreGetCTFTRList(const CoreDevice *dev, const uint8_t *dest, uint32_t max_paths)
{
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetCTFTRList: Enter");
    if (dev == nullptr || dest == nullptr)
        return nullptr;
    uint8_t req[kTrRequest] = {0};
    ct_preamble(req, 0x0400);
    // For 50 paths this is 1880, or 0x0758, so bytes 10 and 11 become 58 07.
    uint32_t max_rsp = kPathEntry * max_paths + 80;
    req[10] = (uint8_t)max_rsp; // little-endian, as the server expects here
    req[11] = (uint8_t)(max_rsp >> 8);
    memcpy(req + 24, dev->DevicePortProperty.WWPN, 8);
    memcpy(req + 32, kFixed2, sizeof(kFixed2));
    memcpy(req + 36, dest, 8);
    uint32_t token = new_token();
    put_be32(req + 44, token);
    // Copies exactly eight characters without a terminator; bytes 56 to 63 stay zero.
    memcpy(req + 48, "Zastrel ", 8);
    memcpy(req + 64, &max_paths, 4);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetCTFTRList: MaxRspSize=%d", max_rsp);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetCTFTRList: Token=0x%x (%d)", token, token);
    // For 50 paths 1884 bytes, while the last entry ends at 48 + 50 * 36 = 1848.
    uint32_t rsp_len = kPathEntry * max_paths + 84;
    uint8_t *rsp = static_cast<uint8_t *>(CoreZMalloc(rsp_len));
    if (rsp == nullptr)
        return nullptr;
    SDStatus st = SDSendCTPassThru(dev->DeviceHandle, req, sizeof(req), rsp, rsp_len);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetCTFTRList: SDSendCTPassThru() return 0x%x (%s)", st, SDGetErrorString(st));
    // Only logged at the end; the caller never sees it.
    int ret = -1;
    if (st == 0) {
        uint16_t code = be16(rsp + 8);
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetCTFTRList: Response Code = 0x%x\r", code);
        if (code == kAccept) {
            uint32_t tok = be32(rsp + 20);
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetCTFTRList: Token=0x%x (%d)", tok, tok);
            uint32_t paths = be32(rsp + 44);
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetCTFTRList: Got %d Paths.", paths);
            // Limits only this loop. The count inside the buffer stays as received, so whoever
            // parses the reply again must clamp it too.
            if (paths > max_paths)
                paths = max_paths; // what the buffer holds
            for (uint32_t i = 0; i < paths; i++) {
                const uint8_t *e = rsp + kPathFirst + i * kPathEntry;
                CoreLogMessage(CORE_MSG_DEBUG, "     Switch Fabric WWN: %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", e[0],
                               e[1], e[2], e[3], e[4], e[5], e[6], e[7]);
                CoreLogMessage(CORE_MSG_DEBUG, "     Switch Domain_ID : %02x:%02x:%02x:%02x", e[8], e[9], e[10],
                               e[11]);
                CoreLogMessage(CORE_MSG_DEBUG, "CoreGetCTFTRList: Got Path Elements[%d]:  ", i);
                // The egress fields are logged first although they come after the ingress fields
                // in the entry, at offset 24 against 12.
                const uint8_t *eg = e + 24;
                CoreLogMessage(CORE_MSG_DEBUG, "     Egress PortName  : %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", eg[0],
                               eg[1], eg[2], eg[3], eg[4], eg[5], eg[6], eg[7]);
                CoreLogMessage(CORE_MSG_DEBUG, "     Egress Port No   : %d", be32(e + 32));
                const uint8_t *in = e + 12;
                CoreLogMessage(CORE_MSG_DEBUG, "     Ingress PortName : %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", in[0],
                               in[1], in[2], in[3], in[4], in[5], in[6], in[7]);
                CoreLogMessage(CORE_MSG_DEBUG, "     Ingress Port No  : %d", be32(e + 20));
            }
            ret = 0;
        } else {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetCTFTRList: Reason Code = 0x%x\r", rsp[13]);
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetCTFTRList: Explanation Code = 0x%x\r", rsp[14]);
        }
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetCTFTRList: retVal=%d", ret);
    return rsp;
}

// Also takes a partly built list, provided its last Next is null. A null list is ignored.
ZC_EXPORT void CoreFreeCtPathList(CtPathList *list)
{
    if (list == nullptr)
        return;
    for (CtPathEntry *e = list->First; e != nullptr;) {
        // Next must be read before the entry that holds it is freed.
        CtPathEntry *next = e->Next;
        CoreFree(e);
        e = next;
    }
    CoreFree(list);
}

// Turns the raw trace-route reply into a linked list that the caller frees with
// CoreFreeCtPathList. Returns 0 only when the server accepted the request and reported at least
// one path; in every other case *out is set to null, if given.
ZC_EXPORT uint32_t CoreGetCTFabricTraceRoutePath(const CoreDevice *dev, const uint8_t *dest, CtPathList **out)
{
    static const char *fn = "CoreGetCTFabricTraceRoutePath";
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Enter", fn);
    uint32_t ret = CORE_FAIL;
    uint8_t *rsp = CoreGetCTFTRList(dev, dest, kMaxPaths);
    bool built = false;
    if (rsp != nullptr) {
        // The reply was allocated zeroed, so a failed send that wrote nothing gives code 0 here
        // and ends in the failure branch.
        uint16_t code = be16(rsp + 8);
        uint32_t tok = be32(rsp + 20);
        uint32_t paths = be32(rsp + 44);
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Response Code = 0x%x", fn, code);
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Token=0x%x (%d)", fn, tok, tok);
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Got %d Paths.", fn, paths);
        // Repeats the clamp of CoreGetCTFTRList, since the reply still holds the server's own
        // count and the loop below indexes by it.
        if (paths > kMaxPaths)
            paths = kMaxPaths;
        if (code == kAccept && paths >= 1) {
            CtPathList *list = static_cast<CtPathList *>(CoreZMalloc(sizeof(CtPathList)));
            bool ok = list != nullptr;
            // Points at the link to fill next: first the list head, then each entry's Next.
            // Entries keep the reply's order without a special case for the first, and the zeroed
            // allocation ends the chain.
            CtPathEntry **tail = ok ? &list->First : nullptr;
            if (ok)
                list->PathCount = paths;
            for (uint32_t i = 0; ok && i < paths; i++) {
                const uint8_t *e = rsp + kPathFirst + i * kPathEntry;
                CtPathEntry *p = static_cast<CtPathEntry *>(CoreZMalloc(sizeof(CtPathEntry)));
                if (p == nullptr) {
                    ok = false;
                    break;
                }
                memcpy(p->FabricWWN, e, 8);
                memcpy(p->DomainId, e + 8, 4);
                memcpy(p->IngressPortName, e + 12, 8);
                p->IngressPortNumber = be32(e + 20);
                memcpy(p->EgressPortName, e + 24, 8);
                p->EgressPortNumber = be32(e + 32);
                *tail = p;
                tail = &p->Next;
            }
            // Reached when the list or any entry could not be allocated. The entries built so far
            // go with the list, so the caller never gets a partial path whose PathCount is too
            // high.
            if (!ok) {
                CoreFreeCtPathList(list);
                CoreFree(rsp);
                if (out != nullptr)
                    *out = nullptr;
                CoreLogMessage(CORE_MSG_DEBUG, "%s: malloc Failed. \n", fn);
                CoreLogMessage(CORE_MSG_DEBUG, "%s: return %d", fn, (int)CORE_FAIL);
                return CORE_FAIL;
            }
            if (out != nullptr)
                *out = list;
            else
                CoreFreeCtPathList(list);
            // Tells the common exit that *out already holds its result and must not be set to
            // null.
            built = true;
            ret = 0;
            CoreLogMessage(CORE_MSG_DEBUG, "%s: Complete", fn);
        }
        CoreFree(rsp);
    }
    if (!built) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Failed. \n", fn);
        if (out != nullptr)
            *out = nullptr;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "%s: return %d", fn, (int)ret);
    return ret;
}

// Sends a fabric ping to the destination name. The result follows the send status alone: 0 when
// the pass-through worked, CORE_FAIL when it did not. The server's response code, reason and
// returned token go to the debug log.
ZC_EXPORT uint32_t CoreSendCTPassThruFCPing(const CoreDevice *dev, const uint8_t *dest)
{
    static const char *fn = "CoreSendCTPassThruFCPing";
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Enter", fn);
    if (dev == nullptr || dest == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: return %d", fn, (int)CORE_FAIL);
        return CORE_FAIL;
    }
    uint8_t req[kPingRequest] = {0};
    ct_preamble(req, 0x0401);
    req[10] = 0x0F;
    req[11] = 0x00;
    memcpy(req + 24, dest, 8);
    uint32_t token = new_token();
    put_be32(req + 32, token);
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Token=0x%x (%d)", fn, token, token);
    uint8_t *rsp = static_cast<uint8_t *>(CoreZMalloc(kPingResponse));
    if (rsp == nullptr)
        return (uint32_t)-17;
    // The reply needs 20 bytes because the returned token is read from offsets 16 to 19.
    SDStatus st = SDSendCTPassThru(dev->DeviceHandle, req, sizeof(req), rsp, kPingResponse);
    CoreLogMessage(CORE_MSG_DEBUG, "%s: SDSendCTPassThru() return 0x%x (%s)", fn, st, SDGetErrorString(st));
    if (st == 0) {
        uint16_t code = be16(rsp + 8);
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Response Code = 0x%x", fn, code);
        if (code != kAccept) {
            CoreLogMessage(CORE_MSG_DEBUG, "%s: Reason Code = 0x%x", fn, rsp[13]);
            CoreLogMessage(CORE_MSG_DEBUG, "%s: Explanation Code = 0x%x", fn, rsp[14]);
        }
        uint32_t tok = be32(rsp + 16);
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Token=0x%x (%d)", fn, tok, tok);
    }
    CoreFree(rsp);
    uint32_t ret = st == 0 ? 0 : CORE_FAIL;
    CoreLogMessage(CORE_MSG_DEBUG, "%s: return %d", fn, (int)ret);
    return ret;
}

// Firmware dumps.

ZC_EXPORT uint32_t CoreGetDumpDataSize(const CoreDevice *dev, char *name, uint32_t *size)
{
    // Both name and size go in and out. On entry *size sets the size of the query buffer; on
    // return it holds what the driver reported. The name may be replaced by the path of a copied
    // dump, so it must have room for 256 bytes.
    static const char *fn = "CoreGetDumpDataSize";
    if (dev == nullptr || name == nullptr || size == nullptr)
        return CORE_FAIL;
    // The name stays the name: the query gets a scratch buffer of its own.
    uint32_t len = *size;
    // At least one byte, so that a size of 0 still gives the driver a real buffer.
    uint8_t *scratch = static_cast<uint8_t *>(CoreZMalloc(len != 0 ? len : 1));
    if (scratch == nullptr)
        return (uint32_t)-17;
    SDStatus st = SDGetFwDump(dev->DeviceHandle, 0, scratch, &len);
    // A driver that saved the dump in a file puts the file's path at the
    // start of the buffer; only a terminated path of a regular file (not a
    // link) is taken.
    std::string saved;
    struct stat saved_st;
    // The order of the tests matters: the search for a terminator is bounded by the buffer and by
    // 256, and only after it succeeds may the bytes be used as a C string by lstat.
    if (st == 0x20000110u && *size > 0 && memchr(scratch, '\0', *size < 256 ? *size : 256) != nullptr &&
        lstat(reinterpret_cast<const char *>(scratch), &saved_st) == 0 && S_ISREG(saved_st.st_mode))
        saved = reinterpret_cast<const char *>(scratch);
    // The path has been copied into saved by now, as the next lines no longer have the buffer.
    CoreFree(scratch);
    CoreLogMessage(CORE_MSG_DEBUG, "%s: BufferSize = %d, result = (0x%x) (%s)", fn, len, st, SDGetErrorString(st));
    // A buffer that is too small is a useful answer here: the caller gets the reported size
    // together with the status and can allocate from it.
    if (st == 0 || st == SD_ERR_BUFFER_TOO_SMALL) {
        *size = len;
        CoreLogMessage(CORE_MSG_DEBUG, "%s: BufferSize = %d, result = (0x%x) (%s)", fn, len, st,
                       SDGetErrorString(st));
        return st;
    }
    if (st == 0x2000007Bu) {
        *size = CORE_FAIL;
        return st;
    }
    if (st == 0x20000110u) {
        *size = len;
        char given[256];
        // Falls back to the caller's name when the driver's buffer held no acceptable path.
        core_copy(given, sizeof(given), saved.empty() ? name : saved.c_str());
        const char *dot = strrchr(given, '.');
        const char *slash = strrchr(given, '/');
        // A dot counts as the start of an extension only after the last slash. "/var/log/fw.bin"
        // becomes "/var/log/fw_client.bin", while "/var/a.b/fw" has no extension and becomes
        // "/var/a.b/fw_client".
        std::string ext = dot != nullptr && (slash == nullptr || dot > slash) ? std::string(dot) : std::string();
        CoreLogMessage(CORE_MSG_DEBUG, "%s: dump file name fileExt  (%s)", fn, ext.c_str());
        std::string stem(given, ext.empty() ? strlen(given) : (size_t)(dot - given));
        std::string copy = stem + "_client" + ext;
        CoreLogMessage(CORE_MSG_DEBUG, "%s: dump file name to send to client (%s)", fn, copy.c_str());
        // The name changes only if the new one fits with its terminator and the copy succeeded.
        // The status returned is the same either way, so a caller learns of the copy from the
        // name.
        if (copy.size() < 256 && CoreCopyFile(given, copy.c_str()) == 0)
            core_copy(name, 256, copy.c_str());
        return st;
    }
    return CORE_FAIL;
}

// Fetches the dump into the caller's buffer. Kinds 0, 1 and 2 run the same query; 3 and above are
// refused. The size is passed by value, so the length the driver writes back does not reach the
// caller.
ZC_EXPORT uint32_t CoreGetFirmwareDumpData(const CoreDevice *dev, uint8_t *buf, uint32_t size, uint32_t kind)
{
    CoreLogMessage(CORE_MSG_DEBUG, "GerFirmwareDumpData: Enter");
    if (dev == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    if (buf == nullptr)
        return SD_ERR_INVALID_REQUEST;
    // Done before the kind is checked, so a refused kind also leaves a zeroed buffer.
    memset(buf, 0, size);
    if (kind == 3)
        return SD_ERR_NOT_SUPPORTED;
    if (kind > 3)
        return SD_ERR_DEVICE_NOT_FOUND;
    SDStatus st = SDGetFwDump(dev->DeviceHandle, 0, buf, &size);
    CoreLogMessage(CORE_MSG_DEBUG, "GerFirmwareDumpData: SDGetFwDump() returns 0x%x (%s)", st, SDGetErrorString(st));
    return st;
}

ZC_EXPORT uint32_t CoreGetMpiFwDump(const CoreDevice *, const char *) { return CORE_FAIL; }

ZC_EXPORT uint32_t CoreGetMpiFwDumpSize(void) { return SD_ERR_NOT_SUPPORTED; }

// File helpers.

ZC_EXPORT uint32_t CoreCopyFile(const char *src, const char *dst)
{
    // Copies a file of at most 409600000 bytes and reports success only if every byte reached the
    // destination.
    if (src == nullptr || dst == nullptr)
        return CORE_FAIL;
    File in;
    in.f = core_open_request_file(src);
    if (in.f == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreCopyFile: Could not open file %s  !", src);
        return CORE_FAIL;
    }
    // The source is opened and measured before the destination, because opening with "wb" empties
    // an existing file. A bad source therefore leaves the destination as it was.
    int64_t total = file_size(in.f);
    if (total < 0 || (uint64_t)total > kFileLimit) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreCopyFile: read file %s length %d too long!", src, (int)total);
        return CORE_FAIL;
    }
    File out;
    out.f = fopen(dst, "wb");
    if (out.f == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreCopyFile: Could not open file %s!", dst);
        return CORE_FAIL;
    }
    uint8_t chunk[kChunk];
    uint64_t copied = 0;
    for (;;) {
        size_t n = fread(chunk, 1, sizeof(chunk), in.f);
        // A short write leaves the loop before its bytes are counted, so the final comparison
        // fails.
        if (n > 0 && fwrite(chunk, 1, n, out.f) != n)
            break;
        copied += n;
        // A short read means end of file or an error. 1500 bytes take reads of 1024 and 476; 2048
        // bytes take two full reads and one of 0.
        if (n < sizeof(chunk)) {
            if (ferror(in.f))
                CoreLogMessage(CORE_MSG_DEBUG, "CoreCopyFile: Failed to read the %s file!", src);
            break;
        }
    }
    // Closing flushes the buffered data, so a full disk may show up only here. The pointer is then
    // nulled to keep the destructor from closing it again.
    bool closed = fclose(out.f) == 0;
    out.f = nullptr;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreCopyFile: totalBytes %d bytes", (int)copied);
    // The comparison with the size measured at the start also catches a read error and a file that
    // grew or shrank during the copy.
    return closed && copied == (uint64_t)total ? 0 : CORE_FAIL;
}

ZC_EXPORT uint32_t CoreReadFileToBuffer(uint8_t **out, const char *path, uint32_t *length)
{
    // Loads a whole file into a new buffer. Once the buffer is allocated it is the caller's
    // through *out, even if reading then fails; before that point *out is not written, so callers
    // should start it as null. The length is set only on success.
    if (out == nullptr || path == nullptr || length == nullptr)
        return CORE_FAIL;
    File in;
    in.f = core_open_request_file(path);
    if (in.f == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetDumpFile: Could not open file %s!", path);
        return CORE_FAIL;
    }
    int64_t total = file_size(in.f);
    if (total < 0 || (uint64_t)total > kFileLimit) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreReadFileToBuffer: Read file %s length %d too long!", path, (int)total);
        return CORE_FAIL;
    }
    // An empty file gets one byte, so its buffer is not a zero-size request and success with
    // length 0 remains possible.
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(total != 0 ? (uint64_t)total : 1));
    *out = buf;
    if (buf == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreReadFileToBuffer: Out of Memory.");
        return (uint32_t)-17;
    }
    uint64_t done = 0;
    while (done < (uint64_t)total) {
        // Never asks for more than is left, so a file that grows meanwhile cannot overrun the
        // buffer. 2500 bytes are read as 1024, 1024 and 452.
        size_t want = (uint64_t)total - done < kChunk ? (size_t)((uint64_t)total - done) : kChunk;
        size_t n = fread(buf + done, 1, want, in.f);
        done += n;
        if (n < want) {
            if (ferror(in.f)) {
                CoreLogMessage(CORE_MSG_DEBUG, "Failed to read the %s file!", path);
                return CORE_FAIL;
            }
            break;
        }
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreReadFileToBuffer: totalBytes %d bytes", (int)done);
    // Fewer bytes than measured means that the file shrank while it was being read.
    if (done != (uint64_t)total)
        return CORE_FAIL;
    *length = (uint32_t)total;
    return 0;
}

ZC_EXPORT uint32_t CoreReplaceString(const char *src, const char *wanted, const char *with, char *result)
{
    // Result must already hold a terminated string shorter than 512 bytes, even though it is
    // overwritten. An empty search string is refused because strstr would match it at the same
    // place forever.
    bool ok = src != nullptr && wanted != nullptr && with != nullptr && result != nullptr && src[0] != '\0' &&
              strnlen(src, kReplaceRoom + 1) <= kReplaceRoom && strnlen(result, kReplaceRoom) < kReplaceRoom &&
              wanted[0] != '\0';
    if (!ok) {
        CoreLogMessage(CORE_MSG_DEBUG, "ReplaceString: search for string to strWanted %s\n", wanted ? wanted : "");
        CoreLogMessage(CORE_MSG_DEBUG, "ReplaceString: strWanted with string %s\n", with ? with : "");
        return CORE_FAIL;
    }
    std::string work;
    size_t wlen = strlen(wanted), rlen = strlen(with);
    const char *at = src;
    // The search resumes in the source behind each hit, so inserted text is not searched again:
    // replacing "a" by "aa" in "aba" gives "aabaa" and ends.
    for (const char *hit; (hit = strstr(at, wanted)) != nullptr; at = hit + wlen) {
        // Checked before appending, with one byte counted for the terminator.
        if (work.size() + (size_t)(hit - at) + rlen + 1 > kReplaceRoom)
            return CORE_FAIL;
        work.append(at, (size_t)(hit - at));
        work += with;
    }
    // Adds what follows the last hit, or the whole source if there was none, which is why the
    // length is checked once more.
    work += at;
    if (work.size() + 1 > kReplaceRoom)
        return CORE_FAIL;
    CoreLogMessage(CORE_MSG_DEBUG, "ReplaceString: newStr = %s\n", work.c_str());
    // Result is written only now, so a failure leaves it unchanged, and it may be the same buffer
    // as src.
    memcpy(result, work.c_str(), work.size() + 1);
    return 0;
}

// Tests whether the file exists (mode 0) or grants the access asked for. On success it returns the
// mode itself, so callers compare with the mode they passed and not with 0.
ZC_EXPORT uint32_t CoreGetFilePermission(const char *path, uint32_t mode)
{
    static const char *fn = "CoreGetFilePermission";
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Enter...", fn);
    if (path == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: return %d", fn, -1);
        return CORE_FAIL;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "%s: pFileName=%s", fn, path);
    uint32_t ret;
    if (access(path, F_OK) != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: File %s not found!", fn, path);
        ret = CORE_FAIL;
    } else if (mode == 0) {
        ret = 0;
    } else if (mode == 1 || mode == 2 || mode == 4 || mode == 6) {
        // Mode bits 1, 2 and 4 stand for execute, write and read, so 6 asks for read and write
        // together. Other combinations, such as 3 or 5, are refused below.
        int want = (mode & 1 ? X_OK : 0) | (mode & 2 ? W_OK : 0) | (mode & 4 ? R_OK : 0);
        ret = access(path, want) == 0 ? mode : CORE_FAIL;
    } else {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Unknown access mode!", fn);
        ret = CORE_FAIL;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "%s: return %d", fn, (int)ret);
    return ret;
}

ZC_EXPORT uint32_t CoreRestartStrongSwanService(void)
{
    std::string swanctl = fcm::path("/usr/sbin/swanctl");
    uint32_t ret = CORE_FAIL;
    // Compares with 1 because a granted execute test returns its mode; if it is not granted, the
    // function returns CORE_FAIL without starting anything.
    if (CoreGetFilePermission(swanctl.c_str(), 1) == 1) {
        int status = core_run_program({swanctl, "--reload-settings"}, nullptr, true);
        // 127 << 8 is 32512, the wait status of a process that exited with 127. Other statuses are
        // returned as they come, so 0 means the reload succeeded.
        ret = status < 0 ? (uint32_t)(127 << 8) : (uint32_t)status; // as a shell reports a program it cannot start
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreRestartStrongSwanService: return %d", (int)ret);
    return ret;
}
