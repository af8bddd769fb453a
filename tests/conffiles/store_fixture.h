// The failover fixture with a new-form store: the driver configuration
// module and the store file of one driver, and an adapter instance whose
// store is the new form.
#pragma once

#include "fo_fixture.h"
#include "module_builder.h"

class StoreTest : public FoTest {
  protected:
    // A module of the driver whose table the store writes into.
    void module(const char *driver = "xovafca", uint32_t room = 60000, const std::string &options = "")
    {
        ModuleTable t;
        t.Options = options;
        t.Name = std::string(driver) + "_conf";
        t.OptionsRoom = room;
        std::string p = module_path(dir_.path(), driver);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << module_image(t);
    }
    std::string module_text(const char *driver = "xovafca")
    {
        std::string text;
        xovapi_get_opt_vals(driver, &text);
        return text;
    }
    // The store text in the file and the module alike.
    void store(const std::string &text)
    {
        write("etc/xovafca.conf", text);
        module("xovafca", 60000, text);
    }
    // The adapter instance whose store is the new form.
    void new_form(uint32_t i)
    {
        inst_entry(i).AdapterHandle = 100 + i;
        inst_entry(i).Features |= 0x8;
        compat().InstRc = 0;
        compat().InstOut = i;
    }
};
