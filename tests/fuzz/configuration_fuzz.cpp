// The configuration reader against the C library's own scanf on the same
// line (after the UTF-8 byte order mark an editor may put first).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/channel_names.h"
#include "model/configuration_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const zap::ConfigurationValues values = zap::parseConfiguration(text);

    // The names line: names of printable characters, and the line as it was after a rewrite.
    if (values.channelNamesLine) {
        for (const std::string& name : zap::parseChannelNames(*values.channelNamesLine)) {
            if (name.empty() || name.size() > zap::CHANNEL_NAME_LENGTH) std::abort();
            for (const char c : name)
                if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) std::abort();
        }
        if (values.channelNamesLine->size() < zap::CONFIG_LINE_BUFFER - 2) {
            const zap::ConfigurationValues again =
                zap::parseConfiguration(zap::formatConfiguration(0x379, 200, values.channelNamesLine));
            if (again.channelNamesLine != values.channelNamesLine) std::abort();
        }
    }

    const std::string body = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
    std::string line1 = body.substr(0, std::min<std::size_t>(body.size(), zap::CONFIG_LINE_BUFFER - 1));
    line1 = line1.substr(0, line1.find('\n'));
    if (line1.find('\0') != std::string::npos) return 0;
    // scanf saturates numbers too long for its type; compare only where it cannot.
    std::size_t run = 0;
    for (char c : line1) {
        run = std::isxdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
        if (run > 12) return 0;
    }
    long long scanned = 0;
    const bool scanOk = std::sscanf(line1.c_str(), "%llx", reinterpret_cast<unsigned long long*>(&scanned)) == 1;
    if (values.portAddress) {
        if (!scanOk || (static_cast<unsigned long long>(scanned) & 0xFFFF) != *values.portAddress) std::abort();
    } else if (scanOk && scanned >= 0 && scanned <= 0xFFFF) {
        std::abort();
    }
    return 0;
}
