// The command line's all-information report: the library's reports of one
// port, or of every port, strung together under section titles.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <fcm/seams.h>

#include "../cli/xml_writers.h"
#include "../stats/monitors.h"
#include "inventory.h"
#include "../cli/cli_parse.h"
#include "../cli/state/option_state.h"
#include "../cna/cna.h"
#include "../conffiles/binding.h"
#include "../config/config.h"
#include "../config/vpd.h"
#include "../diag/diag.h"
#include "../zelta/zelta.h"

namespace {

const char kNoHba[] = "No compatible HBA(s) found in current system !";

void section(const char *title, bool closing_separator = true)
{
    inv_separator();
    tavpPrint(title);
    if (closing_separator)
        inv_separator();
}

void lun_title(const CoreLun *l)
{
    static const char kDashes[] = "-----------------------------------";
    static_assert(sizeof(kDashes) == 36, "35 hyphens");
    tavpPrint(kDashes);
    inv_print("LUN %d", l->LunID);
    tavpPrint(kDashes);
}

void time_and_date(time_t t)
{
    char text[64] = {0};
    if (ctime_r(&t, text) == nullptr)
        text[0] = '\0';
    inv_print("Time and date:\t\t\t%s", text);
}

// The targets and their LUNs, each target re-read once with its own index.
void targets_and_luns(CoreDevice *dev, bool persistent)
{
    section("\nTargets/LUNs Information\n");
    if (dev->TargetCount == 0) {
        inv_print("No fabric attached devices on selected HBA %u!", dev->DeviceInstance);
        return;
    }
    uint32_t index = 0;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next, index++) {
        PrintHBAHeader(dev);
        if (persistent)
            t->TargetBindState = SearchPersistentDeviceInPersistentDeviceListByPortId(t->DiscTargetProperty.PortId) ==
                                         nullptr
                                     ? 1
                                     : 0;
        if (index < dev->TargetCount) {
            SDGetDiscTargetProperty(dev->DeviceHandle, 0, (uint16_t)index, 0, &t->DiscTargetProperty);
            PrintSingleTargetInformation(dev, t, 1);
        }
        for (const CoreLun *l = t->LunHead; l != nullptr; l = l->Next) {
            lun_title(l);
            DisplayLunList(dev, t, l);
        }
    }
}

void converged_sections(CoreDevice *dev)
{
    section("\nCNA FCoE Information \n");
    DisplayCNAGeneralInfo(dev, 0, 0);
    if (CoreGetKZPType(dev) == 15) {
        if (GetMpiCfgVersionFromAdapter(dev) == 0) {
            const uint8_t *v = GetMpiCfgVersion();
            if (v != nullptr)
                inv_print("MPI Config TableVersion        : v%02d.%02d", v[2], v[3]);
            else
                inv_print("MPI Config TableVersion        : %s", "N/A");
        }
        FreeMpiCfgVersion();
    }
    DisplayNicMpiParameters(dev, GetPortIndex(dev) - 1, 0, 0);
    GetCnaDcbxParametersInfo(dev, 0, 0, 0);
}

} // namespace

bool inv_persistent_sections_shown(const CoreDevice *dev)
{
    bool ioctl = isCurrDriverType(dev, "ioctl") != 0;
    bool k = isCurrDriverType(dev, "-k") != 0 || isCurrDriverType(dev, ".k") != 0;
    bool vm = isCurrDriverType(dev, "-vm") != 0 || isCurrDriverType(dev, "vmw") != 0;
    return !(ioctl && k && vm);
}

ZC_EXPORT void AllInfoForThisOneDevice(CoreDevice *dev)
{
    if (dev == nullptr) {
        tavpPrint("Adapter not found!");
        return;
    }
    time_t start = fcm::now();
    time_and_date(start);
    bool persistent = inv_persistent_sections_shown(dev);
    if (persistent) {
        GetPersistentDeviceListSpecificHBA(dev, 0);
        PrintPersistentDeviceList();
    }
    section("\nHBA General Information\n");
    PrintHBAGenInfos(dev);
    section("\nHBA Flash Conponent Information \n");
    DisplayAdapterFlashComponentsVersion(dev, 0, 0);
    section("\nHBA VPD Information\n");
    GetHBAVPDData(dev);
    if (isKZPk1v3(dev) == 0) {
        section("\nHBA Parameters Information\n");
        HbaParamsInfo params;
        memset(&params, 0, sizeof(params));
        GetHBAParamsInfo(dev, &params, nullptr, 1);
        PrintHBAParamsInfo(dev, &params, 1);
    }
    if (persistent) {
        section("\nDriver Settings Information \n");
        GetHBAFeatureList(dev);
    }
    targets_and_luns(dev, persistent);
    if (persistent) {
        section("\nTarget Persistent Binding Information\n", false);
        DisplayTargetPersistBinding(dev);
        section("\nSelective LUN Mapping Information\n", false);
        for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
            DisplaySelectiveLunsThisOneTarget(dev, t);
    }
    ViewSingleAdapterBootDevices(dev);
    DisplayDMIGenHBA(dev, 0, 0);
    DisplayDMIDetailsHBA(dev, 0, 0);
    if (isFCoECNA(dev) != 0)
        converged_sections(dev);
    FreePersistentDeviceList();
    section("\nPLWT Configuration\n", false);
    DisplayAdapterSANCongMgmtOption(dev, 1);
    section("\nPLWT Status - HBA port\n", false);
    DisplayAdapterSanCongMgmtStatus(dev);
    section("\nPLWT Status - Storage Devices\n", false);
    ListAdapterSanCongMgmtSlowDevices(dev, 1);
    inv_print("Elapsed Time: %d seconds...", (int32_t)(fcm::now() - start));
}

ZC_EXPORT void AllInfo(CoreDevice *dev)
{
    ShowHostInfo();
    DisplayZastrelDevices();
    if (dev != nullptr) {
        if (isFCOeHBA(dev) == 0)
            AllInfoForThisOneDevice(dev);
        return;
    }
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isFCOeHBA(d) != 0)
            continue;
        AllInfoForThisOneDevice(d);
        inv_menu_pause();
    }
}

ZC_EXPORT uint32_t DisplayAllInformation(void)
{
    if (GetMyDeviceList()->DeviceHead == nullptr) {
        inv_report(8, kNoHba);
        return 8;
    }
    if (bXmlOutPut != 0)
        XML_EmitAllInfo(nullptr, 1);
    else
        AllInfo(nullptr);
    return 0;
}

static uint32_t all_info_of(CoreDevice *dev)
{
    if (bXmlOutPut != 0) {
        XML_EmitAllInfo(dev, 1);
        return 0;
    }
    DisplayVersion();
    ShowHostInfo();
    DisplayZastrelDevices();
    AllInfoForThisOneDevice(dev);
    return 0;
}

ZC_EXPORT uint32_t DisplayAllInformationByDevWWPN(const uint8_t *wwpn)
{
    CoreDevice *dev = wwpn != nullptr ? FindDeviceInDeviceListByDeviceWWPN(wwpn) : nullptr;
    if (dev == nullptr)
        return inv_no_such_wwpn(wwpn);
    return all_info_of(dev);
}

ZC_EXPORT uint32_t DisplayAllInformationByDevNum(uint32_t instance)
{
    CoreDevice *dev = FindDeviceInDeviceListByDeviceNumber(instance);
    if (dev == nullptr)
        return inv_no_such_instance(instance);
    return all_info_of(dev);
}

ZC_EXPORT void AllInfoForThisFCoEDevice(CoreDevice *dev)
{
    time_t start = fcm::now();
    time_and_date(start);
    section("\nFCoE General Information\n");
    DisplayCorvoGeneralInfo(dev);
    section("\nFCoE Parameters Settings\n");
    DisplayCorvoParameters(dev, 0);
    DisplayCorvoParameters(dev, 1);
    section("\nFCoE Network Interface Stats\n");
    GetCorvoStatisticsNSL(dev, 0);
    GetCorvoStatisticsNSL(dev, 1);
    section("\nFCoE Log\n");
    DisplayCorvoLogDataPerLogID(dev, 8);
    DisplayCorvoLogDataPerLogID(dev, 9);
    inv_print("Finish in %d second(s)...", (int32_t)(fcm::now() - start));
}
