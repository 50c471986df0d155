#pragma once

#include <optional>

#include "export/export_writer.h"
#include "model/channel_names.h"

namespace zap {

// One row a sample of the valid range: index, clock from the trigger, time
// in milliseconds as the listing shows it, the word, and the five channels.
// The channel columns take the configured names when there are any.
class CsvWriter : public ExportWriter {
public:
    CsvWriter() = default;
    explicit CsvWriter(std::optional<ChannelNames> names) : names_(std::move(names)) {}
    const char* name() const override { return "csv"; }
    bool write(const Capture& capture, std::string& out, std::string& error) const override;

private:
    std::optional<ChannelNames> names_;
};

}  // namespace zap
