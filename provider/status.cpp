// Message texts of the provider's status codes.
#include "prvdr.h"

namespace {

constexpr uint32_t kDenseCodes = 523; // 0 to 522 are looked up by index
constexpr const char *kFailed = "Operation failed";

struct StatusText {
    uint32_t code;
    const char *text;
};

constexpr StatusText kTexts[] = {
    {0, "Operation Successful"},
    {1, "Sync error"},
    {2, "Invalid parameter"},
    {3, "Error in accessing file"},
    {4, "Buffer too small"},
    {5, "Netnlxapi failed"},
    {6, "Failed to update flash"},
    {7, "Failed to enumerate adapter"},
    {8, "Internal error"},
    {9, "Failed to read flash"},
    {10, "INLXAPI Failed"},
    {11, "Failed to update NVRAM"},
    {12, "Parameter Error"},
    {13, "Failed to get parameter"},
    {14, "Failed to update firmware table"},
    {15, "Failed to update specific flash region"},
    {16, "Failed to save adapter SERDES region"},
    {17, "Failed to save adapter firmware table"},
    {18, "Failed to save adapter MPI config"},
    {20, "Failed to save single adapter NVRAM"},
    {21, "Different backup list"},
    {22, "Netnlxpai: Failed to open handler"},
    {23, "Data validation failed"},
    {24, "Data updated failed"},
    {25, "Failed to update config"},
    {26, "System error"},
    {27, "ethtool get error"},
    {28, "ethtool set error"},
    {29, "Not applicable to Virtual Port"},
    {30, "Bootcode code unsupported"},
    {31, "FW does not support bootcode"},
    {32, "HW does not use bootcode"},
    {33, "Bootcode not loaded"},
    {34, "Model does not enable boot code"},
    {35, "Bootcode DHCP not supported"},
    {36, "Function not applicable"},
    {37, "Flashlold error"},
    {38, "Not supported"},
    {39, "Unknown chip"},
    {40, "malloc error"},
    {41, "Image mismatch"},
    {42, "ILT signature mismatch"},
    {43, "Invalidate data signature"},
    {44, "Validate flash image"},
    {45, "Update pegtune region"},
    {46, "Updated not activated"},
    {47, "VPD Parse Error"},
    {48, "Blank VPD"},
    {49, "Retrieve VPD"},
    {50, "Bad checksum VPD"},
    {51, "Read FLT image"},
    {52, "Update boot code region"},
    {53, "Update CRBINIT region"},
    {54, "Update NIC boot code region"},
    {55, "Update iSCSI boot code region"},
    {56, "Update FCoE boot code region"},
    {57, "Update firmware region"},
    {58, "Corrupt ILT"},
    {59, "Incorrect chip version"},
    {60, "Update minidump template region"},
    {61, "Update reset sequence reqion"},
    {100, "Option disabled on Virtual HBA"},
    {101, "Failed to open file"},
    {102, "Failed to read file"},
    {103, "Incorrect file"},
    {104, "SSID Mismatched"},
    {105, "File corrupted"},
    {106, "Incorrect file size"},
    {107, "File checksum error"},
    {108, "Invalid data in File"},
    {109, "Flash option disabled on HBA"},
    {110, "Invalid Serial Number"},
    {111, "Invalid region signature"},
    {112, "Missing template file"},
    {113, "Option Unsupported on HBA"},
    {114, "No HBA found"},
    {115, "Invalid SSID"},
    {116, "Failed to restore NVRAM default"},
    {117, "Failed to get NVRAM data"},
    {118, "Option unsupported by driver"},
    {119, "Mismatched checksum"},
    {120, "Incorrect FW preload file"},
    {121, "Unsupported HBA"},
    {122, "HBA not ready"},
    {123, "FW Dump disabled"},
    {124, "No FW dump available"},
    {125, "Failed to create Virtual Port"},
    {126, "Virtual port not found"},
    {127, "Virtual port of provided WWPN not found associated with provided Physical Port"},
    {128, "Failed to delete virtual port"},
    {129, "DPort is not enabled"},
    {130, "Link is not up"},
    {131, "Feature unsupported with current speed"},
    {132, "Feature unsupported on BFS mode"},
    {133, "Firmware lockdown is enabled. Flash update is restricted to this HBA"},
    {134, "Unsupported Firmware"},
    {135, "ELS command rejected by target"},
    {136, "Device is offline"},
    {137, "LUN not found"},
    {138, "Diagnostic test failed"},
    {139, "Target not found"},
    {140, "Failed to get IIDMA setting"},
    {141, "Failed to set IIDMA setting"},
    {142, "Invalid IIDMA setting provided"},
    {143, "Failed to save IIDMA setting"},
    {161, "Corrupted VPD"},
    {196, "ECHO ELS test Failed !!"},
    {197, "Response Data return Size Mismatched !!"},
    {201, "Operation Successful ! Reboot the server !!"},
    {301, "Congestion Management not available on connected fabric"},
    {500, "Error !! Invalid file path format provided !! Check the Operating System file path format !!"},
    {501, "Error !! Provided directory is not present !"},
    {502, "Error !! File to be created is not provided with path !"},
    {503, "PLWT Feature is disabled !!"},
    {522, "Validate flash image component"},
};

// The dense table of 523 entries, built once from the rows above.
struct DenseTable {
    const char *text[kDenseCodes];
    DenseTable()
    {
        for (auto &t : text)
            t = kFailed;
        for (const StatusText &row : kTexts)
            text[row.code] = row.text;
    }
};

const DenseTable &dense()
{
    static const DenseTable table;
    return table;
}

const char *statusText(uint32_t status)
{
    if (status < kDenseCodes)
        return dense().text[status];
    switch (status) {
    case 0xFFFFFFFEu:
        return "Executing method";
    case 0xFFFFFFFFu:
        return "Bad Status";
    case 0xFFFFFFFDu:
        return "Method ready for execution";
    case KRBN_FC_PRVDR_STOPPING:
        return "Not begun: the daemon is stopping";
    default:
        return kFailed;
    }
}

} // namespace

void KRBN_FC_PRVDR_GetStatusString(KRBN_FC_PRVDR_STATUS status, char *buffer, uint16_t size)
{
    if (buffer == nullptr || size < KRBN_FC_PRVDR_STATUS_TEXT_SIZE)
        return;
    KRBN_FC_PRVDR_Snprintf(buffer, size, 0, "%s", statusText(status));
}
