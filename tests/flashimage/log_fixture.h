// A test that reads the library log back: the log file goes to a scratch
// root with debug lines on.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "test_util.h"
#include "zelta/zelta.h"

class LibraryLogTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override
    {
        setenv("FCM_ROOT", dir.path().c_str(), 1);
        std::filesystem::create_directories(dir.file("var/tmp"));
        InitializeLogMessageFile();
        SetCoreEnableDebugMessage(1);
    }
    void TearDown() override
    {
        SetCoreEnableDebugMessage(0);
        WEXOUnInitializeLogFile();
        unsetenv("FCM_ROOT");
    }
    std::string log() const { return read_file(dir.file("var/tmp/zelta.log")); }
    // One whole debug line of the log.
    bool logged(const std::string &line) const { return log().find("Debug: " + line + "\n") != std::string::npos; }
};
