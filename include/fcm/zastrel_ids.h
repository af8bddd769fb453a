// PCI identity catalogue of the maker's adapters: vendor id, device ids,
// subsystem ids and OUIs. The values are this project's own; the access
// library, the management library, the simulated driver and the tests all
// take them from here.
#pragma once

#include <stdint.h>

// The access library's fixed library identifier: its name to the SNIA
// common library and its registration in /etc/hba.conf.
#define ZASTREL_HBA_LIBRARY_NAME "com.zastrel.xovnlx"

// Vendor and OUI.
#define ZASTREL_PCI_VENDOR_ID 0xF5C1u
#define ZASTREL_OUI_0 0x0Au // locally administered, never assigned
#define ZASTREL_OUI_1 0xF5u
#define ZASTREL_OUI_2 0xC1u
#define ZASTREL_OEM_SUBVENDOR_CISCO 0x1137u // the OEM vendor the library tests by name

// Device ids, one per chip kind of the management library (0 to 27).
// Older FC chips.
#define ZDEV_1G_A 0x5100u       // kind 0
#define ZDEV_1G_B 0x5101u       // kind 1
#define ZDEV_2G_A 0x5200u       // kind 2
#define ZDEV_2G_B 0x5201u       // kind 3
#define ZDEV_2G_PCIX_A 0x5210u  // kind 4
#define ZDEV_2G_PCIX_B 0x5211u  // kind 5
#define ZDEV_2G_OEM_A 0x5220u   // kind 6
#define ZDEV_2G_OEM_B 0x5221u   // kind 7
#define ZDEV_4G_OEM_A 0x5402u   // kind 8
#define ZDEV_4G_OEM_B 0x5412u   // kind 9  (kind 8 with bit 4)
#define ZDEV_4G_PCIX 0x5442u    // kind 10
#define ZDEV_4G_PCIE 0x5452u    // kind 11 (kind 10 with bit 4)
#define ZDEV_4G_EXTRA 0x5462u   // kind 12 (default), a k1xx chip
// 8G FC chips (kind 12 by default, two consecutive ids).
#define ZDEV_8G_A 0x5800u
#define ZDEV_8G_B 0x5801u
// Converged chips.
#define ZDEV_CNA_GEN1 0x6100u   // kind 13
#define ZDEV_CNA_10G_A 0x6200u  // kind 14
#define ZDEV_CNA_10G_B 0x6201u  // kind 15
#define ZDEV_CNA_G2_A 0x6220u   // kind 16 (C1 chip: NIC boot code, MPI and EDC)
#define ZDEV_CNA_G2_V9M 0x6221u // kind 17 (kind 15 with bit 5)
#define ZDEV_CNA_G2_C 0x6222u   // kind 18
#define ZDEV_CNA_G2_D 0x6223u   // kind 19
#define ZDEV_CNA_G3_K901 0x6400u // kind 20 (C2 chip)
#define ZDEV_CNA_G3_FC 0x6410u  // kind 21, FC function of the 16G converged chip
#define ZDEV_CNA_G3_FCOE 0x6C10u // kind 21 (bit 11), its FCoE function (C3 chip)
#define ZDEV_CNA_G3_C 0x6420u   // kind 22
#define ZDEV_CNA_G3_D 0x6430u   // kind 23 (C2 chip)
#define ZDEV_CNA_G4_A 0x6500u   // kind 26
#define ZDEV_CNA_G4_K904 0x6501u // kind 26 (C4 chip)
// 16G FC family (kind 24): two ids differing in bit 11.
#define ZDEV_16G_A 0x7010u
#define ZDEV_16G_B 0x7810u
// 16/32G FC family (kind 25), ten ids.
#define ZDEV_32G_B1 0x7020u     // Brandol, bit 9 ignored
#define ZDEV_32G_B1X 0x7220u
#define ZDEV_32G_B2 0x7030u     // Brandol, bit 8 ignored
#define ZDEV_32G_B2X 0x7130u
#define ZDEV_32G_F1 0x7040u     // Fenok, bits 8 and 9 ignored
#define ZDEV_32G_F1X 0x7140u
#define ZDEV_32G_F1Y 0x7240u
#define ZDEV_32G_F1Z 0x7340u
#define ZDEV_32G_F2 0x7050u     // Fenok, bit 8 ignored; a four-port adapter
#define ZDEV_32G_F2X 0x7150u
// 64G FC family (kind 27), eleven ids.
#define ZDEV_64G_T1 0x7080u     // bits 3 and 8 ignored
#define ZDEV_64G_T1A 0x7088u
#define ZDEV_64G_T1B 0x7180u
#define ZDEV_64G_T1C 0x7188u
#define ZDEV_64G_T2 0x7090u     // bits 3 and 8 ignored
#define ZDEV_64G_T2A 0x7098u
#define ZDEV_64G_T2B 0x7190u
#define ZDEV_64G_T2C 0x7198u
#define ZDEV_64G_T3 0x70A0u     // bit 8 ignored; four-port adapter
#define ZDEV_64G_T3X 0x71A0u    // four-port adapter
#define ZDEV_64G_SINGLE 0x70A8u

// A device id of an older chip that the access library does not manage.
#define ZDEV_UNSUPPORTED ZDEV_1G_A

// Subsystem ids of the maker's own boards.
#define ZSUBSYS_DEFAULT 0x0001u
#define ZSUBSYS_OEM_KAVREL 0x0E51u // the OEM board that the 16G Kavrel test names

#ifdef __cplusplus
namespace zastrel {

// One device-id test: an exact id, an id with some bits ignored, or a
// range of two neighbouring ids.
struct IdPattern {
    uint16_t id;
    uint16_t ignore; // bits cleared before the compare
    uint16_t last;   // for a range: the last id; 0 otherwise
};

inline bool id_matches(const IdPattern &p, uint16_t dev)
{
    if (p.last != 0)
        return dev >= p.id && dev <= p.last;
    return (uint16_t)(dev & ~p.ignore) == (uint16_t)(p.id & ~p.ignore);
}

template <unsigned N>
inline bool id_in(const IdPattern (&set)[N], uint16_t dev)
{
    for (unsigned i = 0; i < N; i++)
        if (id_matches(set[i], dev))
            return true;
    return false;
}

// Chips the access library manages: six exact ids and ten patterns.
inline constexpr IdPattern kSupportedChips[16] = {
    {ZDEV_4G_EXTRA, 0, 0},
    {ZDEV_CNA_G2_A, 0, 0},
    {ZDEV_CNA_G3_K901, 0, 0},
    {ZDEV_CNA_G3_D, 0, 0},
    {ZDEV_CNA_G4_K904, 0, 0},
    {ZDEV_64G_SINGLE, 0, 0},
    {ZDEV_4G_OEM_A, 0x0050, 0}, // the four 4G ids
    {ZDEV_8G_A, 0, ZDEV_8G_B},
    {ZDEV_CNA_G3_FC, 0x0800, 0},
    {ZDEV_16G_A, 0x0800, 0},
    {ZDEV_32G_B1, 0x0200, 0},
    {ZDEV_32G_B2, 0x0100, 0},
    {ZDEV_32G_F1, 0x0110, 0}, // 0x7040, 0x7050, 0x7140, 0x7150
    {ZDEV_64G_T1, 0x0108, 0},
    {ZDEV_64G_T2, 0x0108, 0},
    {ZDEV_64G_T3, 0x0100, 0},
};

// Converged chips whose component versions the load reads: the chip with
// NIC boot code on its flash, and two more that only report versions.
inline constexpr IdPattern kNicBootCodeChips[1] = {{ZDEV_CNA_G2_A, 0, 0}};
inline constexpr IdPattern kVersionQueryChips[2] = {{ZDEV_CNA_G3_K901, 0, 0}, {ZDEV_CNA_G3_D, 0, 0}};

// Chip families whose flash holds two image sets.
inline constexpr IdPattern kTwoImageSetChips[9] = {
    {ZDEV_32G_B1, 0x0200, 0}, {ZDEV_32G_B2, 0x0100, 0}, {ZDEV_32G_F1, 0, 0},
    {ZDEV_32G_F2, 0, 0},      {ZDEV_64G_T1, 0x0108, 0}, {ZDEV_64G_T2, 0x0108, 0},
    {ZDEV_64G_T3, 0x0100, 0}, {ZDEV_64G_SINGLE, 0, 0},  {ZDEV_64G_T3X, 0, 0},
};

// Chip groups of the access library's flash code.
enum class ChipGroup { Other, K1xx, K2xx, AEarly, ALate, Tulp, C1, C2, C3, C4 };

struct ChipGroupRow {
    uint16_t id;
    ChipGroup group;
};

inline constexpr ChipGroupRow kChipGroups[] = {
    {ZDEV_4G_OEM_A, ChipGroup::K1xx},   {ZDEV_4G_OEM_B, ChipGroup::K1xx},
    {ZDEV_4G_PCIX, ChipGroup::K1xx},    {ZDEV_4G_PCIE, ChipGroup::K1xx},
    {ZDEV_4G_EXTRA, ChipGroup::K1xx},   {ZDEV_8G_A, ChipGroup::K2xx},
    {ZDEV_8G_B, ChipGroup::K2xx},       {ZDEV_16G_A, ChipGroup::AEarly},
    {ZDEV_16G_B, ChipGroup::AEarly},    {ZDEV_CNA_G3_FC, ChipGroup::AEarly},
    {ZDEV_32G_B1, ChipGroup::ALate},    {ZDEV_32G_B1X, ChipGroup::ALate},
    {ZDEV_32G_B2, ChipGroup::ALate},    {ZDEV_32G_B2X, ChipGroup::ALate},
    {ZDEV_32G_F1, ChipGroup::ALate},    {ZDEV_32G_F2, ChipGroup::ALate},
    {ZDEV_64G_T1, ChipGroup::Tulp},     {ZDEV_64G_T1A, ChipGroup::Tulp},
    {ZDEV_64G_T1B, ChipGroup::Tulp},    {ZDEV_64G_T1C, ChipGroup::Tulp},
    {ZDEV_64G_T2, ChipGroup::Tulp},     {ZDEV_64G_T2A, ChipGroup::Tulp},
    {ZDEV_64G_T2B, ChipGroup::Tulp},    {ZDEV_64G_T2C, ChipGroup::Tulp},
    {ZDEV_64G_T3, ChipGroup::Tulp},     {ZDEV_64G_T3X, ChipGroup::Tulp},
    {ZDEV_64G_SINGLE, ChipGroup::Tulp}, {ZDEV_CNA_G2_A, ChipGroup::C1},
    {ZDEV_CNA_G3_K901, ChipGroup::C2},  {ZDEV_CNA_G3_D, ChipGroup::C2},
    {ZDEV_CNA_G3_FCOE, ChipGroup::C3},  {ZDEV_CNA_G4_K904, ChipGroup::C4},
};

inline ChipGroup chip_group(uint16_t dev)
{
    for (const auto &row : kChipGroups)
        if (row.id == dev)
            return row.group;
    return ChipGroup::Other;
}

// Adapters with four ports.
inline constexpr uint16_t kQuadPortChips[3] = {ZDEV_32G_F2, ZDEV_64G_T3, ZDEV_64G_T3X};

// Adapter sets of the property and congestion requests.
// The 64G family: all eleven ids (the management core's Tulp test).
inline constexpr IdPattern kTulpChips[4] = {
    {ZDEV_64G_T1, 0x0108, 0}, {ZDEV_64G_T2, 0x0108, 0}, {ZDEV_64G_T3, 0x0100, 0}, {ZDEV_64G_SINGLE, 0, 0},
};

// Extended node and port data (running and flash MPI/PEP versions,
// congestion blocks of the port record): the 64G family and the six
// Fenok ids of the 16/32G family.
inline constexpr IdPattern kExtendedDataChips[6] = {
    {ZDEV_64G_T1, 0x0108, 0}, {ZDEV_64G_T2, 0x0108, 0}, {ZDEV_64G_T3, 0x0100, 0},
    {ZDEV_64G_SINGLE, 0, 0},  {ZDEV_32G_F1, 0x0300, 0}, {ZDEV_32G_F2, 0x0100, 0},
};

// Option-ROM and firmware versions of the node record read from flash.
inline constexpr IdPattern kFlashVersionChips[2] = {{ZDEV_CNA_G2_V9M, 0, 0}, {ZDEV_CNA_G3_K901, 0, 0}};

// Per-target link speed: 29 ids of the 4G and newer FC chips and of the
// converged chips, in 14 tests.
inline constexpr IdPattern kIidmaChips[14] = {
    {ZDEV_4G_OEM_A, 0x0050, 0}, {ZDEV_4G_EXTRA, 0, 0},     {ZDEV_8G_A, 0, ZDEV_8G_B},
    {ZDEV_CNA_G2_A, 0, 0},      {ZDEV_CNA_G3_K901, 0, 0},  {ZDEV_CNA_G3_FC, 0x0800, 0},
    {ZDEV_CNA_G3_D, 0, 0},      {ZDEV_CNA_G4_K904, 0, 0},  {ZDEV_16G_A, 0x0800, 0},
    {ZDEV_32G_B1, 0x0200, 0},   {ZDEV_32G_B2, 0x0100, 0},  {ZDEV_32G_F1, 0x0300, 0},
    {ZDEV_32G_F2, 0x0100, 0},   {ZDEV_64G_T1, 0x0108, 0},
};

// Secure port information: the 64G family.
inline constexpr const IdPattern (&kSecurePortChips)[4] = kTulpChips;

// The per-function group: 17 ids whose QoS regions follow the PCI function
// and whose ports carry congestion management (the SCM group).
inline constexpr IdPattern kPerFunctionChips[6] = {
    {ZDEV_64G_T1, 0x0108, 0}, {ZDEV_64G_T2, 0x0108, 0}, {ZDEV_64G_T3, 0x0100, 0},
    {ZDEV_64G_SINGLE, 0, 0},  {ZDEV_32G_F1, 0x0300, 0}, {ZDEV_32G_F2, 0x0100, 0},
};
inline constexpr const IdPattern (&kScmChips)[6] = kPerFunctionChips;

// Adapter lockdown: the SCM group and three Brandol ids.
inline constexpr IdPattern kLockdownChips[8] = {
    {ZDEV_64G_T1, 0x0108, 0}, {ZDEV_64G_T2, 0x0108, 0}, {ZDEV_64G_T3, 0x0100, 0},
    {ZDEV_64G_SINGLE, 0, 0},  {ZDEV_32G_F1, 0x0300, 0}, {ZDEV_32G_F2, 0x0100, 0},
    {ZDEV_32G_B1, 0x0200, 0}, {ZDEV_32G_B2, 0, 0},
};

// Quality of service: the adapters whose QoS regions follow the PCI
// function (the A-late and Tulp chips), the QoS-table adapters (those and
// four more) and the LUN QoS adapters (those and one more).
#define ZASTREL_QOS_PER_FUNCTION_IDS                                                            \
    {ZDEV_32G_B1, 0, 0}, {ZDEV_32G_B1X, 0, 0}, {ZDEV_32G_B2, 0, 0}, {ZDEV_32G_B2X, 0, 0},       \
        {ZDEV_32G_F1, 0, 0}, {ZDEV_32G_F2, 0, 0}, {ZDEV_64G_T1, 0, 0}, {ZDEV_64G_T1A, 0, 0},    \
        {ZDEV_64G_T1B, 0, 0}, {ZDEV_64G_T1C, 0, 0}, {ZDEV_64G_T2, 0, 0}, {ZDEV_64G_T2A, 0, 0},  \
        {ZDEV_64G_T2B, 0, 0}, {ZDEV_64G_T2C, 0, 0}, {ZDEV_64G_T3, 0, 0}, {ZDEV_64G_T3X, 0, 0},  \
        {ZDEV_64G_SINGLE, 0, 0}
inline constexpr IdPattern kQosPerFunctionChips[17] = {ZASTREL_QOS_PER_FUNCTION_IDS};
inline constexpr IdPattern kQosTableChips[21] = {
    ZASTREL_QOS_PER_FUNCTION_IDS,  {ZDEV_16G_A, 0, 0},  {ZDEV_16G_B, 0, 0},
    {ZDEV_CNA_G3_FC, 0, 0},        {ZDEV_32G_F1X, 0, 0},
};
inline constexpr IdPattern kLunQosChips[18] = {ZASTREL_QOS_PER_FUNCTION_IDS, {ZDEV_16G_A, 0, 0}};
#undef ZASTREL_QOS_PER_FUNCTION_IDS

// Chip families of the diagnostics requests (the buffer-to-buffer credit
// recovery and SAN congestion data use kTwoImageSetChips).
inline constexpr IdPattern kBoardTempChips[7] = {
    {ZDEV_16G_A, 0x0800, 0}, {ZDEV_32G_B1, 0x0200, 0}, {ZDEV_32G_B2, 0x0100, 0}, {ZDEV_32G_F1, 0x0110, 0},
    {ZDEV_64G_T1, 0x0108, 0}, {ZDEV_64G_T2, 0x0108, 0}, {ZDEV_64G_T3, 0x0100, 0},
};
inline constexpr IdPattern kSerdesChips[2] = {{ZDEV_16G_A, 0, 0}, {ZDEV_16G_B, 0, 0}};
inline constexpr IdPattern kFceTraceChips[8] = {
    {ZDEV_8G_A, 0, ZDEV_8G_B}, {ZDEV_CNA_G3_FC, 0x0800, 0}, {ZDEV_32G_B1, 0x0200, 0}, {ZDEV_32G_B2, 0x0100, 0},
    {ZDEV_32G_F1, 0x0110, 0},  {ZDEV_64G_T1, 0x0108, 0},    {ZDEV_64G_T2, 0x0108, 0}, {ZDEV_64G_T3, 0x0100, 0},
};
inline constexpr IdPattern kDportChips[7] = {
    {ZDEV_16G_A, 0x0800, 0}, {ZDEV_32G_B1, 0x0200, 0}, {ZDEV_32G_B2, 0x0100, 0}, {ZDEV_32G_F1, 0x0110, 0},
    {ZDEV_64G_T1, 0x0108, 0}, {ZDEV_64G_T2, 0x0108, 0}, {ZDEV_64G_T3, 0x0100, 0},
};
// Loopback on these chips is retried after a firmware reset.
inline constexpr IdPattern kLoopbackRetryChips[2] = {{ZDEV_8G_A, 0, ZDEV_8G_B}, {ZDEV_CNA_G3_FC, 0x0800, 0}};

// Adapter sets of the SNIA and OEM faces.
// Frame counters of the SNIA port statistics: the FC chips from 4G on and
// the converged chip's FC and FCoE functions (32 ids).
inline constexpr IdPattern kFrameCounterChips[32] = {
    {ZDEV_4G_OEM_A, 0, 0},  {ZDEV_4G_OEM_B, 0, 0},  {ZDEV_4G_PCIX, 0, 0},   {ZDEV_4G_PCIE, 0, 0},
    {ZDEV_4G_EXTRA, 0, 0},  {ZDEV_8G_A, 0, 0},      {ZDEV_8G_B, 0, 0},      {ZDEV_16G_A, 0, 0},
    {ZDEV_16G_B, 0, 0},     {ZDEV_32G_B1, 0, 0},    {ZDEV_32G_B1X, 0, 0},   {ZDEV_32G_B2, 0, 0},
    {ZDEV_32G_B2X, 0, 0},   {ZDEV_32G_F1, 0, 0},    {ZDEV_32G_F1X, 0, 0},   {ZDEV_32G_F1Y, 0, 0},
    {ZDEV_32G_F1Z, 0, 0},   {ZDEV_32G_F2, 0, 0},    {ZDEV_32G_F2X, 0, 0},   {ZDEV_64G_T1, 0, 0},
    {ZDEV_64G_T1A, 0, 0},   {ZDEV_64G_T1B, 0, 0},   {ZDEV_64G_T1C, 0, 0},   {ZDEV_64G_T2, 0, 0},
    {ZDEV_64G_T2A, 0, 0},   {ZDEV_64G_T2B, 0, 0},   {ZDEV_64G_T2C, 0, 0},   {ZDEV_64G_T3, 0, 0},
    {ZDEV_64G_T3X, 0, 0},   {ZDEV_64G_SINGLE, 0, 0}, {ZDEV_CNA_G3_FC, 0, 0}, {ZDEV_CNA_G3_FCOE, 0, 0},
};
// Where the SNIA adapter attributes read the VPD from: class A and C by
// odd or even PCI function, class B by function, class D by the active
// image set; adapters of no class ask the driver.
inline constexpr IdPattern kVpdClassA[3] = {{ZDEV_16G_A, 0, 0}, {ZDEV_16G_B, 0, 0}, {ZDEV_CNA_G3_FC, 0, 0}};
inline constexpr IdPattern kVpdClassB[6] = {
    {ZDEV_32G_B1, 0, 0}, {ZDEV_32G_B1X, 0, 0}, {ZDEV_32G_B2, 0, 0},
    {ZDEV_32G_B2X, 0, 0}, {ZDEV_32G_F1, 0, 0}, {ZDEV_32G_F2, 0, 0},
};
inline constexpr IdPattern kVpdClassC[5] = {
    {ZDEV_CNA_G2_A, 0, 0}, {ZDEV_CNA_G3_K901, 0, 0}, {ZDEV_CNA_G3_D, 0, 0},
    {ZDEV_CNA_G3_FCOE, 0, 0}, {ZDEV_CNA_G4_K904, 0, 0},
};
#define ZASTREL_VPD_CLASS_D_IDS                                                                  \
    {ZDEV_64G_T1, 0, 0}, {ZDEV_64G_T1A, 0, 0}, {ZDEV_64G_T1B, 0, 0}, {ZDEV_64G_T1C, 0, 0},       \
        {ZDEV_64G_T2, 0, 0}, {ZDEV_64G_T2A, 0, 0}, {ZDEV_64G_T2B, 0, 0}, {ZDEV_64G_T2C, 0, 0},   \
        {ZDEV_64G_T3, 0, 0}, {ZDEV_64G_T3X, 0, 0}, {ZDEV_64G_SINGLE, 0, 0}
inline constexpr IdPattern kVpdClassD[11] = {ZASTREL_VPD_CLASS_D_IDS};
// The model description comes from the VPD identifier string: classes A,
// B and D and one converged chip.
inline constexpr IdPattern kIdStringChips[21] = {
    {ZDEV_16G_A, 0, 0},   {ZDEV_16G_B, 0, 0},   {ZDEV_CNA_G3_FC, 0, 0}, {ZDEV_32G_B1, 0, 0},
    {ZDEV_32G_B1X, 0, 0}, {ZDEV_32G_B2, 0, 0},  {ZDEV_32G_B2X, 0, 0},   {ZDEV_32G_F1, 0, 0},
    {ZDEV_32G_F2, 0, 0},  ZASTREL_VPD_CLASS_D_IDS, {ZDEV_CNA_G3_K901, 0, 0},
};
#undef ZASTREL_VPD_CLASS_D_IDS
// Adapters of the OEM interface's virtual-port QoS calls.
inline constexpr IdPattern kNpivQosChips[7] = {
    {ZDEV_16G_A, 0, 0},  {ZDEV_16G_B, 0, 0},  {ZDEV_32G_B1, 0, 0}, {ZDEV_32G_B2, 0, 0},
    {ZDEV_32G_F1, 0, 0}, {ZDEV_32G_F2, 0, 0}, {ZDEV_64G_T1, 0, 0},
};

} // namespace zastrel
#endif
