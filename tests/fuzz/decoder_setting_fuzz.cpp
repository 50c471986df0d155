// The decoder setting parser and check on any text: a setting that parses
// holds at most 64 decoders and comes back the same when written out again
// and parsed, and the check passes only channels 0..4.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/decoder_setting.h"

namespace {

// A fixed set, so that results don't depend on the decoders a machine has. It covers decoders with
// and without options, and eeprom24xx, which takes "i2c" as its input instead of "logic".
const std::vector<zap::DecoderInfo> INSTALLED = {
    {"uart", "UART", {"logic"}, {"uart"}, {}, {"rx", "tx"},
     {{"baudrate", zap::OptionKind::Integer, {}, {}}, {"format", zap::OptionKind::Text, {"ascii", "hex"}, {}},
      {"stop_bits", zap::OptionKind::Real, {}, {}}}},
    {"spi", "SPI", {"logic"}, {"spi"}, {"clk"}, {"miso", "mosi", "cs"}, {}},
    {"i2c", "I2C", {"logic"}, {"i2c"}, {"scl", "sda"}, {}, {}},
    {"eeprom24xx", "EEPROM", {"i2c"}, {}, {}, {}, {}},
};

// Commas separate stacks, '>' separates the decoders within one, and each assignment follows its
// decoder as ":name=value", for example "i2c:scl=0:sda=1>eeprom24xx,uart:rx=2".
std::string written(const zap::DecoderSetting& setting) {
    std::string text;
    for (const zap::DecoderStack& stack : setting.stacks) {
        if (!text.empty()) text += ',';
        for (std::size_t k = 0; k < stack.size(); ++k) {
            if (k > 0) text += '>';
            text += stack[k].id;
            for (const zap::DecoderAssignment& a : stack[k].assignments) text += ':' + a.name + '=' + a.value;
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const std::optional<zap::DecoderSetting> setting = zap::parseDecoderSetting(text, problem);
    if (!setting) {
        if (problem.empty()) std::abort();
        return 0;
    }
    std::size_t decoders = 0;
    // The limit is for the whole setting and not for each stack: two stacks of 40 decoders make 80
    // and are too many.
    for (const zap::DecoderStack& stack : setting->stacks) decoders += stack.size();
    if (decoders > zap::DECODER_SETTING_LIMIT) std::abort();
    std::string again;
    // The parsed settings are compared, not the texts, since the input need not be spelled the way
    // written() spells it.
    const std::optional<zap::DecoderSetting> reparsed = zap::parseDecoderSetting(written(*setting), again);
    if (!reparsed || !(*reparsed == *setting)) std::abort();
    const auto checked = zap::checkDecoderSetting(*setting, INSTALLED, problem);
    // A refusal is a normal outcome here, as text that parses may still name decoders that are not
    // in INSTALLED.
    if (!checked) return 0;
    for (const zap::CheckedStack& stack : *checked)
        for (const zap::CheckedDecoder& decoder : stack)
            for (const zap::CheckedAssignment& a : decoder.assignments)
                if (a.isChannel && (a.channel < 0 || a.channel > 4)) std::abort();
    return 0;
}
