#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/annotation.h"
#include "model/annotation_row_choice.h"
#include "decode/decoder_library.h"
#include "model/capture.h"
#include "views/protocol_decoding.h"

namespace zap {

// The analyzer's decoder setting, held until the program ends, and the
// annotations it gives over the capture last decoded.
class AnalyzerDecoding : public ProtocolDecoding {
public:
    const Annotations& annotations(const Capture& capture) override;
    void editSetting(const Capture& capture) override;
    void chooseRows(const Capture& capture) override;

    // After an acquisition or a load: decodes a capture that changed with the
    // setting; when that fails or finds nothing, says so in one line and
    // waits for a key.
    void refresh(const Capture& capture);

    const std::string& setting() const { return setting_; }
    // The decoder line's Enter: takes text when it decodes capture.
    struct Applied {
        bool accepted = false;
        std::string message;
    };
    Applied apply(const Capture& capture, const std::string& text);

private:
    // What a decode's result stands for: these samples over this stretch at this rate.
    struct DecodedKey {
        std::uint64_t samples = 0;
        SampleIndex firstIndex = 0;
        SampleIndex lastIndex = 0;
        std::uint64_t rate = 0;
        int channelCount = 0;
        bool operator==(const DecodedKey&) const = default;
    };
    static DecodedKey keyOf(const Capture& capture);
    // Decodes when capture is not the one decoded last; the failure's line, or empty.
    std::string update(const Capture& capture);
    // The decode, with a progress line and any key to stop it on a deep capture.
    DecodeResult decode(const Capture& capture, const std::string& setting);

    // The decode's annotations as the row choice shows them.
    void takeAnnotations(Annotations decoded);

    std::string setting_;
    // The settings applied before, oldest first, as the history file keeps them.
    std::vector<std::string> history_;
    bool historyRead_ = false;
    std::optional<DecodedKey> decoded_;
    Annotations annotations_;
    AnnotationRowChoices rowChoice_;
    Annotations shown_;
};

// The one the program's screens share.
AnalyzerDecoding& analyzerDecoding();

}  // namespace zap
