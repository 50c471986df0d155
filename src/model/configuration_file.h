#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zap {

inline constexpr const char* CONFIG_FILE_NAME = "ZOZUZADA.CFG";
inline constexpr std::uint16_t DEFAULT_PORT_ADDRESS = 0x379;
inline constexpr std::uint16_t DEFAULT_TIMER_DIVISOR = 200;
inline constexpr std::size_t CONFIG_LINE_BUFFER = 128;

struct ConfigurationValues {
    std::optional<std::uint16_t> portAddress;
    std::optional<std::uint16_t> timerDivisor;
    // The optional third line, the channels' names, as it stands without its
    // line end; readers of the first two lines alone never look at it.
    std::optional<std::string> channelNamesLine = std::nullopt;
};

// What the lines of a configuration file say; a line that is missing or
// holds no number in range leaves its value empty.
ConfigurationValues parseConfiguration(std::string_view fileText);
// The file's text for these values: "%x\n%d\n", then the names line when there is one.
std::string formatConfiguration(std::uint16_t portAddress, std::uint16_t timerDivisor,
                                const std::optional<std::string>& channelNamesLine = std::nullopt);

// The values of the file at path; empty when it cannot be opened or read, or
// is no regular file.
std::optional<ConfigurationValues> readConfigurationFile(const char* path);
// Replaces the file at path with these values, whole or not at all; only a
// regular file (or a new one), through a symbolic link to where it points.
bool writeConfigurationFile(const char* path, std::uint16_t portAddress, std::uint16_t timerDivisor,
                            const std::optional<std::string>& channelNamesLine = std::nullopt);

}  // namespace zap
