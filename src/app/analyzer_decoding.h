#pragma once

#include <optional>
#include <string>

#include "model/annotation.h"
#include "model/capture.h"
#include "views/protocol_decoding.h"

namespace zap {

// The analyzer's decoder setting, held until the program ends, and the
// annotations it gives over the capture last decoded.
class AnalyzerDecoding : public ProtocolDecoding {
public:
    const Annotations& annotations(const Capture& capture) override;
    void editSetting(const Capture& capture) override;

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
    // Decodes when capture is not the one decoded last; the failure's line, or empty.
    std::string update(const Capture& capture);

    std::string setting_;
    std::optional<Capture> decoded_;
    Annotations annotations_;
};

// The one the program's screens share.
AnalyzerDecoding& analyzerDecoding();

}  // namespace zap
