#pragma once

#include <optional>

#include "export/export_writer.h"
#include "model/channel_names.h"

namespace zap {

// One row a sample of the valid range: index, clock from the trigger, time
// in milliseconds as the listing shows it, the word, and each channel. The
// channel columns take the capture's names, else the configured ones.
class CsvWriter : public ExportWriter {
public:
    CsvWriter() = default;
    explicit CsvWriter(std::optional<ChannelNames> names) : names_(std::move(names)) {}
    const char* name() const override { return "csv"; }
    bool writeTo(const Capture& capture, ExportSink& out, std::string& error) const override;

private:
    std::optional<ChannelNames> names_;
};

}  // namespace zap
