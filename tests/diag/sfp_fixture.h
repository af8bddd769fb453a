// The fixture SFP block and RDP accept of the decoder tests, and their
// expected texts (written afresh with FCM_WRITE_EXPECTED=1).
#pragma once

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> fixture_bytes(const std::string &name)
{
    std::ifstream f(std::string(FCM_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string expected_text(const std::string &name, const std::string &got)
{
    std::string path = std::string(FCM_FIXTURES) + "/" + name;
    if (getenv("FCM_WRITE_EXPECTED") != nullptr) {
        std::ofstream(path, std::ios::binary) << got;
        return got;
    }
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
