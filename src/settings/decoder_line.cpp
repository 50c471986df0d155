#include "settings/decoder_line.h"

#include <algorithm>
#include <cstring>

#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/console/line_editor.h"
#include "platform/console/screen_text.h"

namespace zap {

namespace {

constexpr int LIST_TOP_ROW = 3;
constexpr int COLUMN_WIDTH = 40;
constexpr int PER_PAGE = DECODER_LIST_ROWS * DECODER_LIST_COLUMNS;
constexpr int SCREEN_WIDTH = 80;

void clearRow(int row) {
    moveCursor(1, row);
    printFormatted("%*s", SCREEN_WIDTH - 1, "");
}

void showMessage(const std::string& message) {
    clearRow(DECODER_MESSAGE_ROW);
    moveCursor(1, DECODER_MESSAGE_ROW);
    printFormatted("%.79s", message.c_str());
}

class DecoderLineScreen {
public:
    DecoderLineScreen(const std::vector<DecoderInfo>& installed, const std::string& current)
        : current_(current), editor_(static_cast<int>(std::strlen(DECODER_LINE_PROMPT)) + 1, DECODER_LINE_ROW,
                                     SCREEN_WIDTH - 1 - std::strlen(DECODER_LINE_PROMPT)) {
        for (const DecoderInfo& info : installed)
            if (info.takesLogic()) logic_.push_back(&info);
        pages_ = std::max(1, static_cast<int>((logic_.size() + PER_PAGE - 1) / PER_PAGE));
        for (const DecoderInfo* info : logic_) idWidth_ = std::max(idWidth_, static_cast<int>(info->id.size()));
        idWidth_ = std::min(idWidth_, COLUMN_WIDTH - 10);
    }

    void draw() const {
        clearScreen();
        printFormatted("ZAP LOGIC ANALYZER - PROTOCOL DECODERS   page %d of %d (PgUp/PgDn)", page_ + 1, pages_);
        for (int k = 0; k < PER_PAGE; ++k) {
            const std::size_t n = static_cast<std::size_t>(page_ * PER_PAGE + k);
            if (n >= logic_.size()) break;
            moveCursor(1 + (k / DECODER_LIST_ROWS) * COLUMN_WIDTH, LIST_TOP_ROW + k % DECODER_LIST_ROWS);
            printFormatted("%-*.*s %.*s", idWidth_, idWidth_, logic_[n]->id.c_str(), COLUMN_WIDTH - 2 - idWidth_,
                           singleByteText(logic_[n]->name).c_str());
        }
        moveCursor(1, DECODER_LINE_ROW - 1);
        printFormatted("current:  %.69s", current_.empty() ? "none" : current_.c_str());
        moveCursor(1, 24);
        printFormatted("ID:NAME=VALUE:...  NAME a channel (=0..4) or option  , more  > stacked");
        moveCursor(1, 25);
        printFormatted("Enter applies - an empty line removes all - Esc keeps the current one");
        moveCursor(1, DECODER_LINE_ROW);
        printFormatted("%s", DECODER_LINE_PROMPT);
        editor_.show();
    }

    // False when the screen is done.
    bool handle(KeyWord key, const std::function<DecoderLineAnswer(const std::string&)>& apply) {
        switch (editor_.handle(key)) {
            case LineEditor::Outcome::Editing: return true;
            case LineEditor::Outcome::Escaped: return false;
            case LineEditor::Outcome::Entered: {
                const DecoderLineAnswer answer = apply(editor_.text());
                if (answer.accepted && answer.message.empty()) return false;
                showMessage(answer.accepted ? answer.message + " - PRESS ANY KEY" : answer.message);
                if (answer.accepted) {
                    waitForAnyKey();
                    return false;
                }
                editor_.placeCursor();
                return true;
            }
            case LineEditor::Outcome::Help: {
                const std::vector<HelpLine> lines = editor_.helpLines();
                showKeyHelp("PROTOCOL DECODERS", lines);
                return true;
            }
            case LineEditor::Outcome::NotMine: break;
        }
        const int scanCode = scanCodeOf(key);
        if (scanCode == scanCodeOf(KEY_PGUP) && page_ > 0) --page_;
        else if (scanCode == scanCodeOf(KEY_PGDN) && page_ + 1 < pages_) ++page_;
        else return true;
        draw();
        return true;
    }

private:
    std::string current_;
    std::vector<const DecoderInfo*> logic_;
    int page_ = 0;
    int pages_ = 1;
    int idWidth_ = 0;
    LineEditor editor_;
};

}  // namespace

void editDecoderLine(const std::vector<DecoderInfo>& installed, const std::string& current,
                     const std::function<DecoderLineAnswer(const std::string&)>& apply) {
    DecoderLineScreen screen(installed, current);
    screen.draw();
    while (screen.handle(readKey(), apply)) {
    }
}

void showDecodersNotInstalled() {
    clearScreen();
    moveCursor(1, 12);
    printFormatted("%s", DECODERS_NOT_INSTALLED_TEXT);
    waitForAnyKey();
}

void showDecoderMessage(const std::string& message) {
    clearScreen();
    moveCursor(1, 12);
    printFormatted("%.158s\n\nPRESS ANY KEY", message.c_str());
    waitForAnyKey();
}

}  // namespace zap
