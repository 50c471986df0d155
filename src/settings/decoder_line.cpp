/*
 * Runs the screen on which the line of protocol decoders is edited. editDecoderLine draws a
 * DecoderLineScreen once, then feeds it keys until handle returns false. The line editor gets each
 * key first, and the screen's own table gets what the editor declines. Enter hands the text to the
 * caller's apply, whose answer decides whether the screen closes. Above the line stand either
 * pages of decoders or the details of the one at the cursor, which decoderIdAt finds in the
 * editor's text.
 */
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
constexpr int SCREEN_WIDTH = 80;
constexpr int FULL_ROWS = 25;

// A screen of 24 rows moves the rows from the current setting down one up.
int rowsUp() { return FULL_ROWS - screenRows(); }
int lineRow() { return DECODER_LINE_ROW - rowsUp(); }
int messageRow() { return DECODER_MESSAGE_ROW - rowsUp(); }
// The list's top row stays where it is, so on 24 rows the list gets one row shorter and perPage
// drops by one for each column.
int listRows() { return DECODER_LIST_ROWS - rowsUp(); }
int perPage() { return listRows() * DECODER_LIST_COLUMNS; }

void clearRow(int row) {
    moveCursor(1, row);
    // Stops one short of the width, because a character in the last column can push the cursor on
    // to the next row.
    printFormatted("%*s", SCREEN_WIDTH - 1, "");
}

void showMessage(const std::string& message) {
    clearRow(messageRow());
    moveCursor(1, messageRow());
    printFormatted("%.79s", message.c_str());
}

std::string joinedIds(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) text += (text.empty() ? "" : " ") + id;
    return text;
}

// "format=hex (ascii dec hex oct bin)": the default, then the values allowed.
std::string optionLine(const DecoderOptionInfo& option) {
    // Marks a missing default, so the line does not end in a bare equals sign.
    std::string line = "  " + option.id + "=" + (option.defaultValue.empty() ? "(none)" : option.defaultValue);
    if (!option.allowedValues.empty()) line += "  one of: " + joinedIds(option.allowedValues);
    else if (option.kind == OptionKind::Integer) line += "  a whole number";
    else if (option.kind == OptionKind::Real) line += "  a number";
    return line;
}

// Keeps a reference to the installed decoders and pointers into that vector, so the vector must
// outlive the screen and must not change while it runs.
class DecoderLineScreen {
public:
    DecoderLineScreen(const std::vector<DecoderInfo>& installed, const std::string& current,
                      const std::vector<std::string>* history)
        : installed_(installed), current_(current),
          editor_(static_cast<int>(std::strlen(DECODER_LINE_PROMPT)) + 1, DECODER_LINE_ROW,
                  SCREEN_WIDTH - 1 - std::strlen(DECODER_LINE_PROMPT), LineEditor::HelpKey::Always) {
        for (const DecoderInfo& info : installed)
            if (info.takesLogic()) logic_.push_back(&info);
        for (const DecoderInfo* info : logic_) idWidth_ = std::max(idWidth_, static_cast<int>(info->id.size()));
        // Caps the id column at 30 of 40 characters. Then drawList still has 40 - 2 - 30 = 8 for
        // the name, with a space between the two and one after.
        idWidth_ = std::min(idWidth_, COLUMN_WIDTH - 10);
        editor_.setText(current);
        editor_.setHistory(history);
    }

    void draw() {
        clearScreen();
        // The editor was built with the row for 25 rows; it has to learn the real one before it
        // shows itself.
        editor_.setRow(lineRow());
        // Rounds up: 45 decoders at 20 a page give (45 + 19) / 20 = 3 pages. With no decoders the
        // division gives 0, and the max makes it one empty page.
        pages_ = std::max(1, static_cast<int>((logic_.size() + static_cast<std::size_t>(perPage()) - 1) /
                                              static_cast<std::size_t>(perPage())));
        // Keeps the page valid if the page count went down since the last draw.
        page_ = std::min(page_, pages_ - 1);
        if (details_) drawDetails();
        else drawList();
        moveCursor(1, lineRow() - 1);
        printFormatted("current:  %.69s", current_.empty() ? "none" : current_.c_str());
        moveCursor(1, lineRow() + 2);
        printFormatted("ID:NAME=VALUE:...  NAME a channel (=0..4) or option  , more  > stacked");
        moveCursor(1, lineRow() + 3);
        printFormatted("Enter applies - an empty line removes all - Esc keeps the current one");
        moveCursor(1, lineRow());
        printFormatted("%s", DECODER_LINE_PROMPT);
        // Comes last, since the printing above has moved the screen's cursor away from the line.
        editor_.show();
    }

    // False when the screen is done.
    bool handle(KeyWord key, const std::function<DecoderLineAnswer(const std::string&)>& apply) {
        switch (editor_.handle(key)) {
            case LineEditor::Outcome::Editing:
                // The details follow the decoder the cursor is in.
                if (details_ && shownId_ != decoderIdAt(editor_.text(), editor_.cursor())) draw();
                return true;
            case LineEditor::Outcome::Escaped: return false;
            case LineEditor::Outcome::Entered: {
                const DecoderLineAnswer answer = apply(editor_.text());
                // Three ways on: accepted without a message closes at once, accepted with one
                // waits for a key and then closes, and refused shows the message and goes on with
                // the text as typed.
                if (answer.accepted && answer.message.empty()) return false;
                showMessage(answer.accepted ? answer.message + " - PRESS ANY KEY" : answer.message);
                if (answer.accepted) {
                    waitForAnyKey();
                    return false;
                }
                // showMessage left the cursor on the message row.
                editor_.placeCursor();
                return true;
            }
            case LineEditor::Outcome::Help: {
                std::vector<HelpLine> lines = editor_.helpLines();
                appendKeyHelp(lines, DECODER_SCREEN_KEYS);
                showKeyHelp("PROTOCOL DECODERS", lines);
                return true;
            }
            // Leaves the switch, so the key is looked up in the screen's own table below.
            case LineEditor::Outcome::NotMine: break;
        }
        const KeyBinding<DecoderScreenKey>* entry = findKeyBinding(DECODER_SCREEN_KEYS, key);
        if (entry == nullptr) return true;
        switch (entry->action) {
            case DecoderScreenKey::PreviousPage:
                // In the details the page keys do nothing, so the list comes back on the page it
                // was left at.
                if (details_ || page_ == 0) return true;
                --page_;
                break;
            case DecoderScreenKey::NextPage:
                if (details_ || page_ + 1 >= pages_) return true;
                ++page_;
                break;
            case DecoderScreenKey::Details: details_ = !details_; break;
        }
        draw();
        return true;
    }

private:
    void drawList() const {
        printFormatted("ZAP LOGIC ANALYZER - PROTOCOL DECODERS   page %d of %d (PgUp/PgDn)", page_ + 1, pages_);
        for (int k = 0; k < perPage(); ++k) {
            const std::size_t n = static_cast<std::size_t>(page_ * perPage() + k);
            if (n >= logic_.size()) break;
            // Fills a column downwards before starting the next: with 10 list rows, k = 13 lands
            // in the second column, at character 41, on the fourth row of the list.
            moveCursor(1 + (k / listRows()) * COLUMN_WIDTH, LIST_TOP_ROW + k % listRows());
            // The id is both padded and cut to idWidth_, so the names line up even after a longer
            // id.
            printFormatted("%-*.*s %.*s", idWidth_, idWidth_, logic_[n]->id.c_str(), COLUMN_WIDTH - 2 - idWidth_,
                           singleByteText(logic_[n]->name).c_str());
        }
    }

    void drawDetails() {
        // Remembered so that handle can compare it after each edit and redraw only when the cursor
        // is in another decoder or the id itself has changed.
        shownId_ = decoderIdAt(editor_.text(), editor_.cursor());
        printFormatted("ZAP LOGIC ANALYZER - PROTOCOL DECODERS   Tab: the list");
        // Searches the installed decoders and not logic_, so one that takes no logic, and is
        // missing from the list, still has its details shown.
        const auto info = std::find_if(installed_.begin(), installed_.end(), [&](const DecoderInfo& i) { return i.id == shownId_; });
        moveCursor(1, LIST_TOP_ROW);
        if (info == installed_.end()) {
            printFormatted("%.79s", shownId_.empty() ? "The cursor is in no decoder's id: type one (uart, spi, ...) and Tab"
                                                     : ("No decoder is called " + singleByteText(shownId_)).c_str());
            return;
        }
        const int lastRow = LIST_TOP_ROW + listRows() - 1;
        int row = LIST_TOP_ROW;
        const auto line = [&](const std::string& text) {
            // Text beyond the last row is dropped, which keeps long details off the current
            // setting and the line below.
            if (row > lastRow) return;
            moveCursor(1, row++);
            printFormatted("%.79s", singleByteText(text).c_str());
        };
        line(info->id + " - " + info->name);
        line("channels, required: " + (info->channels.empty() ? std::string("none") : joinedIds(info->channels)));
        line("channels, optional: " + (info->optionalChannels.empty() ? std::string("none") : joinedIds(info->optionalChannels)));
        line("  a channel is a number (0..4), ch0..ch4, or its configured name");
        if (info->options.empty()) {
            line("options: none");
            return;
        }
        line("options, with their defaults:");
        const int room = lastRow - row + 1;
        const int count = static_cast<int>(info->options.size());
        for (int k = 0; k < count && row <= lastRow; ++k) {
            // The last free row is given to the summary when not everything fits. With room 7 and
            // 10 options, k 0 to 5 are printed in full and k = 6 becomes "... and 4 more" with
            // their names. Exactly 7 options fill the room and need no summary.
            if (k == room - 1 && count > room) {
                line("  ... and " + std::to_string(count - k) + " more: " + optionNames(*info, k));
                break;
            }
            line(optionLine(info->options[static_cast<std::size_t>(k)]));
        }
    }

    static std::string optionNames(const DecoderInfo& info, int from) {
        std::vector<std::string> ids;
        for (std::size_t k = static_cast<std::size_t>(from); k < info.options.size(); ++k) ids.push_back(info.options[k].id);
        return joinedIds(ids);
    }

    const std::vector<DecoderInfo>& installed_;
    std::string current_;
    std::vector<const DecoderInfo*> logic_;
    int page_ = 0;
    int pages_ = 1;
    int idWidth_ = 0;
    bool details_ = false;
    std::string shownId_;
    LineEditor editor_;
};

}  // namespace

// In "spi:clk=0,uart:rx=1" a cursor at 12 finds the comma at 9 and the colon at 14, giving "uart".
// A cursor at 9, right before the comma, still belongs to "spi".
std::string decoderIdAt(const std::string& text, std::size_t cursor) {
    cursor = std::min(cursor, text.size());
    // The decoder's part of the text: from after the last , or > before the cursor.
    std::size_t start = 0;
    // At cursor 0, cursor - 1 would wrap round to the largest value and the search would take in
    // the whole text.
    if (cursor > 0)
        if (const std::size_t separator = text.find_last_of(",>", cursor - 1); separator != std::string::npos) start = separator + 1;
    const std::size_t end = text.find_first_of(":,>", start);
    std::string id = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // If the part is all blanks, find_first_not_of gives npos and this erases everything; the next
    // line then works on an empty string, where npos + 1 is 0.
    id.erase(0, id.find_first_not_of(' '));
    id.erase(id.find_last_not_of(' ') + 1);
    return id;
}

void editDecoderLine(const std::vector<DecoderInfo>& installed, const std::string& current,
                     const std::function<DecoderLineAnswer(const std::string&)>& apply,
                     const std::vector<std::string>* history) {
    DecoderLineScreen screen(installed, current, history);
    screen.draw();
    // The body is empty because handle does the work and tells when to stop.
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
    // Cut to 158 characters, which stay within two rows of 80.
    printFormatted("%.158s\n\nPRESS ANY KEY", message.c_str());
    waitForAnyKey();
}

}  // namespace zap
