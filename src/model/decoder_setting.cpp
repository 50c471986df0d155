/*
 * Turns the text of a decoder setting into structure and then checks that structure against the
 * installed decoders. parseDecoderSetting cuts the text at commas into stacks, at '>' into
 * decoders and at ':' into a decoder id and its NAME=VALUE parts, and knows nothing of which
 * decoders exist. checkDecoderSetting takes that result, looks each id up, tests how the stack
 * fits together and converts the values. Both stop at the first fault, put its reason in problem
 * and return nullopt, so a caller gets a whole result or none. The parsed setting owns its
 * strings, while the checked one points into the installed list.
 */
#include "model/decoder_setting.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace zap {

namespace {

// Strips spaces and tabs only. Blank text gives an empty view, which callers test for with
// empty(); otherwise the result still points into the caller's text.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Gives one part more than there are separators, so the result is never empty and parts[0] can be
// read without a test. Empty parts are kept: "a,,b" gives "a", "" and "b", which lets the callers
// report the gap. The parts are views, good only while the text behind them lives.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(trimmed(text.substr(0, at)));
        // Must return before the prefix is removed: npos + 1 wraps to 0, so the last part would be
        // found again without end.
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

bool isIdCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Reads one decoder: "uart:rx=3:baudrate=300" gives the id uart and the assignments rx=3 and
// baudrate=300, in the order written. Values stay text here, since their kind is known only once
// the decoder is looked up.
std::optional<DecoderRequest> parseRequest(std::string_view text, std::string& problem) {
    const std::vector<std::string_view> parts = split(text, ':');
    DecoderRequest request;
    if (parts[0].empty()) {
        problem = "decoder id missing before " + quoted(text);
        return std::nullopt;
    }
    if (!std::all_of(parts[0].begin(), parts[0].end(), isIdCharacter)) {
        problem = "no decoder is called " + quoted(parts[0]);
        return std::nullopt;
    }
    request.id = parts[0];
    for (std::size_t k = 1; k < parts.size(); ++k) {
        const std::string_view part = parts[k];
        // The first '=' divides the part, so a value may hold further ones. It cannot hold ':',
        // '>' or ',', as the text has already been cut at those.
        const auto equals = part.find('=');
        if (equals == std::string_view::npos) {
            problem = request.id + ": " + quoted(part) + " needs a value (NAME=VALUE)";
            return std::nullopt;
        }
        const std::string_view name = trimmed(part.substr(0, equals));
        const std::string_view value = trimmed(part.substr(equals + 1));
        if (name.empty()) {
            problem = request.id + ": " + quoted(part) + " has no name (NAME=VALUE)";
            return std::nullopt;
        }
        if (value.empty()) {
            problem = request.id + ": " + quoted(part) + " has no value (NAME=VALUE)";
            return std::nullopt;
        }
        // Names are compared exactly, case included. Refusing a repeat here means the later check
        // sees each name at most once in a request.
        for (const DecoderAssignment& earlier : request.assignments)
            if (earlier.name == name) {
                problem = request.id + ": " + std::string(name) + " given twice";
                return std::nullopt;
            }
        request.assignments.push_back({std::string(name), std::string(value)});
    }
    return request;
}

// The pointer goes into the caller's vector and is null when the id is not there. It ends up in
// the checked setting, so it has to stay good after this call.
const DecoderInfo* findDecoder(const std::vector<DecoderInfo>& installed, std::string_view id) {
    for (const DecoderInfo& info : installed)
        if (info.id == id) return &info;
    return nullptr;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& item : list) out += (out.empty() ? "" : ", ") + item;
    return out;
}

// Base 0 lets the prefix choose the base: "16" and "0x10" both give 16. The whole text has to be
// used up, so "12a" is refused, and so is a number too large for long long.
std::optional<long long> wholeNumber(const std::string& text) {
    // strtoll sets errno on a range error but does not clear it on success, so an old error would
    // otherwise look like a bad number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0') return std::nullopt;
    return value;
}

std::optional<double> realNumber(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0') return std::nullopt;
    return value;
}

// Decides what a name stands for on this decoder and converts its value to match. Channels are
// looked up before options, so a name that is both counts as a channel. On success only the field
// that fits is filled: channel for a channel, or integer, real or text as kind says.
bool checkAssignment(const DecoderInfo& info, const DecoderAssignment& given, CheckedAssignment& checked,
                     std::string& problem, int channelCount) {
    checked.name = given.name;
    const std::string where = info.id + ": ";
    if (contains(info.channels, given.name) || contains(info.optionalChannels, given.name)) {
        const std::optional<long long> channel = wholeNumber(given.value);
        // The digits test narrows what wholeNumber accepts: "0x3" and "+3" are numbers to it but
        // are refused as channels. The test for a missing value comes first because the later ones
        // read *channel. With channelCount 5, "4" passes and "5" does not.
        if (!channel || given.value.find_first_not_of("0123456789") != std::string::npos || *channel < 0 ||
            *channel >= channelCount) {
            problem = where + "channel " + given.name + "=" + given.value + " is not one of 0.." + std::to_string(channelCount - 1);
            return false;
        }
        checked.isChannel = true;
        checked.channel = static_cast<int>(*channel);
        return true;
    }
    const auto option = std::find_if(info.options.begin(), info.options.end(),
                                     [&](const DecoderOptionInfo& o) { return o.id == given.name; });
    if (option == info.options.end()) {
        problem = where + "no channel or option " + quoted(given.name);
        return false;
    }
    checked.kind = option->kind;
    std::string canonical = given.value;
    switch (option->kind) {
        case OptionKind::Integer: {
            const std::optional<long long> value = wholeNumber(given.value);
            if (!value) {
                problem = where + given.name + " takes a whole number, not " + quoted(given.value);
                return false;
            }
            checked.integer = *value;
            // The allowed values are compared as text, so an integer is first put back into plain
            // decimal: "0x10" becomes "16" and matches an allowed "16".
            canonical = std::to_string(*value);
            break;
        }
        case OptionKind::Real: {
            const std::optional<double> value = realNumber(given.value);
            if (!value) {
                problem = where + given.name + " takes a number, not " + quoted(given.value);
                return false;
            }
            checked.real = *value;
            break;
        }
        case OptionKind::Text: checked.text = given.value; break;
    }
    // An empty list allows any value of the kind. A Real is accepted on its kind alone, whatever
    // the list holds.
    if (!option->allowedValues.empty() && !contains(option->allowedValues, canonical) &&
        option->kind != OptionKind::Real) {
        problem = where + given.name + " is one of " + joined(option->allowedValues) + ", not " + quoted(given.value);
        return false;
    }
    return true;
}

}  // namespace

bool DecoderInfo::takesLogic() const { return inputs.size() == 1 && inputs[0] == "logic"; }

std::optional<DecoderSetting> parseDecoderSetting(std::string_view text, std::string& problem) {
    DecoderSetting setting;
    // split would turn blank text into one empty part, and the loop would report a missing
    // decoder. Returning here makes blank text a valid setting without stacks.
    if (trimmed(text).empty()) return setting;
    for (std::string_view stackText : split(text, ',')) {
        if (stackText.empty()) {
            problem = "a decoder is missing between commas";
            return std::nullopt;
        }
        DecoderStack stack;
        for (std::string_view requestText : split(stackText, '>')) {
            if (requestText.empty()) {
                problem = "'>' needs a decoder on each side in " + quoted(stackText);
                return std::nullopt;
            }
            std::optional<DecoderRequest> request = parseRequest(requestText, problem);
            if (!request) return std::nullopt;
            stack.push_back(std::move(*request));
        }
        setting.stacks.push_back(std::move(stack));
    }
    // The limit holds for the whole setting, not for each stack: "a>b,c" counts as three. The
    // count comes after parsing, so a fault in the text is reported before an excess of decoders.
    std::size_t decoders = 0;
    for (const DecoderStack& stack : setting.stacks) decoders += stack.size();
    if (decoders > DECODER_SETTING_LIMIT) {
        problem = "at most " + std::to_string(DECODER_SETTING_LIMIT) + " decoders in a setting, not " + std::to_string(decoders);
        return std::nullopt;
    }
    return setting;
}

// Works through each stack from the bottom up. The result keeps pointers into installed, so that
// vector must outlive it and must not be changed meanwhile.
std::optional<std::vector<CheckedStack>> checkDecoderSetting(const DecoderSetting& setting,
                                                             const std::vector<DecoderInfo>& installed,
                                                             std::string& problem, int channelCount) {
    std::vector<CheckedStack> checked;
    for (const DecoderStack& stack : setting.stacks) {
        CheckedStack out;
        // Null only for the first decoder of a stack, which is how the two tests below tell the
        // bottom from what sits on it. It is declared inside the outer loop so that each stack
        // starts anew.
        const DecoderInfo* below = nullptr;
        for (const DecoderRequest& request : stack) {
            const DecoderInfo* info = findDecoder(installed, request.id);
            if (info == nullptr) {
                problem = "no decoder is called " + quoted(request.id);
                return std::nullopt;
            }
            if (below == nullptr && !info->takesLogic()) {
                problem = request.id + " does not decode logic lines: stack it with '>' on a decoder giving " +
                          joined(info->inputs);
                return std::nullopt;
            }
            // One output of the decoder below that matches one input is enough. A decoder that
            // lists no inputs matches nothing and is refused here.
            if (below != nullptr &&
                std::none_of(info->inputs.begin(), info->inputs.end(),
                             [&](const std::string& input) { return contains(below->outputs, input); })) {
                problem = request.id + " takes " + joined(info->inputs) + ", which " + below->id + " does not give";
                return std::nullopt;
            }
            CheckedDecoder decoder{info, {}};
            for (const DecoderAssignment& given : request.assignments) {
                CheckedAssignment assignment;
                if (!checkAssignment(*info, given, assignment, problem, channelCount)) return std::nullopt;
                decoder.assignments.push_back(std::move(assignment));
            }
            // Runs once all assignments are converted, so it sees which of them are channels
            // whatever order they were written in. Optional channels may be left out, and options
            // not given are not filled in with their defaults.
            for (const std::string& channel : info->channels) {
                const bool given = std::any_of(decoder.assignments.begin(), decoder.assignments.end(),
                                               [&](const CheckedAssignment& a) { return a.isChannel && a.name == channel; });
                if (!given) {
                    problem = request.id + ": channel " + channel + " is required (" + channel + "=0.." +
                              std::to_string(channelCount - 1) + ")";
                    return std::nullopt;
                }
            }
            out.push_back(std::move(decoder));
            below = info;
        }
        checked.push_back(std::move(out));
    }
    return checked;
}

}  // namespace zap
