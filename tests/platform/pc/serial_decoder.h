#pragma once

#include <cstddef>
#include <optional>
#include <vector>
#include <string>

namespace zap::testing {

// Decodes 8N1 asynchronous serial, LSB first, idle high, from a line sampled
// at a steady rate; each start bit's falling edge resynchronises, and a frame
// without its stop bit is dropped.
inline std::string decodeSerial(const std::vector<bool>& line, double samplesPerBit) {
    std::string text;
    std::size_t i = 1;
    while (i < line.size()) {
        if (!(line[i - 1] && !line[i])) {
            ++i;
            continue;
        }
        const double edge = static_cast<double>(i) - 0.5;
        auto level = [&](int bit) -> std::optional<bool> {
            const auto at = static_cast<std::size_t>(edge + (bit + 0.5) * samplesPerBit);
            if (at >= line.size()) return std::nullopt;
            return line[at];
        };
        const auto stop = level(9);
        if (!stop) break;
        if (*level(0) || !*stop) {
            ++i;
            continue;
        }
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit) byte |= (*level(bit + 1) ? 1u : 0u) << bit;
        text += static_cast<char>(byte);
        i = static_cast<std::size_t>(edge + 9.5 * samplesPerBit);
    }
    return text;
}

// SPI mode 0, MSB first: the data line at every rising clock edge while the
// select line is low, gathered into bytes.
inline std::string decodeSpi(const std::vector<bool>& clock, const std::vector<bool>& data, const std::vector<bool>& select) {
    std::string bytes;
    unsigned byte = 0;
    int bits = 0;
    for (std::size_t i = 1; i < clock.size(); ++i) {
        if (select[i]) {
            bits = 0;
            byte = 0;
            continue;
        }
        if (!clock[i - 1] && clock[i]) {
            byte = (byte << 1) | (data[i] ? 1u : 0u);
            if (++bits == 8) {
                bytes += static_cast<char>(byte);
                bits = 0;
                byte = 0;
            }
        }
    }
    return bytes;
}

}  // namespace zap::testing
