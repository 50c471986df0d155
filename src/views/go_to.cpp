/*
 * Turns a typed place into a sample index and runs the screen that asks for it. askGoTo collects
 * the text with a LineEditor and leaves its meaning to parseGoTo, which tells the trigger, plain
 * samples, signed clocks and times with a unit apart. All of these end in one range check against
 * the capture, and a refusal leaves its reason in problem for the screen to print.
 */
#include "views/go_to.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/console/line_editor.h"

namespace zap {

namespace {

constexpr int TEXT_COLUMN = 30;
constexpr int TEXT_ROW = 5;
constexpr std::size_t TEXT_LENGTH = 30;

struct TimeUnit {
    const char* name;
    // How many milliseconds one unit lasts, as indexAtTime is given milliseconds: 250us becomes
    // 0.25.
    double milliseconds;
};
constexpr TimeUnit TIME_UNITS[] = {{"s", 1e3}, {"ms", 1.0}, {"us", 1e-3}, {"ns", 1e-6}};

std::string lowered(std::string_view text) {
    std::string out;
    // The cast is needed because tolower is undefined for negative char values other than EOF.
    for (const char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<SampleIndex> parseGoTo(const Capture& capture, std::string_view text, std::string& problem) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    const std::string t = lowered(text);
    std::optional<SampleIndex> index;
    if (t == "t") {
        index = capture.triggerIndex();
        if (!index) {
            problem = "NO TRIGGER IN THIS CAPTURE";
            return std::nullopt;
        }
    } else {
        // strtod sets errno on a range error but doesn't clear it on success, so an old value
        // would refuse a good number.
        errno = 0;
        char* end = nullptr;
        const double value = std::strtod(t.c_str(), &end);
        // Whatever strtod left unread is the unit, so it has to follow the digits without a space.
        const std::string unit = end != nullptr ? std::string(end) : std::string();
        // strtod also reads hexadecimal, infinity and NaN; the tests for x and p, for a finite
        // value and for the first character keep those out. An exponent is allowed, so 1e3 is
        // sample 1000.
        const bool number = end != t.c_str() && errno == 0 && std::isfinite(value) && t.find_first_of("xp") == std::string::npos &&
                            (t[0] == '+' || t[0] == '-' || t[0] == '.' || std::isdigit(static_cast<unsigned char>(t[0])));
        if (!number) {
            problem = "NOT A SAMPLE, CLOCK OR TIME: " + std::string(text);
            return std::nullopt;
        }
        if (unit.empty()) {
            // The limit lies below 2^63, about 9.22e18, so the conversion to an integer that
            // follows stays within a signed 64-bit range.
            if (value != std::floor(value) || std::abs(value) > 9e18) {
                problem = "A SAMPLE OR CLOCK IS A WHOLE NUMBER, A TIME HAS A UNIT (ms, us)";
                return std::nullopt;
            }
            const auto whole = static_cast<SampleIndex>(value);
            // The sign itself decides, not the value: with clockOrigin 1000, -120 is sample 880
            // and +0 is sample 1000, while 0 is the first sample.
            index = t[0] == '+' || t[0] == '-' ? capture.clockOrigin + whole : whole;
        } else {
            const TimeUnit* found = nullptr;
            for (const TimeUnit& u : TIME_UNITS)
                if (unit == u.name) found = &u;
            if (found == nullptr) {
                problem = "UNKNOWN UNIT: " + unit + " (s, ms, us, ns)";
                return std::nullopt;
            }
            if (!capture.timeBase.known()) {
                problem = "NO TIME BASE IN THIS CAPTURE";
                return std::nullopt;
            }
            index = capture.indexAtTime(value * found->milliseconds);
            // A time without a sample gets an index just outside the matching end, so the range
            // check below refuses it with the usual message.
            if (!index) index = value < 0 ? SampleIndex{-1} : capture.sampleCount();  // beyond any capture

        }
    }
    if (*index < 0 || *index >= capture.sampleCount()) {
        problem = "OUTSIDE THE CAPTURE (SAMPLES 0.." + std::to_string(capture.sampleCount() - 1) + ")";
        return std::nullopt;
    }
    return index;
}

std::optional<SampleIndex> askGoTo(const Capture& capture) {
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER GO TO\n");
    moveCursor(TEXT_COLUMN - 15, TEXT_ROW);
    printFormatted("sample or time:");
    moveCursor(TEXT_COLUMN - 15, TEXT_ROW + 2);
    printFormatted("12345 a sample, -120 a clock, -1.5ms 250us a time, T the trigger");
    LineEditor editor(TEXT_COLUMN + 1, TEXT_ROW, TEXT_LENGTH);
    editor.show();
    for (;;) {
        const LineEditor::Outcome outcome = editor.handle(readKey());
        if (outcome == LineEditor::Outcome::Help) {
            const std::vector<HelpLine> lines = editor.helpLines();
            showKeyHelp("GO TO", lines);
            continue;
        }
        if (outcome == LineEditor::Outcome::Escaped) return std::nullopt;
        if (outcome == LineEditor::Outcome::Entered) break;
    }
    std::string problem;
    // A refused place isn't asked for again: the reason stays up until a key is pressed, then the
    // caller gets nothing.
    if (const std::optional<SampleIndex> index = parseGoTo(capture, editor.text(), problem)) return index;
    moveCursor(1, TEXT_ROW + 4);
    printFormatted("%s - press any key\n", problem.c_str());
    waitForAnyKey();
    return std::nullopt;
}

}  // namespace zap
