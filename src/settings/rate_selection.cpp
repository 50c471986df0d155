/*
 * Shows the rates a streaming device offers as a scrolling list and stores the one taken in the
 * choice. The cursor is an index into that list, and the rows in view are worked out from it on
 * each pass, so no scroll position is kept. The choice is written on Enter alone.
 */
#include "settings/rate_selection.h"

#include <algorithm>
#include <vector>

#include "model/input_state_file.h"
#include "platform/console/console.h"
#include "platform/console/key_help.h"

namespace zap {

namespace {
constexpr int FIRST_ROW = 4;
// The rows in view, and also the step of PgUp and PgDn.
constexpr int ROWS = 18;
}  // namespace

bool selectStreamRate(InputChoice& choice) {
    const std::vector<std::uint64_t>& rates = choice.offer.rates;
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER CLOCK SELECTION\n");
    // Must come before the loop, which reads rates at the cursor and so needs at least one.
    if (rates.empty()) {
        printFormatted("\nTHE DEVICE LISTS NO RATES: SET ONE ON THE INPUT SCREEN (I) - PRESS ANY KEY\n");
        getChar();
        return false;
    }
    // A rate that is not in the list, such as one typed on the settings screen, leaves the cursor
    // on the first.
    int cursor = 0;
    for (std::size_t k = 0; k < rates.size(); ++k)
        if (rates[k] == choice.rateHz) cursor = static_cast<int>(k);
    const int count = static_cast<int>(rates.size());
    for (;;) {
        // Keeps the cursor near the middle except at the ends: of 40 rates with the cursor at 20,
        // top is 11; near the end it stops at 22, so the last page is full. A list shorter than
        // the page stays at 0.
        const int top = std::clamp(cursor - ROWS / 2, 0, std::max(0, count - ROWS));
        // The screen is not cleared between passes, so each row is written over, with blanks after
        // the rate or in place of one.
        for (int row = 0; row < ROWS; ++row) {
            moveCursor(1, FIRST_ROW + row);
            const int k = top + row;
            if (k < count)
                printFormatted("\t\t\t%c %-16s%30s", k == cursor ? '>' : ' ', rateText(rates[static_cast<std::size_t>(k)]).c_str(), "");
            else
                printFormatted("%79s", "");
        }
        moveCursor(1, 24);
        printFormatted("UP/DOWN CHOOSE - ENTER TAKES - ESC LEAVES THE RATE AS IT WAS");
        moveCursor(27, FIRST_ROW + cursor - top);
        const KeyBinding<RateKey>* entry = findKeyBinding(RATE_KEYS, readKey());
        if (entry == nullptr) continue;
        switch (entry->action) {
            case RateKey::Leave: return false;
            case RateKey::Take: {
                // Compared before the write below, which would make the two equal.
                const bool changed = choice.rateHz != rates[static_cast<std::size_t>(cursor)];
                choice.rateHz = rates[static_cast<std::size_t>(cursor)];
                return changed;
            }
            case RateKey::Up: cursor = std::max(0, cursor - 1); break;
            case RateKey::Down: cursor = std::min(count - 1, cursor + 1); break;
            case RateKey::PageUp: cursor = std::max(0, cursor - ROWS); break;
            case RateKey::PageDown: cursor = std::min(count - 1, cursor + ROWS); break;
            case RateKey::Help: {
                const std::vector<HelpLine> lines = keyHelpOf(RATE_KEYS);
                showKeyHelp("CLOCK SELECTION", lines);
                break;
            }
        }
    }
}

}  // namespace zap
