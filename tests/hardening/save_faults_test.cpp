// A save that fails, however it fails, shows its message, leaves the file it
// was to replace byte for byte as it was, and leaves nothing beside it.
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>

#include "acquire/calibration.h"
#include "model/analyzer_state.h"
#include "model/configuration_file.h"
#include "files/data_file_codec.h"
#include "files/file_menu.h"
#include "platform/console/console.h"
#include "support/scripted_console.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

namespace fs = std::filesystem;

// Runs five faults against two kinds of save. For each row a child process sets the fault up
// around an old file, takes a snapshot of the folder, fills the analyzer state with other values,
// drives the save with scripted keys and compares screen and folder with what is expected. The
// result comes back as a string: empty is a pass, a text starting with skip: means the fault could
// not be set up here, other text says what went wrong. Setup has to come before the snapshot, so
// that its own files are not taken for leftovers.
enum class Fault {
    FullFilesystem,
    ReadOnlyFilesystem,
    ReadOnlyBindMount,
    NameIsADirectory,
    FileSizeLimit,
};

enum class Save { DataFile, Configuration };

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores and wants no duplicates; message is the text that must be on the screen after the
// failed save.
struct FaultCase {
    const char* name;
    Fault fault;
    Save save;
    const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* CANNOT_OPEN = "CAN NOT OPEN FILE - PRESS ANY KEY";
constexpr const char* CANNOT_WRITE = "CAN NOT WRITE FILE - PRESS ANY KEY";
constexpr const char* CANNOT_OPEN_CONFIG = "CAN NOT OPEN CONFIG FILE - PRESS ANY KEY";

// A data file save has two messages: the rows where the bytes do not fit expect the write message,
// the others the open message. A configuration save has one message for all five faults.
const FaultCase FAULT_CASES[] = {
    {"DataFileOnFullFilesystem", Fault::FullFilesystem, Save::DataFile, CANNOT_WRITE},
    {"DataFileOnReadOnlyFilesystem", Fault::ReadOnlyFilesystem, Save::DataFile, CANNOT_OPEN},
    {"DataFileInReadOnlyBindMount", Fault::ReadOnlyBindMount, Save::DataFile, CANNOT_OPEN},
    {"DataFileNamedLikeADirectory", Fault::NameIsADirectory, Save::DataFile, CANNOT_OPEN},
    {"DataFileOverTheFileSizeLimit", Fault::FileSizeLimit, Save::DataFile, CANNOT_WRITE},
    {"ConfigurationOnFullFilesystem", Fault::FullFilesystem, Save::Configuration, CANNOT_OPEN_CONFIG},
    {"ConfigurationOnReadOnlyFilesystem", Fault::ReadOnlyFilesystem, Save::Configuration, CANNOT_OPEN_CONFIG},
    {"ConfigurationInReadOnlyBindMount", Fault::ReadOnlyBindMount, Save::Configuration, CANNOT_OPEN_CONFIG},
    {"ConfigurationNamedLikeADirectory", Fault::NameIsADirectory, Save::Configuration, CANNOT_OPEN_CONFIG},
    {"ConfigurationOverTheFileSizeLimit", Fault::FileSizeLimit, Save::Configuration, CANNOT_OPEN_CONFIG},
};

constexpr const char* DATA_FILE_NAME = "CAPTURE.DAT";
constexpr const char* FILLER_NAME = "FILLER";
constexpr const char* INSIDE_NAME = "INSIDE";

std::string dataFileImage(std::uint16_t seed) {
    DataFileContents contents;
    contents.settings.clockRate = clockRateForDivisor(200);
    contents.settings.clockSelect = 5;
    contents.settings.triggerPattern = 0x0A;
    contents.settings.triggerDontCare = 0x11;
    contents.settings.triggerHoldClocks = 1;
    contents.capture.firstIndex = 3;
    contents.capture.lastIndex = 8190;
    for (std::size_t i = 0; i < static_cast<std::size_t>(RING_SIZE); ++i) contents.capture.setSample(static_cast<SampleIndex>(i), static_cast<std::uint16_t>((i * seed) & 0x1F));
    std::string image(DATA_FILE_SIZE, '\0');
    encodeDataFile(contents, std::span<std::uint8_t, DATA_FILE_SIZE>(reinterpret_cast<std::uint8_t*>(image.data()), DATA_FILE_SIZE));
    return image;
}

bool writeWhole(const fs::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Bytes still in the stdio buffer reach the file only at fclose, so its result counts too. It
    // stands first in the expression so that the file is closed even after a short write.
    return (std::fclose(f) == 0) && ok;
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes every free block, so that nothing more can be written.
bool fillFilesystem(const fs::path& filler) {
    std::FILE* f = std::fopen(filler.c_str(), "wb");
    if (f == nullptr) return false;
    // Unbuffered, so that a failed write shows at once rather than when a buffer is flushed.
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string block(4096, 'F');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    // A block that no longer fits may leave a gap smaller than 4096 bytes; single bytes use it up.
    while (std::fwrite("F", 1, 1, f) == 1) {
    }
    std::fclose(f);
    return true;
}

std::string screenText() {
    std::string screen;
    for (int r = 1; r <= 25; ++r) screen += textScreen().rowText(r) + "\n";
    return screen;
}

// Everything in folder, names and contents, directories as a marker.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        contents[name] = entry.is_directory() ? "<directory>" : readWhole(entry.path());
    }
    return contents;
}

std::string describeDifference(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    // Stays empty when nothing changed. The first pass finds new and altered names, the second
    // those that are gone; a file turned into a directory counts as changed because of its marker.
    std::string text;
    for (const auto& [name, bytes] : after) {
        const auto old = before.find(name);
        if (old == before.end()) text += "left behind " + name + " (" + std::to_string(bytes.size()) + " bytes)\n";
        else if (old->second != bytes) text += "changed " + name + "\n";
    }
    for (const auto& [name, bytes] : before)
        if (after.find(name) == after.end()) text += "removed " + name + "\n";
    return text;
}

// Sets the fault up in folder, with the old file in place; runs in the
// child, in its own mount namespace.
std::string prepare(const FaultCase& c, const fs::path& folder, const std::string& target, const std::string& oldBytes) {
    auto mountTmpfs = [&](const char* options) -> std::string {
        if (mount("zap-hardening", folder.c_str(), "tmpfs", 0, options) != 0)
            return std::string("skip: cannot mount tmpfs (") + std::strerror(errno) + ")";
        return "";
    };
    auto putOld = [&]() -> std::string {
        // Here the name to save to is a directory with a file inside, so removing or replacing the
        // directory would show in the comparison.
        if (c.fault == Fault::NameIsADirectory) {
            fs::create_directory(folder / target);
            return writeWhole(folder / target / INSIDE_NAME, oldBytes) ? "" : "cannot write the old file";
        }
        return writeWhole(folder / target, oldBytes) ? "" : "cannot write the old file";
    };
    std::string problem;
    switch (c.fault) {
        case Fault::FullFilesystem:
            // The mount comes first because it hides what the folder held, the old file next, and
            // the filler last because nothing fits after it.
            if (!(problem = mountTmpfs("size=64k")).empty() || !(problem = putOld()).empty()) return problem;
            return fillFilesystem(folder / FILLER_NAME) ? "" : "cannot fill the filesystem";
        case Fault::ReadOnlyFilesystem:
            if (!(problem = mountTmpfs("size=1m")).empty() || !(problem = putOld()).empty()) return problem;
            if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return std::string("skip: cannot remount read-only (") + std::strerror(errno) + ")";
            return "";
        case Fault::ReadOnlyBindMount:
            if (!(problem = putOld()).empty()) return problem;
            // Binding the folder onto itself gives it a mount of its own, so only that becomes
            // read-only and not the filesystem under it. It takes two calls because the kernel
            // ignores MS_RDONLY on the call that creates a bind mount.
            if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return std::string("skip: cannot bind-mount read-only (") + std::strerror(errno) + ")";
            return "";
        case Fault::NameIsADirectory:
            return putOld();
        case Fault::FileSizeLimit: {
            if (!(problem = putOld()).empty()) return problem;
            // By default SIGXFSZ would end the process; with it ignored, a write past the limit
            // fails with EFBIG instead.
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit holds for whatever the process writes to files from here on. The 7 bytes
            // of the old configuration would stop after 4, so the old file is written beforehand.
            const rlimit limit{4, 4};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "cannot limit the file size";
        }
    }
    return "unknown fault";
}

std::string saveUnderFault(const FaultCase& c, const fs::path& folder) {
    const std::string target = c.save == Save::DataFile ? DATA_FILE_NAME : CONFIG_FILE_NAME;
    const std::string oldBytes = c.save == Save::DataFile ? dataFileImage(3) : std::string("279\n-1\n");
    if (const std::string problem = prepare(c, folder, target, oldBytes); !problem.empty()) return problem;
    const auto before = folderContents(folder);

    resetAnalyzerStateForTests();
    AnalyzerState& s = analyzerState();
    // These values differ from the old data file, with clock select 7 against 5 and first index 1
    // against 3, so a save that got through would show as a change.
    s.portAddress = 0x379;
    s.timerDivisor = 200;
    s.settings.clockRate = clockRateForDivisor(200);
    s.settings.clockSelect = 7;
    s.capture.firstIndex = 1;
    s.capture.lastIndex = 8191;

    ScriptedConsole console;
    try {
        if (c.save == Save::DataFile) {
            // F1, the path closed by a carriage return, and one Enter to answer PRESS ANY KEY. A
            // save that reads more or fewer keys than these is reported as an error.
            console.key(KEY_F1).type((folder / target).string() + "\r").key(KEY_ENTER);
            fileMenu(analyzerState().settings, analyzerState().capture);
        } else {
            // writeConfiguration takes no path, so the working directory decides where its file
            // goes; changing it affects only the child.
            fs::current_path(folder);
            console.key(KEY_ENTER);
            writeConfiguration();
        }
    } catch (const ConsoleClosed&) {
        return "the save waited for more keys than one:\n" + screenText();
    }
    std::string report;
    if (console.keysLeft() != 0) report += "the key after the message was not read\n";
    const std::string screen = screenText();
    if (screen.find(c.message) == std::string::npos) report += "no \"" + std::string(c.message) + "\" on the screen:\n" + screen;
    if (screen.find("complete") != std::string::npos) report += "a failed save reported completion\n";
    report += describeDifference(before, folderContents(folder));
    return report;
}

class SaveFaultTest : public ::testing::TestWithParam<FaultCase> {
protected:
    testing::TempDir dir;
};

TEST_P(SaveFaultTest, KeepsTheOldFileAndLeavesNothingBehind) {
    const FaultCase& c = GetParam();
    const fs::path folder = dir.path() / "target";
    fs::create_directory(folder);
    // The other two faults need no mounting, so they can run where mounts are not permitted.
    const bool needsMount = c.fault == Fault::FullFilesystem || c.fault == Fault::ReadOnlyFilesystem ||
                            c.fault == Fault::ReadOnlyBindMount;
    const std::string report = testing::inChildProcess([&] { return saveUnderFault(c, folder); }, needsMount);
    if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaultTest, ::testing::ValuesIn(FAULT_CASES),
                         [](const ::testing::TestParamInfo<FaultCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zap
