#include "files/file_menu.h"

#include <array>
#include <optional>
#include <string>

#include "files/data_file_storage.h"
#include "platform/console/console.h"

namespace zap {

namespace {

constexpr const char* CANNOT_OPEN_MESSAGE = "CAN NOT OPEN FILE - PRESS ANY KEY";
constexpr const char* CANNOT_WRITE_MESSAGE = "CAN NOT WRITE FILE - PRESS ANY KEY";
constexpr const char* CANNOT_READ_MESSAGE = "CAN NOT READ FILE - PRESS ANY KEY";

const char* refusalMessage(DataFileProblem problem) {
    switch (problem) {
        case DataFileProblem::TooShort: return "FILE TOO SHORT - PRESS ANY KEY";
        case DataFileProblem::BadClockSelect: return "BAD CLOCK CODE IN FILE - PRESS ANY KEY";
        case DataFileProblem::BadFirstIndex:
        case DataFileProblem::BadLastIndex: return "BAD SAMPLE INDEX IN FILE - PRESS ANY KEY";
        case DataFileProblem::BadClockRate: return "BAD CLOCK RATE IN FILE - PRESS ANY KEY";
        case DataFileProblem::None: break;
    }
    return CANNOT_READ_MESSAGE;
}

void showFailure(const char* message) {
    printFormatted("%s", message);
    getChar();
}

// The name typed at the prompt; nothing when Esc left it.
std::optional<std::string> readFileName() {
    printFormatted("\t\t\tenter file name : ");
    std::array<char, WORD_BUFFER_SIZE> name{};
    if (!readLineWord(name)) return std::nullopt;
    return name.data();
}

void saveDataFile(const CaptureSettings& settings, const Capture& capture) {
    const std::optional<std::string> name = readFileName();
    if (!name) return;
    switch (writeDataFile(*name, settings, capture)) {
        case ReplaceResult::Replaced: return;
        case ReplaceResult::CannotCreate: showFailure(CANNOT_OPEN_MESSAGE); return;
        case ReplaceResult::CannotWrite: showFailure(CANNOT_WRITE_MESSAGE); return;
    }
}

void loadDataFile(CaptureSettings& settings, Capture& capture) {
    const std::optional<std::string> name = readFileName();
    if (!name) return;
    DataFileContents contents;
    const DataFileReadResult result = readDataFile(*name, contents);
    switch (result.status) {
        case DataFileReadStatus::Loaded:
            settings = contents.settings;
            capture = contents.capture;
            return;
        case DataFileReadStatus::CannotOpen: showFailure(CANNOT_OPEN_MESSAGE); return;
        case DataFileReadStatus::CannotRead: showFailure(CANNOT_READ_MESSAGE); return;
        case DataFileReadStatus::Refused: showFailure(refusalMessage(result.problem)); return;
    }
}

}  // namespace

void fileMenu(CaptureSettings& settings, Capture& capture) {
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER FILE MENU\n");
    printFormatted("\n\t\t\tF1  - SAVE DATA FILE\n");
    printFormatted("\t\t\tF2  - LOAD DATA FILE\n\n");
    printFormatted("\t\t\tF10 - CANCEL\n\n");
    switch (readKey()) {
        case KEY_F1: saveDataFile(settings, capture); break;
        case KEY_F2: loadDataFile(settings, capture); break;
        default: break;
    }
}

}  // namespace zap
