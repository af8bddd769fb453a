// The MPI configuration ".dat" files: the reading pass that fills an image
// (or a DCBX work buffer) from a data file or template, the three readers
// over it, the process's file image, and the writer that turns an image
// into a data file line by line after its template.
#include <ctype.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "../config/config_areas.h"
#include "../core/reqfile.h"
#include "fwarea_internal.h"
#include "mpi_internal.h"

namespace {

struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

uint8_t *g_fileImage = nullptr;

// The writer's line buffer: the prefix of the field line that is ready.
char g_mpiLine[256];

bool is_eport(MpiPass p) { return p == MpiPass::EPortPomet || p == MpiPass::EPortV9M; }

// A subsystem id field's fate: kept, replaced by the adapter's id, or a
// mismatch (11).
enum class IdRule { Keep, Replace, Mismatch };

IdRule id_rule(const MpiPassJob &job, uint32_t type, uint32_t found)
{
    if (job.pass == MpiPass::Validate)
        return IdRule::Replace;
    uint32_t own = (type & MPI_KEY_SSVID) != 0 ? job.ssvid : job.ssdid;
    if (found == own)
        return IdRule::Keep;
    // The E-port files leave a device id of 0 as it stands.
    if ((type & MPI_KEY_SSDID) != 0 && is_eport(job.pass))
        return found == 0 ? IdRule::Keep : IdRule::Mismatch;
    return found == 0xFFFFu ? IdRule::Replace : IdRule::Mismatch;
}

} // namespace

uint32_t mpi_read_pass(FILE *f, const MpiPassJob &job)
{
    // Data-file lines are read into 100 bytes; a longer line goes on as a
    // line of its own.
    char line[100];
    uint8_t text[512];
    uint8_t packed[512];
    uint32_t at = 0, carry_bits = 0, signatures = 0;
    uint8_t carry = 0;
    bool writing = !is_eport(job.pass);
    auto past_end = [&](uint32_t n) {
        if ((uint64_t)at + n <= job.size)
            return false;
        WEXOLogMessage(CORE_MSG_DEBUG, "Field at byte %u runs past the %u-byte buffer", at, job.size);
        return true;
    };
    while (fgets(line, sizeof line, f) != nullptr) {
        int32_t index = parseMpiDataType(line);
        uint32_t type = getMpiDataType();
        if ((type & MPI_LINE_SKIP) != 0)
            continue;
        if ((type & MPI_LINE_TEXT) != 0) {
            uint32_t n = getMpiDataCharSize(line, index);
            if (n > sizeof text || past_end(n))
                return MPI_ERR_INVALID;
            memset(text, 0, n);
            getMpiDataChar(line, n, text);
            if (writing)
                memcpy(job.image + at, text, n);
            // Bits still open before a text field are not written.
            carry = 0;
            carry_bits = 0;
            at += n;
            continue;
        }
        if ((type & MPI_LINE_NUMBER) == 0)
            continue;
        uint64_t max = 0;
        uint32_t value = 0;
        if (!mpi_range_max(line, index, &max) || !mpi_line_value(line, &value)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "Number field without a range or a value: %s", line);
            return MPI_ERR_INVALID;
        }
        uint32_t width = mpi_bits_of(max);
        // A value wider than its field would run into the next fields.
        if (mpi_bits_of(value) > width) {
            WEXOLogMessage(CORE_MSG_DEBUG, "Value 0x%x wider than its %u-bit field: %s", value, width, line);
            return MPI_ERR_INVALID;
        }
        uint32_t n = getMpiDataNumBufSize(line, width, carry, carry_bits);
        if (n == 0xFFFFFFFFu)
            return MPI_ERR_INVALID;
        memset(packed, 0, sizeof packed);
        getMpiDataNum(packed);
        uint32_t used = getMpiDataNumBufUsed();
        uint32_t whole = used != 0 ? n - 1 : n;
        bool store = writing && job.pass != MpiPass::Validate;
        if ((type & (MPI_KEY_SSVID | MPI_KEY_SSDID)) != 0) {
            uint32_t found = (uint32_t)packed[0] | (uint32_t)packed[1] << 8;
            IdRule rule = id_rule(job, type, found);
            if (rule == IdRule::Mismatch) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Subsystem id 0x%x is not the adapter's (0x%x/0x%x)", found, job.ssvid,
                               job.ssdid);
                return MPI_ERR_MISMATCH;
            }
            if (rule == IdRule::Replace) {
                uint32_t own = (type & MPI_KEY_SSVID) != 0 ? job.ssvid : job.ssdid;
                packed[0] = (uint8_t)own;
                for (uint32_t i = 1; i < n; i++)
                    packed[i] = (uint8_t)(own >> 8);
            }
            store = writing;
        } else if ((type & MPI_KEY_SIGNATURE) != 0) {
            uint32_t sig = mpi_le32(packed);
            bool ok = is_eport(job.pass) ? isPometEPortImage(sig) != 0 : isMPIImage(sig) != 0;
            if (!ok) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Wrong signature 0x%x", sig);
                return MPI_ERR_SIGNATURE;
            }
            if (!writing) {
                signatures++;
                if (job.pass == MpiPass::EPortV9M || signatures == job.signature_index) {
                    writing = true;
                    store = true;
                }
            }
            if (writing)
                mpi_set_signature_seen();
        }
        if (past_end(whole))
            return MPI_ERR_INVALID;
        if (store && whole > 0)
            memcpy(job.image + at, packed, whole);
        carry = used != 0 ? packed[n - 1] : 0;
        carry_bits = used;
        at += whole;
    }
    return ferror(f) != 0 ? MPI_ERR_READ : 0;
}

namespace {

// Opens a data file for a reader as the readers check it: the size first
// (1 or 13), then a read through it (1, 115, 2, 13).
uint32_t open_data_file(const char *path, FILE **f)
{
    *f = nullptr;
    uint32_t size = 0;
    uint32_t rc = getFileSize(path, &size);
    if (rc != 0)
        return rc;
    return fw_open_measured(path, size != 0 ? size : 1, f);
}

// The pass over an open file, then the checksums and the signature test.
uint32_t fill_image(FILE *f, const MpiPassJob &job)
{
    FilePtr closer(f);
    mpi_clear_flags();
    uint32_t rc = mpi_read_pass(f, job);
    if (rc != 0)
        return rc;
    mpi_store_checksums(job.image);
    return mpi_signature_seen() ? 0 : MPI_ERR_SIGNATURE;
}

uint32_t job_for(const CoreDevice *dev, MpiPass pass, uint8_t *image, uint32_t size, MpiPassJob *job)
{
    *job = MpiPassJob{pass, image, size, 0, 0, 0};
    if (!mpi_adapter_ids(dev, &job->ssvid, &job->ssdid))
        return MPI_ERR_NO_DEVICE;
    return 0;
}

} // namespace

ZC_EXPORT uint32_t updateMpiBuffer(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size,
                                   uint32_t region)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    WEXOLogMessage(CORE_MSG_DEBUG, "updateMpiBuffer: region 0x%x size 0x%x file %s", region, size,
                   path != nullptr ? path : "(null)");
    MpiPassJob job;
    uint32_t rc = job_for(dev, MpiPass::Update, image, size, &job);
    if (rc != 0)
        return rc;
    // The checksums lie up to 0x1100.
    if (image == nullptr || size < MPI_IMAGE_MIN)
        return MPI_ERR_INVALID;
    FILE *f = nullptr;
    rc = open_data_file(path, &f);
    if (rc != 0)
        return rc;
    return fill_image(f, job);
}

ZC_EXPORT uint32_t ValidateMpiBufferForSaveToFileOperation(const CoreDevice *dev, const char *tmpl, uint8_t *image,
                                                           uint32_t size, uint32_t region)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateMpiBufferForSaveToFileOperation: region 0x%x template %s", region,
                   tmpl != nullptr ? tmpl : "(null)");
    MpiPassJob job;
    uint32_t rc = job_for(dev, MpiPass::Validate, image, size, &job);
    if (rc != 0)
        return rc;
    if (image == nullptr || size < MPI_IMAGE_MIN)
        return MPI_ERR_INVALID;
    FILE *f = nullptr;
    rc = fw_open_measured(tmpl, 0x20000, &f);
    if (rc != 0)
        return rc;
    return fill_image(f, job);
}

ZC_EXPORT uint32_t PopulateMpiBufferReadFromFile(const CoreDevice *dev, uint32_t region, uint32_t size,
                                                 const char *path)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    WEXOLogMessage(CORE_MSG_DEBUG, "PopulateMpiBufferReadFromFile: region 0x%x size 0x%x", region, size);
    FILE *f = nullptr;
    uint32_t rc = fw_open_measured(path, 512, &f);
    if (rc != 0)
        return rc;
    FilePtr closer(f);
    if (size < MPI_IMAGE_MIN)
        return MPI_ERR_INVALID;
    uint8_t *image = static_cast<uint8_t *>(CoreZMalloc(size));
    if (image == nullptr)
        return MPI_ERR_NO_MEMORY;
    MpiPassJob job;
    rc = job_for(dev, MpiPass::Update, image, size, &job);
    if (rc == 0)
        rc = fill_image(closer.release(), job);
    if (rc != 0) {
        CoreFree(image);
        return rc;
    }
    FreeMpiBufferReadFromFile();
    g_fileImage = image;
    return 0;
}

ZC_EXPORT uint8_t *GetMpiBufferReadFromFile(void) { return g_fileImage; }

ZC_EXPORT void FreeMpiBufferReadFromFile(void)
{
    if (g_fileImage != nullptr)
        CoreFree(g_fileImage);
    g_fileImage = nullptr;
}

namespace {

// The hexadecimal minimum between "[" and "-" (at most 15 characters).
uint32_t range_min(const char *line, int32_t index)
{
    const char *p = line + index;
    size_t n = strcspn(p, "-]\r\n");
    char text[16] = {0};
    memcpy(text, p, n < sizeof text ? n : sizeof text - 1);
    for (size_t k = strlen(text); k > 0 && !isxdigit((unsigned char)text[k - 1]); k--)
        text[k - 1] = '\0';
    return hexToDec(text);
}

uint32_t template_error(const char *why)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "BuildMpiPrefixStringFromFile: %s: %s", why, g_mpiLine);
    mpi_set_template_error();
    return 0;
}

} // namespace

ZC_EXPORT uint32_t BuildMpiPrefixStringFromFile(FILE *tmpl, FILE *out, uint32_t *bytes, uint32_t *bits, uint32_t,
                                                uint32_t)
{
    if (tmpl == nullptr || bytes == nullptr || bits == nullptr)
        return template_error("no template");
    for (;;) {
        if (fgets(g_mpiLine, sizeof g_mpiLine, tmpl) == nullptr)
            return 0;
        int32_t index = parseMpiDataType(g_mpiLine);
        uint32_t type = getMpiDataType();
        // Comments, blank and short lines come out as they stand.
        if ((type & MPI_LINE_SKIP) != 0) {
            if (out != nullptr)
                fputs(g_mpiLine, out);
            continue;
        }
        if ((type & MPI_LINE_TEXT) != 0) {
            *bytes = getMpiDataCharSize(g_mpiLine, index);
            *bits = 0;
            // The writer shows 32 bytes at most.
            if (*bytes > 32)
                return template_error("text field over 32 bytes");
        } else if ((type & MPI_LINE_NUMBER) != 0) {
            uint32_t value = 0;
            uint64_t max = 0;
            if (!mpi_line_value(g_mpiLine, &value))
                return template_error("field line without a value");
            if (!mpi_range_max(g_mpiLine, index, &max))
                return template_error("range without \"-\"");
            if ((uint64_t)range_min(g_mpiLine, index) >= max)
                return template_error("range minimum not below its maximum");
            uint32_t width = mpi_bits_of(max);
            *bytes = width / 8;
            *bits = width % 8;
        } else {
            return template_error("line without a field");
        }
        // The prefix runs through the "=" after the bracket, then a blank.
        const char *close = strchr(g_mpiLine + index, ']');
        const char *eq = strchr(close != nullptr ? close : g_mpiLine + index, '=');
        size_t end = eq != nullptr ? (size_t)(eq - g_mpiLine) + 1 : strcspn(g_mpiLine, "\r\n");
        if (end + 2 > sizeof g_mpiLine)
            end = sizeof g_mpiLine - 2;
        g_mpiLine[end] = ' ';
        g_mpiLine[end + 1] = '\0';
        return 1;
    }
}

uint32_t mpi_write_stream(const uint8_t *image, uint32_t size, FILE *tmpl, FILE *out)
{
    MpiOffset pos;
    initialize_MpiOffset(&pos);
    mpi_clear_flags();
    for (;;) {
        uint32_t bytes = 0, bits = 0;
        if (BuildMpiPrefixStringFromFile(tmpl, out, &bytes, &bits, 0, 0) == 0)
            break;
        if (!mpi_field_fits(pos, bytes, bits, size)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "WriteMpiBufferToFile: field runs past the %u-byte image", size);
            mpi_set_template_error();
            break;
        }
        std::string line = g_mpiLine;
        if ((getMpiDataType() & MPI_LINE_TEXT) != 0) {
            const uint8_t *p = image + pos.ByteOffset;
            line += '"';
            if (bytes == 0 || p[0] == 0)
                line.append(bytes > 0 ? bytes : 1, ' ');
            else
                for (uint32_t i = 0; i < bytes; i++)
                    line += p[i] < 0x20 ? ' ' : (char)p[i];
            line += "\"\r\n";
        } else {
            uint64_t value = 0;
            uint32_t width = bytes * 8 + bits;
            if (bits > 0 || pos.BitOffset != 0) {
                // Bit fields, and whole bytes behind open bits, least
                // significant bit first: the mirror of the readers' packing.
                for (uint32_t i = 0; i < width && i < 64; i++)
                    value |= (uint64_t)RetrieveMpiData(image, &pos, i, 1) << i;
            } else {
                for (uint32_t i = 0; i < bytes && i < 8; i++)
                    value |= (uint64_t)image[pos.ByteOffset + i] << (8 * i);
            }
            char digits[16];
            snprintf(digits, sizeof digits, "%X", (uint32_t)value);
            line += digits;
            line += "\r\n";
        }
        if (fputs(line.c_str(), out) < 0)
            return MPI_ERR_OPEN;
        inc_MpiOffset(bytes, bits, &pos);
    }
    if (mpi_template_error()) {
        WEXOLogMessage(CORE_MSG_DEBUG, "WriteMpiBufferToFile: Aborting at byte offset %u bit offset=%u", pos.ByteOffset,
                       pos.BitOffset);
        return MPI_ERR_MISMATCH;
    }
    return 0;
}

namespace {

// The template first, then the output, so that a missing template leaves
// no file behind.
uint32_t write_to(const uint8_t *image, uint32_t size, const char *tmpl, FILE *tf, int fd)
{
    FilePtr in(tf);
    FilePtr out(fdopen(fd, "w"));
    if (out == nullptr) {
        close(fd);
        return MPI_ERR_OPEN;
    }
    uint32_t rc = mpi_write_stream(image, size, in.get(), out.get());
    if (fclose(out.release()) != 0 && rc == 0)
        rc = MPI_ERR_OPEN;
    WEXOLogMessage(CORE_MSG_DEBUG, "WriteMpiBufferToFile: template %s returns %u", tmpl, rc);
    return rc;
}

} // namespace

uint32_t mpi_write_file(const uint8_t *image, uint32_t size, const char *tmpl, const char *path, bool *output_refused)
{
    if (output_refused != nullptr)
        *output_refused = false;
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    if (image == nullptr)
        return MPI_ERR_OPEN;
    FILE *tf = core_open_request_file(tmpl);
    if (tf == nullptr)
        return MPI_ERR_OPEN;
    // A new file only: an existing file or a link is left as it is.
    int fd = core_create_request_file(path);
    if (fd < 0) {
        fclose(tf);
        WEXOLogMessage(CORE_MSG_DEBUG, "WriteMpiBufferToFile: cannot create %s", path != nullptr ? path : "(null)");
        if (output_refused != nullptr)
            *output_refused = true;
        return MPI_ERR_OPEN;
    }
    return write_to(image, size, tmpl, tf, fd);
}

uint32_t mpi_write_update_file(const uint8_t *image, uint32_t size, const char *tmpl)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    char cwd[PATH_MAX];
    if (image == nullptr || getcwd(cwd, sizeof cwd) == nullptr)
        return MPI_ERR_OPEN;
    FILE *tf = core_open_request_file(tmpl);
    if (tf == nullptr)
        return MPI_ERR_OPEN;
    std::string final_name = std::string(cwd) + "/mpi_update.dat";
    std::string temp = final_name + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        fclose(tf);
        return MPI_ERR_OPEN;
    }
    uint32_t rc = write_to(image, size, tmpl, tf, fd);
    // The new file replaces the name; a link planted there is replaced,
    // never followed.
    if (rename(temp.c_str(), final_name.c_str()) != 0) {
        unlink(temp.c_str());
        return rc != 0 ? rc : MPI_ERR_OPEN;
    }
    return rc;
}

ZC_EXPORT uint32_t WriteMpiBufferToFile(const uint8_t *image, const char *tmpl, const char *path, uint32_t ssdid,
                                        uint32_t ssvid, uint32_t size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "WriteMpiBufferToFile: ssdid 0x%x ssvid 0x%x file %s", ssdid, ssvid,
                   path != nullptr ? path : "(null)");
    return mpi_write_file(image, size, tmpl, path);
}
