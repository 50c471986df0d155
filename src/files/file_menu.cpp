/*
 * Draws the file menu, waits for a key, then saves the caller's capture or loads another in its
 * place. Both paths ask for a name, leave the work to saveCapture or loadCapture, and turn a
 * failure into a message that stays until a key is pressed. The caller's settings and capture
 * change only after a load that succeeded, and Esc at the name prompt leaves the menu with nothing
 * done.
 */
#include "files/file_menu.h"

#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "files/capture_formats.h"
#include "files/data_file_storage.h"
#include "platform/console/console.h"
#include "platform/console/key_help.h"

namespace zap {

namespace {

constexpr const char* CANNOT_OPEN_MESSAGE = "CAN NOT OPEN FILE - PRESS ANY KEY";
constexpr const char* CANNOT_WRITE_MESSAGE = "CAN NOT WRITE FILE - PRESS ANY KEY";
constexpr const char* CANNOT_READ_MESSAGE = "CAN NOT READ FILE - PRESS ANY KEY";
constexpr const char* TOO_LARGE_MESSAGE = "CAPTURE TOO LARGE FOR A DATA FILE - SAVE IT AS NAME.sr - PRESS ANY KEY";

const char* refusalMessage(DataFileProblem problem) {
    switch (problem) {
        case DataFileProblem::TooShort: return "FILE TOO SHORT - PRESS ANY KEY";
        case DataFileProblem::BadClockSelect: return "BAD CLOCK CODE IN FILE - PRESS ANY KEY";
        case DataFileProblem::BadFirstIndex:
        case DataFileProblem::BadLastIndex: return "BAD SAMPLE INDEX IN FILE - PRESS ANY KEY";
        case DataFileProblem::BadClockRate: return "BAD CLOCK RATE IN FILE - PRESS ANY KEY";
        // None is no refusal; it leaves the switch and gets the general read message, so there is
        // a text to show for it too.
        case DataFileProblem::None: break;
    }
    return CANNOT_READ_MESSAGE;
}

void showFailure(const char* message) {
    // The message is passed as an argument, not as the format: a reason can quote what the user
    // typed, and a '%' in it would be taken for a conversion.
    printFormatted("%s", message);
    getChar();
}

// The name typed at the prompt; nothing when Esc left it.
std::optional<std::string> readFileName() {
    printFormatted("\t\t\tenter file name : ");
    std::array<char, WORD_BUFFER_SIZE> name{};
    if (!readLineWord(name, "FILE NAME")) return std::nullopt;
    return name.data();
}

// The reason in capitals, as the screens' messages are, and printable.
std::string shownReason(const std::string& reason) {
    std::string shown;
    for (const char c : reason) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte >= 0x20 && byte < 0x7F ? static_cast<char>(std::toupper(byte)) : '?';
    }
    return shown;
}

void saveDataFile(const CaptureSettings& settings, const Capture& capture, const ChannelNames& names) {
    const std::optional<std::string> name = readFileName();
    if (!name) return;
    const SaveOutcome outcome = saveCapture(*name, settings, capture, names);
    switch (outcome.status) {
        case SaveStatus::Saved: return;
        case SaveStatus::CannotCreate: showFailure(CANNOT_OPEN_MESSAGE); return;
        case SaveStatus::CannotWrite: showFailure(CANNOT_WRITE_MESSAGE); return;
        case SaveStatus::DoesNotFit: showFailure(TOO_LARGE_MESSAGE); return;
        case SaveStatus::Failed: break;
    }
    // Only Failed gets here, with the reason in words from the writer. The joined string is a
    // temporary that lives until showFailure returns, so the pointer holds through the wait for a
    // key.
    showFailure(("CAN NOT SAVE FILE: " + shownReason(outcome.problem) + " - PRESS ANY KEY").c_str());
}

void loadDataFile(CaptureSettings& settings, Capture& capture) {
    const std::optional<std::string> name = readFileName();
    if (!name) return;
    const FileRequest request = parseFileRequest(*name);
    // A deep capture takes a moment; a data file is read at once.
    if (std::string_view(formatForReading(request).id) != "zap") {
        printFormatted("LOADING...");
        // Shown now, because loadCapture does not return until the whole file has been read.
        presentConsole();
    }
    LoadedCapture loaded = loadCapture(request);
    if (loaded.ok) {
        // Not each format carries settings; without them the caller keeps the ones it had, and
        // only the capture is replaced.
        if (loaded.settings) settings = *loaded.settings;
        capture = std::move(loaded.capture);
        return;
    }
    // With a data file's own result at hand, its status picks the fixed message; other failures go
    // on to the general one with the reason.
    if (loaded.dataFile) {
        switch (loaded.dataFile->status) {
            case DataFileReadStatus::Loaded: return;
            case DataFileReadStatus::CannotOpen: showFailure(CANNOT_OPEN_MESSAGE); return;
            case DataFileReadStatus::CannotRead: showFailure(CANNOT_READ_MESSAGE); return;
            case DataFileReadStatus::Refused: showFailure(refusalMessage(loaded.dataFile->problem)); return;
        }
    }
    printFormatted("\n");
    showFailure(("CAN NOT LOAD FILE: " + shownReason(loaded.problem) + " - PRESS ANY KEY").c_str());
}

}  // namespace

void fileMenu(CaptureSettings& settings, Capture& capture, const ChannelNames& names) {
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER FILE MENU\n");
    printFormatted("\n\t\t\tF1  - SAVE DATA FILE\n");
    printFormatted("\t\t\tF2  - LOAD DATA FILE\n\n");
    printFormatted("\t\t\tF10 - CANCEL\n\n");
    for (;;) {
        // The result is used without a test because the last row of FILE_MENU_KEYS matches any
        // key. An unlisted key therefore cancels.
        switch (findKeyBinding(FILE_MENU_KEYS, readKey())->action) {
            case FileMenuKey::Save: saveDataFile(settings, capture, names); return;
            case FileMenuKey::Load: loadDataFile(settings, capture); return;
            case FileMenuKey::Cancel: return;
            case FileMenuKey::Help: {
                const std::vector<HelpLine> lines = keyHelpOf(FILE_MENU_KEYS);
                showKeyHelp("FILE MENU", lines);
                // This leaves only the switch: after the help the loop reads the next key, where
                // the other cases return.
                break;
            }
        }
    }
}

}  // namespace zap
