#include "binding_fixture.h"

#include <algorithm>

std::vector<std::string> &printed()
{
    static std::vector<std::string> lines;
    return lines;
}

static void keep_print(const char *line) { printed().push_back(line); }

void BindingTest::SetUp()
{
    StoreTest::SetUp();
    std::filesystem::create_directories(dir_.file("var/tmp"));
    InitializeLogMessageFile();
    SetCoreEnableDebugMessage(1);
    printed().clear();
    core_set_print_sinks(keep_print, nullptr);
    adapter(0, "xovafca", 0, kAdapterPort);
    new_form(0);
    dev_ = CreateNewDevice();
    set_name(dev_->DevicePortProperty.WWPN, kAdapterPort);
    set_name(dev_->DeviceNodeProperty.WWNN, kAdapterPort + 0x100000000000000ull);
    dev_->DeviceHandle = 1;
    dev_->DeviceInstance = 0;
}

void BindingTest::TearDown()
{
    FreeTargetItemList();
    FreePersistentDeviceList();
    FreeUsedTargetIDList();
    FreeLunItemList();
    while (g_cmdtargetitemlist != nullptr) {
        TargetItem *it = g_cmdtargetitemlist;
        g_cmdtargetitemlist = it->Next;
        CoreFree(it);
    }
    RemoveAllTargetsFromTargetList(dev_);
    CoreFree(dev_);
    core_set_print_sinks(nullptr, nullptr);
    bXmlOutPut = 0;
    SetCoreEnableDebugMessage(0);
    WEXOUnInitializeLogFile();
    StoreTest::TearDown();
}

CoreTarget *BindingTest::discovered(uint64_t wwnn, uint64_t wwpn, uint32_t port_id, std::initializer_list<uint16_t> luns)
{
    CoreTarget *t = CreateNewTarget();
    set_name(t->DiscTargetProperty.WWNN, wwnn);
    set_name(t->DiscTargetProperty.WWPN, wwpn);
    PortId p = pid(port_id);
    memcpy(t->DiscTargetProperty.PortId, p.data(), 3);
    for (uint16_t id : luns) {
        CoreLun *l = CreateNewLun();
        l->LunID = id;
        AddLunToLunList(t, l);
    }
    AddTargetToTargetList(dev_, t);
    return t;
}

void BindingTest::stored(const std::string &tokens) { store("scsi-xova0-adapter-port=2100000af5c10001\\;" + tokens + "\n"); }

std::string BindingTest::target(uint32_t id, uint64_t wwnn, uint64_t wwpn, uint32_t port_id, uint32_t control)
{
    char buf[512];
    std::string k = "scsi-xova0-tgt-" + std::to_string(id) + "-di-0-";
    snprintf(buf, sizeof(buf), "%snode=%016llx\\;%sport=%016llx\\;", k.c_str(), (unsigned long long)wwnn, k.c_str(),
             (unsigned long long)wwpn);
    std::string s = buf;
    snprintf(buf, sizeof(buf), "%spid=%06x\\;%scontrol=%02x\\;", k.c_str(), port_id, k.c_str(), control);
    return s + buf;
}

bool BindingTest::printed_has(const std::string &text) const
{
    return std::find(printed().begin(), printed().end(), text) != printed().end();
}

std::map<std::string, std::string> BindingTest::files() const
{
    std::map<std::string, std::string> out;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir_.path()))
        if (e.is_regular_file() && e.path().filename() != "zelta.log")
            out[e.path().string()] = read_file(e.path().string());
    return out;
}
