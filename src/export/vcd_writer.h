#pragma once

#include <optional>
#include <string>

#include "export/export_writer.h"
#include "model/channel_names.h"

namespace zap {

// Value change dump: one wire per channel, time 0 at firstIndex. The
// wires take the capture's channel names, else the configured ones.
class VcdWriter : public ExportWriter {
public:
    VcdWriter() = default;
    explicit VcdWriter(std::optional<ChannelNames> names) : names_(std::move(names)) {}
    const char* name() const override { return "vcd"; }
    bool writeTo(const Capture& capture, ExportSink& out, std::string& error) const override;

private:
    std::optional<ChannelNames> names_;
};

// Units of the timescale per microsecond for the timer's period: the
// coarsest of 1 us, 100 ns, 10 ns and 1 ns in which one sample period spans
// at least ten units, so rounding to whole units never moves an edge by
// more than 5% of a period.
int vcdUnitsPerMicrosecond(float samplePeriod);

// The timescale of an exact rate: the sample period itself where it is a
// whole number of a VCD unit ("100 ns" for 10 MHz, "125 ns" for 8 MHz), so
// each sample is one time step and a reader gets back the samples and the
// rate; empty where it is not.
std::string exactVcdTimescale(std::uint64_t rateHz);

// A channel's name as a VCD identifier: white space, '$' and bytes outside
// printable ASCII become '_', so no reader takes part of it for a keyword.
std::string vcdWireName(const std::string& name);

}  // namespace zap
