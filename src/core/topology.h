// The records of the fabric scan that g_topoArray holds: per HBA API
// adapter a cell with the head of its interconnect element list, each
// element with its management addresses and ports, each port with the
// ports attached to it. The command-line topology report reads them.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Element types: the fabric configuration server's, and an adapter
// without fabric.
#define TOPO_SWITCH 1
#define TOPO_HUB 2
#define TOPO_BRIDGE 3
#define TOPO_HBA 99
// Attached device kind of an adapter port; else the SCSI device type.
#define TOPO_ADAPTER_PORT 99

struct InterConnectMgmtAddress {
    uint8_t Entry[255]; // the length byte, then the address text
    uint8_t Pad;
    InterConnectMgmtAddress *Next;
};

struct InterConnectAttachedPort {
    uint8_t PortName[8];
    uint8_t NodeName[8];
    uint8_t Pad1[3];
    uint8_t DeviceType;
    uint8_t Qualifier;
    uint8_t Modifier;
    char Vendor[8];
    char Product[16];
    char Revision[4];
    char Serial[64];
    uint8_t Pad2[2];
    uint32_t Beacon;
    InterConnectAttachedPort *Next;
};

// A switch port names itself in PortName; the port of an adapter without
// fabric carries both names and the HBA API port type and state.
struct InterConnectPort {
    uint8_t NodeName[8];
    uint8_t PortName[8];
    uint8_t ModuleType;
    uint8_t TxType;
    uint8_t PortType;
    uint8_t PortState;
    uint32_t PhysPort;
    uint8_t Pad[8];
    InterConnectAttachedPort *Attached;
    InterConnectPort *Next;
};

struct InterConnectElement {
    uint8_t Name[8];
    uint8_t Type;
    uint8_t Domain;
    uint8_t MgmtId;
    uint8_t Pad1[9];
    uint32_t PortCount;
    char Serial[64];
    uint32_t Beacon; // 1 on, 0 off, 100 unsupported
    uint8_t Pad2[4];
    InterConnectMgmtAddress *Mgmt;
    InterConnectPort *Ports;
    InterConnectElement *Next;
};

static_assert(sizeof(InterConnectMgmtAddress) == 264 && offsetof(InterConnectMgmtAddress, Next) == 256,
              "InterConnectMgmtAddress");
static_assert(sizeof(InterConnectAttachedPort) == 128, "InterConnectAttachedPort");
static_assert(offsetof(InterConnectAttachedPort, DeviceType) == 19 && offsetof(InterConnectAttachedPort, Vendor) == 22,
              "InterConnectAttachedPort");
static_assert(offsetof(InterConnectAttachedPort, Product) == 30 && offsetof(InterConnectAttachedPort, Revision) == 46,
              "InterConnectAttachedPort");
static_assert(offsetof(InterConnectAttachedPort, Serial) == 50 && offsetof(InterConnectAttachedPort, Beacon) == 116,
              "InterConnectAttachedPort");
static_assert(offsetof(InterConnectAttachedPort, Next) == 120, "InterConnectAttachedPort");
static_assert(sizeof(InterConnectPort) == 48 && offsetof(InterConnectPort, PortType) == 18, "InterConnectPort");
static_assert(offsetof(InterConnectPort, PhysPort) == 20 && offsetof(InterConnectPort, Attached) == 32,
              "InterConnectPort");
static_assert(offsetof(InterConnectPort, Next) == 40, "InterConnectPort");
static_assert(sizeof(InterConnectElement) == 120 && offsetof(InterConnectElement, PortCount) == 20,
              "InterConnectElement");
static_assert(offsetof(InterConnectElement, MgmtId) == 10, "InterConnectElement");
static_assert(offsetof(InterConnectElement, Serial) == 24 && offsetof(InterConnectElement, Beacon) == 88,
              "InterConnectElement");
static_assert(offsetof(InterConnectElement, Mgmt) == 96 && offsetof(InterConnectElement, Ports) == 104,
              "InterConnectElement");
static_assert(offsetof(InterConnectElement, Next) == 112, "InterConnectElement");

// Frees an element list with its addresses, ports and attached ports.
void topo_free_elements(InterConnectElement *head);

extern "C" {

// The command-line report's copies share the sub-lists of these records:
// the fabric cleanup frees the copies first.
void FreeInterConnectElementList(void);
void FreeInterConnectElementSwitchList(void);

} // extern "C"
