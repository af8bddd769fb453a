// What the MPI configuration, data-center-bridging and E-port files share:
// the bit cursor, the template tokenizer's process-wide state and the
// bounded walks over an image that the exported functions sit on.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <mutex>

#include "../flashupdate/flashupdate.h"
#include "fwtables.h"
#include "templates.h"

// Field types of the MPI tokenizer.
#define MPI_LINE_SKIP 0x1u
#define MPI_LINE_TEXT 0x2u
#define MPI_LINE_NUMBER 0x4u
#define MPI_KEY_PORT 0x8u
#define MPI_KEY_CHECKSUM 0x2000u
#define MPI_KEY_SSVID 0x4000u
#define MPI_KEY_SSDID 0x8000u
#define MPI_KEY_VERSION 0x10000u
#define MPI_KEY_SIGNATURE 0x20000u

// Keyword bits of the data-center-bridging classifiers.
#define DCB_KEY_DCBX_ENABLE 0x10u
#define DCB_KEY_PAUSE 0x20u
#define DCB_KEY_COS_TAGS 0x40u     // first family; V9M: SAN bandwidth; Pomet: group 0
#define DCB_KEY_PRI_GROUP 0x80u    // V9M: priority group of the CoS; first family: not used
#define DCB_KEY_STRICT_MODE 0x100u
#define DCB_KEY_FCOE_BW 0x200u     // first family: link bandwidth; others: FCoE exceeds ETS
#define DCB_KEY_BW_REFRESH 0x400u  // first family: FCoE refresh; others: NIC exceeds ETS
#define DCB_KEY_ISCSI_COS 0x800u
#define DCB_KEY_NIC_REFRESH 0x1000u
#define DCB_KEY_WILLING 0x40000u
#define DCB_KEY_GROUP1 0x80000u    // Pomet: groups 1 to 7, one bit each upward

// Signatures, little-endian.
#define MPI_SIGNATURE 0x5555AAAAu
#define DCBX_SIGNATURE 0x58424344u // "DCBX"

// The MPI configuration image.
#define MPI_IMAGE_MIN 0x1100u
#define MPI_REGION 0x41u
#define DCBX_SECTION 1024u
#define EPORT_BUFFER 4096u

// Statuses of these files.
#define MPI_ERR_OPEN 1u
#define MPI_ERR_READ 2u
#define MPI_ERR_NOT_SUPPORTED 7u
#define MPI_ERR_NO_DEVICE 8u
#define MPI_ERR_MISMATCH 11u
#define MPI_ERR_EMPTY 13u
#define MPI_ERR_INVALID 15u
#define MPI_ERR_SIGNATURE 35u
#define MPI_ERR_NO_MEMORY 115u
#define MPI_ERR_KIND 121u
#define MPI_ERR_NO_TEMPLATE 194u
#define MPI_REBOOT 201u
#define MPI_ERR_VIRTUAL 286u
#define MPI_ERR_UPDATE 470u
#define MPI_ERR_NO_VERSION_ADAPTER 472u
#define MPI_ERR_NO_VERSION_FILE 473u
#define MPI_ERR_USER_PARAMS 474u
#define MPI_ERR_SAVE_SETTINGS 475u
#define MPI_ERR_INVALID_PARAM 1129u
#define MPI_ERR_UNSUPPORTED_PARAM 1130u
#define EPORT_ERR_UPDATE 1700u
#define DCBX_ERR_V9M 491u

// A region written, or written and held back until a restart, is done.
inline bool mpi_done(uint32_t rc) { return rc == 0 || rc == MPI_REBOOT; }

// The bit cursor of the template walks.
struct MpiOffset {
    uint32_t ByteOffset;
    uint32_t BitOffset; // 0 to 7
};

// The version record: the adapter's and a file's version, major first.
// The adapter's major and minor are its third and fourth bytes.
struct MpiCfgVersion {
    uint8_t Reserved[2];
    uint8_t Adapter[3];
    uint8_t File[3];
};
static_assert(sizeof(MpiCfgVersion) == 8, "MpiCfgVersion");

extern "C" {

// Tokenizer.
int32_t parseMpiDataType(char *line);
uint32_t getMpiDataType(void);
int32_t GetMpiIndex(const char *text, char c, int32_t start);
void ignoreSpace(char *line);
uint32_t getMpiDataCharSize(const char *line, int32_t index);
void getMpiDataChar(const char *line, uint32_t size, uint8_t *out);
uint32_t getMpiAreaDataNumSize(const char *line, int32_t index);
uint32_t getMpiDataNumBufSize(const char *line, uint32_t width, uint8_t carry, uint32_t carry_bits);
uint32_t getMpiDataNumBufUsed(void);
void getMpiDataNum(uint8_t *out);

// Bit cursor.
void initialize_MpiOffset(MpiOffset *cursor);
void inc_MpiOffset(uint32_t bytes, uint32_t bits, MpiOffset *cursor);
uint32_t GetByteOffset(const uint8_t *image, const MpiOffset *cursor, uint32_t index);
uint32_t GetBitOffset(const uint8_t *image, const MpiOffset *cursor, uint32_t index);
uint32_t RetrieveMpiData(const uint8_t *image, const MpiOffset *cursor, uint32_t index, uint32_t order);
uint32_t GetMpiData(const uint8_t *image, const MpiOffset *cursor, uint32_t bytes, uint32_t bits);
uint32_t SetMpiData(uint8_t *image, uint32_t value, const MpiOffset *cursor, uint32_t bytes, uint32_t bits,
                    uint32_t mode);

// Signatures.
uint32_t isMPIImage(uint32_t signature);
uint32_t isV9MMPIImage(uint32_t signature);
uint32_t isPometEPortImage(uint32_t signature);

// Readers and writer.
uint32_t updateMpiBuffer(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size, uint32_t region);
uint32_t ValidateMpiBufferForSaveToFileOperation(const CoreDevice *dev, const char *tmpl, uint8_t *image,
                                                 uint32_t size, uint32_t region);
uint32_t PopulateMpiBufferReadFromFile(const CoreDevice *dev, uint32_t region, uint32_t size, const char *path);
uint8_t *GetMpiBufferReadFromFile(void);
void FreeMpiBufferReadFromFile(void);
uint32_t BuildMpiPrefixStringFromFile(FILE *tmpl, FILE *out, uint32_t *bytes, uint32_t *bits, uint32_t ssdid,
                                      uint32_t ssvid);

// Data-center-bridging engines.
int32_t parseDataTypeForDataCenterBridgingParams(char *line);
int32_t parseDataTypeForV9MDataCenterBridgingParams(char *line);
int32_t parsePometDataTypeForDataCenterBridgingParams(char *line);
uint32_t FindDataRange(const char *line, uint32_t *bytes, uint32_t *bits);
uint32_t setSANPriorityCOSBitMask(uint32_t mask, uint32_t *flags);
char *GetDataLen(FILE *tmpl, uint32_t *bytes, uint32_t *bits);
uint32_t GetDataCenterBridgingParamsFromCNA(const CoreDevice *dev, const char *tmpl, uint8_t *image, uint32_t size,
                                            DcbParams *params);
uint32_t UpdateDataCenterBridgingParamsFromCNA(const CoreDevice *dev, const char *tmpl, uint8_t *image,
                                               uint32_t size, DcbParams *params);
uint32_t GetV9MDataCenterBridgingParamsFromCNA(const CoreDevice *dev, const char *tmpl, uint8_t *section,
                                               uint32_t size, DcbParams *params);
uint32_t GetPometCNADataCenterBridgingParams(const CoreDevice *dev, const char *tmpl, uint8_t *section,
                                             uint32_t size, DcbParams *params);

// E-port parameter buffers.
uint32_t UpdatePometEPortParametersBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                          uint32_t region);
uint32_t UpdateV9MEPortParametersBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                        uint32_t region);

// MPI configuration save, update and versions.
uint32_t FindMpiTemplateDir(char *path, uint32_t ssdid, uint32_t ssvid, uint32_t kind);
uint32_t SaveMpiDataToFile(CoreDevice *dev, const char *path);
uint32_t UpdateAllAdaptersWithMpiCfgFile(uint32_t region, const char *path);
uint32_t GetMpiCfgVersionFromBuffer(const uint8_t *image, uint32_t which);
uint32_t RetrieveMpiCfgFileVersion(const CoreDevice *dev, const uint8_t *image, uint32_t which);
uint32_t GetMpiCfgVersionFromFile(CoreDevice *dev, const char *path);
void PrintMpiCfgVersionFromAdapter(const void *any);
void PrintMpiCfgFileVersionFromFile(const void *any);
int32_t CompareMpiCfgVersion(void);
uint32_t PreserveMpiData(void);

// DCB commands and display.
uint32_t GetMpiDataFromHBA(CoreDevice *dev, DcbParams *params, uint32_t port);
uint32_t GetMpiDataFromCNA(CoreDevice *dev, DcbParams *params);
uint32_t GetEPortCfgDataFromHBA(CoreDevice *dev, DcbParams *params);
uint32_t UpdateUserDataCenterBridgingParams(CoreDevice *dev, DcbParams *params, uint32_t port);
uint32_t UpdateMpiConfigTableParams(void *any, DcbParams *params, uint32_t port);
uint32_t UpdateMpiConfigTableParamsOfHBA(CoreDevice *dev, DcbParams *params, uint32_t port);
uint32_t SetCNADataCenterBridgingParameters(CoreDevice *dev, uint32_t port);
uint32_t DisplayNicV9MMpiParameters(CoreDevice *dev, uint32_t head, uint32_t foot);
uint32_t DisplayPometEPortParameters(CoreDevice *dev, uint32_t head, uint32_t foot);
uint32_t PrintNicMpiParams(CoreDevice *dev, const DcbParams *params, uint32_t port);

// E-port configuration updates.
uint32_t UpdatePometAdapterEportConfigFromFile(CoreDevice *dev, const char *path, uint8_t *staging, uint32_t region,
                                               uint32_t size);
uint32_t UpdatePometAdapterEPortsConfig(CoreDevice *dev, const char *path, uint8_t *staging, uint32_t region);
uint32_t UpdateDruneAdapterEPortsConfig(CoreDevice *dev, const char *path, uint8_t *staging, uint32_t region);
uint32_t PDWKUpdateEportParamsFromFileToPometHBAPort(CoreDevice *dev, const char *path, uint32_t family);
uint32_t PDWKUpdateEportParamsFromFileToDruneHBAPort(CoreDevice *dev, const char *path, uint32_t family);
uint32_t PDWKUpdateEportParamsFromFileToAllPometHBAs(const char *path, uint32_t family, uint32_t ssdid);
uint32_t PDWKUpdateEportParamsFromFileToAllDruneHBAs(const char *path, uint32_t family, uint32_t ssdid);
uint32_t PDWKUpdateEportParamsFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t family);
uint32_t PDWKUpdateEportParamsFromFileToAllHBAs(const char *path, uint32_t family, uint32_t ssdid);

// V9M DCBX update.
uint32_t PDWKUpdateDCBXParametersFromFileToAllHBAs(const char *path, uint32_t family, uint32_t ssdid);
uint32_t PDWKUpdateDCBXParametersFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t family);
uint32_t PDWKUpdateDCBXParametersFromFileToAllV9MHBAs(const char *path, uint32_t family, uint32_t ssdid);
uint32_t PDWKUpdateDCBXParametersFromFileToV9MHBAPort(CoreDevice *dev, const char *path, uint32_t family);
uint32_t UpdateV9MDCBXParametersFromDatFile(CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t region);
uint32_t UpdateV9MAdapterDCBXConfigFromFile(CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t region,
                                            uint32_t size);
void PreserveDCBXMACData(uint8_t *destination, const uint8_t *source);

} // extern "C"

// The one lock of the process-wide template state: held for a whole read,
// write or command.
std::recursive_mutex &mpi_state_lock();

// The locks of a command that writes flash: the flash write lock first,
// then the template state, the order in which every writer takes them.
class MpiWriteLock {
  public:
    MpiWriteLock() : flash_(FlashWriteLock()), state_(mpi_state_lock()) {}

  private:
    std::lock_guard<std::recursive_mutex> flash_;
    std::lock_guard<std::recursive_mutex> state_;
};

// Operation flags of the walks.
void mpi_clear_flags();
bool mpi_signature_seen();
void mpi_set_signature_seen();
bool mpi_template_error();
void mpi_set_template_error();

// Bounded field access: false when the field reaches past `size` bytes.
bool mpi_field_fits(const MpiOffset &c, uint32_t bytes, uint32_t bits, uint32_t size);
uint32_t mpi_get_field(const uint8_t *image, uint32_t size, const MpiOffset &c, uint32_t bytes, uint32_t bits);

// The value of a number field line; false when none follows "=".
bool mpi_line_value(const char *line, uint32_t *value);
// Significant bits of a value.
uint32_t mpi_bits_of(uint64_t v);
uint32_t mpi_le32(const uint8_t *p);
void mpi_put_le32(uint8_t *p, uint32_t v);

// The three checksums of an MPI configuration image of at least 0x1100
// bytes; the checksum of one 1 KiB DCBX section at `start` of a buffer.
void mpi_store_checksums(uint8_t *image);
void dcbx_store_section_checksum(uint8_t *buffer, uint32_t start);

// The adapter's subsystem ids from the device's NVRAM image: false when
// one cannot be read.
bool mpi_adapter_ids(const CoreDevice *dev, uint32_t *ssvid, uint32_t *ssdid);

// Classifies a line as parseMpiDataType does, with another keyword list
// (tried in order, the first found anywhere in the line wins) and, when no
// word of it is found, `extra`.
struct MpiKeyword {
    const char *word;
    uint32_t bit;
};
int32_t mpi_classify(char *line, const MpiKeyword *table, size_t count, uint32_t (*extra)(const char *));

// The range maximum after "-" (decimal, or hexadecimal with "h" or "H");
// false when the bracket has no "-".
bool mpi_range_max(const char *line, int32_t index, uint64_t *max);
// The number of the run of hexadecimal digits at p: hexadecimal with a
// suffix "h" or "H", else the decimal number of its leading decimal
// digits (0 for a run that begins with a letter); saturates at 64 bits.
uint64_t mpi_bound(const char *p);

// The data-file reading pass behind the readers and the E-port buffers.
enum class MpiPass { Update, Validate, EPortPomet, EPortV9M };
struct MpiPassJob {
    MpiPass pass;
    uint8_t *image;
    uint32_t size;
    uint32_t ssvid, ssdid;
    uint32_t signature_index; // Pomet: the signature that starts writing
};
uint32_t mpi_read_pass(FILE *f, const MpiPassJob &job);

// The data file writer over an image of `size` bytes, from an open
// template into an open stream: 0, 11 (template error, or a field past the
// image) or 1 (a write failed).
uint32_t mpi_write_stream(const uint8_t *image, uint32_t size, FILE *tmpl, FILE *out);
// The same into a new file at `path` (never over an existing one).
// output_refused (when given) tells a status 1 that came from the output
// file, which could not be created (it exists, or its folder refuses it).
uint32_t mpi_write_file(const uint8_t *image, uint32_t size, const char *tmpl, const char *path,
                        bool *output_refused = nullptr);
// The same into "mpi_update.dat" of the current directory: a new file
// renamed over the name.
uint32_t mpi_write_update_file(const uint8_t *image, uint32_t size, const char *tmpl);

// The adapter's subsystem ids for a template lookup.
void mpi_template_ids(const CoreDevice *dev, uint32_t *ssvid, uint32_t *ssdid);

// The start of a region's 1 KiB section in the 4,096-byte DCBX work buffer.
uint32_t eport_section_start(uint32_t region);

// A region read into a zero-filled buffer of its size: the whole-region
// read, or the layout-sized one of the save and the getters.
uint32_t mpi_read_region(const CoreDevice *dev, uint32_t region, FwtBuffer &image, bool whole_read);

// The checks an all-adapter update starts with: a device list ("No
// compatible HBA(s) ...", `no_device`) and the file (1, 13 with their
// texts).
uint32_t mpi_list_and_file_checks(const char *path, uint32_t no_device);
// Runs `update` on every listed port that `match` takes and the subsystem
// device id filter (0xFFFF: all) leaves, once per adapter through the port
// its flash is written by: `failure` when any failed (201 is done), else
// the last result (0 when none ran).
uint32_t mpi_update_listed(const std::function<bool(const CoreDevice *)> &match, uint32_t ssdid,
                           const std::function<uint32_t(CoreDevice *)> &update, uint32_t failure);

// A DCBX region of `size` bytes read into `work` and into its section of
// the 4,096-byte buffer: 1700 for a region larger than its section, 115,
// or the read's status.
uint32_t dcbx_stage_region(const CoreDevice *dev, uint32_t region, uint32_t size, uint8_t *buffer, FwtBuffer &work);
// The region's section written back through `work` (its size): 201 for a
// write held back until a restart, else the write's status.
uint32_t dcbx_write_back(const CoreDevice *dev, uint32_t region, const uint8_t *buffer, FwtBuffer &work);

// The checks of a chip-kind-15 table command: 8 without a device, 7 for
// an adapter the list does not support, 121 for another chip kind.
uint32_t mpi_table_checks(const CoreDevice *dev);

// A port refused by a DCBX region update, with its report: a virtual port
// (286) or another chip kind (121); 0 otherwise.
uint32_t dcbx_port_refusal(const CoreDevice *dev, bool kind_ok);
