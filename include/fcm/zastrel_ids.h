// PCI identity catalogue of the maker's adapters: vendor id, device ids,
// subsystem ids and OUIs. The values are this project's own; the access
// library, the management library, the simulated driver and the tests all
// take them from here.
#pragma once

#include <stdint.h>

// The access library's fixed library identifier: its name to the SNIA
// common library and its registration in /etc/hba.conf.
#define ZASTREL_HBA_LIBRARY_NAME "com.zastrel.xovnlx"

// The iSCSI names of the converged ports: "iqn." + naming authority (the
// year and month, the maker's reversed domain) + ":" + chip word + ...
#define ZASTREL_IQN_AUTHORITY "2026-01.com.zastrel"
#define ZASTREL_IQN_CHIP_WORD "zcna"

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

// Small-form-factor adapters: two pairs of device ids (chip kind 12).
#define ZDEV_SFF_A1 0x5A00u
#define ZDEV_SFF_A2 0x5A01u
#define ZDEV_SFF_B1 0x5A10u
#define ZDEV_SFF_B2 0x5A11u

// Subsystem vendors of other firms that the adapter classification tests name.
#define ZSSVID_DELL 0x1028u
#define ZSSVID_IBM 0x1014u
#define ZSSVID_HP 0x103Cu
#define ZSSVID_COMPAQ 0x0E11u
#define ZSSVID_OEM_1590 0x1590u
#define ZSSVID_OEM_193D 0x193Du
#define ZSSVID_OEM_19E5 0x19E5u

// The 32G mezzanine board that runs at 32G only (one of the library's
// 32G mezzanine ids).
#define ZSUBSYS_MEZZ_32G_ONLY 0x20F4u

// A device id of an older chip that the access library does not manage.
#define ZDEV_UNSUPPORTED ZDEV_1G_A

// Subsystem ids of the maker's own boards.
#define ZSUBSYS_DEFAULT 0x0001u
#define ZSUBSYS_OEM_KAVREL 0x0E51u // the OEM board that the 16G Kavrel test names
#define ZSUBSYS_OEM_NO_LOW_RATE 0x0E62u // the OEM card whose driver offers no rate below 8 Gb/s
#define ZSUBSYS_FRU_BOARD 0x0F21u  // the OEM board with FRU version records (subvendor: the maker)
#define ZSUBSYS_OEM_GOSTRA_A 0x0E71u // the two ids of the OEM card without the loopback test
#define ZSUBSYS_OEM_GOSTRA_B 0x0E72u // (subvendor: the maker)
#define ZSUBSYS_OEM_S_CHIPS 0x0170u  // the OEM board whose boot-code chip texts end in "s" (subvendor 0x1028)
// The boards of the simulated default host (subvendor: the maker), as the
// supported-adapter list names them.
#define ZSUBSYS_ZF3202_32G 0x0B32u // two-port 32G board (16/32G family)
#define ZSUBSYS_ZF1601_16G 0x0B16u // one-port 16G board
#define ZSUBSYS_ZT6402_64G 0x0B64u // two-port 64G board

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

// Chips the access library manages: six exact ids and ten patterns, then
// the first converged family's chip and the V9M family's FCoE function
// (kinds 15 and 17, one bit apart) and its third id (kind 18).
inline constexpr IdPattern kSupportedChips[18] = {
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
    {ZDEV_CNA_10G_B, 0x0020, 0}, // 0x6201, 0x6221
    {ZDEV_CNA_G2_C, 0, 0},
};

// Converged chips whose component versions the load reads: the chip with
// NIC boot code on its flash, and two more that only report versions.
// Chips whose ports run the internal 10-bit loopback (the 4G and 8G FC
// generations), and the converged function that runs the FCoE echo loopback.
inline constexpr IdPattern kTenBitLoopbackChips[2] = {{ZDEV_4G_OEM_A, 0x0050, 0}, {ZDEV_8G_A, 0, ZDEV_8G_B}};
inline constexpr IdPattern kFcoeEchoLoopbackChips[1] = {{ZDEV_CNA_G3_FCOE, 0x0800, 0}};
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
    // Read their layout from flash like the C1 chip: their configuration
    // regions are listed there.
    {ZDEV_CNA_10G_B, ChipGroup::C1},    {ZDEV_CNA_G2_V9M, ChipGroup::C1},
    {ZDEV_CNA_G2_C, ChipGroup::C1},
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

// Adapters whose virtual ports share bandwidth by QoS: 26 ids in 14 tests,
// several ignoring a variant bit.
inline constexpr IdPattern kVportQosChips[14] = {
    {ZDEV_8G_A, 0, 0},        {ZDEV_8G_B, 0, 0},        {ZDEV_16G_A, 0, 0},       {ZDEV_16G_B, 0, 0},
    {ZDEV_CNA_G3_FC, 0, 0},   {ZDEV_32G_B1, 0x0200, 0}, {ZDEV_32G_B2, 0x0100, 0}, {ZDEV_32G_F1, 0x0100, 0},
    {ZDEV_32G_F1Y, 0x0100, 0}, {ZDEV_32G_F2, 0x0100, 0}, {ZDEV_64G_T1, 0x0108, 0}, {ZDEV_64G_T2, 0x0108, 0},
    {ZDEV_64G_SINGLE, 0x0008, 0}, {ZDEV_64G_T3X, 0, 0},
};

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

// Adapter classification: chip kinds by device id, PCI id sets and
// subsystem id sets of the adapter family and OEM board tests.
struct ChipKindRow {
    uint16_t id;
    uint8_t kind;
};
inline constexpr uint32_t kDefaultChipKind = 12;
inline constexpr ChipKindRow kChipKinds[49] = {
    {ZDEV_1G_A, 0},         {ZDEV_1G_B, 1},          {ZDEV_2G_A, 2},           {ZDEV_2G_B, 3},
    {ZDEV_2G_PCIX_A, 4},    {ZDEV_2G_PCIX_B, 5},     {ZDEV_2G_OEM_A, 6},       {ZDEV_2G_OEM_B, 7},
    {ZDEV_4G_OEM_A, 8},     {ZDEV_4G_OEM_B, 9},      {ZDEV_4G_PCIX, 10},       {ZDEV_4G_PCIE, 11},
    {ZDEV_CNA_GEN1, 13},    {ZDEV_CNA_10G_A, 14},    {ZDEV_CNA_10G_B, 15},     {ZDEV_CNA_G2_A, 16},
    {ZDEV_CNA_G2_V9M, 17},  {ZDEV_CNA_G2_C, 18},     {ZDEV_CNA_G2_D, 19},      {ZDEV_CNA_G3_K901, 20},
    {ZDEV_CNA_G3_FC, 21},   {ZDEV_CNA_G3_FCOE, 21},  {ZDEV_CNA_G3_C, 22},      {ZDEV_CNA_G3_D, 23},
    {ZDEV_16G_A, 24},       {ZDEV_16G_B, 24},        {ZDEV_32G_B1, 25},        {ZDEV_32G_B1X, 25},
    {ZDEV_32G_B2, 25},      {ZDEV_32G_B2X, 25},      {ZDEV_32G_F1, 25},        {ZDEV_32G_F1X, 25},
    {ZDEV_32G_F1Y, 25},     {ZDEV_32G_F1Z, 25},      {ZDEV_32G_F2, 25},        {ZDEV_32G_F2X, 25},
    {ZDEV_CNA_G4_A, 26},    {ZDEV_CNA_G4_K904, 26},  {ZDEV_64G_T1, 27},        {ZDEV_64G_T1A, 27},
    {ZDEV_64G_T1B, 27},     {ZDEV_64G_T1C, 27},      {ZDEV_64G_T2, 27},        {ZDEV_64G_T2A, 27},
    {ZDEV_64G_T2B, 27},     {ZDEV_64G_T2C, 27},      {ZDEV_64G_T3, 27},        {ZDEV_64G_T3X, 27},
    {ZDEV_64G_SINGLE, 27},
};

// Family tests over device ids, shared by the library's core tests and
// the daemon's builds of them.
inline constexpr IdPattern kCorePometChips[2] = {{ZDEV_16G_A, 0x0800, 0}, {ZDEV_CNA_G3_FC, 0x0800, 0}};
inline constexpr IdPattern kBrandolChips[2] = {{ZDEV_32G_B1, 0x0200, 0}, {ZDEV_32G_B2, 0x0100, 0}};
inline constexpr IdPattern kFenokChips[2] = {{ZDEV_32G_F1, 0x0300, 0}, {ZDEV_32G_F2, 0x0100, 0}};
// The first two 64G groups (eight ids): the daemon's 64G adapter test.
inline constexpr IdPattern kTulpFirstGroups[2] = {{ZDEV_64G_T1, 0x0108, 0}, {ZDEV_64G_T2, 0x0108, 0}};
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


// ---------------------------------------------------------------------------
// Adapter classification: the device-id sets and the subsystem-id sets of
// the management library's adapter tests, one constant per test row.

// OEM subsystem vendors the tests name.
#define ZSSVID_DELL 0x1028u
#define ZSSVID_IBM 0x1014u
#define ZSSVID_HP 0x103Cu
#define ZSSVID_COMPAQ 0x0E11u
#define ZSSVID_CISCO 0x1137u
#define ZSSVID_INTEL 0x8086u
#define ZSSVID_OEM_1590 0x1590u
#define ZSSVID_OEM_193D 0x193Du
#define ZSSVID_OEM_19E5 0x19E5u
#define ZSSVID_OEM_1734 0x1734u
#define ZSSVID_OEM_1749 0x1749u
#define ZSSVID_ANY 0xFFFFu // a row that takes any subsystem vendor

// Device ids of the two-speed families and single-chip tests that the
// chip kinds do not name.
#define ZDEV_STRANDVEL_A1 0x5470u
#define ZDEV_STRANDVEL_A2 0x5471u
#define ZDEV_STRANDVEL_B1 0x5480u
#define ZDEV_STRANDVEL_B2 0x5481u
#define ZDEV_WANDREL_A 0x5490u
#define ZDEV_WANDREL_B 0x5491u

// One subsystem pair of a row and the answer the row gives for it.
struct SubsysId {
    uint16_t ssvid; // ZSSVID_ANY: any vendor
    uint16_t ssdid;
    uint8_t result;
};

template <unsigned N>
inline uint32_t subsys_match(const SubsysId (&set)[N], uint16_t ssvid, uint16_t ssdid)
{
    for (unsigned i = 0; i < N; i++)
        if (set[i].ssdid == ssdid && (set[i].ssvid == ZSSVID_ANY || set[i].ssvid == ssvid))
            return set[i].result;
    return 0;
}

template <unsigned N>
inline bool dev_in(const uint16_t (&set)[N], uint16_t dev)
{
    for (unsigned i = 0; i < N; i++)
        if (set[i] == dev)
            return true;
    return false;
}

#define ZM ZASTREL_PCI_VENDOR_ID

// PCI device id tests.
inline constexpr uint16_t kPciExpressChips[32] = {
    ZDEV_4G_PCIE,     ZDEV_4G_EXTRA,    ZDEV_8G_A,       ZDEV_8G_B,       ZDEV_CNA_GEN1,   ZDEV_CNA_10G_A,
    ZDEV_CNA_10G_B,   ZDEV_CNA_G2_A,    ZDEV_CNA_G2_V9M, ZDEV_CNA_G2_C,   ZDEV_CNA_G2_D,   ZDEV_CNA_G3_K901,
    ZDEV_CNA_G3_FC,   ZDEV_CNA_G3_FCOE, ZDEV_CNA_G3_C,   ZDEV_CNA_G3_D,   ZDEV_CNA_G4_A,   ZDEV_CNA_G4_K904,
    ZDEV_16G_A,       ZDEV_16G_B,       ZDEV_32G_B1,     ZDEV_32G_B1X,    ZDEV_32G_B2,     ZDEV_32G_B2X,
    ZDEV_32G_F1,      ZDEV_32G_F1X,     ZDEV_32G_F1Y,    ZDEV_32G_F1Z,    ZDEV_32G_F2,     ZDEV_32G_F2X,
    ZDEV_64G_T1,      ZDEV_64G_T2,
};
inline constexpr uint16_t kFcoeCnaChips[6] = {ZDEV_CNA_10G_A,  ZDEV_CNA_10G_B,   ZDEV_CNA_G2_A,
                                              ZDEV_CNA_G2_V9M, ZDEV_CNA_G3_FCOE, ZDEV_CNA_G4_K904};
inline constexpr uint16_t kStrandvelFirstPair[2] = {ZDEV_STRANDVEL_A1, ZDEV_STRANDVEL_A2};
inline constexpr uint16_t kStrandvelSecondPair[2] = {ZDEV_STRANDVEL_B1, ZDEV_STRANDVEL_B2};
// The early converged family (chip kinds 14 and 15).
inline constexpr uint16_t kWandrelChips[2] = {ZDEV_CNA_10G_A, ZDEV_CNA_10G_B};
inline constexpr uint16_t kV9MChips[4] = {ZDEV_CNA_G2_A, ZDEV_CNA_G2_V9M, ZDEV_CNA_G2_C, ZDEV_CNA_G2_D};
inline constexpr uint16_t kPometChips[7] = {ZDEV_16G_A,    ZDEV_16G_B,    ZDEV_CNA_G3_K901, ZDEV_CNA_G3_FC,
                                            ZDEV_CNA_G3_FCOE, ZDEV_CNA_G3_C, ZDEV_CNA_G3_D};
inline constexpr uint16_t kPometCnaChips[5] = {ZDEV_CNA_G3_K901, ZDEV_CNA_G3_FC, ZDEV_CNA_G3_FCOE, ZDEV_CNA_G3_C,
                                               ZDEV_CNA_G3_D};
inline constexpr uint16_t kDruneChips[2] = {ZDEV_CNA_G4_A, ZDEV_CNA_G4_K904};
// The three oldest generations (4G, 8G, first converged), which take no
// fabric-assigned boot LUN.
inline constexpr uint16_t kFabricBootLunUnsupportedChips[8] = {ZDEV_4G_OEM_A, ZDEV_4G_OEM_B, ZDEV_4G_PCIX,
                                                               ZDEV_4G_PCIE,  ZDEV_4G_EXTRA, ZDEV_8G_A,
                                                               ZDEV_8G_B,     ZDEV_CNA_GEN1};
inline constexpr uint16_t kKZPk1v3Chip = ZDEV_4G_EXTRA;
inline constexpr uint16_t kOpenPowerBrandolChip = ZDEV_32G_B1X;

// Subsystem-id tests.
inline constexpr SubsysId kStorvanIds[3] = {
    {ZSSVID_COMPAQ, 0x3001, 1}, {ZSSVID_COMPAQ, 0x3002, 1}, {ZSSVID_COMPAQ, 0x3003, 1}};
inline constexpr SubsysId kEServerBladeCenterIds[8] = {
    {ZM, 0x2001, 1}, {ZM, 0x2002, 1}, {ZM, 0x2003, 1}, {ZM, 0x2004, 1},
    {ZM, 0x2005, 1}, {ZM, 0x2006, 1}, {ZM, 0x2007, 1}, {ZM, 0x2008, 1}};
inline constexpr SubsysId kDellBladeServerIds[7] = {
    {ZSSVID_DELL, 0x3011, 1}, {ZSSVID_DELL, 0x3012, 1}, {ZM, 0x2021, 1}, {ZM, 0x2022, 1},
    {ZM, 0x2023, 1},          {ZM, 0x2024, 1},          {ZM, 0x2025, 1}};
inline constexpr SubsysId kTobreniMezzIds[2] = {{ZM, 0x2031, 1}, {ZSSVID_HP, 0x3021, 1}};
inline constexpr SubsysId kVemtar4GIds[1] = {{ZM, 0x2041, 1}};
inline constexpr SubsysId kOlvenarIds[1] = {{ZM, 0x2051, 1}};
inline constexpr uint16_t kOlvenarChip = ZDEV_4G_PCIE;
inline constexpr SubsysId kSun2G4GIds[13] = {
    {ZM, 0x2061, 1}, {ZM, 0x2062, 1}, {ZM, 0x2063, 1}, {ZM, 0x2064, 1}, {ZM, 0x2065, 1},
    {ZM, 0x2066, 1}, {ZM, 0x2067, 1}, {ZM, 0x2068, 1}, {ZM, 0x2069, 1}, {ZM, 0x206A, 1},
    {ZM, 0x206B, 1}, {ZM, 0x206C, 1}, {ZM, 0x206D, 1}};
inline constexpr SubsysId kSun8GIds[10] = {
    {ZM, 0x2081, 2}, {ZM, 0x2082, 2}, {ZM, 0x2083, 2}, {ZM, 0x2084, 2}, {ZM, 0x2085, 2},
    {ZM, 0x2086, 2}, {ZM, 0x2087, 2}, {ZM, 0x2088, 2}, {ZM, 0x2089, 2}, {ZM, 0x208A, 2}};
// The first SDID matches with any vendor; the rest need the vendor given.
inline constexpr SubsysId kIBM8GMezzIds[7] = {
    {ZSSVID_ANY, 0x20A1, 1}, {ZM, 0x20A2, 2}, {ZM, 0x20A3, 3},        {ZM, 0x20A4, 4},
    {ZM, 0x20A5, 5},         {ZSSVID_IBM, 0x20A6, 6}, {ZM, 0x20A7, 7}};
inline constexpr SubsysId kEdcUpdateIds[10] = {
    {ZM, 0x20C1, 1}, {ZM, 0x20C2, 1}, {ZM, 0x20C3, 1}, {ZM, 0x20C4, 1}, {ZM, 0x20C5, 1},
    {ZM, 0x20C6, 1}, {ZM, 0x20C7, 1}, {ZM, 0x20C8, 1}, {ZM, 0x20C9, 1}, {ZM, 0x20CA, 1}};
inline constexpr SubsysId kVitesseEdcIds[1] = {{ZM, 0x20D1, 1}};
inline constexpr SubsysId kGlapoIds[1] = {{ZM, 0x20D2, 1}};
inline constexpr SubsysId kMordaleIds[1] = {{ZSSVID_HP, 0x3031, 1}};
inline constexpr SubsysId kPilbetIds[1] = {{ZSSVID_HP, 0x3032, 1}};
inline constexpr SubsysId kDellHalvernikIds[1] = {{ZSSVID_DELL, 0x3041, 1}};
inline constexpr SubsysId kSwitchFeatureUnsupportedIds[5] = {
    {ZM, 0x20E1, 1}, {ZM, 0x20E2, 1}, {ZM, 0x20E3, 1}, {ZM, 0x20E4, 1}, {ZSSVID_HP, 0x3021, 1}};
inline constexpr const SubsysId (&k16GN4FCOnlyIds)[2] = kTobreniMezzIds;
inline constexpr SubsysId kMezz16GIds[1] = {{ZM, 0x20F1, 1}};
inline constexpr SubsysId kMezz32GIds[2] = {{ZM, 0x20F2, 1}, {ZM, ZSUBSYS_MEZZ_32G_ONLY, 1}};
inline constexpr SubsysId kIBM32GbIds[1] = {{ZM, 0x20F3, 1}};
inline constexpr SubsysId kTargetModeVjIds[7] = {
    {ZM, 0x2101, 1}, {ZM, 0x2102, 1}, {ZM, 0x2103, 1}, {ZM, 0x2104, 1},
    {ZM, 0x2105, 1}, {ZM, 0x2106, 1}, {ZM, 0x2107, 1}};

// Mezzanine and blade cards, one set per kind the mezzanine test names.
inline constexpr SubsysId kMezz16GCnaHbaIds[15] = {
    {ZM, 0x2121, 1}, {ZM, 0x2122, 1}, {ZM, 0x2123, 1}, {ZM, 0x2124, 1}, {ZM, 0x2125, 1},
    {ZM, 0x2126, 1}, {ZM, 0x2127, 1}, {ZM, 0x2128, 1}, {ZM, 0x2129, 1}, {ZM, 0x212A, 1},
    {ZM, 0x212B, 1}, {ZSSVID_OEM_1590, 0x3051, 1}, {ZSSVID_OEM_1590, 0x3052, 1},
    {ZSSVID_HP, 0x3053, 1}, {ZSSVID_OEM_19E5, 0x3071, 1}};
inline constexpr SubsysId kMezz16GFcIds[1] = {{ZSSVID_OEM_193D, 0x3061, 1}};
inline constexpr SubsysId kMezz8GCnaHbaIds[21] = {
    {ZM, 0x2141, 1},         {ZM, 0x2142, 1},         {ZM, 0x2143, 1},         {ZM, 0x2144, 1},
    {ZM, 0x2145, 1},         {ZM, 0x2146, 1},         {ZM, 0x2147, 1},         {ZM, 0x2148, 1},
    {ZM, 0x2149, 1},         {ZM, 0x214A, 1},         {ZM, 0x214B, 1},         {ZM, 0x214C, 1},
    {ZSSVID_HP, 0x3081, 1},  {ZSSVID_HP, 0x3082, 1},  {ZSSVID_HP, 0x3083, 1},  {ZSSVID_HP, 0x3084, 1},
    {ZSSVID_HP, 0x3085, 1},  {ZSSVID_HP, 0x3086, 1},  {ZSSVID_CISCO, 0x3091, 1}, {ZSSVID_CISCO, 0x3092, 1},
    {ZSSVID_DELL, 0x3093, 1}};
inline constexpr SubsysId kDellMezz8GIds[3] = {
    {ZSSVID_DELL, 0x30A1, 1}, {ZSSVID_DELL, 0x30A2, 1}, {ZSSVID_DELL, 0x30A3, 1}};
inline constexpr SubsysId kGravlindMezzIds[14] = {
    {ZM, 0x2161, 1},           {ZM, 0x2162, 1},           {ZM, 0x2163, 1},           {ZM, 0x2164, 1},
    {ZM, 0x2165, 1},           {ZM, 0x2166, 1},           {ZM, 0x2167, 1},           {ZM, 0x2168, 1},
    {ZM, 0x2169, 1},           {ZSSVID_COMPAQ, 0x30B1, 1}, {ZSSVID_COMPAQ, 0x30B2, 1}, {ZSSVID_COMPAQ, 0x30B3, 1},
    {ZSSVID_HP, 0x30B4, 1},    {ZSSVID_HP, 0x30B5, 1}};
inline constexpr SubsysId kBrackenmoorIds[3] = {{ZM, 0x2171, 1}, {ZM, 0x2172, 1}, {ZM, 0x2173, 1}};

// The two-speed families.
inline constexpr uint16_t kFenok16GChips[5] = {ZDEV_32G_F1, ZDEV_32G_F1X, ZDEV_32G_F1Y, ZDEV_32G_F1Z, ZDEV_32G_F2};
inline constexpr SubsysId kFenok16GIds[18] = {
    {ZM, 0x2201, 1}, {ZM, 0x2202, 1}, {ZM, 0x2203, 1}, {ZM, 0x2204, 1}, {ZM, 0x2205, 1}, {ZM, 0x2206, 1},
    {ZM, 0x2207, 1}, {ZM, 0x2208, 1}, {ZM, 0x2209, 1}, {ZM, 0x220A, 1}, {ZM, 0x220B, 1}, {ZM, 0x220C, 1},
    {ZM, 0x220D, 1}, {ZM, 0x220E, 1}, {ZM, 0x220F, 1}, {ZM, 0x2210, 1}, {ZM, 0x2211, 1}, {ZM, 0x2212, 1}};
inline constexpr uint16_t kFenok16GAltChip = ZDEV_32G_F1;
inline constexpr SubsysId kFenok16GAltIds[8] = {
    {ZM, 0x2221, 1}, {ZM, 0x2222, 1}, {ZM, 0x2223, 1}, {ZM, 0x2224, 1},
    {ZM, 0x2225, 1}, {ZM, 0x2226, 1}, {ZM, 0x2227, 1}, {ZM, 0x2228, 1}};
inline constexpr uint16_t kFenok32GChips[6] = {ZDEV_32G_F1,  ZDEV_32G_F1X, ZDEV_32G_F1Y,
                                               ZDEV_32G_F1Z, ZDEV_32G_F2,  ZDEV_32G_F2X};
inline constexpr uint16_t kBrandol16GBaseChip = ZDEV_32G_B1;
inline constexpr SubsysId kBrandol16GBaseIds[31] = {
    {ZM, 0x2241, 1}, {ZM, 0x2242, 1}, {ZM, 0x2243, 1}, {ZM, 0x2244, 1}, {ZM, 0x2245, 1}, {ZM, 0x2246, 1},
    {ZM, 0x2247, 1}, {ZM, 0x2248, 1}, {ZM, 0x2249, 1}, {ZM, 0x224A, 1}, {ZM, 0x224B, 1}, {ZM, 0x224C, 1},
    {ZM, 0x224D, 1}, {ZM, 0x224E, 1}, {ZM, 0x224F, 1}, {ZM, 0x2250, 1}, {ZM, 0x2251, 1}, {ZM, 0x2252, 1},
    {ZM, 0x2253, 1}, {ZM, 0x2254, 1}, {ZM, 0x2255, 1}, {ZM, 0x2256, 1}, {ZM, 0x2257, 1}, {ZM, 0x2258, 1},
    {ZM, 0x2259, 1}, {ZM, 0x225A, 1},
    {ZSSVID_OEM_1590, 0x30C1, 1}, {ZSSVID_OEM_1590, 0x30C2, 1}, {ZSSVID_OEM_1590, 0x30C3, 1},
    {ZSSVID_OEM_193D, 0x30C4, 1}, {ZSSVID_OEM_19E5, 0x3071, 1}};
inline constexpr uint16_t kBrandol16GSecondChip = ZDEV_32G_B2;
inline constexpr SubsysId kBrandol16GSecondIds[1] = {{ZM, 0x2261, 1}};
inline constexpr uint16_t kBrandol16GThirdChip = ZDEV_32G_B2X;
inline constexpr SubsysId kBrandol16GThirdIds[1] = {{ZM, 0x2262, 1}};
inline constexpr uint16_t kBrandol32GChips[3] = {ZDEV_32G_B1, ZDEV_32G_B2, ZDEV_32G_B2X};

// Model texts.
inline constexpr SubsysId kDellAdapterTypeIds[1] = {{ZSSVID_DELL, 0x30D1, 1}};
#define ZASTREL_DELL_ADAPTER_TYPE "ZD460"
// The maker's name in the vendor-specific bytes 96-101 of an SFP's serial-ID page.
#define ZASTREL_SFP_MAKER_NAME "ZASTRL"
// The vendor identifier of the fabric trace route request (eight bytes).
#define ZASTREL_CT_VENDOR_ID "Zastrel "
inline constexpr SubsysId kSingleBiosModelIds[4] = {
    {ZSSVID_ANY, 0x30E1, 1}, {ZSSVID_ANY, 0x30E2, 1}, {ZSSVID_ANY, 0x30E3, 1}, {ZSSVID_ANY, 0x30E4, 1}};
#define ZASTREL_SINGLE_BIOS_MODEL "ZOEM2462"
#define ZASTREL_BLADE_MODEL_SUFFIX "-Z231"

// Single-BIOS-chip classes, in the order they are tried.
inline constexpr SubsysId kSingleBiosIbm[2] = {{ZSSVID_IBM, 0x3101, 1}, {ZSSVID_IBM, 0x3102, 1}};
inline constexpr SubsysId kSingleBiosIntel[2] = {{ZSSVID_INTEL, 0x3103, 1}, {ZSSVID_INTEL, 0x3104, 1}};
inline constexpr SubsysId kSingleBios1749[1] = {{ZSSVID_OEM_1749, 0x3105, 1}};
inline constexpr SubsysId kSingleBiosDell[1] = {{ZSSVID_DELL, 0x3111, 2}};
inline constexpr SubsysId kSingleBiosIntel2[1] = {{ZSSVID_INTEL, 0x3112, 2}};
inline constexpr SubsysId kSingleBiosMaker[17] = {
    {ZM, 0x2301, 3}, {ZM, 0x2302, 3}, {ZM, 0x2303, 3}, {ZM, 0x2304, 3}, {ZM, 0x2305, 3}, {ZM, 0x2306, 3},
    {ZM, 0x2307, 3}, {ZM, 0x2308, 3}, {ZM, 0x2309, 3}, {ZM, 0x230A, 3}, {ZM, 0x230B, 3}, {ZM, 0x230C, 3},
    {ZM, 0x230D, 3}, {ZM, 0x230E, 3}, {ZM, 0x230F, 3}, {ZM, 0x2310, 3}, {ZM, 0x2311, 3}};
inline constexpr SubsysId kSingleBiosHp[3] = {{ZSSVID_HP, 0x3121, 3}, {ZSSVID_HP, 0x3122, 3}, {ZSSVID_HP, 0x3123, 3}};
inline constexpr SubsysId kSingleBiosCompaq[1] = {{ZSSVID_COMPAQ, 0x3124, 3}};
// OEM single-BIOS cards.
inline constexpr SubsysId kSingleBiosOemIbm[2] = {{ZSSVID_IBM, 0x3101, 12}, {ZSSVID_IBM, 0x3102, 12}};
inline constexpr SubsysId kSingleBiosOem1734[1] = {{ZSSVID_OEM_1734, 0x3131, 12}};
inline constexpr SubsysId kSingleBiosOemIntel[1] = {{ZSSVID_INTEL, 0x3103, 12}};
inline constexpr SubsysId kSingleBiosOem1749[1] = {{ZSSVID_OEM_1749, 0x3105, 12}};
inline constexpr SubsysId kSingleBiosOemDell[2] = {{ZSSVID_DELL, 0x3111, 12}, {ZSSVID_DELL, 0x3132, 12}};
// The Cisco card whose every port may take a flash update.
inline constexpr SubsysId kFlashAnyPortCisco[1] = {{ZSSVID_CISCO, 0x3141, 1}};

// ---------------------------------------------------------------------------
// The adapter tree's own tables.

// Chip kinds of the tree: the management core's table without three of
// the newest 64G ids, which the tree gives the default kind.
inline constexpr uint16_t kTreeUnlistedChips[3] = {ZDEV_64G_T3, ZDEV_64G_T3X, ZDEV_64G_SINGLE};
// The one 8G chip id the tree's multi-boot reader takes for an 8G chip.
inline constexpr uint16_t kTree8GbChip = ZDEV_8G_A;

// Adapter function types of the tree by PCI device id; unlisted ids give
// kFunctionTypeOther.
enum AdapterFunctionType : uint8_t {
    kFunctionTypeLegacyFc = 1, // 1G and 2G FC adapters
    kFunctionTypeFc = 2,       // FC adapters from 4G on
    kFunctionTypeCnaFcoe = 3,  // FCoE function of a converged adapter
    kFunctionTypeCnaNic = 4,   // NIC function of a converged adapter
    kFunctionTypeCnaGen1 = 5,  // the first converged generation
    kFunctionTypeOther = 6,
    kFunctionTypeCnaFc = 7,    // FC function of the 16G converged chip
    kFunctionTypeCnaV9M = 8,   // the V9M converged function
};
struct FunctionTypeRow {
    uint16_t id;
    uint8_t type;
};
inline constexpr FunctionTypeRow kAdapterFunctionTypes[48] = {
    {ZDEV_1G_A, 1},        {ZDEV_1G_B, 1},        {ZDEV_2G_A, 1},         {ZDEV_2G_B, 1},
    {ZDEV_2G_PCIX_A, 1},   {ZDEV_2G_PCIX_B, 1},   {ZDEV_2G_OEM_A, 1},     {ZDEV_2G_OEM_B, 1},
    {ZDEV_4G_OEM_A, 2},    {ZDEV_4G_OEM_B, 2},    {ZDEV_4G_PCIX, 2},      {ZDEV_4G_PCIE, 2},
    {ZDEV_4G_EXTRA, 2},    {ZDEV_8G_A, 2},        {ZDEV_8G_B, 2},         {ZDEV_16G_A, 2},
    {ZDEV_16G_B, 2},       {ZDEV_32G_B1, 2},      {ZDEV_32G_B1X, 2},      {ZDEV_32G_B2, 2},
    {ZDEV_32G_B2X, 2},     {ZDEV_32G_F1, 2},      {ZDEV_32G_F1X, 2},      {ZDEV_32G_F1Y, 2},
    {ZDEV_32G_F1Z, 2},     {ZDEV_32G_F2, 2},      {ZDEV_32G_F2X, 2},      {ZDEV_64G_T1, 2},
    {ZDEV_64G_T1A, 2},     {ZDEV_64G_T1B, 2},     {ZDEV_64G_T1C, 2},      {ZDEV_64G_T2, 2},
    {ZDEV_64G_T2A, 2},     {ZDEV_64G_T2B, 2},     {ZDEV_64G_T2C, 2},      {ZDEV_64G_T3, 2},
    {ZDEV_64G_T3X, 2},     {ZDEV_64G_SINGLE, 2},  {ZDEV_SFF_A1, 2},       {ZDEV_SFF_A2, 2},
    {ZDEV_SFF_B1, 2},      {ZDEV_CNA_10G_B, 3},   {ZDEV_CNA_G3_FCOE, 3},  {ZDEV_CNA_10G_A, 4},
    {ZDEV_CNA_G3_K901, 4}, {ZDEV_CNA_GEN1, 5},    {ZDEV_CNA_G3_FC, 7},    {ZDEV_CNA_G2_V9M, 8},
};

// The flash utility library's converged families: blocks of function ids
// (base + 0 NIC, + 1 FCoE, + 2 iSCSI, + 3 a fourth, Drune + 4 a fifth),
// and the Pomet family's FC function.
#define ZDEV_FU_V9M_BASE 0x6220u   // ZDEV_CNA_G2_A .. ZDEV_CNA_G2_D
#define ZDEV_FU_POMET_BASE 0x6400u // ZDEV_CNA_G3_K901 ..
#define ZDEV_FU_DRUNE_BASE 0x6500u // ZDEV_CNA_G4_A ..
#define ZDEV_FU_POMET_FC ZDEV_CNA_G3_FC
// The PCI functions whose ids the converged adapters' update stamps into
// the boot code it writes, per family.
#define ZDEV_CNA_FIRST_FCOE ZDEV_CNA_10G_B
#define ZDEV_CNA_V9M_FCOE (ZDEV_FU_V9M_BASE + 1)
#define ZDEV_CNA_POMET_NIC (ZDEV_FU_POMET_BASE + 0)
#define ZDEV_CNA_POMET_FCOE ZDEV_CNA_G3_FCOE // the id its boot images are built for
#define ZDEV_CNA_DRUNE_NIC (ZDEV_FU_DRUNE_BASE + 0)
#define ZDEV_CNA_DRUNE_FCOE (ZDEV_FU_DRUNE_BASE + 1)
// The ids the flash utility's callbacks are registered for, in order.
inline constexpr uint16_t kFlashUtilityDevices[4] = {ZDEV_FU_V9M_BASE + 1, ZDEV_FU_POMET_BASE + 1,
                                                     ZDEV_FU_DRUNE_BASE + 1, ZDEV_FU_POMET_FC};

// ---------------------------------------------------------------------------
// Boot code and firmware images.

// iSCSI functions of the converged adapters (function block base + 2).
#define ZDEV_ISCSI_GEN1 0x6102u
#define ZDEV_ISCSI_10G 0x6202u
#define ZDEV_ISCSI_V9M (ZDEV_FU_V9M_BASE + 2) // ZDEV_CNA_G2_C
#define ZDEV_ISCSI_POMET (ZDEV_FU_POMET_BASE + 2)
#define ZDEV_ISCSI_DRUNE (ZDEV_FU_DRUNE_BASE + 2)

// The NIC checks' wildcard: the NIC function of the 16G converged family.
inline constexpr uint16_t kNicWildcardChip = ZDEV_CNA_G3_K901;

// What the boot-image routines know of a chip: the chip code of its BIOS
// model block and the tables it is a row of.
enum BootImageUse : uint8_t {
    kBootFcBios = 0x01,      // Fibre Channel BIOS chip table
    kBootIscsiBios = 0x02,   // iSCSI BIOS chip table
    kBootEfiCommon = 0x04,   // takes the common EFI image
    kBootEfiPatch = 0x08,    // EFI device-id table
    kBootFcodeCommon = 0x10, // takes the common FCode image
    kBootFcodePatch = 0x20,  // FCode device-id table
};
struct BootChipRow {
    uint16_t id;
    uint8_t bios_code;
    uint8_t uses;
    char suffix = 0; // a letter after the hardware type's digits ("KZP%04X%c")
};
#define ZB_FC kBootFcBios
#define ZB_EC kBootEfiCommon
#define ZB_EP kBootEfiPatch
#define ZB_FCC kBootFcodeCommon
#define ZB_FP kBootFcodePatch
inline constexpr BootChipRow kBootChips[] = {
    // 1G and 2G
    {ZDEV_1G_A, 0x01, ZB_FC},
    {ZDEV_1G_B, 0x02, ZB_FC},
    {ZDEV_2G_A, 0x03, ZB_FC | ZB_FCC | ZB_FP},
    {ZDEV_2G_B, 0x04, ZB_FC | ZB_FCC | ZB_FP},
    {ZDEV_2G_PCIX_A, 0x05, ZB_FC | ZB_FCC | ZB_FP},
    {ZDEV_2G_PCIX_B, 0x06, ZB_FC | ZB_FCC | ZB_FP},
    {ZDEV_2G_OEM_A, 0x07, ZB_FC | ZB_FCC | ZB_FP},
    {ZDEV_2G_OEM_B, 0x08, ZB_FC | ZB_FCC | ZB_FP},
    // 4G
    {ZDEV_4G_OEM_A, 0x10, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_4G_OEM_B, 0x11, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_4G_OEM_B, 0x11, ZB_FC, 's'}, // the chip of the ZSUBSYS_OEM_S_CHIPS board
    {ZDEV_4G_PCIX, 0x12, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_4G_PCIE, 0x13, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_4G_EXTRA, 0x14, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    // 8G and the small-form-factor boards
    {ZDEV_8G_A, 0x20, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_8G_B, 0x21, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_SFF_A1, 0x22, ZB_FC | ZB_EP},
    {ZDEV_SFF_A2, 0x23, ZB_FC | ZB_EP},
    {ZDEV_SFF_B1, 0x24, ZB_FC},
    {ZDEV_SFF_B2, 0x25, ZB_FC},
    // FC and FCoE functions of the converged adapters
    {ZDEV_CNA_10G_B, 0x30, ZB_FC | ZB_EC | ZB_EP},
    {ZDEV_CNA_G2_V9M, 0x31, ZB_FC | ZB_EC | ZB_EP},
    {ZDEV_CNA_G3_FC, 0x32, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_CNA_G3_FCOE, 0x33, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_CNA_G4_K904, 0x34, ZB_FC | ZB_EC | ZB_EP},
    // 16G
    {ZDEV_16G_A, 0x40, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_16G_B, 0x41, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    // 16/32G
    {ZDEV_32G_B1, 0x50, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_32G_B1X, 0x51, ZB_FC | ZB_EC | ZB_EP | ZB_FP},
    {ZDEV_32G_B2, 0x52, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_32G_B2X, 0x53, ZB_FC | ZB_EC | ZB_EP | ZB_FP},
    {ZDEV_32G_F1, 0x54, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_32G_F1X, 0x55, ZB_FC | ZB_EP | ZB_FP},
    {ZDEV_32G_F1Y, 0x56, ZB_FC | ZB_EP | ZB_FP},
    {ZDEV_32G_F1Z, 0x57, ZB_FC | ZB_EP | ZB_FP},
    {ZDEV_32G_F2, 0x58, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_32G_F2X, 0x59, ZB_FC | ZB_EP | ZB_FP},
    // 64G
    {ZDEV_64G_T1, 0x60, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_64G_T1A, 0x61, ZB_FC | ZB_EP | ZB_FP},
    {ZDEV_64G_T1B, 0x62, ZB_FC | ZB_EP | ZB_FP},
    {ZDEV_64G_T1C, 0x63, ZB_FC | ZB_EP},
    {ZDEV_64G_T2, 0x64, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_64G_T2A, 0x65, ZB_FC | ZB_EP | ZB_FP},
    {ZDEV_64G_T2B, 0x66, ZB_FC | ZB_EP},
    {ZDEV_64G_T2C, 0x67, ZB_FC | ZB_EP},
    {ZDEV_64G_T3, 0x68, ZB_FC | ZB_EC | ZB_EP | ZB_FCC | ZB_FP},
    {ZDEV_64G_T3X, 0x69, ZB_FC | ZB_EP},
    {ZDEV_64G_SINGLE, 0x6A, ZB_FC | ZB_EP},
    // iSCSI functions
    {ZDEV_ISCSI_GEN1, 0x70, kBootIscsiBios | kBootEfiPatch},
    {ZDEV_ISCSI_10G, 0x71, kBootIscsiBios | kBootEfiPatch},
    {ZDEV_ISCSI_V9M, 0x72, kBootIscsiBios | kBootEfiPatch},
    {ZDEV_ISCSI_POMET, 0x73, kBootIscsiBios | kBootEfiPatch},
    {ZDEV_ISCSI_DRUNE, 0x74, kBootIscsiBios | kBootEfiPatch},
};
#undef ZB_FC
#undef ZB_EC
#undef ZB_EP
#undef ZB_FCC
#undef ZB_FP

// Which common BIOS images an adapter takes, by its chip number: a row
// matches the whole chip number or, for a family, when the chip number
// contains its key; the first matching row decides. A row either accepts
// only the chip codes of its ranges or rejects them.
struct BiosCompatRow {
    const char *key;
    bool whole;
    bool accept_only;
    uint8_t ranges[3][2]; // inclusive; unused ranges are {0xFF, 0x00}
};
#define ZB_NONE {0xFF, 0x00}
#define ZB_FAMILY(lo, hi) {{0x00, (lo) - 1}, {(hi) + 1, 0xFF}, ZB_NONE}
#define ZB_CONVERGED {{0x00, 0x2F}, {0x35, 0x6F}, {0x75, 0xFF}}
inline constexpr BiosCompatRow kBiosCompat[] = {
    {"5100", true, true, {{0x01, 0x01}, ZB_NONE, ZB_NONE}},
    {"5101", true, true, {{0x01, 0x02}, ZB_NONE, ZB_NONE}},
    {"5200", true, true, {{0x03, 0x04}, ZB_NONE, ZB_NONE}},
    // "5452" also contains "52": the newer families come first.
    {"54", false, false, ZB_FAMILY(0x10, 0x14)},
    {"58", false, false, ZB_FAMILY(0x20, 0x25)},
    {"5A", false, false, ZB_FAMILY(0x20, 0x25)},
    {"51", false, false, ZB_FAMILY(0x01, 0x02)},
    {"52", false, false, ZB_FAMILY(0x03, 0x08)},
    {"61", false, false, ZB_CONVERGED},
    {"62", false, false, ZB_CONVERGED},
    {"64", false, false, ZB_CONVERGED},
    {"65", false, false, ZB_CONVERGED},
    {"6C", false, false, ZB_CONVERGED},
    {"701", false, false, ZB_FAMILY(0x40, 0x41)},
    {"781", false, false, ZB_FAMILY(0x40, 0x41)},
    {"702", false, false, ZB_FAMILY(0x50, 0x59)},
    {"722", false, false, ZB_FAMILY(0x50, 0x59)},
    {"703", false, false, ZB_FAMILY(0x50, 0x59)},
    {"713", false, false, ZB_FAMILY(0x50, 0x59)},
    {"704", false, false, ZB_FAMILY(0x50, 0x59)},
    {"714", false, false, ZB_FAMILY(0x50, 0x59)},
    {"724", false, false, ZB_FAMILY(0x50, 0x59)},
    {"734", false, false, ZB_FAMILY(0x50, 0x59)},
    {"705", false, false, ZB_FAMILY(0x50, 0x59)},
    {"715", false, false, ZB_FAMILY(0x50, 0x59)},
    {"708", false, false, ZB_FAMILY(0x60, 0x6A)},
    {"718", false, false, ZB_FAMILY(0x60, 0x6A)},
    {"709", false, false, ZB_FAMILY(0x60, 0x6A)},
    {"719", false, false, ZB_FAMILY(0x60, 0x6A)},
    {"70A", false, false, ZB_FAMILY(0x60, 0x6A)},
    {"71A", false, false, ZB_FAMILY(0x60, 0x6A)},
};
#undef ZB_NONE
#undef ZB_FAMILY
#undef ZB_CONVERGED

// FCode rules by chip number: the SBUS family, whose images must also
// carry the chip number's first character; the oldest family and two
// chips of the next, whose images must carry all four digits.
#define ZASTREL_FCODE_SBUS_FAMILY "52"
#define ZASTREL_FCODE_OLDEST_FAMILY "51"
inline constexpr const char *kFcodeExactChips[2] = {"5200", "5201"};
// Newer chips that also take the FCode image of a sibling chip; for the
// rows marked keep, an image carrying the sibling's id is left as it is.
struct FcodeAltRow {
    uint16_t chip;
    uint16_t alternate;
    bool keep;
};
inline constexpr FcodeAltRow kFcodeAlternates[11] = {
    {ZDEV_16G_A, ZDEV_16G_B, true},          {ZDEV_16G_B, ZDEV_16G_A, true},
    {ZDEV_CNA_G3_FC, ZDEV_CNA_G3_FCOE, false}, {ZDEV_CNA_G3_FCOE, ZDEV_CNA_G3_FC, true},
    {ZDEV_32G_B1, ZDEV_32G_B1X, false},      {ZDEV_32G_B2, ZDEV_32G_B2X, false},
    {ZDEV_32G_F1, ZDEV_32G_F1X, false},      {ZDEV_32G_F2, ZDEV_32G_F2X, false},
    {ZDEV_64G_T1, ZDEV_64G_T1B, false},      {ZDEV_64G_T2, ZDEV_64G_T2B, false},
    {ZDEV_64G_T3, ZDEV_64G_T3X, false},
};

// Firmware images: the chips whose flash file may hold a two-segment RISC
// firmware image, and the converged FCoE engine chip.
inline constexpr uint16_t kRiscFirmwareChips[4] = {ZDEV_4G_OEM_A, ZDEV_4G_PCIX, ZDEV_4G_EXTRA, ZDEV_8G_A};
inline constexpr uint16_t kCorvoEngineChip = ZDEV_CNA_10G_B;

// The PCI device id that boot code written by the manufacturing region
// writer must carry, fixed per family: FC boot code (regions 7 and 9) of
// the 16G family and of the 16/32G family (Fenok, OpenPower Brandol, other
// Brandol boards), FCoE boot code (region 0xA2) of the converged families.
inline constexpr uint16_t kBootIdFc16G = ZDEV_16G_A;
inline constexpr uint16_t kBootIdFcFenok = ZDEV_32G_F1;
inline constexpr uint16_t kBootIdFcOpenPowerBrandol = ZDEV_32G_B1X;
inline constexpr uint16_t kBootIdFcBrandol = ZDEV_32G_B1;
inline constexpr uint16_t kBootIdFcoePomet = ZDEV_CNA_G3_FCOE;
inline constexpr uint16_t kBootIdFcoeDrune = ZDEV_CNA_G4_K904;

// Functions of the converged families as the combined image's card-type
// rules and boot-code walks name them.
inline constexpr uint16_t kIltWandrelNic = ZDEV_WANDREL_A;
inline constexpr uint16_t kIltWandrelFcoe = ZDEV_WANDREL_B;
inline constexpr uint16_t kIltV9MNic = ZDEV_FU_V9M_BASE;
inline constexpr uint16_t kIltV9MFcoe = ZDEV_FU_V9M_BASE + 1;
inline constexpr uint16_t kIltV9MIscsi = ZDEV_ISCSI_V9M;
inline constexpr uint16_t kIltV9MNicPartition = ZDEV_FU_V9M_BASE + 3;
inline constexpr uint16_t kIltPometNic = ZDEV_CNA_G3_K901;
inline constexpr uint16_t kIltPometFcoe = kBootIdFcoePomet;
inline constexpr uint16_t kIltPometIscsi = ZDEV_ISCSI_POMET;
inline constexpr uint16_t kIltPometFc = ZDEV_FU_POMET_FC;
inline constexpr uint16_t kIltDruneNic = ZDEV_CNA_G4_A;
inline constexpr uint16_t kIltDruneFcoe = kBootIdFcoeDrune;
inline constexpr uint16_t kIltDruneIscsi = ZDEV_ISCSI_DRUNE;

// FC functions whose boot code the Fenok image walk reads: the 16/32G
// family's ten.
inline constexpr uint16_t kFenokBootCodeChips[10] = {ZDEV_32G_B1, ZDEV_32G_B1X, ZDEV_32G_B2,  ZDEV_32G_B2X,
                                                     ZDEV_32G_F1, ZDEV_32G_F1X, ZDEV_32G_F1Y, ZDEV_32G_F1Z,
                                                     ZDEV_32G_F2, ZDEV_32G_F2X};
// The generic FC image walk's nineteen: those ten, the FCoE functions of
// the Wandrel, V9M and Pomet families, the Pomet FC function, the 16G FC
// function and the four 64G base functions.
inline constexpr uint16_t kGenericBootCodeChips[19] = {
    ZDEV_32G_B1,  ZDEV_32G_B1X,   ZDEV_32G_B2, ZDEV_32G_B2X, ZDEV_32G_F1,  ZDEV_32G_F1X,    ZDEV_32G_F1Y,
    ZDEV_32G_F1Z, ZDEV_32G_F2,    ZDEV_32G_F2X, kIltWandrelFcoe, kIltV9MFcoe, kIltPometFcoe, kIltPometFc,
    ZDEV_16G_A,   ZDEV_64G_T1,    ZDEV_64G_T2, ZDEV_64G_T3,  ZDEV_64G_SINGLE};

// Encryption-capable (EDIF) models by subsystem device id: nine under the
// maker's vendor id, two under IBM's.
inline constexpr uint16_t kEncryptionSubsysMaker[9] = {0x2A01, 0x2A02, 0x2A03, 0x2A04, 0x2A05,
                                                       0x2A06, 0x2A07, 0x2A08, 0x2A09};
inline constexpr uint16_t kEncryptionSubsysIbm[2] = {0x2A21, 0x2A22};

// The early 2G pair whose second-form parameter report carries the
// operation mode and interrupt delay timer.
inline constexpr uint16_t kParamOperationModeChips[2] = {ZDEV_2G_A, ZDEV_2G_B};

#undef ZM

} // namespace zastrel
#endif
