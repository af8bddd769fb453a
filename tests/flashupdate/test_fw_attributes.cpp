// The online activation services: the firmware image's attribute words,
// the activation over the simulated board with its busy answers, and the
// management port of a multi-port adapter.
#include <gtest/gtest.h>

#include "online_fixture.h"

namespace {

// A firmware header with the attribute words and the device-support word.
Bytes header(uint32_t attributes, uint32_t support, uint32_t extended)
{
    Bytes b = risc(8, 1, 5, support);
    put_be32(&b[28], attributes);
    put_be32(&b[36], extended);
    return b;
}

TEST(FirmwareAttribute, StoredOnlyForTheExpectedDeviceSupport)
{
    const uint64_t kUntouched = 0x5555;
    const struct {
        const char *name;
        Bytes image;
        uint32_t expected;
        uint64_t attributes;
    } cases[] = {
        {"matching", header(0x11223344, 64, 0xA0B0C0D0), 64, 0xA0B0C0D011223344ull},
        {"other family", header(0x11223344, 128, 0xA0B0C0D0), 64, kUntouched},
        {"too short for a header", Bytes(100, 0x40), 64, kUntouched},
    };
    for (const auto &c : cases) {
        uint64_t attributes = kUntouched;
        EXPECT_EQ(GetFirmwareAttribute(c.image.data(), c.expected, &attributes, (uint32_t)c.image.size()), 0u)
            << c.name;
        EXPECT_EQ(attributes, c.attributes) << c.name;
    }
    uint64_t attributes = kUntouched;
    EXPECT_EQ(GetFirmwareAttribute(nullptr, 64, &attributes, 0), 520u);
    EXPECT_EQ(attributes, kUntouched);
}

class FirmwareFile : public OnlineTest {};

TEST_F(FirmwareFile, ReadsTheWholeFile)
{
    std::string good = write_file("fw.bin", header(1, 128, 2));
    std::string empty = write_file("empty.bin", {});
    std::string link = dir_ + "/link.bin";
    ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
    EXPECT_EQ(ReadFirmwareHeaderFile(nullptr, 128), 0u);
    EXPECT_EQ(ReadFirmwareHeaderFile(good.c_str(), 128), 0u);
    EXPECT_EQ(ReadFirmwareHeaderFile((dir_ + "/missing.bin").c_str(), 128), 1u);
    EXPECT_EQ(ReadFirmwareHeaderFile(empty.c_str(), 128), 0u);
    EXPECT_EQ(ReadFirmwareHeaderFile(link.c_str(), 128), 1u); // links are not followed
}

// The activation sends the new firmware's attributes and resets the
// firmware region of both ports; busy answers are tried again 30 times.
class Activation : public OnlineTest {
protected:
    CoreDevice *dev_ = nullptr;
    void arm(uint32_t attributes = kRunningAttributes)
    {
        dev_ = port(PORT1);
        ASSERT_EQ(SDSendFlashUpdateFWAttributes(dev_->DeviceHandle, 0, attributes, 400), 0u);
    }
    void busy(int status, int count)
    {
        desc_["faults"]["callbacks"] = json::array({{{"id", 27}, {"status", status}, {"count", count}}});
        rewrite();
    }
};

TEST_F(Activation, ActivatesBothPorts)
{
    arm();
    EXPECT_EQ(AppActivateOnlineFlashUpdate(dev_), 0u);
    EXPECT_EQ(journal(), (std::vector<std::string>{"attr", "act1", "act1"}));
    EXPECT_EQ(state()["adapters"]["FO0001"]["sent_fw_attributes"]["attributes"], kRunningAttributes);
}

TEST_F(Activation, BusyAnswersAreTriedAgain)
{
    busy(2, 2); // "Device is busy" twice
    arm();
    EXPECT_EQ(AppActivateOnlineFlashUpdate(dev_), 0u);
    EXPECT_EQ(journal(), (std::vector<std::string>{"attr", "act1!", "attr", "act1!", "attr", "act1", "act1"}));
}

TEST_F(Activation, ThirtyBusyAnswersEndTheTries)
{
    busy(2, 31);
    arm();
    EXPECT_EQ(AppActivateOnlineFlashUpdate(dev_), 0x20000067u);
    std::vector<std::string> j = journal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "act1!"), 30);
}

TEST_F(Activation, OtherAnswersReturnAtOnce)
{
    busy(3, 1); // another driver status
    arm();
    EXPECT_EQ(AppActivateOnlineFlashUpdate(dev_), 0x20000068u);
    EXPECT_EQ(journal(), (std::vector<std::string>{"attr", "act1!"}));
}

TEST_F(Activation, NewAttributesAreNotActivatedOnline)
{
    arm(0x9999); // the new firmware needs a reset
    EXPECT_EQ(AppActivateOnlineFlashUpdate(dev_), 0x20000100u);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(AppActivateOnlineFlashUpdate(nullptr), 8u);
}

class MgmtPort : public OnlineTest {};

TEST_F(MgmtPort, PortOneOfTheSameAdapter)
{
    CoreDevice *p2 = port(PORT2);
    EXPECT_EQ(GetAdapterMgmtPort(p2), nullptr); // port 1 not listed
    CoreDevice *p1 = port(PORT1);
    EXPECT_EQ(GetAdapterMgmtPort(p1), p1);
    EXPECT_EQ(GetAdapterMgmtPort(p2), p1);
    EXPECT_EQ(GetAdapterMgmtPort(nullptr), nullptr);
}

} // namespace
