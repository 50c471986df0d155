#pragma once

#include <optional>

#include "export/export_writer.h"
#include "model/channel_names.h"

namespace zap {

// A sigrok session file (.sr) of the capture's valid samples, their rate
// and channel names, as sigrok-cli and PulseView read it.
class SessionWriter : public ExportWriter {
public:
    explicit SessionWriter(std::optional<ChannelNames> names) : names_(std::move(names)) {}
    const char* name() const override { return "sr"; }
    bool writeTo(const Capture& capture, ExportSink& out, std::string& error) const override;

private:
    std::optional<ChannelNames> names_;
};

}  // namespace zap
