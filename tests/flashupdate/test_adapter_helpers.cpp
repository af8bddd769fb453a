// The adapter helpers around a flash update: the port an adapter is
// flashed through, the other ports' BIOS update, the PCI identity
// comparison, secured-flash detection, the multi-boot version of image
// files and the CRB init version.
#include "flashupdate/fenok_update.h"
#include "fu_fixture.h"
#include "ilt_builder.h"

namespace {

CoreDevice pci(uint16_t bus, uint8_t device, uint8_t function)
{
    CoreDevice d;
    memset(&d, 0, sizeof d);
    d.DeviceChipProperty.PciBus = bus;
    d.DeviceChipProperty.PciDevFn = (uint16_t)(device << 3 | function);
    return d;
}

} // namespace

TEST(AdapterHelpers, SamePciDevice)
{
    struct Case {
        CoreDevice candidate, dev;
        uint32_t want;
    };
    const Case cases[] = {
        {pci(0x41, 3, 0), pci(0x41, 3, 1), 0},
        {pci(0x41, 3, 1), pci(0x41, 3, 1), 0},
        {pci(0x41, 3, 2), pci(0x41, 3, 1), 0xFFFFFFFFu},
        {pci(0x41, 4, 0), pci(0x41, 3, 1), 0xFFFFFFFFu},
        {pci(0x42, 3, 0), pci(0x41, 3, 1), 0xFFFFFFFFu},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsReallyTheSameDevice(&c.candidate, &c.dev), c.want);
    CoreDevice d = pci(0x5A, 0x1F, 7);
    uint8_t bus = 0, dev = 0, fn = 0;
    GetPCIBusDevFuncNumbers(&d, &bus, &dev, &fn);
    EXPECT_EQ(bus, 0x5A);
    EXPECT_EQ(dev, 0x1F);
    EXPECT_EQ(fn, 7);
}

TEST_F(FlashUpdateTest, PortToFlashThroughAndOtherPorts)
{
    CoreDevice *k8 = open_dev(K8);
    CoreDevice *p1 = open_dev(K24);
    CoreDevice *p2 = open_dev(K24_P2);
    EXPECT_EQ(FindNLXDeviceToUpdateFlash(nullptr), nullptr);
    EXPECT_EQ(FindNLXDeviceToUpdateFlash(p1), p1);
    EXPECT_EQ(FindNLXDeviceToUpdateFlash(p2), p2); // the even port keeps itself
    EXPECT_EQ(FindNLXDeviceToUpdateFlash(k8), k8);

    std::string file = write_file("bios.bin", Bytes(512, 0));
    EXPECT_EQ(UpdateFlashtoAdapterOtherPorts(nullptr, file.c_str()), 8u);
    EXPECT_EQ(UpdateFlashtoAdapterOtherPorts(k8, nullptr), 1u);
    EXPECT_EQ(UpdateFlashtoAdapterOtherPorts(k8, file.c_str()), 16u); // a single-port adapter
    EXPECT_EQ(UpdateFlashtoAdapterOtherPorts(p1, file.c_str()), 0u);  // newer chips: nothing done
    EXPECT_TRUE(flash_journal("FU0001").empty());
}

TEST_F(FlashUpdateTest, SecuredFlashNeedsThePrimaryImageStatusRegion)
{
    EXPECT_EQ(isSecuredFlashUpdateSupported(nullptr), 0u);
    EXPECT_EQ(isSecuredFlashUpdateSupported(open_dev(K24)), 0u); // chip kind below 25
    EXPECT_EQ(isSecuredFlashUpdateSupported(open_dev(K25)), 0u); // no region 0x95 listed
}

TEST_F(FlashUpdateTest, MultiBootVersionOfImageFiles)
{
    // Without a layout table and without the firmware header at 0xBFFC0.
    std::string plain = write_file("plain.bin", Bytes(0x100000, 0x5A));
    Bytes with_header(0x100000, 0);
    memcpy(&with_header[0xBFFC0], "ZMBV", 4);
    with_header[0xBFFC4] = 11;
    with_header[0xBFFC5] = 2;
    with_header[0xBFFC6] = 33;
    std::string fw = write_file("fw.bin", with_header);
    std::string short_file = write_file("short.bin", Bytes(0xBFFC8, 0));
    Image img;
    img.version = 4;
    std::string table4 = write_file("ilt4.bin", img.build());
    img.version = 3;
    std::string table3 = write_file("ilt3.bin", img.build());
    std::string missing = dir_ + "/missing.bin";

    struct Case {
        const std::string *path;
        uint32_t firmware_rc, image_rc;
        std::array<uint8_t, 3> mbi;     // from the image reader
        std::array<uint8_t, 4> ffv;     // bytes 116..119
    };
    const Case cases[] = {
        {&plain, 1201, 0, {0, 0, 0}, {0, 0, 0, 0}},
        {&short_file, 1201, 0, {0, 0, 0}, {0, 0, 0, 0}},
        {&fw, 0, 0, {11, 2, 33}, {0, 0, 0, 0}},
        {&table4, 1201, 0, {1, 2, 3}, {21, 22, 24, 23}},
        {&table3, 1201, 0, {1, 2, 3}, {0, 0, 0, 0}},
        {&missing, 1, 1, {0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(*c.path);
        CnaImageVersions v;
        memset(&v, 0xEE, sizeof v);
        EXPECT_EQ(getMBImageVersionInFirmwareFromFile(c.path->c_str(), &v), c.firmware_rc);
        memset(&v, 0xEE, sizeof v);
        EXPECT_EQ(getImageVersionInFromFile(c.path->c_str(), &v), c.image_rc);
        if (c.image_rc == 0) {
            EXPECT_EQ(0, memcmp(v.NewMbi, c.mbi.data(), 3));
            EXPECT_EQ(0, memcmp(v.NewFfv, c.ffv.data(), 4));
        }
    }
    EXPECT_EQ(getImageVersionInFromFile(plain.c_str(), nullptr), 135u);

    char text[16];
    EXPECT_EQ(RetrieveFirmwareMBImageVersionFromFile(fw.c_str(), text, sizeof text), 0u);
    EXPECT_STREQ(text, "11.02.33");
    EXPECT_EQ(RetrieveFirmwareMBImageVersionFromFile(fw.c_str(), text, 0), 135u);
    EXPECT_EQ(RetrieveFirmwareMBImageVersionFromFile(fw.c_str(), nullptr, 16), 135u);

    EXPECT_EQ(DisplayMBImageVersionFromFile(nullptr), 0u);
    EXPECT_EQ(DisplayMBImageVersionFromFile(fw.c_str()), 0u);
    EXPECT_TRUE(printed_line("11.02.33"));
    EXPECT_EQ(DisplayMBImageVersionFromFile(plain.c_str()), 1201u);
    EXPECT_TRUE(printed_line("Unable to read multiboot version from image file " + plain));
}

TEST_F(FlashUpdateTest, CrbInitVersionOfAnAdapter)
{
    CnaImageVersions v;
    memset(&v, 0, sizeof v);
    EXPECT_EQ(getCRBInitVersionFromAdapter(nullptr, &v), 8u);
    EXPECT_EQ(getCRBInitVersionFromAdapter(open_dev(K8), &v), 8u);  // chip kind 16 and below
    CoreDevice *k24 = open_dev(K24);
    EXPECT_EQ(getCRBInitVersionFromAdapter(k24, &v), 8u); // no region 0x70
    char text[16];
    EXPECT_EQ(RetrieveCRBInitVersionFromAdapter(nullptr, text, sizeof text), 0u);
    EXPECT_EQ(RetrieveCRBInitVersionFromAdapter(k24, nullptr, 16), 135u);
    EXPECT_EQ(DisplayCRBInitVersionFromAdapter(k24), 8u);
    EXPECT_TRUE(printed_line("Unable to read CRBInit version of HBA " + std::to_string(k24->DeviceInstance) +
                             " (ZF1602-FU)"));
    CoreDevice *k25 = open_dev(K25);
    EXPECT_EQ(DisplayCRBInitVersionFromAdapter(k25), 0u);
    EXPECT_TRUE(printed_line("Command not supported  with HBA " + std::to_string(k25->DeviceInstance) +
                             " (ZF3202-FU)"));
}
