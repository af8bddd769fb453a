// SNIA Common HBA API vendor library: the registration functions and their
// entry-point tables, load and adapter handles, adapter, port and
// discovered-port attributes, statistics and the event buffer.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "fcm/zastrel_ids.h"
#include "snia_internal.h"

namespace {

// Copies byte by byte with memcpy, so p may point anywhere in a raw block without an alignment
// demand. The value comes out in the host's byte order, with no swap.
uint32_t get32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// A missing port or missing hardware record counts as no match, so callers may ask about a
// half-filled pdb. Otherwise the first pattern that matches the device id ends the scan.
bool chip_in_set(const XovPdb *pdb, const zastrel::IdPattern *set, unsigned n)
{
    if (pdb == nullptr || pdb->hw == nullptr)
        return false;
    for (unsigned i = 0; i < n; i++)
        if (zastrel::id_matches(set[i], pdb->hw->device_id))
            return true;
    return false;
}

// N is deduced from the array itself, so a pattern set can grow or shrink without a length to keep
// in step at the call sites.
template <unsigned N>
bool chip_in(const XovPdb *pdb, const zastrel::IdPattern (&set)[N])
{
    return chip_in_set(pdb, set, N);
}

// Length of a fixed text field that may lack its terminator.
int text_len(const char *field, size_t width) { return (int)strnlen(field, width); }

} // namespace

// All three resources must be there: the update semaphore, the shared memory descriptor and the
// mapped data. A half-finished setup, say a descriptor without a mapping, counts as closed.
bool xov_snia_db_open()
{
    return api_dbupdate_sem_id != -1 && api_shm_fildes >= 0 && api_shared_data != nullptr;
}

// Lets a caller trace a driver status and return its API translation in one statement. The status
// is printed in hex; detail goes into the translation but not into the trace.
HBA_STATUS xov_snia_failed(const char *fn, uint32_t handle, const char *text, uint32_t status, uint32_t detail)
{
    xov_trace_h_num(XOV_DBG_ERR, fn, handle, text, status, 16);
    return xovfcapi_translate_to_capi_status(status, detail);
}

// Model texts longer than 31 characters are cut the same way for the name
// and for the open, so every port can be opened by the name it was given.
XOV_EXPORT void xovfcapi_format_adapter_name(const XovPdb *pdb, uint32_t pos, char *buf, size_t size)
{
    if (buf == nullptr || size == 0)
        return;
    const char *model = (pdb != nullptr && pdb->hw != nullptr) ? pdb->hw->model : "";
    // The longest result is 8 characters of prefix, 31 of model, a dash, 10 digits and the
    // terminator: 51 bytes. That fits the 64 bytes xovhba_GetAdapterName passes; raising the .31
    // limit must keep this sum within that size.
    snprintf(buf, size, "zastrel-%.31s-%u", model, pos);
}

// ---------------------------------------------------------------------------
// Attribute copiers

namespace {

// VPD region of the flash-backed adapters; kVpdFromDriver when the driver
// keeps the VPD, kVpdNone when it cannot be had.
const uint32_t kVpdFromDriver = 0;
const uint32_t kVpdNone = 0xFFFFFFFFu;

// Picks the region from the chip's class and its PCI function. The classes are tested in order, so
// a chip found in two sets takes the first. pdb->hw is read at once and must not be null;
// xovfccapi_copy_hbanode_attributes checks it before the VPD is read.
uint32_t vpd_region(const char *fn, XovPdb *pdb)
{
    uint32_t f = pdb->hw->pci_function;
    // Only the low bit of the function counts here: functions 0 and 2 share 0x14, 1 and 3 share
    // 0x16.
    if (chip_in(pdb, zastrel::kVpdClassA))
        return (f & 1) ? 0x16 : 0x14;
    if (chip_in(pdb, zastrel::kVpdClassB)) {
        switch (f) {
        case 1: return 0x16;
        case 2: return 0xD4;
        case 3: return 0xD6;
        // Function 0 and every function above 3 end up here.
        default: return 0x14;
        }
    }
    if (chip_in(pdb, zastrel::kVpdClassC))
        return (f & 1) ? 0x16 : 0x14;
    if (chip_in(pdb, zastrel::kVpdClassD)) {
        ActiveRegionsInfo regions;
        memset(&regions, 0, sizeof(regions));
        // Only this class has two sets of regions, so the active set must be asked for on each
        // call. If the query fails, no region is guessed and the caller goes without VPD.
        uint32_t rc = xovfcapi_get_active_regions(pdb, &regions);
        if (rc != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, pdb->apihandle, "): failed to get active regions. ret=", rc, 16);
            return kVpdNone;
        }
        static const uint32_t primary[4] = {0x14, 0x16, 0xD4, 0xD6};
        static const uint32_t secondary[4] = {0x10C, 0x10E, 0x110, 0x112};
        // Functions above 3 fall back to slot 0, which keeps the index inside the four-entry
        // tables. Function 2 gives 0xD4 when ActiveVpdNvram is 1, and 0x110 for any other value.
        uint32_t i = f < 4 ? f : 0;
        return regions.ActiveVpdNvram == 1 ? primary[i] : secondary[i];
    }
    return kVpdFromDriver;
}

// Busy answers are retried: 11 attempts, 20 seconds apart.
template <typename Read>
uint32_t read_busy_retry(Read read)
{
    // Any answer other than busy, success or failure, is returned at once. If every attempt is
    // busy, the caller gets XOV_BUSY_STATUS and must treat it as a failure.
    uint32_t rc = XOV_BUSY_STATUS;
    for (int i = 0; i < XOV_BUSY_ATTEMPTS; i++) {
        rc = read();
        if (rc != XOV_BUSY_STATUS)
            return rc;
        // No sleep follows the last attempt, so 11 attempts wait 10 times: a port that stays busy
        // holds the caller for about 200 seconds.
        if (i + 1 < XOV_BUSY_ATTEMPTS)
            xov_sleep_seconds(XOV_BUSY_SLEEP_SEC);
    }
    return rc;
}

// The VPD walk reads at most this many bytes.
const uint32_t kVpdWalk = 512;

// Reads the port's VPD into a zeroed buffer of at least kVpdWalk bytes;
// nullptr when it cannot be had.
uint8_t *read_vpd(const char *fn, XovPdb *pdb)
{
    uint32_t handle = pdb->apihandle;
    // Settles the source first: a flash region, the driver, or nothing. Both sources fill a buffer
    // of the same minimum size, so the field lookup afterwards need not know which one was used.
    // On success the caller owns the buffer and frees it.
    uint32_t region = vpd_region(fn, pdb);
    if (region == kVpdNone)
        return nullptr;
    uint8_t *buf = nullptr;
    uint32_t rc;
    if (region != kVpdFromDriver) {
        uint64_t start = 0, size = 0;
        if (xovfcapi_map_region(pdb, region, &start, &size) != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): No such Region=", region, 16);
            return nullptr;
        }
        // The buffer is never smaller than the walk, while the read below still asks for just the
        // region's size. A region of 256 bytes gets a buffer of 512 whose second half stays zero,
        // so the walk stays within allocated memory.
        buf = static_cast<uint8_t *>(calloc(1, size > kVpdWalk ? size : kVpdWalk));
        if (buf == nullptr) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): mem alloc failed before read flash.");
            return nullptr;
        }
        rc = read_busy_retry([&] { return xovfcapi_read_flash(pdb, buf, size, start); });
    } else {
        buf = static_cast<uint8_t *>(calloc(1, kVpdWalk));
        if (buf == nullptr) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): mem alloc failed before get vpd.");
            return nullptr;
        }
        rc = read_busy_retry([&] {
            // Set afresh inside the lambda because the call takes it by pointer: a busy attempt
            // that changed it must not shrink or grow the next one.
            uint32_t len = kVpdWalk;
            return xovfcapi_get_vpd(pdb, buf, &len);
        });
    }
    // This also catches a status that is still busy after the last attempt. The buffer is dropped
    // whole, so a partly read VPD never reaches the caller.
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): vmkMgmt failed. stat=", rc, 16);
        free(buf);
        return nullptr;
    }
    return buf;
}

// Covers the same four sets that vpd_region tests, so it is true for the chips whose VPD comes
// from flash. A new class has to be added in both places, or the wrong keyword is looked up for
// it.
bool in_vpd_class(const XovPdb *pdb)
{
    return chip_in(pdb, zastrel::kVpdClassA) || chip_in(pdb, zastrel::kVpdClassB) ||
           chip_in(pdb, zastrel::kVpdClassC) || chip_in(pdb, zastrel::kVpdClassD);
}

} // namespace

// Builds the adapter attributes from three sources: the driver's node payload, the port record
// (serial and node name) and the VPD. node must point to a whole XovNodePayload. Null arguments
// return without touching attrs.
XOV_EXPORT void xovfccapi_copy_hbanode_attributes(XovPdb *pdb, const uint8_t *node, HBA_ADAPTERATTRIBUTES *attrs)
{
    static const char *fn = "xovfccapi_copy_hbanode_attributes";
    if (pdb == nullptr || node == nullptr || attrs == nullptr)
        return;
    const XovNodePayload *n = reinterpret_cast<const XovNodePayload *>(node);
    // The payload's model may fill its field with no terminator. This bounded length feeds the
    // "%.*s" formats below, which would otherwise read on into the next field.
    const int model_len = text_len(n->model, sizeof n->model);

    memcpy(attrs->Manufacturer, n->manufacturer, sizeof attrs->Manufacturer);
    snprintf(attrs->SerialNumber, sizeof attrs->SerialNumber, "%.63s", pdb->hw ? pdb->hw->serial : "");
    memcpy(attrs->Model, n->model, sizeof n->model);
    snprintf(attrs->ModelDescription, sizeof attrs->ModelDescription, "Zastrel %.*s", model_len, n->model);
    memcpy(attrs->NodeWWN.wwn, pdb->wwnn, 8);
    snprintf(attrs->NodeSymbolicName, sizeof attrs->NodeSymbolicName, "%.*s HBA Driver", model_len, n->model);
    // Cleared before the VPD lookup, so the version reads as empty when there is no hardware
    // record or no VPD.
    memset(attrs->HardwareVersion, 0, sizeof attrs->HardwareVersion);

    if (pdb->hw != nullptr) {
        // The VPD is optional. Without it the description stays the text built from the model
        // above, and the call still fills the remaining fields.
        uint8_t *vpd = read_vpd(fn, pdb);
        if (vpd != nullptr) {
            // The keyword depends on where the VPD came from: "EC" for the flash classes, "MN" for
            // chips whose VPD the driver keeps.
            const char *key = in_vpd_class(pdb) ? "EC" : "MN";
            xovfcapi_get_field_from_vpd(vpd, key, 2, attrs->HardwareVersion, sizeof attrs->HardwareVersion);
            if (chip_in(pdb, zastrel::kIdStringChips)) {
                // Only a found identifier replaces the description.
                char id[sizeof attrs->ModelDescription];
                // The cast is needed where char is signed: 0x82 is then out of its range, and a
                // braced initializer rejects the narrowing. The lookup is told a key length of 1,
                // so the trailing zero is not part of the key.
                const char id_key[2] = {(char)0x82, 0};
                // id has the same size as ModelDescription, so the whole field can be copied.
                // Looking up into a temporary keeps the model text intact when the lookup fails.
                if (xovfcapi_get_field_from_vpd(vpd, id_key, 1, id, sizeof id) == 0)
                    memcpy(attrs->ModelDescription, id, sizeof id);
            }
            free(vpd);
        }
    }

    // The three version fields are treated alike: the payload text may be unterminated, so its
    // length is bounded first, then snprintf adds the "v." prefix and the terminator, cutting the
    // text if it does not fit.
    snprintf(attrs->DriverVersion, sizeof attrs->DriverVersion, "v.%.*s",
             text_len(n->driver_version, sizeof n->driver_version), n->driver_version);
    snprintf(attrs->OptionROMVersion, sizeof attrs->OptionROMVersion, "v.%.*s",
             text_len(n->optrom_version, sizeof n->optrom_version), n->optrom_version);
    snprintf(attrs->FirmwareVersion, sizeof attrs->FirmwareVersion, "v.%.*s",
             text_len(n->fw_version, sizeof n->fw_version), n->fw_version);
    attrs->VendorSpecificID = 0;
    // Each port record is presented as an adapter of its own with a single port. That is why the
    // entry points below ignore their port index argument.
    attrs->NumberOfPorts = 1;
    memcpy(attrs->DriverName, XOV_FC_SIGNATURE_NAME, sizeof(XOV_FC_SIGNATURE_NAME));
}

namespace {

// Driver states beyond the three listed become UNKNOWN, so a new driver state does no harm here
// but is not told apart either.
HBA_PORTSTATE port_state(uint16_t state)
{
    switch (state) {
    case 0: return HBA_PORTSTATE_ONLINE;
    case 1: return HBA_PORTSTATE_OFFLINE;
    case 2: return HBA_PORTSTATE_LINKDOWN;
    default: return HBA_PORTSTATE_UNKNOWN;
    }
}

// Pairs a driver speed code with the value the HBA API reports for it.
struct SpeedMap {
    uint32_t code;
    HBA_PORTSPEED speed;
};
// The codes are matched whole, not as bits: 0x16 is a code of its own and not 0x10, 0x4 and 0x2
// together. The results do not follow the order of the codes either (0x4 gives 8, 0x10 gives 4),
// so no shift can replace the table.
const SpeedMap kCurrentSpeeds[] = {
    {0x1, 1}, {0x2, 2}, {0x4, 8}, {0x8, 16}, {0x10, 4}, {0x16, 32}, {0x32, 64}, {0x64, 128},
};

HBA_PORTSPEED current_speed(uint32_t code)
{
    for (const SpeedMap &row : kCurrentSpeeds)
        if (row.code == code)
            return row.speed;
    // A code that is not in the table, including 0, reports speed 0.
    return 0;
}

// Turns the driver's two flag bits into the API's byte map. Flag 0x1 sets byte 1 and flag 0x2 sets
// byte 0, so 0x3 gives 02 01 followed by zeros. Other flag bits are ignored.
void fc4_types(uint8_t bits, HBA_FC4TYPES *out)
{
    memset(out->bits, 0, sizeof out->bits);
    if (bits & 0x1)
        out->bits[1] = 0x01;
    if (bits & 0x2)
        out->bits[0] = 0x02;
}

} // namespace

// Fills the attributes of the adapter's own port. The node name comes from the port record, the
// port name and the rest from the payload, which must be a whole XovPortPayload. Null arguments
// leave attrs untouched.
XOV_EXPORT void xovfccapi_copy_hbaport_attributes(XovPdb *pdb, const uint8_t *port, HBA_PORTATTRIBUTES *attrs)
{
    if (pdb == nullptr || port == nullptr || attrs == nullptr)
        return;
    const XovPortPayload *p = reinterpret_cast<const XovPortPayload *>(port);
    memcpy(attrs->NodeWWN.wwn, pdb->wwnn, 8);
    memcpy(attrs->PortWWN.wwn, p->wwpn, 8);
    // Copied as raw bytes in the payload's order; nothing is swapped for the host.
    memcpy(&attrs->PortFcId, p->port_id, 4);
    // Every type other than 1 is reported as an NL_Port; there is no unknown case here.
    attrs->PortType = p->port_type == 1 ? HBA_PORTTYPE_NPORT : HBA_PORTTYPE_NLPORT;
    attrs->PortState = port_state(p->port_state);
    attrs->PortSupportedClassofService = 0;
    fc4_types(p->fc4_supported, &attrs->PortSupportedFc4Types);
    fc4_types(p->fc4_active, &attrs->PortActiveFc4Types);
    attrs->PortSymbolicName[0] = '\0';
    snprintf(attrs->OSDeviceName, sizeof attrs->OSDeviceName, "vmhba%d", (int)p->host_adapter_no);
    // Supported speeds depend on the chip as well as on the payload, so they need the port record.
    // The current speed is a single code and goes through the table.
    attrs->PortSupportedSpeed = xov_supported_speeds(pdb, p->supported_speed);
    attrs->PortSpeed = current_speed(p->current_speed);
    attrs->PortMaxFrameSize = 2048;
    memset(attrs->FabricName.wwn, 0, 8);
    // Tells a client how many indexes it can ask xovhba_GetDiscoveredPortAttributes for; the
    // search by WWN loops over the same count.
    attrs->NumberofDiscoveredPorts = p->disc_port_count;
}

// Reads the first 20 bytes of the record: node name at 0, port name at 8, port id at 16. The
// search by WWN compares the name at offset 8 too, so both must change together if the layout
// does.
XOV_EXPORT void xovfccapi_copy_discport_attributes(XovPdb *, const uint8_t *disc, HBA_PORTATTRIBUTES *attrs)
{
    if (disc == nullptr || attrs == nullptr)
        return;
    memcpy(attrs->NodeWWN.wwn, disc, 8);
    memcpy(attrs->PortWWN.wwn, disc + 8, 8);
    memcpy(&attrs->PortFcId, disc + 16, 4);
    // From here on the values are constants and not data about the remote port; the record is not
    // read any further. Setting them all keeps stale caller memory out of the result.
    attrs->PortType = HBA_PORTTYPE_UNKNOWN;
    attrs->PortState = HBA_PORTSTATE_UNKNOWN;
    attrs->PortSupportedClassofService = 0;
    memset(attrs->PortSupportedFc4Types.bits, 0, 32);
    memset(attrs->PortActiveFc4Types.bits, 0, 32);
    attrs->PortSymbolicName[0] = '\0';
    attrs->PortSupportedSpeed = 0;
    attrs->PortSpeed = 1;
    attrs->PortMaxFrameSize = 2048;
    memset(attrs->FabricName.wwn, 0, 8);
    attrs->NumberofDiscoveredPorts = 0;
}

// Reports on two levels. False means there was no memory, and *status is then not written. True
// means the driver was asked: *status is 0 when attrs has been filled, else the driver's status,
// with attrs untouched.
bool xov_snia_node_attributes(const char *fn, XovPdb *pdb, HBA_ADAPTERATTRIBUTES *attrs, uint32_t *status)
{
    uint8_t *node = static_cast<uint8_t *>(calloc(1, sizeof(XovNodePayload)));
    if (node == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, pdb->apihandle, "): mem alloc failed.");
        return false;
    }
    uint32_t rc = xovfcapi_query_hbanode(pdb, node);
    *status = rc;
    // The test may accept statuses other than 0. They are turned into 0 here because
    // xovhba_GetAdapterAttributes takes every nonzero value as a failure.
    if (xov_status_ok78(rc)) {
        *status = 0;
        if (chip_in(pdb, zastrel::kFlashVersionChips)) {
            // A virtual port with a known physical port reads the flash through that one; any
            // other port uses its own record. This has to come before the copy below, which takes
            // the version texts from node.
            XovPdb *phy = (pdb->interface_type == XOV_IF_VIRTUAL && pdb->phy_pdb) ? pdb->phy_pdb : pdb;
            xovfcapi_read_flash_versions(phy, node);
        }
        xovfccapi_copy_hbanode_attributes(pdb, node, attrs);
    }
    free(node);
    return true;
}

// ---------------------------------------------------------------------------
// Load, adapters and handles

XOV_EXPORT HBA_UINT32 xovhba_GetVersion(void) { return 2; }

namespace {

// The answer of the last load by the common HBA library, until taken: the
// common library says nothing of a vendor library that failed to load.
std::atomic<HBA_STATUS> g_snia_load{HBA_STATUS_OK};

// Does the load under the library lock and returns its answer; xovhba_LoadLibrary keeps a copy of
// that answer. Tracing is set up first so that even the earliest refusal can be seen.
HBA_STATUS snia_load()
{
    static const char *fn = "xovhba_LoadLibrary";
    XovLibLock lock(true);
    xovfcapi_set_debug_level();
    xov_trace(XOV_DBG_TRACE, fn, ": entered.");
    if (!api_use_database) {
        xov_trace(XOV_DBG_ERR, fn, ": shm not used. Aborting...");
        return HBA_STATUS_ERROR_NOT_SUPPORTED;
    }
    // Makes a repeated load harmless: with the database open, nothing is set up a second time.
    if (xov_snia_db_open()) {
        xov_trace(XOV_DBG_TRACE, fn, ": already loaded.");
        return HBA_STATUS_OK;
    }
    // A library the device-management side has loaded is not loaded again:
    // that would drop its port records.
    if (!load_library_done) {
        int64_t rval = xovfcapi_load_lib();
        if (rval != 0) {
            xov_trace_num(XOV_DBG_ERR, fn, ": load failed. rval=", (uint64_t)rval, 16);
            return HBA_STATUS_ERROR_NOT_SUPPORTED;
        }
    }
    // Tested before the database check on purpose: a host without adapters loads with success even
    // if the database is not open. Swapping the two tests would turn that into an error.
    if (xov_list_empty(&xovfcapi_pdb)) {
        xov_trace(XOV_DBG_ERR, fn, ": no adapters found.");
        return HBA_STATUS_OK;
    }
    // There are adapters, but the shared database did not come up. Opening one would fail, so the
    // load fails here.
    if (!xov_snia_db_open())
        return HBA_STATUS_ERROR;
    xov_trace_num(XOV_DBG_TRACE, fn, ": exiting. rval=", 0, 16);
    return HBA_STATUS_OK;
}

} // namespace

XOV_EXPORT HBA_STATUS xovhba_LoadLibrary(void)
{
    const HBA_STATUS st = snia_load();
    // Stored on success as well, so a good load wipes out the failure of an earlier one that
    // nobody has taken.
    g_snia_load = st;
    return st;
}

XOV_EXPORT SDStatus SDTakeSniaLoadStatus(void)
{
    // Reads and resets in one atomic step, so a failure is handed out once: after a load that
    // answered NOT_SUPPORTED the first call returns that, the next one OK. Separate read and write
    // steps could lose the answer of a load in between.
    return g_snia_load.exchange(HBA_STATUS_OK);
}

XOV_EXPORT HBA_STATUS xovhba_FreeLibrary(void)
{
    XovLibLock lock(true);
    // The unload's own error code is not passed on; any nonzero value becomes the general error.
    return xovfcapi_unload_lib() != 0 ? HBA_STATUS_ERROR : HBA_STATUS_OK;
}

// Walks the circular list until it is back at the head, which is only an anchor and is not
// counted; an empty list gives 0. The caller must hold the library lock, or the links may change
// during the walk.
static uint32_t port_count()
{
    uint32_t n = 0;
    for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next)
        n++;
    return n;
}

XOV_EXPORT HBA_UINT32 xovhba_GetNumberOfAdapters(void)
{
    static const char *fn = "xovhba_GetNumberOfAdapters";
    XovLibLock lock(false);
    // Less strict than the name and open calls: a closed database is accepted once the library is
    // loaded, since counting needs only the port list. An error is reported as 0 adapters, as the
    // return type has no room for a status.
    if (api_use_database && !xov_snia_db_open() && !load_library_done) {
        xov_trace(XOV_DBG_ERR, fn, ": error in shared database setup. Exiting.");
        return 0;
    }
    uint32_t n = port_count();
    xov_trace_num(XOV_DBG_TRACE, fn, ": exiting. cnt=", n, 10);
    return n;
}

XOV_EXPORT HBA_STATUS xovhba_GetAdapterName(HBA_UINT32 index, char *name)
{
    static const char *fn = "xovhba_GetAdapterName";
    XovLibLock lock(false);
    if (api_use_database && !xov_snia_db_open()) {
        xov_trace(XOV_DBG_ERR, fn, ": error in shared database setup. Exiting.");
        return HBA_STATUS_ERROR_INVALID_HANDLE;
    }
    if (name == nullptr)
        return HBA_STATUS_ERROR_ARG;
    XovPdb *pdb = xovfcapi_get_pdb_from_user_instance(index);
    if (pdb == nullptr)
        return HBA_STATUS_ERROR;
    // The API passes no buffer size, so name must have room for 64 bytes. The index goes into the
    // name as its last part, which keeps adapters of the same model apart.
    xovfcapi_format_adapter_name(pdb, index, name, 64);
    if (xov_dbg_on(XOV_DBG_TRACE)) {
        xovfcapi_dbg_print(fn, ": name=", 0, 0, 0);
        xovfcapi_dbg_print(nullptr, name, 0, 0, 1);
    }
    return HBA_STATUS_OK;
}

// Turns a name into a handle in three steps: name to port record, record to instance number, then
// the open itself. Every failure returns 0, so the reason is found only in the trace.
XOV_EXPORT HBA_HANDLE xovhba_OpenAdapter(char *name)
{
    static const char *fn = "xovhba_OpenAdapter";
    XovLibLock lock(true);
    if (!api_use_database) {
        xov_trace(XOV_DBG_ERR, fn, ": not using shared database. Exiting.");
        return 0;
    }
    if (!xov_snia_db_open()) {
        xov_trace(XOV_DBG_ERR, fn, ": error in shared database setup. Exiting.");
        return 0;
    }
    XovPdb *pdb = xovfcapi_get_pdb_from_adaptername(name);
    if (pdb == nullptr) {
        xov_trace(XOV_DBG_ERR, fn, ": pdb not found.");
        return 0;
    }
    uint32_t instance = 0;
    if (xovfcapi_get_instance_from_pdb(pdb, &instance) != 0) {
        xov_trace(XOV_DBG_ERR, fn, ": instance num not found.");
        return 0;
    }
    uint32_t handle = 0;
    uint32_t rc = xovfcapi_open_adapter(pdb, instance, &handle);
    if (rc != 0) {
        if (xov_dbg_on(XOV_DBG_ERR)) {
            xovfcapi_dbg_print(fn, "(", 0, 0, 0);
            xovfcapi_dbg_print(nullptr, name, 0, 0, 0);
            xovfcapi_dbg_print(nullptr, "): open error=", rc, 16, 1);
        }
        return 0;
    }
    return handle;
}

// There is no return value, so failures are only traced. The handle is looked up after the
// database check, and an unknown one ends the call without a close.
XOV_EXPORT void xovhba_CloseAdapter(HBA_HANDLE handle)
{
    static const char *fn = "xovhba_CloseAdapter";
    XovLibLock lock(true);
    if (!api_use_database) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): error not using shared database. Exiting.");
        return;
    }
    if (!xov_snia_db_open()) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): error in shared database setup. Exiting.");
        return;
    }
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return;
    if (xovfcapi_close_adapter(pdb) != 0)
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): close adapter error.");
}

// ---------------------------------------------------------------------------
// Attributes

XOV_EXPORT HBA_STATUS xovhba_GetAdapterAttributes(HBA_HANDLE handle, HBA_ADAPTERATTRIBUTES *attrs)
{
    static const char *fn = "xovhba_GetAdapterAttributes";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (attrs == nullptr)
            return HBA_STATUS_ERROR_ARG;
        // Two kinds of failure come back: false for lack of memory, which has no driver status,
        // and a nonzero rc, which is translated.
        uint32_t rc = 0;
        if (!xov_snia_node_attributes(fn, pdb, attrs, &rc))
            return HBA_STATUS_ERROR;
        if (rc != 0)
            return xov_snia_failed(fn, handle, "): query hba node failed. stat=", rc, 0);
        return HBA_STATUS_OK;
    });
}

// Shared by the calls that ask for the adapter's own port. The payload is freed on both paths, and
// attrs is written only after a good query. fail_text goes into the trace of a failed query.
static HBA_STATUS port_attributes(const char *fn, const char *fail_text, XovPdb *pdb, HBA_PORTATTRIBUTES *attrs)
{
    uint8_t *port = static_cast<uint8_t *>(calloc(1, sizeof(XovPortPayload)));
    if (port == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, pdb->apihandle, "): mem alloc failed.");
        return HBA_STATUS_ERROR;
    }
    uint32_t rc = xovfcapi_query_hbaport(pdb, port);
    HBA_STATUS ret = HBA_STATUS_OK;
    if (!xov_status_ok78(rc))
        ret = xov_snia_failed(fn, pdb->apihandle, fail_text, rc, 0);
    else
        xovfccapi_copy_hbaport_attributes(pdb, port, attrs);
    free(port);
    return ret;
}

XOV_EXPORT HBA_STATUS xovhba_GetAdapterPortAttributes(HBA_HANDLE handle, HBA_UINT32, HBA_PORTATTRIBUTES *attrs)
{
    static const char *fn = "xovhba_GetAdapterPortAttributes";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (attrs == nullptr)
            return HBA_STATUS_ERROR_ARG;
        return port_attributes(fn, "): query hba port failed. stat=", pdb, attrs);
    });
}

XOV_EXPORT HBA_STATUS xovhba_GetDiscoveredPortAttributes(HBA_HANDLE handle, HBA_UINT32, HBA_UINT32 index,
                                                         HBA_PORTATTRIBUTES *attrs)
{
    static const char *fn = "xovhba_GetDiscoveredPortAttributes";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (attrs == nullptr)
            return HBA_STATUS_ERROR_ARG;
        // Without this test the cast below would wrap: index 0x10000 would become 0 and return the
        // first port's data as if it were the right one.
        if (index > 0xFFFFu) // the driver numbers discovered ports in 16 bits
            return HBA_STATUS_ERROR_ILLEGAL_INDEX;
        uint8_t *rec = xov_alloc_work(fn, handle, XOV_DISC_REC_SIZE, "): mem alloc failed.");
        if (rec == nullptr)
            return HBA_STATUS_ERROR;
        uint32_t rc = xovfcapi_query_discport(pdb, (uint16_t)index, rec);
        HBA_STATUS ret = HBA_STATUS_OK;
        // Success or failure is kept in ret so that both paths pass the single free below.
        if (!xov_status_ok78(rc))
            ret = xov_snia_failed(fn, handle, "): query disc port failed. stat=", rc, 0);
        else
            xovfccapi_copy_discport_attributes(pdb, rec, attrs);
        free(rec);
        return ret;
    });
}

// Prints at error level only, even where the caller is just reporting progress. The arguments are
// cheap, so callers need no level test of their own.
static void dump_wwn(const char *fn, uint32_t handle, const char *text, const uint8_t *wwn)
{
    if (!xov_dbg_on(XOV_DBG_ERR))
        return;
    xovfcapi_dbg_print(fn, "(", handle, 10, 0);
    xovfcapi_dbg_print(nullptr, text, 0, 0, 1);
    xovfcapi_dbg_dump("", wwn, 8, 8);
}

// Finds a remote port by comparing its name with each discovered port in turn. It takes a port
// record instead of a handle and takes no lock itself. Each record costs one driver query, so the
// time grows with the number of ports.
XOV_EXPORT HBA_STATUS xovhba_GetDiscPortAttrByWWN(XovPdb *pdb, HBA_WWN wwn, HBA_PORTATTRIBUTES *attrs)
{
    static const char *fn = "xovhba_GetDiscPortAttrByWWN";
    if (pdb == nullptr || attrs == nullptr)
        return HBA_STATUS_ERROR_ARG;
    uint32_t handle = pdb->apihandle;
    uint8_t port[sizeof(XovPortPayload)] = {};
    uint32_t rc = xovfcapi_query_hbaport(pdb, port);
    if (!xov_status_ok78(rc))
        return xov_snia_failed(fn, handle, "): query hba port failed. status=", rc, 0);
    // The count has 16 bits, so every i in the loop fits the cast to uint16_t.
    uint16_t count = reinterpret_cast<const XovPortPayload *>(port)->disc_port_count;
    uint8_t *rec = xov_alloc_work(fn, handle, XOV_DISC_REC_SIZE, "): mem alloc failed.");
    if (rec == nullptr)
        return HBA_STATUS_ERROR;
    for (uint32_t i = 0; i < count; i++) {
        // The record buffer is reused, so it is cleared to keep the previous port's bytes from
        // showing through when a query fills only part of it.
        memset(rec, 0, XOV_DISC_REC_SIZE);
        rc = xovfcapi_query_discport(pdb, (uint16_t)i, rec);
        // One failed query ends the search with that error, even if a later record might have
        // matched. The caller can thus tell a failed search from a name that is not there.
        if (!xov_status_ok78(rc)) {
            free(rec);
            return xov_snia_failed(fn, handle, "): query disc port failed. status=", rc, 0);
        }
        if (memcmp(rec + 8, wwn.wwn, 8) == 0) {
            xovfccapi_copy_discport_attributes(pdb, rec, attrs);
            free(rec);
            return HBA_STATUS_OK;
        }
    }
    free(rec);
    dump_wwn(fn, handle, "): got invalid WWN=", wwn.wwn);
    return HBA_STATUS_ERROR_ILLEGAL_WWN;
}

XOV_EXPORT HBA_STATUS xovhba_GetPortAttributesByWWN(HBA_HANDLE handle, HBA_WWN wwn, HBA_PORTATTRIBUTES *attrs)
{
    static const char *fn = "xovhba_GetPortAttributesByWWN";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (attrs == nullptr)
            return HBA_STATUS_ERROR_ARG;
        // The adapter's own port is compared first, which spares the walk over the discovered
        // ports and gives the fuller attributes of a local port.
        if (memcmp(wwn.wwn, pdb->wwpn, 8) == 0) {
            xov_trace_h(XOV_DBG_TRACE, fn, handle, "): going to get adapter port attributes.");
            return port_attributes(fn, "): query hba port failed. stat=", pdb, attrs);
        }
        dump_wwn(fn, handle, "): going to check target ports. WWN=", wwn.wwn);
        return xovhba_GetDiscPortAttrByWWN(pdb, wwn, attrs);
    });
}

// ---------------------------------------------------------------------------
// Statistics

// The port's statistics block in a work buffer the caller frees; nullptr
// with *ret set when it cannot be had (a failed read is traced with the
// driver's detail status after detail_label).
static uint8_t *statistics_block(const char *fn, HBA_HANDLE handle, XovPdb *pdb, const char *detail_label,
                                 HBA_STATUS *ret)
{
    uint8_t *block = xov_alloc_work(fn, handle, XOV_STATS_BLOCK_SIZE, "): mem alloc failed.");
    if (block == nullptr) {
        *ret = HBA_STATUS_ERROR;
        return nullptr;
    }
    // Zero is passed on as the detail if the driver does not set one.
    uint32_t detail = 0;
    uint32_t rc = xovfcapi_get_statistics(pdb, block, &detail);
    if (!xov_status_ok78(rc)) {
        if (xov_dbg_on(XOV_DBG_ERR)) {
            xovfcapi_dbg_print(fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): get stats failed. stat=", rc, 16, 0);
            xovfcapi_dbg_print(nullptr, detail_label, detail, 16, 1);
        }
        free(block);
        *ret = xovfcapi_translate_to_capi_status(rc, detail);
        return nullptr;
    }
    return block;
}

// Does its entry and exit tracing by hand: each early return goes through xov_snia_exit, and only
// the success path writes its own trace line. The port index is not used.
XOV_EXPORT HBA_STATUS xovhba_GetPortStatistics(HBA_HANDLE handle, HBA_UINT32, HBA_PORTSTATISTICS *stats)
{
    static const char *fn = "xovhba_GetPortStatistics";
    XovLibLock lock(false);
    xov_snia_entered(fn, handle);
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_snia_exit(fn, handle, HBA_STATUS_ERROR_INVALID_HANDLE);
    if (stats == nullptr)
        return xov_snia_exit(fn, handle, HBA_STATUS_ERROR_ARG);
    HBA_STATUS ret = HBA_STATUS_OK;
    uint8_t *block = statistics_block(fn, handle, pdb, " detaul_stat=", &ret);
    if (block == nullptr)
        return xov_snia_exit(fn, handle, ret);
    // Word i lies at byte 4 * i, so word(22) reads bytes 88 to 91. Going through uint32_t widens
    // without a sign: 0xFFFFFFFF becomes 4294967295 and cannot be mistaken for the -1 that marks a
    // counter as not available. The lambda reads block, so it must not be called after the free.
    auto word = [&](unsigned i) { return (HBA_INT64)get32(block + 4 * i); };
    // In the HBA API -1 means the counter is not supported. All of these start that way, and only
    // the ones the chip really has are overwritten below.
    stats->SecondsSinceLastReset = -1;
    stats->TxFrames = -1;
    stats->TxWords = -1;
    stats->RxFrames = -1;
    stats->RxWords = -1;
    stats->NOSCount = -1;
    stats->DumpedFrames = -1;
    // Other chips keep -1 in these four fields, so a client does not take unsupported counters for
    // real zeros.
    if (chip_in(pdb, zastrel::kFrameCounterChips)) {
        stats->TxFrames = word(22);
        stats->RxFrames = word(23);
        stats->NOSCount = word(24);
        stats->DumpedFrames = word(25);
    }
    stats->LIPCount = word(4);
    // No word of the driver's block counts error frames.
    stats->ErrorFrames = -1;
    stats->LinkFailureCount = word(6);
    stats->LossOfSyncCount = word(7);
    stats->LossOfSignalCount = word(8);
    stats->PrimitiveSeqProtocolErrCount = word(9);
    stats->InvalidTxWordCount = word(10);
    stats->InvalidCRCCount = word(11);
    free(block);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting ret=", 0, 16);
    return HBA_STATUS_OK;
}

XOV_EXPORT HBA_STATUS xovhba_GetFC4Statistics(HBA_HANDLE handle, HBA_WWN port_wwn, HBA_UINT8 fc4_type,
                                              HBA_FC4STATISTICS *stats)
{
    static const char *fn = "xovhba_GetFC4Statistics";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        // The checks run in a fixed order: port name, FC4 type, then the output pointer. A call
        // with several mistakes gets the error of the first one.
        if (memcmp(port_wwn.wwn, pdb->wwpn, 8) != 0) {
            dump_wwn(fn, handle, "): WWN not found. Received portWWN=", port_wwn.wwn);
            if (xov_dbg_on(XOV_DBG_ERR)) {
                xovfcapi_dbg_print(nullptr, " Expecting PortWWN=", 0, 0, 1);
                xovfcapi_dbg_dump("", pdb->wwpn, 8, 8);
            }
            return HBA_STATUS_ERROR_ILLEGAL_WWN;
        }
        if (fc4_type != 1) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): received unsupported FC4 type=", fc4_type, 16);
            return HBA_STATUS_ERROR_UNSUPPORTED_FC4;
        }
        if (stats == nullptr)
            return HBA_STATUS_ERROR_ARG;
        HBA_STATUS ret = HBA_STATUS_OK;
        uint8_t *block = statistics_block(fn, handle, pdb, " detail_stat=", &ret);
        if (block == nullptr)
            return ret;
        HBA_INT64 v[5];
        // Five 64-bit counters fill bytes 48 to 87, that is words 12 to 21. They sit between the
        // two groups of words that xovhba_GetPortStatistics reads, 4 to 11 and 22 to 25.
        memcpy(v, block + 48, sizeof v);
        stats->InputRequests = v[0];
        stats->OutputRequests = v[1];
        stats->ControlRequests = v[2];
        stats->InputMegabytes = v[3];
        stats->OutputMegabytes = v[4];
        free(block);
        return HBA_STATUS_OK;
    });
}

// ---------------------------------------------------------------------------
// Events

namespace {

// Pairs a driver event code with the event code of the HBA API.
struct EventMap {
    uint32_t code;
    HBA_UINT32 snia;
};
// Codes that are not listed, 0x8014 for one, are reported as proprietary. A new row is enough for
// an event without data of its own; one with data also needs a branch in to_event_info.
const EventMap kEventCodes[] = {
    {0x8010, HBA_EVENT_LIP_OCCURRED}, {0x8011, HBA_EVENT_LINK_UP},  {0x8012, HBA_EVENT_LINK_DOWN},
    {0x8013, HBA_EVENT_LIP_RESET_OCCURRED}, {0x8015, HBA_EVENT_RSCN},
};

// Writes the API event code, then the bytes behind it as the kind of event demands. For a
// proprietary event only the code is written.
void to_event_info(const XovEvent *ev, HBA_EVENTINFO *out)
{
    HBA_UINT32 code = HBA_EVENT_PROPRIETARY;
    for (const EventMap &row : kEventCodes)
        if (row.code == ev->code)
            code = row.snia;
    out->EventCode = code;
    // The event data follows the 4-byte code, so it is written through a byte pointer at offset 4,
    // whatever the kind of event.
    uint8_t *bytes = reinterpret_cast<uint8_t *>(out);
    if (code == HBA_EVENT_RSCN) {
        const uint8_t *e = ev->data;
        // Spreads four data bytes over two words: the first word is a zero and e[0] to e[2], the
        // second is e[3] and e[0] to e[2] again. Data 01 02 03 04 becomes 00 01 02 03, 04 01 02
        // 03.
        const uint8_t data[8] = {0, e[0], e[1], e[2], e[3], e[0], e[1], e[2]};
        memcpy(bytes + 4, data, 8);
    } else if (code != HBA_EVENT_PROPRIETARY) {
        // The other known events carry no data from the driver, so the first word is cleared to
        // keep old caller memory from being read as event data.
        memset(bytes + 4, 0, 4);
    }
}

} // namespace

// count works both ways: on entry the room in events, on return the number written. A null events
// is accepted with a count of 0. Events pass from the shared queue into a work buffer and are
// converted from there.
XOV_EXPORT HBA_STATUS xovhba_GetEventBuffer(HBA_HANDLE handle, HBA_EVENTINFO *events, HBA_UINT32 *count)
{
    static const char *fn = "xovhba_GetEventBuffer";
    XovLibLock lock(false);
    xov_snia_entered(fn, handle);
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_snia_exit(fn, handle, HBA_STATUS_ERROR_INVALID_HANDLE);
    // Checked before the queue is touched, so no event is lost to a bad call.
    if (count == nullptr || (events == nullptr && *count != 0))
        return xov_snia_exit(fn, handle, HBA_STATUS_ERROR_ARG);
    uint8_t *buf = xov_alloc_work(fn, handle, XOV_EVENT_BUF_SIZE, "): Mem alloc error. Exiting.");
    if (buf == nullptr)
        return xov_snia_exit(fn, handle, HBA_STATUS_ERROR);
    // Also used both ways: the buffer's capacity in records going in, the number of records found
    // coming out.
    uint32_t n = XOV_EVENTS_PER_READ;
    if (xov_snia_db_open()) {
        // The semaphore guards the queue in shared memory, which the library lock does not cover
        // on its own. It is held just for the transfer; converting works on the private copy.
        xovfcapi_sem_wait(api_dbupdate_sem_id);
        xovfcapi_empty_sh_portevq(api_library_instance, pdb, buf, &n);
        xovfcapi_sem_signal(api_dbupdate_sem_id);
    } else {
        // With the database closed there is no queue to read. The call then succeeds with no
        // events, and n must not keep the capacity set above.
        n = 0;
    }
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): copying data.");
    uint32_t copied = n < *count ? n : *count;
    *count = copied;
    for (uint32_t i = 0; i < copied; i++) {
        // When there are more records than room, the last ones in the buffer are returned, in
        // their order. With n = 10 and room for 4, records 6 to 9 are used, the first at byte 96,
        // as a record takes 16 bytes.
        const XovEvent *ev = reinterpret_cast<const XovEvent *>(buf + 16u * (n - copied + i));
        to_event_info(ev, &events[i]);
    }
    free(buf);
    if (xov_dbg_on(XOV_DBG_TRACE)) {
        xovfcapi_dbg_print(fn, "(", handle, 10, 0);
        // Shows the number read from the queue, which can be larger than the number handed to the
        // caller.
        xovfcapi_dbg_print(nullptr, "): exiting. event count=", n, 10, 0);
        xovfcapi_dbg_print(nullptr, " ret=", 0, 16, 1);
    }
    return HBA_STATUS_OK;
}

// ---------------------------------------------------------------------------
// Entry points that only answer

XOV_EXPORT void xovhba_RefreshInformation(HBA_HANDLE) {}
// Counters are not cleared by this call, so a client that wants a difference has to keep its own
// starting values.
XOV_EXPORT void xovhba_ResetStatistics(HBA_HANDLE, HBA_UINT32) {}
XOV_EXPORT void xovhba_RefreshAdapterConfiguration(void) {}

// Makes a real exported function of the right signature from a list of unnamed parameter types.
// The arguments are never looked at, so output parameters stay as they were.
#define XOV_HBA_UNSUPPORTED(name, ...) \
    XOV_EXPORT HBA_STATUS name(__VA_ARGS__) { return HBA_STATUS_ERROR_NOT_SUPPORTED; }

// The callback type shared by the three adapter registrations below. As these are refused, no
// callback is ever kept or called.
typedef void (*XovAdapterCb)(void *, HBA_WWN, HBA_UINT32);

XOV_HBA_UNSUPPORTED(xovhba_GetFcpPersistentBinding, HBA_HANDLE, HBA_FCPBINDING *)
XOV_HBA_UNSUPPORTED(xovhba_OpenAdapterByWWN, HBA_HANDLE *, HBA_WWN)
XOV_HBA_UNSUPPORTED(xovhba_GetBindingCapability, HBA_HANDLE, HBA_WWN, HBA_BIND_CAPABILITY *)
XOV_HBA_UNSUPPORTED(xovhba_GetBindingSupport, HBA_HANDLE, HBA_WWN, HBA_BIND_CAPABILITY *)
XOV_HBA_UNSUPPORTED(xovhba_SetBindingSupport, HBA_HANDLE, HBA_WWN, HBA_BIND_CAPABILITY)
XOV_HBA_UNSUPPORTED(xovhba_SetPersistentBindingV2, HBA_HANDLE, HBA_WWN, const HBA_FCPBINDING2 *)
XOV_HBA_UNSUPPORTED(xovhba_GetPersistentBindingV2, HBA_HANDLE, HBA_WWN, HBA_FCPBINDING2 *)
XOV_HBA_UNSUPPORTED(xovhba_RemovePersistentBinding, HBA_HANDLE, HBA_WWN, const HBA_FCPBINDING2 *)
XOV_HBA_UNSUPPORTED(xovhba_RemoveAllPersistentBindings, HBA_HANDLE, HBA_WWN)
XOV_HBA_UNSUPPORTED(xovhba_SendRNIDV2, HBA_HANDLE, HBA_WWN, HBA_WWN, HBA_UINT32, HBA_UINT32, void *, HBA_UINT32 *)
XOV_HBA_UNSUPPORTED(xovhba_RegisterForAdapterAddEvents, XovAdapterCb, void *, HBA_CALLBACKHANDLE *)
XOV_HBA_UNSUPPORTED(xovhba_RegisterForAdapterEvents, XovAdapterCb, void *, HBA_HANDLE, HBA_CALLBACKHANDLE *)
XOV_HBA_UNSUPPORTED(xovhba_RegisterForAdapterPortStatEvents, XovAdapterCb, void *, HBA_HANDLE, HBA_WWN,
                    HBA_PORTSTATISTICS, HBA_UINT32, HBA_CALLBACKHANDLE *)
XOV_HBA_UNSUPPORTED(xovhba_RegisterForTargetEvents, void (*)(void *, HBA_WWN, HBA_WWN, HBA_UINT32), void *,
                    HBA_HANDLE, HBA_WWN, HBA_WWN, HBA_CALLBACKHANDLE *, HBA_UINT32)
XOV_HBA_UNSUPPORTED(xovhba_RegisterForLinkEvents, void (*)(void *, HBA_WWN, HBA_UINT32, void *, HBA_UINT32), void *,
                    void *, HBA_UINT32, HBA_HANDLE, HBA_CALLBACKHANDLE *)
XOV_HBA_UNSUPPORTED(xovhba_SendRPL, HBA_HANDLE, HBA_WWN, HBA_WWN, HBA_UINT32, HBA_UINT32, void *, HBA_UINT32 *)
XOV_HBA_UNSUPPORTED(xovhba_SendRPS, HBA_HANDLE, HBA_WWN, HBA_WWN, HBA_UINT32, HBA_WWN, HBA_UINT32, void *,
                    HBA_UINT32 *)
XOV_HBA_UNSUPPORTED(xovhba_SendSRL, HBA_HANDLE, HBA_WWN, HBA_WWN, HBA_UINT32, void *, HBA_UINT32 *)
XOV_HBA_UNSUPPORTED(xovhba_SendLIRR, HBA_HANDLE, HBA_WWN, HBA_WWN, HBA_UINT8, HBA_UINT8, void *, HBA_UINT32 *)
XOV_HBA_UNSUPPORTED(xovhba_GetFCPStatistics, HBA_HANDLE, const HBA_SCSIID *, HBA_FC4STATISTICS *)

XOV_EXPORT HBA_UINT32 xovhba_GetVendorLibraryAttributes(HBA_LIBRARYATTRIBUTES *) { return HBA_STATUS_ERROR_NOT_SUPPORTED; }

// ---------------------------------------------------------------------------
// Registration

template <typename Table>
static void fill_common(Table *t)
{
    // A template because the two tables are separate types that share these member names. A slot
    // set here must exist in both; one that only the newer table has belongs in
    // HBA_RegisterLibraryV2.
    t->GetVersionHandler = xovhba_GetVersion;
    t->LoadLibraryHandler = xovhba_LoadLibrary;
    t->FreeLibraryHandler = xovhba_FreeLibrary;
    t->GetNumberOfAdaptersHandler = xovhba_GetNumberOfAdapters;
    t->GetAdapterNameHandler = xovhba_GetAdapterName;
    t->OpenAdapterHandler = xovhba_OpenAdapter;
    t->CloseAdapterHandler = xovhba_CloseAdapter;
    t->GetAdapterAttributesHandler = xovhba_GetAdapterAttributes;
    t->GetAdapterPortAttributesHandler = xovhba_GetAdapterPortAttributes;
    t->GetPortStatisticsHandler = xovhba_GetPortStatistics;
    t->GetDiscoveredPortAttributesHandler = xovhba_GetDiscoveredPortAttributes;
    t->GetPortAttributesByWWNHandler = xovhba_GetPortAttributesByWWN;
    t->SendCTPassThruHandler = xovhba_SendCTPassThru;
    t->RefreshInformationHandler = xovhba_RefreshInformation;
    t->ResetStatisticsHandler = xovhba_ResetStatistics;
    t->GetFcpTargetMappingHandler = xovhba_GetFcpTargetMapping;
    t->GetFcpPersistentBindingHandler = xovhba_GetFcpPersistentBinding;
    t->GetEventBufferHandler = xovhba_GetEventBuffer;
    t->SetRNIDMgmtInfoHandler = xovhba_SetRNIDMgmtInfo;
    t->GetRNIDMgmtInfoHandler = xovhba_GetRNIDMgmtInfo;
    t->SendRNIDHandler = xovhba_SendRNID;
    t->ScsiInquiryHandler = xovhba_SendScsiInquiry;
    t->ReportLUNsHandler = xovhba_SendReportLUNs;
    t->ReadCapacityHandler = xovhba_SendReadCapacity;
}

XOV_EXPORT HBA_STATUS HBA_RegisterLibrary(HBA_ENTRYPOINTS *table)
{
    if (table == nullptr)
        return HBA_STATUS_ERROR_ARG;
    // Registration only hands out function addresses. It loads nothing and takes no lock; the
    // client calls the load entry itself before it opens an adapter.
    fill_common(table);
    return HBA_STATUS_OK;
}

// The slots of HBA_RemoveCallback and HBA_RegisterForAdapterPortEvents
// stay as the caller had them.
XOV_EXPORT HBA_STATUS HBA_RegisterLibraryV2(HBA_ENTRYPOINTSV2 *table)
{
    if (table == nullptr)
        return HBA_STATUS_ERROR_ARG;
    fill_common(table);
    // Unsupported calls are entered too, so a client that uses such a slot gets a clear
    // NOT_SUPPORTED instead of jumping through a pointer nobody set.
    table->OpenAdapterByWWNHandler = xovhba_OpenAdapterByWWN;
    table->GetFcpTargetMappingV2Handler = xovhba_FcpTargetMappingV2;
    table->SendCTPassThruV2Handler = xovhba_SendCTPassThruV2;
    table->RefreshAdapterConfigurationHandler = xovhba_RefreshAdapterConfiguration;
    table->GetBindingCapabilityHandler = xovhba_GetBindingCapability;
    table->GetBindingSupportHandler = xovhba_GetBindingSupport;
    table->SetBindingSupportHandler = xovhba_SetBindingSupport;
    table->SetPersistentBindingV2Handler = xovhba_SetPersistentBindingV2;
    table->GetPersistentBindingV2Handler = xovhba_GetPersistentBindingV2;
    table->RemovePersistentBindingHandler = xovhba_RemovePersistentBinding;
    table->RemoveAllPersistentBindingsHandler = xovhba_RemoveAllPersistentBindings;
    table->SendRNIDV2Handler = xovhba_SendRNIDV2;
    table->ScsiInquiryV2Handler = xovhba_ScsiInquiryV2;
    table->ScsiReportLUNsV2Handler = xovhba_ScsiReportLUNsV2;
    table->ScsiReadCapacityV2Handler = xovhba_ScsiReadCapacityV2;
    table->GetVendorLibraryAttributesHandler = xovhba_GetVendorLibraryAttributes;
    table->RegisterForAdapterAddEventsHandler = xovhba_RegisterForAdapterAddEvents;
    table->RegisterForAdapterEventsHandler = xovhba_RegisterForAdapterEvents;
    table->RegisterForAdapterPortStatEventsHandler = xovhba_RegisterForAdapterPortStatEvents;
    table->RegisterForTargetEventsHandler = xovhba_RegisterForTargetEvents;
    table->RegisterForLinkEventsHandler = xovhba_RegisterForLinkEvents;
    table->SendRPLHandler = xovhba_SendRPL;
    table->SendRPSHandler = xovhba_SendRPS;
    table->SendSRLHandler = xovhba_SendSRL;
    table->SendLIRRHandler = xovhba_SendLIRR;
    // Set for this table only; a client registered through HBA_RegisterLibrary gets no slot for
    // the FC4 counters.
    table->GetFC4StatisticsHandler = xovhba_GetFC4Statistics;
    table->GetFCPStatisticsHandler = xovhba_GetFCPStatistics;
    table->SendRLSHandler = xovhba_SendRLS;
    return HBA_STATUS_OK;
}
