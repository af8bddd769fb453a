// Fabric and switch queries: generic-services requests sent through a
// port's CT pass-through to the fabric configuration server and the name
// server, for the principal and attached switch names, the adjacent
// fabric port name and the kind of a destination.
#include <stdlib.h>

#include <vector>

#include "core.h"

namespace {

constexpr uint8_t kGsManagement = 0xFA, kGsConfigServer = 0x01;
constexpr uint8_t kGsDirectory = 0xFC, kGsNameServer = 0x02;
constexpr uint16_t kCmdGiel = 0x0101, kCmdGielOld = 0x0100;
// The same number as kCmdGpnId below. The type and subtype bytes of the header tell the two apart,
// so a command must go out with its own service pair.
constexpr uint16_t kCmdGdid = 0x0112;
constexpr uint16_t kCmdGfpnId = 0x011C, kCmdGpnId = 0x0112;
constexpr uint16_t kAccept = 0x8002, kReject = 0x8001;
constexpr uint8_t kReasonNotSupported = 0x0B;
constexpr uint32_t kStatusCmdNotSupported = 0x2000001Cu;

constexpr size_t kHeader = 16;
constexpr size_t kGielResponse = 3088;
// The list starts after the 16-byte header and a 4-byte count.
constexpr size_t kGielFirst = 20;
// Distance between entries; only the first 8 bytes of each, the name, are used.
constexpr size_t kGielEntry = 12;
// (3088 - 20) / 12 rounds down to 255, and 20 + 255 * 12 = 3080 stays inside the buffer.
constexpr size_t kGielMax = (kGielResponse - kGielFirst) / kGielEntry; // what the buffer holds
constexpr size_t kGdidResponse = 20;
constexpr size_t kNameResponse = 80;

// Clears and fills only the 16 header bytes; the payload behind them is the caller's to fill. The
// command goes out high byte first, so 0x011C becomes 01 1C.
void ct_header(uint8_t *req, uint8_t type, uint8_t subtype, uint16_t cmd)
{
    memset(req, 0, kHeader);
    req[0] = 0x01;
    req[4] = type;
    req[5] = subtype;
    req[8] = (uint8_t)(cmd >> 8);
    req[9] = (uint8_t)cmd;
}

uint16_t response_code(const uint8_t *resp) { return (uint16_t)(resp[8] << 8 | resp[9]); }

// Tells whether the server accepted the request, which is separate from whether the send worked. A
// response buffer still full of zeros has code 0 and counts as not accepted.
bool accepted(const char *fn, const uint8_t *resp)
{
    uint16_t code = response_code(resp);
    if (code == kAccept)
        return true;
    CoreLogMessage(CORE_MSG_DEBUG, "%s: response code 0x%04x, reason code 0x%02x", fn, code, resp[13]);
    return false;
}

void trace_failure(const char *fn, uint32_t st)
{
    CoreLogMessage(CORE_MSG_DEBUG, "%s: SDSendCTPassThru failed (0x%x) (%s)", fn, st, SDGetErrorString(st));
}

// Ports answer that they do not know GIEL in one of these ways.
bool giel_not_supported(uint32_t st, const uint8_t *resp)
{
    if (st == SD_ERR_NOT_SUPPORTED || st == kStatusCmdNotSupported)
        return true;
    // The response bytes are looked at only when the send itself succeeded.
    return st == 0 && response_code(resp) == kReject && resp[13] == kReasonNotSupported;
}

// Exactly one 8-byte name, so qsort can move elements as plain bytes.
struct Element {
    uint8_t name[8];
};

// The fabric's interconnect elements, sorted by name.
struct ElementList {
    bool no_memory = false;
    // Set only when the fallback command fails to send. Other send errors of the first command are
    // reported through status.
    bool failed = false;  // the second attempt failed too
    uint32_t status = 0;  // the operation's status
    // The elements are filled in only when this is true, though even then the list may be empty.
    bool accept = false;
    std::vector<Element> elements;
};

// Asks for the interconnect elements with the newer command and repeats with the older one only if
// the port or server does not know the first. The names are copied into the result, so the
// response buffer is freed before every return that follows its allocation.
ElementList get_element_list(const char *fn, const CoreDevice *dev)
{
    ElementList out;
    uint8_t req[kHeader];
    uint8_t *resp = static_cast<uint8_t *>(CoreZMalloc(kGielResponse));
    if (resp == nullptr) {
        out.no_memory = true;
        return out;
    }
    ct_header(req, kGsManagement, kGsConfigServer, kCmdGiel);
    uint32_t st = SDSendCTPassThru(dev->DeviceHandle, req, sizeof(req), resp, kGielResponse);
    if (giel_not_supported(st, resp)) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: GIEL not supported, trying command 0x%04x", fn, kCmdGielOld);
        // Wipes the first answer, so that a leftover reject code cannot be taken for the reply to
        // the second command.
        memset(resp, 0, kGielResponse);
        ct_header(req, kGsManagement, kGsConfigServer, kCmdGielOld);
        st = SDSendCTPassThru(dev->DeviceHandle, req, sizeof(req), resp, kGielResponse);
        if (st != 0) {
            trace_failure(fn, st);
            CoreFree(resp);
            out.failed = true;
            return out;
        }
    } else if (st != 0) {
        trace_failure(fn, st);
    }
    out.status = st;
    if (accepted(fn, resp)) {
        out.accept = true;
        uint32_t count = (uint32_t)resp[16] << 24 | (uint32_t)resp[17] << 16 | (uint32_t)resp[18] << 8 | resp[19];
        // The count comes from the wire and must not lead the copy loop past the response buffer.
        if (count > kGielMax) {
            CoreLogMessage(CORE_MSG_DEBUG, "%s: element count %u cut to %u", fn, count, (unsigned)kGielMax);
            count = kGielMax;
        }
        out.elements.resize(count);
        for (uint32_t i = 0; i < count; i++)
            memcpy(out.elements[i].name, resp + kGielFirst + i * kGielEntry, 8);
        // The lambda captures nothing, so it converts to the plain function pointer qsort needs.
        auto by_name = [](const void *a, const void *b) {
            return (int)CoreCompareIEPortName(static_cast<const Element *>(a)->name,
                                              static_cast<const Element *>(b)->name);
        };
        if (count > 1)
            qsort(out.elements.data(), count, sizeof(Element), by_name);
    }
    CoreFree(resp);
    return out;
}

// Sends a name-server query for the port id and takes the name it answers.
uint32_t query_name(const char *fn, const CoreDevice *dev, uint16_t cmd, const uint8_t *port_id, uint8_t *out)
{
    // The payload is four bytes: a zero byte, then the three-byte port id at offsets 17 to 19.
    uint8_t req[kHeader + 4];
    uint8_t *resp = static_cast<uint8_t *>(CoreZMalloc(kNameResponse));
    if (resp == nullptr)
        return CORE_FAIL;
    ct_header(req, kGsDirectory, kGsNameServer, cmd);
    req[kHeader] = 0;
    memcpy(req + kHeader + 1, port_id, 3);
    uint32_t st = SDSendCTPassThru(dev->DeviceHandle, req, sizeof(req), resp, kNameResponse);
    if (st != 0) {
        trace_failure(fn, st);
        CoreFree(resp);
        return CORE_FAIL;
    }
    // A rejected query leaves out untouched and still returns 0, so callers set out to a known
    // value beforehand.
    if (accepted(fn, resp))
        memcpy(out, resp + 16, 8);
    CoreFree(resp);
    return 0;
}

// Walks the sorted elements with their domain ids; elements whose domain
// cannot be read take no part.
template <typename F>
void for_each_domain(const CoreDevice *dev, const ElementList &list, F f)
{
    for (const Element &e : list.elements) {
        uint8_t domain = 0;
        if (CoreGetSwitchDomainID(dev, e.name, &domain) != 0)
            continue;
        f(e, domain);
    }
}

} // namespace

// Asks the configuration server for the domain id of a named switch. The id is the second payload
// byte, offset 17, and is stored only when the reply is accepted and the caller passed a place for
// it.
ZC_EXPORT uint32_t CoreGetSwitchDomainID(const CoreDevice *dev, const uint8_t *switch_name, uint8_t *domain)
{
    if (dev == nullptr || switch_name == nullptr)
        return CORE_FAIL;
    uint8_t req[kHeader + 8];
    uint8_t *resp = static_cast<uint8_t *>(CoreZMalloc(kGdidResponse));
    if (resp == nullptr)
        return 0xFFFFFFEFu;
    ct_header(req, kGsManagement, kGsConfigServer, kCmdGdid);
    memcpy(req + kHeader, switch_name, 8);
    uint32_t st = SDSendCTPassThru(dev->DeviceHandle, req, sizeof(req), resp, kGdidResponse);
    if (st != 0)
        trace_failure("CoreGetSwitchDomainID", st);
    if (st == 0 && accepted("CoreGetSwitchDomainID", resp) && domain != nullptr)
        *domain = resp[17];
    CoreFree(resp);
    // An unsupported command is folded into CORE_FAIL; other send statuses pass through unchanged.
    return st == kStatusCmdNotSupported ? CORE_FAIL : st;
}

// Picks the element with the lowest domain id. Always writes 8 bytes when wwn is given; the last
// parameter is not used.
ZC_EXPORT uint32_t CoreGetPrincipalFabricWWN(const CoreDevice *dev, uint8_t *wwn, uint32_t)
{
    if (dev == nullptr)
        return CORE_FAIL;
    ElementList list = get_element_list("CoreGetPrincipalFabricWWN", dev);
    if (list.no_memory || list.failed)
        return CORE_FAIL;
    if (!list.accept)
        return list.status;
    uint8_t name[8] = {0};
    bool have = false;
    uint8_t lowest = 0;
    for_each_domain(dev, list, [&](const Element &e, uint8_t domain) {
        // The strict comparison keeps the earlier name on a tie. As the list is sorted, domains 5,
        // 2, 2 select the second element on every call.
        if (!have || domain < lowest) {
            memcpy(name, e.name, 8);
            lowest = domain;
            have = true;
        }
    });
    // With no domain to compare, the first name in sort order stands in.
    if (!have && !list.elements.empty())
        memcpy(name, list.elements[0].name, 8);
    if (wwn != nullptr)
        memcpy(wwn, name, 8);
    return list.status;
}

// Finds the switch this port hangs on by comparing each element's domain with the port's own.
ZC_EXPORT uint32_t CoreGetAttachedSwitchFabricWWN(const CoreDevice *dev, uint8_t *wwn, uint32_t)
{
    if (dev == nullptr)
        return CORE_FAIL;
    ElementList list = get_element_list("CoreGetAttachedSwitchFabricWWN", dev);
    if (list.no_memory || list.failed)
        return CORE_FAIL;
    if (!list.accept || list.elements.empty())
        return list.status;
    uint8_t name[8] = {0};
    // The first byte of a Fibre Channel port id is the domain of the switch that assigned it: port
    // id 0A1B00 belongs to domain 10.
    uint8_t own_domain = dev->DevicePortProperty.PortId[0];
    for_each_domain(dev, list, [&](const Element &e, uint8_t domain) {
        // The walk does not stop at a match, so the last matching element wins; with no match the
        // name stays all zeros.
        if (domain == own_domain)
            memcpy(name, e.name, 8);
    });
    if (wwn != nullptr)
        memcpy(wwn, name, 8);
    return list.status;
}

// Asks the name server about this port's own id; the server's answer is the port name on the
// fabric side of the link.
ZC_EXPORT uint32_t CoreGetAdjacentFabricWWN(const CoreDevice *dev, uint8_t *wwn, uint32_t)
{
    if (dev == nullptr || wwn == nullptr)
        return CORE_FAIL;
    return query_name("CoreGetAdjacentFabricWWN", dev, kCmdGfpnId, dev->DevicePortProperty.PortId, wwn);
}

ZC_EXPORT uint32_t CoreGetAdjacentAdapterPortName(const CoreDevice *dev, uint8_t *wwn)
{
    if (dev == nullptr || wwn == nullptr)
        return CORE_FAIL;
    return query_name("CoreGetAdjacentAdapterPortName", dev, kCmdGpnId, dev->DevicePortProperty.PortId, wwn);
}

// Returns 3 when the name is one of the fabric's interconnect elements and 2 when it is not or is
// null. 0 means that there is no device or the fallback query failed.
ZC_EXPORT uint32_t CoreGetDestinationAddressType(const CoreDevice *dev, const uint8_t *name)
{
    if (dev == nullptr)
        return 0;
    ElementList list = get_element_list("CoreGetDestinationAddressType", dev);
    if (list.failed)
        return 0;
    if (name != nullptr)
        for (const Element &e : list.elements)
            if (memcmp(e.name, name, 8) == 0)
                return 3;
    return 2;
}

// Refreshes both fabric names of every device. The status returned is that of the last device's
// adjacent-name query alone, and 0 for an empty device list.
ZC_EXPORT uint32_t CoreUpdateFabricWWN(void)
{
    uint32_t status = 0;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        uint8_t name[8] = {0};
        if (CoreGetPrincipalFabricWWN(d, name, sizeof(name)) == 0)
            memcpy(d->DevicePortProperty.PrincipalFabricWWPN, name, 8);
        // query_name can return 0 without writing, so without this the principal name would be
        // stored as the adjacent one.
        memset(name, 0, sizeof(name));
        status = CoreGetAdjacentFabricWWN(d, name, sizeof(name));
        if (status == 0)
            memcpy(d->DevicePortProperty.AdjacentFabricWWN, name, 8);
    }
    return status;
}
