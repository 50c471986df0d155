/*
 * Keeps the chosen input as lines of KEY=VALUE, and converts rates and depths between numbers and
 * the text people type or read. writeInputState formats a choice and replaces the file with it;
 * readInputState loads the file and hands it to parseInputState, which starts from a default
 * InputChoice and overwrites what it can read. Depths in the file go through depthText and
 * parseDepthText, the same forms a user types, while rates are stored as plain hertz and do not
 * pass through rateText or parseRateText.
 */
#include "model/input_state_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "model/state_folder.h"
#include "platform/fs/atomic_file.h"

namespace zap {

namespace {

// The most that readInputState takes in, in bytes; whatever follows in a larger file is ignored.
constexpr std::size_t LARGEST_STATE_FILE = 64 * 1024;

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    // Empty text gives no parts at all rather than one empty part, so a line such as "channels="
    // leaves an empty list.
    if (text.empty()) return parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = text.find(separator, at);
        parts.emplace_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return parts;
        at = next + 1;
    }
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
    return text;
}

// A whole number in range, or nothing.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t low, std::int64_t high) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        // Digits only: a sign, a space or a decimal point makes the whole text invalid.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

// A value with an SI prefix ("1m", "1M", "2.5k"), the prefixes of
// sigrok-cli's rates: k, m and M both mega, g and G giga.
std::optional<double> prefixed(std::string_view text, std::string_view unit) {
    // Drops the unit in any letter case: "24MHz" becomes "24M", and the M then gives 24 times 1e6.
    // The unit has to go first, as the prefix is looked for in the last character. Text that is
    // nothing but the unit is kept and fails as a number.
    if (!unit.empty() && text.size() > unit.size()) {
        const std::string_view tail = text.substr(text.size() - unit.size());
        bool same = true;
        for (std::size_t i = 0; i < unit.size(); ++i)
            same = same && std::tolower(static_cast<unsigned char>(tail[i])) == std::tolower(static_cast<unsigned char>(unit[i]));
        if (same) text.remove_suffix(unit.size());
    }
    double multiplier = 1.0;
    if (!text.empty()) {
        switch (text.back()) {
            case 'k':
            case 'K': multiplier = 1e3; break;
            case 'm':
            case 'M': multiplier = 1e6; break;
            case 'g':
            case 'G': multiplier = 1e9; break;
            default: break;
        }
        // Takes off a single letter, so "1kk" leaves "1k", which is refused as a number.
        if (multiplier != 1.0) text.remove_suffix(1);
    }
    if (text.empty() || text.size() > 30) return std::nullopt;
    const std::string number(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(number.c_str(), &end);
    if (end == number.c_str() || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0.0) return std::nullopt;
    // strtod also reads forms such as "1e3", "0x10", "+5" and leading spaces; this holds the text
    // to digits and a point. A space before the prefix is refused as well, by the end test above.
    if (number.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    return value * multiplier;
}

}  // namespace

// Zero can serve as the failure value because rates below 1 Hz are refused. The rate must come out
// in whole hertz: "1.5k" gives 1500, "1.5" gives 0. Up to the limit of 1e15 a double holds every
// whole number exactly, so the cast loses nothing.
std::uint64_t parseRateText(std::string_view text) {
    const std::optional<double> hertz = prefixed(text, "hz");
    if (!hertz || *hertz < 1.0 || *hertz > 1e15 || std::floor(*hertz) != *hertz) return 0;
    return static_cast<std::uint64_t>(*hertz);
}

// Uses the largest unit that is not above the rate: 12500 is passed over by GHz and MHz and
// becomes "12.5 kHz". Fractions are cut to six significant digits, so 1234567 reads "1.23457 MHz";
// the text is for showing, not for getting the rate back.
std::string rateText(std::uint64_t hertz) {
    static constexpr struct {
        std::uint64_t scale;
        const char* unit;
    } UNITS[] = {{1'000'000'000, "GHz"}, {1'000'000, "MHz"}, {1'000, "kHz"}, {1, "Hz"}};
    for (const auto& unit : UNITS) {
        // The Hz entry is never passed over, so a rate of 0 ends there and reads "0 Hz".
        if (hertz < unit.scale && unit.scale != 1) continue;
        char text[32];
        const double value = static_cast<double>(hertz) / static_cast<double>(unit.scale);
        if (hertz % unit.scale == 0) std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(hertz / unit.scale), unit.unit);
        else std::snprintf(text, sizeof text, "%.6g %s", value, unit.unit);
        return text;
    }
    return "0 Hz";
}

// On success exactly one of the two results is nonzero, and a microseconds of 0 is how callers
// know that the depth is a count. On failure both are left untouched. Time units are lower case
// only: "100ms" gives 100000 microseconds.
bool parseDepthText(std::string_view text, std::int64_t& samples, std::int64_t& microseconds) {
    static constexpr struct {
        const char* unit;
        double microseconds;
    } TIMES[] = {{"us", 1.0}, {"ms", 1e3}, {"s", 1e6}};
    for (const auto& time : TIMES) {
        const std::string_view unit(time.unit);
        if (text.size() <= unit.size() || text.substr(text.size() - unit.size()) != unit) continue;
        const std::string_view number = text.substr(0, text.size() - unit.size());
        // "ms" ends in "s" too: a number must stand before the unit.
        if (number.empty() || number.back() < '0' || number.back() > '9') continue;
        const std::optional<double> value = prefixed(number, "");
        if (!value || number.find_first_of("kKmMgG") != std::string_view::npos) return false;
        const double us = *value * time.microseconds;
        // Tested before rounding, so "0.5us" is refused and not rounded up to 1, while "1.5us" is
        // accepted and becomes 2.
        if (us < 1.0 || us > 1e13) return false;
        samples = 0;
        microseconds = static_cast<std::int64_t>(std::llround(us));
        return true;
    }
    // Without a time unit the text is a count, and a final m means mega: "1m" is a million
    // samples. "1.5k" gives 1500, but "1.5" is refused because samples are whole.
    const std::optional<double> count = prefixed(text, "");
    if (!count || *count < 1.0 || *count > 1e13 || std::floor(*count) != *count) return false;
    samples = static_cast<std::int64_t>(*count);
    microseconds = 0;
    return true;
}

// Picks the largest unit that divides the time evenly, so no fraction is written and the value
// reads back unchanged: 1500000 microseconds give "1500ms", not "1.5s".
std::string depthText(std::int64_t samples, std::int64_t microseconds) {
    if (microseconds == 0) return std::to_string(samples);
    if (microseconds % 1'000'000 == 0) return std::to_string(microseconds / 1'000'000) + "s";
    if (microseconds % 1'000 == 0) return std::to_string(microseconds / 1'000) + "ms";
    return std::to_string(microseconds) + "us";
}

std::string inputStateFilePath() { return zaplaStateFilePath("input"); }

// Fields that are empty or 0 get no line, and reading then leaves them at that same default. The
// depth and the pre-trigger share are written in any case, as their defaults are not zero.
std::string formatInputState(const InputChoice& choice) {
    std::string text = "# zapla: the input chosen on the input screen (I); zapla writes this file\n";
    text += "input=" + choice.name + "\n";
    if (!choice.description.empty()) text += "description=" + choice.description + "\n";
    if (choice.rateHz != 0) text += "rate=" + std::to_string(choice.rateHz) + "\n";
    text += "depth=" + depthText(choice.depthSamples, choice.depthMicroseconds) + "\n";
    text += "pretrigger=" + std::to_string(choice.pretriggerPercent) + "\n";
    if (!choice.offer.channelNames.empty()) text += "channels=" + joined(choice.offer.channelNames) + "\n";
    if (!choice.offer.rates.empty()) {
        std::vector<std::string> rates;
        for (const std::uint64_t rate : choice.offer.rates) rates.push_back(std::to_string(rate));
        text += "rates=" + joined(rates) + "\n";
    }
    if (choice.offer.maxSamples != 0) text += "max-samples=" + std::to_string(choice.offer.maxSamples) + "\n";
    if (!choice.channelNames.empty()) text += "names=" + joined(choice.channelNames) + "\n";
    return text;
}

// Takes lines in any order. If a key is repeated the last readable value wins, except for "rates",
// whose lines add up. Nothing is trimmed, so a space before the '=' makes the key an unknown one.
std::optional<InputChoice> parseInputState(std::string_view text) {
    InputChoice choice;
    for (const std::string& raw : split(text, '\n')) {
        std::string_view line = raw;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // Only the first '=' divides the line: "input=sigrok:demo:pattern=graycode" keeps the
        // second one in its value.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "input") {
            choice.name = value;
        } else if (key == "description") {
            choice.description = value;
        } else if (key == "rate") {
            if (const auto rate = wholeNumber(value, 1, INT64_MAX)) choice.rateHz = static_cast<std::uint64_t>(*rate);
        } else if (key == "depth") {
            std::int64_t samples = 0, microseconds = 0;
            if (parseDepthText(value, samples, microseconds)) {
                // For a time, samples comes back as 0. The default count is stored instead,
                // because depthAtRate falls back on depthSamples while no rate is known:
                // "depth=100ms" without a rate gives 1000000 samples, not none.
                choice.depthSamples = microseconds == 0 ? samples : DEFAULT_STREAM_DEPTH;
                choice.depthMicroseconds = microseconds;
            }
        } else if (key == "pretrigger") {
            if (const auto percent = wholeNumber(value, 0, 100)) choice.pretriggerPercent = static_cast<int>(*percent);
        } else if (key == "channels") {
            choice.offer.channelNames = split(value, ',');
        } else if (key == "rates") {
            // Each rate is judged by itself, so one that cannot be read is left out and the others
            // stay.
            for (const std::string& rate : split(value, ','))
                if (const auto hertz = wholeNumber(rate, 1, INT64_MAX)) choice.offer.rates.push_back(static_cast<std::uint64_t>(*hertz));
        } else if (key == "max-samples") {
            if (const auto samples = wholeNumber(value, 1, INT64_MAX)) choice.offer.maxSamples = static_cast<std::uint64_t>(*samples);
        } else if (key == "names") {
            choice.channelNames = split(value, ',');
        }
    }
    // An empty name stands for the port of the configuration file, so a choice written with that
    // name reads back as nothing.
    if (choice.name.empty()) return std::nullopt;
    return choice;
}

std::optional<InputChoice> readInputState() {
    const std::string path = inputStateFilePath();
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    text.resize(LARGEST_STATE_FILE);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early; gcount tells how much arrived. Without
    // this cut the text would carry the zero bytes that filled the rest.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parseInputState(text);
}

bool writeInputState(const InputChoice& choice, std::string& problem) {
    const std::string path = inputStateFilePath();
    if (path.empty()) {
        problem = "neither XDG_STATE_HOME nor HOME names a folder for it";
        return false;
    }
    // The folder has to exist before the file can be put into it, as on a first run.
    if (!makeFoldersFor(path, problem)) return false;
    if (replaceFile(path, formatInputState(choice)) != ReplaceResult::Replaced) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace zap
