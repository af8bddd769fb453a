// Fabric and switch queries against a small fabric played at the CT
// pass-through: its configuration server and name server answer the
// requests the core builds.
#include <map>

#include "adapters_util.h"
#include "sd_fake.h"

namespace {

// One fabric element as the configuration server reports it. The tests tell switches apart by the
// last byte of the name.
struct Switch {
    uint8_t name[8];
    int domain; // -1: the domain query fails
};

// How the element list is answered. The two not-supported forms affect command 0x0101 alone, so
// the older 0x0100 can still succeed; Fail hits both commands.
enum class Giel { Accept, RejectNotSupported, StatusNotSupported, Fail };

struct Fabric {
    std::vector<Switch> elements;
    Giel giel = Giel::Accept;
    bool old_giel_fails = false;
    std::vector<uint16_t> commands; // in the order they arrived
    bool fport_accept = true;
    uint8_t fport[8] = {0x20, 0x05, 0x00, 0x0a, 0xf5, 0xc1, 0x00, 0xee};
    SDStatus fport_status = 0;
    uint8_t asked_port_id[3] = {0};

    // Writes the few header bytes the core needs and leaves the rest of the buffer alone. The code
    // is big-endian in bytes 8 and 9: 0x8002 accepts, 0x8001 rejects, with the reason in byte 13.
    static void reply(uint8_t *resp, uint16_t code, uint8_t reason = 0)
    {
        resp[0] = 1;
        resp[8] = (uint8_t)(code >> 8);
        resp[9] = (uint8_t)code;
        resp[13] = reason;
    }

    // Plays both servers, told apart by bytes 4 and 5 of the request. The returned status says
    // whether the exchange took place; a reject is still status 0 and shows only in the reply
    // header.
    SDStatus answer(const uint8_t *req, uint32_t len, uint8_t *resp, uint32_t room)
    {
        EXPECT_EQ(1, req[0]);
        uint16_t cmd = (uint16_t)(req[8] << 8 | req[9]);
        commands.push_back(cmd);
        if (req[4] == 0xFA && req[5] == 0x01 && (cmd == 0x0101 || cmd == 0x0100)) {
            EXPECT_EQ(16u, len);
            // Room for the 16-byte header, the count word and 255 entries of 12 bytes: 20 + 12 *
            // 255 = 3080.
            EXPECT_EQ(3088u, room);
            if (cmd == 0x0101 && giel == Giel::RejectNotSupported) {
                reply(resp, 0x8001, 0x0B);
                return 0;
            }
            if (cmd == 0x0101 && giel == Giel::StatusNotSupported)
                return SD_ERR_NOT_SUPPORTED;
            if (giel == Giel::Fail || (cmd == 0x0100 && old_giel_fails))
                return SD_ERR_UNKNOWN;
            reply(resp, 0x8002);
            // The low byte of a big-endian count, so up to 255 elements can be played. Entries
            // start at byte 20 and are 12 bytes apart, the second at 32, with the name in the
            // first 8.
            resp[19] = (uint8_t)elements.size();
            for (size_t i = 0; i < elements.size(); i++)
                memcpy(resp + 20 + 12 * i, elements[i].name, 8);
            return 0;
        }
        if (req[4] == 0xFA && req[5] == 0x01 && cmd == 0x0112) {
            // The 16-byte header followed by the 8-byte switch name that is looked up below.
            EXPECT_EQ(24u, len);
            EXPECT_EQ(20u, room);
            for (const Switch &s : elements)
                if (memcmp(s.name, req + 16, 8) == 0) {
                    if (s.domain < 0)
                        return SD_ERR_UNKNOWN;
                    reply(resp, 0x8002);
                    resp[17] = (uint8_t)s.domain;
                    return 0;
                }
            reply(resp, 0x8001, 0x09);
            return 0;
        }
        if (req[4] == 0xFC && req[5] == 0x02 && cmd == 0x011C) {
            // The header, one zero byte and the three bytes of the port ID, which are kept so that
            // a test can compare them with the port's own.
            EXPECT_EQ(20u, len);
            EXPECT_EQ(80u, room);
            EXPECT_EQ(0, req[16]);
            memcpy(asked_port_id, req + 17, 3);
            // Checked before the reject, so a test that has already turned fport_accept off gets
            // the failure status as soon as it sets one.
            if (fport_status != 0)
                return fport_status;
            if (!fport_accept) {
                reply(resp, 0x8001, 0x09);
                return 0;
            }
            reply(resp, 0x8002);
            memcpy(resp + 16, fport, 8);
            return 0;
        }
        // A request the core is not expected to build fails the test instead of passing as an
        // ordinary error.
        ADD_FAILURE() << "unexpected CT request " << std::hex << cmd;
        return SD_ERR_UNKNOWN;
    }
};

Switch sw(uint8_t last, int domain)
{
    Switch s = {{0x10, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x00, last}, domain};
    return s;
}

class FabricTest : public AdapterListTest {
  protected:
    Fabric fabric;
    CoreDevice *port = nullptr;
    void SetUp() override
    {
        // The handler holds a pointer to this fixture, so TearDown has to remove it with
        // sd_fake_reset before the object goes away.
        sd_fake().ct = [this](const uint8_t *req, uint32_t len, uint8_t *resp, uint32_t room) {
            return fabric.answer(req, len, resp, room);
        };
        port = make_device(1);
        port->DevicePortProperty.PortId[0] = 0x0B; // domain 11
        port->DevicePortProperty.PortId[1] = 0x02;
        port->DevicePortProperty.PortId[2] = 0x00;
    }
    void TearDown() override
    {
        sd_fake_reset();
        // This port is never added to the device list, so the fixture frees it itself.
        CoreFree(port);
        AdapterListTest::TearDown();
    }
    uint32_t principal(uint8_t *out)
    {
        uint32_t st;
        capture([&] { st = CoreGetPrincipalFabricWWN(port, out, 8); });
        return st;
    }
};

} // namespace

TEST_F(FabricTest, PrincipalIsTheLowestDomain)
{
    // The winner, domain 3, is neither first in the list nor the lowest name: 0x10 sorts before
    // 0x20 but has domain 9.
    fabric.elements = {sw(0x30, 5), sw(0x10, 9), sw(0x20, 3), sw(0x40, 11)};
    uint8_t name[8] = {0};
    EXPECT_EQ(0u, principal(name));
    EXPECT_EQ(0x20, name[7]);
    EXPECT_EQ(0x0101, fabric.commands.front());
}

TEST_F(FabricTest, EqualLowestDomainsTakeTheNameSortedFirst)
{
    // 0x80 wins over 0x90 on the shared domain 2 although it is listed later. 0x70 sorts before
    // both but is out with domain 4.
    fabric.elements = {sw(0x90, 2), sw(0x80, 2), sw(0x70, 4)};
    uint8_t name[8] = {0};
    EXPECT_EQ(0u, principal(name));
    EXPECT_EQ(0x80, name[7]);
}

TEST_F(FabricTest, NotSupportedElementListIsAskedAgainWithTheOlderCommand)
{
    for (Giel how : {Giel::RejectNotSupported, Giel::StatusNotSupported}) {
        // Without this the first two entries checked below would still be those of the previous
        // round.
        fabric.commands.clear();
        fabric.giel = how;
        fabric.elements = {sw(0x50, 7), sw(0x60, 1)};
        uint8_t name[8] = {0};
        EXPECT_EQ(0u, principal(name));
        EXPECT_EQ(0x60, name[7]);
        ASSERT_GE(fabric.commands.size(), 2u);
        EXPECT_EQ(0x0101, fabric.commands[0]);
        EXPECT_EQ(0x0100, fabric.commands[1]);
    }
    // A failing second attempt is a failure, and the name is kept.
    fabric.old_giel_fails = true;
    uint8_t name[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(0xFFFFFFFFu, principal(name));
    EXPECT_EQ(1, name[7]);
    uint32_t type;
    capture([&] { type = CoreGetDestinationAddressType(port, name); });
    // When the principal cannot be found out, the kind is 0, even for a well-formed name.
    EXPECT_EQ(0u, type);
}

TEST_F(FabricTest, OtherFailuresKeepTheirStatusAndTheName)
{
    fabric.giel = Giel::Fail;
    uint8_t name[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    // A first attempt that fails for another reason hands its status through unchanged, unlike the
    // failed second attempt above, which gives 0xFFFFFFFF.
    EXPECT_EQ(SD_ERR_UNKNOWN, principal(name));
    EXPECT_EQ(7, name[0]);
    EXPECT_EQ(1u, fabric.commands.size()) << "no second attempt";
    EXPECT_EQ(0xFFFFFFFFu, CoreGetPrincipalFabricWWN(nullptr, name, 8));
}

TEST_F(FabricTest, ElementsWhoseDomainCannotBeReadTakeNoPart)
{
    // The unreadable switch must be left out, not counted with a default: as domain 0 or -1 it
    // would beat 4 and 0x10 would be chosen.
    fabric.elements = {sw(0x10, -1), sw(0x20, 6), sw(0x30, 4)};
    uint8_t name[8] = {0};
    EXPECT_EQ(0u, principal(name));
    EXPECT_EQ(0x30, name[7]);
}

TEST_F(FabricTest, AttachedSwitchMatchesThePortsDomain)
{
    uint8_t name[8];
    fabric.elements = {sw(0x10, 3), sw(0x20, 11), sw(0x30, 4)};
    capture([&] { EXPECT_EQ(0u, CoreGetAttachedSwitchFabricWWN(port, name, 8)); });
    EXPECT_EQ(0x20, name[7]);

    fabric.elements = {sw(0x10, 3)};
    // Filled with a pattern to tell a cleared output from an untouched one: no switch with domain
    // 11 gives 0 and a zeroed name.
    memset(name, 0xAB, sizeof(name));
    capture([&] { EXPECT_EQ(0u, CoreGetAttachedSwitchFabricWWN(port, name, 8)); });
    EXPECT_EQ(std::vector<uint8_t>(8, 0), std::vector<uint8_t>(name, name + 8));

    fabric.elements.clear(); // an empty fabric leaves the output alone
    memset(name, 0xAB, sizeof(name));
    capture([&] { EXPECT_EQ(0u, CoreGetAttachedSwitchFabricWWN(port, name, 8)); });
    EXPECT_EQ(0xAB, name[0]);
}

TEST_F(FabricTest, DestinationKind)
{
    fabric.elements = {sw(0x10, 3), sw(0x20, 11)};
    // Only the name is passed on, so the domain given here plays no part.
    Switch s = sw(0x20, 0);
    uint8_t target[8] = {0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0, 1};
    capture([&] {
        // 0x20 is not the principal, which is 0x10 with domain 3, yet it counts as a switch. With
        // the list emptied below, the same name is answered like a plain target.
        EXPECT_EQ(3u, CoreGetDestinationAddressType(port, s.name));
        EXPECT_EQ(2u, CoreGetDestinationAddressType(port, target));
        EXPECT_EQ(0u, CoreGetDestinationAddressType(nullptr, target));
    });
    fabric.elements.clear();
    capture([&] { EXPECT_EQ(2u, CoreGetDestinationAddressType(port, s.name)); });
}

TEST_F(FabricTest, AdjacentFabricPort)
{
    uint8_t name[8] = {0};
    capture([&] { EXPECT_EQ(0u, CoreGetAdjacentFabricWWN(port, name, 8)); });
    EXPECT_EQ(0, memcmp(name, fabric.fport, 8));
    EXPECT_EQ(0, memcmp(fabric.asked_port_id, port->DevicePortProperty.PortId, 3));

    fabric.fport_accept = false; // a reject went through: 0, output kept
    memset(name, 0x11, sizeof(name));
    capture([&] { EXPECT_EQ(0u, CoreGetAdjacentFabricWWN(port, name, 8)); });
    EXPECT_EQ(0x11, name[0]);

    fabric.fport_status = SD_ERR_UNKNOWN;
    // A status from the pass-through becomes 0xFFFFFFFF here whatever its value, while the reject
    // just above still counts as success.
    capture([&] { EXPECT_EQ(0xFFFFFFFFu, CoreGetAdjacentFabricWWN(port, name, 8)); });
    EXPECT_EQ(0xFFFFFFFFu, CoreGetAdjacentFabricWWN(nullptr, name, 8));
}

TEST_F(FabricTest, RefreshStoresBothNamesPerDevice)
{
    fabric.elements = {sw(0x30, 5), sw(0x20, 2)};
    CoreDevice *a = make_device(1), *b = make_device(2);
    AddDeviceToDeviceList(a);
    AddDeviceToDeviceList(b);
    capture([&] { EXPECT_EQ(0u, CoreUpdateFabricWWN()); });
    for (CoreDevice *d : {a, b}) {
        EXPECT_EQ(0x20, d->DevicePortProperty.PrincipalFabricWWPN[7]);
        EXPECT_EQ(0, memcmp(d->DevicePortProperty.AdjacentFabricWWN, fabric.fport, 8));
    }

    // Failing queries leave the stored names as they were.
    fabric.giel = Giel::Fail;
    // Both queries have to fail now, so that each of the two stored names is put to the test.
    fabric.fport_status = SD_ERR_UNKNOWN;
    uint32_t st;
    capture([&] { st = CoreUpdateFabricWWN(); });
    EXPECT_EQ(0xFFFFFFFFu, st);
    EXPECT_EQ(0x20, a->DevicePortProperty.PrincipalFabricWWPN[7]);
    EXPECT_EQ(0, memcmp(a->DevicePortProperty.AdjacentFabricWWN, fabric.fport, 8));
}

TEST_F(FabricTest, WithoutThePassThroughEveryQueryFails)
{
    sd_fake_reset(); // the access library answers for itself
    uint8_t name[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    capture([&] {
        // Checked just for failure, because this query may pass on the access library's own
        // status; the adjacent one has a fixed failure value.
        EXPECT_NE(0u, CoreGetPrincipalFabricWWN(port, name, 8));
        EXPECT_EQ(0xFFFFFFFFu, CoreGetAdjacentFabricWWN(port, name, 8));
    });
    EXPECT_EQ(9, name[0]);
}
