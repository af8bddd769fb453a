// Host and system information: the host id from the host name, the
// kernel version numbers, the OS name texts and the key lookup.
#include <sys/utsname.h>

#include "zelta_test_util.h"

void zelta_FillSystemInfo(ZeltaSystemInfo *info, const char *machine, const char *release);
uint32_t zelta_OSNameFromUname(const struct utsname *uts, char *buf, int64_t *size);

namespace {

uint32_t id_of(const char *name) { return crc32(0xFFFFFFFFu, reinterpret_cast<const uint8_t *>(name), strlen(name)); }

TEST(HostId, CrcOfTheHostName)
{
    EXPECT_EQ(0x359A672Fu, id_of("abc"));
    EXPECT_EQ(0xFFFFFFFFu, id_of(""));
    EXPECT_EQ(0xCBF43926u, crc32(0, reinterpret_cast<const uint8_t *>("123456789"), 9));
    EXPECT_EQ(0x1234u, crc32(0x1234u, nullptr, 0));
}

TEST(HostId, HostInfoCarriesTheNameReleaseAndId)
{
    ZeltaHostInfo info;
    memset(&info, 0, sizeof(info));
    info.Version = 1;
    // Before the OS layer has a name the id is that of the empty name.
    ASSERT_EQ(0u, ZELTA_GetHostInfo(&info));
    EXPECT_EQ(0xFFFFFFFFu, info.HostID);

    char z[] = "-z";
    char prog[] = "zelta_tests";
    char *argv[] = {prog, z, nullptr};
    testing::internal::CaptureStdout();
    OSSInitialize(2, argv);
    testing::internal::GetCapturedStdout();
    memset(&info, 0, sizeof(info));
    info.Version = 1;
    info.Reserved[0] = 0x5A;
    ASSERT_EQ(0u, ZELTA_GetHostInfo(&info));
    struct utsname uts;
    ASSERT_EQ(0, uname(&uts));
    EXPECT_EQ(std::string(uts.nodename).substr(0, 63), info.HostName);
    EXPECT_EQ(std::string(uts.release).substr(0, 63), info.OSVersion);
    EXPECT_EQ(id_of(info.HostName), info.HostID);
    EXPECT_EQ(1u, info.HostInfoValid);
    EXPECT_EQ(1u, info.Version);
    EXPECT_EQ(0x5A, info.Reserved[0]);
    EXPECT_EQ(ZELTA_ERR_GENERAL, ZELTA_GetHostInfo(nullptr));
}

TEST(SystemInfo, KernelNumbersAndArchitecture)
{
    struct Case {
        const char *machine, *release;
        uint16_t arch;
        uint32_t major, minor;
    } cases[] = {
        {"x86_64", "7.0.3", 1, 7, 0},       {"x86_64", "6", 1, 6, 0},
        {"i686", "5.10.0-21-amd64", 9, 5, 10}, {"x86", "4.19", 0, 4, 19},
        {"aarch64", "", 9, 0, 0},
    };
    for (const Case &c : cases) {
        ZeltaSystemInfo info;
        memset(&info, 0, sizeof(info));
        info.Architecture = 9;
        zelta_FillSystemInfo(&info, c.machine, c.release);
        EXPECT_EQ(c.arch, info.Architecture) << c.machine;
        EXPECT_EQ(3u, info.OperatingSystem);
        EXPECT_EQ(3u, info.Linux.ProductType);
        EXPECT_EQ(c.major, info.Linux.MajorVersion) << c.release;
        EXPECT_EQ(c.minor, info.Linux.MinorVersion) << c.release;
    }
    ZeltaSystemInfo live;
    memset(&live, 0, sizeof(live));
    EXPECT_EQ(0u, ZELTA_GetSystemInfo(&live));
    EXPECT_EQ(3u, live.OperatingSystem);
}

TEST(OSName, FromUname)
{
    struct utsname uts;
    memset(&uts, 0, sizeof(uts));
    strcpy(uts.nodename, "h1");
    strcpy(uts.sysname, "Linux");
    strcpy(uts.release, "5.4");
    strcpy(uts.machine, "x86_64");
    char buf[64];
    int64_t size = 20;
    EXPECT_EQ(4u, zelta_OSNameFromUname(&uts, buf, &size));
    EXPECT_EQ(21, size);
    EXPECT_EQ(0u, zelta_OSNameFromUname(&uts, buf, &size));
    EXPECT_STREQ("h1Linux5.4 x86_64", buf);
}

TEST(OSName, FromTheDistributionFile)
{
    ScratchRoot root;
    const std::string line = "Product Server 9.1 (Plow)\nsecond line\n";
    write_file(root.file("/etc/redhat-release"), line);
    struct utsname uts;
    ASSERT_EQ(0, uname(&uts));

    char buf[128];
    int64_t size = (int64_t)line.size() + 9;
    EXPECT_EQ(4u, ZELTA_GetOSName(buf, &size));
    EXPECT_EQ((int64_t)line.size() + 10, size);
    size = sizeof(buf);
    EXPECT_EQ(0u, ZELTA_GetOSName(buf, &size));
    EXPECT_EQ(std::string("Linux - Product Server 9.1  ") + uts.machine, buf);

    // The SuSE file comes first; a cut name still ends within the buffer.
    write_file(root.file("/etc/SuSE-release"), "S\n");
    size = 12;
    EXPECT_EQ(0u, LinuxGetDistributionType(buf, &size));
    EXPECT_EQ(std::string("Linux - S ") + std::string(uts.machine).substr(0, 1), buf);
}

TEST(ReadKeyValue, FindsAKeyWithoutRegardToCase)
{
    ScratchRoot root;
    const std::string path = root.file("/etc/kv.conf");
    write_file(path, "# comment = no\n\nother=1\nnoseparator\n  Key = value # note\nlast=x\n");
    char value[16] = "untouched";
    EXPECT_EQ(1u, ReadKeyValue(path.c_str(), "KEY", value, sizeof(value), '='));
    EXPECT_STREQ("value", value);
    EXPECT_EQ(1u, ReadKeyValue(path.c_str(), "key", value, 3, '='));
    EXPECT_STREQ("va", value);
    EXPECT_EQ(0u, ReadKeyValue(path.c_str(), "comment", value, sizeof(value), '='));
    EXPECT_EQ(0u, ReadKeyValue(path.c_str(), "missing", value, sizeof(value), '='));
    EXPECT_EQ(0xFFFFFFFFu, ReadKeyValue(nullptr, "k", value, sizeof(value), '='));
    EXPECT_EQ(0xFFFFFFFFu, ReadKeyValue(path.c_str(), "k", nullptr, 1, '='));
    EXPECT_EQ(0xFFFFFFFEu, ReadKeyValue(root.file("/none").c_str(), "k", value, sizeof(value), '='));
}

} // namespace
