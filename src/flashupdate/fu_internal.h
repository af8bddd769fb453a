// Helpers the update paths of the flash update engine share: the adapter's
// texts in messages, the outcome line and its output, and image files
// read once into memory.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "flashupdate.h"
#include "read_scope.h"

// A buffer for one whole region read, not zero-filled: the read fills it
// whole. Released buffers go back to a small process-wide pool, so the
// region reads of every listing reuse a few buffers instead of mapping and
// faulting in megabytes per read. data() is null when no memory was had.
class FuRegionBuffer {
  public:
    FuRegionBuffer() = default;
    explicit FuRegionBuffer(size_t size);
    ~FuRegionBuffer();
    FuRegionBuffer(FuRegionBuffer &&other) noexcept;
    FuRegionBuffer &operator=(FuRegionBuffer &&other) noexcept;
    FuRegionBuffer(const FuRegionBuffer &) = delete;
    FuRegionBuffer &operator=(const FuRegionBuffer &) = delete;

    uint8_t *data() const { return data_; }
    size_t size() const { return size_; }

  private:
    void release();
    uint8_t *data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// GetOptionROMRegionSize, handing on the bytes its read proved readable
// (the whole region, size bytes, read-only) when bytes is not null and the
// read succeeded, so that a caller who wants the region does not read it
// again. Inside a read scope the bytes are also kept there for the next
// read of the region on any port of the adapter.
uint32_t fu_region_size_read(const CoreDevice *dev, uint32_t region, uint32_t *size, CoreKeptBytes *bytes);
// GetOptionROMRegionData for a reader that only reads: the same region
// list checks, statuses and driver reads, the bytes handed on read-only
// in *bytes (their size the region's) instead of copied into a buffer.
uint32_t fu_region_data_view(const CoreDevice *dev, uint32_t region, CoreKeptBytes *bytes);

// The model text of messages: trailing blanks removed, "-S" for a Sun OEM
// adapter.
void fu_model_text(const CoreDevice *dev, char *out, size_t size);
// Whether the port's driver is the operating system's own inbox driver.
bool fu_inbox_driver(const CoreDevice *dev);
// The port's subsystem ids from its NVRAM parameters 128 and 127.
uint16_t fu_ssdid(const CoreDevice *dev);
uint16_t fu_ssvid(const CoreDevice *dev);

// One outcome line of a command-style operation.
void fu_format(char *line, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// The outcome through the print sink, or as an XML status block: a
// failure with the text, or success with the reboot flag.
void fu_report(const char *text, bool failure, uint32_t reboot);

// The whole image file in memory: 0; 1 when it cannot be opened (a link
// or not a regular file counts so), 33 when it cannot be read, 115 without
// memory.
uint32_t fu_read_image_file(const char *path, std::vector<uint8_t> &out);

// The virtual-port refusal text.
void fu_virtual_port_text(const CoreDevice *dev, const char *fmt, char *line, size_t size);

// The flash memo block region an adapter is read from.
uint32_t fu_memo_region(CoreDevice *dev, uint32_t kind);

// Drops a PLDM firmware package header from the front of an image file
// read whole (fenok_image_in_file finds it): 0 (also without one), 33 when
// the header leaves no image behind it.
uint32_t fu_skip_pldm_header(std::vector<uint8_t> &file);

// The model text of messages as a string; a line to tavpPrint; whether
// the command-line device list has no device.
std::string fu_model(const CoreDevice *dev);
void fu_print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
bool fu_device_list_empty();

// "<file> is not an acceptable flash data file for this HBA <n> (<model>), ..."
extern const char kFuNotAcceptableData[];

// A three-byte version of a record read by read (a call taking the zeroed
// record) as text: FU_ERR_BAD_OUTPUT without room, nothing read; else the
// reader's status, the bytes at offset at written with fmt on success and
// the text empty otherwise.
template <class Read>
uint32_t fu_version_text(char *text, int32_t size, const char *fmt, size_t at, Read read)
{
    if (text == nullptr || size < 1)
        return FU_ERR_BAD_OUTPUT;
    memset(text, 0, (size_t)size);
    CnaImageVersions v;
    memset(&v, 0, sizeof(v));
    uint32_t rc = read(&v);
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&v) + at;
    if (rc == 0)
        snprintf(text, (size_t)size, fmt, b[0], b[1], b[2]);
    return rc;
}
