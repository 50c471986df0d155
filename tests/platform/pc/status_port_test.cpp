/*
 * Exercises how a parallel port's status address becomes an input: a search of the kernel's
 * parport tree, an attempt to open and claim the device, and the simulator when either step yields
 * nothing. The fixture builds both trees under a temporary directory, so cases can be staged
 * without hardware. Some tests pass that tree in directly, while others install it process-wide
 * and go through the calls that describe and read the current input. The last tests cover the menu
 * texts and a scripted list of bytes that replaces the port. Process-wide choices have to be
 * undone before the next test.
 */
#include "platform/pc/status_port.h"
#include "support/scripted_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace zap {
namespace {

// A fake /proc/sys/dev/parport and /dev under a temporary directory.
class ParportTreeTest : public ::testing::Test {
protected:
    // Creates only the device directory. The proc root stays absent until addParport makes it,
    // which lets a test begin with no parport tree at all.
    ParportTreeTest() {
        tree.procRoot = (dir.path() / "proc").string();
        tree.deviceRoot = (dir.path() / "dev").string();
        std::filesystem::create_directories(tree.deviceRoot);
    }
    // The tree and the input source are process-wide, so both are put back here, where it happens
    // even after a failed assertion. Otherwise later tests would read this fixture's directories.
    ~ParportTreeTest() override {
        useParportTree("/proc/sys/dev/parport", "/dev");
        useRealPorts();
    }
    // baseAddr is the raw text of the file, in decimal as the kernel writes it: the base address,
    // then a tab and a second address.
    void addParport(int number, const std::string& baseAddr) {
        const auto folder = std::filesystem::path(tree.procRoot) / ("parport" + std::to_string(number));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "base-addr") << baseAddr;
    }
    // Makes a regular file, not a device node. Opening it can therefore succeed when permissions
    // allow, but claiming it as a port cannot.
    void addDevice(int number, std::filesystem::perms perms) {
        const auto path = std::filesystem::path(tree.deviceRoot) / ("parport" + std::to_string(number));
        std::ofstream(path) << "";
        std::filesystem::permissions(path, perms);
    }

    testing::TempDir dir;
    ParportTree tree;
};

// The files hold decimal and the cases hex: 888 is 0x378, 632 is 0x278 and 956 is 0x3BC. The match
// is exact, so 0x3BD finds nothing although it is one above a listed base. A second field of -1
// does not spoil the entry.
TEST_F(ParportTreeTest, StatusAddressMapsToTheParportBelowIt) {
    addParport(0, "888\t1912\n");
    addParport(1, "632\t1656\n");
    addParport(2, "956\t-1\n");
    struct Case {
        std::uint16_t base;
        std::optional<int> parport;
    };
    for (const Case& c : {Case{0x378, 0}, Case{0x278, 1}, Case{0x3BC, 2}, Case{0x3BD, std::nullopt}, Case{0, std::nullopt}}) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(findParport(tree.procRoot, c.base), c.parport);
    }
}

// Covers a missing root, then text that is no number, an empty file, a folder without base-addr
// and a folder name without a number. None of them may stop the search: parport7, added last, is
// still found, and its single number is enough.
TEST_F(ParportTreeTest, NoTreeOrUnreadableEntriesMeanNoPort) {
    EXPECT_EQ(findParport(tree.procRoot, 0x378), std::nullopt);
    addParport(0, "not a number\n");
    addParport(1, "");
    std::filesystem::create_directories(std::filesystem::path(tree.procRoot) / "parport2");
    std::filesystem::create_directories(std::filesystem::path(tree.procRoot) / "parportX");
    EXPECT_EQ(findParport(tree.procRoot, 0x378), std::nullopt);
    addParport(7, "888\n");
    EXPECT_EQ(findParport(tree.procRoot, 0x378), 7);
}

// The only port listed is at 632 (0x278), which is not LPT1's, so no device is tried and the
// result carries no descriptor.
TEST_F(ParportTreeTest, NoParportAtTheAddressFallsBackToTheSimulator) {
    addParport(0, "632\t1656\n");
    const InputResolution input = resolveStatusPort(tree, LPT1_STATUS_ADDRESS);
    EXPECT_EQ(input.source, InputSource::simulatorNoPort);
    EXPECT_EQ(input.fd, -1);
}

TEST_F(ParportTreeTest, DeviceThatCannotBeOpenedOrClaimedFallsBackAndSaysWhy) {
    addParport(0, "888\t1912\n");
    // Missing node, then one that cannot be opened (or, for root, opened
    // but not claimed: a plain file has no PPCLAIM).
    InputResolution input = resolveStatusPort(tree, LPT1_STATUS_ADDRESS);
    // No device file exists yet, so the open fails with ENOENT. The path tried is kept with the
    // error because the menu text names it.
    EXPECT_EQ(input.source, InputSource::simulatorAfterFailure);
    EXPECT_EQ(input.error, ENOENT);
    EXPECT_EQ(input.devicePath, tree.deviceRoot + "/parport0");

    addDevice(0, std::filesystem::perms::none);
    input = resolveStatusPort(tree, LPT1_STATUS_ADDRESS);
    EXPECT_EQ(input.source, InputSource::simulatorAfterFailure);
    // An ordinary user is stopped by the permissions (EACCES). Root passes them and fails at the
    // claim instead (ENOTTY), so either error is right, depending on who runs the test.
    EXPECT_TRUE(input.error == EACCES || input.error == ENOTTY) << std::strerror(input.error);
    EXPECT_EQ(input.fd, -1);
}

TEST_F(ParportTreeTest, FailedPortReadsTheSimulatorAndTheMenuLineTellsWhy) {
    addParport(0, "888\t1912\n");
    addDevice(0, std::filesystem::perms::none);
    useParportTree(tree.procRoot, tree.deviceRoot);
    const std::string text = describeInput(LPT1_STATUS_ADDRESS);
    // Only the start of the text is compared, since the reason after it depends on whether the
    // open or the claim failed.
    EXPECT_EQ(text.rfind("input: simulator - ", 0), 0u) << text;
    // Bits 0-2 of the simulator's status byte always read 1.
    EXPECT_EQ(readStatusPort(LPT1_STATUS_ADDRESS) & 0x07, 0x07);
    // The tree has no port for LPT2, so this is the "no port" text and not the failure text.
    EXPECT_EQ(describeInput(LPT2_STATUS_ADDRESS), "input: signal simulator (no LPT2 port)");
}

TEST(InputDescriptionTest, TextsForEachKindOfInput) {
    struct Case {
        InputResolution input;
        std::uint16_t address;
        const char* text;
    };
    // The fields are source, device path, error and descriptor. A default InputResolution reads as
    // "no port". An address that is neither LPT1 nor LPT2 is shown in hex, as 3BDh. The descriptor
    // 3 is just a number here, as nothing is opened.
    const Case cases[] = {
        {{InputSource::parport, "/dev/parport0", 0, 3}, LPT1_STATUS_ADDRESS, "input: LPT1 /dev/parport0"},
        {{InputSource::parport, "/dev/parport1", 0, 3}, LPT2_STATUS_ADDRESS, "input: LPT2 /dev/parport1"},
        {{}, LPT1_STATUS_ADDRESS, "input: signal simulator (no LPT1 port)"},
        {{}, 0x3BD, "input: signal simulator (no port at 3BDh)"},
        {{InputSource::simulatorAfterFailure, "/dev/parport0", EACCES, -1}, LPT1_STATUS_ADDRESS,
         "input: simulator - /dev/parport0: permission denied"},
        {{InputSource::simulatorAfterFailure, "/dev/parport1", EBUSY, -1}, LPT2_STATUS_ADDRESS,
         "input: simulator - /dev/parport1: busy"},
        {{InputSource::simulatorAfterFailure, "/dev/parport0", ENOENT, -1}, LPT1_STATUS_ADDRESS,
         "input: simulator - /dev/parport0: no device node"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatInputDescription(c.input, c.address), c.text);
    }
}

TEST(ScriptedPortTest, ReadsFollowTheListAndTheLastByteRepeats) {
    const std::array<std::uint8_t, 3> bytes{0x10, 0x20, 0x30};
    useScriptedPort(bytes);
    EXPECT_EQ(describeInput(LPT1_STATUS_ADDRESS), "input: scripted port");
    // Five reads of a three-byte list: the fourth and fifth repeat 0x30. They use LPT2's address
    // and a later read uses LPT1's, yet both are served from the same list.
    for (const std::uint8_t expected : std::initializer_list<std::uint8_t>{0x10, 0x20, 0x30, 0x30, 0x30}) EXPECT_EQ(readStatusPort(LPT2_STATUS_ADDRESS), expected);
    EXPECT_EQ(scriptedPortReads(), 5u);
    // Installing the list again starts it from its first byte, although the previous run had gone
    // past the end.
    useScriptedPort(bytes);
    EXPECT_EQ(readStatusPort(LPT1_STATUS_ADDRESS), 0x10);
    useRealPorts();
    EXPECT_NE(describeInput(LPT1_STATUS_ADDRESS), "input: scripted port");
}

}  // namespace
}  // namespace zap
