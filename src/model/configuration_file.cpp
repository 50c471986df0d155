#include "model/configuration_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/fs/atomic_file.h"
#include "platform/fs/regular_file_reader.h"

namespace zap {

namespace {

// One text line as the C library's fgets into a 128-byte buffer gives it:
// at most 127 characters, the newline included, so a longer line goes on
// as the next one.
std::optional<std::string_view> nextLine(std::string_view& rest) {
    if (rest.empty()) return std::nullopt;
    std::size_t length = std::min(rest.size(), CONFIG_LINE_BUFFER - 1);
    const std::size_t newline = rest.substr(0, length).find('\n');
    if (newline != std::string_view::npos) length = newline + 1;
    const std::string_view line = rest.substr(0, length);
    rest.remove_prefix(length);
    return line;
}

// A number as scanf's %x or %d takes it: leading white space, a sign, for
// hexadecimal an optional 0x, then digits. Numbers outside the field's range
// count as no number.
std::optional<std::uint16_t> scanNumber(std::string_view line, int base) {
    std::size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    auto isDigit = [base](char c) {
        return base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                          : std::isdigit(static_cast<unsigned char>(c)) != 0;
    };
    if (base == 16 && i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X') &&
        i + 2 < line.size() && isDigit(line[i + 2])) {
        i += 2;
    }
    if (i >= line.size() || !isDigit(line[i])) return std::nullopt;
    long long value = 0;
    for (; i < line.size() && isDigit(line[i]); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
        const int digit = (c >= 'a') ? c - 'a' + 10 : c - '0';
        value = value * base + digit;
        if (value > 0xFFFFF) return std::nullopt;
    }
    if (negative) value = -value;
    const long long lowest = base == 16 ? -0xFFFF : -32768;
    if (value < lowest || value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

}  // namespace

// Editors on some systems begin a UTF-8 file with one; it is no part of the first line.
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

ConfigurationValues parseConfiguration(std::string_view fileText) {
    if (fileText.starts_with(UTF8_BYTE_ORDER_MARK)) fileText.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    ConfigurationValues values;
    if (const auto line1 = nextLine(fileText)) values.portAddress = scanNumber(*line1, 16);
    if (const auto line2 = nextLine(fileText)) values.timerDivisor = scanNumber(*line2, 10);
    if (auto line3 = nextLine(fileText)) {
        if (line3->ends_with('\n')) line3->remove_suffix(1);
        values.channelNamesLine = std::string(*line3);
    }
    return values;
}

std::string formatConfiguration(std::uint16_t portAddress, std::uint16_t timerDivisor,
                                const std::optional<std::string>& channelNamesLine) {
    char text[32];
    std::snprintf(text, sizeof text, "%x\n%d\n", static_cast<unsigned>(portAddress),
                  static_cast<int>(static_cast<std::int16_t>(timerDivisor)));
    std::string file = text;
    if (channelNamesLine) file += *channelNamesLine + "\n";
    return file;
}

std::optional<ConfigurationValues> readConfigurationFile(const char* path) {
    // Three lines of at most a line buffer each are all the reader looks at;
    // a huge file is not read whole, and what is no regular file is no
    // configuration.
    const RegularFileRead read = readRegularFile(path, 3 * CONFIG_LINE_BUFFER);
    if (!read.ok) return std::nullopt;
    return parseConfiguration(read.bytes);
}

bool writeConfigurationFile(const char* path, std::uint16_t portAddress, std::uint16_t timerDivisor,
                            const std::optional<std::string>& channelNamesLine) {
    return replaceFileAtomically(path, formatConfiguration(portAddress, timerDivisor, channelNamesLine));
}

}  // namespace zap
