#include "platform/console/key_help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "support/scripted_console.h"

namespace zap {
namespace {

// What the help showed is gone once Esc closes it, so a help whose keys
// run out is looked at where it waits.
TEST(KeyHelpScreen, OneLineAKeyALongHelpBrokenUnderItsColumnAndTheScreenBack) {
    ScriptedConsole console;
    clearScreen();
    printFormatted("the screen under the help");
    const std::string before = textScreen().text();
    const std::vector<HelpLine> lines{
        {"F1", "save"},
        {"F2", "load a capture: a data file, .sr, VCD, CSV and the rest libsigrok reads (NAME:OPTION=VALUE)"},
    };
    console.key(KEY_ESC);
    showKeyHelp("FILE MENU", lines);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(textScreen().text(), before);

    // Looked at from a help that waits for a key that never comes.
    try {
        showKeyHelp("FILE MENU", lines);
    } catch (const ConsoleClosed&) {
    }
    EXPECT_EQ(textScreen().rowText(2), std::string(24, ' ') + "FILE MENU - KEYS");
    EXPECT_EQ(textScreen().rowText(4), "  F1               save");
    EXPECT_EQ(textScreen().rowText(5), "  F2               load a capture: a data file, .sr, VCD, CSV and the rest");
    EXPECT_EQ(textScreen().rowText(6), "                   libsigrok reads (NAME:OPTION=VALUE)");
    EXPECT_EQ(textScreen().rowText(25), "Esc closes this help");
}

TEST(KeyHelpScreen, PgUpAndPgDnPageAListLongerThanTheScreen) {
    ScriptedConsole console;
    std::vector<HelpLine> lines;
    for (int k = 0; k < 30; ++k) lines.push_back({"K" + std::to_string(k), "key " + std::to_string(k)});
    console.key(KEY_PGDN).key(KEY_PGDN);
    try {
        showKeyHelp("LONG", lines);
    } catch (const ConsoleClosed&) {
    }
    // 20 a page on 25 rows: the second page begins with the 21st key.
    EXPECT_EQ(textScreen().rowText(4), "  K20              key 20");
    EXPECT_EQ(textScreen().rowText(25), "Esc closes this help - PgUp/PgDn for the other keys (2 of 2)");
    console.key(KEY_PGDN).key(KEY_PGUP);
    try {
        showKeyHelp("LONG", lines);
    } catch (const ConsoleClosed&) {
    }
    EXPECT_EQ(textScreen().rowText(4), "  K0               key 0");
}

}  // namespace
}  // namespace zap
