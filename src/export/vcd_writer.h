#pragma once

#include <optional>

#include "export/export_writer.h"
#include "model/channel_names.h"

namespace zap {

// Value change dump: one wire per channel, time 0 at firstIndex.
// The wires take the configured channel names when there are any.
class VcdWriter : public ExportWriter {
public:
    VcdWriter() = default;
    explicit VcdWriter(std::optional<ChannelNames> names) : names_(std::move(names)) {}
    const char* name() const override { return "vcd"; }
    bool write(const Capture& capture, std::string& out, std::string& error) const override;

private:
    std::optional<ChannelNames> names_;
};

// Units of the timescale per microsecond: the coarsest of 1 us, 100 ns,
// 10 ns and 1 ns in which one sample period spans at least ten units, so
// rounding to whole units never moves an edge by more than 5% of a period.
int vcdUnitsPerMicrosecond(float samplePeriod);

}  // namespace zap
