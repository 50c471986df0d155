/*
 * Draws and runs two key-driven screens, one to pick an input and one to set up an input that
 * streams, and makes the trigger words fit the input taken. The list screen works on a copy of the
 * found entry; a streaming input's copy passes through the settings screen, while another kind has
 * its select called. Only after that succeeds are the trigger words fitted, the caller's choice
 * replaced and the state file written, in that order. Both screens redraw everything before each
 * key and keep a complaint until the next one. The settings stay plain text until Enter, when all
 * fields are checked together and taken or refused as one.
 */
#include "settings/input_selection.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "acquire/input_kinds.h"
#include "model/capture.h"
#include "model/input_state_file.h"
#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/console/screen_text.h"

namespace zap {

namespace {

constexpr int LIST_ROW = 4;
constexpr int LIST_ROWS = 16;
constexpr int MESSAGE_ROW = 22;
constexpr int HELP_ROW = 24;

// A text from outside, escaped and cut to fit.
std::string fitted(const std::string& text, std::size_t room) {
    // Escaping comes before measuring, because it can change the length. A text over the limit
    // ends up exactly room characters long: for 28, 25 of its own and three dots. The room must be
    // at least 3, or the subtraction wraps round.
    std::string line = singleByteText(text);
    if (line.size() > room) line = line.substr(0, room - 3) + "...";
    return line;
}

void clearRow(int row) {
    moveCursor(1, row);
    printFormatted("%79s", "");
    // Printing the blanks moved the cursor, so it goes back for the text that follows.
    moveCursor(1, row);
}

void showMessage(const std::string& text) {
    clearRow(MESSAGE_ROW);
    printFormatted("%s", fitted(text, 79).c_str());
}

// One row of the list, with the number counted from 1. Description and state are cut to 28 and 38
// characters so that the columns stay in line, and snprintf keeps the whole within the buffer.
std::string listLine(const FoundInput& input, int number) {
    char text[160];
    const std::string state = input.demo ? "libsigrok's demo: made-up signals" : input.state;
    std::snprintf(text, sizeof text, "%2d  %-28s %2zu ch  %s", number, fitted(input.choice.description, 28).c_str(),
                  input.choice.offer.channelNames.size(), fitted(state, 38).c_str());
    return text;
}

// Shows the part of found that starts at index top; the caller keeps cursor inside that part, as
// the last move relies on it.
void drawList(const std::vector<FoundInput>& found, const std::vector<std::string>& problems, int cursor, int top) {
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER INPUT SELECTION\n");
    for (int row = 0; row < LIST_ROWS && top + row < static_cast<int>(found.size()); ++row) {
        moveCursor(1, LIST_ROW + row);
        const int index = top + row;
        printFormatted("%c %s", index == cursor ? '>' : ' ', listLine(found[static_cast<std::size_t>(index)], index + 1).c_str());
    }
    // The problems start after one blank row: with three inputs on rows 4 to 6 the first problem
    // is on row 8.
    int row = LIST_ROW + std::min(LIST_ROWS, static_cast<int>(found.size())) + 1;
    for (const std::string& problem : problems) {
        moveCursor(1, row++);
        printFormatted("%s", fitted(problem, 79).c_str());
    }
    moveCursor(1, HELP_ROW);
    printFormatted("UP, DOWN OR 1-9 CHOOSE - ENTER TAKES - ESC LEAVES THE INPUT AS IT WAS");
    // Done last, so that the screen's cursor waits on the chosen row and not after the help text.
    moveCursor(1, LIST_ROW + cursor - top);
}

// Rows of the settings screen.
enum Field { RATE, DEPTH, PRETRIGGER, NAMES, DEVICE, FIELD_COUNT };
// A field's row is this plus its Field value, so the enum's order is also the order on the screen.
constexpr int FIELD_ROW = 8;
// The marker, a space, the label padded to 12 and another space fill 15 columns, so values start
// at the 16th. A longer label would need this changed too.
constexpr int VALUE_COLUMN = 16;

// The values as typed, indexed by Field. They may be invalid at any moment; takeFields alone turns
// them into settings.
struct StreamFields {
    std::array<std::string, FIELD_COUNT> text;
};

void drawSettings(const InputChoice& choice, const StreamFields& fields, int field) {
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER INPUT SETTINGS\n\n");
    printFormatted("input: %s\n", fitted(choice.description + " (" + choice.name + ")", 72).c_str());
    const InputOffer& offer = choice.offer;
    std::string offered = std::to_string(offer.channelNames.size()) + " channels";
    // The first and last rates are shown as the range, which counts on the device's list rising.
    if (!offer.rates.empty()) offered += ", rates " + rateText(offer.rates.front()) + " to " + rateText(offer.rates.back());
    // A maxSamples of 0 means that the device states no limit; takeFields reads it the same way.
    offered += offer.maxSamples != 0 ? ", at most " + std::to_string(offer.maxSamples) + " samples" : ", depth as memory allows";
    printFormatted("%s\n", fitted(offered, 79).c_str());
    static constexpr const char* LABELS[FIELD_COUNT] = {"rate", "depth", "pretrigger %", "names", "device"};
    for (int k = 0; k < FIELD_COUNT; ++k) {
        moveCursor(1, FIELD_ROW + k);
        printFormatted("%c %-12s %s", k == field ? '>' : ' ', LABELS[k], fitted(fields.text[static_cast<std::size_t>(k)], 62).c_str());
    }
    moveCursor(1, FIELD_ROW + FIELD_COUNT + 1);
    printFormatted("depth: samples (200000, 1M) or a time (100ms, 2s)\n");
    printFormatted("names: one a channel, D0 first, spaces between\n");
    printFormatted("device: its name, settings after it as :KEY=VALUE (:pattern=graycode)");
    moveCursor(1, HELP_ROW);
    printFormatted("UP/DOWN FIELD  LEFT/RIGHT RATE  TYPE A VALUE  ENTER TAKES  ESC LEAVES");
    // The cursor stands after the field's last character, held to the 62 characters that the row
    // shows.
    moveCursor(VALUE_COLUMN + static_cast<int>(std::min<std::size_t>(fields.text[static_cast<std::size_t>(field)].size(), 62)),
               FIELD_ROW + field);
}

// Joins the names with single spaces, the form that takeFields splits again.
std::string namesText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

// The fields' values into choice; the reason when one is not valid.
std::string takeFields(const StreamFields& fields, InputChoice& choice) {
    // Spaces are dropped before parsing, so that "1 MHz" reads the same as "1MHz".
    std::string rate;
    for (const char c : fields.text[RATE])
        if (c != ' ') rate += c;
    const std::uint64_t hertz = parseRateText(rate);
    // A result of 0 stands for text that is no rate, so a rate of zero is refused as well.
    if (hertz == 0) return "THE RATE IS A FIGURE WITH k, M OR G AND Hz, AS 1MHz OR 500k";
    const std::vector<std::uint64_t>& rates = choice.offer.rates;
    // Only the ends of the list are checked: with 1 MHz, 2 MHz and 5 MHz listed, 3 MHz passes
    // here. An empty list sets no bounds.
    if (!rates.empty() && (hertz < rates.front() || hertz > rates.back()))
        return "THE DEVICE TAKES RATES FROM " + rateText(rates.front()) + " TO " + rateText(rates.back());
    std::int64_t samples = 0, microseconds = 0;
    if (!parseDepthText(fields.text[DEPTH], samples, microseconds)) return "THE DEPTH IS A COUNT (200000, 1M) OR A TIME (100ms)";
    // All values go into a copy, so a refusal further down leaves choice untouched.
    InputChoice taken = choice;
    taken.rateHz = hertz;
    // A depth typed as a time leaves the earlier sample count in place beside it; a depth typed as
    // a count sets the microseconds to 0, which marks the count as the one in force.
    taken.depthSamples = microseconds == 0 ? samples : choice.depthSamples;
    taken.depthMicroseconds = microseconds;
    // Asked of the copy once its new rate and depth are in, so that the limit is held against what
    // was typed and not against the old settings.
    if (choice.offer.maxSamples != 0 && static_cast<std::uint64_t>(taken.depthAtRate()) > choice.offer.maxSamples)
        return "THE DEVICE HOLDS AT MOST " + std::to_string(choice.offer.maxSamples) + " SAMPLES";
    const std::string& percent = fields.text[PRETRIGGER];
    // The tests for empty, length and digits must come before stoi, which throws on text without a
    // number or one too large. Three digits can still make 999, hence the last test; "007" passes
    // as 7.
    if (percent.empty() || percent.size() > 3 || percent.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(percent) > 100)
        return "THE PRETRIGGER SHARE IS 0 TO 100 (PERCENT OF THE DEPTH)";
    taken.pretriggerPercent = std::stoi(percent);
    taken.channelNames.clear();
    std::string name;
    // The added space ends the last name, which would otherwise never be stored. Runs of spaces
    // make no empty names: "CLK  DATA,0" gives CLK and DATA_0.
    for (const char c : fields.text[NAMES] + " ") {
        if (c != ' ') {
            name += c == ',' ? '_' : c;
        } else if (!name.empty()) {
            // Longer names are cut to 16 characters without a complaint.
            taken.channelNames.push_back(name.substr(0, 16));
            name.clear();
        }
    }
    // Fewer names than channels are accepted; only a surplus is refused.
    if (taken.channelNames.size() > taken.offer.channelNames.size())
        return "THE DEVICE HAS " + std::to_string(taken.offer.channelNames.size()) + " CHANNELS: NO MORE NAMES";
    // Names equal to the device's own are stored as none, and editStreamSettings then shows the
    // offer's names for an empty list.
    if (taken.channelNames == taken.offer.channelNames) taken.channelNames.clear();
    // The device's name with its settings, as --input takes it; it is
    // opened, and its settings checked, at F4.
    const InputKind* kind = inputKindFor(fields.text[DEVICE]);
    // The pointers are compared, so the new name must lead to the very same kind entry as the old
    // one. Settings after the name may change here, but not the kind of input.
    if (kind == nullptr || kind != inputKindFor(choice.name) || fields.text[DEVICE].find(' ') != std::string::npos)
        return "THE DEVICE IS NAMED AS IT WAS LISTED, SETTINGS AFTER IT AS :KEY=VALUE";
    taken.name = fields.text[DEVICE];
    // The only write to choice, reached when every field has passed.
    choice = taken;
    return {};
}

}  // namespace

void fitTriggerToInput(CaptureSettings& settings, bool streams, int channelCount) {
    if (!streams) {
        // Keeps bits 0 to 4, the port's five channels; an edge on a higher bit, left from a device
        // with more channels, is dropped. Pattern and don't-care words stay as they are.
        settings.triggerRising &= 0x1F;
        settings.triggerFalling &= 0x1F;
        return;
    }
    // The port's start-up trigger holds 0 above bit 7: for a device's
    // channels there those would be triggers nobody set.
    const auto above = static_cast<std::uint16_t>(channelCount > 8 ? 0xFF00 : 0);
    // Picks the bits above 7 that are clear in all four words. With 0x0100 set in the pattern
    // alone, the result is 0xFE00, so channel 8 keeps its setting and the others become X.
    const auto untouched = static_cast<std::uint16_t>(above & ~(settings.triggerPattern | settings.triggerDontCare |
                                                                 settings.triggerRising | settings.triggerFalling));
    // A channel is X when its bit is set in both the pattern and the don't-care word. Running this
    // again changes nothing, as those bits no longer count as untouched.
    settings.triggerPattern |= untouched;
    settings.triggerDontCare |= untouched;
}

bool editStreamSettings(InputChoice& choice) {
    StreamFields fields;
    // A choice without a rate of its own starts from the rate the device offers; with neither, the
    // field is empty and must be filled before Enter succeeds.
    const std::uint64_t shownRate = choice.rateHz != 0 ? choice.rateHz : choice.offer.rate;
    fields.text[RATE] = shownRate != 0 ? rateText(shownRate) : "";
    fields.text[DEPTH] = depthText(choice.depthSamples, choice.depthMicroseconds);
    fields.text[PRETRIGGER] = std::to_string(choice.pretriggerPercent);
    fields.text[NAMES] = namesText(choice.channelNames.empty() ? choice.offer.channelNames : choice.channelNames);
    fields.text[DEVICE] = choice.name;
    int field = RATE;
    std::string message;
    for (;;) {
        drawSettings(choice, fields, field);
        if (!message.empty()) {
            showMessage(message);
            // showMessage left the cursor on the message row, so it is put back at the field.
            moveCursor(VALUE_COLUMN + static_cast<int>(fields.text[static_cast<std::size_t>(field)].size()), FIELD_ROW + field);
        }
        // Cleared once drawn, so a complaint lasts until the next key.
        message.clear();
        const KeyWord key = readKey();
        // Taken anew on each pass, since field may have changed with the last key.
        std::string& text = fields.text[static_cast<std::size_t>(field)];
        const unsigned character = characterOf(key);
        const KeyBinding<InputFieldKey>* entry = findKeyBinding(INPUT_FIELD_KEYS, key);
        // Bindings are looked up first, so a bound character such as ? never reaches a field. Of
        // the rest, printable ASCII is appended at the end, up to the 62 characters that a row can
        // show.
        if (entry == nullptr) {
            if (character >= 0x20 && character < 0x7F && text.size() < 62) text += static_cast<char>(character);
            continue;
        }
        switch (entry->action) {
            case InputFieldKey::Leave: return false;
            case InputFieldKey::Take:
                // On a refusal the fields keep what was typed, to be corrected on the next pass.
                message = takeFields(fields, choice);
                if (message.empty()) return true;
                break;
            // FIELD_COUNT is added first to keep the remainder from going negative: from field 0,
            // (0 + 5 - 1) % 5 gives 4, the last one.
            case InputFieldKey::PreviousField: field = (field + FIELD_COUNT - 1) % FIELD_COUNT; break;
            case InputFieldKey::NextField: field = (field + 1) % FIELD_COUNT; break;
            case InputFieldKey::RateDown:
            case InputFieldKey::RateUp: {
                // Left and Right do nothing on the other fields or for a device without a list,
                // where front and back would have no element.
                if (field != RATE || choice.offer.rates.empty()) break;
                const bool up = entry->action == InputFieldKey::RateUp;
                const std::vector<std::uint64_t>& rates = choice.offer.rates;
                std::string typed;
                for (const char c : text)
                    if (c != ' ') typed += c;
                // Text that is no rate counts as 0, so either key then leads to the lowest listed
                // rate.
                const std::uint64_t now = parseRateText(typed);
                // The next listed rate past the one shown, either way.
                std::uint64_t next = up ? rates.back() : rates.front();
                // Needs a rising list. From 2 MHz in 1, 2, 5 MHz, going up stops at the first
                // higher rate, 5 MHz, while going down runs on and keeps the last lower one, 1
                // MHz. At either end the rate stays there.
                for (const std::uint64_t rate : rates) {
                    if (up && rate > now) {
                        next = rate;
                        break;
                    }
                    if (!up && rate < now) next = rate;
                }
                text = rateText(next);
                break;
            }
            case InputFieldKey::Erase:
                if (!text.empty()) text.pop_back();
                break;
            case InputFieldKey::Help: {
                const std::vector<HelpLine> lines = keyHelpOf(INPUT_FIELD_KEYS);
                showKeyHelp("INPUT SETTINGS", lines);
                break;
            }
        }
    }
}

bool selectInput(InputChoice& choice, CaptureSettings& settings) {
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER INPUT SELECTION\n");
    std::vector<std::string> problems;
    // The search runs to its end before the list appears; the callback only draws progress and
    // returns true each time.
    std::vector<FoundInput> found = findInputs(
        [](std::string_view what, int done, int total) {
            moveCursor(1, LIST_ROW);
            printFormatted("SEARCHING FOR INPUTS: %-20s %3d OF %d%20s", fitted(std::string(what), 20).c_str(), done + 1,
                           total, "");
            presentConsole();
            return true;
        },
        problems);
    for (std::string& problem : problems) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold.
        for (char& c : problem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Starts on the input in use, matched by name, or on the first one when it is not among those
    // found.
    int cursor = 0;
    for (std::size_t k = 0; k < found.size(); ++k)
        if (found[k].choice.name == choice.name) cursor = static_cast<int>(k);
    int top = 0;
    std::string message;
    for (;;) {
        // Scrolls no further than needed to keep the cursor in view: with the cursor at 20 and top
        // at 0, the lower bound 20 - 16 + 1 makes top 5, and rows 5 to 20 show. An empty list
        // gives 0.
        top = std::clamp(top, std::max(0, cursor - LIST_ROWS + 1), cursor);
        drawList(found, problems, cursor, top);
        if (!message.empty()) {
            showMessage(message);
            moveCursor(1, LIST_ROW + cursor - top);
        }
        message.clear();
        const KeyWord key = readKey();
        const unsigned character = characterOf(key);
        const int count = static_cast<int>(found.size());
        const KeyBinding<InputListKey>* entry = findKeyBinding(INPUT_LIST_KEYS, key);
        if (entry == nullptr) continue;
        switch (entry->action) {
            case InputListKey::Leave: return false;
            case InputListKey::Up:
                if (cursor > 0) --cursor;
                continue;
            case InputListKey::Down:
                if (cursor + 1 < count) ++cursor;
                continue;
            case InputListKey::Number:
                // Digits go by the number in the list, not the row on the screen; one beyond the
                // last input is ignored.
                if (static_cast<int>(character - '1') < count) cursor = static_cast<int>(character - '1');
                continue;
            case InputListKey::Help: {
                const std::vector<HelpLine> lines = keyHelpOf(INPUT_LIST_KEYS);
                showKeyHelp("INPUT SELECTION", lines);
                continue;
            }
            // The one action that leaves the switch without going round the loop, so what follows
            // is for Enter alone.
            case InputListKey::Take: break;
        }
        // With nothing found, Enter only draws the screen again.
        if (count > 0) {
            FoundInput& input = found[static_cast<std::size_t>(cursor)];
            const InputKind* kind = inputKindFor(input.choice.name);
            if (kind == nullptr) continue;
            InputChoice taken = input.choice;
            if (kind->streams) {
                if (choice.name == taken.name) {
                    // The settings chosen before, with what the device offers now.
                    const InputOffer offer = taken.offer;
                    // This overwrites all of taken, which is why the fresh offer was saved first
                    // and is put back after it.
                    taken = choice;
                    taken.offer = offer;
                    taken.description = input.choice.description;
                }
                // Esc on the settings screen leads back to the list, with choice and settings
                // still unchanged.
                if (!editStreamSettings(taken)) continue;
            } else {
                std::string problem;
                // An input that does not stream must be selected successfully before it is taken;
                // otherwise its reason is shown under the list and another can be chosen.
                if (!kind->select(taken.name, problem)) {
                    message = problem;
                    continue;
                }
            }
            fitTriggerToInput(settings, kind->streams, static_cast<int>(taken.offer.channelNames.size()));
            choice = taken;
            std::string problem;
            // A failed write does not undo the choice: it holds for this run, and the user is told
            // before the function returns true.
            if (!writeInputState(choice, problem)) {
                clearScreen();
                printFormatted("\nTHE INPUT IS TAKEN BUT CAN NOT BE REMEMBERED:\n%s\nPRESS ANY KEY\n", fitted(problem, 79).c_str());
                getChar();
            }
            return true;
        }
    }
}

}  // namespace zap
