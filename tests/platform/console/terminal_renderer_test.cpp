/*
 * Runs the bytes that TerminalRenderer::render produces through a small terminal emulator and
 * compares the resulting grid and cursor with the TextScreen they came from. The fixture's
 * present() does one such round. Renderer and emulator both carry state from frame to frame, so
 * the bytes of a frame have to be applied to the same terminal, in order, before the next frame is
 * rendered; otherwise later differences would be drawn over a grid the terminal never had. Picture
 * frames go through a fake presenter that records how it was called.
 */
#include "platform/console/terminal_renderer.h"

#include <gtest/gtest.h>

#include "platform/console/utf8_sequence.h"

#include <random>
#include <string>
#include <vector>

namespace zap {
namespace {

// A terminal that knows only what the renderer may send; anything else is a
// test failure. Writing past the last column wraps and scrolls as a real
// terminal would, so a frame that relies on luck shows up as a wrong grid.
class MiniTerminal {
public:
    MiniTerminal() { clear(); }

    // applySequence returns the index of the last byte it used, so the loop's own increment lands
    // on the byte after the sequence.
    void apply(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\033') {
                i = applySequence(bytes, i);
                continue;
            }
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x80) {
                // Only whole printable UTF-8 characters, one cell each.
                const std::size_t length = utf8SequenceLength(u);
                // Near the end of the output substr gives fewer bytes than asked for, so a
                // character cut off there fails to decode and is reported.
                const std::string character = bytes.substr(i, length);
                const auto decoded = decodeUtf8(character);
                // The bound of 0xA0 also rejects C1 controls that are well-formed UTF-8: C2 9B
                // decodes to 0x9B. After a failure only this one byte is skipped, so continuation
                // bytes behind it are looked at on their own.
                if (length < 2 || !decoded || *decoded < 0xA0) {
                    ADD_FAILURE() << "raw byte " << int(u) << " sent";
                    continue;
                }
                put(character);
                i += length - 1;
                continue;
            }
            // Newline and carriage return count as failures too, so the renderer has to reach
            // every row with cursor sequences.
            if (u < 0x20 || u == 0x7F) {
                ADD_FAILURE() << "raw byte " << int(u) << " sent";
                continue;
            }
            put(std::string(1, c));
        }
    }

    // Takes a row counted from 1 and drops trailing blanks; a row of blanks gives an empty string.
    std::string rowText(int row) const {
        std::string s;
        for (const std::string& cell : cells_[static_cast<std::size_t>(row - 1)]) s += cell;
        const auto end = s.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : s.substr(0, end + 1);
    }
    std::string text() const {
        std::string all;
        for (int r = 1; r <= ROWS; ++r) {
            if (r > 1) all += '\n';
            all += rowText(r);
        }
        return all;
    }
    int column() const { return column_; }
    int row() const { return row_; }
    bool cursorVisible() const { return cursorVisible_; }
    int clears() const { return clears_; }

private:
    static constexpr int COLUMNS = 80;
    static constexpr int ROWS = 25;

    // Leaves the cursor and a pending wrap alone, as erasing the display does on a real terminal,
    // so the renderer cannot count on a clear to bring the cursor home.
    void clear() {
        cells_.assign(ROWS, std::vector<std::string>(COLUMNS, " "));
        ++clears_;
    }

    // The wrap is delayed: a character in column 80 leaves the cursor there and only sets
    // wrapPending_. The next character then moves to column 1 of the next row, or scrolls when the
    // row is 25. Filling the bottom right corner is therefore harmless, but one more character
    // without a cursor move loses the top row.
    void put(const std::string& c) {
        if (wrapPending_) {
            wrapPending_ = false;
            column_ = 1;
            if (row_ == ROWS) {
                cells_.erase(cells_.begin());
                cells_.push_back(std::vector<std::string>(COLUMNS, " "));
            } else {
                ++row_;
            }
        }
        cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = c;
        if (column_ == COLUMNS) wrapPending_ = true;
        else ++column_;
    }

    // Handles one escape sequence beginning at start and returns the index of its last byte.
    // Cursor position, full erase, attribute reset and cursor show or hide are accepted; the reset
    // changes nothing because cells hold no attributes.
    std::size_t applySequence(const std::string& bytes, std::size_t start) {
        if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
            ADD_FAILURE() << "not a CSI sequence";
            return start;
        }
        std::size_t i = start + 2;
        std::string params;
        while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';' || bytes[i] == '?')) params += bytes[i++];
        if (i >= bytes.size()) {
            ADD_FAILURE() << "sequence cut off";
            return i;
        }
        const char final = bytes[i];
        if (final == 'H') {
            // Parameters left out count as 1, so ESC [ H goes to the top left. The row comes
            // first: "10;3" means row 10, column 3.
            int row = 1, column = 1;
            if (!params.empty()) std::sscanf(params.c_str(), "%d;%d", &row, &column);
            row_ = row;
            column_ = column;
            // An explicit move cancels the delayed wrap; without this the character after the move
            // would land one row too low.
            wrapPending_ = false;
        } else if (final == 'J' && params == "2") {
            clear();
        } else if (final == 'm' && (params.empty() || params == "0")) {
        } else if ((final == 'l' || final == 'h') && params == "?25") {
            cursorVisible_ = final == 'h';
        } else {
            ADD_FAILURE() << "unexpected sequence ESC [ " << params << final;
        }
        return i;
    }

    std::vector<std::vector<std::string>> cells_;
    int column_ = 1;
    int row_ = 1;
    bool wrapPending_ = false;
    bool cursorVisible_ = true;
    // Starts at -1 because the constructor's own clear() counts one, which leaves clears() at 0
    // until the renderer sends an erase.
    int clears_ = -1;
};

// Returns no picture bytes, so whatever reaches the terminal in a picture frame comes from the
// renderer itself.
class FakePresenter : public PicturePresenter {
public:
    std::string terminalFrame(const PictureCaps& caps, bool repaintAll) override {
        lastCaps = caps;
        repaints.push_back(repaintAll);
        return "";
    }
    std::vector<bool> repaints;
    PictureCaps lastCaps;
};

class TerminalRendererTest : public ::testing::Test {
protected:
    // Renders the model and checks that the terminal now shows exactly it.
    std::string present() {
        // A null presenter asks for the text grid rather than a picture.
        const std::string bytes = renderer.render(screen, nullptr, caps);
        terminal.apply(bytes);
        EXPECT_EQ(terminal.text(), screen.text());
        EXPECT_EQ(terminal.column(), screen.cursorColumn());
        EXPECT_EQ(terminal.row(), screen.cursorRow());
        EXPECT_TRUE(terminal.cursorVisible());
        return bytes;
    }

    TextScreen screen;
    TerminalRenderer renderer;
    MiniTerminal terminal;
    // The size matches the emulator's 80 by 25 grid; the last flag is sixel support.
    PictureCaps caps{80, 25, false};
};

TEST_F(TerminalRendererTest, FirstFrameClearsAndDrawsTheMenuLayout) {
    screen.write("\n\t\t\tZAP LOGIC ANALYZER Rev 1.0\n\n");
    const std::string bytes = present();
    EXPECT_EQ(terminal.clears(), 1);
    // The newline leads to row 2 and three tabs of eight columns give the 24 blanks.
    EXPECT_EQ(terminal.rowText(2), std::string(24, ' ') + "ZAP LOGIC ANALYZER Rev 1.0");
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
}

TEST_F(TerminalRendererTest, SendsOnlyWhatChanged) {
    screen.write("hello world");
    present();
    // These bytes need not be applied to the terminal, since the frame is expected to be empty.
    EXPECT_EQ(renderer.render(screen, nullptr, caps), "") << "nothing changed, nothing sent";

    screen.moveCursor(7, 1);
    screen.write('W');
    const std::string bytes = present();
    EXPECT_EQ(terminal.clears(), 1) << "no second clear for one cell";
    // One changed cell costs a few cursor moves and one character; a repainted row would contain
    // "hello" again.
    EXPECT_LT(bytes.size(), 30u) << bytes;
    EXPECT_EQ(bytes.find("hello"), std::string::npos);

    screen.moveCursor(3, 10);
    // moveCursor takes the column first, the sequence takes the row first, so (3, 10) becomes
    // 10;3.
    EXPECT_EQ(present(), "\033[10;3H") << "a cursor move alone is one sequence";
}

TEST_F(TerminalRendererTest, FullBottomRowAndCornerNeverScroll) {
    for (int r = 1; r <= 25; ++r) {
        screen.moveCursor(1, r);
        for (int c = 1; c <= 80; ++c) screen.write(static_cast<char>('A' + (r + c) % 26));
    }
    present();
    // The last cell of row 24 and the first of row 25 follow each other in reading order, so this
    // pair exercises the step across a row end beside a full bottom row.
    screen.moveCursor(80, 24);
    screen.write('#');
    screen.moveCursor(1, 25);
    screen.write('#');
    present();
}

TEST_F(TerminalRendererTest, RandomEditsKeepTheTerminalEqualToTheModel) {
    // The fixed seed lets a failing run be repeated.
    std::mt19937 random(1234);
    for (int frame = 0; frame < 200; ++frame) {
        const int edits = static_cast<int>(random() % 40);
        for (int e = 0; e < edits; ++e) {
            // Out of ten kinds, one clears, one breaks the line, one moves the cursor and seven
            // write a printable character from blank to tilde. A frame may also have no edits and
            // must still match.
            const int kind = static_cast<int>(random() % 10);
            if (kind == 0) screen.clear();
            else if (kind == 1) screen.write('\n');
            else if (kind == 2) screen.moveCursor(static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1);
            else screen.write(static_cast<char>(' ' + random() % 95));
        }
        present();
    }
}

TEST_F(TerminalRendererTest, UnsafeCellBytesAreShownAsSafeCharacters) {
    screen.write("a");
    screen.write(static_cast<char>(0x9B));  // would be a C1 control sequence introducer
    screen.write(static_cast<char>(0xFF));
    screen.write("b");
    // present() would not do here: the model keeps the raw bytes while the terminal shows question
    // marks, so the two texts differ on purpose.
    const std::string bytes = renderer.render(screen, nullptr, caps);
    for (char c : bytes) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
    terminal.apply(bytes);
    EXPECT_EQ(terminal.rowText(1), "a??b");
}

TEST_F(TerminalRendererTest, CharactersBeyondAsciiTakeOneCellOrShowAsQuestionMarks) {
    struct Case {
        const char* name;
        std::string bytes;
        // What the terminal has to show for the cell. Wide characters would cover two columns and
        // combining ones none, either of which would shift the 'b' behind them, so they appear as
        // a question mark.
        std::string shown;
    };
    const Case cases[] = {
        {"Latin letter", "\xc3\xa9", "\xc3\xa9"},
        {"Cyrillic letter", "\xd0\x96", "\xd0\x96"},
        {"euro sign", "\xe2\x82\xac", "\xe2\x82\xac"},
        {"wide CJK character", "\xe6\x97\xa5", "?"},
        {"wide emoji", "\xf0\x9f\x98\x80", "?"},
        {"combining accent", "\xcc\x81", "?"},
        {"C1 control as UTF-8", "\xc2\x9b", "?"},
        {"overlong slash", "\xc0\xaf", "?"},
        {"surrogate", "\xed\xa0\x80", "?"},
        {"cut-off sequence", "\xe2\x82", "?"},
    };
    for (const Case& c : cases) {
        TextScreen text;
        TerminalRenderer fresh;
        MiniTerminal shown;
        text.write('a');
        text.writeCharacter(c.bytes);
        text.write('b');
        EXPECT_EQ(text.rowText(1), "a" + c.bytes + "b") << c.name;
        // Three cells are filled whatever the number of bytes, which puts the cursor in column 4.
        EXPECT_EQ(text.cursorColumn(), 4) << c.name;
        shown.apply(fresh.render(text, nullptr, caps));
        EXPECT_EQ(shown.rowText(1), "a" + c.shown + "b") << c.name;
        EXPECT_EQ(shown.column(), 4) << c.name;
        // Unchanged, it is not sent again; overwritten, it goes.
        EXPECT_EQ(fresh.render(text, nullptr, caps), "") << c.name;
        text.moveCursor(2, 1);
        text.write('x');
        shown.apply(fresh.render(text, nullptr, caps));
        EXPECT_EQ(shown.rowText(1), "axb") << c.name;
    }
}

TEST_F(TerminalRendererTest, InvalidateRepaintsEverything) {
    screen.write("kept");
    present();
    renderer.invalidate();
    present();
    // The second clear comes from the invalidated frame, although no cell had changed.
    EXPECT_EQ(terminal.clears(), 2);
    EXPECT_EQ(terminal.rowText(1), "kept");
}

TEST_F(TerminalRendererTest, PictureReplacesTheGridThenTheGridComesBackWhole) {
    screen.write("menu");
    present();
    FakePresenter picture;
    caps = {160, 50, true};
    terminal.apply(renderer.render(screen, &picture, caps));
    terminal.apply(renderer.render(screen, &picture, caps));
    // Only the first picture frame after the text grid asks for a full repaint.
    ASSERT_EQ(picture.repaints, (std::vector<bool>{true, false}));
    EXPECT_EQ(picture.lastCaps.columns, 160);
    EXPECT_TRUE(picture.lastCaps.sixel);
    EXPECT_EQ(terminal.rowText(1), "") << "the picture's frame starts from a cleared screen";
    EXPECT_FALSE(terminal.cursorVisible());

    renderer.invalidate();
    terminal.apply(renderer.render(screen, &picture, caps));
    EXPECT_EQ(picture.repaints.back(), true) << "after a resize the picture is sent whole";

    present();
    EXPECT_EQ(terminal.rowText(1), "menu");
    // One clear each for the first text frame, the switch to the picture, the invalidated picture
    // and the return to text.
    EXPECT_EQ(terminal.clears(), 4);
}

}  // namespace
}  // namespace zap
