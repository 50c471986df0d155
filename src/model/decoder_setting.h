#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zap {

// What a decoder is told in a setting such as `uart:rx=3:baudrate=300`.
struct DecoderAssignment {
    std::string name;
    std::string value;
    bool operator==(const DecoderAssignment&) const = default;
};

struct DecoderRequest {
    std::string id;
    std::vector<DecoderAssignment> assignments;
    bool operator==(const DecoderRequest&) const = default;
};

// A decoder on the logic lines and the decoders stacked on it with `>`.
using DecoderStack = std::vector<DecoderRequest>;

// The decoders of a whole setting: stacks separated by commas. An empty
// setting decodes nothing.
struct DecoderSetting {
    std::vector<DecoderStack> stacks;
    bool empty() const { return stacks.empty(); }
    bool operator==(const DecoderSetting&) const = default;
};

// More decoders than this in one setting, stacked or side by side, are
// refused: each is a decoder instance fed every sample.
inline constexpr std::size_t DECODER_SETTING_LIMIT = 64;

// The setting's structure alone; nullopt with the reason in problem when
// the text does not have it (or holds more than DECODER_SETTING_LIMIT decoders).
std::optional<DecoderSetting> parseDecoderSetting(std::string_view text, std::string& problem);

// What the decoder library says about one decoder, as plain data.
enum class OptionKind { Integer, Real, Text };

struct DecoderOptionInfo {
    std::string id;
    OptionKind kind = OptionKind::Text;
    std::vector<std::string> allowedValues;  // empty: any value of its kind
    std::string defaultValue;                // as the library prints it; empty when it has none
};

struct DecoderInfo {
    std::string id;
    std::string name;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<std::string> channels;
    std::vector<std::string> optionalChannels;
    std::vector<DecoderOptionInfo> options;

    // Takes only logic lines, so it can sit at the bottom of a stack.
    bool takesLogic() const;
};

// A decoder setting whose values are known good, converted for the library.
struct CheckedAssignment {
    std::string name;
    bool isChannel = false;
    int channel = 0;  // for a channel
    OptionKind kind = OptionKind::Text;
    long long integer = 0;
    double real = 0.0;
    std::string text;
};

struct CheckedDecoder {
    const DecoderInfo* info = nullptr;
    std::vector<CheckedAssignment> assignments;
};
using CheckedStack = std::vector<CheckedDecoder>;

// Checks a parsed setting against the installed decoders: unknown decoders,
// channels and options, channel numbers outside the capture's (0..4 for the
// port's five), missing required channels, values of the wrong kind,
// decoders that cannot be stacked. nullopt with a message naming the bad part.
std::optional<std::vector<CheckedStack>> checkDecoderSetting(const DecoderSetting& setting,
                                                             const std::vector<DecoderInfo>& installed,
                                                             std::string& problem, int channelCount = 5);

}  // namespace zap
